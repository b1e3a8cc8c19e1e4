// Whatever a script sets on one body, on its joint, its wheel or a character controller beside
// it, with the largest and smallest finite values there are, every body stays a finite number:
// the one resting on it, the one hinged to it, one far away and the controller. A value the kit
// cannot simulate is refused, or the bodies it would leave without numbers are stopped.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
const float kLargest = std::numeric_limits<float>::max();
const float kTiny = std::numeric_limits<float>::denorm_min();

// A box on the floor with a box resting on it, one hinged beside it and configurably jointed to
// the world, a wheel under it, a box far off and a character controller standing next to it. The
// box far off stands behind them, off the line along x that the bad values fling them on: a body
// flung into it strikes it, as it should.
struct BadInputScene
{
    BadInputScene() : physics(&CreateBulletSDK), time(0.02f)
    {
        floor = physics.NewTransform("Floor", Vector3f(0, -0.5f, 0));
        AddComponentTo<BoxCollider>(*floor)->SetSize(Vector3f(100, 1, 100));
        target = physics.NewBoxBody("Target", Vector3f(0, 1.0f, 0));
        resting = physics.NewBoxBody("Resting", Vector3f(0, 2.0f, 0));
        hinged = physics.NewBoxBody("Hinged", Vector3f(1.2f, 1.0f, 0));
        far = physics.NewBoxBody("Far", Vector3f(0, 0.5f, -20));
        hinge = AddComponentTo<Halvo::HingeJoint>(*hinged->QueryComponent<Transform>());
        hinge->SetAnchor(Vector3f(-0.6f, 0, 0));
        hinge->SetAxis(Vector3f(0, 0, 1));
        hinge->SetConnectedBody(target);
        configurable = AddComponentTo<Halvo::ConfigurableJoint>(*target->QueryComponent<Transform>());
        Transform* wheelHolder = physics.NewTransform("Wheel", Vector3f(0, 0.5f, 0), target->QueryComponent<Transform>());
        wheel = AddComponentTo<WheelCollider>(*wheelHolder);
        wheel->SetRadius(0.3f);
        wheel->SetSuspensionDistance(0.3f);
        Transform* walker = physics.NewTransform("Walker", Vector3f(-3, 1.1f, 0));
        controller = AddComponentTo<CharacterController>(*walker);
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            physics.Manager().FixedUpdate();
            controller->Move(Vector3f(0.01f, -0.1f, 0));
        }
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    Transform* floor;
    Rigidbody* target;
    Rigidbody* resting;
    Rigidbody* hinged;
    Rigidbody* far;
    Halvo::HingeJoint* hinge;
    Halvo::ConfigurableJoint* configurable;
    WheelCollider* wheel;
    CharacterController* controller;
};

// A collider of the class added to the body resting on the target, then set.
template <class T>
Object* SetOn(BadInputScene& scene, const std::function<void(T&)>& set)
{
    T* collider = AddComponentTo<T>(*scene.resting->QueryComponent<Transform>());
    set(*collider);
    return collider;
}

// A floor of the size, its top at height 0, for the sweeps that put one body on it per value.
struct SweepFloor
{
    explicit SweepFloor(float size) : physics(&CreateBulletSDK), time(0.02f)
    {
        Transform* floor = physics.NewTransform("Floor", Vector3f(0, -0.5f, 0));
        AddComponentTo<BoxCollider>(*floor)->SetSize(Vector3f(size, 1, size));
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
};

bool IsFiniteBody(Rigidbody& body)
{
    Transform& transform = *body.QueryComponent<Transform>();
    return IsFinite(transform.GetPosition()) && IsFinite(transform.GetRotation()) && IsFinite(body.GetVelocity())
        && IsFinite(body.GetAngularVelocity());
}
}

TEST(PhysicsBadInput, NothingSetOnOneBodyMakesAnotherBodyNoNumber)
{
    const Vector3f huge(kLargest, kLargest, kLargest);
    JointDrive strongDrive;
    strongDrive.mode = 3;
    strongDrive.positionSpring = kLargest;
    strongDrive.positionDamper = kLargest;
    strongDrive.maximumForce = kLargest;
    JointSpring strongSpring;
    strongSpring.spring = kLargest;
    strongSpring.damper = kLargest;
    strongSpring.targetPosition = kLargest;
    JointMotor strongMotor;
    strongMotor.targetVelocity = kLargest;
    strongMotor.force = kLargest;
    const struct
    {
        const char* what;
        std::function<void(BadInputScene&)> set;
    } cases[] = {
        {"velocity", [&](BadInputScene& s) { s.target->SetVelocity(huge); }},
        {"angular velocity", [&](BadInputScene& s) { s.target->SetAngularVelocity(huge); }},
        {"forces", [&](BadInputScene& s) { s.target->AddForce(huge); s.target->AddForce(huge); }},
        {"impulses", [&](BadInputScene& s) { s.target->AddForce(huge, 1); s.target->AddForce(huge, 1); }},
        {"velocity changes", [&](BadInputScene& s) { s.target->AddForce(huge, 2); s.target->AddForce(huge, 2); }},
        {"torques", [&](BadInputScene& s) { s.target->AddTorque(huge); s.target->AddTorque(huge); }},
        {"angular impulse", [&](BadInputScene& s) { s.target->AddTorque(huge, 1); }},
        {"force at a far point", [&](BadInputScene& s) { s.target->AddForceAtPosition(huge, huge); }},
        {"explosion", [&](BadInputScene& s) { s.target->AddExplosionForce(kLargest, Vector3f(0, 0, 0), kLargest, kLargest); }},
        {"tiny mass", [&](BadInputScene& s) { s.target->SetMass(kTiny); }},
        {"huge mass", [&](BadInputScene& s) { s.target->SetMass(kLargest); }},
        {"tiny inertia", [&](BadInputScene& s) { s.target->SetInertiaTensor(Vector3f(kTiny, kTiny, kTiny)); }},
        {"huge inertia", [&](BadInputScene& s) { s.target->SetInertiaTensor(huge); }},
        {"far centre of mass", [&](BadInputScene& s) { s.target->SetCenterOfMass(huge); }},
        {"huge drag", [&](BadInputScene& s) { s.target->SetDrag(kLargest); s.target->SetAngularDrag(kLargest); }},
        {"huge angular limit", [&](BadInputScene& s) { s.target->SetMaxAngularVelocity(kLargest); s.target->SetAngularVelocity(huge); }},
        {"far position", [&](BadInputScene& s) { s.target->QueryComponent<Transform>()->SetPosition(huge); }},
        {"far move", [&](BadInputScene& s) { s.target->MovePosition(huge); }},
        {"hinge spring", [&](BadInputScene& s) { s.hinge->SetSpring(strongSpring); s.hinge->SetUseSpring(true); }},
        {"hinge motor", [&](BadInputScene& s) { s.hinge->SetMotor(strongMotor); s.hinge->SetUseMotor(true); }},
        {"hinge far anchor", [&](BadInputScene& s) { s.hinge->SetAnchor(huge); }},
        {"drive", [&](BadInputScene& s) {
             s.configurable->SetXDrive(strongDrive);
             s.configurable->SetSlerpDrive(strongDrive);
             s.configurable->SetTargetPosition(huge);
             s.configurable->SetTargetVelocity(huge);
             s.configurable->SetTargetAngularVelocity(huge);
         }},
        {"wheel motor", [&](BadInputScene& s) { s.wheel->SetMotorTorque(kLargest); }},
        {"wheel brake", [&](BadInputScene& s) { s.wheel->SetMotorTorque(kLargest); s.wheel->SetBrakeTorque(kLargest); }},
        {"wheel mass", [&](BadInputScene& s) { s.wheel->SetMass(kTiny); s.wheel->SetMotorTorque(kLargest); }},
        {"wheel spring", [&](BadInputScene& s) { s.wheel->SetSuspensionSpring(strongSpring); }},
        {"wheel size", [&](BadInputScene& s) { s.wheel->SetRadius(kLargest); s.wheel->SetSuspensionDistance(kLargest); }},
        {"controller move", [&](BadInputScene& s) { s.controller->Move(huge); }},
        {"controller size", [&](BadInputScene& s) { s.controller->SetRadius(kLargest); s.controller->SetHeight(kLargest); }},
        {"controller step", [&](BadInputScene& s) { s.controller->SetStepOffset(kLargest); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        BadInputScene scene;
        scene.Step(10);
        c.set(scene);
        scene.Step(50);
        for (Rigidbody* body : {scene.resting, scene.hinged, scene.far, scene.target})
        {
            SCOPED_TRACE(body->GetName());
            EXPECT_TRUE(IsFiniteBody(*body));
        }
        EXPECT_TRUE(IsFinite(scene.controller->QueryComponent<Transform>()->GetPosition()));
        // What the value upsets is stopped and named once: never the body far off, and never
        // one body twice.
        EXPECT_FALSE(log.Contains("'Far'")) << testing::PrintToString(log.Messages());
        for (const char* name : {"'Target'", "'Resting'", "'Hinged'"})
        {
            size_t named = 0;
            for (const std::string& message : log.Messages())
                named += message.find(std::string("The rigid body of ") + name + " was stopped") != std::string::npos ? 1 : 0;
            EXPECT_LE(named, 1u) << name;
        }
    }
}

// A value the kit would refuse, set on a body, its Transform, a collider or a wheel, is refused
// with one line that names the object, and the object keeps and reads back what it had.
TEST(PhysicsBadInput, EveryRefusalNamesTheObjectAndKeepsWhatItHad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    WheelFrictionCurve backwards;
    backwards.extremumSlip = 2.0f;
    backwards.asymptoteSlip = 1.0f;
    JointSpring overTarget;
    overTarget.spring = 100.0f;
    overTarget.targetPosition = 2.0f;
    const struct
    {
        const char* what;
        // Sets the value on the scene and returns the object that must be named.
        std::function<Object*(BadInputScene&)> set;
        // What the object must still read.
        std::function<bool(BadInputScene&)> kept;
    } cases[] = {
        {"body position", [](BadInputScene& s) { s.target->SetPosition(Vector3f(0, 2e9f, 0)); return s.target; },
            [](BadInputScene& s) { return s.target->GetPosition().y < 2.0f; }},
        {"body move", [](BadInputScene& s) { s.target->MovePosition(Vector3f(-2e9f, 0, 0)); return s.target; },
            [](BadInputScene& s) { return s.target->GetPosition().x > -1.0f; }},
        {"body rotation", [](BadInputScene& s) { s.target->SetRotation(Quaternionf(0, 0, 0, 0)); return s.target; },
            [](BadInputScene& s) { return std::fabs(s.target->GetRotation().w) > 0.9f; }},
        {"transform rotation", [&](BadInputScene& s) { s.target->QueryComponent<Transform>()->SetRotation(Quaternionf(nan, 0, 0, 1)); return s.target; },
            [](BadInputScene& s) { return IsFinite(s.target->QueryComponent<Transform>()->GetRotation()); }},
        {"centre of mass", [](BadInputScene& s) { s.target->SetCenterOfMass(Vector3f(2e9f, 0, 0)); return s.target; },
            [](BadInputScene& s) { return Magnitude(s.target->GetCenterOfMass()) < 1.0f; }},
        {"angular limit", [&](BadInputScene& s) { s.target->SetMaxAngularVelocity(nan); return s.target; },
            [](BadInputScene& s) { return IsFinite(s.target->GetMaxAngularVelocity()); }},
        {"solver count", [](BadInputScene& s) { s.target->SetSolverIterationCount(0); return s.target; },
            [](BadInputScene& s) { return s.target->GetSolverIterationCount() > 0; }},
        {"sleep velocity", [&](BadInputScene& s) { s.target->SetSleepVelocity(nan); return s.target; },
            [](BadInputScene& s) { return IsFinite(s.target->GetSleepVelocity()); }},
        {"force", [&](BadInputScene& s) { s.target->AddForce(Vector3f(nan, 0, 0)); return s.target; }, nullptr},
        {"force mode", [](BadInputScene& s) { s.target->AddForce(Vector3f(1, 0, 0), 9); return s.target; }, nullptr},
        {"force far off", [](BadInputScene& s) { s.target->AddForceAtPosition(Vector3f(1e30f, 0, 0), Vector3f(0, 1e10f, 0)); return s.target; },
            nullptr},
        {"density", [](BadInputScene& s) { s.target->SetDensity(1e10f); return s.target; },
            [](BadInputScene& s) { return s.target->GetMass() == 1.0f; }},
        {"box size", [](BadInputScene& s) { s.target->QueryComponent<BoxCollider>()->SetSize(Vector3f(1, 2e9f, 1)); return s.target->QueryComponent<BoxCollider>(); },
            [](BadInputScene& s) { return s.target->QueryComponent<BoxCollider>()->GetSize() == Vector3f(1, 1, 1); }},
        {"box centre", [](BadInputScene& s) { s.target->QueryComponent<BoxCollider>()->SetCenter(Vector3f(2e9f, 0, 0)); return s.target->QueryComponent<BoxCollider>(); },
            [](BadInputScene& s) { return s.target->QueryComponent<BoxCollider>()->GetCenter() == Vector3f(0, 0, 0); }},
        {"box scale", [](BadInputScene& s) { s.far->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 1e10f, 1)); return s.far->QueryComponent<BoxCollider>(); },
            [](BadInputScene& s) { return s.far->QueryComponent<BoxCollider>()->GetShape()->GetDimensions().y == 0.5f; }},
        {"sphere radius", [](BadInputScene& s) { return SetOn<SphereCollider>(s, [](SphereCollider& c) { c.SetRadius(6e8f); }); },
            [](BadInputScene& s) { return s.resting->QueryComponent<SphereCollider>()->GetRadius() == 0.5f; }},
        {"capsule height", [](BadInputScene& s) { return SetOn<CapsuleCollider>(s, [](CapsuleCollider& c) { c.SetHeight(2e9f); }); },
            [](BadInputScene& s) { return s.resting->QueryComponent<CapsuleCollider>()->GetHeight() == 1.0f; }},
        {"static place", [](BadInputScene& s) { s.floor->SetPosition(Vector3f(0, 0, 3e9f)); return s.floor->QueryComponent<BoxCollider>(); },
            [](BadInputScene& s) { return std::fabs(s.floor->QueryComponent<BoxCollider>()->GetShape()->GetGlobalPose().position.z) < 1.0f; }},
        {"wheel radius", [&](BadInputScene& s) { s.wheel->SetRadius(nan); return s.wheel; }, [](BadInputScene& s) { return s.wheel->GetRadius() == 0.3f; }},
        {"wheel spring", [&](BadInputScene& s) { s.wheel->SetSuspensionSpring(overTarget); return s.wheel; },
            [](BadInputScene& s) { return s.wheel->GetSuspensionSpring().targetPosition == 0.0f; }},
        {"wheel curve", [&](BadInputScene& s) { s.wheel->SetForwardFriction(backwards); return s.wheel; },
            [](BadInputScene& s) { return s.wheel->GetForwardFriction().extremumSlip == 1.0f; }},
        {"wheel mass", [&](BadInputScene& s) { s.wheel->SetMass(nan); return s.wheel; }, [](BadInputScene& s) { return s.wheel->GetMass() == 1.0f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BadInputScene scene;
        scene.Step(5);
        LogCapture log;
        Object* named = c.set(scene);
        ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_EQ(log.Reports()[0].context, named);
        EXPECT_NE(log.Reports()[0].message.find("'" + named->GetName() + "'"), std::string::npos) << log.Messages()[0];
        if (c.kept)
        {
            EXPECT_TRUE(c.kept(scene));
        }
        scene.Step(5);
        EXPECT_TRUE(IsFiniteBody(*scene.target));
    }
}

// Every value a script sets on a box resting on the floor, from the most negative finite number to
// the largest, leaves it falling under gravity and resting on the floor, or is refused with a line
// naming it: a body never moves wrongly without a line.
TEST(PhysicsBadInput, EveryValueSetOnABodyLeavesItRestingOrIsRefusedWithALine)
{
    const float values[] = {-kLargest, -1.0f, 0.0f, kTiny, 1e-20f, 1e-10f, 0.01f, 0.2f, 1.0f, 40.0f, 1e7f, 1e20f, kLargest};
    const struct
    {
        const char* what;
        std::function<void(Rigidbody&, float)> set;
    } setters[] = {
        {"mass", [](Rigidbody& b, float v) { b.SetMass(v); }},
        {"mass set by hand", [](Rigidbody& b, float v) { b.SetInertiaTensor(b.GetInertiaTensor()); b.SetMass(v); }},
        {"inertia", [](Rigidbody& b, float v) { b.SetInertiaTensor(Vector3f(v, v, v)); }},
        {"inertia about one axis", [](Rigidbody& b, float v) { b.SetInertiaTensor(Vector3f(1, v, 1)); }},
        {"centre of mass across", [](Rigidbody& b, float v) { b.SetCenterOfMass(Vector3f(v, 0, 0)); }},
        {"centre of mass up", [](Rigidbody& b, float v) { b.SetCenterOfMass(Vector3f(0, v, 0)); }},
        {"inertia rotation", [](Rigidbody& b, float v) { b.SetInertiaTensor(Vector3f(1, 2, 3)); b.SetInertiaTensorRotation(Quaternionf(v, 0, 0, 1)); }},
        {"density", [](Rigidbody& b, float v) { b.SetDensity(v); }},
        {"drag", [](Rigidbody& b, float v) { b.SetDrag(v); }},
        {"angular drag", [](Rigidbody& b, float v) { b.SetAngularDrag(v); }},
        {"angular limit", [](Rigidbody& b, float v) { b.SetMaxAngularVelocity(v); }},
        {"sleep velocity", [](Rigidbody& b, float v) { b.SetSleepVelocity(v); }},
        {"sleep angular velocity", [](Rigidbody& b, float v) { b.SetSleepAngularVelocity(v); }},
    };
    SweepFloor scene(200.0f);
    ScopedPhysics& physics = scene.physics;
    int index = 0;
    for (const auto& setter : setters)
    {
        for (float value : values)
        {
            SCOPED_TRACE(testing::Message() << setter.what << " " << value);
            const std::string name = "Box " + std::to_string(index);
            // Each on its own spot, half a unit above the floor.
            Rigidbody* box = physics.NewBoxBody(name, Vector3f(-90.0f + 3.0f * float(index % 60), 1.0f, -90.0f + 3.0f * float(index / 60)));
            ++index;
            LogCapture log;
            setter.set(*box, value);
            for (int i = 0; i < 150; ++i)
                physics.Manager().FixedUpdate();
            bool named = false;
            for (const std::string& message : log.Messages())
                named = named || message.find("'" + name + "'") != std::string::npos;
            const float height = box->QueryComponent<Transform>()->GetPosition().y;
            const bool rests = std::fabs(height - 0.5f) < 0.03f && Magnitude(box->GetVelocity()) < 0.05f;
            EXPECT_TRUE(named || rests) << "at " << height << " moving at " << Magnitude(box->GetVelocity());
            box->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        }
    }
}

// Every value a script sets on the four wheels of a car held by its brakes on level ground leaves
// it on the floor, or lifts it slowly onto larger wheels, never flinging it; or it is refused, or
// stops a body, with a line naming the wheel or the car. A travel far longer than the wheel stands
// compresses the spring by as much, which throws the car as such a spring would: travels stay
// within a unit here.
TEST(PhysicsBadInput, NoValueSetOnAHeldCarsWheelsFlingsItWithoutALine)
{
    const float values[] = {-kLargest, -1.0f, 0.0f, kTiny, 1e-20f, 0.01f, 0.5f, 1.0f, 100.0f, 1e7f, 1e20f, kLargest};
    auto curve = [](WheelCollider& w, float WheelFrictionCurve::*field, float v) {
        WheelFrictionCurve c = w.GetForwardFriction();
        c.*field = v;
        w.SetForwardFriction(c);
        c = w.GetSidewaysFriction();
        c.*field = v;
        w.SetSidewaysFriction(c);
    };
    auto spring = [](WheelCollider& w, float JointSpring::*field, float v) {
        JointSpring s = w.GetSuspensionSpring();
        s.*field = v;
        w.SetSuspensionSpring(s);
    };
    const struct
    {
        const char* what;
        std::function<void(WheelCollider&, float)> set;
        float largest;
    } setters[] = {
        {"radius", [](WheelCollider& w, float v) { w.SetRadius(v); }, kLargest},
        {"suspension distance", [](WheelCollider& w, float v) { w.SetSuspensionDistance(v); }, 1.0f},
        {"spring", [&](WheelCollider& w, float v) { spring(w, &JointSpring::spring, v); }, kLargest},
        {"damper", [&](WheelCollider& w, float v) { spring(w, &JointSpring::damper, v); }, kLargest},
        {"target", [&](WheelCollider& w, float v) { spring(w, &JointSpring::targetPosition, v); }, kLargest},
        {"mass", [](WheelCollider& w, float v) { w.SetMass(v); }, kLargest},
        {"extremum slip", [&](WheelCollider& w, float v) { curve(w, &WheelFrictionCurve::extremumSlip, v); }, kLargest},
        {"extremum value", [&](WheelCollider& w, float v) { curve(w, &WheelFrictionCurve::extremumValue, v); }, kLargest},
        {"asymptote slip", [&](WheelCollider& w, float v) { curve(w, &WheelFrictionCurve::asymptoteSlip, v); }, kLargest},
        {"asymptote value", [&](WheelCollider& w, float v) { curve(w, &WheelFrictionCurve::asymptoteValue, v); }, kLargest},
        {"stiffness", [&](WheelCollider& w, float v) { curve(w, &WheelFrictionCurve::stiffnessFactor, v); }, kLargest},
        {"steer", [](WheelCollider& w, float v) { w.SetSteerAngle(v); }, kLargest},
        {"brake", [](WheelCollider& w, float v) { w.SetBrakeTorque(v); }, kLargest},
    };
    SweepFloor scene(400.0f);
    ScopedPhysics& physics = scene.physics;
    int index = 0;
    for (const auto& setter : setters)
    {
        for (float value : values)
        {
            if (value > setter.largest)
                continue;
            SCOPED_TRACE(testing::Message() << setter.what << " " << value);
            const std::string name = "Car " + std::to_string(index);
            // A box 2 wide, 0.5 tall and 4 long of 40 kg on four wheels of radius 0.3 and travel
            // 0.3 at its bottom corners, each on its own spot.
            const Vector3f position(-180.0f + 6.0f * float(index % 60), 1.0f, -180.0f + 8.0f * float(index / 60));
            ++index;
            Rigidbody* car = physics.NewBody(name, position);
            Transform* body = car->QueryComponent<Transform>();
            AddComponentTo<BoxCollider>(*body)->SetSize(Vector3f(2, 0.5f, 4));
            car->SetMass(40.0f);
            std::vector<WheelCollider*> wheels;
            for (const Vector3f& place : {Vector3f(-0.9f, -0.25f, 1.5f), Vector3f(0.9f, -0.25f, 1.5f), Vector3f(-0.9f, -0.25f, -1.5f), Vector3f(0.9f, -0.25f, -1.5f)})
            {
                Transform* holder = physics.NewTransform("Wheel", position + place, body);
                WheelCollider* wheel = AddComponentTo<WheelCollider>(*holder);
                wheel->SetRadius(0.3f);
                wheel->SetSuspensionDistance(0.3f);
                JointSpring held;
                held.spring = 800.0f;
                held.damper = 80.0f;
                wheel->SetSuspensionSpring(held);
                wheel->SetBrakeTorque(1000.0f);
                wheels.push_back(wheel);
            }
            for (int i = 0; i < 50; ++i)
                physics.Manager().FixedUpdate();
            LogCapture log;
            for (WheelCollider* wheel : wheels)
                setter.set(*wheel, value);
            for (int i = 0; i < 150; ++i)
                physics.Manager().FixedUpdate();
            bool named = false;
            for (const std::string& message : log.Messages())
                named = named || message.find("'" + name + "'") != std::string::npos || message.find("'Wheel'") != std::string::npos;
            const Vector3f place = body->GetPosition();
            const float speed = Magnitude(car->GetVelocity());
            // On the floor or lifted slowly, within its own length of where it stood.
            const bool stays = IsFiniteBody(*car) && place.y > 0.2f && speed < 5.0f
                && Magnitude(Vector3f(place.x, 0, place.z) - Vector3f(position.x, 0, position.z)) < 4.0f;
            EXPECT_TRUE(named || stays) << "at (" << place.x << ", " << place.y << ", " << place.z << ") moving at " << speed;
            car->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        }
    }
}
