using System;
using System.Collections;

namespace HalvoEngine
{
// The layout trees of every owner (a script or a window), built in the layout event and reused by
// the events after it, and the pass that measures and places them.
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
    internal static int s_CurrentOwnerID = -1;
    internal static GUILayoutGroup s_TopLevel;
    internal static Stack s_GroupStack;
    internal static GUILayoutGroup s_WindowGroups;
    internal static Rect s_DummyRect = new Rect(0f, 0f, 1f, 1f);
    // Entries that carry it are spaces.
    internal static GUIStyle s_SpacerStyle = new GUIStyle();

    public static GUIStyle spacerStyle
    {
        get
        {
            s_SpacerStyle.stretchWidth = false;
            return s_SpacerStyle;
        }
    }

    static void MakeCurrent(LayoutCache cache)
    {
        s_TopLevel = cache.rootGroup;
        s_GroupStack = cache.groupStack;
        s_WindowGroups = cache.windowGroups;
    }

    // Scripts and windows have caches of their own, so a window and a script of one ID never share.
    internal static LayoutCache SelectLayoutCache(int ownerID, bool isWindow)
    {
        s_CurrentOwnerID = ownerID;
        Hashtable caches = isWindow ? s_WindowCaches : s_ScriptCaches;
        LayoutCache cache = (LayoutCache)caches[ownerID];
        if (cache == null)
        {
            cache = new LayoutCache();
            caches[ownerID] = cache;
        }
        MakeCurrent(cache);
        return cache;
    }

    static void Restart(LayoutCache cache, GUILayoutGroup top)
    {
        cache.rootGroup = top;
        cache.groupStack.Clear();
        cache.groupStack.Push(top);
        cache.windowGroups = new GUILayoutGroup();
    }

    // A layout event starts the owner's trees afresh; the events after it reuse them.
    internal static void BeginLayout(int instanceID)
    {
        LayoutCache cache = SelectLayoutCache(instanceID, false);
        if (Event.current.type == EventType.Layout)
            Restart(cache, new GUILayoutGroup());
        MakeCurrent(cache);
    }

    // A window's top level lays out the window: its frame style, and its size when the options fix it.
    internal static void BeginWindowLayout(int windowID, GUIStyle style, GUILayoutOption[] options)
    {
        LayoutCache cache = SelectLayoutCache(windowID, true);
        if (Event.current.type == EventType.Layout)
        {
            GUILayoutGroup top = new GUILayoutGroup();
            top.style = style;
            top.windowID = windowID;
            top.forWindow = true;
            if (options != null)
                top.ApplyLayoutOptions(options);
            Restart(cache, top);
        }
        MakeCurrent(cache);
    }

    // A script's top level takes the screen from its top left corner, at most; a window's its own
    // rectangle.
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

    // A window whose laid-out rectangle differs from its own takes it, and keeps it at its next
    // declaration.
    internal static void LayoutOneGroup(GUILayoutGroup group)
    {
        if (!group.forWindow)
        {
            float minWidth = group.minWidth, maxWidth = group.maxWidth;
            group.MeasureWidth();
            group.PlaceHorizontally(group.rect.x, Mathf.Clamp(group.maxWidth, minWidth, maxWidth));
            float minHeight = group.minHeight, maxHeight = group.maxHeight;
            group.MeasureHeight();
            group.PlaceVertically(group.rect.y, Mathf.Clamp(group.maxHeight, minHeight, maxHeight));
            return;
        }
        GUI._Window win = GUI.FindWindow(group.windowID);
        if (win == null)
            return;
        group.MeasureWidth();
        group.PlaceHorizontally(win.rect.x, Mathf.Clamp(win.rect.width, group.minWidth, group.maxWidth));
        group.MeasureHeight();
        group.PlaceVertically(win.rect.y, Mathf.Clamp(win.rect.height, group.minHeight, group.maxHeight));
        if (group.rect != win.rect)
        {
            win.rect = group.rect;
            win.moved = true;
        }
    }
}
}
