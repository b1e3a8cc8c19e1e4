using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Text;
using HalvoEngine;

// Script-side halves of the GUI event and GUI pass tests: each runs what a script's OnGUI would and
// answers in a short text the test compares.
public static class GUIPassScripts
{
    static string Join(ArrayList values)
    {
        StringBuilder text = new StringBuilder();
        foreach (object value in values)
        {
            if (text.Length > 0)
                text.Append(",");
            text.Append(Convert.ToString(value, CultureInfo.InvariantCulture));
        }
        return text.ToString();
    }

    static string F(float value)
    {
        return value.ToString("0.###", CultureInfo.InvariantCulture);
    }

    // ---- the event ----

    public static int FilteredType(Event evt, bool current, bool guiEnabled, bool clipEnabled)
    {
        Event.current = current ? evt : null;
        GUI.enabled = guiEnabled;
        GUIClip.enabled = clipEnabled;
        int type = (int)evt.type;
        GUI.enabled = true;
        GUIClip.enabled = true;
        Event.current = null;
        return type;
    }

    public static int SeenByControl(Event evt, int active, int focused, int control, bool guiEnabled, bool clipEnabled)
    {
        Event.current = evt;
        GUIUtility.activeControl = active;
        GUIUtility.keyboardFocusControl = focused;
        GUI.enabled = guiEnabled;
        GUIClip.enabled = clipEnabled;
        int type = (int)evt.TypeSeenByControl(control);
        GUI.enabled = true;
        GUIClip.enabled = true;
        GUIUtility.activeControl = 0;
        GUIUtility.keyboardFocusControl = 0;
        Event.current = null;
        return type;
    }

    // "type key character modifiers", or the exception's class.
    public static string Parse(string text)
    {
        try
        {
            Event evt = Event.ParseKeyCombination(text);
            return (int)evt.type + " " + (int)evt.keyCode + " " + (int)evt.character + " " + (int)evt.modifiers;
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }

    static Event Key(KeyCode code, Event.Modifiers modifiers)
    {
        Event evt = new Event();
        evt.type = EventType.KeyDown;
        evt.keyCode = code;
        evt.modifiers = modifiers;
        return evt;
    }

    static Event OfType(EventType type)
    {
        Event evt = new Event();
        evt.type = type;
        return evt;
    }

    public static string ValueSemantics()
    {
        ArrayList answers = new ArrayList();
        Event repaint = OfType(EventType.Repaint);
        answers.Add(repaint.Equals(OfType(EventType.Repaint)));
        answers.Add(repaint.Equals(repaint));
        answers.Add(Key(KeyCode.A, Event.Modifiers.Control).Equals(Key(KeyCode.A, Event.Modifiers.Control)));
        answers.Add(Key(KeyCode.A, Event.Modifiers.Control).Equals(Key(KeyCode.A, Event.Modifiers.Shift)));
        answers.Add(Key(KeyCode.A, 0).Equals(Key(KeyCode.B, 0)));
        answers.Add(OfType(EventType.MouseDown).Equals(OfType(EventType.MouseDown)));
        answers.Add(OfType(EventType.MouseDown).Equals(OfType(EventType.MouseUp)));
        answers.Add(Key(KeyCode.A, 0).Equals(null));
        answers.Add(Key(KeyCode.A, 0).Equals("a"));
        answers.Add(Key(KeyCode.UpArrow, Event.Modifiers.Shift).GetHashCode());
        answers.Add(repaint.GetHashCode());
        answers.Add(Key(KeyCode.A, Event.Modifiers.Control).ToString());
        Event typed = Key(KeyCode.A, 0);
        typed.character = 'a';
        answers.Add(typed.ToString());
        answers.Add(repaint.ToString());
        return Join(answers);
    }

    public static string Describe(Event evt)
    {
        return (int)evt.type + " " + F(evt.mousePosition.x) + " " + F(evt.mousePosition.y) + " " + F(evt.delta.x) + " "
            + F(evt.delta.y) + " " + (int)evt.modifiers + " " + evt.clickCount + " " + (int)evt.character + " " + (int)evt.keyCode
            + " " + evt.shift + " " + evt.isKey + " " + evt.isMouse;
    }

    public static void Rewrite(Event evt)
    {
        evt.modifiers = Event.Modifiers.Alt | Event.Modifiers.Shift;
        evt.character = 'q';
        evt.keyCode = KeyCode.LeftArrow;
        evt.Use();
    }

    // ---- the clip stack through its script members ----

    public static string PushAndPop(Event evt)
    {
        GUIClip.Begin(evt, evt.type);
        GUIClip.Push(evt, evt.type, new Rect(10f, 20f, 100f, 50f), new Vector2(3f, 4f), new Vector2(0f, 0f), false);
        Vector2 local = evt.mousePosition;
        Vector2 back = GUIClip.Unclip(local);
        string pushed = F(local.x) + " " + F(local.y) + " " + F(back.x) + " " + F(back.y) + " " + GUIClip.enabled;
        GUIClip.Pop(evt, evt.type);
        Vector2 popped = evt.mousePosition;
        GUIClip.End(evt.type);
        return pushed + " " + F(popped.x) + " " + F(popped.y);
    }

    public static void BeginAndPush(Event evt)
    {
        GUIClip.Begin(evt, evt.type);
        GUIClip.Push(evt, evt.type, new Rect(10f, 20f, 100f, 50f), new Vector2(0f, 0f), new Vector2(0f, 0f), false);
    }

    // ---- control IDs ----

    // One pass of owner over evt whose controls ask with the listed hints; the IDs they get.
    public static string Pass(Event evt, int owner, string hints)
    {
        GUIUtility.BeginGUI(evt, 0, owner, false);
        ArrayList ids = new ArrayList();
        if (hints.Length > 0)
            foreach (string hint in hints.Split(','))
                ids.Add(GUIUtility.NextControlID(int.Parse(hint, CultureInfo.InvariantCulture), FocusType.Native));
        GUIUtility.EndGUI(false, false);
        return Join(ids);
    }

    static GUIContent Content(string text)
    {
        GUIContent content = new GUIContent();
        typeof(GUIContent).GetField("m_Text", BindingFlags.Instance | BindingFlags.NonPublic).SetValue(content, text);
        return content;
    }

    // The ID a content's control gets, then the IDs plain hints get in the next pass.
    public static string ContentHints(Event evt, int owner, string text)
    {
        GUIUtility.BeginGUI(evt, 0, owner, false);
        int byContent = GUIUtility.NextControlID(Content(text), FocusType.Native);
        GUIUtility.EndGUI(false, false);
        GUIUtility.BeginGUI(evt, 0, owner, false);
        int hint = text == null || text == "" ? 0 : text.GetHashCode() * 37;
        int byHint = GUIUtility.NextControlID(hint, FocusType.Native);
        GUIUtility.EndGUI(false, false);
        return (byContent == byHint) + " " + (byContent > 0);
    }

    // ---- state objects and keyboard focus ----

    public class FocusProbe : IKeyboardFocusState
    {
        public static ArrayList heard = new ArrayList();
        public int id;

        public void KeyboardFocusGained() { heard.Add("gained " + id); }
        public void KeyboardFocusLost() { heard.Add("lost " + id); }
    }

    public class OtherState
    {
    }

    public static string StateObjectsAndFocus(int first, int second)
    {
        GUIUtility.keyboardFocusControl = 0;
        FocusProbe.heard.Clear();
        FocusProbe a = (FocusProbe)GUIUtility.StateObjectFor(typeof(FocusProbe), first);
        a.id = first;
        bool same = GUIUtility.StateObjectFor(typeof(FocusProbe), first) == a;
        bool existing = GUIUtility.ExistingStateObject(typeof(FocusProbe), first) == a;
        bool noneYet = GUIUtility.ExistingStateObject(typeof(FocusProbe), second) == null;
        FocusProbe b = (FocusProbe)GUIUtility.StateObjectFor(typeof(FocusProbe), second);
        b.id = second;
        GUIUtility.keyboardFocusControl = first;
        GUIUtility.keyboardFocusControl = second;
        GUIUtility.keyboardFocusControl = 0;
        // Another type replaces the state object.
        object other = GUIUtility.StateObjectFor(typeof(OtherState), first);
        bool replaced = other is OtherState && GUIUtility.ExistingStateObject(typeof(FocusProbe), first) == null;
        GUIUtility.keyboardFocusControl = first;
        GUIUtility.keyboardFocusControl = 0;
        return same + " " + existing + " " + noneYet + " " + replaced + " " + Join(FocusProbe.heard);
    }

    public static string NamedControls(Event evt, int owner, string name)
    {
        FocusProbe.heard.Clear();
        GUIUtility.BeginGUI(evt, 0, owner, false);
        GUIUtility.keyboardFocusControl = 0;
        GUIUtility.NextControlID(FocusType.Native);
        GUIUtility.SetPendingControlName(name);
        int named = GUIUtility.NextControlID(FocusType.Native);
        int after = GUIUtility.NextControlID(FocusType.Native);
        FocusProbe probe = (FocusProbe)GUIUtility.StateObjectFor(typeof(FocusProbe), named);
        probe.id = named;
        GUIUtility.FocusNamedControl("never named");
        int beforeFocus = GUIUtility.keyboardFocusControl;
        GUIUtility.FocusNamedControl(name);
        int focused = GUIUtility.keyboardFocusControl;
        // The control that already has focus is not focused again.
        GUIUtility.FocusNamedControl(name);
        GUIUtility.EndGUI(false, false);
        bool heardOnce = FocusProbe.heard.Count == 1 && (string)FocusProbe.heard[0] == "gained " + named;
        return beforeFocus + " " + (focused == named) + " " + (after != named) + " " + heardOnce;
    }

    // What a test leaves behind: no control holds the pointer or the keyboard.
    public static void ReleaseControls()
    {
        GUIUtility.keyboardFocusControl = 0;
        GUIUtility.activeControl = 0;
    }

    // ---- skins, guards, pivots, the end of a pass ----

    public static string BuiltinSkins(Event evt)
    {
        GUIUtility.BeginGUI(evt, 0, 1, false);
        string answer = (GUIUtility.BuiltinSkin(0) == null) + " " + (GUIUtility.BuiltinSkin(1) == null) + " "
            + (GUIUtility.BuiltinSkin(2) == null) + " " + (GUI.skin == null);
        try
        {
            GUIUtility.BuiltinSkin(3);
        }
        catch (Exception e)
        {
            answer += " " + e.GetType().FullName;
        }
        GUIUtility.EndGUI(false, false);
        return answer;
    }

    static int s_SkinChanges;

    static void CountSkinChange()
    {
        ++s_SkinChanges;
    }

    // Sets a skin carrying font, then null, in a pass of a bundle without a built-in skin: whether
    // the first became the pass's and the current skin, whether null left no skin (and the current
    // one alone), and how often the change handler heard.
    public static string SetSkin(Event evt, Font font, GUISkin skin)
    {
        GUIUtility.BeginGUI(evt, 0, 1, false);
        SetField(skin, "m_Font", font);
        FieldInfo handler = typeof(GUI).GetField("s_SkinChanged", BindingFlags.Static | BindingFlags.NonPublic);
        handler.SetValue(null, new GUI.SkinChanged(CountSkinChange));
        s_SkinChanges = 0;
        GUI.skin = skin;
        bool stored = GUI.skin == skin && ReferenceEquals(Static(typeof(GUISkin), "s_Current"), skin);
        GUI.skin = null;
        bool none = GUI.skin == null && ReferenceEquals(Static(typeof(GUISkin), "s_Current"), skin);
        handler.SetValue(null, null);
        GUIUtility.EndGUI(false, false);
        return stored + " " + none + " " + s_SkinChanges;
    }

    public static string OutsideAPass()
    {
        try
        {
            GUIUtility.RequireGUIPass();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ": " + e.Message;
        }
    }

    public static string SkinOutsideAPass()
    {
        try
        {
            GUISkin skin = GUI.skin;
            return skin == null ? "null" : "skin";
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }

    static string Mapped(Vector2 p)
    {
        Vector3 screen = GUI.matrix.MultiplyPoint(new Vector3(p.x, p.y, 0f));
        return F(screen.x) + " " + F(screen.y);
    }

    public static string Pivots(Event evt, float px, float py)
    {
        GUIUtility.BeginGUI(evt, 0, 1, false);
        Vector2 pivot = new Vector2(px, py);
        GUIUtility.RotateAboutPivot(90f, pivot);
        string rotated = Mapped(pivot) + " " + Mapped(new Vector2(px + 10f, py));
        GUI.matrix = Matrix4x4.identity;
        GUIUtility.ScaleAboutPivot(new Vector2(2f, 2f), pivot);
        string scaled = Mapped(pivot) + " " + Mapped(new Vector2(px + 10f, py - 5f));
        GUIUtility.EndGUI(false, false);
        return rotated + " | " + scaled;
    }

    // OnGUI bodies the test's stand-in of the engine's per-script call runs between BeginGUI and
    // EndGUI.
    public static void Abandon(int owner)
    {
        GUIUtility.AbandonGUI();
    }

    public static void AbandonInside(int owner)
    {
        try
        {
            GUIUtility.AbandonGUI();
        }
        catch (Exception e)
        {
            throw new InvalidOperationException("wrapped", e);
        }
    }

    public static void PushAndThrow(int owner)
    {
        Event evt = Event.current;
        GUIClip.Push(evt, evt.type, new Rect(0f, 0f, 10f, 10f), new Vector2(0f, 0f), new Vector2(0f, 0f), false);
        throw new InvalidOperationException("broken OnGUI");
    }

    public static bool PassActive()
    {
        return OutsideAPass() == "nothing";
    }

    // ---- the layout cache and the window layer ----

    static object Static(Type type, string field)
    {
        return type.GetField(field, BindingFlags.Static | BindingFlags.NonPublic).GetValue(null);
    }

    public static string LayoutCaches(Event layout, Event repaint, int owner)
    {
        GUIUtility.BeginGUI(layout, 0, owner, true);
        object first = Static(typeof(GUILayoutUtility), "s_TopLevel");
        GUIUtility.EndGUI(true, true);
        GUIUtility.BeginGUI(repaint, 0, owner, true);
        bool reused = Static(typeof(GUILayoutUtility), "s_TopLevel") == first;
        GUIUtility.EndGUI(true, true);
        GUIUtility.BeginGUI(layout, 0, owner, true);
        bool fresh = Static(typeof(GUILayoutUtility), "s_TopLevel") != first;
        GUIUtility.EndGUI(true, true);
        return reused + " " + fresh;
    }

    public static string Windows(Event evt)
    {
        GUI.BeginWindows(evt, 0);
        string answer = Static(typeof(GUI), "s_WindowToFocus") + " " + PassActive();
        // The scripts' passes that follow the window layer end it.
        GUIUtility.EndGUI(false, false);
        return answer;
    }

    // ---- OnGUI bodies of scripts the engine's GUI manager calls ----

    static Hashtable s_LastIDs = new Hashtable();
    static ArrayList s_Seen = new ArrayList();

    // Two keyboard-focusable controls, with the keyboard handling of a layout-using script.
    public static void TwoFields(int owner)
    {
        GUIUtility.ApplyIncomingKeyboardFocus();
        ArrayList ids = new ArrayList();
        ids.Add(GUIUtility.NextControlID(FocusType.Keyboard));
        ids.Add(GUIUtility.NextControlID(FocusType.Keyboard));
        s_LastIDs[owner] = ids;
        GUIUtility.ProcessTabKey();
    }

    public static void NoControls(int owner)
    {
        GUIUtility.ApplyIncomingKeyboardFocus();
        GUIUtility.ProcessTabKey();
    }

    public static int FocusIndex(int owner)
    {
        ArrayList ids = (ArrayList)s_LastIDs[owner];
        return ids == null ? -2 : ids.IndexOf(GUIUtility.keyboardFocusControl);
    }

    public static void FocusAt(int owner, int index)
    {
        GUIUtility.keyboardFocusControl = (int)((ArrayList)s_LastIDs[owner])[index];
    }

    // A button-like control that records every event it sees: "type@x;y#id".
    public static void Recorder(int owner)
    {
        Event evt = Event.current;
        int id = GUIUtility.NextControlID(FocusType.Native);
        EventType type = evt.TypeSeenByControl(id);
        if (type == EventType.Layout || type == EventType.Repaint)
            s_Seen.Add((int)type + "#" + id);
        else
            s_Seen.Add((int)type + "@" + F(evt.mousePosition.x) + ";" + F(evt.mousePosition.y) + "#" + id);
        if (type == EventType.MouseDown)
        {
            GUIUtility.activeControl = id;
            evt.Use();
        }
        else if (type == EventType.MouseUp && GUIUtility.activeControl == id)
        {
            GUIUtility.activeControl = 0;
            evt.Use();
        }
    }

    public static string TakeSeen()
    {
        string seen = Join(s_Seen);
        s_Seen.Clear();
        return seen;
    }

    // ---- the native style record behind a script style ----

    static ArrayList s_Styles = new ArrayList();

    static void SetField(object target, string field, object value)
    {
        target.GetType().GetField(field, BindingFlags.Instance | BindingFlags.NonPublic).SetValue(target, value);
    }

    // A script style with its native record, kept alive for the test; the record's address.
    public static IntPtr NewStyle()
    {
        GUIStyle style = new GUIStyle();
        GUIStyle.INTERNAL_CALL_Init(style);
        s_Styles.Add(style);
        return (IntPtr)typeof(GUIStyle).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic).GetValue(style);
    }

    // Destroys the records of the styles made so far; what the calls on them then say.
    public static string CleanUpStyles()
    {
        string answer = "";
        foreach (GUIStyle style in s_Styles)
        {
            GUIStyle.INTERNAL_CALL_Cleanup(style);
            IntPtr record = (IntPtr)typeof(GUIStyle).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic).GetValue(style);
            answer += (record == IntPtr.Zero) + " ";
        }
        s_Styles.Clear();
        try
        {
            GUIStyle.INTERNAL_CALL_Internal_GetLineHeight(IntPtr.Zero);
            answer += "nothing";
        }
        catch (Exception e)
        {
            answer += e.GetType().FullName;
        }
        return answer;
    }

    static GUIStyleState State(Texture2D background, float red)
    {
        GUIStyleState state = new GUIStyleState();
        SetField(state, "m_Background", background);
        SetField(state, "m_TextColor", new Color(red, 0.5f, 0.25f, 1f));
        return state;
    }

    static RectOffset Offset(int first)
    {
        RectOffset offset = new RectOffset();
        SetField(offset, "m_Left", first);
        SetField(offset, "m_Right", first + 1);
        SetField(offset, "m_Top", first + 2);
        SetField(offset, "m_Bottom", first + 3);
        return offset;
    }

    // Settings whose every value differs: state i has red 0.1 * i, the offsets passed as border,
    // padding, margin, overflow start at 1, 10, 20 and 30.
    public static string ApplySettings(IntPtr target, Font font, Texture2D background, bool withNullState)
    {
        Vector2 contentOffset = new Vector2(3f, -4f);
        try
        {
            GUIStyle.INTERNAL_CALL_Internal_ApplyToCache(target, font, State(background, 0f), State(null, 0.1f), State(null, 0.2f),
                State(null, 0.3f), State(null, 0.4f), State(null, 0.5f), State(null, 0.6f), withNullState ? null : State(background, 0.7f),
                Offset(1), Offset(10), Offset(20), Offset(30), true, 4, 1, ref contentOffset, 2, 50f, 60f);
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }

    public static Vector2 CalcSize(IntPtr target, string text)
    {
        Vector2 size;
        GUIStyle.INTERNAL_CALL_Internal_CalcSize(target, text, null, out size);
        return size;
    }

    public static float CalcHeight(IntPtr target, string text, float width)
    {
        return GUIStyle.INTERNAL_CALL_Internal_CalcHeight(target, text, null, width);
    }

    public static Vector2 MinMaxWidth(IntPtr target, string text)
    {
        float min, max;
        GUIStyle.INTERNAL_CALL_Internal_CalcMinMaxWidth(target, text, null, out min, out max);
        return new Vector2(min, max);
    }

    public static Vector2 CursorPixelPosition(IntPtr target, string text, int index)
    {
        Rect position = new Rect(10f, 20f, 400f, 100f);
        Vector2 pixel;
        GUIStyle.INTERNAL_CALL_Internal_GetCursorPixelPosition(target, ref position, text, null, index, out pixel);
        return pixel;
    }

    public static int CursorStringIndex(IntPtr target, string text, Vector2 pixel)
    {
        Rect position = new Rect(10f, 20f, 400f, 100f);
        return GUIStyle.INTERNAL_CALL_Internal_GetCursorStringIndex(target, ref position, text, null, ref pixel);
    }

    public static float LineHeight(IntPtr target)
    {
        return GUIStyle.INTERNAL_CALL_Internal_GetLineHeight(target);
    }

    public static void SetDefaultFont(Font font)
    {
        GUIStyle.SetDefaultFont(font);
    }

    public static float CursorFlashOffset()
    {
        return GUIStyle.INTERNAL_CALL_Internal_GetCursorFlashOffset();
    }
}

// Script behaviours whose OnGUI runs one of the bodies above, for the GUI manager's tests through
// the engine's own per-script call.
public class GUIPassTwoFields : MonoBehaviour
{
    void OnGUI() { GUIPassScripts.TwoFields(GetInstanceID()); }
}

public class GUIPassNoControls : MonoBehaviour
{
    void OnGUI() { GUIPassScripts.NoControls(GetInstanceID()); }
}

public class GUIPassRecorder : MonoBehaviour
{
    void OnGUI() { GUIPassScripts.Recorder(GetInstanceID()); }
}
