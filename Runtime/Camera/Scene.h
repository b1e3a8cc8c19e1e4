#pragma once
// The scene's spatial index of renderers: a KD tree of boxes computed ahead of time and stored
// with the scene, an optional visibility tree of camera positions, and the one-frame renderers
// submitted for every camera. Cameras walk it through their cullers.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/dynamic_bitset.h"

#include <memory>
#include <vector>

class BaseRenderer;
class IntermediateRenderer;
struct SceneSlot;

namespace Halvo
{
class Material;
}

// One renderer as the scene files it: its world bounds and layer as last read, and its slot
// while some camera sees it.
struct RendererNode
{
    AABB m_Bounds;
    SceneSlot* m_Slot;
    // Null once the renderer has left the scene while a walk still holds the node in its list.
    BaseRenderer* m_Renderer;
    int m_Layer;
    ListNode_<RendererNode> m_Link;

    RendererNode() : m_Slot(nullptr), m_Renderer(nullptr), m_Layer(0), m_Link(this) {}
    RendererNode(const RendererNode&) = delete;
    RendererNode& operator=(const RendererNode&) = delete;
};

// A box of the KD tree with the renderers filed in it.
struct KDTreeNode
{
    AABB m_Bounds;
    SInt32 m_Children[2];
    List<RendererNode> m_Renderers;

    KDTreeNode() : m_Children{-1, -1} {}
    KDTreeNode(const AABB& bounds, SInt32 first, SInt32 second) : m_Bounds(bounds), m_Children{first, second} {}
    // A copy has the box and the children, never the renderers: those are filed in one node.
    KDTreeNode(const KDTreeNode& other) : m_Bounds(other.m_Bounds), m_Children{other.m_Children[0], other.m_Children[1]} {}
    KDTreeNode& operator=(const KDTreeNode& other)
    {
        m_Bounds = other.m_Bounds;
        m_Children[0] = other.m_Children[0];
        m_Children[1] = other.m_Children[1];
        return *this;
    }

    static const char* GetTypeString() { return "KDTreeNode"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.TransferWithTypeString(m_Children[0], "m_Children[0]", "SInt32");
        transfer.TransferWithTypeString(m_Children[1], "m_Children[1]", "SInt32");
    }
};

// A box of camera positions naming, through a run of the visible data, the KD tree nodes that
// can be seen from inside it.
struct KDTreeVisibilityNode
{
    AABB m_Bounds;
    SInt32 m_Children[2];
    SInt32 m_VisibleDataIndex;
    SInt32 m_VisibleDataSize;

    KDTreeVisibilityNode() : m_Children{-1, -1}, m_VisibleDataIndex(0), m_VisibleDataSize(0) {}
    KDTreeVisibilityNode(const AABB& bounds, SInt32 first, SInt32 second, SInt32 dataIndex, SInt32 dataSize)
        : m_Bounds(bounds), m_Children{first, second}, m_VisibleDataIndex(dataIndex), m_VisibleDataSize(dataSize)
    {
    }

    static const char* GetTypeString() { return "KDTreeVisibilityNode"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Children[0], "m_Children[0]");
        transfer.Transfer(m_Children[1], "m_Children[1]");
        transfer.TransferWithTypeString(m_VisibleDataIndex, "m_VisibleDataIndex", "SInt32");
        transfer.TransferWithTypeString(m_VisibleDataSize, "m_VisibleDataSize", "SInt32");
    }
};

// The KD tree node indices of the visible data, stored as an array of "SInt32": a type of its
// own, since this platform names its 32-bit int "int" elsewhere.
template <class T>
struct VisibleDataAllocator : std::allocator<T>
{
    VisibleDataAllocator() noexcept {}
    template <class U>
    VisibleDataAllocator(const VisibleDataAllocator<U>&) noexcept {}
    template <class U>
    struct rebind
    {
        typedef VisibleDataAllocator<U> other;
    };
};
typedef std::vector<SInt32, VisibleDataAllocator<SInt32>> VisibleDataArray;

template <>
class SerializeTraits<VisibleDataArray> : public SerializeTraitsBase<VisibleDataArray>
{
public:
    typedef VisibleDataArray Vector;
    typedef SInt32 value_type;
    static const char* GetTypeString(void*) { return "vector"; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(Vector& data, TransferFunction& transfer);
    static void ResizeSTLStyleArray(Vector& data, SInt32 count) { resize_trimmed(data, (size_t)count); }
};

namespace Halvo
{
class Scene : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(Scene, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<IntermediateRenderer*> IntermediateRenderers;
    // Called for every renderer a walk accepts; the plane mask is always 0 and isIntermediate
    // is true for one-frame renderers.
    typedef void CullFunction(void* userData, RendererNode* node, const Plane* planes, UInt32 planeMask, bool isIntermediate);

    // Trees deeper than this are refused on load: the walks recurse once per level.
    enum
    {
        kMaxTreeDepth = 128
    };

    explicit Scene(ObjectCreationMode mode);
    ~Scene() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A box that is no finite number refuses the whole tree it is in.
    bool ChecksStoredArrayWhenAwoken(const std::string& array) const override { return array == "m_KDTree" || array == "m_VisibilityKDTree"; }

    // Reads the renderer's world bounds and layer and files a new node for it.
    RendererNode* AddIntoSpatialIndex(BaseRenderer* renderer);
    // The node's slot is marked removed and loses the node; the node is freed, or, while a walk
    // holds it in its list, left there for the walk to skip and freed when the walk ends.
    void RemoveFromSpatialIndex(RendererNode* node);
    // Frees a node that no scene can hold any more (no scene is loaded).
    static void DeleteNode(RendererNode* node);
    // Re-reads the bounds and re-files the node; false, leaving the node in its list, while a
    // walk is in progress.
    bool BoundingVolumeChanged(RendererNode* node);
    void LayerChanged(RendererNode* node);

    // Visits every renderer that passes the layer mask, its layer's far-plane term and the six
    // planes (left, right, bottom, top, near, far), then the scene's and the extra one-frame
    // renderers that pass the same test.
    void Cull(const Vector3f& cameraPosition, CullFunction* visit, void* userData, const Plane planes[6], UInt32 layerMask,
        const float layerFarDistances[32], const IntermediateRenderers* extraIntermediate, bool useVisibilityTree);
    bool IsWalking() const { return m_WalkCount != 0; }

    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // Destroys the one-frame renderers submitted for every camera.
    void ClearIntermediateRenderers();
    // True when a filed renderer names the material (null: an empty entry) among its materials.
    bool CheckForMaterialUsed(Material* material);

    // The index of the KD tree node a box would be filed in.
    int FindNode(const AABB& bounds) const;

    const std::vector<KDTreeNode>& GetKDTree() const { return m_KDTree; }
    const std::vector<KDTreeVisibilityNode>& GetVisibilityKDTree() const { return m_VisibilityKDTree; }
    const VisibleDataArray& GetVisibleData() const { return m_VisibleData; }
    // For the tools that lay out scenes: replaces the trees, before any renderer is filed. Trees
    // that break their limits are replaced by the defaults with an error, as on load.
    void SetTrees(const std::vector<KDTreeNode>& tree, const std::vector<KDTreeVisibilityNode>& visibilityTree,
        const VisibleDataArray& visibleData);

private:
    void File(RendererNode& node);
    void CullRecurse(int nodeIndex, Plane* planes, UInt32 layerMask, const float* layerFarDistances, const dynamic_bitset& visibleNodes,
        CullFunction* visit, void* userData);
    bool ExtractVisibilityRecurse(int nodeIndex, const Vector3f& position, dynamic_bitset& visibleNodes) const;
    // Checks the stored trees and replaces broken ones by the defaults, naming the scene.
    void ValidateTrees();
    void MakeDefaultTree();
    void EndWalk();

    IntermediateRenderers m_IntermediateRenderers;
    std::vector<KDTreeNode> m_KDTree;
    std::vector<KDTreeVisibilityNode> m_VisibilityKDTree;
    VisibleDataArray m_VisibleData;
    int m_WalkCount;
    // Nodes removed while a walk held them; freed when the last walk ends.
    std::vector<RendererNode*> m_RemovedDuringWalk;
};

Scene* GetScene();
}
