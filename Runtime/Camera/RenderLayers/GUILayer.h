#pragma once
#include "Runtime/Camera/RenderLayer.h"

// Makes a camera draw GUI elements.
class GUILayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(GUILayer, RenderLayer)
public:
    explicit GUILayer(ObjectCreationMode mode) : RenderLayer(mode) {}

    // Draws nothing yet.
    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader*, const std::string&) override {}
};
