#pragma once
// Touches and accelerometer samples from the host, kept as per-frame records that scripts
// read: a table of 16 touch slots aged by an input event frame counter, and the samples of
// the current event frame. Main thread only.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <vector>

// A touch as scripts see it; managed code mirrors this 32-byte value byte for byte.
struct iPhoneTouch
{
    SInt32 fingerId;
    Vector2f position;
    Vector2f deltaPosition;
    float deltaTime;
    SInt32 tapCount;
    SInt32 phase;
};

namespace iphone
{
enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4,
};

enum
{
    kMaxTouchCount = 16,
};

// Names one host touch for as long as it lives; the host may reuse it afterwards.
typedef UInt64 TouchIdentity;

// One touch as the host reports it, in window points with the origin at the top left.
struct PlatformTouch
{
    TouchIdentity identity;
    SInt32 phase;
    Vector2f location;
    Vector2f previousLocation;
    SInt32 tapCount;
    // Seconds on the host's clock.
    double timestamp;
};

// One touch slot. The first six fields are the script touch, at its offsets.
struct Touch
{
    SInt32 fingerId;
    Vector2f position;
    Vector2f deltaPosition;
    float deltaTime;
    SInt32 tapCount;
    SInt32 phase;
    // The host touch in the slot; meaningful only while occupied.
    TouchIdentity platformTouch;
    bool occupied;
    UInt32 eventFrame;
    float timestamp;
};

// One accelerometer sample; scripts receive it by value.
struct Acceleration
{
    Vector3f acceleration;
    float deltaTime;
};

extern Touch gTouches[kMaxTouchCount];
// 0 until InputInit, then advanced by every input step.
extern UInt32 gEventFrame;
extern std::vector<Acceleration> gAccelerations;
extern Vector3f gLastAcceleration;
extern double gLastAccelerationTimestamp;
extern UInt32 gLastAccelerationEventFrame;

// Occupied and neither ended nor cancelled.
bool IsLive(const Touch& touch);

// One host touch callback: the touches that changed and the identities of every touch the
// host still knows. A null array with a non-zero count is refused.
void OnProcessTouchEvents(const PlatformTouch* touches, size_t touchCount, const TouchIdentity* allTouches,
    size_t allTouchCount);
void OnDidAccelerate(const Vector3f& acceleration, double timestamp);
// A location in window points (origin top left) as the screen point (origin bottom left) the
// touches are kept in, in the screen's orientation.
Vector2f WindowPointToScreenPoint(const Vector2f& location);

// Slots stamped in the last event frame, in slot order.
int GetTouchCount();
bool GetTouch(int index, iPhoneTouch& out);

int GetAccelerationCount();
// The caller checks the index against GetAccelerationCount.
void GetAcceleration(int index, Acceleration& out);
Vector3f GetAcceleration();

// Whether the host lets more than one finger through; the host reads the switch.
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);

// The device orientation in the platform's numbering (0 unknown, 1 portrait, 2 upside down,
// 3 and 4 landscape, 5 face up, 6 face down), as the host last reported it. Asking turns the
// orientation notifications on.
int GetOrientation();
void ShutdownDeviceOrientation();
bool IsGeneratingOrientationNotifications();
// For the host: the device's orientation changed.
void SetDeviceOrientation(int orientation);

// The start of the per-tick input step: live touches the host did not report since the last
// step become stationary, and a new event frame begins.
void AdvanceEventFrame();
}

// Start-up and shut-down resets of the touch slots and samples.
void InputInit();
void InputShutdown();

