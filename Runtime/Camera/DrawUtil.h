#pragma once

class Mesh;

// Draws meshes with the current pass.
class DrawUtil
{
public:
    // Draws one submesh. A placeholder that draws nothing until the mesh drawing utility arrives.
    static void DrawMeshRaw(Mesh& mesh, int subMeshIndex);
};
