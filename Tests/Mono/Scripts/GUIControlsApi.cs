using System;
using System.Globalization;
using System.Reflection;
using HalvoEngine;

// Scripts using the managed GUI's contents, styles, skins and controls.
public static class GUIControlsApi
{
    // "same|text|tooltip|image is null" after two Temp calls, the first with a tooltip set.
    public static string TempTwice(string first, string second)
    {
        GUIContent a = GUIContent.Temp(first);
        a.tooltip = "kept";
        GUIContent b = GUIContent.Temp(second);
        return (a == b) + "|" + b.text + "|" + b.tooltip + "|" + (b.image == null);
    }

    // The three temporaries are separate objects, each keeping what only it was given.
    public static string TemporariesAreSeparate(Texture image)
    {
        GUIContent text = GUIContent.Temp("words");
        GUIContent picture = GUIContent.Temp(image);
        GUIContent both = GUIContent.Temp("both", image);
        return (text != picture && picture != both && text != both) + "|" + text.text + "|" + (text.image == null) + "|" +
            (picture.image == image) + "|" + both.text + "|" + (both.image == image);
    }

    public static string Arrays()
    {
        GUIContent[] contents = GUIContent.Temp(new string[] {"a", "b"});
        return contents.Length + "|" + contents[0].text + contents[1].text + "|" + (contents[0] != GUIContent.Temp("x"));
    }

    public static int ControlHint(string text)
    {
        return new GUIContent(text).ControlHint();
    }

    public static int HashTimes37(string text)
    {
        return unchecked(37 * text.GetHashCode());
    }

    public static string NewContents()
    {
        GUIContent plain = new GUIContent();
        GUIContent worded = new GUIContent("w");
        return plain.text + "|" + plain.tooltip + "|" + (plain.image == null) + "|" + worded.text + "|" + worded.tooltip + "|" +
            GUIContent.emptyContent.text;
    }

    // The blink period with the stored value set as a skin's data would set it.
    public static float BlinkPeriod(float stored)
    {
        GUISettings settings = new GUISettings();
        typeof(GUISettings).GetField("m_CursorFlashSpeed", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(settings, stored);
        return settings.cursorBlinkPeriod;
    }

    public static string NewSettings()
    {
        GUISettings s = new GUISettings();
        return s.selectWordOnDoubleClick + "|" + s.selectLineOnTripleClick + "|" + s.cursorColor + "|" + s.selectionColor;
    }
}

public static class GUITextureDrawingApi
{
    // "screen x,y,w,h|source x,y,w,h", or "none" when the mode draws nothing.
    public static string ScaledRects(float left, float top, float width, float height, int mode, float imageAspect)
    {
        MethodInfo method = typeof(GUI).GetMethod("CalculateScaledTextureRects", BindingFlags.NonPublic | BindingFlags.Static);
        object[] arguments = {new Rect(left, top, width, height), (ScaleMode)mode, imageAspect, null, null};
        if (!(bool)method.Invoke(null, arguments))
            return "none";
        Rect screen = (Rect)arguments[3], source = (Rect)arguments[4];
        return Text(screen) + "|" + Text(source);
    }

    static string Text(Rect r)
    {
        return string.Format(CultureInfo.InvariantCulture, "{0},{1},{2},{3}", r.x, r.y, r.width, r.height);
    }

    public static string ShaderText(bool blend)
    {
        FieldInfo field = typeof(GUI).GetField(blend ? "kBlendTextureShader" : "kOpaqueTextureShader", BindingFlags.NonPublic | BindingFlags.Static);
        return (string)field.GetValue(null);
    }

    // One pass of the event type that draws the texture tinted: "" or the type of what it raised.
    public static string DrawInPass(int eventType, Texture image, Rect position, int mode, bool alphaBlend, float imageAspect, Color tint)
    {
        Event evt = new Event();
        evt.type = (EventType)eventType;
        GUIUtility.BeginGUI(evt, 0, 4545, false);
        string answer = "";
        try
        {
            GUI.color = tint;
            GUI.DrawTexture(position, image, (ScaleMode)mode, alphaBlend, imageAspect);
        }
        catch (Exception e)
        {
            answer = e.GetType().Name;
        }
        GUI.color = Color.white;
        GUIUtility.EndGUI(false, false);
        return answer;
    }

    static FieldInfo MaterialField(bool alphaBlend)
    {
        return typeof(GUI).GetField(alphaBlend ? "s_BlendMaterial" : "s_OpaqueMaterial", BindingFlags.NonPublic | BindingFlags.Static);
    }

    public static Material TextureMaterial(bool alphaBlend)
    {
        return (Material)MaterialField(alphaBlend).GetValue(null);
    }

    public static void ForgetTextureMaterials()
    {
        MaterialField(true).SetValue(null, null);
        MaterialField(false).SetValue(null, null);
    }
}

// Controls driven through passes of their own: each event runs a pass like a script's OnGUI.
public static class GUIControlScripts
{
    static Event MouseEvent(int type, float x, float y)
    {
        Event evt = new Event();
        evt.type = (EventType)type;
        typeof(Event).GetField("m_MousePosition", BindingFlags.Instance | BindingFlags.NonPublic).SetValue(evt, new Vector2(x, y));
        return evt;
    }

    // Runs one event through a pass holding one control in (10, 10, 100, 40): "result used active"
    // per event, events separated by ';' as "type x y". kind 0 button, 1 repeat button.
    public static string Drive(int kind, string events, bool enabled)
    {
        string answer = "";
        GUIUtility.activeControl = 0;
        foreach (string step in events.Split(';'))
        {
            string[] parts = step.Split(' ');
            Event evt = MouseEvent(int.Parse(parts[0]), float.Parse(parts[1], CultureInfo.InvariantCulture),
                                   float.Parse(parts[2], CultureInfo.InvariantCulture));
            GUIUtility.BeginGUI(evt, 0, 4242, false);
            GUI.enabled = enabled;
            Rect r = new Rect(10, 10, 100, 40);
            bool result = kind == 0 ? GUI.Button(r, "Play") : GUI.RepeatButton(r, "Hold");
            GUI.enabled = true;
            GUIUtility.EndGUI(false, false);
            answer += (answer.Length > 0 ? ";" : "") + (result ? "T" : "F") + (evt.type == EventType.Used ? "u" : "-") +
                (GUIUtility.activeControl != 0 ? "a" : "-");
        }
        GUIUtility.activeControl = 0;
        return answer;
    }

    // A skin as damaged stored data leaves it: every other slot, the custom styles and the settings
    // missing, and the styles that are there pointing at a texture and a font that are gone. Each
    // basic control draws on a repaint with it; a lookup gives the error style.
    public static string DrawWithBrokenSkin(GUISkin broken, Texture2D goneTexture, Font goneFont)
    {
        BindingFlags fields = BindingFlags.Instance | BindingFlags.NonPublic;
        int slot = 0;
        foreach (FieldInfo field in typeof(GUISkin).GetFields(fields))
        {
            if (field.FieldType != typeof(GUIStyle))
                continue;
            GUIStyle style = null;
            if (slot++ % 2 == 1)
            {
                style = new GUIStyle();
                typeof(GUIStyle).GetField("m_Font", fields).SetValue(style, goneFont);
                style.normal.background = goneTexture;
            }
            field.SetValue(broken, style);
        }
        typeof(GUISkin).GetField("m_CustomStyles", fields).SetValue(broken, null);
        typeof(GUISkin).GetField("m_Settings", fields).SetValue(broken, null);
        typeof(GUISkin).GetField("m_Font", fields).SetValue(broken, goneFont);

        Event evt = new Event();
        evt.type = EventType.Repaint;
        GUIUtility.BeginGUI(evt, 0, 4646, false);
        try
        {
            GUI.skin = broken;
            Rect r = new Rect(10, 10, 100, 40);
            GUI.Label(r, "label");
            GUI.Box(r, "box");
            GUI.Button(r, "button");
            GUI.RepeatButton(r, "repeat");
            return broken.StyleOrError("title") == GUISkin.errorStyle ? "drawn" : "no error style";
        }
        finally
        {
            GUIUtility.EndGUI(false, false);
        }
    }

    // The control IDs a box after two labels and a box after a box get in a layout event.
    public static string LabelsTakeNoIDs()
    {
        Event evt = MouseEvent(8, 0, 0);
        GUIUtility.BeginGUI(evt, 0, 4343, false);
        GUI.Label(new Rect(0, 0, 10, 10), "a");
        GUI.Label(new Rect(0, 0, 10, 10), "b");
        int afterLabels = GUIUtility.NextControlID(0, FocusType.Passive);
        GUI.Box(new Rect(0, 0, 10, 10), "c");
        int afterBox = GUIUtility.NextControlID(0, FocusType.Passive);
        GUIUtility.EndGUI(false, false);
        return (afterBox - afterLabels).ToString(CultureInfo.InvariantCulture);
    }

    public static string OutsideAPass(int which)
    {
        try
        {
            Rect r = new Rect(0, 0, 10, 10);
            switch (which)
            {
            case 0: GUI.Label(r, "x"); break;
            case 1: GUI.Box(r, "x"); break;
            case 2: GUI.Button(r, "x"); break;
            case 3: GUI.RepeatButton(r, "x"); break;
            default: GUISkin s = GUI.skin; break;
            }
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }

    public static string TooltipAfterReset()
    {
        Event evt = MouseEvent(8, 0, 0);
        typeof(GUI).GetField("s_PrimaryTooltip", BindingFlags.Static | BindingFlags.NonPublic).SetValue(null, "tip");
        GUIUtility.BeginGUI(evt, 0, 4444, false);
        string tip = GUI.tooltip;
        GUIUtility.EndGUI(false, false);
        return "[" + tip + "]";
    }
}

public static class GUIControlMoreScripts
{
    static Event At(int type, float x, float y)
    {
        Event evt = new Event();
        evt.type = (EventType)type;
        typeof(Event).GetField("m_MousePosition", BindingFlags.Instance | BindingFlags.NonPublic).SetValue(evt, new Vector2(x, y));
        return evt;
    }

    // "b-a,c-b" for IDs asked before and after two labels and after a box, in one layout event.
    public static string IDsAroundLabelsAndBoxes()
    {
        GUIUtility.BeginGUI(At(8, 0, 0), 0, 4646, false);
        int a = GUIUtility.NextControlID(0, FocusType.Passive);
        GUI.Label(new Rect(0, 0, 10, 10), "a");
        GUI.Label(new Rect(0, 0, 10, 10), "b");
        int b = GUIUtility.NextControlID(0, FocusType.Passive);
        GUI.Box(new Rect(0, 0, 10, 10), "c");
        int c = GUIUtility.NextControlID(0, FocusType.Passive);
        GUIUtility.EndGUI(false, false);
        return (b - a) + "," + (c - b);
    }

    // A press and a release at screen points, each in a pass whose GUI is turned 180 degrees about
    // the middle of the 320 x 480 screen, as the heads-up display turns the top player's half.
    public static string TurnedButton(float x, float y)
    {
        string answer = "";
        GUIUtility.activeControl = 0;
        for (int type = 0; type <= 1; ++type)
        {
            Event evt = At(type, x, y);
            GUIUtility.BeginGUI(evt, 0, 4747, false);
            GUIUtility.RotateAboutPivot(180f, new Vector2(160f, 240f));
            bool clicked = GUI.Button(new Rect(10, 10, 100, 40), "Turned");
            GUI.matrix = Matrix4x4.identity;
            GUIUtility.EndGUI(false, false);
            answer += (clicked ? "T" : "F") + (evt.type == EventType.Used ? "u" : "-");
        }
        GUIUtility.activeControl = 0;
        return answer;
    }

    // 0 colour, 1 background, 2 content, set inside a pass.
    public static void SetOneColour(int which, float red)
    {
        GUIUtility.BeginGUI(At(8, 0, 0), 0, 4848, false);
        Color c = new Color(red, 0.5f, 0.25f, 1f);
        if (which == 0) GUI.color = c;
        else if (which == 1) GUI.backgroundColor = c;
        else GUI.contentColor = c;
        GUIUtility.EndGUI(false, false);
    }
}
