#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws a trail behind its moving transform.
class TrailRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TrailRenderer, Renderer)
public:
    explicit TrailRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();
};
