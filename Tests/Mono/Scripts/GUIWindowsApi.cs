using System;
using System.Collections;
using System.Globalization;
using HalvoEngine;

// A script behaviour declaring the windows GUIWindowScripts was given, for the window tests through
// the engine's GUI manager.
public class GUIWindowsScript : MonoBehaviour
{
    void OnGUI()
    {
        GUIWindowScripts.Declare();
    }
}

public static class GUIWindowScripts
{
    sealed class Declaration
    {
        public int id;
        public Rect rect;
        public bool drag, button, unforced, noFunction, keep;
    }

    static ArrayList s_Declarations = new ArrayList();
    static ArrayList s_Log = new ArrayList();
    static ArrayList s_Painted = new ArrayList();
    static ArrayList s_Returned = new ArrayList();
    static string s_Action = "";

    static string F(float value)
    {
        return GUIContainerScripts.F(value);
    }

    // Forgets every window, focus and order request, and what was recorded.
    public static void Reset()
    {
        GUI._Window.s_Windows.Clear();
        GUI.s_WindowToFocus = -1;
        GUI.s_WindowOrderChanged = false;
        s_Declarations.Clear();
        s_Log.Clear();
        s_Painted.Clear();
        s_Returned.Clear();
        s_Action = "";
        GUIContainerScripts.Release();
    }

    // The windows the script declares, in order: "id x y w h [flags]", ';'-separated, where the
    // flags are d (the whole window drags it), b (a button at (0, 20, 40, 20) inside), u (laid out
    // without its rectangle forced), n (no window function) and k (the script keeps the rectangle
    // the declaration returns). An empty text declares none.
    public static void Configure(string windows)
    {
        s_Declarations.Clear();
        if (windows.Length == 0)
            return;
        foreach (string text in windows.Split(';'))
        {
            string[] words = text.Trim().Split(' ');
            Declaration declaration = new Declaration();
            declaration.id = int.Parse(words[0], CultureInfo.InvariantCulture);
            declaration.rect = new Rect(N(words[1]), N(words[2]), N(words[3]), N(words[4]));
            string flags = words.Length > 5 ? words[5] : "";
            declaration.drag = flags.IndexOf('d') >= 0;
            declaration.button = flags.IndexOf('b') >= 0;
            declaration.unforced = flags.IndexOf('u') >= 0;
            declaration.noFunction = flags.IndexOf('n') >= 0;
            declaration.keep = flags.IndexOf('k') >= 0;
            s_Declarations.Add(declaration);
        }
    }

    static float N(string text)
    {
        return float.Parse(text, CultureInfo.InvariantCulture);
    }

    // Done in the script's next OnGUI: "front ID", "back ID", "focus ID" or "clear".
    public static void Act(string action)
    {
        s_Action = action;
    }

    internal static void Declare()
    {
        if (s_Action.Length > 0)
        {
            string[] words = s_Action.Split(' ');
            int id = words.Length > 1 ? int.Parse(words[1], CultureInfo.InvariantCulture) : 0;
            if (words[0] == "front")
                GUI.MoveWindowToFront(id);
            else if (words[0] == "back")
                GUI.MoveWindowToBack(id);
            else if (words[0] == "focus")
                GUI.FocusWindow(id);
            else
                GUI.ClearWindowFocus();
            s_Action = "";
        }
        foreach (Declaration declaration in s_Declarations)
        {
            GUI.WindowFunction function = declaration.noFunction ? null : new GUI.WindowFunction(Contents);
            Rect now;
            if (declaration.unforced)
                now = GUI.Window(declaration.id, declaration.rect, function, new GUIContent("W" + declaration.id), GUIContainerScripts.skin.window, false);
            else
                now = GUI.Window(declaration.id, declaration.rect, function, "W" + declaration.id);
            s_Returned.Add(F(now.x) + "," + F(now.y));
            if (declaration.keep)
                declaration.rect = now;
        }
    }

    // Records the events the window sees other than layouts, as the control holding the pointer
    // sees them: "id:type@x,y" in the window's coordinates; repaints only by the window's ID.
    static void Contents(int id)
    {
        Event evt = Event.current;
        EventType type = evt.TypeSeenByControl(GUIUtility.activeControl);
        if (type == EventType.Repaint)
            s_Painted.Add(id.ToString(CultureInfo.InvariantCulture));
        else if (type != EventType.Layout)
            s_Log.Add(id + ":" + (int)type + "@" + F(evt.mousePosition.x) + "," + F(evt.mousePosition.y));
        foreach (Declaration declaration in s_Declarations)
        {
            if (declaration.id != id)
                continue;
            if (declaration.button)
                GUI.Button(new Rect(0, 20, 40, 20), "b");
            if (declaration.drag)
                GUI.DragWindow();
        }
    }

    public static string TakeLog()
    {
        return Take(s_Log);
    }

    static string Take(ArrayList list)
    {
        string answer = string.Join(" ", (string[])list.ToArray(typeof(string)));
        list.Clear();
        return answer;
    }

    // The windows' functions the repaints ran, in order.
    public static string TakePainted()
    {
        return Take(s_Painted);
    }

    // "x,y" each declaration returned.
    public static string TakeReturned()
    {
        return Take(s_Returned);
    }

    // "id:depth" of every known window, by ID.
    public static string Depths()
    {
        ArrayList ids = new ArrayList(GUI._Window.s_Windows.Keys);
        ids.Sort();
        string answer = "";
        foreach (int id in ids)
            answer += (answer.Length > 0 ? " " : "") + id + ":" + ((GUI._Window)GUI._Window.s_Windows[id]).depth;
        return answer;
    }

    public static int Focused()
    {
        return GUI.s_WindowToFocus;
    }

    // "x,y,w,h moved" of the window, or "none".
    public static string WindowRect(int id)
    {
        GUI._Window win = (GUI._Window)GUI._Window.s_Windows[id];
        return win == null ? "none" : GUIContainerScripts.R(win.rect) + (win.moved ? " moved" : "");
    }

    // A window declared in a layout pass of its own and laid out at its end, its rectangle forced
    // or not: "x,y,w,h [moved]" after.
    public static string LaidOut(bool forced)
    {
        GUI._Window.s_Windows.Clear();
        GUIUtility.BeginGUI(GUIContainerScripts.At(8, 0, 0), 0, 6420, true);
        GUI.skin = GUIContainerScripts.skin;
        GUI.Window(3, new Rect(10, 10, 100, 100), Contents, new GUIContent("W3"), GUI.skin.window, forced);
        GUIUtility.EndGUI(true, true);
        string answer = WindowRect(3);
        GUI._Window.s_Windows.Clear();
        return answer;
    }

    // A window without a function in a pass of the event type that runs it: what escaped, the
    // running window after, and the GUI pass's state.
    public static string NoFunction(int type)
    {
        GUI._Window.s_Windows.Clear();
        GUIUtility.BeginGUI(GUIContainerScripts.At(type, 0, 0), 0, 6400, true);
        GUI.skin = GUIContainerScripts.skin;
        GUI.Window(5, new Rect(10, 10, 100, 100), null, "x");
        Exception raised = null;
        try
        {
            GUIUtility.EndGUI(true, true);
        }
        catch (Exception e)
        {
            raised = e;
        }
        GUI._Window.s_Windows.Clear();
        return GUIContainerScripts.Raised(raised) + " " + GUI.CurrentWindowID;
    }

    // Calls that report instead of failing. which 0: DragWindow outside a window function; 1:
    // moving windows that do not exist to the front and the back.
    public static void Misplaced(int which)
    {
        GUIUtility.BeginGUI(GUIContainerScripts.At(7, 0, 0), 0, 6410, false);
        if (which == 0)
        {
            GUI.DragWindow();
        }
        else
        {
            GUI.MoveWindowToFront(99);
            GUI.MoveWindowToBack(98);
        }
        GUIUtility.EndGUI(false, false);
    }
}
