#include "Runtime/Camera/Culler.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

MemoryPool SceneSlot::s_PoolAllocator(int(sizeof(SceneSlot)), 256, "SceneSlot");

namespace renderqueue
{
SceneSlot* g_CurrentSlot = nullptr;
}

namespace Halvo
{
// Never destroyed: a culler that outlives the statics must still be able to leave it.
std::set<Culler*>& gCullers = *new std::set<Culler*>();
int gDebugLocked = 0;

namespace
{
const char* const kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

// Cullers between the start and the end of their Cull.
int gCullsInProgress = 0;

void FreeSceneSlot(SceneSlot& slot)
{
    slot.~SceneSlot();
    SceneSlot::s_PoolAllocator.Deallocate(&slot);
}
}

Culler::Culler()
    : m_Visible(nullptr)
    , m_Culling(false)
    , m_FlushPending(false)
{
    gCullers.insert(this);
}

Culler::~Culler()
{
    Flush();
    gCullers.erase(this);
}

void Culler::SetLocked(bool locked)
{
    gDebugLocked += locked ? 1 : -1;
}

void Culler::Cull(const Vector3f& cameraPosition, const Matrix4x4f& worldToClip, UInt32 layerMask, float layerFarOffsets[32],
    const IntermediateRenderers* intermediateRenderers, VisibleSlots* visible, bool useVisibilityTree)
{
    ++gDebugLocked;
    if (m_Culling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        --gDebugLocked;
        return;
    }
    m_Culling = true;
    ++gCullsInProgress;
    m_Visible = visible;

    if (layerMask != 0)
    {
        Plane planes[kPlaneFrustumNum];
        ExtractProjectionPlanes(worldToClip, planes);
        for (int layer = 0; layer < 32; ++layer)
            layerFarOffsets[layer] += planes[kPlaneFrustumFar].distance;
        if (Scene* scene = GetScene())
            scene->Cull(cameraPosition, &MarkVisibleFunc, this, planes, layerMask, layerFarOffsets, intermediateRenderers,
                useVisibilityTree);
    }

    // What this cull saw takes over the references of what the last one saw; the rest goes.
    m_WillRender.clear();
    for (SceneSlot* slot : m_Current)
    {
        if (m_Visible != nullptr)
            m_Visible->push_back(slot);
        if (slot->m_WantsOnWillRenderObject != 0)
            m_WillRender.push_back(slot);
        SceneSlotSet::iterator kept = m_Kept.find(slot);
        if (kept != m_Kept.end())
            m_Kept.erase(kept);
        else
            ++slot->m_RefCount;
    }
    ReleaseKeptSlots();

    // This culler holds every noted slot, so none is freed by what the messages do; a renderer
    // that left the scene meanwhile is skipped.
    for (size_t i = 0; i < m_WillRender.size(); ++i)
    {
        RendererNode* node = m_WillRender[i]->m_Node;
        if (node == nullptr || node->m_Renderer == nullptr || node->m_Renderer->GetRendererType() != kRendererComponent)
            continue;
        MessageData data;
        static_cast<Renderer*>(node->m_Renderer)->SendMessageAny(kOnWillRenderObject, data);
    }

    m_Kept.swap(m_Current);
    m_Current.clear();
    m_Culling = false;
    --gCullsInProgress;
    --gDebugLocked;

    // A callback of this cull flushed every culler; this one lets go now that its sets are its own again.
    if (m_FlushPending)
    {
        m_FlushPending = false;
        if (m_Visible != nullptr)
            m_Visible->clear();
        ReleaseKeptSlots();
    }
}

void Culler::MarkVisibleFunc(void* userData, RendererNode* node, const Plane*, UInt32, bool isIntermediate)
{
    Culler& culler = *static_cast<Culler*>(userData);
    if (isIntermediate)
    {
        if (culler.m_Visible != nullptr)
            culler.m_Visible->push_back(node->m_Slot);
        return;
    }
    SceneSlot* slot = node->m_Slot;
    if (slot != nullptr)
        UpdateSceneSlot(slot);
    else
        slot = MakeSceneSlot(node);
    culler.m_Current.insert(slot);
}

void Culler::ReleaseKeptSlots()
{
    // Releasing calls into scripts, which may flush or cull again: the set is emptied first.
    SceneSlotSet released;
    released.swap(m_Kept);
    for (SceneSlot* slot : released)
        ReleaseSceneSlot(*slot);
}

void Culler::Flush()
{
    if (gDebugLocked != 0 && (!m_Kept.empty() || (m_Visible != nullptr && !m_Visible->empty())))
        ErrorString(kFlushWhileRendering);
    if (m_Culling)
    {
        m_FlushPending = true;
        return;
    }
    if (m_Visible != nullptr)
        m_Visible->clear();
    ReleaseKeptSlots();
}

void Culler::FlushAll()
{
    if (gDebugLocked != 0)
        ErrorString(kFlushWhileRendering);
    // Flushing calls into scripts, which may make or destroy cameras.
    std::vector<Culler*> cullers(gCullers.begin(), gCullers.end());
    for (Culler* culler : cullers)
    {
        if (gCullers.count(culler) != 0)
            culler->Flush();
    }
}

bool Culler::HoldsInCullInProgress(SceneSlot* slot) const
{
    return m_Culling && m_Current.count(slot) != 0;
}

SceneSlot* MakeSceneSlot(RendererNode* node)
{
    SceneSlot* slot = new (SceneSlot::s_PoolAllocator.Allocate()) SceneSlot();
    slot->m_Node = node;
    slot->m_Flags = 0;
    slot->m_RefCount = 0;
    slot->m_WantsOnWillRenderObject = 0;
    slot->m_TransformType = 0;
    node->m_Slot = slot;

    BaseRenderer* renderer = node->m_Renderer;
    renderer->FillSceneInfo(node, slot, kSceneInfoTransform | kSceneInfoBounds);
    SceneSlot* outer = renderqueue::g_CurrentSlot;
    renderqueue::g_CurrentSlot = slot;
    renderer->RendererBecameVisible();
    renderqueue::g_CurrentSlot = outer;
    return slot;
}

void UpdateSceneSlot(SceneSlot* slot)
{
    const UInt16 refill = SceneSlot::kTransformChanged | SceneSlot::kBoundsChanged;
    if ((slot->m_Flags & refill) == 0)
        return;
    slot->m_Node->m_Renderer->FillSceneInfo(slot->m_Node, slot, slot->m_Flags);
    slot->m_Flags &= UInt16(~refill);
}

void ReleaseSceneSlot(SceneSlot& slot)
{
    if (slot.m_RefCount > 0)
        --slot.m_RefCount;
    if (slot.m_RefCount > 0)
        return;
    // A flush of another culler must not free what a cull in progress has just seen: that cull
    // takes its reference when it ends.
    if (gCullsInProgress != 0)
    {
        for (Culler* culler : gCullers)
        {
            if (culler->HoldsInCullInProgress(&slot))
                return;
        }
    }

    RendererNode* node = slot.m_Node;
    if ((slot.m_Flags & SceneSlot::kRemoved) != 0 || node == nullptr)
    {
        // The renderer heard it became invisible when it left the scene.
        if (node != nullptr)
            node->m_Slot = nullptr;
        FreeSceneSlot(slot);
        return;
    }
    BaseRenderer* renderer = node->m_Renderer;
    node->m_Slot = nullptr;
    FreeSceneSlot(slot);
    if (renderer != nullptr)
        renderer->RendererBecameInvisible();
}
}
