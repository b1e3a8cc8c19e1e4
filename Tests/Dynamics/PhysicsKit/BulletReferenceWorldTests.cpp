// The raw Bullet yardstick of the physics benchmarks: what it changes of the library's own step
// for a figure to compare like with like must leave the library's answer as it was.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Chains of five hinged links hanging from the world, their motors driving them onto their
// limits, over boxes dropped onto a ground beside them: as many islands as chains and boxes, in
// batches of the library's callback that each hold islands of both, and islands of boxes without
// a constraint.
struct ChainsAndBoxes
{
    explicit ChainsAndBoxes(bool islandTable)
        : world(Settings(islandTable), Vector3f(0, -0.5f, 0), Vector3f(40, 0.5f, 40), Boxes(), Vector3f(0.5f, 0.5f, 0.5f))
    {
        for (int chain = 0; chain < kChains; ++chain)
        {
            int previous = -1;
            for (int link = 0; link < 5; ++link)
            {
                const Vector3f centre(0.5f + float(link), 20.0f, 2.0f * float(chain));
                const int body = world.AddBody(centre, Vector3f(0.5f, 0.1f, 0.1f), 1.0f);
                world.AddHinge(body, previous, centre - Vector3f(0.5f, 0, 0), Vector3f(0, 0, 1), -0.5f, 0.5f, 0.8f, 5.0f);
                previous = body;
            }
        }
    }
    static BulletReferenceWorld::Settings Settings(bool islandTable)
    {
        BulletReferenceWorld::Settings settings;
        settings.islandTable = islandTable;
        return settings;
    }
    static std::vector<Vector3f> Boxes()
    {
        std::vector<Vector3f> boxes;
        for (int i = 0; i < 30; ++i)
            boxes.push_back(Vector3f(-10.0f - 1.5f * float(i % 6), 1.0f + 0.6f * float(i % 4), 1.5f * float(i / 6)));
        return boxes;
    }

    static const int kChains = 40;
    BulletReferenceWorld world;
};

TEST(BulletReferenceWorldTest, AnIslandTableSolvesAsTheLibrarysSearchDoes)
{
    // The same batches in the same order: the two worlds agree to the bit, step after step.
    ChainsAndBoxes searched(false), tabled(true);
    ASSERT_EQ(searched.world.GetBoxCount(), tabled.world.GetBoxCount());
    for (int step = 0; step < 150; ++step)
    {
        searched.world.Step(0.02f);
        tabled.world.Step(0.02f);
    }
    int moved = 0;
    for (int box = 0; box < searched.world.GetBoxCount(); ++box)
    {
        SCOPED_TRACE(box);
        const Vector3f a = searched.world.GetPosition(box), b = tabled.world.GetPosition(box);
        const Vector3f va = searched.world.GetAngularVelocity(box), vb = tabled.world.GetAngularVelocity(box);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
        EXPECT_EQ(va.x, vb.x);
        EXPECT_EQ(va.y, vb.y);
        EXPECT_EQ(va.z, vb.z);
        moved += va.x != 0.0f || va.y != 0.0f || va.z != 0.0f ? 1 : 0;
    }
    // The chains swing and the boxes land: there was something to agree on.
    EXPECT_GT(moved, ChainsAndBoxes::kChains * 5 / 2);
}

TEST(BulletReferenceWorldTest, ItsJointsFollowTheSweepsTheKitsJointsAskedFor)
{
    // A limb hanging from the world by its end at its swing limits: resting on a stop, the kit's
    // joint asks the solver for more sweeps than the scene's 4.
    const Vector3f half(0.5f, 0.5f, 0.5f), hook(0, 5, 0);
    KitWorld kit(&CreateBulletSDK);
    KitActor* kitLimb = kit.AddBody(BoxShape(half), Vector3f(0.5f, 5, 0));
    KitD6JointDesc desc;
    desc.actors[0] = kitLimb;
    desc.localAnchor[0] = Vector3f(-0.5f, 0, 0);
    desc.localAnchor[1] = hook;
    desc.localAxis[0] = desc.localAxis[1] = Vector3f(1, 0, 0);
    desc.localNormal[0] = desc.localNormal[1] = Vector3f(0, 1, 0);
    desc.xMotion = desc.yMotion = desc.zMotion = kKitD6MotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = kKitD6MotionLimited;
    desc.twistLimit.low.value = -0.2f;
    desc.twistLimit.high.value = 0.2f;
    desc.swing1Limit.value = desc.swing2Limit.value = 0.6f;
    ASSERT_NE(kit.scene->CreateJoint(desc), nullptr);
    kit.Step(100);

    BulletReferenceWorld::Settings settings;
    settings.solverIterations = 4;
    BulletReferenceWorld reference(settings);
    const int limb = reference.AddBody(Vector3f(0.5f, 5, 0), half, 1.0f);
    reference.AddLimb(limb, -1, hook, Vector3f(1, 0, 0), Vector3f(0, 1, 0), -0.2f, 0.2f, 0.6f, 0.6f);
    EXPECT_EQ(reference.GetJointSweeps(0), -1);
    ASSERT_TRUE(reference.FollowSweeps(*kit.scene));
    EXPECT_GT(reference.GetJointSweeps(0), settings.solverIterations);

    // Joints that are not the kit's one for one follow nothing.
    const int other = reference.AddBody(Vector3f(0.5f, 8, 0), half, 1.0f);
    reference.AddBall(other, -1, Vector3f(0, 8, 0));
    const int before = reference.GetJointSweeps(0);
    EXPECT_FALSE(reference.FollowSweeps(*kit.scene));
    EXPECT_EQ(reference.GetJointSweeps(0), before);
    EXPECT_EQ(reference.GetJointSweeps(1), -1);
}

TEST(BulletReferenceWorldTest, ACarOnTheRaycastVehicleRestsOnItsSpringsAndDrives)
{
    // A 10 kg car on four wheels whose springs of 200 N a unit carry it: each squeezed by a
    // quarter of its weight over the spring; then driven by 5 N at each wheel, it speeds up at
    // 20 N over its mass. Either way of casting the rays finds the ground where it is.
    const float mass = 10.0f, spring = 200.0f, radius = 0.3f, travel = 0.3f, drive = 5.0f;
    const Vector3f half(1.0f, 0.25f, 2.0f);
    const float resting = half.y + travel - mass * 9.81f / 4.0f / spring + radius;
    for (bool exact : {false, true})
    {
        SCOPED_TRACE(exact ? "exact rays" : "the library's rays");
        BulletReferenceWorld::Settings settings;
        settings.exactCarRays = exact;
        BulletReferenceWorld world(settings, Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50), {}, half);
        const int car = world.AddBody(Vector3f(0, resting + 0.05f, 0), half, mass);
        for (int wheel = 0; wheel < 4; ++wheel)
        {
            const Vector3f place(wheel % 2 == 0 ? -0.9f : 0.9f, -half.y, wheel < 2 ? 1.5f : -1.5f);
            world.AddRaycastWheel(car, place, radius, travel, spring, 20.0f, 0.0f, 0.0f);
        }
        for (int step = 0; step < 150; ++step)
            world.Step(0.02f);
        // The springs push after the step has moved the body, so that it ends a step rising at
        // what the next one's gravity takes away: it keeps its height.
        const Vector3f rest = world.GetPosition(car);
        EXPECT_NEAR(rest.y, resting, 2e-3f);
        for (int step = 0; step < 10; ++step)
            world.Step(0.02f);
        EXPECT_NEAR(Magnitude(world.GetPosition(car) - rest), 0.0f, 1e-3f);

        BulletReferenceWorld driven(settings, Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50), {}, half);
        const int driving = driven.AddBody(Vector3f(0, resting, 0), half, mass);
        for (int wheel = 0; wheel < 4; ++wheel)
        {
            const Vector3f place(wheel % 2 == 0 ? -0.9f : 0.9f, -half.y, wheel < 2 ? 1.5f : -1.5f);
            driven.AddRaycastWheel(driving, place, radius, travel, spring, 20.0f, drive, 0.0f);
        }
        for (int step = 0; step < 50; ++step)
            driven.Step(0.02f);
        const Vector3f velocity = driven.GetVelocity(driving);
        EXPECT_NEAR(Magnitude(Vector3f(velocity.x, 0, velocity.z)), 4.0f * drive / mass * 1.0f, 0.04f);
    }
}
}
