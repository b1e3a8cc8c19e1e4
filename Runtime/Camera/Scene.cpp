/*
 * Files renderers into a stored KD tree of boxes and lets cameras visit the ones that pass their
 * planes and layers. Loading or replacing the trees runs a validation first, because filing and
 * culling index the arrays unchecked and recurse once per level. A renderer's node goes to the
 * deepest box that holds its bounds, and a cull descends from the root, skipping subtrees that the
 * planes or the visibility data rule out. A counter of walks in progress ties the rest together:
 * while it is above zero, nodes are neither unlinked nor moved between lists, and removed ones are
 * freed when it returns to zero.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <string>
#include <type_traits>

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Scene, Scene, false, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Halvo::Scene)

template <class TransferFunction>
void SerializeTraits<VisibleDataArray>::Transfer(Vector& data, TransferFunction& transfer)
{
    TransferArrayOfNamedElements(data, transfer, "SInt32");
}

namespace
{
const int kFarPlane = kPlaneFrustumFar;
const UInt32 kAllPlanes = (1u << kPlaneFrustumNum) - 1;

// Touching faces count as inside.
bool Holds(const AABB& outer, const AABB& inner)
{
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    for (int axis = 0; axis < 3; ++axis)
    {
        // Written as a negated "inside" test so that a NaN in either box counts as not held; such
        // a box stays at the root instead of sinking into a child.
        if (!(innerMin[axis] >= outerMin[axis] && innerMax[axis] <= outerMax[axis]))
            return false;
    }
    return true;
}

bool PassesPlanes(const AABB& bounds, const Plane* planes)
{
    // The narrowed plane mask is dropped: each box is tested against the full set of planes, which
    // is why visits receive a plane mask of 0.
    UInt32 unused;
    return IntersectAABBFrustum(bounds, planes, kAllPlanes, unused);
}

// The far plane takes the node's layer's term; a layer no mask can name is never visited.
bool PassesNodeTest(const RendererNode& node, Plane* planes, UInt32 layerMask, const float* layerFarDistances)
{
    // The cast turns a negative layer into a huge number, so one comparison rejects both ends of
    // the range and keeps the shift below 32 bits.
    const unsigned layer = unsigned(node.m_Layer);
    if (layer >= 32 || (layerMask & (1u << layer)) == 0)
        return false;
    // This overwrites the caller's array and stays after the return. Another node test simply
    // writes its own term, but a caller that goes on to test tree boxes has to put the old
    // distance back.
    planes[kFarPlane].distance = layerFarDistances[layer];
    return PassesPlanes(node.m_Bounds, planes);
}

// The file a stored scene came from, or the manager's name for one made at run time.
std::string ScenePathName(const Object& scene)
{
    if (PersistentManager* persistent = GetPersistentManagerPtr())
    {
        std::string path = persistent->GetPathName(scene.GetInstanceID());
        if (!path.empty())
            return path;
    }
    return scene.GetName();
}

bool IsFinite(const AABB& box)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!std::isfinite(box.m_Center[axis]) || !std::isfinite(box.m_Extent[axis]) || box.m_Extent[axis] < 0.0f)
            return false;
    }
    return true;
}

// Walks a tree of nodes with two child indices from the root: every index must name a node of
// the tree, no node may be reached twice (a cycle or a shared child) and no path may be deeper
// than the walks allow. Empty on success, else what is wrong.
template <class Node>
std::string CheckTreeShape(const std::vector<Node>& nodes, const char* treeName)
{
    // Doubles as the visited mark: -1 means not reached yet. The root's entry is written
    // unconditionally, so the caller must rule out an empty tree first.
    std::vector<int> depthOf(nodes.size(), -1);
    std::vector<int> pending(1, 0);
    depthOf[0] = 0;
    while (!pending.empty())
    {
        const int index = pending.back();
        pending.pop_back();
        const Node& node = nodes[size_t(index)];
        if (!IsFinite(node.m_Bounds))
            return Format("node %d of its %s has a box that is not finite", index, treeName);
        for (int c = 0; c < 2; ++c)
        {
            const SInt32 child = node.m_Children[c];
            if (child == -1)
                continue;
            if (child < 0 || size_t(child) >= nodes.size())
                return Format("child %d of node %d of its %s names no node of its %zu", int(child), index, treeName, nodes.size());
            // The root already has depth 0, so a child index of 0 is caught here as a cycle too.
            if (depthOf[size_t(child)] != -1)
                return Format("node %d of its %s is reached twice", int(child), treeName);
            depthOf[size_t(child)] = depthOf[size_t(index)] + 1;
            // The root is depth 0, so a node at depth 128 is accepted and one at 129 refuses the
            // tree.
            if (depthOf[size_t(child)] > Halvo::Scene::kMaxTreeDepth)
                return Format("its %s is deeper than %d levels", treeName, int(Halvo::Scene::kMaxTreeDepth));
            pending.push_back(child);
        }
    }
    // Nodes the root never reaches are never read, but their boxes still say the data is damaged.
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (!IsFinite(nodes[i].m_Bounds))
            return Format("node %zu of its %s has a box that is not finite", i, treeName);
    }
    return std::string();
}
}

namespace Halvo
{
Scene::Scene(ObjectCreationMode mode)
    : LevelGameManager(mode)
    , m_WalkCount(0)
{
    MakeDefaultTree();
}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    // These nodes were given up by their renderers and wait only for a walk to end, so the scene
    // is the one left to free them.
    for (RendererNode* node : m_RemovedDuringWalk)
        DeleteNode(node);
    // The tree's lists unlink the renderers still filed; those keep their nodes until they
    // leave the scene.
}

template <class TransferFunction>
void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_KDTree, "m_KDTree");
    transfer.Transfer(m_VisibilityKDTree, "m_VisibilityKDTree");
    transfer.Transfer(m_VisibleData, "m_VisibleData");
}

void Scene::Reset()
{
    Super::Reset();
    MakeDefaultTree();
}

void Scene::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ValidateTrees();
}

void Scene::MakeDefaultTree()
{
    // A lone root without children takes every renderer. Its box needs no meaning, since neither
    // FindNode nor CullRecurse tests the root's bounds. The visibility data goes as well, because
    // its indices refer to nodes of the tree being replaced.
    m_KDTree.assign(1, KDTreeNode());
    m_VisibilityKDTree.clear();
    m_VisibleData.clear();
}

void Scene::SetTrees(const std::vector<KDTreeNode>& tree, const std::vector<KDTreeVisibilityNode>& visibilityTree,
    const VisibleDataArray& visibleData)
{
    m_KDTree = tree;
    m_VisibilityKDTree = visibilityTree;
    m_VisibleData = visibleData;
    // Runs before the scene is marked dirty, so a refused tree has already given way to the
    // defaults by then.
    ValidateTrees();
    SetDirty();
}

void Scene::ValidateTrees()
{
    std::string problem = m_KDTree.empty() ? std::string("its KD tree has no root") : CheckTreeShape(m_KDTree, "KD tree");
    if (!problem.empty())
    {
        ErrorStringObject(Format("The spatial tree of the scene '%s' is refused: %s. Its renderers are culled as one list.",
                              EscapeForLog(ScenePathName(*this)).c_str(), problem.c_str()),
            this);
        MakeDefaultTree();
        return;
    }
    // No visibility tree is a valid state, in which Cull treats all KD tree nodes as visible.
    // Leaving here also keeps CheckTreeShape from being handed an empty array.
    if (m_VisibilityKDTree.empty())
        return;

    problem = CheckTreeShape(m_VisibilityKDTree, "visibility tree");
    for (size_t i = 0; i < m_VisibilityKDTree.size() && problem.empty(); ++i)
    {
        const KDTreeVisibilityNode& node = m_VisibilityKDTree[i];
        // Widened to 64 bits so that the sum of two large stored values cannot overflow and slip
        // past the check. With 4 entries of visible data, first 2 and count 3 give 5 and are
        // refused, while first 4 and count 0 pass as an empty run.
        const SInt64 first = node.m_VisibleDataIndex, count = node.m_VisibleDataSize;
        if (first < 0 || count < 0 || first + count > SInt64(m_VisibleData.size()))
            problem = Format("visibility node %zu names entries %lld to %lld of its %zu visible data", i, (long long)first,
                (long long)(first + count), m_VisibleData.size());
    }
    for (size_t i = 0; i < m_VisibleData.size() && problem.empty(); ++i)
    {
        // ExtractVisibilityRecurse uses these entries as bit indices without a check, into a set
        // sized to the KD tree.
        if (m_VisibleData[i] < 0 || size_t(m_VisibleData[i]) >= m_KDTree.size())
            problem = Format("visible data entry %zu names KD tree node %d of %zu", i, int(m_VisibleData[i]), m_KDTree.size());
    }
    if (problem.empty())
        return;
    ErrorStringObject(Format("The visibility tree of the scene '%s' is refused: %s. Its cameras see the whole KD tree.",
                          EscapeForLog(ScenePathName(*this)).c_str(), problem.c_str()),
        this);
    // Only the visibility half is dropped; the KD tree has passed its own check and stays in use.
    m_VisibilityKDTree.clear();
    m_VisibleData.clear();
}

RendererNode* Scene::AddIntoSpatialIndex(BaseRenderer* renderer)
{
    RendererNode* node = new RendererNode();
    // The bounds must be read before filing, since they alone decide which tree node receives the
    // renderer. The caller keeps the returned pointer and gives it back through
    // RemoveFromSpatialIndex.
    renderer->GetWorldAABB(node->m_Bounds);
    node->m_Layer = renderer->GetLayer();
    node->m_Renderer = renderer;
    File(*node);
    return node;
}

void Scene::DeleteNode(RendererNode* node)
{
    // The slot outlives the node, so it is told of the removal and loses its pointer before the
    // node's memory goes.
    if (SceneSlot* slot = node->m_Slot)
    {
        slot->m_Node = nullptr;
        slot->m_Flags |= SceneSlot::kRemoved;
        node->m_Slot = nullptr;
    }
    node->m_Link.RemoveFromList();
    delete node;
}

void Scene::RemoveFromSpatialIndex(RendererNode* node)
{
    if (m_WalkCount == 0)
    {
        DeleteNode(node);
        return;
    }
    // A walk may be visiting this very node: it stays in its list, marked, until the walk ends.
    if (SceneSlot* slot = node->m_Slot)
    {
        slot->m_Node = nullptr;
        slot->m_Flags |= SceneSlot::kRemoved;
        node->m_Slot = nullptr;
    }
    // The null renderer is the mark that CullRecurse and CheckForMaterialUsed skip. The slot was
    // detached at once, so only the memory and the list link wait for EndWalk.
    node->m_Renderer = nullptr;
    m_RemovedDuringWalk.push_back(node);
}

bool Scene::BoundingVolumeChanged(RendererNode* node)
{
    node->m_Renderer->GetWorldAABB(node->m_Bounds);
    if (node->m_Slot != nullptr)
        node->m_Slot->m_Flags |= SceneSlot::kTransformChanged | SceneSlot::kBoundsChanged;
    // Moving the link now could carry a walk's iterator into another list. The new bounds are
    // already stored, but the node may sit in a box that no longer holds it, so a caller that gets
    // false has to ask again after the walk.
    if (m_WalkCount != 0)
        return false;
    File(*node);
    return true;
}

void Scene::LayerChanged(RendererNode* node)
{
    // The layer plays no part in where a node is filed, so this needs no re-filing and works
    // during a walk as well.
    node->m_Layer = node->m_Renderer->GetLayer();
}

int Scene::FindNode(const AABB& bounds) const
{
    // Descends while a child holds the whole box, preferring the first child when both do. With
    // children spanning 0 to 10 and 10 to 20 on one axis, a box from 8 to 12 fits neither and
    // stays with the parent. The root is the fallback, even for a box outside its bounds. The loop
    // ends because validation has excluded cycles.
    int index = 0;
    for (;;)
    {
        const KDTreeNode& node = m_KDTree[size_t(index)];
        int next = -1;
        for (int c = 0; c < 2 && next == -1; ++c)
        {
            const SInt32 child = node.m_Children[c];
            if (child >= 0 && Holds(m_KDTree[size_t(child)].m_Bounds, bounds))
                next = child;
        }
        if (next == -1)
            return index;
        index = next;
    }
}

void Scene::File(RendererNode& node)
{
    m_KDTree[size_t(FindNode(node.m_Bounds))].m_Renderers.push_back(node.m_Link);
}

void Scene::Cull(const Vector3f& cameraPosition, CullFunction* visit, void* userData, const Plane planes[6], UInt32 layerMask,
    const float layerFarDistances[32], const IntermediateRenderers* extraIntermediate, bool useVisibilityTree)
{
    // A count and not a flag, since a visit may start another cull of the same scene.
    ++m_WalkCount;

    const UInt32 nodeCount = UInt32(m_KDTree.size());
    dynamic_bitset visibleNodes(nodeCount);
    bool allVisible = true;
    // The root's box is tested here because the recursion tests only the boxes of children. A
    // camera outside it, or one whose boxes name no data, falls back to seeing the whole KD tree.
    if (useVisibilityTree && !m_VisibilityKDTree.empty() && m_VisibilityKDTree[0].m_Bounds.IsInside(cameraPosition))
        allVisible = !ExtractVisibilityRecurse(0, cameraPosition, visibleNodes);
    // Set in place: the bit set is the walk's only allocation.
    if (allVisible)
    {
        for (UInt32 i = 0; i < nodeCount; ++i)
            visibleNodes.set_(i, true);
    }

    // A private copy, because the node tests rewrite the far plane's distance for each layer.
    Plane cullPlanes[kPlaneFrustumNum];
    for (int i = 0; i < kPlaneFrustumNum; ++i)
        cullPlanes[i] = planes[i];
    CullRecurse(0, cullPlanes, layerMask, layerFarDistances, visibleNodes, visit, userData);

    // By index: a visit may submit further one-frame renderers.
    for (size_t i = 0; i < m_IntermediateRenderers.size(); ++i)
    {
        IntermediateRenderer* renderer = m_IntermediateRenderers[i];
        if (renderer != nullptr && PassesNodeTest(renderer->GetNode(), cullPlanes, layerMask, layerFarDistances))
            visit(userData, &renderer->GetNode(), cullPlanes, 0, true);
    }
    if (extraIntermediate != nullptr)
    {
        for (size_t i = 0; i < extraIntermediate->size(); ++i)
        {
            IntermediateRenderer* renderer = (*extraIntermediate)[i];
            if (renderer != nullptr && PassesNodeTest(renderer->GetNode(), cullPlanes, layerMask, layerFarDistances))
                visit(userData, &renderer->GetNode(), cullPlanes, 0, true);
        }
    }

    EndWalk();
}

void Scene::EndWalk()
{
    // With a cull nested in a visit, the inner one brings the count from 2 to 1 and frees nothing,
    // as the outer walk may still stand on a removed node.
    if (--m_WalkCount != 0)
        return;
    for (RendererNode* node : m_RemovedDuringWalk)
        DeleteNode(node);
    m_RemovedDuringWalk.clear();
}

void Scene::CullRecurse(int nodeIndex, Plane* planes, UInt32 layerMask, const float* layerFarDistances, const dynamic_bitset& visibleNodes,
    CullFunction* visit, void* userData)
{
    List<RendererNode>& renderers = m_KDTree[size_t(nodeIndex)].m_Renderers;
    const float farDistance = planes[kFarPlane].distance;
    // Nodes never leave a list during a walk (removed ones are only marked), so the next node is
    // read after the visit: one filed by the visit at this list's end is seen too.
    for (List<RendererNode>::iterator it = renderers.begin(); it != renderers.end(); ++it)
    {
        RendererNode& node = *it->GetData();
        if (node.m_Renderer != nullptr && PassesNodeTest(node, planes, layerMask, layerFarDistances))
            visit(userData, &node, planes, 0, false);
    }
    // The node tests left the last layer's far term behind. Without this the child boxes would be
    // culled by that layer's distance, and renderers of farther-reaching layers would be lost with
    // them.
    planes[kFarPlane].distance = farDistance;

    for (int c = 0; c < 2; ++c)
    {
        const SInt32 child = m_KDTree[size_t(nodeIndex)].m_Children[c];
        // A child without its bit cuts off its whole subtree, so visible data naming a deep node
        // has effect only if its ancestors below the root are named too. The root's own renderers
        // are tested regardless of the bits.
        if (child >= 0 && visibleNodes.test(UInt32(child)) && PassesPlanes(m_KDTree[size_t(child)].m_Bounds, planes))
            CullRecurse(child, planes, layerMask, layerFarDistances, visibleNodes, visit, userData);
    }
}

bool Scene::ExtractVisibilityRecurse(int nodeIndex, const Vector3f& position, dynamic_bitset& visibleNodes) const
{
    const KDTreeVisibilityNode& node = m_VisibilityKDTree[size_t(nodeIndex)];
    for (SInt32 i = 0; i < node.m_VisibleDataSize; ++i)
        visibleNodes.set_(UInt32(m_VisibleData[size_t(node.m_VisibleDataIndex + i)]), true);
    // The result says whether any box on the way had data. Runs add up: the position collects
    // those of every nested box that contains it, from both children where they overlap.
    bool found = node.m_VisibleDataSize > 0;
    for (int c = 0; c < 2; ++c)
    {
        const SInt32 child = node.m_Children[c];
        // The recursive call stands left of the "or" on purpose: the other way round, a node with
        // data would skip its children and their bits would stay unset.
        if (child >= 0 && m_VisibilityKDTree[size_t(child)].m_Bounds.IsInside(position))
            found = ExtractVisibilityRecurse(child, position, visibleNodes) || found;
    }
    return found;
}

void Scene::ClearIntermediateRenderers()
{
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
}

bool Scene::CheckForMaterialUsed(Material* material)
{
    // A null material becomes ID 0, which matches empty entries. Only renderers filed in the tree
    // are searched, not the one-frame ones.
    const int wanted = material != nullptr ? material->GetInstanceID() : 0;
    for (KDTreeNode& treeNode : m_KDTree)
    {
        for (List<RendererNode>::iterator it = treeNode.m_Renderers.begin(); it != treeNode.m_Renderers.end(); ++it)
        {
            BaseRenderer* renderer = it->GetData()->m_Renderer;
            if (renderer == nullptr)
                continue;
            const int count = renderer->GetMaterialCount();
            for (int i = 0; i < count; ++i)
            {
                if (renderer->GetMaterial(i).GetInstanceID() == wanted)
                    return true;
            }
        }
    }
    return false;
}

Scene* GetScene()
{
    // The cast is unchecked, so the context's scene entry must hold a Scene; a null entry comes
    // back as null.
    return static_cast<Scene*>(GetManagerFromContext(ManagerContext::kScene));
}
}
