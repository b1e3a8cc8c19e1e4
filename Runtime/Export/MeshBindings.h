#pragma once
// The native side of the scripts' Mesh, MeshFilter and SkinnedMeshRenderer classes: meshes built
// at run time and read back channel by channel as script arrays, the filter's shared and own mesh,
// and the skinned renderer's settings and bones. The mesh checks sizes and indices itself and logs
// what it refuses; the bindings only decide how each channel crosses.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/AABB.h"

class Mesh;
class MeshFilter;
class SkinnedMeshRenderer;

// Mesh. A new mesh has no channels: every getter then gives an empty array.
void Mesh_CUSTOM_Internal_Create(MonoObject* self);
void Mesh_CUSTOM_Clear(Reference<Mesh> self);
int Mesh_Get_Custom_PropVertexCount(Reference<Mesh> self);
MonoArray* Mesh_Get_Custom_PropVertices(Reference<Mesh> self);
// A null array raises, as it does for tangents; the other channels take null as empty.
void Mesh_Set_Custom_PropVertices(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropNormals(Reference<Mesh> self);
void Mesh_Set_Custom_PropNormals(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropTangents(Reference<Mesh> self);
void Mesh_Set_Custom_PropTangents(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropUv(Reference<Mesh> self);
void Mesh_Set_Custom_PropUv(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropUv2(Reference<Mesh> self);
void Mesh_Set_Custom_PropUv2(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropColors(Reference<Mesh> self);
void Mesh_Set_Custom_PropColors(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropBoneWeights(Reference<Mesh> self);
void Mesh_Set_Custom_PropBoneWeights(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropBindposes(Reference<Mesh> self);
void Mesh_Set_Custom_PropBindposes(Reference<Mesh> self, MonoArray* value);
AABB Mesh_Get_Custom_PropBounds(Reference<Mesh> self);
void Mesh_Set_Custom_PropBounds(Reference<Mesh> self, AABB value);
void Mesh_CUSTOM_RecalculateBounds(Reference<Mesh> self);
void Mesh_CUSTOM_RecalculateNormals(Reference<Mesh> self);
void Mesh_CUSTOM_Optimize(Reference<Mesh> self);
int Mesh_Get_Custom_PropSubMeshCount(Reference<Mesh> self);
void Mesh_Set_Custom_PropSubMeshCount(Reference<Mesh> self, int value);
// Every submesh's triangles as one list; setting them leaves one submesh.
MonoArray* Mesh_Get_Custom_PropTriangles(Reference<Mesh> self);
void Mesh_Set_Custom_PropTriangles(Reference<Mesh> self, MonoArray* value);
MonoArray* Mesh_CUSTOM_GetTriangles(Reference<Mesh> self, int submesh);
void Mesh_CUSTOM_SetTriangles(Reference<Mesh> self, MonoArray* triangles, int submesh);
// Empty for a submesh that is out of range or not a strip (the mesh says which).
MonoArray* Mesh_CUSTOM_GetTriangleStrip(Reference<Mesh> self, int submesh);
void Mesh_CUSTOM_SetTriangleStrip(Reference<Mesh> self, MonoArray* triangles, int submesh);

// MeshFilter.
MonoObject* MeshFilter_Get_Custom_PropSharedMesh(Reference<MeshFilter> self);
void MeshFilter_Set_Custom_PropSharedMesh(Reference<MeshFilter> self, Reference<Mesh> value);
// The filter's own copy, made on first use.
MonoObject* MeshFilter_Get_Custom_PropMesh(Reference<MeshFilter> self);
void MeshFilter_Set_Custom_PropMesh(Reference<MeshFilter> self, Reference<Mesh> value);

// SkinnedMeshRenderer.
int SkinnedMeshRenderer_Get_Custom_PropQuality(Reference<SkinnedMeshRenderer> self);
void SkinnedMeshRenderer_Set_Custom_PropQuality(Reference<SkinnedMeshRenderer> self, int value);
MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(Reference<SkinnedMeshRenderer> self);
void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(Reference<SkinnedMeshRenderer> self, Reference<Mesh> value);
bool SkinnedMeshRenderer_Get_Custom_PropSkinNormals(Reference<SkinnedMeshRenderer> self);
void SkinnedMeshRenderer_Set_Custom_PropSkinNormals(Reference<SkinnedMeshRenderer> self, ScriptingBool value);
bool SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(Reference<SkinnedMeshRenderer> self);
void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(Reference<SkinnedMeshRenderer> self, ScriptingBool value);
// One transform (or null) per bone.
MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(Reference<SkinnedMeshRenderer> self);
// A null element stores an empty reference in its place.
void SkinnedMeshRenderer_Set_Custom_PropBones(Reference<SkinnedMeshRenderer> self, MonoArray* value);
