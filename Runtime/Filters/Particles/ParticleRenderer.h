#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws the particles of its emitter.
class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
public:
    explicit ParticleRenderer(ObjectCreationMode mode) : Renderer(mode) {}
};
