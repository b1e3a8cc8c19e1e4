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

#include <algorithm>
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

TEST_F(ControllerWalkTest, ACeilingStopsAJumpAndAWallAWalk)
{
    CharacterController* under = Walker(kCorridorCeilingLane, 0.0f);
    NextFrame();
    EXPECT_EQ(under->Move(Vector3f(0, 1, 0)), unsigned(CharacterController::kCollidedAbove));
    // The capsule's top stops a skin short of the ceiling.
    EXPECT_NEAR(under->QueryComponent<Transform>()->GetPosition().y + 1.0f + under->GetSkinWidth(), kCorridorCeilingHeight, 0.005f);
    EXPECT_FALSE(under->IsGrounded());

    CharacterController* walker = Walker(kCorridorWallLane, 2.0f);
    NextFrame();
    const Vector3f before = walker->QueryComponent<Transform>()->GetPosition();
    EXPECT_EQ(walker->Move(Vector3f(3, -0.01f, 0)), unsigned(CharacterController::kCollidedSides | CharacterController::kCollidedBelow));
    const Vector3f after = walker->QueryComponent<Transform>()->GetPosition();
    EXPECT_NEAR(after.x, kCorridorFeatureStart - 0.3f - walker->GetSkinWidth(), 0.005f);
    // The velocity is what the wall let it do, not what was asked.
    EXPECT_NEAR(walker->GetVelocity().x, (after.x - before.x) * 60.0f, 0.05f);
}

TEST_F(ControllerWalkTest, SimpleMoveWalksAlongTheGroundAndKeepsItsSpeedWhileFallingOffAnEdge)
{
    // On the flat top beyond the gentle ramp, a unit high, two units from its end.
    Transform* transform = physics.NewTransform("Walker", Vector3f(10.0f, kCorridorRampRise + 1.1f, CorridorLaneZ(kCorridorGentleRampLane)));
    CharacterController* controller = AddComponentTo<CharacterController>(*transform);
    controller->Move(Vector3f(0, -0.5f, 0));
    ASSERT_TRUE(controller->IsGrounded());
    const float top = transform->GetPosition().y;

    // Along x at 3 a second; the 5 upwards is no jump.
    Walk(*controller, Vector3f(3, 5, 0), 0.5f);
    EXPECT_NEAR(transform->GetPosition().x, 11.5f, 0.01f);
    EXPECT_NEAR(transform->GetPosition().y, top, 0.001f);
    EXPECT_TRUE(controller->IsGrounded());

    // Off the edge at x = 12: asked to stand still, it carries on at 3 a second while it falls.
    for (int frame = 0; frame < 60 && controller->IsGrounded(); ++frame)
        Walk(*controller, Vector3f(3, 0, 0), 1.0f / 60.0f);
    ASSERT_FALSE(controller->IsGrounded());
    EXPECT_GT(transform->GetPosition().x, 12.0f);
    int airborne = 0;
    float lastX = transform->GetPosition().x, lastSpeed = controller->GetVerticalSpeed();
    while (airborne < 120)
    {
        Walk(*controller, Vector3f(0, 0, 0), 1.0f / 60.0f);
        ++airborne;
        if (controller->IsGrounded())
            break;
        EXPECT_NEAR((transform->GetPosition().x - lastX) * 60.0f, 3.0f, 0.05f);
        EXPECT_NEAR(controller->GetVerticalSpeed() - lastSpeed, -9.81f / 60.0f, 1e-3f);
        lastX = transform->GetPosition().x;
        lastSpeed = controller->GetVerticalSpeed();
    }
    EXPECT_GT(airborne, 10);
    ASSERT_TRUE(controller->IsGrounded());
    EXPECT_EQ(controller->GetVerticalSpeed(), 0.0f) << "landing ends the fall";
    EXPECT_NEAR(Feet(*controller).y, 0.0f, 0.005f);
    // Standing still once down.
    const float landedX = transform->GetPosition().x;
    Walk(*controller, Vector3f(0, 0, 0), 0.25f);
    EXPECT_NEAR(transform->GetPosition().x, landedX, 0.001f);
}

namespace
{
// What "OnControllerColliderHit" handed its receivers, with the state of things at the time.
struct HeardHit
{
    ControllerColliderHit record;
    Vector3f transformPosition;
    bool immediateDestructionDisabled;
};
std::vector<HeardHit> gHeardHits;
std::vector<ControllerColliderHit> gRecords;
std::function<void(ControllerColliderHit&)> gWhileHeard;

void* MakeTestRecord(const ControllerColliderHit& hit)
{
    gRecords.push_back(hit);
    return &gRecords.back();
}

int ReadTestPush(void* record) { return static_cast<ControllerColliderHit*>(record)->push; }

void HearControllerHit(void* receiver, int, MessageData& data)
{
    ControllerColliderHit& record = *static_cast<ControllerColliderHit*>(data.GetData<void*>());
    Halvo::Component& component = *static_cast<Halvo::Component*>(static_cast<Object*>(receiver));
    gHeardHits.push_back({record, component.QueryComponent<Transform>()->GetPosition(), GetDisableImmediateDestruction()});
    if (gWhileHeard)
        gWhileHeard(record);
}

void RegisterHitListener()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, kControllerColliderHit, &HearControllerHit, kControllerColliderHit.parameterClassName);
}

// Hits reach the test's listener through records of its own while it lives.
class ScopedHitListening
{
public:
    ScopedHitListening() : m_Handlers(&RegisterHitListener), m_Previous(GetControllerHitScriptHooks())
    {
        gHeardHits.clear();
        gRecords.clear();
        gRecords.reserve(64);
        static const ControllerHitScriptHooks kTestRecords = {&MakeTestRecord, &ReadTestPush};
        SetControllerHitScriptHooks(&kTestRecords);
    }
    ~ScopedHitListening()
    {
        SetControllerHitScriptHooks(&m_Previous);
        gWhileHeard = nullptr;
    }

private:
    ScopedTestMessageHandlers m_Handlers;
    const ControllerHitScriptHooks& m_Previous;
};

size_t HitsOn(const Collider* collider)
{
    size_t count = 0;
    for (const HeardHit& heard : gHeardHits)
        count += heard.record.collider == collider ? 1 : 0;
    return count;
}
}

TEST_F(ControllerWalkTest, TheHitMessageArrivesWhileTheMoveRunsAndASetPushShovesTheBody)
{
    ScopedHitListening listening;
    CharacterController* controller = Walker(kCorridorWallLane, 0.0f);
    controller->GetGameObject().AddComponent(new RecordingComponent(kRecordingClassB));
    Rigidbody* crate = physics.NewBody("Crate", Vector3f(1.5f, 0.5f, CorridorLaneZ(kCorridorWallLane)));
    BoxCollider* box = AddComponentTo<BoxCollider>(*crate->QueryComponent<Transform>());
    crate->SetMass(2.0f);
    NextFrame();
    gHeardHits.clear();
    const Vector3f start = controller->QueryComponent<Transform>()->GetPosition();

    controller->Move(Vector3f(2, 0, 0));
    ASSERT_EQ(HitsOn(box), 1u);
    const HeardHit* heard = nullptr;
    for (const HeardHit& h : gHeardHits)
        if (h.record.collider == box)
            heard = &h;
    EXPECT_EQ(heard->record.controller, controller);
    EXPECT_EQ(heard->transformPosition, start) << "heard before the move put the Transform anywhere";
    EXPECT_TRUE(heard->immediateDestructionDisabled);
    EXPECT_NEAR(heard->record.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(heard->record.point.x, 1.0f, 0.01f);
    EXPECT_NEAR(heard->record.moveDirection.x, 1.0f, 1e-4f);
    EXPECT_NEAR(heard->record.moveLength, 2.0f, 1e-4f);
    EXPECT_FALSE(GetDisableImmediateDestruction());
    EXPECT_EQ(crate->GetVelocity(), Vector3f(0, 0, 0)) << "nobody asked for a push";
    // The corridor's floor was touched too, once, and named by its mesh collider.
    EXPECT_EQ(HitsOn(corridor), 1u);

    // A receiver that sets the push has the crate shoved: its mass times the motion over the frame.
    gWhileHeard = [&](ControllerColliderHit& record) {
        if (record.collider == box)
            record.push = 1;
    };
    gHeardHits.clear();
    controller->Move(Vector3f(0.5f, 0, 0));
    ASSERT_EQ(HitsOn(box), 1u);
    EXPECT_NEAR(crate->GetVelocity().x, 0.5f * 60.0f, 0.01f);
}

TEST_F(ControllerWalkTest, ControllersMeetingTellNobodyAndAMoveFromWithinItsOwnHitIsRefused)
{
    ScopedHitListening listening;
    CharacterController* first = Walker(kCorridorLowStepLane, 0.0f);
    CharacterController* second = Walker(kCorridorLowStepLane, 1.5f);
    first->GetGameObject().AddComponent(new RecordingComponent(kRecordingClassB));
    second->GetGameObject().AddComponent(new RecordingComponent(kRecordingClassB));
    NextFrame();
    gHeardHits.clear();
    first->Move(Vector3f(1, -0.01f, 0));
    EXPECT_EQ(HitsOn(second), 0u);
    EXPECT_EQ(HitsOn(corridor), 1u);
    EXPECT_LT(first->QueryComponent<Transform>()->GetPosition().x, 1.5f - 0.6f);

    // Moving the same controller again from its hit answers 0 with a line; the outer move goes on.
    LogCapture log;
    unsigned inner = 99;
    gWhileHeard = [&](ControllerColliderHit& record) { inner = record.controller->Move(Vector3f(0, 5, 0)); };
    gHeardHits.clear();
    const unsigned flags = first->Move(Vector3f(0, -0.5f, 0));
    EXPECT_EQ(inner, 0u);
    EXPECT_EQ(flags, unsigned(CharacterController::kCollidedBelow));
    EXPECT_TRUE(log.Contains("The CharacterController of 'Walker' was asked to move from within its own move's \"OnControllerColliderHit\""))
        << testing::PrintToString(log.Messages());

    // Switched off from its hit, the controller finishes its move first and then lets go of its kit
    // controller.
    gWhileHeard = [&](ControllerColliderHit& record) { record.controller->GetGameObject().Deactivate(Halvo::kNormalDeactivate); };
    first->Move(Vector3f(0, -0.5f, 0));
    EXPECT_EQ(first->GetKitController(), nullptr);
    EXPECT_EQ(first->GetShape(), nullptr);
    gWhileHeard = nullptr;
    first->GetGameObject().Activate();
    EXPECT_NE(first->GetKitController(), nullptr);
}

// The step offset is the highest step a controller climbs, whatever its radius and at the slope
// limit a controller starts with (90 degrees): walking into a box, it ends up on its top exactly
// when the box is no higher than the offset of 0.3.
TEST_F(ControllerWalkTest, AControllerClimbsAStepExactlyWhenItIsNoHigherThanTheStepOffset)
{
    const float radii[] = {0.2f, 0.5f, 1.0f};
    const float steps[] = {0.1f, 0.2f, 0.25f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.7f};
    // A floor of its own, beside the corridor, its top at 0.
    Transform* floor = physics.NewTransform("Floor", Vector3f(0.0f, -0.5f, 120.0f));
    AddComponentTo<BoxCollider>(*floor)->SetSize(Vector3f(40.0f, 1.0f, 200.0f));
    float z = 30.0f;
    for (float radius : radii)
    {
        for (float step : steps)
        {
            SCOPED_TRACE(testing::Message() << "radius " << radius << ", step " << step);
            // The box's near face at x = 2, its top at the step's height.
            Transform* box = physics.NewTransform("Step", Vector3f(4.0f, step * 0.5f, z));
            AddComponentTo<BoxCollider>(*box)->SetSize(Vector3f(4.0f, step, 4.0f));
            Transform* transform = physics.NewTransform("Walker", Vector3f(0.0f, 2.0f, z));
            CharacterController* controller = AddComponentTo<CharacterController>(*transform);
            controller->SetRadius(radius);
            controller->SetHeight(std::max(2.0f, 2.0f * radius + 0.2f));
            ASSERT_NEAR(controller->GetStepOffset(), 0.3f, 1e-6f);
            controller->Move(Vector3f(0, -2.0f, 0));
            ASSERT_TRUE(controller->IsGrounded());
            Walk(*controller, Vector3f(3, 0, 0), 2.0f);
            const float bottom = controller->QueryComponent<Transform>()->GetPosition().y - controller->GetHeight() * 0.5f - controller->GetSkinWidth();
            if (step <= controller->GetStepOffset())
            {
                EXPECT_NEAR(bottom, step, 0.01f) << "it stands on the step";
                EXPECT_GT(transform->GetPosition().x, 3.0f);
            }
            else
            {
                EXPECT_NEAR(bottom, 0.0f, 0.01f) << "it stays on the floor";
                EXPECT_LT(transform->GetPosition().x, 2.0f);
            }
            z += 6.0f;
        }
    }
}
