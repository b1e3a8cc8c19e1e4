#pragma once
// Per-camera culling over the scene's spatial tree, and the scene slots: the draw data of a
// renderer kept while at least one camera sees it.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/Plane.h"

#include <functional>
#include <set>
#include <vector>

class IntermediateRenderer;
struct RendererNode;

// The cached draw data of one renderer while some camera sees it, shared by every camera that
// does; one-frame renderers carry their own, never counted.
struct SceneSlot
{
    enum Flags
    {
        // The renderer left the scene; the slot lingers until the cullers that saw it let go.
        kRemoved = 2,
        // Refill the matrix, respectively the bounds, at the next cull that sees the slot.
        kTransformChanged = 4,
        kBoundsChanged = 8,
    };

    // Local-to-world without scale.
    Matrix4x4f m_ObjectMatrix;
    // The local bounds with the object's scale applied, in the space of the object matrix.
    AABB m_Bounds;
    // Null once the renderer has left the scene.
    RendererNode* m_Node;
    UInt16 m_Flags;
    // The cullers whose latest finished cull saw the renderer.
    UInt16 m_RefCount;
    UInt16 m_WantsOnWillRenderObject;
    UInt16 m_TransformType;

    static MemoryPool s_PoolAllocator;
};

namespace renderqueue
{
// The slot whose renderer is being told that it became visible (or is being drawn); null
// otherwise.
extern SceneSlot* g_CurrentSlot;
}

namespace Halvo
{
class Culler;
typedef std::set<SceneSlot*, std::less<SceneSlot*>, memory_pool<SceneSlot*>> SceneSlotSet;

// Finds the renderers one camera can see, keeping a reference on each one's slot from one cull
// to the next, and tells renderers when they become visible and invisible.
class Culler
{
public:
    typedef std::vector<IntermediateRenderer*> IntermediateRenderers;
    typedef std::vector<SceneSlot*> VisibleSlots;

    Culler();
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // One cull: the slots the camera sees land in `visible` (one-frame renderers first). The 32
    // per-layer far offsets (cull distance minus far clip, 0 for none) are turned in place into
    // the far-plane terms used for each layer.
    void Cull(const Vector3f& cameraPosition, const Matrix4x4f& worldToClip, UInt32 layerMask, float layerFarOffsets[32],
        const IntermediateRenderers* intermediateRenderers, VisibleSlots* visible, bool useVisibilityTree);
    // Drops this culler's references; renderers no other camera sees become invisible.
    void Flush();
    static void FlushAll();
    // Opens (true) or closes (false) a culling or rendering bracket.
    static void SetLocked(bool locked);
    // The scene walk's visit function; userData is the culler.
    static void MarkVisibleFunc(void* userData, RendererNode* node, const Plane* planes, UInt32 planeMask, bool isIntermediate);

    bool IsCulling() const { return m_Culling; }
    // The slots of the latest finished cull.
    const SceneSlotSet& GetKeptSlots() const { return m_Kept; }

private:
    void ReleaseKeptSlots();
    bool HoldsInCullInProgress(SceneSlot* slot) const;
    friend void ReleaseSceneSlot(SceneSlot& slot);

    // The slots the cull in progress has seen, and those the latest finished cull saw (one
    // reference each).
    SceneSlotSet m_Current;
    SceneSlotSet m_Kept;
    // Slots whose game objects want "OnWillRenderObject", kept between culls for its room.
    VisibleSlots m_WillRender;
    VisibleSlots* m_Visible;
    bool m_Culling;
    // A flush asked for by a callback of this culler's own cull, carried out when the cull ends.
    bool m_FlushPending;
};

// Every live culler, and the count of open culling and rendering brackets.
extern std::set<Culler*>& gCullers;
extern int gDebugLocked;

// A new slot for the node, filled with transform and bounds; the renderer becomes visible.
SceneSlot* MakeSceneSlot(RendererNode* node);
// Refills a slot whose renderer moved or changed its bounds.
void UpdateSceneSlot(SceneSlot* slot);
// Drops one reference; the last frees the slot and makes its renderer invisible.
void ReleaseSceneSlot(SceneSlot& slot);
}
