// Wheel and raycast colliders simulated on Bullet through the physics manager's fixed step: a box
// body on four wheel colliders settles, drives, turns, stops and drives on after its wheels are
// made anew; cars of any weight on three to six wheels go and hold as the law says; a box on a
// raycast collider stands the ray's length above the floor. Values of physical behaviour are
// checked within stated tolerances.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

    // A box 2 wide, 0.5 tall and 4 long of 10 kg, on four wheels at its bottom corners (the front
    // two first); heavier cars get springs as much stiffer, and their wheels the mass and radius
    // given. Three wheels stand one in the middle at the front, six three to a side, with springs
    // as much stiffer as each carries more.
    Rigidbody* NewCar(const Vector3f& position, float mass = kCarBodyMass, float wheelMass = 1.0f, float wheelRadius = kCarWheelRadius,
                      int wheelCount = 4)
    {
        Rigidbody* car = physics.NewBody("Car", position);
        car->SetMass(mass);
        Transform* body = car->QueryComponent<Transform>();
        AddComponentTo<BoxCollider>(*body)->SetSize(Vector3f(2, 0.5f, 4));
        std::vector<Vector3f> places = {{-0.9f, -0.25f, 1.5f}, {0.9f, -0.25f, 1.5f}, {-0.9f, -0.25f, -1.5f}, {0.9f, -0.25f, -1.5f}};
        if (wheelCount == 3)
            places = {{0, -0.25f, 1.5f}, {-0.9f, -0.25f, -1.5f}, {0.9f, -0.25f, -1.5f}};
        else if (wheelCount == 6)
            places.insert(places.end(), {{-0.9f, -0.25f, 0}, {0.9f, -0.25f, 0}});
        for (const Vector3f& place : places)
        {
            Transform* holder = physics.NewTransform("Wheel", position + place, body);
            WheelCollider* wheel = AddComponentTo<WheelCollider>(*holder);
            wheel->SetRadius(wheelRadius);
            wheel->SetSuspensionDistance(kCarTravel);
            wheel->SetMass(wheelMass);
            JointSpring spring;
            spring.spring = kCarSpring * mass / kCarBodyMass * 4.0f / float(places.size());
            spring.damper = 20.0f * mass / kCarBodyMass * 4.0f / float(places.size());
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

    // The front wheels (those at the front end) steered.
    void Drive(float motor, float brake, float steerFront)
    {
        for (WheelCollider* wheel : wheels)
        {
            wheel->SetMotorTorque(motor);
            wheel->SetBrakeTorque(brake);
            wheel->SetSteerAngle(wheel->QueryComponent<Transform>()->GetLocalPosition().z > 1.0f ? steerFront : 0.0f);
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

// Cars of 10, 40 and 1000 kg on three, four and six wheels, their weight low in the middle or
// towards the front, on level ground and on a 12 degree hill, driven, coasting, turning, braked
// from speed and held. Each goes as the law says: the wheels' torques over their radius, less the
// hill and a hundredth of the weight for rolling, over the mass with the wheels' at their rims; a
// brake's torque over the radius, with the hill and the rolling, over the mass alone; a turn by
// the steer's tangent over the wheelbase per unit driven; and a car that its brakes, its motor
// against the hill, or a brake weaker than its motor together with the hill hold stands still.
// A held car's wheels share what holds it, as their pushes settle within the step.
TEST_F(WheelSimulationTest, CarsOfAnyWeightAndWheelsGoAndHoldAsTheLawSays)
{
    const float g = 9.81f;
    const float slope = 12.0f * 3.1415927f / 180.0f;
    const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(1, 0, 0), -slope);
    // The hill well below the floor, with its top through (0, -20, 0).
    const Vector3f foot(0, -20, 0);
    Transform* hill = physics.NewTransform("Hill", foot - tilt * Vector3f(0, 0.5f, 0));
    hill->SetRotation(tilt);
    AddComponentTo<BoxCollider>(*hill)->SetSize(Vector3f(400, 1, 400));

    enum Action
    {
        kDrive,
        kCoast,
        kTurn,
        kBrake,
        kHoldByBrakes,
        kHoldByMotor,
        kHoldAgainstBrake,
    };
    const char* const names[] = {"driven", "coasting", "turning", "braked", "held by its brakes", "held by its motor", "held by motor and brake"};
    const struct
    {
        float mass;
        float wheelMass;
    } weights[] = {{10, 1}, {40, 1}, {1000, 20}};
    const Vector3f centres[] = {{0, -0.8f, 0}, {0, -0.8f, 0.5f}};
    const float steer = 10.0f;
    float x = -90.0f;
    for (const auto& weight : weights)
    {
        for (int count : {3, 4, 6})
        {
            for (const Vector3f& centre : centres)
            {
                for (bool onHill : {false, true})
                {
                    for (int a = kDrive; a <= kHoldAgainstBrake; ++a)
                    {
                        const Action action = Action(a);
                        const bool holds = action >= kHoldByBrakes;
                        if (onHill ? action == kTurn : holds)
                            continue;
                        SCOPED_TRACE(testing::Message() << weight.mass << " kg on " << count << " wheels of " << weight.wheelMass << " kg, weight at "
                                                        << centre.z << (onHill ? " on the hill, " : " on level ground, ") << names[a]);
                        const float angle = onHill ? slope : 0.0f;
                        const Quaternionf turn = onHill ? tilt : Quaternionf::identity();
                        const Vector3f uphill = turn * Vector3f(0, 0, 1);
                        const Vector3f normal = turn * Vector3f(0, 1, 0);
                        const Vector3f base = onHill ? foot : Vector3f(0, 0, -60);
                        wheels.clear();
                        // Each on a place of its own, the one before gone.
                        Rigidbody* car = NewCar(base + Vector3f(x, 0, 0) + normal * 0.9f, weight.mass, weight.wheelMass, kCarWheelRadius, count);
                        x = x < 85.0f ? x + 6.0f : -90.0f;
                        car->QueryComponent<Transform>()->SetRotation(turn);
                        car->SetCenterOfMass(centre);
                        // The forces along the ground in units of the weight: the hill's, the
                        // rolling resistance's.
                        const float weightForce = weight.mass * g;
                        const float down = weightForce * std::sin(angle);
                        const float rolling = 0.01f * weightForce * std::cos(angle);
                        // Each wheel's torque for a force along the ground.
                        const float perWheel = kCarWheelRadius / float(count);
                        float motor = 0.0f, brake = 0.0f, start = 0.0f;
                        switch (action)
                        {
                            case kDrive:
                            case kTurn:
                                motor = (down + 0.3f * weightForce) * perWheel;
                                break;
                            case kCoast:
                                start = 5.0f;
                                break;
                            case kBrake:
                                brake = 0.4f * weightForce * perWheel;
                                start = 8.0f;
                                break;
                            case kHoldByBrakes:
                                brake = 1.5f * down * perWheel;
                                break;
                            case kHoldByMotor:
                                motor = (down + 0.5f * rolling) * perWheel;
                                break;
                            case kHoldAgainstBrake:
                                motor = (down + 0.3f * weightForce) * perWheel;
                                brake = 0.35f * weightForce * perWheel;
                                break;
                        }
                        // Settled on its springs, held by its brakes; then rolling at its start.
                        Drive(0, 1e5f, 0);
                        Step(50);
                        Drive(0, 0, 0);
                        for (int i = 0; start > 0.0f && i < 25; ++i)
                        {
                            car->SetVelocity(uphill * start);
                            Step(1);
                        }
                        Drive(motor, brake, action == kTurn ? steer : 0.0f);
                        Step(action == kBrake ? 5 : 25);
                        // Over the next half second: how far it went, how much faster it got, how
                        // far it turned.
                        auto yaw = [&]() {
                            const Vector3f heading = car->QueryComponent<Transform>()->GetRotation() * Vector3f(0, 0, 1);
                            return std::atan2(heading.x, heading.z);
                        };
                        // A turning car's speed along its way.
                        auto speedOn = [&]() { return action == kTurn ? Magnitude(car->GetVelocity()) : Dot(car->GetVelocity(), uphill); };
                        const Vector3f startPlace = Position(*car);
                        const float startSpeed = speedOn();
                        const float startYaw = yaw();
                        float driven = 0.0f;
                        for (int i = 0; i < 25; ++i)
                        {
                            Step(1);
                            driven += Magnitude(car->GetVelocity()) * 0.02f;
                        }
                        const float meanSpeed = Dot(Position(*car) - startPlace, uphill) / 0.5f;
                        const float speed = speedOn();
                        const float acceleration = (speed - startSpeed) / 0.5f;
                        const float rims = weight.mass + float(count) * weight.wheelMass;
                        if (holds)
                        {
                            EXPECT_NEAR(meanSpeed, 0.0f, 0.005f);
                            EXPECT_NEAR(speed, 0.0f, 0.005f);
                        }
                        else if (action == kBrake)
                        {
                            const float expected = -(0.4f * weightForce + down + rolling) / weight.mass;
                            EXPECT_NEAR(acceleration, expected, 0.02f * std::fabs(expected));
                        }
                        else if (action != kTurn)
                        {
                            const float expected = (float(count) * motor / kCarWheelRadius - down - rolling) / rims;
                            EXPECT_NEAR(acceleration, expected, 0.02f * std::fabs(expected)) << "starting at " << startSpeed;
                        }
                        else
                        {
                            // The steered tires push partly across the way, and their sideways
                            // grip partly against it: a turning car speeds up less.
                            const float straight = float(count) * motor / kCarWheelRadius / rims;
                            EXPECT_GT(acceleration, 0.75f * straight);
                            EXPECT_LT(acceleration, 1.02f * straight);
                            // Per unit driven, the steer's tangent over the wheelbase. One front
                            // wheel turns the car about one point; two steered alike scrub
                            // against each other, and turn it some 6% less. Six wheels have no
                            // one point to turn about: the middle pair scrubs, and the car turns
                            // as the weight on it lets it, from some 0.8 of what the wheelbase to
                            // the rear axle gives up to what half that wheelbase gives.
                            const float perUnit = std::tan(steer * 3.1415927f / 180.0f);
                            const float turned = yaw() - startYaw;
                            if (count == 3)
                                EXPECT_NEAR(turned, driven * perUnit / 3.0f, 0.03f * driven * perUnit / 3.0f);
                            else if (count == 4)
                                EXPECT_NEAR(turned, driven * perUnit / 3.0f, 0.08f * driven * perUnit / 3.0f);
                            else
                            {
                                EXPECT_GT(turned, 0.8f * driven * perUnit / 3.0f);
                                EXPECT_LT(turned, driven * perUnit / 1.5f);
                            }
                        }
                        car->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
                    }
                }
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

