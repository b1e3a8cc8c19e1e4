// The raw Bullet yardstick of the physics benchmarks: what it changes of the library's own step
// for a figure to compare like with like must leave the library's answer as it was.
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"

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
}
