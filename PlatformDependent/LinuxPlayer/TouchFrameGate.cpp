#include "PlatformDependent/LinuxPlayer/TouchFrameGate.h"

#include <algorithm>

TouchFrameGate::TouchFrameGate(HostTouches& touches)
    : m_Touches(touches)
    , m_DownAtLastStep(0)
    , m_Paused(false)
{
}

bool TouchFrameGate::IsHeld(const HostTouches::FingerKey& key) const
{
    return std::any_of(m_Held.begin(), m_Held.end(), [&](const Report& held) { return held.key == key; });
}

bool TouchFrameGate::BeganThisFrame(const HostTouches::FingerKey& key) const
{
    return std::find(m_BegunThisFrame.begin(), m_BegunThisFrame.end(), key) != m_BegunThisFrame.end();
}

void TouchFrameGate::Apply(const Report& report)
{
    if (m_Paused)
        return;
    bool hold = IsHeld(report.key);
    switch (report.kind)
    {
    case Report::kBegin:
        // The step saw fingers down and none are now: it must see them all lifted before a new
        // first finger, or the two presses merge into one.
        hold = hold || (m_Touches.GetDownCount() == 0 && m_DownAtLastStep > 0);
        break;
    case Report::kEnd:
    case Report::kEndInPlace:
    case Report::kCancel:
        hold = hold || (BeganThisFrame(report.key) && m_Touches.IsDown(report.key));
        break;
    case Report::kMove:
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
        if (m_Touches.IsDown(report.key) && !BeganThisFrame(report.key))
            m_BegunThisFrame.push_back(report.key);
        break;
    case Report::kMove:
        m_Touches.Move(report.key, report.location, report.timestamp);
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
    m_Touches.CancelAll(timestamp);
}

void TouchFrameGate::Resume()
{
    m_Paused = false;
}

void TouchFrameGate::InputStepTaken()
{
    m_DownAtLastStep = m_Touches.GetDownCount();
    m_BegunThisFrame.clear();
    std::vector<Report> held;
    held.swap(m_Held);
    // Reports keep their own timestamps, so taps are counted by when they really happened.
    for (const Report& report : held)
        Apply(report);
}
