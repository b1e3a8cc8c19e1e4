using System.Collections.Generic;
using HalvoEngine;

// The text cursor of the built-in skin over every picture its text fields and areas show, focused
// or not: one column a picture, each field drawn twice with the skin's padding over a plain
// backdrop of the probe's own, at the top with the keyboard focus and the cursor after "Halvo", below it
// without. Says how many pictures there are and their names.
public class TextCursorProbe : MonoBehaviour
{
    List<GUIStyle> fields;

    void OnGUI()
    {
        GUI.depth = -100;
        PlainBackdrop.Draw();
        if (fields == null)
            fields = FieldsOverEachPicture();
        Event evt = Event.current;
        if (evt.type == EventType.Repaint)
        {
            GUIContent text = new GUIContent("Halvo");
            for (int i = 0; i < fields.Count; ++i)
            {
                int focused = GUIUtility.NextControlID(FocusType.Keyboard);
                int plain = GUIUtility.NextControlID(FocusType.Keyboard);
                GUIUtility.keyboardFocusControl = focused;
                fields[i].DrawWithTextSelection(new Rect(10 + 100 * i, 100, 95, 22), text, focused, 5, 5);
                fields[i].DrawWithTextSelection(new Rect(10 + 100 * i, 140, 95, 22), text, plain, 5, 5);
            }
        }
        if (evt.isMouse)
            evt.Use();
    }

    // A style like the skin's text field for each picture of its text fields' and areas' states,
    // that picture in every state.
    List<GUIStyle> FieldsOverEachPicture()
    {
        List<Texture2D> pictures = new List<Texture2D>();
        foreach (GUIStyle skinStyle in new GUIStyle[] {GUI.skin.textField, GUI.skin.textArea})
        {
            GUIStyleState[] states = {skinStyle.normal, skinStyle.hover, skinStyle.active, skinStyle.focused, skinStyle.onNormal,
                skinStyle.onHover, skinStyle.onActive, skinStyle.onFocused};
            foreach (GUIStyleState state in states)
            {
                if (state.background != null && !pictures.Contains(state.background))
                    pictures.Add(state.background);
            }
        }
        string names = "";
        List<GUIStyle> made = new List<GUIStyle>();
        GUIStyle field = GUI.skin.textField;
        foreach (Texture2D picture in pictures)
        {
            GUIStyle style = new GUIStyle();
            foreach (GUIStyleState state in new GUIStyleState[] {style.normal, style.hover, style.active, style.focused, style.onNormal,
                         style.onHover, style.onActive, style.onFocused})
            {
                state.background = picture;
                state.textColor = field.normal.textColor;
            }
            style.border.left = field.border.left;
            style.border.right = field.border.right;
            style.border.top = field.border.top;
            style.border.bottom = field.border.bottom;
            style.padding.left = field.padding.left;
            style.padding.right = field.padding.right;
            style.padding.top = field.padding.top;
            style.padding.bottom = field.padding.bottom;
            made.Add(style);
            names += (names.Length > 0 ? ", " : "") + picture.name;
        }
        Debug.Log("TextCursorProbe: " + pictures.Count + " pictures: " + names);
        return made;
    }
}
