// The physics manager's ray casts and overlap tests and a collider's own ray cast, on Bullet:
// what they hit by layer and distance, the records they fill, and what they pass over.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const Ray kAlongX(Vector3f(-5, 0.25f, 0.1f), Vector3f(1, 0, 0));

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(Magnitude(actual - expected), 0.0f, tolerance) << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Three unit boxes in a row along x at 0, 3 and 6 on layers 8, 9 and 10 (the middle one a body),
// and a trigger box at -3 on layer 8.
class PhysicsQueryTest : public testing::Test
{
protected:
    PhysicsQueryTest() : physics(&CreateBulletSDK)
    {
        for (int i = 0; i < 3; ++i)
        {
            Transform* transform = physics.NewTransform("Box" + std::to_string(i), Vector3f(3.0f * i, 0, 0));
            transform->GetGameObject().SetLayer(8 + i);
            if (i == 1)
                ScopedPhysics::AddBody(*transform)->SetUseGravity(false);
            boxes[i] = AddComponentTo<BoxCollider>(*transform);
        }
        Transform* goal = physics.NewTransform("Goal", Vector3f(-3, 0, 0));
        goal->GetGameObject().SetLayer(8);
        trigger = AddComponentTo<BoxCollider>(*goal);
        trigger->SetIsTrigger(true);
    }

    PhysicsManager& Manager() { return physics.Manager(); }

    ScopedPhysics physics;
    BoxCollider* boxes[3];
    BoxCollider* trigger;
};
}

TEST_F(PhysicsQueryTest, RaycastFindsTheNearestColliderOfTheMaskWithinTheDistance)
{
    const int all = -1;
    const struct
    {
        const char* what;
        float distance;
        int mask;
        int expected;
    } cases[] = {
        {"everything, endless", kInfinity, all, 0},
        {"far enough", 4.6f, all, 0},
        {"not far enough", 4.4f, all, -1},
        {"no distance", 0.0f, all, -1},
        {"layer mask 0", kInfinity, 0, -1},
        {"layer 9 only", kInfinity, 1 << 9, 1},
        {"layer 10 only", kInfinity, 1 << 10, 2},
        {"layers 9 and 10", kInfinity, (1 << 9) | (1 << 10), 1},
        {"another layer", kInfinity, 1 << 3, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        hit.distance = -7.0f;
        const bool found = Manager().Raycast(kAlongX, c.distance, hit, c.mask);
        EXPECT_EQ(found, c.expected >= 0);
        EXPECT_EQ(Manager().RaycastTest(kAlongX, c.distance, c.mask), c.expected >= 0);
        if (c.expected < 0)
        {
            EXPECT_EQ(hit.distance, -7.0f);
            continue;
        }
        const float distance = 4.5f + 3.0f * c.expected;
        EXPECT_EQ(hit.collider, boxes[c.expected]);
        EXPECT_NEAR(hit.distance, distance, 1e-4f);
        ExpectNear(hit.point, kAlongX.origin + kAlongX.direction * distance);
        ExpectNear(hit.normal, Vector3f(-1, 0, 0));
        EXPECT_EQ(hit.faceID, 0u);
        EXPECT_EQ(hit.u, 0.0f);
        EXPECT_EQ(hit.v, 0.0f);
    }
}

TEST_F(PhysicsQueryTest, RaycastAllListsEveryColliderNearestFirstInOneSharedResult)
{
    const std::vector<RaycastHit>& hits = Manager().RaycastAll(kAlongX, kInfinity, -1);
    ASSERT_EQ(hits.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(hits[i].collider, boxes[i]);
        EXPECT_NEAR(hits[i].distance, 4.5f + 3.0f * i, 1e-4f);
    }
    EXPECT_EQ(Manager().RaycastAll(kAlongX, 5.0f, -1).size(), 1u);
    // A miss: the same vector, emptied.
    const std::vector<RaycastHit>& again = Manager().RaycastAll(Ray(Vector3f(-5, 3, 0), Vector3f(1, 0, 0)), kInfinity, -1);
    EXPECT_EQ(&again, &hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(PhysicsQueryTest, SphereAndCapsuleTestsAndOverlapSphereNeedTheShapesThemselves)
{
    // A box turned 45 degrees: a sphere in the corner of its bounds misses it.
    Transform* turned = physics.NewTransform("Turned", Vector3f(0, 0, 10));
    turned->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.78539816f));
    BoxCollider* diamond = AddComponentTo<BoxCollider>(*turned);
    const struct
    {
        const char* what;
        Vector3f center;
        float radius;
        int mask;
        std::vector<Collider*> expected;
    } cases[] = {
        {"in the bounds' corner only", Vector3f(0.6f, 0, 10.6f), 0.2f, -1, {}},
        {"on the turned box's corner", Vector3f(0.8f, 0, 10), 0.2f, -1, {diamond}},
        {"between the first two", Vector3f(1.5f, 0, 0), 1.1f, -1, {boxes[0], boxes[1]}},
        {"between them, the first's layer only", Vector3f(1.5f, 0, 0), 1.1f, 1 << 8, {boxes[0]}},
        {"the trigger alone", Vector3f(-3, 0, 0), 0.4f, -1, {}},
        {"mask 0", Vector3f(1.5f, 0, 0), 1.1f, 0, {}},
    };
    const std::vector<Collider*>* shared = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<Collider*>& found = Manager().OverlapSphere(c.center, c.radius, c.mask);
        EXPECT_EQ(found, c.expected);
        // One vector for every call, reused.
        if (shared != nullptr)
        {
            EXPECT_EQ(&found, shared);
        }
        shared = &found;
        EXPECT_EQ(Manager().SphereTest(c.center, c.radius, c.mask), !c.expected.empty());
    }
    EXPECT_TRUE(Manager().CapsuleTest(Vector3f(0.9f, -3, 0), Vector3f(0.9f, 3, 0), 0.45f, -1));
    EXPECT_FALSE(Manager().CapsuleTest(Vector3f(1.0f, -3, 0), Vector3f(1.0f, 3, 0), 0.45f, -1));
    EXPECT_FALSE(Manager().CapsuleTest(Vector3f(0.9f, -3, 0), Vector3f(0.9f, 3, 0), 0.45f, 1 << 9));
}

TEST_F(PhysicsQueryTest, InactiveCollidersAndValuesThatAreNotFiniteHitNothing)
{
    boxes[0]->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    RaycastHit hit;
    ASSERT_TRUE(Manager().Raycast(kAlongX, kInfinity, hit, -1));
    EXPECT_EQ(hit.collider, boxes[1]);
    EXPECT_FALSE(boxes[0]->Raycast(kAlongX, kInfinity, hit));
    EXPECT_EQ(Manager().RaycastAll(kAlongX, kInfinity, -1).size(), 2u);
    EXPECT_TRUE(Manager().OverlapSphere(Vector3f(0, 0, 0), 0.6f, -1).empty());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogCapture log;
    EXPECT_FALSE(Manager().Raycast(Ray(Vector3f(nan, 0, 0), Vector3f(1, 0, 0)), kInfinity, hit, -1));
    EXPECT_FALSE(Manager().Raycast(Ray(Vector3f(-5, 0, 0), Vector3f(kInfinity, 0, 0)), kInfinity, hit, -1));
    EXPECT_FALSE(Manager().RaycastTest(kAlongX, nan, -1));
    EXPECT_TRUE(Manager().RaycastAll(Ray(Vector3f(-5, 0, 0), Vector3f(0, 0, 0)), kInfinity, -1).empty());
    EXPECT_FALSE(Manager().SphereTest(Vector3f(3, 0, 0), nan, -1));
    EXPECT_FALSE(Manager().CapsuleTest(Vector3f(3, 0, 0), Vector3f(3, kInfinity, 0), 1, -1));
    EXPECT_TRUE(Manager().OverlapSphere(Vector3f(3, nan, 0), 1, -1).empty());
    EXPECT_FALSE(boxes[1]->Raycast(Ray(Vector3f(nan, 0, 0), Vector3f(1, 0, 0)), kInfinity, hit));
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PhysicsQueryTest, AColliderCastsAgainstItsOwnShapeAlone)
{
    RaycastHit hit;
    // Through the first box to the second: only the second answers for itself.
    ASSERT_TRUE(boxes[1]->Raycast(kAlongX, kInfinity, hit));
    EXPECT_EQ(hit.collider, boxes[1]);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    ExpectNear(hit.point, Vector3f(2.5f, 0.25f, 0.1f));
    EXPECT_FALSE(boxes[1]->Raycast(kAlongX, 7.4f, hit));
    EXPECT_FALSE(boxes[1]->Raycast(Ray(Vector3f(-5, 3, 0), Vector3f(1, 0, 0)), kInfinity, hit));
    // A trigger answers for itself too, though world queries pass it over.
    ASSERT_TRUE(trigger->Raycast(kAlongX, kInfinity, hit));
    EXPECT_EQ(hit.collider, trigger);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    // Moved with its body, it is found where the body now stands.
    boxes[1]->GetRigidbody()->SetPosition(Vector3f(3, 10, 0));
    EXPECT_FALSE(boxes[1]->Raycast(kAlongX, kInfinity, hit));
    ASSERT_TRUE(Manager().Raycast(Ray(Vector3f(3, 20, 0), Vector3f(0, -1, 0)), kInfinity, hit, -1));
    EXPECT_EQ(hit.collider, boxes[1]);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
}

// A collider's own ray from however far off that comes back towards it meets it at a finite point,
// as the world's does from within the kit's reach; from farther, the world's ray meets it or
// nothing, never at a point that is not a finite number. A ray going away meets nothing.
TEST_F(PhysicsQueryTest, ARayFromAnyFiniteOriginMeetsTheColliderAtAFinitePoint)
{
    const float origins[] = {1e3f, 1e7f, 1e8f, 1e9f, 1e18f, 1.8e19f, 2e19f, 1e20f, 1e30f, 3e38f};
    for (float x : origins)
    {
        SCOPED_TRACE(x);
        const Ray back(Vector3f(-x, 0.25f, 0.1f), Vector3f(1, 0, 0));
        RaycastHit hit;
        ASSERT_TRUE(boxes[0]->Raycast(back, kInfinity, hit));
        EXPECT_EQ(hit.collider, boxes[0]);
        EXPECT_TRUE(IsFinite(hit.point));
        EXPECT_NEAR(hit.distance, x - 0.5f, 1e-6f * x);
        const bool met = Manager().Raycast(back, kInfinity, hit, 1 << 8);
        if (x <= 1e9f)
        {
            ASSERT_TRUE(met);
        }
        if (met)
        {
            EXPECT_EQ(hit.collider, boxes[0]);
            EXPECT_TRUE(IsFinite(hit.point));
            EXPECT_NEAR(hit.distance, x - 0.5f, 1e-6f * x);
        }
        const Ray away(Vector3f(-x, 0.25f, 0.1f), Vector3f(-1, 0, 0));
        EXPECT_FALSE(boxes[0]->Raycast(away, kInfinity, hit));
        EXPECT_FALSE(Manager().Raycast(away, kInfinity, hit, -1));
    }
}
