using System;
using System.Collections;

namespace HalvoEngine
{
// One entry of the automatic layout: its measured limits and the rectangle it is given.
public class GUILayoutItem
{
    internal float minWidth, maxWidth, minHeight, maxHeight;
    internal Rect rect = new Rect(0f, 0f, 0f, 0f);
    internal int stretchWidth, stretchHeight;

    public GUILayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight)
    {
        this.minWidth = minWidth;
        this.maxWidth = maxWidth;
        this.minHeight = minHeight;
        this.maxHeight = maxHeight;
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
}

// An entry that arranges others in a column or a row. Nothing adds entries to a group yet, so a
// group measures and places as an empty one.
public class GUILayoutGroup : GUILayoutItem
{
    internal ArrayList items = new ArrayList();
    internal bool isVertical = true;
    internal bool forWindow;
    internal int windowID = -1;
    internal int itemCursor;

    public GUILayoutGroup() : base(0f, 0f, 0f, 0f)
    {
    }

    // A group without entries and without padding has no size.
    public override void MeasureWidth()
    {
        minWidth = maxWidth = 0f;
    }

    public override void MeasureHeight()
    {
        minHeight = maxHeight = 0f;
    }

    public void ResetItemCursor()
    {
        itemCursor = 0;
    }
}

// The layout trees of every owner, kept from the layout event to the events after it.
public partial class GUILayoutUtility
{
    internal sealed class LayoutCache
    {
        internal GUILayoutGroup rootGroup = new GUILayoutGroup();
        internal Stack groupStack = new Stack();
        internal GUILayoutGroup windowGroups = new GUILayoutGroup();

        internal LayoutCache()
        {
            groupStack.Push(rootGroup);
        }
    }

    static Hashtable s_ScriptCaches = new Hashtable();
    static Hashtable s_WindowCaches = new Hashtable();
    static GUILayoutGroup s_TopLevel;
    static Stack s_GroupStack;
    static GUILayoutGroup s_WindowGroups;

    internal static LayoutCache SelectLayoutCache(int ownerID, bool isWindow)
    {
        Hashtable caches = isWindow ? s_WindowCaches : s_ScriptCaches;
        LayoutCache cache = (LayoutCache)caches[ownerID];
        if (cache == null)
        {
            cache = new LayoutCache();
            caches[ownerID] = cache;
        }
        s_TopLevel = cache.rootGroup;
        s_GroupStack = cache.groupStack;
        s_WindowGroups = cache.windowGroups;
        return cache;
    }

    // A layout event starts the owner's trees afresh; the events after it reuse them.
    internal static void BeginLayout(int instanceID)
    {
        LayoutCache cache = SelectLayoutCache(instanceID, false);
        if (Event.current.type == EventType.Layout)
        {
            cache.rootGroup = new GUILayoutGroup();
            cache.groupStack.Clear();
            cache.groupStack.Push(cache.rootGroup);
            cache.windowGroups = new GUILayoutGroup();
        }
        s_TopLevel = cache.rootGroup;
        s_GroupStack = cache.groupStack;
        s_WindowGroups = cache.windowGroups;
    }

    internal static void RunLayout()
    {
        if (s_TopLevel.windowID == -1)
        {
            s_TopLevel.MeasureWidth();
            s_TopLevel.PlaceHorizontally(0f, Mathf.Min(Screen.width, s_TopLevel.maxWidth));
            s_TopLevel.MeasureHeight();
            s_TopLevel.PlaceVertically(0f, Mathf.Min(Screen.height, s_TopLevel.maxHeight));
        }
        else
        {
            LayoutOneGroup(s_TopLevel);
        }
        LayoutWindowGroups(s_WindowGroups);
    }

    internal static void LayoutWindowGroups(GUILayoutGroup windows)
    {
        foreach (object entry in windows.items)
            LayoutOneGroup((GUILayoutGroup)entry);
        windows.ResetItemCursor();
    }

    internal static void LayoutOneGroup(GUILayoutGroup group)
    {
        float minWidth = group.minWidth, maxWidth = group.maxWidth;
        group.MeasureWidth();
        group.PlaceHorizontally(group.rect.x, Mathf.Clamp(group.maxWidth, minWidth, maxWidth));
        float minHeight = group.minHeight, maxHeight = group.maxHeight;
        group.MeasureHeight();
        group.PlaceVertically(group.rect.y, Mathf.Clamp(group.maxHeight, minHeight, maxHeight));
    }
}
}
