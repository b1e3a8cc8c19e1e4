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

// The per-tick input step, run by the host right before each frame; does nothing while the
// player is paused.
void HalvoInputProcess();
