// The physics messages as scripts hear them: trigger overlaps, contacts seen from each side and
// broken joints reach the methods of script behaviours (Tests/Mono/Scripts/PhysicsMessages.cs),
// with the collision record converted for the receiver; first from records queued on the
// recording back end, then as Bullet reports them.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cctype>
#include <map>
#include <sstream>

namespace
{
typedef std::vector<std::string> ScriptHeard;

// Script assets outlive the behaviours made from them: this member is declared before the scene.
struct ScriptAssets
{
    ~ScriptAssets()
    {
        for (Object* script : scripts)
            DestroyObject(script);
    }
    std::vector<Object*> scripts;
};

class ScriptPhysicsMessages : public testing::Test
{
protected:
    explicit ScriptPhysicsMessages(KitBackEndFactory* backEnd) : physics(backEnd), time(0.02f) {}

    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        ScriptBehaviourTest::TakeTrace();
    }
    void TearDown() override { ScriptBehaviourTest::TakeTrace(); }

    // A script component of the class on the Transform's game object, named in the traces by
    // the game object's name.
    MonoBehaviour* AddScript(Transform& transform, const std::string& className)
    {
        MonoScript* script = NewScriptAsset(className);
        assets.scripts.push_back(script);
        std::string error;
        Halvo::Component* component = AddComponent(transform.GetGameObject(), ClassID(MonoBehaviour), script, &error);
        EXPECT_EQ(error, "");
        Name(component, transform.GetGameObject().GetName());
        return static_cast<MonoBehaviour*>(component);
    }
    // A script that hears the joint's break and compares the force with the joint's limit.
    void AddJointBreakScript(Transform& transform, Halvo::Joint& joint)
    {
        MonoObject* instance = AddScript(transform, "TracesJointBreak")->GetInstance();
        ASSERT_NE(instance, nullptr);
        mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "joint"), ObjectToMonoObjectImpl(&joint));
    }
    void Name(Object* object, const std::string& name) { names["@" + std::to_string(object->GetInstanceID())] = name; }

    BoxCollider* StaticBox(const std::string& name, const Vector3f& position, const Vector3f& size, bool trigger = false)
    {
        BoxCollider* box = AddComponentTo<BoxCollider>(*physics.NewTransform(name, position));
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        Name(box, name);
        return box;
    }

    // What the scripts traced since the last call, one entry per message, objects named.
    ScriptHeard Take()
    {
        std::istringstream entries(ScriptBehaviourTest::TakeTrace());
        ScriptHeard heard;
        std::string entry;
        while (entries >> entry)
        {
            std::string named;
            for (size_t i = 0; i < entry.size();)
            {
                size_t end = i + 1;
                if (entry[i] == '@')
                {
                    if (end < entry.size() && entry[end] == '-')
                        ++end;
                    while (end < entry.size() && std::isdigit(static_cast<unsigned char>(entry[end])))
                        ++end;
                }
                const std::string token = entry.substr(i, end - i);
                std::map<std::string, std::string>::const_iterator found = names.find(token);
                named += found != names.end() ? found->second : token;
                i = end;
            }
            heard.push_back(named);
        }
        return heard;
    }
    // The entries of one receiver.
    static ScriptHeard By(const ScriptHeard& heard, const std::string& receiver)
    {
        ScriptHeard own;
        for (const std::string& entry : heard)
            if (entry.compare(0, receiver.size() + 1, receiver + ".") == 0)
                own.push_back(entry);
        return own;
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            physics.Manager().FixedUpdate();
    }

    ScriptAssets assets;
    ScopedPhysics physics;
    ScopedPhysicsTime time;
    std::map<std::string, std::string> names;
};

class RecordedScriptMessages : public ScriptPhysicsMessages
{
protected:
    RecordedScriptMessages() : ScriptPhysicsMessages(&RecordingKit::Create) {}
};

class SimulatedScriptMessages : public ScriptPhysicsMessages
{
protected:
    SimulatedScriptMessages() : ScriptPhysicsMessages(&CreateBulletSDK) {}
};
} // namespace

TEST_F(RecordedScriptMessages, EachRecordReachesTheScriptsOfBothSidesEachSeeingTheOther)
{
    // A body of two colliders over a static floor; the touching collider is the body's second.
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 1, 0));
    Transform& bodyTransform = *body->QueryComponent<Transform>();
    Name(body, "BodyRigidbody");
    BoxCollider* top = AddComponentTo<BoxCollider>(bodyTransform);
    Name(top, "Top");
    Transform* foot = physics.NewTransform("Foot", Vector3f(0, 0.5f, 0), &bodyTransform);
    BoxCollider* bottom = AddComponentTo<BoxCollider>(*foot);
    Name(bottom, "Bottom");
    BoxCollider* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    AddScript(bodyTransform, "TracesCollisions");
    AddScript(*floor->QueryComponent<Transform>(), "TracesCollisions");
    RecordingKit::SetSimulatedVelocity(*body->GetActor(), Vector3f(1, -3, 0), Vector3f(0, 0, 0));

    KitContactPair pair;
    pair.actors[0] = body->GetActor();
    pair.actors[1] = &floor->GetShape()->GetActor();
    KitContactPoint point;
    point.shapes[0] = bottom->GetShape();
    point.shapes[1] = floor->GetShape();
    point.normal = Vector3f(0, 1, 0);
    pair.points.push_back(point);

    // The body, moving right and down, sees the floor move left and up, the touching collider
    // first and the normal as stored; the floor sees the body, its first collider, the body's
    // own motion and the normal turned.
    const std::string bodyView = "(null,Floor,v-+,Bottom-Floor,n0+)";
    const std::string floorView = "(BodyRigidbody,Top,v+-,Floor-Bottom,n0-)";
    const struct
    {
        uint32_t events;
        ScriptHeard messages;
    } cases[] = {
        {kKitNotifyOnStartTouch, {"OnCollisionEnter"}},
        {kKitNotifyOnTouch, {"OnCollisionStay"}},
        {kKitNotifyOnEndTouch, {"OnCollisionExit"}},
        // Started and ended within one step: one record, both messages in order.
        {kKitNotifyOnStartTouch | kKitNotifyOnEndTouch, {"OnCollisionEnter", "OnCollisionExit"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.events);
        RecordingKit::QueueContact(physics.Scene(), pair, c.events);
        Step();
        ScriptHeard expected;
        for (const std::string& message : c.messages)
        {
            expected.push_back("Body." + message + bodyView);
            expected.push_back("Floor." + message + floorView);
        }
        EXPECT_EQ(Take(), expected);
    }

    // Triggers go to the trigger's scripts with the other collider, then to the other's body
    // with the trigger.
    BoxCollider* goal = StaticBox("Goal", Vector3f(0, 5, 0), Vector3f(2, 2, 2), true);
    AddScript(*goal->QueryComponent<Transform>(), "TracesTriggers");
    AddScript(bodyTransform, "TracesTriggers");
    const struct
    {
        uint32_t status;
        const char* message;
    } statuses[] = {{1, "OnTriggerEnter"}, {4, "OnTriggerStay"}, {2, "OnTriggerExit"}};
    for (const auto& s : statuses)
    {
        RecordingKit::QueueTrigger(*goal->GetShape(), *bottom->GetShape(), s.status);
        Step();
        EXPECT_EQ(Take(), (ScriptHeard{std::string("Goal.") + s.message + "(Bottom)", std::string("Body.") + s.message + "(Goal)"}));
    }
}

TEST_F(RecordedScriptMessages, AScriptHearsItsJointBreakWhileTheJointIsStillThere)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Transform& transform = *body->QueryComponent<Transform>();
    Halvo::FixedJoint* joint = AddComponentTo<Halvo::FixedJoint>(transform);
    joint->SetBreakForce(1000);
    AddJointBreakScript(transform, *joint);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    RecordingKit::QueueJointBreak(*joint->GetKitJoint(), 1234.5f);
    LogCapture log;
    Step();
    EXPECT_EQ(Take(), ScriptHeard{"Body.OnJointBreak(above,1000)"});
    EXPECT_EQ(transform.GetGameObject().CountDerivedComponents(ClassID(Joint)), 0);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SimulatedScriptMessages, ALandingBoxAndItsFloorHearEnterThenStaysThenExitEachFromItsSide)
{
    BoxCollider* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    Rigidbody* crate = physics.NewBody("Crate", Vector3f(0, 0.6f, 0));
    Transform& crateTransform = *crate->QueryComponent<Transform>();
    Name(crate, "CrateRigidbody");
    Name(AddComponentTo<BoxCollider>(crateTransform), "CrateBox");
    AddScript(crateTransform, "TracesCollisions");
    AddScript(*floor->QueryComponent<Transform>(), "TracesCollisions");
    crate->SetVelocity(Vector3f(2, 0, 0));

    ScriptHeard heard;
    for (int steps = 0; heard.empty() && steps < 100; ++steps)
    {
        Step();
        heard = Take();
    }
    // It lands sliding right: the crate sees the floor move left and the floor sees the crate move
    // right (the landing's fall is spent within the step); each names its own collider first in
    // the contact, and their normals are opposite.
    ASSERT_EQ(heard.size(), 2u);
    const ScriptHeard crateHeard = By(heard, "Crate");
    const ScriptHeard floorHeard = By(heard, "Floor");
    ASSERT_EQ(crateHeard.size(), 1u);
    ASSERT_EQ(floorHeard.size(), 1u);
    const bool crateNormalUp = crateHeard[0].find("n0+") != std::string::npos;
    EXPECT_EQ(crateHeard[0], std::string("Crate.OnCollisionEnter(null,Floor,v-0,CrateBox-Floor,") + (crateNormalUp ? "n0+)" : "n0-)"));
    EXPECT_EQ(floorHeard[0], std::string("Floor.OnCollisionEnter(CrateRigidbody,CrateBox,v+0,Floor-CrateBox,") + (crateNormalUp ? "n0-)" : "n0+)"));

    // Sliding to rest, both hear a stay every step until the crate sleeps.
    int stays = 0;
    for (; stays < 200 && !crate->IsSleeping(); ++stays)
    {
        Step();
        heard = Take();
        if (crate->IsSleeping())
            break;
        ASSERT_EQ(heard.size(), 2u) << stays;
        EXPECT_EQ(By(heard, "Crate").size(), 1u);
        EXPECT_EQ(heard[0].find(".OnCollisionStay("), heard[0].find('.'));
        EXPECT_EQ(heard[1].find(".OnCollisionStay("), heard[1].find('.'));
    }
    EXPECT_GT(stays, 5);

    // Lifted off the floor: both hear the touch end.
    crate->SetPosition(Vector3f(0, 5, 0));
    crate->WakeUp();
    Step();
    heard = Take();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(By(heard, "Crate")[0].rfind("Crate.OnCollisionExit(null,Floor,", 0), 0u) << heard[0];
    EXPECT_EQ(By(heard, "Floor")[0].rfind("Floor.OnCollisionExit(CrateRigidbody,CrateBox,", 0), 0u) << heard[1];
}

TEST_F(SimulatedScriptMessages, AScriptWithoutAStayMethodMakesItsBodyReportOnlyTheStartAndEnd)
{
    StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    Rigidbody* box = physics.NewBody("Box", Vector3f(0, 1, 0));
    Transform& boxTransform = *box->QueryComponent<Transform>();
    Name(AddComponentTo<BoxCollider>(boxTransform), "BoxCollider");
    AddScript(boxTransform, "TracesCollisionStartAndEnd");
    Step(60);
    const ScriptHeard landed = Take();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].rfind("Box.OnCollisionEnter(null,Floor,", 0), 0u) << landed[0];
    EXPECT_NE(landed[0].find(",BoxCollider-Floor,"), std::string::npos) << landed[0];
    EXPECT_TRUE(box->GetVelocity().y > -0.1f);
    box->SetPosition(Vector3f(0, 5, 0));
    box->WakeUp();
    Step();
    EXPECT_EQ(Take(), ScriptHeard{"Box.OnCollisionExit()"});
}

TEST_F(SimulatedScriptMessages, AChildColliderPassingThroughATriggerIsHeardByTheTriggerAndItsBody)
{
    BoxCollider* goal = StaticBox("Goal", Vector3f(0, 2, 0), Vector3f(2, 1, 2), true);
    AddScript(*goal->QueryComponent<Transform>(), "TracesTriggers");
    Rigidbody* ball = physics.NewBody("Ball", Vector3f(0, 4, 0));
    Transform& ballTransform = *ball->QueryComponent<Transform>();
    AddScript(ballTransform, "TracesTriggers");
    Transform* child = physics.NewTransform("Shell", Vector3f(0, 4, 0), &ballTransform);
    SphereCollider* shell = AddComponentTo<SphereCollider>(*child);
    shell->SetRadius(0.25f);
    Name(shell, "ShellCollider");
    AddScript(*child, "TracesTriggers");
    Step(50);

    // Enter, a stay every step inside, exit: each to the goal, then to the ball's body (never to
    // the child that carries the collider).
    const ScriptHeard heard = Take();
    ASSERT_GE(heard.size(), 6u);
    ASSERT_EQ(heard.size() % 2, 0u);
    for (size_t i = 0; i < heard.size(); i += 2)
    {
        const char* message = i == 0 ? "OnTriggerEnter" : i + 2 == heard.size() ? "OnTriggerExit" : "OnTriggerStay";
        EXPECT_EQ(heard[i], std::string("Goal.") + message + "(ShellCollider)") << i;
        EXPECT_EQ(heard[i + 1], std::string("Ball.") + message + "(Goal)") << i;
    }
    EXPECT_LT(ballTransform.GetPosition().y, 0.5f);
}

TEST_F(SimulatedScriptMessages, ABallLandingOnAWeldedBoxBreaksTheWeldAndTheBoxsScriptHearsIt)
{
    Rigidbody* box = physics.NewBody("Box", Vector3f(0, 1.5f, 0));
    Transform& boxTransform = *box->QueryComponent<Transform>();
    AddComponentTo<BoxCollider>(boxTransform);
    Halvo::FixedJoint* weld = AddComponentTo<Halvo::FixedJoint>(boxTransform);
    weld->SetBreakForce(50);
    AddJointBreakScript(boxTransform, *weld);
    Step(20);
    EXPECT_EQ(Take(), ScriptHeard{});

    Rigidbody* ball = physics.NewBody("Ball", Vector3f(0, 3, 0));
    AddComponentTo<SphereCollider>(*ball->QueryComponent<Transform>())->SetRadius(0.25f);
    Step(40);
    EXPECT_EQ(Take(), ScriptHeard{"Box.OnJointBreak(above,50)"});
    EXPECT_EQ(boxTransform.GetGameObject().CountDerivedComponents(ClassID(Joint)), 0);
    EXPECT_LT(boxTransform.GetPosition().y, 1.3f);
}

TEST_F(SimulatedScriptMessages, AControllersScriptsHearItsHitsWhileTheMoveRunsAndPushWhatTheyChoose)
{
    StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    Rigidbody* crate = physics.NewBody("Crate", Vector3f(1.5f, 0.5f, 0));
    BoxCollider* box = AddComponentTo<BoxCollider>(*crate->QueryComponent<Transform>());
    Name(box, "Crate");
    Transform* walker = physics.NewTransform("Walker", Vector3f(0, 1.09f, 0));
    CharacterController* controller = AddComponentTo<CharacterController>(*walker);
    Name(controller, "Controller");
    MonoObject* script = AddScript(*walker, "TracesControllerHits")->GetInstance();
    ASSERT_NE(script, nullptr);
    time.SetFrameTime(1.0 / 60.0);
    Take();

    controller->Move(Vector3f(0, -0.1f, 0));
    EXPECT_EQ(Take(), ScriptHeard{"Walker.OnControllerColliderHit(Controller,Floor,at0)"});

    // The script asks to push the crate: heard before the Transform moved, the crate shoved by the
    // move's two units over the frame.
    mono_field_set_value(script, mono_class_get_field_from_name(mono_object_get_class(script), "pushed"), ObjectToMonoObjectImpl(box));
    controller->Move(Vector3f(2, 0, 0));
    EXPECT_EQ(Take(), (ScriptHeard{"Walker.OnControllerColliderHit(Controller,Crate,at0)", "Walker.OnControllerColliderHit(Controller,Floor,at0)"}));
    EXPECT_NEAR(crate->GetVelocity().x, 2.0f * 60.0f, 0.01f);
    EXPECT_LT(walker->GetPosition().x, 1.0f);
}
