#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
double gNow = 0.0;
double ReadClock() { return gNow; }

const float kMaxStep = 0.33333334f;

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        gNow = 100.0;
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        TestSeams::SetRealtimeClock(*m_Time, &ReadClock);
        m_Time->ResetTime();
    }
    void TearDown() override { DestroyObject(m_Time); }

    // One frame of the loop: advance time, then take the fixed steps that are due.
    int Frame()
    {
        m_Time->Update();
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            ++steps;
            EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
            EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFixedTime());
        }
        EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
        EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetDynamicTime());
        return steps;
    }

    // Past the reset frame and the pause frame: from here on time follows the clock.
    void Settle()
    {
        Frame();
        gNow += 0.02;
        Frame();
    }

    TimeManager* m_Time = nullptr;
};
}

TEST_F(TimeManagerTest, StartsAtZeroWithTheDefaultSettings)
{
    EXPECT_EQ(m_Time->GetStoredTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetFixedTimeHolder().smoothDeltaTime, 0.02f);
    EXPECT_EQ(m_Time->GetFixedTimeHolder().invDeltaTime, 1.0f / 0.02f);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), 0.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 0);
    EXPECT_EQ(m_Time->GetCaptureFramerate(), 0);
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
    EXPECT_EQ(m_Time->GetRealtime(), 0.0);
    gNow += 1.5;
    EXPECT_EQ(m_Time->GetRealtime(), 1.5);
}

TEST_F(TimeManagerTest, TheFirstFrameAfterAResetOnlyCountsAndStepsOnceWithoutAdvancing)
{
    gNow += 5.0;
    m_Time->Update();
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 1);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);

    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FALSE(m_Time->StepFixedTime());

    // The next frame is the first after a pause: a fixed 0.02 whatever the clock says.
    EXPECT_EQ(Frame(), 1);
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), double(0.02f));
    EXPECT_DOUBLE_EQ(m_Time->GetFixedTime(), double(0.02f));
}

TEST_F(TimeManagerTest, HowFarAFrameAdvances)
{
    struct Case
    {
        const char* name;
        float scale;
        double realStep;
        double expectedStep;
    };
    const Case cases[] = {
        {"real time at scale 1", 1.0f, 0.05, 0.05},
        {"scaled", 2.0f, 0.05, double(2.0f * float(0.05))},
        {"slowed", 0.5f, 0.1, double(0.5f * float(0.1))},
        {"stalled frame clamped", 1.0f, 2.0, double(kMaxStep)},
        {"stalled frame clamped, scaled", 0.5f, 2.0, double(0.5f * kMaxStep)},
        {"too short a frame", 1.0f, 0.0, 0.00001},
        {"too short a frame is not scaled", 3.0f, 0.0, 0.00001},
        {"standing still", 0.0f, 0.1, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Time->ResetTime();
        m_Time->SetTimeScale(c.scale);
        Settle();
        const double before = m_Time->GetCurTime();
        gNow += c.realStep;
        m_Time->Update();
        EXPECT_NEAR(m_Time->GetCurTime() - before, c.expectedStep, 1e-9);
        EXPECT_NEAR(m_Time->GetDeltaTime(), float(c.expectedStep), 1e-7);
    }
}

TEST_F(TimeManagerTest, AtScaleOneGameTimeIsRealTimeSinceTheZeroPoint)
{
    Settle();
    const double zero = gNow - m_Time->GetCurTime();
    const float previousSmooth = m_Time->GetSmoothDeltaTime();
    gNow += 0.125;
    m_Time->Update();
    EXPECT_EQ(m_Time->GetCurTime(), gNow - zero);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.125f);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 8.0f);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), previousSmooth * 0.8f + 0.125f * 0.2f);

    // A stall moves the zero point: afterwards time follows the clock again from where it was.
    gNow += 10.0;
    m_Time->Update();
    const double afterStall = m_Time->GetCurTime();
    gNow += 0.25;
    m_Time->Update();
    EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), afterStall + 0.25);
}

TEST_F(TimeManagerTest, ALongFrameRunsAtMostSeventeenFixedSteps)
{
    Settle();
    gNow += 2.0;
    const int steps = Frame();
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 17);
    // The fixed clock trails the frame clock by less than one step.
    EXPECT_LE(m_Time->GetFixedTime(), m_Time->GetCurTime());
    EXPECT_GT(m_Time->GetFixedTime() + m_Time->GetFixedDeltaTime(), m_Time->GetCurTime());
}

TEST_F(TimeManagerTest, AShortFrameRunsNoFixedStep)
{
    Settle();
    gNow += 0.005;
    EXPECT_EQ(Frame(), 0);
}

TEST_F(TimeManagerTest, TimeScaleZeroRunsNoFixedStep)
{
    m_Time->SetTimeScale(0.0f);
    Settle();
    for (int i = 0; i < 5; ++i)
    {
        gNow += 0.1;
        EXPECT_EQ(Frame(), 0);
    }
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
}

TEST_F(TimeManagerTest, ACaptureFrameRateFixesEveryFrameStep)
{
    Settle();
    m_Time->SetCaptureFramerate(30);
    const double before = m_Time->GetCurTime();
    gNow += 5.0;
    m_Time->Update();
    gNow += 0.001;
    m_Time->Update();
    EXPECT_NEAR(m_Time->GetCurTime() - before, 2.0 / 30.0, 1e-6);

    // The capture rate wins even over the frame after a reset; scaled by the time scale.
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetCaptureFramerate(), 0);
    m_Time->SetCaptureFramerate(25);
    m_Time->SetTimeScale(2.0f);
    m_Time->Update();
    EXPECT_NEAR(m_Time->GetCurTime(), 2.0 / 25.0, 1e-6);
}

TEST_F(TimeManagerTest, PausingEitherWayMakesTheNextFrameAFixedStep)
{
    for (bool pause : {true, false})
    {
        SCOPED_TRACE(pause);
        Settle();
        m_Time->SetTimeScale(1.5f);
        const double before = m_Time->GetCurTime();
        m_Time->SetPause(pause);
        gNow += 60.0;
        m_Time->Update();
        EXPECT_NEAR(m_Time->GetCurTime() - before, double(1.5f * 0.02f), 1e-9);
        m_Time->SetTimeScale(1.0f);
    }
}

TEST_F(TimeManagerTest, SetTimeMovesTheFrameClock)
{
    Settle();
    m_Time->SetTime(7.0);
    EXPECT_EQ(m_Time->GetCurTime(), 7.0);
    EXPECT_EQ(m_Time->GetDynamicTimeHolder().lastFrameTime, double(0.02f));
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), float(7.0 - double(0.02f)));
    // The zero point moved with it: the next frame follows the clock from 7.
    gNow += 0.1;
    m_Time->Update();
    EXPECT_NEAR(m_Time->GetCurTime(), 7.1, 1e-9);
    // A backward step has no usable inverse.
    m_Time->SetTime(1.0);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f);
}

TEST_F(TimeManagerTest, TimeScaleLimits)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    const Case cases[] = {
        {99.9f, true},
        {0.0f, true},
        {-1.0f, true},
        {0.001f, true},
        {100.0f, false},
        {1000.0f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        m_Time->SetTimeScale(0.5f);
        m_Time->ClearDirty();
        LogCapture log;
        m_Time->SetTimeScale(c.scale);
        EXPECT_EQ(m_Time->GetStoredTimeScale(), 1.0f);
        if (c.accepted)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), c.scale);
            EXPECT_NE(m_Time->GetDirtyBits(), 0);
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 0.5f);
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Reports()[0].message, "Time.timeScale is out of range. Needs to be between 0.01 and 100.");
            EXPECT_EQ(log.Reports()[0].mode, 1);
        }
    }
}

TEST_F(TimeManagerTest, FixedStepLimits)
{
    struct Case
    {
        float step;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.0001f},
        {-1.0f, 0.0001f},
        {50.0f, 10.0f},
        {0.05f, 0.05f},
        {std::numeric_limits<float>::quiet_NaN(), 0.02f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        LogCapture log;
        m_Time->SetFixedDeltaTime(c.step);
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expected);
        EXPECT_EQ(m_Time->GetFixedTimeHolder().smoothDeltaTime, c.expected);
        EXPECT_EQ(m_Time->GetFixedTimeHolder().invDeltaTime, 1.0f / c.expected);
        EXPECT_EQ(m_Time->GetStoredFixedTimeStep(), 0.02f);
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(TimeManagerTest, LoadingAppliesTheStoredSettings)
{
    struct Case
    {
        float step;
        float scale;
        float expectedStep;
        float expectedScale;
        bool reported;
    };
    const Case cases[] = {
        {0.01f, 0.5f, 0.01f, 0.5f, false},
        {0.0f, 2.0f, 0.0001f, 2.0f, false},
        {20.0f, 1.0f, 10.0f, 1.0f, false},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0.02f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        // The stored image: the fixed step, then the scale.
        StreamBuilder image;
        image.Float(c.step).Float(c.scale);
        TimeManager* loaded = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        ASSERT_EQ(ReadObjectFromBytes(*loaded, image.bytes), 8);
        LogCapture log;
        loaded->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(loaded->GetStoredFixedTimeStep(), c.expectedStep);
        EXPECT_EQ(loaded->GetFixedDeltaTime(), c.expectedStep);
        EXPECT_EQ(loaded->GetFixedTimeHolder().invDeltaTime, 1.0f / c.expectedStep);
        EXPECT_EQ(loaded->GetTimeScale(), c.expectedScale);
        EXPECT_EQ(log.Count(), c.reported ? 1u : 0u);
        // A reset starts from the stored scale.
        loaded->SetTimeScale(3.0f);
        loaded->ResetTime();
        EXPECT_EQ(loaded->GetTimeScale(), c.expectedScale);
        DestroyObject(loaded);
    }
}

TEST_F(TimeManagerTest, StoredFormHoldsTheFixedStepAndTheScale)
{
    TypeTree tree;
    GenerateTypeTree(*m_Time, tree);
    ASSERT_EQ(tree.m_Children.size(), 2u);
    const TypeTree& step = tree.m_Children.front();
    const TypeTree& scale = tree.m_Children.back();
    EXPECT_EQ(step.m_Name, "Fixed Timestep");
    EXPECT_EQ(step.m_Type, "float");
    EXPECT_EQ(step.m_MetaFlag, 2048);
    EXPECT_EQ(scale.m_Name, "m_TimeScale");
    EXPECT_EQ(scale.m_Type, "float");
    EXPECT_EQ(scale.m_MetaFlag, 2048);

    m_Time->SetTimeScale(4.0f);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*m_Time);
    StreamBuilder expected;
    expected.Float(0.02f).Float(1.0f);
    EXPECT_EQ(bytes, expected.bytes);
}

TEST_F(TimeManagerTest, LevelLoadOffsetAndResetRules)
{
    Settle();
    gNow += 0.5;
    Frame();
    const double atLoad = m_Time->GetCurTime();
    m_Time->DidFinishLoadingLevel();
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    gNow += 0.25;
    Frame();
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), m_Time->GetCurTime() - atLoad, 1e-12);

    m_Time->SetCaptureFramerate(10);
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetCaptureFramerate(), 0);
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    EXPECT_EQ(m_Time->GetRealtime(), 0.0);
    // The reset brings back the frame that only counts and the step that does not advance.
    gNow += 3.0;
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
}

TEST_F(TimeManagerTest, TheAccessorReadsSlotSeven)
{
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = m_Time;
    EXPECT_EQ(GetTimeManager(), m_Time);
    DestroyObject(m_Time);
    m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    EXPECT_EQ(GetTimeManager(), nullptr);
}
