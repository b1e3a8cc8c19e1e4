#pragma once
// The one dispatcher of the immediate-mode GUI: it keeps the scripts that have a GUI method,
// queues the input step's events, and hands every queued event and once a frame a repaint to
// those scripts in depth order, with a layout pass before each delivery, the window layer in its
// place, keyboard focus between scripts and the mouse-used flag.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Input/InputEvent.h"

#include <deque>
#include <utility>
#include <vector>

class Behaviour;

// How the manager reaches the managed side. The script host installs the calls that run managed
// code; by default no script wants the layout pass, no script and no window uses an event.
struct GUIScriptHooks
{
    // Whether the script takes part in the layout pass, depth order and focus.
    bool (*usesGUILayout)(Behaviour& script);
    // One call of the script's GUI method: begin flags, end flags, the windows flag and the skin.
    // True when the script used the event.
    bool (*doGUI)(Behaviour& script, InputEvent& event, bool beginLayout, bool endLayout, bool windows, int skin);
    // The managed window pass over a copy of the event; true when a window used it.
    bool (*beginWindows)(InputEvent& event, int skin);
};
// Null puts the default back.
void SetGUIScriptHooks(const GUIScriptHooks* hooks);

class GUIManager
{
public:
    // A layout-using script of the current delivery with what its layout call reported.
    struct SortedScript
    {
        int depth;
        PPtr<Behaviour> script;
        bool hasKeyboardControl;
    };

    GUIManager();

    // Changes to the script set; they take effect at the start of the next delivery, in order.
    void AddGUIScript(Behaviour* script);
    void RemoveGUIScript(Behaviour* script);

    // Keeps a copy as the last event and queues one; ignore events are dropped.
    void QueueEvent(const InputEvent& event);
    // Delivers every queued event front to back, those queued meanwhile included, removing each.
    void SendQueuedEvents();
    // Delivers one repaint, back to front, made from the last queued event.
    void Repaint();
    // One complete delivery: the layout pass, then the event or the repaint pass.
    void DoGUIEvent(InputEvent& event, bool frontToBack);

    const std::deque<InputEvent>& GetQueuedEvents() const { return m_Events; }
    const InputEvent& GetLastInputEvent() const { return m_LastEvent; }
    // The script set as applied by the last delivery, ascending by instance ID.
    const std::vector<PPtr<Behaviour>>& GetGUIScripts() const { return m_GUIScripts; }
    const std::vector<SortedScript>& GetSortedScripts() const { return m_SortedScripts; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardScript.GetInstanceID(); }
    int GetCurrentScriptInstanceID() const { return m_CurrentScript.GetInstanceID(); }

    // The managed GUI's view of the manager, each on the one instance.
    static void SetHasKeyboardControl(bool hasControl);
    static void SetKeyboardDirection(int direction);
    static int GetKeyboardDirection();
    static void SetKeyboardScriptInstanceID(int instanceID);
    static bool CurrentScriptHasKeyboardFocus();
    static void SetCurrentDepth(int depth);
    static int GetCurrentDepth();
    static void SetDidGUIWindowsEatLastEvent(bool eaten);
    static bool GetDidGUIWindowsEatLastEvent();
    static float GetCursorFlashTime();
    static bool GetMouseUsed();
    static void SetMouseUsed(bool used);

private:
    void ApplyPendingScriptChanges();
    bool CallGUI(const SortedScript& entry, InputEvent& event, bool windowsFlag);
    bool BeginWindows(InputEvent& event, int skin);
    void MoveKeyboardFocusBetweenScripts(size_t entry);
    void DoEventPass(InputEvent& event, int type);
    void DoRepaintPass(InputEvent& event);

    std::vector<PPtr<Behaviour>> m_GUIScripts;
    // (add, script) in the order the changes were made.
    std::vector<std::pair<bool, PPtr<Behaviour>>> m_PendingScriptChanges;
    // A deque, so that events queued during a delivery leave the one being delivered in place.
    std::deque<InputEvent> m_Events;
    InputEvent m_LastEvent;
    int m_CurrentDepth;
    bool m_MouseUsed;
    bool m_DidGUIWindowsEatLastEvent;
    std::vector<SortedScript> m_SortedScripts;
    // Scripts found in a delivery's first walk that use layout; kept to reuse its memory.
    std::vector<PPtr<Behaviour>> m_LayoutScripts;
    bool m_HasKeyboardControl;
    int m_KeyboardDirection;
    float m_CursorFlashTime;
    PPtr<Behaviour> m_KeyboardScript;
    // Held by instance ID, so that a script destroyed since its call leaves nothing dangling.
    PPtr<Behaviour> m_CurrentScript;
};

// Made on first use and never destroyed.
GUIManager& GetGUIManager();
