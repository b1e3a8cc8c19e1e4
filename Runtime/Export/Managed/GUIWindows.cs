using System;
using System.Collections;

namespace HalvoEngine
{
// Floating windows: scripts declare them in OnGUI; the window layer, run once per event by the
// engine, gives each event to one window and lays out and draws them all, back to front.
public partial class GUI
{
    public delegate void WindowFunction(int id);

    // Kept per drag region, from the press to the release.
    internal sealed class WindowDragState
    {
        public Vector2 offset;
        public Rect startRect;
    }

    // One declared window, with the GUI state that was in force where it was declared.
    internal sealed class _Window : IComparable
    {
        internal GUIStyle style;
        internal GUIContent title = new GUIContent();
        internal WindowFunction func;
        internal GUISkin skin;
        internal Rect rect;
        // Smaller is further to the front.
        internal int depth;
        internal float extraFactor;
        internal int id;
        internal bool used;
        // Dragged or laid out since its declaration: the next declaration keeps this rectangle.
        internal bool moved;
        internal bool forceRect;
        internal Color color, backgroundColor, contentColor;
        internal Matrix4x4 matrix;
        internal bool enabled;

        internal static Hashtable s_Windows = new Hashtable();
        internal static _Window s_CurrentWindow;

        internal _Window(int id, int depth)
        {
            this.id = id;
            this.depth = depth;
        }

        public int CompareTo(object other)
        {
            return depth - ((_Window)other).depth;
        }

        internal void PrepareWindowState()
        {
            GUI.color = color;
            GUI.backgroundColor = backgroundColor;
            GUI.contentColor = contentColor;
            GUI.matrix = matrix;
            GUI.skin = skin;
            GUI.enabled = enabled;
        }

        // The frame with its title, cut to the frame: a title wider than its window would
        // otherwise stand out past its sides, over whatever is beside it. The clip leaves the
        // frame's height whole, so the title keeps the tails of its letters.
        internal void DrawFrame(bool isHover, bool on)
        {
            RectOffset overflow = style.overflow;
            GUIClip.Push(new Rect(rect.x - overflow.left, rect.y - overflow.top, rect.width + overflow.horizontal, rect.height + overflow.vertical));
            try
            {
                style.Draw(new Rect(overflow.left, overflow.top, rect.width, rect.height), title, isHover, false, on, false);
            }
            finally
            {
                PopClip();
            }
        }

        // In the window's own coordinates and control IDs; whatever the function does, the clip
        // and the running window are given back.
        internal void RunWindowFunction()
        {
            GUIUtility.SelectOwner(id, true, Event.current.type == EventType.Layout);
            s_CurrentWindow = this;
            GUIClip.Push(rect);
            GUIStyle.showKeyboardFocus = s_WindowToFocus == id;
            try
            {
                func(id);
            }
            finally
            {
                GUIStyle.showKeyboardFocus = true;
                PopClip();
                s_CurrentWindow = null;
            }
        }
    }

    public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
    {
        return Window(id, clientRect, func, GUIContent.Temp(text), SkinStyle(s => s.window), true);
    }

    public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
    {
        return Window(id, clientRect, func, GUIContent.Temp(image), SkinStyle(s => s.window), true);
    }

    public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content)
    {
        return Window(id, clientRect, func, content, SkinStyle(s => s.window), true);
    }

    public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
    {
        return Window(id, clientRect, func, GUIContent.Temp(text), style, true);
    }

    public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
    {
        return Window(id, clientRect, func, GUIContent.Temp(image), style, true);
    }

    public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style)
    {
        return Window(id, clientRect, func, content, style, true);
    }

    // Only records the window; its function runs in the window layer. Returns the rectangle the
    // window has now, which a drag may have moved.
    public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, bool forceRect)
    {
        GUIUtility.RequireGUIPass();
        _Window win = (_Window)_Window.s_Windows[id];
        if (win == null)
        {
            // New windows open behind the others.
            win = new _Window(id, _Window.s_Windows.Count);
            _Window.s_Windows[id] = win;
            s_WindowOrderChanged = true;
        }
        if (!win.moved)
            win.rect = clientRect;
        win.moved = false;
        win.extraFactor = 1f;
        win.style = style;
        win.title.text = title.text;
        win.title.image = title.image;
        win.title.tooltip = title.tooltip;
        win.func = func;
        win.used = true;
        win.enabled = s_Enabled;
        win.color = s_Color;
        win.backgroundColor = s_BackgroundColor;
        win.matrix = matrix;
        win.skin = skin;
        win.contentColor = s_ContentColor;
        win.forceRect = forceRect;
        return win.rect;
    }

    // The whole window is its drag handle.
    public static void DragWindow()
    {
        DragWindow(new Rect(0f, 0f, 10000f, 10000f));
    }

    // Makes position, in the running window's coordinates, a handle that drags the window.
    public static void DragWindow(Rect position)
    {
        GUIUtility.RequireGUIPass();
        _Window win = _Window.s_CurrentWindow;
        if (win == null)
        {
            Debug.LogError(GUITexts.DragOutsideWindow);
            return;
        }
        int id = GUIUtility.NextControlID(FocusType.Passive);
        WindowDragState state = (WindowDragState)GUIUtility.StateObjectFor(typeof(WindowDragState), id + 100);
        Event evt = Event.current;
        switch (evt.TypeSeenByControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition) && GUIUtility.activeControl == 0)
            {
                GUIUtility.activeControl = id;
                evt.Use();
                // Where the pointer holds the window, in screen terms, so that a drag under any
                // GUI matrix keeps the window under the pointer.
                state.offset = GUIClip.GetAbsoluteMousePosition() - (Vector2)win.matrix.MultiplyPoint(new Vector3(win.rect.x, win.rect.y, 0f));
                state.startRect = win.rect;
            }
            break;
        case EventType.MouseUp:
            if (GUIUtility.activeControl == id)
            {
                GUIUtility.activeControl = 0;
                evt.Use();
            }
            break;
        case EventType.MouseDrag:
            if (GUIUtility.activeControl == id)
            {
                Vector3 p = win.matrix.inverse.MultiplyPoint(GUIClip.GetAbsoluteMousePosition() - state.offset);
                win.rect = new Rect(p.x, p.y, state.startRect.width, state.startRect.height);
                win.moved = true;
                evt.Use();
            }
            break;
        }
    }

    public static void MoveWindowToFront(int windowID)
    {
        GUIUtility.RequireGUIPass();
        _Window win = FindWindow(windowID);
        if (win != null)
        {
            win.depth = -1;
            s_WindowOrderChanged = true;
        }
    }

    public static void MoveWindowToBack(int windowID)
    {
        GUIUtility.RequireGUIPass();
        _Window win = FindWindow(windowID);
        if (win != null)
        {
            win.depth = 10000;
            s_WindowOrderChanged = true;
        }
    }

    public static void FocusWindow(int windowID)
    {
        GUIUtility.RequireGUIPass();
        s_WindowToFocus = windowID;
    }

    public static void ClearWindowFocus()
    {
        GUIUtility.RequireGUIPass();
        s_WindowToFocus = -1;
    }

    // The window whose function runs, -1 outside any window.
    internal static int CurrentWindowID
    {
        get { return _Window.s_CurrentWindow != null ? _Window.s_CurrentWindow.id : -1; }
    }

    internal static _Window FindWindow(int id)
    {
        _Window win = (_Window)_Window.s_Windows[id];
        if (win == null)
            Debug.LogError(GUITexts.NoWindowWithID + id);
        return win;
    }

    // The focused window, if it is still declared; no error for one that is gone.
    static _Window FocusedWindow()
    {
        return (_Window)_Window.s_Windows[s_WindowToFocus];
    }

    // Front first.
    internal static ArrayList GetSortedWindows()
    {
        ArrayList windows = new ArrayList(_Window.s_Windows.Values);
        windows.Sort();
        return windows;
    }

    // Each window is tested under its own matrix, which stays set.
    static _Window FindWindowUnderMouse()
    {
        foreach (_Window win in GetSortedWindows())
        {
            matrix = win.matrix;
            if (win.rect.Contains(Event.current.mousePosition))
                return win;
        }
        return null;
    }

    static void RenumberWindows()
    {
        ArrayList sorted = GetSortedWindows();
        for (int i = 0; i < sorted.Count; ++i)
            ((_Window)sorted[i]).depth = i;
    }

    // Called by name by the engine before the scripts see an event: the window it is for gets it
    // first. The GUI matrix is given back as it was.
    public static void BeginWindows(Event evt, int skinMode)
    {
        Matrix4x4 saved = matrix;
        GUIUtility.BeginGUI(evt, skinMode, 0, true);
        try
        {
            EventType type = Event.current.type;
            _Window target = null;
            switch (type)
            {
            case EventType.Layout:
                foreach (_Window win in _Window.s_Windows.Values)
                    win.used = false;
                break;
            case EventType.MouseDown:
                // A press focuses the front-most window under it and brings it to the front.
                s_WindowToFocus = -1;
                foreach (_Window win in GetSortedWindows())
                {
                    matrix = win.matrix;
                    if (win.rect.Contains(Event.current.mousePosition))
                    {
                        s_WindowToFocus = win.id;
                        win.depth = -1;
                        target = win;
                        break;
                    }
                }
                if (target != null || s_WindowOrderChanged)
                {
                    RenumberWindows();
                    s_WindowOrderChanged = false;
                }
                break;
            case EventType.MouseUp:
            case EventType.MouseDrag:
                // A held control keeps the pointer in the window that took the press.
                target = GUIUtility.activeControl == 0 ? FindWindowUnderMouse() : FocusedWindow();
                break;
            case (EventType)9:
            case (EventType)10:
            case (EventType)15:
                target = FindWindowUnderMouse();
                break;
            case EventType.Repaint:
                // The end of the windows' pass draws them all, each once.
                break;
            default:
                target = FocusedWindow();
                break;
            }
            if (target != null)
            {
                target.PrepareWindowState();
                target.RunWindowFunction();
                GUIUtility.SetDidGUIWindowsEatLastEvent(true);
            }
            GUIUtility.ProcessTabKeyInList();
        }
        finally
        {
            matrix = saved;
        }
    }

    // Ends the window layer of a pass: the layout event lays out the windows declared since the
    // last one and forgets the others; the repaint draws them back to front.
    internal static void EndWindows()
    {
        ResetGUIState();
        Event evt = Event.current;
        EventType type = evt.type;
        if (type == EventType.Layout)
        {
            Hashtable declared = new Hashtable();
            // A window function may declare windows of its own.
            foreach (_Window win in new ArrayList(_Window.s_Windows.Values))
            {
                if (!win.used)
                    continue;
                GUILayoutOption[] options = null;
                if (win.forceRect)
                    options = new GUILayoutOption[] {GUILayoutOption.FixedWidth(win.rect.width), GUILayoutOption.FixedHeight(win.rect.height)};
                GUILayoutUtility.BeginWindowLayout(win.id, win.style, options);
                win.PrepareWindowState();
                win.RunWindowFunction();
                GUILayoutUtility.RunLayout();
                declared[win.id] = win;
            }
            _Window.s_Windows = declared;
        }
        else if (type == EventType.Repaint)
        {
            ArrayList sorted = GetSortedWindows();
            for (int i = sorted.Count - 1; i >= 0; --i)
            {
                _Window win = (_Window)sorted[i];
                win.PrepareWindowState();
                bool inside = win.rect.Contains(evt.mousePosition);
                if (win.style != GUIStyle.none && win.style != null)
                    win.DrawFrame(inside, s_WindowToFocus == win.id);
                if (inside)
                    GUIUtility.mouseUsed = true;
                win.RunWindowFunction();
            }
        }
    }
}
}
