#include "Runtime/GUI/GUIManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// What a stand-in script does when the manager calls it.
struct ScriptPlan
{
    ScriptPlan() {}
    ScriptPlan(const std::string& inName, bool inLayout = true, int inDepth = 0, bool inKeyboard = false, std::vector<int> inUses = {},
        std::function<void(InputEvent&)> inAction = nullptr)
        : name(inName), layout(inLayout), depth(inDepth), keyboard(inKeyboard), uses(inUses), action(inAction)
    {
    }

    std::string name;
    bool layout = true;
    int depth = 0;
    bool keyboard = false;
    // Event types the script uses.
    std::vector<int> uses;
    // Run inside every call, the layout calls included, after the layout reports.
    std::function<void(InputEvent&)> action;
};

std::map<int, ScriptPlan> gPlans;
// Calls of the event and repaint passes and of scripts without layout, in order: the script's
// name with "+w" when it held the windows flag, and "windows" for the window pass.
std::vector<std::string> gCalls;
// Layout calls: the name with "!" when the call carried the last flag.
std::vector<std::string> gLayoutCalls;
std::vector<InputEvent> gSeenEvents;
bool gWindowsUse = false;

bool RecordedUsesLayout(Behaviour& script)
{
    return gPlans[script.GetInstanceID()].layout;
}

bool RecordedDoGUI(Behaviour& script, InputEvent& event, bool beginLayout, bool endLayout, bool windows, int skin)
{
    EXPECT_EQ(skin, 0);
    EXPECT_EQ(beginLayout, endLayout);
    const ScriptPlan& plan = gPlans[script.GetInstanceID()];
    if (event.type == InputEvent::kLayout)
    {
        EXPECT_TRUE(plan.layout) << plan.name;
        GUIManager::SetCurrentDepth(plan.depth);
        if (plan.keyboard)
            GUIManager::SetHasKeyboardControl(true);
        if (plan.action)
            plan.action(event);
        gLayoutCalls.push_back(plan.name + (windows ? "!" : ""));
        return false;
    }
    EXPECT_EQ(beginLayout, plan.layout) << plan.name;
    if (plan.action)
        plan.action(event);
    gCalls.push_back(plan.name + (windows ? "+w" : ""));
    gSeenEvents.push_back(event);
    for (int type : plan.uses)
    {
        if (type == event.type)
            return true;
    }
    return false;
}

bool RecordedBeginWindows(InputEvent& event, int skin)
{
    EXPECT_EQ(skin, 0);
    if (event.type == InputEvent::kLayout)
        return false;
    gCalls.push_back("windows");
    return gWindowsUse && event.type != InputEvent::kRepaint;
}

InputEvent MakeEvent(int type)
{
    InputEvent event;
    event.type = type;
    return event;
}

// Drives the one manager through recorded stand-ins of the scripts and the window pass.
class GUIManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        static const GUIScriptHooks kRecorded = {&RecordedUsesLayout, &RecordedDoGUI, &RecordedBeginWindows};
        SetGUIScriptHooks(&kRecorded);
        gPlans.clear();
        gWindowsUse = false;
        ClearRecords();
        GUIManager::SetKeyboardDirection(0);
        GUIManager::SetKeyboardScriptInstanceID(0);
    }

    void TearDown() override
    {
        GUIManager& gui = GetGUIManager();
        for (MonoBehaviour* script : m_Scripts)
        {
            gui.RemoveGUIScript(script);
            DestroyObject(script);
        }
        // Applies the removals; the manager is shared by every test of the program.
        gui.Repaint();
        EXPECT_TRUE(gui.GetGUIScripts().empty());
        SetGUIScriptHooks(nullptr);
    }

    static void ClearRecords()
    {
        gCalls.clear();
        gLayoutCalls.clear();
        gSeenEvents.clear();
    }

    // A script with the next instance ID, so that scripts sort in the order they are made.
    MonoBehaviour* MakeScript(const ScriptPlan& plan, int instanceID = 0)
    {
        static int s_NextID = 100000;
        s_NextID += 2;
        MonoBehaviour* script = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), instanceID ? instanceID : s_NextID));
        gPlans[script->GetInstanceID()] = plan;
        m_Scripts.push_back(script);
        return script;
    }

    MonoBehaviour* AddScript(const ScriptPlan& plan, int instanceID = 0)
    {
        MonoBehaviour* script = MakeScript(plan, instanceID);
        GetGUIManager().AddGUIScript(script);
        return script;
    }

    // As the script bridge does when a script goes: its removal waits for the next delivery.
    void DestroyScript(MonoBehaviour* script)
    {
        GetGUIManager().RemoveGUIScript(script);
        m_Scripts.erase(std::find(m_Scripts.begin(), m_Scripts.end(), script));
        DestroyObject(script);
    }

    static void Send(int type)
    {
        GUIManager& gui = GetGUIManager();
        gui.QueueEvent(MakeEvent(type));
        gui.SendQueuedEvents();
    }

    std::vector<MonoBehaviour*> m_Scripts;
};

TEST_F(GUIManagerTest, WithoutScriptsADeliveryOnlyClearsTheMouseUsedFlag)
{
    for (int type : {InputEvent::kMouseDown, InputEvent::kMouseMove, InputEvent::kRepaint})
    {
        // Set before, so that clearing shows.
        GUIManager::SetMouseUsed(true);
        if (type == InputEvent::kRepaint)
            GetGUIManager().Repaint();
        else
            Send(type);
        EXPECT_FALSE(GUIManager::GetMouseUsed()) << type;
        EXPECT_TRUE(GetGUIManager().GetQueuedEvents().empty());
    }
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(gLayoutCalls.empty());
}

TEST_F(GUIManagerTest, QueuesCopiesOfEveryEventButIgnoreOnesAndStampsPressesWithRealTime)
{
    static double s_Now = 0.0;
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    TestSeams::SetRealtimeClock(*time, [] { return s_Now; });
    time->ResetTime();
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;

    // The one manager, which the cursor-flash accessor reads.
    GUIManager& gui = GetGUIManager();
    gui.SendQueuedEvents();
    InputEvent ignored;
    gui.QueueEvent(ignored);
    EXPECT_TRUE(gui.GetQueuedEvents().empty());
    EXPECT_NE(gui.GetLastInputEvent().type, InputEvent::kIgnore);

    InputEvent move = MakeEvent(InputEvent::kMouseMove);
    move.SetCommandName("Move");
    gui.QueueEvent(move);
    move.SetCommandName(nullptr);
    ASSERT_EQ(gui.GetQueuedEvents().size(), 1u);
    EXPECT_STREQ(gui.GetQueuedEvents()[0].commandName, "Move");
    EXPECT_STREQ(gui.GetLastInputEvent().commandName, "Move");

    struct Case
    {
        int type;
        bool stamps;
    };
    const Case cases[] = {
        {InputEvent::kMouseDown, true}, {InputEvent::kMouseUp, true}, {InputEvent::kKeyDown, true},
        {InputEvent::kKeyUp, false}, {InputEvent::kMouseDrag, false}, {InputEvent::kRepaint, false},
    };
    for (const Case& c : cases)
    {
        s_Now += 1.25;
        const float before = GUIManager::GetCursorFlashTime();
        gui.QueueEvent(MakeEvent(c.type));
        EXPECT_EQ(GUIManager::GetCursorFlashTime(), c.stamps ? float(s_Now) : before) << c.type;
        EXPECT_EQ(gui.GetQueuedEvents().back().type, c.type);
        EXPECT_EQ(gui.GetLastInputEvent().type, c.type);
    }
    EXPECT_EQ(gui.GetQueuedEvents().size(), 1u + sizeof(cases) / sizeof(cases[0]));

    gui.SendQueuedEvents();
    EXPECT_TRUE(gui.GetQueuedEvents().empty());
    EXPECT_EQ(gui.GetLastInputEvent().type, InputEvent::kRepaint);

    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
    DestroyObject(time);
}

TEST_F(GUIManagerTest, ARepaintBeforeAnyEventDeliversAnAllZeroRepaintEvent)
{
    GUIManager gui;
    MonoBehaviour* script = MakeScript({"N", false});
    gui.AddGUIScript(script);
    gui.Repaint();
    ASSERT_EQ(gSeenEvents.size(), 1u);
    const InputEvent& seen = gSeenEvents[0];
    EXPECT_EQ(seen.type, InputEvent::kRepaint);
    EXPECT_EQ(seen.mousePosition, Vector2f(0, 0));
    EXPECT_EQ(seen.delta, Vector2f(0, 0));
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(seen.firstFloatGroup[i] == 0 && seen.secondFloatGroup[i] == 0) << i;
    EXPECT_EQ(seen.button, 0);
    EXPECT_EQ(seen.modifiers, 0);
    EXPECT_EQ(seen.mouseFloat, 0.0f);
    EXPECT_EQ(seen.mouseCount, 0);
    EXPECT_EQ(seen.reserved, 0);
    EXPECT_EQ(seen.firstKeyWord, 0);
    EXPECT_EQ(seen.secondKeyWord, 0);
    EXPECT_EQ(seen.commandName, nullptr);

    // Later repaints carry the last queued event's fields.
    InputEvent press = MakeEvent(InputEvent::kMouseDown);
    press.mousePosition = Vector2f(3, 4);
    gui.QueueEvent(press);
    gui.Repaint();
    ASSERT_EQ(gSeenEvents.size(), 2u);
    EXPECT_EQ(gSeenEvents[1].type, InputEvent::kRepaint);
    EXPECT_EQ(gSeenEvents[1].mousePosition, Vector2f(3, 4));
    gui.RemoveGUIScript(script);
    gui.Repaint();
}

TEST_F(GUIManagerTest, ScriptChangesApplyInOrderAtTheNextDeliveryAndTheSetIsOrderedBySignedID)
{
    GUIManager& gui = GetGUIManager();
    MonoBehaviour* a = AddScript({"A", false}, 40);
    MonoBehaviour* b = AddScript({"B", false}, -8);
    MonoBehaviour* c = AddScript({"C", false}, -30);
    (void)b;
    // Nothing applies until a delivery starts.
    EXPECT_TRUE(gui.GetGUIScripts().empty());
    // Changes apply in the order made: a remove then an add of A keeps it, an add then a remove
    // of C drops it.
    gui.RemoveGUIScript(a);
    gui.AddGUIScript(a);
    gui.RemoveGUIScript(c);
    Send(InputEvent::kMouseDown);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"B", "A"}));
    gui.AddGUIScript(c);
    gui.AddGUIScript(c);
    ClearRecords();
    Send(InputEvent::kMouseMove);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(gui.GetGUIScripts().size(), 3u);

    // A script added or removed during a delivery changes nothing until the next one.
    ScriptPlan d{"D", false};
    MonoBehaviour* dScript = AddScript(d, 50);
    Send(InputEvent::kMouseMove);
    gPlans[b->GetInstanceID()].action = [&](InputEvent&) { gui.RemoveGUIScript(a); };
    ClearRecords();
    Send(InputEvent::kMouseMove);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"C", "B", "A", "D"}));
    gPlans[b->GetInstanceID()].action = nullptr;
    ClearRecords();
    Send(InputEvent::kMouseMove);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"C", "B", "D"}));

    // A vanished script is skipped yet stays in the set until it is removed.
    GUIManager local;
    MonoBehaviour* e = MakeScript({"E", false});
    MonoBehaviour* f = MakeScript({"F", false});
    local.AddGUIScript(e);
    local.AddGUIScript(f);
    const int eID = e->GetInstanceID();
    m_Scripts.erase(std::find(m_Scripts.begin(), m_Scripts.end(), e));
    DestroyObject(e);
    ClearRecords();
    local.Repaint();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"F"}));
    ASSERT_EQ(local.GetGUIScripts().size(), 2u);
    EXPECT_EQ(local.GetGUIScripts()[0].GetInstanceID(), eID);
    local.RemoveGUIScript(nullptr);
    local.Repaint();
    EXPECT_EQ(local.GetGUIScripts().size(), 2u);
    (void)dScript;
}

struct DispatchCase
{
    const char* what;
    std::vector<ScriptPlan> scripts;
    int type;
    bool windowsUse;
    std::vector<std::string> calls;
    bool mouseUsedAfter;
};

TEST_F(GUIManagerTest, DeliversInDepthOrderWithTheWindowLayerInItsPlace)
{
    const int down = InputEvent::kMouseDown, move = InputEvent::kMouseMove, repaint = InputEvent::kRepaint;
    // Scripts get instance IDs in the order listed, so the set's order is the listed order.
    const DispatchCase cases[] = {
        {"depths 0, 1, 2 pressed", {{"D2", true, 2}, {"D0", true, 0}, {"D1", true, 1}}, down, false,
            {"D0", "windows", "D1+w", "D2"}, false},
        {"depths 0, 1, 2 repainted", {{"D2", true, 2}, {"D0", true, 0}, {"D1", true, 1}}, repaint, false,
            {"windows", "D2", "D1+w", "D0"}, false},
        {"one script pressed", {{"A", true, 0}}, down, false, {"windows", "A+w"}, false},
        {"one script repainted", {{"A", true, 0}}, repaint, false, {"windows", "A+w"}, false},
        {"equal depths keep ID order", {{"A", true, 1}, {"B", true, 1}}, down, false, {"windows", "A+w", "B"}, false},
        {"equal depths reversed in the repaint", {{"A", true, 1}, {"B", true, 1}}, repaint, false, {"windows", "B", "A+w"}, false},
        {"no deep script: windows before the back-most", {{"A", true, -1}, {"B", true, 0}, {"C", true, 0}}, down, false,
            {"A", "B", "windows", "C+w"}, false},
        {"no deep script repainted", {{"A", true, -1}, {"B", true, 0}, {"C", true, 0}}, repaint, false,
            {"windows", "C+w", "B", "A"}, false},
        {"scripts without layout first, the repaint too", {{"L", true, 0}, {"N", false}, {"M", false}}, repaint, false,
            {"N", "M", "windows", "L+w"}, false},
        {"the front-most uses a press", {{"A", true, 0, false, {down}}, {"B", true, 2}}, down, false, {"A"}, true},
        {"a window uses a press", {{"A", true, 0}, {"B", true, 1}, {"C", true, 2}}, down, true, {"A", "windows"}, true},
        {"a used move stops but leaves the flag", {{"A", true, 0, false, {move}}, {"B", true, 1}}, move, false, {"A"}, false},
        {"scripts without layout never stop a delivery", {{"N", false, 0, false, {down}}, {"A", true, 0}}, down, false,
            {"N", "windows", "A+w"}, false},
        {"an unused press clears the flag", {{"A", true, 0}}, down, false, {"windows", "A+w"}, false},
    };
    // Each case from either flag, so that a flag kept tells itself apart from one set or cleared.
    for (const DispatchCase& c : cases)
    {
        for (const bool usedBefore : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (usedBefore ? ", flag set before" : ", flag clear before"));
            std::vector<MonoBehaviour*> made;
            for (const ScriptPlan& plan : c.scripts)
                made.push_back(AddScript(plan));
            gWindowsUse = c.windowsUse;
            GUIManager::SetMouseUsed(usedBefore);
            ClearRecords();
            if (c.type == repaint)
                GetGUIManager().Repaint();
            else
                Send(c.type);
            EXPECT_EQ(gCalls, c.calls);
            // Only presses and releases set or clear it, a repaint clears it, a move leaves it.
            const bool flagKept = c.type == move;
            EXPECT_EQ(GUIManager::GetMouseUsed(), flagKept ? usedBefore : c.mouseUsedAfter);
            for (MonoBehaviour* script : made)
                DestroyScript(script);
            GetGUIManager().Repaint();
        }
    }
}

TEST_F(GUIManagerTest, TheLayoutPassRunsEveryLayoutScriptOnceInSetOrderWithTheLastFlag)
{
    MonoBehaviour* a = AddScript({"A", true, 3});
    AddScript({"N", false});
    MonoBehaviour* b = AddScript({"B", true, -2});
    MonoBehaviour* c = AddScript({"C", true, 0});
    Send(InputEvent::kMouseUp);
    EXPECT_EQ(gLayoutCalls, (std::vector<std::string>{"A", "B", "C!"}));
    const std::vector<GUIManager::SortedScript>& sorted = GetGUIManager().GetSortedScripts();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].script, PPtr<Behaviour>(b));
    EXPECT_EQ(sorted[0].depth, -2);
    EXPECT_EQ(sorted[1].script, PPtr<Behaviour>(c));
    EXPECT_EQ(sorted[2].script, PPtr<Behaviour>(a));
    EXPECT_EQ(sorted[2].depth, 3);

    // A script destroyed by an earlier layout call is not run, yet counts toward the last flag.
    gPlans[a->GetInstanceID()].action = [&](InputEvent& event) {
        if (event.type == InputEvent::kLayout && c != nullptr)
        {
            DestroyScript(c);
            c = nullptr;
        }
    };
    ClearRecords();
    Send(InputEvent::kMouseUp);
    EXPECT_EQ(gLayoutCalls, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(GetGUIManager().GetSortedScripts().size(), 2u);
}

TEST_F(GUIManagerTest, KeyboardFocusMovesBetweenScriptsThatHoldAFocusableControl)
{
    // A, B and C at depth 0; A and C report keyboard control. Each call records the focus
    // before it, so the focus after A's call shows in B's, after B's in C's.
    std::vector<int> focusSeen;
    auto recordFocus = [&](InputEvent& event) {
        if (event.type != InputEvent::kLayout)
            focusSeen.push_back(GetGUIManager().GetKeyboardScriptInstanceID());
    };
    MonoBehaviour* a = AddScript({"A", true, 0, true, {}, recordFocus});
    MonoBehaviour* b = AddScript({"B", true, 0, false, {}, recordFocus});
    MonoBehaviour* c = AddScript({"C", true, 0, true, {}, recordFocus});
    const int ids[] = {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()};

    struct Case
    {
        int direction;
        std::vector<int> focusAfter; // indices into ids, after the calls of A, B and C
    };
    const Case cases[] = {{1, {2, 2, 0}}, {-1, {2, 0, 0}}, {7, {2, 0, 0}}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.direction);
        GUIManager::SetKeyboardScriptInstanceID(ids[0]);
        GUIManager::SetKeyboardDirection(k.direction);
        focusSeen.clear();
        Send(InputEvent::kKeyDown);
        focusSeen.push_back(GetGUIManager().GetKeyboardScriptInstanceID());
        ASSERT_EQ(focusSeen.size(), 4u);
        EXPECT_EQ(focusSeen[0], ids[0]);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(focusSeen[i + 1], ids[k.focusAfter[i]]) << i;
        // The managed side resets the direction, not the manager.
        EXPECT_EQ(GUIManager::GetKeyboardDirection(), k.direction);
    }

    // Without a direction the focus stays where it is; a destroyed focused script hands it to
    // the front-most layout script.
    GUIManager::SetKeyboardDirection(0);
    GUIManager::SetKeyboardScriptInstanceID(ids[2]);
    Send(InputEvent::kKeyDown);
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), ids[2]);
    gPlans[ids[1]].depth = -5;
    DestroyScript(c);
    Send(InputEvent::kKeyDown);
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), ids[1]);
    // A focus naming no live script moves too.
    GUIManager::SetKeyboardScriptInstanceID(ids[0] + 1000);
    Send(InputEvent::kKeyDown);
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), ids[1]);
}

TEST_F(GUIManagerTest, TheCurrentScriptIsTheLastOneCalledThroughTheEventOrRepaintPass)
{
    std::vector<bool> focus;
    auto recordFocus = [&](InputEvent& event) {
        if (event.type != InputEvent::kLayout)
            focus.push_back(GUIManager::CurrentScriptHasKeyboardFocus());
    };
    MonoBehaviour* a = AddScript({"A", true, 0, false, {}, recordFocus});
    MonoBehaviour* n = AddScript({"N", false, 0, false, {}, recordFocus});
    AddScript({"B", true, 1, false, {}, recordFocus});
    GUIManager::SetKeyboardScriptInstanceID(a->GetInstanceID());
    EXPECT_FALSE(GUIManager::CurrentScriptHasKeyboardFocus());
    Send(InputEvent::kMouseDown);
    // N runs without changing the current script, which still names the previous pass's one.
    EXPECT_EQ(focus, (std::vector<bool>{false, true, false}));
    EXPECT_NE(GetGUIManager().GetCurrentScriptInstanceID(), n->GetInstanceID());
    focus.clear();
    GetGUIManager().Repaint();
    EXPECT_EQ(focus, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(GetGUIManager().GetCurrentScriptInstanceID(), a->GetInstanceID());

    // Depth and keyboard control are reset before every layout call; a script's report of no
    // keyboard control is taken as it is.
    gPlans[a->GetInstanceID()].keyboard = true;
    gPlans[a->GetInstanceID()].action = [](InputEvent& event) {
        if (event.type == InputEvent::kLayout)
            GUIManager::SetHasKeyboardControl(false);
    };
    GUIManager::SetCurrentDepth(9);
    GUIManager::SetHasKeyboardControl(true);
    GUIManager::SetDidGUIWindowsEatLastEvent(true);
    Send(InputEvent::kMouseMove);
    EXPECT_FALSE(GUIManager::GetDidGUIWindowsEatLastEvent());
    const std::vector<GUIManager::SortedScript>& sorted = GetGUIManager().GetSortedScripts();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].depth, 0);
    EXPECT_EQ(sorted[1].depth, 1);
    for (const GUIManager::SortedScript& entry : sorted)
        EXPECT_FALSE(entry.hasKeyboardControl);
    // A script without layout runs with depth 1 whatever was set before.
    gPlans[n->GetInstanceID()].action = [](InputEvent&) { EXPECT_EQ(GUIManager::GetCurrentDepth(), 1); };
    GUIManager::SetCurrentDepth(9);
    Send(InputEvent::kMouseMove);
}

TEST_F(GUIManagerTest, EventsQueuedDuringADeliveryAreDeliveredInTheSameCallAndLeaveTheCurrentOneIntact)
{
    GUIManager& gui = GetGUIManager();
    int queued = 0;
    std::vector<std::string> names;
    MonoBehaviour* a = AddScript({"A", true, 0, false, {}, [&](InputEvent& event) {
        // Enough events to make the queue grow while the first is being delivered.
        if (queued == 0)
        {
            for (int i = 0; i < 200; i++)
            {
                InputEvent more = MakeEvent(InputEvent::kMouseDrag);
                more.SetCommandName(("more" + std::to_string(i)).c_str());
                gui.QueueEvent(more);
                queued++;
            }
        }
        if (event.type != InputEvent::kLayout)
            names.push_back(event.commandName ? event.commandName : "");
    }});
    (void)a;
    InputEvent first = MakeEvent(InputEvent::kMouseDown);
    first.SetCommandName("first");
    gui.QueueEvent(first);
    gui.SendQueuedEvents();
    ASSERT_EQ(names.size(), 201u);
    EXPECT_EQ(names[0], "first");
    EXPECT_EQ(names[200], "more199");
    EXPECT_STREQ(gSeenEvents[0].commandName, "first");
    EXPECT_EQ(gSeenEvents[0].type, InputEvent::kMouseDown);
    EXPECT_TRUE(gui.GetQueuedEvents().empty());
}

TEST_F(GUIManagerTest, AScriptDestroyedDuringADeliveryIsNotCalledAfterwards)
{
    MonoBehaviour* b = nullptr;
    AddScript({"A", true, 0, false, {}, [&](InputEvent& event) {
        if (event.type == InputEvent::kMouseDown && b != nullptr)
        {
            DestroyScript(b);
            b = nullptr;
        }
    }});
    b = AddScript({"B", true, 1});
    AddScript({"C", true, 2});
    Send(InputEvent::kMouseDown);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A", "windows", "C"}));
}
}
