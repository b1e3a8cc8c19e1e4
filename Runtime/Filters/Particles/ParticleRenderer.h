#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws the particles of its emitter.
class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
public:
    explicit ParticleRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Placeholders until its subsystem gives it geometry: draws nothing, empty bounds at the origin.
    void Render(int) override {}
    void GetLocalAABB(AABB& result) override { result = AABB(Vector3f::zero, Vector3f::zero); }
};
