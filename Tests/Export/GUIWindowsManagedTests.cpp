// GUI windows: a script behaviour declares them and the engine's GUI manager delivers events and
// repaints through the calls the script host installs, the window layer taking each event first;
// and the window calls in passes of their own.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
class GUIWindows : public CameraTest::RecordingDeviceCameraFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        EnsureEngineClassesRegistered();
        m_SkinScript = NewScriptAsset("GUISkin", kEngineAssemblyIdentifier);
        m_Skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        m_Skin->Reset();
        m_Skin->SetScript(PPtr<MonoScript>(m_SkinScript), nullptr);
        ASSERT_NE(m_Skin->GetInstance(), nullptr);
        ASSERT_EQ(CallManaged("GUIContainerScripts:UseSkin", nullptr, {m_Skin->GetInstance()}).exception, "");
        CallManaged("GUIWindowScripts:Reset", nullptr, {});
        // Other tests of the program may have left input events queued.
        GetGUIManager().SendQueuedEvents();
    }

    void TearDown() override
    {
        GUIManager& gui = GetGUIManager();
        for (MonoBehaviour* script : m_Scripts)
        {
            gui.RemoveGUIScript(script);
            DestroyObject(script);
        }
        for (MonoScript* asset : m_Assets)
            DestroyObject(asset);
        gui.Repaint();
        CallManaged("GUIWindowScripts:Reset", nullptr, {});
        GUIClip::EndThroughException();
        GUIManager::SetMouseUsed(false);
        TextMeshGenerator2::Flush();
        DestroyObject(m_Skin);
        DestroyObject(m_SkinScript);
        RecordingDeviceCameraFixture::TearDown();
    }

    // The declaring script, filed with the GUI manager as an enabled behaviour is.
    void AddScript()
    {
        MonoScript* asset = NewScriptAsset("GUIWindowsScript");
        m_Assets.push_back(asset);
        MonoBehaviour* script = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        script->Reset();
        script->SetScript(PPtr<MonoScript>(asset), nullptr);
        ASSERT_NE(script->GetInstance(), nullptr);
        m_Scripts.push_back(script);
        GetGUIManager().AddGUIScript(script);
    }

    // The windows declared from now on, then a repaint that makes them known.
    void Declare(const char* windows)
    {
        CallManaged("GUIWindowScripts:Configure", nullptr, {ManagedString(windows)});
        Repaint();
    }

    static void Act(const char* action) { CallManaged("GUIWindowScripts:Act", nullptr, {ManagedString(action)}); }

    // One delivery each, as the input step and the frame's end make them; the text the scripts draw
    // without the bundle's font reports it, which is not what these tests look at.
    static void Send(int type, float x, float y, int key = 0)
    {
        LogCapture log;
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.secondKeyWord = UInt16(key);
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
    }

    static void Repaint()
    {
        LogCapture log;
        GetGUIManager().Repaint();
    }

    static std::string Text(const char* description, std::vector<void*> arguments = {})
    {
        const ManagedResult result = CallManaged(description, nullptr, arguments);
        EXPECT_EQ(result.exception, "") << description;
        return result.Text();
    }

    static std::string Log() { return Text("GUIWindowScripts:TakeLog"); }
    static std::string Depths() { return Text("GUIWindowScripts:Depths"); }
    static std::string Painted() { return Text("GUIWindowScripts:TakePainted"); }
    static int Focused() { return CallManaged("GUIWindowScripts:Focused", nullptr, {}).As<int>(); }
    static std::string WindowRect(int id) { return Text("GUIWindowScripts:WindowRect", {&id}); }

    std::vector<MonoBehaviour*> m_Scripts;
    std::vector<MonoScript*> m_Assets;
    MonoScript* m_SkinScript = nullptr;
    MonoBehaviour* m_Skin = nullptr;
};
} // namespace

// Declared in the order A, B: A in front (depth 0). A press in B focuses it and brings it to the
// front; the press reaches B's function in B's coordinates.
TEST_F(GUIWindows, APressFocusesTheWindowUnderItAndBringsItToTheFront)
{
    AddScript();
    Declare("1 10 10 100 100;2 150 10 100 100");
    EXPECT_EQ(Depths(), "1:0 2:1");
    EXPECT_EQ(Focused(), -1);

    Send(InputEvent::kMouseDown, 160, 20);
    EXPECT_EQ(Focused(), 2);
    EXPECT_EQ(Depths(), "1:1 2:0");
    EXPECT_EQ(Log(), "2:0@10,10");
    Send(InputEvent::kMouseDown, 20, 20);
    EXPECT_EQ(Focused(), 1);
    EXPECT_EQ(Depths(), "1:0 2:1");
    EXPECT_EQ(Log(), "1:0@10,10");
    // Beside every window: no focus, and the order stays.
    Send(InputEvent::kMouseDown, 300, 300);
    EXPECT_EQ(Focused(), -1);
    EXPECT_EQ(Depths(), "1:0 2:1");
    EXPECT_EQ(Log(), "");
}

// Where windows overlap the front one takes the press; one brought to the front keeps depth -1,
// and one sent to the back 10000, until a press renumbers them.
TEST_F(GUIWindows, TheFrontWindowTakesAPressAndFrontAndBackRequestsLastUntilTheNextRenumbering)
{
    AddScript();
    Declare("1 10 10 100 100;2 50 50 100 100");
    Send(InputEvent::kMouseDown, 60, 60);
    EXPECT_EQ(Log(), "1:0@50,50");
    EXPECT_EQ(Depths(), "1:0 2:1");

    Act("front 2");
    Repaint();
    EXPECT_EQ(Depths(), "1:0 2:-1");
    Send(InputEvent::kMouseDown, 60, 60);
    EXPECT_EQ(Log(), "2:0@10,10");
    EXPECT_EQ(Depths(), "1:1 2:0");

    Act("back 2");
    Repaint();
    EXPECT_EQ(Depths(), "1:1 2:10000");
    Send(InputEvent::kMouseDown, 300, 300);
    EXPECT_EQ(Depths(), "1:0 2:1");
}

// Releases and drags go to the window under the pointer, unless a control holds the pointer: then
// to the focused window, which took the press.
TEST_F(GUIWindows, ReleasesAndDragsGoUnderThePointerUnlessAControlHoldsIt)
{
    AddScript();
    Declare("1 10 10 100 100 b;2 150 10 100 100");
    Send(InputEvent::kMouseDrag, 160, 20);
    Send(InputEvent::kMouseUp, 20, 20);
    EXPECT_EQ(Log(), "2:3@10,10 1:1@10,10");

    // A's button takes the press; the drag and the release over B still go to A.
    Send(InputEvent::kMouseDown, 15, 35);
    Send(InputEvent::kMouseDrag, 160, 20);
    Send(InputEvent::kMouseUp, 160, 20);
    EXPECT_EQ(Log(), "1:0@5,25 1:3@150,10 1:1@150,10");
    EXPECT_EQ(CallManaged("GUIContainerScripts:ActiveControl", nullptr, {}).As<int>(), 0);
}

// Keys reach the focused window only, and no window while none is focused or the focused one is
// no longer declared.
TEST_F(GUIWindows, KeysReachOnlyTheFocusedWindow)
{
    AddScript();
    Declare("1 10 10 100 100;2 150 10 100 100");
    Send(InputEvent::kKeyDown, 20, 20, 'a');
    EXPECT_EQ(Log(), "");
    Send(InputEvent::kMouseDown, 160, 20);
    Log();
    Send(InputEvent::kKeyDown, 20, 20, 'a');
    EXPECT_EQ(Log(), "2:4@-130,10");
    Act("clear");
    Send(InputEvent::kKeyDown, 20, 20, 'a');
    EXPECT_EQ(Log(), "");
    Act("focus 1");
    Send(InputEvent::kKeyDown, 20, 20, 'a');
    EXPECT_EQ(Log(), "1:4@10,10");
}

// A window the script stops declaring is forgotten at the next layout event, while the focus still
// names it; nothing then receives the keys.
TEST_F(GUIWindows, AWindowNotDeclaredInAPassIsGoneAtTheNextLayout)
{
    AddScript();
    Declare("1 10 10 100 100;2 150 10 100 100");
    Send(InputEvent::kMouseDown, 160, 20);
    Log();
    Declare("1 10 10 100 100");
    EXPECT_EQ(Depths(), "1:1");
    EXPECT_EQ(Focused(), 2);
    LogCapture log;
    Send(InputEvent::kKeyDown, 20, 20, 'a');
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(WindowRect(2), "none");
}

// A drag by the window's handle moves it; the next declaration with the old rectangle keeps the
// dragged one, the declaration after moves it back, unless the script keeps what it was given. A
// repaint's delivery declares twice: in its layout pass and in the repaint.
TEST_F(GUIWindows, ADragMovesAWindowUntilItsSecondDeclarationWithTheOldRectangle)
{
    AddScript();
    for (const char* flags : {"d", "dk"})
    {
        const bool keeps = std::string(flags) == "dk";
        CallManaged("GUIWindowScripts:Reset", nullptr, {});
        Declare((std::string("1 10 10 100 100 ") + flags).c_str());
        Send(InputEvent::kMouseDown, 20, 20);
        Send(InputEvent::kMouseDrag, 40, 50);
        EXPECT_EQ(WindowRect(1), "30,40,100,100 moved") << flags;
        Text("GUIWindowScripts:TakeReturned");
        Repaint();
        EXPECT_EQ(Text("GUIWindowScripts:TakeReturned"), keeps ? "30,40 30,40" : "30,40 10,10") << flags;
        EXPECT_EQ(WindowRect(1), keeps ? "30,40,100,100" : "10,10,100,100") << flags;
        Send(InputEvent::kMouseUp, 40, 50);
        EXPECT_EQ(CallManaged("GUIContainerScripts:ActiveControl", nullptr, {}).As<int>(), 0) << flags;
    }
}

// The repaint draws the windows back to front, each function once, the focused one among them
// (the window layer's own call for the repaint runs none), and counts the pointer over a window as
// over GUI.
TEST_F(GUIWindows, TheRepaintDrawsEachWindowOnceBackToFront)
{
    AddScript();
    Declare("1 10 10 100 100;2 150 10 100 100");
    Painted();
    Repaint();
    EXPECT_EQ(Painted(), "2 1");
    Send(InputEvent::kMouseDown, 160, 20);
    Painted();
    Repaint();
    EXPECT_EQ(Painted(), "1 2");
    Send(InputEvent::kMouseMove, 300, 300);
    Repaint();
    EXPECT_FALSE(GUIManager::GetMouseUsed());
    Send(InputEvent::kMouseMove, 160, 20);
    Repaint();
    EXPECT_TRUE(GUIManager::GetMouseUsed());
}

// Laid out with its rectangle forced, a window keeps it; laid out freely, a window with nothing in
// it shrinks to its frame's padding and is marked moved, so its next declaration keeps that.
TEST_F(GUIWindows, TheLayoutEventSizesWindowsAndMarksTheOnesItChanges)
{
    for (bool forced : {true, false})
        EXPECT_EQ(Text("GUIWindowScripts:LaidOut", {&forced}), forced ? "10,10,100,100" : "10,10,16,28 moved") << forced;
}

// A window without a function raises the null-reference error when it is run; the window's clip
// is popped and no window counts as running afterwards.
TEST_F(GUIWindows, AWindowWithoutAFunctionRaisesAndLeavesTheClipAndTheRunningWindowAsTheyWere)
{
    for (int type : {InputEvent::kLayout, InputEvent::kRepaint})
    {
        LogCapture log;
        EXPECT_EQ(Text("GUIWindowScripts:NoFunction", {&type}), "System.NullReferenceException -1") << type;
        EXPECT_EQ(GUIClip::GetStack().size(), 1u) << type;
        GUIClip::EndThroughException();
    }
}

// Scripts may declare windows of any size: non-finite, negative, zero and huge rectangles, laid
// out forced and freely, pass through the layout, repaints, presses, drags, releases and keys
// without an exception escaping, the clip stack left unbalanced or a pass left open.
TEST_F(GUIWindows, OddRectanglesNeitherFailNorUnbalanceTheClipStack)
{
    AddScript();
    for (const char* size : {"NaN", "Infinity", "-Infinity", "-50", "0", "1e30"})
        for (const char* flags : {"db", "dbu"})
        {
            CallManaged("GUIWindowScripts:Reset", nullptr, {});
            const std::string odd(size);
            const std::string windows =
                "1 " + odd + " 10 " + odd + " " + odd + " " + flags + ";2 10 " + odd + " 100 " + odd + " " + flags + ";3 0 0 320 480 " + flags;
            CallManaged("GUIWindowScripts:Configure", nullptr, {ManagedString(windows.c_str())});
            LogCapture log;
            GUIManager& gui = GetGUIManager();
            gui.Repaint();
            const std::pair<int, Vector2f> steps[] = {{InputEvent::kMouseDown, Vector2f(20, 20)}, {InputEvent::kMouseDrag, Vector2f(40, 50)},
                {InputEvent::kMouseUp, Vector2f(40, 50)}, {InputEvent::kMouseDown, Vector2f(15, 25)}, {InputEvent::kMouseDrag, Vector2f(-1e30f, 1e30f)},
                {InputEvent::kMouseUp, Vector2f(0, 0)}, {InputEvent::kKeyDown, Vector2f(0, 0)}, {6, Vector2f(20, 20)}};
            for (const auto& step : steps)
            {
                InputEvent event;
                event.type = step.first;
                event.mousePosition = step.second;
                event.secondKeyWord = step.first == InputEvent::kKeyDown ? UInt16(9) : UInt16(0);
                gui.QueueEvent(event);
                gui.SendQueuedEvents();
                gui.Repaint();
                EXPECT_EQ(GUIClip::GetStack().size(), 0u) << size << " " << flags << " " << step.first;
            }
            EXPECT_FALSE(log.Contains("Exception")) << size << " " << flags;
            EXPECT_FALSE(log.Contains("GUIClip")) << size << " " << flags;
            EXPECT_EQ(CallManaged("GUIContainerScripts:ActiveControl", nullptr, {}).As<int>(), 0) << size << " " << flags;
        }
}

TEST_F(GUIWindows, DraggingOutsideAWindowAndUnknownWindowsAreReported)
{
    LogCapture log;
    int which = 0;
    CallManaged("GUIWindowScripts:Misplaced", nullptr, {&which});
    EXPECT_EQ(log.CountContaining("GUI.DragWindow can only be called from inside a window function"), 1);
    which = 1;
    CallManaged("GUIWindowScripts:Misplaced", nullptr, {&which});
    EXPECT_EQ(log.CountContaining("There is no GUI window with the ID 99"), 1);
    EXPECT_EQ(log.CountContaining("There is no GUI window with the ID 98"), 1);
    EXPECT_EQ(Depths(), "");
}
