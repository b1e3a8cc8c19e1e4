using System.Reflection;
using System.Text;
using HalvoEngine;

// A text area of 2,000 characters, words of three to eight letters in lines of about 50, wrapped,
// in the made-up font the benchmark hands over. Before every pass the focused area's cursor goes
// back to the middle, so every word move and every typed character does the same work; the
// edited text is not kept, so the text stays as long.
public static class TextAreaGUI
{
    public static Font font;
    // The focused area draws its cursor in the skin's colours.
    public static GUISkin skin;
    static GUIStyle s_Style;
    static string s_Text = MakeText();

    static string MakeText()
    {
        StringBuilder text = new StringBuilder();
        int word = 0;
        while (text.Length < 2000)
        {
            int letters = 3 + word % 6;
            for (int i = 0; i < letters && text.Length < 2000; ++i)
                text.Append((char)('a' + (word * 7 + i) % 26));
            if (text.Length < 2000)
                text.Append(word % 9 == 8 ? '\n' : ' ');
            ++word;
        }
        return text.ToString();
    }

    public static int length { get { return s_Text.Length; } }

    public static void OnGUI()
    {
        if (s_Style == null)
        {
            s_Style = new GUIStyle();
            const BindingFlags fields = BindingFlags.Instance | BindingFlags.NonPublic;
            typeof(GUIStyle).GetField("m_Font", fields).SetValue(s_Style, font);
            typeof(GUIStyle).GetField("m_WordWrap", fields).SetValue(s_Style, true);
            s_Style.ApplySettings();
        }
        GUI.skin = skin;
        TextEditor editor = (TextEditor)GUIUtility.ExistingStateObject(typeof(TextEditor), GUIUtility.keyboardFocusControl);
        if (editor != null)
        {
            editor.cursorIndex = 1000;
            editor.selectionIndex = 1000;
        }
        GUI.TextArea(new Rect(10, 10, 300, 460), s_Text, s_Style);
    }
}
