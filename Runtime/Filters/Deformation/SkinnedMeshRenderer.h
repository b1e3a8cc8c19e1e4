#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws a mesh deformed by its bones.
class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
public:
    explicit SkinnedMeshRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handlers; the skinning subsystem gives them their work.
    void DidDeleteMesh() {}
    void DidModifyMesh() {}

    // Skins every visible skinned mesh for the frame.
    static void UpdateAllSkinnedMeshes();
};
