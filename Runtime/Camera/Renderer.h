#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class Transform;

// The base of every component that draws. While it is enabled, visible and active it keeps a
// node in the scene's spatial tree, brought up to date once a frame through the queue of
// renderers to update; it owns the material list and turns the culler's visibility changes into
// "OnBecameVisible" and "OnBecameInvisible".
class Renderer : public Halvo::Component, public BaseRenderer
{
    REGISTER_DERIVED_CLASS(Renderer, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<PPtr<Halvo::Material>> MaterialArray;

    explicit Renderer(ObjectCreationMode mode);
    ~Renderer() override;

    // Registers the class's message handlers.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string DescribeMissingReference(const std::string& field) const override;
    void SupportedMessagesDidChange(int mask) override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;

    void GetRenderData(Matrix4x4f& objectToWorld, Matrix4x4f& worldToObject) override;
    void GetObjectToWorldMatrix(Matrix4x4f& matrix) const override;
    void GetWorldAABB(AABB& result) override;
    void FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags) override;
    // The slot's draw data as FillSceneInfo fills it, without tying the renderer to the slot's node.
    void FillSlot(SceneSlot& slot, int flags);
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    UInt32 GetLayerMask() const override;
    int GetLayer() const override;
    int GetRendererType() const override { return kRendererComponent; }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    // Null for an index outside the list.
    PPtr<Halvo::Material> GetMaterial(int index) const override;
    // Brings the renderer's scene node up to date; run for each renderer the queue holds.
    virtual void UpdateRenderer();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);

    // Writes below the material count only; a renderer that needs more entries grows the list
    // with SetMaterialCount.
    void SetMaterial(PPtr<Halvo::Material> material, int index);
    void SetMaterialArray(const MaterialArray& materials);
    const MaterialArray& GetMaterialArray() const { return m_Materials; }
    // New entries are null.
    void SetMaterialCount(int count);

    // Files, moves and removes the nodes of every queued renderer.
    static void UpdateAllRenderers();
    // Subclasses call it when their local bounds change.
    void BoundsChanged();
    // Links the renderer into the update queue (true) or takes it out.
    void UpdateManagerState(bool queued);
    // Queued for the next drain, also from inside one: for renderers that update every frame.
    void QueueForNextUpdate();
    bool IsQueuedForUpdate() const { return m_RenderersListNode.IsInList(); }

    // Message handlers.
    void TransformChanged(int mask);
    void LayerChanged();

protected:
    // Enabled, visible and active.
    bool ShouldBeInScene() const;
    Transform* GetTransformPtr() const;

private:
    void CheckRequiresRenderToTexture() const;
    // Tells the materials whose shaders want to hear of it.
    void NotifyMaterials(bool visible);

    ListNode_<Renderer> m_RenderersListNode;
    MaterialArray m_Materials;
    bool m_BoundsDirty;
    bool m_LayerDirty;
    bool m_Enabled;
    bool m_Visible;
};
