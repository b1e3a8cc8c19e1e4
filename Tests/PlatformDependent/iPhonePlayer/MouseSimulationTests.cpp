#include "PlatformDependent/iPhonePlayer/iPhoneMouseSimulation.h"
#include "Tests/PlatformDependent/iPhonePlayer/TouchTestSupport.h"
#include "PlatformDependent/iPhonePlayer/HalvoInputEntryPoints.h"
#include "Runtime/PlayerLoop/LevelLoading.h"

using namespace TouchTest;

namespace
{
bool Sideways()
{
    return false;
}

class MouseSimulation : public TouchInput
{
};

struct ExpectedEvent
{
    int type;
    int button;
    Vector2f position;
};

void ExpectEvents(const std::vector<InputEvent>& events, std::initializer_list<ExpectedEvent> expected)
{
    ASSERT_EQ(events.size(), expected.size());
    size_t i = 0;
    for (const ExpectedEvent& e : expected)
    {
        SCOPED_TRACE(i);
        const InputEvent& event = events[i++];
        EXPECT_EQ(event.type, e.type);
        EXPECT_EQ(event.button, e.button);
        EXPECT_EQ(event.mousePosition, e.position);
        EXPECT_EQ(event.mouseCount, 1);
        EXPECT_EQ(event.mouseFloat, 1.0f);
        EXPECT_EQ(event.modifiers, 0);
    }
}
}

TEST_F(MouseSimulation, OneFingerPressesMovesAndReleasesTheFirstButton)
{
    // Window point (100, 80) is (100, 400) on the upright screen, and the GUI sees (100, 80).
    Send({Still(1, iphone::kTouchBegan, 100, 80)}, {1});
    Tick(0.1f);
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(100, 400));
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector3f(100, 400, 0));
    EXPECT_EQ(m_Input->GetAxis("Fire1"), 1.0f);
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    // The button is already held when the movement is looked at: a drag, then the press.
    ExpectEvents(TakeGUIEvents(), {
        {InputEvent::kMouseDrag, 0, Vector2f(100, 80)},
        {InputEvent::kMouseDown, 0, Vector2f(100, 80)},
    });
    EndFrame();

    Tick(0.1f);
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));
    EXPECT_TRUE(TakeGUIEvents().empty());
    EndFrame();

    Send({Finger(1, iphone::kTouchMoved, 110, 70, 100, 80)}, {1});
    Tick(0.1f);
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector3f(10, 10, 0));
    ExpectEvents(TakeGUIEvents(), {{InputEvent::kMouseDrag, 0, Vector2f(110, 70)}});
    EndFrame();

    // Lifting the last finger: the release at the last mean position, and no movement.
    Send({Still(1, iphone::kTouchEnded, 110, 70)}, {});
    Tick(0.1f);
    EXPECT_FALSE(m_Input->GetButton("Fire1"));
    EXPECT_TRUE(m_Input->GetButtonUp("Fire1"));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(110, 410));
    ExpectEvents(TakeGUIEvents(), {{InputEvent::kMouseUp, 0, Vector2f(110, 70)}});
    EndFrame();

    Tick(0.1f);
    EXPECT_TRUE(TakeGUIEvents().empty());
    EXPECT_FALSE(m_Input->GetButtonUp("Fire1"));
}

TEST_F(MouseSimulation, TwoFingersDragWithTheSecondButton)
{
    Send({Still(1, iphone::kTouchBegan, 100, 100), Still(2, iphone::kTouchBegan, 200, 100)}, {1, 2});
    Tick();
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse1));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse2));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(150, 380));
    ExpectEvents(TakeGUIEvents(), {
        {InputEvent::kMouseDrag, 1, Vector2f(150, 100)},
        {InputEvent::kMouseDown, 0, Vector2f(150, 100)},
        {InputEvent::kMouseDown, 1, Vector2f(150, 100)},
    });
    EndFrame();

    Send({Finger(1, iphone::kTouchMoved, 110, 100, 100, 100), Finger(2, iphone::kTouchMoved, 210, 100, 200, 100)}, {1, 2});
    Tick();
    ExpectEvents(TakeGUIEvents(), {{InputEvent::kMouseDrag, 1, Vector2f(160, 100)}});
    EndFrame();

    // One finger lifts: the second button goes up, and the mean jumps to the remaining finger.
    Send({Still(2, iphone::kTouchEnded, 210, 100)}, {1});
    Tick();
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse0));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse1));
    EXPECT_TRUE(m_Input->GetButtonUp("Fire2"));
    ExpectEvents(TakeGUIEvents(), {
        {InputEvent::kMouseDrag, 0, Vector2f(110, 100)},
        {InputEvent::kMouseUp, 1, Vector2f(110, 100)},
    });
}

// A quick second and third tap in one place are counted on the touch scripts read, but the
// simulated mouse counts every press and release as one click: the GUI never sees a double or
// triple click from touches.
TEST_F(MouseSimulation, QuickTapsAreCountedOnTheTouchButEachPressIsOneClick)
{
    for (int tap = 1; tap <= 3; ++tap)
    {
        SCOPED_TRACE(tap);
        const iphone::TouchIdentity finger = iphone::TouchIdentity(tap);
        Send({Finger(finger, iphone::kTouchBegan, 100, 80, 100, 80, 0.1 * tap, tap)}, {finger});
        Tick();
        const std::vector<iPhoneTouch> touches = VisibleTouches();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].tapCount, tap);
        std::vector<InputEvent> events = TakeGUIEvents();
        ASSERT_FALSE(events.empty());
        ExpectEvents({events.back()}, {{InputEvent::kMouseDown, 0, Vector2f(100, 80)}});
        EndFrame();

        Send({Finger(finger, iphone::kTouchEnded, 100, 80, 100, 80, 0.1 * tap + 0.05, tap)}, {finger});
        Tick();
        ExpectEvents(TakeGUIEvents(), {{InputEvent::kMouseUp, 0, Vector2f(100, 80)}});
        EndFrame();
    }
}

TEST_F(MouseSimulation, ThreeFingersHoldThreeButtonsButTheThirdMakesNoGUIEvent)
{
    Send({Still(1, iphone::kTouchBegan, 10, 10), Still(2, iphone::kTouchBegan, 20, 10), Still(3, iphone::kTouchBegan, 30, 10),
             Still(4, iphone::kTouchBegan, 40, 10)},
        {1, 2, 3, 4});
    Tick();
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse2));
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse0 + 3));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(25, 470));
    EXPECT_EQ(TakeGUIEvents().size(), 3u);
    EndFrame();

    Send({Still(3, iphone::kTouchEnded, 30, 10), Still(4, iphone::kTouchEnded, 40, 10)}, {1, 2});
    Tick();
    // Two fingers left: the third button is released, the first two stay held.
    EXPECT_FALSE(m_Input->GetKey(kKeyMouse2));
    EXPECT_TRUE(m_Input->GetKeyUp(kKeyMouse2));
    EXPECT_TRUE(m_Input->GetKey(kKeyMouse1));
    ExpectEvents(TakeGUIEvents(), {{InputEvent::kMouseDrag, 1, Vector2f(15, 10)}});
}

TEST_F(MouseSimulation, TinyMovementsMakeNoMoveEvent)
{
    static const InputScreenHooks kSidewaysOfDefaultHeight = {&Sideways, GetDefaultInputScreenHooks().height};
    SetInputScreenHooks(&kSidewaysOfDefaultHeight);
    // Sideways the window's y is the screen's x, with no arithmetic in between.
    Send({Still(1, iphone::kTouchBegan, 1, 1)}, {1});
    Tick();
    TakeGUIEvents();
    EndFrame();

    struct Case
    {
        float dx;
        float dy;
        size_t events;
    };
    // Squared lengths of 5e-7 and 4e-6 against the threshold of 1e-6.
    const Case cases[] = {{0.0005f, 0.0005f, 0}, {0.002f, 0.0f, 1}};
    for (const Case& c : cases)
    {
        const Vector2f from = m_Input->GetMousePosition();
        Send({Finger(1, iphone::kTouchMoved, from.y + c.dy, from.x + c.dx, from.y, from.x)}, {1});
        Tick();
        EXPECT_EQ(TakeGUIEvents().size(), c.events) << c.dx;
        EndFrame();
    }
}

TEST_F(MouseSimulation, NothingHappensWithoutAnInputManager)
{
    GetManagerContext().m_Managers[ManagerContext::kInputManager] = nullptr;
    Send({Still(1, iphone::kTouchBegan, 10, 10)}, {1});
    Tick();
    EXPECT_EQ(iphone::gMouseSimulation.previousTouchCount, 0u);
    EXPECT_TRUE(TakeGUIEvents().empty());
    EXPECT_EQ(iphone::GetTouchCount(), 1);
    GetManagerContext().m_Managers[ManagerContext::kInputManager] = m_Input;
}

// A wheel turn becomes the GUI's scroll-wheel event carrying its steps: at a window point the host
// gives, turned into the GUI's upright point, or where the simulated mouse is; none while paused.
TEST_F(MouseSimulation, AWheelTurnQueuesTheScrollWheelEventWhereItIsAimed)
{
    Send({Still(1, iphone::kTouchBegan, 100, 80)}, {1});
    Tick(0.1f);
    TakeGUIEvents();
    HalvoSendScrollWheel(0.0f, 2.0f);
    HalvoSendScrollWheelAt(Vector2f(30, 40), -1.0f, 0.5f);
    SetPlayerPause(true);
    HalvoSendScrollWheel(0.0f, 1.0f);
    SetPlayerPause(false);
    std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kScrollWheel);
    EXPECT_EQ(events[0].mousePosition, Vector2f(100, 80));
    EXPECT_EQ(events[0].delta, Vector2f(0, 2));
    EXPECT_EQ(events[1].type, InputEvent::kScrollWheel);
    EXPECT_EQ(events[1].mousePosition, Vector2f(30, 40));
    EXPECT_EQ(events[1].delta, Vector2f(-1, 0.5f));

    // Sideways the window's axes swap as the touches' do.
    static const InputScreenHooks kSidewaysOfDefaultHeight = {&Sideways, GetDefaultInputScreenHooks().height};
    SetInputScreenHooks(&kSidewaysOfDefaultHeight);
    HalvoSendScrollWheelAt(Vector2f(30, 40), 0.0f, 1.0f);
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mousePosition, Vector2f(40, InputScreenHeight() - 30));
}

// A key's press and release reach the input manager's key states and the GUI as key events with
// the function-key bit where the key-combination texts put it; typed text comes one key-down per
// UTF-16 unit, and what no text control can take (zeros, characters beyond 16 bits, text that is
// not UTF-8) is left out. Nothing reaches the engine while it is paused.
TEST_F(MouseSimulation, KeysAndTypedTextBecomeKeyStatesAndGUIKeyEvents)
{
    Send({Still(1, iphone::kTouchBegan, 100, 80)}, {1});
    Tick(0.1f);
    TakeGUIEvents();
    EndFrame();

    HalvoSendKey(276, kModifierShift, true);
    EXPECT_TRUE(m_Input->GetKey(276));
    EXPECT_TRUE(m_Input->GetKeyDown(276));
    HalvoSendKey(276, kModifierShift, false);
    // Pressed within this frame, it still counts as held until the frame ends.
    EXPECT_TRUE(m_Input->GetKeyUp(276));
    HalvoSendKey(13, kModifierFunctionKey, true);
    HalvoSendText("a\xc3\xa9\xf0\x9f\x98\x80");
    HalvoSendText("\xff");
    SetPlayerPause(true);
    HalvoSendKey(8, 0, true);
    HalvoSendText("x");
    SetPlayerPause(false);
    EXPECT_FALSE(m_Input->GetKey(8));
    EXPECT_EQ(m_Input->GetInputString(), "a\xc3\xa9");

    const struct
    {
        int type, keyCode, character, modifiers;
    } expected[] = {
        {InputEvent::kKeyDown, 276, 0, kModifierShift | kModifierFunctionKey},
        {InputEvent::kKeyUp, 276, 0, kModifierShift | kModifierFunctionKey},
        {InputEvent::kKeyDown, 13, '\n', 0},
        {InputEvent::kKeyDown, 0, 'a', 0},
        {InputEvent::kKeyDown, 0, 0xE9, 0},
    };
    const std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 5u);
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].type, expected[i].type) << i;
        EXPECT_EQ(events[i].secondKeyWord, expected[i].keyCode) << i;
        EXPECT_EQ(events[i].firstKeyWord, expected[i].character) << i;
        EXPECT_EQ(events[i].modifiers, expected[i].modifiers) << i;
        // Where the mouse is, as every GUI event of the host.
        EXPECT_EQ(events[i].mousePosition, Vector2f(100, 80)) << i;
    }
    EndFrame();
    EXPECT_FALSE(m_Input->GetKey(276));
    EXPECT_EQ(m_Input->GetInputString(), "");
}
