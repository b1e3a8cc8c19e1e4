/*
 * Checks the InputEvent record and how it is filled from the mouse. The layout test fixes the
 * offsets, and the next ones cover resetting and copying, where the command name is the one field
 * held through a pointer. CaptureEventMousePosition is then run against an InputManager placed in
 * the manager context, with different screen hooks, and once with that slot empty. Both the slot
 * and the hooks are shared state, so the tests that change them have to put them back or clear
 * them.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScreen.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

// Managed code keeps a copy of the record and reads it at these offsets.
TEST(InputEvent, LayoutMatchesTheManagedCopy)
{
    struct Offset
    {
        const char* field;
        size_t offset;
        size_t expected;
    };
    const Offset offsets[] = {
        {"type", offsetof(InputEvent, type), 0},
        {"mousePosition", offsetof(InputEvent, mousePosition), 4},
        {"delta", offsetof(InputEvent, delta), 12},
        {"firstFloatGroup", offsetof(InputEvent, firstFloatGroup), 20},
        {"secondFloatGroup", offsetof(InputEvent, secondFloatGroup), 44},
        {"button", offsetof(InputEvent, button), 68},
        {"modifiers", offsetof(InputEvent, modifiers), 72},
        {"mouseFloat", offsetof(InputEvent, mouseFloat), 76},
        {"mouseCount", offsetof(InputEvent, mouseCount), 80},
        {"reserved", offsetof(InputEvent, reserved), 84},
        {"firstKeyWord", offsetof(InputEvent, firstKeyWord), 88},
        {"secondKeyWord", offsetof(InputEvent, secondKeyWord), 90},
        {"commandName", offsetof(InputEvent, commandName), 96},
    };
    for (const Offset& o : offsets)
        EXPECT_EQ(o.offset, o.expected) << o.field;
    // The second key word ends at byte 92, and four bytes of padding align the 8-byte pointer at
    // 96, which gives 104. These numbers therefore hold only where pointers take 8 bytes.
    EXPECT_EQ(sizeof(InputEvent), 104u);
    EXPECT_EQ(sizeof(InputEvent::commandName), 8u);
}

TEST(InputEvent, InitClearsAllButTheFloatGroups)
{
    InputEvent event;
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    EXPECT_EQ(event.commandName, nullptr);
    EXPECT_EQ(event.firstFloatGroup[5], 0.0f);

    event.type = InputEvent::kMouseDrag;
    event.mousePosition = Vector2f(1, 2);
    event.delta = Vector2f(3, 4);
    event.button = 1;
    event.modifiers = 5;
    event.mouseFloat = 1.0f;
    event.mouseCount = 2;
    event.reserved = 9;
    event.firstKeyWord = 7;
    event.secondKeyWord = 8;
    // Init leaves both float groups as they were, so code that reuses an event has to write them
    // itself; the values set here must still be there afterwards.
    event.firstFloatGroup[2] = 6.0f;
    event.secondFloatGroup[5] = 1.0f;
    event.SetCommandName("Copy");
    event.Init();
    // The plain number pins the stored value, so renumbering the enum would show up here.
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.mousePosition, Vector2f(0, 0));
    EXPECT_EQ(event.delta, Vector2f(0, 0));
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.mouseFloat, 0.0f);
    EXPECT_EQ(event.mouseCount, 0);
    EXPECT_EQ(event.reserved, 0);
    EXPECT_EQ(event.firstKeyWord, 0);
    EXPECT_EQ(event.secondKeyWord, 0);
    EXPECT_EQ(event.commandName, nullptr);
    EXPECT_EQ(event.firstFloatGroup[2], 6.0f);
    EXPECT_EQ(event.secondFloatGroup[5], 1.0f);

    event.SetCommandName("Paste");
    event.button = 1;
    event.EmptyRepaintEvent();
    EXPECT_EQ(event.type, InputEvent::kRepaint);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.commandName, nullptr);
}

TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent source;
    source.type = InputEvent::kKeyDown;
    source.firstKeyWord = 13;
    source.secondFloatGroup[1] = 2.5f;
    source.SetCommandName("SelectAll");

    InputEvent copy(source);
    ASSERT_NE(copy.commandName, nullptr);
    // Equal text at different addresses shows that the name was duplicated, so changing or
    // releasing one event's name cannot affect the other's.
    EXPECT_NE(copy.commandName, source.commandName);
    EXPECT_STREQ(copy.commandName, "SelectAll");
    EXPECT_EQ(copy.type, InputEvent::kKeyDown);
    EXPECT_EQ(copy.firstKeyWord, 13);
    EXPECT_EQ(copy.secondFloatGroup[1], 2.5f);

    InputEvent assigned;
    assigned.SetCommandName("Old");
    assigned = source;
    EXPECT_STREQ(assigned.commandName, "SelectAll");
    EXPECT_NE(assigned.commandName, source.commandName);
    // Compares the 92 bytes from type to the end of secondKeyWord, which have no gaps between
    // fields. The padding after them may hold anything and the name pointers must differ, so both
    // stay out of the comparison.
    EXPECT_EQ(std::memcmp(&assigned, &source, offsetof(InputEvent, secondKeyWord) + 2), 0);

    // Without a name the copy has none.
    InputEvent unnamed;
    assigned = unnamed;
    EXPECT_EQ(assigned.commandName, nullptr);
    InputEvent unnamedCopy(unnamed);
    EXPECT_EQ(unnamedCopy.commandName, nullptr);

    // Assigning an event to itself keeps its name.
    InputEvent& same = copy;
    // An assignment that released the old name before copying would read freed memory here, as
    // source and target share one pointer.
    copy = same;
    EXPECT_STREQ(copy.commandName, "SelectAll");
}

namespace
{
// False is the answer that goes with a sideways screen: together with the default height hook it
// leads to a height of 320.
bool Sideways()
{
    return false;
}

float SidewaysHeight()
{
    return 320.0f;
}

// Puts a fresh InputManager into the context slot, where CaptureEventMousePosition finds it, so
// each test can set the mouse position directly.
class CapturedMouse : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes have to be registered before Object::Produce can create one by its class ID.
        EnsureEngineClassesRegistered();
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = m_Input;
    }
    void TearDown() override
    {
        // Hooks left in place would reach later tests, such as the one that expects the upright
        // height of 480.
        SetInputScreenHooks(nullptr);
        DestroyObject(m_Input);
    }
    InputManager* m_Input = nullptr;
};
}

TEST_F(CapturedMouse, TurnsTheMousePositionIntoGUIPoints)
{
    m_Input->SetMousePosition(Vector2f(100, 400));
    m_Input->SetMouseDelta(Vector3f(5, 5, 0));
    InputEvent event;
    // The name and button are leftovers that the capture has to clear, which shows that it resets
    // the event before filling it.
    event.SetCommandName("Stale");
    event.button = 3;
    CaptureEventMousePosition(event);
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    // The manager counts y from the bottom and the GUI from the top, so y becomes 480 - 400 = 80.
    EXPECT_EQ(event.mousePosition, Vector2f(100, 80));
    // The delta of (5, 5) given to the manager is not carried into the event.
    EXPECT_EQ(event.delta, Vector2f(0, 0));
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.mouseFloat, 1.0f);
    EXPECT_EQ(event.mouseCount, 1);
    EXPECT_EQ(event.reserved, 0);
    EXPECT_EQ(event.commandName, nullptr);
    const float group[6] = {0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(event.firstFloatGroup[i], group[i]);
        EXPECT_EQ(event.secondFloatGroup[i], group[i]);
    }

    static const InputScreenHooks kSideways = {&Sideways, &SidewaysHeight};
    SetInputScreenHooks(&kSideways);
    m_Input->SetMousePosition(Vector2f(400, 100));
    CaptureEventMousePosition(event);
    // The height now comes from the hook: 320 - 100 = 220.
    EXPECT_EQ(event.mousePosition, Vector2f(400, 220));
    // Without a height of its own, the sideways screen is 320 points high.
    static const InputScreenHooks kSidewaysOfDefaultHeight = {&Sideways, GetDefaultInputScreenHooks().height};
    SetInputScreenHooks(&kSidewaysOfDefaultHeight);
    CaptureEventMousePosition(event);
    EXPECT_EQ(event.mousePosition, Vector2f(400, 220));
}

TEST(InputEventWithoutManager, CapturesAtTheOrigin)
{
    // A reference to the slot itself, so that emptying and restoring it act on the context.
    // EXPECT_EQ does not leave the test on failure, so the restoring line still runs.
    Object*& slot = GetManagerContext().m_Managers[ManagerContext::kInputManager];
    Object* saved = slot;
    slot = nullptr;
    InputEvent event;
    CaptureEventMousePosition(event);
    // With no manager the position counts as (0, 0), which is still flipped: 480 - 0 = 480.
    EXPECT_EQ(event.mousePosition, Vector2f(0, 480));
    slot = saved;
}
