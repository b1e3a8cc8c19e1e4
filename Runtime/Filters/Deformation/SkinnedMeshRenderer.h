#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws a mesh deformed by its bones.
class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
public:
    explicit SkinnedMeshRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Skins every visible skinned mesh for the frame.
    static void UpdateAllSkinnedMeshes();
};
