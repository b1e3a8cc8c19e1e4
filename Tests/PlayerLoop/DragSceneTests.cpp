// The game's drag, without its scripts: a scene written through the data-folder builder and
// started as the player starts it, where a kinematic handle moved every step drags a piece through
// a fixed joint, the piece pushes the ball, and the ball rolls into the goal's trigger.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace LoadingTest;

namespace
{
const Vector3f kPieceStart(0, 0.3f, -1);
const Vector3f kBallStart(0, 0.25f, 1);
const float kDragSpeed = 3.0f;

Halvo::GameObject& SceneObject(const char* name, const Vector3f& position, const char* first, const char* second = nullptr)
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", first, second, nullptr);
    gameObject.QueryComponent<Transform>()->SetPosition(position);
    return gameObject;
}

class DragSceneTest : public DataFolderTest
{
protected:
    // The pitch, the ball, a piece and its handle welded to it, and a goal: a trigger in front of
    // a wall that stops the ball.
    void WriteDragScene()
    {
        DataFolderBuilder builder(m_DataFolder);
        builder.AddScene("Assets/Drag.scene");
        Halvo::GameObject& pitch = SceneObject("Pitch", Vector3f(0, -0.5f, 0), "BoxCollider");
        pitch.QueryComponent<BoxCollider>()->SetSize(Vector3f(10, 1, 24));
        Halvo::GameObject& ball = SceneObject("Ball", kBallStart, "Rigidbody", "SphereCollider");
        ball.QueryComponent<SphereCollider>()->SetRadius(0.25f);
        Halvo::GameObject& piece = SceneObject("Piece", kPieceStart, "Rigidbody", "SphereCollider");
        piece.QueryComponent<SphereCollider>()->SetRadius(0.3f);
        piece.QueryComponent<Rigidbody>()->SetMass(2);
        Halvo::GameObject& handle = SceneObject("Handle", kPieceStart, "Rigidbody", "FixedJoint");
        handle.QueryComponent<Rigidbody>()->SetIsKinematic(true);
        handle.QueryComponent<Halvo::FixedJoint>()->SetConnectedBody(piece.QueryComponent<Rigidbody>());
        Halvo::GameObject& goal = SceneObject("Goal", Vector3f(0, 0.5f, 7), "BoxCollider");
        goal.QueryComponent<BoxCollider>()->SetSize(Vector3f(3, 1, 4));
        goal.QueryComponent<BoxCollider>()->SetIsTrigger(true);
        Halvo::GameObject& wall = SceneObject("Back Wall", Vector3f(0, 0.5f, 9.5f), "BoxCollider");
        wall.QueryComponent<BoxCollider>()->SetSize(Vector3f(4, 1, 1));
        for (Halvo::GameObject* gameObject : {&pitch, &ball, &piece, &handle, &goal, &wall})
            builder.AddSceneObject(0, *gameObject);
        WriteDataFolder(builder);
    }

    static Halvo::GameObject& Find(const char* name)
    {
        Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), name));
        EXPECT_NE(gameObject, nullptr) << name;
        return *gameObject;
    }

    // One fixed step as the player loop takes it.
    static void Step()
    {
        if (FixedBehaviourManager* fixed = GetFixedBehaviourManager())
            fixed->Update();
        GetPhysicsManager()->FixedUpdate();
    }
};
}

TEST_F(DragSceneTest, AHandleDragsThePieceWhichPushesTheBallIntoTheGoal)
{
    WriteDragScene();
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];

    Halvo::GameObject& handle = Find("Handle");
    Halvo::GameObject& piece = Find("Piece");
    Halvo::GameObject& ball = Find("Ball");
    Halvo::GameObject& goal = Find("Goal");
    Halvo::FixedJoint* weld = handle.QueryComponent<Halvo::FixedJoint>();
    ASSERT_NE(weld, nullptr);
    ASSERT_NE(weld->GetKitJoint(), nullptr);
    EXPECT_EQ(weld->GetConnectedBody(), PPtr<Rigidbody>(piece.QueryComponent<Rigidbody>()));

    // What the game's scripts would hear, heard by small components of the test's own.
    ScopedTestMessageHandlers handlers(&ListenToPhysicsMessages);
    HeardPhysicsMessages().clear();
    RecordingComponent* goalListener = AddPhysicsListener(*goal.QueryComponent<Transform>());
    RecordingComponent* ballListener = AddPhysicsListener(*ball.QueryComponent<Transform>());

    // The finger drags for 1.5 s straight at the goal, then lets the ball roll on.
    Rigidbody* handleBody = handle.QueryComponent<Rigidbody>();
    const float dt = GetTimeManager()->GetFixedDeltaTime();
    Vector3f target = kPieceStart;
    for (int i = 0; i < 75; ++i)
    {
        target.z += kDragSpeed * dt;
        handleBody->MovePosition(target);
        Step();
    }
    // The piece followed the handle, welded: no farther behind than one step's move, though it
    // struck the ball and pushes it on.
    Transform& pieceTransform = *piece.QueryComponent<Transform>();
    EXPECT_NEAR(pieceTransform.GetPosition().z, target.z, kDragSpeed * dt + 0.01f);
    EXPECT_NEAR(pieceTransform.GetPosition().y, kPieceStart.y, 0.02f);
    for (int i = 0; i < 200; ++i)
        Step();

    // The piece hit the ball first, then the ball entered the goal and stayed there.
    const std::vector<std::string> ballHeard = PhysicsMessagesHeardBy(ballListener);
    const std::vector<std::string> goalHeard = PhysicsMessagesHeardBy(goalListener);
    ASSERT_FALSE(goalHeard.empty());
    EXPECT_EQ(goalHeard.front(), "OnTriggerEnter");
    EXPECT_EQ(std::count(goalHeard.begin(), goalHeard.end(), "OnTriggerExit"), 0);
    SphereCollider* shell = ball.QueryComponent<SphereCollider>();
    Collider* pieceCollider = piece.QueryComponent<SphereCollider>();
    bool pushed = false, entered = false;
    for (const HeardPhysicsMessage& heard : HeardPhysicsMessages())
    {
        if (heard.receiver == ballListener && heard.message == "OnCollisionEnter" && heard.collider == pieceCollider)
            pushed = true;
        if (heard.receiver == goalListener && heard.message == "OnTriggerEnter")
        {
            EXPECT_TRUE(pushed);
            EXPECT_EQ(heard.collider, shell);
            entered = true;
        }
        if (heard.receiver == ballListener && heard.message == "OnTriggerEnter")
        {
            EXPECT_EQ(heard.collider, goal.QueryComponent<BoxCollider>());
        }
    }
    EXPECT_TRUE(pushed && entered);
    const Vector3f rest = ball.QueryComponent<Transform>()->GetPosition();
    const AABB inside = goal.QueryComponent<BoxCollider>()->GetBounds();
    EXPECT_TRUE(inside.IsInside(rest)) << rest.x << ", " << rest.y << ", " << rest.z;
    EXPECT_LT(Magnitude(ball.QueryComponent<Rigidbody>()->GetVelocity()), 0.1f);
    // The handle stayed where the finger left it, the piece with it.
    EXPECT_NEAR(pieceTransform.GetPosition().z, target.z, 0.01f);

    for (RecordingComponent* listener : {goalListener, ballListener})
    {
        listener->GetGameObject().RemoveComponent(listener);
        DestroyObject(listener);
    }
}
