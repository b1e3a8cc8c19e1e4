// Bodies and colliders simulated on Bullet through the physics manager's fixed step: falling,
// resting, bouncing, pushing, floating, passing through, and keeping still where told to. Values
// of physical behaviour are checked within stated tolerances.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace
{
// Resting bodies settle up to one skin width (0.01) into what they rest on.
const float kRestTolerance = 0.02f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Taken off its game object and destroyed, as the engine does with a component a script destroys.
void RemoveAndDestroy(Halvo::Component& component)
{
    ASSERT_TRUE(RemoveComponent(component, nullptr));
    DestroyObject(&component);
}

class RigidbodySimulationTest : public testing::Test
{
protected:
    RigidbodySimulationTest() : physics(&CreateBulletSDK), time(0.02f) {}

    // A static floor whose top is at height 0.
    BoxCollider* NewFloor()
    {
        Transform* floor = physics.NewTransform("Floor", Vector3f(0, -0.5f, 0));
        BoxCollider* box = AddComponentTo<BoxCollider>(*floor);
        box->SetSize(Vector3f(20, 1, 20));
        return box;
    }

    template <class T>
    Rigidbody* NewBodyWith(const std::string& name, const Vector3f& position, T** collider = nullptr)
    {
        Rigidbody* body = physics.NewBody(name, position);
        T* shape = AddComponentTo<T>(*body->QueryComponent<Transform>());
        if (collider != nullptr)
            *collider = shape;
        return body;
    }

    void Step(int steps, const std::function<void()>& beforeEach = nullptr)
    {
        for (int i = 0; i < steps; ++i)
        {
            if (beforeEach)
                beforeEach();
            physics.Manager().FixedUpdate();
        }
    }

    static float Height(Rigidbody& body) { return body.QueryComponent<Transform>()->GetPosition().y; }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
};
}

TEST_F(RigidbodySimulationTest, ABoxDroppedOnAStaticBoxComesToRestOnIt)
{
    NewFloor();
    Rigidbody* crate = NewBodyWith<BoxCollider>("Crate", Vector3f(0.3f, 3, -0.2f));
    Step(30);
    // Falling freely for a while: h = 3 - g t² / 2 at t = 0.6 s, give or take a step.
    EXPECT_NEAR(Height(*crate), 3.0f - 0.5f * 9.81f * 0.36f, 0.1f);
    EXPECT_LT(crate->GetVelocity().y, -5.0f);
    Step(170);
    EXPECT_NEAR(Height(*crate), 0.5f, kRestTolerance);
    EXPECT_NEAR(crate->QueryComponent<Transform>()->GetPosition().x, 0.3f, 0.01f);
    EXPECT_LT(Magnitude(crate->GetVelocity()), 0.05f);
    EXPECT_NEAR(std::fabs(crate->QueryComponent<Transform>()->GetRotation().w), 1.0f, 1e-3f);
}

TEST_F(RigidbodySimulationTest, ASphereBouncesAsHighAsItsMaterialLetsIt)
{
    NewFloor();
    const struct
    {
        float bounciness;
        float lowest, highest;
    } cases[] = {{0.0f, 0.0f, 0.1f}, {0.8f, 1.2f, 2.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bounciness);
        PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
        material->Reset();
        material->SetBouncyness(c.bounciness);
        // The floor's material bounces not at all: the ball's own rule of maximum rules the pair.
        material->SetBounceCombine(kKitCombineMaximum);
        SphereCollider* sphere = nullptr;
        Rigidbody* ball = NewBodyWith<SphereCollider>("Ball", Vector3f(0, 3, 0), &sphere);
        sphere->SetMaterial(material);
        // Down to the floor (its bottom falls 2.5), then the highest point of the rebound.
        bool landed = false;
        float apex = 0.0f;
        for (int i = 0; i < 150; ++i)
        {
            physics.Manager().FixedUpdate();
            const float bottom = Height(*ball) - 0.5f;
            if (!landed && ball->GetVelocity().y > 0.0f)
                landed = true;
            if (landed)
                apex = std::max(apex, bottom);
        }
        EXPECT_GE(apex, c.lowest);
        EXPECT_LE(apex, c.highest);
        DestroyObject(&ball->GetGameObject());
        DestroyObject(material);
    }
}

TEST_F(RigidbodySimulationTest, AKinematicBodyMovedByMovePositionPushesADynamicBox)
{
    NewFloor();
    Rigidbody* crate = NewBodyWith<BoxCollider>("Crate", Vector3f(0, 0.5f, 0));
    Rigidbody* pusher = NewBodyWith<BoxCollider>("Pusher", Vector3f(-2, 0.5f, 0));
    pusher->SetIsKinematic(true);
    Step(10);
    EXPECT_NEAR(crate->QueryComponent<Transform>()->GetPosition().x, 0.0f, 1e-3f);
    // Two units a second towards +x for 1.5 s: the pusher's face goes 2.5 units past the crate's.
    float x = -2.0f;
    Step(75, [&] {
        x += 0.04f;
        pusher->MovePosition(Vector3f(x, 0.5f, 0));
    });
    EXPECT_NEAR(pusher->GetVelocity().x, 2.0f, 0.01f);
    EXPECT_NEAR(pusher->QueryComponent<Transform>()->GetPosition().x, x, 1e-4f);
    EXPECT_GT(crate->QueryComponent<Transform>()->GetPosition().x, x + 0.9f);
    EXPECT_NEAR(crate->QueryComponent<Transform>()->GetPosition().y, 0.5f, 0.1f);
}

// A script that moves and turns a kinematic body in one step, by MovePosition and MoveRotation in
// either order, gets both: a move of one keeps the other's target. Taken from where the body stood,
// the second call undid the first, and a hub a script spun and held in place never turned.
TEST_F(RigidbodySimulationTest, AKinematicBodyMovedAndTurnedInOneStepGetsBoth)
{
    const Quaternionf quarter = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963f);
    for (bool turnFirst : {true, false})
    {
        SCOPED_TRACE(turnFirst ? "MoveRotation first" : "MovePosition first");
        Rigidbody* hub = NewBodyWith<BoxCollider>("Hub", Vector3f(0, 5, 0));
        hub->SetIsKinematic(true);
        if (turnFirst)
            hub->MoveRotation(quarter);
        hub->MovePosition(Vector3f(1, 5, 0));
        if (!turnFirst)
            hub->MoveRotation(quarter);
        Step(1);
        EXPECT_NEAR(hub->GetPosition().x, 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(Dot(hub->GetRotation(), quarter)), 1.0f, 1e-5f);
        DestroyObject(&hub->GetGameObject());
    }
}

TEST_F(RigidbodySimulationTest, AKinematicBodyMovedThroughItsTransformStaysThereWithoutVelocity)
{
    NewFloor();
    Rigidbody* carried = NewBodyWith<BoxCollider>("Carried", Vector3f(-3, 0.5f, 0));
    carried->SetIsKinematic(true);
    Transform* transform = carried->QueryComponent<Transform>();
    Step(40, [&] { transform->SetPosition(transform->GetPosition() + Vector3f(0.05f, 0, 0)); });
    // Not snapped back: the Transform is where the script put it, and so is the body.
    EXPECT_NEAR(transform->GetPosition().x, -1.0f, 1e-4f);
    EXPECT_NEAR(carried->GetPosition().x, -1.0f, 1e-4f);
    EXPECT_TRUE(carried->IsTransformDriven());
    EXPECT_LT(Magnitude(carried->GetVelocity()), 1e-4f);
    // After a move by MovePosition the step writes the body's pose to the Transform again.
    carried->MovePosition(Vector3f(4, 0.5f, 3));
    Step(1);
    EXPECT_FALSE(carried->IsTransformDriven());
    EXPECT_NEAR(transform->GetPosition().z, 3.0f, 1e-4f);
}

TEST_F(RigidbodySimulationTest, AConstantForceAgainstGravityHoldsAUnitMassStillAndDisabledDoesNothing)
{
    FixedBehaviourManager* fixed = static_cast<FixedBehaviourManager*>(Object::Produce(ClassID(FixedBehaviourManager)));
    GetManagerContext().m_Managers[ManagerContext::kFixedBehaviourManager] = fixed;
    Rigidbody* balloon = NewBodyWith<SphereCollider>("Balloon", Vector3f(0, 5, 0));
    ASSERT_NEAR(balloon->GetMass(), 1.0f, 1e-6f);
    ConstantForce* lift = AddComponentTo<ConstantForce>(*balloon->QueryComponent<Transform>());
    lift->SetForce(Vector3f(0, 9.81f, 0));
    Step(100, [&] { fixed->Update(); });
    EXPECT_NEAR(Height(*balloon), 5.0f, 1e-3f);
    EXPECT_LT(Magnitude(balloon->GetVelocity()), 1e-3f);

    lift->SetEnabled(false);
    Step(25, [&] { fixed->Update(); });
    EXPECT_NEAR(Height(*balloon), 5.0f - 0.5f * 9.81f * 0.25f, 0.1f);

    GetManagerContext().m_Managers[ManagerContext::kFixedBehaviourManager] = nullptr;
    DestroyObject(fixed);
}

TEST_F(RigidbodySimulationTest, IgnoredCollidersPassThroughEachOther)
{
    for (bool ignore : {false, true})
    {
        SCOPED_TRACE(ignore);
        BoxCollider* floor = NewFloor();
        BoxCollider* box = nullptr;
        Rigidbody* crate = NewBodyWith<BoxCollider>("Crate", Vector3f(0, 2, 0), &box);
        physics.Manager().IgnoreCollision(*floor, *box, ignore);
        Step(60);
        if (ignore)
            EXPECT_LT(Height(*crate), -2.0f);
        else
            EXPECT_NEAR(Height(*crate), 0.5f, kRestTolerance);
        DestroyObject(&floor->GetGameObject());
        DestroyObject(&crate->GetGameObject());
    }
}

TEST_F(RigidbodySimulationTest, AFrozenBodyDoesNotTurnWhateverPushesIt)
{
    NewFloor();
    const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    for (bool frozen : {false, true})
    {
        SCOPED_TRACE(frozen);
        Rigidbody* crate = NewBodyWith<BoxCollider>("Crate", Vector3f(frozen ? 5.0f : -5.0f, 2, 0));
        crate->QueryComponent<Transform>()->SetRotation(tilt);
        crate->SetFreezeRotation(frozen);
        crate->AddTorque(Vector3f(0, 5, 0), 1);
        Step(60);
        const float turned = 1.0f - std::fabs(Dot(crate->QueryComponent<Transform>()->GetRotation(), tilt));
        if (frozen)
        {
            EXPECT_LT(turned, 1e-5f);
            EXPECT_LT(Magnitude(crate->GetAngularVelocity()), 1e-5f);
        }
        else
            EXPECT_GT(turned, 0.01f);
    }
}

TEST_F(RigidbodySimulationTest, ShapesTouchAtTheirExactSizeThinOnesAndCompoundsIncluded)
{
    NewFloor();
    // Thinner than the library's own collision margin.
    BoxCollider* thin = nullptr;
    Rigidbody* tile = NewBodyWith<BoxCollider>("Tile", Vector3f(-4, 1, 0), &thin);
    thin->SetSize(Vector3f(1, 0.02f, 1));
    // Two balls on arms either side of their body: the body rests with both on the floor, at the
    // height of their radius.
    Rigidbody* dumbbell = physics.NewBody("Dumbbell", Vector3f(4, 2, 0));
    for (float side : {-1.0f, 1.0f})
    {
        Transform* end = physics.NewTransform("End", Vector3f(4 + side, 2, 0), dumbbell->QueryComponent<Transform>());
        // Sized before it joins: the body shares its mass out as shapes join, not as they change.
        SphereCollider* ball = static_cast<SphereCollider*>(Object::Produce(ClassID(SphereCollider)));
        ball->Reset();
        ball->SetRadius(0.3f);
        end->GetGameObject().AddComponent(ball);
    }
    ASSERT_EQ(dumbbell->GetActor()->GetNbShapes(), 2);
    Step(150);
    EXPECT_NEAR(Height(*tile), 0.01f, kRestTolerance);
    EXPECT_NEAR(Height(*dumbbell), 0.3f, kRestTolerance);
    EXPECT_NEAR(dumbbell->QueryComponent<Transform>()->GetPosition().x, 4.0f, 0.01f);
    ExpectNear(dumbbell->GetWorldCenterOfMass(), dumbbell->QueryComponent<Transform>()->GetPosition());
}

TEST_F(RigidbodySimulationTest, ABodyDeactivatedInFlightFliesOnWhenActivated)
{
    Rigidbody* ball = NewBodyWith<SphereCollider>("Ball", Vector3f(0, 10, 0));
    ball->SetUseGravity(false);
    ball->SetVelocity(Vector3f(3, 0, 0));
    Step(10);
    ball->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    Step(10);
    ball->GetGameObject().Activate();
    EXPECT_NEAR(ball->GetVelocity().x, 3.0f, 1e-4f);
    Step(10);
    EXPECT_NEAR(ball->QueryComponent<Transform>()->GetPosition().x, 3 * 0.4f, 1e-3f);
}

// Every mass a body takes, down to the smallest and up to the largest, rests on static ground
// and under another body of its mass; a heavier one, which the solver would let fall through the
// ground, and a lighter one are refused with a line naming the body and the mass, and the body
// keeps its mass and rests.
TEST_F(RigidbodySimulationTest, BodiesOfEveryMassTheyTakeRestOnTheGroundAndOtherMassesAreRefused)
{
    NewFloor();
    const struct
    {
        float mass;
        // The refusal's reason; none for a mass the body takes.
        const char* refusal;
    } masses[] = {
        {1e-19f, nullptr},
        {1e-3f, nullptr},
        {1.0f, nullptr},
        {1e6f, nullptr},
        {1e7f, nullptr},
        {1.5e7f, "masses lie between 1e-20 and 1e7; it stays as it was"},
        {3e7f, "masses lie between 1e-20 and 1e7; it stays as it was"},
        {1e20f, "masses lie between 1e-20 and 1e7; it stays as it was"},
        {1e-21f, "masses lie between 1e-20 and 1e7; it stays as it was"},
        // A unit box that light would turn too easily for the solver.
        {1e-20f, "its shapes would give it a mass of 1e-20 and an inertia of (1.66667e-21, 1.66667e-21, 1.66667e-21), where masses lie "
                 "between 1e-20 and 1e7 and inertias between 1e-20 and 1e20; it stays as it was"},
    };
    float x = -9.0f;
    for (const auto& m : masses)
    {
        SCOPED_TRACE(m.mass);
        const std::string name = "Weight " + std::to_string(int(x));
        Rigidbody* alone = physics.NewBoxBody(name, Vector3f(x, 1.0f, -3.0f));
        Rigidbody* under = physics.NewBoxBody("Under", Vector3f(x, 0.5f, 3.0f));
        Rigidbody* over = physics.NewBoxBody("Over", Vector3f(x, 1.6f, 3.0f));
        x += 2.0f;
        LogCapture log;
        for (Rigidbody* body : {alone, under, over})
            body->SetMass(m.mass);
        const bool taken = m.refusal == nullptr;
        if (taken)
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        else
        {
            ASSERT_EQ(log.Count(), 3u);
            EXPECT_EQ(log.Reports()[0].context, alone);
            EXPECT_EQ(log.Reports()[0].message.find("The rigid body of '" + name + "' cannot take a mass of "), 0u) << log.Messages()[0];
            EXPECT_NE(log.Reports()[0].message.find(m.refusal), std::string::npos) << log.Messages()[0];
        }
        EXPECT_FLOAT_EQ(alone->GetMass(), taken ? m.mass : 1.0f);
        Step(100);
        EXPECT_NEAR(Height(*alone), 0.5f, kRestTolerance);
        EXPECT_NEAR(Height(*under), 0.5f, kRestTolerance);
        EXPECT_NEAR(Height(*over), 1.5f, 2.0f * kRestTolerance);
    }
}

// Every inertia a unit box takes, with the smallest, a middling and the largest mass, rests on
// static ground and falls under gravity as it should; one below 1e-20 and one above 1e20 are
// refused with a line naming the body, which keeps what it had; one that would turn the box too
// easily beside its mass, for the reach of its corners (a fiftieth of its mass at that reach), is
// kept and read back while the body goes on with what it had, with a line naming it.
TEST_F(RigidbodySimulationTest, BodiesOfEveryInertiaTheyTakeRestAndFallAndOtherInertiasAreRefused)
{
    NewFloor();
    // The unit box's corners reach half a unit along each axis from its centre: about each axis,
    // half a unit squared.
    const float least = 0.02f * 0.5f;
    const struct
    {
        float mass;
        Vector3f inertia;
        // The refusal's reason; none for an inertia the body takes.
        const char* refusal;
    } rows[] = {
        {1.0f, Vector3f(least, least, least), nullptr},
        {1.0f, Vector3f(1, 1, 1), nullptr},
        {1.0f, Vector3f(1e20f, 1e20f, 1e20f), nullptr},
        {1.0f, Vector3f(least, 1e20f, 0), nullptr},
        {1.0f, Vector3f(least * 0.96f, least, least), "it would turn too easily"},
        {1.0f, Vector3f(least, least, 1e-3f), "it would turn too easily"},
        {1.0f, Vector3f(1.1e20f, 1, 1), "inertias lie between 1e-20 and 1e20"},
        {1.0f, Vector3f(1e30f, 1e30f, 1e30f), "inertias lie between 1e-20 and 1e20"},
        {1e7f, Vector3f(least * 1e7f, least * 1e7f, least * 1e7f), nullptr},
        {1e7f, Vector3f(1e20f, 1e20f, 1e20f), nullptr},
        {1e7f, Vector3f(least * 0.96e7f, least * 1e7f, least * 1e7f), "it would turn too easily"},
        {1e7f, Vector3f(1e-20f, 1e-20f, 1e-20f), "it would turn too easily"},
        {1e7f, Vector3f(2e20f, 2e20f, 2e20f), "inertias lie between 1e-20 and 1e20"},
        {1e-20f, Vector3f(1e-20f, 1e-20f, 1e-20f), nullptr},
        {1e-20f, Vector3f(1e20f, 1e20f, 1e20f), nullptr},
        {1e-20f, Vector3f(9e-21f, 1e-20f, 1e-20f), "inertias lie between 1e-20 and 1e20"},
        {1e-20f, Vector3f(1e-20f, 1e-20f, 1.1e20f), "inertias lie between 1e-20 and 1e20"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "mass " << r.mass << ", inertia (" << r.inertia.x << ", " << r.inertia.y << ", " << r.inertia.z << ")");
        const size_t index = size_t(&r - rows);
        const std::string name = "Turner " + std::to_string(index);
        Rigidbody* body = physics.NewBoxBody(name, Vector3f(-8.0f + 2.0f * float(index % 9), 1.0f, -6.0f + 3.0f * float(index / 9)));
        // Set by hand, so that the mass leaves the inertia as it is: first one the mass takes.
        const Vector3f start = Vector3f(1, 1, 1) * std::max(1.0f, r.mass);
        body->SetInertiaTensor(start);
        body->SetMass(r.mass);
        LogCapture log;
        body->SetInertiaTensor(r.inertia);
        const bool taken = r.refusal == nullptr;
        const bool held = !taken && std::string(r.refusal) == "it would turn too easily";
        if (taken)
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Reports()[0].context, body);
            const std::string opening = held ? "' goes on with its last valid mass properties until the values set agree: at a mass of "
                                             : "' cannot take an inertia of ";
            EXPECT_EQ(log.Reports()[0].message.find("The rigid body of '" + name + opening), 0u) << log.Messages()[0];
            EXPECT_NE(log.Reports()[0].message.find(r.refusal), std::string::npos) << log.Messages()[0];
        }
        EXPECT_EQ(body->GetInertiaTensor(), taken || held ? r.inertia : start);
        EXPECT_EQ(body->GetActor()->GetMassSpaceInertiaTensor(), taken ? r.inertia : start);
        EXPECT_FLOAT_EQ(body->GetMass(), r.mass);
        // A fifth of a second's fall, a quarter of a unit short of the ground.
        Step(10);
        EXPECT_NEAR(Height(*body), 1.0f - 9.81f * 0.02f * 0.02f * 55.0f, 1e-3f);
        Step(90);
        EXPECT_NEAR(Height(*body), 0.5f, kRestTolerance);
        EXPECT_EQ(log.Count(), taken ? 0u : 1u) << testing::PrintToString(log.Messages());
        body->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    }
}

// What stands firm on its contacts is taken and rests: a ball of radius 0.5 and 1 kg given an
// inertia of 0.005, far below a box's least (what it touches pushes through its centre), and a
// unit box whose centre of mass is set 2 below its middle, which turns it no more easily than a
// fiftieth of its mass at its corners' reach. Both were refused once.
TEST_F(RigidbodySimulationTest, ABallOfSmallInertiaAndABoxWeightedLowAreTakenAndRest)
{
    NewFloor();
    LogCapture log;
    SphereCollider* sphere = nullptr;
    Rigidbody* ball = NewBodyWith<SphereCollider>("Ball", Vector3f(-2, 1, 0), &sphere);
    ball->SetInertiaTensor(Vector3f(0.005f, 0.005f, 0.005f));
    Rigidbody* box = physics.NewBoxBody("Weighted", Vector3f(2, 1, 0));
    box->SetCenterOfMass(Vector3f(0, -2, 0));
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    EXPECT_EQ(ball->GetInertiaTensor(), Vector3f(0.005f, 0.005f, 0.005f));
    EXPECT_EQ(box->GetCenterOfMass(), Vector3f(0, -2, 0));
    Step(150);
    EXPECT_NEAR(Height(*ball), 0.5f, kRestTolerance);
    EXPECT_NEAR(Height(*box), 0.5f, kRestTolerance);
    EXPECT_NEAR(std::fabs(box->QueryComponent<Transform>()->GetRotation().w), 1.0f, 1e-3f);
}

// A mass, a centre of mass or an inertia rotation that would leave a body whose inertia was set by
// hand turning too easily for its colliders' reach is kept and read back, with a line naming the
// body, which goes on with what it had and rests on the ground until later sets make the values
// agree: here the inertia they ask for.
TEST_F(RigidbodySimulationTest, MassPropertiesThatWouldTurnABodyTooEasilyWaitForValuesThatAgree)
{
    NewFloor();
    const Quaternionf turned = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.7853982f);
    const struct
    {
        const char* what;
        std::function<void(Rigidbody&)> set;
        std::function<bool(const Rigidbody&)> readsBack;
        // What the line says of the values that do not agree; none for a value the body takes.
        const char* held;
    } rows[] = {
        {"a heavier mass", [](Rigidbody& b) { b.SetMass(100.0f); }, [](const Rigidbody& b) { return b.GetMass() == 100.0f; }, nullptr},
        {"too heavy a mass", [](Rigidbody& b) { b.SetMass(101.0f); }, [](const Rigidbody& b) { return b.GetMass() == 101.0f; },
            "at a mass of 101 and an inertia of (1, 1, 1)"},
        {"a centre inside", [](Rigidbody& b) { b.SetCenterOfMass(Vector3f(0, -0.4f, 0)); },
            [](const Rigidbody& b) { return b.GetCenterOfMass() == Vector3f(0, -0.4f, 0); }, nullptr},
        {"a centre far off", [](Rigidbody& b) { b.SetCenterOfMass(Vector3f(0, 0, 8)); },
            [](const Rigidbody& b) { return b.GetCenterOfMass() == Vector3f(0, 0, 8); }, "at a mass of 1 and an inertia of (1, 1, 1)"},
        {"the frame turned", [&](Rigidbody& b) { b.SetInertiaTensorRotation(turned); },
            [&](const Rigidbody& b) { return std::fabs(Dot(b.GetInertiaTensorRotation(), turned)) > 1.0f - 1e-6f; }, nullptr},
    };
    float x = -9.0f;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.what);
        const std::string name = "Set " + std::to_string(int(x));
        Rigidbody* body = physics.NewBoxBody(name, Vector3f(x, 1.0f, 0));
        x += 2.0f;
        // One unit about each axis: a unit box up to 100 kg at its centre.
        body->SetInertiaTensor(Vector3f(1, 1, 1));
        LogCapture log;
        r.set(*body);
        EXPECT_TRUE(r.readsBack(*body));
        if (r.held == nullptr)
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Reports()[0].context, body);
            EXPECT_EQ(log.Reports()[0].message.find(
                          "The rigid body of '" + name + "' goes on with its last valid mass properties until the values set agree: " + r.held),
                0u)
                << log.Messages()[0];
            EXPECT_NE(log.Reports()[0].message.find("it would turn too easily"), std::string::npos) << log.Messages()[0];
            EXPECT_FLOAT_EQ(body->GetActor()->GetMass(), 1.0f);
            EXPECT_EQ(body->GetActor()->GetCMassLocalPose().position, Vector3f(0, 0, 0));
        }
        Step(100);
        EXPECT_NEAR(Height(*body), 0.5f, kRestTolerance);
        if (r.held != nullptr)
        {
            // An inertia to match, and the body takes them all, without a further line.
            body->SetInertiaTensor(Vector3f(200, 200, 200));
            EXPECT_TRUE(r.readsBack(*body));
            EXPECT_EQ(body->GetActor()->GetMassSpaceInertiaTensor(), Vector3f(200, 200, 200));
            EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        }
        body->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    }
}

// A body set moving at any speed up to the kit's limit of 1e8 units a second moves, its box swept
// a million units and more a step; a script's faster velocity is refused with a line naming the
// body and the limit, and a push to a faster one stops the body where it was with a line saying
// so. A body a million units across falls as any other.
TEST_F(RigidbodySimulationTest, BodiesMoveAtEverySpeedUpToTheLimitAndFasterOnesAreStoppedWithTheReason)
{
    float z = 0.0f;
    auto flier = [&](const std::string& name) {
        Rigidbody* body = physics.NewBoxBody(name, Vector3f(0, 50, z));
        body->SetUseGravity(false);
        z += 3.0f;
        return body;
    };
    for (float speed : {4e7f, 5e7f, 9e7f, 1e8f})
    {
        SCOPED_TRACE(speed);
        LogCapture log;
        Rigidbody* body = flier("Flier");
        body->SetVelocity(Vector3f(speed, 0, 0));
        Step(3);
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        EXPECT_NEAR(body->QueryComponent<Transform>()->GetPosition().x, speed * 0.06f, speed * 0.06f * 1e-5f);
        EXPECT_FLOAT_EQ(body->GetVelocity().x, speed);
    }
    for (float speed : {1.01e8f, 1e9f, std::numeric_limits<float>::max()})
    {
        SCOPED_TRACE(speed);
        Rigidbody* body = flier("Too Fast");
        body->SetVelocity(Vector3f(0, 0, 1));
        LogCapture log;
        body->SetVelocity(Vector3f(speed, 0, 0));
        body->SetAngularVelocity(Vector3f(0, speed, 0));
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_TRUE(log.Contains("The rigid body of 'Too Fast' cannot take a velocity of (")) << log.Messages()[0];
        EXPECT_TRUE(log.Contains("no body moves faster than 1e8 units a second; it stays as it was")) << log.Messages()[0];
        EXPECT_TRUE(log.Contains("no body turns faster than 1e8 radians a second")) << log.Messages()[1];
        EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 1));
        EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 0, 0));
    }
    for (float change : {2e8f, 1e9f})
    {
        SCOPED_TRACE(change);
        Rigidbody* body = flier("Pushed Too Fast");
        Step(1);
        const Vector3f before = body->QueryComponent<Transform>()->GetPosition();
        LogCapture log;
        body->AddForce(Vector3f(change, 0, 0), kKitVelocityChange);
        Step(1);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("The rigid body of 'Pushed Too Fast' was stopped and put back where it began the step: it would have "
                                 "moved faster than 1e8 units or radians a second"))
            << log.Messages()[0];
        EXPECT_EQ(body->QueryComponent<Transform>()->GetPosition(), before);
        EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
    }
    Rigidbody* huge = physics.NewBoxBody("Huge", Vector3f(0, 0, -1e7f), Vector3f(1e6f, 1e6f, 1e6f));
    Step(50);
    EXPECT_LT(Height(*huge), -4.0f);
}

// A body spinning at any speed its limit lets it, below and past an eighth of a turn a step, turns
// by its whole spin each step about its axis and keeps the spin (the library's own step turned one
// at 100 radians a second 93 degrees a step, not 115, and one at 1000 about another axis).
TEST_F(RigidbodySimulationTest, BodiesTurnByTheirWholeSpinAtEverySpeed)
{
    const Vector3f axis = Normalize(Vector3f(1, 2, 3));
    for (float speed : {5.0f, 39.0f, 40.0f, 100.0f, 1000.0f, 1e5f})
    {
        SCOPED_TRACE(speed);
        LogCapture log;
        Rigidbody* body = physics.NewBoxBody("Spinner", Vector3f(0, 50, 0));
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0f);
        body->SetMaxAngularVelocity(1e6f);
        body->SetAngularVelocity(axis * speed);
        Step(3);
        const Quaternionf turned = body->QueryComponent<Transform>()->GetRotation();
        const float angle = std::fmod(double(speed) * 0.06, 2.0 * 3.14159265358979);
        const Quaternionf due = AxisAngleToQuaternion(axis, angle);
        // The same turn either way round the quaternion's sphere.
        EXPECT_NEAR(std::fabs(Dot(turned, due)), 1.0f, speed < 1e4f ? 1e-5f : 1e-3f);
        EXPECT_NEAR(Magnitude(body->GetAngularVelocity() - axis * speed), 0.0f, speed * 1e-5f);
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        body->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    }
}

// Forces a script adds that overflow once summed: the body is stopped where it stands, and the box
// on it rests on. While it keeps being given them, a line names it at once, then no more than once
// a second with the number of stops since; after a quiet spell the next stop is named at once.
TEST_F(RigidbodySimulationTest, ABodyLeftWithoutNumbersIsStoppedAndNamedAgainWhileItKeepsHappening)
{
    NewFloor();
    Rigidbody* pushed = NewBodyWith<BoxCollider>("Pushed", Vector3f(0, 0.5f, 0));
    Rigidbody* above = NewBodyWith<BoxCollider>("Above", Vector3f(0, 1.5f, 0));
    Step(20);
    const Vector3f where = pushed->QueryComponent<Transform>()->GetPosition();
    const float largest = std::numeric_limits<float>::max();
    auto overflow = [&]() {
        pushed->AddForce(Vector3f(largest, 0, 0));
        pushed->AddForce(Vector3f(largest, 0, 0));
    };
    const std::string first = "The rigid body of 'Pushed' was stopped and put back where it began the step: the forces on it summed to no finite number";
    LogCapture log;
    // Three seconds of a fault every step, then a quiet second.
    Step(150, overflow);
    Step(50);
    ASSERT_EQ(log.Count(), 4u) << testing::PrintToString(log.Messages());
    EXPECT_EQ(log.Reports()[0].message.find(first), 0u) << log.Messages()[0];
    int stops = 1;
    for (size_t i = 1; i < 4; ++i)
    {
        const std::string& line = log.Reports()[i].message;
        const std::string says = "The rigid body of 'Pushed' was stopped and put back where it began the step ";
        ASSERT_EQ(line.find(says), 0u) << line;
        EXPECT_NE(line.find(" more times since the last line about it: the forces on it summed to no finite number"), std::string::npos) << line;
        stops += std::atoi(line.c_str() + says.size());
    }
    EXPECT_EQ(stops, 150);
    ExpectNear(pushed->QueryComponent<Transform>()->GetPosition(), where, kRestTolerance);
    ExpectNear(above->QueryComponent<Transform>()->GetPosition(), where + Vector3f(0, 1, 0), kRestTolerance);
    EXPECT_TRUE(IsFinite(above->GetVelocity()));

    // After another quiet second, a single fault is named at once.
    Step(50);
    Step(1, overflow);
    ASSERT_EQ(log.Count(), 5u);
    EXPECT_EQ(log.Reports()[4].message.find(first), 0u) << log.Messages()[4];
}




// A bar of 1 kg, 2 long along its x axis and 0.2 across, put at a quarter turn about y by each way
// a script can put it there, so that its long axis lies along the world's z: a torque about z
// then turns it as easily as its long axis lets it (inertia 0.2 * 0.2 / 6), and one about x as
// hard as its length makes it ((4 + 0.04) / 12), from the first step on.
TEST_F(RigidbodySimulationTest, ABodyPutAtANewTurnIsTurnedByTorquesAsItNowStands)
{
    const Quaternionf quarter = AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f * 0.5f);
    const struct
    {
        const char* what;
        std::function<void(Rigidbody&)> put;
    } ways[] = {
        {"the body's rotation", [&](Rigidbody& body) { body.SetRotation(quarter); }},
        {"its transform's rotation", [&](Rigidbody& body) { body.QueryComponent<Transform>()->SetRotation(quarter); }},
        {"a move of a body that is not kinematic", [&](Rigidbody& body) { body.MoveRotation(quarter); }},
    };
    const float torque = 0.01f;
    const float dt = 0.02f;
    float z = 0.0f;
    for (const auto& way : ways)
    {
        for (int axis : {0, 2})
        {
            SCOPED_TRACE(std::string(way.what) + (axis == 0 ? ", turned about x" : ", turned about z"));
            Rigidbody* bar = physics.NewBoxBody("Bar", Vector3f(0, 5, z), Vector3f(2, 0.2f, 0.2f));
            z += 4.0f;
            bar->SetUseGravity(false);
            bar->SetMass(1.0f);
            bar->SetAngularDrag(0.0f);
            way.put(*bar);
            Vector3f about(0, 0, 0);
            about[axis] = 1.0f;
            bar->AddTorque(about * torque, 0);
            physics.Manager().FixedUpdate();
            const float inertia = axis == 2 ? 0.08f / 12.0f : 4.04f / 12.0f;
            ExpectNear(bar->GetAngularVelocity(), about * (torque * dt / inertia), torque * dt / inertia * 0.02f);
        }
    }
}

// A box asleep on another is woken by whatever takes its support away or changes it, and moves:
// the lower box destroyed, deactivated, losing its collider or its collisions, made kinematic and
// carried off, put elsewhere or turned by a script, or its collider changed; or the upper box's own
// collider made a trigger or removed, or the collision of the two turned off, whichever collider
// the script names first.
TEST_F(RigidbodySimulationTest, ABoxAsleepOnAnotherWakesAndMovesWhenTheLowerOneGoesOrChanges)
{
    NewFloor()->SetSize(Vector3f(700, 1, 20));
    // Multiplied, it leaves no friction whatever the other material.
    PhysicMaterial* ice = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    ice->Reset();
    ice->SetDynamicFriction(0.0f);
    ice->SetStaticFriction(0.0f);
    ice->SetFrictionCombine(kKitCombineMultiply);
    // The lower box is a 3 x 1 x 1 slab reaching from its Transform along x: flat on the ground
    // with the upper box near its far end, or static and tilted 15 degrees with the upper box on
    // its middle. Its collider is on its own game object, or on a child of it.
    struct Lower
    {
        Rigidbody* body;
        Transform* transform;
        BoxCollider* collider;
    };
    enum Kind
    {
        kBody,
        kBodyWithChildCollider,
        kStatic,
        kStaticSlope,
    };
    const Vector3f away(0, 0, 3);
    const struct
    {
        const char* cause;
        Kind kind;
        std::function<void(Lower&, Collider&)> change;
    } cases[] = {
        {"destroyed", kBody, [](Lower& l, Collider&) { DestroyObject(&l.transform->GetGameObject()); }},
        {"its game object deactivated", kBody, [](Lower& l, Collider&) { l.transform->GetGameObject().Deactivate(Halvo::kNormalDeactivate); }},
        {"its collider's game object deactivated", kBodyWithChildCollider,
            [](Lower& l, Collider&) { l.collider->GetGameObject().Deactivate(Halvo::kNormalDeactivate); }},
        {"its collider removed", kBody, [](Lower& l, Collider&) { RemoveAndDestroy(*l.collider); }},
        {"its collisions turned off", kBody, [](Lower& l, Collider&) { l.body->SetDetectCollisions(false); }},
        {"made kinematic and carried off", kBody,
            [&](Lower& l, Collider&) {
                l.body->SetIsKinematic(true);
                l.transform->SetPosition(l.transform->GetPosition() + away);
            }},
        {"its position set", kBody, [&](Lower& l, Collider&) { l.body->SetPosition(l.body->GetPosition() + away); }},
        {"its rotation set", kBody, [](Lower& l, Collider&) { l.body->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.1415927f)); }},
        {"its Transform moved", kBody, [&](Lower& l, Collider&) { l.transform->SetPosition(l.transform->GetPosition() + away); }},
        {"its collider made smaller", kBody, [](Lower& l, Collider&) { l.collider->SetSize(Vector3f(1, 1, 1)); }},
        {"its collider's centre moved", kBody, [&](Lower& l, Collider&) { l.collider->SetCenter(l.collider->GetCenter() + away); }},
        {"its collider made a trigger", kBody, [](Lower& l, Collider&) { l.collider->SetIsTrigger(true); }},
        {"its collision with the upper one ignored", kBody,
            [this](Lower& l, Collider& upper) { physics.Manager().IgnoreCollision(*l.collider, upper, true); }},
        {"the upper one's collision with it ignored", kBody,
            [this](Lower& l, Collider& upper) { physics.Manager().IgnoreCollision(upper, *l.collider, true); }},
        {"the upper one's collider made a trigger", kBody, [](Lower&, Collider& upper) { upper.SetIsTrigger(true); }},
        {"the upper one's collider removed", kBody, [](Lower&, Collider& upper) { RemoveAndDestroy(upper); }},
        {"static and removed", kStatic, [](Lower& l, Collider&) { RemoveAndDestroy(*l.collider); }},
        {"static and its collision with the upper one ignored", kStatic,
            [this](Lower& l, Collider& upper) { physics.Manager().IgnoreCollision(*l.collider, upper, true); }},
        {"static and the upper one's collision with it ignored", kStatic,
            [this](Lower& l, Collider& upper) { physics.Manager().IgnoreCollision(upper, *l.collider, true); }},
        {"static and the upper one's collider made a trigger", kStatic, [](Lower&, Collider& upper) { upper.SetIsTrigger(true); }},
        {"static and the upper one's collider removed", kStatic, [](Lower&, Collider& upper) { RemoveAndDestroy(upper); }},
        {"static and moved", kStatic, [&](Lower& l, Collider&) { l.transform->SetPosition(l.transform->GetPosition() + away); }},
        {"static and turned", kStatic,
            [](Lower& l, Collider&) { l.transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.1415927f)); }},
        {"a static slope given an icy material", kStaticSlope, [&](Lower& l, Collider&) { l.collider->SetMaterial(ice); }},
    };
    float x = -190.0f - 20.0f * 7.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cause);
        x += 20.0f;
        const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(0, 0, 1), c.kind == kStaticSlope ? 0.26f : 0.0f);
        Lower lower;
        lower.transform = physics.NewTransform("Lower", Vector3f(x, 0.5f, 0));
        lower.transform->SetRotation(tilt);
        lower.body = c.kind == kBody || c.kind == kBodyWithChildCollider ? ScopedPhysics::AddBody(*lower.transform) : nullptr;
        Transform& holder =
            c.kind == kBodyWithChildCollider ? *physics.NewTransform("Shape", Vector3f(x, 0.5f, 0), lower.transform) : *lower.transform;
        lower.collider = AddComponentTo<BoxCollider>(holder);
        lower.collider->SetSize(Vector3f(3, 1, 1));
        lower.collider->SetCenter(Vector3f(1.5f, 0, 0));
        if (lower.body != nullptr)
            lower.body->SetCenterOfMass(Vector3f(1.5f, 0, 0));
        const float along = c.kind == kStaticSlope ? 1.5f : 2.7f;
        Rigidbody* upper = physics.NewBoxBody("Upper", Vector3f(x, 0.5f, 0) + tilt * Vector3f(along, 1, 0), Vector3f(1, 1, 1), tilt);
        for (int i = 0; i < 100 && !upper->IsSleeping(); ++i)
            Step(1);
        ASSERT_TRUE(upper->IsSleeping());
        const Vector3f rested = upper->GetPosition();
        c.change(lower, *upper->QueryComponent<BoxCollider>());
        EXPECT_FALSE(upper->IsSleeping());
        Step(50);
        EXPECT_GT(Magnitude(upper->GetPosition() - rested), 0.3f);
    }
    DestroyObject(ice);
}
