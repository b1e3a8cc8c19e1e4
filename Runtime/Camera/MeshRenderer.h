#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws the mesh of its game object's mesh filter.
class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
public:
    explicit MeshRenderer(ObjectCreationMode mode) : Renderer(mode) {}
};
