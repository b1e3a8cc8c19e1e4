#pragma once
// Mesh drawing with the current pass, for the mesh renderer, the one-frame renderers, text
// meshes and scripts.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

class Mesh;
class Shader;
class VBO;

class DrawUtil
{
public:
    // Draws one submesh with the channels the current shader reads.
    static void DrawMeshRaw(Mesh& mesh, int subMeshIndex);
    // Any index past the last submesh draws the last one.
    static void DrawVBOMeshRaw(VBO& vbo, Mesh& mesh, Shader& shader, int subMeshIndex, UInt32 missingChannels);
    // Draws under the current camera's view with the matrix; submesh -1 draws every submesh in
    // order.
    static void DrawMesh(Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
    static void DrawMesh(Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMeshIndex);
};
