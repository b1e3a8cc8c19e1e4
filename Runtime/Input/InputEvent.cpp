/*
 * Builds, copies and resets the input event record, whose command name is the one resource it
 * owns. Copying, assigning and SetCommandName duplicate the text through CopyName, so ordinary
 * events do not share a buffer, and Init frees the one held. Script records take another path:
 * CopyEventIntoScriptRecord copies the bytes and points the record at an interned name that
 * nothing here frees. The Make functions and CaptureEventMousePosition fill in an event the caller
 * already has.
 */
#include "Runtime/Input/InputEvent.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScreen.h"

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

// Managed code reads the record at these offsets.
static_assert(offsetof(InputEvent, type) == 0, "InputEvent layout");
static_assert(offsetof(InputEvent, mousePosition) == 4, "InputEvent layout");
static_assert(offsetof(InputEvent, delta) == 12, "InputEvent layout");
static_assert(offsetof(InputEvent, firstFloatGroup) == 20, "InputEvent layout");
static_assert(offsetof(InputEvent, secondFloatGroup) == 44, "InputEvent layout");
static_assert(offsetof(InputEvent, button) == 68, "InputEvent layout");
static_assert(offsetof(InputEvent, modifiers) == 72, "InputEvent layout");
static_assert(offsetof(InputEvent, mouseFloat) == 76, "InputEvent layout");
static_assert(offsetof(InputEvent, mouseCount) == 80, "InputEvent layout");
static_assert(offsetof(InputEvent, reserved) == 84, "InputEvent layout");
static_assert(offsetof(InputEvent, firstKeyWord) == 88, "InputEvent layout");
static_assert(offsetof(InputEvent, secondKeyWord) == 90, "InputEvent layout");
// The second key word ends at 92; the alignment of the 8-byte pointer moves the name to 96 and
// leaves four bytes of padding.
static_assert(offsetof(InputEvent, commandName) == 96, "InputEvent layout");
static_assert(sizeof(InputEvent) == 104, "InputEvent layout");

namespace
{
char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    // One more than the length makes room for the terminator, which the copy below includes. The
    // array form of new matches the delete[] used on every owned name.
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Names live for the whole run: the records of script events point at them.
const char* InternCommandName(const char* name)
{
    // Inserting into a set does not move its existing nodes, so pointers handed out earlier stay
    // valid. The set is never deleted, so they also survive static destruction.
    static std::set<std::string>* s_CommandNames = new std::set<std::string>();
    if (name == nullptr)
        return nullptr;
    return s_CommandNames->insert(name).first->c_str();
}

void SetMouseFloatGroups(InputEvent& event)
{
    // Init leaves both float groups alone, so a reused event would otherwise keep its old values
    // here.
    const float values[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(event.firstFloatGroup, values, sizeof(values));
    std::memcpy(event.secondFloatGroup, values, sizeof(values));
}
}

// The name has to be null before Init runs, because Init deletes it. The float groups are zeroed
// here since Init does not touch them.
InputEvent::InputEvent()
    : commandName(nullptr)
{
    std::memset(firstFloatGroup, 0, sizeof(firstFloatGroup));
    std::memset(secondFloatGroup, 0, sizeof(secondFloatGroup));
    Init();
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type)
    , mousePosition(other.mousePosition)
    , delta(other.delta)
    , button(other.button)
    , modifiers(other.modifiers)
    , mouseFloat(other.mouseFloat)
    , mouseCount(other.mouseCount)
    , reserved(other.reserved)
    , firstKeyWord(other.firstKeyWord)
    , secondKeyWord(other.secondKeyWord)
    , commandName(CopyName(other.commandName))
{
    std::memcpy(firstFloatGroup, other.firstFloatGroup, sizeof(firstFloatGroup));
    std::memcpy(secondFloatGroup, other.secondFloatGroup, sizeof(secondFloatGroup));
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // Copy the name before freeing ours: assigning an event to itself must keep its name.
    char* name = CopyName(other.commandName);
    delete[] commandName;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    std::memcpy(firstFloatGroup, other.firstFloatGroup, sizeof(firstFloatGroup));
    std::memcpy(secondFloatGroup, other.secondFloatGroup, sizeof(secondFloatGroup));
    button = other.button;
    modifiers = other.modifiers;
    mouseFloat = other.mouseFloat;
    mouseCount = other.mouseCount;
    reserved = other.reserved;
    firstKeyWord = other.firstKeyWord;
    secondKeyWord = other.secondKeyWord;
    commandName = name;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::Init()
{
    type = kIgnore;
    mousePosition = Vector2f(0.0f, 0.0f);
    delta = Vector2f(0.0f, 0.0f);
    button = 0;
    modifiers = 0;
    mouseFloat = 0.0f;
    mouseCount = 0;
    reserved = 0;
    firstKeyWord = 0;
    secondKeyWord = 0;
    // Init is also how a live event is reset: it must not leak the name it held.
    delete[] commandName;
    commandName = nullptr;
}

void InputEvent::EmptyRepaintEvent()
{
    SetCommandName(nullptr);
    Init();
    type = kRepaint;
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the old name is freed, so passing the event's own commandName works.
    char* copy = CopyName(name);
    delete[] commandName;
    commandName = copy;
}

void CaptureEventMousePosition(InputEvent& event)
{
    // This also sets the type to ignore, so a caller sets the type it wants afterwards.
    event.Init();
    SetMouseFloatGroups(event);
    const InputManager* input = GetInputManager();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    // On a screen 600 high, a mouse 100 above the bottom edge ends up at y 500 from the top.
    event.mousePosition = Vector2f(position.x, InputScreenHeight() - position.y);
    event.mouseFloat = 1.0f;
    event.mouseCount = 1;
    event.reserved = 0;
}

void CopyEventIntoScriptRecord(InputEvent& destination, const InputEvent& source)
{
    const char* name = InternCommandName(source.commandName);
    // Copies the 96 bytes before the name. The destination's old pointer is then overwritten
    // without being freed, so the destination must not own a name; nor may its destructor run
    // later, as that would delete[] the interned text.
    std::memcpy(static_cast<void*>(&destination), static_cast<const void*>(&source), offsetof(InputEvent, commandName));
    destination.commandName = const_cast<char*>(name);
}

// Sets only the type, key words and modifiers. Mouse fields, float groups and the command name
// keep their values, so a reused event needs Init first.
void MakeKeyEvent(InputEvent& event, bool down, int keyCode, int modifiers)
{
    event.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
    event.secondKeyWord = UInt16(keyCode);
    event.firstKeyWord = 0;
    // The function-key bit depends on the key code alone, whatever the caller passed: up (273)
    // gains it, while a (97) loses it.
    event.modifiers = modifiers & ~kModifierFunctionKey;
    const bool arrowsAndPages = keyCode >= 273 && keyCode <= 281;
    const bool functionKeys = keyCode >= 282 && keyCode <= 296;
    if (arrowsAndPages || functionKeys || keyCode == 8 || keyCode == 127)
        event.modifiers |= kModifierFunctionKey;
    if (keyCode == 13 || keyCode == 271)
        event.firstKeyWord = '\n';
}

void MakeCharacterEvent(InputEvent& event, UInt16 character)
{
    event.type = InputEvent::kKeyDown;
    event.secondKeyWord = 0;
    event.firstKeyWord = character;
    event.modifiers = 0;
}
