using System;
using System.Collections;

namespace HalvoEngine
{
// How a control takes part in keyboard navigation: only Keyboard controls take focus.
public enum FocusType
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
}

// A control's state object can implement this to hear when its control gains or loses keyboard
// focus.
public interface IKeyboardFocusState
{
    void KeyboardFocusGained();
    void KeyboardFocusLost();
}

// Thrown to abandon the rest of a GUI pass; the end of the pass takes it as handled.
public sealed class GUIExitException : Exception
{
}

// The state of one immediate-mode GUI pass: whose pass runs, the control IDs handed out in it,
// the controls holding the pointer and the keyboard, and the built-in skins.
public partial class GUIUtility
{
    static IDList s_CurrentIDList;
    static Hashtable s_IDListsByOwner = new Hashtable();
    static int s_ActiveControl;
    static int s_KeyboardFocusControl;
    static GUISkin[] s_BuiltinSkins = new GUISkin[3];
    static int s_CurrentSkinMode;
    static int s_CurrentScriptInstanceID;
    static bool s_GUIPassActive;
    // A bundle without a usable built-in skin says so once and runs its passes without one.
    static bool s_BuiltinSkinUnavailable;

    // Called by name by the engine around every script's OnGUI.
    public static void BeginGUI(Event evt, int skinMode, int instanceID, bool useLayout)
    {
        s_GUIPassActive = true;
        s_CurrentSkinMode = skinMode;
        s_CurrentScriptInstanceID = instanceID;
        GUI.skin = null;
        Event.current = evt;
        GUI.ResetGUIState();
        GUIClip.Begin(evt, evt.type);
        // A pass abandoned inside a scroll view leaves it open; the next pass starts with none.
        GUI.s_OpenScrollViews.Clear();
        SelectOwner(instanceID, false, evt.type == EventType.Layout);
        if (useLayout)
            GUILayoutUtility.BeginLayout(instanceID);
        GUI.changed = false;
    }

    public static void EndGUI(bool doLayout, bool endWindows)
    {
        try
        {
            if (doLayout && Event.current.type == EventType.Layout)
                GUILayoutUtility.RunLayout();
            if (endWindows)
                GUI.EndWindows();
            // Window functions may have selected their own lists.
            SelectOwner(s_CurrentScriptInstanceID, false, false);
            GUIClip.End(Event.current.type);
        }
        finally
        {
            s_GUIPassActive = false;
        }
    }

    // Whatever escaped OnGUI, the pass is over: the clip stack is emptied and the pass closed.
    // Only an abandoned pass counts as handled; for any other exception the answer stays false so
    // that the engine reports it.
    public static bool EndGUIFromException(Exception ex)
    {
        if (ex == null)
            return false;
        try
        {
            GUIClip.EndThroughException();
        }
        finally
        {
            s_GUIPassActive = false;
        }
        return ex is GUIExitException || ex.InnerException is GUIExitException;
    }

    internal static void SelectOwner(int ownerID, bool isWindow, bool clearFocusList)
    {
        object found = s_IDListsByOwner[ownerID];
        IDList list = (IDList)found;
        if (list == null)
        {
            list = new IDList();
            s_IDListsByOwner[ownerID] = list;
        }
        s_CurrentIDList = list;
        GUILayoutUtility.SelectLayoutCache(ownerID, isWindow);
        s_CurrentIDList.BeginPass(clearFocusList);
    }

    public static int NextControlID(FocusType focus)
    {
        return NextControlID(0, focus);
    }

    public static int NextControlID(int hint, FocusType focus)
    {
        return s_CurrentIDList.NextID(hint, focus);
    }

    // Controls showing the same text keep their IDs when others come and go between them.
    public static int NextControlID(GUIContent content, FocusType focus)
    {
        return NextControlID(content.ControlHint(), focus);
    }

    public static object StateObjectFor(Type t, int controlID)
    {
        return IDList.StateObject(t, controlID);
    }

    public static object ExistingStateObject(Type t, int controlID)
    {
        return IDList.ExistingStateObject(t, controlID);
    }

    public static void SetPendingControlName(object name)
    {
        IDList.s_PendingName = name;
    }

    public static void FocusNamedControl(object name)
    {
        NamedControl control = IDList.s_NamedControls[name] as NamedControl;
        if (control != null && control.controlID != s_KeyboardFocusControl)
            control.Activate();
    }

    public static int activeControl
    {
        get { return s_ActiveControl; }
        set { s_ActiveControl = value; }
    }

    public static int keyboardFocusControl
    {
        get { return s_KeyboardFocusControl; }
        set
        {
            IKeyboardFocusState old = (IKeyboardFocusState)ExistingStateObject(typeof(IKeyboardFocusState), s_KeyboardFocusControl);
            if (old != null)
                old.KeyboardFocusLost();
            s_KeyboardFocusControl = value;
            // The running script now holds the keyboard.
            SetKeyboardScriptInstanceID(s_CurrentScriptInstanceID);
            IKeyboardFocusState gained = (IKeyboardFocusState)ExistingStateObject(typeof(IKeyboardFocusState), value);
            if (gained != null)
                gained.KeyboardFocusGained();
        }
    }

    public static int currentScriptInstanceID
    {
        get { return s_CurrentScriptInstanceID; }
    }

    public static bool mouseUsed
    {
        get { return GetMouseUsed(); }
        set { SetMouseUsed(value); }
    }

    internal static bool guiPassActive
    {
        get { return s_GUIPassActive; }
    }

    internal static bool TakesKeyboardFocus(FocusType focus)
    {
        return focus != FocusType.Native && focus != FocusType.Passive;
    }

    public static void MoveKeyboardFocus(int index, bool forward, bool passToOtherScripts)
    {
        ArrayList focusable = s_CurrentIDList.m_FocusableIDs;
        if (index == -1)
            index = forward ? -1 : focusable.Count;
        index += forward ? 1 : -1;
        if (index >= 0 && index < focusable.Count)
        {
            keyboardFocusControl = (int)focusable[index];
        }
        else if (index < 0)
        {
            if (passToOtherScripts)
                SetKeyboardDirection(-1);
            else if (focusable.Count > 0)
                keyboardFocusControl = (int)focusable[focusable.Count - 1];
        }
        else
        {
            if (passToOtherScripts)
                SetKeyboardDirection(1);
            else if (focusable.Count > 0)
                keyboardFocusControl = (int)focusable[0];
        }
    }

    static bool IsTabPress(Event evt)
    {
        return evt.type == EventType.KeyDown && evt.keyCode == KeyCode.Tab;
    }

    public static void ProcessTabKey()
    {
        Event evt = Event.current;
        if (evt.type == EventType.Layout && s_CurrentIDList.m_FocusableIDs.Count > 0)
            SetHasKeyboardControl(true);
        if (IsTabPress(evt) && CurrentScriptHasKeyboardFocus())
        {
            int index = s_CurrentIDList.m_FocusableIDs.IndexOf(s_KeyboardFocusControl);
            if (index < 0)
                index = s_CurrentIDList.m_FocusableIDs.Count;
            MoveKeyboardFocus(index, !evt.shift, true);
            evt.type = EventType.Used;
        }
    }

    public static void ProcessTabKeyInList()
    {
        Event evt = Event.current;
        if (!IsTabPress(evt))
            return;
        int index = s_CurrentIDList.m_FocusableIDs.IndexOf(s_KeyboardFocusControl);
        if (index >= 0)
            MoveKeyboardFocus(index, !evt.shift, false);
    }

    // Focus passed on from another script lands on this one's first or last focusable control.
    public static void ApplyIncomingKeyboardFocus()
    {
        if (Event.current.type == EventType.Layout || !CurrentScriptHasKeyboardFocus())
            return;
        int direction = GetKeyboardDirection();
        if (s_CurrentIDList.m_Contents.Count == 0)
        {
            SetKeyboardDirection(direction);
        }
        else if (direction == -1)
        {
            SetKeyboardDirection(0);
            MoveKeyboardFocus(-1, false, true);
        }
        else if (direction == 1)
        {
            SetKeyboardDirection(0);
            MoveKeyboardFocus(-1, true, true);
        }
    }

    public static GUISkin BuiltinSkin(int skinMode)
    {
        if (s_BuiltinSkins[0] == null && !s_BuiltinSkinUnavailable)
        {
            s_BuiltinSkins[0] = Internal_LoadSkin(0) as GUISkin;
            if (s_BuiltinSkins[0] == null)
            {
                s_BuiltinSkinUnavailable = true;
                Debug.LogError(GUITexts.BuiltinSkinMissing);
            }
        }
        return s_BuiltinSkins[skinMode];
    }

    public static GUISkin CurrentBuiltinSkin
    {
        get { return BuiltinSkin(s_CurrentSkinMode); }
    }

    public static void RequireGUIPass()
    {
        if (!s_GUIPassActive)
            throw new ArgumentException(GUITexts.OutsideGUIPass);
    }

    public static void AbandonGUI()
    {
        throw new GUIExitException();
    }

    public static Vector2 GUIPointToScreen(Vector2 guiPoint)
    {
        return GUIClip.Unclip(guiPoint);
    }

    public static Vector2 ScreenPointToGUI(Vector2 screenPoint)
    {
        return GUIClip.Clip(screenPoint);
    }

    public static void RotateAboutPivot(float angle, Vector2 pivotPoint)
    {
        Matrix4x4 old = GUI.matrix;
        GUI.matrix = Matrix4x4.identity;
        Vector2 p = GUIPointToScreen(pivotPoint);
        Vector3 pivot = new Vector3(p.x, p.y, 0f);
        Vector3 one = new Vector3(1f, 1f, 1f);
        Matrix4x4 about = Matrix4x4.TRS(pivot, Quaternion.Euler(0f, 0f, angle), one)
            * Matrix4x4.TRS(new Vector3(-pivot.x, -pivot.y, 0f), Quaternion.identity, one);
        GUI.matrix = about * old;
    }

    public static void ScaleAboutPivot(Vector2 scale, Vector2 pivotPoint)
    {
        Matrix4x4 old = GUI.matrix;
        Vector2 p = GUIPointToScreen(pivotPoint);
        Vector3 pivot = new Vector3(p.x, p.y, 0f);
        Matrix4x4 about = Matrix4x4.TRS(pivot, Quaternion.identity, new Vector3(scale.x, scale.y, 1f))
            * Matrix4x4.TRS(new Vector3(-pivot.x, -pivot.y, 0f), Quaternion.identity, new Vector3(1f, 1f, 1f));
        GUI.matrix = about * old;
    }
}

// The control IDs of one owner (a script or a window). IDs come from one counter shared by all
// owners; each list remembers the (hint, ID) pairs it handed out so that controls asking in the
// same order get the same IDs in every pass.
sealed class IDList
{
    internal struct Contents
    {
        public int hint;
        public int id;

        public Contents(int hint, int id)
        {
            this.hint = hint;
            this.id = id;
        }
    }

    internal ArrayList m_FocusableIDs = new ArrayList();
    internal ArrayList m_Contents = new ArrayList();
    int m_Position;

    internal static Hashtable s_StateObjects = new Hashtable();
    internal static Hashtable s_NamedControls = new Hashtable();
    internal static object s_PendingName;
    // 0 never names a control.
    static int s_NextID = 1;

    internal void BeginPass(bool clearFocusList)
    {
        m_Position = 0;
        if (clearFocusList)
            m_FocusableIDs.Clear();
    }

    internal int NextID(int hint, FocusType focus)
    {
        EventType type = Event.current.type;
        if (type == EventType.Used)
            return -1;
        int id = 0;
        bool found = false;
        for (int i = m_Position; i < m_Contents.Count; ++i)
        {
            Contents entry = (Contents)m_Contents[i];
            if (entry.hint == hint)
            {
                m_Position = i + 1;
                id = entry.id;
                found = true;
                break;
            }
        }
        if (!found)
        {
            id = s_NextID++;
            m_Contents.Add(new Contents(hint, id));
            m_Position = m_Contents.Count;
        }
        if (s_PendingName != null)
        {
            s_NamedControls[s_PendingName] = new NamedControl(GUI.CurrentWindowID, id, GUIUtility.currentScriptInstanceID);
            s_PendingName = null;
        }
        if (type == EventType.Layout && GUIUtility.TakesKeyboardFocus(focus))
            m_FocusableIDs.Add(id);
        return id;
    }

    internal static object StateObject(Type t, int controlID)
    {
        object state = s_StateObjects[controlID];
        if (state == null || state.GetType() != t)
        {
            state = Activator.CreateInstance(t);
            s_StateObjects[controlID] = state;
        }
        return state;
    }

    internal static object ExistingStateObject(Type t, int controlID)
    {
        object state = s_StateObjects[controlID];
        return t.IsInstanceOfType(state) ? state : null;
    }
}

sealed class NamedControl
{
    internal int windowID;
    internal int controlID;
    internal int scriptInstanceID;

    internal NamedControl(int windowID, int controlID, int scriptInstanceID)
    {
        this.windowID = windowID;
        this.controlID = controlID;
        this.scriptInstanceID = scriptInstanceID;
    }

    internal void Activate()
    {
        GUIUtility.keyboardFocusControl = controlID;
        GUI.FocusWindow(windowID);
        GUIUtility.SetKeyboardScriptInstanceID(scriptInstanceID);
    }
}
}
