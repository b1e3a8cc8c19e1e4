#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class Animation;
class Mesh;
class Transform;
class VBO;

// Draws a mesh deformed by its bones. Each frame it skins on the CPU into its own vertex buffer
// when some camera sees it (or it is asked to update offscreen); a renderer nobody sees is skinned
// once, positions only, for its bounds. It can pause an animation while it is not seen.
class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SkinnedMeshRenderer(ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    // Registers the class's message handlers and the old names of its fields.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;

    void GetWorldAABB(AABB& result) override;
    void FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags) override;
    void GetLocalAABB(AABB& result) override;
    void Render(int subsetIndex) override;

    // Message handlers.
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void DidModifyMesh();
    void BecameVisibleHandler();
    void BecameInvisibleHandler();

    // Skins every renderer of the per-frame list with the channels of its last draw.
    static void UpdateAllSkinnedMeshes();

    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const;
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<PPtr<Transform>>& bones);
    // Bones per vertex: 1, 2 or 4; 0 follows the quality level.
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetSkinNormals() const { return m_SkinNormals; }
    void SetSkinNormals(bool skin);
    // Bind poses for a mesh that has none of its own.
    void SetBindPoses(const std::vector<Matrix4x4f>& poses) { m_BindPose = poses; }
    PPtr<Animation> GetDisableAnimationWhenOffscreen() const { return m_DisableAnimationWhenOffscreen; }
    void SetDisableAnimationWhenOffscreen(PPtr<Animation> animation) { m_DisableAnimationWhenOffscreen = animation; }

    // Joins or leaves the per-frame list: in it while visible, updating offscreen, or waiting for
    // its first bounds while enabled and active. (Hides the base class's queue of the same name,
    // which the renderer reaches as Renderer::UpdateManagerState.)
    void UpdateManagerState(bool active);
    bool IsInSkinningList() const { return m_ActiveNode.IsInList(); }

    // One skinning now: prepare the job, run it, finish it.
    void UpdateSkinImmediate(UInt32 channels);
    // The job split in two, so that jobs could be prepared into an array and run later; false
    // when there is nothing to run. A prepared job writes into memory the renderer keeps: it may
    // be run until the renderer prepares its next one.
    bool UpdateSkinBeforeParallel(UInt32 channels, SkinMeshInfo* records, int index);
    void UpdateSkinAfterParallel(SkinMeshInfo* records);

    // For tools and tests: what the buffer is laid out for, and the buffer itself.
    UInt32 GetChannels() const { return m_Channels; }
    VBO* GetVBO() const { return m_VBO; }
    bool GetSkinnedVisible() const { return m_Visible; }
    bool GetAABBDirty() const { return m_AABBDirty; }
    // How many jobs this renderer has run.
    int GetSkinCount() const { return m_SkinCount; }

private:
    void UpdateCachedMesh();
    VBO* EnsureVBO();
    Animation* GetCullingAnimation() const;
    // Tells the culling animation when this renderer starts or stops counting as seen: while it is
    // seen or skinned whether seen or not.
    void UpdateAnimationVisibility();
    // False, with one message until the mesh, the bones or the bones per vertex change, when a
    // vertex names a bone outside the bone list.
    bool CheckBoneIndices(int bonesPerVertex, int boneCount);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    std::vector<Matrix4x4f> m_BindPose;
    std::vector<PPtr<Transform>> m_Bones;
    AABB m_AABB;
    PPtr<Animation> m_DisableAnimationWhenOffscreen;
    int m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_SkinNormals;
    bool m_AABBDirty;
    bool m_Visible;
    // This renderer counts as seen with its culling animation.
    bool m_AnimationToldVisible;
    VBO* m_VBO;
    // A job's bone matrices and, before the first draw, its positions-only output: the
    // renderer's own, kept from frame to frame, so that a job prepared and never finished
    // leaves nothing behind.
    std::vector<Matrix4x4f> m_BoneMatrices;
    std::vector<Vector3f> m_PositionsOnly;
    std::vector<UInt8> m_SourceVertices;
    int m_SourceStride;
    UInt32 m_Channels;
    UInt32 m_MissingChannels;
    // The channels the buffer holds: what the device keeps of m_Channels.
    UInt32 m_SkinnedChannels;
    bool m_MeshModified;
    bool m_SkinDirty;
    int m_SkinInfoIndex;
    ListNode_<Object> m_MeshUserNode;
    ListNode_<SkinnedMeshRenderer> m_ActiveNode;
    // The last bone check: for which bone count and bones per vertex, and its answer.
    int m_CheckedBoneCount;
    int m_CheckedBonesPerVertex;
    bool m_BoneIndicesValid;
    int m_SkinCount;
};
