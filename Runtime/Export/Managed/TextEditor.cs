using System;
using System.Collections;

namespace HalvoEngine
{
// The editing state of one text control: its text, cursor and selection, and the column kept
// while the cursor moves up and down. Text controls keep one per control as its state object.
// Scripts may set the indices to anything: every operation clamps them before it reads the text.
public class TextEditor : IKeyboardFocusState
{
    public enum CharacterType
    {
        WordCharacter = 0,
        Symbol = 1,
        WhiteSpace = 3,
    }

    public enum TextEditOp
    {
        MoveLeft = 0,
        MoveRight = 1,
        MoveUp = 2,
        MoveDown = 3,
        MoveToLineStart = 4,
        MoveToLineEnd = 5,
        MoveToTextStart = 6,
        MoveToTextEnd = 7,
        MoveToVisualLineStart = 10,
        MoveToVisualLineEnd = 11,
        MoveOneWordLeft = 12,
        MoveOneWordRight = 13,
        MoveToNextParagraph = 14,
        MoveToPreviousParagraph = 15,
        MoveToNextWordStart = 16,
        MoveToPreviousWordEnd = 17,
        SelectLeft = 18,
        SelectRight = 19,
        SelectUp = 20,
        SelectDown = 21,
        SelectToTextStart = 22,
        SelectToTextEnd = 23,
        ExtendSelectionToVisualLineStart = 26,
        ExtendSelectionToVisualLineEnd = 27,
        SelectToVisualLineStart = 28,
        SelectToVisualLineEnd = 29,
        SelectOneWordLeft = 30,
        SelectOneWordRight = 31,
        SelectToPreviousWordEnd = 32,
        SelectToNextWordStart = 33,
        SelectToPreviousParagraph = 34,
        SelectToNextParagraph = 35,
        Delete = 36,
        Backspace = 37,
        Cut = 39,
        Copy = 40,
        Paste = 41,
        SelectAll = 42,
        SelectNone = 43,
    }

    public GUIContent content = new GUIContent();
    public GUIStyle style;
    public string undoText;
    public int cursorIndex;
    public int selectionIndex;
    public int controlID;
    public Rect area;
    public bool allowsLineBreaks;
    public bool hasCursorColumn;
    public Vector2 cursorPixelPosition;
    public int undoCursorIndex;
    public int undoSelectionIndex;

    static Hashtable keyTable;

    string text
    {
        get
        {
            if (content == null)
                content = new GUIContent();
            if (content.text == null)
                content.text = "";
            return content.text;
        }
        set { content.text = value; }
    }

    public bool somethingSelected { get { return cursorIndex != selectionIndex; } }

    public string selectedText
    {
        get
        {
            ClampCursor();
            int from = Math.Min(cursorIndex, selectionIndex);
            return text.Substring(from, Math.Max(cursorIndex, selectionIndex) - from);
        }
    }

    public void KeyboardFocusGained()
    {
        if (allowsLineBreaks)
        {
            cursorIndex = 0;
            selectionIndex = 0;
        }
        else
        {
            SelectAll();
        }
    }

    public void KeyboardFocusLost()
    {
    }

    public void ClampCursor()
    {
        int length = text.Length;
        cursorIndex = Clamp(cursorIndex, length);
        selectionIndex = Clamp(selectionIndex, length);
    }

    static int Clamp(int index, int length)
    {
        return index < 0 ? 0 : (index > length ? length : index);
    }

    public void RememberUndoState()
    {
        undoText = text;
        undoCursorIndex = cursorIndex;
        undoSelectionIndex = selectionIndex;
    }

    // The column vertical moves keep is taken once, where the first of them starts.
    public void RememberCursorColumn()
    {
        if (hasCursorColumn)
            return;
        cursorPixelPosition = style.GetCursorPixelPosition(area, content, cursorIndex);
        hasCursorColumn = true;
    }

    public bool RemoveSelectedText()
    {
        ClampCursor();
        if (cursorIndex == selectionIndex)
            return false;
        int from = Math.Min(cursorIndex, selectionIndex);
        text = text.Remove(from, Math.Max(cursorIndex, selectionIndex) - from);
        cursorIndex = from;
        selectionIndex = from;
        hasCursorColumn = false;
        return true;
    }

    public void ReplaceSelectedText(string replacement)
    {
        RemoveSelectedText();
        if (replacement == null)
            replacement = "";
        text = text.Insert(cursorIndex, replacement);
        cursorIndex += replacement.Length;
        selectionIndex = cursorIndex;
        hasCursorColumn = false;
    }

    public void InsertCharacter(char c)
    {
        ReplaceSelectedText(c.ToString());
    }

    public void PlaceCursorAt(Vector2 cursorPosition)
    {
        ClampCursor();
        cursorIndex = ClampedIndexAt(cursorPosition);
        selectionIndex = cursorIndex;
    }

    public void ExtendSelectionTo(Vector2 cursorPosition)
    {
        ClampCursor();
        cursorIndex = ClampedIndexAt(cursorPosition);
    }

    // The style answers within its text; the clamp keeps a text changed since then safe too.
    int ClampedIndexAt(Vector2 pixel)
    {
        return Clamp(style.GetCursorStringIndex(area, content, pixel), text.Length);
    }

    public void DrawWithCursor()
    {
        ClampCursor();
        style.DrawWithTextSelection(area, content, controlID, cursorIndex, selectionIndex);
    }

    int VisualLineStart(int index)
    {
        Vector2 p = style.GetCursorPixelPosition(area, content, index);
        p.x = 0f;
        return ClampedIndexAt(p);
    }

    int VisualLineEnd(int index)
    {
        Vector2 p = style.GetCursorPixelPosition(area, content, index);
        p.x += 5000f;
        return ClampedIndexAt(p);
    }

    void CollapseTo(int index)
    {
        cursorIndex = index;
        selectionIndex = index;
    }

    // ---- Cursor moves ----

    public void MoveLeft()
    {
        ClampCursor();
        if (somethingSelected)
            CollapseTo(Math.Min(cursorIndex, selectionIndex));
        else
            CollapseTo(Math.Max(cursorIndex - 1, 0));
        hasCursorColumn = false;
    }

    public void MoveRight()
    {
        ClampCursor();
        hasCursorColumn = false;
        if (somethingSelected)
            CollapseTo(Math.Max(cursorIndex, selectionIndex));
        else
            CollapseTo(Math.Min(cursorIndex + 1, text.Length));
    }

    public void MoveUp()
    {
        ClampCursor();
        CollapseTo(Math.Max(cursorIndex, selectionIndex));
        RememberCursorColumn();
        cursorPixelPosition.y -= style.textLineHeight;
        CollapseTo(ClampedIndexAt(cursorPixelPosition));
        if (cursorIndex <= 0)
            hasCursorColumn = false;
    }

    public void MoveDown()
    {
        ClampCursor();
        CollapseTo(Math.Min(cursorIndex, selectionIndex));
        RememberCursorColumn();
        cursorPixelPosition.y += style.textLineHeight;
        CollapseTo(ClampedIndexAt(cursorPixelPosition));
        if (cursorIndex == text.Length)
            hasCursorColumn = false;
    }

    public void MoveToLineStart()
    {
        ClampCursor();
        int from = Math.Min(cursorIndex, selectionIndex);
        CollapseTo(from > 0 ? text.LastIndexOf('\n', from - 1) + 1 : 0);
    }

    public void MoveToLineEnd()
    {
        ClampCursor();
        int found = text.IndexOf('\n', Math.Max(cursorIndex, selectionIndex));
        CollapseTo(found < 0 ? text.Length : found);
    }

    public void MoveToTextStart()
    {
        CollapseTo(0);
    }

    public void MoveToTextEnd()
    {
        CollapseTo(text.Length);
    }

    public void MoveToVisualLineStart()
    {
        ClampCursor();
        CollapseTo(VisualLineStart(Math.Min(cursorIndex, selectionIndex)));
    }

    public void MoveToVisualLineEnd()
    {
        ClampCursor();
        CollapseTo(VisualLineEnd(Math.Max(cursorIndex, selectionIndex)));
    }

    public void MoveOneWordLeft()
    {
        ClampCursor();
        cursorIndex = PreviousSeparator(Math.Min(cursorIndex, selectionIndex));
        selectionIndex = cursorIndex;
    }

    public void MoveOneWordRight()
    {
        ClampCursor();
        CollapseTo(NextSeparator(Math.Max(cursorIndex, selectionIndex)));
        hasCursorColumn = false;
    }

    public void MoveToNextParagraph()
    {
        ClampCursor();
        cursorIndex = Math.Max(cursorIndex, selectionIndex);
        if (cursorIndex < text.Length)
            CollapseTo(NextLineFeedFrom(cursorIndex + 1));
    }

    public void MoveToPreviousParagraph()
    {
        ClampCursor();
        cursorIndex = Math.Min(cursorIndex, selectionIndex);
        if (cursorIndex < 2)
            CollapseTo(0);
        else
            CollapseTo(text.LastIndexOf('\n', cursorIndex - 2) + 1);
    }

    public void MoveToNextWordStart()
    {
        ClampCursor();
        hasCursorColumn = false;
        if (somethingSelected)
            MoveRight();
        else
            CollapseTo(StartOfNextWord(cursorIndex));
    }

    public void MoveToPreviousWordEnd()
    {
        ClampCursor();
        hasCursorColumn = false;
        if (somethingSelected)
            MoveLeft();
        else
            CollapseTo(EndOfPreviousWord(cursorIndex));
    }

    // ---- Selection ----

    public void SelectLeft()
    {
        ClampCursor();
        cursorIndex = Math.Max(cursorIndex - 1, 0);
    }

    public void SelectRight()
    {
        ClampCursor();
        cursorIndex = Math.Min(cursorIndex + 1, text.Length);
    }

    public void SelectUp()
    {
        ClampCursor();
        RememberCursorColumn();
        cursorPixelPosition.y -= style.textLineHeight;
        cursorIndex = ClampedIndexAt(cursorPixelPosition);
    }

    public void SelectDown()
    {
        ClampCursor();
        RememberCursorColumn();
        cursorPixelPosition.y += style.textLineHeight;
        cursorIndex = ClampedIndexAt(cursorPixelPosition);
    }

    public void SelectToTextStart()
    {
        ClampCursor();
        cursorIndex = 0;
    }

    public void SelectToTextEnd()
    {
        ClampCursor();
        cursorIndex = text.Length;
    }

    public void ExtendSelectionToVisualLineStart()
    {
        ClampCursor();
        hasCursorColumn = false;
        if (cursorIndex < selectionIndex)
        {
            cursorIndex = VisualLineStart(cursorIndex);
        }
        else
        {
            int old = cursorIndex;
            cursorIndex = VisualLineStart(selectionIndex);
            selectionIndex = old;
        }
    }

    public void ExtendSelectionToVisualLineEnd()
    {
        ClampCursor();
        hasCursorColumn = false;
        if (selectionIndex < cursorIndex)
        {
            cursorIndex = VisualLineEnd(cursorIndex);
        }
        else
        {
            int old = cursorIndex;
            cursorIndex = VisualLineEnd(selectionIndex);
            selectionIndex = old;
        }
    }

    public void SelectToVisualLineStart()
    {
        ClampCursor();
        hasCursorColumn = false;
        cursorIndex = VisualLineStart(cursorIndex);
    }

    public void SelectToVisualLineEnd()
    {
        ClampCursor();
        hasCursorColumn = false;
        cursorIndex = VisualLineEnd(cursorIndex);
    }

    // Stops at the anchor: a selection shrinking towards it never flips to its other side.
    public void SelectOneWordLeft()
    {
        ClampCursor();
        hasCursorColumn = false;
        int anchor = selectionIndex;
        bool shrinking = selectionIndex < cursorIndex;
        selectionIndex = cursorIndex;
        MoveOneWordLeft();
        selectionIndex = anchor;
        if (shrinking)
            cursorIndex = Math.Max(cursorIndex, anchor);
    }

    public void SelectOneWordRight()
    {
        ClampCursor();
        hasCursorColumn = false;
        int anchor = selectionIndex;
        bool shrinking = cursorIndex < selectionIndex;
        selectionIndex = cursorIndex;
        MoveOneWordRight();
        selectionIndex = anchor;
        if (shrinking)
            cursorIndex = Math.Min(cursorIndex, anchor);
    }

    public void SelectToPreviousWordEnd()
    {
        ClampCursor();
        hasCursorColumn = false;
        cursorIndex = EndOfPreviousWord(cursorIndex);
    }

    public void SelectToNextWordStart()
    {
        ClampCursor();
        cursorIndex = StartOfNextWord(cursorIndex);
    }

    public void SelectToPreviousParagraph()
    {
        ClampCursor();
        hasCursorColumn = false;
        bool wasAfterAnchor = selectionIndex < cursorIndex;
        if (cursorIndex < 2)
        {
            CollapseTo(0);
            return;
        }
        cursorIndex = text.LastIndexOf('\n', cursorIndex - 2) + 1;
        if (wasAfterAnchor && cursorIndex < selectionIndex)
            cursorIndex = selectionIndex;
    }

    public void SelectToNextParagraph()
    {
        ClampCursor();
        hasCursorColumn = false;
        bool wasBeforeAnchor = cursorIndex < selectionIndex;
        if (cursorIndex >= text.Length)
            return;
        cursorIndex = NextLineFeedFrom(cursorIndex + 1);
        if (wasBeforeAnchor && cursorIndex > selectionIndex)
            cursorIndex = selectionIndex;
    }

    public void SelectAll()
    {
        cursorIndex = 0;
        selectionIndex = text.Length;
        hasCursorColumn = false;
    }

    public void SelectNone()
    {
        ClampCursor();
        selectionIndex = cursorIndex;
        hasCursorColumn = false;
    }

    // The run of characters of one kind around the cursor, the cursor at its end.
    public void SelectWordAtCursor()
    {
        ClampCursor();
        hasCursorColumn = false;
        selectionIndex = cursorIndex;
        int length = text.Length;
        if (length == 0)
            return;
        if (cursorIndex >= length)
            CollapseTo(length - 1);
        cursorIndex = EndOfClassification(cursorIndex, 1);
        selectionIndex = EndOfClassification(selectionIndex, -1);
    }

    public void SelectLineAtCursor()
    {
        ClampCursor();
        hasCursorColumn = false;
        int length = text.Length;
        if (cursorIndex < length)
        {
            int found = text.IndexOf('\n', cursorIndex);
            cursorIndex = found < 0 ? length : found + 1;
        }
        if (selectionIndex != 0)
            selectionIndex = text.LastIndexOf('\n', selectionIndex - 1) + 1;
    }

    // ---- Editing ----

    public bool Delete()
    {
        ClampCursor();
        if (somethingSelected)
            return RemoveSelectedText();
        if (cursorIndex >= text.Length)
            return false;
        text = text.Remove(cursorIndex, 1);
        return true;
    }

    public bool Backspace()
    {
        ClampCursor();
        if (somethingSelected)
            return RemoveSelectedText();
        if (cursorIndex < 1)
            return false;
        text = text.Remove(cursorIndex - 1, 1);
        CollapseTo(cursorIndex - 1);
        hasCursorColumn = false;
        return true;
    }

    // The engine's own copy buffer: nothing leaves the player.
    public void Copy()
    {
        if (somethingSelected)
            GUIUtility.systemCopyBuffer = selectedText;
    }

    public bool Cut()
    {
        Copy();
        return RemoveSelectedText();
    }

    public bool Paste()
    {
        string pasted = GUIUtility.systemCopyBuffer;
        if (pasted == null || pasted == "")
            return false;
        ReplaceSelectedText(pasted);
        return true;
    }

    // ---- Words ----

    static bool IsWordCharacter(char c)
    {
        return Char.IsLetterOrDigit(c) || c == '\'';
    }

    static CharacterType Classify(char c)
    {
        if (Char.IsWhiteSpace(c))
            return CharacterType.WhiteSpace;
        if (IsWordCharacter(c))
            return CharacterType.WordCharacter;
        return CharacterType.Symbol;
    }

    int NextLineFeedFrom(int index)
    {
        string t = text;
        if (index >= t.Length)
            return t.Length;
        int found = t.IndexOf('\n', index);
        return found < 0 ? t.Length : found;
    }

    int NextSeparator(int index)
    {
        string t = text;
        int length = t.Length;
        index = Clamp(index, length);
        while (index < length && !IsWordCharacter(t[index]))
            ++index;
        while (index < length && IsWordCharacter(t[index]))
            ++index;
        return index;
    }

    int PreviousSeparator(int index)
    {
        string t = text;
        index = Clamp(index, t.Length) - 1;
        while (index > 0 && !IsWordCharacter(t[index]))
            --index;
        while (index >= 0 && IsWordCharacter(t[index]))
            --index;
        return index + 1;
    }

    int StartOfNextWord(int index)
    {
        string t = text;
        int length = t.Length;
        if (index >= length)
            return length;
        index = Clamp(index, length);
        char c = t[index];
        CharacterType type = Classify(c);
        if (type == CharacterType.WhiteSpace)
        {
            if (c == '\t' || c == '\n')
                return index + 1;
        }
        else
        {
            while (index < length && Classify(t[index]) == type)
                ++index;
        }
        if (index < length && t[index] == ' ')
        {
            while (index < length && Classify(t[index]) == CharacterType.WhiteSpace)
                ++index;
        }
        return index;
    }

    int EndOfPreviousWord(int index)
    {
        string t = text;
        index = Clamp(index, t.Length);
        if (index == 0)
            return 0;
        --index;
        while (index > 0 && t[index] == ' ')
            --index;
        CharacterType type = Classify(t[index]);
        if (type != CharacterType.WhiteSpace)
        {
            while (index > 0 && Classify(t[index - 1]) == type)
                --index;
        }
        return index;
    }

    int EndOfClassification(int index, int direction)
    {
        string t = text;
        int length = t.Length;
        if (index < 0 || index >= length)
            return Clamp(index, length);
        CharacterType type = Classify(t[index]);
        for (;;)
        {
            index += direction;
            if (index < 0)
                return 0;
            if (index >= length)
                return length;
            if (Classify(t[index]) != type)
                return direction == 1 ? index : index + 1;
        }
    }

    // ---- Keys ----

    static void BuildKeyTable()
    {
        if (keyTable != null)
            return;
        keyTable = new Hashtable();
        BindAll(Event.kEditKeysCommon, Event.kEditOpsCommon);
        int platform = Application.platform;
        if (platform == 2 || platform == 5)
            BindAll(Event.kEditKeysSetB, Event.kEditOpsSetB);
        else
            BindAll(Event.kEditKeysSetA, Event.kEditOpsSetA);
    }

    static void BindAll(string[] keys, int[] ops)
    {
        for (int i = 0; i < keys.Length; ++i)
            keyTable[Event.ParseKeyCombination(keys[i])] = (TextEditOp)ops[i];
    }

    // A script's binding replaces the table's for an equal key; the table is built first so that
    // it cannot overwrite the script's later.
    public static void BindKey(string key, TextEditOp operation)
    {
        BuildKeyTable();
        keyTable[Event.ParseKeyCombination(key)] = operation;
    }

    public bool HandleKey(Event e)
    {
        BuildKeyTable();
        Event.Modifiers modifiers = e.modifiers;
        // Caps lock changes what a letter types, never what a key combination does.
        e.modifiers &= ~Event.Modifiers.CapsLock;
        try
        {
            object found = keyTable[e];
            if (found == null)
                return false;
            RunOperation((TextEditOp)found);
            return true;
        }
        finally
        {
            e.modifiers = modifiers;
        }
    }

    // True only for the edits that changed the text.
    public bool RunOperation(TextEditOp operation)
    {
        switch (operation)
        {
        case TextEditOp.MoveLeft: MoveLeft(); break;
        case TextEditOp.MoveRight: MoveRight(); break;
        case TextEditOp.MoveUp: MoveUp(); break;
        case TextEditOp.MoveDown: MoveDown(); break;
        case TextEditOp.MoveToLineStart: MoveToLineStart(); break;
        case TextEditOp.MoveToLineEnd: MoveToLineEnd(); break;
        case TextEditOp.MoveToTextStart: MoveToTextStart(); break;
        case TextEditOp.MoveToTextEnd: MoveToTextEnd(); break;
        case TextEditOp.MoveToVisualLineStart: MoveToVisualLineStart(); break;
        case TextEditOp.MoveToVisualLineEnd: MoveToVisualLineEnd(); break;
        case TextEditOp.MoveOneWordLeft: MoveOneWordLeft(); break;
        case TextEditOp.MoveOneWordRight: MoveOneWordRight(); break;
        case TextEditOp.MoveToNextParagraph: MoveToNextParagraph(); break;
        case TextEditOp.MoveToPreviousParagraph: MoveToPreviousParagraph(); break;
        case TextEditOp.MoveToNextWordStart: MoveToNextWordStart(); break;
        case TextEditOp.MoveToPreviousWordEnd: MoveToPreviousWordEnd(); break;
        case TextEditOp.SelectLeft: SelectLeft(); break;
        case TextEditOp.SelectRight: SelectRight(); break;
        case TextEditOp.SelectUp: SelectUp(); break;
        case TextEditOp.SelectDown: SelectDown(); break;
        case TextEditOp.SelectToTextStart: SelectToTextStart(); break;
        case TextEditOp.SelectToTextEnd: SelectToTextEnd(); break;
        case TextEditOp.ExtendSelectionToVisualLineStart: ExtendSelectionToVisualLineStart(); break;
        case TextEditOp.ExtendSelectionToVisualLineEnd: ExtendSelectionToVisualLineEnd(); break;
        case TextEditOp.SelectToVisualLineStart: SelectToVisualLineStart(); break;
        case TextEditOp.SelectToVisualLineEnd: SelectToVisualLineEnd(); break;
        case TextEditOp.SelectOneWordLeft: SelectOneWordLeft(); break;
        case TextEditOp.SelectOneWordRight: SelectOneWordRight(); break;
        case TextEditOp.SelectToPreviousWordEnd: SelectToPreviousWordEnd(); break;
        case TextEditOp.SelectToNextWordStart: SelectToNextWordStart(); break;
        case TextEditOp.SelectToPreviousParagraph: SelectToPreviousParagraph(); break;
        case TextEditOp.SelectToNextParagraph: SelectToNextParagraph(); break;
        case TextEditOp.Delete: return Delete();
        case TextEditOp.Backspace: return Backspace();
        case TextEditOp.Cut: return Cut();
        case TextEditOp.Copy: Copy(); break;
        case TextEditOp.Paste: return Paste();
        case TextEditOp.SelectAll: SelectAll(); break;
        case TextEditOp.SelectNone: SelectNone(); break;
        default:
            Debug.Log(Event.kEditOperationMissing + operation);
            break;
        }
        return false;
    }
}
}
