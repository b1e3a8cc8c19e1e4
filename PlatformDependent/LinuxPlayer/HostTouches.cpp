#include "PlatformDependent/LinuxPlayer/HostTouches.h"

#include "PlatformDependent/iPhonePlayer/HalvoInputEntryPoints.h"

#include <algorithm>
#include <cmath>


Vector2f WindowToUprightLocation(const Vector2f& location, bool verticalOrientation)
{
    // Sideways the engine reads an upright location (x, y) as the screen point (y, x), origin at
    // the bottom left: the sideways window's top left corner is the upright window's top right.
    if (verticalOrientation)
        return location;
    return Vector2f(float(kScreenShortSide) - location.y, location.x);
}

const double HostTouches::kMultiTapSeconds = 0.35;
const float HostTouches::kMultiTapDistance = 20.0f;

HostTouches::HostTouches()
    : m_NextIdentity(1)
    , m_HaveLastTap(false)
    , m_LastTapTime(0.0)
    , m_LastTapCount(0)
    , m_SendBegan(&HalvoSendTouchesBegin)
    , m_SendMoved(&HalvoSendTouchesMoved)
    , m_SendEnded(&HalvoSendTouchesEnded)
    , m_SendCancelled(&HalvoSendTouchesCancelled)
{
}

void HostTouches::SetSendFunctions(SendTouches* began, SendTouches* moved, SendTouches* ended, SendTouches* cancelled)
{
    m_SendBegan = began;
    m_SendMoved = moved;
    m_SendEnded = ended;
    m_SendCancelled = cancelled;
}

HostTouches::Finger* HostTouches::Find(const FingerKey& key)
{
    for (Finger& finger : m_Down)
        if (finger.key == key)
            return &finger;
    return nullptr;
}

bool HostTouches::IsDown(const FingerKey& key) const
{
    return std::any_of(m_Down.begin(), m_Down.end(), [&](const Finger& finger) { return finger.key == key; });
}

std::vector<HostTouches::FingerKey> HostTouches::GetDownKeys() const
{
    std::vector<FingerKey> keys;
    for (const Finger& finger : m_Down)
        keys.push_back(finger.key);
    return keys;
}

// The changed finger goes alone; the event's set of all touches holds every finger down,
// including one that is lifting, so the engine does not take it for a stale touch.
void HostTouches::Send(SendTouches* send, Finger& finger, SInt32 phase, const Vector2f& location, double timestamp)
{
    iphone::PlatformTouch touch;
    touch.identity = finger.identity;
    touch.phase = phase;
    touch.location = location;
    touch.previousLocation = phase == iphone::kTouchBegan ? location : finger.location;
    touch.tapCount = finger.tapCount;
    touch.timestamp = timestamp;
    finger.location = location;

    std::vector<iphone::TouchIdentity> all;
    all.reserve(m_Down.size());
    for (const Finger& down : m_Down)
        all.push_back(down.identity);
    if (send != nullptr)
        send(&touch, 1, all.data(), all.size());
}

void HostTouches::Begin(const FingerKey& key, const Vector2f& location, double timestamp)
{
    if (Find(key) != nullptr)
        return;
    // As on the phone, a view without multi-touch only ever sees the first finger.
    if (!m_Down.empty() && !iphone::IsMultiTouchEnabled())
        return;
    // Every report hands the engine all fingers down: beyond a hand's worth (the engine keeps
    // far fewer), further fingers are held back so that each report's work stays bounded.
    if (m_Down.size() >= kMaxFingersDown)
        return;

    Finger finger;
    finger.key = key;
    finger.identity = m_NextIdentity++;
    finger.location = location;
    const bool continuesTaps = m_HaveLastTap && timestamp >= m_LastTapTime && timestamp - m_LastTapTime <= kMultiTapSeconds
        && std::hypot(location.x - m_LastTapLocation.x, location.y - m_LastTapLocation.y) <= kMultiTapDistance;
    finger.tapCount = continuesTaps ? m_LastTapCount + 1 : 1;
    m_Down.push_back(finger);
    Send(m_SendBegan, m_Down.back(), iphone::kTouchBegan, location, timestamp);
}

void HostTouches::Move(const FingerKey& key, const Vector2f& location, double timestamp)
{
    Finger* finger = Find(key);
    if (finger == nullptr)
        return;
    Send(m_SendMoved, *finger, iphone::kTouchMoved, location, timestamp);
}

void HostTouches::End(const FingerKey& key, const Vector2f& location, double timestamp)
{
    Finger* finger = Find(key);
    if (finger == nullptr)
        return;
    Send(m_SendEnded, *finger, iphone::kTouchEnded, location, timestamp);
    m_HaveLastTap = true;
    m_LastTapLocation = location;
    m_LastTapTime = timestamp;
    m_LastTapCount = finger->tapCount;
    m_Down.erase(m_Down.begin() + (finger - m_Down.data()));
}

void HostTouches::End(const FingerKey& key, double timestamp)
{
    if (const Finger* finger = Find(key))
        End(key, finger->location, timestamp);
}

void HostTouches::Cancel(const FingerKey& key, double timestamp)
{
    Finger* finger = Find(key);
    if (finger == nullptr)
        return;
    Send(m_SendCancelled, *finger, iphone::kTouchCancelled, finger->location, timestamp);
    m_Down.erase(m_Down.begin() + (finger - m_Down.data()));
}

void HostTouches::CancelAll(double timestamp)
{
    while (!m_Down.empty())
        Cancel(m_Down.front().key, timestamp);
}
