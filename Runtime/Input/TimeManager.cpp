/*
 * Runs a frame clock and a fixed-step clock and copies one of them into the active clock, which
 * readers of time and delta get. Update moves the frame clock along real time, measured from a
 * zero point that SetTime shifts whenever game time parts from it. StepFixedTime, called until it
 * returns false, brings the fixed clock up to the frame clock and then makes the frame clock
 * active again. ResetTime starts both clocks at zero.
 */
#include "Runtime/Input/TimeManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Time.h"

#include <cmath>

IMPLEMENT_CLASS(TimeManager)

void TestSeams::SetRealtimeClock(TimeManager& time, double (*clock)())
{
    time.m_RealtimeClock = clock;
}

namespace
{
const float kDefaultFixedStep = 0.02f;
const float kMinFixedStep = 0.0001f;
const float kMaxFixedStep = 10.0f;
// The longest step game time takes in one frame, so that a stall does not run away with it.
const float kMaximumFrameStep = 0.33333334f;
const double kMinimumFrameStep = 0.00001;
const float kMaximumTimeScale = 100.0f;

float InverseDelta(float delta)
{
    return delta > 0.00001f ? 1.0f / delta : 1.0f;
}

// A step that is not a number would stop the fixed clock for good: it takes the default.
float ClampFixedStep(float step)
{
    if (std::isnan(step))
        return kDefaultFixedStep;
    if (step < kMinFixedStep)
        return kMinFixedStep;
    if (step > kMaxFixedStep)
        return kMaxFixedStep;
    return step;
}

void FinishStep(TimeHolder& clock)
{
    clock.invDeltaTime = InverseDelta(clock.deltaTime);
    // A smoothed step of 0 counts as unset and takes the new step whole. Otherwise a fifth of the
    // new step is mixed in: 0.02 followed by a step of 0.07 gives 0.016 + 0.014 = 0.03.
    clock.smoothDeltaTime = clock.smoothDeltaTime != 0.0f ? clock.smoothDeltaTime * 0.8f + clock.deltaTime * 0.2f : clock.deltaTime;
}
}

TimeManager::TimeManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_FixedTime()
    , m_DynamicTime()
    , m_ActiveTime()
    , m_FirstFrameAfterReset(true)
    , m_FirstFrameAfterPause(true)
    , m_FirstFixedFrameAfterReset(true)
    , m_FrameCount(0)
    , m_RenderFrameCount(0)
    , m_CaptureFramerate(0)
    , m_ZeroTime(0.0)
    , m_RealtimeStartTime(0.0)
    , m_LevelLoadOffset(0.0)
    , m_InFixedStep(false)
    , m_ActiveTimeScale(1.0f)
    , m_TimeScale(1.0f)
    , m_FixedTimeStep(kDefaultFixedStep)
    , m_RealtimeClock(nullptr)
{
    m_FixedTime.smoothDeltaTime = m_FixedTimeStep;
    ResetTime();
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTimeStep, "Fixed Timestep", kDontAnimate);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kDontAnimate);
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

double TimeManager::RealtimeNow() const
{
    return m_RealtimeClock != nullptr ? m_RealtimeClock() : GetTimeSinceStartup();
}

void TimeManager::ApplyFixedStep(float step)
{
    m_FixedTime.deltaTime = step;
    m_FixedTime.smoothDeltaTime = step;
    m_FixedTime.invDeltaTime = 1.0f / step;
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A scale that is not finite would make every later time meaningless.
    if (!std::isfinite(m_TimeScale))
    {
        ErrorStringObject("The stored time scale is not a finite number; using 1", this);
        m_TimeScale = 1.0f;
    }
    m_ActiveTimeScale = m_TimeScale;
    m_FixedTimeStep = ClampFixedStep(m_FixedTimeStep);
    ApplyFixedStep(m_FixedTimeStep);
}

void TimeManager::ResetTime()
{
    // Scale and fixed step return to the stored settings, dropping values set at run time.
    m_ActiveTimeScale = m_TimeScale;
    m_FixedTime.deltaTime = m_FixedTimeStep;

    m_FixedTime.curFrameTime = m_FixedTime.lastFrameTime = 0.0;
    m_DynamicTime.curFrameTime = m_DynamicTime.lastFrameTime = 0.0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTimeStep;

    if (IsWorldPlaying())
    {
        m_DynamicTime.deltaTime = 0.02f;
        m_DynamicTime.invDeltaTime = 50.0f;
    }
    else
    {
        m_DynamicTime.deltaTime = 0.0f;
        m_DynamicTime.invDeltaTime = 0.0f;
    }
    m_DynamicTime.smoothDeltaTime = 0.0f;

    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;

    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;
    m_LevelLoadOffset = 0.0;

    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;

    m_ZeroTime = m_RealtimeStartTime = RealtimeNow();
}

void TimeManager::SetTime(double time)
{
    m_DynamicTime.lastFrameTime = m_DynamicTime.curFrameTime;
    m_DynamicTime.curFrameTime = time;
    m_DynamicTime.deltaTime = float(time - m_DynamicTime.lastFrameTime);
    FinishStep(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    // Real time minus the zero point now equals the new game time. With real time 100 and time 10
    // the point is 90, so an Update at 100.05 reads 10.05 and measures 0.05.
    m_ZeroTime = RealtimeNow() - time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double current = m_DynamicTime.curFrameTime;
    if (m_CaptureFramerate > 0)
    {
        // Capture ignores the real clock: at a rate of 25 and scale 1 each frame lasts 0.04
        // seconds, however long it took.
        SetTime(current + m_ActiveTimeScale * (1.0f / float(m_CaptureFramerate)));
        return;
    }
    if (m_FirstFrameAfterReset)
    {
        // The first frame leaves game time where it is; the pause flag, also armed by a reset,
        // then gives the second frame its 0.02 step.
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(current + m_ActiveTimeScale * 0.02f);
        return;
    }

    const double real = RealtimeNow() - m_ZeroTime;
    const double elapsed = real - current;
    // The cap comes before the scale, so a stall of one second at scale 2 moves game time by about
    // 0.667, and the shifted zero point drops the rest for good.
    if (elapsed > double(kMaximumFrameStep))
        SetTime(current + m_ActiveTimeScale * kMaximumFrameStep);
    else if (elapsed < kMinimumFrameStep)
        SetTime(current + kMinimumFrameStep);
    else if (std::fabs(m_ActiveTimeScale - 1.0f) < 0.000001f)
    {
        // At scale 1 game time is real time: the zero point stays where it is.
        m_DynamicTime.lastFrameTime = current;
        // Taking the reading itself instead of adding float steps keeps rounding errors from
        // building up.
        m_DynamicTime.curFrameTime = real;
        m_DynamicTime.deltaTime = float(elapsed);
        FinishStep(m_DynamicTime);
        m_ActiveTime = m_DynamicTime;
    }
    else
        SetTime(current + m_ActiveTimeScale * float(elapsed));
}

// The first call after a reset grants a step without moving the clock. With a step of 0.02 and
// frame time 0.05, steps run at 0, 0.02 and 0.04; 0.06 is past the frame, so the call returns
// false and the remainder waits for later frames.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.curFrameTime + double(m_FixedTime.deltaTime);
    if (next <= m_DynamicTime.curFrameTime || m_FirstFixedFrameAfterReset)
    {
        m_FixedTime.lastFrameTime = m_FixedTime.curFrameTime;
        if (!m_FirstFixedFrameAfterReset)
            m_FixedTime.curFrameTime = next;
        m_ActiveTime = m_FixedTime;
        m_FirstFixedFrameAfterReset = false;
        m_InFixedStep = true;
        return true;
    }
    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    return false;
}

void TimeManager::SetTimeScale(float scale)
{
    // An infinite scale would turn every later time into a non-number.
    if (scale < kMaximumTimeScale && std::isfinite(scale))
    {
        m_ActiveTimeScale = scale;
        SetDirty();
    }
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

void TimeManager::SetFixedDeltaTime(float step)
{
    ApplyFixedStep(ClampFixedStep(step));
}

void TimeManager::SetPause(bool)
{
    // Pausing and resuming both arm this. The next real-time frame then takes a 0.02 step times
    // the scale and shifts the zero point, so the time spent paused is not counted.
    m_FirstFrameAfterPause = true;
}

void TimeManager::DidFinishLoadingLevel()
{
    // A load that finishes at 12 seconds stores -12, so at 15 the time since the load reads 3.
    m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
}

double TimeManager::GetRealtime()
{
    return RealtimeNow() - m_RealtimeStartTime;
}

TimeManager* GetTimeManager()
{
    return static_cast<TimeManager*>(GetManagerFromContext(ManagerContext::kTimeManager));
}
