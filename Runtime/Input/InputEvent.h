#pragma once
// The one event record of input and the immediate-mode GUI. Managed code holds a byte-for-byte
// copy of it, so its field order and offsets are fixed: every field up to the key words sits
// where the 32-bit layout put it; the command-name pointer is 8 bytes here and starts at 96.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Vector2.h"

class InputEvent
{
public:
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11,
        kUsed = 12,
    };

    // A fresh event is of type ignore, with both float groups zeroed.
    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Type ignore and every field zero except the two float groups, which keep their values.
    void Init();
    // The event the GUI repaints with: no command, Init, type repaint.
    void EmptyRepaintEvent();

    // Keeps a copy of the text; null clears it.
    void SetCommandName(const char* name);

    SInt32 type;
    Vector2f mousePosition;
    Vector2f delta;
    float firstFloatGroup[6];
    float secondFloatGroup[6];
    SInt32 button;
    SInt32 modifiers;
    float mouseFloat;
    SInt32 mouseCount;
    SInt32 reserved;
    UInt16 firstKeyWord;
    UInt16 secondKeyWord;
    // Owned; null or a heap copy of a zero-terminated command name.
    char* commandName;
};

// Writes a copy of source over the record a script event holds. Nothing native runs when the
// collector frees a script event, so that record must own nothing: its command name points into a
// process-wide table of names (one entry per distinct name) instead of a copy of its own.
void CopyEventIntoScriptRecord(InputEvent& destination, const InputEvent& source);

// Modifier bits of key and mouse events, as scripts see them.
enum InputEventModifier
{
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
    kModifierCommand = 8,
    kModifierCapsLock = 32,
    kModifierFunctionKey = 64,
};

// A key pressed (down) or released, as the GUI's key-combination texts describe the same key: the
// arrows, home, end, the page keys, insert, backspace, delete and the function keys carry the
// function-key bit; return and the keypad's enter carry the line feed as their character. Other
// keys carry no character: what they type arrives as character events.
void MakeKeyEvent(InputEvent& event, bool down, int keyCode, int modifiers);
// One typed character: a key-down without a key code.
void MakeCharacterEvent(InputEvent& event, UInt16 character);

// Init, then the mouse fields of a simulated mouse event at the input manager's mouse position,
// turned from screen points (origin bottom left) into GUI points (origin top left).
void CaptureEventMousePosition(InputEvent& event);
