#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws a trail behind its moving transform.
class TrailRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TrailRenderer, Renderer)
public:
    explicit TrailRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Placeholders until its subsystem gives it geometry: draws nothing, empty bounds at the origin.
    void Render(int) override {}
    void GetLocalAABB(AABB& result) override { result = AABB(Vector3f::zero, Vector3f::zero); }

    // Registers the class's message handlers.
    static void InitializeClass();
};
