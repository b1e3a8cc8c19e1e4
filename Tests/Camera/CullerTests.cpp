// Cullers and scene slots: slots shared by the cameras that see a renderer, the visibility
// messages on the first and last sighting, the visible list, flushing, and what scripts may do
// from the messages while a cull runs.
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <type_traits>

namespace
{
typedef std::vector<std::string> Names;

// Must match the text the culler logs, because the tests below count the lines containing it.
const char* const kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

// Drawn objects in a scene of the test's own, all in front of a camera at the origin looking
// along +z.
class Culling : public testing::Test
{
protected:
    // Brings the renderers up to date first and clears the record afterwards, so that messages
    // caused by the update do not count towards the test.
    void SetUp() override
    {
        Renderer::UpdateAllRenderers();
        RecordedCalls().clear();
    }
    // The hook goes first: destroying a visible object can still send messages, and a test's hook
    // captures locals that are gone by now. Objects that a test has already destroyed are
    // destroyed again here, so Destroy has to accept a second call.
    void TearDown() override
    {
        m_Listeners.Hook() = nullptr;
        for (DrawnObject& drawn : m_Drawn)
            drawn.Destroy();
        Renderer::UpdateAllRenderers();
    }

    // The update after creation lets the next cull find the new renderer. The returned reference
    // stays valid while more objects are made, since a deque does not move its elements when it
    // grows at the end.
    DrawnObject& Make(const std::string& name, const Vector3f& position, bool wantsWillRenderObject = false)
    {
        m_Drawn.push_back(MakeDrawnObject(name, position, AABB(Vector3f::zero, Vector3f::one), wantsWillRenderObject));
        Renderer::UpdateAllRenderers();
        return m_Drawn.back();
    }
    // The drawn object whose listener heard a message.
    DrawnObject* Owner(Object* listener)
    {
        // Both sides are compared as Object pointers. A listener that belongs to none of the
        // fixture's objects gives null, which a hook that uses the result directly must not meet.
        for (DrawnObject& drawn : m_Drawn)
        {
            if (static_cast<Object*>(drawn.listener) == listener)
                return &drawn;
        }
        return nullptr;
    }
    // Works for slots whose renderer has gone, either because the node is detached or because the
    // node has been emptied. One-frame renderers are told apart by layer, and they have to be
    // ruled out before the cast to Renderer.
    static std::string NameOf(const SceneSlot* slot)
    {
        if (slot->m_Node == nullptr || slot->m_Node->m_Renderer == nullptr)
            return "(removed)";
        if (slot->m_Node->m_Renderer->GetRendererType() == kRendererIntermediate)
            return "one-frame layer " + std::to_string(slot->m_Node->m_Renderer->GetLayer());
        return static_cast<Renderer*>(slot->m_Node->m_Renderer)->GetName();
    }
    static Names NamesOf(const Halvo::Culler::VisibleSlots& slots)
    {
        Names names;
        for (const SceneSlot* slot : slots)
            names.push_back(NameOf(slot));
        return names;
    }

    // Declared first and so destroyed last, after the listeners and the drawn objects.
    ScopedScene m_Scene;
    ScopedVisibilityListeners m_Listeners;
    // Stable addresses: hooks keep references to elements.
    std::deque<DrawnObject> m_Drawn;
};
}

TEST_F(Culling, TwoCamerasShareOneSlotAndTheRendererIsVisibleWhileEitherSeesIt)
{
    DrawnObject& ball = Make("Ball", Vector3f(0, 0, 10));
    Halvo::Culler first, second;
    CullAlongZ(first, Vector3f::zero);
    // The slot hangs off the renderer's node rather than off a culler, which is how the second
    // camera finds and shares it.
    SceneSlot* slot = ball.renderer->GetSceneNode()->m_Slot;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->m_RefCount, 1);
    CullAlongZ(second, Vector3f::zero);
    EXPECT_EQ(ball.renderer->GetSceneNode()->m_Slot, slot);
    EXPECT_EQ(slot->m_RefCount, 2);
    // Seeing it again takes no second reference.
    CullAlongZ(second, Vector3f::zero);
    EXPECT_EQ(slot->m_RefCount, 2);
    EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameVisible"}));

    // The first camera turns away; the second still sees it.
    CullAlongZ(first, Vector3f(0, 0, 100));
    EXPECT_EQ(slot->m_RefCount, 1);
    EXPECT_TRUE(ball.renderer->IsVisibleInScene());
    EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameVisible"}));
    // This drops the last reference, from 1 to 0, and that is what sends OnBecameInvisible. The
    // local slot pointer must not be used after this; the check at the end reads the slot from the
    // node again.
    second.Flush();
    EXPECT_FALSE(ball.renderer->IsVisibleInScene());
    EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameVisible", "Ball: OnBecameInvisible"}));

    // A flushed renderer comes back with a fresh slot, filled from the renderer.
    CullAlongZ(first, Vector3f::zero);
    EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameVisible", "Ball: OnBecameInvisible", "Ball: OnBecameVisible"}));
    EXPECT_EQ(ball.renderer->GetSceneNode()->m_Slot->m_RefCount, 1);
}

TEST_F(Culling, AFirstSightingIsFilledAndToldDuringTheWalkBeforeAnyOnWillRenderObject)
{
    Make("Ball", Vector3f(0, 0, 10), true);
    Make("Pitch", Vector3f(0, -1, 10), true);
    Make("Post", Vector3f(3, 0, 10));
    // What the culler's state was at the moment of a message. It has to be captured inside the
    // hook, because the walk is over and the current slot is cleared by the time the cull returns.
    struct Heard
    {
        std::string message;
        bool walking;
        SceneSlot* currentSlot;
        SceneSlot* ownSlot;
    };
    std::vector<Heard> heard;
    // The node can be null for a renderer that has left the scene, so the slot is read only when
    // there is one.
    m_Listeners.Hook() = [&](Object* listener, const std::string& message) {
        RendererNode* node = Owner(listener)->renderer->GetSceneNode();
        heard.push_back({message, m_Scene->IsWalking(), renderqueue::g_CurrentSlot, node != nullptr ? node->m_Slot : nullptr});
    };
    Halvo::Culler culler;
    Halvo::Culler::VisibleSlots visible;
    CullAlongZ(culler, Vector3f::zero, &visible);
    EXPECT_EQ(renderqueue::g_CurrentSlot, nullptr);
    const Names messages = VisibilityMessages();
    // Three first sightings plus one OnWillRenderObject for each of the two renderers that ask for
    // it.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(Names(messages.begin(), messages.begin() + 3), (Names{"Ball: OnBecameVisible", "Pitch: OnBecameVisible", "Post: OnBecameVisible"}));
    ASSERT_EQ(heard.size(), 5u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(heard[i].message, "OnBecameVisible");
        EXPECT_TRUE(heard[i].walking) << i;
        EXPECT_NE(heard[i].currentSlot, nullptr) << i;
        // During OnBecameVisible the current slot is the listener's own, already attached to its
        // node, so a script's changes to the renderer can reach it.
        EXPECT_EQ(heard[i].currentSlot, heard[i].ownSlot) << i;
    }
    // "OnWillRenderObject" follows the walk, in the visible list's order, to those that ask.
    Names willRender;
    for (size_t i = 3; i < 5; ++i)
    {
        EXPECT_EQ(heard[i].message, "OnWillRenderObject");
        EXPECT_FALSE(heard[i].walking) << i;
        EXPECT_EQ(heard[i].currentSlot, nullptr) << i;
    }
    // Takes the listener's name, the part before the colon, from each message in the order it was
    // sent.
    for (const std::string& message : VisibilityMessages())
    {
        if (message.find("OnWillRenderObject") != std::string::npos)
            willRender.push_back(message.substr(0, message.find(':')));
    }
    Names askers;
    // The expected order is read from the visible list and not written out, because kept slots are
    // ordered by their addresses, which may differ from run to run.
    for (const SceneSlot* slot : visible)
    {
        if (slot->m_WantsOnWillRenderObject != 0)
            askers.push_back(NameOf(slot));
    }
    EXPECT_EQ(willRender, askers);
    EXPECT_EQ(visible.size(), 3u);

    // Each slot holds the renderer's pose and bounds from its first sighting.
    for (const SceneSlot* slot : visible)
    {
        Matrix4x4f pose;
        slot->m_Node->m_Renderer->GetObjectToWorldMatrix(pose);
        EXPECT_EQ(slot->m_ObjectMatrix.GetPosition(), pose.GetPosition()) << NameOf(slot);
        // The bounds stay centred on zero although the objects stand elsewhere: they are in the
        // renderer's own space, and the pose carries the position.
        EXPECT_EQ(slot->m_Bounds, AABB(Vector3f::zero, Vector3f::one)) << NameOf(slot);
        EXPECT_EQ(slot->m_Flags, 0) << NameOf(slot);
    }

    // Seen again, nobody is told anything new but those who ask for "OnWillRenderObject".
    RecordedCalls().clear();
    CullAlongZ(culler, Vector3f::zero, &visible);
    // The slots are kept between the two culls, so their order, and with it the order of these
    // messages, is the same as before.
    EXPECT_EQ(VisibilityMessages(), (Names{willRender[0] + ": OnWillRenderObject", willRender[1] + ": OnWillRenderObject"}));
}

TEST_F(Culling, AnEmptyLayerMaskReleasesEverythingAndLeavesTheListEmpty)
{
    Make("Ball", Vector3f(0, 0, 10));
    Make("Pitch", Vector3f(0, -1, 10));
    Halvo::Culler culler;
    Halvo::Culler::VisibleSlots visible;
    // Fills the list and takes the slots first, so that the empty cull has something to release.
    CullAlongZ(culler, Vector3f::zero, &visible);
    ASSERT_EQ(visible.size(), 2u);
    const int slotsBefore = SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount();
    RecordedCalls().clear();
    // With no layer let through, nothing is seen, and each of the two slots loses its only
    // reference and returns to the pool.
    CullAlongZ(culler, Vector3f::zero, &visible, 0);
    EXPECT_TRUE(visible.empty());
    EXPECT_TRUE(culler.GetKeptSlots().empty());
    EXPECT_EQ(SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount(), slotsBefore - 2);
    Names heard = VisibilityMessages();
    // Sorted because the slots are released in an order that depends on their addresses.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (Names{"Ball: OnBecameInvisible", "Pitch: OnBecameInvisible"}));
}

TEST_F(Culling, TheVisibleListHoldsTheOneFrameSlotsFirstSceneWideThenTheCamerasThenTheRestInSetOrder)
{
    Make("Ball", Vector3f(0, 0, 10));
    Make("Pitch", Vector3f(0, -1, 10));
    Matrix4x4f ahead;
    ahead.SetTranslate(Vector3f(0, 0, 20));
    // Given no camera, the renderer belongs to the whole scene. The layer number, 1 to 3 here,
    // serves only to recognise each one in the visible list.
    AddIntermediateRenderer(new IntermediateRenderer(ahead, nullptr, PPtr<Halvo::Material>(), 1, true, true, 0), nullptr);
    AddIntermediateRenderer(new IntermediateRenderer(ahead, nullptr, PPtr<Halvo::Material>(), 2, true, true, 0), nullptr);
    // This list belongs to the test and is handed to the cull as the camera's own, so the test
    // must clear it itself.
    Halvo::Culler::IntermediateRenderers cameras{new IntermediateRenderer(ahead, nullptr, PPtr<Halvo::Material>(), 3, true, true, 0)};

    Halvo::Culler culler;
    Halvo::Culler::VisibleSlots visible;
    CullAlongZ(culler, Vector3f::zero, &visible, ~0u, &cameras);
    ASSERT_EQ(visible.size(), 5u);
    EXPECT_EQ(NamesOf(visible)[0], "one-frame layer 1");
    EXPECT_EQ(NamesOf(visible)[1], "one-frame layer 2");
    EXPECT_EQ(NamesOf(visible)[2], "one-frame layer 3");
    // Compares addresses: the two ordinary renderers come in the order of the culler's set,
    // whichever was created first.
    EXPECT_TRUE(visible[3] < visible[4]);
    // One-frame slots are never counted or kept.
    EXPECT_EQ(culler.GetKeptSlots().size(), 2u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(visible[i]->m_RefCount, 0);
    // Without a list the cull still keeps what it saw.
    Halvo::Culler listless;
    CullAlongZ(listless, Vector3f::zero, nullptr, ~0u, &cameras);
    EXPECT_EQ(listless.GetKeptSlots().size(), 2u);

    // No frame ends here to remove the one-frame renderers, so the scene's list and the test's own
    // are both emptied by hand.
    m_Scene->ClearIntermediateRenderers();
    ClearIntermediateRendererList(cameras, 0);
}

TEST_F(Culling, ARecursiveCullWithTheSameCullerIsRefusedAndChangesNothing)
{
    Make("Ball", Vector3f(0, 0, 10));
    Make("Pitch", Vector3f(0, -1, 10));
    Halvo::Culler culler, other;
    Halvo::Culler::VisibleSlots visible, inner, otherVisible;
    bool culledInside = false;
    int lockedBefore = 0, lockedAfter = 0;
    size_t keptBefore = 0, keptAfter = 0;
    LogCapture log;
    // The flag is raised before the inner culls, because the other camera's cull can itself send
    // OnBecameVisible, for the pitch, and so call this hook again.
    m_Listeners.Hook() = [&](Object*, const std::string& message) {
        if (message != "OnBecameVisible" || culledInside)
            return;
        culledInside = true;
        lockedBefore = Halvo::gDebugLocked;
        keptBefore = culler.GetKeptSlots().size();
        // Refused because this culler is still in the middle of its outer cull. Only the lock
        // count, the kept slots and the output list can show whether the refusal left traces, so
        // they are compared around the call.
        CullAlongZ(culler, Vector3f::zero, &inner);
        lockedAfter = Halvo::gDebugLocked;
        keptAfter = culler.GetKeptSlots().size();
        // Another camera may cull from here.
        CullAlongZ(other, Vector3f::zero, &otherVisible);
    };
    CullAlongZ(culler, Vector3f::zero, &visible);
    ASSERT_TRUE(culledInside);
    EXPECT_EQ(log.CountContaining("Recursive culling with the same camera is not possible"), 1);
    EXPECT_EQ(lockedAfter, lockedBefore);
    EXPECT_EQ(keptAfter, keptBefore);
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(visible.size(), 2u);
    EXPECT_EQ(otherVisible.size(), 2u);
    // Every lock taken by the outer, the refused and the other camera's cull has been given back.
    // A count left above zero would make later flushes log as if rendering were still going on.
    EXPECT_EQ(Halvo::gDebugLocked, 0);
    EXPECT_FALSE(culler.IsCulling());
    // One reference from each of the two cullers; the refused cull added none.
    for (const SceneSlot* slot : visible)
        EXPECT_EQ(slot->m_RefCount, 2) << NameOf(slot);
}

TEST_F(Culling, AFlushInsideTheRenderBracketLogsAndStillReleases)
{
    Make("Ball", Vector3f(0, 0, 10));
    Halvo::Culler culler;
    Halvo::Culler::VisibleSlots visible;
    const struct
    {
        const char* what;
        bool locked;
        bool all;
        int lines;
    } cases[] = {
        {"a flush between frames", false, false, 0},
        {"a flush of all cullers between frames", false, true, 0},
        {"a flush inside the bracket", true, false, 1},
        // Once for the call, once for the culler that still held slots.
        {"a flush of all cullers inside the bracket", true, true, 2},
    };
    for (const auto& c : cases)
    {
        // Each case culls again, since the flush of the case before left nothing to release.
        CullAlongZ(culler, Vector3f::zero, &visible);
        RecordedCalls().clear();
        LogCapture log;
        if (c.locked)
            Halvo::Culler::SetLocked(true);
        if (c.all)
            Halvo::Culler::FlushAll();
        else
            culler.Flush();
        if (c.locked)
            Halvo::Culler::SetLocked(false);
        EXPECT_EQ(log.CountContaining(kFlushWhileRendering), c.lines) << c.what;
        // The total must match as well, so no other line may be logged along the way.
        EXPECT_EQ(int(log.Count()), c.lines) << c.what;
        EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameInvisible"})) << c.what;
        EXPECT_TRUE(culler.GetKeptSlots().empty()) << c.what;
        // Flushing empties the caller's list from the last cull too; otherwise it would go on
        // pointing at slots that have been released.
        EXPECT_TRUE(visible.empty()) << c.what;
    }
    // Nothing held, nothing said.
    LogCapture log;
    Halvo::Culler::SetLocked(true);
    // The culler was emptied by the last case. A flush is only reported when there are slots to
    // let go, even inside the bracket.
    culler.Flush();
    Halvo::Culler::SetLocked(false);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Halvo::gDebugLocked, 0);
}

TEST_F(Culling, AFlushFromAScriptInTheMiddleOfACullWaitsForThatCullerToFinish)
{
    // The ball, seen only by the other camera, goes at once; the walking culler lets go of
    // everything it saw when its cull is over, never during it.
    DrawnObject& ball = Make("Ball", Vector3f(0, 0, 10));
    Make("Pitch", Vector3f(0, -1, 10), true);
    Make("Post", Vector3f(3, 0, 10));
    // The layer lets the other camera, culling with mask 1 << 1, see the ball alone, while the
    // walking culler's default mask takes in all three objects.
    ball.gameObject->SetLayer(1);
    Halvo::Culler walking, other;
    Halvo::Culler::VisibleSlots visible, otherVisible;

    const struct
    {
        const char* what;
        const char* trigger;
    } cases[] = {
        {"from OnBecameVisible", "OnBecameVisible"},
        {"from OnWillRenderObject", "OnWillRenderObject"},
    };
    for (const auto& c : cases)
    {
        other.Flush();
        walking.Flush();
        CullAlongZ(other, Vector3f::zero, &otherVisible, 1u << 1);
        ASSERT_EQ(otherVisible.size(), 1u);
        // Cleared after the other camera has seen the ball, so the ball's own OnBecameVisible is
        // missing from the record. This matters for the balance counted below.
        RecordedCalls().clear();
        bool flushed = false;
        m_Listeners.Hook() = [&](Object*, const std::string& message) {
            // Flushes on the first matching message only; OnBecameVisible goes to more than one
            // listener in the same cull.
            if (message == c.trigger && !flushed)
            {
                flushed = true;
                // What destroying a material that a filed renderer uses does.
                Halvo::Culler::FlushAll();
            }
        };
        LogCapture log;
        CullAlongZ(walking, Vector3f::zero, &visible);
        m_Listeners.Hook() = nullptr;
        ASSERT_TRUE(flushed) << c.what;
        // At least one line and not an exact number, as each culler that still holds slots may add
        // its own.
        EXPECT_GE(log.CountContaining(kFlushWhileRendering), 1) << c.what;
        EXPECT_TRUE(otherVisible.empty()) << c.what;
        EXPECT_TRUE(other.GetKeptSlots().empty()) << c.what;
        EXPECT_TRUE(visible.empty()) << c.what;
        EXPECT_TRUE(walking.GetKeptSlots().empty()) << c.what;
        EXPECT_FALSE(walking.IsCulling()) << c.what;
        for (const DrawnObject& drawn : m_Drawn)
        {
            EXPECT_FALSE(drawn.renderer->IsVisibleInScene()) << c.what << " " << drawn.renderer->GetName();
            EXPECT_EQ(drawn.renderer->GetSceneNode()->m_Slot, nullptr) << c.what;
        }
        // Every renderer that became visible became invisible again, once.
        std::map<std::string, int> balance;
        for (const std::string& message : VisibilityMessages())
        {
            const std::string name = message.substr(0, message.find(':'));
            if (message.find("OnBecameVisible") != std::string::npos)
                ++balance[name];
            else if (message.find("OnBecameInvisible") != std::string::npos)
                --balance[name];
        }
        // The pitch and the post each gain one and lose one. The ball became visible before the
        // record was cleared, so only its OnBecameInvisible counts, which gives -1.
        EXPECT_EQ(balance, (std::map<std::string, int>{{"Ball", -1}, {"Pitch", 0}, {"Post", 0}})) << c.what;

        // The next cull starts afresh.
        RecordedCalls().clear();
        // The postponed flush must have been used up by the cull it interrupted; if it were still
        // pending, this list would come out empty.
        CullAlongZ(walking, Vector3f::zero, &visible);
        EXPECT_EQ(visible.size(), 3u) << c.what;
    }
}

TEST_F(Culling, AScriptThatSwitchesRenderersOffDuringACullLeavesTheWalkAndTheOtherMessagesWhole)
{
    // Four renderers in the scene's one list. The first, on becoming visible, disables itself and
    // destroys the second; the third, on "OnWillRenderObject", disables the fourth.
    DrawnObject& first = Make("First", Vector3f(0, 0, 10));
    DrawnObject& second = Make("Second", Vector3f(1, 0, 10));
    DrawnObject& third = Make("Third", Vector3f(2, 0, 10), true);
    DrawnObject& fourth = Make("Fourth", Vector3f(3, 0, 10), true);
    // Kept in a local because the renderer gives up its node as soon as it is disabled, while the
    // hook still has to look at that node.
    RendererNode* firstNode = first.renderer->GetSceneNode();
    const int nodesBefore = int(m_Scene->GetKDTree()[0].m_Renderers.size_slow());
    ASSERT_EQ(nodesBefore, 4);
    bool nodeStayedListed = false;
    SceneSlot* firstSlot = nullptr;
    m_Listeners.Hook() = [&](Object* listener, const std::string& message) {
        DrawnObject* owner = Owner(listener);
        if (owner == &first && message == "OnBecameVisible")
        {
            firstSlot = firstNode->m_Slot;
            // Disabling sends OnBecameInvisible at once, from inside the OnBecameVisible message.
            // The walk is standing on this node, so unlinking or freeing it here would break the
            // step to the next one.
            first.renderer->SetEnabled(false);
            EXPECT_EQ(first.renderer->GetSceneNode(), nullptr);
            // Left in its list, inert, for the walk to step over.
            nodeStayedListed = int(m_Scene->GetKDTree()[0].m_Renderers.size_slow()) == nodesBefore && firstNode->m_Renderer == nullptr;
            // Destroys an object the walk has not reached yet, so the walk must also cope with a
            // change just ahead of it.
            second.Destroy();
        }
        else if (owner == &third && message == "OnWillRenderObject")
            fourth.renderer->SetEnabled(false);
    };
    Halvo::Culler culler;
    Halvo::Culler::VisibleSlots visible;
    CullAlongZ(culler, Vector3f::zero, &visible);
    m_Listeners.Hook() = nullptr;
    EXPECT_TRUE(nodeStayedListed);
    // "OnWillRenderObject" goes out in slot order: the fourth renderer still hears it when its
    // slot comes before the third's, and is skipped once it has left the scene.
    const SceneSlot* thirdSlot = third.renderer->GetSceneNode()->m_Slot;
    ASSERT_EQ(visible.size(), 3u);
    const bool fourthFirst = visible[0] != thirdSlot && visible[0] != firstSlot;
    // The second renderer appears nowhere: it was destroyed before it was seen, so it neither
    // became visible nor invisible.
    Names expected{"First: OnBecameVisible", "First: OnBecameInvisible", "Third: OnBecameVisible", "Fourth: OnBecameVisible"};
    if (fourthFirst)
        expected.push_back("Fourth: OnWillRenderObject");
    expected.push_back("Third: OnWillRenderObject");
    expected.push_back("Fourth: OnBecameInvisible");
    EXPECT_EQ(VisibilityMessages(), expected);
    // The walk is over: the node left behind has been freed; only the third renderer is filed.
    EXPECT_EQ(m_Scene->GetKDTree()[0].m_Renderers.size_slow(), 1u);
    // The first renderer's slot lingers, removed and without a node, until this culler lets go.
    int removed = 0;
    for (const SceneSlot* slot : visible)
        removed += slot->m_Node == nullptr && (slot->m_Flags & SceneSlot::kRemoved) != 0 ? 1 : 0;
    // Two slots in the list are without a node, the first renderer's and the fourth's. Both are
    // marked as removed and stay allocated, so code reading the list must check the flag or the
    // node before using a slot.
    EXPECT_EQ(removed, 2);
    RecordedCalls().clear();
    CullAlongZ(culler, Vector3f::zero, &visible);
    // The next cull drops the two removed slots. The third renderer kept its slot throughout, so
    // it is not told again that it became visible.
    EXPECT_EQ(NamesOf(visible), (Names{"Third"}));
    EXPECT_EQ(VisibilityMessages(), (Names{"Third: OnWillRenderObject"}));
}

TEST_F(Culling, SlotsAndSetNodesComeFromTheirPoolsAndSteadyCullingTakesNoMore)
{
    static_assert(std::is_same<Halvo::SceneSlotSet::allocator_type, memory_pool<SceneSlot*>>::value, "set nodes come from the pool");
    EXPECT_STREQ(SceneSlot::s_PoolAllocator.GetName(), "SceneSlot");
    // Finds the pool through the size of a libstdc++ tree node, so this test is tied to that
    // library. Pools are chosen by size, and other containers with nodes of the same size may use
    // this one.
    MemoryPool& setNodes = memory_pool_impl<sizeof(std::_Rb_tree_node<SceneSlot*>)>::get_pool();
    EXPECT_STREQ(setNodes.GetName(), "mempoolalloc");
    for (int i = 0; i < 20; ++i)
        Make("Renderer " + std::to_string(i), Vector3f(float(i % 5), float(i / 5), 10));
    // Both baselines are read before the first cull, and the later checks compare differences, so
    // whatever the pools already hold does not matter.
    const int slotsBefore = SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount();
    const int nodesBefore = setNodes.GetAllocatedObjectsCount();
    Halvo::Culler first, second;
    Halvo::Culler::VisibleSlots visible;
    CullAlongZ(first, Vector3f::zero, &visible);
    CullAlongZ(second, Vector3f::zero, &visible);
    EXPECT_EQ(SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount(), slotsBefore + 20);
    // The 20 slots are shared, but each culler has its own set with a node for every slot it
    // keeps: 2 x 20 = 40.
    EXPECT_EQ(setNodes.GetAllocatedObjectsCount(), nodesBefore + 40);
    // Culling an unchanged view again must neither leak nor pile up entries, so the counts after
    // five frames equal those after the first.
    for (int frame = 0; frame < 5; ++frame)
    {
        CullAlongZ(first, Vector3f::zero, &visible);
        CullAlongZ(second, Vector3f::zero, &visible);
    }
    EXPECT_EQ(SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount(), slotsBefore + 20);
    EXPECT_EQ(setNodes.GetAllocatedObjectsCount(), nodesBefore + 40);
    first.Flush();
    // After the first flush the second culler still holds a reference to every slot; only this one
    // returns the 20 slots to their pool.
    second.Flush();
    EXPECT_EQ(SceneSlot::s_PoolAllocator.GetAllocatedObjectsCount(), slotsBefore);
    EXPECT_EQ(setNodes.GetAllocatedObjectsCount(), nodesBefore);
}
