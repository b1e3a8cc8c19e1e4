using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using HalvoEngine;

// The text editor and the text fields driven as scripts drive them: an editor on its own, fed key
// combinations or operations, and fields run through passes of their own with the skin of
// GUIContainerScripts, whose font the test gives.
public static class TextEditingScripts
{
    const BindingFlags kFields = BindingFlags.Instance | BindingFlags.NonPublic;
    static GUIStyle s_Style;

    // The font of the editor's style and of the skin; the styles of the skin take it as theirs.
    public static void UseFont(Font font)
    {
        typeof(GUISkin).GetField("m_Font", kFields).SetValue(GUIContainerScripts.skin, font);
        s_Style = new GUIStyle();
        typeof(GUIStyle).GetField("m_Font", kFields).SetValue(s_Style, font);
        s_Style.ApplySettings();
    }

    static TextEditor NewEditor(string text, int cursor, int selection, bool multiline)
    {
        TextEditor editor = new TextEditor();
        editor.content.text = text;
        editor.cursorIndex = cursor;
        editor.selectionIndex = selection;
        editor.allowsLineBreaks = multiline;
        editor.style = s_Style;
        editor.area = new Rect(0f, 0f, 400f, 200f);
        return editor;
    }

    static string State(TextEditor editor)
    {
        return editor.cursorIndex + "," + editor.selectionIndex;
    }

    // Key combinations, space-separated ("_" stands for a space inside one): after each, the
    // cursor and selection, "+" when the editor took the key; then "|" and the text.
    public static string Keys(string text, int cursor, int selection, bool multiline, string keys)
    {
        TextEditor editor = NewEditor(text, cursor, selection, multiline);
        string answer = "";
        foreach (string key in keys.Split(' '))
        {
            Event evt = Event.ParseKeyCombination(key.Replace('_', ' '));
            bool taken = editor.HandleKey(evt);
            answer += (answer.Length > 0 ? ";" : "") + State(editor) + (taken ? "+" : "");
        }
        return answer + "|" + editor.content.text;
    }

    // Operations by number, space-separated: after each, the cursor and selection, "!" when it
    // reports a change, "k" while the editor keeps a column; then "|" and the text.
    public static string Ops(string text, int cursor, int selection, bool multiline, string ops)
    {
        TextEditor editor = NewEditor(text, cursor, selection, multiline);
        string answer = "";
        foreach (string op in ops.Split(' '))
        {
            bool changed = editor.RunOperation((TextEditor.TextEditOp)int.Parse(op, CultureInfo.InvariantCulture));
            answer += (answer.Length > 0 ? ";" : "") + State(editor) + (changed ? "!" : "") + (editor.hasCursorColumn ? "k" : "");
        }
        return answer + "|" + editor.content.text;
    }

    // Word and line selection at the cursor (what a double and a triple click do).
    public static string SelectAt(string text, int cursor, bool line)
    {
        TextEditor editor = NewEditor(text, cursor, cursor, true);
        if (line)
            editor.SelectLineAtCursor();
        else
            editor.SelectWordAtCursor();
        return State(editor);
    }

    // Every operation once, with cursor and selection set to anything: nothing raises.
    public static string Wild(string text, int cursor, int selection)
    {
        string failures = "";
        GUIUtility.systemCopyBuffer = "xy";
        for (int op = 0; op < 46; ++op)
        {
            TextEditor editor = NewEditor(text, cursor, selection, true);
            try
            {
                editor.RunOperation((TextEditor.TextEditOp)op);
            }
            catch (Exception e)
            {
                failures += op + ":" + e.GetType().Name + " ";
            }
        }
        return failures;
    }

    // The key with caps lock on: the state after it, "+" when taken, and the event's modifiers.
    public static string CapsLockedKey(string key)
    {
        TextEditor editor = NewEditor("ab cd", 0, 0, false);
        Event evt = Event.ParseKeyCombination(key);
        evt.modifiers |= Event.Modifiers.CapsLock;
        bool taken = editor.HandleKey(evt);
        return State(editor) + (taken ? "+" : "") + " modifiers " + (int)evt.modifiers;
    }

    // The steps on a text field of "ab ab", with the skin's settings
    // for double and triple clicks as given; answered as Field answers.
    public static string MultiClick(bool word, bool line, string steps)
    {
        GUISettings settings = GUIContainerScripts.skin.settings;
        typeof(GUISettings).GetField("m_DoubleClickSelectsWord", kFields).SetValue(settings, word);
        typeof(GUISettings).GetField("m_TripleClickSelectsLine", kFields).SetValue(settings, line);
        string answer = Field(0, "ab ab", steps);
        typeof(GUISettings).GetField("m_DoubleClickSelectsWord", kFields).SetValue(settings, true);
        typeof(GUISettings).GetField("m_TripleClickSelectsLine", kFields).SetValue(settings, true);
        return answer;
    }

    // A key combination as the parser makes it: type, modifiers, key code and character.
    public static string Parsed(string combination)
    {
        Event evt = Event.ParseKeyCombination(combination);
        return (int)evt.type + " " + (int)evt.modifiers + " " + (int)evt.keyCode + " " + (int)evt.character;
    }

    public static string FocusGained(string text, bool multiline)
    {
        TextEditor editor = NewEditor(text, 2, 2, multiline);
        editor.KeyboardFocusGained();
        return State(editor);
    }

    static Event Pointer(int type, float x, float y, int clicks)
    {
        Event evt = GUIContainerScripts.At(type, x, y);
        typeof(Event).GetField("m_ClickCount", kFields).SetValue(evt, clicks);
        return evt;
    }

    // Steps, ';'-separated: "0 x y [clicks]", "1 x y", "3 x y" pointer events; "7" a repaint;
    // "k KEY" a key combination; "t TEXT" one key-down per character ("\n" and "\t" escaped,
    // "\u" and four hex digits for any unit).
    internal static ArrayList Events(string steps)
    {
        ArrayList events = new ArrayList();
        foreach (string part in steps.Split(';'))
        {
            if (part.StartsWith("k "))
            {
                events.Add(Event.ParseKeyCombination(part.Substring(2)));
            }
            else if (part.StartsWith("t "))
            {
                string typed = Unescape(part.Substring(2));
                foreach (char c in typed)
                {
                    Event evt = new Event();
                    evt.type = EventType.KeyDown;
                    evt.character = c;
                    events.Add(evt);
                }
            }
            else
            {
                string[] words = part.Split(' ');
                int type = int.Parse(words[0], CultureInfo.InvariantCulture);
                float x = words.Length > 1 ? float.Parse(words[1], CultureInfo.InvariantCulture) : 0f;
                float y = words.Length > 2 ? float.Parse(words[2], CultureInfo.InvariantCulture) : 0f;
                int clicks = words.Length > 3 ? int.Parse(words[3], CultureInfo.InvariantCulture) : 1;
                events.Add(Pointer(type, x, y, clicks));
            }
        }
        return events;
    }

    static string Unescape(string text)
    {
        string result = "";
        for (int i = 0; i < text.Length; ++i)
        {
            if (text[i] != '\\' || i + 1 >= text.Length)
            {
                result += text[i];
                continue;
            }
            char next = text[++i];
            if (next == 'n')
                result += '\n';
            else if (next == 't')
                result += '\t';
            else if (next == 'u')
            {
                result += (char)int.Parse(text.Substring(i + 1, 4), NumberStyles.HexNumber, CultureInfo.InvariantCulture);
                i += 4;
            }
            else
                result += next;
        }
        return result;
    }

    static string Visible(string text)
    {
        return text == null ? "<null>" : text.Replace("\n", "\\n");
    }

    // kind 0: a text field, 1: a text area, 2: a password field masked with '*', 3: a text field
    // of at most 5 characters; in (10, 10, 300, 40), its text carried from pass to pass. Per step:
    // the text, then c (changed), u (used), f (the field has the keyboard), and while it has it
    // the editor's cursor and selection. A repaint with the keyboard adds what the editor shows.
    public static string Field(int kind, string text, string steps)
    {
        string answer = "";
        foreach (Event evt in Events(steps))
        {
            GUIContainerScripts.BeginPass(evt, 6640 + kind);
            GUI.changed = false;
            bool repaint = evt.type == EventType.Repaint;
            Rect r = new Rect(10, 10, 300, 40);
            if (kind == 0)
                text = GUI.TextField(r, text);
            else if (kind == 1)
                text = GUI.TextArea(r, text);
            else if (kind == 2)
                text = GUI.MaskedTextField(r, text, '*');
            else
                text = GUI.TextField(r, text, 5);
            bool changed = GUI.changed;
            TextEditor editor = (TextEditor)GUIUtility.ExistingStateObject(typeof(TextEditor), GUIUtility.keyboardFocusControl);
            GUIContainerScripts.EndPass();
            answer += (answer.Length > 0 ? ";" : "") + Visible(text) + " " + (changed ? "c" : "-") + (evt.type == EventType.Used ? "u" : "-");
            if (editor != null)
                answer += "f" + editor.cursorIndex + "," + editor.selectionIndex + (repaint ? " [" + Visible(editor.content.text) + "]" : "");
        }
        GUIContainerScripts.Release();
        return answer;
    }

    // A password field after a control that changed (or not): a repaint changes nothing, and the
    // flag stays as it was.
    public static bool MaskedKeepsEarlierChange(string password, bool before)
    {
        Event evt = GUIContainerScripts.At(7, 0f, 0f);
        GUIContainerScripts.BeginPass(evt, 6650);
        GUI.changed = before;
        GUI.MaskedTextField(new Rect(10, 10, 300, 40), password, '*');
        bool changed = GUI.changed;
        GUIContainerScripts.EndPass();
        return changed;
    }

    // Two named fields, "first" and "second": a pass names them, the next focuses the one named.
    // The answer is which field has the keyboard and its selection, as "first 0,5".
    public static string FocusByName(string name)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            GUIContainerScripts.BeginPass(GUIContainerScripts.At(8, 0f, 0f), 6660);
            if (pass == 1)
                GUI.FocusControlByName(name);
            GUI.NameNextControl("first");
            GUI.TextField(new Rect(10, 10, 300, 40), "hello");
            GUI.NameNextControl("second");
            GUI.TextField(new Rect(10, 60, 300, 40), "worlds");
            GUIContainerScripts.EndPass();
        }
        int focus = GUIUtility.keyboardFocusControl;
        TextEditor editor = (TextEditor)GUIUtility.ExistingStateObject(typeof(TextEditor), focus);
        string answer = focus == 0 ? "none" : (editor == null ? "no editor" : editor.content.text + " " + editor.cursorIndex + "," + editor.selectionIndex);
        GUIContainerScripts.Release();
        return answer;
    }
}
