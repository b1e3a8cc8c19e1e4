using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Text;
using HalvoEngine;

// Script-side halves of the tests of sliders, scrollbars, groups, scroll views, the automatic
// layout and windows: each runs passes as a script's OnGUI would and answers in a short text.
public static class GUIContainerScripts
{
    const BindingFlags kFields = BindingFlags.Instance | BindingFlags.NonPublic;
    static GUISkin s_Skin;

    internal static string F(float value)
    {
        return value.ToString("0.###", CultureInfo.InvariantCulture);
    }

    internal static string R(Rect r)
    {
        return F(r.x) + "," + F(r.y) + "," + F(r.width) + "," + F(r.height);
    }

    internal static Event At(int type, float x, float y)
    {
        Event evt = new Event();
        evt.type = (EventType)type;
        typeof(Event).GetField("m_MousePosition", kFields).SetValue(evt, new Vector2(x, y));
        return evt;
    }

    internal static Event Wheel(float x, float y, float dx, float dy)
    {
        Event evt = At(6, x, y);
        typeof(Event).GetField("m_Delta", kFields).SetValue(evt, new Vector2(dx, dy));
        return evt;
    }

    // "type x y" steps, ';'-separated; "6 x y dx dy" is a wheel step.
    internal static Event[] Events(string steps)
    {
        string[] parts = steps.Split(';');
        Event[] events = new Event[parts.Length];
        for (int i = 0; i < parts.Length; ++i)
        {
            string[] words = parts[i].Trim().Split(' ');
            float[] n = new float[words.Length];
            for (int w = 0; w < words.Length; ++w)
                n[w] = float.Parse(words[w], CultureInfo.InvariantCulture);
            events[i] = words.Length > 3 ? Wheel(n[1], n[2], n[3], n[4]) : At((int)n[0], n[1], n[2]);
        }
        return events;
    }

    internal static GUIStyle Style(float fixedWidth, float fixedHeight)
    {
        GUIStyle style = new GUIStyle();
        typeof(GUIStyle).GetField("m_FixedWidth", kFields).SetValue(style, fixedWidth);
        typeof(GUIStyle).GetField("m_FixedHeight", kFields).SetValue(style, fixedHeight);
        style.ApplySettings();
        return style;
    }

    internal static Vector2 FixedSize(GUIStyle style)
    {
        return new Vector2(style.fixedWidth, style.fixedHeight);
    }

    internal static void SetFixedSize(GUIStyle style, Vector2 size)
    {
        typeof(GUIStyle).GetField("m_FixedWidth", kFields).SetValue(style, size.x);
        typeof(GUIStyle).GetField("m_FixedHeight", kFields).SetValue(style, size.y);
        style.ApplySettings();
    }

    internal static GUIStyle Named(string name, float fixedWidth, float fixedHeight)
    {
        GUIStyle style = Style(fixedWidth, fixedHeight);
        style.name = name;
        return style;
    }

    // The skin of these tests' passes: 12-pixel scrollbars with 12-pixel arrows, a vertical slider
    // thumb 12 high, a window frame with 8-pixel sides and a 20-pixel title; and the parts of a
    // scrollbar whose track is named "MyBar", with 20-pixel arrows.
    public static void UseSkin(GUISkin skin)
    {
        Hashtable sizes = new Hashtable();
        sizes["m_HorizontalScrollbar"] = new Vector2(0f, 12f);
        sizes["m_HorizontalScrollbarLeftButton"] = new Vector2(12f, 0f);
        sizes["m_HorizontalScrollbarRightButton"] = new Vector2(12f, 0f);
        sizes["m_VerticalScrollbar"] = new Vector2(12f, 0f);
        sizes["m_VerticalScrollbarUpButton"] = new Vector2(0f, 12f);
        sizes["m_VerticalScrollbarDownButton"] = new Vector2(0f, 12f);
        sizes["m_VerticalSliderThumb"] = new Vector2(0f, 12f);
        foreach (FieldInfo field in typeof(GUISkin).GetFields(kFields))
        {
            if (field.FieldType != typeof(GUIStyle))
                continue;
            Vector2 size = sizes.ContainsKey(field.Name) ? (Vector2)sizes[field.Name] : Vector2.zero;
            GUIStyle style = Style(size.x, size.y);
            if (field.Name == "m_Window")
            {
                style.padding.left = 8;
                style.padding.right = 8;
                style.padding.top = 20;
                style.padding.bottom = 8;
            }
            field.SetValue(skin, style);
        }
        GUIStyle[] custom = {
            Named("MyBar", 0f, 12f), Named("MyBarthumb", 0f, 0f), Named("MyBarleftbutton", 20f, 0f), Named("MyBarrightbutton", 20f, 0f),
            Named("MyBarupbutton", 0f, 20f), Named("MyBardownbutton", 0f, 20f),
        };
        typeof(GUISkin).GetField("m_CustomStyles", kFields).SetValue(skin, custom);
        s_Skin = skin;
    }

    internal static GUISkin skin { get { return s_Skin; } }

    public static void BeginPass(Event evt, int owner)
    {
        GUIUtility.BeginGUI(evt, 0, owner, false);
        GUI.skin = s_Skin;
    }

    public static void EndPass()
    {
        GUIUtility.EndGUI(false, false);
    }

    public static int ActiveControl()
    {
        return GUIUtility.activeControl;
    }

    // Drops whatever a failed test left held.
    public static void Release()
    {
        GUIUtility.activeControl = 0;
        GUIUtility.keyboardFocusControl = 0;
        GUI.changed = false;
    }

    // What a call raised: its class, or "nothing".
    internal static string Raised(Exception e)
    {
        return e == null ? "nothing" : e.GetType().FullName;
    }
}
