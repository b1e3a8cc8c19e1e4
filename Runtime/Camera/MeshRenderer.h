#pragma once
#include "Runtime/Camera/Renderer.h"

// Draws the mesh of its game object's mesh filter.
class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
public:
    explicit MeshRenderer(ObjectCreationMode mode) : Renderer(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handlers; the rendering subsystem gives them their work.
    void DidDeleteMesh() {}
    void DidModifyMeshBounds() {}
    void DidModifyMesh() {}
};
