/*
 * Prepares skinning jobs from a mesh, its bones and bind poses, runs them, and draws the result.
 * UpdateAllSkinnedMeshes walks a shared list of active renderers, and Render or a bounds query can
 * start a skinning of its own. Either way UpdateSkinBeforeParallel fills a record,
 * DeformSkinnedMesh runs it, and UpdateSkinAfterParallel unmaps the buffer and announces new
 * bounds. The channels asked for by drawing shaders decide the buffer layout; until a shader asks
 * for some, only positions are skinned, into plain memory. Visibility and mesh messages set flags
 * that later calls act on, so list membership and cached checks must follow each change.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS_FULL(SkinnedMeshRenderer, SkinnedMeshRenderer, false, &SkinnedMeshRenderer::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
// The renderers skinned every frame, in the order they joined.
List<SkinnedMeshRenderer> gActiveSkinnedMeshes;

const UInt32 kNormalChannelBit = 1u << kShaderChannelNormal;
const UInt32 kTangentChannelBit = 1u << kShaderChannelTangent;

// Byte offset of a channel inside an interleaved vertex of the given channels.
int ChannelOffset(UInt32 channels, int channel)
{
    // Sums the sizes of the present channels numbered below the one asked for. A channel that is
    // absent gets the place it would have had, which the copy range in UpdateSkinBeforeParallel
    // relies on.
    int offset = 0;
    for (int c = 0; c < channel; ++c)
    {
        if (channels & (1u << c))
            offset += VBO::GetChannelByteSize(c);
    }
    return offset;
}

int VertexSize(UInt32 channels)
{
    // One past the last channel, so the sum takes in every channel present.
    return ChannelOffset(channels, kShaderChannelCount);
}

UInt32 ChannelsHeld(const VertexBufferData& data)
{
    // A null pointer marks a channel the mapped buffer has no room for.
    UInt32 channels = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (data.channel[c] != nullptr)
            channels |= 1u << c;
    }
    return channels;
}

// A loaded object that carried a mesh renderer beside its skinned one: the skinned renderer took
// its materials; the mesh renderer leaves the object and is kept out of sight.
void RemoveUpgradedMeshRenderer(Object* object, void*)
{
    MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(object);
    if (renderer == nullptr)
        return;
    if (Halvo::GameObject* gameObject = renderer->GetGameObjectPtr())
        gameObject->RemoveComponent(renderer);
    renderer->SetHideFlags(13);
    renderer->SetDirty();
}
}

// The starting values matter: dirty bounds make the first query skin, a checked bone count of -1
// matches no real count and so forces the first check, and a job index of -1 means no job is
// pending.
SkinnedMeshRenderer::SkinnedMeshRenderer(ObjectCreationMode mode)
    : Renderer(mode)
    , m_CachedMesh(nullptr)
    , m_AABB(Vector3f::zero, Vector3f::zero)
    , m_Quality(0)
    , m_UpdateWhenOffscreen(false)
    , m_SkinNormals(true)
    , m_AABBDirty(true)
    , m_Visible(false)
    , m_AnimationToldVisible(false)
    , m_VBO(nullptr)
    , m_SourceStride(0)
    , m_Channels(0)
    , m_MissingChannels(0)
    , m_SkinnedChannels(0)
    , m_MeshModified(false)
    , m_SkinDirty(false)
    , m_SkinInfoIndex(-1)
    , m_MeshUserNode(this)
    , m_ActiveNode(this)
    , m_CheckedBoneCount(-1)
    , m_CheckedBonesPerVertex(-1)
    , m_BoneIndicesValid(false)
    , m_SkinCount(0)
{
    EnsureVBO();
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_VBO != nullptr)
    {
        // The buffer goes back to the device that made it, provided there still is one.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
    }
    m_MeshUserNode.RemoveFromList();
    m_ActiveNode.RemoveFromList();
}

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Quality, "m_Quality", kDontAnimate);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kDontAnimate);
    transfer.Transfer(m_SkinNormals, "m_SkinNormals", kDontAnimate);
    // Pads the stream after the one-byte flags. The order of these calls is the order of the data,
    // so fields can't be moved freely.
    transfer.Align();
    transfer.Transfer(m_DisableAnimationWhenOffscreen, "m_DisableAnimationWhenOffscreen");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHideInEditorMask);
    transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
}

void SkinnedMeshRenderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, Halvo::kBecameVisible, BecameVisibleHandler);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, Halvo::kBecameInvisible, BecameInvisibleHandler);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kDidDeleteMesh, DidDeleteMesh);
    REGISTER_MESSAGE_VOID(SkinnedMeshRenderer, kDidModifyMesh, DidModifyMesh);
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (Halvo::GameObject* gameObject = GetGameObjectPtr())
    {
        if (MeshRenderer* old = gameObject->QueryComponent<MeshRenderer>())
        {
            SetMaterialArray(old->GetMaterialArray());
            CallDelayed(&RemoveUpgradedMeshRenderer, PPtr<Object>(old), -1.0f, nullptr, 0.0f, nullptr, 4);
        }
    }
    Super::AwakeFromLoad(mode);
    // Culling is requested before UpdateAnimationVisibility runs, because that method reports
    // nothing while the animation's renderer count is negative.
    if (Animation* animation = GetCullingAnimation())
    {
        if (!m_UpdateWhenOffscreen)
            animation->SetUseVisibilityCulling();
    }
    UpdateAnimationVisibility();
    UpdateCachedMesh();
    UpdateManagerState(IsActive());
}

void SkinnedMeshRenderer::Activate()
{
    Super::Activate();
    UpdateManagerState(true);
}

void SkinnedMeshRenderer::Deactivate(Halvo::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    UpdateManagerState(false);
}

VBO* SkinnedMeshRenderer::EnsureVBO()
{
    // Renderers made before the device (class prototypes, loading without graphics) get their
    // buffer when they are first skinned.
    if (m_VBO == nullptr)
    {
        // Without a device this stays null and is tried again at the next call, so callers must
        // test the result.
        if (GfxDevice* device = GetGfxDevicePtr())
            m_VBO = device->CreateVBO();
    }
    return m_VBO;
}

Animation* SkinnedMeshRenderer::GetCullingAnimation() const
{
    return dynamic_instanceID_cast<Animation*>(m_DisableAnimationWhenOffscreen.GetInstanceID());
}

void SkinnedMeshRenderer::UpdateManagerState(bool active)
{
    // A freshly loaded, unseen renderer joins through the last term alone. Its first successful
    // preparation clears m_AABBDirty and calls back here, which takes it out again.
    const bool member = m_UpdateWhenOffscreen || m_Visible || (m_AABBDirty && GetEnabled() && active);
    // Joining only on a change keeps the renderer's place in the list.
    if (member == m_ActiveNode.IsInList())
        return;
    if (member)
        gActiveSkinnedMeshes.push_back(m_ActiveNode);
    else
        m_ActiveNode.RemoveFromList();
}

void SkinnedMeshRenderer::UpdateAnimationVisibility()
{
    // An animation that is not culled counts nobody; one whose culling another renderer turned
    // on later still hears from this one at its next change.
    const bool visible = m_Visible || m_UpdateWhenOffscreen;
    Animation* animation = GetCullingAnimation();
    // Only changes are reported, so the animation hears one start and one stop from this renderer
    // however often this is called.
    if (visible == m_AnimationToldVisible || animation == nullptr || animation->GetVisibleRendererCount() < 0)
        return;
    m_AnimationToldVisible = visible;
    animation->SetVisible(visible);
}

void SkinnedMeshRenderer::BecameVisibleHandler()
{
    m_Visible = true;
    // A renderer updating offscreen already has its place in the list and already counts as seen.
    if (m_UpdateWhenOffscreen)
        return;
    UpdateManagerState(IsActive());
    UpdateAnimationVisibility();
    // The frame's pass over the list may have gone by already; this makes the next Render skin
    // before it draws.
    m_SkinDirty = true;
}

void SkinnedMeshRenderer::BecameInvisibleHandler()
{
    // Cleared first, since both calls below read it.
    m_Visible = false;
    if (m_UpdateWhenOffscreen)
        return;
    UpdateAnimationVisibility();
    UpdateManagerState(IsActive());
}

void SkinnedMeshRenderer::DidModifyMesh()
{
    m_MeshModified = true;
    // New weights may name other bones at the same bone count, so the cached answer is dropped.
    m_CheckedBoneCount = -1;
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
    // The same pointer is not enough: the node must also still be linked to a mesh's user list,
    // otherwise the renderer registers again.
    if (mesh == m_CachedMesh && (mesh == nullptr || m_MeshUserNode.IsInList()))
        return;
    m_CachedMesh = mesh;
    m_MeshModified = true;
    m_CheckedBoneCount = -1;
    // A node belongs to one list at a time, so it leaves the old mesh before joining the new one.
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshUserNode);
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
    SetDirty();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
}

void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // Forces a new check, and a new message if it fails, even when the new list is as long as the
    // old one.
    m_CheckedBoneCount = -1;
}

void SkinnedMeshRenderer::SetQuality(int quality)
{
    m_Quality = quality;
    SetDirty();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateManagerState(IsActive());
    // An animation this renderer pauses while unseen runs whenever the renderer updates
    // offscreen, even when that was asked for before the renderer was first seen; asked back,
    // it pauses again until the renderer is seen.
    UpdateAnimationVisibility();
    SetDirty();
}

void SkinnedMeshRenderer::SetSkinNormals(bool skin)
{
    m_SkinNormals = skin;
    SetDirty();
}

bool SkinnedMeshRenderer::CheckBoneIndices(int bonesPerVertex, int boneCount)
{
    // Scanning every weight each frame would be costly, so the answer is kept for this pair of
    // counts until a mesh or bone change resets it.
    if (m_CheckedBoneCount == boneCount && m_CheckedBonesPerVertex == bonesPerVertex)
        return m_BoneIndicesValid;
    m_CheckedBoneCount = boneCount;
    m_CheckedBonesPerVertex = bonesPerVertex;
    m_BoneIndicesValid = true;
    const MeshArray<BoneInfluence>& weights = m_CachedMesh->GetBoneWeights();
    // The kernels read the first bone for one bone a vertex, the first two for two.
    const int slots = bonesPerVertex == 4 ? 4 : bonesPerVertex == 2 ? 2 : 1;
    for (size_t v = 0; v < weights.size() && m_BoneIndicesValid; ++v)
    {
        for (int s = 0; s < slots; ++s)
        {
            const SInt32 bone = weights[v].boneIndex[s];
            // With 20 bones, index 19 passes and 20 fails. The skinning loops index the palette
            // with no check of their own.
            if (bone < 0 || bone >= boneCount)
            {
                ErrorStringObject("Skinned mesh renderer '" + GetName() + "' does not skin mesh '" + m_CachedMesh->GetName() +
                        "': vertex " + std::to_string(v) + " names bone " + std::to_string(bone) + " but the renderer has " +
                        std::to_string(boneCount) + " bones",
                    this);
                m_BoneIndicesValid = false;
                break;
            }
        }
    }
    return m_BoneIndicesValid;
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
    List<SkinnedMeshRenderer>::iterator it = gActiveSkinnedMeshes.begin();
    while (it != gActiveSkinnedMeshes.end())
    {
        // Skinning may take the renderer out of the list.
        SkinnedMeshRenderer& renderer = **it.GetNode();
        ++it;
        // Passing the renderer's own channels adds none, so this pass never widens the layout. A
        // renderer not yet drawn passes 0 and gets positions only.
        renderer.UpdateSkinImmediate(renderer.m_Channels);
    }
}

void SkinnedMeshRenderer::UpdateSkinImmediate(UInt32 channels)
{
    // The record lives on the stack, which is enough because the job is run and finished before
    // this returns.
    SkinMeshInfo record;
    if (!UpdateSkinBeforeParallel(channels, &record, 0))
        return;
    DeformSkinnedMesh(record);
    ++m_SkinCount;
    UpdateSkinAfterParallel(&record);
}

bool SkinnedMeshRenderer::UpdateSkinBeforeParallel(UInt32 channels, SkinMeshInfo* records, int index)
{
    // Cleared before anything can fail, so that after a false return UpdateSkinAfterParallel finds
    // no job to finish.
    m_SkinInfoIndex = -1;
    m_SkinDirty = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetBoneWeights().empty())
    {
        // m_AABBDirty is left as it is, so a renderer still waiting for its first bounds tries
        // again later.
        m_AABB = AABB(Vector3f::zero, Vector3f::zero);
        return false;
    }
    const int vertexCount = int(mesh->GetVertexCount());

    bool layoutRefreshed = false;
    // The set only grows: a shader needing fewer channels than an earlier one reuses the layout,
    // so two materials drawn in turn don't rebuild it each time.
    const UInt32 needed = m_Channels | channels;
    VBO* vbo = EnsureVBO();
    // With no channels wanted there is nothing to lay out, and m_MeshModified stays set until a
    // draw asks for some.
    if (needed != 0 && (m_MeshModified || needed != m_Channels || (vbo != nullptr && vbo->IsVertexBufferLost())))
    {
        m_MeshModified = false;
        m_Channels = needed;
        m_MissingChannels = 0;
        // Stays 0 if the copy or the mapping fails, which sends the job down the positions-only
        // path.
        m_SkinnedChannels = 0;
        if (vbo != nullptr && mesh->CopyToVBO(m_Channels, m_MissingChannels, *vbo))
        {
            // The device may keep fewer channels than it was given (this one drops tangents): the
            // source copy follows what the buffer holds, so both streams share one stride.
            VertexBufferData held;
            if (m_VBO->MapVertexBuffer(held))
            {
                m_SkinnedChannels = m_Channels & ~m_MissingChannels & ChannelsHeld(held);
                m_VBO->UnmapVertexBuffer();
            }
        }
        VertexBufferData data;
        UInt32 unused = 0;
        mesh->GetVertexBufferData(data, m_SkinnedChannels, unused);
        data.vertexCount = vertexCount;
        const size_t size = size_t(CalculateVertexBufferSize(data));
        // The source copy grows but never shrinks, so a smaller layout reuses the memory.
        if (size > m_SourceVertices.size())
            m_SourceVertices.assign(size, 0);
        m_SourceStride = m_SkinnedChannels != 0 ? CopyVertexDataIntoStridedBuffer(data, m_SourceVertices.data()) : 0;
        // The offsets used below assume tightly packed channels. If the copy came out with another
        // stride they would point at the wrong bytes, so the job falls back to positions only.
        if (m_SourceStride != VertexSize(m_SkinnedChannels))
            m_SkinnedChannels = 0;
        layoutRefreshed = true;
    }

    const int boneCount = int(m_Bones.size());
    // An unresolved bone keeps its slot, with an identity matrix, because weights and bind poses
    // refer to bones by position in this list.
    m_BoneMatrices.resize(size_t(boneCount));
    bool anyResolved = false;
    for (int i = 0; i < boneCount; ++i)
    {
        Transform* bone = dynamic_instanceID_cast<Transform*>(m_Bones[size_t(i)].GetInstanceID());
        if (bone != nullptr)
        {
            m_BoneMatrices[size_t(i)] = bone->GetLocalToWorldMatrix();
            anyResolved = true;
        }
        else
            m_BoneMatrices[size_t(i)].SetIdentity();
    }
    if (!anyResolved)
        return false;

    SkinMeshInfo& info = records[index];
    // Starts from defaults, since the code below sets the normal and tangent flags and the bounds
    // pointer only when they are wanted.
    info = SkinMeshInfo();
    Transform* root = GetTransformPtr();
    if (root != nullptr)
        info.worldToRoot = root->GetWorldToLocalMatrixNoScale();
    else
        info.worldToRoot.SetIdentity();
    info.bonesPerVertex = m_Quality;
    if (info.bonesPerVertex == 0)
    {
        const QualitySettings* quality = GetQualitySettings();
        info.bonesPerVertex = quality != nullptr ? quality->GetCurrent().blendWeights : 4;
    }
    const bool ownPoses = !mesh->GetBindposes().empty();
    info.bindPoses = ownPoses ? mesh->GetBindposes().data() : m_BindPose.data();
    const int poseCount = ownPoses ? int(mesh->GetBindposes().size()) : int(m_BindPose.size());
    // The record carries one count for both arrays, so their lengths must agree.
    if (poseCount != boneCount)
    {
        ErrorStringObject("Number of bind poses doesn't match number of bones in skinned mesh.", this);
        return false;
    }
    // Done before the buffer is mapped, so that a failure here has nothing to unmap.
    if (!CheckBoneIndices(info.bonesPerVertex, boneCount))
        return false;

    const UInt32 skinned = vbo != nullptr ? m_SkinnedChannels : 0;
    VertexBufferData mapped;
    if (skinned != 0)
    {
        if (!m_VBO->MapVertexBuffer(mapped))
            return false;
        // A buffer laid out otherwise than the source copy would be written past its end.
        if (mapped.channel[kShaderChannelVertex] == nullptr || mapped.channelStrides[kShaderChannelVertex] != m_SourceStride ||
            mapped.vertexCount != vertexCount)
        {
            m_VBO->UnmapVertexBuffer();
            return false;
        }
    }
    // Tells UpdateSkinAfterParallel whether there is a buffer to unmap.
    info.outputMapped = skinned != 0;
    info.influences = mesh->GetSkinInfluence(info.bonesPerVertex);
    info.boneCount = boneCount;
    info.inVertices = m_SourceVertices.data();
    info.inStride = m_SourceStride;
    info.vertexCount = vertexCount;

    if (skinned == 0)
    {
        // Reads the mesh's own packed positions, 12 bytes each, and writes to memory the renderer
        // keeps.
        info.inVertices = mesh->GetVertices().data();
        info.inStride = info.outStride = 12;
        m_PositionsOnly.resize(size_t(vertexCount));
        info.outVertices = m_PositionsOnly.data();
    }
    else
    {
        info.outVertices = mapped.channel[kShaderChannelVertex];
        info.outStride = info.inStride;
        info.normalOffset = ChannelOffset(skinned, kShaderChannelNormal);
        info.tangentOffset = ChannelOffset(skinned, kShaderChannelTangent);
        info.copyOffset = info.normalOffset;
        // The copied range first covers everything from the normal on, so normals that aren't
        // skinned still reach the buffer from the source. For position, normal and one uv set the
        // stride is 32: offset 12, size 20, becoming offset 24, size 8 once normals are skinned.
        info.copySize = VertexSize(skinned) - info.normalOffset;
        const bool mayNormals = (layoutRefreshed || m_SkinNormals) && !mesh->GetTangentSpace().empty();
        if (mayNormals && (skinned & kNormalChannelBit))
        {
            info.skinNormals = true;
            info.copyOffset += 12;
            info.copySize -= 12;
            // Tangents are skinned only beside normals; otherwise they stay in the copied part.
            if (skinned & kTangentChannelBit)
            {
                info.skinTangents = true;
                // Cutting from the end relies on tangents being the last channel. With position,
                // normal, uv and tangent the stride is 48: the size goes from 36 to 24 to 8,
                // leaving just the uv.
                info.copySize -= 16;
            }
        }
    }
    info.boneMatrices = m_BoneMatrices.data();

    // Otherwise the bounds of the first skinning are kept, even as the bones move.
    if (m_AABBDirty || m_UpdateWhenOffscreen)
    {
        info.bounds = &m_AABB;
        // Cleared before the call below, which reads it and may drop an unseen renderer from the
        // list.
        m_AABBDirty = false;
        UpdateManagerState(IsActive());
    }
    // Set last, once no step can fail any more.
    m_SkinInfoIndex = index;
    return true;
}

void SkinnedMeshRenderer::UpdateSkinAfterParallel(SkinMeshInfo* records)
{
    if (m_SkinInfoIndex == -1)
        return;
    SkinMeshInfo& info = records[m_SkinInfoIndex];
    // Cleared at once, so a second call can't unmap the buffer twice.
    m_SkinInfoIndex = -1;
    if (info.outputMapped)
        m_VBO->UnmapVertexBuffer();
    // Announced only now, because the job writes m_AABB while it runs.
    if (info.bounds != nullptr)
        BoundsChanged();
}

void SkinnedMeshRenderer::Render(int subsetIndex)
{
    Mesh* mesh = m_CachedMesh;
    Shader* shader = Shader::s_CurrentShader;
    if (mesh == nullptr || shader == nullptr)
        return;
    const UInt32 channels = shader->GetSourceChannelsMask(Shader::s_CurrentSubshaderIndex);
    // Usually the frame's pass has already skinned. A first draw, a shader needing a new channel,
    // a renderer that just became visible or a changed mesh is skinned here instead.
    if ((channels & ~m_Channels) != 0 || m_SkinDirty || m_MeshModified)
        UpdateSkinImmediate(channels);
    if (m_VBO != nullptr)
        DrawUtil::DrawVBOMeshRaw(*m_VBO, *mesh, *shader, subsetIndex, 0);
}

void SkinnedMeshRenderer::GetLocalAABB(AABB& result)
{
    if (m_AABBDirty)
        UpdateSkinImmediate(m_Channels);
    result = m_AABB;
}

void SkinnedMeshRenderer::GetWorldAABB(AABB& result)
{
    Transform* transform = GetTransformPtr();
    if (m_AABBDirty)
        UpdateSkinImmediate(m_Channels);
    if (transform == nullptr)
    {
        result = m_AABB;
        return;
    }
    // Rotation and position only, as the scale is already in the bounds.
    TransformAABB(m_AABB, transform->GetRotation(), transform->GetPosition(), result);
}

void SkinnedMeshRenderer::FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags)
{
    Super::FillSceneInfo(node, slot, flags & ~kSceneInfoBounds);
    // The scale is already in the skinned vertices. A renderer filed before its first skinning
    // has no bounds yet: skin for them first.
    if ((flags & kSceneInfoBounds) != 0)
        GetLocalAABB(slot->m_Bounds);
}
