using System;

namespace HalvoEngine
{
// Text fields, password fields and text areas: one routine binds each to the text editor its
// control keeps, feeds it the pointer and the keys, and hands the edited text back.
public partial class GUI
{
    public static string TextField(Rect position, string text) { return DoTextField(position, text, -1, false, SkinStyle(s => s.textField)); }
    public static string TextField(Rect position, string text, int maxLength) { return DoTextField(position, text, maxLength, false, SkinStyle(s => s.textField)); }
    public static string TextField(Rect position, string text, GUIStyle style) { return DoTextField(position, text, -1, false, style); }
    public static string TextField(Rect position, string text, int maxLength, GUIStyle style) { return DoTextField(position, text, maxLength, false, style); }

    public static string TextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
    {
        GUIContent temp = GUIContent.Temp(content.text, content.image);
        RunTextControl(position, GUIUtility.NextControlID(FocusType.Keyboard), temp, false, maxLength, style);
        return temp.text;
    }

    public static string TextArea(Rect position, string text) { return DoTextField(position, text, -1, true, SkinStyle(s => s.textArea)); }
    public static string TextArea(Rect position, string text, int maxLength) { return DoTextField(position, text, maxLength, true, SkinStyle(s => s.textArea)); }
    public static string TextArea(Rect position, string text, GUIStyle style) { return DoTextField(position, text, -1, true, style); }
    public static string TextArea(Rect position, string text, int maxLength, GUIStyle style) { return DoTextField(position, text, maxLength, true, style); }

    public static string MaskedTextField(Rect position, string password, char maskChar) { return MaskedTextField(position, password, maskChar, -1, SkinStyle(s => s.textField)); }
    public static string MaskedTextField(Rect position, string password, char maskChar, int maxLength) { return MaskedTextField(position, password, maskChar, maxLength, SkinStyle(s => s.textField)); }
    public static string MaskedTextField(Rect position, string password, char maskChar, GUIStyle style) { return MaskedTextField(position, password, maskChar, -1, style); }

    // Only the mask shows, and a press places the cursor by the masked text; every other event
    // edits the real password. The changed flag says whether this field changed it, or any
    // control before it did.
    public static string MaskedTextField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
    {
        GUIContent temp = GUIContent.Temp(MaskedDisplayText(password, maskChar));
        bool changedBefore = s_Changed;
        s_Changed = false;
        RunTextControl(position, GUIUtility.NextControlID(FocusType.Keyboard), temp, false, maxLength, style);
        string result = s_Changed ? temp.text : password;
        s_Changed = s_Changed || changedBefore;
        return result;
    }

    internal static string MaskedDisplayText(string password, char maskChar)
    {
        EventType type = Event.current.type;
        if (password == null)
            password = "";
        if (type == EventType.Repaint || type == EventType.MouseDown)
            return new string(maskChar, password.Length);
        return password;
    }

    static string DoTextField(Rect position, string text, int maxLength, bool multiline, GUIStyle style)
    {
        GUIContent temp = GUIContent.Temp(text);
        RunTextControl(position, GUIUtility.NextControlID(FocusType.Keyboard), temp, multiline, maxLength, style);
        return temp.text;
    }

    public static void NameNextControl(string name)
    {
        GUIUtility.SetPendingControlName(name);
    }

    public static void FocusControlByName(string name)
    {
        GUIUtility.FocusNamedControl(name);
    }

    // Whether a typed character goes into the text: never a zero or half of a surrogate pair, and
    // only what the font can draw, or a line feed.
    static bool Typeable(char c, GUIStyle style)
    {
        if (c == '\n')
            return true;
        if (c == '\0' || Char.IsSurrogate(c))
            return false;
        Font font = style.font;
        if (font == null)
        {
            GUISkin current = skin;
            font = current == null ? null : current.font;
        }
        return font != null && font.HasCharacter(c);
    }

    internal static void RunTextControl(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style)
    {
        GUIUtility.RequireGUIPass();
        TextEditor editor = (TextEditor)GUIUtility.StateObjectFor(typeof(TextEditor), id);
        bool changed = false;
        if (editor.content == null)
            editor.content = new GUIContent();
        editor.content.text = content.text == null ? "" : content.text;
        editor.RememberUndoState();
        editor.area = position;
        editor.style = style;
        editor.allowsLineBreaks = multiline;
        editor.controlID = id;
        editor.ClampCursor();

        Event evt = Event.current;
        switch (evt.type)
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                GUIUtility.activeControl = id;
                GUIUtility.keyboardFocusControl = id;
                editor.PlaceCursorAt(evt.mousePosition);
                GUISettings settings = GUISettings.current;
                if (evt.clickCount == 2 && settings.selectWordOnDoubleClick)
                    editor.SelectWordAtCursor();
                if (evt.clickCount == 3 && settings.selectLineOnTripleClick)
                    editor.SelectLineAtCursor();
                evt.Use();
            }
            break;
        case EventType.MouseDrag:
            if (GUIUtility.activeControl == id)
            {
                editor.ExtendSelectionTo(evt.mousePosition);
                evt.Use();
            }
            break;
        case EventType.MouseUp:
            if (GUIUtility.activeControl == id)
            {
                GUIUtility.activeControl = 0;
                evt.Use();
            }
            break;
        case EventType.KeyDown:
            if (GUIUtility.keyboardFocusControl != id)
                break;
            if (editor.HandleKey(evt))
            {
                evt.Use();
                changed = true;
                content.text = editor.content.text;
                break;
            }
            // Tab moves the focus, and a single line has no room for a line feed: both are left
            // to others.
            if (evt.keyCode == KeyCode.Tab || evt.character == '\t')
                return;
            if (evt.character == '\n' && !multiline)
                return;
            if (Typeable(evt.character, style))
            {
                editor.InsertCharacter(evt.character);
                changed = true;
            }
            break;
        case EventType.Repaint:
            if (GUIUtility.keyboardFocusControl != id)
                style.Draw(position, content, id, false);
            else
                editor.DrawWithCursor();
            break;
        }

        if (changed)
        {
            s_Changed = true;
            string edited = editor.content.text;
            if (maxLength >= 0 && edited.Length > maxLength)
                edited = edited.Substring(0, maxLength);
            content.text = edited;
            evt.Use();
        }
    }
}
}
