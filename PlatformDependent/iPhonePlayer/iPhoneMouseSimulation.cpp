#include "PlatformDependent/iPhonePlayer/iPhoneMouseSimulation.h"

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScreen.h"

namespace iphone
{
MouseSimulationState gMouseSimulation;

// The device has no mouse; the input manager, the scripts and the GUI all think in mouse terms,
// so the live touches stand in for it: one finger holds the first button, two the second too.
void SimulateMouseInput()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    MouseSimulationState& state = gMouseSimulation;

    unsigned live = 0;
    Vector2f sum(0.0f, 0.0f);
    for (const Touch& slot : gTouches)
    {
        if (!IsLive(slot))
            continue;
        ++live;
        sum += slot.position;
    }

    for (unsigned button = 0; button < 3; ++button)
    {
        if (button < live)
            input->SetKeyState(kKeyMouse0 + int(button), true);
        else if (button < state.previousTouchCount)
            input->SetKeyState(kKeyMouse0 + int(button), false);
    }
    state.previousTouchCount = live;

    // Without touches the mouse stays where the last finger left it.
    if (live > 0)
    {
        const Vector2f mean = sum * (1.0f / float(live));
        input->SetMousePosition(mean);
        input->SetMouseDelta(Vector3f(mean.x - state.previousMeanPosition.x, mean.y - state.previousMeanPosition.y, 0.0f));
        state.previousMeanPosition = mean;
    }

    SimulateInputEvents();
}

void QueueScrollWheel(const Vector2f* location, const Vector2f& delta)
{
    InputEvent event;
    CaptureEventMousePosition(event);
    if (location != nullptr)
    {
        // Screen points, origin bottom left, to GUI points, origin top left.
        const Vector2f point = WindowPointToScreenPoint(*location);
        event.mousePosition = Vector2f(point.x, InputScreenHeight() - point.y);
    }
    event.type = InputEvent::kScrollWheel;
    event.delta = delta;
    GetGUIManager().QueueEvent(event);
}
}

void SimulateInputEvents()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    iphone::MouseSimulationState& state = iphone::gMouseSimulation;
    GUIManager& gui = GetGUIManager();

    // Held, or gone down within this frame.
    const bool mouse0 = input->GetKey(kKeyMouse0);
    const bool mouse1 = input->GetKey(kKeyMouse1);

    const Vector3f& delta = input->GetMouseDelta();
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > 1e-6f)
    {
        InputEvent event;
        CaptureEventMousePosition(event);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (mouse0)
            event.type = InputEvent::kMouseDrag;
        if (mouse1)
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        gui.QueueEvent(event);
    }

    const bool pressed[2] = {mouse0, mouse1};
    bool* reported[2] = {&state.lastMouseB0, &state.lastMouseB1};
    for (int button = 0; button < 2; ++button)
    {
        if (pressed[button] == *reported[button])
            continue;
        InputEvent event;
        CaptureEventMousePosition(event);
        event.button = button;
        event.type = pressed[button] ? InputEvent::kMouseDown : InputEvent::kMouseUp;
        gui.QueueEvent(event);
        *reported[button] = pressed[button];
    }
}

void InputProcess()
{
    iphone::AdvanceEventFrame();
    iphone::SimulateMouseInput();
}
