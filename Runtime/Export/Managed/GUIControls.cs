using System;

namespace HalvoEngine
{
// Labels, boxes, buttons and repeat buttons: each call draws on the repaint and answers the
// events addressed to it.
public partial class GUI
{
    delegate GUIStyle SkinPick(GUISkin skin);

    // The current skin's style that pick chooses. A skin read from data may lack a style, and a
    // player may lack its built-in skin: such controls draw with the error style rather than fail.
    static GUIStyle SkinStyle(SkinPick pick)
    {
        GUISkin current = skin;
        GUIStyle style = current == null ? null : pick(current);
        return style != null ? style : GUISkin.errorStyle;
    }

    public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), SkinStyle(s => s.label)); }
    public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), SkinStyle(s => s.label)); }
    public static void Label(Rect position, GUIContent content) { Label(position, content, SkinStyle(s => s.label)); }
    public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
    public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.Temp(image), style); }

    // A label asks for no control ID, so labels coming and going leave the other controls' IDs.
    public static void Label(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.RequireGUIPass();
        if (Event.current.type == EventType.Repaint)
            style.Draw(position, content, false, false, false, false);
    }

    public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), SkinStyle(s => s.box)); }
    public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temp(image), SkinStyle(s => s.box)); }
    public static void Box(Rect position, GUIContent content) { Box(position, content, SkinStyle(s => s.box)); }
    public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
    public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temp(image), style); }

    public static void Box(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.RequireGUIPass();
        int id = GUIUtility.NextControlID(s_BoxHint, FocusType.Passive);
        if (Event.current.type == EventType.Repaint)
            style.Draw(position, content, id);
    }

    public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), SkinStyle(s => s.button)); }
    public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.Temp(image), SkinStyle(s => s.button)); }
    public static bool Button(Rect position, GUIContent content) { return Button(position, content, SkinStyle(s => s.button)); }
    public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
    public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIContent.Temp(image), style); }

    // True on the release that completes a press made inside.
    public static bool Button(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.RequireGUIPass();
        int id = GUIUtility.NextControlID(s_ButtonHint, FocusType.Native);
        Event evt = Event.current;
        switch (evt.TypeSeenByControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                GUIUtility.activeControl = id;
                evt.Use();
            }
            return false;
        case EventType.MouseUp:
            if (GUIUtility.activeControl != id)
                return false;
            GUIUtility.activeControl = 0;
            evt.Use();
            return position.Contains(evt.mousePosition);
        case EventType.MouseDrag:
            if (GUIUtility.activeControl == id)
                evt.Use();
            return false;
        case EventType.Repaint:
            style.Draw(position, content, id);
            return false;
        default:
            return false;
        }
    }

    public static bool RepeatButton(Rect position, string text) { return DoRepeatButton(position, GUIContent.Temp(text), SkinStyle(s => s.button), FocusType.Native); }
    public static bool RepeatButton(Rect position, Texture image) { return DoRepeatButton(position, GUIContent.Temp(image), SkinStyle(s => s.button), FocusType.Native); }
    public static bool RepeatButton(Rect position, GUIContent content) { return DoRepeatButton(position, content, SkinStyle(s => s.button), FocusType.Native); }
    public static bool RepeatButton(Rect position, string text, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(text), style, FocusType.Native); }
    public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(image), style, FocusType.Native); }
    public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style) { return DoRepeatButton(position, content, style, FocusType.Native); }

    // True on each repaint while held with the pointer over it, and on the release inside.
    internal static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, FocusType focusType)
    {
        GUIUtility.RequireGUIPass();
        int id = GUIUtility.NextControlID(s_RepeatButtonHint, focusType);
        Event evt = Event.current;
        switch (evt.TypeSeenByControl(id))
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                GUIUtility.activeControl = id;
                evt.Use();
            }
            return false;
        case EventType.MouseUp:
            if (GUIUtility.activeControl != id)
                return false;
            GUIUtility.activeControl = 0;
            evt.Use();
            return position.Contains(evt.mousePosition);
        case EventType.Repaint:
            style.Draw(position, content, id);
            return id == GUIUtility.activeControl && position.Contains(evt.mousePosition);
        default:
            return false;
        }
    }
}
}
