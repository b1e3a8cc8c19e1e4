// What the Bullet back end reports after a step besides touches between bodies: trigger
// overlaps, joints that break under their limits, and touches that begin and end within the
// sub-steps of one step.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace
{
const Vector3f kUnitHalf(0.5f, 0.5f, 0.5f);
const float kLargestFloat = std::numeric_limits<float>::max();

struct TriggerLog : KitTriggerReport
{
    struct Entry
    {
        KitShape* trigger;
        KitShape* other;
        uint32_t status;
    };
    void OnTrigger(KitShape& trigger, KitShape& other, uint32_t status) override { entries.push_back({&trigger, &other, status}); }
    // The statuses the other shape caused, as letters: E entered, S stayed, L left.
    std::string Of(const KitShape* other) const
    {
        std::string text;
        for (const Entry& e : entries)
            if (e.other == other)
                text += e.status == kKitTriggerOnEnter ? 'E' : (e.status == kKitTriggerOnLeave ? 'L' : 'S');
        return text;
    }
    std::vector<Entry> entries;
};

struct BreakLog : KitUserNotify
{
    explicit BreakLog(bool release) : release(release) {}
    bool OnJointBreak(float force, KitJoint& joint) override
    {
        entries.push_back({force, &joint, joint.GetState()});
        return release;
    }
    struct Entry
    {
        float force;
        KitJoint* joint;
        KitJointState state;
    };
    bool release;
    std::vector<Entry> entries;
};

struct ContactLog : KitContactReport
{
    void OnContactNotify(const KitContactPair& pair, uint32_t events) override { entries.push_back({pair.actors[1], events, pair.points.size()}); }
    struct Entry
    {
        KitActor* second;
        uint32_t events;
        size_t points;
    };
    std::vector<Entry> entries;
};

class BulletKitReportTest : public testing::Test
{
protected:
    BulletKitReportTest() : world(&CreateBulletSDK) { world.scene->SetUserTriggerReport(&triggers); }
    ~BulletKitReportTest() override
    {
        world.scene->SetUserTriggerReport(nullptr);
        world.scene->SetUserNotify(nullptr);
        world.scene->SetUserContactReport(nullptr);
    }

    // A trigger box standing still, or on a body when `body` is given.
    KitShape* TriggerBox(const Vector3f& centre, const Vector3f& halfExtents, KitActor* body = nullptr)
    {
        KitShapeDesc shape = BoxShape(halfExtents);
        shape.shapeFlags = kKitTriggerEnable;
        if (body != nullptr)
        {
            shape.localPose.position = centre;
            return body->CreateShape(shape);
        }
        KitActorDesc desc;
        desc.globalPose.position = centre;
        desc.shapes.push_back(shape);
        return world.scene->CreateActor(desc)->GetShapes()[0];
    }

    KitActor* Sphere(const Vector3f& position, float radius = 0.25f)
    {
        return world.AddBody(KitShapeDesc::Sphere(radius), position);
    }

    // A unit box hanging from the world by a locked joint at its top, with the limits.
    KitJoint* HangingBox(KitActor*& box, float maxForce, float maxTorque, const Vector3f& anchor = Vector3f(0, 0.5f, 0))
    {
        box = world.AddBody(BoxShape(kUnitHalf), Vector3f(20, 5, 0));
        KitD6JointDesc weld;
        weld.xMotion = weld.yMotion = weld.zMotion = kKitD6MotionLocked;
        weld.swing1Motion = weld.swing2Motion = weld.twistMotion = kKitD6MotionLocked;
        weld.actors[0] = box;
        weld.localAnchor[0] = anchor;
        weld.localAnchor[1] = Vector3f(20, 5, 0) + anchor;
        weld.maxForce = maxForce;
        weld.maxTorque = maxTorque;
        return world.scene->CreateJoint(weld);
    }

    KitWorld world;
    TriggerLog triggers;
};
}

TEST_F(BulletKitReportTest, ABodyPassingThroughATriggerEntersStaysAndLeavesWithoutBeingStopped)
{
    // A tall trigger over empty space; the ball falls 1.5 units through it under gravity.
    KitShape* trigger = TriggerBox(Vector3f(0, 5, 0), Vector3f(1, 1, 1));
    KitActor* ball = Sphere(Vector3f(0, 7.5f, 0));
    ball->SetLinearVelocity(Vector3f(0, -5, 0));
    world.Step(60);
    const std::string statuses = triggers.Of(ball->GetShapes()[0]);
    ASSERT_GE(statuses.size(), 3u) << statuses;
    EXPECT_EQ(statuses.front(), 'E');
    EXPECT_EQ(statuses.back(), 'L');
    EXPECT_EQ(statuses.substr(1, statuses.size() - 2), std::string(statuses.size() - 2, 'S'));
    for (const TriggerLog::Entry& e : triggers.entries)
        EXPECT_EQ(e.trigger, trigger);
    // Through it, unchecked: 60 semi-implicit steps of a free fall from 7.5 at 5 units a second.
    const float dt = 0.02f;
    EXPECT_NEAR(ball->GetGlobalPosition().y, 7.5f - 5.0f * 60 * dt - 9.81f * dt * dt * (60 * 61 / 2), 1e-3f);
    EXPECT_EQ(world.scene->GetNbStaticShapes(), 1);
}

TEST_F(BulletKitReportTest, EnterAndLeaveArriveTheStepAfterTheShapesStartAndStopOverlappingAtAnySpeed)
{
    // A ball of radius 0.25 crosses a trigger 2 units wide on a straight line, without gravity:
    // it overlaps while its centre is within 1.25 of the trigger's. Each step's report tells the
    // overlap at the end of the step before.
    const struct
    {
        float speed;
        int firstInside, firstOutside;
    } cases[] = {
        // From x = -3.013: the 45th step of 0.04 ends at -1.213, the 107th at 1.267.
        {2.0f, 45, 107},
        // Steps of 0.2: the 9th ends at -1.213, the 22nd at 1.387.
        {10.0f, 9, 22},
    };
    const float dt = 0.02f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        KitShape* trigger = TriggerBox(Vector3f(0, 5, 0), Vector3f(1, 1, 1));
        KitBodyDesc body;
        body.mass = 1.0f;
        body.flags = kKitBodyDisableGravity;
        KitActorDesc desc;
        desc.body = &body;
        desc.globalPose.position = Vector3f(-3.013f, 5, 0);
        desc.shapes.push_back(KitShapeDesc::Sphere(0.25f));
        KitActor* ball = world.scene->CreateActor(desc);
        ball->SetLinearVelocity(Vector3f(c.speed, 0, 0));
        triggers.entries.clear();
        std::string byStep;
        for (int step = 1; step <= c.firstOutside + 3; ++step)
        {
            world.Step(1, dt);
            const std::string heard = triggers.Of(ball->GetShapes()[0]);
            byStep += heard.empty() ? "." : heard;
            triggers.entries.clear();
        }
        const std::string expected = std::string(size_t(c.firstInside), '.') + "E"
            + std::string(size_t(c.firstOutside - c.firstInside - 1), 'S') + "L" + "..";
        EXPECT_EQ(byStep, expected);
        world.scene->ReleaseActor(*ball);
        world.scene->ReleaseActor(trigger->GetActor());
    }
}

TEST_F(BulletKitReportTest, TriggersReportMovingSolidShapesOnlyUnderTheCollisionRules)
{
    TriggerBox(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // Inside from the start: a static box, another trigger, a kinematic body, a sleeping body,
    // a body whose collisions are off, one of a group that does not collide with group 0, and a
    // plain body. Only the kinematic, sleeping and plain ones are reported.
    KitActor* staticBox = world.AddStaticBox(Vector3f(1, 0, 0), Vector3f(0.2f, 0.2f, 0.2f));
    KitShape* otherTrigger = TriggerBox(Vector3f(-1, 0, 0), Vector3f(0.2f, 0.2f, 0.2f));
    KitActor* kinematic = Sphere(Vector3f(0, 1, 0));
    kinematic->RaiseBodyFlag(kKitBodyKinematic);
    KitActor* sleeping = Sphere(Vector3f(0, -1, 0));
    sleeping->RaiseBodyFlag(kKitBodyDisableGravity);
    sleeping->PutToSleep();
    KitActor* deaf = Sphere(Vector3f(0, 0, 1));
    deaf->RaiseBodyFlag(kKitBodyDisableGravity);
    deaf->RaiseActorFlag(kKitActorDisableCollision);
    KitActor* apart = world.AddBody(KitShapeDesc::Sphere(0.25f), Vector3f(0, 0, -1));
    apart->RaiseBodyFlag(kKitBodyDisableGravity);
    apart->GetShapes()[0]->SetGroup(5);
    world.scene->SetGroupCollisionFlag(0, 5, false);
    KitActor* plain = Sphere(Vector3f(0.5f, 0.5f, 0.5f));
    plain->RaiseBodyFlag(kKitBodyDisableGravity);
    world.Step(3);
    EXPECT_EQ(triggers.Of(staticBox->GetShapes()[0]), "");
    EXPECT_EQ(triggers.Of(otherTrigger), "");
    EXPECT_EQ(triggers.Of(kinematic->GetShapes()[0]), "ESS");
    EXPECT_EQ(triggers.Of(sleeping->GetShapes()[0]), "ESS");
    EXPECT_TRUE(sleeping->IsSleeping());
    EXPECT_EQ(triggers.Of(deaf->GetShapes()[0]), "");
    EXPECT_EQ(triggers.Of(apart->GetShapes()[0]), "");
    EXPECT_EQ(triggers.Of(plain->GetShapes()[0]), "ESS");
    // In creation order within each step.
    ASSERT_EQ(triggers.entries.size(), 9u);
    EXPECT_EQ(triggers.entries[0].other, kinematic->GetShapes()[0]);
    EXPECT_EQ(triggers.entries[1].other, sleeping->GetShapes()[0]);
    EXPECT_EQ(triggers.entries[2].other, plain->GetShapes()[0]);

    // The kinematic body taken out: it leaves. The plain one released inside: no report at all.
    triggers.entries.clear();
    kinematic->SetGlobalPosition(Vector3f(0, 10, 0));
    world.scene->ReleaseActor(*plain);
    world.Step();
    EXPECT_EQ(triggers.Of(kinematic->GetShapes()[0]), "L");
    EXPECT_EQ(triggers.entries.size(), 2u);
}

TEST_F(BulletKitReportTest, ATriggerOnABodyFollowsItAndNamesTheTouchingShapeOfACompound)
{
    // A kinematic carrier with a trigger beside it, moved onto a body of two shapes: only the
    // second shape of the body lies where the trigger comes to stand.
    KitActor* carrier = world.AddBody(BoxShape(Vector3f(0.1f, 0.1f, 0.1f)), Vector3f(0, 10, 0));
    carrier->RaiseBodyFlag(kKitBodyKinematic);
    KitShape* trigger = TriggerBox(Vector3f(2, 0, 0), Vector3f(0.3f, 0.3f, 0.3f), carrier);

    KitBodyDesc body;
    body.mass = 1.0f;
    body.flags = kKitBodyDisableGravity;
    KitActorDesc desc;
    desc.body = &body;
    desc.globalPose.position = Vector3f(-5, 0, 0);
    desc.shapes.push_back(BoxShape(Vector3f(0.2f, 0.2f, 0.2f)));
    desc.shapes.push_back(BoxShape(Vector3f(0.2f, 0.2f, 0.2f)));
    desc.shapes.back().localPose.position = Vector3f(7, 0, 0);
    KitActor* pair = world.scene->CreateActor(desc);

    world.Step();
    EXPECT_TRUE(triggers.entries.empty());
    carrier->MoveGlobalPosition(Vector3f(0, 0, 0));
    world.Step(2);
    EXPECT_EQ(triggers.Of(pair->GetShapes()[0]), "");
    EXPECT_EQ(triggers.Of(pair->GetShapes()[1]), "ES");
    for (const TriggerLog::Entry& e : triggers.entries)
        EXPECT_EQ(e.trigger, trigger);
}

TEST_F(BulletKitReportTest, AShapeTurnedIntoATriggerStopsHoldingAndStartsReporting)
{
    KitActor* shelf = world.AddStaticBox(Vector3f(0, 0, 0), Vector3f(2, 0.1f, 2));
    KitActor* ball = Sphere(Vector3f(0, 1, 0));
    world.Step(50);
    EXPECT_NEAR(ball->GetGlobalPosition().y, 0.35f - KitWorld::kSkinWidth, 0.01f);
    EXPECT_TRUE(triggers.entries.empty());

    ball->WakeUp();
    shelf->GetShapes()[0]->SetFlag(kKitTriggerEnable, true);
    world.Step(5);
    EXPECT_LT(ball->GetGlobalPosition().y, 0.3f);
    EXPECT_EQ(triggers.Of(ball->GetShapes()[0]).substr(0, 1), "E");
    // And back: a solid shelf again, which reports nothing.
    triggers.entries.clear();
    shelf->GetShapes()[0]->SetFlag(kKitTriggerEnable, false);
    world.Step();
    EXPECT_TRUE(triggers.entries.empty());
}

TEST_F(BulletKitReportTest, AJointBreaksWhenItMustHoldMoreForceOrTorqueThanItsLimits)
{
    BreakLog breaks(true);
    world.scene->SetUserNotify(&breaks);
    const float weight = 9.81f;
    const struct
    {
        const char* what;
        float maxForce, maxTorque;
        Vector3f anchor;
        bool breaks;
    } cases[] = {
        {"the weight within the force limit", 1.2f * weight, kLargestFloat, Vector3f(0, 0.5f, 0), false},
        {"the weight beyond it", 0.8f * weight, kLargestFloat, Vector3f(0, 0.5f, 0), true},
        {"unbreakable", kLargestFloat, kLargestFloat, Vector3f(0, 0.5f, 0), false},
        // Held one unit off its centre of mass, the box's weight turns about the anchor.
        {"the turn within the torque limit", kLargestFloat, 1.2f * weight, Vector3f(1, 0, 0), false},
        {"the turn beyond it", kLargestFloat, 0.8f * weight, Vector3f(1, 0, 0), true},
        {"no turn about an anchor above the centre", kLargestFloat, 0.1f * weight, Vector3f(0, 0.5f, 0), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        breaks.entries.clear();
        KitActor* box = nullptr;
        KitJoint* joint = HangingBox(box, c.maxForce, c.maxTorque, c.anchor);
        ASSERT_NE(joint, nullptr);
        const int jointsBefore = world.scene->GetNbJoints();
        world.Step(10);
        if (!c.breaks)
        {
            EXPECT_TRUE(breaks.entries.empty());
            EXPECT_NEAR(box->GetGlobalPosition().y, 5.0f, 0.03f);
            world.scene->ReleaseJoint(*joint);
        }
        else
        {
            ASSERT_EQ(breaks.entries.size(), 1u);
            EXPECT_EQ(breaks.entries[0].joint, joint);
            EXPECT_EQ(breaks.entries[0].state, kKitJointBroken);
            // What broke it: more than the limit, about the weight or its turn.
            EXPECT_GT(breaks.entries[0].force, std::min(c.maxForce, c.maxTorque));
            EXPECT_LT(breaks.entries[0].force, 1.25f * weight);
            // Released by the kit, as the notify asked; the box falls free.
            EXPECT_EQ(world.scene->GetNbJoints(), jointsBefore - 1);
            EXPECT_LT(box->GetGlobalPosition().y, 4.9f);
        }
        world.scene->ReleaseActor(*box);
    }
    EXPECT_TRUE(world.errors.reports.empty());
}

TEST_F(BulletKitReportTest, ABrokenJointTheNotifyKeepsStaysBrokenAndRefusesChanges)
{
    BreakLog breaks(false);
    world.scene->SetUserNotify(&breaks);
    KitActor* box = nullptr;
    KitJoint* joint = HangingBox(box, 1.0f, kLargestFloat);
    world.Step(2);
    ASSERT_EQ(breaks.entries.size(), 1u);
    EXPECT_EQ(world.scene->GetNbJoints(), 1);
    EXPECT_EQ(joint->GetState(), kKitJointBroken);
    KitD6JointDesc desc;
    EXPECT_TRUE(joint->SaveToDesc(desc));
    EXPECT_FALSE(joint->LoadFromDesc(desc));
    // A broken joint breaks once.
    world.Step(5);
    EXPECT_EQ(breaks.entries.size(), 1u);
    world.scene->ReleaseJoint(*joint);
    EXPECT_EQ(world.scene->GetNbJoints(), 0);
}

TEST_F(BulletKitReportTest, RaisingTheLimitsOfALiveJointKeepsItWhole)
{
    BreakLog breaks(true);
    world.scene->SetUserNotify(&breaks);
    KitActor* box = nullptr;
    KitJoint* joint = HangingBox(box, 1.0f, kLargestFloat);
    joint->SetBreakable(kLargestFloat, kLargestFloat);
    world.Step(10);
    EXPECT_TRUE(breaks.entries.empty());
    EXPECT_NEAR(box->GetGlobalPosition().y, 5.0f, 0.01f);
    // Lowered again, it goes at the next step.
    joint->SetBreakable(1.0f, kLargestFloat);
    world.Step();
    EXPECT_EQ(breaks.entries.size(), 1u);
}

TEST_F(BulletKitReportTest, AJointKeepsHoldingWhereItWasWhenItsBodysCentreOfMassMoves)
{
    KitActor* box = nullptr;
    HangingBox(box, kLargestFloat, kLargestFloat);
    world.Step(5);
    box->SetCMassOffsetLocalPosition(Vector3f(0.3f, -0.2f, 0));
    world.Step(30);
    EXPECT_NEAR(Magnitude(box->GetGlobalPosition() - Vector3f(20, 5, 0)), 0.0f, 0.01f);
    EXPECT_NEAR(std::fabs(box->GetGlobalOrientationQuat().w), 1.0f, 1e-3f);
}

TEST_F(BulletKitReportTest, ATouchWithinTheSubStepsOfOneStepStartsAndEndsInOneReport)
{
    ContactLog contacts;
    world.scene->SetUserContactReport(&contacts);
    // Eight sub-steps a step; a fast, lively ball bounces off a stone floor within one of them.
    world.scene->SetTiming(0.0025f, 8, kKitTimeStepVariable);
    KitMaterialDesc lively;
    lively.restitution = 1.0f;
    lively.restitutionCombineMode = kKitCombineMaximum;
    KitMaterial* material = world.scene->CreateMaterial(lively);
    world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    KitShapeDesc shape = KitShapeDesc::Sphere(0.25f);
    shape.materialIndex = material->GetMaterialIndex();
    KitActor* ball = world.AddBody(shape, Vector3f(0, 0.34f, 0));
    ball->RaiseBodyFlag(kKitBodyDisableGravity);
    ball->SetGroup(1);
    ball->SetLinearVelocity(Vector3f(0, -20, 0));
    world.Step();
    // Down 0.09 into the floor and back up within the 0.02 s of the step.
    EXPECT_GT(ball->GetLinearVelocity().y, 10.0f);
    ASSERT_EQ(contacts.entries.size(), 1u);
    EXPECT_EQ(contacts.entries[0].second, ball);
    EXPECT_EQ(contacts.entries[0].events, uint32_t(kKitNotifyOnStartTouch | kKitNotifyOnEndTouch));
    EXPECT_GT(contacts.entries[0].points, 0u);
    // Gone: nothing more to say.
    world.Step(3);
    EXPECT_EQ(contacts.entries.size(), 1u);
}
