#pragma once
#include "Runtime/Camera/RenderLayer.h"

namespace Halvo
{
class Material;
}

// Draws a camera's own sky.
class Skybox : public RenderLayer
{
    REGISTER_DERIVED_CLASS(Skybox, RenderLayer)
public:
    explicit Skybox(ObjectCreationMode mode) : RenderLayer(mode) {}

    // Draws a skybox material around the current camera. A placeholder until skyboxes arrive:
    // draws nothing.
    static void RenderSkybox(Halvo::Material* /*material*/, bool /*depthWrite*/, Shader* /*replacement*/, const std::string& /*tag*/) {}

    // Draws nothing yet.
    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader*, const std::string&) override {}
};
