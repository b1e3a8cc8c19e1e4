// The same scene in the same binary gives the same motion, bit for bit, whatever ran before it.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
const int kBoxes = 200;
const int kSteps = 600;

uint64_t HashBits(uint64_t hash, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// 200 boxes dropped in a loose, turned heap onto a floor; the hash of every box's position and
// rotation after each step.
std::vector<uint64_t> RunHeap()
{
    KitWorld world(&CreateBulletSDK);
    world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50));
    std::vector<KitActor*> boxes;
    for (int i = 0; i < kBoxes; ++i)
    {
        const int column = i % 5, row = (i / 5) % 5, layer = i / 25;
        const Vector3f position(column * 1.05f + layer * 0.3f, 1.0f + layer * 1.2f, row * 1.05f - layer * 0.2f);
        KitActor* box = world.AddBody(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)), position);
        box->SetGlobalOrientationQuat(AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.1f * float(i % 7)));
        boxes.push_back(box);
    }
    std::vector<uint64_t> hashes;
    for (int step = 0; step < kSteps; ++step)
    {
        world.Step();
        uint64_t hash = 14695981039346656037ull;
        for (KitActor* box : boxes)
        {
            const KitPose pose = box->GetGlobalPose();
            hash = HashBits(hash, &pose.position, sizeof(pose.position));
            hash = HashBits(hash, &pose.rotation, sizeof(pose.rotation));
        }
        hashes.push_back(hash);
    }
    return hashes;
}

// Another scene with other shapes, stepped and torn down in between.
void RunSomethingElse()
{
    KitWorld world(&CreateBulletSDK);
    world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(10, 0.5f, 10));
    for (int i = 0; i < 30; ++i)
        world.AddBody(KitShapeDesc::Sphere(0.3f + 0.01f * i), Vector3f(float(i % 3), 2.0f + i, float(i % 4)));
    world.Step(100);
}
}

TEST(KitDeterminism, AHeapOfBoxesMovesBitForBitTheSameInFreshWorlds)
{
    const std::vector<uint64_t> first = RunHeap();
    RunSomethingElse();
    const std::vector<uint64_t> second = RunHeap();
    ASSERT_EQ(first.size(), size_t(kSteps));
    for (int step = 0; step < kSteps; ++step)
        ASSERT_EQ(first[step], second[step]) << "step " << step;
    // The heap's last pose with this compiler and this Bullet, pinned so that a change to what the
    // back end hands Bullet shows. A compiler or Bullet update moves it with no fault of ours: when
    // only that changed, and the comparison of the two runs above still holds, take the value the
    // failure prints. When code of ours changed, find out why the motion did.
    EXPECT_EQ(first.back(), 15167990664538034770ull) << "the heap's last pose hash";
}
