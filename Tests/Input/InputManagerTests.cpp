#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct DestroyManager
{
    void operator()(InputManager* input) const { DestroyObject(input); }
};
typedef std::unique_ptr<InputManager, DestroyManager> InputManagerPtr;

InputManagerPtr MakeInputManager()
{
    EnsureEngineClassesRegistered();
    return InputManagerPtr(static_cast<InputManager*>(Object::Produce(ClassID(InputManager))));
}

// One frame: the keys change, the axes update, the frame ends.
void Frame(InputManager& input, float deltaTime)
{
    input.ProcessInput(deltaTime);
}

const InputAxis* FindAxis(const InputManager& input, const std::string& name, int type)
{
    for (const InputAxis& axis : input.GetAxes())
        if (axis.name == name && axis.type == type)
            return &axis;
    return nullptr;
}

struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 0, 3, 0.001f, 3, true, false},
    {"Vertical", 0, "up", "down", "w", "s", 0, 3, 0.001f, 3, true, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000, 0.001f, 1000, false, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000, 0.001f, 1000, false, false},
    {"Fire3", 0, "left cmd", "", "mouse 2", "", 0, 1000, 0.001f, 1000, false, false},
    {"Jump", 0, "space", "", "", "", 0, 1000, 0.001f, 1000, false, false},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0, 0.1f, false, false},
    {"Mouse Y", 1, "", "", "", "", 1, 0, 0, 0.1f, false, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0, 0, 0.1f, false, false},
    {"Window Shake X", 3, "", "", "", "", 0, 0, 0, 0.1f, false, false},
    {"Window Shake Y", 3, "", "", "", "", 1, 0, 0, 0.1f, false, false},
    {"Horizontal", 2, "", "", "", "", 0, 0, 0.19f, 1, false, false},
    {"Vertical", 2, "", "", "", "", 1, 0, 0.19f, 1, false, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000, 0.001f, 1000, false, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000, 0.001f, 1000, false, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000, 0.001f, 1000, false, false},
    {"Jump", 0, "joystick button 3", "", "", "", 0, 1000, 0.001f, 1000, false, false},
};
}

TEST(InputManager, StartsWithTheSeventeenDefaultAxes)
{
    InputManagerPtr input = MakeInputManager();
    const std::vector<InputAxis>& axes = input->GetAxes();
    ASSERT_EQ(axes.size(), sizeof(kDefaultAxes) / sizeof(kDefaultAxes[0]));
    for (size_t i = 0; i < axes.size(); ++i)
    {
        const DefaultAxis& expected = kDefaultAxes[i];
        const InputAxis& axis = axes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(axis.name, expected.name);
        EXPECT_EQ(axis.type, expected.type);
        EXPECT_EQ(KeyToString(axis.positiveButton), expected.positive);
        EXPECT_EQ(KeyToString(axis.negativeButton), expected.negative);
        EXPECT_EQ(KeyToString(axis.altPositiveButton), expected.altPositive);
        EXPECT_EQ(KeyToString(axis.altNegativeButton), expected.altNegative);
        EXPECT_EQ(axis.axis, expected.axis);
        EXPECT_EQ(axis.joyNum, 0);
        EXPECT_FLOAT_EQ(axis.gravity, expected.gravity);
        EXPECT_FLOAT_EQ(axis.dead, expected.dead);
        EXPECT_FLOAT_EQ(axis.sensitivity, expected.sensitivity);
        EXPECT_EQ(axis.snap, expected.snap);
        EXPECT_EQ(axis.invert, expected.invert);
        EXPECT_EQ(axis.descriptiveName, "");
        EXPECT_EQ(axis.value, 0.0f);
        EXPECT_EQ(axis.rawValue, 0.0f);
    }
    EXPECT_FALSE(input->GetShouldQuit());
    EXPECT_EQ(input->GetMousePosition(), Vector2f(0, 0));
    EXPECT_EQ(input->GetInputString(), "");
    for (int code = 0; code < kKeyCount; ++code)
        ASSERT_FALSE(input->GetKey(code)) << code;
}

TEST(InputManager, ResetRestoresTheDefaultsAndIsReachedThroughItsSlot)
{
    InputManagerPtr input = MakeInputManager();
    input->GetAxes().resize(2);
    input->Reset();
    EXPECT_EQ(input->GetAxes().size(), 17u);

    Object*& slot = GetManagerContext().m_Managers[ManagerContext::kInputManager];
    slot = input.get();
    EXPECT_EQ(GetInputManager(), input.get());
    slot = nullptr;
}

TEST(InputManager, KeyStatesRecordPressesAndReleasesWithinTheFrame)
{
    InputManagerPtr input = MakeInputManager();
    const int key = StringToKey("space");
    input->SetKeyState(key, true);
    EXPECT_TRUE(input->GetKey(key));
    EXPECT_TRUE(input->GetKeyDown(key));
    // Pressed and released within one frame: still read as pressed in that frame.
    input->SetKeyState(key, false);
    EXPECT_TRUE(input->GetKey(key));
    EXPECT_TRUE(input->GetKeyUp(key));
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(key));
    EXPECT_FALSE(input->GetKeyDown(key));
    EXPECT_FALSE(input->GetKeyUp(key));

    // Holding an already held key records no new press.
    input->SetKeyState(key, true);
    input->InputEndFrame();
    input->SetKeyState(key, true);
    EXPECT_TRUE(input->GetKey(key));
    EXPECT_FALSE(input->GetKeyDown(key));
    // Releasing a key that is not held records no release.
    const int other = StringToKey("a");
    input->SetKeyState(other, false);
    EXPECT_FALSE(input->GetKeyUp(other));

    // Codes outside the table are no key.
    for (int code : {-1, int(kKeyCount), 1 << 20})
    {
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code));
        EXPECT_FALSE(input->GetKeyDown(code));
    }
}

TEST(InputManager, EndOfFrameAndResetClearWhatTheyShould)
{
    InputManagerPtr input = MakeInputManager();
    const int key = StringToKey("left ctrl");
    input->SetKeyState(key, true);
    input->SetMouseDelta(Vector3f(1, 2, 3));
    input->SetMousePosition(Vector2f(5, 6));
    input->SetInputString("ab");
    input->InputEndFrame();
    EXPECT_TRUE(input->GetKey(key));
    EXPECT_EQ(input->GetMouseDelta(), Vector3f(0, 0, 0));
    EXPECT_EQ(input->GetMousePosition(), Vector2f(5, 6));
    EXPECT_EQ(input->GetInputString(), "");

    input->SetJoystickPosition(0, 1, 0.5f);
    input->SetMouseDelta(Vector3f(1, 2, 3));
    Frame(*input, 0.1f);
    EXPECT_NE(input->GetAxis("Fire1"), 0.0f);
    // Consistency checking resets the axes; the mouse position survives.
    input->CheckConsistency();
    EXPECT_FALSE(input->GetKey(key));
    EXPECT_EQ(input->GetJoystickPosition(0, 1), 0.0f);
    EXPECT_EQ(input->GetMouseDelta(), Vector3f(0, 0, 0));
    EXPECT_EQ(input->GetMousePosition(), Vector2f(5, 6));
    for (const InputAxis& axis : input->GetAxes())
    {
        EXPECT_EQ(axis.value, 0.0f) << axis.name;
        EXPECT_EQ(axis.rawValue, 0.0f) << axis.name;
    }
}

TEST(InputManager, KeyAxisMovesWithSensitivitySnapsAndFallsBackWithGravity)
{
    InputManagerPtr input = MakeInputManager();
    const int right = StringToKey("right");
    const int left = StringToKey("left");
    const InputAxis* horizontal = FindAxis(*input, "Horizontal", InputAxis::kKeyOrButton);

    input->SetKeyState(right, true);
    Frame(*input, 0.1f);
    EXPECT_NEAR(input->GetAxis("Horizontal"), 0.3f, 1e-6f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 1.0f);

    // The opposite key alone snaps straight back to 0.
    input->SetKeyState(right, false);
    input->SetKeyState(left, true);
    input->InputEndFrame();
    Frame(*input, 0.1f);
    EXPECT_EQ(horizontal->value, 0.0f);
    EXPECT_EQ(horizontal->rawValue, -1.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), -1.0f);

    // Both held: the value stays.
    Frame(*input, 0.1f);
    EXPECT_NEAR(horizontal->value, -0.3f, 1e-6f);
    input->SetKeyState(right, true);
    Frame(*input, 0.1f);
    EXPECT_NEAR(horizontal->value, -0.3f, 1e-6f);
    EXPECT_EQ(horizontal->rawValue, 0.0f);

    // Neither: gravity pulls towards 0 and stops there.
    input->SetKeyState(right, false);
    input->SetKeyState(left, false);
    input->InputEndFrame();
    Frame(*input, 0.05f);
    EXPECT_NEAR(horizontal->value, -0.15f, 1e-6f);
    Frame(*input, 1.0f);
    EXPECT_EQ(horizontal->value, 0.0f);

    // Held long enough the value stops at 1; released it decays.
    input->SetKeyState(right, true);
    for (int i = 0; i < 10; ++i)
        Frame(*input, 0.1f);
    EXPECT_EQ(horizontal->value, 1.0f);
    input->SetKeyState(right, false);
    input->InputEndFrame();
    Frame(*input, 0.05f);
    EXPECT_NEAR(horizontal->value, 0.85f, 1e-6f);
}

TEST(InputManager, AxisStepTable)
{
    struct Case
    {
        const char* what;
        float start;
        bool positive;
        bool negative;
        bool snap;
        bool invert;
        float gravity;
        float sensitivity;
        float deltaTime;
        float value;
        float rawValue;
    };
    const Case cases[] = {
        {"positive from rest", 0, true, false, true, false, 3, 3, 0.1f, 0.3f, 1},
        {"negative from rest", 0, false, true, true, false, 3, 3, 0.1f, -0.3f, -1},
        {"positive against a negative value without snap adds gravity", -0.5f, true, false, false, false, 2, 1, 0.1f, -0.2f, 1},
        {"negative against a positive value without snap adds gravity", 0.5f, false, true, false, false, 2, 1, 0.1f, 0.2f, -1},
        {"positive with snap from below 0", -0.5f, true, false, true, false, 3, 3, 0.1f, 0, 1},
        {"clamped at 1", 0.95f, true, false, true, false, 3, 3, 0.1f, 1, 1},
        {"clamped at -1", -0.95f, false, true, true, false, 3, 3, 0.1f, -1, -1},
        {"gravity stops at 0 from above", 0.1f, false, false, true, false, 3, 3, 0.1f, 0, 0},
        {"gravity stops at 0 from below", -0.1f, false, false, true, false, 3, 3, 0.1f, 0, 0},
        {"no gravity keeps the value", 0.4f, false, false, true, false, 0, 3, 0.1f, 0.4f, 0},
        {"both keys keep the value", 0.4f, true, true, true, false, 3, 3, 0.1f, 0.4f, 0},
        // The stored value of an inverted axis is in its own sense: -0.3 is +0.3 before the step.
        {"inverted positive", -0.3f, true, false, true, true, 3, 3, 0.1f, -0.6f, -1},
        {"inverted with gravity", 0.3f, false, false, true, true, 3, 3, 0.05f, 0.15f, 0},
    };
    InputManagerPtr input = MakeInputManager();
    const int positive = StringToKey("p");
    const int negative = StringToKey("n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputAxis axis("test");
        axis.MakeAnalogKey(positive, negative, 0, 0);
        axis.snap = c.snap;
        axis.invert = c.invert;
        axis.gravity = c.gravity;
        axis.sensitivity = c.sensitivity;
        axis.value = c.start;
        input->ResetInputAxes();
        input->SetKeyState(positive, c.positive);
        input->SetKeyState(negative, c.negative);
        axis.Update(*input, c.deltaTime);
        EXPECT_NEAR(axis.value, c.value, 1e-6f);
        EXPECT_EQ(axis.rawValue, c.rawValue);
    }
}

TEST(InputManager, FireButtonFollowsTheFirstMouseButton)
{
    InputManagerPtr input = MakeInputManager();
    input->SetKeyState(kKeyMouse0, true);
    Frame(*input, 0.1f);
    EXPECT_EQ(input->GetAxis("Fire1"), 1.0f);
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    EXPECT_FALSE(input->GetButtonUp("Fire1"));
    EXPECT_FALSE(input->GetButton("Fire2"));
    input->InputEndFrame();

    input->SetKeyState(kKeyMouse0, true);
    Frame(*input, 0.1f);
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_FALSE(input->GetButtonDown("Fire1"));
    input->InputEndFrame();

    input->SetKeyState(kKeyMouse0, false);
    Frame(*input, 0.0005f);
    EXPECT_FALSE(input->GetButton("Fire1"));
    EXPECT_TRUE(input->GetButtonUp("Fire1"));
    EXPECT_NEAR(input->GetAxis("Fire1"), 0.5f, 1e-5f);
    EXPECT_FALSE(input->GetButton("No such axis"));
    EXPECT_EQ(input->GetAxis("No such axis"), 0.0f);
}

TEST(InputManager, ButtonQueriesLookAtTheRightAxisKinds)
{
    InputManagerPtr input = MakeInputManager();
    // A mouse axis carrying a key answers GetButton but not GetButtonDown.
    InputAxis mouseWithKey("Look");
    mouseWithKey.MakeMouse(0);
    mouseWithKey.positiveButton = StringToKey("q");
    input->GetAxes().push_back(mouseWithKey);
    input->SetKeyState(StringToKey("q"), true);
    EXPECT_TRUE(input->GetButton("Look"));
    EXPECT_FALSE(input->GetButtonDown("Look"));
    // Negative keys count for buttons too.
    input->SetKeyState(StringToKey("left"), true);
    EXPECT_TRUE(input->GetButton("Horizontal"));
    EXPECT_TRUE(input->GetButtonDown("Horizontal"));
}

TEST(InputManager, MouseAndWindowAxesScaleTheirMovement)
{
    InputManagerPtr input = MakeInputManager();
    input->SetMouseDelta(Vector3f(10, -20, 3));
    Frame(*input, 0.1f);
    EXPECT_NEAR(input->GetAxis("Mouse X"), 1.0f, 1e-6f);
    EXPECT_NEAR(input->GetAxis("Mouse Y"), -2.0f, 1e-6f);
    EXPECT_NEAR(input->GetAxis("Mouse ScrollWheel"), 0.3f, 1e-6f);
    // Non-key axes report their value as the raw reading.
    EXPECT_NEAR(input->GetAxisRaw("Mouse X"), 1.0f, 1e-6f);
    EXPECT_EQ(FindAxis(*input, "Mouse X", InputAxis::kMouseMovement)->rawValue, 10.0f);
    EXPECT_EQ(input->GetAxis("Window Shake X"), 0.0f);
    EXPECT_EQ(input->GetAxis("Window Shake Y"), 0.0f);
}

TEST(InputManager, JoystickAxesApplyTheDeadZoneAndInvert)
{
    InputManagerPtr input = MakeInputManager();
    Frame(*input, 0.1f);
    EXPECT_EQ(input->GetAxis("Vertical"), 0.0f);

    input->SetJoystickPosition(0, 1, 0.5f);
    Frame(*input, 0.1f);
    const float expected = -(0.5f - 0.19f) / 0.81f;
    EXPECT_NEAR(input->GetAxis("Vertical"), expected, 1e-6f);
    EXPECT_NEAR(FindAxis(*input, "Vertical", InputAxis::kJoystickAxis)->rawValue, -0.5f, 1e-6f);

    struct Case
    {
        float position;
        float dead;
        float value;
    };
    const Case cases[] = {
        {2.0f, 0.19f, 1.0f},
        {-2.0f, 0.19f, -1.0f},
        {0.1f, 0.19f, 0.0f},
        {-0.1f, 0.19f, 0.0f},
        {-0.5f, 0.19f, -(0.5f - 0.19f) / 0.81f},
        {1.0f, 0.0f, 1.0f},
        // A dead zone as wide as the whole range leaves the stick's ends, not 0 / 0.
        {1.0f, 1.0f, 1.0f},
        {-1.0f, 1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        InputAxis axis("stick");
        axis.MakeJoystick(3);
        axis.joyNum = 2;
        axis.dead = c.dead;
        input->SetJoystickPosition(2, 3, c.position);
        axis.Update(*input, 0.1f);
        EXPECT_NEAR(axis.value, c.value, 1e-6f) << c.position << " " << c.dead;
    }

    // Positions outside the table read 0 and cannot be written.
    for (int joystick : {-1, 10})
        for (int axis : {-1, 0, 20})
        {
            input->SetJoystickPosition(joystick, axis, 1.0f);
            EXPECT_EQ(input->GetJoystickPosition(joystick, axis), 0.0f);
        }
    input->SetJoystickPosition(9, 20, 1.0f);
    EXPECT_EQ(input->GetJoystickPosition(9, 20), 0.0f);
    input->SetJoystickPosition(9, 19, 1.0f);
    EXPECT_EQ(input->GetJoystickPosition(9, 19), 1.0f);
}

TEST(InputManager, GetAxisPicksTheLargestMagnitudeAndTheEarlierOnTies)
{
    InputManagerPtr input = MakeInputManager();
    std::vector<InputAxis>& axes = input->GetAxes();
    axes.clear();
    axes.push_back(InputAxis("Steer"));
    axes.push_back(InputAxis("Steer"));
    axes.push_back(InputAxis("Other"));
    axes[0].value = 0.25f;
    axes[1].value = -0.5f;
    axes[2].value = 1.0f;
    EXPECT_EQ(input->GetAxis("Steer"), -0.5f);
    axes[1].value = -0.25f;
    EXPECT_EQ(input->GetAxis("Steer"), 0.25f);
    // Key axes answer the raw value, the others their value.
    axes[0].rawValue = -1.0f;
    axes[1].type = InputAxis::kMouseMovement;
    axes[1].rawValue = 7.0f;
    EXPECT_EQ(input->GetAxisRaw("Steer"), -1.0f);
    EXPECT_EQ(input->GetAxisRaw("Missing"), 0.0f);
}

TEST(InputManager, TwoHorizontalAxesAnswerWithTheStrongerOne)
{
    InputManagerPtr input = MakeInputManager();
    input->SetKeyState(StringToKey("d"), true);
    Frame(*input, 0.1f);
    EXPECT_NEAR(input->GetAxis("Horizontal"), 0.3f, 1e-6f);
    input->SetJoystickPosition(0, 0, -0.9f);
    Frame(*input, 0.1f);
    EXPECT_NEAR(input->GetAxis("Horizontal"), -(0.9f - 0.19f) / 0.81f, 1e-6f);
}
