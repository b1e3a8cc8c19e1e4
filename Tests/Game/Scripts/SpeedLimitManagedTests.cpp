// The match's moving bodies keep below their top speed: a faster body is slowed to it along the
// way it was going, before the simulation's step moves it.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The physics step each test frame takes.
const float kSpeedLimitStep = 0.02f;

class GameSpeedLimit : public GameScriptTest
{
protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        m_Physics.reset(new ScopedPhysics(&CreateBulletSDK));
        TestSeams::GetPlayerLoopServices().physicsFixedUpdate = TestSeams::GetDefaultPlayerLoopServices().physicsFixedUpdate;
    }
    // The bodies go with their world, before the frame managers their behaviours are filed in.
    void TearDown() override
    {
        m_Physics.reset();
        GameScriptTest::TearDown();
    }

    std::unique_ptr<ScopedPhysics> m_Physics;
};
}

TEST_F(GameSpeedLimit, AFasterBodyIsScaledDownToTheLimitItsDirectionKept)
{
    const struct
    {
        Vector3f velocity;
        float maxSpeed;
        Vector3f expected;
    } cases[] = {
        {Vector3f(30.0f, 0.0f, 40.0f), 20.0f, Vector3f(12.0f, 0.0f, 16.0f)},
        {Vector3f(0.0f, -25.0f, 0.0f), 20.0f, Vector3f(0.0f, -20.0f, 0.0f)},
        {Vector3f(3.0f, 0.0f, 4.0f), 20.0f, Vector3f(3.0f, 0.0f, 4.0f)},
        // At the limit is not above it.
        {Vector3f(3.0f, 0.0f, 4.0f), 5.0f, Vector3f(3.0f, 0.0f, 4.0f)},
        {Vector3f(3.0f, 0.0f, 4.0f), 2.5f, Vector3f(1.5f, 0.0f, 2.0f)},
        {Vector3f(0.0f, 0.0f, 0.0f), 0.0f, Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        Rigidbody* body = m_Physics->NewBody("Ball", Vector3f(0.0f, 1.0f, 0.0f));
        body->SetUseGravity(false);
        MonoBehaviour& limit = AddGameScript(body->GetGameObject(), "SpeedLimit");
        // The scene stores the body as well; set-up finds the same one.
        SetObject(limit, "body", body);
        SetFloat(limit, "maxSpeed", c.maxSpeed);
        body->SetVelocity(c.velocity);
        const Vector3f before = PositionOf(body->GetGameObject());
        Frame();
        const Vector3f velocity = body->GetVelocity();
        EXPECT_NEAR(velocity.x, c.expected.x, 1e-4f) << c.maxSpeed;
        EXPECT_NEAR(velocity.y, c.expected.y, 1e-4f) << c.maxSpeed;
        EXPECT_NEAR(velocity.z, c.expected.z, 1e-4f) << c.maxSpeed;
        // The limit holds from the frame's one fixed step on: the step moved the body no faster.
        const Vector3f moved = PositionOf(body->GetGameObject()) - before;
        EXPECT_NEAR(moved.x, c.expected.x * kSpeedLimitStep, 1e-4f) << c.maxSpeed;
        EXPECT_NEAR(moved.y, c.expected.y * kSpeedLimitStep, 1e-4f) << c.maxSpeed;
        EXPECT_NEAR(moved.z, c.expected.z * kSpeedLimitStep, 1e-4f) << c.maxSpeed;
    }
}
