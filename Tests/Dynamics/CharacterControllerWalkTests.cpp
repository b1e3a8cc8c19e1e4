// Character controllers walking the data builder's corridor on Bullet: standing, walls, ceilings,
// steps and ramps, walking off an edge, the hit messages sent during a move and the push.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/KitController.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/WalkwayMeshes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float kFrame = 1.0f / 60.0f;

// The corridor as a mesh collider, the clock at 60 frames a second.
class ControllerWalkTest : public testing::Test
{
protected:
    ControllerWalkTest() : physics(&CreateBulletSDK), time(0.02f) {}

    void SetUp() override
    {
        m_Corridor = NewCorridorMesh();
        Transform* ground = physics.NewTransform("Corridor", Vector3f(0, 0, 0));
        corridor = AddComponentTo<MeshCollider>(*ground);
        corridor->SetSharedMesh(m_Corridor);
        ASSERT_NE(corridor->GetShape(), nullptr);
        NextFrame();
    }

    void TearDown() override { DestroyObject(m_Corridor); }

    // A controller of the default size (radius 0.3, height 2, step offset 0.3) at the slope limit,
    // its feet on the floor at the lane's line, at x.
    CharacterController* Walker(CorridorLane lane, float x, float slopeLimit = 45.0f)
    {
        Transform* transform = physics.NewTransform("Walker", Vector3f(x, 1.0f + 0.08f + 0.01f, CorridorLaneZ(lane)));
        CharacterController* controller = AddComponentTo<CharacterController>(*transform);
        controller->SetSlopeLimit(slopeLimit);
        // Settle onto the floor.
        controller->Move(Vector3f(0, -0.1f, 0));
        return controller;
    }

    void NextFrame()
    {
        m_Now += kFrame;
        time.Time().SetTime(m_Now);
    }

    // The controller walks at the speed for the seconds, one SimpleMove a frame.
    void Walk(CharacterController& controller, const Vector3f& speed, float seconds)
    {
        for (int frame = 0; frame < int(std::lround(seconds / kFrame)); ++frame)
        {
            NextFrame();
            controller.SimpleMove(speed);
            CharacterController::UpdateControllers();
        }
    }

    static Vector3f Feet(CharacterController& controller)
    {
        return controller.QueryComponent<Transform>()->GetPosition() - Vector3f(0, 1.0f + controller.GetSkinWidth(), 0);
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    MeshCollider* corridor = nullptr;
    double m_Now = 0.0;

private:
    Mesh* m_Corridor = nullptr;
};
}

TEST_F(ControllerWalkTest, StandingOnTheFloorIsGroundedAndTheVelocityIsTheDisplacementMade)
{
    CharacterController* controller = Walker(kCorridorLowStepLane, 0.0f);
    NextFrame();
    const Vector3f before = controller->QueryComponent<Transform>()->GetPosition();
    const unsigned flags = controller->Move(Vector3f(0, -0.5f, 0));
    EXPECT_EQ(flags, unsigned(CharacterController::kCollidedBelow));
    EXPECT_TRUE(controller->IsGrounded());
    const Vector3f after = controller->QueryComponent<Transform>()->GetPosition();
    // The floor held it: not the half unit asked for, and the velocity says what it did.
    EXPECT_NEAR(after.y, before.y, 0.005f);
    EXPECT_NEAR(controller->GetVelocity().y, (after.y - before.y) / kFrame, 0.01f);
    EXPECT_NEAR(Feet(*controller).y, 0.0f, 0.005f);
}

TEST_F(ControllerWalkTest, StepsAndRampsAreClimbedUpToTheOffsetAndTheSlopeLimit)
{
    const struct
    {
        CorridorLane lane;
        bool climbs;
        float top;
    } lanes[] = {
        {kCorridorLowStepLane, true, kCorridorLowStep},
        {kCorridorHighStepLane, false, 0.0f},
        {kCorridorGentleRampLane, true, kCorridorRampRise},
        {kCorridorSteepRampLane, false, 0.0f},
        {kCorridorWallLane, false, 0.0f},
    };
    for (const auto& c : lanes)
    {
        SCOPED_TRACE(int(c.lane));
        CharacterController* controller = Walker(c.lane, 2.0f);
        Walk(*controller, Vector3f(3, 0, 0), 2.0f);
        const Vector3f feet = Feet(*controller);
        if (c.climbs)
        {
            EXPECT_GT(feet.x, kCorridorFeatureStart + 2.0f);
            EXPECT_NEAR(feet.y, c.top, 0.01f);
            EXPECT_TRUE(controller->IsGrounded());
            EXPECT_EQ(controller->GetCollisionFlags() & CharacterController::kCollidedSides, 0u);
        }
        else
        {
            EXPECT_LT(feet.x, kCorridorFeatureStart);
            EXPECT_NEAR(feet.y, 0.0f, 0.01f);
            EXPECT_EQ(controller->GetCollisionFlags(), unsigned(CharacterController::kCollidedSides | CharacterController::kCollidedBelow));
        }
        EXPECT_NEAR(feet.z, CorridorLaneZ(c.lane), 0.01f);
    }
}
