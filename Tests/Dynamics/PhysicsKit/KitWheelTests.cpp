// The kit layer's wheel shapes and ray capsules on the recording back end: which wheels the kit
// refuses, the live operations a back end hears of, the tire curve, the ground a step leaves a
// wheel with, and what wheels and rays weigh.
#include "Runtime/Dynamics/PhysicsKit/KitMassProperties.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"
#include "Tests/Support/RecordingPhysicsKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// Builds wheels on bodies of a recording back end, changes them through the shape's setters, and
// compares getters, error reports and recorded calls. A setting passes validation first, and only
// then is it stored and sent on, so a refusal must leave both the old value and the call list
// alone. Contact data travels the other way: a test plants it through the recording back end and
// reads it from the wheel. Reports and calls pile up until cleared, so tests clear them before
// counting.
const float kWheelNaN = std::numeric_limits<float>::quiet_NaN();
const float kWheelInf = std::numeric_limits<float>::infinity();

// The world is rebuilt for each test, but the recorded calls are reached through a static
// function, so a test that compares them clears them first.
class KitWheelTest : public testing::Test
{
protected:
    KitWheelTest() : world(&RecordingKit::Create) {}

    // The body starts without shapes, so its mass and inertia are given outright rather than
    // derived from a density.
    KitActor* Body()
    {
        KitBodyDesc body;
        body.mass = 2.0f;
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        KitActorDesc desc;
        desc.body = &body;
        return world.scene->CreateActor(desc);
    }

    KitWorld world;
};

// One alteration of a default wheel descriptor, and whether the result must still be accepted.
struct WheelCase
{
    const char* name;
    std::function<void(KitShapeDesc&)> change;
    bool valid;
};
}

// The descriptor's own check and shape creation must agree on each case: a valid wheel gives a
// shape and no report, an invalid one gives null and exactly one report.
TEST_F(KitWheelTest, AWheelNeedsFiniteSizesTorquesASpringWithinRangeAndTwoValidCurves)
{
    // Limits are tried from both sides where they are easy to get wrong: travel 0 passes but
    // radius 0 does not, a spring target of 1 passes but 1.5 does not, and flags 6 pass but 8 does
    // not. The lateral extremum slip of 2 fails because it equals the default asymptote slip, and
    // the extremum must come strictly first.
    const WheelCase cases[] = {
        {"the defaults", [](KitShapeDesc&) {}, true},
        {"radius 0", [](KitShapeDesc& d) { d.radius = 0.0f; }, false},
        {"radius of NaN", [](KitShapeDesc& d) { d.radius = kWheelNaN; }, false},
        {"infinite radius", [](KitShapeDesc& d) { d.radius = kWheelInf; }, false},
        {"no travel", [](KitShapeDesc& d) { d.wheel.suspensionTravel = 0.0f; }, true},
        {"negative travel", [](KitShapeDesc& d) { d.wheel.suspensionTravel = -0.1f; }, false},
        {"infinite travel", [](KitShapeDesc& d) { d.wheel.suspensionTravel = kWheelInf; }, false},
        {"inverse mass 0", [](KitShapeDesc& d) { d.wheel.inverseWheelMass = 0.0f; }, false},
        {"infinite inverse mass", [](KitShapeDesc& d) { d.wheel.inverseWheelMass = kWheelInf; }, false},
        {"a negative motor torque", [](KitShapeDesc& d) { d.wheel.motorTorque = -50.0f; }, true},
        {"a motor torque of NaN", [](KitShapeDesc& d) { d.wheel.motorTorque = kWheelNaN; }, false},
        {"a negative brake torque", [](KitShapeDesc& d) { d.wheel.brakeTorque = -1.0f; }, false},
        {"an infinite brake torque", [](KitShapeDesc& d) { d.wheel.brakeTorque = kWheelInf; }, false},
        {"an infinite steer", [](KitShapeDesc& d) { d.wheel.steerAngle = -kWheelInf; }, false},
        {"a negative spring", [](KitShapeDesc& d) { d.wheel.suspension.spring = -1.0f; }, false},
        {"a damper of NaN", [](KitShapeDesc& d) { d.wheel.suspension.damper = kWheelNaN; }, false},
        {"target 1", [](KitShapeDesc& d) { d.wheel.suspension.targetValue = 1.0f; }, true},
        {"target above 1", [](KitShapeDesc& d) { d.wheel.suspension.targetValue = 1.5f; }, false},
        {"target below 0", [](KitShapeDesc& d) { d.wheel.suspension.targetValue = -0.01f; }, false},
        {"extremum slip 0", [](KitShapeDesc& d) { d.wheel.longitudalTireForceFunction.extremumSlip = 0.0f; }, false},
        {"extremum slip at the asymptote's", [](KitShapeDesc& d) { d.wheel.lateralTireForceFunction.extremumSlip = 2.0f; }, false},
        {"extremum value 0", [](KitShapeDesc& d) { d.wheel.lateralTireForceFunction.extremumValue = 0.0f; }, false},
        {"asymptote value 0", [](KitShapeDesc& d) { d.wheel.longitudalTireForceFunction.asymptoteValue = 0.0f; }, false},
        {"an asymptote slip of NaN", [](KitShapeDesc& d) { d.wheel.longitudalTireForceFunction.asymptoteSlip = kWheelNaN; }, false},
        {"stiffness 0", [](KitShapeDesc& d) { d.wheel.lateralTireForceFunction.stiffnessFactor = 0.0f; }, true},
        {"a negative stiffness", [](KitShapeDesc& d) { d.wheel.lateralTireForceFunction.stiffnessFactor = -1.0f; }, false},
        {"the engine's flags", [](KitShapeDesc& d) { d.wheel.wheelFlags = 6; }, true},
        {"an unknown flag", [](KitShapeDesc& d) { d.wheel.wheelFlags = 8; }, false},
        {"a trigger", [](KitShapeDesc& d) { d.shapeFlags = kKitTriggerEnable; }, false},
    };
    KitActor* body = Body();
    for (const WheelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a new default wheel, so alterations do not add up, although the
        // accepted wheels do gather on the one body.
        KitShapeDesc desc = KitShapeDesc::Wheel(0.4f);
        c.change(desc);
        EXPECT_EQ(desc.IsValid(), c.valid);
        world.errors.reports.clear();
        KitShape* shape = body->CreateShape(desc);
        EXPECT_EQ(shape != nullptr, c.valid);
        // This stops the test on a wrong count, because the message check below reads the first
        // report and needs it to exist.
        ASSERT_EQ(world.errors.reports.size(), c.valid ? 0u : 1u);
        if (!c.valid)
        {
            EXPECT_NE(world.errors.reports[0].message.find("KitActor::CreateShape: "), std::string::npos);
        }
    }
}

// A negative slip gives the negated value of the same positive slip, so the negative rows check
// the mirror of each stretch.
TEST_F(KitWheelTest, TheTireCurveRisesToItsExtremumEasesToItsAsymptoteAndKeepsTheSignOfTheSlip)
{
    KitTireFunctionDesc curve;
    curve.extremumSlip = 1.0f;
    curve.extremumValue = 2.0f;
    curve.asymptoteSlip = 3.0f;
    curve.asymptoteValue = 1.0f;
    const struct
    {
        float slip;
        float value;
    } cases[] = {
        // Below the extremum: (t + t² - t³) times its value.
        {0.0f, 0.0f},
        {0.5f, 1.25f},
        {-0.5f, -1.25f},
        {0.25f, 0.59375f},
        {1.0f, 2.0f},
        // Between: the value eases by 3t² - 2t³ of the way to the asymptote's.
        {2.0f, 1.5f},
        {1.5f, 1.84375f},
        {-2.5f, -1.15625f},
        // Beyond: the asymptote's value.
        {3.0f, 1.0f},
        {100.0f, 1.0f},
        {-7.0f, -1.0f},
    };
    // At slip 0.5, t is 0.5 and the factor 0.5 + 0.25 - 0.125 = 0.625, times 2 gives 1.25. At slip
    // 1.5, t is (1.5 - 1) / (3 - 1) = 0.25, the ease is 0.1875 - 0.03125 = 0.15625, and 2 falls by
    // that share of the drop of 1 to 1.84375. These values are exact in binary, so the comparison
    // needs no tolerance.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slip);
        EXPECT_EQ(curve.HermiteEval(c.slip), c.value);
    }
    // The kit's own curve.
    EXPECT_EQ(KitTireFunctionDesc().HermiteEval(0.5f), 0.625f * 0.02f);
    // Slip 5 lies beyond the default asymptote slip of 2, so the result is the default asymptote
    // value itself.
    EXPECT_EQ(KitTireFunctionDesc().HermiteEval(5.0f), 0.01f);
}

// Runs in two halves on one wheel: accepted settings reach the back end in call order, then
// refused ones must leave those same values in place.
TEST_F(KitWheelTest, LiveWheelSettingsReachTheBackEndAndRefusedOnesKeepTheOldValue)
{
    KitShape* wheel = Body()->CreateShape(KitShapeDesc::Wheel(0.4f));
    ASSERT_NE(wheel, nullptr);
    KitSpringDesc suspension;
    suspension.spring = 300.0f;
    suspension.damper = 20.0f;
    suspension.targetValue = 0.5f;
    // Both slips keep their defaults, 1 for the extremum and 2 for the asymptote, which is why the
    // recorded curves read 1 20000 2 10000 1.
    KitTireFunctionDesc curve;
    curve.extremumValue = 20000.0f;
    curve.asymptoteValue = 10000.0f;
    curve.stiffnessFactor = 1.0f;
    // Creating the wheel may have recorded calls of its own, so the list is emptied to leave just
    // the setters.
    RecordingKit::Calls().clear();
    wheel->SetRadius(0.8f);
    wheel->SetSuspensionTravel(0.4f);
    wheel->SetSuspension(suspension);
    wheel->SetLongitudalTireForceFunction(curve);
    wheel->SetLateralTireForceFunction(curve);
    wheel->SetInverseWheelMass(0.5f);
    wheel->SetMotorTorque(-10.0f);
    wheel->SetBrakeTorque(25.0f);
    wheel->SetSteerAngle(0.52359879f);
    EXPECT_EQ(RecordingKit::Calls(),
        (std::vector<std::string>{"wheelRadius 0.80000001", "wheelTravel 0.40000001", "wheelSuspension 300 20 0.5",
            "wheelLongitudal 1 20000 2 10000 1", "wheelLateral 1 20000 2 10000 1", "wheelInverseMass 0.5", "wheelMotorTorque -10",
            "wheelBrakeTorque 25", "wheelSteer 0.52359879"}));
    EXPECT_EQ(wheel->GetSuspension().targetValue, 0.5f);
    EXPECT_EQ(wheel->GetLateralTireForceFunction(), curve);

    // Each refusal is one report naming the operation; nothing reaches the back end.
    RecordingKit::Calls().clear();
    // The table's lambdas capture these locals by reference, so both are spoiled before the calls
    // run: a target of 2 lies above the limit of 1, and an asymptote slip of 0.5 lies below the
    // extremum slip of 1.
    suspension.targetValue = 2.0f;
    curve.asymptoteSlip = 0.5f;
    const struct
    {
        const char* operation;
        std::function<void()> call;
    } refused[] = {
        {"KitShape::SetRadius", [&] { wheel->SetRadius(kWheelNaN); }},
        {"KitShape::SetSuspensionTravel", [&] { wheel->SetSuspensionTravel(-1.0f); }},
        {"KitShape::SetSuspension", [&] { wheel->SetSuspension(suspension); }},
        {"KitShape::SetLongitudalTireForceFunction", [&] { wheel->SetLongitudalTireForceFunction(curve); }},
        {"KitShape::SetInverseWheelMass", [&] { wheel->SetInverseWheelMass(0.0f); }},
        {"KitShape::SetBrakeTorque", [&] { wheel->SetBrakeTorque(-1.0f); }},
        {"KitShape::SetSteerAngle", [&] { wheel->SetSteerAngle(kWheelInf); }},
        {"KitShape::SetFlag", [&] { wheel->SetFlag(kKitTriggerOnEnter, true); }},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.operation);
        // Clearing before each call ties the single report to the operation named in this row.
        world.errors.reports.clear();
        c.call();
        ASSERT_EQ(world.errors.reports.size(), 1u);
        EXPECT_NE(world.errors.reports[0].message.find(c.operation), std::string::npos);
    }
    // The call list is not cleared inside the loop, so one check here covers every refused setter.
    EXPECT_TRUE(RecordingKit::Calls().empty());
    EXPECT_EQ(wheel->GetRadius(), 0.8f);
    EXPECT_EQ(wheel->GetSuspensionTravel(), 0.4f);
    EXPECT_EQ(wheel->GetSuspension().targetValue, 0.5f);
    // The old curve still has its asymptote slip of 2, so the refused curve was not stored even in
    // part.
    EXPECT_EQ(wheel->GetLongitudalTireForceFunction().asymptoteSlip, 2.0f);
    EXPECT_EQ(wheel->GetInverseWheelMass(), 0.5f);
    EXPECT_EQ(wheel->GetBrakeTorque(), 25.0f);
    EXPECT_EQ(wheel->GetSteerAngle(), 0.52359879f);
    EXPECT_FALSE(wheel->IsTrigger());

    // The wheel's operations belong to wheels.
    KitShape* box = Body()->CreateShape(KitShapeDesc::Box(Vector3f(1, 1, 1)));
    world.errors.reports.clear();
    box->SetMotorTorque(1.0f);
    box->SetSuspensionTravel(1.0f);
    EXPECT_EQ(world.errors.reports.size(), 2u);
    EXPECT_TRUE(world.errors.Contains("the shape is not a wheel"));
    EXPECT_EQ(box->GetMotorTorque(), 0.0f);
}

// No step runs here. The test plants a wheel state as a back end would after a step, then releases
// shapes to see when the wheel lets go of its contact.
TEST_F(KitWheelTest, AWheelStandsOnWhatTheLastStepFoundUntilThatShapeGoes)
{
    KitActor* car = Body();
    KitShape* wheel = car->CreateShape(KitShapeDesc::Wheel(0.4f));
    KitActor* floor = world.AddStaticBox(Vector3f(0, -1, 0), Vector3f(5, 1, 5));
    KitActor* ramp = world.AddStaticBox(Vector3f(0, -1, 10), Vector3f(5, 1, 5));

    // In the air: nothing, the caller's record untouched.
    KitWheelContactData data;
    // An arbitrary mark, which shows that a wheel without contact does not write to the record.
    data.contactForce = 123.0f;
    EXPECT_EQ(wheel->GetContact(data), nullptr);
    EXPECT_EQ(data.contactForce, 123.0f);
    EXPECT_EQ(wheel->GetAxleSpeed(), 0.0f);

    KitWheelContactData found;
    found.contactPoint = Vector3f(1, 0, 2);
    found.contactNormal = Vector3f(0, 1, 0);
    found.longitudalDirection = Vector3f(0, 0, 1);
    found.lateralDirection = Vector3f(1, 0, 0);
    found.contactForce = 24.5f;
    found.longitudalSlip = 0.25f;
    found.lateralSlip = -0.5f;
    // This stands in for the step's result: the axle speed, the shape under the wheel and the
    // contact record.
    RecordingKit::SetWheelState(*wheel, 6.2831855f, floor->GetShapes()[0], found);
    EXPECT_EQ(wheel->GetContact(data), floor->GetShapes()[0]);
    EXPECT_EQ(data.contactPoint, found.contactPoint);
    EXPECT_EQ(data.lateralDirection, found.lateralDirection);
    EXPECT_EQ(data.contactForce, 24.5f);
    EXPECT_EQ(data.lateralSlip, -0.5f);
    EXPECT_EQ(wheel->GetAxleSpeed(), 6.2831855f);

    // Another shape going changes nothing; the one stood on going leaves the wheel in the air.
    world.scene->ReleaseActor(*ramp);
    EXPECT_EQ(wheel->GetContact(data), floor->GetShapes()[0]);
    // The contact refers to the floor's shape, so it has to be dropped when the floor goes;
    // otherwise the wheel would hand out a pointer to a released shape.
    world.scene->ReleaseActor(*floor);
    EXPECT_EQ(wheel->GetContact(data), nullptr);
    EXPECT_EQ(world.scene->GetWheels(), std::vector<KitShape*>{wheel});
    // The scene's list of wheels must lose the entry together with the shape. The wheel pointer is
    // not to be used after this.
    car->ReleaseShape(*wheel);
    EXPECT_TRUE(world.scene->GetWheels().empty());
}

// Measures a body holding only a box, adds a wheel and a ray well off its centre, and measures
// again. Had either any weight, the centre of mass and the inertia would move.
TEST_F(KitWheelTest, WheelsAndRaysWeighNothingAndAWheelIsFoundOnlyAlongItsTravel)
{
    KitActor* body = Body();
    body->CreateShape(KitShapeDesc::Box(Vector3f(1, 1, 1)));
    ASSERT_TRUE(body->UpdateMassFromShapes(0.0f, 2.0f));
    const KitPose centre = body->GetCMassLocalPose();
    const Vector3f inertia = body->GetMassSpaceInertiaTensor();
    KitShapeDesc wheel = KitShapeDesc::Wheel(0.5f);
    wheel.wheel.suspensionTravel = 0.2f;
    wheel.localPose.position = Vector3f(3, -1, 3);
    KitShapeDesc ray = KitShapeDesc::Capsule(0.00001f, 2.0f);
    // The flag is what takes away the weight: the capsule's radius is tiny but above 0, so as a
    // solid it would still have a small volume, and the check below asks for exactly 0.
    ray.capsuleFlags = kKitCapsuleRay;
    ray.localPose.position = Vector3f(-3, -2, 0);
    KitShape* wheelShape = body->CreateShape(wheel);
    KitShape* rayShape = body->CreateShape(ray);
    ASSERT_NE(wheelShape, nullptr);
    ASSERT_NE(rayShape, nullptr);
    EXPECT_EQ(rayShape->GetDesc().capsuleFlags, uint32_t(kKitCapsuleRay));
    // The arguments are the same as before the shapes were added, so any difference could come
    // only from the wheel or the ray.
    ASSERT_TRUE(body->UpdateMassFromShapes(0.0f, 2.0f));
    EXPECT_EQ(body->GetCMassLocalPose(), centre);
    EXPECT_EQ(body->GetMassSpaceInertiaTensor(), inertia);
    EXPECT_EQ(KitShapeVolume(wheel), 0.0f);
    EXPECT_EQ(KitShapeVolume(ray), 0.0f);

    // The wheel anywhere from its origin down its travel, as big as its radius.
    Vector3f min, max;
    wheelShape->GetWorldBounds(min, max);
    // With the origin at y = -1, the top is -1 + 0.5 = -0.5 and the bottom is -1 - 0.2 - 0.5 =
    // -1.7. Sideways the radius alone counts, 3 - 0.5 to 3 + 0.5, since the travel runs only
    // downwards.
    EXPECT_EQ(min, Vector3f(2.5f, -1.7f, 2.5f));
    EXPECT_EQ(max, Vector3f(3.5f, -0.5f, 3.5f));
    // A wheel has no surface for a ray to hit, and the back end is not asked.
    RecordingKit::Calls().clear();
    KitRaycastHit hit;
    // The ray starts above the wheel at its own x and z and goes straight down without a limit, so
    // it crosses the bounds checked above and the miss is not a matter of aim or range.
    EXPECT_FALSE(wheelShape->Raycast(Vector3f(3, 5, 3), Vector3f(0, -1, 0), kWheelInf, hit));
    EXPECT_TRUE(RecordingKit::Calls().empty());

    // Unknown capsule flags are refused.
    ray.capsuleFlags = 2;
    world.errors.reports.clear();
    EXPECT_EQ(body->CreateShape(ray), nullptr);
    EXPECT_TRUE(world.errors.Contains("unknown capsule flags"));
    // A body of wheels alone has no solid shape to take a mass from at a density.
    KitBodyDesc weightless;
    KitActorDesc desc;
    desc.body = &weightless;
    desc.density = 1.0f;
    desc.shapes.push_back(KitShapeDesc::Wheel(0.5f));
    // The wheel passes validation by itself, so it is the request for a mass by density that makes
    // this descriptor invalid.
    EXPECT_FALSE(desc.IsValid());
}
