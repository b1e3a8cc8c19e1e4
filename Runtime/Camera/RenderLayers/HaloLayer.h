#pragma once
#include "Runtime/Camera/RenderLayer.h"

// Makes a camera draw halos.
class HaloLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(HaloLayer, RenderLayer)
public:
    explicit HaloLayer(ObjectCreationMode mode) : RenderLayer(mode) {}

    // Draws nothing yet.
    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader*, const std::string&) override {}
};
