/*
 * Drives the touch slot table through its callbacks and checks what scripts see of it. A test
 * sends callbacks, each carrying the changed touches and the identities of all fingers still down,
 * then ticks and reads the visible touches or the slots themselves. Nothing sent shows before the
 * next tick, and callbacks sent between two ticks are merged in the slot of their finger. Slots
 * and the event frame counter are global, so the tests count on starting from a freshly
 * initialised table.
 */
#include "Tests/PlatformDependent/iPhonePlayer/TouchTestSupport.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"

#include <cstddef>

using namespace TouchTest;
using iphone::gTouches;

namespace
{
// Serves as the first screen hook. Answering false selects the sideways mapping, in which x and y
// trade places.
bool Sideways()
{
    return false;
}

// Adds nothing to TouchInput; it only gives these tests a suite name of their own.
class TouchSlots : public TouchInput
{
};
}

// The script record and the slot must agree on the offsets of their six common fields, so a field
// inserted before phase in just one of them fails here. The size of the slot is not checked, as it
// also holds fields scripts don't get, such as occupied and timestamp.
TEST(TouchRecords, ScriptTouchAndSlotLayouts)
{
    EXPECT_EQ(sizeof(iPhoneTouch), 32u);
    const size_t offsets[] = {offsetof(iPhoneTouch, fingerId), offsetof(iPhoneTouch, position),
        offsetof(iPhoneTouch, deltaPosition), offsetof(iPhoneTouch, deltaTime), offsetof(iPhoneTouch, tapCount),
        offsetof(iPhoneTouch, phase)};
    const size_t slotOffsets[] = {offsetof(iphone::Touch, fingerId), offsetof(iphone::Touch, position),
        offsetof(iphone::Touch, deltaPosition), offsetof(iphone::Touch, deltaTime), offsetof(iphone::Touch, tapCount),
        offsetof(iphone::Touch, phase)};
    // A 4-byte id, two 8-byte vectors at 4 and 12, then three 4-byte values at 20, 24 and 28,
    // which ends the record at 32.
    const size_t expected[] = {0, 4, 12, 20, 24, 28};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(offsets[i], expected[i]) << i;
        EXPECT_EQ(slotOffsets[i], expected[i]) << i;
    }
    EXPECT_EQ(sizeof(iphone::Acceleration), 16u);
}

TEST_F(TouchSlots, AfterInitNothingIsVisible)
{
    // The counter starts at 1 while unused slots carry 0, so an unused slot can't pass for one
    // written in the current frame.
    EXPECT_EQ(iphone::gEventFrame, 1u);
    EXPECT_EQ(iphone::GetTouchCount(), 0);
    for (int i = 0; i < iphone::kMaxTouchCount; ++i)
    {
        EXPECT_EQ(gTouches[i].fingerId, i);
        EXPECT_FALSE(gTouches[i].occupied);
        EXPECT_EQ(gTouches[i].eventFrame, 0u);
        EXPECT_EQ(gTouches[i].phase, iphone::kTouchCancelled);
    }
    iPhoneTouch touch;
    // With no touch visible even index 0 is out of range; a negative index is refused the same
    // way.
    EXPECT_FALSE(iphone::GetTouch(0, touch));
    EXPECT_FALSE(iphone::GetTouch(-1, touch));
}

TEST_F(TouchSlots, ATouchIsSeenFromTheNextFrameAndThenStandsStill)
{
    // After the identity and phase come the position, the previous position, the timestamp and the
    // tap count. The second list names the fingers still down.
    Send({Finger(100, iphone::kTouchBegan, 10, 20, 10, 20, 2.5, 2)}, {100});
    EXPECT_EQ(iphone::GetTouchCount(), 0);
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(touches[0].phase, iphone::kTouchBegan);
    // Upright, the origin moves to the bottom left of the 480-point-high screen.
    EXPECT_EQ(touches[0].position, Vector2f(10, 460));
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(0, 0));
    EXPECT_EQ(touches[0].tapCount, 2);
    // A slot never used before reports the whole timestamp.
    EXPECT_FLOAT_EQ(touches[0].deltaTime, 2.5f);

    Send({Finger(100, iphone::kTouchMoved, 14, 10, 10, 20, 2.75, 2)}, {100});
    Tick();
    touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, iphone::kTouchMoved);
    // The host's y grows downwards, so going from 20 to 10 is a movement of +10 for scripts,
    // matching the step from 460 to 470. The time is 2.75 - 2.5 = 0.25.
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(4, 10));
    EXPECT_FLOAT_EQ(touches[0].deltaTime, 0.25f);

    // Frames without callbacks: stationary, no movement, the last callback's time and taps.
    for (int frame = 0; frame < 3; ++frame)
    {
        Tick();
        touches = VisibleTouches();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].phase, iphone::kTouchStationary);
        EXPECT_EQ(touches[0].position, Vector2f(14, 470));
        EXPECT_EQ(touches[0].deltaPosition, Vector2f(0, 0));
        EXPECT_FLOAT_EQ(touches[0].deltaTime, 0.25f);
        EXPECT_EQ(touches[0].tapCount, 2);
    }

    // Moving on after standing still.
    Send({Finger(100, iphone::kTouchMoved, 15, 10, 14, 10, 3.0, 2)}, {100});
    Tick();
    touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, iphone::kTouchMoved);
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(1, 0));
}

// Sideways, the position (10, 20) becomes (20, 10) without being flipped by the height. The
// movement is swapped too: (10 - 4, 20 - 7) = (6, 13) is seen as (13, 6).
TEST_F(TouchSlots, SidewaysScreensSwapTheAxes)
{
    // Static, so that the address handed over stays valid after the test body returns.
    static const InputScreenHooks kSidewaysOfDefaultHeight = {&Sideways, GetDefaultInputScreenHooks().height};
    SetInputScreenHooks(&kSidewaysOfDefaultHeight);
    Send({Finger(1, iphone::kTouchBegan, 10, 20, 4, 7)}, {1});
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].position, Vector2f(20, 10));
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(13, 6));
}

// A tap shorter than a frame must still reach scripts, so the slot survives until it has been seen
// once. The finger is missing from the second callback's set but isn't stale, because the same
// callback ends it.
TEST_F(TouchSlots, BeganAndEndedInOneFrameIsSeenOnceAsEnded)
{
    Send({Still(7, iphone::kTouchBegan, 50, 50, 1.0)}, {7});
    Send({Still(7, iphone::kTouchEnded, 50, 50, 1.1)}, {});
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, iphone::kTouchEnded);
    // The finger was never down in a visible frame, so the simulated mouse gets neither a press
    // nor a position.
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(0, 0));
    EndFrame();

    Tick();
    EXPECT_EQ(iphone::GetTouchCount(), 0);
    // The ended slot stays taken until a callback of a later event frame frees it.
    EXPECT_TRUE(gTouches[0].occupied);
    Send({}, {});
    EXPECT_FALSE(gTouches[0].occupied);
}

// Began outranks a later move, or scripts would miss the start of the touch. The movements add up:
// (5, 0) and (0, -20) give (5, -20), and the last position wins, with y = 480 - 30 = 450.
TEST_F(TouchSlots, BeganAndMovedInOneFrameStaysBeganWithTheSummedMovement)
{
    Send({Still(3, iphone::kTouchBegan, 10, 10)}, {3});
    Send({Finger(3, iphone::kTouchMoved, 15, 10, 10, 10)}, {3});
    Send({Finger(3, iphone::kTouchMoved, 15, 30, 15, 10)}, {3});
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, iphone::kTouchBegan);
    EXPECT_EQ(touches[0].position, Vector2f(15, 450));
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(5, -20));
}

// Stationary gives way to a later phase, but does not replace a move already noted in the frame.
// Ended, cancelled and began do replace what came before them.
TEST_F(TouchSlots, PhaseChangesWithinOneEventFrame)
{
    struct Case
    {
        const char* what;
        int first;
        int second;
        int seen;
    };
    // The first callback's phase lands in a fresh frame; the second is a further update.
    const Case cases[] = {
        {"stationary then moved", iphone::kTouchStationary, iphone::kTouchMoved, iphone::kTouchMoved},
        {"moved then stationary", iphone::kTouchMoved, iphone::kTouchStationary, iphone::kTouchMoved},
        {"moved then ended", iphone::kTouchMoved, iphone::kTouchEnded, iphone::kTouchEnded},
        {"stationary then cancelled", iphone::kTouchStationary, iphone::kTouchCancelled, iphone::kTouchCancelled},
        {"moved then began", iphone::kTouchMoved, iphone::kTouchBegan, iphone::kTouchBegan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs an empty table, or the ended and cancelled slots of earlier cases could
        // still be occupied.
        InputInit();
        Send({Still(1, iphone::kTouchBegan, 5, 5)}, {1});
        // The tick puts the begin into an earlier frame; without it the began phase would be
        // merged with the two phases under test.
        Tick();
        Send({Still(1, c.first, 5, 5)}, {1});
        Send({Still(1, c.second, 5, 5)}, {1});
        Tick();
        std::vector<iPhoneTouch> touches = VisibleTouches();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].phase, c.seen);
        EndFrame();
    }
}

// The finger id scripts see is the slot's index, not the host's identity, so it can pass from one
// finger to another once a slot is freed.
TEST_F(TouchSlots, FreedSlotsAreReusedFromTheLowestIndex)
{
    Send({Still(1, iphone::kTouchBegan, 1, 1), Still(2, iphone::kTouchBegan, 2, 2)}, {1, 2});
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(touches[1].fingerId, 1);

    // Lifting the first finger and touching again in the same event frame: slot 0 is still taken.
    Send({Still(1, iphone::kTouchEnded, 1, 1)}, {2});
    Send({Still(3, iphone::kTouchBegan, 3, 3)}, {2, 3});
    Tick();
    touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(touches[0].phase, iphone::kTouchEnded);
    // Slot 0 still has its end to show and slot 1 is held by finger 2, which leaves slot 2 for
    // finger 3.
    EXPECT_EQ(touches[2].fingerId, 2);
    EXPECT_EQ(touches[2].phase, iphone::kTouchBegan);

    // In a later event frame the callback frees slot 0 first, and the new finger takes it.
    Send({Still(4, iphone::kTouchBegan, 4, 4)}, {2, 3, 4});
    Tick();
    touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(touches[0].phase, iphone::kTouchBegan);
    EXPECT_EQ(touches[0].position, Vector2f(4, 476));
    // Fingers 2 and 3 were listed as down but sent no change, so they stand still instead of going
    // stale.
    EXPECT_EQ(touches[1].phase, iphone::kTouchStationary);
    EXPECT_EQ(touches[2].phase, iphone::kTouchStationary);
}

// An ended slot no longer answers to its identity. If it did, the new touch would overwrite the
// end before scripts had seen it.
TEST_F(TouchSlots, AHostIdentityReusedAfterAnEndStartsANewSlot)
{
    Send({Still(9, iphone::kTouchBegan, 1, 1)}, {9});
    Send({Still(9, iphone::kTouchEnded, 1, 1)}, {});
    Send({Still(9, iphone::kTouchBegan, 2, 2)}, {9});
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, iphone::kTouchEnded);
    EXPECT_EQ(touches[1].fingerId, 1);
    EXPECT_EQ(touches[1].phase, iphone::kTouchBegan);
}

// Identities 100 to 116 make 17 fingers for 16 slots, so 116 is left out. It isn't queued: it gets
// a slot only when a later callback reports it while one is free.
TEST_F(TouchSlots, SixteenSlotsAtMostAndLateFingersWaitForAFreeOne)
{
    std::vector<iphone::PlatformTouch> fingers;
    std::vector<iphone::TouchIdentity> all;
    for (int i = 0; i < 17; ++i)
    {
        fingers.push_back(Still(iphone::TouchIdentity(100 + i), iphone::kTouchBegan, float(i), 0));
        all.push_back(iphone::TouchIdentity(100 + i));
    }
    iphone::OnProcessTouchEvents(fingers.data(), fingers.size(), all.data(), all.size());
    Tick();
    EXPECT_EQ(iphone::GetTouchCount(), 16);
    for (const iphone::Touch& slot : gTouches)
        EXPECT_NE(slot.platformTouch, 116u);

    // The first finger lifts; the late finger moves and finds no slot yet.
    all.erase(all.begin());
    const iphone::PlatformTouch lift = Still(100, iphone::kTouchEnded, 0, 0);
    iphone::OnProcessTouchEvents(&lift, 1, all.data(), all.size());
    const iphone::PlatformTouch late = Finger(116, iphone::kTouchMoved, 40, 0, 39, 0);
    // Slot 0 ended in this same event frame, so it can't be freed yet and the move is dropped.
    iphone::OnProcessTouchEvents(&late, 1, all.data(), all.size());
    Tick();
    EXPECT_EQ(iphone::GetTouchCount(), 16);
    EXPECT_EQ(gTouches[0].phase, iphone::kTouchEnded);

    iphone::OnProcessTouchEvents(&late, 1, all.data(), all.size());
    Tick();
    EXPECT_EQ(iphone::GetTouchCount(), 16);
    EXPECT_EQ(gTouches[0].platformTouch, 116u);
    // The late finger enters with the phase of the callback that got it the slot, so scripts may
    // first meet a finger as moved, without a begin.
    EXPECT_EQ(gTouches[0].phase, iphone::kTouchMoved);
    EXPECT_EQ(gTouches[0].position, Vector2f(40, 480));
}

// A finger is stale when its slot is live but its identity is missing from the set of all touches.
// It is cancelled and reported, stays visible for one frame and then disappears.
TEST_F(TouchSlots, StaleTouchesAreCancelledAndSeenOnce)
{
    Send({Still(1, iphone::kTouchBegan, 1, 1), Still(2, iphone::kTouchBegan, 2, 2)}, {1, 2});
    Tick();
    EndFrame();

    LogCapture log;
    // The host has forgotten finger 1 without telling.
    Send({Finger(2, iphone::kTouchMoved, 3, 2, 2, 2)}, {2});
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Stale touch detected!");
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
    EXPECT_EQ(log.Reports()[0].file, "PlatformDependent/iPhonePlayer/iPhoneInputImpl");
    // The reported file and line are compared literally, so a change to either in the report has
    // to be repeated here.
    EXPECT_EQ(log.Reports()[0].line, 183);
    EXPECT_EQ(gTouches[0].phase, iphone::kTouchCancelled);

    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, iphone::kTouchCancelled);
    EXPECT_EQ(touches[0].deltaPosition, Vector2f(0, 0));
    EXPECT_EQ(touches[1].phase, iphone::kTouchMoved);
    // A cancelled finger no longer holds a mouse button.
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse1));
    EndFrame();

    Tick();
    touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].fingerId, 1);

    // An empty set of all touches cancels every live finger, each with its own report.
    log.Clear();
    Send({}, {});
    EXPECT_EQ(log.CountContaining("Stale touch detected!"), 1);
    EXPECT_EQ(gTouches[1].phase, iphone::kTouchCancelled);
    // The slot is already cancelled, so a second empty set finds no live finger and adds no
    // report.
    Send({}, {});
    EXPECT_EQ(log.Count(), 1u);
}

// The time step is held at 0 when a timestamp goes back, but the stored timestamp still follows
// the host.
TEST_F(TouchSlots, TimesNeverRunBackwards)
{
    Send({Still(1, iphone::kTouchBegan, 1, 1, 5.0)}, {1});
    Tick();
    // An earlier timestamp adds nothing.
    Send({Finger(1, iphone::kTouchMoved, 2, 1, 1, 1, 4.0)}, {1});
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].deltaTime, 0.0f);
    // The earlier time replaces 5.0, so the next step is measured from 4.0.
    EXPECT_EQ(gTouches[0].timestamp, 4.0f);
    // A negative timestamp is stored as 0.
    Send({Finger(1, iphone::kTouchMoved, 3, 1, 2, 1, -3.0)}, {1});
    EXPECT_EQ(gTouches[0].timestamp, 0.0f);
    EXPECT_EQ(gTouches[0].deltaTime, 0.0f);
}

// A null array with a count above zero refuses the whole callback with one report, whichever of
// the two arrays it is.
TEST_F(TouchSlots, MalformedCallbacksAreRefused)
{
    LogCapture log;
    const iphone::TouchIdentity all[] = {1};
    iphone::OnProcessTouchEvents(nullptr, 3, all, 1);
    const iphone::PlatformTouch touch = Still(1, iphone::kTouchBegan, 1, 1);
    iphone::OnProcessTouchEvents(&touch, 1, nullptr, 2);
    EXPECT_EQ(log.Count(), 2u);
    for (const iphone::Touch& slot : gTouches)
        EXPECT_FALSE(slot.occupied);

    log.Clear();
    // An unknown phase costs only the touch that has it. Fingers 5 and 6 are reported and take no
    // slot, so finger 7 from the same callback lands in slot 0.
    const iphone::PlatformTouch odd[] = {Still(5, -1, 1, 1), Still(6, 5, 1, 1), Still(7, iphone::kTouchBegan, 1, 1)};
    const iphone::TouchIdentity oddAll[] = {5, 6, 7};
    iphone::OnProcessTouchEvents(odd, 3, oddAll, 3);
    EXPECT_EQ(log.CountContaining("unknown phase"), 2);
    Tick();
    std::vector<iPhoneTouch> touches = VisibleTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(gTouches[0].platformTouch, 7u);

    // No touches at all is a valid callback.
    iphone::OnProcessTouchEvents(nullptr, 0, oddAll, 3);
    // Still the two earlier reports: a null array is accepted when its count is 0, and identities
    // 5 and 6 cause no complaint for having no slot.
    EXPECT_EQ(log.Count(), 2u);
}

// Shutdown empties the slots at once, with no tick needed, but leaves the event frame counter
// where it was.
TEST_F(TouchSlots, ShutdownForgetsEveryTouch)
{
    Send({Still(1, iphone::kTouchBegan, 1, 1)}, {1});
    Tick();
    const UInt32 frame = iphone::gEventFrame;
    InputShutdown();
    EXPECT_EQ(iphone::gEventFrame, frame);
    EXPECT_EQ(iphone::GetTouchCount(), 0);
    for (const iphone::Touch& slot : gTouches)
        EXPECT_FALSE(slot.occupied);
}
