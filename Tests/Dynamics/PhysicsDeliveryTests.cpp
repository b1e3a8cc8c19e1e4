// Delivery of what a step reported: trigger overlaps, contacts seen from each side, and broken
// joints, to listening components; first exactly on the recording back end, then as Bullet
// reports them.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
typedef std::vector<std::string> Names;

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(Magnitude(actual - expected), 0.0f, tolerance) << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Listeners hear the physics messages; the hook is emptied after each test.
class DeliveryTest : public testing::Test
{
protected:
    explicit DeliveryTest(KitBackEndFactory* backEnd) : handlers(&ListenToPhysicsMessages), physics(backEnd), time(0.02f)
    {
        HeardPhysicsMessages().clear();
    }
    ~DeliveryTest() override { PhysicsMessageHook() = nullptr; }

    template <class T>
    T* Add(Transform& transform)
    {
        return AddComponentTo<T>(transform);
    }

    // A box collider on a game object of its own, with a listener; a trigger when asked.
    BoxCollider* StaticBox(const std::string& name, const Vector3f& position, const Vector3f& size, bool trigger = false)
    {
        Transform* transform = physics.NewTransform(name, position);
        BoxCollider* box = Add<BoxCollider>(*transform);
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        AddPhysicsListener(*transform);
        return box;
    }

    ScopedTestMessageHandlers handlers;
    ScopedPhysics physics;
    ScopedPhysicsTime time;
};

class RecordedDeliveryTest : public DeliveryTest
{
protected:
    RecordedDeliveryTest() : DeliveryTest(&RecordingKit::Create) {}
};

class SimulatedDeliveryTest : public DeliveryTest
{
protected:
    SimulatedDeliveryTest() : DeliveryTest(&CreateBulletSDK) {}

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            physics.Manager().FixedUpdate();
    }
};

Object* Listener(Halvo::Component& component) { return component.GetGameObject().GetComponentAtIndex(component.GetGameObject().GetComponentCount() - 1); }
}

TEST_F(RecordedDeliveryTest, TriggersGoToTheTriggerThenToTheOthersBodyOrCollider)
{
    BoxCollider* trigger = StaticBox("Trigger", Vector3f(0, 0, 0), Vector3f(4, 4, 4), true);
    // A body whose collider sits on a child: the body's game object hears, not the child's.
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    RecordingComponent* bodyListener = AddPhysicsListener(*body->QueryComponent<Transform>());
    Transform* child = physics.NewTransform("Child", Vector3f(1, 0, 0), body->QueryComponent<Transform>());
    SphereCollider* childCollider = Add<SphereCollider>(*child);
    RecordingComponent* childListener = AddPhysicsListener(*child);
    ASSERT_EQ(childCollider->GetRigidbody(), body);
    // A collider without a body hears for itself.
    BoxCollider* loose = StaticBox("Loose", Vector3f(0, 1, 0), Vector3f(1, 1, 1));

    const struct
    {
        uint32_t status;
        Collider* other;
        const char* message;
    } events[] = {
        {kKitTriggerOnEnter, childCollider, "OnTriggerEnter"},
        {kKitTriggerOnStay, loose, "OnTriggerStay"},
        {kKitTriggerOnLeave, childCollider, "OnTriggerExit"},
        // Anything else the kit might say counts as staying.
        {8, loose, "OnTriggerStay"},
    };
    for (const auto& e : events)
        RecordingKit::QueueTrigger(*trigger->GetShape(), *e.other->GetShape(), e.status);
    physics.Manager().FixedUpdate();

    const std::vector<HeardPhysicsMessage>& heard = HeardPhysicsMessages();
    ASSERT_EQ(heard.size(), 8u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(events[i].message);
        const HeardPhysicsMessage& first = heard[2 * i];
        const HeardPhysicsMessage& second = heard[2 * i + 1];
        EXPECT_EQ(first.receiver, Listener(*trigger));
        EXPECT_EQ(first.message, events[i].message);
        EXPECT_EQ(first.collider, events[i].other);
        EXPECT_EQ(second.receiver, events[i].other == loose ? Listener(*loose) : bodyListener);
        EXPECT_EQ(second.message, events[i].message);
        EXPECT_EQ(second.collider, trigger);
        EXPECT_TRUE(first.immediateDestructionDisabled && second.immediateDestructionDisabled);
    }
    EXPECT_TRUE(PhysicsMessagesHeardBy(childListener).empty());
    EXPECT_TRUE(physics.Manager().GetRecordedTriggers().empty());
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST_F(RecordedDeliveryTest, EachContactEventGoesToBothSidesWithTheViewTurnedForTheSecond)
{
    // A body of two colliders over a static floor; the touching collider is the body's second.
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 1, 0));
    Transform& bodyTransform = *body->QueryComponent<Transform>();
    BoxCollider* top = Add<BoxCollider>(bodyTransform);
    Transform* foot = physics.NewTransform("Foot", Vector3f(0, 0.5f, 0), &bodyTransform);
    BoxCollider* bottom = Add<BoxCollider>(*foot);
    RecordingComponent* bodyListener = AddPhysicsListener(bodyTransform);
    BoxCollider* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    RecordingKit::SetSimulatedVelocity(*body->GetActor(), Vector3f(1, -3, 0), Vector3f(0, 0, 0));

    KitContactPair pair;
    pair.actors[0] = body->GetActor();
    pair.actors[1] = &floor->GetShape()->GetActor();
    KitContactPoint point;
    point.shapes[0] = bottom->GetShape();
    point.shapes[1] = floor->GetShape();
    point.point = Vector3f(0, 0, 0);
    point.normal = Vector3f(0, 1, 0);
    pair.points.push_back(point);

    const struct
    {
        uint32_t events;
        Names heard;
    } cases[] = {
        {kKitNotifyOnStartTouch, {"OnCollisionEnter"}},
        {kKitNotifyOnEndTouch, {"OnCollisionExit"}},
        {kKitNotifyOnTouch, {"OnCollisionStay"}},
        // Started and ended within the step: one record, both messages in order.
        {kKitNotifyOnStartTouch | kKitNotifyOnEndTouch, {"OnCollisionEnter", "OnCollisionExit"}},
        {kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch, {"OnCollisionEnter", "OnCollisionExit", "OnCollisionStay"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.events);
        HeardPhysicsMessages().clear();
        RecordingKit::QueueContact(physics.Scene(), pair, c.events);
        physics.Manager().FixedUpdate();
        EXPECT_EQ(PhysicsMessagesHeardBy(bodyListener), c.heard);
        EXPECT_EQ(PhysicsMessagesHeardBy(Listener(*floor)), c.heard);
        // Each event to the first side, then the second.
        ASSERT_EQ(HeardPhysicsMessages().size(), 2 * c.heard.size());
        for (size_t i = 0; i < HeardPhysicsMessages().size(); ++i)
        {
            const HeardPhysicsMessage& heard = HeardPhysicsMessages()[i];
            const bool second = i % 2 == 1;
            EXPECT_EQ(heard.receiver, second ? Listener(*floor) : bodyListener);
            EXPECT_EQ(heard.side, second);
            // The record names the bodies' first colliders; the points the touching ones.
            EXPECT_EQ(heard.collider, second ? static_cast<Collider*>(top) : static_cast<Collider*>(floor));
            EXPECT_EQ(heard.contacts, 1u);
            EXPECT_EQ(heard.contact.colliders[0], second ? static_cast<Collider*>(floor) : static_cast<Collider*>(bottom));
            EXPECT_EQ(heard.contact.colliders[1], second ? static_cast<Collider*>(bottom) : static_cast<Collider*>(floor));
            ExpectNear(heard.contact.normal, second ? Vector3f(0, -1, 0) : Vector3f(0, 1, 0));
            // The other's velocity less the receiver's; the static floor stands still.
            ExpectNear(heard.relativeVelocity, second ? Vector3f(1, -3, 0) : Vector3f(-1, 3, 0));
            EXPECT_TRUE(heard.immediateDestructionDisabled);
        }
    }
}

TEST_F(RecordedDeliveryTest, ABrokenJointHearsItsForceAndGoesUnlessItWasAlreadyGone)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Transform& transform = *body->QueryComponent<Transform>();
    Halvo::FixedJoint* joint = Add<Halvo::FixedJoint>(transform);
    RecordingComponent* listener = AddPhysicsListener(transform);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    RecordingKit::QueueJointBreak(*joint->GetKitJoint(), 1234.5f);
    physics.Manager().FixedUpdate();
    ASSERT_EQ(PhysicsMessagesHeardBy(listener), Names{"OnJointBreak"});
    EXPECT_EQ(HeardPhysicsMessages()[0].force, 1234.5f);
    EXPECT_TRUE(HeardPhysicsMessages()[0].immediateDestructionDisabled);
    // The kit released its joint; the component went with it.
    EXPECT_EQ(physics.Scene().GetNbJoints(), 0);
    EXPECT_EQ(transform.GetGameObject().CountDerivedComponents(ClassID(Joint)), 0);
    EXPECT_TRUE(physics.Manager().GetRecordedJointBreaks().empty());

    // A joint on an inactive game object goes without a word; one already destroyed is passed over.
    Rigidbody* parked = physics.NewBody("Parked", Vector3f(5, 0, 0));
    Halvo::FixedJoint* quiet = Add<Halvo::FixedJoint>(*parked->QueryComponent<Transform>());
    RecordingComponent* quietListener = AddPhysicsListener(*parked->QueryComponent<Transform>());
    parked->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    Halvo::FixedJoint* gone = Add<Halvo::FixedJoint>(transform);
    const int goneID = gone->GetInstanceID();
    transform.GetGameObject().RemoveComponent(gone);
    DestroyObject(gone);
    HeardPhysicsMessages().clear();
    physics.Manager().GetRecordedJointBreaks().push_back({5.0f, goneID});
    physics.Manager().GetRecordedJointBreaks().push_back({6.0f, quiet->GetInstanceID()});
    LogCapture log;
    physics.Manager().FixedUpdate();
    EXPECT_TRUE(HeardPhysicsMessages().empty());
    EXPECT_EQ(parked->GetGameObject().CountDerivedComponents(ClassID(Joint)), 0);
    EXPECT_EQ(log.Count(), 0u);
    (void)quietListener;
}

TEST_F(SimulatedDeliveryTest, ARestingBodyHearsItsStayEveryStepOnBothSidesUntilItSleeps)
{
    BoxCollider* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    Rigidbody* body = physics.NewBody("Box", Vector3f(0, 0.6f, 0));
    Transform& transform = *body->QueryComponent<Transform>();
    BoxCollider* box = Add<BoxCollider>(transform);
    RecordingComponent* listener = AddPhysicsListener(transform);
    Object* floorListener = Listener(*floor);
    body->SetVelocity(Vector3f(2, 0, 0));

    // It lands sliding: both hear the start, each with the other's velocity less its own.
    int steps = 0;
    while (PhysicsMessagesHeardBy(listener).empty() && steps < 50)
    {
        Step();
        ++steps;
    }
    ASSERT_EQ(PhysicsMessagesHeardBy(listener).front(), "OnCollisionEnter");
    ASSERT_EQ(PhysicsMessagesHeardBy(floorListener).front(), "OnCollisionEnter");
    ASSERT_EQ(HeardPhysicsMessages().size(), 2u);
    const HeardPhysicsMessage& bodySide = HeardPhysicsMessages()[HeardPhysicsMessages()[0].receiver == listener ? 0 : 1];
    const HeardPhysicsMessage& floorSide = HeardPhysicsMessages()[HeardPhysicsMessages()[0].receiver == listener ? 1 : 0];
    EXPECT_LT(bodySide.relativeVelocity.x, -1.0f);
    ExpectNear(floorSide.relativeVelocity, -bodySide.relativeVelocity);
    EXPECT_EQ(bodySide.collider, floor);
    EXPECT_EQ(floorSide.collider, box);

    // Every step after, while it is awake: a stay on each side, and nothing else.
    int stays = 0;
    while (stays < 200)
    {
        HeardPhysicsMessages().clear();
        Step();
        // The step that puts it to sleep reports nothing.
        if (body->IsSleeping())
            break;
        ASSERT_EQ(PhysicsMessagesHeardBy(listener), Names{"OnCollisionStay"});
        ASSERT_EQ(PhysicsMessagesHeardBy(floorListener), Names{"OnCollisionStay"});
        EXPECT_TRUE(HeardPhysicsMessages()[0].side != HeardPhysicsMessages()[1].side);
        ++stays;
    }
    EXPECT_GT(stays, 10);
    EXPECT_TRUE(body->IsSleeping());
    // Asleep on the floor, still touching: no exit.
    HeardPhysicsMessages().clear();
    Step(10);
    EXPECT_TRUE(HeardPhysicsMessages().empty());
}

TEST_F(SimulatedDeliveryTest, EnterAndExitAreHeardInTheStepTheBallStartsAndStopsTouching)
{
    // A ball of radius 0.5 without gravity, 0.21 above a floor, comes down at 1 unit a second (0.02
    // a step of 0.02 s) and rests on it; then it rises at the same speed. A step hears what its
    // collision pass finds where the step before left the shapes: the enter comes the step after
    // the one that ends with the ball in the floor, the exit the step after the one that ends with
    // it clear.
    StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    Rigidbody* body = physics.NewBody("Ball", Vector3f(0, 0.71f, 0));
    body->SetUseGravity(false);
    Transform& transform = *body->QueryComponent<Transform>();
    Add<SphereCollider>(transform)->SetRadius(0.5f);
    RecordingComponent* listener = AddPhysicsListener(transform);
    body->SetVelocity(Vector3f(0, -1, 0));

    // What the ball heard, a letter a step: E entered, S stayed, X exited, . nothing.
    auto heardBySteps = [&](int steps, std::string& gaps) {
        std::string byStep;
        for (int i = 0; i < steps; ++i)
        {
            HeardPhysicsMessages().clear();
            Step();
            const Names heard = PhysicsMessagesHeardBy(listener);
            byStep += heard.empty() ? '.' : heard.size() > 1 ? '?' : heard[0] == "OnCollisionEnter" ? 'E' : heard[0] == "OnCollisionStay" ? 'S' : 'X';
            gaps += std::to_string(transform.GetPosition().y - 0.5f) + " ";
        }
        return byStep;
    };
    std::string gaps;
    const std::string down = heardBySteps(14, gaps);
    // The 10th step ends 0.01 clear, the 11th 0.01 into the floor, where the ball then rests.
    EXPECT_EQ(down, "...........ESS") << "gaps: " << gaps;
    body->SetVelocity(Vector3f(0, 1, 0));
    gaps.clear();
    const std::string up = heardBySteps(6, gaps);
    // The first step up ends 0.01 clear.
    EXPECT_EQ(up, "SX....") << "gaps: " << gaps;
}

TEST_F(SimulatedDeliveryTest, AChildColliderEnteringATriggerIsHeardByTheTriggerAndItsBody)
{
    BoxCollider* trigger = StaticBox("Goal", Vector3f(0, 2, 0), Vector3f(2, 1, 2), true);
    Rigidbody* body = physics.NewBody("Ball", Vector3f(0, 4, 0));
    Transform& bodyTransform = *body->QueryComponent<Transform>();
    RecordingComponent* bodyListener = AddPhysicsListener(bodyTransform);
    Transform* child = physics.NewTransform("Shell", Vector3f(0, 4, 0), &bodyTransform);
    SphereCollider* shell = Add<SphereCollider>(*child);
    shell->SetRadius(0.25f);
    RecordingComponent* childListener = AddPhysicsListener(*child);
    Step(50);
    const Names bodyHeard = PhysicsMessagesHeardBy(bodyListener);
    const Names triggerHeard = PhysicsMessagesHeardBy(Listener(*trigger));
    ASSERT_GE(triggerHeard.size(), 3u);
    EXPECT_EQ(triggerHeard.front(), "OnTriggerEnter");
    EXPECT_EQ(triggerHeard.back(), "OnTriggerExit");
    EXPECT_EQ(std::count(triggerHeard.begin(), triggerHeard.end(), "OnTriggerStay"), long(triggerHeard.size() - 2));
    EXPECT_EQ(bodyHeard, triggerHeard);
    EXPECT_TRUE(PhysicsMessagesHeardBy(childListener).empty());
    for (const HeardPhysicsMessage& heard : HeardPhysicsMessages())
        EXPECT_EQ(heard.collider, heard.receiver == bodyListener ? static_cast<Collider*>(trigger) : static_cast<Collider*>(shell));
    // The trigger held nothing up: the ball fell straight through.
    EXPECT_LT(bodyTransform.GetPosition().y, 0.5f);
}

TEST_F(SimulatedDeliveryTest, CollidersDeactivatedDuringDeliveryLeaveTheRecordsValid)
{
    // The floor, made first, is the record's first side and hears first.
    BoxCollider* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    Rigidbody* body = physics.NewBody("Box", Vector3f(0, 0.55f, 0));
    Transform& transform = *body->QueryComponent<Transform>();
    BoxCollider* box = Add<BoxCollider>(transform);
    RecordingComponent* listener = AddPhysicsListener(transform);
    // It takes the other side's game object out of the scene, actor and shapes and all.
    PhysicsMessageHook() = [&](const HeardPhysicsMessage& heard) {
        if (heard.receiver == Listener(*floor) && heard.message == "OnCollisionEnter")
            transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    };
    Step(10);
    // The body's side was still delivered from the same record, naming live colliders.
    ASSERT_EQ(PhysicsMessagesHeardBy(listener), Names{"OnCollisionEnter"});
    const HeardPhysicsMessage& heard = HeardPhysicsMessages()[1];
    EXPECT_EQ(heard.receiver, listener);
    EXPECT_EQ(heard.collider, floor);
    EXPECT_EQ(heard.contact.colliders[0], box);
    EXPECT_EQ(heard.contact.colliders[1], floor);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_FALSE(body->IsInActiveScene());
}

TEST_F(SimulatedDeliveryTest, AJointBrokenByAnImpactIsHeardAndRemoved)
{
    // A box welded to the world holds its own weight but not a ball landing on it.
    Rigidbody* box = physics.NewBody("Box", Vector3f(0, 1.5f, 0));
    Transform& boxTransform = *box->QueryComponent<Transform>();
    Add<BoxCollider>(boxTransform);
    Halvo::FixedJoint* weld = Add<Halvo::FixedJoint>(boxTransform);
    weld->SetBreakForce(50);
    RecordingComponent* listener = AddPhysicsListener(boxTransform);
    Step(20);
    EXPECT_TRUE(PhysicsMessagesHeardBy(listener).empty());
    ExpectNear(boxTransform.GetPosition(), Vector3f(0, 1.5f, 0), 0.01f);

    Rigidbody* ball = physics.NewBody("Ball", Vector3f(0, 3, 0));
    Add<SphereCollider>(*ball->QueryComponent<Transform>())->SetRadius(0.25f);
    HeardPhysicsMessages().clear();
    Step(40);
    std::vector<float> forces;
    for (const HeardPhysicsMessage& heard : HeardPhysicsMessages())
        if (heard.message == "OnJointBreak")
            forces.push_back(heard.force);
    ASSERT_EQ(forces.size(), 1u);
    EXPECT_GT(forces[0], 50.0f);
    EXPECT_EQ(boxTransform.GetGameObject().CountDerivedComponents(ClassID(Joint)), 0);
    EXPECT_EQ(physics.Scene().GetNbJoints(), 0);
    EXPECT_LT(boxTransform.GetPosition().y, 1.3f);
}
