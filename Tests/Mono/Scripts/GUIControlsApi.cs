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
}
