#pragma once
// The host's own record of the fingers that are down, turning begin, move, end and cancel
// reports from SDL or the input script into the engine's touch callbacks. It plays the part the
// phone's view plays: it gives each finger an identity for as long as it is down, counts taps,
// hands the engine the finger that changed together with every finger of the event, and lets
// only one finger through while the engine has multi-touch switched off.
#include "Runtime/Input/iPhoneInput.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>
#include <vector>

// The phone's screen in points, upright.
const int kScreenShortSide = 320;
const int kScreenLongSide = 480;

// The engine reads touch locations in the points of its upright 320 x 480 window, whichever way
// the screen is turned. A point of the host's window as it stands (480 x 320 when sideways) is
// turned into that window's points.
Vector2f WindowToUprightLocation(const Vector2f& location, bool verticalOrientation);

class HostTouches
{
public:
    // Where a report comes from and which finger it is there: an SDL touch device and finger,
    // the mouse, or a scripted touch id. Only equality matters.
    struct FingerKey
    {
        int64_t device;
        int64_t finger;
        bool operator==(const FingerKey& other) const { return device == other.device && finger == other.finger; }
    };

    // The engine's touch callback that a report ends in; tests put their own in its place.
    typedef void SendTouches(const iphone::PlatformTouch* touches, size_t touchCount,
        const iphone::TouchIdentity* allTouches, size_t allTouchCount);

    HostTouches();

    // Locations are window points, origin top left, as the engine's upright window has them;
    // timestamps are seconds on the host clock. Reports for fingers the host does not know (a
    // move before a begin, a finger held back because multi-touch is off) are dropped.
    void Begin(const FingerKey& key, const Vector2f& location, double timestamp);
    void Move(const FingerKey& key, const Vector2f& location, double timestamp);
    void End(const FingerKey& key, const Vector2f& location, double timestamp);
    // Lifts the finger where it last was.
    void End(const FingerKey& key, double timestamp);
    void Cancel(const FingerKey& key, double timestamp);
    // Every finger down is cancelled, for instance when the window loses the focus.
    void CancelAll(double timestamp);

    bool IsDown(const FingerKey& key) const;
    size_t GetDownCount() const { return m_Down.size(); }
    std::vector<FingerKey> GetDownKeys() const;

    void SetSendFunctions(SendTouches* began, SendTouches* moved, SendTouches* ended, SendTouches* cancelled);

    // Taps counted together: a finger that comes down within this time and distance of where the
    // last one lifted continues its count.
    // At most this many fingers are down at once; a finger beyond them is held back.
    static const size_t kMaxFingersDown = 64;

    static const double kMultiTapSeconds;
    static const float kMultiTapDistance;

private:
    struct Finger
    {
        FingerKey key;
        iphone::TouchIdentity identity;
        Vector2f location;
        SInt32 tapCount;
    };

    Finger* Find(const FingerKey& key);
    void Send(SendTouches* send, Finger& finger, SInt32 phase, const Vector2f& location, double timestamp);

    std::vector<Finger> m_Down;
    iphone::TouchIdentity m_NextIdentity;
    // The last finger lifted, for counting taps.
    bool m_HaveLastTap;
    Vector2f m_LastTapLocation;
    double m_LastTapTime;
    SInt32 m_LastTapCount;

    SendTouches* m_SendBegan;
    SendTouches* m_SendMoved;
    SendTouches* m_SendEnded;
    SendTouches* m_SendCancelled;
};
