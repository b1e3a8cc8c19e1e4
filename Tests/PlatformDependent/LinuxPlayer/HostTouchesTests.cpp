/*
 * Checks how a host's finger reports (begin, move, end, cancel) become the touches the engine
 * receives, and what scripts finally read from them. The fixture's tests point HostTouches at
 * recording functions that append to one shared list, so they can examine which entry point was
 * called, with which touch and with which set of fingers. The engine tests leave the send
 * functions alone and run InputInit, reports, InputProcess and InputShutdown in that order,
 * reading the result back through GetTouch. Multi-touch and the screen hooks are process-wide
 * settings, so the code here puts them back after changing them.
 */
#include "PlatformDependent/LinuxPlayer/HostTouches.h"
#include "PlatformDependent/iPhonePlayer/iPhoneMouseSimulation.h"
#include "Runtime/Input/InputScreen.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// One changed touch as it was sent. The finger list is copied out of the caller's array, so later
// reports cannot alter what an earlier record holds.
struct SentTouch
{
    char entryPoint;
    iphone::PlatformTouch touch;
    std::vector<iphone::TouchIdentity> all;
};

// Global because the send functions are plain function pointers and have no fixture to write to;
// SetUp empties it for each test.
std::vector<SentTouch> gSent;

// The template argument gives each entry point a function of its own, so a record tells which one
// was called.
template <char EntryPoint>
void Record(const iphone::PlatformTouch* touches, size_t touchCount, const iphone::TouchIdentity* allTouches, size_t allTouchCount)
{
    // A call with several changed touches adds one record per touch, each with the same finger
    // list. The list's size therefore counts changed touches, not calls.
    for (size_t i = 0; i < touchCount; ++i)
        gSent.push_back(SentTouch{EntryPoint, touches[i], std::vector<iphone::TouchIdentity>(allTouches, allTouches + allTouchCount)});
}

class HostTouchesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gSent.clear();
        // The order matters: began, moved, ended, cancelled. With two of them swapped, the
        // entryPoint comparisons below would fail.
        m_Touches.SetSendFunctions(&Record<'b'>, &Record<'m'>, &Record<'e'>, &Record<'c'>);
        iphone::SetMultiTouchEnabled(true);
    }
    // Runs even after a failed ASSERT, so a test that turned multi-touch off cannot leave it off
    // for the next one.
    void TearDown() override { iphone::SetMultiTouchEnabled(true); }

    HostTouches m_Touches;
    const HostTouches::FingerKey kMouse = {-1, 0};
    // This key and kSecond share the 5 and differ in the second number alone, so a lookup by the
    // first number would mix the two fingers up.
    const HostTouches::FingerKey kFirst = {5, 1};
    const HostTouches::FingerKey kSecond = {5, 2};
};

TEST_F(HostTouchesTest, SendsTheChangedFingerWithEveryFingerOfTheEvent)
{
    m_Touches.Begin(kFirst, Vector2f(10, 20), 1.0);
    m_Touches.Begin(kSecond, Vector2f(100, 200), 1.1);
    m_Touches.Move(kFirst, Vector2f(15, 25), 1.2);
    m_Touches.End(kFirst, Vector2f(16, 26), 1.3);
    m_Touches.Cancel(kSecond, 1.4);
    EXPECT_EQ(m_Touches.GetDownCount(), 0u);

    // Must stop the test on a mismatch: the loop below runs to gSent.size() and would read past
    // the five expected rows if more were sent.
    ASSERT_EQ(gSent.size(), 5u);
    // The identity values are not fixed by the test; they need only differ between the fingers and
    // stay the same through each finger's life.
    const iphone::TouchIdentity first = gSent[0].touch.identity;
    const iphone::TouchIdentity second = gSent[1].touch.identity;
    EXPECT_NE(first, second);
    // A begin has its own location as the previous one; later reports carry the location sent
    // before. The first finger moves from (10, 20) to (15, 25), so its end at (16, 26) has (15,
    // 25) as previous. Cancel takes no location, so the second finger stays at (100, 200) in both
    // fields, and by then the first is gone from the list.
    const struct
    {
        char entryPoint;
        iphone::TouchIdentity identity;
        SInt32 phase;
        Vector2f location;
        Vector2f previous;
        double timestamp;
        std::vector<iphone::TouchIdentity> all;
    } expected[] = {
        {'b', first, iphone::kTouchBegan, Vector2f(10, 20), Vector2f(10, 20), 1.0, {first}},
        {'b', second, iphone::kTouchBegan, Vector2f(100, 200), Vector2f(100, 200), 1.1, {first, second}},
        {'m', first, iphone::kTouchMoved, Vector2f(15, 25), Vector2f(10, 20), 1.2, {first, second}},
        // A lifting finger is still among the event's touches, or the engine would call it stale.
        {'e', first, iphone::kTouchEnded, Vector2f(16, 26), Vector2f(15, 25), 1.3, {first, second}},
        {'c', second, iphone::kTouchCancelled, Vector2f(100, 200), Vector2f(100, 200), 1.4, {second}},
    };
    for (size_t i = 0; i < gSent.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(gSent[i].entryPoint, expected[i].entryPoint);
        EXPECT_EQ(gSent[i].touch.identity, expected[i].identity);
        EXPECT_EQ(gSent[i].touch.phase, expected[i].phase);
        EXPECT_EQ(gSent[i].touch.location, expected[i].location);
        EXPECT_EQ(gSent[i].touch.previousLocation, expected[i].previous);
        EXPECT_EQ(gSent[i].touch.timestamp, expected[i].timestamp);
        EXPECT_EQ(gSent[i].all, expected[i].all);
    }
}

TEST_F(HostTouchesTest, DropsReportsOfFingersItDoesNotKnow)
{
    m_Touches.Move(kFirst, Vector2f(1, 1), 1.0);
    m_Touches.End(kFirst, Vector2f(1, 1), 1.0);
    m_Touches.End(kFirst, 1.0);
    m_Touches.Cancel(kFirst, 1.0);
    EXPECT_TRUE(gSent.empty());

    // A second begin of a finger that is down changes nothing.
    m_Touches.Begin(kFirst, Vector2f(1, 1), 1.0);
    // The repeated begin must send nothing, so the count stays at 1.
    m_Touches.Begin(kFirst, Vector2f(9, 9), 1.1);
    EXPECT_EQ(gSent.size(), 1u);
    EXPECT_TRUE(m_Touches.IsDown(kFirst));
}

TEST_F(HostTouchesTest, EndWithoutAPlaceLiftsTheFingerWhereItWas)
{
    m_Touches.Begin(kFirst, Vector2f(1, 2), 1.0);
    m_Touches.Move(kFirst, Vector2f(3, 4), 1.1);
    m_Touches.End(kFirst, 1.2);
    ASSERT_EQ(gSent.size(), 3u);
    EXPECT_EQ(gSent[2].touch.phase, iphone::kTouchEnded);
    EXPECT_EQ(gSent[2].touch.location, Vector2f(3, 4));
    // Location and previous location are equal, so the lift adds no movement of its own.
    EXPECT_EQ(gSent[2].touch.previousLocation, Vector2f(3, 4));
}

TEST_F(HostTouchesTest, CountsQuickTapsInOnePlace)
{
    // Half of each limit keeps a tap within it. The third tap is half the distance off in both x
    // and y from the second, about 0.71 of the limit.
    const double kQuick = HostTouches::kMultiTapSeconds / 2;
    const float kNear = HostTouches::kMultiTapDistance / 2;
    const struct
    {
        double downAfterLastLift;
        Vector2f place;
        bool cancel;
        SInt32 expected;
    } taps[] = {
        {10.0, Vector2f(50, 50), false, 1},
        {kQuick, Vector2f(50 + kNear, 50), false, 2},
        {kQuick, Vector2f(50, 50 + kNear), false, 3},
        // Too slow, too far: the count starts again.
        {HostTouches::kMultiTapSeconds * 2, Vector2f(50, 50), false, 1},
        {kQuick, Vector2f(50 + HostTouches::kMultiTapDistance * 2, 50), false, 1},
        // A cancelled touch is no tap: the one after it continues from the last lift.
        {kQuick, Vector2f(100, 50), true, 2},
        {kQuick / 4, Vector2f(100, 50), false, 2},
    };
    double time = 0.0;
    for (size_t i = 0; i < sizeof(taps) / sizeof(taps[0]); ++i)
    {
        SCOPED_TRACE(i);
        // A cancelled row leaves time at its begin, so the last row starts 1.25 × kQuick after the
        // last real lift, which is 0.625 of kMultiTapSeconds and still counts as quick.
        time += taps[i].downAfterLastLift;
        gSent.clear();
        m_Touches.Begin(kMouse, taps[i].place, time);
        if (taps[i].cancel)
            m_Touches.Cancel(kMouse, time + 0.01);
        else
        {
            // The next tap's time counts from this lift.
            time += 0.01;
            m_Touches.End(kMouse, taps[i].place, time);
        }
        ASSERT_EQ(gSent.size(), 2u);
        // The count is settled at the begin, and the end or cancel repeats it.
        EXPECT_EQ(gSent[0].touch.tapCount, taps[i].expected);
        EXPECT_EQ(gSent[1].touch.tapCount, taps[i].expected);
    }
}

TEST_F(HostTouchesTest, LetsOnlyTheFirstFingerThroughWithMultiTouchOff)
{
    iphone::SetMultiTouchEnabled(false);
    m_Touches.Begin(kFirst, Vector2f(1, 1), 1.0);
    m_Touches.Begin(kSecond, Vector2f(2, 2), 1.0);
    m_Touches.Move(kSecond, Vector2f(3, 3), 1.1);
    m_Touches.End(kSecond, Vector2f(3, 3), 1.2);
    EXPECT_FALSE(m_Touches.IsDown(kSecond));
    // The one record is the first finger's begin; the second finger's begin, move and end were all
    // dropped.
    ASSERT_EQ(gSent.size(), 1u);

    // Once the first finger is up, another may come down.
    m_Touches.End(kFirst, Vector2f(1, 1), 1.3);
    m_Touches.Begin(kSecond, Vector2f(2, 2), 1.4);
    EXPECT_TRUE(m_Touches.IsDown(kSecond));
    // The earlier begin, the first finger's end and the second finger's new begin make three.
    EXPECT_EQ(gSent.size(), 3u);
}

// Every report carries all fingers down, so their number is bounded: a finger beyond the bound
// is held back like one the host does not know, and one lifted makes room again.
TEST_F(HostTouchesTest, HoldsBackFingersBeyondItsBound)
{
    const size_t bound = HostTouches::kMaxFingersDown;
    // Runs bound + 1 times, so the finger numbered bound is the one too many.
    for (size_t i = 0; i <= bound; ++i)
        m_Touches.Begin({7, int64_t(i)}, Vector2f(1, 1), 1.0);
    EXPECT_EQ(m_Touches.GetDownCount(), bound);
    EXPECT_EQ(gSent.size(), bound);
    EXPECT_EQ(gSent.back().all.size(), bound);
    EXPECT_FALSE(m_Touches.IsDown({7, int64_t(bound)}));
    m_Touches.Move({7, int64_t(bound)}, Vector2f(2, 2), 1.1);
    EXPECT_EQ(gSent.size(), bound);

    m_Touches.End({7, 0}, 1.2);
    m_Touches.Begin({7, int64_t(bound)}, Vector2f(1, 1), 1.3);
    EXPECT_TRUE(m_Touches.IsDown({7, int64_t(bound)}));
    EXPECT_EQ(m_Touches.GetDownCount(), bound);
}

TEST_F(HostTouchesTest, CancelAllLiftsEveryFinger)
{
    m_Touches.Begin(kFirst, Vector2f(1, 1), 1.0);
    m_Touches.Begin(kSecond, Vector2f(2, 2), 1.0);
    m_Touches.CancelAll(2.0);
    EXPECT_EQ(m_Touches.GetDownCount(), 0u);
    // Two begins and two cancels.
    ASSERT_EQ(gSent.size(), 4u);
    EXPECT_EQ(gSent[2].touch.phase, iphone::kTouchCancelled);
    EXPECT_EQ(gSent[3].touch.phase, iphone::kTouchCancelled);
}

// The host's reports through the real entry points, as scripts then see them.
TEST(HostTouchesEngineTest, ScriptsSeeTheFingersTheHostReports)
{
    LogCapture log;
    InputInit();
    // No send functions are set here, so the reports go to the engine itself.
    HostTouches touches;
    const HostTouches::FingerKey finger = {0, 0};

    touches.Begin(finger, Vector2f(160, 100), 0.5);
    InputProcess();
    ASSERT_EQ(iphone::GetTouchCount(), 1);
    iPhoneTouch seen;
    ASSERT_TRUE(iphone::GetTouch(0, seen));
    EXPECT_EQ(seen.phase, iphone::kTouchBegan);
    EXPECT_EQ(seen.fingerId, 0);
    // Upright, the engine's screen has its origin at the bottom left.
    EXPECT_EQ(seen.position, Vector2f(160, 380));
    EXPECT_EQ(seen.tapCount, 1);

    touches.Move(finger, Vector2f(170, 90), 0.6);
    InputProcess();
    ASSERT_TRUE(iphone::GetTouch(0, seen));
    EXPECT_EQ(seen.phase, iphone::kTouchMoved);
    // Going from y 100 to 90 on the host is 10 up on the engine's screen, so both deltas are
    // positive.
    EXPECT_EQ(seen.deltaPosition, Vector2f(10, 10));

    // A frame processed without a new report turns the moved touch stationary.
    InputProcess();
    ASSERT_TRUE(iphone::GetTouch(0, seen));
    EXPECT_EQ(seen.phase, iphone::kTouchStationary);

    touches.End(finger, 0.7);
    InputProcess();
    ASSERT_TRUE(iphone::GetTouch(0, seen));
    EXPECT_EQ(seen.phase, iphone::kTouchEnded);
    // The ended touch is visible for one processed frame and is gone after the next.
    InputProcess();
    EXPECT_EQ(iphone::GetTouchCount(), 0);
    // Every report matched the host's set of fingers.
    EXPECT_FALSE(log.Contains("Stale touch detected!"));
    InputShutdown();
}
}

namespace
{
bool Sideways()
{
    return false;
}
// The height the sideways rows below are flipped against: window y 20 becomes 320 - 20 = 300.
float SidewaysHeight()
{
    return 320.0f;
}

// Whichever way the window stands, scripts see the point under the pointer, origin bottom left.
TEST(HostTouchesEngineTest, APointOfTheTurnedWindowReachesScriptsAsThatScreenPoint)
{
    // The upright rows flip against 480 instead, so window y 20 becomes 460 and the bottom edge
    // becomes 0.
    const struct
    {
        bool vertical;
        Vector2f window;
        Vector2f screen;
    } cases[] = {
        {true, Vector2f(10, 20), Vector2f(10, 460)},
        {true, Vector2f(320, 480), Vector2f(320, 0)},
        {false, Vector2f(10, 20), Vector2f(10, 300)},
        {false, Vector2f(480, 0), Vector2f(480, 320)},
        {false, Vector2f(0, 320), Vector2f(0, 0)},
    };
    for (const auto& c : cases)
    {
        // Static, so the pointer handed over stays valid beyond this pass of the loop.
        static const InputScreenHooks kSideways = {&Sideways, &SidewaysHeight};
        SetInputScreenHooks(c.vertical ? nullptr : &kSideways);
        InputInit();
        HostTouches touches;
        // HostTouches takes upright locations, so the window point is converted first, as a host
        // with a turned window has to do.
        touches.Begin(HostTouches::FingerKey{0, 0}, WindowToUprightLocation(c.window, c.vertical), 1.0);
        InputProcess();
        iPhoneTouch seen;
        ASSERT_TRUE(iphone::GetTouch(0, seen));
        EXPECT_EQ(seen.position, c.screen) << c.window.x << ", " << c.window.y << (c.vertical ? " upright" : " sideways");
        InputShutdown();
    }
    // Puts the default screen back for tests that run later in the same process.
    SetInputScreenHooks(nullptr);
}
}
