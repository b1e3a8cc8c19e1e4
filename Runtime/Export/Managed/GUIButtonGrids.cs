using System;

namespace HalvoEngine
{
// Toggles, and the toolbars and selection grids that share one grid of buttons of which one is
// selected.
public partial class GUI
{
    public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), SkinStyle(s => s.toggle)); }
    public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.Temp(image), SkinStyle(s => s.toggle)); }
    public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, SkinStyle(s => s.toggle)); }
    public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
    public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(image), style); }

    // Flips on the release that completes a press made inside; drags are left to others.
    public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
    {
        GUIUtility.RequireGUIPass();
        int id = GUIUtility.NextControlID(s_ToggleHint, FocusType.Native);
        Event evt = Event.current;
        switch (evt.TypeSeenByControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                GUIUtility.activeControl = id;
                evt.Use();
            }
            return value;
        case EventType.MouseUp:
            if (GUIUtility.activeControl != id)
                return value;
            GUIUtility.activeControl = 0;
            evt.Use();
            if (!position.Contains(evt.mousePosition))
                return value;
            s_Changed = true;
            return !value;
        case EventType.Repaint:
            style.Draw(position, content, id, value);
            return value;
        default:
            return value;
        }
    }

    public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIContent.Temp(texts), SkinStyle(s => s.button)); }
    public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIContent.Temp(images), SkinStyle(s => s.button)); }
    public static int Toolbar(Rect position, int selected, GUIContent[] contents) { return Toolbar(position, selected, contents, SkinStyle(s => s.button)); }
    public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(texts), style); }
    public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(images), style); }

    // One row of buttons; the end and middle buttons take the skin's styles named after the base
    // style, so a row can have rounded ends.
    public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
    {
        GUIStyle firstStyle, midStyle, lastStyle;
        PickEdgeButtonStyles(ref style, out firstStyle, out midStyle, out lastStyle, Event.kLeftArrowKeyName, Event.kToolbarMiddleName,
                             Event.kRightArrowKeyName);
        return ButtonGrid(position, selected, contents, contents.Length, style, firstStyle, midStyle, lastStyle);
    }

    public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, null); }
    public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, null); }
    public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount) { return SelectionGrid(position, selected, contents, xCount, null); }
    public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, style); }
    public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, style); }

    // Rows of xCount buttons, all of one style (the skin's button style when null).
    public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style)
    {
        if (style == null)
            style = SkinStyle(s => s.button);
        return ButtonGrid(position, selected, contents, xCount, style, style, style, style);
    }

    internal static void PickEdgeButtonStyles(ref GUIStyle style, out GUIStyle firstStyle, out GUIStyle midStyle, out GUIStyle lastStyle,
                                              string firstSuffix, string midSuffix, string lastSuffix)
    {
        if (style == null)
            style = SkinStyle(s => s.button);
        GUISkin current = skin;
        // The skin's own styles carry their names from its first lookup on.
        if (current != null)
            current.NameStyles();
        string name = style.name;
        midStyle = current == null ? null : current.LookupStyle(name + midSuffix);
        if (midStyle == null)
            midStyle = style;
        firstStyle = current == null ? null : current.LookupStyle(name + firstSuffix);
        if (firstStyle == null)
            firstStyle = midStyle;
        lastStyle = current == null ? null : current.LookupStyle(name + lastSuffix);
        if (lastStyle == null)
            lastStyle = midStyle;
    }

    // The room the margins between neighbouring buttons of one row take, the larger of the two
    // facing margins at each joint.
    internal static int TotalButtonSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
    {
        if (xCount < 2)
            return 0;
        if (xCount == 2)
            return Math.Max(firstStyle.margin.right, lastStyle.margin.left);
        int between = Math.Max(midStyle.margin.right, midStyle.margin.left);
        return Math.Max(firstStyle.margin.right, midStyle.margin.left) + Math.Max(midStyle.margin.right, lastStyle.margin.left) +
            between * (xCount - 3);
    }

    // Returns the new selected index. Every release of a press the grid took selects the button
    // nearest the pointer and counts as a change, even of the same button.
    internal static int ButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style, GUIStyle firstStyle,
                                   GUIStyle midStyle, GUIStyle lastStyle)
    {
        GUIUtility.RequireGUIPass();
        int count = contents.Length;
        if (count == 0)
            return selected;
        // The rows are counted by dividing by the columns: a script's 0 or less means one column.
        if (xCount < 1)
            xCount = 1;
        int id = GUIUtility.NextControlID(s_ButtonGridHint, FocusType.Native);
        int rows = count / xCount + (count % xCount != 0 ? 1 : 0);
        int spacingX = TotalButtonSpacing(xCount, style, firstStyle, midStyle, lastStyle);
        int spacingY = Math.Max(style.margin.top, style.margin.bottom) * (rows - 1);
        float elemWidth = (position.width - spacingX) / xCount;
        float elemHeight = (position.height - spacingY) / rows;
        if (style.fixedWidth != 0f)
            elemWidth = style.fixedWidth;
        if (style.fixedHeight != 0f)
            elemHeight = style.fixedHeight;

        Event evt = Event.current;
        switch (evt.TypeSeenByControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                // A press between two buttons still takes the grid: its release picks the nearest.
                Rect[] rects = ComputeButtonRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false);
                if (ButtonIndexUnderPointer(rects, evt.mousePosition, true) != -1)
                {
                    GUIUtility.activeControl = id;
                    evt.Use();
                }
            }
            return selected;
        case EventType.MouseUp:
            if (GUIUtility.activeControl != id)
                return selected;
            GUIUtility.activeControl = 0;
            evt.Use();
            s_Changed = true;
            return ButtonIndexUnderPointer(
                ComputeButtonRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false),
                evt.mousePosition, true);
        case EventType.Repaint:
            GUIClip.Push(position);
            Rect local = new Rect(0f, 0f, position.width, position.height);
            Rect[] localRects = ComputeButtonRects(local, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false);
            if (local.Contains(evt.mousePosition))
                GUIUtility.mouseUsed = true;
            foreach (GridButtonLook look in ButtonGridLooks(localRects, evt.mousePosition, selected, id, style, firstStyle, midStyle, lastStyle))
                look.style.Draw(localRects[look.index], contents[look.index], look.hover, look.active, look.on, false);
            PopClip();
            return selected;
        default:
            return selected;
        }
    }

    // How one button of a grid is drawn.
    internal struct GridButtonLook
    {
        public int index;
        public GUIStyle style;
        public bool hover;
        public bool active;
        public bool on;
    }

    // The buttons in drawing order, the selected one last so that its look lies on top of its
    // neighbours' margins. While the grid holds the pointer the button nearest it shows hovered.
    internal static GridButtonLook[] ButtonGridLooks(Rect[] rects, Vector2 mousePos, int selected, int id, GUIStyle style,
                                                     GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
    {
        int count = rects.Length;
        int activeControl = GUIUtility.activeControl;
        bool holding = activeControl == id;
        int hoverIndex = ButtonIndexUnderPointer(rects, mousePos, holding);
        bool hasSelected = selected >= 0 && selected < count;
        GridButtonLook[] looks = new GridButtonLook[count];
        int next = 0;
        GUIStyle selectedStyle = null;
        for (int i = 0; i < count; ++i)
        {
            GUIStyle buttonStyle = count == 1 ? style : i == count - 1 ? lastStyle : i == 0 ? firstStyle : midStyle;
            if (i == selected)
            {
                selectedStyle = buttonStyle;
                continue;
            }
            GridButtonLook look = new GridButtonLook();
            look.index = i;
            look.style = buttonStyle;
            look.hover = i == hoverIndex && (GUIClip.enabled || holding) && (holding || activeControl == 0);
            look.active = holding && s_Enabled;
            looks[next++] = look;
        }
        if (hasSelected)
        {
            GridButtonLook look = new GridButtonLook();
            look.index = selected;
            look.style = selectedStyle;
            look.hover = selected == hoverIndex && holding;
            look.active = holding;
            look.on = true;
            looks[next++] = look;
        }
        return looks;
    }

    // One rectangle per button, row by row; left edges and widths are whole pixels so that
    // neighbours meet without overlap or a sub-pixel seam.
    internal static Rect[] ComputeButtonRects(Rect position, int count, int xCount, float elemWidth, float elemHeight, GUIStyle style,
                                              GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle, bool addBorders)
    {
        Rect[] rects = new Rect[count];
        float x = position.x;
        float y = position.y;
        int column = 0;
        GUIStyle current = count > 1 ? firstStyle : style;
        int rowGap = Math.Max(style.margin.top, style.margin.bottom);
        for (int i = 0; i < count; ++i)
        {
            Rect r = new Rect(x, y, elemWidth, elemHeight);
            if (addBorders)
            {
                RectOffset m = current.margin;
                r = new Rect(r.x - m.left, r.y - m.top, r.width + m.left + m.right, r.height + m.top + m.bottom);
            }
            float left = Mathf.Round(r.x);
            r = new Rect(left, r.y, Mathf.Round(r.x + r.width) - left, r.height);
            rects[i] = r;
            x = Mathf.Round(x);
            GUIStyle nextStyle = i == count - 2 ? lastStyle : midStyle;
            x = x + elemWidth + Math.Max(current.margin.right, nextStyle.margin.left);
            if (++column >= xCount)
            {
                column = 0;
                y = y + elemHeight + rowGap;
                x = position.x;
            }
        }
        return rects;
    }

    // The first button containing the pointer; otherwise -1, or with findNearest the button whose
    // nearest point lies closest (the earlier of equals).
    internal static int ButtonIndexUnderPointer(Rect[] rects, Vector2 mousePos, bool findNearest)
    {
        for (int i = 0; i < rects.Length; ++i)
        {
            if (rects[i].Contains(mousePos))
                return i;
        }
        if (!findNearest)
            return -1;
        int best = -1;
        float minDistance = 10000000f;
        for (int i = 0; i < rects.Length; ++i)
        {
            Rect r = rects[i];
            Vector2 p = new Vector2(Mathf.Clamp(mousePos.x, r.left, r.right), Mathf.Clamp(mousePos.y, r.top, r.bottom));
            Vector2 d = mousePos - p;
            float distance = d.x * d.x + d.y * d.y;
            if (distance < minDistance)
            {
                best = i;
                minDistance = distance;
            }
        }
        return best;
    }
}
}
