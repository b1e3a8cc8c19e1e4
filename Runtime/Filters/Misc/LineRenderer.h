#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws a strip of camera-facing line segments.
class LineRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(LineRenderer, Renderer)
public:
    explicit LineRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Files of older builds name the world-space switch "m_WorldSpace".
    static void InitializeClass();
    static void CleanupClass() {}

    // Placeholders until its subsystem gives it geometry: draws nothing, empty bounds at the origin.
    void Render(int) override {}
    void GetLocalAABB(AABB& result) override { result = AABB(Vector3f::zero, Vector3f::zero); }
};
