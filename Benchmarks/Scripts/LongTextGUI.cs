using System.Reflection;
using System.Text;
using HalvoEngine;

// Long texts in the made-up font the benchmark hands over: a label of 1 MB (2^20 characters,
// words of three to eight letters), wrapped as the skin's labels are, and a single-line text field
// of 100,000 characters holding the keyboard, its cursor at the end or at the start, whose typed
// characters are kept, so that every key makes a text the layout cache has not seen.
public static class LongTextGUI
{
    public static Font font;
    // A focused field draws its cursor in the skin's colours.
    public static GUISkin skin;
    public static bool field;
    // Where the field's cursor stands before each pass: at the end, or at the start.
    public static bool typeAtStart;
    static GUIStyle s_LabelStyle;
    static GUIStyle s_FieldStyle;
    static readonly string s_Label = MakeText(1 << 20);
    static string s_Field = MakeText(100000);

    static string MakeText(int length)
    {
        StringBuilder text = new StringBuilder(length);
        int word = 0;
        while (text.Length < length)
        {
            int letters = 3 + word % 6;
            for (int i = 0; i < letters && text.Length < length; ++i)
                text.Append((char)('a' + (word * 7 + i) % 26));
            if (text.Length < length)
                text.Append(' ');
            ++word;
        }
        return text.ToString();
    }

    public static int fieldLength { get { return s_Field.Length; } }

    // The field's text made anew with a character in front, as its editor makes it when a key is
    // typed at the start, and nothing else: what the managed runtime alone costs such a key.
    public static void InsertAtStart()
    {
        s_Field = s_Field.Insert(0, "x");
    }

    static GUIStyle MakeStyle(bool wordWrap)
    {
        GUIStyle style = new GUIStyle();
        const BindingFlags fields = BindingFlags.Instance | BindingFlags.NonPublic;
        typeof(GUIStyle).GetField("m_Font", fields).SetValue(style, font);
        typeof(GUIStyle).GetField("m_WordWrap", fields).SetValue(style, wordWrap);
        style.ApplySettings();
        return style;
    }

    public static void OnGUI()
    {
        if (s_LabelStyle == null)
        {
            s_LabelStyle = MakeStyle(true);
            s_FieldStyle = MakeStyle(false);
        }
        GUI.skin = skin;
        if (!field)
        {
            GUI.Label(new Rect(10, 10, 300, 460), s_Label, s_LabelStyle);
            return;
        }
        TextEditor editor = (TextEditor)GUIUtility.ExistingStateObject(typeof(TextEditor), GUIUtility.keyboardFocusControl);
        if (editor != null)
        {
            editor.cursorIndex = typeAtStart ? 0 : s_Field.Length;
            editor.selectionIndex = editor.cursorIndex;
        }
        s_Field = GUI.TextField(new Rect(10, 10, 300, 24), s_Field, s_FieldStyle);
    }
}
