// Wheel and raycast colliders simulated on Bullet through the physics manager's fixed step: a box
// body on four wheel colliders settles, drives, turns, stops and drives on after its wheels are
// made anew; a box on a raycast collider stands the ray's length above the floor. Values of
// physical behaviour are checked within stated tolerances.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kCarBodyMass = 10.0f;
const float kCarWheelRadius = 0.3f;
const float kCarTravel = 0.3f;
const float kCarSpring = 200.0f;

// A tire curve of stiffness 1 that grips the extremum's newtons at a slip of 1 m/s and the
// asymptote's from a slip of 2 m/s.
WheelFrictionCurve TireCurve(float extremum, float asymptote)
{
    WheelFrictionCurve curve;
    curve.extremumSlip = 1.0f;
    curve.extremumValue = extremum;
    curve.asymptoteSlip = 2.0f;
    curve.asymptoteValue = asymptote;
    curve.stiffnessFactor = 1.0f;
    return curve;
}

// A longitudinal tire curve that grips 50 N at a slip of 1 m/s and 40 N from a slip of 2 m/s: a
// strong motor spins such tires.
WheelFrictionCurve WeakTires() { return TireCurve(50.0f, 40.0f); }

class WheelSimulationTest : public testing::Test
{
protected:
    WheelSimulationTest() : physics(&CreateBulletSDK), time(0.02f)
    {
        Transform* floor = physics.NewTransform("Floor", Vector3f(0, -0.5f, 0));
        AddComponentTo<BoxCollider>(*floor)->SetSize(Vector3f(200, 1, 200));
    }

    // A box 2 wide, 0.5 tall and 4 long of 10 kg, on four wheels at its bottom corners; heavier
    // cars get springs as much stiffer, and their wheels the mass and radius given.
    Rigidbody* NewCar(const Vector3f& position, float mass = kCarBodyMass, float wheelMass = 1.0f, float wheelRadius = kCarWheelRadius)
    {
        Rigidbody* car = physics.NewBody("Car", position);
        car->SetMass(mass);
        Transform* body = car->QueryComponent<Transform>();
        AddComponentTo<BoxCollider>(*body)->SetSize(Vector3f(2, 0.5f, 4));
        const Vector3f places[4] = {{-0.9f, -0.25f, 1.5f}, {0.9f, -0.25f, 1.5f}, {-0.9f, -0.25f, -1.5f}, {0.9f, -0.25f, -1.5f}};
        for (const Vector3f& place : places)
        {
            Transform* holder = physics.NewTransform("Wheel", position + place, body);
            WheelCollider* wheel = AddComponentTo<WheelCollider>(*holder);
            wheel->SetRadius(wheelRadius);
            wheel->SetSuspensionDistance(kCarTravel);
            wheel->SetMass(wheelMass);
            JointSpring spring;
            spring.spring = kCarSpring * mass / kCarBodyMass;
            spring.damper = 20.0f * mass / kCarBodyMass;
            wheel->SetSuspensionSpring(spring);
            wheels.push_back(wheel);
        }
        return car;
    }

    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
            physics.Manager().FixedUpdate();
    }

    void Drive(float motor, float brake, float steerFront)
    {
        for (size_t i = 0; i < wheels.size(); ++i)
        {
            wheels[i]->SetMotorTorque(motor);
            wheels[i]->SetBrakeTorque(brake);
            wheels[i]->SetSteerAngle(i < 2 ? steerFront : 0.0f);
        }
    }

    static Vector3f Position(Rigidbody& body) { return body.QueryComponent<Transform>()->GetPosition(); }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    std::vector<WheelCollider*> wheels;
};
}

TEST_F(WheelSimulationTest, ACarSettlesDrivesTurnsAndStopsOnItsWheels)
{
    Rigidbody* car = NewCar(Vector3f(0, 1, 0));
    Step(100);
    // On its springs: each carries a quarter of the weight, a few millimetres from still when the
    // body goes to sleep.
    const float resting = 0.25f + kCarTravel + kCarWheelRadius - kCarBodyMass * 9.81f / 4.0f / kCarSpring;
    EXPECT_NEAR(Position(*car).y, resting, 0.01f);
    EXPECT_TRUE(car->IsSleeping());
    for (WheelCollider* wheel : wheels)
    {
        EXPECT_TRUE(wheel->IsGrounded());
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_EQ(hit.collider->GetName(), std::string("Floor"));
        EXPECT_NEAR(hit.force, kCarBodyMass * 9.81f / 4.0f, 2.5f);
    }

    // A second under the motor: forward along +z, the wheels spinning as the car rolls.
    Drive(5, 0, 0);
    Step(50);
    EXPECT_GT(Position(*car).z, 1.0f);
    EXPECT_NEAR(Position(*car).x, 0.0f, 0.01f);
    const float rollingRpm = car->GetVelocity().z / kCarWheelRadius / 6.2831855f * 60.0f;
    EXPECT_NEAR(wheels[0]->GetRpm(), rollingRpm, 10.0f);
    EXPECT_GT(wheels[0]->GetRpm(), 100.0f);

    // Steering the front wheels 20 degrees turns the car towards +x.
    Drive(5, 0, 20);
    Step(50);
    const Vector3f heading = car->QueryComponent<Transform>()->GetRotation() * Vector3f(0, 0, 1);
    EXPECT_GT(heading.x, 0.15f);
    EXPECT_GT(car->GetVelocity().x, 0.5f);

    // The brakes stop it, and it sleeps where it stopped.
    Drive(0, 50, 0);
    Step(150);
    EXPECT_TRUE(car->IsSleeping());
    EXPECT_EQ(car->GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(wheels[0]->GetRpm(), 0.0f);
}

// Brakes hold the wheels back with their torque: a car rolling at 10 m/s slows at the brakes'
// torque over the wheels' radius, or at what the tires grip sliding when that is less, over its
// mass, whatever its wheels weigh.
TEST_F(WheelSimulationTest, BrakesSlowACarByTheirTorqueWhateverItsWheelsWeigh)
{
    const struct
    {
        float mass;
        float wheelMass;
        float torque;
        // The tires' longitudinal curve: the default, or the weak one.
        bool weakTires;
    } cars[] = {
        {40, 0.1f, 100, false},
        {40, 1, 100, false},
        {40, 10, 100, false},
        {40, 1, 30, false},
        {1000, 1, 1500, false},
        {1000, 0.1f, 500, false},
        {1000, 10, 1500, false},
        {40, 1, 100, true},
    };
    float x = 0.0f;
    for (const auto& c : cars)
    {
        SCOPED_TRACE(testing::Message() << c.mass << " kg on wheels of " << c.wheelMass << " kg braking with " << c.torque
                                        << (c.weakTires ? " on weak tires" : ""));
        wheels.clear();
        Rigidbody* car = NewCar(Vector3f(x, 1, -50), c.mass, c.wheelMass);
        // Its weight as low as the ground: braking tips no weight off the rear wheels.
        car->SetCenterOfMass(Vector3f(0, -0.8f, 0));
        x += 10.0f;
        const WheelFrictionCurve weak = WeakTires();
        if (c.weakTires)
        {
            for (WheelCollider* wheel : wheels)
                wheel->SetForwardFriction(weak);
        }
        Step(50);
        // Rolling at 10 m/s, held there while the wheels come to turn with the ground.
        for (int i = 0; i < 25; ++i)
        {
            car->SetVelocity(Vector3f(0, 0, 10));
            Step(1);
        }
        const float start = car->GetVelocity().z;
        ASSERT_GT(start, 9.5f);
        const float grip = c.weakTires ? 4.0f * weak.asymptoteValue : std::numeric_limits<float>::max();
        const float expected = std::min(4.0f * c.torque / kCarWheelRadius, grip) / c.mass;
        Drive(0, c.torque, 0);
        // The speed lost in a fifth of a second, short of a standstill.
        Step(10);
        const float deceleration = (start - car->GetVelocity().z) / 0.2f;
        EXPECT_NEAR(deceleration, expected, expected * 0.1f);
        Drive(0, 0, 0);
    }
}

// A brake weaker than the motor only drags on the wheel's spin: the car speeds up as it would
// under the motor less the brake, never faster than without the brake, on tires that grip and on
// tires the motor spins. A brake as strong as the motor or stronger holds the car and its wheels
// still.
TEST_F(WheelSimulationTest, AWheelLocksOnlyWhenItsBrakeBeatsItsMotor)
{
    const struct
    {
        float motor;
        float brake;
        bool weakTires;
    } rows[] = {
        {100, 0.01f, false},
        {100, 1, false},
        {100, 50, false},
        {-100, 50, false},
        {100, 100, false},
        {100, 150, false},
        {100, 0.01f, true},
        {100, 1, true},
        {100, 50, true},
        {100, 90, true},
        {100, 100, true},
        {100, 150, true},
    };
    float x = -60.0f;
    // A car at rest on its wheels at x, driven for a second: its speed along z and its wheels' rpm.
    auto drive = [&](float motor, float brake, bool weakTires, float& rpm) {
        wheels.clear();
        Rigidbody* car = NewCar(Vector3f(x, 1, -50), 40.0f);
        car->SetCenterOfMass(Vector3f(0, -0.8f, 0));
        x += 5.0f;
        for (WheelCollider* wheel : wheels)
        {
            if (weakTires)
                wheel->SetForwardFriction(WeakTires());
        }
        Step(50);
        Drive(motor, brake, 0);
        Step(50);
        rpm = 0.0f;
        for (WheelCollider* wheel : wheels)
            rpm = std::max(rpm, std::fabs(wheel->GetRpm()));
        const float speed = car->GetVelocity().z;
        // Stopped, out of the way of the next.
        Drive(0, 1000, 0);
        return speed;
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "motor " << r.motor << " N m, brake " << r.brake << " N m" << (r.weakTires ? " on weak tires" : ""));
        float rpm = 0.0f;
        const float braked = drive(r.motor, r.brake, r.weakTires, rpm);
        if (r.brake >= std::fabs(r.motor))
        {
            EXPECT_NEAR(braked, 0.0f, 0.01f);
            EXPECT_LT(rpm, 1.0f);
            continue;
        }
        float unused = 0.0f;
        const float lesser = drive(r.motor - std::copysign(r.brake, r.motor), 0, r.weakTires, unused);
        const float unbraked = drive(r.motor, 0, r.weakTires, unused);
        EXPECT_GT(std::fabs(braked), 1.0f);
        EXPECT_NEAR(braked, lesser, 0.02f * std::fabs(lesser) + 0.01f);
        EXPECT_LE(std::fabs(braked), std::fabs(unbraked) + 0.01f);
    }
}

// A car of 1000 kg on four wheels of 20 kg and radius 0.35 on a 10 degree hill, the motor turning
// it uphill. A brake resists its wheels' turning either way: the car climbs when its motor beats
// the hill and the brake together, rolls down when the hill beats the motor and the brake
// together, and otherwise holds, whether it starts at rest or rolling down at 2 m/s, on tires
// that grip and on tires that give 2000 N at most. Its acceleration is the wheels' torques over
// their radius, less the hill and a hundredth of the weight for rolling, over its mass (the
// wheels' spin taking up to their 80 kg more).
TEST_F(WheelSimulationTest, OnAHillTheBrakesHoldWhatTheMotorDoesNotBeatAndNeverRollTheCarBack)
{
    const float mass = 1000.0f;
    const float wheelMass = 20.0f;
    const float radius = 0.35f;
    const float slope = 10.0f * 3.1415927f / 180.0f;
    const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(1, 0, 0), -slope);
    const Vector3f uphill = tilt * Vector3f(0, 0, 1);
    const Vector3f normal = tilt * Vector3f(0, 1, 0);
    // Well below the floor, with its top through (0, -20, 0).
    const Vector3f foot(0, -20, 0);
    Transform* hill = physics.NewTransform("Hill", foot - normal * 0.5f);
    hill->SetRotation(tilt);
    AddComponentTo<BoxCollider>(*hill)->SetSize(Vector3f(400, 1, 400));
    const WheelFrictionCurve weak = TireCurve(2000.0f, 2000.0f);

    // The torque on each wheel that holds the car on the hill, and the rolling resistance's.
    const float hold = mass * 9.81f * std::sin(slope) / 4.0f * radius;
    const float rolling = 0.01f * mass * 9.81f * std::cos(slope);
    const struct
    {
        float motor;
        float brake;
    } rows[] = {
        {200, 0}, {150, 0}, {200, 100}, {200, 150}, {200, 199}, {150, 100}, {300, 100},
        {400, 100}, {100, 30}, {0, 100}, {0, 200}, {0, 1000}, {-100, 300},
    };
    float x = -150.0f;
    for (bool weakTires : {false, true})
    {
        for (bool moving : {false, true})
        {
            for (const auto& r : rows)
            {
                SCOPED_TRACE(testing::Message() << "motor " << r.motor << " N m, brake " << r.brake << " N m"
                                                << (moving ? " rolling down" : " from rest") << (weakTires ? " on weak tires" : ""));
                wheels.clear();
                Rigidbody* car = NewCar(foot + Vector3f(x, 0, 0) + normal * 0.9f, mass, wheelMass, radius);
                x += 6.0f;
                car->QueryComponent<Transform>()->SetRotation(tilt);
                for (WheelCollider* wheel : wheels)
                {
                    if (weakTires)
                        wheel->SetForwardFriction(weak);
                }
                // Settled on its springs, held by its brakes.
                Drive(0, 5000, 0);
                Step(100);
                if (moving)
                {
                    Drive(0, 0, 0);
                    for (int i = 0; i < 25; ++i)
                    {
                        car->SetVelocity(uphill * -2.0f);
                        Step(1);
                    }
                }
                Drive(r.motor, r.brake, 0);
                Step(200);
                // Over the fifth second: how far it went and how much faster it got.
                const float start = Dot(Position(*car), uphill);
                const float startSpeed = Dot(car->GetVelocity(), uphill);
                Step(50);
                const float meanSpeed = Dot(Position(*car), uphill) - start;
                const float speed = Dot(car->GetVelocity(), uphill);
                const float excess = r.motor - hold;
                const bool holds = std::fabs(excess) <= r.brake + rolling / 4.0f * radius;
                // Uphill: rolling down, the brakes and the rolling resistance push it up as well;
                // otherwise the torques beyond the hill and the brakes, less the rolling.
                float force = 4.0f * (excess + r.brake) / radius + rolling;
                if (!holds)
                {
                    const float torque = excess - std::copysign(r.brake, excess);
                    force = 4.0f * torque / radius - std::copysign(rolling, torque);
                }
                const float heaviest = force / (mass + 4.0f * wheelMass);
                if (holds && (!moving || 2.0f / heaviest < 3.5f))
                {
                    EXPECT_NEAR(meanSpeed, 0.0f, 0.005f);
                    EXPECT_NEAR(speed, 0.0f, 0.005f);
                }
                else
                {
                    const float acceleration = speed - startSpeed;
                    EXPECT_GE(std::fabs(acceleration), std::fabs(heaviest) * 0.98f) << acceleration;
                    EXPECT_LE(std::fabs(acceleration), std::fabs(force / mass) * 1.02f) << acceleration;
                    EXPECT_GT(acceleration * force, 0.0f);
                    // Still rolling down when it holds; otherwise going the way its torques take it.
                    EXPECT_GT(meanSpeed * (holds ? -1.0f : force), 0.0f) << meanSpeed;
                }
                car->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
            }
        }
    }
}

// A wheel reports the slip its tire pushed at: a wheel its brake locks, whether it was spinning
// under its motor or rolling with the ground, reports the ground sliding under it.
TEST_F(WheelSimulationTest, ALockedWheelReportsTheGroundSlidingUnderIt)
{
    const struct
    {
        // The motor before the brake, and the speed the car is held at before it.
        float motor;
        float speed;
    } rows[] = {{100, 0}, {-100, 0}, {0, 10}, {0, -10}};
    float x = -60.0f;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "motor " << r.motor << " N m at " << r.speed << " m/s");
        wheels.clear();
        Rigidbody* car = NewCar(Vector3f(x, 1, -50), 40.0f);
        x += 5.0f;
        for (WheelCollider* wheel : wheels)
            wheel->SetForwardFriction(WeakTires());
        Step(50);
        Drive(r.motor, 0, 0);
        for (int i = 0; i < 25; ++i)
        {
            if (r.speed != 0.0f)
                car->SetVelocity(Vector3f(0, 0, r.speed));
            Step(1);
        }
        EXPECT_GT(std::fabs(wheels[0]->GetRpm()), 10.0f) << "turning before the brake";
        Drive(0, 1000, 0);
        Step(1);
        const float ground = car->GetVelocity().z;
        ASSERT_GT(std::fabs(ground), 0.5f);
        for (WheelCollider* wheel : wheels)
        {
            EXPECT_EQ(wheel->GetRpm(), 0.0f);
            WheelHit hit;
            ASSERT_TRUE(wheel->GetGroundHit(hit));
            EXPECT_NEAR(hit.forwardSlip, -ground, 0.05f * std::fabs(ground));
        }
        car->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    }
}

// A car whose weight sits towards its front settles tipped forward a little; idle, with a script
// setting its motor torque to 0 every step, it stays where it settled.
TEST_F(WheelSimulationTest, AnIdleCarOnLevelGroundStaysWhereItSettled)
{
    Rigidbody* car = NewCar(Vector3f(0, 1, 0), 40.0f);
    car->SetCenterOfMass(Vector3f(0, 0, 0.8f));
    Step(100);
    const Vector3f settled = Position(*car);
    const Vector3f forward = car->QueryComponent<Transform>()->GetRotation() * Vector3f(0, 0, 1);
    EXPECT_GT(std::fabs(forward.y), 0.001f) << "the car settles tipped";
    for (int i = 0; i < 1000; ++i)
    {
        for (WheelCollider* wheel : wheels)
            wheel->SetMotorTorque(0.0f);
        Step(1);
    }
    EXPECT_FALSE(car->IsSleeping());
    const Vector3f drift = Position(*car) - settled;
    EXPECT_LT(Magnitude(Vector3f(drift.x, 0, drift.z)), 0.01f);
}

// A wheel's ray meets the ground where it is, however large the ground: the car rests at the
// height its springs carry it at, every wheel on the ground at every step.
TEST_F(WheelSimulationTest, ACarRidesAtItsHeightOnGroundOfAnySize)
{
    const float sizes[] = {10.0f, 1000.0f, 2000.0f};
    for (int i = 0; i < 3; ++i)
    {
        const float size = sizes[i];
        SCOPED_TRACE(size);
        // Each ground's top above the one before, so that each car stands on its own.
        const float top = 20.0f * float(i + 1);
        Transform* ground = physics.NewTransform("Ground", Vector3f(0, top - 0.5f, 0));
        AddComponentTo<BoxCollider>(*ground)->SetSize(Vector3f(size, 1, size));
        wheels.clear();
        Rigidbody* car = NewCar(Vector3f(0.3f * size - 3.0f, top + 1.0f, 0.2f * size - 3.0f));
        Step(100);
        const float resting = top + 0.25f + kCarTravel + kCarWheelRadius - kCarBodyMass * 9.81f / 4.0f / kCarSpring;
        for (int step = 0; step < 100; ++step)
        {
            car->WakeUp();
            Step(1);
            for (WheelCollider* wheel : wheels)
                ASSERT_TRUE(wheel->IsGrounded()) << "step " << step;
        }
        EXPECT_NEAR(Position(*car).y, resting, 0.01f);
    }
}

TEST_F(WheelSimulationTest, WheelsMadeAnewKeepTheirDriveAndTheCarDrivesOn)
{
    Rigidbody* car = NewCar(Vector3f(0, 1, 0));
    Step(60);
    Drive(5, 0, 0);
    Step(25);
    const float before = Position(*car).z;
    const float speed = car->GetVelocity().z;
    // The wheels' game objects go and come back: new shapes, the drive the scripts set kept.
    for (WheelCollider* wheel : wheels)
    {
        EXPECT_GT(wheel->GetRpm(), 0.0f);
        wheel->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        wheel->GetGameObject().Activate();
        ASSERT_NE(wheel->GetShape(), nullptr);
        // A new wheel starts without spin, and with the drive.
        EXPECT_EQ(wheel->GetRpm(), 0.0f);
        EXPECT_EQ(wheel->GetShape()->GetMotorTorque(), 5.0f);
    }
    Step(25);
    // Still speeding up: half a second at about 4.7 m/s².
    EXPECT_GT(Position(*car).z, before + 0.5f);
    EXPECT_GT(car->GetVelocity().z, speed + 1.5f);
}

TEST_F(WheelSimulationTest, ABoxOnARaycastColliderStandsTheRaysLengthAboveTheFloor)
{
    Rigidbody* stilt = physics.NewBody("Stilt", Vector3f(0, 2.5f, 5));
    stilt->SetFreezeRotation(true);
    Transform* transform = stilt->QueryComponent<Transform>();
    AddComponentTo<BoxCollider>(*transform);
    RaycastCollider* ray = AddComponentTo<RaycastCollider>(*transform);
    ray->SetLength(1.5f);
    Step(150);
    EXPECT_TRUE(stilt->IsSleeping());
    // The ray's end settles up to a skin width (0.01) into the floor.
    EXPECT_NEAR(Position(*stilt).y, 1.5f, 0.02f);
    // The ray stands on the floor as any collider does.
    EXPECT_EQ(ray->GetRigidbody(), stilt);
}

