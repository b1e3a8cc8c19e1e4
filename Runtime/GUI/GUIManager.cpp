/*
 * Turns queued input events and repaint requests into calls of script GUI methods, made through a
 * hook table that can be replaced. SendQueuedEvents and Repaint both end in DoGUIEvent, which
 * applies pending set changes, calls the scripts without layout, runs a layout pass, sorts by the
 * reported depths and goes on to the event or repaint pass. During a call the managed side answers
 * through static setters, and the passes read those fields once the call returns. Scripts are held
 * by instance ID and resolved again before a call, since an earlier call may have destroyed them.
 */
#include "Runtime/GUI/GUIManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LayerHook.h"

#include <algorithm>

namespace
{
bool NoScriptUsesGUILayout(Behaviour&)
{
    return false;
}

bool NoScriptUsesTheEvent(Behaviour&, InputEvent&, bool, bool, bool, int)
{
    return false;
}

bool NoWindowUsesTheEvent(InputEvent&, int)
{
    return false;
}

const GUIScriptHooks kNoScripts = {&NoScriptUsesGUILayout, &NoScriptUsesTheEvent, &NoWindowUsesTheEvent};
LayerHook<GUIScriptHooks> gGUIScriptCalls(kNoScripts);

// The live script behind a reference; null for one destroyed or never made.
Behaviour* ResolveGUIScript(PPtr<Behaviour> script)
{
    Object* object = Object::IDToPointer(script.GetInstanceID());
    // The class check guards the cast: an ID that now leads to an object of another class counts
    // as no script.
    return object != nullptr && object->IsDerivedFrom(ClassID(MonoBehaviour)) ? static_cast<Behaviour*>(object) : nullptr;
}

bool IsPressOrRelease(int type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp;
}
}

void SetGUIScriptHooks(const GUIScriptHooks* hooks)
{
    gGUIScriptCalls.Install(hooks);
}

GUIManager::GUIManager()
    : m_CurrentDepth(1)
    , m_MouseUsed(false)
    , m_DidGUIWindowsEatLastEvent(false)
    , m_HasKeyboardControl(false)
    , m_KeyboardDirection(0)
    , m_CursorFlashTime(0.0f)
{
    // A repaint before any event repaints with an all-zero event.
    m_LastEvent.type = 0;
}

void GUIManager::AddGUIScript(Behaviour* script)
{
    // Only recorded here, so a script may add or remove scripts from inside its GUI call without
    // shifting m_GUIScripts under the walk in DoGUIEvent.
    m_PendingScriptChanges.emplace_back(true, PPtr<Behaviour>(script));
}

void GUIManager::RemoveGUIScript(Behaviour* script)
{
    m_PendingScriptChanges.emplace_back(false, PPtr<Behaviour>(script));
}

void GUIManager::ApplyPendingScriptChanges()
{
    for (const std::pair<bool, PPtr<Behaviour>>& change : m_PendingScriptChanges)
    {
        // One search gives both the membership test and the insertion point, which keeps the set
        // sorted and free of duplicates. With IDs 3 and 8 present, adding 5 inserts before 8,
        // adding 8 again does nothing, and neither does removing 6.
        std::vector<PPtr<Behaviour>>::iterator at = std::lower_bound(m_GUIScripts.begin(), m_GUIScripts.end(), change.second);
        const bool present = at != m_GUIScripts.end() && *at == change.second;
        if (change.first && !present)
            m_GUIScripts.insert(at, change.second);
        else if (!change.first && present)
            m_GUIScripts.erase(at);
    }
    m_PendingScriptChanges.clear();
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore)
        return;
    // Presses, releases and key downs stamp the flash time; other events leave the old stamp.
    if (IsPressOrRelease(event.type) || event.type == InputEvent::kKeyDown)
    {
        TimeManager* time = GetTimeManager();
        m_CursorFlashTime = time ? float(time->GetRealtime()) : 0.0f;
    }
    m_LastEvent = event;
    m_Events.push_back(event);
}

void GUIManager::SendQueuedEvents()
{
    while (!m_Events.empty())
    {
        // The event is delivered in place and popped afterwards, so GetQueuedEvents still shows it
        // at the front while the scripts run.
        DoGUIEvent(m_Events.front(), true);
        m_Events.pop_front();
    }
}

void GUIManager::Repaint()
{
    InputEvent repaint(m_LastEvent);
    repaint.type = InputEvent::kRepaint;
    DoGUIEvent(repaint, false);
}

bool GUIManager::CallGUI(const SortedScript& entry, InputEvent& event, bool windowsFlag)
{
    // Set before the call because CurrentScriptHasKeyboardFocus compares it with the focused
    // script from inside the GUI method. The layout pass does not set it.
    m_CurrentScript = entry.script;
    // A script destroyed by an earlier call of this delivery is not called.
    Behaviour* script = ResolveGUIScript(entry.script);
    if (script == nullptr)
        return false;
    return gGUIScriptCalls->doGUI(*script, event, true, true, windowsFlag, 0);
}

bool GUIManager::BeginWindows(InputEvent& event, int skin)
{
    m_DidGUIWindowsEatLastEvent = false;
    return gGUIScriptCalls->beginWindows(event, skin);
}

void GUIManager::MoveKeyboardFocusBetweenScripts(size_t entry)
{
    if (m_KeyboardDirection == 0 || m_SortedScripts.empty())
        return;
    const size_t count = m_SortedScripts.size();
    size_t at = entry;
    do
    {
        // Direction 1 steps on through the depth order and any other nonzero value steps back,
        // both wrapping around. With three scripts, stepping back from 0 gives (0 + 3 - 1) % 3 =
        // 2; adding the count first keeps the unsigned index from underflowing.
        at = m_KeyboardDirection == 1 ? (at + 1) % count : (at + count - 1) % count;
    } while (at != entry && !m_SortedScripts[at].hasKeyboardControl);
    // When no other script reported keyboard control the loop comes back to the starting entry,
    // which then takes the focus.
    m_KeyboardScript = m_SortedScripts[at].script;
}

void GUIManager::DoGUIEvent(InputEvent& event, bool frontToBack)
{
    ApplyPendingScriptChanges();
    if (m_GUIScripts.empty())
    {
        m_MouseUsed = false;
        return;
    }

    // Kept because the layout pass overwrites the type; the second pass needs the original back.
    const int type = event.type;
    // Scripts without layout see the event first and can neither stop nor steer the delivery.
    // The set is walked by index: nothing changes it during a delivery.
    m_LayoutScripts.clear();
    for (size_t i = 0; i < m_GUIScripts.size(); i++)
    {
        Behaviour* script = ResolveGUIScript(m_GUIScripts[i]);
        if (script == nullptr)
            continue;
        if (gGUIScriptCalls->usesGUILayout(*script))
        {
            m_LayoutScripts.push_back(m_GUIScripts[i]);
            continue;
        }
        m_CurrentDepth = 1;
        m_HasKeyboardControl = false;
        gGUIScriptCalls->doGUI(*script, event, false, false, false, 0);
    }
    if (m_LayoutScripts.empty())
        return;

    // Layout pass: every script reports its depth and whether it holds a focusable control.
    event.type = InputEvent::kLayout;
    BeginWindows(event, 0);
    m_SortedScripts.clear();
    const size_t remembered = m_LayoutScripts.size();
    size_t run = 0;
    for (size_t i = 0; i < remembered; i++)
    {
        Behaviour* script = ResolveGUIScript(m_LayoutScripts[i]);
        if (script == nullptr)
            continue;
        // Presets for a script that reports nothing: it counts as depth 1 without a focusable
        // control, and nothing leaks over from the script before it.
        m_HasKeyboardControl = false;
        m_CurrentDepth = 1;
        run++;
        gGUIScriptCalls->doGUI(*script, event, true, true, run == remembered, 0);
        m_SortedScripts.push_back(SortedScript{m_CurrentDepth, m_LayoutScripts[i], m_HasKeyboardControl});
    }
    // Stable, so scripts of equal depth keep their ID order from one delivery to the next; lower
    // depths lie nearer the front.
    std::stable_sort(m_SortedScripts.begin(), m_SortedScripts.end(),
        [](const SortedScript& a, const SortedScript& b) { return a.depth < b.depth; });

    if (!m_SortedScripts.empty())
    {
        bool focusStays = false;
        // The focus stays only with a script that is alive and took part in this layout pass;
        // otherwise the front-most script gets it.
        if (ResolveGUIScript(m_KeyboardScript) != nullptr)
        {
            for (const SortedScript& entry : m_SortedScripts)
                focusStays = focusStays || entry.script == m_KeyboardScript;
        }
        if (!focusStays)
            m_KeyboardScript = m_SortedScripts.front().script;
    }

    event.type = type;
    if (frontToBack)
        DoEventPass(event, type);
    else
        DoRepaintPass(event);
}

void GUIManager::DoEventPass(InputEvent& event, int type)
{
    // A press or release decides the flag afresh, while other events leave it as the last one set
    // it.
    if (IsPressOrRelease(type))
        m_MouseUsed = false;
    bool used = false;
    bool windowsDone = false;
    for (size_t i = 0; i < m_SortedScripts.size() && !used; i++)
    {
        const SortedScript& entry = m_SortedScripts[i];
        bool windowsFlag = false;
        // The window layer lies just in front of the front-most script of depth 1 or more, or
        // of the back-most script when none is that deep.
        if (!windowsDone && (entry.depth >= 1 || i + 1 == m_SortedScripts.size()))
        {
            if (BeginWindows(event, 0))
            {
                used = true;
                break;
            }
            windowsDone = true;
            windowsFlag = true;
        }
        used = CallGUI(entry, event, windowsFlag);
        // Runs even when the script used the event, because the direction may have been set during
        // that very call.
        MoveKeyboardFocusBetweenScripts(i);
    }
    if (IsPressOrRelease(type) && used)
        m_MouseUsed = true;
}

void GUIManager::DoRepaintPass(InputEvent& event)
{
    m_MouseUsed = false;
    BeginWindows(event, 0);
    bool windowsGiven = false;
    for (size_t i = m_SortedScripts.size(); i-- > 0;)
    {
        // The same place as in the event pass: the windows finish in this script's end call.
        const bool windowsFlag = !windowsGiven && (i == 0 || m_SortedScripts[i - 1].depth <= 0);
        windowsGiven = windowsGiven || windowsFlag;
        CallGUI(m_SortedScripts[i], event, windowsFlag);
    }
}

void GUIManager::SetHasKeyboardControl(bool hasControl)
{
    GetGUIManager().m_HasKeyboardControl = hasControl;
}

void GUIManager::SetKeyboardDirection(int direction)
{
    GetGUIManager().m_KeyboardDirection = direction;
}

int GUIManager::GetKeyboardDirection()
{
    return GetGUIManager().m_KeyboardDirection;
}

void GUIManager::SetKeyboardScriptInstanceID(int instanceID)
{
    GetGUIManager().m_KeyboardScript = PPtr<Behaviour>::FromInstanceID(instanceID);
}

bool GUIManager::CurrentScriptHasKeyboardFocus()
{
    const GUIManager& gui = GetGUIManager();
    // An ID of 0 stands for no script, so two empty references do not count as focus.
    return gui.m_CurrentScript.GetInstanceID() != 0 && gui.m_CurrentScript == gui.m_KeyboardScript;
}

void GUIManager::SetCurrentDepth(int depth)
{
    GetGUIManager().m_CurrentDepth = depth;
}

int GUIManager::GetCurrentDepth()
{
    return GetGUIManager().m_CurrentDepth;
}

void GUIManager::SetDidGUIWindowsEatLastEvent(bool eaten)
{
    GetGUIManager().m_DidGUIWindowsEatLastEvent = eaten;
}

bool GUIManager::GetDidGUIWindowsEatLastEvent()
{
    return GetGUIManager().m_DidGUIWindowsEatLastEvent;
}

float GUIManager::GetCursorFlashTime()
{
    return GetGUIManager().m_CursorFlashTime;
}

bool GUIManager::GetMouseUsed()
{
    return GetGUIManager().m_MouseUsed;
}

void GUIManager::SetMouseUsed(bool used)
{
    GetGUIManager().m_MouseUsed = used;
}

GUIManager& GetGUIManager()
{
    static GUIManager* manager = new GUIManager();
    return *manager;
}
