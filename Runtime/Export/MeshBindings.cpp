/*
 * Moves mesh data between script arrays and the native Mesh, and connects mesh filters and skinned
 * renderers to their meshes and bones. A call first resolves its receiver with GetReference and
 * stops with null, zero or no effect when that gives nothing. Getters wrap native storage into new
 * script arrays through the CreateStructArray helpers, with element classes taken from the Mono
 * manager. Setters pass a raw pointer into the script array plus an element count, so the native
 * element types must match the script structs byte for byte. Triangle lists and strips share one
 * write path.
 */
#include "Runtime/Export/MeshBindings.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <vector>

#include <mono/metadata/object.h>

namespace
{
// The shared table of script classes; the getters take the element type of the arrays they build
// from it.
const CommonMonoClasses& Classes()
{
    return GetMonoManager()->GetCommonClasses();
}

// A channel as a script array: one element per vertex, or none at all when the channel is empty.
template <class Channel>
MonoArray* ChannelArray(const Channel& channel, MonoClass* elementClass)
{
    // Only a pointer, a count and a class are passed on, so the channel's element must have
    // exactly the layout of elementClass.
    return CreateStructArray(channel.empty() ? nullptr : channel.data(), int(channel.size()), elementClass);
}

// The elements of a script array of value types, null for a null or empty array.
template <class T>
const T* Elements(MonoArray* array)
{
    // The pointer leads straight into the managed array, so it is good only while that array is
    // alive. T is not checked against the array's real element type. The length test comes first
    // because an empty array has no element 0 to point at.
    return MonoArrayLengthOrZero(array) > 0 ? reinterpret_cast<const T*>(mono_array_addr_with_size(array, int(sizeof(T)), 0)) : nullptr;
}

MonoArray* IndexArray(const IndexList& indices)
{
    return CreateStructArray(indices.empty() ? nullptr : indices.data(), int(indices.size()), Classes().int32);
}

// Shared by the list and strip setters; strip tells the mesh how to read the indices. Script ints
// are read as UInt32 of the same width, so an index of -1 arrives as 4294967295. A negative
// submesh turns into a large unsigned number in the same way. A null array is passed on as no
// indices.
void SetTriangles(Mesh& mesh, MonoArray* triangles, int submesh, bool strip)
{
    const int count = MonoArrayLengthOrZero(triangles);
    mesh.SetTriangles(Elements<UInt32>(triangles), unsigned(count), unsigned(submesh), strip);
}
}

// ---- Mesh ----

void Mesh_CUSTOM_Internal_Create(MonoObject* self)
{
    // Tested before anything is produced, so a null script object never leaves behind a native
    // mesh that nothing refers to.
    if (self == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // The mesh is produced, reset and awakened in that order, and tied to the script object last,
    // so the script side never holds a half-initialized mesh.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->Reset();
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetWrappedPtr(self, mesh);
}

void Mesh_CUSTOM_Clear(Reference<Mesh> self)
{
    if (Mesh* mesh = GetReference(self))
        mesh->Clear();
}

int Mesh_Get_Custom_PropVertexCount(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    return mesh != nullptr ? int(mesh->GetVertexCount()) : 0;
}

MonoArray* Mesh_Get_Custom_PropVertices(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    return mesh != nullptr ? ChannelArray(mesh->GetVertices(), Classes().vector3) : nullptr;
}

void Mesh_Set_Custom_PropVertices(Reference<Mesh> self, MonoArray* value)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return;
    // Null raises here, unlike in the normals, UV and colour setters, where it counts as an empty
    // array. An empty vertex array is accepted and reaches the mesh as a null pointer with count
    // 0.
    if (value == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    mesh->SetVertices(Elements<Vector3f>(value), unsigned(MonoArrayLengthOrZero(value)));
}

MonoArray* Mesh_Get_Custom_PropNormals(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return nullptr;
    const MeshArray<Tangent>& space = mesh->GetTangentSpace();
    // Normals are interleaved with tangents in one Tangent record per vertex, so the copy starts
    // at the first normal and steps by sizeof(Tangent). Taking the address of space[0] is valid
    // only when there is an element, hence the empty test.
    return CreateStructArrayStride(space.empty() ? nullptr : &space[0].normal, int(space.size()), Classes().vector3, sizeof(Tangent));
}

void Mesh_Set_Custom_PropNormals(Reference<Mesh> self, MonoArray* value)
{
    // Null and empty arrays look the same to the mesh: a null pointer and a count of 0.
    if (Mesh* mesh = GetReference(self))
        mesh->SetNormals(Elements<Vector3f>(value), MonoArrayLengthOrZero(value));
}

MonoArray* Mesh_Get_Custom_PropTangents(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return nullptr;
    // The tangent and its handedness lie together after the normal: one Vector4 a vertex.
    const MeshArray<Tangent>& space = mesh->GetTangentSpace();
    // Four floats are read from the address of tangent, so inserting a field between it and the
    // handedness would corrupt the w component.
    return CreateStructArrayStride(space.empty() ? nullptr : &space[0].tangent, int(space.size()), Classes().vector4, sizeof(Tangent));
}

void Mesh_Set_Custom_PropTangents(Reference<Mesh> self, MonoArray* value)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return;
    if (value == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // The pointer is to floats but the count is in array elements: three Vector4 tangents pass 3,
    // with 12 floats behind the pointer. Reading as float is harmless to the address, because
    // element 0 has the same one for any element size.
    mesh->SetTangents(Elements<float>(value), MonoArrayLengthOrZero(value));
}

MonoArray* Mesh_Get_Custom_PropUv(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    return mesh != nullptr ? ChannelArray(mesh->GetUV(), Classes().vector2) : nullptr;
}

void Mesh_Set_Custom_PropUv(Reference<Mesh> self, MonoArray* value)
{
    if (Mesh* mesh = GetReference(self))
        mesh->SetUV(Elements<Vector2f>(value), MonoArrayLengthOrZero(value));
}

MonoArray* Mesh_Get_Custom_PropUv2(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    // The script's uv2 is the mesh's channel UV1; its uv is the one from GetUV.
    return mesh != nullptr ? ChannelArray(mesh->GetUV1(), Classes().vector2) : nullptr;
}

void Mesh_Set_Custom_PropUv2(Reference<Mesh> self, MonoArray* value)
{
    if (Mesh* mesh = GetReference(self))
        mesh->SetUV1(Elements<Vector2f>(value), MonoArrayLengthOrZero(value));
}

MonoArray* Mesh_Get_Custom_PropColors(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return nullptr;
    // The mesh stores ColorRGBA32 while scripts expect float colours, so the stored block cannot
    // be handed over directly as the other channels are.
    const MeshArray<ColorRGBA32>& stored = mesh->GetColors();
    if (stored.empty())
        return CreateStructArray(nullptr, 0, Classes().color);
    // Each stored colour is converted to ColorRGBAf by the range constructor; the temporary must
    // live until the script array has been built from it.
    std::vector<ColorRGBAf> colors(stored.begin(), stored.end());
    return CreateStructArray(colors.data(), int(colors.size()), Classes().color);
}

void Mesh_Set_Custom_PropColors(Reference<Mesh> self, MonoArray* value)
{
    // Float colours go in as they are; any conversion to the stored format is left to SetColors.
    if (Mesh* mesh = GetReference(self))
        mesh->SetColors(Elements<ColorRGBAf>(value), MonoArrayLengthOrZero(value));
}

MonoArray* Mesh_Get_Custom_PropBoneWeights(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    // BoneInfluence is exposed as the script's bone weight struct, here and in the setter, so a
    // change to either layout must be made in both.
    return mesh != nullptr ? ChannelArray(mesh->GetBoneWeights(), Classes().boneWeight) : nullptr;
}

void Mesh_Set_Custom_PropBoneWeights(Reference<Mesh> self, MonoArray* value)
{
    if (Mesh* mesh = GetReference(self))
        mesh->SetBoneWeights(Elements<BoneInfluence>(value), MonoArrayLengthOrZero(value));
}

MonoArray* Mesh_Get_Custom_PropBindposes(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    // The length follows the list of bind poses, not the vertex count.
    return mesh != nullptr ? ChannelArray(mesh->GetBindposes(), Classes().matrix4x4) : nullptr;
}

void Mesh_Set_Custom_PropBindposes(Reference<Mesh> self, MonoArray* value)
{
    if (Mesh* mesh = GetReference(self))
        mesh->SetBindposes(Elements<Matrix4x4f>(value), MonoArrayLengthOrZero(value));
}

AABB Mesh_Get_Custom_PropBounds(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    return mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
}

void Mesh_Set_Custom_PropBounds(Reference<Mesh> self, AABB value)
{
    if (Mesh* mesh = GetReference(self))
        mesh->SetBounds(value);
}

void Mesh_CUSTOM_RecalculateBounds(Reference<Mesh> self)
{
    if (Mesh* mesh = GetReference(self))
        mesh->RecalculateBounds();
}

void Mesh_CUSTOM_RecalculateNormals(Reference<Mesh> self)
{
    if (Mesh* mesh = GetReference(self))
        mesh->RecalculateNormals();
}

void Mesh_CUSTOM_Optimize(Reference<Mesh> self)
{
    if (Mesh* mesh = GetReference(self))
        mesh->Optimize();
}

int Mesh_Get_Custom_PropSubMeshCount(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    return mesh != nullptr ? mesh->GetSubMeshCount() : 0;
}

void Mesh_Set_Custom_PropSubMeshCount(Reference<Mesh> self, int value)
{
    if (Mesh* mesh = GetReference(self))
        mesh->SetSubMeshCount(value);
}

MonoArray* Mesh_Get_Custom_PropTriangles(Reference<Mesh> self)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return nullptr;
    // No submesh is named in this call, unlike in Mesh_CUSTOM_GetTriangles, which asks for a
    // single one.
    IndexList indices;
    mesh->GetTriangles(indices);
    return IndexArray(indices);
}

void Mesh_Set_Custom_PropTriangles(Reference<Mesh> self, MonoArray* value)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return;
    // The count is set before the indices, so that submesh 0 exists and is the only one: a mesh
    // with three submeshes ends with one holding the whole list. A null array still reduces the
    // count and then passes no indices.
    mesh->SetSubMeshCount(1);
    SetTriangles(*mesh, value, 0, false);
}

MonoArray* Mesh_CUSTOM_GetTriangles(Reference<Mesh> self, int submesh)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return nullptr;
    IndexList indices;
    mesh->GetTriangles(indices, unsigned(submesh));
    return IndexArray(indices);
}

void Mesh_CUSTOM_SetTriangles(Reference<Mesh> self, MonoArray* triangles, int submesh)
{
    if (Mesh* mesh = GetReference(self))
        SetTriangles(*mesh, triangles, submesh, false);
}

MonoArray* Mesh_CUSTOM_GetTriangleStrip(Reference<Mesh> self, int submesh)
{
    Mesh* mesh = GetReference(self);
    if (mesh == nullptr)
        return nullptr;
    IndexList indices;
    // These are strip indices: in a strip each index after the second forms a triangle with the
    // two before it, so 5 indices describe 3 triangles.
    mesh->GetStrips(indices, unsigned(submesh));
    return IndexArray(indices);
}

void Mesh_CUSTOM_SetTriangleStrip(Reference<Mesh> self, MonoArray* triangles, int submesh)
{
    if (Mesh* mesh = GetReference(self))
        SetTriangles(*mesh, triangles, submesh, true);
}

// ---- MeshFilter ----

MonoObject* MeshFilter_Get_Custom_PropSharedMesh(Reference<MeshFilter> self)
{
    MeshFilter* filter = GetReference(self);
    return filter != nullptr ? ObjectToMonoObjectImpl(dynamic_instanceID_cast<Mesh*>(filter->GetSharedMesh().GetInstanceID())) : nullptr;
}

void MeshFilter_Set_Custom_PropSharedMesh(Reference<MeshFilter> self, Reference<Mesh> value)
{
    // Only the instance ID of the value is taken, so the mesh itself need not be resolved here;
    // the setter for the instantiated mesh below does resolve it to a pointer.
    if (MeshFilter* filter = GetReference(self))
        filter->SetSharedMesh(PPtr<Mesh>::FromInstanceID(GetInstanceIDOnly(value).GetInstanceID()));
}

MonoObject* MeshFilter_Get_Custom_PropMesh(Reference<MeshFilter> self)
{
    MeshFilter* filter = GetReference(self);
    return filter != nullptr ? ObjectToMonoObjectImpl(filter->GetInstantiatedMesh()) : nullptr;
}

void MeshFilter_Set_Custom_PropMesh(Reference<MeshFilter> self, Reference<Mesh> value)
{
    // The optional lookup lets a script assign null, which is passed on to the filter as a null
    // mesh.
    if (MeshFilter* filter = GetReference(self))
        filter->SetInstantiatedMesh(GetReferenceOptional(value));
}

// ---- SkinnedMeshRenderer ----

int SkinnedMeshRenderer_Get_Custom_PropQuality(Reference<SkinnedMeshRenderer> self)
{
    SkinnedMeshRenderer* renderer = GetReference(self);
    return renderer != nullptr ? renderer->GetQuality() : 0;
}

void SkinnedMeshRenderer_Set_Custom_PropQuality(Reference<SkinnedMeshRenderer> self, int value)
{
    if (SkinnedMeshRenderer* renderer = GetReference(self))
        renderer->SetQuality(value);
}

MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(Reference<SkinnedMeshRenderer> self)
{
    SkinnedMeshRenderer* renderer = GetReference(self);
    return renderer != nullptr ? ObjectToMonoObjectImpl(renderer->GetMesh()) : nullptr;
}

void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(Reference<SkinnedMeshRenderer> self, Reference<Mesh> value)
{
    if (SkinnedMeshRenderer* renderer = GetReference(self))
        renderer->SetMesh(GetReferenceOptional(value));
}

bool SkinnedMeshRenderer_Get_Custom_PropSkinNormals(Reference<SkinnedMeshRenderer> self)
{
    SkinnedMeshRenderer* renderer = GetReference(self);
    return renderer != nullptr && renderer->GetSkinNormals();
}

void SkinnedMeshRenderer_Set_Custom_PropSkinNormals(Reference<SkinnedMeshRenderer> self, ScriptingBool value)
{
    // ScriptingBool is compared with zero rather than cast, so any nonzero value counts as true.
    if (SkinnedMeshRenderer* renderer = GetReference(self))
        renderer->SetSkinNormals(value != 0);
}

bool SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(Reference<SkinnedMeshRenderer> self)
{
    SkinnedMeshRenderer* renderer = GetReference(self);
    return renderer != nullptr && renderer->GetUpdateWhenOffscreen();
}

void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(Reference<SkinnedMeshRenderer> self, ScriptingBool value)
{
    if (SkinnedMeshRenderer* renderer = GetReference(self))
        renderer->SetUpdateWhenOffscreen(value != 0);
}

MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(Reference<SkinnedMeshRenderer> self)
{
    SkinnedMeshRenderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return nullptr;
    // The transforms are copied into generic object pointers for the array helper, and the class
    // ID names the element type. GetBones is called twice, for begin and end, so it has to return
    // the same container both times; returning a copy would pair iterators of two different
    // vectors.
    const std::vector<PPtr<Object>> bones(renderer->GetBones().begin(), renderer->GetBones().end());
    return ContainerToMonoObjectArray(bones, ClassID(Transform));
}

void SkinnedMeshRenderer_Set_Custom_PropBones(Reference<SkinnedMeshRenderer> self, MonoArray* value)
{
    SkinnedMeshRenderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return;
    std::vector<PPtr<Transform>> bones;
    // A null array counts as length 0: the loop then never touches it and the renderer receives an
    // empty bone list.
    const int count = MonoArrayLengthOrZero(value);
    bones.reserve(size_t(count));
    // One entry is added for each array element and none is skipped, so bone i keeps index i, the
    // position by which bone weights refer to it.
    for (int i = 0; i < count; ++i)
        bones.push_back(PPtr<Transform>::FromInstanceID(GetScriptObjectInstanceID(mono_array_get(value, MonoObject*, i))));
    renderer->SetBones(bones);
}
