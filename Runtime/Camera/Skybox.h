#pragma once
#include "Runtime/Camera/RenderLayer.h"

// Draws a camera's own sky.
class Skybox : public RenderLayer
{
    REGISTER_DERIVED_CLASS(Skybox, RenderLayer)
public:
    explicit Skybox(ObjectCreationMode mode) : RenderLayer(mode) {}

    // Draws nothing yet.
    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader*, const std::string&) override {}
};
