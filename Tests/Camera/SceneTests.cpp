// The scene's spatial tree: filing, the stored trees, the cull walk and its visibility tree,
// changes made during a walk, the one-frame list and the material check.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
// The arguments are the centre and the half sizes, so Box(-12, 0, 0, 1) spans x from -13 to -11
// and, through the defaults, y and z from -1 to 1.
AABB Box(float x, float y, float z, float ex, float ey = 1, float ez = 1)
{
    return AABB(Vector3f(x, y, z), Vector3f(ex, ey, ez));
}

// What a walk visited, by renderer name, with a mark for one-frame renderers.
struct Visits
{
    // Kept in the order of the calls. Tests compare whole lists, so the order of a walk is checked
    // along with its content.
    std::vector<std::string> names;
    // Called from inside the walk, after the name is recorded; left empty when a test has nothing
    // to do there.
    std::function<void(RendererNode*)> during;

    // Static, so that it can be handed to Cull as a plain function; the Visits it writes to comes
    // back through userData.
    static void Visit(void* userData, RendererNode* node, const Plane*, UInt32 planeMask, bool isIntermediate)
    {
        Visits& visits = *static_cast<Visits*>(userData);
        EXPECT_EQ(planeMask, 0u);
        // The flag has to be looked at before the cast: a one-frame renderer is an
        // IntermediateRenderer, not a RecordingRenderer, and has no m_Name to read.
        if (isIntermediate)
            visits.names.push_back("one-frame");
        else
            visits.names.push_back(static_cast<RecordingRenderer*>(node->m_Renderer)->m_Name);
        if (visits.during)
            visits.during(node);
    }
};

// Runs one cull over the given scene and returns the names in visiting order. far is indexed by
// layer, and planes come from the caller, so a test can give a layer a far term that differs from
// the far plane.
std::vector<std::string> Walk(Halvo::Scene& scene, const Plane planes[6], UInt32 layerMask, const std::vector<float>& far,
    const Vector3f& camera = Vector3f::zero, bool useVisibilityTree = true,
    const Halvo::Scene::IntermediateRenderers* extra = nullptr, std::function<void(RendererNode*)> during = nullptr)
{
    Visits visits;
    visits.during = during;
    scene.Cull(camera, &Visits::Visit, &visits, planes, layerMask, far.data(), extra, useVisibilityTree);
    return visits.names;
}

typedef std::vector<std::string> Names;

// A visibility tree over the seven-node tree: its root covers every camera position in the
// tree's box and names nothing itself; node 1 (x <= 0) names KD nodes 1 and 3, node 2 (x >= 0)
// names 2 and 5, node 3 (x <= -8, a child of node 1) names 4, node 4 (x >= 8, a child of 2)
// names nothing.
struct VisibilityFixture
{
    // Each node gives its box, two child indices with -1 for none, and then the start and length
    // of its run in data.
    std::vector<KDTreeVisibilityNode> tree;
    VisibleDataArray data;

    VisibilityFixture()
    {
        // Turns a range of x into centre and half size: box(-16, -8) gets centre -12 and half size
        // 4. In y and z the boxes reach from -16 to 16, so a camera at y 40 is outside them.
        const auto box = [](float minX, float maxX) {
            return AABB(Vector3f((minX + maxX) * 0.5f, 0, 0), Vector3f((maxX - minX) * 0.5f, 16, 16));
        };
        // The runs cut this as {1, 3} from entry 0, {2, 5} from entry 2 and {4} from entry 4. The
        // last tree node starts at 5, one past the end, which is allowed because its run is empty.
        data = {1, 3, 2, 5, 4};
        tree = {
            KDTreeVisibilityNode(box(-16, 16), 1, 2, 0, 0),
            KDTreeVisibilityNode(box(-16, 0), 3, -1, 0, 2),
            KDTreeVisibilityNode(box(0, 16), 4, -1, 2, 2),
            KDTreeVisibilityNode(box(-16, -8), -1, -1, 4, 1),
            KDTreeVisibilityNode(box(8, 16), -1, -1, 5, 0),
        };
    }
};

class SpatialTree : public testing::Test
{
protected:
    void SetUp() override
    {
        // The event log is shared between tests, so it is emptied here; otherwise the exact lists
        // compared below would begin with events of an earlier test.
        RendererEvents().clear();
        // Wide enough to hold the seven-node tree, so in walks with these planes the trees and
        // masks decide what is visited, not the sides of the view.
        BoxPlanes(Vector3f(-100, -100, -100), Vector3f(100, 100, 100), m_Everything);
    }

    // A fixture member outlives the test body, so renderers local to a test are destroyed while
    // the scene still exists.
    ScopedScene m_Scene;
    Plane m_Everything[6];
};
}

TEST_F(SpatialTree, ARendererIsFiledInTheDeepestNodeThatHoldsItsBox)
{
    m_Scene->SetTrees(SevenNodeTree(), {}, {});
    // A box goes down into a child only if it fits there whole, faces included. Box(-12, 0, 0, 1)
    // spans -13 to -11 and fits node 1 (-16 to 0), then node 3 (-16 to -8). Box(-8, 0, 0, 1) spans
    // -9 to -7, fits node 1 but neither of its children, and stays there. A box that fits no child
    // of the root stays in the root, and so does one that is not a number.
    const struct
    {
        const char* what;
        AABB bounds;
        int node;
    } cases[] = {
        {"well inside a leaf", Box(-12, 0, 0, 1), 3},
        {"touching the leaf's faces from inside", AABB(Vector3f(-4, 0, 0), Vector3f(4, 16, 16)), 4},
        {"a point on the split of two children: the first wins", Box(0, 0, 0, 0, 0, 0), 4},
        {"crossing the root's split", Box(0, 0, 0, 1), 0},
        {"crossing a second-level split", Box(-8, 0, 0, 1), 1},
        {"taller than every child", Box(4, 0, 0, 1, 20), 0},
        {"far outside the root, whose box is never tested", Box(100, 0, 0, 1), 0},
        {"on the outer face of the last leaf", AABB(Vector3f(15, 0, 0), Vector3f(1, 1, 1)), 6},
        {"not a number", Box(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1), 0},
    };
    // Kept alive to the end of the test, so the lists still hold these renderers when the order
    // within leaf 3 is checked further down.
    std::vector<std::unique_ptr<RecordingRenderer>> renderers;
    for (const auto& c : cases)
    {
        // FindNode gives the answer without filing anything; AddToScene then has to come to the
        // same node.
        EXPECT_EQ(m_Scene->FindNode(c.bounds), c.node) << c.what;
        renderers.emplace_back(new RecordingRenderer(c.what, c.bounds));
        renderers.back()->AddToScene();
        EXPECT_EQ(FiledIn(*m_Scene, *renderers.back()), c.node) << c.what;
        // A slot is attached when a culler sees the renderer, and no cull has run yet.
        EXPECT_EQ(renderers.back()->GetSceneNode()->m_Slot, nullptr);
        // Compared as bytes because one case holds a value that is not a number, which is unequal
        // to itself, so == would fail on a correct copy.
        EXPECT_EQ(std::memcmp(&renderers.back()->GetSceneNode()->m_Bounds, &c.bounds, sizeof(AABB)), 0) << c.what;
    }

    // New nodes go to the tail of their list; re-filing into the same node moves to the tail.
    RecordingRenderer first("first", Box(-12, 0, 0, 1)), second("second", Box(-13, 0, 0, 1));
    first.AddToScene();
    second.AddToScene();
    // The leaf already holds the renderer of the first case, so the checks look at the tail and
    // not at the length. The const is cast away just to read back().
    List<RendererNode>& leaf = const_cast<List<RendererNode>&>(m_Scene->GetKDTree()[3].m_Renderers);
    EXPECT_EQ(leaf.back().GetData(), second.GetSceneNode());
    // The box moves by 1 and still fits leaf 3, so the node index stays the same and just the
    // place in the list changes.
    EXPECT_TRUE(first.MoveTo(Box(-11, 0, 0, 1)));
    EXPECT_EQ(leaf.back().GetData(), first.GetSceneNode());
    EXPECT_TRUE(first.MoveTo(Box(12, 0, 0, 1)));
    EXPECT_EQ(FiledIn(*m_Scene, first), 6);
}

TEST_F(SpatialTree, ANewSceneHasOnlyTheRootAndCullsItsRenderersAsOneList)
{
    // The children are read through index 0 next, so the test stops here if the root is missing.
    ASSERT_EQ(m_Scene->GetKDTree().size(), 1u);
    EXPECT_EQ(m_Scene->GetKDTree()[0].m_Children[0], -1);
    EXPECT_EQ(m_Scene->GetKDTree()[0].m_Children[1], -1);
    EXPECT_TRUE(m_Scene->GetVisibilityKDTree().empty());
    EXPECT_TRUE(m_Scene->GetVisibleData().empty());

    // With no children to go into, all three land in the root, even the one at x 500.
    RecordingRenderer near("near", Box(0, 0, 5, 1)), far("far", Box(500, 0, 5, 1)), behind("behind", Box(0, 0, -50, 1));
    for (RecordingRenderer* renderer : {&near, &far, &behind})
    {
        renderer->AddToScene();
        EXPECT_EQ(FiledIn(*m_Scene, *renderer), 0);
    }
    Plane planes[6];
    BoxPlanes(Vector3f(-10, -10, 0), Vector3f(10, 10, 50), planes);
    // The box of planes covers z from 0 to 50. "near" spans 4 to 6 and passes, "behind" ends at
    // -49, and "far" starts at x 499.
    EXPECT_EQ(Walk(*m_Scene, planes, ~0u, LayerFar(50)), (Names{"near"}));
    // A far term of 1000 does not let "far" in, because the side plane at x 100 still rejects it.
    // The two names come in the order they were filed.
    EXPECT_EQ(Walk(*m_Scene, m_Everything, ~0u, LayerFar(1000)), (Names{"near", "behind"}));
}

TEST_F(SpatialTree, TheWalkTestsSixPlanesTheLayerMaskAndEachLayersFarTerm)
{
    Plane planes[6];
    BoxPlanes(Vector3f(-10, -10, 0), Vector3f(10, 10, 50), planes);
    // One far term per layer. The camera's is 50; layer 5 gets a nearer one and layer 6 a farther
    // one, so both directions are covered.
    std::vector<float> far = LayerFar(50);
    far[5] = 20;
    far[6] = 80;
    // Touching a plane counts as inside: the box at y -11 reaches up to -10, right on the bottom
    // plane, and is visited, while the one at -11.01 ends at -10.01 and is not. On layer 5 a box
    // from z 29 to 31 fails against 20 although the camera sees to 50; on layer 6 one from 69 to
    // 71 passes against 80.
    const struct
    {
        const char* what;
        AABB bounds;
        int layer;
        bool visited;
    } cases[] = {
        {"inside", Box(0, 0, 10, 1), 0, true},
        {"left of the left plane", Box(-20, 0, 10, 1), 0, false},
        {"straddling the right plane", Box(10, 0, 10, 1), 0, true},
        {"touching the bottom plane from outside", Box(0, -11, 10, 1), 0, true},
        {"just below the bottom plane", Box(0, -11.01f, 10, 1), 0, false},
        {"above the top plane", Box(0, 30, 10, 1), 0, false},
        {"behind the near plane", Box(0, 0, -5, 1), 0, false},
        {"beyond the camera's far plane", Box(0, 0, 60, 1), 0, false},
        {"on a layer the mask leaves out", Box(0, 0, 10, 1), 3, false},
        {"within its layer's nearer far term", Box(0, 0, 10, 1), 5, true},
        {"beyond its layer's nearer far term", Box(0, 0, 30, 1), 5, false},
        {"within its layer's farther term, beyond the camera's", Box(0, 0, 70, 1), 6, true},
    };
    std::vector<std::unique_ptr<RecordingRenderer>> renderers;
    // Filled in filing order. The scene has just its root, so the walk runs through a single list
    // and must return the names in this order.
    Names expected;
    for (const auto& c : cases)
    {
        renderers.emplace_back(new RecordingRenderer(c.what, c.bounds, c.layer));
        renderers.back()->AddToScene();
        if (c.visited)
            expected.push_back(c.what);
    }
    // Clears bit 3 alone, so that the case on layer 3 is rejected by the mask although its box is
    // well inside the planes.
    const UInt32 mask = ~(1u << 3);
    EXPECT_EQ(Walk(*m_Scene, planes, mask, far), expected);
    // The planes handed in are the caller's: the walk works on its own copy.
    EXPECT_EQ(planes[kPlaneFrustumFar].distance, 50);
    EXPECT_TRUE(Walk(*m_Scene, planes, 0, far).empty());
}

TEST_F(SpatialTree, TreeBoxesAreTestedWithTheCamerasFarPlaneNotTheLayers)
{
    // Two children along z: node 1 holds z in [0, 60], node 2 z in [60, 120].
    m_Scene->SetTrees({KDTreeNode(Box(0, 0, 60, 100, 100, 60), 1, 2), KDTreeNode(Box(0, 0, 30, 100, 100, 30), -1, -1),
                          KDTreeNode(Box(0, 0, 90, 100, 100, 30), -1, -1)},
        {}, {});
    RecordingRenderer farLayer("far layer at 70", Box(0, 0, 70, 1), 1);
    RecordingRenderer nearLayer("near layer at 30", Box(0, 0, 30, 1), 2);
    farLayer.AddToScene();
    nearLayer.AddToScene();
    // The rest of the test rests on this placement, so a wrong node ends it here.
    ASSERT_EQ(FiledIn(*m_Scene, farLayer), 2);
    ASSERT_EQ(FiledIn(*m_Scene, nearLayer), 1);

    Plane planes[6];
    BoxPlanes(Vector3f(-10, -10, 0), Vector3f(10, 10, 50), planes);
    std::vector<float> far = LayerFar(50);
    // A term of 100 would accept the box from z 69 to 71, but node 2 starts at z 60, past the far
    // plane at 50, and is dropped before its list is read. Node 1 starts at z 0 and is entered;
    // there the term of 20 rejects the box from 29 to 31.
    far[1] = 100;
    far[2] = 20;
    // Node 2's box lies beyond the camera's far plane, so the far layer's renderer is not reached
    // although its own term would take it; the near layer's term rejects its renderer.
    EXPECT_TRUE(Walk(*m_Scene, planes, ~0u, far).empty());

    // Filed in the root instead, the far layer's term decides.
    ScopedScene flat;
    // Filed while flat is the current scene, so it goes into flat's root and not into the tree
    // above. The root's list is read without a box test in front of it.
    RecordingRenderer again("far layer at 70", Box(0, 0, 70, 1), 1);
    again.AddToScene();
    EXPECT_EQ(Walk(*flat, planes, ~0u, far), (Names{"far layer at 70"}));
    again.RemoveFromScene();
}

TEST_F(SpatialTree, TheVisibilityTreeEnablesOnlyTheNodesSeenFromTheCamerasBox)
{
    VisibilityFixture visibility;
    m_Scene->SetTrees(SevenNodeTree(), visibility.tree, visibility.data);
    ASSERT_EQ(m_Scene->GetVisibilityKDTree().size(), 5u);
    std::vector<std::unique_ptr<RecordingRenderer>> renderers;
    // The index of each box is the number of the KD node it belongs to: 0 crosses the root's
    // split, -8 and 8 cross the second-level splits, and the last four sit in the middle of the
    // leaves.
    const AABB places[] = {Box(0, 0, 0, 1), Box(-8, 0, 0, 1), Box(8, 0, 0, 1), Box(-12, 0, 0, 1), Box(-4, 0, 0, 1),
        Box(4, 0, 0, 1), Box(12, 0, 0, 1)};
    for (int i = 0; i < 7; ++i)
    {
        // A renderer per node: "n0" in the root, "n1" in node 1 and so on.
        renderers.emplace_back(new RecordingRenderer("n" + std::to_string(i), places[i]));
        renderers.back()->AddToScene();
        ASSERT_EQ(FiledIn(*m_Scene, *renderers.back()), i);
    }
    // The order of a full walk: a node's own list first, then its first child with everything
    // below it, then the second.
    const Names all{"n0", "n1", "n3", "n4", "n2", "n5", "n6"};
    // The camera's position picks the visibility nodes, and their runs are added up. At x -12 the
    // path passes node 1 with {1, 3} and node 3 with {4}, so KD nodes 1, 3 and 4 are entered. The
    // root's list is visited in each case although no run names node 0. At x 0 both halves count,
    // and the names still come in the order of the KD tree, not of the runs.
    const struct
    {
        const char* what;
        Vector3f camera;
        bool useVisibilityTree;
        Names visited;
    } cases[] = {
        {"outside the root's box", Vector3f(0, 40, 0), true, all},
        {"the visibility tree not asked for", Vector3f(-4, 0, 0), false, all},
        {"inside node 1 only", Vector3f(-4, 0, 0), true, Names{"n0", "n1", "n3"}},
        {"inside nodes 1 and 3", Vector3f(-12, 0, 0), true, Names{"n0", "n1", "n3", "n4"}},
        {"on the face between nodes 1 and 2: both", Vector3f(0, 0, 0), true, Names{"n0", "n1", "n3", "n2", "n5"}},
        {"inside node 2 and its empty child 4", Vector3f(12, 0, 0), true, Names{"n0", "n2", "n5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(*m_Scene, m_Everything, ~0u, LayerFar(100), c.camera, c.useVisibilityTree), c.visited) << c.what;

    // A path whose runs are all empty enables every node, and so does an empty visibility tree.
    // Trees are replaced only before renderers are filed.
    renderers.clear();
    // The shape and the boxes stay the same and just the run lengths become 0, so the camera still
    // finds a path but collects nothing from it.
    std::vector<KDTreeVisibilityNode> silent = visibility.tree;
    for (KDTreeVisibilityNode& node : silent)
        node.m_VisibleDataSize = 0;
    for (const std::vector<KDTreeVisibilityNode>& tree : {silent, std::vector<KDTreeVisibilityNode>()})
    {
        m_Scene->SetTrees(SevenNodeTree(), tree, visibility.data);
        for (int i = 0; i < 7; ++i)
        {
            renderers.emplace_back(new RecordingRenderer("n" + std::to_string(i), places[i]));
            renderers.back()->AddToScene();
        }
        // The original tree would give four names for a camera at x -12, so seeing all seven shows
        // that an empty result switches the selection off instead of hiding the tree. The size
        // printed on failure, 5 or 0, tells which tree it was.
        EXPECT_EQ(Walk(*m_Scene, m_Everything, ~0u, LayerFar(100), Vector3f(-12, 0, 0)), all) << tree.size();
        // The renderers have to leave their lists before the next round replaces the trees those
        // lists belong to.
        renderers.clear();
    }
}

TEST_F(SpatialTree, AMoveDuringAWalkIsRefusedAndTheNodeKeepsItsListUntilTheNextMove)
{
    m_Scene->SetTrees(SevenNodeTree(), {}, {});
    // The two start in leaves 3 and 6; "other" stands still, which lets the later event list show
    // that an unchanged renderer is not filled again.
    RecordingRenderer mover("mover", Box(-12, 0, 0, 1)), other("other", Box(12, 0, 0, 1));
    mover.AddToScene();
    other.AddToScene();
    Halvo::Culler culler;
    std::vector<float> far = LayerFar(0);
    // Set from inside the walk. If it is still null after the cull, the callback did not run and
    // the checks that follow would mean nothing.
    SceneSlot* slot = nullptr;
    // The renderer moves while the walk makes it visible, as a script answering "OnBecameVisible" would.
    mover.m_OnVisible = [&] {
        EXPECT_TRUE(m_Scene->IsWalking());
        // The slot is already attached to the node when the renderer is told it is visible.
        slot = mover.GetSceneNode()->m_Slot;
        EXPECT_FALSE(mover.MoveTo(Box(4, 0, 0, 1)));
    };
    culler.Cull(Vector3f(0, 0, -50), WorldToClipAlongZ(Vector3f(0, 0, -50), 90, 1, 200), ~0u, far.data(), nullptr, nullptr, false);
    EXPECT_FALSE(m_Scene->IsWalking());
    ASSERT_NE(slot, nullptr);
    // The node now holds a box from x 3 to 5, which belongs in leaf 5, while its list is still
    // that of leaf 3. The walk stands on these lists, so the move changes the bounds and leaves
    // the filing alone.
    EXPECT_EQ(FiledIn(*m_Scene, mover), 3);
    EXPECT_EQ(mover.GetSceneNode()->m_Bounds, Box(4, 0, 0, 1));
    // The refused move is still noted in the slot, and these two flags make the next cull fill it
    // again.
    EXPECT_EQ(slot->m_Flags, SceneSlot::kTransformChanged | SceneSlot::kBoundsChanged);

    // Outside a walk the move files it; the next cull refills the slot and clears the flags.
    mover.m_OnVisible = nullptr;
    // This is the box the node already holds. The move must file it all the same; skipping it
    // because the bounds are equal would leave the renderer in leaf 3 for good.
    EXPECT_TRUE(mover.MoveTo(Box(4, 0, 0, 1)));
    EXPECT_EQ(FiledIn(*m_Scene, mover), 5);
    RendererEvents().clear();
    culler.Cull(Vector3f(0, 0, -50), WorldToClipAlongZ(Vector3f(0, 0, -50), 90, 1, 200), ~0u, far.data(), nullptr, nullptr, false);
    // One fill and no second "Visible", since the renderer stayed visible between the two culls;
    // "other" does not appear because nothing about it changed.
    EXPECT_EQ(RendererEvents(), (Names{"mover: Fill 12"}));
    EXPECT_EQ(slot->m_Flags, 0);
    // The slot's bounds are not the node's: the node's box is centred at x 4, the slot's at the
    // origin.
    EXPECT_EQ(slot->m_Bounds, AABB(Vector3f::zero, Vector3f::one));
}

TEST_F(SpatialTree, RemovingASeenRendererLeavesItsSlotAliveWithoutANodeUntilTheCullerLetsGo)
{
    RecordingRenderer seen("seen", Box(0, 0, 10, 1));
    seen.AddToScene();
    Halvo::Culler culler;
    std::vector<float> far = LayerFar(0);
    const Matrix4x4f worldToClip = WorldToClipAlongZ(Vector3f::zero, 90, 1, 100);
    culler.Cull(Vector3f::zero, worldToClip, ~0u, far.data(), nullptr, nullptr, false);
    // Taken before the removal, because the renderer gives up its node then and the slot could no
    // longer be reached through it.
    SceneSlot* slot = seen.GetSceneNode()->m_Slot;
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(seen.IsVisibleInScene());
    // Counted while the slot exists, so an unchanged count after the removal means it is alive and
    // one less after the next cull means it is freed.
    const int slotsBefore = SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount();

    RendererEvents().clear();
    seen.RemoveFromScene();
    // The renderer hears that it is invisible at once, not at the next cull.
    EXPECT_EQ(RendererEvents(), (Names{"seen: Invisible"}));
    EXPECT_EQ(seen.GetSceneNode(), nullptr);
    EXPECT_FALSE(seen.IsVisibleInScene());
    EXPECT_EQ(slot->m_Node, nullptr);
    EXPECT_EQ(slot->m_Flags & SceneSlot::kRemoved, SceneSlot::kRemoved);
    // The one reference left is the culler's; the slot stays valid for whoever reads the culler's
    // results until the next cull.
    EXPECT_EQ(slot->m_RefCount, 1);
    EXPECT_EQ(culler.GetKeptSlots().count(slot), 1u);
    EXPECT_EQ(SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount(), slotsBefore);

    // The next cull no longer sees it and frees the slot without telling the renderer again.
    far = LayerFar(0);
    culler.Cull(Vector3f::zero, worldToClip, ~0u, far.data(), nullptr, nullptr, false);
    // The log was not emptied since the removal, so the single entry proves that freeing the slot
    // sent no second "Invisible".
    EXPECT_EQ(RendererEvents(), (Names{"seen: Invisible"}));
    EXPECT_TRUE(culler.GetKeptSlots().empty());
    EXPECT_EQ(SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount(), slotsBefore - 1);
}

TEST_F(SpatialTree, ARendererThatLeavesDuringTheWalkIsSkippedAndItsNodeFreedWhenTheWalkEnds)
{
    // Three renderers in one list: the first, made visible, takes itself and the next one out.
    RecordingRenderer first("first", Box(0, 0, 10, 1)), second("second", Box(1, 0, 10, 1)), third("third", Box(2, 0, 10, 1));
    for (RecordingRenderer* renderer : {&first, &second, &third})
        renderer->AddToScene();
    // Removes the renderer being visited and the one the walk would go to next. The walk must
    // still be able to step from these nodes to the third.
    first.m_OnVisible = [&] {
        first.RemoveFromScene();
        second.RemoveFromScene();
    };
    Halvo::Culler culler;
    std::vector<float> far = LayerFar(0);
    Halvo::Culler::VisibleSlots visible;
    culler.Cull(Vector3f::zero, WorldToClipAlongZ(Vector3f::zero, 90, 1, 100), ~0u, far.data(), nullptr, &visible, false);
    // "second" has no entry: it left before the walk reached it, so it was not made visible and
    // has nothing to be told. "first" gets its "Invisible" in the middle of the walk.
    EXPECT_EQ(RendererEvents(), (Names{"first: Fill 12", "first: Visible", "first: Invisible", "third: Fill 12", "third: Visible"}));
    // By the time Cull returns, the two removed nodes are out of the list and just the third is
    // left.
    EXPECT_TRUE(m_Scene->GetKDTree()[0].m_Renderers.size_slow() == 1);
    // The first renderer's slot is in the list, marked removed and without a node, for the render
    // queue to skip; the next cull lets it go.
    ASSERT_EQ(visible.size(), 2u);
    // The slots are counted and not looked up by position, so the test does not depend on the
    // order of the visible list.
    int removed = 0;
    for (SceneSlot* slot : visible)
        removed += slot->m_Node == nullptr && (slot->m_Flags & SceneSlot::kRemoved) != 0 ? 1 : 0;
    EXPECT_EQ(removed, 1);
    RendererEvents().clear();
    far = LayerFar(0);
    // Cameras empty their list before each cull.
    visible.clear();
    culler.Cull(Vector3f::zero, WorldToClipAlongZ(Vector3f::zero, 90, 1, 100), ~0u, far.data(), nullptr, &visible, false);
    // The third renderer alone. It keeps its filled slot, so no event is logged, and dropping the
    // slot of the first stays silent as well.
    EXPECT_EQ(visible.size(), 1u);
    EXPECT_TRUE(RendererEvents().empty());
}

TEST_F(SpatialTree, OneFrameRenderersOfTheSceneThenOfTheExtraListAreVisitedAfterTheTree)
{
    RecordingRenderer filed("filed", Box(0, 0, 10, 1));
    filed.AddToScene();
    Matrix4x4f inside, outside;
    inside.SetTranslate(Vector3f(0, 0, 10));
    outside.SetTranslate(Vector3f(0, 0, -90));
    // With nullptr as the second argument the renderer joins the scene's own list, as the count of
    // 4 below confirms.
    AddIntermediateRenderer(new IntermediateRenderer(inside, nullptr, PPtr<Halvo::Material>(), 0, true, true, 0), nullptr);
    AddIntermediateRenderer(new IntermediateRenderer(outside, nullptr, PPtr<Halvo::Material>(), 0, true, true, 0), nullptr);
    AddIntermediateRenderer(new IntermediateRenderer(inside, nullptr, PPtr<Halvo::Material>(), 4, true, true, 0), nullptr);
    // Scripts choose one-frame layers: one outside the 32 is never visited.
    AddIntermediateRenderer(new IntermediateRenderer(inside, nullptr, PPtr<Halvo::Material>(), 40, true, true, 0), nullptr);
    // This list belongs to the test, not to the scene, so the scene's count leaves it out and the
    // test has to release it at the end.
    Halvo::Scene::IntermediateRenderers extra{new IntermediateRenderer(inside, nullptr, PPtr<Halvo::Material>(), 1, true, true, 0)};
    ASSERT_EQ(m_Scene->GetIntermediateRenderers().size(), 4u);

    Plane planes[6];
    BoxPlanes(Vector3f(-10, -10, 0), Vector3f(10, 10, 50), planes);
    std::vector<RendererNode*> oneFrame;
    // Of the scene's four, one lies at z -90, outside the planes, one is on layer 4, which the
    // mask leaves out, and one is on layer 40. That leaves one, and the extra list adds the
    // second.
    const Names visited = Walk(*m_Scene, planes, ~(1u << 4), LayerFar(50), Vector3f::zero, true, &extra, [&](RendererNode* node) {
        // The callback runs for the filed renderer too, so the type has to be checked before the
        // node is kept.
        if (node->m_Renderer->GetRendererType() == kRendererIntermediate)
            oneFrame.push_back(node);
    });
    EXPECT_EQ(visited, (Names{"filed", "one-frame", "one-frame"}));
    ASSERT_EQ(oneFrame.size(), 2u);
    // The nodes are part of the one-frame renderers, so comparing addresses shows which renderer
    // was visited, and that the scene's list comes before the extra one.
    EXPECT_EQ(oneFrame[0], &m_Scene->GetIntermediateRenderers()[0]->GetNode());
    EXPECT_EQ(oneFrame[1], &extra[0]->GetNode());

    // The count includes the one in the extra list. A drop of exactly 4 shows that the unvisited
    // ones are freed too and that the extra list is left alone.
    const int live = IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount();
    m_Scene->ClearIntermediateRenderers();
    EXPECT_TRUE(m_Scene->GetIntermediateRenderers().empty());
    EXPECT_EQ(IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount(), live - 4);
    EXPECT_EQ(Walk(*m_Scene, planes, ~0u, LayerFar(50)), (Names{"filed"}));
    // The scene does not release this list, so it is done here.
    ClearIntermediateRendererList(extra, 0);
}

TEST_F(SpatialTree, TheMaterialCheckLooksAtEveryFiledRendererButNoOneFrameRenderer)
{
    Halvo::Material* filedMaterial = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
    Halvo::Material* oneFrameMaterial = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
    // Despite its name, this material is the first entry of the filed renderer.
    Halvo::Material* unused = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
    m_Scene->SetTrees(SevenNodeTree(), {}, {});
    // Filed in leaf 6, so the check has to go down the tree and not just look at the root's list.
    RecordingRenderer filed("filed", Box(12, 0, 0, 1));
    // The material asked for first sits in the second entry, which a check of the first entry
    // alone would miss.
    filed.m_Materials = {PPtr<Halvo::Material>(unused), PPtr<Halvo::Material>(filedMaterial)};
    filed.AddToScene();
    AddIntermediateRenderer(new IntermediateRenderer(Matrix4x4f().SetIdentity(), nullptr, PPtr<Halvo::Material>(oneFrameMaterial), 0,
                                true, true, 0),
        nullptr);

    EXPECT_TRUE(m_Scene->CheckForMaterialUsed(filedMaterial));
    EXPECT_TRUE(m_Scene->CheckForMaterialUsed(unused));
    EXPECT_FALSE(m_Scene->CheckForMaterialUsed(oneFrameMaterial));
    // No filed renderer has an empty entry yet, so a null material is not found.
    EXPECT_FALSE(m_Scene->CheckForMaterialUsed(nullptr));
    // Only the entries below the count are compared; an empty entry matches a null material.
    filed.m_Materials.resize(1);
    // The list was cut to its first entry, so the second material no longer counts as used.
    EXPECT_FALSE(m_Scene->CheckForMaterialUsed(filedMaterial));
    filed.m_Materials.push_back(PPtr<Halvo::Material>());
    EXPECT_TRUE(m_Scene->CheckForMaterialUsed(nullptr));

    // The one-frame renderer refers to one of the materials, so it goes before they are destroyed.
    m_Scene->ClearIntermediateRenderers();
    for (Object* material : {filedMaterial, oneFrameMaterial, unused})
        DestroyObject(material);
}

TEST_F(SpatialTree, ALayerChangeIsReadIntoTheNodeWhichStaysWhereItIs)
{
    m_Scene->SetTrees(SevenNodeTree(), {}, {});
    RecordingRenderer renderer("renderer", Box(12, 0, 10, 1));
    renderer.AddToScene();
    Plane planes[6];
    BoxPlanes(Vector3f(-100, -100, -100), Vector3f(100, 100, 100), planes);
    // Changes the renderer's own field without telling the scene. The node holds a separate copy
    // of the layer, and that copy is what the walk compares with the mask, so the walk below still
    // finds nothing.
    renderer.m_Layer = 9;
    EXPECT_EQ(Walk(*m_Scene, planes, 1u << 9, LayerFar(100)), Names{});
    m_Scene->LayerChanged(renderer.GetSceneNode());
    EXPECT_EQ(renderer.GetSceneNode()->m_Layer, 9);
    // A layer has no part in filing, so the node stays in leaf 6.
    EXPECT_EQ(FiledIn(*m_Scene, renderer), 6);
    EXPECT_EQ(Walk(*m_Scene, planes, 1u << 9, LayerFar(100)), (Names{"renderer"}));
}

TEST_F(SpatialTree, StoredTreesComeBackThroughAnAssetFileInTheirOwnTypes)
{
    VisibilityFixture visibility;
    Halvo::Scene* source = static_cast<Halvo::Scene*>(Object::Produce(ClassID(Scene)));
    source->Reset();
    source->SetTrees(SevenNodeTree(), visibility.tree, visibility.data);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*source);
    // The expected bytes are put together from the trees by a helper, not by the scene, so a
    // change of field order or size in the scene's writing shows up here.
    EXPECT_EQ(bytes, StoredSceneBytes(SevenNodeTree(), visibility.tree, {1, 3, 2, 5, 4}));

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    // The two node types name their children differently, "SInt32" in one and "int" in the other.
    // The names are part of the stored type tree, so they must not be brought into line with each
    // other. The children are also two separate fields, not an array.
    const struct
    {
        const char* path;
        const char* type;
    } fields[] = {
        {"m_KDTree", "vector"},
        {"m_KDTree.Array.data", "KDTreeNode"},
        {"m_KDTree.Array.data.m_Bounds", "AABB"},
        {"m_KDTree.Array.data.m_Bounds.m_Center", "Vector3f"},
        {"m_KDTree.Array.data.m_Children[0]", "SInt32"},
        {"m_KDTree.Array.data.m_Children[1]", "SInt32"},
        {"m_VisibilityKDTree.Array.data", "KDTreeVisibilityNode"},
        {"m_VisibilityKDTree.Array.data.m_Children[0]", "int"},
        {"m_VisibilityKDTree.Array.data.m_Children[1]", "int"},
        {"m_VisibilityKDTree.Array.data.m_VisibleDataIndex", "SInt32"},
        {"m_VisibilityKDTree.Array.data.m_VisibleDataSize", "SInt32"},
        {"m_VisibleData.Array.data", "SInt32"},
    };
    for (const auto& field : fields)
    {
        const TypeTree* node = FindAttributeInTypeTree(tree, field.path);
        // The node is dereferenced on the next line, so a field that is not found ends the test
        // here.
        ASSERT_NE(node, nullptr) << field.path;
        EXPECT_EQ(node->m_Type, field.type) << field.path;
    }

    DestroyObject(source);

    std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
    // Both byte orders go through the same manager, which is why each file gets its own path.
    for (bool bigEndian : {false, true})
    {
        const char* path = bigEndian ? "big" : "little";
        Halvo::Scene* stored = static_cast<Halvo::Scene*>(Object::Produce(ClassID(Scene)));
        stored->Reset();
        stored->SetTrees(SevenNodeTree(), visibility.tree, visibility.data);
        AssetFileWriter writer(path, SerializedFile::kCurrentFormatVersion, bigEndian);
        // The object is stored under file ID 3, and the lookup further down has to ask for the
        // same number.
        writer.AddObject(*stored, 3);
        const std::vector<UInt8> file = writer.Build();
        DestroyObject(stored);
        ASSERT_TRUE(manager->LoadMemoryStream(path, file.data(), int(file.size())));
        // Opened before the scene is looked up, so that it catches whatever is logged while the
        // scene is read.
        LogCapture log;
        Halvo::Scene* loaded = dynamic_instanceID_cast<Halvo::Scene*>(manager->GetInstanceIDFromPathAndFileID(path, 3));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(log.Count(), 0u);
        // Written again, the loaded scene must give the same bytes as the source for both byte
        // orders, so the order in the file affects reading alone.
        EXPECT_EQ(WriteObjectToBytes(*loaded), bytes) << bigEndian;
        DestroyObject(loaded);
    }
}

namespace
{
// A file holding one scene stored as the bytes say, under the scene's own type tree.
std::vector<UInt8> StoredSceneFile(const std::string& path, const std::vector<UInt8>& bytes)
{
    // Produced just to generate its type tree and destroyed right after; the data in the file
    // comes from the caller.
    Halvo::Scene* scene = static_cast<Halvo::Scene*>(Object::Produce(ClassID(Scene)));
    TypeTree tree;
    GenerateTypeTree(*scene, tree);
    DestroyObject(scene);
    AssetFileWriter writer(path);
    writer.SetType(ClassID(Scene), tree);
    // The bytes are stored as they are, so a test can put trees in the file that no scene object
    // ever held. The ID 1 is the one the lookup uses.
    writer.AddRawObject(1, SInt16(ClassID(Scene)), ClassID(Scene), bytes);
    return writer.Build();
}
}

TEST(SpatialTreeStoredData, TreesThatBreakTheirLimitsAreReplacedByTheDefaultsWithALineNamingTheScene)
{
    EnsureMessageHandlersBuilt();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<KDTreeNode> good = SevenNodeTree();
    const VisibilityFixture visibility;
    const std::vector<SInt32> data(visibility.data.begin(), visibility.data.end());
    // 140 nodes, each the first child of the one before and the last without children. The boxes
    // are well formed, so the depth is the one thing wrong with it.
    std::vector<KDTreeNode> chain;
    for (int i = 0; i < 140; ++i)
        chain.push_back(KDTreeNode(Box(0, 0, 0, 1), i + 1 < 140 ? i + 1 : -1, -1));
    // Takes the tree by value, so each case changes its own copy and good stays intact for the
    // others.
    const auto withNode = [](std::vector<KDTreeNode> tree, size_t index, const KDTreeNode& node) {
        tree[index] = node;
        return tree;
    };
    const auto withVisibilityNode = [&](size_t index, const KDTreeVisibilityNode& node) {
        std::vector<KDTreeVisibilityNode> tree = visibility.tree;
        tree[index] = node;
        return tree;
    };
    const KDTreeVisibilityNode& visibilityRoot = visibility.tree[0];
    // Node 6 out of the root's reach, with a box no tool would write.
    std::vector<KDTreeNode> unreachable = withNode(good, 2, KDTreeNode(good[2].m_Bounds, 5, -1));
    // Node 2 now names just node 5, so no path leads to node 6. It must still be refused, which
    // means the boxes are checked for the whole array and not along the walk.
    unreachable[6] = KDTreeNode(Box(nan, 0, 0, 1), -1, -1);

    // A run ends at start plus size: 3 with size 5 gives "3 to 8", past the 5 entries, and 2 with
    // size -1 gives "2 to 1". With 7 nodes the valid numbers are 0 to 6, so 7 is refused. Of the
    // negative children -1 alone means none; -2 is an error. A node may be reached once, and the
    // root counts as reached from the start.
    const struct
    {
        const char* what;
        std::vector<KDTreeNode> tree;
        std::vector<KDTreeVisibilityNode> visibilityTree;
        std::vector<SInt32> visibleData;
        // Empty for a scene that loads as stored.
        const char* problem;
        // A broken KD tree falls back to a single root, while a broken visibility tree costs the
        // scene just that tree and its data.
        bool keepsKDTree;
    } cases[] = {
        {"both trees well formed", good, visibility.tree, data, "", true},
        {"an empty run at the end of the data", good, withVisibilityNode(4, KDTreeVisibilityNode(Box(12, 0, 0, 4, 16, 16), -1, -1, 5, 0)), data,
            "", true},
        {"no root", {}, {}, {}, "its KD tree has no root", false},
        {"a child beyond the tree", withNode(good, 2, KDTreeNode(good[2].m_Bounds, 5, 7)), {}, {}, "child 7 of node 2 of its KD tree names no node of its 7",
            false},
        {"a negative child", withNode(good, 1, KDTreeNode(good[1].m_Bounds, -2, 4)), {}, {}, "child -2 of node 1", false},
        {"a child naming the root", withNode(good, 4, KDTreeNode(good[4].m_Bounds, 0, -1)), {}, {}, "node 0 of its KD tree is reached twice", false},
        {"a child shared by two nodes", withNode(good, 1, KDTreeNode(good[1].m_Bounds, 3, 5)), {}, {}, "node 5 of its KD tree is reached twice", false},
        {"a box that is not a number", withNode(good, 5, KDTreeNode(Box(nan, 0, 0, 1), -1, -1)), {}, {}, "node 5 of its KD tree has a box that is not finite",
            false},
        {"an infinite box", withNode(good, 6, KDTreeNode(Box(0, 0, 0, infinity), -1, -1)), {}, {}, "node 6 of its KD tree has a box", false},
        {"a negative extent", withNode(good, 3, KDTreeNode(Box(0, 0, 0, -1), -1, -1)), {}, {}, "node 3 of its KD tree has a box", false},
        {"a chain deeper than the walks allow", chain, {}, {}, "its KD tree is deeper than 128 levels", false},
        {"an unreachable node with a broken box", unreachable, {}, {}, "node 6 of its KD tree has a box that is not finite", false},
        {"a run beyond the data", good, withVisibilityNode(1, KDTreeVisibilityNode(visibility.tree[1].m_Bounds, 3, -1, 3, 5)), data,
            "visibility node 1 names entries 3 to 8 of its 5 visible data", true},
        {"a run before the data", good, withVisibilityNode(2, KDTreeVisibilityNode(visibility.tree[2].m_Bounds, 4, -1, -1, 1)), data,
            "visibility node 2 names entries -1 to 0", true},
        {"a run of negative size", good, withVisibilityNode(3, KDTreeVisibilityNode(visibility.tree[3].m_Bounds, -1, -1, 2, -1)), data,
            "visibility node 3 names entries 2 to 1", true},
        {"visible data naming no KD node", good, visibility.tree, {1, 3, 2, 7, 4}, "visible data entry 3 names KD tree node 7 of 7", true},
        {"negative visible data", good, visibility.tree, {1, -3, 2, 5, 4}, "visible data entry 1 names KD tree node -3", true},
        {"a visibility child beyond its tree", good,
            withVisibilityNode(0, KDTreeVisibilityNode(visibilityRoot.m_Bounds, 1, 9, 0, 0)), data,
            "child 9 of node 0 of its visibility tree names no node of its 5", true},
        {"a visibility cycle", good, withVisibilityNode(3, KDTreeVisibilityNode(visibility.tree[3].m_Bounds, 1, -1, 4, 1)), data,
            "node 1 of its visibility tree is reached twice", true},
        {"a visibility box that is not a number", good,
            withVisibilityNode(4, KDTreeVisibilityNode(Box(nan, 0, 0, 1), -1, -1, 5, 0)), data, "node 4 of its visibility tree has a box", true},
    };

    std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
    int fileNumber = 0;
    for (const auto& c : cases)
    {
        // One manager loads all the files, so each case needs a path of its own. The path is also
        // the scene's name in the message: the third case, for example, must be reported for
        // 'level2'.
        const std::string path = "level" + std::to_string(fileNumber++);
        const std::vector<KDTreeNode>& tree = c.tree;
        const std::vector<UInt8> file = StoredSceneFile(path, StoredSceneBytes(tree, c.visibilityTree, c.visibleData));
        ASSERT_TRUE(manager->LoadMemoryStream(path, file.data(), int(file.size()))) << c.what;
        LogCapture log;
        Halvo::Scene* scene = dynamic_instanceID_cast<Halvo::Scene*>(manager->GetInstanceIDFromPathAndFileID(path, 1));
        ASSERT_NE(scene, nullptr) << c.what;
        if (std::string(c.problem).empty())
        {
            EXPECT_EQ(log.Count(), 0u) << c.what;
            EXPECT_EQ(scene->GetKDTree().size(), tree.size()) << c.what;
            EXPECT_EQ(scene->GetVisibilityKDTree().size(), c.visibilityTree.size()) << c.what;
        }
        else
        {
            // Exactly one line per refused scene, however many nodes are affected.
            ASSERT_EQ(log.Count(), 1u) << c.what;
            const std::string message = log.Messages()[0];
            EXPECT_NE(message.find("of the scene '" + path + "' is refused: "), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << c.what << ": " << message;
            // 1 is the size of the default tree, a root without children.
            EXPECT_EQ(scene->GetKDTree().size(), c.keepsKDTree ? tree.size() : 1u) << c.what;
            EXPECT_TRUE(scene->GetVisibilityKDTree().empty()) << c.what;
            EXPECT_TRUE(scene->GetVisibleData().empty()) << c.what;
            if (!c.keepsKDTree)
            {
                EXPECT_EQ(scene->GetKDTree()[0].m_Children[0], -1) << c.what;
            }
        }
        // Whatever was stored, filing and walking stay within the tree.
        ManagerContext& context = GetManagerContext();
        Object* previous = context.m_Managers[ManagerContext::kScene];
        // AddToScene takes the scene from the manager context, so the loaded one is put there for
        // this check and the previous one is kept to be put back.
        context.m_Managers[ManagerContext::kScene] = scene;
        {
            // Lives in its own block, so it is gone before the context is switched back and the
            // scene destroyed.
            RecordingRenderer renderer("renderer", Box(-12, 0, 0, 1));
            renderer.AddToScene();
            Plane planes[6];
            BoxPlanes(Vector3f(-100, -100, -100), Vector3f(100, 100, 100), planes);
            // The camera is at x -12, where the intact visibility tree enables KD node 3, the leaf
            // this renderer is filed in. With the default tree it sits in the root. Either way it
            // must be found.
            EXPECT_EQ(Walk(*scene, planes, ~0u, LayerFar(100), Vector3f(-12, 0, 0)), (Names{"renderer"})) << c.what;
        }
        // Put back before the scene is destroyed, so the context does not point at a dead object.
        context.m_Managers[ManagerContext::kScene] = previous;
        DestroyObject(scene);
    }
}
