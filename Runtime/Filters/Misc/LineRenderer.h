#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws a strip of camera-facing line segments.
class LineRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(LineRenderer, Renderer)
public:
    explicit LineRenderer(ObjectCreationMode mode) : Renderer(mode) {}
};
