// The kit's capsule controllers on the Bullet back end: what a move reports and when, pushes,
// controllers meeting each other, the switch for collisions, and the manager's bookkeeping.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/KitController.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"
#include "Tests/Support/RecordingPhysicsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace
{
// Matches reports by the actor that owns the hit shape, which means reading through the shape
// pointer. Every recorded shape must therefore still exist; after a release, compare shape
// addresses instead.
size_t HitsOn(const std::vector<KitControllerShapeHit>& hits, const KitActor* actor)
{
    size_t count = 0;
    for (const KitControllerShapeHit& hit : hits)
        count += &hit.shape->GetActor() == actor ? 1 : 0;
    return count;
}

// Keeps every report; answers as told.
class HitRecorder : public KitControllerHitReport
{
public:
    // The report is stored before the hook runs, so a hook that releases the shape or calls back
    // into the controller cannot lose it. The answer is read last, so a hook may still change it.
    int onShapeHit(const KitControllerShapeHit& hit) override
    {
        shapes.push_back(hit);
        // Calling an empty std::function throws, and a test that sets no hook leaves it empty.
        if (whileReporting)
            whileReporting(hit);
        return answer;
    }
    int onControllerHit(const KitControllersHit& hit) override
    {
        controllers.push_back(hit);
        // Meeting another controller is answered with a push whatever `answer` holds; that field
        // steers shape hits alone.
        return kKitActionPush;
    }

    std::vector<KitControllerShapeHit> shapes;
    std::vector<KitControllersHit> controllers;
    int answer = kKitActionNone;
    std::function<void(const KitControllerShapeHit&)> whileReporting;
};

// Each test makes controllers through the manager, moves them with Move and reads what the shared
// recorder kept. Reports pile up across moves and controllers, so a test clears the recorder
// before the move it wants to count. The floor's top lies at y = 0 and the wall's near face at x =
// 3 - 0.5 = 2.5, from which the expected stopping places follow.
class KitControllerTest : public testing::Test
{
protected:
    KitControllerTest() : world(&CreateBulletSDK)
    {
        floor = world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(20, 0.5f, 20));
        wall = world.AddStaticBox(Vector3f(3, 1.5f, 0), Vector3f(0.5f, 1.5f, 5));
    }

    // A controller of radius 0.3 and cylinder 1.4 (2 tall), skin 0.05, standing at x, z.
    KitController* Make(float x, float z = 0.0f)
    {
        KitCapsuleControllerDesc desc;
        // Half of the total height, (1.4 + 2 x 0.3) / 2 = 1, plus the skin and a millimetre of
        // air, so a controller starts just clear of the floor.
        desc.position = Vector3f(x, 1.0f + 0.05f + 0.001f, z);
        desc.radius = 0.3f;
        desc.height = 1.4f;
        desc.skinWidth = 0.05f;
        desc.stepOffset = 0.3f;
        // The limit is a cosine: 0.7071 stands for 45 degrees.
        desc.slopeLimit = 0.7071f;
        desc.callback = &hits;
        return manager.CreateController(*world.scene, desc);
    }

    // Reports the scene as changed before every move, so bodies a test has added or altered since
    // the last one are taken into account. The elapsed time matters to pushes, which divide the
    // motion by it.
    static uint32_t Move(KitController& controller, const Vector3f& displacement, float elapsed = 0.1f)
    {
        uint32_t flags = 0;
        controller.ReportSceneChanged();
        controller.Move(displacement, ~0u, 0.0f, flags, 1.0f, elapsed);
        return flags;
    }

    // Members are destroyed in reverse order, so the manager goes while the world and its scene
    // still stand.
    KitWorld world;
    KitControllerManager manager;
    HitRecorder hits;
    KitActor* floor;
    KitActor* wall;
};
}

TEST_F(KitControllerTest, AMoveReportsEachShapeItTouchesOnceWhileItRuns)
{
    KitController* controller = Make(0.0f);
    ASSERT_NE(controller, nullptr);
    // The capsule stands for the controller as a kinematic body without user data.
    EXPECT_TRUE(controller->GetActor()->IsKinematic());
    EXPECT_EQ(controller->GetActor()->GetUserData(), nullptr);

    Vector3f heardAt;
    // Each report overwrites the last, so the value checked below was heard at the floor, the
    // final hit.
    hits.whileReporting = [&](const KitControllerShapeHit&) { heardAt = controller->GetDebugPosition(); };
    // The whole displacement is about 5.004 long, yet the wall's report is expected to give 5
    // along x: it describes the sideways part of the motion, apart from the drop of 0.2.
    const uint32_t flags = Move(*controller, Vector3f(5, -0.2f, 0));
    EXPECT_EQ(flags, uint32_t(kKitCollisionSides | kKitCollisionDown));
    ASSERT_EQ(hits.shapes.size(), 2u) << "the wall, then the floor; each once although touched again and again";
    EXPECT_EQ(hits.shapes[0].shape, wall->GetShapes()[0]);
    EXPECT_EQ(hits.shapes[1].shape, floor->GetShapes()[0]);
    for (const KitControllerShapeHit& hit : hits.shapes)
        EXPECT_EQ(hit.controller, controller);
    // The wall's face, met along the motion, during the move: the position had not moved on yet.
    EXPECT_NEAR(hits.shapes[0].worldNormal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hits.shapes[0].worldPos.x, 2.5f, 0.01f);
    EXPECT_NEAR(hits.shapes[0].dir.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hits.shapes[0].length, 5.0f, 1e-4f);
    EXPECT_NEAR(hits.shapes[1].worldNormal.y, 1.0f, 1e-3f);
    EXPECT_EQ(heardAt, Vector3f(0.0f, 1.051f, 0.0f));
    // Stopped a skin's width short of the wall.
    EXPECT_NEAR(controller->GetDebugPosition().x, 2.5f - 0.35f, 0.003f);
    EXPECT_EQ(controller->GetFilteredPosition(), controller->GetDebugPosition());

    // A new move reports again; walking on, the grounded controller follows the floor.
    hits.shapes.clear();
    EXPECT_EQ(Move(*controller, Vector3f(1, 0, 0)), uint32_t(kKitCollisionSides | kKitCollisionDown));
    EXPECT_EQ(hits.shapes.size(), 2u);
}

TEST_F(KitControllerTest, APushShovesAMovingBodyByItsMassTimesTheMotionOverTheTime)
{
    KitActor* box = world.AddBody(KitShapeDesc::Box(Vector3f(0.5f, 0.5f, 0.5f)), Vector3f(1.5f, 0.5f, 0), 4.0f);
    KitController* controller = Make(0.0f);
    ASSERT_NE(controller, nullptr);
    // Settles the controller onto the floor first; the floor's report is then cleared away.
    Move(*controller, Vector3f(0, -0.1f, 0));
    hits.shapes.clear();
    hits.answer = kKitActionNone;
    // The box's near face is at x = 1, so a move of 1 from x = 0 is enough to meet it.
    Move(*controller, Vector3f(1, 0, 0), 0.5f);
    ASSERT_EQ(HitsOn(hits.shapes, box), 1u);
    EXPECT_EQ(box->GetLinearVelocity(), Vector3f(0, 0, 0)) << "left alone without a push";

    hits.shapes.clear();
    hits.answer = kKitActionPush;
    // One unit in 0.5 seconds is a speed of 2: the impulse is 4 x 2 = 8, which gives a body of 4 a
    // velocity of 2. It is read with no world step in between, so the push acts at once.
    Move(*controller, Vector3f(1, 0, 0), 0.5f);
    ASSERT_EQ(HitsOn(hits.shapes, box), 1u);
    // An impulse of 4 x 1 / 0.5 on a body of 4: 0.5 units a second along the motion.
    EXPECT_NEAR(box->GetLinearVelocity().x, 1.0f / 0.5f, 1e-4f);
    EXPECT_NEAR(box->GetLinearVelocity().y, 0.0f, 1e-5f);

    // A body the report releases is pushed by nobody.
    hits.shapes.clear();
    KitActor* other = world.AddBody(KitShapeDesc::Box(Vector3f(0.5f, 0.5f, 0.5f)), Vector3f(-1.5f, 0.5f, 0), 1.0f);
    ASSERT_NE(other, nullptr);
    hits.whileReporting = [&](const KitControllerShapeHit& hit) {
        // Only this body is released; the hook also hears of the floor, which must stay. The
        // answer is still a push, so the move has to cope with a body that is gone by the time it
        // gets the answer.
        if (&hit.shape->GetActor() == other)
            world.scene->ReleaseActor(*other);
    };
    const int actors = world.scene->GetNbActors();
    // Taken before the move, since `other` dangles after it. From then on the address is only
    // compared, never followed.
    const KitShape* otherShape = other->GetShapes()[0];
    Move(*controller, Vector3f(-4, 0, 0), 0.5f);
    EXPECT_EQ(std::count_if(hits.shapes.begin(), hits.shapes.end(), [&](const KitControllerShapeHit& hit) { return hit.shape == otherShape; }), 1);
    EXPECT_EQ(world.scene->GetNbActors(), actors - 1);
}

TEST_F(KitControllerTest, ControllersStopEachOtherAndTellOnlyTheirControllerReports)
{
    KitController* first = Make(0.0f);
    KitController* second = Make(1.5f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Move(*first, Vector3f(0, -0.1f, 0));
    hits.shapes.clear();
    // The centres start 1.5 apart and end 0.65 apart, two radii and one skin of 0.05, so about
    // 0.85 of the unit asked for is travelled.
    Move(*first, Vector3f(1, 0, 0));
    ASSERT_EQ(hits.controllers.size(), 1u);
    EXPECT_EQ(hits.controllers[0].controller, first);
    EXPECT_EQ(hits.controllers[0].other, second);
    EXPECT_EQ(HitsOn(hits.shapes, second->GetActor()), 0u) << "the other capsule is no shape hit";
    // Both capsules and both skins apart.
    EXPECT_NEAR(second->GetDebugPosition().x - first->GetDebugPosition().x, 0.3f + 0.05f + 0.3f, 0.01f);

    // Without collisions the other is passed through; one's own switch does not let it through walls.
    second->SetCollision(false);
    EXPECT_TRUE(second->GetActor()->ReadActorFlag(kKitActorDisableCollision));
    // From about 0.85 the way past the other at 1.5 is open, up to the wall, which holds the
    // centre near 2.15.
    Move(*first, Vector3f(2, 0, 0));
    EXPECT_GT(first->GetDebugPosition().x, second->GetDebugPosition().x);
    first->SetCollision(false);
    // Unhindered, this would end beyond x = 4; staying below 2.5 shows that the wall still stops a
    // controller whose own collisions are off.
    Move(*first, Vector3f(2, 0, 0));
    EXPECT_LT(first->GetDebugPosition().x, 2.5f);
}

TEST_F(KitControllerTest, TheManagerKeepsActorsWhereTheirControllersAreForTheNextStep)
{
    KitController* controller = Make(0.0f);
    ASSERT_NE(controller, nullptr);
    const Vector3f start = controller->GetActor()->GetGlobalPosition();
    Move(*controller, Vector3f(1, 0, 0));
    EXPECT_EQ(controller->GetActor()->GetGlobalPosition(), start) << "the actor waits for the update";
    // The update hands the new position to the actor, and the actor is compared once a step has
    // run.
    manager.UpdateControllers();
    world.Step(1, 0.02f);
    EXPECT_NEAR(controller->GetActor()->GetGlobalPosition().x, controller->GetFilteredPosition().x, 1e-5f);

    // A teleport puts capsule and actor there at once; one that is not finite is refused.
    ASSERT_TRUE(controller->SetPosition(Vector3f(-5, 2, 1)));
    EXPECT_EQ(controller->GetActor()->GetGlobalPosition(), Vector3f(-5, 2, 1));
    EXPECT_FALSE(controller->SetPosition(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0)));
    EXPECT_EQ(controller->GetDebugPosition(), Vector3f(-5, 2, 1));

    // Sizes reach the capsule shape; values the kit cannot take leave them.
    controller->SetRadius(0.4f);
    controller->SetHeight(1.0f);
    // The refused height must leave the 1.0 set just before it.
    controller->SetHeight(-1.0f);
    EXPECT_FLOAT_EQ(controller->GetActor()->GetShapes()[0]->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(controller->GetActor()->GetShapes()[0]->GetHeight(), 1.0f);
    EXPECT_TRUE(world.errors.Contains("KitController::SetHeight"));

    // A move asked for from within a move is refused; a controller moving is not released.
    hits.whileReporting = [&](const KitControllerShapeHit&) {
        // Starts at a value other than zero to show that a refused move clears the flags instead
        // of leaving them alone.
        uint32_t inner = 7;
        EXPECT_EQ(controller->Move(Vector3f(1, 0, 0), ~0u, 0.0f, inner), 0u);
        EXPECT_EQ(inner, 0u);
        manager.ReleaseController(*controller);
    };
    // The drop must reach the floor, as the hook runs on a hit alone. The capsule's lower end is
    // at 2 - (0.5 + 0.4) = 1.1, well within 5.
    Move(*controller, Vector3f(0, -5, 0));
    EXPECT_TRUE(world.errors.Contains("the controller is moving already"));
    EXPECT_TRUE(world.errors.Contains("KitControllerManager::ReleaseController"));
    EXPECT_EQ(manager.GetNbControllers(), 1);
    // Counted again before the release that succeeds, which must take the controller's actor out
    // of the scene with it.
    const int actors = world.scene->GetNbActors();
    manager.ReleaseController(*controller);
    EXPECT_EQ(manager.GetNbControllers(), 0);
    EXPECT_EQ(world.scene->GetNbActors(), actors - 1);
}

TEST(KitControllerDescriptor, TheKitRefusesControllersItCannotSweep)
{
    // Each case spoils a single field of a descriptor that is otherwise valid.
    const struct
    {
        const char* name;
        std::function<void(KitCapsuleControllerDesc&)> change;
    } cases[] = {
        {"no radius", [](KitCapsuleControllerDesc& d) { d.radius = 0.0f; }},
        {"a height that is not a number", [](KitCapsuleControllerDesc& d) { d.height = std::numeric_limits<float>::quiet_NaN(); }},
        {"a position that is not finite", [](KitCapsuleControllerDesc& d) { d.position.x = std::numeric_limits<float>::infinity(); }},
        {"a slope limit past a cosine", [](KitCapsuleControllerDesc& d) { d.slopeLimit = 1.5f; }},
        {"a negative skin", [](KitCapsuleControllerDesc& d) { d.skinWidth = -0.1f; }},
        {"a negative step", [](KitCapsuleControllerDesc& d) { d.stepOffset = -0.1f; }},
    };
    KitWorld world(&RecordingKit::Create);
    KitControllerManager manager;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so that one spoilt field does not carry over into the next.
        KitCapsuleControllerDesc desc;
        desc.radius = 0.3f;
        desc.height = 1.4f;
        // Proves the descriptor good before the change, so the refusal can only come from the
        // changed field.
        ASSERT_TRUE(desc.IsValid());
        c.change(desc);
        EXPECT_EQ(manager.CreateController(*world.scene, desc), nullptr);
    }
    // This world has no floor or wall, so zero means that no refused controller left an actor
    // behind.
    EXPECT_EQ(world.scene->GetNbActors(), 0);
    EXPECT_TRUE(world.errors.Contains("KitControllerManager::CreateController"));
}
