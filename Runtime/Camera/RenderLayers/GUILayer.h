#pragma once
#include "Runtime/Camera/RenderLayer.h"

// Makes a camera draw GUI elements.
class GUILayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(GUILayer, RenderLayer)
public:
    explicit GUILayer(ObjectCreationMode mode) : RenderLayer(mode) {}
};
