#pragma once
#include "Runtime/Camera/RenderLayer.h"

// Makes a camera draw lens flares.
class FlareLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(FlareLayer, RenderLayer)
public:
    explicit FlareLayer(ObjectCreationMode mode) : RenderLayer(mode) {}

    // Draws nothing yet.
    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader*, const std::string&) override {}
};
