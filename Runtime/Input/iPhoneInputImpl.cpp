/*
 * Turns the host's touch callbacks and accelerometer readings into per-frame records for scripts.
 * Each callback matches touches to slots by host identity and stamps them with the current event
 * frame; AdvanceEventFrame then carries held touches over as stationary and opens the next frame.
 * The touch readers look one frame back, so a touch reported now becomes visible after the next
 * advance. InputInit has to come first, since it numbers the slots and starts the frame counter at
 * 1.
 */
#include "Runtime/Input/iPhoneInput.h"

#include "Runtime/Input/InputScreen.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <string>

// Scripts receive the first six fields of a slot as their touch.
static_assert(offsetof(iPhoneTouch, fingerId) == 0 && offsetof(iPhoneTouch, position) == 4
        && offsetof(iPhoneTouch, deltaPosition) == 12 && offsetof(iPhoneTouch, deltaTime) == 20
        && offsetof(iPhoneTouch, tapCount) == 24 && offsetof(iPhoneTouch, phase) == 28 && sizeof(iPhoneTouch) == 32,
    "script touch layout");
static_assert(offsetof(iphone::Touch, fingerId) == offsetof(iPhoneTouch, fingerId)
        && offsetof(iphone::Touch, position) == offsetof(iPhoneTouch, position)
        && offsetof(iphone::Touch, deltaPosition) == offsetof(iPhoneTouch, deltaPosition)
        && offsetof(iphone::Touch, deltaTime) == offsetof(iPhoneTouch, deltaTime)
        && offsetof(iphone::Touch, tapCount) == offsetof(iPhoneTouch, tapCount)
        && offsetof(iphone::Touch, phase) == offsetof(iPhoneTouch, phase),
    "a touch slot starts with the script touch");

namespace iphone
{
Touch gTouches[kMaxTouchCount];
UInt32 gEventFrame = 0;
std::vector<Acceleration> gAccelerations;
Vector3f gLastAcceleration;
double gLastAccelerationTimestamp = -1.0;
UInt32 gLastAccelerationEventFrame = 0;

namespace
{
const char* const kStaleTouchSourceFile = "PlatformDependent/iPhonePlayer/iPhoneInputImpl";
const int kStaleTouchSourceLine = 183;

// The host's view accepts several fingers from the start.
bool gMultiTouchEnabled = true;
bool gOrientationNotifications = false;
int gDeviceOrientation = 0;

// Window points (origin top left) to screen points: upright, the origin moves to the bottom
// left; sideways, the axes swap.
Vector2f AdaptLocation(const Vector2f& location)
{
    // Upright with a height of 480, a window y of 100 becomes 380; sideways the height plays no
    // part.
    if (InputScreenIsVerticalOrientation())
        return Vector2f(location.x, InputScreenHeight() - location.y);
    return Vector2f(location.y, location.x);
}

// A touch that ended or was cancelled in this very event frame is not matched again, so a
// reused host identity starts a new slot.
Touch* FindSlot(TouchIdentity identity, UInt32 eventFrame)
{
    // The whole table is searched for the identity before a free slot is taken, because a free
    // slot can come ahead of the one already holding the touch.
    for (Touch& slot : gTouches)
        if (slot.occupied && slot.platformTouch == identity && (slot.eventFrame < eventFrame || IsLive(slot)))
            return &slot;
    for (Touch& slot : gTouches)
    {
        if (!slot.occupied)
        {
            slot.occupied = true;
            slot.platformTouch = identity;
            return &slot;
        }
    }
    return nullptr;
}

void UpdateSlot(const PlatformTouch& touch, UInt32 eventFrame)
{
    Touch* slot = FindSlot(touch.identity, eventFrame);
    if (slot == nullptr)
        return;

    const SInt32 phase = touch.phase;
    // The first report in an event frame starts the deltas from zero and later ones add to them,
    // so moves of 3 and 4 points within one frame read as 7.
    if (phase == kTouchBegan || eventFrame > slot->eventFrame)
    {
        slot->tapCount = 0;
        slot->deltaPosition = Vector2f(0.0f, 0.0f);
        slot->deltaTime = 0.0f;
        slot->phase = phase;
    }
    else if (phase == kTouchEnded || phase == kTouchCancelled || (phase == kTouchMoved && slot->phase == kTouchStationary))
    {
        // Further updates in one event frame: a touch that began stays began when it also moves.
        slot->phase = phase;
    }

    const Vector2f position = AdaptLocation(touch.location);
    // Both ends are converted before subtracting, which gives the delta screen direction: upright,
    // a window y going from 100 to 90 goes from 380 to 390, a delta of +10.
    slot->deltaPosition += position - AdaptLocation(touch.previousLocation);
    slot->position = position;
    slot->tapCount = touch.tapCount;

    const float elapsed = float(touch.timestamp - double(slot->timestamp));
    if (elapsed > 0.0f)
        slot->deltaTime += elapsed;
    slot->eventFrame = eventFrame;
    slot->timestamp = float(touch.timestamp);
    if (slot->deltaTime < 0.0f)
        slot->deltaTime = 0.0f;
    if (slot->timestamp < 0.0f)
        slot->timestamp = 0.0f;
}

bool Contains(const TouchIdentity* identities, size_t count, TouchIdentity identity)
{
    for (size_t i = 0; i < count; ++i)
        if (identities[i] == identity)
            return true;
    return false;
}

void ResetSlotsAndSamples()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        Touch& slot = gTouches[i];
        slot.fingerId = i;
        slot.occupied = false;
        slot.platformTouch = 0;
        slot.eventFrame = 0;
        slot.phase = kTouchCancelled;
    }
    gAccelerations.clear();
    gLastAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}
}

bool IsLive(const Touch& touch)
{
    return touch.occupied && touch.phase != kTouchEnded && touch.phase != kTouchCancelled;
}

void OnProcessTouchEvents(const PlatformTouch* touches, size_t touchCount, const TouchIdentity* allTouches,
    size_t allTouchCount)
{
    if ((touches == nullptr && touchCount != 0) || (allTouches == nullptr && allTouchCount != 0))
    {
        ErrorString("Touch callback without its touches ignored");
        return;
    }

    // A finished touch keeps its slot through the event frame it ended in. Releasing comes before
    // the updates, so that new touches find the room and a reused identity does not match the old
    // slot.
    for (Touch& slot : gTouches)
        if (slot.occupied && slot.eventFrame < gEventFrame && (slot.phase == kTouchEnded || slot.phase == kTouchCancelled))
            slot.occupied = false;

    for (size_t i = 0; i < touchCount; ++i)
    {
        const PlatformTouch& touch = touches[i];
        if (touch.phase < kTouchBegan || touch.phase > kTouchCancelled)
        {
            ErrorString("Touch with unknown phase " + std::to_string(touch.phase) + " ignored");
            continue;
        }
        UpdateSlot(touch, gEventFrame);
    }

    // This runs after the updates, so a touch just reported as ended is no longer live and is not
    // taken for a stale one. An empty list of known touches cancels every live slot.
    for (Touch& slot : gTouches)
    {
        if (!IsLive(slot) || Contains(allTouches, allTouchCount, slot.platformTouch))
            continue;
        slot.phase = kTouchCancelled;
        // Stamped into this event frame, so that scripts see the cancellation once like any other end.
        if (slot.eventFrame < gEventFrame)
        {
            slot.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.eventFrame = gEventFrame;
        }
        // Reported at the source position this report has always carried, wherever the code moves.
        DebugStringToFile("Stale touch detected!", 0, kStaleTouchSourceFile, kStaleTouchSourceLine, kLogError);
    }
}

Vector2f WindowPointToScreenPoint(const Vector2f& location)
{
    return AdaptLocation(location);
}

void OnDidAccelerate(const Vector3f& acceleration, double timestamp)
{
    // The list restarts with the first sample of each event frame.
    if (gLastAccelerationEventFrame != gEventFrame)
    {
        // Clearing waits for a new sample, so the last list stays readable through frames that
        // bring none.
        gAccelerations.clear();
        gLastAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    }
    Acceleration sample;
    sample.acceleration = acceleration;
    // The starting timestamp of -1 marks that no sample has come, so the first gets 0; samples at
    // 10.00 and 10.02 give the second 0.02.
    sample.deltaTime = gLastAccelerationTimestamp > 0.0 ? float(timestamp - gLastAccelerationTimestamp) : 0.0f;
    gAccelerations.push_back(sample);
    gLastAcceleration = acceleration;
    gLastAccelerationTimestamp = timestamp;
    gLastAccelerationEventFrame = gEventFrame;
}

int GetTouchCount()
{
    int count = 0;
    // With the counter at 8, slots stamped 7 count and those stamped 8 wait for the next advance.
    // The occupied test matters right after InputInit, when empty slots hold frame 0 and the
    // counter is 1.
    for (const Touch& slot : gTouches)
        if (slot.occupied && slot.eventFrame == gEventFrame - 1u)
            ++count;
    return count;
}

bool GetTouch(int index, iPhoneTouch& out)
{
    if (index < 0)
        return false;
    int visible = 0;
    for (const Touch& slot : gTouches)
    {
        if (!slot.occupied || slot.eventFrame != gEventFrame - 1u)
            continue;
        // The index counts visible slots, not slot numbers: with slots 0 and 2 visible, index 1
        // gives the touch with finger id 2.
        if (visible++ != index)
            continue;
        out.fingerId = slot.fingerId;
        out.position = slot.position;
        out.deltaPosition = slot.deltaPosition;
        out.deltaTime = slot.deltaTime;
        out.tapCount = slot.tapCount;
        out.phase = slot.phase;
        return true;
    }
    return false;
}

int GetAccelerationCount()
{
    return int(gAccelerations.size());
}

void GetAcceleration(int index, Acceleration& out)
{
    out = gAccelerations[size_t(index)];
}

Vector3f GetAcceleration()
{
    return gLastAcceleration;
}

bool IsMultiTouchEnabled()
{
    return gMultiTouchEnabled;
}

void SetMultiTouchEnabled(bool enabled)
{
    gMultiTouchEnabled = enabled;
}

int GetOrientation()
{
    gOrientationNotifications = true;
    return gDeviceOrientation;
}

void ShutdownDeviceOrientation()
{
    // The last reported orientation is kept, and the next GetOrientation turns the notifications
    // on again.
    gOrientationNotifications = false;
}

bool IsGeneratingOrientationNotifications()
{
    return gOrientationNotifications;
}

void SetDeviceOrientation(int orientation)
{
    gDeviceOrientation = orientation;
}
}

void iphone::AdvanceEventFrame()
{
    const UInt32 eventFrame = gEventFrame;
    for (Touch& slot : gTouches)
    {
        // A finger last reported in frame 5 and silent in frame 6 is stamped 6 before the counter
        // becomes 7, which keeps it visible. Finished touches are not stamped again, so they drop
        // out after one frame.
        if (IsLive(slot) && slot.eventFrame < eventFrame)
        {
            slot.phase = kTouchStationary;
            slot.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.eventFrame = eventFrame;
        }
    }
    gEventFrame = eventFrame + 1;
}

void InputInit()
{
    // Reset slots hold frame 0, so with the counter at 1 the first report of a touch counts as new
    // to its frame and clears the old deltas.
    iphone::gEventFrame = 1;
    iphone::ResetSlotsAndSamples();
}

void InputShutdown()
{
    iphone::ResetSlotsAndSamples();
    iphone::ShutdownDeviceOrientation();
}
