// Wheels and rays on the Bullet back end: a box on four wheels settling on its suspension,
// driving, turning and braking, the ground a wheel reports, and a body standing on a ray. Values of
// physical behaviour are checked within stated tolerances.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
// A car: a box 2 wide, 0.5 tall and 4 long of 10 kg, a wheel under each corner of radius 0.3 and
// travel 0.3 whose spring holds a quarter of the car at about half the travel.
const float kCarMass = 10.0f;
const float kWheelRadius = 0.3f;
const float kTravel = 0.3f;
const Vector3f kWheelPlaces[4] = {{-0.9f, -0.25f, 1.5f}, {0.9f, -0.25f, 1.5f}, {-0.9f, -0.25f, -1.5f}, {0.9f, -0.25f, -1.5f}};

KitShapeDesc WheelShape(const Vector3f& place)
{
    KitShapeDesc wheel = KitShapeDesc::Wheel(kWheelRadius);
    wheel.localPose.position = place;
    wheel.materialIndex = 2;
    wheel.wheel.suspensionTravel = kTravel;
    wheel.wheel.suspension.spring = 200.0f;
    wheel.wheel.suspension.damper = 20.0f;
    wheel.wheel.inverseWheelMass = 1.0f;
    wheel.wheel.wheelFlags = kKitWheelInputLateralSlipVelocity | kKitWheelInputLongitudalSlipVelocity;
    return wheel;
}

// The car's height over the floor where its springs carry it: the wheels' places, less the
// compression of a quarter of its weight.
const float kRestingHeight = 0.25f + kTravel + kWheelRadius - kCarMass * 9.81f / 4.0f / 200.0f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Keeps the pairs that started to touch, by their shapes.
class StartedTouching : public KitContactReport
{
public:
    void OnContactNotify(const KitContactPair& pair, uint32_t events) override
    {
        if ((events & kKitNotifyOnStartTouch) == 0)
            return;
        for (const KitContactPoint& point : pair.points)
            shapes.push_back({point.shapes[0], point.shapes[1]});
    }
    std::vector<std::pair<KitShape*, KitShape*>> shapes;
};

class BulletKitWheelTest : public testing::Test
{
protected:
    BulletKitWheelTest() : world(&CreateBulletSDK)
    {
        floor = world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(100, 0.5f, 100));
    }

    KitActor* AddCar(const Vector3f& position)
    {
        KitBodyDesc body;
        body.mass = kCarMass;
        KitActorDesc desc;
        desc.body = &body;
        desc.globalPose.position = position;
        desc.shapes.push_back(KitShapeDesc::Box(Vector3f(1, 0.25f, 2)));
        for (const Vector3f& place : kWheelPlaces)
            desc.shapes.push_back(WheelShape(place));
        return world.scene->CreateActor(desc);
    }

    static std::vector<KitShape*> Wheels(KitActor& car)
    {
        std::vector<KitShape*> wheels;
        for (KitShape* shape : car.GetShapes())
        {
            if (shape->GetType() == kKitShapeWheel)
                wheels.push_back(shape);
        }
        return wheels;
    }

    // A body of a unit box on a ray of the radius and length hanging from its centre.
    KitActor* AddStilt(const Vector3f& position, float radius, float length)
    {
        KitBodyDesc body;
        body.mass = 1.0f;
        body.flags = kKitBodyFrozenRot;
        KitActorDesc desc;
        desc.body = &body;
        desc.group = 1;
        desc.globalPose.position = position;
        desc.shapes.push_back(KitShapeDesc::Box(Vector3f(0.5f, 0.5f, 0.5f)));
        KitShapeDesc ray = KitShapeDesc::Capsule(radius, length);
        ray.capsuleFlags = kKitCapsuleRay;
        // Turned over, its own +y runs down from the box's centre.
        ray.localPose = KitPose(Vector3f(0, -length * 0.5f, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.1415927f));
        desc.shapes.push_back(ray);
        return world.scene->CreateActor(desc);
    }

    KitWorld world;
    KitActor* floor = nullptr;
};

// Where a car is after settling, a second under the motor and a second's turn: its pose.
KitPose DriveAndTurn()
{
    KitWorld world(&CreateBulletSDK);
    world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(100, 0.5f, 100));
    KitBodyDesc body;
    body.mass = kCarMass;
    KitActorDesc desc;
    desc.body = &body;
    desc.globalPose.position = Vector3f(0, 1, 0);
    desc.shapes.push_back(KitShapeDesc::Box(Vector3f(1, 0.25f, 2)));
    for (const Vector3f& place : kWheelPlaces)
        desc.shapes.push_back(WheelShape(place));
    KitActor* car = world.scene->CreateActor(desc);
    world.Step(60);
    for (int i = 1; i <= 4; ++i)
        car->GetShapes()[size_t(i)]->SetMotorTorque(5.0f);
    car->WakeUp();
    world.Step(50);
    car->GetShapes()[1]->SetSteerAngle(0.3f);
    car->GetShapes()[2]->SetSteerAngle(0.3f);
    world.Step(50);
    return car->GetGlobalPose();
}
}

TEST_F(BulletKitWheelTest, ACarSettlesOnItsSuspensionWithEachWheelOnTheFloor)
{
    KitActor* car = AddCar(Vector3f(0, 1, 0));
    ASSERT_NE(car, nullptr);
    world.Step(100);
    // The body sleeps once it has moved slower than the sleep threshold for a while: its springs
    // are then a few millimetres and a tenth of their force from still.
    EXPECT_TRUE(car->IsSleeping());
    EXPECT_NEAR(car->GetGlobalPosition().y, kRestingHeight, 0.01f);
    EXPECT_NEAR(car->GetGlobalOrientationQuat().w, 1.0f, 1e-4f);
    const std::vector<KitShape*> wheels = Wheels(*car);
    ASSERT_EQ(wheels.size(), 4u);
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        SCOPED_TRACE(i);
        KitWheelContactData contact;
        EXPECT_EQ(wheels[i]->GetContact(contact), floor->GetShapes()[0]);
        // A quarter of the weight, straight under the wheel, rolling along z and sideways along x.
        EXPECT_NEAR(contact.contactForce, kCarMass * 9.81f / 4.0f, 2.5f);
        ExpectNear(contact.contactPoint, Vector3f(kWheelPlaces[i].x, 0, kWheelPlaces[i].z), 0.01f);
        ExpectNear(contact.contactNormal, Vector3f(0, 1, 0), 1e-4f);
        ExpectNear(contact.longitudalDirection, Vector3f(0, 0, 1), 1e-3f);
        ExpectNear(contact.lateralDirection, Vector3f(1, 0, 0), 1e-3f);
        EXPECT_NEAR(contact.longitudalSlip, 0.0f, 0.05f);
        EXPECT_NEAR(contact.lateralSlip, 0.0f, 0.05f);
        EXPECT_NEAR(wheels[i]->GetAxleSpeed() * kWheelRadius, 0.0f, 0.05f);
    }
}

TEST_F(BulletKitWheelTest, ACarDrivesUnderMotorTorqueTurnsWithSteerAndStopsUnderItsBrakes)
{
    KitActor* car = AddCar(Vector3f(0, 1, 0));
    world.Step(60);
    const std::vector<KitShape*> wheels = Wheels(*car);
    for (KitShape* wheel : wheels)
        wheel->SetMotorTorque(5.0f);
    car->WakeUp();
    world.Step(50);
    // Four rims pushing 5 / 0.3 each move the car and their own mass of 1 kg each: 4.76 m/s² with
    // a tire that holds.
    const float speed = 4.0f * 5.0f / kWheelRadius / (kCarMass + 4.0f) * 1.0f;
    EXPECT_NEAR(car->GetLinearVelocity().z, speed, 0.25f);
    EXPECT_NEAR(car->GetLinearVelocity().x, 0.0f, 0.01f);
    // The rim rolls at the car's speed, as it stood before the step's last acceleration.
    EXPECT_NEAR(wheels[0]->GetAxleSpeed() * kWheelRadius, car->GetLinearVelocity().z, 0.15f);
    EXPECT_NEAR(car->GetGlobalPosition().y, kRestingHeight, 0.05f);

    // A steer towards +x turns the car that way.
    wheels[0]->SetSteerAngle(0.3f);
    wheels[1]->SetSteerAngle(0.3f);
    world.Step(50);
    const Vector3f heading = car->GetGlobalOrientationQuat() * Vector3f(0, 0, 1);
    EXPECT_GT(heading.x, 0.15f);
    EXPECT_GT(car->GetAngularVelocity().y, 0.2f);
    EXPECT_GT(car->GetLinearVelocity().x, 0.5f);

    // The brakes lock the wheels and the tires stop the car, which then sleeps where it stopped.
    for (KitShape* wheel : wheels)
    {
        wheel->SetMotorTorque(0.0f);
        wheel->SetSteerAngle(0.0f);
        wheel->SetBrakeTorque(50.0f);
    }
    world.Step(10);
    EXPECT_EQ(wheels[0]->GetAxleSpeed(), 0.0f);
    world.Step(140);
    EXPECT_TRUE(car->IsSleeping());
    EXPECT_EQ(car->GetLinearVelocity(), Vector3f(0, 0, 0));
    const Vector3f stopped = car->GetGlobalPosition();
    world.Step(50);
    EXPECT_EQ(car->GetGlobalPosition(), stopped);
}

TEST_F(BulletKitWheelTest, TheSameDriveEndsInTheSamePlace)
{
    const KitPose first = DriveAndTurn();
    EXPECT_EQ(DriveAndTurn(), first);
}

TEST_F(BulletKitWheelTest, AWheelStandsOnTheNearestSolidShapeItCollidesWith)
{
    // Over the floor: a trigger, and a slab of a group the wheels pass through.
    KitActorDesc triggerDesc;
    triggerDesc.globalPose.position = Vector3f(30, 0.2f, 0);
    triggerDesc.shapes.push_back(KitShapeDesc::Box(Vector3f(5, 0.2f, 5)));
    triggerDesc.shapes.back().shapeFlags = kKitTriggerEnable;
    world.scene->CreateActor(triggerDesc);
    KitActor* slab = world.AddStaticBox(Vector3f(30, 0.25f, 0), Vector3f(5, 0.05f, 5), 7);
    world.scene->SetGroupCollisionFlag(0, 7, false);
    KitActor* car = AddCar(Vector3f(30, 1, 0));
    world.Step(100);
    EXPECT_NEAR(car->GetGlobalPosition().y, kRestingHeight, 0.005f);
    KitWheelContactData contact;
    EXPECT_EQ(Wheels(*car)[0]->GetContact(contact), floor->GetShapes()[0]);

    // Once the slab collides with the wheels, the car stands on it.
    world.scene->SetGroupCollisionFlag(0, 7, true);
    car->WakeUp();
    world.Step(100);
    EXPECT_EQ(Wheels(*car)[0]->GetContact(contact), slab->GetShapes()[0]);
    EXPECT_NEAR(car->GetGlobalPosition().y, kRestingHeight + 0.3f, 0.01f);

    // High in the air a wheel touches nothing, and its record is left alone.
    KitActor* falling = AddCar(Vector3f(-30, 20, 0));
    world.Step(1);
    contact.contactForce = -1.0f;
    EXPECT_EQ(Wheels(*falling)[0]->GetContact(contact), nullptr);
    EXPECT_EQ(contact.contactForce, -1.0f);
}

TEST_F(BulletKitWheelTest, ABodyOnARayRestsTheRaysLengthAboveTheFloorAndTouchesItLikeAnyShape)
{
    StartedTouching report;
    world.scene->SetUserContactReport(&report);
    KitActor* stilt = AddStilt(Vector3f(0, 2, 0), 0.00001f, 1.5f);
    ASSERT_NE(stilt, nullptr);
    world.Step(120);
    EXPECT_TRUE(stilt->IsSleeping());
    // The ray's end settles up to a skin width into the floor.
    EXPECT_NEAR(stilt->GetGlobalPosition().y, 1.5f, 0.02f);
    EXPECT_GT(stilt->GetGlobalPosition().y, 1.5f - 2.0f * KitWorld::kSkinWidth);
    ASSERT_FALSE(report.shapes.empty());
    EXPECT_EQ(report.shapes[0].first, floor->GetShapes()[0]);
    EXPECT_EQ(report.shapes[0].second, stilt->GetShapes()[1]);

    // A ray too thick to pass for one stands on its rounded end as a capsule does: its radius
    // lower than a ray would.
    KitActor* thick = AddStilt(Vector3f(10, 2, 0), 0.2f, 1.0f);
    world.Step(120);
    EXPECT_NEAR(thick->GetGlobalPosition().y, 1.2f, 0.02f);
    world.scene->SetUserContactReport(nullptr);
}

