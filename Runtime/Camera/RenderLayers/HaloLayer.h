#pragma once
#include "Runtime/Camera/RenderLayer.h"

// A camera layer kept for stored scenes: the halo manager draws halos for every camera, with or
// without one.
class HaloLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(HaloLayer, RenderLayer)
public:
    explicit HaloLayer(ObjectCreationMode mode) : RenderLayer(mode) {}

    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader*, const std::string&) override {}
};
