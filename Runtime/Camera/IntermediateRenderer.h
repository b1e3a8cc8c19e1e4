#pragma once
// The renderer of a mesh that code draws for one frame. While it lives it is on its mesh's list
// of one-frame users, so that a mesh that goes away leaves it drawing nothing.
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

class IntermediateRenderer
{
public:
    explicit IntermediateRenderer(Mesh* mesh);
    ~IntermediateRenderer() {}

    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;

    Mesh* GetMesh() const { return m_Mesh; }

    // The mesh is being destroyed: forget it.
    void OnMeshDeleted() { m_Mesh = nullptr; }
    void OnMeshBoundsChanged() {}

private:
    Mesh* m_Mesh;
    // Unlinks itself when the renderer goes.
    ListNode_<IntermediateRenderer> m_MeshNode;
};
