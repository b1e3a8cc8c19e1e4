#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws a mesh deformed by its bones.
class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
public:
    explicit SkinnedMeshRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Placeholders until its subsystem gives it geometry: draws nothing, empty bounds at the origin.
    void Render(int) override {}
    void GetLocalAABB(AABB& result) override { result = AABB(Vector3f::zero, Vector3f::zero); }

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handlers; the skinning subsystem gives them their work.
    void DidDeleteMesh() {}
    void DidModifyMesh() {}
    void BecameVisibleHandler() {}
    void BecameInvisibleHandler() {}

    // Skins every visible skinned mesh for the frame.
    static void UpdateAllSkinnedMeshes();
};
