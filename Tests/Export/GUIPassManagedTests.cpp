// The managed GUI event over the engine's event record, the clip stack reached from scripts, and
// the GUI pass: control IDs, keyboard focus, skins, guards and the end of a pass.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Repaints set the viewport: the passes run with a device on the recording backend.
class GUIPass : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(&MakeRecordingGfxDevice);
        ASSERT_TRUE(InitializeGfxDevice());
    }

    void TearDown() override
    {
        // The clip stack, the managed GUI state and the manager are shared by every test of the program.
        CallManaged("GUIPassScripts:ReleaseControls", nullptr, {});
        GUIClip::EndThroughException();
        GUIClip::SetEnabled(true);
        GUIManager::SetKeyboardDirection(0);
        GUIManager::SetKeyboardScriptInstanceID(0);
        TestSeams::SetGfxDeviceFactory(&MakeNoGfxDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        gGraphicsCaps.InitGLES();
    }

    GLESRecorder m_GL;

    static MonoObject* MakeEvent(int type, Vector2f mouse = Vector2f(0.0f, 0.0f))
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = mouse;
        MonoObject* managed = CreateManagedEvent(event);
        EXPECT_NE(managed, nullptr);
        return managed;
    }

    static std::string Text(const char* description, std::vector<void*> arguments)
    {
        const ManagedResult result = CallManaged(description, nullptr, arguments);
        EXPECT_TRUE(result.found) << description;
        EXPECT_EQ(result.exception, "") << description;
        return result.Text();
    }
};

// Script owners of these tests; each test takes its own so that ID lists do not meet.
int gNextOwner = 5000;

TEST_F(GUIPass, TheEventRecordSitsAtTheSameOffsetsOnBothSides)
{
    InputEvent event;
    event.type = InputEvent::kMouseDrag;
    event.mousePosition = Vector2f(12.5f, 7.0f);
    event.delta = Vector2f(1.0f, -2.0f);
    event.button = 3;
    event.modifiers = 9;
    event.mouseFloat = 0.75f;
    event.mouseCount = 2;
    event.firstKeyWord = 'x';
    event.secondKeyWord = 273;
    event.firstFloatGroup[5] = 6.5f;
    event.SetCommandName("Copy");
    MonoObject* managed = CreateManagedEvent(event);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(Text("GUIPassScripts:Describe", {managed}), "3 12.5 7 1 -2 9 2 120 273 True False True");

    CallManaged("GUIPassScripts:Rewrite", nullptr, {managed});
    const InputEvent& record = *GetManagedEventRecord(managed);
    EXPECT_EQ(record.type, InputEvent::kUsed);
    EXPECT_EQ(record.modifiers, 5);
    EXPECT_EQ(record.firstKeyWord, 'q');
    EXPECT_EQ(record.secondKeyWord, 276);
    // What the script does not name is carried along untouched.
    EXPECT_EQ(record.button, 3);
    EXPECT_EQ(record.mouseFloat, 0.75f);
    EXPECT_EQ(record.firstFloatGroup[5], 6.5f);
    EXPECT_EQ(record.mouseCount, 2);
    ASSERT_NE(record.commandName, nullptr);
    EXPECT_STREQ(record.commandName, "Copy");
    EXPECT_NE(record.commandName, event.commandName);

    // The copy call gives the second event the first one's record, its command name its own.
    MonoObject* copy = MakeEvent(InputEvent::kRepaint);
    const ManagedResult copied = CallManaged("HalvoEngine.Event:INTERNAL_CALL_CopyInternal", nullptr, {managed, copy});
    EXPECT_EQ(copied.exception, "");
    const InputEvent& copyRecord = *GetManagedEventRecord(copy);
    EXPECT_EQ(copyRecord.type, InputEvent::kUsed);
    EXPECT_EQ(copyRecord.mousePosition.x, 12.5f);
    event.SetCommandName("Paste");
    ASSERT_NE(copyRecord.commandName, nullptr);
    EXPECT_STREQ(copyRecord.commandName, "Copy");
    const char* name = copyRecord.commandName;
    EXPECT_EQ(CallManaged("HalvoEngine.Event:INTERNAL_CALL_ConvertCStringToString", nullptr, {&name}).Text(), "Copy");
    const char* none = nullptr;
    EXPECT_EQ(CallManaged("HalvoEngine.Event:INTERNAL_CALL_ConvertCStringToString", nullptr, {&none}).Text(), "");
    EXPECT_EQ(CallManaged("HalvoEngine.Event:INTERNAL_CALL_CopyInternal", nullptr, {managed, nullptr}).exception.substr(0, 29),
        "System.NullReferenceException");
}

TEST_F(GUIPass, TheTypeAScriptSeesIsFilteredByTheGUIAndClipStates)
{
    struct Case
    {
        int raw;
        bool current, guiEnabled, clipEnabled;
        int seen;
    } cases[] = {
        // An event that is not the current one reads raw.
        {0, false, false, false, 0},
        {4, false, false, true, 4},
        // With the GUI disabled only repaint, layout and used get through.
        {0, true, false, true, 11},
        {4, true, false, true, 11},
        {2, true, false, true, 11},
        {7, true, false, true, 7},
        {8, true, false, true, 8},
        {12, true, false, true, 12},
        // With the clip disabled presses and releases are ignored.
        {0, true, true, false, 11},
        {1, true, true, false, 11},
        {3, true, true, false, 3},
        {4, true, true, false, 4},
        {7, true, true, false, 7},
        {0, true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        MonoObject* event = MakeEvent(c.raw);
        bool current = c.current, gui = c.guiEnabled, clip = c.clipEnabled;
        EXPECT_EQ(CallManaged("GUIPassScripts:FilteredType", nullptr, {event, &current, &gui, &clip}).As<int>(), c.seen)
            << c.raw << " current " << c.current << " gui " << c.guiEnabled << " clip " << c.clipEnabled;
    }
}

TEST_F(GUIPass, TheActiveControlKeepsTheMouseAndTheFocusedOneTheKeys)
{
    struct Case
    {
        int raw, active, focused, control;
        bool guiEnabled, clipEnabled;
        int seen;
    } cases[] = {
        // No active control: the filtered type.
        {3, 0, 0, 5, true, false, 3},
        {0, 0, 0, 5, true, false, 11},
        // The active control keeps mouse events while the clip is disabled; others are deaf.
        {3, 5, 0, 5, true, false, 3},
        {3, 5, 0, 6, true, false, 11},
        {1, 5, 0, 5, true, false, 1},
        {3, 5, 0, 6, true, true, 3},
        // Key events reach the active or the focused control.
        {4, 5, 6, 6, true, false, 4},
        {4, 5, 6, 5, true, false, 4},
        {5, 5, 6, 7, true, false, 11},
        {6, 5, 6, 7, true, true, 6},
        // With the GUI disabled every control is deaf, the active one too.
        {3, 5, 0, 5, false, true, 11},
        {4, 5, 5, 5, false, true, 11},
        // Other types pass.
        {7, 5, 0, 6, false, false, 7},
        {8, 5, 0, 6, true, false, 8},
    };
    for (const Case& c : cases)
    {
        MonoObject* event = MakeEvent(c.raw);
        int active = c.active, focused = c.focused, control = c.control;
        bool gui = c.guiEnabled, clip = c.clipEnabled;
        EXPECT_EQ(CallManaged("GUIPassScripts:SeenByControl", nullptr, {event, &active, &focused, &control, &gui, &clip}).As<int>(), c.seen)
            << "raw " << c.raw << " active " << c.active << " focused " << c.focused << " control " << c.control;
    }
}

TEST_F(GUIPass, KeyCombinationTextsParseIntoKeyEvents)
{
    struct Case
    {
        const char* text;
        // "type key character modifiers" or the exception's class.
        const char* parsed;
        int errors;
    } cases[] = {
        {"^a", "4 97 0 2", 0},
        {"a", "4 97 97 0", 0},
        {"A", "4 97 97 0", 0},
        {"#%up", "4 273 0 73", 0},
        {"%#UP", "4 273 0 73", 0},
        {"&f3", "4 284 0 68", 0},
        {"f15", "4 296 0 64", 0},
        {"space", "4 0 32 0", 0},
        {"#space", "4 0 32 1", 0},
        {"return", "4 13 10 0", 0},
        {"enter", "4 271 10 0", 0},
        {"[5]", "4 261 53 0", 0},
        {"[+]", "4 270 43 0", 0},
        {"equals", "4 272 61 0", 0},
        {"[=]", "4 272 61 0", 0},
        {"pgup", "4 280 0 64", 0},
        {"page down", "4 281 0 64", 0},
        {"tab", "4 9 0 0", 0},
        {"escape", "4 27 0 0", 0},
        {"backspace", "4 8 0 64", 0},
        // An unlisted name says so and takes its first letter.
        {"xy", "4 120 120 0", 1},
        {"^xy", "4 120 0 2", 1},
        // Prefixes alone or an empty key name read past the text.
        {"^", "System.IndexOutOfRangeException", 0},
        {"#%", "System.IndexOutOfRangeException", 0},
        {"", "System.IndexOutOfRangeException", 0},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Text("GUIPassScripts:Parse", {ManagedString(c.text)}), c.parsed) << c.text;
        EXPECT_EQ(log.CountContaining("Unknown key name in a key combination: "), c.errors) << c.text;
        EXPECT_EQ(log.Count(), size_t(c.errors)) << c.text;
    }
}

TEST_F(GUIPass, EventsCompareByTypeModifiersAndKeyOrPosition)
{
    EXPECT_EQ(Text("GUIPassScripts:ValueSemantics", {}),
        "False,True,True,False,False,True,False,False,False," + std::to_string((273 * 37) | 1) + ",37,"
        "Event:KeyDown   Modifiers:Control   KeyCode:A,Event:KeyDown   Character:97   Modifiers:0   KeyCode:A,Repaint");
}

TEST_F(GUIPass, APushAndPopFromAScriptMatchTheNativeStack)
{
    MonoObject* event = MakeEvent(InputEvent::kMouseDown, Vector2f(40.0f, 30.0f));
    // The event's position becomes local to the pushed clip and absolute again after the pop.
    EXPECT_EQ(Text("GUIPassScripts:PushAndPop", {event}), "27 6 40 30 True 40 30");
    EXPECT_EQ(GUIClip::GetStack().size(), 0u);

    CallManaged("GUIPassScripts:BeginAndPush", nullptr, {event});
    ASSERT_EQ(GUIClip::GetStack().size(), 2u);
    EXPECT_EQ(GUIClip::GetStack().back().screenRect.x, 10.0f);
    EXPECT_EQ(GUIClip::GetStack().back().screenRect.height, 50.0f);
    EXPECT_EQ(GetManagedEventRecord(event)->mousePosition.x, 30.0f);
    // A null event is refused before the stack changes.
    int type = InputEvent::kMouseDown;
    EXPECT_EQ(CallManaged("HalvoEngine.GUIClip:INTERNAL_CALL_Pop", nullptr, {nullptr, &type}).exception.substr(0, 29),
        "System.NullReferenceException");
    EXPECT_EQ(GUIClip::GetStack().size(), 2u);
}

TEST_F(GUIPass, ControlIDsComeFromOneCounterAndStayAcrossPasses)
{
    const int owner = gNextOwner++;
    MonoObject* layout = MakeEvent(InputEvent::kLayout);
    MonoObject* repaint = MakeEvent(InputEvent::kRepaint);
    MonoObject* used = MakeEvent(InputEvent::kUsed);
    auto pass = [&](MonoObject* event, int who, const char* hints) {
        return Text("GUIPassScripts:Pass", {event, &who, ManagedString(hints)});
    };

    const std::string first = pass(layout, owner, "0,0,0");
    const int n = std::stoi(first);
    EXPECT_EQ(first, std::to_string(n) + "," + std::to_string(n + 1) + "," + std::to_string(n + 2));
    EXPECT_EQ(pass(repaint, owner, "0,0,0"), first);
    // Equal hints follow the order of requests: without the front control the others move up.
    EXPECT_EQ(pass(repaint, owner, "0,0"), std::to_string(n) + "," + std::to_string(n + 1));
    // A used event hands out -1 and leaves the search where it was.
    EXPECT_EQ(pass(used, owner, "0,0"), "-1,-1");
    EXPECT_EQ(pass(layout, owner, "0,0,0"), first);

    // Distinct hints keep their IDs when an earlier control stops asking; one asking again
    // later in the order gets a new ID.
    const int other = gNextOwner++;
    const std::string distinct = pass(layout, other, "11,22,33");
    const int d = std::stoi(distinct);
    EXPECT_EQ(distinct, std::to_string(d) + "," + std::to_string(d + 1) + "," + std::to_string(d + 2));
    EXPECT_EQ(pass(repaint, other, "22,33"), std::to_string(d + 1) + "," + std::to_string(d + 2));
    const std::string moved = pass(repaint, other, "22,33,11");
    EXPECT_EQ(moved.substr(0, moved.rfind(',')), std::to_string(d + 1) + "," + std::to_string(d + 2));
    EXPECT_GT(std::stoi(moved.substr(moved.rfind(',') + 1)), d + 2);

    // Two owners never share an ID.
    const int third = gNextOwner++;
    const std::string again = pass(repaint, owner, "0,0,0");
    const std::string theirs = pass(repaint, third, "0,0,0");
    for (const std::string& id : {std::to_string(n), std::to_string(n + 1), std::to_string(n + 2)})
        EXPECT_EQ(("," + theirs + ",").find("," + id + ","), std::string::npos) << theirs;
    EXPECT_EQ(again, first);
}

TEST_F(GUIPass, AContentsHintIsThirtySevenTimesItsTextsHash)
{
    MonoObject* repaint = MakeEvent(InputEvent::kRepaint);
    for (const char* text : {"Play", "Help", ""})
    {
        int owner = gNextOwner++;
        EXPECT_EQ(Text("GUIPassScripts:ContentHints", {repaint, &owner, ManagedString(text)}), "True True") << text;
    }
    int owner = gNextOwner++;
    EXPECT_EQ(Text("GUIPassScripts:ContentHints", {repaint, &owner, nullptr}), "True True");
}

TEST_F(GUIPass, StateObjectsHearWhenTheirControlGainsOrLosesFocus)
{
    int first = 900001, second = 900002;
    EXPECT_EQ(Text("GUIPassScripts:StateObjectsAndFocus", {&first, &second}),
        "True True True True gained 900001,lost 900001,gained 900002,lost 900002");
}

TEST_F(GUIPass, ANamedControlTakesFocusByName)
{
    MonoObject* repaint = MakeEvent(InputEvent::kRepaint);
    int owner = gNextOwner++;
    EXPECT_EQ(Text("GUIPassScripts:NamedControls", {repaint, &owner, ManagedString("name field")}), "0 True True True");
    // Focusing by name hands the keyboard to the script that named the control.
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), owner);
}

TEST_F(GUIPass, APlayerPassHasOnlyTheGameSkinAndRunsWithoutOneWhenTheBundleLacksIt)
{
    MonoObject* repaint = MakeEvent(InputEvent::kRepaint);
    LogCapture log;
    // The test runtime's built-in resources hold no skin: modes 1 and 2 are null in a player
    // anyway, and a mode outside them raises.
    EXPECT_EQ(Text("GUIPassScripts:BuiltinSkins", {repaint}), "True True True True System.IndexOutOfRangeException");
    EXPECT_EQ(Text("GUIPassScripts:BuiltinSkins", {repaint}), "True True True True System.IndexOutOfRangeException");
    // Said once for the whole run at most (an earlier test may have said it), never per pass.
    EXPECT_LE(log.CountContaining("The built-in GUI skin \"GameSkin/GameSkin.guiskin\" is missing or not a skin"), 1);
    log.Clear();
    EXPECT_EQ(Text("GUIPassScripts:BuiltinSkins", {repaint}), "True True True True System.IndexOutOfRangeException");
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(GUIPass, ASkinSetInAPassBecomesCurrentWithItsFont)
{
    EnsureEngineClassesRegistered();
    Font* font = FontTest::NewLayoutFont("Skin font");
    MonoObject* repaint = MakeEvent(InputEvent::kRepaint);
    // A skin is an engine object's twin: one linked to a script component without a script.
    Object* holder = Object::Produce(kClassID_MonoBehaviour);
    MonoObject* skin = SetWrappedPtr(mono_object_new(mono_domain_get(), GetMonoManager()->GetMonoClass("GUISkin", "HalvoEngine")), holder);
    EXPECT_EQ(Text("GUIPassScripts:SetSkin", {repaint, ObjectToMonoObjectImpl(font), skin}), "True True 2");
    // Without a built-in skin, null makes nothing current: the font stays the default.
    EXPECT_EQ(GUIStyle::GetDefaultFont(), font);
    GUIStyle::SetDefaultFont(nullptr);
    DestroyObject(holder);
    DestroyObject(font);
}

TEST_F(GUIPass, GUICallsOutsideAPassRaiseTheArgumentException)
{
    EXPECT_EQ(Text("GUIPassScripts:OutsideAPass", {}), "System.ArgumentException: You can only call GUI functions from inside OnGUI.");
    EXPECT_EQ(Text("GUIPassScripts:SkinOutsideAPass", {}), "System.ArgumentException");
    EXPECT_EQ(CallManaged("GUIPassScripts:PassActive", nullptr, {}).As<bool>(), false);
}

TEST_F(GUIPass, RotatingAndScalingAboutAPivotKeepThePivot)
{
    MonoObject* repaint = MakeEvent(InputEvent::kRepaint);
    float x = 100.0f, y = 50.0f;
    // The pivot stays; a point 10 to its right turns to 10 below it, or moves twice as far.
    EXPECT_EQ(Text("GUIPassScripts:Pivots", {repaint, &x, &y}), "100 50 100 60 | 100 50 120 40");
}

TEST_F(GUIPass, TheLayoutEventStartsAnOwnersLayoutAfreshAndLaterEventsReuseIt)
{
    MonoObject* layout = MakeEvent(InputEvent::kLayout);
    MonoObject* repaint = MakeEvent(InputEvent::kRepaint);
    int owner = gNextOwner++;
    EXPECT_EQ(Text("GUIPassScripts:LayoutCaches", {layout, repaint, &owner}), "True True");
    EXPECT_EQ(GUIClip::GetStack().size(), 0u);
}

TEST_F(GUIPass, TheWindowLayerWithNoWindowsTakesNoEventAndKeepsTheMatrix)
{
    for (int type : {InputEvent::kMouseDown, InputEvent::kLayout, InputEvent::kKeyDown, InputEvent::kRepaint})
    {
        MonoObject* event = MakeEvent(type, Vector2f(20.0f, 30.0f));
        LogCapture log;
        EXPECT_EQ(Text("GUIPassScripts:Windows", {event}), "-1 True") << type;
        EXPECT_EQ(GetManagedEventRecord(event)->type, type);
        // Nothing but the skin's one report, when this is the program's first pass.
        EXPECT_EQ(log.Count(), size_t(log.CountContaining("is missing or not a skin")));
        GUIClip::EndThroughException();
    }
}

MonoMethod* EngineMethod(const char* className, const char* method, int parameters)
{
    MonoClass* klass = GetMonoManager()->GetBuiltinMonoClass(className);
    return klass != nullptr ? mono_class_get_method_from_name(klass, method, parameters) : nullptr;
}

// What the engine's per-script GUI call does around a script's OnGUI, with a test script's static
// body standing in for the OnGUI method: begin the pass, run the body, end the pass, or end it
// from the exception. Answers (used, handled) where handled is false only for an exception the
// end of the pass left to the caller.
struct PassOutcome
{
    bool used = false;
    bool handled = true;
};

PassOutcome RunScriptPass(MonoObject* event, int instanceID, const char* body, bool layout, bool endLayout, bool windows)
{
    PassOutcome outcome;
    int skin = 0;
    MonoObject* exception = nullptr;
    void* begin[] = {event, &skin, &instanceID, &layout};
    mono_runtime_invoke(GetMonoManager()->GetCommonClasses().beginGUI, nullptr, begin, &exception);
    EXPECT_EQ(exception, nullptr);
    MonoMethod* method = mono_class_get_method_from_name(GetTestScriptClass("GUIPassScripts"), body, 1);
    EXPECT_NE(method, nullptr) << body;
    void* arguments[] = {&instanceID};
    exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        void* ended[] = {exception};
        MonoObject* inner = nullptr;
        MonoObject* handled = mono_runtime_invoke(EngineMethod("GUIUtility", "EndGUIFromException", 1), nullptr, ended, &inner);
        EXPECT_EQ(inner, nullptr);
        outcome.handled = handled != nullptr && *static_cast<bool*>(mono_object_unbox(handled));
        if (!outcome.handled)
            return outcome;
    }
    else
    {
        void* end[] = {&endLayout, &windows};
        mono_runtime_invoke(GetMonoManager()->GetCommonClasses().endGUI, nullptr, end, &exception);
        EXPECT_EQ(exception, nullptr);
    }
    outcome.used = GetManagedEventRecord(event)->type == InputEvent::kUsed;
    return outcome;
}

TEST_F(GUIPass, AnAbandonedPassEndsQuietlyAndAnyOtherExceptionStillClosesIt)
{
    struct Case
    {
        const char* body;
        bool handled;
    } cases[] = {
        {"Abandon", true},
        {"AbandonInside", true},
        // Mended: an ordinary exception used to leave the pass open and the clip stack pushed.
        {"PushAndThrow", false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        MonoObject* event = MakeEvent(InputEvent::kMouseDown);
        const PassOutcome outcome = RunScriptPass(event, gNextOwner++, c.body, false, false, false);
        EXPECT_EQ(outcome.handled, c.handled) << c.body;
        EXPECT_EQ(CallManaged("GUIPassScripts:PassActive", nullptr, {}).As<bool>(), false) << c.body;
        EXPECT_EQ(GUIClip::GetStack().size(), 0u) << c.body;
        EXPECT_EQ(log.Count(), size_t(log.CountContaining("is missing or not a skin"))) << c.body;
    }
}

// The engine's GUI manager driving script behaviours and the window layer through the calls the
// script host installs.
class GUIPassThroughTheManager : public GUIPass
{
protected:
    void SetUp() override
    {
        GUIPass::SetUp();
        EnsureEngineClassesRegistered();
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
        GUIPass::TearDown();
    }

    // A behaviour of the test script class, filed with the GUI manager as an enabled one is.
    int AddScript(const char* className)
    {
        MonoScript* asset = NewScriptAsset(className);
        m_Assets.push_back(asset);
        MonoBehaviour* script = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0));
        script->Reset();
        script->SetScript(PPtr<MonoScript>(asset), nullptr);
        EXPECT_NE(script->GetInstance(), nullptr) << className;
        m_Scripts.push_back(script);
        GetGUIManager().AddGUIScript(script);
        return script->GetInstanceID();
    }

    static void Send(int type, Vector2f mouse = Vector2f(0.0f, 0.0f), int key = 0, int modifiers = 0)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = mouse;
        event.secondKeyWord = UInt16(key);
        event.modifiers = modifiers;
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
    }

    static int FocusIndex(int owner)
    {
        return CallManaged("GUIPassScripts:FocusIndex", nullptr, {&owner}).As<int>();
    }

    std::vector<MonoBehaviour*> m_Scripts;
    std::vector<MonoScript*> m_Assets;
};


TEST_F(GUIPassThroughTheManager, TabPassesFocusToTheNextScriptAndShiftTabToThePreviousOne)
{
    const int first = AddScript("GUIPassTwoFields");
    const int empty = AddScript("GUIPassNoControls");
    const int second = AddScript("GUIPassTwoFields");
    GetGUIManager().Repaint();
    int index = 1;
    int owner = first;
    CallManaged("GUIPassScripts:FocusAt", nullptr, {&owner, &index});
    GUIManager::SetKeyboardScriptInstanceID(first);

    // Tab on the last field of the first script: the event is used and the keyboard moves on,
    // past the script without focusable controls.
    Send(InputEvent::kKeyDown, Vector2f(0.0f, 0.0f), 9);
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), second);
    EXPECT_EQ(GUIManager::GetKeyboardDirection(), 1);
    // Focus arriving forwards lands on the first field and the direction is spent.
    GetGUIManager().Repaint();
    EXPECT_EQ(FocusIndex(second), 0);
    EXPECT_EQ(GUIManager::GetKeyboardDirection(), 0);

    // Shift+Tab on that first field goes back to the first script's last field.
    Send(InputEvent::kKeyDown, Vector2f(0.0f, 0.0f), 9, 1);
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), first);
    GetGUIManager().Repaint();
    EXPECT_EQ(FocusIndex(first), 1);
    EXPECT_EQ(GUIManager::GetKeyboardDirection(), 0);

    // A script without controls that receives focus passes the direction on unchanged.
    GUIManager::SetKeyboardScriptInstanceID(empty);
    GUIManager::SetKeyboardDirection(1);
    GetGUIManager().Repaint();
    EXPECT_EQ(GUIManager::GetKeyboardDirection(), 1);
}

TEST_F(GUIPassThroughTheManager, APressAndReleaseReachOnGUIAtTheGUIPointWithStableControlIDs)
{
    AddScript("GUIPassRecorder");
    CallManaged("GUIPassScripts:TakeSeen", nullptr, {});
    Send(InputEvent::kMouseDown, Vector2f(30.0f, 40.0f));
    GetGUIManager().Repaint();
    Send(InputEvent::kMouseUp, Vector2f(31.0f, 42.0f));
    const std::string seen = CallManaged("GUIPassScripts:TakeSeen", nullptr, {}).Text();
    const std::string id = seen.substr(seen.find('#') + 1, seen.find(',') - seen.find('#') - 1);
    EXPECT_EQ(seen, "8#" + id + ",0@30;40#" + id + ",8#" + id + ",7#" + id + ",8#" + id + ",1@31;42#" + id);
    EXPECT_EQ(GUIManager::GetMouseUsed(), true);
}

// A script style's native record, made and filled through the style calls.
class GUIStyleCalls : public GUIPass
{
protected:
    void SetUp() override
    {
        GUIPass::SetUp();
        EnsureEngineClassesRegistered();
        m_Font = FontTest::NewLayoutFont("Style font");
        m_Background = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        m_Record = static_cast<GUIStyle*>(CallManaged("GUIPassScripts:NewStyle", nullptr, {}).As<void*>());
        ASSERT_NE(m_Record, nullptr);
    }

    void TearDown() override
    {
        EXPECT_EQ(CallManaged("GUIPassScripts:CleanUpStyles", nullptr, {}).Text(), "True System.NullReferenceException");
        if (m_Font != nullptr)
            DestroyObject(m_Font);
        DestroyObject(m_Background);
        GUIPass::TearDown();
    }

    std::string Apply(bool withNullState = false)
    {
        return CallManaged("GUIPassScripts:ApplySettings", nullptr,
            {&m_Record, ObjectToMonoObjectImpl(m_Font), ObjectToMonoObjectImpl(m_Background), &withNullState}).Text();
    }

    Font* m_Font = nullptr;
    Texture2D* m_Background = nullptr;
    GUIStyle* m_Record = nullptr;
};

TEST_F(GUIStyleCalls, TheSettingsCopyFillsTheRecordFieldByField)
{
    ASSERT_EQ(Apply(), "");
    const GUIStyle& record = *m_Record;
    EXPECT_EQ(record.m_Font.GetInstanceID(), m_Font->GetInstanceID());
    EXPECT_EQ(record.m_States[0].background.GetInstanceID(), m_Background->GetInstanceID());
    EXPECT_EQ(record.m_States[1].background.GetInstanceID(), 0);
    EXPECT_EQ(record.m_States[7].background.GetInstanceID(), m_Background->GetInstanceID());
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_FLOAT_EQ(record.m_States[i].textColor.r, 0.1f * i) << i;
        EXPECT_EQ(record.m_States[i].textColor.b, 0.25f) << i;
    }
    // Passed as border, padding, margin, overflow; each lands in the field of its name.
    struct Offset
    {
        const RectOffset& field;
        int first;
    } offsets[] = {{record.m_Border, 1}, {record.m_Padding, 10}, {record.m_Margin, 20}, {record.m_Overflow, 30}};
    for (const Offset& o : offsets)
    {
        EXPECT_EQ(o.field.left, o.first);
        EXPECT_EQ(o.field.right, o.first + 1);
        EXPECT_EQ(o.field.top, o.first + 2);
        EXPECT_EQ(o.field.bottom, o.first + 3);
    }
    EXPECT_TRUE(record.m_WordWrap);
    EXPECT_EQ(record.m_Alignment, 4);
    EXPECT_EQ(record.m_Clipping, 1);
    EXPECT_EQ(record.m_ContentOffset.x, 3.0f);
    EXPECT_EQ(record.m_ContentOffset.y, -4.0f);
    EXPECT_EQ(record.m_ImagePosition, 2);
    EXPECT_EQ(record.m_FixedWidth, 50.0f);
    EXPECT_EQ(record.m_FixedHeight, 60.0f);

    // A destroyed font is stored as none, so the style draws with the default font.
    DestroyObject(m_Font);
    m_Font = nullptr;
    ASSERT_EQ(Apply(), "");
    EXPECT_EQ(m_Record->m_Font.GetInstanceID(), 0);

    // A missing state refuses the whole copy.
    m_Record->m_Alignment = 7;
    EXPECT_EQ(Apply(true), "System.NullReferenceException");
    EXPECT_EQ(m_Record->m_Alignment, 7);
}

TEST_F(GUIStyleCalls, ScriptTextsReachTheRecordWholeAndWithoutCopying)
{
    ASSERT_EQ(Apply(), "");
    m_Record->m_WordWrap = false;
    m_Record->m_FixedWidth = m_Record->m_FixedHeight = 0.0f;
    m_Record->m_ImagePosition = GUIStyle::kImageLeft;
    const std::string longText(300, 'b');
    for (const std::string& text : {std::string("ab c"), longText})
    {
        const Vector2f size = CallManaged("GUIPassScripts:CalcSize", nullptr, {&m_Record, ManagedString(text)}).As<Vector2f>();
        const Vector2f expected = m_Record->CalcSize(FontTest::Text(text), nullptr);
        EXPECT_EQ(size.x, expected.x) << text.size();
        EXPECT_EQ(size.y, expected.y) << text.size();
    }
    // Three hundred units measure as the whole text: more than 299 of them.
    const float whole = CallManaged("GUIPassScripts:CalcSize", nullptr, {&m_Record, ManagedString(longText)}).As<Vector2f>().x;
    const float shorter = CallManaged("GUIPassScripts:CalcSize", nullptr, {&m_Record, ManagedString(longText.substr(1))}).As<Vector2f>().x;
    EXPECT_NEAR(whole - shorter, FontTest::LayoutAdvance('b'), 1.0f);

    // Null and empty give no text: the size of the padding alone.
    const Vector2f none = CallManaged("GUIPassScripts:CalcSize", nullptr, {&m_Record, nullptr}).As<Vector2f>();
    const Vector2f empty = CallManaged("GUIPassScripts:CalcSize", nullptr, {&m_Record, ManagedString("")}).As<Vector2f>();
    const Vector2f nothing = m_Record->CalcSize(UTF16String(), nullptr);
    EXPECT_EQ(none.x, nothing.x);
    EXPECT_EQ(empty.x, nothing.x);
    EXPECT_EQ(empty.y, nothing.y);

    float width = 40.0f;
    EXPECT_EQ(CallManaged("GUIPassScripts:CalcHeight", nullptr, {&m_Record, ManagedString("ab c"), &width}).As<float>(),
        m_Record->CalcHeight(FontTest::Text("ab c"), nullptr, width));
    float minWidth = 0.0f, maxWidth = 0.0f;
    m_Record->CalcMinMaxWidth(FontTest::Text("ab c"), nullptr, &minWidth, &maxWidth);
    const Vector2f minMax = CallManaged("GUIPassScripts:MinMaxWidth", nullptr, {&m_Record, ManagedString("ab c")}).As<Vector2f>();
    EXPECT_EQ(minMax.x, minWidth);
    EXPECT_EQ(minMax.y, maxWidth);
    EXPECT_EQ(CallManaged("GUIPassScripts:LineHeight", nullptr, {&m_Record}).As<float>(), m_Record->GetLineHeight());

    int index = 2;
    const Vector2f pixel = CallManaged("GUIPassScripts:CursorPixelPosition", nullptr, {&m_Record, ManagedString("ab c"), &index}).As<Vector2f>();
    const Vector2f expectedPixel = m_Record->GetCursorPixelPosition(Rectf(10.0f, 20.0f, 400.0f, 100.0f), FontTest::Text("ab c"), nullptr, 2);
    EXPECT_EQ(pixel.x, expectedPixel.x);
    EXPECT_EQ(pixel.y, expectedPixel.y);
    Vector2f at = expectedPixel;
    EXPECT_EQ(CallManaged("GUIPassScripts:CursorStringIndex", nullptr, {&m_Record, ManagedString("ab c"), &at}).As<int>(),
        m_Record->GetCursorStringIndex(Rectf(10.0f, 20.0f, 400.0f, 100.0f), FontTest::Text("ab c"), nullptr, expectedPixel));
}

TEST_F(GUIStyleCalls, TheDefaultFontAndTheCursorFlashComeFromTheGUICore)
{
    CallManaged("GUIPassScripts:SetDefaultFont", nullptr, {ObjectToMonoObjectImpl(m_Font)});
    EXPECT_EQ(GUIStyle::GetDefaultFont(), m_Font);
    CallManaged("GUIPassScripts:SetDefaultFont", nullptr, {nullptr});
    EXPECT_NE(GUIStyle::GetDefaultFont(), m_Font);
    EXPECT_EQ(CallManaged("GUIPassScripts:CursorFlashOffset", nullptr, {}).As<float>(), GUIManager::GetCursorFlashTime());
}
} // namespace
