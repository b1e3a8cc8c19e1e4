using System;

namespace HalvoEngine
{
// The two pushes groups, scroll views and windows make: for the current event, with no render
// offset.
public partial class GUIClip
{
    public static void Push(Rect screenRect)
    {
        Push(screenRect, Vector2.zero);
    }

    public static void Push(Rect screenRect, Vector2 scrollOffset)
    {
        Event evt = Event.current;
        Push(evt, evt.type, screenRect, scrollOffset, Vector2.zero, false);
    }
}

// Groups and scroll views: everything drawn between the begin and the end call is placed in, and
// cut to, a rectangle; a scroll view shows part of a larger content rectangle.
public partial class GUI
{
    // Kept per scroll view across passes.
    internal sealed class ScrollAreaState
    {
        public Rect area;
        public Rect visibleArea;
        public Vector2 scrollOffset;
        // The next pass takes scrollOffset from here instead of from its caller.
        public bool applyPending;
        public bool revealPending;
        // In absolute coordinates: the union of the rectangles asked to be shown.
        public Rect revealRect;
    }

    // How far one step of the wheel scrolls.
    const float kWheelScrollStep = 20f;

    static void PopClip()
    {
        Event evt = Event.current;
        GUIClip.Pop(evt, evt.type);
    }

    public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.emptyContent, GUIStyle.none); }
    public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.Temp(text), GUIStyle.none); }
    public static void BeginGroup(Rect position, Texture image) { BeginGroup(position, GUIContent.Temp(image), GUIStyle.none); }
    public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, GUIStyle.none); }
    public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.emptyContent, style); }
    public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.Temp(text), style); }
    public static void BeginGroup(Rect position, Texture image, GUIStyle style) { BeginGroup(position, GUIContent.Temp(image), style); }

    // A group that shows nothing neither draws nor claims the pointer.
    public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.RequireGUIPass();
        int id = GUIUtility.NextControlID(s_GroupHint, FocusType.Passive);
        if (content != GUIContent.emptyContent || style != GUIStyle.none)
        {
            Event evt = Event.current;
            if (evt.type == EventType.Repaint)
                style.Draw(position, content, id);
            if (position.Contains(evt.mousePosition))
                GUIUtility.mouseUsed = true;
        }
        GUIClip.Push(position);
    }

    public static void EndGroup()
    {
        GUIUtility.RequireGUIPass();
        PopClip();
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
    {
        return BeginScrollView(position, scrollPosition, viewRect, false, false, SkinStyle(s => s.horizontalScrollbar),
                               SkinStyle(s => s.verticalScrollbar), SkinStyle(s => s.scrollView));
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                          bool alwaysShowVertical)
    {
        return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                               SkinStyle(s => s.horizontalScrollbar), SkinStyle(s => s.verticalScrollbar),
                               SkinStyle(s => s.scrollView));
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar,
                                          GUIStyle verticalScrollbar)
    {
        return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar,
                               SkinStyle(s => s.scrollView));
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                          bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
    {
        return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                               verticalScrollbar, null);
    }

    // Returns the scroll position, which a wheel turn or a reveal request of the last pass
    // replaces. Scrollbars show when asked for or when the content overflows the view.
    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                          bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                          GUIStyle background)
    {
        GUIUtility.RequireGUIPass();
        GUIStyle hStyle = horizontalScrollbar, vStyle = verticalScrollbar;
        int id = GUIUtility.NextControlID(s_ScrollViewHint, FocusType.Passive);
        ScrollAreaState state = (ScrollAreaState)GUIUtility.StateObjectFor(typeof(ScrollAreaState), id);
        if (state.applyPending)
        {
            scrollPosition = state.scrollOffset;
            state.applyPending = false;
        }
        state.area = position;
        state.scrollOffset = scrollPosition;
        state.visibleArea = viewRect;
        state.visibleArea.width = position.width - vStyle.fixedWidth + vStyle.margin.left;
        state.visibleArea.height = position.height - hStyle.fixedHeight + hStyle.margin.top;
        s_OpenScrollViews.Push(state);

        Rect clip = new Rect(position);
        Event evt = Event.current;
        EventType type = evt.type;
        if (type == EventType.Layout)
        {
            // The scrollbars' identifiers are taken whether they show or not, so that the controls
            // after the view keep theirs from one event to the next.
            ReserveScrollbarIDs();
            ReserveScrollbarIDs();
        }
        else if (type != EventType.Used)
        {
            bool needH = alwaysShowHorizontal, needV = alwaysShowVertical;
            if (needH || viewRect.width > clip.width)
            {
                clip.height -= hStyle.fixedHeight + hStyle.margin.top;
                needH = true;
            }
            if (needV || viewRect.height > clip.height)
            {
                clip.width -= vStyle.fixedWidth + vStyle.margin.left;
                needV = true;
                // The vertical bar's room may make the content too wide after all.
                if (!needH && viewRect.width > clip.width)
                {
                    clip.height -= hStyle.fixedHeight + hStyle.margin.top;
                    needH = true;
                }
            }
            if (type == EventType.Repaint && background != GUIStyle.none && background != null)
                background.Draw(position, position.Contains(evt.mousePosition), false, needH && needV, false);
            if (needH)
                scrollPosition.x = HorizontalScrollbar(new Rect(position.x, position.bottom - hStyle.fixedHeight, clip.width, hStyle.fixedHeight),
                                                       scrollPosition.x, clip.width, 0f, viewRect.width, hStyle);
            else
                ReserveScrollbarIDs();
            if (needV)
                scrollPosition.y = VerticalScrollbar(new Rect(clip.right + vStyle.margin.left, clip.y, vStyle.fixedWidth, clip.height),
                                                     scrollPosition.y, clip.height, 0f, viewRect.height, vStyle);
            else
                ReserveScrollbarIDs();
        }
        // Whole pixels, so that the content does not shimmer between scroll positions.
        GUIClip.Push(clip, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x), Mathf.Round(-scrollPosition.y - viewRect.y)));
        return scrollPosition;
    }

    // The identifiers one scrollbar takes: its slider and its two arrow buttons.
    static void ReserveScrollbarIDs()
    {
        GUIUtility.NextControlID(s_SliderHint, FocusType.Passive);
        GUIUtility.NextControlID(s_RepeatButtonHint, FocusType.Passive);
        GUIUtility.NextControlID(s_RepeatButtonHint, FocusType.Passive);
    }

    // Ends the innermost open view, scrolling it just far enough to show what was asked for in it
    // (its top left corner when it does not fit) from the next pass on.
    public static void EndScrollView()
    {
        ScrollAreaState state = (ScrollAreaState)s_OpenScrollViews.Peek();
        if (state.revealPending)
        {
            Rect v = state.visibleArea;
            v.x += state.scrollOffset.x;
            v.y += state.scrollOffset.y;
            Vector2 br = GUIClip.Clip(new Vector2(state.revealRect.right, state.revealRect.bottom));
            Vector2 tl = GUIClip.Clip(new Vector2(state.revealRect.left, state.revealRect.top));
            if (br.x > v.right)
                state.scrollOffset.x += br.x - v.right;
            if (tl.x < v.left)
                state.scrollOffset.x -= v.left - tl.x;
            if (br.y > v.bottom)
                state.scrollOffset.y += br.y - v.bottom;
            if (tl.y < v.top)
                state.scrollOffset.y -= v.top - tl.y;
            state.applyPending = true;
            state.revealPending = false;
        }
        GUIUtility.RequireGUIPass();
        PopClip();
        s_OpenScrollViews.Pop();
        Event evt = Event.current;
        if (evt.type == EventType.ScrollWheel && state.area.Contains(evt.mousePosition))
        {
            state.scrollOffset = state.scrollOffset + evt.delta * kWheelScrollStep;
            state.applyPending = true;
            evt.Use();
        }
    }

    // Asks the innermost open scroll view to show position (in the view's content coordinates).
    public static void ScrollTo(Rect position)
    {
        ScrollAreaState state = (ScrollAreaState)s_OpenScrollViews.Peek();
        Vector2 a = GUIClip.Unclip(new Vector2(position.left, position.top));
        Vector2 b = GUIClip.Unclip(new Vector2(position.right, position.bottom));
        if (!state.revealPending)
        {
            state.revealPending = true;
            state.revealRect = new Rect(a.x, a.y, 0f, 0f);
            state.revealRect.right = b.x;
            state.revealRect.bottom = b.y;
            return;
        }
        // Every rectangle asked for in one pass counts, wherever it lies.
        float right = Mathf.Max(b.x, state.revealRect.right);
        float bottom = Mathf.Max(b.y, state.revealRect.bottom);
        state.revealRect.x = Mathf.Min(a.x, state.revealRect.x);
        state.revealRect.y = Mathf.Min(a.y, state.revealRect.y);
        state.revealRect.right = right;
        state.revealRect.bottom = bottom;
    }
}
}
