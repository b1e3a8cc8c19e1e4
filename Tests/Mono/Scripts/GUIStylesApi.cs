using System;
using System.Globalization;
using System.Reflection;
using HalvoEngine;

// Scripts using managed styles and skins as controls and stored skins do.
public static class GUIStylesApi
{
    public static GUIStyle NewStyle()
    {
        return new GUIStyle();
    }

    // Styles nothing refers to once this returns.
    public static void DropStyles(int count)
    {
        for (int i = 0; i < count; ++i)
            new GUIStyle();
    }

    public static void CollectGarbage()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }

    // Only holds the style, so that the collector leaves it.
    internal static GUIStyle s_Kept;

    public static void KeepStyle()
    {
        s_Kept = new GUIStyle();
    }

    public static string Defaults(GUIStyle s)
    {
        GUIStyleState[] states = {s.normal, s.hover, s.active, s.focused, s.onNormal, s.onHover, s.onActive, s.onFocused};
        bool black = true;
        foreach (GUIStyleState state in states)
            black = black && state.textColor.r == 0 && state.textColor.g == 0 && state.textColor.b == 0 && state.textColor.a == 1 &&
                state.background == null;
        return s.stretchWidth + "|" + s.stretchHeight + "|" + (int)s.clipping + "|" + black + "|" + s.border.left + s.padding.top +
            s.margin.right + s.overflow.bottom + "|" + (s.name == null);
    }

    public static void Apply(GUIStyle s)
    {
        s.ApplySettings();
    }

    // 0 the hover background, 1 the border's left, 2 stretch height, 3 a state no style owns.
    public static void Change(GUIStyle s, int what, Texture2D texture)
    {
        switch (what)
        {
        case 0: s.hover.background = texture; break;
        case 1: s.border.left = 7; break;
        case 2: s.stretchHeight = true; break;
        default:
            GUIStyleState free = new GUIStyleState();
            free.background = texture;
            free.textColor = new Color(1, 0, 0, 1);
            RectOffset offset = new RectOffset();
            offset.left = 3;
            break;
        }
    }

    static readonly MethodInfo s_Flags = typeof(GUIStyle).GetMethod("ControlFlags", BindingFlags.Instance | BindingFlags.NonPublic);

    // "hover active focus mouseUsed" for a control inside a pass whose mouse is at (x, y).
    public static string Flags(float x, float y, int controlID, int active, int focused, bool clipEnabled, bool guiEnabled)
    {
        Event evt = new Event();
        evt.type = EventType.Layout;
        typeof(Event).GetField("m_MousePosition", BindingFlags.Instance | BindingFlags.NonPublic).SetValue(evt, new Vector2(x, y));
        GUIUtility.BeginGUI(evt, 0, 4545, false);
        GUIUtility.activeControl = active;
        GUIUtility.keyboardFocusControl = focused;
        GUIUtility.mouseUsed = false;
        GUIClip.enabled = clipEnabled;
        GUI.enabled = guiEnabled;
        object[] arguments = {new Rect(10, 10, 100, 40), controlID, false, false, false};
        s_Flags.Invoke(GUISkin.errorStyle, arguments);
        bool used = GUIUtility.mouseUsed;
        GUIClip.enabled = true;
        GUI.enabled = true;
        GUIUtility.activeControl = 0;
        GUIUtility.keyboardFocusControl = 0;
        GUIUtility.EndGUI(false, false);
        return ((bool)arguments[2] ? "H" : "-") + ((bool)arguments[3] ? "A" : "-") + ((bool)arguments[4] ? "F" : "-") + (used ? "U" : "-");
    }

    public static bool CursorShown(float period, float sinceClick)
    {
        MethodInfo shown = typeof(GUIStyle).GetMethod("CursorShown", BindingFlags.Static | BindingFlags.NonPublic);
        return (bool)shown.Invoke(null, new object[] {period, 100f + sinceClick, 100f});
    }

    // ---- skins ----

    static void SetField(object target, string name, object value)
    {
        target.GetType().GetField(name, BindingFlags.Instance | BindingFlags.NonPublic).SetValue(target, value);
    }

    // Fills a skin as stored data fills it: every slot a style of its own, custom styles given
    // after the empty element a new skin has.
    public static void FillSkin(GUISkin skin, string customNames)
    {
        foreach (FieldInfo field in typeof(GUISkin).GetFields(BindingFlags.Instance | BindingFlags.NonPublic))
        {
            if (field.FieldType == typeof(GUIStyle))
                field.SetValue(skin, new GUIStyle());
        }
        string[] names = customNames.Length > 0 ? customNames.Split(',') : new string[0];
        GUIStyle[] custom = new GUIStyle[names.Length + 1];
        for (int i = 0; i < names.Length; ++i)
        {
            custom[i + 1] = new GUIStyle();
            custom[i + 1].name = names[i];
        }
        SetField(skin, "m_CustomStyles", custom);
    }

    // One style in the window and the text field slots: the name it ends with tells which slot the
    // cache took last.
    public static string SharedWindowAndTextField(GUISkin skin)
    {
        GUIStyle shared = new GUIStyle();
        SetField(skin, "m_Window", shared);
        SetField(skin, "m_TextField", shared);
        skin.LookupStyle("box");
        return shared.name;
    }

    // The slot each lookup name finds, by its property, and the styles' names afterwards.
    public static string SlotNames(GUISkin skin)
    {
        string answer = "";
        skin.LookupStyle("box");
        foreach (PropertyInfo property in typeof(GUISkin).GetProperties(BindingFlags.Instance | BindingFlags.Public))
        {
            if (property.PropertyType != typeof(GUIStyle))
                continue;
            GUIStyle style = (GUIStyle)property.GetValue(skin, null);
            answer += (answer.Length > 0 ? "," : "") + style.name + (skin.LookupStyle(style.name) == style ? "" : "!");
        }
        return answer;
    }

    // Which custom style (index in the stored array) a name finds, -1 for none.
    public static int Find(GUISkin skin, string name)
    {
        GUIStyle found = skin.LookupStyle(name);
        GUIStyle[] custom = skin.customStyles;
        for (int i = 0; i < custom.Length; ++i)
            if (custom[i] != null && custom[i] == found)
                return i;
        return found == null ? -1 : 100;
    }

    public static int AddLater(GUISkin skin, string name)
    {
        skin.LookupStyle("button");
        GUIStyle later = new GUIStyle();
        later.name = name;
        skin.customStyles[0] = later;
        return skin.LookupStyle(name) == null ? 0 : 1;
    }

    public static string ErrorStyle(GUISkin skin, string name)
    {
        GUIStyle style = skin.StyleOrError(name);
        return (style == GUISkin.errorStyle) + "|" + style.normal.textColor + "|" + style.stretchHeight;
    }

    public static string Lookup(GUISkin skin, string name)
    {
        GUIStyle style = skin.LookupStyle(name);
        return style == null ? "null" : style.name;
    }
}
