/*
 * Keeps a drawable component in step with its node in the scene's spatial index. Changes of
 * visibility, transform or layer reach the node at once when they can; otherwise they leave a
 * dirty flag or put the renderer in a global queue, which UpdateAllRenderers drains, making,
 * refreshing or removing nodes through UpdateRenderer. A non-null m_SceneNode means the renderer
 * is filed, and its one list node means it waits in at most one queue at a time. FillSlot supplies
 * the matrix, bounds and flags kept in the node's slot, and the material methods hold the list
 * that visibility news is passed on to.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <type_traits>

IMPLEMENT_OBJECT_CLASS_FULL(Renderer, Renderer, true, &Renderer::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)

namespace
{
// Renderers whose scene node must be brought up to date at the next drain.
List<Renderer> gRenderersToUpdate;
// Renderers that queued themselves again while the queue drained: they wait for the next drain,
// or the drain would never end.
List<Renderer> gRenderersForNextDrain;
// True while UpdateAllRenderers empties the queue; QueueForNextUpdate reads it to choose between
// the two lists.
bool gDrainingRenderers = false;

// Reference remapping visits the material list whatever the transfer's flags, as it does the
// component's game-object link.
template <class TransferFunction>
bool TransfersMaterials(const TransferFunction& transfer)
{
    return std::is_same<TransferFunction, RemapPPtrTransfer>::value || !transfer.IsSkippingSceneLinks();
}
}

// The list starts with one empty material entry, so index 0 can be set without a call to
// SetMaterialCount.
Renderer::Renderer(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_RenderersListNode(this)
    , m_Materials(1)
    , m_BoundsDirty(false)
    , m_LayerDirty(false)
    , m_Enabled(true)
    , m_Visible(true)
{
    SetDirty();
}

Renderer::~Renderer()
{
    // Deactivation has normally taken the node; a renderer destroyed without it must not stay
    // filed behind a freed renderer.
    if (RendererNode* node = m_SceneNode)
    {
        // Cleared before the node goes, so that code reached from the removal does not find a
        // dying node through this renderer.
        m_SceneNode = nullptr;
        if (Halvo::Scene* scene = Halvo::GetScene())
            scene->RemoveFromSpatialIndex(node);
        else
            Halvo::Scene::DeleteNode(node);
    }
}

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHideInEditorMask);
    if (TransfersMaterials(transfer))
        transfer.Transfer(m_Materials, "m_Materials", kKeepReferenceOnRemap);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHideInEditorMask);
}

// These two messages are how a moved or re-layered object reaches its node; without them the index
// would keep the old bounds and layer.
void Renderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Renderer, Halvo::kLayerChanged, LayerChanged);
    REGISTER_MESSAGE(Renderer, kTransformChanged, TransformChanged, int);
}

Transform* Renderer::GetTransformPtr() const
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// The single test for being filed. Code that changes one of its conditions calls SetVisible with
// the unchanged m_Visible to have it evaluated again.
bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Visible && IsActive();
}

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kDidLoadFromDisk) == 0)
        SetVisible(m_Visible);
    CheckRequiresRenderToTexture();
    // Follows the active state alone, so a disabled renderer may be queued too; the drain then
    // finds that it should not be in the scene and makes no node.
    UpdateManagerState(IsActive());
}

void Renderer::Activate()
{
    UpdateManagerState(true);
}

void Renderer::Deactivate(Halvo::DeactivateOperation)
{
    // Out of the queue first: what the renderer's invisibility makes scripts do may queue it again.
    UpdateManagerState(false);
    RemoveFromScene();
}

// Any list counts as queued, so a renderer waiting for the next drain is not moved to the current
// one.
void Renderer::UpdateManagerState(bool queued)
{
    if (queued == m_RenderersListNode.IsInList())
        return;
    if (queued)
        gRenderersToUpdate.push_back(m_RenderersListNode);
    else
        m_RenderersListNode.RemoveFromList();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetDirty();
    SetVisible(m_Visible);
}

// Compares what should be with what is: a node exists or it does not. A renderer hidden before the
// drain has made its node returns early and stays queued, which is harmless because UpdateRenderer
// tests ShouldBeInScene again.
void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool shouldBeInScene = ShouldBeInScene();
    if (shouldBeInScene == (m_SceneNode != nullptr))
        return;
    if (!shouldBeInScene)
    {
        m_RenderersListNode.RemoveFromList();
        RemoveFromScene();
    }
    else if (!m_RenderersListNode.IsInList())
    {
        // The node is made at the next drain.
        gRenderersToUpdate.insert(gRenderersToUpdate.begin(), m_RenderersListNode);
    }
}

// A newly made node needs neither refresh, so the dirty flags matter just for a node that already
// existed. The bounds flag survives the call when re-filing was refused, and UpdateAllRenderers
// reads it to decide whether to queue the renderer again.
void Renderer::UpdateRenderer()
{
    bool boundsStillDirty = false;
    if (!ShouldBeInScene())
        RemoveFromScene();
    else if (Halvo::Scene* scene = Halvo::GetScene())
    {
        if (m_SceneNode == nullptr)
            m_SceneNode = scene->AddIntoSpatialIndex(this);
        else
        {
            // A drain run from inside a cull walk cannot re-file: the bounds stay dirty.
            if (m_BoundsDirty)
                boundsStillDirty = !scene->BoundingVolumeChanged(m_SceneNode);
            if (m_LayerDirty)
                scene->LayerChanged(m_SceneNode);
        }
    }
    m_BoundsDirty = boundsStillDirty;
    m_LayerDirty = false;
}

void Renderer::UpdateAllRenderers()
{
    // Renderers that could not be re-filed wait for the next drain, not for this one again.
    List<Renderer> notDone;
    gDrainingRenderers = true;
    // Runs until the list is empty rather than for a fixed count, so renderers that SetVisible
    // puts at the front meanwhile are handled in this same drain.
    while (!gRenderersToUpdate.empty())
    {
        Renderer& renderer = *gRenderersToUpdate.front().GetData();
        // Unlinked before the update, so the loop always advances and the renderer can queue
        // itself again while it is being updated.
        renderer.m_RenderersListNode.RemoveFromList();
        renderer.UpdateRenderer();
        if (renderer.m_BoundsDirty && renderer.m_SceneNode != nullptr && !renderer.m_RenderersListNode.IsInList())
            notDone.push_back(renderer.m_RenderersListNode);
    }
    gDrainingRenderers = false;
    // Adding a list node to another list takes it out of the one it was in, so each pass shortens
    // the local list until it is empty.
    while (!notDone.empty())
        gRenderersToUpdate.push_back(notDone.front());
    while (!gRenderersForNextDrain.empty())
        gRenderersToUpdate.push_back(gRenderersForNextDrain.front());
}

void Renderer::QueueForNextUpdate()
{
    if (m_RenderersListNode.IsInList())
        return;
    if (gDrainingRenderers)
        gRenderersForNextDrain.push_back(m_RenderersListNode);
    else
        gRenderersToUpdate.push_back(m_RenderersListNode);
}

void Renderer::TransformChanged(int)
{
    if (!ShouldBeInScene())
    {
        // No node is touched while the renderer is out of the scene; the flag records the move for
        // the time it is filed.
        m_BoundsDirty = true;
        return;
    }
    BoundsChanged();
}

// Re-files at once where possible, so the index is right before the next drain; the queue is the
// fallback.
void Renderer::BoundsChanged()
{
    if (m_SceneNode == nullptr)
    {
        // The drain files the node with fresh bounds.
        m_BoundsDirty = true;
        return;
    }
    Halvo::Scene* scene = Halvo::GetScene();
    if (scene != nullptr && scene->BoundingVolumeChanged(m_SceneNode))
    {
        m_BoundsDirty = false;
        return;
    }
    // A cull walk is in progress: the node is re-filed at the next drain.
    m_BoundsDirty = true;
    gRenderersToUpdate.push_back(m_RenderersListNode);
}

void Renderer::LayerChanged()
{
    Halvo::Scene* scene = Halvo::GetScene();
    if (ShouldBeInScene() && m_SceneNode != nullptr && scene != nullptr)
    {
        scene->LayerChanged(m_SceneNode);
        m_LayerDirty = false;
    }
    else
        m_LayerDirty = true;
}

// Updates the slot in place. Without a node or slot there is nothing to correct, since FillSlot
// asks the game object for the same mask when it fills one.
void Renderer::SupportedMessagesDidChange(int mask)
{
    if (m_SceneNode != nullptr && m_SceneNode->m_Slot != nullptr)
        m_SceneNode->m_Slot->m_WantsOnWillRenderObject = (mask & Halvo::kHasOnWillRenderObject) != 0 ? 1 : 0;
}

void Renderer::SetMaterial(PPtr<Halvo::Material> material, int index)
{
    // The negative test comes first, as the cast would turn -1 into a huge index. With 2
    // materials, index 2 is refused and logged, and the list stays as it was.
    if (index < 0 || size_t(index) >= m_Materials.size())
    {
        ErrorStringObject(Format("Material index %d is out of range for the renderer '%s', which has %zu materials; set the material "
                                 "count first",
                              index, EscapeForLog(GetName()).c_str(), m_Materials.size()),
            this);
        return;
    }
    m_Materials[size_t(index)] = material;
    CheckRequiresRenderToTexture();
    SetDirty();
}

void Renderer::SetMaterialArray(const MaterialArray& materials)
{
    m_Materials = materials;
    CheckRequiresRenderToTexture();
    SetDirty();
}

// Shrinking drops entries from the end and growing adds empty ones: from 3 to 1 keeps the first.
// Empty entries cannot need render-to-texture, so that check is not repeated here.
void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize(size_t(count));
    SetDirty();
}

PPtr<Halvo::Material> Renderer::GetMaterial(int index) const
{
    if (index < 0 || size_t(index) >= m_Materials.size())
        return PPtr<Halvo::Material>();
    return m_Materials[size_t(index)];
}

// Raises the requirement but never lowers it, so replacing the material that caused it does not
// clear it here.
void Renderer::CheckRequiresRenderToTexture() const
{
    for (const PPtr<Halvo::Material>& entry : m_Materials)
    {
        Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(entry.GetInstanceID());
        if (material != nullptr && material->GetRequiresRenderToTexture())
            ImageFilters::SetRender2TextureRequired(true);
    }
}

// Both matrices come from the same position and rotation, so they are inverses of each other and
// carry no scale; without a transform both are the identity.
void Renderer::GetRenderData(Matrix4x4f& objectToWorld, Matrix4x4f& worldToObject)
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    if (Transform* transform = GetTransformPtr())
        transform->GetPositionAndRotation(position, rotation);
    objectToWorld.SetTR(position, rotation);
    worldToObject.SetTRInverse(position, rotation);
}

void Renderer::GetObjectToWorldMatrix(Matrix4x4f& matrix) const
{
    if (Transform* transform = GetTransformPtr())
        matrix = transform->GetLocalToWorldMatrixNoScale();
    else
        matrix.SetIdentity();
}

// Uses the full matrix, scale included, unlike the slot's bounds, which stay in the space of the
// matrix without scale.
void Renderer::GetWorldAABB(AABB& result)
{
    AABB local;
    GetLocalAABB(local);
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        result = local;
        return;
    }
    Matrix4x4f matrix;
    const TransformType type = transform->CalculateTransformMatrix(matrix);
    TransformAABB(local, matrix, type, result);
}

void Renderer::FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags)
{
    m_SceneNode = node;
    FillSlot(*slot, flags);
}

// The flags choose which parts are rewritten, while the message flag is refreshed on every call.
// Matrix and bounds belong together: scale is left out of the first and put into the second. A box
// of half-size 1 under a uniform scale of 2 is stored with half-size 2.
void Renderer::FillSlot(SceneSlot& slotToFill, int flags)
{
    SceneSlot* slot = &slotToFill;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    slot->m_WantsOnWillRenderObject =
        gameObject != nullptr && (gameObject->GetSupportedMessages() & Halvo::kHasOnWillRenderObject) != 0 ? 1 : 0;
    Transform* transform = GetTransformPtr();

    if ((flags & kSceneInfoTransform) != 0)
    {
        slot->m_TransformType = 0;
        if (transform != nullptr)
        {
            slot->m_ObjectMatrix = transform->GetLocalToWorldMatrixNoScale();
            Matrix4x4f full;
            // Mirroring would be lost with the scale, so that one bit is kept and the full matrix
            // is discarded. A scale of (-1, 1, 1) mirrors the object; (-1, -1, 1) does not.
            slot->m_TransformType = UInt16(transform->CalculateTransformMatrix(full) & kOddNegativeScaleTransform);
        }
        else
            slot->m_ObjectMatrix.SetIdentity();
    }
    if ((flags & kSceneInfoBounds) != 0)
    {
        AABB local;
        GetLocalAABB(local);
        if (transform != nullptr)
        {
            Matrix4x4f scale;
            const TransformType type = CalculateScaleOnlyTransform(*transform, scale);
            // Without scale the local box is already right and is stored unchanged.
            if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) != 0)
                TransformAABB(local, scale, type, local);
        }
        slot->m_Bounds = local;
    }
}

std::string Renderer::DescribeMissingReference(const std::string& field) const
{
    // 12 is the length of the prefix with its bracket, so "m_Materials[3]" matches and a plain
    // "m_Materials" goes to the base class.
    return field.compare(0, 12, "m_Materials[") == 0 ? std::string("that part draws with the default material") : Super::DescribeMissingReference(field);
}

void Renderer::NotifyMaterials(bool visible)
{
    // By index: materials pass the news on to scripts, which may edit the list.
    for (size_t i = 0; i < m_Materials.size(); ++i)
    {
        // Looked up afresh for each entry, so a material destroyed by an earlier one's script
        // gives null and is skipped.
        Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(m_Materials[i].GetInstanceID());
        if (material == nullptr || !material->WantsVisibilityEvents())
            continue;
        if (visible)
            material->BecameVisible();
        else
            material->BecameInvisible();
    }
}

void Renderer::RendererBecameVisible()
{
    NotifyMaterials(true);
    MessageData data;
    SendMessageAny(Halvo::kBecameVisible, data);
}

// The reverse order of RendererBecameVisible: materials hear of appearing before the object's own
// scripts and of disappearing after them.
void Renderer::RendererBecameInvisible()
{
    MessageData data;
    SendMessageAny(Halvo::kBecameInvisible, data);
    NotifyMaterials(false);
}

int Renderer::GetLayer() const
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

UInt32 Renderer::GetLayerMask() const
{
    // Layer 5 gives 32, and a renderer without a game object gives 1, the bit of layer 0. The mask
    // with 31 keeps the shift below the width of the type, beyond which C++ leaves the result
    // undefined.
    return 1u << (unsigned(GetLayer()) & 31u);
}
