using System;
using System.Collections;
using System.Reflection;
using HalvoEngine;

// Toggles, toolbars and selection grids driven through passes of their own, with the skin of
// GUIContainerScripts and, added to it, a toolbar look "Tab" with its three edge styles and a look
// "Half" with only a first-button style.
public static class GUIButtonGridScripts
{
    const BindingFlags kFields = BindingFlags.Instance | BindingFlags.NonPublic;

    static GUIStyle Margined(string name, int margin)
    {
        GUIStyle style = GUIContainerScripts.Named(name, 0f, 0f);
        style.margin.left = margin;
        style.margin.right = margin;
        style.margin.top = margin;
        style.margin.bottom = margin;
        return style;
    }

    public static void AddToolbarStyles()
    {
        GUISkin skin = GUIContainerScripts.skin;
        ArrayList custom = new ArrayList(skin.customStyles);
        foreach (string name in new string[] { "Tableft", "Tabmid", "Tabright", "Halfleft", "Onlymidmid" })
            custom.Add(Margined(name, 4));
        typeof(GUISkin).GetField("m_CustomStyles", kFields).SetValue(skin, (GUIStyle[])custom.ToArray(typeof(GUIStyle)));
        typeof(GUISkin).GetField("m_Styles", kFields).SetValue(skin, null);
    }

    static string Flags(bool changed, Event evt)
    {
        return (changed ? "c" : "-") + (evt.type == EventType.Used ? "u" : "-") + (GUIUtility.activeControl != 0 ? "a" : "-");
    }

    // A toggle in (10, 10, 100, 40), its value carried from pass to pass. Per step: T or F, then
    // c (changed), u (used), a (holds the pointer), or '-' for each.
    public static string Toggle(string steps, bool value)
    {
        string answer = "";
        foreach (Event evt in GUIContainerScripts.Events(steps))
        {
            GUIContainerScripts.BeginPass(evt, 6600);
            GUI.changed = false;
            value = GUI.Toggle(new Rect(10, 10, 100, 40), value, "Sound");
            bool changed = GUI.changed;
            GUIContainerScripts.EndPass();
            answer += (answer.Length > 0 ? ";" : "") + (value ? "T" : "F") + Flags(changed, evt);
        }
        GUIContainerScripts.Release();
        return answer;
    }

    // kind 0: a selection grid of `count` buttons, xCount columns, in (10, 10, 300, 90), its style
    // "Cell" with 4-pixel margins; 1: the toolbar of `count` buttons "Tab" in the same rectangle;
    // 2: a toolbar of `count` with the skin's button style. The selected index is carried from pass
    // to pass. Per step: the index, then the flags of Toggle.
    public static string Grid(int kind, int count, int xCount, string steps, int selected)
    {
        string[] texts = new string[count];
        for (int i = 0; i < count; ++i)
            texts[i] = "b" + i;
        GUIStyle cell = Margined("Cell", 4);
        GUIStyle tab = Margined("Tab", 4);
        string answer = "";
        foreach (Event evt in GUIContainerScripts.Events(steps))
        {
            GUIContainerScripts.BeginPass(evt, 6610 + kind);
            GUI.changed = false;
            Rect r = new Rect(10, 10, 300, 90);
            if (kind == 0)
                selected = GUI.SelectionGrid(r, selected, texts, xCount, cell);
            else if (kind == 1)
                selected = GUI.Toolbar(r, selected, texts, tab);
            else
                selected = GUI.Toolbar(r, selected, texts);
            bool changed = GUI.changed;
            GUIContainerScripts.EndPass();
            answer += (answer.Length > 0 ? ";" : "") + selected + Flags(changed, evt);
        }
        GUIContainerScripts.Release();
        return answer;
    }

    // The rectangles a grid of `count` "Cell" buttons in (10, 10, 300, 90) is drawn in, ';'-separated.
    public static string Rects(int count, int xCount)
    {
        GUIStyle cell = Margined("Cell", 4);
        int rows = count / xCount + (count % xCount != 0 ? 1 : 0);
        float width = (300f - GUI.TotalButtonSpacing(xCount, cell, cell, cell, cell)) / xCount;
        float height = (90f - 4f * (rows - 1)) / rows;
        string answer = "";
        foreach (Rect r in GUI.ComputeButtonRects(new Rect(10, 10, 300, 90), count, xCount, width, height, cell, cell, cell, cell, false))
            answer += (answer.Length > 0 ? ";" : "") + GUIContainerScripts.R(r);
        return answer;
    }

    // The styles a toolbar whose base style is named `name` ("" for the skin's button style through
    // null) finds: base, first, middle and last names.
    public static string EdgeStyles(string name)
    {
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, 0, 0), 6620);
        GUIStyle style = name == "" ? null : GUIContainerScripts.Named(name, 0f, 0f);
        GUIStyle first, mid, last;
        GUI.PickEdgeButtonStyles(ref style, out first, out mid, out last, Event.kLeftArrowKeyName, Event.kToolbarMiddleName,
                                 Event.kRightArrowKeyName);
        GUIContainerScripts.EndPass();
        return style.name + " " + first.name + " " + mid.name + " " + last.name;
    }

    // How a toolbar of `count` "Tab" buttons in three 100 x 40 cells from (0, 0) is drawn with the
    // pointer at (x, y): holder 0 leaves the pointer free, 1 gives it to the grid, 2 to another
    // control; enabled false draws a disabled GUI. Per button in drawing order: index, style name,
    // then h (hover), a (active), o (on) or '-'.
    public static string Looks(int count, int selected, float x, float y, int holder, bool enabled)
    {
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, x, y), 6630);
        GUIStyle style = GUIContainerScripts.Named("Tab", 0f, 0f);
        GUIStyle first, mid, last;
        GUI.PickEdgeButtonStyles(ref style, out first, out mid, out last, Event.kLeftArrowKeyName, Event.kToolbarMiddleName,
                                 Event.kRightArrowKeyName);
        Rect[] rects = new Rect[count];
        for (int i = 0; i < count; ++i)
            rects[i] = new Rect(i * 104, 0, 100, 40);
        const int id = 4711;
        GUIUtility.activeControl = holder == 1 ? id : holder == 2 ? id + 1 : 0;
        GUI.enabled = enabled;
        string answer = "";
        foreach (GUI.GridButtonLook look in GUI.ButtonGridLooks(rects, new Vector2(x, y), selected, id, style, first, mid, last))
            answer += (answer.Length > 0 ? ";" : "") + look.index + " " + look.style.name + " " + (look.hover ? "h" : "-") +
                (look.active ? "a" : "-") + (look.on ? "o" : "-");
        GUI.enabled = true;
        GUIContainerScripts.EndPass();
        GUIContainerScripts.Release();
        return answer;
    }

    // Draws a toolbar of three in (10, 10, 300, 40) on a repaint with the pointer at (x, y): whether
    // the pointer counted as over GUI.
    public static bool RepaintToolbar(float x, float y)
    {
        GUIContainerScripts.BeginPass(GUIContainerScripts.At(7, x, y), 6640);
        GUIUtility.mouseUsed = false;
        GUI.Toolbar(new Rect(10, 10, 300, 40), 1, new string[] { "a", "b", "c" }, GUIContainerScripts.Named("Tab", 0f, 0f));
        bool used = GUIUtility.mouseUsed;
        GUIContainerScripts.EndPass();
        return used;
    }

    // What each new control raises outside a pass, and what an empty grid returns inside one.
    public static string OutsideAPass(int which)
    {
        try
        {
            Rect r = new Rect(0, 0, 100, 20);
            switch (which)
            {
            case 0: GUI.Toggle(r, true, "x"); break;
            case 1: GUI.Toolbar(r, 0, new string[] { "a" }); break;
            default: GUI.SelectionGrid(r, 0, new string[] { "a" }, 1); break;
            }
            return "nothing";
        }
        catch (Exception e)
        {
            return GUIContainerScripts.Raised(e);
        }
    }
}
