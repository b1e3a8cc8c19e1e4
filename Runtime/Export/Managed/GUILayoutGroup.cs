using System;
using System.Collections;
using System.Globalization;
using System.Text;

namespace HalvoEngine
{
// A size request a caller hands the automatic layout: a boxed float for sizes, a boxed int for
// the stretch flags.
public sealed class GUILayoutOption
{
    internal enum Type
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7,
        // 8 to 12 are accepted and change nothing.
        alignStart = 8,
        alignMiddle = 9,
        alignEnd = 10,
        alignJustify = 11,
        equalSize = 12,
        spacing = 13,
    }

    internal object value;
    internal Type type;

    internal GUILayoutOption(Type type, object value)
    {
        this.value = value;
        this.type = type;
    }

    internal static GUILayoutOption FixedWidth(float width)
    {
        return new GUILayoutOption(Type.fixedWidth, width);
    }

    internal static GUILayoutOption FixedHeight(float height)
    {
        return new GUILayoutOption(Type.fixedHeight, height);
    }
}

// One entry of the automatic layout: its measured limits and the rectangle it is given.
public class GUILayoutItem
{
    GUIStyle m_Style;
    internal float minWidth, maxWidth, minHeight, maxHeight;
    internal Rect rect;
    // 1 when the entry takes extra room on that axis.
    internal int stretchWidth, stretchHeight;

    internal static Rect s_DummyRect = new Rect(0f, 0f, 1f, 1f);
    // Of the debug text.
    internal static int s_Indent;

    public GUILayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
    {
        rect = new Rect(0f, 0f, 0f, 0f);
        m_Style = style != null ? style : GUIStyle.plainStyle;
        this.minWidth = minWidth;
        this.maxWidth = maxWidth;
        this.minHeight = minHeight;
        this.maxHeight = maxHeight;
    }

    // Never null: entries without a style of their own lay out as the plain style.
    public GUIStyle style
    {
        get { return m_Style; }
        set { AdoptStyle(value != null ? value : GUIStyle.plainStyle); }
    }

    public virtual RectOffset margin
    {
        get { return m_Style.margin; }
    }

    public virtual void MeasureWidth()
    {
    }

    public virtual void MeasureHeight()
    {
    }

    public virtual void PlaceHorizontally(float x, float width)
    {
        rect.x = x;
        rect.width = width;
    }

    public virtual void PlaceVertically(float y, float height)
    {
        rect.y = y;
        rect.height = height;
    }

    // A fixed size never stretches.
    public virtual void AdoptStyle(GUIStyle style)
    {
        stretchWidth = style.fixedWidth == 0f && style.stretchWidth ? 1 : 0;
        stretchHeight = style.fixedHeight == 0f && style.stretchHeight ? 1 : 0;
        m_Style = style;
    }

    // Later options win; a maximum below the minimum ends at the minimum.
    public virtual void ApplyLayoutOptions(GUILayoutOption[] options)
    {
        if (options == null)
            return;
        foreach (GUILayoutOption option in options)
        {
            switch (option.type)
            {
            case GUILayoutOption.Type.fixedWidth:
                minWidth = maxWidth = (float)option.value;
                stretchWidth = 0;
                break;
            case GUILayoutOption.Type.fixedHeight:
                minHeight = maxHeight = (float)option.value;
                stretchHeight = 0;
                break;
            case GUILayoutOption.Type.minWidth:
                minWidth = (float)option.value;
                if (maxWidth < minWidth)
                    maxWidth = minWidth;
                break;
            case GUILayoutOption.Type.maxWidth:
                maxWidth = (float)option.value;
                if (minWidth > maxWidth)
                    minWidth = maxWidth;
                stretchWidth = 0;
                break;
            case GUILayoutOption.Type.minHeight:
                minHeight = (float)option.value;
                if (maxHeight < minHeight)
                    maxHeight = minHeight;
                break;
            case GUILayoutOption.Type.maxHeight:
                maxHeight = (float)option.value;
                if (minHeight > maxHeight)
                    minHeight = maxHeight;
                stretchHeight = 0;
                break;
            case GUILayoutOption.Type.stretchWidth:
                stretchWidth = (int)option.value;
                break;
            case GUILayoutOption.Type.stretchHeight:
                stretchHeight = (int)option.value;
                break;
            }
        }
        if (maxWidth != 0f && maxWidth < minWidth)
            maxWidth = minWidth;
        if (maxHeight != 0f && maxHeight < minHeight)
            maxHeight = minHeight;
    }

    // The axis-neutral views the group's measuring and placing work through.
    internal float MinAlong(bool horizontal) { return horizontal ? minWidth : minHeight; }
    internal float MaxAlong(bool horizontal) { return horizontal ? maxWidth : maxHeight; }
    internal int StretchAlong(bool horizontal) { return horizontal ? stretchWidth : stretchHeight; }
    internal void MeasureOn(bool horizontal) { if (horizontal) MeasureWidth(); else MeasureHeight(); }
    internal void PlaceOn(bool horizontal, float start, float length) { if (horizontal) PlaceHorizontally(start, length); else PlaceVertically(start, length); }

    internal static float Near(RectOffset offset, bool horizontal) { return horizontal ? offset.left : offset.top; }
    internal static float Far(RectOffset offset, bool horizontal) { return horizontal ? offset.right : offset.bottom; }

    static string Number(float value)
    {
        return value.ToString("0.##", CultureInfo.InvariantCulture);
    }

    // One indented line: style, kind, edges, limits and the stretching axes.
    public override string ToString()
    {
        StringBuilder line = new StringBuilder();
        line.Append(' ', s_Indent);
        line.Append(m_Style != null && m_Style.name != null ? m_Style.name : GUITexts.LayoutNoStyle);
        line.Append(' ').Append(GetType().Name);
        line.Append(" (").Append(Number(rect.left)).Append(", ").Append(Number(rect.right)).Append(", ").Append(Number(rect.top))
            .Append(", ").Append(Number(rect.bottom)).Append(')');
        line.Append(" width ").Append(Number(minWidth)).Append('-').Append(Number(maxWidth));
        line.Append(" height ").Append(Number(minHeight)).Append('-').Append(Number(maxHeight));
        if (stretchWidth != 0)
            line.Append(GUITexts.LayoutStretchesWidth);
        if (stretchHeight != 0)
            line.Append(GUITexts.LayoutStretchesHeight);
        return line.ToString();
    }
}

// An entry that arranges others in a column (vertical) or a row.
public class GUILayoutGroup : GUILayoutItem
{
    internal ArrayList items = new ArrayList();
    internal RectOffset ownMargin = new RectOffset();
    internal bool vertical = true;
    // Children are placed from 0 instead of from the group's position.
    internal bool resetsCoordinates;
    internal float childSpacing;
    internal bool spareFlag = true;
    internal bool forWindow;
    internal int windowID = -1;
    internal int itemCursor;
    internal int stretchingChildrenX = 100, stretchingChildrenY = 100;
    internal bool heightOptionSet, widthOptionSet;
    internal float childrenMinWidth = 100f, childrenMaxWidth = 100f, childrenMinHeight = 100f, childrenMaxHeight = 100f;

    public GUILayoutGroup() : base(0f, 0f, 0f, 0f, GUIStyle.plainStyle)
    {
    }

    public override RectOffset margin
    {
        get { return ownMargin; }
    }

    public override void AdoptStyle(GUIStyle style)
    {
        base.AdoptStyle(style);
        RectOffset m = style.margin;
        ownMargin.left = m.left;
        ownMargin.right = m.right;
        ownMargin.top = m.top;
        ownMargin.bottom = m.bottom;
    }

    public override void ApplyLayoutOptions(GUILayoutOption[] options)
    {
        if (options == null)
            return;
        base.ApplyLayoutOptions(options);
        foreach (GUILayoutOption option in options)
        {
            switch (option.type)
            {
            case GUILayoutOption.Type.fixedWidth:
            case GUILayoutOption.Type.minWidth:
            case GUILayoutOption.Type.maxWidth:
                widthOptionSet = true;
                break;
            case GUILayoutOption.Type.fixedHeight:
            case GUILayoutOption.Type.minHeight:
            case GUILayoutOption.Type.maxHeight:
                heightOptionSet = true;
                break;
            case GUILayoutOption.Type.spacing:
                childSpacing = (float)option.value;
                break;
            }
        }
    }

    public void ResetItemCursor()
    {
        itemCursor = 0;
    }

    public override void MeasureWidth()
    {
        MeasureAlong(true);
    }

    public override void MeasureHeight()
    {
        MeasureAlong(false);
    }

    static bool IsSpace(GUILayoutItem item)
    {
        return item.style == GUILayoutUtility.s_SpacerStyle;
    }

    // Along the group's own direction the children add up, with the spacing and the larger of two
    // neighbouring margins between them; across it the widest child counts.
    void MeasureAlong(bool horizontal)
    {
        GUIStyle own = style;
        RectOffset padding = own.padding;
        if (items.Count == 0)
        {
            // The limits the caller's options gave stay: a window fixed to its rectangle keeps it.
            if (!(horizontal ? widthOptionSet : heightOptionSet))
            {
                float empty = Near(padding, horizontal) + Far(padding, horizontal);
                SetLimits(horizontal, empty, empty);
            }
            return;
        }
        float childrenMin = 0f, childrenMax = 0f;
        int stretching = 0;
        float near = 0f, far = 0f;
        if (vertical == horizontal)
        {
            // Across: the widest child with its margins; the outer margins the children share.
            bool first = true;
            foreach (GUILayoutItem item in items)
            {
                item.MeasureOn(horizontal);
                RectOffset m = item.margin;
                if (!IsSpace(item))
                {
                    if (first)
                    {
                        near = Near(m, horizontal);
                        far = Far(m, horizontal);
                        first = false;
                    }
                    else
                    {
                        near = Mathf.Min(near, Near(m, horizontal));
                        far = Mathf.Min(far, Far(m, horizontal));
                    }
                    float margins = Near(m, horizontal) + Far(m, horizontal);
                    childrenMin = Mathf.Max(childrenMin, item.MinAlong(horizontal) + margins);
                    childrenMax = Mathf.Max(childrenMax, item.MaxAlong(horizontal) + margins);
                }
                stretching += item.StretchAlong(horizontal);
            }
            childrenMin -= near + far;
            childrenMax -= near + far;
        }
        else
        {
            bool firstNonSpace = true;
            float previousFar = 0f;
            foreach (GUILayoutItem item in items)
            {
                item.MeasureOn(horizontal);
                RectOffset m = item.margin;
                if (IsSpace(item))
                {
                    childrenMin += item.MinAlong(horizontal);
                    childrenMax += item.MaxAlong(horizontal);
                }
                else
                {
                    float gap = firstNonSpace ? 0f : Mathf.Max(previousFar, Near(m, horizontal));
                    childrenMin += item.MinAlong(horizontal) + childSpacing + gap;
                    childrenMax += item.MaxAlong(horizontal) + childSpacing + gap;
                    previousFar = Far(m, horizontal);
                    firstNonSpace = false;
                }
                stretching += item.StretchAlong(horizontal);
            }
            childrenMin -= childSpacing;
            childrenMax -= childSpacing;
            near = Near(((GUILayoutItem)items[0]).margin, horizontal);
            far = previousFar;
        }
        if (horizontal)
        {
            childrenMinWidth = childrenMin;
            childrenMaxWidth = childrenMax;
            stretchingChildrenX = stretching;
        }
        else
        {
            childrenMinHeight = childrenMin;
            childrenMaxHeight = childrenMax;
            stretchingChildrenY = stretching;
        }

        // A styled or sized group keeps its children inside its padding; a plain one passes their
        // outer margins on as its own.
        float before, after;
        if (own != GUIStyle.plainStyle || (horizontal ? widthOptionSet : heightOptionSet))
        {
            before = Mathf.Max(Near(padding, horizontal), near);
            after = Mathf.Max(Far(padding, horizontal), far);
        }
        else
        {
            if (horizontal)
            {
                ownMargin.left = (int)near;
                ownMargin.right = (int)far;
            }
            else
            {
                ownMargin.top = (int)near;
                ownMargin.bottom = (int)far;
            }
            before = after = 0f;
        }

        float min = Mathf.Max(MinAlong(horizontal), childrenMin + before + after);
        float max = MaxAlong(horizontal);
        int stretch = StretchAlong(horizontal);
        bool styleStretches = horizontal ? own.stretchWidth : own.stretchHeight;
        if (max == 0f)
        {
            stretch += stretching + (styleStretches ? 1 : 0);
            max = childrenMax + before + after;
        }
        else
        {
            stretch = 0;
        }
        max = Mathf.Max(max, min);
        float fixedSize = horizontal ? own.fixedWidth : own.fixedHeight;
        if (fixedSize != 0f)
        {
            min = max = fixedSize;
            stretch = 0;
        }
        SetLimits(horizontal, min, max);
        if (horizontal)
            stretchWidth = stretch;
        else
            stretchHeight = stretch;
    }

    void SetLimits(bool horizontal, float min, float max)
    {
        if (horizontal)
        {
            minWidth = min;
            maxWidth = max;
        }
        else
        {
            minHeight = min;
            maxHeight = max;
        }
    }

    public override void PlaceHorizontally(float x, float width)
    {
        base.PlaceHorizontally(x, width);
        PlaceAlong(true, x, width);
    }

    public override void PlaceVertically(float y, float height)
    {
        base.PlaceVertically(y, height);
        if (items.Count == 0)
            return;
        PlaceAlong(false, y, height);
    }

    // Along the group's direction the room is shared out between the children's limits and then to
    // those that stretch; across it each child gets the group's extent inside the margins.
    void PlaceAlong(bool horizontal, float start, float length)
    {
        if (resetsCoordinates)
            start = 0f;
        GUIStyle own = style;
        RectOffset padding = own.padding;
        if (vertical == horizontal)
        {
            if (own != GUIStyle.plainStyle)
            {
                foreach (GUILayoutItem item in items)
                {
                    RectOffset m = item.margin;
                    float before = Mathf.Max(Near(m, horizontal), Near(padding, horizontal));
                    float after = Mathf.Max(Far(m, horizontal), Far(padding, horizontal));
                    item.PlaceOn(horizontal, start + before, Across(item, horizontal, length - before - after));
                }
            }
            else
            {
                RectOffset g = ownMargin;
                float origin = start - Near(g, horizontal);
                float available = length + Near(g, horizontal) + Far(g, horizontal);
                foreach (GUILayoutItem item in items)
                {
                    RectOffset m = item.margin;
                    item.PlaceOn(horizontal, origin + Near(m, horizontal),
                               Across(item, horizontal, available - Near(m, horizontal) - Far(m, horizontal)));
                }
            }
            return;
        }

        float padBefore = Near(padding, horizontal), padAfter = Far(padding, horizontal);
        if (items.Count > 0)
        {
            padBefore = Mathf.Max(padBefore, Near(((GUILayoutItem)items[0]).margin, horizontal));
            padAfter = Mathf.Max(padAfter, Far(((GUILayoutItem)items[items.Count - 1]).margin, horizontal));
        }
        start += padBefore;
        length -= padBefore + padAfter;
        float childrenMin = horizontal ? childrenMinWidth : childrenMinHeight;
        float childrenMax = horizontal ? childrenMaxWidth : childrenMaxHeight;
        int stretching = horizontal ? stretchingChildrenX : stretchingChildrenY;
        float room = length - childSpacing * (items.Count - 1);
        float t = 0f;
        if (childrenMin != childrenMax)
            t = Mathf.Clamp((room - childrenMin) / (childrenMax - childrenMin), 0f, 1f);
        float extra = 0f;
        if (room > childrenMax && stretching > 0)
            extra = (room - childrenMax) / stretching;
        bool firstNonSpace = true;
        float previousFar = 0f;
        float position = start;
        foreach (GUILayoutItem item in items)
        {
            float size = Mathf.Lerp(item.MinAlong(horizontal), item.MaxAlong(horizontal), t) + item.StretchAlong(horizontal) * extra;
            if (!IsSpace(item))
            {
                RectOffset m = item.margin;
                if (!firstNonSpace)
                    position += Mathf.Max(previousFar, Near(m, horizontal));
                previousFar = Far(m, horizontal);
                firstNonSpace = false;
            }
            item.PlaceOn(horizontal, Mathf.Round(position), Mathf.Round(size));
            position += size + childSpacing;
        }
    }

    // Across the group a child fills its room when it stretches, else keeps within its limits.
    static float Across(GUILayoutItem item, bool horizontal, float room)
    {
        if (item.StretchAlong(horizontal) != 0)
            return room;
        return Mathf.Clamp(room, item.MinAlong(horizontal), item.MaxAlong(horizontal));
    }

    // The group's own line, then its entries', indented further.
    public override string ToString()
    {
        StringBuilder text = new StringBuilder(base.ToString());
        s_Indent += 4;
        try
        {
            foreach (GUILayoutItem item in items)
                text.Append('\n').Append(item.ToString());
        }
        finally
        {
            s_Indent -= 4;
        }
        return text.ToString();
    }
}
}
