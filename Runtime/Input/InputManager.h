#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_bitset.h"

#include <map>
#include <string>
#include <vector>

// Key codes: 0 is no key; the mouse buttons and joystick buttons follow the keyboard.
enum
{
    kKeyNone = 0,
    kKeyMouse0 = 323,
    kKeyMouse1 = 324,
    kKeyMouse2 = 325,
    kKeyJoystickButton0 = 330,
    kKeyCount = 530,
};

// Names of the key codes, built once by SetupKeyNameMapping.
extern std::map<int, std::string> gKeyToName;
extern std::map<std::string, int> gNameToKey;

void SetupKeyNameMapping();
// 0 for a name that is not a key's.
int StringToKey(const std::string& name);
// The empty string for a code without a name.
std::string KeyToString(int code);

class InputManager;

// One named virtual axis: keys, the mouse, a joystick axis or the window movement mapped to a
// smoothed value that scripts read by name.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowMovement = 3,
    };

    DECLARE_SERIALIZE(InputAxis)

    explicit InputAxis(const std::string& axisName = std::string());
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Advances the value by one frame of deltaTime seconds from the manager's key, mouse,
    // joystick and window state.
    virtual void Update(const InputManager& input, float deltaTime);

    void MakeAnalogKey(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouse(int mouseAxis);
    void MakeWindowMovement(int windowAxis);
    void MakeJoystick(int joystickAxis);

    // rawValue for key axes, value for the others.
    float GetRawReading() const { return type == kKeyOrButton ? rawValue : value; }

    std::string name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    SInt32 positiveButton;
    SInt32 negativeButton;
    SInt32 altPositiveButton;
    SInt32 altNegativeButton;
    SInt32 joyNum;
    SInt32 type;
    float value;
    float rawValue;
    SInt32 axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// The project's input settings (the axes) and the engine's key, mouse, joystick and
// quit-request state for the frame.
class InputManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kJoystickCount = 10,
        kJoystickAxisCount = 20,
    };

    explicit InputManager(ObjectCreationMode mode);

    void CheckConsistency() override;
    void Reset() override;

    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    void SetKeyState(int code, bool down);

    // Runs every axis's update for a frame of deltaTime seconds (the time manager's frame delta).
    void ProcessInput(float deltaTime);
    void InputEndFrame();
    void ResetInputAxes();

    float GetAxis(const std::string& axisName) const;
    float GetAxisRaw(const std::string& axisName) const;
    bool GetButton(const std::string& axisName) const;
    bool GetButtonDown(const std::string& axisName) const;
    bool GetButtonUp(const std::string& axisName) const;
    float GetJoystickPosition(int joystick, int joystickAxis) const;
    // Nothing on this device moves a joystick; positions outside the table are ignored.
    void SetJoystickPosition(int joystick, int joystickAxis, float position);

    void MakeDefault();

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetWindowMovement() const { return m_WindowMovement; }
    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    bool GetShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }

private:
    std::vector<InputAxis> m_Axes;
    dynamic_bitset m_CurrentKeyState;
    dynamic_bitset m_ThisFrameKeyDown;
    dynamic_bitset m_ThisFrameKeyUp;
    Vector3f m_MouseDelta;
    Vector2f m_MousePosition;
    Vector2f m_WindowMovement;
    // Cleared at construction and by ResetInputAxes; nothing on this platform reads it.
    bool m_SpareFlag;
    std::vector<std::vector<float>> m_JoystickPos;
    std::string m_InputString;
    bool m_ShouldQuit;
};

InputManager* GetInputManager();

// The platform's input reset hooks: after a level load and when scripts reset the axes, and
// after the player resumes. Touches and the simulated mouse need no reset here.
void ResetInput();
void ResetInputAfterPause();
