using System;
using System.Collections;
using System.Globalization;
using HalvoEngine;

// The automatic layout's options, entries and groups, measured and placed directly, and its caches
// through passes of their own.
public static class GUILayoutScripts
{
    static string F(float value)
    {
        return GUIContainerScripts.F(value);
    }

    static float N(string text)
    {
        return float.Parse(text, CultureInfo.InvariantCulture);
    }

    static string Limits(GUILayoutItem item)
    {
        return F(item.minWidth) + "-" + F(item.maxWidth) + " " + F(item.minHeight) + "-" + F(item.maxHeight) + " s" + item.stretchWidth +
            item.stretchHeight;
    }

    // "kind value" options, ';'-separated; a value with a dot is a float, otherwise an int. The
    // group's limits and stretch, its spacing and which axes had options; or what was raised.
    public static string Options(string options)
    {
        ArrayList list = new ArrayList();
        foreach (string option in options.Split(';'))
        {
            string[] words = option.Trim().Split(' ');
            object value = words[1].IndexOf('.') >= 0 ? (object)N(words[1]) : (object)int.Parse(words[1], CultureInfo.InvariantCulture);
            list.Add(new GUILayoutOption((GUILayoutOption.Type)int.Parse(words[0], CultureInfo.InvariantCulture), value));
        }
        GUILayoutGroup group = new GUILayoutGroup();
        // Starting from an entry that stretches both ways, as a stretching style leaves it.
        group.stretchWidth = 1;
        group.stretchHeight = 1;
        try
        {
            group.ApplyLayoutOptions((GUILayoutOption[])list.ToArray(typeof(GUILayoutOption)));
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
        return Limits(group) + " spacing " + F(group.childSpacing) + " set " + (group.widthOptionSet ? "w" : "-") + (group.heightOptionSet ? "h" : "-");
    }

    // The stretch an entry takes from a style, and the margin a group copies from it.
    public static string Adopt(float fixedWidth, bool stretchWidth, float fixedHeight, bool stretchHeight)
    {
        GUIStyle style = GUIContainerScripts.Style(fixedWidth, fixedHeight);
        style.stretchWidth = stretchWidth;
        style.stretchHeight = stretchHeight;
        style.margin.left = 1;
        style.margin.right = 2;
        style.margin.top = 3;
        style.margin.bottom = 4;
        GUILayoutItem item = new GUILayoutItem(0f, 0f, 0f, 0f, null);
        item.style = style;
        GUILayoutGroup group = new GUILayoutGroup();
        group.style = style;
        RectOffset m = group.margin;
        string plain = new GUILayoutItem(0f, 0f, 0f, 0f, null).style == GUIStyle.plainStyle ? "plain" : "styled";
        return "s" + item.stretchWidth + item.stretchHeight + " margin " + m.left + "," + m.right + "," + m.top + "," + m.bottom + " " + plain;
    }

    // An entry: "item minW maxW minH maxH [sw] [sh] [m=l,r,t,b]" or "space N".
    static GUILayoutItem Entry(string text)
    {
        string[] words = text.Trim().Split(' ');
        if (words[0] == "space")
        {
            float n = N(words[1]);
            return new GUILayoutItem(n, n, n, n, GUILayoutUtility.spacerStyle);
        }
        GUIStyle style = new GUIStyle();
        style.stretchWidth = false;
        GUILayoutItem item = new GUILayoutItem(N(words[1]), N(words[2]), N(words[3]), N(words[4]), style);
        for (int i = 5; i < words.Length; ++i)
        {
            if (words[i] == "sw")
                item.stretchWidth = 1;
            else if (words[i] == "sh")
                item.stretchHeight = 1;
            else if (words[i].StartsWith("m="))
            {
                string[] m = words[i].Substring(2).Split(',');
                style.margin.left = int.Parse(m[0], CultureInfo.InvariantCulture);
                style.margin.right = int.Parse(m[1], CultureInfo.InvariantCulture);
                style.margin.top = int.Parse(m[2], CultureInfo.InvariantCulture);
                style.margin.bottom = int.Parse(m[3], CultureInfo.InvariantCulture);
            }
        }
        return item;
    }

    // A column or a row of the entries (';'-separated), with the padding "l r t b" of a style of
    // its own (none: the plain style), the spacing, and fixed sizes "w h" of that style, measured
    // and placed in (x, y, width, height): "the group's limits and stretch | its margin | each
    // entry's rectangle".
    public static string Arrange(bool vertical, string padding, float spacing, string fixedSize, string entries, Rect place)
    {
        GUILayoutGroup group = new GUILayoutGroup();
        group.vertical = vertical;
        if (padding.Length > 0 || fixedSize.Length > 0)
        {
            string[] f = fixedSize.Length > 0 ? fixedSize.Split(' ') : new string[] {"0", "0"};
            GUIStyle style = GUIContainerScripts.Style(N(f[0]), N(f[1]));
            style.stretchWidth = false;
            if (padding.Length > 0)
            {
                string[] p = padding.Split(' ');
                style.padding.left = int.Parse(p[0], CultureInfo.InvariantCulture);
                style.padding.right = int.Parse(p[1], CultureInfo.InvariantCulture);
                style.padding.top = int.Parse(p[2], CultureInfo.InvariantCulture);
                style.padding.bottom = int.Parse(p[3], CultureInfo.InvariantCulture);
            }
            group.style = style;
        }
        if (spacing != 0f)
            group.ApplyLayoutOptions(new GUILayoutOption[] {new GUILayoutOption(GUILayoutOption.Type.spacing, spacing)});
        if (entries.Length > 0)
        {
            foreach (string entry in entries.Split(';'))
                group.items.Add(Entry(entry));
        }
        group.MeasureWidth();
        group.PlaceHorizontally(place.x, place.width);
        group.MeasureHeight();
        group.PlaceVertically(place.y, place.height);
        string answer = Limits(group) + " | " + group.margin.left + "," + group.margin.right + "," + group.margin.top + "," + group.margin.bottom + " |";
        foreach (GUILayoutItem item in group.items)
            answer += " " + GUIContainerScripts.R(item.rect);
        return answer;
    }

    // A script's top level after a layout pass that put nothing in it: "rect | limits".
    public static string EmptyTopLevel(int owner)
    {
        GUIUtility.BeginGUI(GUIContainerScripts.At(8, 0, 0), 0, owner, true);
        GUIUtility.EndGUI(true, false);
        GUILayoutGroup top = (GUILayoutGroup)GUILayoutUtility.SelectLayoutCache(owner, false).rootGroup;
        return GUIContainerScripts.R(top.rect) + " | " + Limits(top);
    }

    // Whether a window and a script of the same ID keep caches apart, and each its own across calls.
    public static string CachesApart(int id)
    {
        object window = GUILayoutUtility.SelectLayoutCache(id, true);
        object script = GUILayoutUtility.SelectLayoutCache(id, false);
        return (window != script) + " " + (GUILayoutUtility.SelectLayoutCache(id, true) == window) + " " +
            (GUILayoutUtility.SelectLayoutCache(id, false) == script);
    }

    // A window's top level after BeginWindowLayout in a layout event, with or without the options
    // that fix its size to 150 x 80.
    public static string WindowTopLevel(int id, bool forced)
    {
        GUIUtility.BeginGUI(GUIContainerScripts.At(8, 0, 0), 0, 6300, false);
        GUIStyle frame = new GUIStyle();
        frame.padding.left = 8;
        GUILayoutOption[] options = forced ? new GUILayoutOption[] {GUILayoutOption.FixedWidth(150f), GUILayoutOption.FixedHeight(80f)} : null;
        GUILayoutUtility.BeginWindowLayout(id, frame, options);
        GUILayoutGroup top = (GUILayoutGroup)GUILayoutUtility.s_TopLevel;
        string answer = top.windowID + " " + top.forWindow + " " + (top.style == frame) + " " + Limits(top) + " " +
            (GUILayoutUtility.SelectLayoutCache(id, true).rootGroup == top);
        GUIUtility.EndGUI(false, false);
        return answer;
    }

    // The debug text of a group holding an entry of a named style and a space.
    public static string DebugText()
    {
        GUILayoutGroup group = new GUILayoutGroup();
        GUILayoutItem named = new GUILayoutItem(10f, 20f, 5f, 5f, GUIContainerScripts.Named("box", 0f, 0f));
        named.rect = new Rect(1f, 2f, 10f, 5f);
        named.stretchWidth = 1;
        group.items.Add(named);
        GUILayoutGroup inner = new GUILayoutGroup();
        group.items.Add(inner);
        return group.ToString();
    }
}
