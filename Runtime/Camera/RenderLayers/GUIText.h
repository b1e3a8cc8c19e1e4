#pragma once
#include "Runtime/Camera/RenderLayers/GUIElement.h"

// A text drawn in screen space.
class GUIText : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUIText, GUIElement)
public:
    explicit GUIText(ObjectCreationMode mode) : GUIElement(mode) {}
};
