#pragma once
// A mesh's collision geometry cooked into the physics kit's meshes: the descriptor handed to the
// kit's cooker, private meshes with a scale baked in for scaled colliders, and the one triangle mesh
// and one convex mesh each mesh shares among its unscaled colliders, cooked on first use or while
// the mesh loads.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/TransformType.h"

class KitConvexMesh;
class KitMesh;
class KitTriangleMesh;
class Matrix4x4f;
class MemoryStream;
class Mesh;

// Cooks the mesh's collision triangles over its first collision vertices into the stream, the
// points multiplied by the matrix's 3x3 part when the type has a scale bit and the triangles'
// winding reversed when it mirrors. False, cooking nothing, with fewer than three collision
// indices, without collision vertices or for points that are not finite (this one after a line
// naming the mesh). A lone triangle is handed over twice.
bool CreateTriangleMeshStream(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType type, MemoryStream& stream);
// A kit mesh made that way, which the caller owns (release it with ReleaseKitMesh); null when the
// cooking or the kit failed.
KitMesh* CreateTriangleMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType type);
// Gives the kit mesh back to the SDK that made it, when that SDK still runs.
void ReleaseKitMesh(KitMesh* mesh);

// The mesh's shared unscaled kit meshes, owned by the mesh: cooked on the first request, and
// asked for again after a failure.
KitTriangleMesh* GetSharedKitMesh(Mesh& mesh);
KitConvexMesh* GetSharedKitConvexMesh(Mesh& mesh);
// Whether the mesh holds shared kit meshes, without cooking them.
bool HasSharedKitMesh(const Mesh& mesh);
bool HasSharedKitConvexMesh(const Mesh& mesh);

// A mesh's load-time cooking: on the loading thread into memory, then on the main thread into the
// kit's shared meshes.
void MeshAwakeFromLoadThreaded(Mesh& mesh);
void MeshAwakeFromLoad(Mesh& mesh, AwakeFromLoadMode mode);
// Every mesh gives its shared kit meshes back, before the kit stops.
void ReleaseSharedKitMeshes();
