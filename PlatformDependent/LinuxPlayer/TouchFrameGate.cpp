#include "PlatformDependent/LinuxPlayer/TouchFrameGate.h"

#include <algorithm>

namespace
{
void Add(std::vector<HostTouches::FingerKey>& keys, const HostTouches::FingerKey& key)
{
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}
}

TouchFrameGate::TouchFrameGate(HostTouches& touches)
    : m_Touches(touches)
    , m_Paused(false)
{
}

bool TouchFrameGate::IsHeld(const HostTouches::FingerKey& key) const
{
    return std::any_of(m_Held.begin(), m_Held.end(), [&](const Report& held) { return held.key == key; });
}

bool TouchFrameGate::Holds(const std::vector<HostTouches::FingerKey>& keys, const HostTouches::FingerKey& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void TouchFrameGate::Apply(const Report& report)
{
    if (m_Paused)
        return;
    const bool down = m_Touches.IsDown(report.key);
    bool hold = IsHeld(report.key);
    switch (report.kind)
    {
    case Report::kBegin:
        // The same finger lifted and down again before the step looked: the step must see it
        // lifted first, or the two presses merge into one.
        hold = hold || Holds(m_LiftedThisFrame, report.key);
        break;
    case Report::kMove:
        hold = hold || (down && Holds(m_BegunThisFrame, report.key));
        break;
    case Report::kEnd:
    case Report::kEndInPlace:
    case Report::kCancel:
        hold = hold
            || (down
                && (Holds(m_BegunThisFrame, report.key) || Holds(m_MovedThisFrame, report.key) || Holds(m_MovesToStep, report.key)));
        break;
    }
    if (hold)
    {
        m_Held.push_back(report);
        return;
    }

    switch (report.kind)
    {
    case Report::kBegin:
        m_Touches.Begin(report.key, report.location, report.timestamp);
        if (m_Touches.IsDown(report.key))
            Add(m_BegunThisFrame, report.key);
        break;
    case Report::kMove:
        m_Touches.Move(report.key, report.location, report.timestamp);
        if (down)
            Add(m_MovedThisFrame, report.key);
        break;
    case Report::kEnd:
        m_Touches.End(report.key, report.location, report.timestamp);
        break;
    case Report::kEndInPlace:
        m_Touches.End(report.key, report.timestamp);
        break;
    case Report::kCancel:
        m_Touches.Cancel(report.key, report.timestamp);
        break;
    }
    if (report.kind != Report::kBegin && report.kind != Report::kMove && down)
        Add(m_LiftedThisFrame, report.key);
}

void TouchFrameGate::Begin(const HostTouches::FingerKey& key, const Vector2f& location, double timestamp)
{
    Apply(Report{Report::kBegin, key, location, timestamp});
}

void TouchFrameGate::Move(const HostTouches::FingerKey& key, const Vector2f& location, double timestamp)
{
    Apply(Report{Report::kMove, key, location, timestamp});
}

void TouchFrameGate::End(const HostTouches::FingerKey& key, const Vector2f& location, double timestamp)
{
    Apply(Report{Report::kEnd, key, location, timestamp});
}

void TouchFrameGate::End(const HostTouches::FingerKey& key, double timestamp)
{
    Apply(Report{Report::kEndInPlace, key, Vector2f(0.0f, 0.0f), timestamp});
}

void TouchFrameGate::Cancel(const HostTouches::FingerKey& key, double timestamp)
{
    Apply(Report{Report::kCancel, key, Vector2f(0.0f, 0.0f), timestamp});
}

void TouchFrameGate::Pause(double timestamp)
{
    m_Paused = true;
    m_Held.clear();
    m_BegunThisFrame.clear();
    m_MovedThisFrame.clear();
    m_MovesToStep.clear();
    // The step must see the cancelled fingers lifted before the same ones come down again.
    for (const HostTouches::FingerKey& key : m_Touches.GetDownKeys())
        Add(m_LiftedThisFrame, key);
    m_Touches.CancelAll(timestamp);
}

void TouchFrameGate::Resume()
{
    m_Paused = false;
}

void TouchFrameGate::InputStepTaken(bool physicsStepped)
{
    // The frame's step ran before its scripts: it took in the moves the frame before showed them,
    // while the moves this frame showed wait for the next.
    if (physicsStepped)
        m_MovesToStep.clear();
    for (const HostTouches::FingerKey& key : m_MovedThisFrame)
        Add(m_MovesToStep, key);
    m_MovedThisFrame.clear();
    m_BegunThisFrame.clear();
    m_LiftedThisFrame.clear();
    std::vector<Report> held;
    held.swap(m_Held);
    // Reports keep their own timestamps, so taps are counted by when they really happened.
    for (const Report& report : held)
        Apply(report);
}
