// The bundle the data builder writes, started as the player starts it and stepped at the fixed
// rate: the start-up scene's ball falls onto the pitch and comes to rest on it.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Misc/Support/DataFolderTestSupport.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace LoadingTest;

namespace
{
class SampleBundlePhysicsTest : public DataFolderTest
{
protected:
    // One fixed step as the player loop takes it: the fixed behaviours, then the physics step.
    void Step()
    {
        if (FixedBehaviourManager* fixed = GetFixedBehaviourManager())
            fixed->Update();
        GetPhysicsManager()->FixedUpdate();
    }
};
}

TEST_F(SampleBundlePhysicsTest, TheStartupBallFallsOntoThePitchAndComesToRest)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {m_BundleFolder}, &output, &errors), 0) << output << errors;
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;

    Halvo::GameObject* ball = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Ball"));
    Halvo::GameObject* pitch = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Pitch"));
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(pitch, nullptr);
    Rigidbody* body = ball->QueryComponent<Rigidbody>();
    SphereCollider* shell = ball->QueryComponent<SphereCollider>();
    BoxCollider* turf = pitch->QueryComponent<BoxCollider>();
    ASSERT_TRUE(body != nullptr && shell != nullptr && turf != nullptr);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_EQ(shell->GetRigidbody(), body);
    ASSERT_NE(turf->GetShape(), nullptr);
    EXPECT_EQ(turf->GetRigidbody(), nullptr);
    Transform* transform = ball->QueryComponent<Transform>();
    EXPECT_EQ(transform->GetPosition().y, kSampleBallDropHeight);
    ASSERT_EQ(GetTimeManager()->GetFixedDeltaTime(), 0.02f);

    // Mid-fall after 0.4 s: h = 3 - g t² / 2, give or take a step.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_NEAR(transform->GetPosition().y, kSampleBallDropHeight - 0.5f * 9.81f * 0.16f, 0.05f);
    EXPECT_LT(body->GetVelocity().y, -3.5f);
    // After it has bounced on the turf and settled: at rest on the pitch, where it fell.
    for (int i = 0; i < 230; ++i)
        Step();
    EXPECT_NEAR(transform->GetPosition().y, kSampleBallRadius, 0.015f);
    EXPECT_NEAR(transform->GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(transform->GetPosition().z, 0.0f, 1e-3f);
    EXPECT_TRUE(body->IsSleeping());
}
