#pragma once
#include "Runtime/Camera/RenderLayers/GUIElement.h"

// A texture drawn in screen space.
class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
public:
    explicit GUITexture(ObjectCreationMode mode) : GUIElement(mode) {}
};
