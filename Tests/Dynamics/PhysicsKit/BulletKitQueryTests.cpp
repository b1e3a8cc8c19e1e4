// Ray casts and overlap tests of the kit layer on the Bullet back end: what they hit, in what
// order, through which groups, and what they pass over.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Half extents, not full sizes: a box built from these is one unit across, so its near face lies
// 0.5 before its centre.
const Vector3f kUnitHalf(0.5f, 0.5f, 0.5f);
// As a ray's length infinity means no end and is accepted, but in an origin, a direction, a centre
// or a segment end it makes the query refused, as the refusal test shows.
const float kInfinity = std::numeric_limits<float>::infinity();
const Vector3f kAlongX(1, 0, 0);

// Three unit boxes standing in a row along x at 0, 3 and 6 (their near faces at -0.5, 2.5 and 5.5),
// on groups 1, 2 and 3, two of them static and the middle one a body; a trigger box at 9.
class BulletKitQueryTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so a test may move, wake or re-flag these
    // actors without disturbing the next one.
    BulletKitQueryTest() : world(&CreateBulletSDK)
    {
        // The last argument is the group. Box i is in group i + 1, so the mask that picks it alone
        // is 1u << (i + 1).
        boxes[0] = world.AddStaticBox(Vector3f(0, 0, 0), kUnitHalf, 1);
        boxes[1] = world.AddBody(BoxShape(kUnitHalf, 2), Vector3f(3, 0, 0));
        // Without this the middle box would fall out of the row as soon as a test steps the world.
        boxes[1]->RaiseBodyFlag(kKitBodyDisableGravity);
        boxes[2] = world.AddStaticBox(Vector3f(6, 0, 0), kUnitHalf, 3);
        KitActorDesc desc;
        desc.globalPose.position = Vector3f(9, 0, 0);
        desc.shapes.push_back(BoxShape(kUnitHalf, 1));
        // The trigger shares group 1 with the first box, so a query that asks for group 1 and does
        // not return it has skipped it for its flag, not for its group.
        desc.shapes.back().shapeFlags = kKitTriggerEnable;
        trigger = world.scene->CreateActor(desc);
    }

    // Each actor of the row has a single shape, so the first one stands for the whole actor.
    KitShape* Shape(int i) const { return boxes[i]->GetShapes()[0]; }

    KitWorld world;
    KitActor* boxes[3];
    KitActor* trigger;
};
}

TEST_F(BulletKitQueryTest, TheClosestHitIsTheNearestShapeOfTheAskedGroups)
{
    // Off the axis but well inside the 0.5 half extents, so the ray meets the interior of each
    // near face. From x = -3 those faces are 2.5, 5.5 and 8.5 away.
    const Vector3f origin(-3, 0.2f, 0.1f);
    const uint32_t all = ~0u;
    const struct
    {
        const char* what;
        // The length of the direction must not scale the result: four times the unit vector still
        // has to give 2.5, not 0.625.
        Vector3f direction;
        // One bit for each group, bit g standing for group g; zero asks for nothing and has to
        // miss.
        uint32_t groups;
        float distance;
        // An index into the fixture's boxes, or -1 when the ray must miss.
        int expected;
        float expectedDistance;
    } cases[] = {
        {"every group, no end", kAlongX, all, kInfinity, 0, 2.5f},
        {"the largest float", kAlongX, all, std::numeric_limits<float>::max(), 0, 2.5f},
        {"an unnormalised direction", kAlongX * 4.0f, all, 100.0f, 0, 2.5f},
        {"just long enough", kAlongX, all, 2.51f, 0, 2.5f},
        {"too short", kAlongX, all, 2.49f, -1, 0},
        {"no distance", kAlongX, all, 0.0f, -1, 0},
        {"a negative distance", kAlongX, all, -5.0f, -1, 0},
        {"no group", kAlongX, 0u, kInfinity, -1, 0},
        {"group 2 only: the body", kAlongX, 1u << 2, kInfinity, 1, 5.5f},
        {"groups 2 and 3", kAlongX, (1u << 2) | (1u << 3), kInfinity, 1, 5.5f},
        {"group 3 only", kAlongX, 1u << 3, kInfinity, 2, 8.5f},
        {"group 1 only: the trigger is passed over", kAlongX, 1u << 1, kInfinity, 0, 2.5f},
        {"pointing away", -kAlongX, all, kInfinity, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitRaycastHit hit;
        // A marker no real hit could produce. When the ray misses it must still be there, which
        // shows that a miss leaves the caller's hit alone.
        hit.distance = -1.0f;
        const bool found = world.scene->RaycastClosestShape(origin, c.direction, c.groups, c.distance, hit);
        EXPECT_EQ(found, c.expected >= 0);
        // The yes-or-no query has to agree with the closest-hit query in each case, including the
        // ones that miss.
        EXPECT_EQ(world.scene->RaycastAnyShape(origin, c.direction, c.groups, c.distance), c.expected >= 0);
        if (c.expected < 0)
        {
            EXPECT_EQ(hit.distance, -1.0f);
            continue;
        }
        EXPECT_EQ(hit.shape, Shape(c.expected));
        EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-4f);
        // Built from the unit axis and not from c.direction, or the unnormalised case would expect
        // a point four times too far along.
        EXPECT_NEAR(Magnitude(hit.point - (origin + kAlongX * c.expectedDistance)), 0.0f, 1e-4f);
        EXPECT_NEAR(Magnitude(hit.normal - Vector3f(-1, 0, 0)), 0.0f, 1e-4f);
        EXPECT_EQ(hit.faceID, 0u);
        EXPECT_EQ(hit.u, 0.0f);
        EXPECT_EQ(hit.v, 0.0f);
    }
    // A zero or negative length and an empty mask are ordinary misses here, not errors; contrast
    // the NaN length in the refusal test, which is reported.
    EXPECT_TRUE(world.errors.reports.empty());
}

TEST_F(BulletKitQueryTest, AllHitsComeNearestFirstEachShapeOnceAndAMissLeavesNone)
{
    // A body of two boxes side by side along the ray: both are met, each once.
    KitBodyDesc body;
    body.mass = 1.0f;
    body.flags = kKitBodyDisableGravity;
    KitActorDesc desc;
    // The descriptor holds only the address of the body description, so that has to stay alive
    // until CreateActor has been called.
    desc.body = &body;
    desc.globalPose.position = Vector3f(12, 0, 0);
    desc.shapes.push_back(BoxShape(kUnitHalf));
    desc.shapes.push_back(BoxShape(kUnitHalf));
    // The two boxes span x from 11.5 to 12.5 and from 13 to 14. The gap between them gives each
    // its own entry face, and so its own distance.
    desc.shapes.back().localPose.position = Vector3f(1.5f, 0, 0);
    KitActor* pair = world.scene->CreateActor(desc);

    // Starts with more entries than the ray can meet. Ending with exactly five shows that the call
    // replaces the contents instead of adding to them.
    std::vector<KitRaycastHit> hits(7);
    world.scene->RaycastAllShapes(Vector3f(-3, 0.1f, 0.2f), kAlongX, ~0u, kInfinity, hits);
    ASSERT_EQ(hits.size(), 5u);
    const KitShape* expected[] = {Shape(0), Shape(1), Shape(2), pair->GetShapes()[0], pair->GetShapes()[1]};
    // Near face minus the origin's x of -3: 11.5 gives 14.5 and 13 gives 16. The trigger's face at
    // 8.5 would give 11.5, and its absence shows that this query skips triggers too.
    const float distances[] = {2.5f, 5.5f, 8.5f, 14.5f, 16.0f};
    for (size_t i = 0; i < hits.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].shape, expected[i]);
        EXPECT_NEAR(hits[i].distance, distances[i], 1e-4f);
    }

    // Only as far as the second box, and only its group.
    world.scene->RaycastAllShapes(Vector3f(-3, 0.1f, 0.2f), kAlongX, ~0u, 6.0f, hits);
    EXPECT_EQ(hits.size(), 2u);
    world.scene->RaycastAllShapes(Vector3f(-3, 0.1f, 0.2f), kAlongX, 1u << 3, kInfinity, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].shape, Shape(2));

    // The ray runs at y = 5, far above the row. The list still holds the hit of the call before,
    // so it must be emptied on a miss.
    world.scene->RaycastAllShapes(Vector3f(-3, 5, 0), kAlongX, ~0u, kInfinity, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(BulletKitQueryTest, QueriesSeeABodyWhereItWasLastPutOrStepped)
{
    boxes[1]->SetGlobalPosition(Vector3f(3, 10, 0));
    KitRaycastHit hit;
    // No step has run since the move. The box's top is now at 10.5, so a ray from y = 20 must
    // travel 9.5.
    ASSERT_TRUE(world.scene->RaycastClosestShape(Vector3f(3, 20, 0), Vector3f(0, -1, 0), ~0u, kInfinity, hit));
    EXPECT_EQ(hit.shape, Shape(1));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    boxes[1]->ClearBodyFlag(kKitBodyDisableGravity);
    boxes[1]->SetLinearVelocity(Vector3f(0, -10, 0));
    world.Step();
    ASSERT_TRUE(world.scene->RaycastClosestShape(Vector3f(3, 20, 0), Vector3f(0, -1, 0), ~0u, kInfinity, hit));
    // Velocity is updated before position: after 0.02 s the speed is 10.1962, so the box has
    // dropped about 0.2039 and the ray travels about 9.7039.
    EXPECT_NEAR(hit.distance, 9.5f + (10.0f + 9.81f * 0.02f) * 0.02f, 1e-3f);
}

namespace
{
struct EveryShape : KitShapeFilter
{
    // The capsule queries take a filter object instead of a group mask; this one lets everything
    // through, so the places tested must be clear of other shapes.
    bool Accepts(const KitShape&) const override { return true; }
};
}

// A kinematic body put somewhere new keeps its old box in the broadphase until something looks
// there: every kind of query sets it first, so that none finds the body where it stood, nor misses
// it where it was put, before the step.
TEST_F(BulletKitQueryTest, EveryQuerySeesAPutKinematicBodyWhereItWasPutBeforeTheStep)
{
    const uint32_t body = 1u << 2;
    const EveryShape every;
    const struct
    {
        const char* what;
        // Returns the shape met around the given point, or null. A common signature lets one loop
        // put all four kinds of query through the same moves.
        std::function<KitShape*(const KitScene&, const Vector3f&)> met;
    } queries[] = {
        {"a ray down through the place",
            [&](const KitScene& scene, const Vector3f& at) {
                KitRaycastHit hit;
                // The ray covers three units either side of the place: y from 13 to 7 at the new
                // one, from 3 to -3 at the old. The stretches do not overlap, so neither can find
                // the body at the other place.
                return scene.RaycastClosestShape(at + Vector3f(0, 3, 0), Vector3f(0, -1, 0), body, 6.0f, hit) ? hit.shape : nullptr;
            }},
        {"a sphere at the place",
            [&](const KitScene& scene, const Vector3f& at) {
                std::vector<KitShape*> shapes;
                scene.OverlapSphereShapes(at, 0.2f, body, shapes);
                return shapes.empty() ? nullptr : shapes[0];
            }},
        {"a capsule swept down through the place",
            [&](const KitScene& scene, const Vector3f& at) {
                KitSweepHit hit;
                // The sweep takes its whole displacement as one vector, six units down, not a unit
                // direction and a length. The neighbours end at x = 0.5 and begin at 5.5, so at x
                // = 3 only the body can be met.
                return scene.SweepCapsule(at + Vector3f(0, 3, 0), 0.2f, 0.2f, Vector3f(0, -6, 0), every, hit) ? hit.shape : nullptr;
            }},
        {"a capsule's contacts at the place",
            [&](const KitScene& scene, const Vector3f& at) {
                std::vector<KitOverlapContact> contacts;
                scene.CapsuleContacts(at, 0.2f, 0.2f, every, contacts);
                for (const KitOverlapContact& contact : contacts)
                {
                    if (contact.shape == Shape(1))
                        return contact.shape;
                }
                // A bare nullptr would give this return a different type from the one above, and
                // the lambda's return type could not be deduced.
                return static_cast<KitShape*>(nullptr);
            }},
    };
    boxes[1]->RaiseBodyFlag(kKitBodyKinematic);
    // The only step of the test. Whatever the queries see of the later moves, they see without the
    // help of another.
    world.Step();
    const Vector3f from(3, 0, 0), to(3, 10, 0);
    for (const auto& query : queries)
    {
        SCOPED_TRACE(query.what);
        boxes[1]->SetGlobalPosition(to);
        EXPECT_EQ(query.met(*world.scene, to), Shape(1));
        // The old place is asked second here and the new place second after the move back, so both
        // orders are tried. Each round ends with the body at its start, ready for the next query.
        EXPECT_EQ(query.met(*world.scene, from), nullptr);
        // Put back, and looked for where it was put first.
        boxes[1]->SetGlobalPosition(from);
        EXPECT_EQ(query.met(*world.scene, to), nullptr);
        EXPECT_EQ(query.met(*world.scene, from), Shape(1));
    }
}

TEST_F(BulletKitQueryTest, OverlapsNeedTheShapesOwnGeometryNotJustItsBounds)
{
    // A box turned 45 degrees about y: its bounds reach 0.707 out along x and z, its corners only
    // along the diagonals.
    KitActorDesc desc;
    // An eighth of a turn, placed at z = 20 to keep clear of the row. The corners now point along
    // x and z, 0.707 from the centre.
    desc.globalPose = KitPose(Vector3f(0, 0, 20), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.78539816f));
    desc.shapes.push_back(BoxShape(kUnitHalf, 4));
    KitActor* turned = world.scene->CreateActor(desc);
    const uint32_t all = ~0u;
    const struct
    {
        const char* what;
        // In the first case the centre lies within the bounds, yet the nearest face is about 0.35
        // away, more than the radius of 0.2. In the second the corner at 0.707 is only 0.093 from
        // 0.8, so the sphere reaches it.
        Vector3f center;
        // Zero is a valid radius and tests a point. Between the first two boxes both faces are 1.0
        // away, so 1.1 touches both and 0.9 neither.
        float radius;
        uint32_t groups;
        // Order counts, since whole vectors are compared. The widest sphere also covers the
        // trigger, which must not appear, while the turned box at z = 20 is out of its reach.
        std::vector<const KitShape*> expected;
    } cases[] = {
        {"inside the bounds' corner, outside the box", Vector3f(0.6f, 0, 20.6f), 0.2f, all, {}},
        {"touching the box's corner", Vector3f(0.8f, 0, 20), 0.2f, all, {turned->GetShapes()[0]}},
        {"a point inside the box", Vector3f(0, 0.4f, 20), 0.0f, all, {turned->GetShapes()[0]}},
        {"the box, not its group", Vector3f(0.8f, 0, 20), 0.2f, ~(1u << 4), {}},
        {"between the first two boxes", Vector3f(1.5f, 0, 0), 1.1f, all, {Shape(0), Shape(1)}},
        {"between them, not reaching", Vector3f(1.5f, 0, 0), 0.9f, all, {}},
        {"around the trigger alone", Vector3f(9, 0, 0), 0.3f, all, {}},
        {"around every box", Vector3f(3, 0, 0), 10.0f, all, {Shape(0), Shape(1), Shape(2)}},
    };
    // Shared by all cases and filled beforehand, so a call that failed to clear it would fail the
    // comparison.
    std::vector<KitShape*> shapes(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.scene->OverlapSphereShapes(c.center, c.radius, c.groups, shapes);
        EXPECT_EQ(std::vector<const KitShape*>(shapes.begin(), shapes.end()), c.expected);
        EXPECT_EQ(world.scene->CheckOverlapSphere(c.center, c.radius, c.groups), !c.expected.empty());
    }
}

TEST_F(BulletKitQueryTest, ACapsuleOverlapsAlongItsWholeSegment)
{
    const struct
    {
        const char* what;
        // The ends of the inner segment; the radius reaches beyond them. For the two capsules
        // above the row each end is about 0.707 from the nearest box edge, so a check of the ends
        // alone would miss the touch at radius 0.6.
        Vector3f start, end;
        // Compared with the gap from the segment to the nearest face: 0.5 above the row, 0.5 or
        // 0.4 beside the first box, 1.0 in the middle of the gap.
        float radius;
        bool expected;
    } cases[] = {
        {"above the row, along it", Vector3f(-1, 1, 0), Vector3f(7, 1, 0), 0.4f, false},
        {"above the row, low enough", Vector3f(-1, 1, 0), Vector3f(7, 1, 0), 0.6f, true},
        {"upright beside the first box", Vector3f(1.0f, -3, 0), Vector3f(1.0f, 3, 0), 0.45f, false},
        {"upright touching it", Vector3f(0.9f, -3, 0), Vector3f(0.9f, 3, 0), 0.45f, true},
        {"slanted through the gap", Vector3f(1.5f, -3, 0), Vector3f(1.5f, 3, 0.5f), 0.4f, false},
        {"both ends together: a sphere", Vector3f(1.5f, 0, 0), Vector3f(1.5f, 0, 0), 1.1f, true},
        {"upside down", Vector3f(0.9f, 3, 0), Vector3f(0.9f, -3, 0), 0.45f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(world.scene->CheckOverlapCapsule(c.start, c.end, c.radius, ~0u), c.expected);
    }
}

TEST_F(BulletKitQueryTest, QueriesTheKitCannotTakeAreRefusedAndHitNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KitRaycastHit hit;
    // One stale entry in each list, so that finding them empty proves a refused query still clears
    // its output.
    std::vector<KitRaycastHit> hits(1);
    std::vector<KitShape*> shapes(1);
    EXPECT_FALSE(world.scene->RaycastClosestShape(Vector3f(nan, 0, 0), kAlongX, ~0u, 10.0f, hit));
    EXPECT_FALSE(world.scene->RaycastClosestShape(Vector3f(-3, 0, 0), Vector3f(0, 0, 0), ~0u, 10.0f, hit));
    EXPECT_FALSE(world.scene->RaycastAnyShape(Vector3f(-3, 0, 0), Vector3f(kInfinity, 0, 0), ~0u, 10.0f));
    world.scene->RaycastAllShapes(Vector3f(-3, 0, 0), kAlongX, ~0u, nan, hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(world.scene->CheckOverlapSphere(Vector3f(0, 0, 0), nan, ~0u));
    // A negative radius is an error, unlike the zero radius accepted in the overlap test.
    EXPECT_FALSE(world.scene->CheckOverlapSphere(Vector3f(0, 0, 0), -1.0f, ~0u));
    EXPECT_FALSE(world.scene->CheckOverlapCapsule(Vector3f(0, 0, 0), Vector3f(0, kInfinity, 0), 1.0f, ~0u));
    world.scene->OverlapSphereShapes(Vector3f(0, kInfinity, 0), 1.0f, ~0u, shapes);
    EXPECT_TRUE(shapes.empty());
    EXPECT_FALSE(Shape(0)->Raycast(Vector3f(-3, 0, 0), Vector3f(nan, 0, 0), 10.0f, hit));
    // One report for each of the nine refused calls above, the shape's own ray cast included. A
    // query added here must raise this count.
    EXPECT_EQ(world.errors.reports.size(), 9u);
    for (const KitReport& report : world.errors.reports)
        EXPECT_EQ(report.code, kKitErrorInvalidParameter) << report.message;
}

TEST_F(BulletKitQueryTest, AShapeCastAloneIsHitWhateverItsGroupOrTriggerFlag)
{
    KitRaycastHit hit;
    // Straight through the first box to the middle one: the middle one alone answers.
    ASSERT_TRUE(Shape(1)->Raycast(Vector3f(-3, 0, 0), kAlongX, kInfinity, hit));
    EXPECT_EQ(hit.shape, Shape(1));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);
    // The face is 5.5 away, so a length of 5.4 must fall just short.
    EXPECT_FALSE(Shape(1)->Raycast(Vector3f(-3, 0, 0), kAlongX, 5.4f, hit));
    EXPECT_FALSE(Shape(1)->Raycast(Vector3f(-3, 0, 0), kAlongX, 0.0f, hit));
    EXPECT_FALSE(Shape(1)->Raycast(Vector3f(-3, 2, 0), kAlongX, kInfinity, hit));
    KitShape* triggerShape = trigger->GetShapes()[0];
    // Scene queries pass the trigger over, but asked directly it answers: from y = 5 down to its
    // top at 0.5 is 4.5.
    ASSERT_TRUE(triggerShape->Raycast(Vector3f(9, 5, 0), Vector3f(0, -1, 0), kInfinity, hit));
    EXPECT_EQ(hit.shape, triggerShape);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(Magnitude(hit.normal - Vector3f(0, 1, 0)), 0.0f, 1e-4f);
}

// Rays meet the top face of a box, whatever its size, where it is: within a millimetre of the
// distance and the point worked out by hand, on a static box, on a box that is one of two shapes of
// its actor, and through the shape's own ray cast.
TEST(BulletKitRayPrecision, RaysMeetABoxsFaceWithinAMillimetreWhateverItsSize)
{
    const float sizes[] = {1.0f, 10.0f, 100.0f, 400.0f, 1000.0f, 2000.0f, 5000.0f};
    for (float size : sizes)
    {
        // A new world for each size keeps boxes of one size out of the way of rays meant for
        // another.
        KitWorld world(&CreateBulletSDK);
        world.scene->SetGravity(Vector3f(0, 0, 0));
        const float half = size * 0.5f;
        // The top face at y = 0; the second actor's box is its second shape, beside a small one.
        KitActor* lone = world.AddStaticBox(Vector3f(0, -half, 0), Vector3f(half, half, half));
        KitActorDesc desc;
        // The first box ends at half a size and this one begins at two and a half, so neither
        // actor can catch the other's rays.
        desc.globalPose.position = Vector3f(3.0f * size, 0, 0);
        desc.shapes.push_back(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)));
        // The small box sits three sizes away in z, far outside the large face, so no ray aimed at
        // that face can hit it.
        desc.shapes.back().localPose.position = Vector3f(0, 1.0f, 3.0f * size);
        // Added last on purpose: the loop below takes the shape under test with back(), which also
        // fits the actor with a single shape.
        desc.shapes.push_back(BoxShape(Vector3f(half, half, half)));
        desc.shapes.back().localPose.position = Vector3f(0, -half, 0);
        KitActor* second = world.scene->CreateActor(desc);
        ASSERT_NE(second, nullptr);
        world.Step();
        for (KitActor* actor : {lone, second})
        {
            KitShape& box = *actor->GetShapes().back();
            // Above the middle of the box's top face, which lies at height 0.
            const Vector3f middle(actor->GetGlobalPosition().x, 0.0f, 0.0f);
            int rays = 0;
            for (float height : {0.5f, 3.0f, 17.0f})
            {
                for (float across : {-0.4f, -0.1f, 0.0f, 0.25f, 0.45f})
                {
                    for (float tilt : {0.0f, 0.3f, -0.7f})
                    {
                        SCOPED_TRACE(testing::Message() << "size " << size << ", height " << height << ", across " << across << ", tilt " << tilt);
                        const Vector3f origin = middle + Vector3f(across * size, height, -0.3f * across * size);
                        // Tilted no more than keeps the point within the face.
                        const float lean = tilt * std::min(1.0f, 0.04f * size / height);
                        const Vector3f direction = Normalize(Vector3f(lean, -1.0f, 0.5f * lean));
                        // The ray must descend by height, and each unit along it descends by
                        // -direction.y. With height 3 and a lean of 0.3 the slanted way is about
                        // 3.164.
                        const float expected = height / -direction.y;
                        KitRaycastHit hit;
                        ASSERT_TRUE(world.scene->RaycastClosestShape(origin, direction, ~0u, kInfinity, hit));
                        EXPECT_EQ(hit.shape, &box);
                        EXPECT_NEAR(hit.distance, expected, 0.001f);
                        EXPECT_NEAR(hit.point.y, 0.0f, 0.001f);
                        EXPECT_NEAR(Magnitude(hit.point - (origin + direction * expected)), 0.0f, 0.001f);
                        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
                        // The ray ends one millimetre past the face, so a hit placed further off
                        // than that would be missed.
                        EXPECT_TRUE(world.scene->RaycastAnyShape(origin, direction, ~0u, expected + 0.001f));
                        KitRaycastHit own;
                        ASSERT_TRUE(box.Raycast(origin, direction, kInfinity, own));
                        EXPECT_NEAR(own.distance, expected, 0.001f);
                        ++rays;
                    }
                }
            }
            // Three heights, five places and three tilts; changing any of those lists means
            // changing this number.
            EXPECT_EQ(rays, 45);
        }
    }
}

// A ray that starts just above a face, as a wheel's or a particle's does once it rests on it,
// meets the face there.
TEST(BulletKitRayPrecision, ARayStartingJustAboveAFaceMeetsIt)
{
    for (float size : {1.0f, 1000.0f})
    {
        KitWorld world(&CreateBulletSDK);
        const float half = size * 0.5f;
        world.AddStaticBox(Vector3f(0, -half, 0), Vector3f(half, half, half));
        for (float above : {0.0001f, 0.001f, 0.005f, 0.01f})
        {
            for (float tilt : {0.0f, 0.5f})
            {
                SCOPED_TRACE(testing::Message() << "size " << size << ", " << above << " above, tilt " << tilt);
                // For the unit box this is x = 0.1 and z = 0.2, inside the half extent of 0.5, and
                // the tilt moves the ray by at most 0.005 before it lands.
                const Vector3f origin(0.1f * size, above, 0.2f);
                const Vector3f direction = Normalize(Vector3f(tilt, -1.0f, 0.0f));
                KitRaycastHit hit;
                // Long enough for each case: the highest start, 0.01, with the larger tilt needs
                // only about 0.0112.
                ASSERT_TRUE(world.scene->RaycastClosestShape(origin, direction, ~0u, 0.1f, hit));
                EXPECT_NEAR(hit.distance, above / -direction.y, 0.0001f);
                EXPECT_NEAR(hit.point.y, 0.0f, 0.0001f);
                EXPECT_TRUE(world.scene->RaycastAnyShape(origin, direction, ~0u, 0.1f));
            }
        }
    }
}
