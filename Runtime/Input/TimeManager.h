#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputTestSeams.h"

// One clock reading: the current and previous time and the step between them.
struct TimeHolder
{
    double curFrameTime;
    double lastFrameTime;
    float deltaTime;
    float smoothDeltaTime;
    float invDeltaTime;
};

// Keeps the frame, fixed-step and real time, and decides how far game time moves each frame.
class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit TimeManager(ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void ResetTime();
    // Once per frame: counts the frame and advances the frame clock.
    virtual void Update();
    // True while another fixed step is due; the active clock is then the fixed one.
    bool StepFixedTime();
    void SetTime(double time);
    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float step);
    void SetPause(bool pause);
    void DidFinishLoadingLevel();
    double GetRealtime();

    // What scripts and the other managers read.
    double GetCurTime() const { return m_ActiveTime.curFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.curFrameTime + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.curFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    double GetDynamicTime() const { return m_DynamicTime.curFrameTime; }
    float GetTimeScale() const { return m_ActiveTimeScale; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }

    // The stored settings, as loaded.
    float GetStoredTimeScale() const { return m_TimeScale; }
    float GetStoredFixedTimeStep() const { return m_FixedTimeStep; }

    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }
    const TimeHolder& GetDynamicTimeHolder() const { return m_DynamicTime; }
    const TimeHolder& GetActiveTimeHolder() const { return m_ActiveTime; }

private:
    double RealtimeNow() const;
    // Sets the fixed clock's step from a clamped length.
    void ApplyFixedStep(float step);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CaptureFramerate;
    double m_ZeroTime;
    double m_RealtimeStartTime;
    double m_LevelLoadOffset;
    bool m_InFixedStep;
    float m_ActiveTimeScale;
    float m_TimeScale;
    float m_FixedTimeStep;
    // Seconds of real time: the host clock unless a test seam put its own here.
    double (*m_RealtimeClock)();
    friend void TestSeams::SetRealtimeClock(TimeManager& time, double (*clock)());
};

TimeManager* GetTimeManager();
