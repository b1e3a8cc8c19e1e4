#pragma once
// The touches as the mouse the input manager, the scripts and the GUI think in, and the per-tick
// input step that ages the touch slots and then simulates the mouse.
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Utilities/Vector2.h"

namespace iphone
{
// The mouse simulation's state between input steps; it lives for the whole run.
struct MouseSimulationState
{
    unsigned previousTouchCount = 0;
    Vector2f previousMeanPosition;
    bool lastMouseB0 = false;
    bool lastMouseB1 = false;
};
extern MouseSimulationState gMouseSimulation;

// Live touches as the simulated mouse: buttons, position and movement, then the GUI events.
void SimulateMouseInput();

// Queues the GUI's scroll-wheel event with the delta at a location in window points, or at the
// simulated mouse when there is none.
void QueueScrollWheel(const Vector2f* location, const Vector2f& delta);
}

// The per-tick input step the host runs before each frame.
void InputProcess();

// Queues the GUI mouse events matching this step's simulated mouse.
void SimulateInputEvents();
