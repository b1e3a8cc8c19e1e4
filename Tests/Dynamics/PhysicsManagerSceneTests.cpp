// The physics manager's active scene on Bullet: bodies stepped by the fixed step, the layer
// groups the manager sets up, and contact messages by the messages game objects handle.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
// Makes the recording class listen to all three contact messages; which of them a particular
// component handles is decided by the mask Cube gives it.
void RegisterContactRecorders()
{
    for (const MessageIdentifier* message : {&kEnterContact, &kExitContact, &kStayContact})
        Halvo::GameObject::RegisterMessageHandler(kRecordingClassC, *message, &RecordMessage, typeid(Collision*).name());
}

class PhysicsSceneTest : public testing::Test
{
protected:
    PhysicsSceneTest() : physics(&CreateBulletSDK), time(0.02f)
    {
        // A static floor whose top is at height 0, as a static collider would make it.
        floorTransform = physics.NewTransform("floor", Vector3f(0, -0.5f, 0));
        // The collider is only a component here. The actor that bodies really land on is created
        // by hand below, and its shape's userData names this collider as the one touched.
        floor = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
        floorTransform->GetGameObject().AddComponent(floor);
        KitActorDesc desc;
        desc.globalPose.position = Vector3f(0, -0.5f, 0);
        desc.shapes.push_back(KitShapeDesc::Box(Vector3f(50, 0.5f, 50)));
        desc.shapes.back().userData = floor;
        floorActor = physics.Scene().CreateActor(desc);
    }
    // The actor was made by the fixture, so it is released here, while the physics member still
    // exists.
    ~PhysicsSceneTest() override { physics.Scene().ReleaseActor(*floorActor); }

    // A unit cube body with its bottom at the height, on the layer, and a component that
    // handles the given messages.
    Rigidbody* Cube(const std::string& name, const Vector3f& bottom, uint16_t layer = 0, int handledMessages = -1)
    {
        Transform* transform = physics.NewTransform(name, bottom + Vector3f(0, 0.5f, 0));
        // The default of -1 adds no recorder, while 0 adds one that handles nothing. The recorder
        // goes on before the body, so the game object already has its messages when the body is
        // made.
        if (handledMessages >= 0)
            transform->GetGameObject().AddComponent(new RecordingComponent(kRecordingClassC, handledMessages));
        Rigidbody* body = ScopedPhysics::AddBody(*transform);
        KitShapeDesc shape = KitShapeDesc::Box(Vector3f(0.5f, 0.5f, 0.5f));
        shape.group = layer;
        body->GetActor()->CreateShape(shape);
        // The shape joins an actor that already exists, so its mass properties are worked out
        // again, from the body's own mass with a density of 0.
        body->GetActor()->UpdateMassFromShapes(0.0f, body->GetMass());
        return body;
    }

    void Steps(int count)
    {
        // Every call is one fixed step of 0.02 s, so 25 steps are half a second.
        for (int i = 0; i < count; ++i)
            physics.Manager().FixedUpdate();
    }

    static float Height(Rigidbody* body) { return body->QueryComponent<Transform>()->GetPosition().y; }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    Transform* floorTransform;
    BoxCollider* floor;
    KitActor* floorActor;
};

// What the recording component of a body's game object heard.
std::vector<std::string> Heard(Rigidbody* body)
{
    std::vector<std::string> heard;
    Halvo::Component* recorder = body->GetGameObject().QueryComponentImplementation(kRecordingClassC);
    // Keeps the calls of this recorder whose name starts with the 11 characters of "OnCollision",
    // in the order they were recorded.
    for (const ComponentCall& call : RecordedCalls())
        if (call.component == recorder && call.what.compare(0, 11, "OnCollision") == 0)
            heard.push_back(call.what);
    return heard;
}
}

TEST_F(PhysicsSceneTest, ABodyFallsAndRestsThroughTheFixedStep)
{
    Rigidbody* body = Cube("cube", Vector3f(0, 2, 0));
    Steps(25);
    // The centre starts at 2.5 and free fall over 0.5 s covers about 1.23, so it must be below
    // about 1.32, with 0.05 of slack included.
    EXPECT_LT(Height(body), 2.5f - 0.5f * 9.81f * 0.25f + 0.05f);
    Steps(100);
    // The resting height is 0.01 less than the half extent of 0.5, as the cube sinks slightly into
    // the floor.
    EXPECT_NEAR(Height(body), 0.49f, 0.005f);
}

TEST_F(PhysicsSceneTest, Layer3PassesThroughLayer3ButRestsOnLayer0)
{
    Rigidbody* lower = Cube("lower on 3", Vector3f(0, 0, 0), 3);
    Rigidbody* upper = Cube("upper on 3", Vector3f(0, 1.5f, 0), 3);
    Rigidbody* base = Cube("base on 0", Vector3f(5, 0, 0), 0);
    Rigidbody* top = Cube("top on 3", Vector3f(5, 1.5f, 0), 3);
    // Three seconds are enough for both upper cubes to fall and settle.
    Steps(150);
    EXPECT_NEAR(Height(lower), 0.49f, 0.005f);
    // Upper shares its column with lower and still reaches the floor, so the two end up in the
    // same place.
    EXPECT_NEAR(Height(upper), 0.49f, 0.005f);
    EXPECT_NEAR(Height(base), 0.49f, 0.005f);
    // Standing on another cube adds a second contact that sinks by 0.01: 1.5 - 0.02 = 1.48.
    EXPECT_NEAR(Height(top), 1.48f, 0.01f);
}

TEST_F(PhysicsSceneTest, ContactMessagesFollowTheMessagesAGameObjectHandles)
{
    ScopedTestMessageHandlers handlers(&RegisterContactRecorders);
    RecordedCalls().clear();
    Rigidbody* silent = Cube("handles nothing", Vector3f(0, 0.1f, 0), 0, 0);
    // Starts 0.1 above the top of the silent cube, so the two also touch each other within the 15
    // steps.
    Rigidbody* silentOnTop = Cube("handles nothing either", Vector3f(0, 1.2f, 0), 0, 0);
    Rigidbody* enterExit = Cube("enter and exit", Vector3f(5, 0.1f, 0), 0, Halvo::kHasCollisionEnterExit);
    Rigidbody* staying = Cube("stay", Vector3f(10, 0.1f, 0), 0, Halvo::kHasCollisionStay);
    // The actor's group follows from the handled messages: nothing gives 0, enter and exit 1, stay
    // 2.
    EXPECT_EQ(silent->GetActor()->GetGroup(), 0);
    EXPECT_EQ(enterExit->GetActor()->GetGroup(), 1);
    EXPECT_EQ(staying->GetActor()->GetGroup(), 2);
    Steps(15);
    // Two bodies of group 0 on each other and on the floor report nothing.
    EXPECT_TRUE(Heard(silent).empty());
    EXPECT_TRUE(Heard(silentOnTop).empty());
    EXPECT_EQ(Heard(enterExit), std::vector<std::string>{"OnCollisionEnter"});
    const std::vector<std::string> stayed = Heard(staying);
    ASSERT_GE(stayed.size(), 3u);
    EXPECT_EQ(stayed[0], "OnCollisionEnter");
    for (size_t i = 1; i < stayed.size(); ++i)
        EXPECT_EQ(stayed[i], "OnCollisionStay");

    RecordedCalls().clear();
    // Lifts the actors clear of the floor; one step of falling covers only about 0.004 of the 3
    // units, so the contact must end.
    for (Rigidbody* body : {enterExit, staying})
        body->GetActor()->SetGlobalPosition(body->GetActor()->GetGlobalPosition() + Vector3f(0, 3, 0));
    Steps(1);
    EXPECT_EQ(Heard(enterExit), std::vector<std::string>{"OnCollisionExit"});
    EXPECT_EQ(Heard(staying), std::vector<std::string>{"OnCollisionExit"});
}
