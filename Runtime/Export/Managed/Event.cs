using System;
using System.Collections;
using System.Globalization;
using System.Runtime.InteropServices;

namespace HalvoEngine
{
public enum EventType
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    Ignore = 11,
    Used = 12,
}

// One GUI input event. The object holds the engine's input event record by value, so native code
// reads and writes it in place: the offsets are those of the record, whose fields this class does
// not name are carried along untouched. The command name points into the engine's table of names.
[StructLayout(LayoutKind.Explicit, Size = 104)]
public sealed partial class Event
{
    [Flags]
    public enum Modifiers
    {
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        CapsLock = 32,
        FunctionKey = 64,
    }

    [FieldOffset(0)] int m_Type;
    [FieldOffset(4)] Vector2 m_MousePosition;
    [FieldOffset(12)] Vector2 m_Delta;
    [FieldOffset(72)] int m_Modifiers;
    [FieldOffset(80)] int m_ClickCount;
    [FieldOffset(88)] ushort m_Character;
    [FieldOffset(90)] short m_KeyCode;
#pragma warning disable 0169
    [FieldOffset(96)] IntPtr m_CommandName;
#pragma warning restore 0169

    static Event s_Current;

    public static Event current { get { return s_Current; } set { s_Current = value; } }

    public EventType type
    {
        get
        {
            if (this != (object)s_Current)
                return (EventType)m_Type;
            if (!GUI.enabled)
                return m_Type == 7 || m_Type == 8 || m_Type == 12 ? (EventType)m_Type : EventType.Ignore;
            if (GUIClip.enabled)
                return (EventType)m_Type;
            return m_Type == 0 || m_Type == 1 ? EventType.Ignore : (EventType)m_Type;
        }
        set { m_Type = (int)value; }
    }

    public EventType TypeSeenByControl(int controlID)
    {
        if (GUIUtility.activeControl == 0)
            return type;
        switch (m_Type)
        {
            case 0:
            case 1:
            case 2:
            case 3:
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled || GUIUtility.activeControl == controlID)
                    return (EventType)m_Type;
                return EventType.Ignore;
            case 4:
            case 5:
            case 6:
                if (!GUI.enabled)
                    return EventType.Ignore;
                if (GUIClip.enabled || GUIUtility.activeControl == controlID || GUIUtility.keyboardFocusControl == controlID)
                    return (EventType)m_Type;
                return EventType.Ignore;
            default:
                return (EventType)m_Type;
        }
    }

    public Vector2 mousePosition { get { return m_MousePosition; } }
    public Vector2 delta { get { return m_Delta; } }
    public Modifiers modifiers { get { return (Modifiers)m_Modifiers; } set { m_Modifiers = (int)value; } }
    public bool shift { get { return (m_Modifiers & 1) != 0; } }
    public int clickCount { get { return m_ClickCount; } }
    public char character { get { return (char)m_Character; } set { m_Character = (ushort)value; } }
    public KeyCode keyCode { get { return (KeyCode)m_KeyCode; } set { m_KeyCode = (short)value; } }
    public bool isKey { get { EventType t = type; return t == EventType.KeyDown || t == EventType.KeyUp; } }
    public bool isMouse { get { EventType t = type; return t >= EventType.MouseDown && t <= EventType.MouseDrag; } }

    public void Use() { m_Type = 12; }

    struct KeyName
    {
        public string name;
        public char character;
        public short keyCode;
        // 1 sets the function-key flag, -1 clears it, 0 leaves the modifiers alone.
        public int functionKey;

        public KeyName(string name, char character, int keyCode, int functionKey)
        {
            this.name = name;
            this.character = character;
            this.keyCode = (short)keyCode;
            this.functionKey = functionKey;
        }
    }

    // The key names of key-combination texts, the one place these texts are chosen. A toolbar's
    // end buttons find their styles by the arrows' names, its middle ones by the third text.
    internal const string kLeftArrowKeyName = "left";
    internal const string kRightArrowKeyName = "right";
    internal const string kToolbarMiddleName = "mid";
    static readonly KeyName[] s_KeyNames = MakeKeyNames();

    // The text editor's key bindings, each key beside the number of the editing operation it runs.
    // Every platform: the arrows, with shift to select, and the two deleting keys.
    internal static readonly string[] kEditKeysCommon = {
        kLeftArrowKeyName, kRightArrowKeyName, "up", "down", "#" + kLeftArrowKeyName, "#" + kRightArrowKeyName, "#up", "#down",
        "delete", "backspace"};
    internal static readonly int[] kEditOpsCommon = {0, 1, 2, 3, 18, 19, 20, 21, 36, 37};
    // Platforms with a control key for words and text ends.
    internal static readonly string[] kEditKeysSetA = {
        "&left", "&right", "^left", "^right", "^up", "^down", "home", "end", "^home", "^end", "#^home", "#^end",
        "#&left", "#&right", "#^up", "#^down", "#^left", "#^right", "#&up", "#&down", "#home", "#end", "#%up", "#%down",
        "^a", "^x", "^c", "^v", "#delete", "#backspace", "^b", "^f", "%a", "%e"};
    internal static readonly int[] kEditOpsSetA = {
        10, 11, 12, 13, 15, 14, 10, 11, 6, 7, 22, 23, 26, 27, 34, 35, 30, 31, 34, 35, 26, 27, 22, 23, 42, 39, 40, 41, 36, 37, 0, 1, 4, 5};
    // Platforms with a command key: option moves by words, command edits; nine keys are set A's
    // with other operations.
    internal static readonly string[] kEditKeysSetB = {
        "home", "end", "&left", "&right", "&up", "&down", "#&left", "#&right", "#^up", "#^down", "#^home", "#^end", "%a", "%x", "%c", "%v"};
    internal static readonly int[] kEditOpsSetB = {10, 11, 17, 16, 15, 14, 32, 33, 34, 35, 28, 29, 42, 39, 40, 41};
    // Followed by the operation's name.
    internal const string kEditOperationMissing = "The text editor has no implementation of the operation ";
    const string kUnknownKeyName = "Unknown key name in a key combination: ";

    static KeyName[] MakeKeyNames()
    {
        ArrayList names = new ArrayList();
        for (int digit = 0; digit < 10; ++digit)
            names.Add(new KeyName("[" + digit + "]", (char)('0' + digit), 256 + digit, 0));
        names.Add(new KeyName("[.]", '.', 266, 0));
        names.Add(new KeyName("[/]", '/', 267, 0));
        names.Add(new KeyName("[-]", '-', 269, 0));
        names.Add(new KeyName("[+]", '+', 270, 0));
        names.Add(new KeyName("[=]", '=', 272, 0));
        names.Add(new KeyName("equals", '=', 272, 0));
        names.Add(new KeyName("enter", '\n', 271, 0));
        names.Add(new KeyName("up", '\0', 273, 1));
        names.Add(new KeyName("down", '\0', 274, 1));
        names.Add(new KeyName(kLeftArrowKeyName, '\0', 276, 1));
        names.Add(new KeyName(kRightArrowKeyName, '\0', 275, 1));
        names.Add(new KeyName("insert", '\0', 277, 1));
        names.Add(new KeyName("home", '\0', 278, 1));
        names.Add(new KeyName("end", '\0', 279, 1));
        names.Add(new KeyName("page down", '\0', 281, 1));
        names.Add(new KeyName("page up", '\0', 280, 1));
        names.Add(new KeyName("pgup", '\0', 280, 1));
        names.Add(new KeyName("pgdown", '\0', 281, 1));
        names.Add(new KeyName("backspace", '\0', 8, 1));
        names.Add(new KeyName("delete", '\0', 127, 1));
        names.Add(new KeyName("tab", '\0', 9, 0));
        for (int f = 1; f <= 15; ++f)
            names.Add(new KeyName("f" + f, '\0', 281 + f, 1));
        names.Add(new KeyName("escape", '\0', 27, 0));
        names.Add(new KeyName("return", '\n', 13, -1));
        names.Add(new KeyName("space", ' ', 0, -1));
        return (KeyName[])names.ToArray(typeof(KeyName));
    }

    // Parses texts such as "^a" or "#%up" into a key-down event: "#", "^", "&" and "%" in front add shift, control, alt and command. A text of prefixes
    // alone, or an empty key name, raises the runtime's index-out-of-range exception.
    public static Event ParseKeyCombination(string key)
    {
        Event evt = new Event();
        evt.m_Type = (int)EventType.KeyDown;
        int i = 0;
        for (;; ++i)
        {
            char c = key[i];
            if (c == '#')
                evt.m_Modifiers |= 1;
            else if (c == '^')
                evt.m_Modifiers |= 2;
            else if (c == '&')
                evt.m_Modifiers |= 4;
            else if (c == '%')
                evt.m_Modifiers |= 8;
            else
                break;
        }
        string name = key.Substring(i).ToLowerInvariant();
        foreach (KeyName entry in s_KeyNames)
        {
            if (entry.name != name)
                continue;
            evt.m_Character = entry.character;
            evt.m_KeyCode = entry.keyCode;
            if (entry.functionKey > 0)
                evt.m_Modifiers |= 64;
            else if (entry.functionKey < 0)
                evt.m_Modifiers &= ~64;
            return evt;
        }
        if (name.Length != 1)
            Debug.LogError(kUnknownKeyName + name);
        evt.m_Character = name[0];
        evt.m_KeyCode = (short)name[0];
        if (evt.m_Modifiers != 0)
            evt.m_Character = 0;
        return evt;
    }

    public override bool Equals(object other)
    {
        if (other == null)
            return false;
        if (ReferenceEquals(this, other))
            return true;
        if (other.GetType() != typeof(Event))
            return false;
        Event evt = (Event)other;
        if (type != evt.type || m_Modifiers != evt.m_Modifiers)
            return false;
        if (isKey)
            return m_KeyCode == evt.m_KeyCode;
        if (isMouse)
            return m_MousePosition == evt.m_MousePosition;
        return false;
    }

    public override int GetHashCode()
    {
        int hash = 1;
        if (isKey)
            hash = (ushort)m_KeyCode;
        if (isMouse)
            hash = m_MousePosition.GetHashCode();
        return (hash * 37) | m_Modifiers;
    }

    public override string ToString()
    {
        if (isKey)
        {
            if (m_Character == 0)
                return String.Format(CultureInfo.InvariantCulture, "Event:{0}   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
            return "Event:" + type + "   Character:" + ((int)m_Character).ToString(CultureInfo.InvariantCulture) + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
        }
        if (isMouse)
            return String.Format(CultureInfo.InvariantCulture, "Event: {0}   Position: {1} Modifiers: {2}", type, m_MousePosition, modifiers);
        return type.ToString();
    }
}
}
