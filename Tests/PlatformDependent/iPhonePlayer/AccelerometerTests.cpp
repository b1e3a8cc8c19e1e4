/*
 * Feeds acceleration samples and touches through the entry points the host calls and reads them
 * back from the input state. Samples gather in a list for one event frame, and the first sample of
 * a later frame starts the list anew, while the last timestamp carries over to give each sample
 * its deltaTime. The touch test sends the same touch through four entry points and expects the
 * same result.
 */
#include "PlatformDependent/iPhonePlayer/HalvoInputEntryPoints.h"
#include "Tests/PlatformDependent/iPhonePlayer/TouchTestSupport.h"

using namespace TouchTest;

namespace
{
class Accelerometer : public TouchInput
{
protected:
    void SetUp() override
    {
        TouchInput::SetUp();
        // As at load: no sample has ever arrived.
        iphone::gLastAccelerationTimestamp = -1.0;
    }

    static iphone::Acceleration Sample(int index)
    {
        iphone::Acceleration sample;
        iphone::GetAcceleration(index, sample);
        return sample;
    }
};
}

TEST_F(Accelerometer, NoSamplesAfterInit)
{
    // Sent before InputInit, so the empty list below shows that initialising drops earlier
    // samples.
    HalvoDidAccelerate(1, 2, 3, 10.0);
    InputInit();
    EXPECT_EQ(iphone::GetAccelerationCount(), 0);
    EXPECT_EQ(iphone::GetAcceleration(), Vector3f(0, 0, 0));
}

TEST_F(Accelerometer, SamplesOfOneEventFrameAccumulateAndTheNextFrameRestarts)
{
    HalvoDidAccelerate(0.5f, -1.0f, 0.25f, 10.0);
    HalvoDidAccelerate(0.0f, -0.5f, 0.0f, 10.25);
    ASSERT_EQ(iphone::GetAccelerationCount(), 2);
    // The first sample of the run has no predecessor.
    EXPECT_EQ(Sample(0).acceleration, Vector3f(0.5f, -1.0f, 0.25f));
    EXPECT_EQ(Sample(0).deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(Sample(1).deltaTime, 0.25f);
    EXPECT_EQ(iphone::GetAcceleration(), Vector3f(0.0f, -0.5f, 0.0f));

    // Frames without samples keep the last list readable.
    Tick();
    Tick();
    EXPECT_EQ(iphone::GetAccelerationCount(), 2);
    EXPECT_EQ(iphone::GetAcceleration(), Vector3f(0.0f, -0.5f, 0.0f));

    HalvoDidAccelerate(1.0f, 0.0f, 0.0f, 10.75);
    ASSERT_EQ(iphone::GetAccelerationCount(), 1);
    // Measured from the previous frame's last sample, 10.75 - 10.25 = 0.5, so restarting the list
    // must not reset the timestamp.
    EXPECT_FLOAT_EQ(Sample(0).deltaTime, 0.5f);
    EXPECT_EQ(iphone::GetAcceleration(), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(iphone::gLastAccelerationEventFrame, iphone::gEventFrame);
}

TEST_F(Accelerometer, TheTouchEntryPointsAllForwardTheSameWay)
{
    typedef void EntryPoint(const iphone::PlatformTouch*, size_t, const iphone::TouchIdentity*, size_t);
    EntryPoint* const entryPoints[] = {&HalvoSendTouchesBegin, &HalvoSendTouchesEnded, &HalvoSendTouchesCancelled,
        &HalvoSendTouchesMoved};
    for (EntryPoint* entryPoint : entryPoints)
    {
        // Starts each round clean, so finger 5 from the previous entry point can't affect this
        // one.
        InputInit();
        // Each touch carries its own phase, whichever entry point the host called.
        const iphone::PlatformTouch touch = Finger(5, iphone::kTouchBegan, 10, 20, 10, 20);
        const iphone::TouchIdentity all[] = {5};
        entryPoint(&touch, 1, all, 1);
        Tick();
        std::vector<iPhoneTouch> touches = VisibleTouches();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].phase, iphone::kTouchBegan);
        // The y axis is flipped: 20 from the top becomes 480 - 20 = 460 from the bottom.
        EXPECT_EQ(touches[0].position, Vector2f(10, 460));
        EndFrame();
    }
}
