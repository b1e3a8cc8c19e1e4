#pragma once
// The player's entry points through which the host hands over touches and accelerometer
// samples, and the input step of every tick. Touches and samples are forwarded also while the
// player is paused.
#include "Runtime/Input/iPhoneInput.h"

// All four do the same, since every touch carries its own phase: the touches that changed in
// one host callback, and the identities of every touch the host still knows.
void HalvoSendTouchesBegin(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount);
void HalvoSendTouchesEnded(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount);
void HalvoSendTouchesCancelled(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount);
void HalvoSendTouchesMoved(const iphone::PlatformTouch* touches, size_t touchCount,
    const iphone::TouchIdentity* allTouches, size_t allTouchCount);

// One accelerometer sample; the timestamp is in seconds on the host's clock.
void HalvoDidAccelerate(float x, float y, float z, double timestamp);

// A turn of a mouse wheel, where the host has one: the GUI's scroll-wheel event, its delta in
// wheel steps (y grows as the content should move up), at a location in window points (origin top
// left) or at the simulated mouse. Dropped while the player is paused, as the input step is.
void HalvoSendScrollWheel(float deltaX, float deltaY);
void HalvoSendScrollWheelAt(const Vector2f& location, float deltaX, float deltaY);

// A key of a keyboard, where the host has one, pressed or released: the input manager's key state
// follows, and the GUI receives the key event (key codes and modifier bits as in InputEvent.h).
// Dropped while the player is paused, as the input step is.
void HalvoSendKey(int keyCode, int modifiers, bool down);
// Text typed on a keyboard, in UTF-8: one GUI key-down per UTF-16 unit, and the frame's input
// string grows by it. Zero characters and characters beyond the 16-bit range are left out: no
// text control can take them. Invalid UTF-8 is dropped whole.
void HalvoSendText(const char* utf8);

// The per-tick input step, run by the host right before each frame; does nothing while the
// player is paused.
void HalvoInputProcess();
