/*
 * Turns key, mouse, joystick and window readings into named virtual axes and buttons. SetKeyState
 * and SetJoystickPosition store device state, ProcessInput steps each axis from it, and GetAxis
 * and the button queries look axes up by name, merging those that share one. InputEndFrame drops
 * what belongs to a single frame, so it has to run after ProcessInput and after the frame's
 * queries. Keys are integer codes in memory and names in stored data; two global maps translate
 * between them and must be built before default axes are made or axes are loaded.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

IMPLEMENT_CLASS(InputManager)

std::map<int, std::string> gKeyToName;
std::map<std::string, int> gNameToKey;

namespace
{
struct NamedKey
{
    int code;
    const char* name;
};

// Every named key outside the numbered runs that SetupKeyNameMapping generates.
const NamedKey kNamedKeys[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
    {32, "space"}, {33, "!"}, {34, "\""}, {35, "#"}, {36, "$"}, {38, "&"}, {39, "'"}, {40, "("},
    {41, ")"}, {42, "*"}, {43, "+"}, {44, ","}, {45, "-"}, {46, "."}, {47, "/"}, {58, ":"},
    {59, ";"}, {60, "<"}, {61, "="}, {62, ">"}, {63, "?"}, {64, "@"}, {91, "["}, {92, "\\"},
    {93, "]"}, {94, "^"}, {95, "_"}, {96, "`"}, {127, "delete"}, {266, "[.]"}, {267, "[/]"},
    {268, "[*]"}, {269, "[-]"}, {270, "[+]"}, {271, "enter"}, {272, "equals"}, {273, "up"},
    {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"}, {278, "home"}, {279, "end"},
    {280, "page up"}, {281, "page down"}, {300, "numlock"}, {301, "caps lock"},
    {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"},
    {306, "left ctrl"}, {307, "right alt"}, {308, "left alt"}, {309, "right cmd"},
    {310, "left cmd"}, {311, "left super"}, {312, "right super"}, {313, "alt gr"},
    {314, "compose"}, {315, "help"}, {316, "print screen"}, {317, "sys req"}, {318, "break"},
    {319, "menu"}, {320, "power"}, {321, "euro"}, {322, "undo"},
};

// Formats that use one number ignore b. The longest name made here, "joystick 9 button 19", fits
// the buffer easily; snprintf would cut a longer one short.
std::string Format(const char* format, int a, int b = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

void BuildKeyNames()
{
    gKeyToName.clear();
    for (const NamedKey& key : kNamedKeys)
        gKeyToName[key.code] = key.name;
    for (int digit = 0; digit <= 9; ++digit)
    {
        gKeyToName['0' + digit] = std::string(1, char('0' + digit));
        gKeyToName[256 + digit] = Format("[%d]", digit);
    }
    for (char letter = 'a'; letter <= 'z'; ++letter)
        gKeyToName[letter] = std::string(1, letter);
    // These take codes 160 to 255, right up to the keypad digits that start at 256.
    for (int n = 0; n <= 95; ++n)
        gKeyToName[160 + n] = Format("world %d", n);
    // f1 is 282 and f15 is 296, the same range that MakeKeyEvent treats as function keys.
    for (int n = 1; n <= 15; ++n)
        gKeyToName[281 + n] = Format("f%d", n);
    for (int n = 0; n <= 6; ++n)
        gKeyToName[kKeyMouse0 + n] = Format("mouse %d", n);
    for (int button = 0; button < 20; ++button)
        gKeyToName[kKeyJoystickButton0 + button] = Format("joystick button %d", button);
    // Each joystick has 20 codes, following the 20 of the buttons without a joystick number:
    // joystick 2 button 3 lies 43 past kKeyJoystickButton0.
    for (int joystick = 1; joystick <= 9; ++joystick)
        for (int button = 0; button < 20; ++button)
            gKeyToName[kKeyJoystickButton0 + 20 * joystick + button] = Format("joystick %d button %d", joystick, button);

    // Derived from the finished table so that both directions agree. Names must be unique: if two
    // codes shared one, the higher code would win here, because the map is walked in ascending
    // order.
    gNameToKey.clear();
    for (const auto& entry : gKeyToName)
        gNameToKey[entry.second] = entry.first;
}

void ClearBits(dynamic_bitset& bits)
{
    for (UInt32 i = 0; i < bits.size(); ++i)
        bits.reset_(i);
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}
}

void SetupKeyNameMapping()
{
    // Each InputManager constructor comes through here; the flag lets the maps be built once, and
    // a concurrent caller waits until they are complete.
    static std::once_flag once;
    std::call_once(once, BuildKeyNames);
}

int StringToKey(const std::string& name)
{
    // The match is exact, including case, so "Space" gives kKeyNone. Looking up with find leaves
    // the map unchanged, where operator[] would add an entry for each unknown name.
    std::map<std::string, int>::const_iterator found = gNameToKey.find(name);
    return found == gNameToKey.end() ? kKeyNone : found->second;
}

std::string KeyToString(int code)
{
    std::map<int, std::string>::const_iterator found = gKeyToName.find(code);
    return found == gKeyToName.end() ? std::string() : found->second;
}

InputAxis::InputAxis(const std::string& axisName)
    : name(axisName)
    , positiveButton(kKeyNone)
    , negativeButton(kKeyNone)
    , altPositiveButton(kKeyNone)
    , altNegativeButton(kKeyNone)
    , joyNum(0)
    , type(kKeyOrButton)
    , value(0.0f)
    , rawValue(0.0f)
    , axis(0)
    , gravity(0.0f)
    , dead(0.001f)
    , sensitivity(0.1f)
    , snap(false)
    , invert(false)
{
}

// Steps one axis from the manager's current state. Key axes build on the value of the last frame,
// while mouse, joystick and window axes compute theirs afresh. Only key axes use deltaTime, since
// mouse and window readings are already movements gathered over the frame.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Between frames the value is kept in the axis's own sense; turn it back before stepping.
    if (invert)
        value = -value;

    switch (type)
    {
    case kKeyOrButton:
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0.0f;
        // Opposite keys cancel: the break leaves the switch with the value held where it was and a
        // raw value of 0. The inversion at the end still runs and restores the sign.
        if (positive && negative)
            break;
        if (positive)
        {
            // Snapping uses up this step: the value drops to 0 now and starts climbing on the next
            // update.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += deltaTime * sensitivity;
                // Still on the opposite side, so gravity speeds the return. Without snap, at rates
                // of 3 and a step of 0.1, -0.9 goes to -0.6 and then to -0.3.
                if (value < 0.0f)
                    value += deltaTime * gravity;
            }
            value = std::min(value, 1.0f);
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= deltaTime * sensitivity;
                if (value > 0.0f)
                    value -= deltaTime * gravity;
            }
            value = std::max(value, -1.0f);
            rawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            // With no key held the value falls back, and max and min stop it at 0 instead of
            // letting it swing past: 0.02 less a step of 0.05 gives 0. An axis with gravity 0
            // keeps its value after release.
            if (value > 0.0f)
                value = std::max(value - deltaTime * gravity, 0.0f);
            else if (value < 0.0f)
                value = std::min(value + deltaTime * gravity, 0.0f);
        }
        break;
    }
    case kMouseMovement:
    {
        const Vector3f& delta = input.GetMouseDelta();
        rawValue = axis == 0 ? delta.x : (axis == 1 ? delta.y : delta.z);
        value = rawValue * sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        const float position = input.GetJoystickPosition(joyNum, axis);
        rawValue = position;
        // The dead zone applies after sensitivity, and the remainder is stretched over the full
        // range so that output starts from 0 at its edge. With dead 0.19 and sensitivity 1, a
        // position of 0.1 gives 0 and 0.595 gives (0.595 - 0.19) / 0.81 = 0.5.
        const float v = position * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (-dead < v && v < dead)
            value = 0.0f;
        else if (1.0f - dead > 0.0f)
            value = Sign(v) * (std::fabs(v) - dead) / (1.0f - dead);
        else
            // A dead zone reaching the full deflection leaves nothing to rescale: 0 / 0 would
            // follow, and the stick is at its end.
            value = Sign(v);
        break;
    }
    case kWindowMovement:
    {
        const Vector2f& movement = input.GetWindowMovement();
        rawValue = axis == 0 ? movement.x : movement.y;
        value = rawValue * sensitivity;
        break;
    }
    default:
        break;
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// At 3 units a second the value needs a third of a second to go from 0 to 1, and as long to fall
// back.
void InputAxis::MakeAnalogKey(int positive, int negative, int altPositive, int altNegative)
{
    type = kKeyOrButton;
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

// A rate of 1000 makes the value act as on or off: a frame of 0.016 s adds 16, which Update cuts
// to 1. Clearing the negative keys keeps a button from pulling the value below 0.
void InputAxis::MakeButton(int positive, int altPositive)
{
    type = kKeyOrButton;
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = kKeyNone;
    altNegativeButton = kKeyNone;
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

// At this sensitivity a movement of 10 in one frame reads as 1; mouse values are not clamped.
void InputAxis::MakeMouse(int mouseAxis)
{
    type = kMouseMovement;
    dead = 0.0f;
    sensitivity = 0.1f;
    axis = mouseAxis;
}

void InputAxis::MakeWindowMovement(int windowAxis)
{
    type = kWindowMovement;
    dead = 0.0f;
    sensitivity = 0.1f;
    axis = windowAxis;
}

// Turns inversion off, so a caller that wants an inverted stick sets invert afterwards, as
// MakeDefault does for Vertical.
void InputAxis::MakeJoystick(int joystickAxis)
{
    type = kJoystickAxis;
    gravity = 0.0f;
    dead = 0.19f;
    sensitivity = 1.0f;
    snap = false;
    axis = joystickAxis;
    invert = false;
}

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(name, "m_Name");
    TRANSFER(descriptiveName);
    TRANSFER(descriptiveNegativeName);

    // Keys are stored by name. Starting from the current names means a field the stored data
    // lacks keeps its current key when read.
    std::string negative = KeyToString(negativeButton);
    std::string positive = KeyToString(positiveButton);
    std::string altNegative = KeyToString(altNegativeButton);
    std::string altPositive = KeyToString(altPositiveButton);
    transfer.Transfer(negative, "negativeButton", kDontAnimate);
    transfer.Transfer(positive, "positiveButton", kDontAnimate);
    transfer.Transfer(altNegative, "altNegativeButton");
    transfer.Transfer(altPositive, "altPositiveButton");
    // Only reading converts names back to codes. A name the table lacks becomes kKeyNone, so an
    // unknown key unbinds that slot instead of failing the load.
    if (transfer.IsReading())
    {
        negativeButton = StringToKey(negative);
        positiveButton = StringToKey(positive);
        altNegativeButton = StringToKey(altNegative);
        altPositiveButton = StringToKey(altPositive);
    }

    TRANSFER(gravity);
    TRANSFER(dead);
    transfer.Transfer(sensitivity, "sensitivity", kDontAnimate);
    TRANSFER(snap);
    TRANSFER(invert);
    // Sits between the two flags and the integers; moving it would change the layout of stored
    // data.
    transfer.Align();
    transfer.Transfer(type, "type", kDontAnimate);
    TRANSFER(axis);
    TRANSFER(joyNum);
}

InputManager::InputManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_SpareFlag(false)
    , m_ShouldQuit(false)
{
    // Must come before MakeDefault, which finds its keys by name: with empty maps every default
    // binding would be kKeyNone.
    SetupKeyNameMapping();
    MakeDefault();
    // The key queries check codes against kKeyCount, not against the size of the bitsets, so all
    // three need this length.
    m_CurrentKeyState.resize(kKeyCount);
    m_ThisFrameKeyDown.resize(kKeyCount);
    m_ThisFrameKeyUp.resize(kKeyCount);
    m_JoystickPos.assign(kJoystickCount, std::vector<float>(kJoystickAxisCount, 0.0f));
}

void InputManager::CheckConsistency()
{
    ResetInputAxes();
}

void InputManager::Reset()
{
    // MakeDefault appends, so without this the default axes would be added to the existing ones.
    m_Axes.clear();
    MakeDefault();
}

// Codes come from stored names or from the engine itself; anything outside the table is no key.
bool InputManager::GetKey(int code) const
{
    if (code < 0 || code >= kKeyCount)
        return false;
    // The second test catches a key pressed and released within one frame: it is no longer held,
    // yet it counts as pressed until InputEndFrame.
    return m_CurrentKeyState.test(code) || m_ThisFrameKeyDown.test(code);
}

bool InputManager::GetKeyDown(int code) const
{
    return code >= 0 && code < kKeyCount && m_ThisFrameKeyDown.test(code);
}

bool InputManager::GetKeyUp(int code) const
{
    return code >= 0 && code < kKeyCount && m_ThisFrameKeyUp.test(code);
}

void InputManager::SetKeyState(int code, bool down)
{
    if (code < 0 || code >= kKeyCount)
        return;
    // Only a change of state marks the frame bits, so repeated down reports of a held key do not
    // count as new presses. A press and release in the same frame sets both the down and the up
    // bit.
    const bool held = m_CurrentKeyState.test(code);
    if (down && !held)
        m_ThisFrameKeyDown.set_(code, true);
    if (!down && held)
        m_ThisFrameKeyUp.set_(code, true);
    m_CurrentKeyState.set_(code, down);
}

void InputManager::ProcessInput(float deltaTime)
{
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Held keys and joystick positions stay, because they are lasting states that change only when new
// ones are reported. Mouse and window movement must be zeroed, or the next update would apply the
// same movement again.
void InputManager::InputEndFrame()
{
    ClearBits(m_ThisFrameKeyDown);
    ClearBits(m_ThisFrameKeyUp);
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowMovement = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

// Held keys are forgotten without a key-up being reported. If a key is still down physically, the
// next down report counts as a fresh press.
void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    ClearBits(m_CurrentKeyState);
    ClearBits(m_ThisFrameKeyDown);
    ClearBits(m_ThisFrameKeyUp);
    for (std::vector<float>& joystick : m_JoystickPos)
        std::fill(joystick.begin(), joystick.end(), 0.0f);
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowMovement = Vector2f(0.0f, 0.0f);
    m_SpareFlag = false;
}

// Among axes of the same name the one furthest from 0 wins, with its sign: a key axis at 0.3 and a
// stick at -0.8 give -0.8. On a tie the earlier axis is kept, and an unknown name gives 0.
float InputManager::GetAxis(const std::string& axisName) const
{
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.name == axisName && std::fabs(axis.value) > std::fabs(best))
            best = axis.value;
    return best;
}

float InputManager::GetAxisRaw(const std::string& axisName) const
{
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        const float reading = axis.GetRawReading();
        if (axis.name == axisName && std::fabs(reading) > std::fabs(best))
            best = reading;
    }
    return best;
}

bool InputManager::GetButton(const std::string& axisName) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.name != axisName)
            continue;
        // The axis type is not tested here, unlike in GetButtonDown and GetButtonUp, so keys bound
        // to a mouse or joystick axis count as well.
        if (GetKey(axis.positiveButton) || GetKey(axis.negativeButton) || GetKey(axis.altPositiveButton)
            || GetKey(axis.altNegativeButton))
            return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& axisName) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.name != axisName || axis.type != InputAxis::kKeyOrButton)
            continue;
        if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton)
            || GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

// Answers for each key separately: with "right" and "d" on one axis, letting go of "right" gives
// true even while "d" is still held.
bool InputManager::GetButtonUp(const std::string& axisName) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.name != axisName || axis.type != InputAxis::kKeyOrButton)
            continue;
        if (GetKeyUp(axis.positiveButton) || GetKeyUp(axis.negativeButton) || GetKeyUp(axis.altPositiveButton)
            || GetKeyUp(axis.altNegativeButton))
            return true;
    }
    return false;
}

// The joystick number comes from stored axes: a negative one reads as out of range.
float InputManager::GetJoystickPosition(int joystick, int joystickAxis) const
{
    if (unsigned(joystick) >= m_JoystickPos.size())
        return 0.0f;
    const std::vector<float>& axes = m_JoystickPos[unsigned(joystick)];
    if (unsigned(joystickAxis) >= axes.size())
        return 0.0f;
    return axes[unsigned(joystickAxis)];
}

void InputManager::SetJoystickPosition(int joystick, int joystickAxis, float position)
{
    // Out-of-range numbers are ignored; the casts turn negative ones into large values that fail
    // the same test.
    if (unsigned(joystick) < m_JoystickPos.size() && unsigned(joystickAxis) < m_JoystickPos[unsigned(joystick)].size())
        m_JoystickPos[unsigned(joystick)][unsigned(joystickAxis)] = position;
}

void InputManager::MakeDefault()
{
    // The returned reference points into the vector and is valid only until the next add, which
    // may reallocate. Finish setting up one axis before adding another.
    auto add = [this](const char* axisName) -> InputAxis& {
        m_Axes.push_back(InputAxis(axisName));
        return m_Axes.back();
    };
    add("Horizontal").MakeAnalogKey(StringToKey("right"), StringToKey("left"), StringToKey("d"), StringToKey("a"));
    add("Vertical").MakeAnalogKey(StringToKey("up"), StringToKey("down"), StringToKey("w"), StringToKey("s"));
    add("Fire1").MakeButton(StringToKey("left ctrl"), StringToKey("mouse 0"));
    add("Fire2").MakeButton(StringToKey("left alt"), StringToKey("mouse 1"));
    add("Fire3").MakeButton(StringToKey("left cmd"), StringToKey("mouse 2"));
    add("Jump").MakeButton(StringToKey("space"), kKeyNone);
    add("Mouse X").MakeMouse(0);
    add("Mouse Y").MakeMouse(1);
    add("Mouse ScrollWheel").MakeMouse(2);
    add("Window Shake X").MakeWindowMovement(0);
    add("Window Shake Y").MakeWindowMovement(1);
    // A second axis under the same name lets keys and stick drive one input, since GetAxis takes
    // the stronger of the two.
    InputAxis& horizontal = add("Horizontal");
    horizontal.MakeJoystick(0);
    horizontal.joyNum = 0;
    InputAxis& vertical = add("Vertical");
    vertical.MakeJoystick(1);
    vertical.joyNum = 0;
    vertical.invert = true;
    add("Fire1").MakeButton(StringToKey("joystick button 0"), kKeyNone);
    add("Fire2").MakeButton(StringToKey("joystick button 1"), kKeyNone);
    add("Fire3").MakeButton(StringToKey("joystick button 2"), kKeyNone);
    add("Jump").MakeButton(StringToKey("joystick button 3"), kKeyNone);
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the axis setup is stored; key states, joystick positions and movements exist at run
    // time alone.
    TRANSFER(m_Axes);
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

InputManager* GetInputManager()
{
    // The cast is unchecked, so this slot of the context must hold an InputManager or null.
    // CaptureEventMousePosition, for one, allows for null.
    return static_cast<InputManager*>(GetManagerFromContext(ManagerContext::kInputManager));
}

void ResetInput()
{
}

void ResetInputAfterPause()
{
}
