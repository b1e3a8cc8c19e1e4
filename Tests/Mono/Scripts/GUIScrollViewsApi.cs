using System;
using System.Globalization;
using System.Reflection;
using HalvoEngine;

// Groups and scroll views driven through passes of their own. The test opens and closes a pass
// around the calls that leave a clip pushed, so that it can read the engine's clip stack between.
public static class GUIScrollViewScripts
{
    public static Vector2 ScrollView(Rect position, Vector2 scroll, Rect view, bool alwaysH, bool alwaysV)
    {
        return GUI.BeginScrollView(position, scroll, view, alwaysH, alwaysV);
    }

    public static void EndScrollView()
    {
        GUI.EndScrollView();
    }

    // The control IDs one view takes, scrollbars included, in each event ("a|b|c" for a layout, a
    // repaint and a press outside): a control before it and one after it are that many apart.
    public static string IDsAcross(Rect view, bool alwaysShow)
    {
        string answer = "";
        foreach (Event evt in GUIContainerScripts.Events("8 0 0;7 0 0;0 300 300;2 300 300"))
        {
            GUIContainerScripts.BeginPass(evt, 6200 + (alwaysShow ? 1 : 0) + (view.height > 100 ? 2 : 0));
            int before = GUIUtility.NextControlID(0, FocusType.Passive);
            GUI.BeginScrollView(new Rect(10, 10, 100, 100), Vector2.zero, view, alwaysShow, alwaysShow);
            GUI.EndScrollView();
            int after = GUIUtility.NextControlID(0, FocusType.Passive);
            GUIContainerScripts.EndPass();
            answer += (answer.Length > 0 ? "|" : "") + (after - before);
        }
        return answer;
    }

    // One step in a pass with the view (10, 10, 100, 100) over (0, 0, 100, 300), then a repaint:
    // "used|scroll position of the repaint".
    public static string StepThenRepaint(string step, Vector2 scroll)
    {
        Event evt = GUIContainerScripts.Events(step)[0];
        GUIContainerScripts.BeginPass(evt, 6210);
        GUI.BeginScrollView(new Rect(10, 10, 100, 100), scroll, new Rect(0, 0, 100, 300));
        GUI.EndScrollView();
        GUIContainerScripts.EndPass();
        bool used = evt.type == EventType.Used;
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 0, 0), 6210);
        Vector2 now = GUI.BeginScrollView(new Rect(10, 10, 100, 100), scroll, new Rect(0, 0, 100, 300));
        GUI.EndScrollView();
        GUIContainerScripts.EndPass();
        GUIContainerScripts.Release();
        return (used ? "used" : "-") + "|" + GUIContainerScripts.F(now.x) + "," + GUIContainerScripts.F(now.y);
    }

    // Rectangles ("x y w h", ';'-separated) asked to be shown in one pass of a view at the origin
    // that shows them all, so that no pass scrolls: the union kept, in absolute coordinates.
    public static string Reveal(string rects)
    {
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 0, 0), 6220);
        GUI.BeginScrollView(new Rect(0, 0, 200, 200), Vector2.zero, new Rect(0, 0, 400, 400));
        foreach (string rect in rects.Split(';'))
        {
            string[] n = rect.Trim().Split(' ');
            GUI.ScrollTo(new Rect(float.Parse(n[0], CultureInfo.InvariantCulture), float.Parse(n[1], CultureInfo.InvariantCulture),
                                   float.Parse(n[2], CultureInfo.InvariantCulture), float.Parse(n[3], CultureInfo.InvariantCulture)));
        }
        GUI.ScrollAreaState state = (GUI.ScrollAreaState)GUI.s_OpenScrollViews.Peek();
        string answer = GUIContainerScripts.R(state.revealRect);
        GUI.EndScrollView();
        GUIContainerScripts.EndPass();
        return answer;
    }

    // The scroll position of the pass after one that asked the view (10, 10, 100, 100) over
    // (0, 0, 100, 300) to show the rectangle.
    public static string RevealNextPass(Rect request, Vector2 scroll)
    {
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 0, 0), 6230);
        GUI.BeginScrollView(new Rect(10, 10, 100, 100), scroll, new Rect(0, 0, 100, 300));
        GUI.ScrollTo(request);
        GUI.EndScrollView();
        GUIContainerScripts.EndPass();
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 0, 0), 6230);
        Vector2 now = GUI.BeginScrollView(new Rect(10, 10, 100, 100), scroll, new Rect(0, 0, 100, 300));
        GUI.EndScrollView();
        GUIContainerScripts.EndPass();
        return GUIContainerScripts.F(now.x) + "," + GUIContainerScripts.F(now.y);
    }

    // A repaint with the mouse at (20, 20) inside a group in (10, 10, 50, 50): whether the group
    // took the mouse. which 0: nothing shown; 1: a style with the background; 2: a text.
    public static bool GroupTakesTheMouse(int which, Texture2D background)
    {
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 20, 20), 6240);
        GUIUtility.mouseUsed = false;
        Rect r = new Rect(10, 10, 50, 50);
        GUIStyle styled = new GUIStyle();
        styled.normal.background = background;
        styled.hover.background = background;
        if (which == 0)
            GUI.BeginGroup(r);
        else if (which == 1)
            GUI.BeginGroup(r, styled);
        else
            GUI.BeginGroup(r, "words");
        bool used = GUIUtility.mouseUsed;
        GUI.EndGroup();
        GUIContainerScripts.EndPass();
        GUIUtility.mouseUsed = false;
        return used;
    }

    // The mouse of a press at (30, 40) after each of the two short pushes, in the coordinates of
    // the rectangle (10, 10, 100, 50), the second scrolled by (5, -5): "x,y|x,y".
    public static string ShortPushes()
    {
        Event evt = GUIContainerScripts.At(0, 30, 40);
        GUIContainerScripts.BeginPass(evt, 6245);
        GUIClip.Push(new Rect(10, 10, 100, 50));
        string answer = GUIContainerScripts.F(evt.mousePosition.x) + "," + GUIContainerScripts.F(evt.mousePosition.y);
        GUIClip.Pop(evt, evt.type);
        GUIClip.Push(new Rect(10, 10, 100, 50), new Vector2(5, -5));
        answer += "|" + GUIContainerScripts.F(evt.mousePosition.x) + "," + GUIContainerScripts.F(evt.mousePosition.y);
        GUIClip.Pop(evt, evt.type);
        GUIContainerScripts.EndPass();
        return answer;
    }

    // Every control of these tests in one pass of the event type with the skin's scrollbar and
    // thumb styles given the size as their fixed sizes and margins, as stored data may: the class
    // of what escaped, or "nothing".
    public static string OddStyles(int type, float size)
    {
        GUISkin skin = GUIContainerScripts.skin;
        GUIStyle[] styles = {skin.horizontalScrollbar, skin.verticalScrollbar, skin.horizontalScrollbarLeftButton, skin.verticalScrollbarUpButton,
                             skin.verticalSliderThumb, skin.horizontalScrollbarThumb};
        object[] kept = new object[styles.Length * 2];
        for (int i = 0; i < styles.Length; ++i)
        {
            kept[2 * i] = GUIContainerScripts.FixedSize(styles[i]);
            kept[2 * i + 1] = styles[i].margin.left;
            GUIContainerScripts.SetFixedSize(styles[i], new Vector2(size, size));
            int margin = float.IsNaN(size) || Math.Abs(size) > 1e9f ? int.MinValue : (int)size;
            styles[i].margin.left = margin;
            styles[i].margin.top = margin;
            styles[i].padding.top = margin;
        }
        string answer = OddSizes(type, 10f, 100f, 5f);
        for (int i = 0; i < styles.Length; ++i)
        {
            GUIContainerScripts.SetFixedSize(styles[i], (Vector2)kept[2 * i]);
            styles[i].margin.left = (int)kept[2 * i + 1];
            styles[i].margin.top = 0;
            styles[i].padding.top = 0;
        }
        return answer;
    }

    // In a pass of its own. which 0: EndScrollView with no view open; 1: ScrollTo; 2: EndGroup;
    // 3: EndScrollView in the pass after one abandoned inside a view.
    public static string Unopened(int which)
    {
        if (which == 3)
        {
            GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 0, 0), 6250);
            GUI.BeginScrollView(new Rect(0, 0, 100, 100), Vector2.zero, new Rect(0, 0, 100, 100));
            GUIUtility.EndGUIFromException(new GUIExitException());
        }
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 0, 0), 6250);
        Exception raised = null;
        try
        {
            if (which == 0 || which == 3)
                GUI.EndScrollView();
            else if (which == 1)
                GUI.ScrollTo(new Rect(0, 0, 10, 10));
            else
                GUI.EndGroup();
        }
        catch (Exception e)
        {
            raised = e;
        }
        GUIContainerScripts.EndPass();
        return GUIContainerScripts.Raised(raised);
    }

    // Every control of these tests in one pass of the event type, each given the sizes: the class
    // of what escaped, or "nothing".
    public static string OddSizes(int type, float position, float size, float value)
    {
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(type, 5, 5), 6260);
        Exception raised = null;
        try
        {
            Rect r = new Rect(position, position, size, size);
            GUI.HorizontalSlider(r, value, 0f, size);
            GUI.VerticalSlider(r, value, size, 0f);
            GUI.HorizontalScrollbar(r, value, size, 0f, size);
            GUI.VerticalScrollbar(r, value, size, size, 0f);
            GUI.BeginGroup(r, "group");
            Vector2 scroll = GUI.BeginScrollView(r, new Vector2(value, value), new Rect(position, position, size * 3f, size * 3f), true, true);
            GUI.ScrollTo(new Rect(value, value, size, size));
            GUI.EndScrollView();
            GUI.EndGroup();
            GUI.BeginScrollView(r, scroll, new Rect(0, 0, size, size));
            GUI.EndScrollView();
        }
        catch (Exception e)
        {
            raised = e;
        }
        GUIContainerScripts.EndPass();
        GUIContainerScripts.Release();
        return GUIContainerScripts.Raised(raised);
    }
    static void EmptyWindow(int id)
    {
    }

    // Every overload that takes its style from the skin, in one pass of the event type with no
    // skin at all (none given and no built-in one) or with a skin lacking every style: the class
    // of what escaped, or "nothing". Window 4791 is forgotten afterwards.
    public static string SkinStyledControls(int type, GUISkin lacking)
    {
        if (lacking != null)
        {
            foreach (FieldInfo field in typeof(GUISkin).GetFields(BindingFlags.Instance | BindingFlags.NonPublic))
                if (field.FieldType == typeof(GUIStyle))
                    field.SetValue(lacking, null);
        }
        GUIUtility.BeginGUI(GUIContainerScripts.At(type, 40, 30), 0, 6251, false);
        Exception raised = null;
        try
        {
            GUI.skin = lacking;
            Rect r = new Rect(10, 10, 100, 60);
            Rect view = new Rect(0, 0, 300, 300);
            GUI.Label(r, "label");
            GUI.Box(r, "box");
            GUI.Button(r, "button");
            GUI.RepeatButton(r, "repeat");
            GUI.HorizontalSlider(r, 5f, 0f, 10f);
            GUI.VerticalSlider(r, 5f, 0f, 10f);
            GUI.HorizontalScrollbar(r, 2f, 3f, 0f, 10f);
            GUI.VerticalScrollbar(r, 2f, 3f, 0f, 10f);
            GUI.BeginScrollView(r, Vector2.zero, view);
            GUI.EndScrollView();
            GUI.BeginScrollView(r, Vector2.zero, view, true, true);
            GUI.EndScrollView();
            GUI.BeginScrollView(r, Vector2.zero, view, new GUIStyle(), new GUIStyle());
            GUI.EndScrollView();
            GUI.Window(4791, r, EmptyWindow, "window");
        }
        catch (Exception e)
        {
            raised = e;
        }
        GUIContainerScripts.EndPass();
        GUIContainerScripts.Release();
        GUI._Window.s_Windows.Remove(4791);
        return GUIContainerScripts.Raised(raised);
    }
}
