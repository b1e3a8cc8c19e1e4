// The fixed step, its write-back and delivery, and the placing of interpolated bodies between
// steps, on the recording back end whose bodies go where the test puts them.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace
{
const Quaternionf kQuarterTurnY = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f);

void ExpectPoseNear(const KitPose& actual, const KitPose& expected, float tolerance = 1e-5f)
{
    // Compares positions by distance. Rotations use the absolute dot product, since q and -q are
    // the same rotation and a sign flip must not fail the test.
    EXPECT_NEAR(Magnitude(actual.position - expected.position), 0.0f, tolerance);
    EXPECT_NEAR(std::fabs(Dot(actual.rotation, expected.rotation)), 1.0f, tolerance);
}

// Handlers the tests listen with: transform changes on the body and collider classes and on a
// recording component, and the collision messages on the body and collider classes.
struct Heard
{
    // One delivered message with the state seen at that moment. For transform changes only message
    // and receiver mean anything; the other fields are filler.
    std::string message;
    Object* receiver;
    bool side;
    Vector3f relativeVelocity;
    bool immediateDestructionDisabled;
    Vector3f transformPosition;
};
std::vector<Heard>& HeardMessages()
{
    // Shared by the handlers and the tests. It outlives each test, so the fixture clears it before
    // a new one, and tests clear it again before the part they measure.
    static std::vector<Heard> heard;
    return heard;
}

void HearTransformChange(void* receiver, int messageID, MessageData&)
{
    HeardMessages().push_back({Halvo::GameObject::GetMessageHandler().MessageIDToName(messageID), static_cast<Object*>(receiver),
        false, Vector3f(0, 0, 0), false, Vector3f(0, 0, 0)});
}

void HearCollision(void* receiver, int messageID, MessageData& data)
{
    // The payload is a Collision pointer, matching the type name given at registration.
    Collision* collision = data.GetData<Collision*>();
    // The receiver goes through Object before the cast down to Component, because it arrives as an
    // untyped pointer to an Object.
    Halvo::Component* component = static_cast<Halvo::Component*>(static_cast<Object*>(receiver));
    Transform* transform = component->QueryComponent<Transform>();
    // Position and destruction flag are read during delivery, not afterwards, so a test can tell
    // that write-back had already happened and that the flag was set at that time.
    HeardMessages().push_back({Halvo::GameObject::GetMessageHandler().MessageIDToName(messageID), component, collision->side,
        collision->relativeVelocity, GetDisableImmediateDestruction(), transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0)});
}

void RegisterListeners()
{
    for (int classID : {int(ClassID(Rigidbody)), int(ClassID(BoxCollider)), int(kRecordingClassC)})
        Halvo::GameObject::RegisterMessageHandler(classID, kTransformChanged, &HearTransformChange, typeid(int).name());
    // The recording class is left out here: it hears transform changes but no collisions.
    for (const MessageIdentifier* message : {&kEnterContact, &kExitContact, &kStayContact})
        for (int classID : {int(ClassID(Rigidbody)), int(ClassID(BoxCollider))})
            Halvo::GameObject::RegisterMessageHandler(classID, *message, &HearCollision, typeid(Collision*).name());
}

std::vector<std::string> HeardBy(Object* receiver)
{
    std::vector<std::string> names;
    // Filters by identity and keeps the order of delivery, so a test can compare the whole
    // sequence.
    for (const Heard& heard : HeardMessages())
        if (heard.receiver == receiver)
            names.push_back(heard.message);
    return names;
}

class PhysicsStepTest : public testing::Test
{
protected:
    // The recording kit moves nothing by itself, so expected poses are exact. The list is cleared
    // here because it still holds the messages of the test before.
    PhysicsStepTest() : physics(&RecordingKit::Create), time(0.02f) { HeardMessages().clear(); }

    PhysicsManager& Manager() { return physics.Manager(); }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
};
}

TEST_F(PhysicsStepTest, AStepSimulatesTheFixedDeltaThenFetchesItsResults)
{
    time.Time().SetFixedDeltaTime(0.025f);
    // Drops the calls made during set-up, so the comparison below covers exactly one step.
    RecordingKit::Calls().clear();
    Manager().FixedUpdate();
    EXPECT_EQ(RecordingKit::Calls(), (std::vector<std::string>{"simulate 0.025", "fetchResults"}));
}

TEST_F(PhysicsStepTest, WriteBackGoesParentFirstAndLeavesSleepingAndTransformDrivenBodiesAlone)
{
    // The child's body is made first; the depth lists still write its parent before it.
    Transform* parentTransform = physics.NewTransform("parent", Vector3f(0, 0, 0));
    Transform* childTransform = physics.NewTransform("child", Vector3f(0, 1, 0), parentTransform);
    Rigidbody* child = ScopedPhysics::AddBody(*childTransform);
    Rigidbody* parent = ScopedPhysics::AddBody(*parentTransform);
    Rigidbody* sleeping = physics.NewBody("sleeping", Vector3f(5, 0, 0));
    Rigidbody* driven = physics.NewBody("driven", Vector3f(7, 0, 0));
    driven->SetTransformDriven(true);

    // Both poses are in world space. Were the child written first, the parent's move and quarter
    // turn would carry it from (-1, 4, 0) to (3, 6, 2), and the check on the child would fail.
    const KitPose parentPose(Vector3f(3, 2, 1), kQuarterTurnY);
    const KitPose childPose(Vector3f(-1, 4, 0), Quaternionf::identity());
    RecordingKit::SetSimulatedPose(*parent->GetActor(), parentPose);
    RecordingKit::SetSimulatedPose(*child->GetActor(), childPose);
    // The sleeping and the driven body are given poses 9 units up, so that a write to either would
    // show as a changed height.
    RecordingKit::SetSimulatedPose(*sleeping->GetActor(), KitPose(Vector3f(5, 9, 0), Quaternionf::identity()));
    RecordingKit::SetSleeping(*sleeping->GetActor(), true);
    RecordingKit::SetSimulatedPose(*driven->GetActor(), KitPose(Vector3f(7, 9, 0), Quaternionf::identity()));
    Manager().FixedUpdate();

    ExpectPoseNear(WorldPose(*parentTransform), parentPose);
    ExpectPoseNear(WorldPose(*childTransform), childPose);
    EXPECT_EQ(sleeping->QueryComponent<Transform>()->GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(driven->QueryComponent<Transform>()->GetPosition(), Vector3f(7, 0, 0));
}

TEST_F(PhysicsStepTest, TransformMessagesToBodiesAndCollidersPauseDuringWriteBack)
{
    ScopedTestMessageHandlers handlers(&RegisterListeners);
    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    Halvo::GameObject& gameObject = body->GetGameObject();
    BoxCollider* collider = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    gameObject.AddComponent(collider);
    RecordingComponent* listener = new RecordingComponent(kRecordingClassC);
    gameObject.AddComponent(listener);
    // The pose has to differ from the Transform's, so that the step has a change to write.
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(0, 3, 0), Quaternionf::identity()));
    HeardMessages().clear();
    Manager().FixedUpdate();
    // Only the component that is neither collider nor body hears the write.
    EXPECT_EQ(HeardBy(listener), std::vector<std::string>{"OnTransformChanged"});
    EXPECT_TRUE(HeardBy(body).empty());
    EXPECT_TRUE(HeardBy(collider).empty());

    // Afterwards they hear changes again.
    HeardMessages().clear();
    body->QueryComponent<Transform>()->SetPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(HeardBy(body), std::vector<std::string>{"OnTransformChanged"});
    EXPECT_EQ(HeardBy(collider), std::vector<std::string>{"OnTransformChanged"});

    // So do the interpolation passes.
    body->SetInterpolation(kInterpolate);
    // An interpolated body is not placed until a step has saved a pose for it, so one step comes
    // first. The list is cleared after it, leaving only what DynamicUpdate sends.
    Manager().FixedUpdate();
    time.SetFrameTime(0.03);
    HeardMessages().clear();
    Manager().DynamicUpdate();
    EXPECT_TRUE(HeardBy(body).empty());
    EXPECT_EQ(HeardBy(listener), std::vector<std::string>{"OnTransformChanged"});
}

TEST_F(PhysicsStepTest, ABodyAtDepth63OrDeeperIsReportedAndWrittenLastInTheOrderAdded)
{
    // A chain of 65 transforms, depths 0 to 64, with bodies at depths 62, 63 and 64.
    Transform* link = physics.NewTransform("0", Vector3f(0, 0, 0));
    // Every transform starts at the same place, so later differences come from the written poses
    // alone.
    Transform* atDepth[65] = {link};
    for (int depth = 1; depth <= 64; ++depth)
    {
        link = physics.NewTransform(std::to_string(depth), Vector3f(0, 0, 0), link);
        atDepth[depth] = link;
    }
    ASSERT_EQ(GetTransformDepth(*atDepth[64]), 64);
    LogCapture log;
    // The log is checked right after this body, because the two deeper ones each add a report to
    // it.
    Rigidbody* at62 = ScopedPhysics::AddBody(*atDepth[62]);
    EXPECT_EQ(log.Count(), 0u) << "depth 62 still has a list of its own";
    // The deepest first: both share the last list, in the order added.
    Rigidbody* at64 = ScopedPhysics::AddBody(*atDepth[64]);
    Rigidbody* at63 = ScopedPhysics::AddBody(*atDepth[63]);
    // One report for each body at depth 63 or 64, as the loop below checks by text and mode.
    ASSERT_EQ(log.Count(), 2u);
    for (const LoggedReport& report : log.Reports())
    {
        EXPECT_EQ(report.message, "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        EXPECT_EQ(report.mode, kLogError);
    }

    const KitPose pose62(Vector3f(1, 2, 3), Quaternionf::identity()), pose63(Vector3f(0, 5, 0), Quaternionf::identity()),
        pose64(Vector3f(-4, 0, 2), Quaternionf::identity());
    RecordingKit::SetSimulatedPose(*at62->GetActor(), pose62);
    RecordingKit::SetSimulatedPose(*at63->GetActor(), pose63);
    RecordingKit::SetSimulatedPose(*at64->GetActor(), pose64);
    Manager().FixedUpdate();
    // Depth 62 is written before both; then depth 64, which its parent at depth 63, written after
    // it, carries along by the parent's move from (1, 2, 3) to (0, 5, 0).
    ExpectPoseNear(WorldPose(*atDepth[62]), pose62);
    ExpectPoseNear(WorldPose(*atDepth[63]), pose63);
    // The body at depth 64 is written at (-4, 0, 2) while its parent still stands at (1, 2, 3), an
    // offset of (-5, -2, -1). Moving the parent to (0, 5, 0) then gives (-5, 3, -1). Writing by
    // true depth would have left it at (-4, 0, 2).
    ExpectPoseNear(WorldPose(*atDepth[64]), KitPose(Vector3f(-5, 3, -1), Quaternionf::identity()));
}

TEST_F(PhysicsStepTest, ContactsAreDeliveredAfterWriteBackWithImmediateDestructionOff)
{
    ScopedTestMessageHandlers handlers(&RegisterListeners);
    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    Transform* floorTransform = physics.NewTransform("floor", Vector3f(0, -1, 0));
    BoxCollider* floor = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    floorTransform->GetGameObject().AddComponent(floor);

    KitActorDesc staticDesc;
    staticDesc.shapes.push_back(KitShapeDesc::Box(Vector3f(5, 0.5f, 5)));
    // The shape's userData leads from the contact back to the floor's collider, which is how a
    // floor with no body still receives messages.
    staticDesc.shapes.back().userData = floor;
    KitActor* floorActor = physics.Scene().CreateActor(staticDesc);
    // Pose and velocity are set before the step: the pose shows whether write-back came before
    // delivery, the velocity whether it reached the collision.
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(0, 0.5f, 0), Quaternionf::identity()));
    RecordingKit::SetSimulatedVelocity(*body->GetActor(), Vector3f(0, -2, 0), Vector3f(0, 0, 0));

    KitContactPair pair;
    pair.actors[0] = body->GetActor();
    pair.actors[1] = floorActor;
    KitContactPoint point;
    // Only the floor's side names a shape; this body's actor was given none.
    point.shapes[1] = floorActor->GetShapes()[0];
    point.point = Vector3f(0, 0, 0);
    point.normal = Vector3f(0, 1, 0);
    pair.points.push_back(point);
    // A touch that starts and ends within the step, and also touches: all three, in order.
    RecordingKit::QueueContact(physics.Scene(), pair, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch);
    Manager().FixedUpdate();

    EXPECT_EQ(HeardBy(body), (std::vector<std::string>{"OnCollisionEnter", "OnCollisionExit", "OnCollisionStay"}));
    EXPECT_EQ(HeardBy(floor), (std::vector<std::string>{"OnCollisionEnter", "OnCollisionExit", "OnCollisionStay"}));
    for (const Heard& heard : HeardMessages())
    {
        // The same list also holds transform changes, whose filler values would fail the checks
        // below.
        if (heard.message == "OnTransformChanged")
            continue;
        SCOPED_TRACE(heard.message);
        // Destroying objects at once has to stay off while messages go out, since a handler could
        // otherwise delete an object that is still to be told.
        EXPECT_TRUE(heard.immediateDestructionDisabled);
        // The body's side is first; its Transform already shows the step's pose.
        EXPECT_EQ(heard.side, heard.receiver == floor);
        // Both receivers get the same value with the same sign; only side tells them apart.
        EXPECT_EQ(heard.relativeVelocity, Vector3f(0, -2, 0));
        if (heard.receiver == body)
        {
            EXPECT_EQ(heard.transformPosition, Vector3f(0, 0.5f, 0));
        }
    }
    // Delivery leaves nothing behind: immediate destruction is allowed again and the recorded
    // collisions are gone, so the next step does not deliver them twice.
    EXPECT_FALSE(GetDisableImmediateDestruction());
    EXPECT_TRUE(Manager().GetRecordedCollisions().empty());
    // Released by hand, as the test created this actor itself.
    physics.Scene().ReleaseActor(*floorActor);
}

TEST_F(PhysicsStepTest, InterpolationWaitsForAStepThenBlendsByAClampedFraction)
{
    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    Transform& transform = *body->QueryComponent<Transform>();
    body->SetInterpolation(kInterpolate);
    ASSERT_NE(body->GetInterpolationInfo(), nullptr);
    // Set until the first step has saved a pose to blend from.
    EXPECT_EQ(body->GetInterpolationInfo()->disabled, 1);

    // Moved before any step saved a pose: left alone.
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(4, 0, 0), Quaternionf::identity()));
    time.SetFrameTime(0.01);
    Manager().DynamicUpdate();
    EXPECT_EQ(transform.GetPosition(), Vector3f(0, 0, 0));

    // The step saves (4, 0, 0); the body then stands at (8, 0, 0) with a quarter turn.
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(4, 0, 0), Quaternionf::identity()));
    time.SetFrameTime(0.02);
    Manager().FixedUpdate();
    EXPECT_EQ(body->GetInterpolationInfo()->disabled, 0);
    const KitPose simulated(Vector3f(8, 0, 0), kQuarterTurnY);
    // Changing the pose after the step gives the blend two different ends: the saved (4, 0, 0) and
    // the body's current (8, 0, 0).
    RecordingKit::SetSimulatedPose(*body->GetActor(), simulated);
    // The fraction is the time since the step at 0.02 divided by the step length of 0.02: 0.025
    // gives 0.005 / 0.02 = 0.25 and x = 5. A frame at 0.05 would give 1.5 and is held at 1. The
    // last entry goes back to 0.02, which works because each placement starts from the saved pose
    // and not from the previous frame's.
    const struct
    {
        double frameTime;
        float fraction;
    } frames[] = {{0.025, 0.25f}, {0.03, 0.5f}, {0.039, 0.95f}, {0.05, 1.0f}, {0.02, 0.0f}};
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.frameTime);
        time.Time().SetTime(frame.frameTime);
        Manager().DynamicUpdate();
        ExpectPoseNear(WorldPose(transform), KitPose(Vector3f(4.0f + 4.0f * frame.fraction, 0, 0),
                                                  Slerp(Quaternionf::identity(), kQuarterTurnY, frame.fraction)), 1e-4f);
    }

    // A sleeping body is left where it is.
    RecordingKit::SetSleeping(*body->GetActor(), true);
    // Blending at 0.03 would put the body at x = 6, so staying at -1 shows that it was skipped.
    transform.SetPosition(Vector3f(-1, 0, 0));
    time.Time().SetTime(0.03);
    Manager().DynamicUpdate();
    EXPECT_EQ(transform.GetPosition(), Vector3f(-1, 0, 0));
}

TEST_F(PhysicsStepTest, ExtrapolationRunsOnWithTheElapsedTime)
{
    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    Transform& transform = *body->QueryComponent<Transform>();
    body->SetInterpolation(kExtrapolate);
    time.SetFrameTime(0.02);
    // The step marks time 0.02, from which the elapsed time below is counted.
    Manager().FixedUpdate();
    const Vector3f velocity(2, 0, -1), spin(0, 3, 0);
    // Extrapolation starts from the body's current pose and velocities, so both are set after the
    // step.
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(1, 1, 1), Quaternionf::identity()));
    RecordingKit::SetSimulatedVelocity(*body->GetActor(), velocity, spin);
    // The last time lies five step lengths past the step, and the motion still runs on unclamped:
    // after 0.1 s the body is at (1.2, 1, 0.9), turned by 0.3 radians.
    for (double frameTime : {0.03, 0.05, 0.12})
    {
        SCOPED_TRACE(frameTime);
        time.Time().SetTime(frameTime);
        Manager().DynamicUpdate();
        const float elapsed = float(frameTime - 0.02);
        ExpectPoseNear(WorldPose(transform), KitPose(Vector3f(1, 1, 1) + velocity * elapsed, AngularVelocityToQuaternion(spin, elapsed)), 1e-4f);
    }
}

TEST_F(PhysicsStepTest, TheFractionIsExactOnLongRuns)
{
    // A day and more into a run, frame and fixed time 0.005 s apart: as floats, 0.0078 s apart
    // or not at all.
    time.Time().SetFixedDeltaTime(10.0f);
    // Reaching 100000 s takes 10000 steps of 10 s but five million of 0.02 s, so the long delta is
    // used to get there and the normal one is put back afterwards.
    time.SetFrameTime(100000.0);
    time.Time().SetFixedDeltaTime(0.02f);
    time.SetFrameTime(100000.0);
    const double fixedTime = time.Time().GetFixedTime();
    // A quarter of a step past the fixed time, too little for another step to become due; the next
    // line makes sure of it.
    time.SetFrameTime(fixedTime + 0.005);
    ASSERT_EQ(time.Time().GetFixedTime(), fixedTime);
    // Confirms that the case is a hard one. Floats near 100000 are 1/128 = 0.0078 apart, so the
    // gap of 0.005 comes out as 0 or 0.0078, wrong by at least 0.0028.
    ASSERT_GT(std::fabs(float(time.Time().GetDynamicTime()) - float(fixedTime) - 0.005f), 0.002f);

    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    body->SetInterpolation(kInterpolate);
    // Saved by the step as the start of the blend; the pose set after it is the end.
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(0, 0, 0), Quaternionf::identity()));
    Manager().FixedUpdate();
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(4, 0, 0), Quaternionf::identity()));
    Manager().DynamicUpdate();
    // 0.005 / 0.02 = 0.25 of the way from 0 to 4 is 1. Times held as floats would give 0 or about
    // 1.56, far outside the tolerance.
    EXPECT_NEAR(body->QueryComponent<Transform>()->GetPosition().x, 1.0f, 0.01f);
}

TEST_F(PhysicsStepTest, ResetPutsSimulatedPosesBackQuietlyExceptForSleepingBodies)
{
    ScopedTestMessageHandlers handlers(&RegisterListeners);
    Rigidbody* awake = physics.NewBody("awake", Vector3f(0, 0, 0));
    Rigidbody* sleeping = physics.NewBody("sleeping", Vector3f(5, 0, 0));
    RecordingComponent* listener = new RecordingComponent(kRecordingClassC);
    awake->GetGameObject().AddComponent(listener);
    for (Rigidbody* body : {awake, sleeping})
        body->SetInterpolation(kInterpolate);
    const KitPose simulated(Vector3f(2, 3, 4), kQuarterTurnY);
    RecordingKit::SetSimulatedPose(*awake->GetActor(), simulated);
    // A pose far from its Transform, so the sleeping body would visibly jump if the reset touched
    // it.
    RecordingKit::SetSimulatedPose(*sleeping->GetActor(), KitPose(Vector3f(9, 9, 9), Quaternionf::identity()));
    RecordingKit::SetSleeping(*sleeping->GetActor(), true);
    HeardMessages().clear();
    // Skip flags do not matter here: the poses go back before any step.
    Manager().ResetInterpolatedTransformPosition();
    // No step has run, so no pose was saved; the reset therefore takes the body's simulated pose
    // directly.
    ExpectPoseNear(WorldPose(*awake->QueryComponent<Transform>()), simulated);
    EXPECT_EQ(sleeping->QueryComponent<Transform>()->GetPosition(), Vector3f(5, 0, 0));
    // Stricter than write-back during a step: here even the listener, which is neither body nor
    // collider, hears nothing.
    EXPECT_TRUE(HeardMessages().empty());
}

TEST(AngularVelocityToQuaternion, TurnsByTheSpeedTimesTheTime)
{
    const struct
    {
        Vector3f w;
        float dt;
        Quaternionf expected;
    } cases[] = {
        {Vector3f(0, 0, 0), 1.0f, Quaternionf::identity()},
        {Vector3f(0.000005f, 0, 0), 1.0f, Quaternionf::identity()},
        {Vector3f(0, 3.14159265f, 0), 1.0f, Quaternionf(0, 1, 0, 0)},
        {Vector3f(1, 0, 0), 0.5f, AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f)},
        {Vector3f(0, 0, -2), 0.25f, AxisAngleToQuaternion(Vector3f(0, 0, -1), 0.5f)},
    };
    for (const auto& c : cases)
    {
        const Quaternionf q = AngularVelocityToQuaternion(c.w, c.dt);
        // No absolute value here, so the sign of the quaternion has to match too.
        EXPECT_NEAR(Dot(q, c.expected), 1.0f, 1e-6f) << c.w.x << " " << c.w.y << " " << c.w.z;
        // The length is checked on its own, because a dot product of 1 alone does not prove a unit
        // quaternion.
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
    }
}
