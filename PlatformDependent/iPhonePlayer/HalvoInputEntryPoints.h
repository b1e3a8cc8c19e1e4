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

// The per-tick input step, run by the host right before each frame; does nothing while the
// player is paused.
void HalvoInputProcess();
