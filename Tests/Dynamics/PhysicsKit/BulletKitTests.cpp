// The kit layer's behaviour on the Bullet back end, with stated tolerances.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
const Vector3f kUnitHalf(0.5f, 0.5f, 0.5f);

// Records what the scene reports.
struct ContactLog : KitContactReport
{
    struct Entry
    {
        KitActor* actors[2];
        uint32_t events;
        size_t points;
        Vector3f normal;
        KitShape* shapes[2];
    };
    void OnContactNotify(const KitContactPair& pair, uint32_t events) override
    {
        Entry entry = {{pair.actors[0], pair.actors[1]}, events, pair.points.size(), Vector3f(0, 0, 0), {nullptr, nullptr}};
        if (!pair.points.empty())
        {
            entry.normal = pair.points[0].normal;
            entry.shapes[0] = pair.points[0].shapes[0];
            entry.shapes[1] = pair.points[0].shapes[1];
        }
        entries.push_back(entry);
    }
    uint32_t EventsOf(const KitActor* actor) const
    {
        uint32_t events = 0;
        for (const Entry& e : entries)
            events |= (e.actors[0] == actor || e.actors[1] == actor) ? e.events : 0;
        return events;
    }
    std::vector<Entry> entries;
};

class BulletKitTest : public testing::Test
{
protected:
    BulletKitTest() : world(&CreateBulletSDK)
    {
        floor = world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50));
    }

    // A unit box whose bottom face is at the height.
    KitActor* Box(float x, float bottom, float z = 0.0f, uint16_t group = 0, uint16_t material = 0)
    {
        return world.AddBody(BoxShape(kUnitHalf, group, material), Vector3f(x, bottom + 0.5f, z));
    }

    KitMaterial* Material(float friction, float restitution, int frictionMode, int restitutionMode)
    {
        KitMaterialDesc desc;
        desc.dynamicFriction = desc.staticFriction = friction;
        desc.restitution = restitution;
        desc.frictionCombineMode = frictionMode;
        desc.restitutionCombineMode = restitutionMode;
        return world.scene->CreateMaterial(desc);
    }

    KitWorld world;
    KitActor* floor;
};
}

TEST_F(BulletKitTest, ABodyFallsUnderGravityAndComesToRestOnAStaticBox)
{
    KitActor* box = Box(0, 20.0f);
    world.Step(50);
    // Semi-implicit steps: 50 steps of 0.02 s drop 9.81 · 0.02² · (50 · 51 / 2).
    EXPECT_NEAR(box->GetGlobalPosition().y, 20.5f - 9.81f * 0.0004f * 1275.0f, 0.01f);
    EXPECT_NEAR(box->GetLinearVelocity().y, -9.81f, 0.01f);
    world.Step(250);
    // It settles a skin width into the floor and goes to sleep.
    EXPECT_NEAR(box->GetGlobalPosition().y, 0.5f - KitWorld::kSkinWidth, 0.005f);
    EXPECT_LT(Magnitude(box->GetLinearVelocity()), 0.01f);
    EXPECT_NEAR(Dot(box->GetGlobalOrientationQuat(), Quaternionf::identity()), 1.0f, 1e-4f);
    EXPECT_TRUE(box->IsSleeping());
}

TEST_F(BulletKitTest, ASleepingBodySetMovingOrPutElsewhereWakesAndAStillVelocityLetsItSleep)
{
    enum Change
    {
        kLinear,
        kAngular,
        kStill,
        kPlaced,
    };
    for (Change change : {kLinear, kAngular, kStill, kPlaced})
    {
        KitActor* box = Box(float(change) * 3.0f, 0.0f);
        world.Step(200);
        ASSERT_TRUE(box->IsSleeping()) << change;
        const Vector3f rested = box->GetGlobalPosition();
        switch (change)
        {
            case kLinear: box->SetLinearVelocity(Vector3f(0.0f, 2.0f, 0.0f)); break;
            case kAngular: box->SetAngularVelocity(Vector3f(0.0f, 4.0f, 0.0f)); break;
            case kStill: box->SetLinearVelocity(Vector3f(0.0f, 0.0f, 0.0f)); break;
            case kPlaced: box->SetGlobalPosition(rested + Vector3f(0.0f, 1.0f, 0.0f)); break;
        }
        world.Step(5);
        // A set velocity is not wiped by the library's sleeping island; a body lifted falls back.
        switch (change)
        {
            case kLinear: EXPECT_GT(box->GetGlobalPosition().y, rested.y + 0.1f); break;
            case kAngular: EXPECT_LT(Dot(box->GetGlobalOrientationQuat(), Quaternionf::identity()), 0.999f); break;
            case kStill: EXPECT_TRUE(box->IsSleeping()); break;
            case kPlaced: EXPECT_LT(box->GetGlobalPosition().y, rested.y + 0.95f); break;
        }
        EXPECT_EQ(box->IsSleeping(), change == kStill) << change;
    }
}

// A change a sleeping body could feel wakes it where it touches something, and a kinematic body
// put against it touches it at once, though the put leaves its box in the broadphase to the next
// look.
TEST_F(BulletKitTest, ASleepingBodyWakesAtAChangeItFeelsAgainstAKinematicBodyPutThere)
{
    KitActor* body = world.AddBody(BoxShape(kUnitHalf), Vector3f(0, 10, 0));
    body->RaiseBodyFlag(kKitBodyDisableGravity);
    KitActor* hand = world.AddBody(BoxShape(kUnitHalf), Vector3f(20, 10, 0));
    hand->RaiseBodyFlag(kKitBodyKinematic);
    world.Step();
    hand->SetGlobalPosition(Vector3f(0.99f, 10, 0));
    EXPECT_FALSE(body->IsSleeping());
    body->PutToSleep();
    ASSERT_TRUE(body->IsSleeping());
    body->GetShapes()[0]->SetMaterial(1);
    EXPECT_FALSE(body->IsSleeping());
}

TEST_F(BulletKitTest, ShapesOfGroupsThatDoNotCollidePassThroughEachOther)
{
    world.scene->SetGroupCollisionFlag(3, 3, false);
    KitActor* lowerOn3 = Box(0, 0.0f, 0, 3);
    KitActor* upperOn3 = Box(0, 2.0f, 0, 3);
    KitActor* lowerOn0 = Box(5, 0.0f, 0, 0);
    KitActor* upperOn3Over0 = Box(5, 2.0f, 0, 3);
    world.Step(150);
    // Layer 3 on layer 3 falls through to the floor; layer 3 on layer 0 rests on top.
    const float resting = 0.5f - KitWorld::kSkinWidth;
    EXPECT_NEAR(lowerOn3->GetGlobalPosition().y, resting, 0.005f);
    EXPECT_NEAR(upperOn3->GetGlobalPosition().y, resting, 0.005f);
    EXPECT_NEAR(lowerOn0->GetGlobalPosition().y, resting, 0.005f);
    EXPECT_NEAR(upperOn3Over0->GetGlobalPosition().y, 2.0f * resting + 0.5f, 0.01f);
}

// A box asleep on another falls through it as soon as the two stop colliding, by their pair or by
// their groups, with nothing else to wake it.
TEST_F(BulletKitTest, AnIgnoredPairStopsTouchingAtOnceEvenWhenItRestedBefore)
{
    for (bool byGroups : {false, true})
    {
        SCOPED_TRACE(byGroups);
        const float x = byGroups ? 5.0f : 0.0f;
        KitActor* lower = Box(x, 0.0f, 0, 4);
        KitActor* upper = Box(x, 1.0f, 0, 5);
        world.Step(100);
        const float resting = 0.5f - KitWorld::kSkinWidth;
        ASSERT_NEAR(upper->GetGlobalPosition().y, 2.0f * resting + 0.5f, 0.01f);
        ASSERT_TRUE(upper->IsSleeping());
        if (byGroups)
            world.scene->SetGroupCollisionFlag(4, 5, false);
        else
            world.scene->SetShapePairFlags(*lower->GetShapes()[0], *upper->GetShapes()[0], kKitIgnorePair);
        world.Step(100);
        EXPECT_NEAR(upper->GetGlobalPosition().y, resting, 0.005f);
        EXPECT_NEAR(lower->GetGlobalPosition().y, resting, 0.005f);
    }
}

TEST_F(BulletKitTest, FrictionCombinesPerContactByTheHigherMode)
{
    // The floor's material averages; each box's mode rules its own contact.
    floor->GetShapes()[0]->SetMaterial(Material(0.2f, 0.0f, kKitCombineAverage, kKitCombineAverage)->GetMaterialIndex());
    const struct
    {
        int mode;
        float friction;
    } cases[] = {{kKitCombineAverage, 0.4f}, {kKitCombineMinimum, 0.2f}, {kKitCombineMultiply, 0.12f}, {kKitCombineMaximum, 0.6f}};
    std::vector<KitActor*> boxes;
    for (size_t i = 0; i < 4; ++i)
    {
        KitMaterial* material = Material(0.6f, 0.0f, cases[i].mode, kKitCombineAverage);
        boxes.push_back(Box(0, -0.005f, float(i) * 3.0f, 0, material->GetMaterialIndex()));
        boxes.back()->SetLinearVelocity(Vector3f(5, 0, 0));
    }
    KitMaterialDesc frictionless;
    frictionless.dynamicFriction = 1.0f;
    frictionless.flags = kKitMaterialDisableFriction;
    KitActor* gliding = Box(0, -0.005f, 12.0f, 0, world.scene->CreateMaterial(frictionless)->GetMaterialIndex());
    gliding->SetLinearVelocity(Vector3f(5, 0, 0));
    world.Step(25);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(cases[i].mode);
        EXPECT_NEAR(boxes[i]->GetLinearVelocity().x, 5.0f - cases[i].friction * 9.81f * 0.5f, 0.12f);
    }
    EXPECT_NEAR(gliding->GetLinearVelocity().x, 5.0f, 0.05f);
}

namespace
{
const float kDegree = 3.14159265f / 180.0f;

// A slope of 25 degrees, static, rising along +x, high above the floor, under a unit box resting
// on it; tan 25 = 0.466.
struct Slope
{
    static constexpr float kDegrees = 25.0f;

    Slope(KitWorld& world, uint16_t material, float z) : rotation(AxisAngleToQuaternion(Vector3f::zAxis, kDegrees * kDegree))
    {
        KitActorDesc desc;
        desc.globalPose = KitPose(Vector3f(0, 10.0f, z), rotation);
        desc.shapes.push_back(BoxShape(Vector3f(6, 0.5f, 1.5f), 0, material));
        world.scene->CreateActor(desc);
        normal = rotation * Vector3f(0, 1, 0);
        downhill = rotation * Vector3f(-1, 0, 0);
        centre = Vector3f(0, 10.0f, z);
    }

    // A unit box resting on the slope, a little into it as resting bodies are, turned about the
    // slope's normal by the angle.
    KitActor* Box(KitWorld& world, uint16_t material, float turn = 0.0f)
    {
        KitShapeDesc shape = BoxShape(kUnitHalf, 0, material);
        KitActor* box = world.AddBody(shape, centre + normal * (1.0f - 0.5f * KitWorld::kSkinWidth));
        box->SetGlobalOrientationQuat(rotation * AxisAngleToQuaternion(Vector3f::yAxis, turn));
        return box;
    }

    float Downhill(const KitActor& box, const Vector3f& start) const { return Dot(box.GetGlobalPosition() - start, downhill); }

    Quaternionf rotation;
    Vector3f normal, downhill, centre;
};

KitMaterialDesc Friction(float staticFriction, float dynamicFriction, int mode = kKitCombineAverage)
{
    KitMaterialDesc desc;
    desc.staticFriction = staticFriction;
    desc.dynamicFriction = dynamicFriction;
    desc.frictionCombineMode = mode;
    return desc;
}
}

TEST_F(BulletKitTest, AContactAtRestHoldsWithTheStaticFrictionUntilItSlides)
{
    KitMaterialDesc noStrong = Friction(0.6f, 0.3f);
    noStrong.flags = kKitMaterialDisableStrongFriction;
    const struct
    {
        const char* what;
        KitMaterialDesc material;
        float launch;
        bool slides;
    } cases[] = {
        {"static 0.6 holds where dynamic 0.3 would not", Friction(0.6f, 0.3f), 0.0f, false},
        {"static 0.3 gives way", Friction(0.3f, 0.3f), 0.0f, true},
        {"once sliding, the dynamic friction rules", Friction(0.6f, 0.3f), 2.0f, true},
        {"without strong friction only the dynamic one", noStrong, 0.0f, true},
        {"both high hold", Friction(0.8f, 0.7f), 0.0f, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const uint16_t material = world.scene->CreateMaterial(c.material)->GetMaterialIndex();
        Slope slope(world, material, 10.0f + 5.0f * float(i));
        KitActor* box = slope.Box(world, material);
        world.Step(5);
        const Vector3f settled = box->GetGlobalPosition();
        box->SetLinearVelocity(slope.downhill * c.launch);
        world.Step(50);
        const float travelled = slope.Downhill(*box, settled);
        if (c.slides)
        {
            // Sliding with 0.3 the box gains 1.48 units a second each second: 0.74 units, and
            // launched at 2, 2.74.
            EXPECT_NEAR(travelled, c.launch + 0.74f, 0.1f);
        }
        else
            EXPECT_LT(std::fabs(travelled), 0.005f);
    }
}

TEST_F(BulletKitTest, AnAnisotropicMaterialSlidesAlongItsDirectionAndHoldsAcrossIt)
{
    // Slippery along the box's x axis, gripping across it; the lower value rules each contact.
    KitMaterialDesc grained = Friction(0.8f, 0.8f, kKitCombineMinimum);
    grained.staticFrictionV = grained.dynamicFrictionV = 0.05f;
    grained.dirOfAnisotropy = Vector3f(1, 0, 0);
    grained.flags = kKitMaterialAnisotropic;
    const uint16_t grainedIndex = world.scene->CreateMaterial(grained)->GetMaterialIndex();
    const uint16_t plain = world.scene->CreateMaterial(Friction(0.8f, 0.8f))->GetMaterialIndex();
    const struct
    {
        const char* what;
        float turn;
        bool slides;
    } cases[] = {
        {"its direction downhill", 0.0f, true},
        {"its direction across the slope", 90.0f, false},
    };
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(cases[i].what);
        Slope slope(world, plain, 10.0f + 5.0f * float(i));
        KitActor* box = slope.Box(world, grainedIndex, cases[i].turn * kDegree);
        world.Step(5);
        const Vector3f settled = box->GetGlobalPosition();
        world.Step(50);
        const float travelled = slope.Downhill(*box, settled);
        const Vector3f sideways = box->GetGlobalPosition() - settled - slope.downhill * travelled;
        if (cases[i].slides)
        {
            // g (sin 25 - 0.05 cos 25) = 3.7 units a second each second, from when it was set
            // down 0.1 s before: 0.37 + 1.85 units.
            EXPECT_NEAR(travelled, 2.22f, 0.1f);
            EXPECT_LT(Magnitude(sideways), 0.01f);
        }
        else
            EXPECT_LT(std::fabs(travelled), 0.005f);
    }
}

TEST_F(BulletKitTest, StaticFrictionCombinesByTheHigherMode)
{
    // The slope's 0.4 averages; each box's 0.6 with its mode rules its own contact, which holds
    // at 0.466 or more. Sliding, 0.1 rules.
    const uint16_t slopeMaterial = world.scene->CreateMaterial(Friction(0.4f, 0.1f))->GetMaterialIndex();
    const struct
    {
        int mode;
        bool holds;
    } cases[] = {{kKitCombineAverage, true}, {kKitCombineMinimum, false}, {kKitCombineMultiply, false}, {kKitCombineMaximum, true}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(cases[i].mode);
        Slope slope(world, slopeMaterial, 10.0f + 5.0f * float(i));
        KitActor* box = slope.Box(world, world.scene->CreateMaterial(Friction(0.6f, 0.1f, cases[i].mode))->GetMaterialIndex());
        world.Step(5);
        const Vector3f settled = box->GetGlobalPosition();
        world.Step(50);
        const float travelled = slope.Downhill(*box, settled);
        if (cases[i].holds)
            EXPECT_LT(std::fabs(travelled), 0.005f);
        else
            EXPECT_GT(travelled, 0.5f);
    }
}

TEST_F(BulletKitTest, ConeFrictionHoldsAsMuchInEveryDirectionWhereTheBoxHoldsMoreAlongItsDiagonals)
{
    // Friction 0.5 on the flat floor; a push of 0.6 of the weight along a diagonal of the floor's
    // friction axes stays inside the box (0.42 on each axis) and outside the cone.
    floor->GetShapes()[0]->SetMaterial(Material(0.5f, 0.0f, kKitCombineAverage, kKitCombineAverage)->GetMaterialIndex());
    const uint16_t material = Material(0.5f, 0.0f, kKitCombineAverage, kKitCombineAverage)->GetMaterialIndex();
    const Vector3f push = Normalize(Vector3f(1, 0, 1)) * (0.6f * 9.81f);
    const struct
    {
        const char* what;
        bool cone;
        bool slides;
    } cases[] = {
        {"box", false, false},
        {"cone", true, true},
    };
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(cases[i].what);
        KitActor* box = Box(float(i) * 5.0f, 0.0f, 10.0f, 0, material);
        // As many sweeps as the game's settings give: with fewer, a held box creeps a little.
        box->SetSolverIterationCount(8);
        if (cases[i].cone)
            box->RaiseActorFlag(kKitActorForceConeFriction);
        world.Step(5);
        const Vector3f settled = box->GetGlobalPosition();
        for (int step = 0; step < 50; ++step)
        {
            box->AddForce(push);
            world.Step();
        }
        const float moved = Magnitude(box->GetGlobalPosition() - settled);
        if (cases[i].slides)
        {
            // (0.6 - 0.5) g gives 0.49 units in the second; sliding, the solver's friction stays a
            // little under its limit.
            EXPECT_GT(moved, 0.45f);
            EXPECT_LT(moved, 0.6f);
        }
        else
            EXPECT_LT(moved, 0.005f);
    }
}

TEST_F(BulletKitTest, BouncesCombineRestitutionAndNeedTheBounceThresholdsSpeed)
{
    floor->GetShapes()[0]->SetMaterial(Material(0.0f, 0.5f, kKitCombineAverage, kKitCombineAverage)->GetMaterialIndex());
    struct Case
    {
        int mode;
        float dropHeight;
        float restitution;
    };
    // A drop of 3 hits at 7.7 m/s; one of 0.1 at 1.4 m/s, below the threshold of 2.
    const Case cases[] = {{kKitCombineAverage, 3.0f, 0.75f}, {kKitCombineMinimum, 3.0f, 0.5f}, {kKitCombineMultiply, 3.0f, 0.5f},
        {kKitCombineMaximum, 3.0f, 1.0f}, {kKitCombineMaximum, 0.1f, 0.0f}};
    std::vector<KitActor*> balls;
    for (size_t i = 0; i < 5; ++i)
    {
        KitShapeDesc ball = KitShapeDesc::Sphere(0.5f);
        ball.materialIndex = Material(0.0f, 1.0f, kKitCombineAverage, cases[i].mode)->GetMaterialIndex();
        balls.push_back(world.AddBody(ball, Vector3f(float(i) * 3.0f, 0.5f + cases[i].dropHeight, 0)));
    }
    std::vector<float> impact(5, 0.0f), rebound(5, 0.0f);
    for (int step = 0; step < 60; ++step)
    {
        world.Step();
        for (size_t i = 0; i < 5; ++i)
        {
            const float vy = balls[i]->GetLinearVelocity().y;
            impact[i] = std::min(impact[i], vy);
            rebound[i] = std::max(rebound[i], vy);
        }
    }
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rebound[i] / -impact[i], cases[i].restitution, 0.08f);
    }

    // A lower threshold lets the slow ball bounce too.
    world.sdk->SetParameter(kKitBounceThreshold, -1.0f);
    KitShapeDesc ball = KitShapeDesc::Sphere(0.5f);
    ball.materialIndex = Material(0.0f, 1.0f, kKitCombineAverage, kKitCombineMaximum)->GetMaterialIndex();
    KitActor* slow = world.AddBody(ball, Vector3f(20, 0.6f, 0));
    float up = 0.0f;
    for (int step = 0; step < 30; ++step)
    {
        world.Step();
        up = std::max(up, slow->GetLinearVelocity().y);
    }
    EXPECT_GT(up, 0.4f);
}

TEST_F(BulletKitTest, DragSlowsBodiesAndTheAngularSpeedLimitHoldsAfterEachStep)
{
    KitActor* coasting = Box(0, 10.0f);
    coasting->RaiseBodyFlag(kKitBodyDisableGravity);
    coasting->SetLinearDamping(1.0f);
    coasting->SetLinearVelocity(Vector3f(10, 0, 0));
    world.Step(50);
    EXPECT_NEAR(coasting->GetLinearVelocity().x, 10.0f / std::pow(1.02f, 50.0f), 0.01f);
    EXPECT_NEAR(coasting->GetGlobalPosition().y, 10.5f, 1e-4f);

    KitActor* spinning = Box(10, 10.0f);
    spinning->RaiseBodyFlag(kKitBodyDisableGravity);
    spinning->SetAngularVelocity(Vector3f(0, 20, 0));
    KitActor* fast = Box(20, 10.0f);
    fast->RaiseBodyFlag(kKitBodyDisableGravity);
    fast->SetMaxAngularVelocity(50.0f);
    fast->SetAngularVelocity(Vector3f(0, 20, 0));
    world.Step();
    EXPECT_NEAR(Magnitude(spinning->GetAngularVelocity()), 7.0f, 1e-3f);
    EXPECT_NEAR(Magnitude(fast->GetAngularVelocity()), 20.0f, 1e-3f);
    world.sdk->SetParameter(kKitMaxAngularVelocity, 3.0f);
    world.Step();
    EXPECT_NEAR(Magnitude(spinning->GetAngularVelocity()), 3.0f, 1e-3f);
}

TEST_F(BulletKitTest, BodiesSleepOnceSlowerThanTheirThresholdsForTheWakeCounter)
{
    KitActor* slow = Box(0, 10.0f);
    KitActor* faster = Box(10, 10.0f);
    for (KitActor* body : {slow, faster})
        body->RaiseBodyFlag(kKitBodyDisableGravity);
    slow->SetLinearVelocity(Vector3f(0.1f, 0, 0));
    faster->SetLinearVelocity(Vector3f(0.2f, 0, 0));
    world.Step(15);
    EXPECT_FALSE(slow->IsSleeping());
    world.Step(10);
    EXPECT_TRUE(slow->IsSleeping());
    EXPECT_FALSE(faster->IsSleeping());
    // The SDK's default threshold applies to bodies without one of their own.
    world.sdk->SetParameter(kKitDefaultSleepLinearVelocitySquared, 0.25f * 0.25f);
    world.Step(25);
    EXPECT_TRUE(faster->IsSleeping());

    // Sleep stops a body; woken, it sleeps again by its own threshold when it has one.
    EXPECT_EQ(faster->GetLinearVelocity(), Vector3f(0, 0, 0));
    faster->WakeUp();
    EXPECT_FALSE(faster->IsSleeping());
    faster->SetLinearVelocity(Vector3f(0.2f, 0, 0));
    faster->SetSleepLinearVelocity(0.1f);
    world.Step(50);
    EXPECT_FALSE(faster->IsSleeping());
    faster->PutToSleep();
    EXPECT_TRUE(faster->IsSleeping());
    EXPECT_EQ(faster->GetLinearVelocity(), Vector3f(0, 0, 0));
}

TEST_F(BulletKitTest, AKinematicBodyMovesWithVelocityAndPushesButATeleportCarriesNone)
{
    KitActor* pusher = Box(0, 0.0f);
    pusher->RaiseBodyFlag(kKitBodyKinematic);
    KitActor* pushed = Box(1.5f, 0.0f);
    world.Step(10);
    for (int step = 1; step <= 50; ++step)
    {
        pusher->MoveGlobalPosition(Vector3f(0.04f * float(step), 0.5f, 0));
        world.Step();
    }
    EXPECT_NEAR(pusher->GetGlobalPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(pusher->GetLinearVelocity().x, 2.0f, 1e-3f);
    EXPECT_GT(pushed->GetGlobalPosition().x, 2.9f);

    pusher->SetGlobalPose(KitPose(Vector3f(-5, 0.5f, 0), Quaternionf::identity()));
    pusher->MoveGlobalPose(KitPose(Vector3f(-5, 0.5f, 0), Quaternionf::identity()));
    world.Step();
    EXPECT_NEAR(pusher->GetGlobalPosition().x, -5.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(pusher->GetLinearVelocity()), 0.0f, 1e-4f);
    // Nothing moves a kinematic body but its moves.
    pusher->AddForce(Vector3f(0, 1000, 0), kKitImpulse);
    world.Step(10);
    EXPECT_NEAR(pusher->GetGlobalPosition().y, 0.5f, 1e-5f);
}

TEST_F(BulletKitTest, ForceModesChangeVelocityByMassAndStep)
{
    struct ForceCase
    {
        KitForceMode mode;
        float expected;
    };
    // A body of mass 2 without gravity, pushed once with 10 along x, after one step of 0.02 s.
    const ForceCase cases[] = {{kKitForce, 10.0f / 2.0f * 0.02f}, {kKitImpulse, 5.0f}, {kKitVelocityChange, 10.0f},
        {kKitSmoothImpulse, 5.0f}, {kKitSmoothVelocityChange, 10.0f}, {kKitAcceleration, 10.0f * 0.02f}};
    for (const ForceCase& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        KitActor* body = world.AddBody(KitShapeDesc::Sphere(0.5f), Vector3f(float(c.mode) * 3.0f, 20, 0), 2.0f);
        body->RaiseBodyFlag(kKitBodyDisableGravity);
        body->AddForce(Vector3f(10, 0, 0), c.mode);
        world.Step();
        EXPECT_NEAR(body->GetLinearVelocity().x, c.expected, 1e-4f);
        // Forces last one step.
        world.Step();
        EXPECT_NEAR(body->GetLinearVelocity().x, c.expected, 1e-4f);
    }
}

TEST_F(BulletKitTest, ContactEventsFollowTheActorGroupsOfThePair)
{
    ContactLog log;
    world.scene->SetUserContactReport(&log);
    KitActor* silent = Box(0, 0.2f);
    KitActor* enterExit = Box(5, 0.2f);
    enterExit->SetGroup(1);
    KitActor* staying = Box(10, 0.2f);
    staying->SetGroup(2);
    // Falling 0.2 takes a few steps; then all three rest on the floor.
    world.Step(15);
    EXPECT_EQ(log.EventsOf(silent), 0u);
    EXPECT_EQ(log.EventsOf(enterExit), uint32_t(kKitNotifyOnStartTouch));
    EXPECT_EQ(log.EventsOf(staying), uint32_t(kKitNotifyOnStartTouch | kKitNotifyOnTouch));

    // The report names the actors in creation order with the normal from the second to the first.
    for (const ContactLog::Entry& e : log.entries)
    {
        EXPECT_EQ(e.actors[0], floor);
        EXPECT_GT(e.points, 0u);
        EXPECT_NEAR(e.normal.y, -1.0f, 1e-3f);
        EXPECT_EQ(e.shapes[0], floor->GetShapes()[0]);
        EXPECT_EQ(e.shapes[1], e.actors[1]->GetShapes()[0]);
    }

    // Lifted off the floor, the reporting pairs end their touch.
    log.entries.clear();
    for (KitActor* body : {silent, enterExit, staying})
        body->SetGlobalPosition(body->GetGlobalPosition() + Vector3f(0, 5, 0));
    world.Step();
    EXPECT_EQ(log.EventsOf(silent), 0u);
    EXPECT_EQ(log.EventsOf(enterExit), uint32_t(kKitNotifyOnEndTouch));
    EXPECT_EQ(log.EventsOf(staying), uint32_t(kKitNotifyOnEndTouch));
    world.scene->SetUserContactReport(nullptr);
}

TEST_F(BulletKitTest, ReportsWaitForFetchResults)
{
    ContactLog log;
    world.scene->SetUserContactReport(&log);
    KitActor* body = Box(0, 0.0f, 0, 2);
    body->SetGroup(2);
    world.scene->Simulate(0.02f);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(world.scene->FetchResults(true));
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_FALSE(world.scene->FetchResults(true));
    EXPECT_EQ(log.entries.size(), 1u);
    world.scene->SetUserContactReport(nullptr);
}

TEST_F(BulletKitTest, ALockedJointHoldsABodyToTheWorldAndToAnotherBody)
{
    KitActor* hanging = Box(0, 5.0f);
    KitD6JointDesc weld;
    weld.xMotion = weld.yMotion = weld.zMotion = kKitD6MotionLocked;
    weld.swing1Motion = weld.swing2Motion = weld.twistMotion = kKitD6MotionLocked;
    weld.actors[0] = hanging;
    weld.localAnchor[1] = Vector3f(0, 5.5f, 0);
    ASSERT_NE(world.scene->CreateJoint(weld), nullptr);

    KitActor* a = Box(10, 5.0f);
    KitActor* b = Box(10, 7.0f);
    KitD6JointDesc pair = weld;
    pair.actors[0] = a;
    pair.actors[1] = b;
    pair.localAnchor[0] = Vector3f(0, 1, 0);
    pair.localAnchor[1] = Vector3f(0, -1, 0);
    ASSERT_NE(world.scene->CreateJoint(pair), nullptr);

    world.Step(50);
    EXPECT_NEAR(hanging->GetGlobalPosition().y, 5.5f, 0.01f);
    EXPECT_NEAR(b->GetGlobalPosition().y - a->GetGlobalPosition().y, 2.0f, 0.01f);
    EXPECT_LT(a->GetGlobalPosition().y, 4.0f);

    // Without its actor the joint stops holding, and nothing is left to dangle.
    world.scene->ReleaseActor(*a);
    world.Step(50);
    EXPECT_NEAR(b->GetGlobalPosition().y, 0.5f - KitWorld::kSkinWidth, 0.005f);
}

TEST_F(BulletKitTest, ALockedJointDragsItsBodyAlongWithAKinematicHandleMovedEveryStep)
{
    // A finger drags a piece through a fixed joint to a kinematic handle above it: the handle moves
    // about 4 screen points a frame, and nothing but the joint acts on the piece.
    const struct
    {
        const char* what;
        Vector3f perStep;
    } cases[] = {
        {"across", Vector3f(0.135f, 0, 0)},
        {"diagonally", Vector3f(0.1f, 0, -0.1f)},
        {"fast", Vector3f(0.5f, 0, 0.2f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitBodyDesc handleBody;
        handleBody.mass = 1.0f;
        handleBody.massSpaceInertia = Vector3f(1, 1, 1);
        handleBody.flags = kKitBodyKinematic | kKitBodyDisableGravity;
        KitActorDesc handleDesc;
        handleDesc.body = &handleBody;
        handleDesc.globalPose.position = Vector3f(0, 5, 30);
        KitActor* handle = world.scene->CreateActor(handleDesc);
        ASSERT_NE(handle, nullptr);
        KitActor* piece = world.AddBody(KitShapeDesc::Sphere(0.4f), Vector3f(0, 4, 30), 2.0f);
        piece->RaiseBodyFlag(kKitBodyDisableGravity);
        KitD6JointDesc weld;
        weld.xMotion = weld.yMotion = weld.zMotion = kKitD6MotionLocked;
        weld.swing1Motion = weld.swing2Motion = weld.twistMotion = kKitD6MotionLocked;
        weld.actors[0] = piece;
        weld.actors[1] = handle;
        weld.localAnchor[0] = Vector3f(0, 1, 0);
        ASSERT_NE(world.scene->CreateJoint(weld), nullptr);

        Vector3f at = handle->GetGlobalPosition();
        float worst = 0.0f;
        for (int step = 1; step <= 30; ++step)
        {
            at += c.perStep;
            handle->MoveGlobalPosition(at);
            world.Step();
            const float off = Magnitude(piece->GetGlobalPosition() - (at - Vector3f(0, 1, 0)));
            if (step >= 2)
                worst = std::max(worst, off);
        }
        EXPECT_LT(worst, 0.05f);
        world.scene->ReleaseActor(*piece);
        world.scene->ReleaseActor(*handle);
    }
}

TEST_F(BulletKitTest, CentreOfMassAndShapeChangesKeepTheActorWhereItIs)
{
    KitActor* body = Box(0, 10.0f);
    body->RaiseBodyFlag(kKitBodyDisableGravity);
    const KitPose before = body->GetGlobalPose();
    body->SetGlobalPose(before);
    body->SetCMassOffsetLocalPosition(Vector3f(0.3f, 0, 0));
    EXPECT_NEAR(Magnitude(body->GetGlobalPosition() - before.position), 0.0f, 1e-5f);
    EXPECT_NEAR(body->GetCMassGlobalPosition().x, 0.3f, 1e-5f);
    // Put again where it was put before the centre moved, it stands there round its new centre.
    body->SetGlobalPose(before);
    EXPECT_NEAR(Magnitude(body->GetGlobalPosition() - before.position), 0.0f, 1e-5f);
    EXPECT_NEAR(body->GetCMassGlobalPosition().x, 0.3f, 1e-5f);
    // Spinning about the new centre carries the actor's origin round it.
    body->SetAngularVelocity(Vector3f(0, 3.14159265f, 0));
    world.Step(50);
    EXPECT_NEAR(body->GetGlobalPosition().x, 0.6f, 0.02f);

    // A box that grows rests higher.
    KitActor* box = Box(5, 0.0f);
    world.Step(30);
    box->GetShapes()[0]->SetDimensions(Vector3f(1, 1, 1));
    box->WakeUp();
    world.Step(60);
    EXPECT_NEAR(box->GetGlobalPosition().y, 1.0f - KitWorld::kSkinWidth, 0.005f);
}

// A static actor's lone shape is met where it stands however far from the actor's origin, and
// the actor stays where it was while its shapes move, come and go.
TEST_F(BulletKitTest, AStaticActorsShapesStandWhereTheirPosesSayWhileTheActorStaysPut)
{
    KitActorDesc desc;
    desc.globalPose = KitPose(Vector3f(10, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    KitShapeDesc shapeDesc = BoxShape(Vector3f(0.5f, 0.25f, 0.5f));
    // Three along the actor's x, which its turn points down the world's -z.
    shapeDesc.localPose = KitPose(Vector3f(3, 1, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.3f));
    KitActor* actor = world.scene->CreateActor(desc);
    ASSERT_NE(actor, nullptr);
    KitShape* first = actor->CreateShape(shapeDesc);
    ASSERT_NE(first, nullptr);

    // The height of what a ray straight down meets, and what that is; the floor is everywhere.
    KitShape* const ground = floor->GetShapes()[0];
    auto topAt = [&](const Vector3f& at, KitShape*& shape) {
        KitRaycastHit hit;
        shape = nullptr;
        if (!world.scene->RaycastClosestShape(at + Vector3f(0, 5, 0), Vector3f(0, -1, 0), ~0u, 10.0f, hit))
            return -1.0f;
        shape = hit.shape;
        return hit.point.y;
    };
    auto expectActorPut = [&] {
        EXPECT_NEAR(Magnitude(actor->GetGlobalPosition() - Vector3f(10, 0, 0)), 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(Dot(actor->GetGlobalOrientationQuat(), desc.globalPose.rotation)), 1.0f, 1e-6f);
    };
    expectActorPut();
    EXPECT_NEAR(Magnitude(first->GetGlobalPose().position - Vector3f(10, 1, -3)), 0.0f, 1e-5f);
    KitShape* met = nullptr;
    EXPECT_NEAR(topAt(Vector3f(10, 0, -3), met), 1.25f, 1e-4f);
    EXPECT_EQ(met, first);
    topAt(Vector3f(10, 0, 0), met);
    EXPECT_EQ(met, ground);

    // A body dropped on it comes to rest on its top.
    KitActor* body = Box(10, 3.0f, -3.0f);
    world.Step(120);
    EXPECT_NEAR(body->GetGlobalPosition().y, 1.75f - KitWorld::kSkinWidth, 0.01f);
    world.scene->ReleaseActor(*body);

    // Moved on the actor, it is met at its new place.
    first->SetLocalPose(KitPose(Vector3f(-2, 0, 0), Quaternionf::identity()));
    expectActorPut();
    EXPECT_NEAR(topAt(Vector3f(10, 0, 2), met), 0.25f, 1e-4f);
    topAt(Vector3f(10, 0, -3), met);
    EXPECT_EQ(met, ground);

    // A second shape, then the first gone: each stays where its pose puts it.
    shapeDesc.localPose = KitPose(Vector3f(0, 0, 4), Quaternionf::identity());
    KitShape* second = actor->CreateShape(shapeDesc);
    ASSERT_NE(second, nullptr);
    expectActorPut();
    EXPECT_NEAR(topAt(Vector3f(10, 0, 2), met), 0.25f, 1e-4f);
    EXPECT_EQ(met, first);
    EXPECT_NEAR(topAt(Vector3f(14, 0, 0), met), 0.25f, 1e-4f);
    EXPECT_EQ(met, second);
    actor->ReleaseShape(*first);
    expectActorPut();
    topAt(Vector3f(10, 0, 2), met);
    EXPECT_EQ(met, ground);
    EXPECT_NEAR(topAt(Vector3f(14, 0, 0), met), 0.25f, 1e-4f);
    EXPECT_EQ(met, second);

    // The actor put elsewhere carries its shape along.
    actor->SetGlobalPose(KitPose(Vector3f(0, 2, 20), Quaternionf::identity()));
    EXPECT_NEAR(Magnitude(actor->GetGlobalPosition() - Vector3f(0, 2, 20)), 0.0f, 1e-5f);
    EXPECT_NEAR(topAt(Vector3f(0, 0, 24), met), 2.25f, 1e-4f);
}

namespace
{
// Counts a shape's entries into triggers and its departures from them.
struct TriggerCount : KitTriggerReport
{
    void OnTrigger(KitShape&, KitShape& other, uint32_t status) override
    {
        if (&other == watched)
            (status == kKitTriggerOnEnter ? enters : status == kKitTriggerOnLeave ? leaves : stays) += 1;
    }
    const KitShape* watched = nullptr;
    int enters = 0, stays = 0, leaves = 0;
};
}

// A body that a step carries farther than itself meets what lies across its path as a slow one
// does, and passes what it may not touch. A sphere, a box and a capsule, each 0.3 to 0.5 across
// where it leads, are flung without gravity along x at 20 to 1000 units a second (0.4 to 20 units a
// step) from 12 units before a wall 0.05 thick; or at a ball resting there; or at a wall that
// their pair ignores, or of a group theirs does not collide with; or through a trigger 6 deep on
// the way to the wall. The wall stops them short of it, the ball is struck and goes on ahead of
// them, the walls they may not touch let them through at full speed, and the trigger reports them
// entering once and leaving once, as it does a slow body, when they end a step inside it.
TEST_F(BulletKitTest, AFastBodyMeetsWhatCrossesItsPathAndPassesWhatItIgnores)
{
    enum Across
    {
        kWall,
        kBall,
        kIgnoredWall,
        kWallOfAnotherGroup,
        kTriggerBeforeWall,
    };
    const char* const names[] = {"a wall", "a resting ball", "a wall the pair ignores", "a wall of a group apart", "a trigger before a wall"};
    const struct
    {
        const char* name;
        KitShapeDesc shape;
        // How far the shape reaches ahead of its centre.
        float reach;
    } bodies[] = {
        {"sphere", KitShapeDesc::Sphere(0.25f), 0.25f},
        {"box", BoxShape(Vector3f(0.2f, 0.2f, 0.2f)), 0.2f},
        {"capsule", KitShapeDesc::Capsule(0.15f, 0.3f), 0.15f},
    };
    const float wallHalf = 0.025f, dt = 0.02f, start = -12.0f, kTriggerDepth = 6.0f;
    for (const auto& b : bodies)
    {
        for (float speed : {20.0f, 60.0f, 200.0f, 1000.0f})
        {
            for (Across across : {kWall, kBall, kIgnoredWall, kWallOfAnotherGroup, kTriggerBeforeWall})
            {
                SCOPED_TRACE(std::string(b.name) + " at " + std::to_string(int(speed)) + " at " + names[across]);
                KitWorld row(&CreateBulletSDK);
                TriggerCount triggers;
                row.scene->SetUserTriggerReport(&triggers);
                KitBodyDesc body;
                body.mass = 1.0f;
                body.flags = kKitBodyDisableGravity;
                KitActorDesc desc;
                desc.body = &body;
                desc.globalPose.position = Vector3f(start, 5, 0);
                desc.shapes.push_back(b.shape);
                desc.shapes.back().group = 7;
                KitActor* flung = row.scene->CreateActor(desc);
                KitActor* ball = nullptr;
                if (across == kBall)
                {
                    ball = row.AddBody(KitShapeDesc::Sphere(0.25f), Vector3f(0, 5, 0));
                    ball->RaiseBodyFlag(kKitBodyDisableGravity);
                }
                else
                {
                    KitActor* wall = row.AddStaticBox(Vector3f(0, 5, 0), Vector3f(wallHalf, 2, 2), across == kWallOfAnotherGroup ? 6 : 0);
                    row.scene->SetGroupCollisionFlag(6, 7, false);
                    if (across == kIgnoredWall)
                        row.scene->SetShapePairFlags(*flung->GetShapes()[0], *wall->GetShapes()[0], kKitIgnorePair);
                }
                if (across == kTriggerBeforeWall)
                {
                    KitShapeDesc trigger = BoxShape(Vector3f(kTriggerDepth / 2.0f, 2, 2));
                    trigger.shapeFlags = kKitTriggerEnable;
                    KitActorDesc zone;
                    zone.globalPose.position = Vector3f(-6, 5, 0);
                    zone.shapes.push_back(trigger);
                    row.scene->CreateActor(zone);
                    triggers.watched = flung->GetShapes()[0];
                }
                flung->SetLinearVelocity(Vector3f(speed, 0, 0));
                const int steps = int(std::ceil(16.0f / (speed * dt))) + 2;
                float farthest = start;
                bool behindBall = true;
                for (int step = 0; step < steps; ++step)
                {
                    row.Step(1, dt);
                    farthest = std::max(farthest, flung->GetGlobalPosition().x);
                    if (ball != nullptr)
                        behindBall = behindBall && flung->GetGlobalPosition().x < ball->GetGlobalPosition().x;
                }
                switch (across)
                {
                    case kWall:
                    case kTriggerBeforeWall:
                        // No deeper into the wall than the library lets a swept body go, and a skin.
                        EXPECT_LE(farthest + b.reach, -wallHalf + 0.05f);
                        break;
                    case kBall:
                        EXPECT_TRUE(behindBall);
                        EXPECT_GT(ball->GetGlobalPosition().x, 0.5f);
                        EXPECT_GT(ball->GetLinearVelocity().x, 0.0f);
                        break;
                    case kIgnoredWall:
                    case kWallOfAnotherGroup:
                        EXPECT_NEAR(flung->GetGlobalPosition().x, start + speed * dt * float(steps), 1e-3f * speed);
                        EXPECT_NEAR(flung->GetLinearVelocity().x, speed, 1e-3f);
                        break;
                }
                if (across == kTriggerBeforeWall)
                {
                    // A trigger tells the overlaps at the ends of steps: a body that a step carries
                    // over it whole is not seen, however it is swept.
                    const int seen = speed * dt < kTriggerDepth ? 1 : 0;
                    EXPECT_EQ(triggers.enters, seen);
                    EXPECT_EQ(triggers.leaves, seen);
                }
                row.scene->SetUserTriggerReport(nullptr);
            }
        }
    }
}

// A sweep that met a body leaves the step a contact ahead between the two: releasing either body
// before the next step, as a game destroys a piece the step after it struck the ball, leaves the
// next steps nothing that names it (the sanitizers' build sees a read of the released body), and
// the other body goes on.
TEST_F(BulletKitTest, ABodyReleasedAfterASweepMetItLeavesTheNextStepsNothingOfIt)
{
    for (bool releaseSwept : {true, false})
    {
        SCOPED_TRACE(releaseSwept ? "the swept body released" : "the body it met released");
        KitWorld row(&CreateBulletSDK);
        KitActor* ball = row.AddBody(KitShapeDesc::Sphere(0.25f), Vector3f(0, 5, 0));
        ball->RaiseBodyFlag(kKitBodyDisableGravity);
        KitActor* flung = row.AddBody(KitShapeDesc::Sphere(0.25f), Vector3f(-1.5f, 5, 0));
        flung->RaiseBodyFlag(kKitBodyDisableGravity);
        flung->SetLinearVelocity(Vector3f(100, 0, 0));
        row.Step();
        ASSERT_GT(ball->GetLinearVelocity().x, 0.0f);
        row.scene->ReleaseActor(releaseSwept ? *flung : *ball);
        KitActor* left = releaseSwept ? ball : flung;
        const Vector3f before = left->GetGlobalPosition();
        row.Step(3);
        EXPECT_GT(left->GetGlobalPosition().x, before.x);
        EXPECT_TRUE(row.errors.reports.empty());
    }
}

TEST_F(BulletKitTest, ScenesAndSdksReleaseEverythingTheyHold)
{
    // Two scenes with bodies, joints and materials, torn down with their SDK.
    CapturingErrorStream errors;
    KitSDK* sdk = CreateBulletSDK(errors);
    for (int s = 0; s < 2; ++s)
    {
        KitScene* scene = sdk->CreateScene(KitSceneDesc());
        KitMaterial* material = scene->CreateMaterial(KitMaterialDesc());
        KitBodyDesc body;
        body.mass = 1.0f;
        KitActorDesc desc;
        desc.body = &body;
        desc.shapes.push_back(BoxShape(kUnitHalf, 0, material->GetMaterialIndex()));
        KitActor* a = scene->CreateActor(desc);
        KitActor* b = scene->CreateActor(desc);
        KitD6JointDesc joint;
        joint.actors[0] = a;
        joint.actors[1] = b;
        scene->CreateJoint(joint);
        scene->Simulate(0.02f);
        scene->FetchResults(true);
    }
    EXPECT_EQ(sdk->GetNbScenes(), 2);
    delete sdk;
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(BulletKitTest, TheBenchmarksReferenceWorldMovesAsTheLayerDoes)
{
    // The same box dropped in both: through the air they agree to rounding, and both come to
    // rest a skin width deep.
    BulletReferenceWorld::Settings settings;
    settings.keepAwake = false;
    BulletReferenceWorld reference(settings, Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50), {Vector3f(0, 5.5f, 0)}, kUnitHalf);
    KitActor* box = Box(0, 5.0f);
    for (int step = 0; step < 40; ++step)
    {
        reference.Step(0.02f);
        world.Step();
    }
    EXPECT_NEAR(reference.GetPosition(0).y, box->GetGlobalPosition().y, 1e-4f);
    for (int step = 0; step < 100; ++step)
    {
        reference.Step(0.02f);
        world.Step();
    }
    EXPECT_NEAR(reference.GetPosition(0).y, 0.5f - KitWorld::kSkinWidth, 0.005f);
    EXPECT_NEAR(box->GetGlobalPosition().y, 0.5f - KitWorld::kSkinWidth, 0.005f);
    EXPECT_EQ(reference.GetBoxCount(), 1);
}
