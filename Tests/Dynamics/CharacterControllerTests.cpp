// Character controllers on the recording back end, where nothing stands in a controller's way:
// defaults, sizes under scale and rotation, what reaches the kit controller, the stored form, the
// Transform written by moves and by the once-a-frame write-back, teleports and live settings.
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsKit/KitController.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const float kControllerNaN = std::numeric_limits<float>::quiet_NaN();

// Each component is checked by itself, so a failure shows which axis is off.
void ExpectNearVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Transform-changed messages heard by listeners of the recording class B.
void RegisterTransformListener()
{
    // Handed to ScopedTestMessageHandlers by the tests that count transform messages; components
    // of class B record the message through this handler.
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, kTransformChanged, &RecordMessage, kTransformChanged.parameterClassName);
}

// Each test gets its own recording kit and clock. The physics is declared before the time, so it
// is built first and torn down last.
class CharacterControllerTest : public testing::Test
{
protected:
    CharacterControllerTest() : physics(&RecordingKit::Create), time(0.02f) {}

    CharacterController* Make(const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Transform* transform = physics.NewTransform("Character", position);
        // The scale is set before the component is added, so the controller is first created at
        // its final size and no resize is mixed into the test.
        transform->SetLocalScale(scale);
        return AddComponentTo<CharacterController>(*transform);
    }

    static Transform& TransformOf(CharacterController& controller) { return *controller.QueryComponent<Transform>(); }

    void NextFrame()
    {
        // One frame lasts a sixtieth of a second, the figure behind the expected speeds: a move of
        // 1 unit in a frame reads as 60 units per second.
        m_Now += 1.0 / 60.0;
        time.Time().SetTime(m_Now);
    }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    double m_Now = 0.0;
};
}

TEST_F(CharacterControllerTest, ResetOnAnEmptyGameObjectGivesTheDefaults)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(controller->GetRadius(), 0.3f);
    EXPECT_FLOAT_EQ(controller->GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(controller->GetSlopeLimit(), 90.0f);
    EXPECT_FLOAT_EQ(controller->GetStepOffset(), 0.3f);
    EXPECT_FLOAT_EQ(controller->GetSkinWidth(), 0.08f);
    EXPECT_FLOAT_EQ(controller->GetMinMoveDistance(), 0.0f);
    EXPECT_EQ(controller->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_TRUE(controller->GetDetectCollisions());
    ASSERT_NE(controller->GetKitController(), nullptr);
    const KitCapsuleControllerDesc& desc = controller->GetKitController()->GetDesc();
    EXPECT_FLOAT_EQ(desc.radius, 0.3f);
    // The kit's height is the straight part between the two round caps: 2.0 - 2 * 0.3 = 1.4. The
    // component's own height covers the whole capsule.
    EXPECT_FLOAT_EQ(desc.height, 1.4f);
    EXPECT_FLOAT_EQ(desc.skinWidth, 0.08f);
    EXPECT_FLOAT_EQ(desc.stepOffset, 0.3f);
    EXPECT_EQ(desc.userData, controller);
    // Its capsule is found through its shape, whose actor is no rigid body.
    EXPECT_EQ(controller->GetShape()->GetUserData(), controller);
    EXPECT_EQ(controller->GetShape()->GetActor().GetUserData(), nullptr);
    EXPECT_EQ(controller->GetRigidbody(), nullptr);
}

TEST_F(CharacterControllerTest, ResetLeavesALiveControllerAtTheDefaultsWhateverTheBoundsSay)
{
    Mesh* cube = NewPrimitiveMesh(kCubeShape, "Cube");
    Transform* transform = physics.NewTransform("Crate", Vector3f(0, 0, 0));
    transform->SetLocalScale(Vector3f(1, 1, 1));
    AddComponentTo<MeshFilter>(*transform)->SetSharedMesh(cube);
    CharacterController* controller = AddComponentTo<CharacterController>(*transform);
    // These values all differ from the defaults, so the checks after Reset cannot pass by leaving
    // things as they were.
    controller->SetRadius(3.0f);
    controller->SetHeight(9.0f);
    controller->SetCenter(Vector3f(0, 4, 0));
    ASSERT_NE(controller->GetKitController(), nullptr);
    controller->Reset();
    // The cube's bounds (half a unit from its centre) decide the skin alone.
    EXPECT_FLOAT_EQ(controller->GetSkinWidth(), 0.5f * 0.16f);
    EXPECT_FLOAT_EQ(controller->GetRadius(), 0.3f);
    EXPECT_FLOAT_EQ(controller->GetHeight(), 2.0f);
    // The kit's description is read as well as the component's fields, because Reset must carry
    // the defaults through to the capsule that already exists.
    const KitCapsuleControllerDesc& desc = controller->GetKitController()->GetDesc();
    EXPECT_FLOAT_EQ(desc.radius, 0.3f);
    EXPECT_FLOAT_EQ(desc.height, 1.4f);
    EXPECT_FLOAT_EQ(desc.skinWidth, 0.08f);
    EXPECT_FLOAT_EQ(controller->GetShape()->GetRadius(), 0.3f);
    // The centre of (0, 4, 0) set above must be gone too, which puts the capsule back at the
    // Transform's origin.
    ExpectNearVector(controller->GetKitController()->GetDebugPosition(), Vector3f(0, 0, 0));
    // The mesh was made by this test and is only shared with the filter, so the test destroys it.
    DestroyObject(cube);
}

TEST_F(CharacterControllerTest, TheCapsuleIsScaledButStandsUprightWhateverTheTransformsRotation)
{
    CharacterController* controller = Make(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    controller->SetCenter(Vector3f(0, 1, 0));
    // The centre is scaled before it is added to the position: 1 + 2 * 1 = 3 in y.
    ExpectNearVector(controller->GetWorldCenterPosition(), Vector3f(1, 3, 1));
    ExpectNearVector(controller->GetKitController()->GetDebugPosition(), Vector3f(1, 3, 1));
    float radius, height;
    controller->GetGlobalExtents(radius, height);
    EXPECT_FLOAT_EQ(radius, 0.6f);
    // At scale 2 the full height is 4 and the radius 0.6, so the two caps take 1.2 and leave 2.8
    // for the straight part.
    EXPECT_FLOAT_EQ(height, 4.0f - 1.2f);

    // A quarter turn about z would carry the scaled centre from (0, 2, 0) to (-2, 0, 0), and the
    // capsule to (-1, 1, 1), if rotation counted. The unchanged position shows that it does not.
    TransformOf(*controller).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.14159265f * 0.5f));
    ExpectNearVector(controller->GetWorldCenterPosition(), Vector3f(1, 3, 1));
    ExpectNearVector(controller->GetKitController()->GetDebugPosition(), Vector3f(1, 3, 1));
    // The capsule's long axis is its local y, so turning that vector by the shape's pose shows
    // whether it still stands upright.
    const Vector3f axis = controller->GetShape()->GetGlobalPose().rotation * Vector3f(0, 1, 0);
    ExpectNearVector(axis, Vector3f(0, 1, 0));

    // A scale change resizes the live capsule; sizes never fall below the kit's smallest.
    TransformOf(*controller).SetLocalScale(Vector3f(1, 0.1f, 3));
    // The radius follows the larger of the two horizontal scales: 0.3 * 3 = 0.9, not 0.3 * 1.
    EXPECT_FLOAT_EQ(controller->GetKitController()->GetDesc().radius, 0.9f);
    // The scaled height is 2 * 0.1 = 0.2, less than the caps' 1.8, so the straight part would be
    // -1.6 and is held at the smallest size instead.
    EXPECT_FLOAT_EQ(controller->GetKitController()->GetDesc().height, 0.00001f);
}

TEST_F(CharacterControllerTest, TheSlopeLimitReachesTheKitAsTheCosineOfTheAngle)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    controller->SetSlopeLimit(45.0f);
    // The kit controller is fetched afresh after each change of the limit, because setting the
    // slope limit makes a new one and an older pointer would be stale.
    EXPECT_EQ(controller->GetKitController()->GetSlopeLimit(), 0.70710677f);
    controller->SetSlopeLimit(90.0f);
    // Half of pi is not exact in single precision, so the cosine of 90 degrees comes out slightly
    // below zero. The tight tolerance pins that value and not a plain 0.
    EXPECT_NEAR(controller->GetKitController()->GetSlopeLimit(), -4.37e-8f, 1e-9f);
    controller->SetStepOffset(0.5f);
    EXPECT_FLOAT_EQ(controller->GetKitController()->GetStepOffset(), 0.5f);
}

TEST_F(CharacterControllerTest, WithoutAControllerMovesAnswerNothingAndLeaveTheTransform)
{
    CharacterController* controller = Make(Vector3f(2, 3, 4));
    // Deactivating the game object takes away the kit controller and its shape while the component
    // lives on, which is the state the moves below have to cope with.
    controller->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(controller->GetKitController(), nullptr);
    EXPECT_EQ(controller->GetShape(), nullptr);
    // Time has to advance first, since the speed gained in the fall is one frame's worth: 9.81 /
    // 60, about 0.16.
    NextFrame();
    EXPECT_EQ(controller->Move(Vector3f(1, 0, 0)), 0u);
    EXPECT_FALSE(controller->SimpleMove(Vector3f(1, 0, 0)));
    EXPECT_EQ(TransformOf(*controller).GetPosition(), Vector3f(2, 3, 4));
    // The fall is still counted.
    EXPECT_NEAR(controller->GetVerticalSpeed(), -9.81f / 60.0f, 1e-4f);
    // Activating the object again makes a new kit controller, so the loss above is not permanent.
    controller->GetGameObject().Activate();
    EXPECT_NE(controller->GetKitController(), nullptr);
}

TEST_F(CharacterControllerTest, AMoveWritesTheTransformWithoutTellingTheGameObject)
{
    ScopedTestMessageHandlers handlers(&RegisterTransformListener);
    CharacterController* controller = Make(Vector3f(0, 5, 0));
    controller->SetCenter(Vector3f(0, 1, 0));
    TransformOf(*controller).GetGameObject().AddComponent(new RecordingComponent(kRecordingClassB));
    NextFrame();
    // Cleared just before the move, so messages sent while the objects were being set up do not
    // count.
    RecordedCalls().clear();
    EXPECT_EQ(controller->Move(Vector3f(1, -2, 0.5f)), 0u) << "nothing is in the way";
    EXPECT_TRUE(RecordedCallsOf("OnTransformChanged").empty());
    ExpectNearVector(TransformOf(*controller).GetPosition(), Vector3f(1, 3, 0.5f));
    // Velocity is the distance moved divided by the frame time: (1, -2, 0.5) * 60 = (60, -120,
    // 30).
    ExpectNearVector(controller->GetVelocity(), Vector3f(60, -120, 30), 0.01f);
    // The kit holds the capsule's centre, so it stands one unit above the Transform's (1, 3, 0.5).
    ExpectNearVector(controller->GetKitController()->GetDebugPosition(), Vector3f(1, 4, 0.5f));
}

TEST_F(CharacterControllerTest, TheWriteBackGoesInCreationOrderWithoutTeleportingTheControllers)
{
    ScopedTestMessageHandlers handlers(&RegisterTransformListener);
    CharacterController* first = Make(Vector3f(0, 0, 0));
    CharacterController* second = Make(Vector3f(5, 0, 0));
    RecordingComponent* firstListener = new RecordingComponent(kRecordingClassB);
    RecordingComponent* secondListener = new RecordingComponent(kRecordingClassB);
    first->GetGameObject().AddComponent(firstListener);
    second->GetGameObject().AddComponent(secondListener);
    // Falling, both have a vertical speed that a teleport would clear.
    NextFrame();
    // Even a move of zero picks up gravity for the frame, which gives both controllers the
    // downward speed checked below.
    first->SimpleMove(Vector3f(0, 0, 0));
    second->SimpleMove(Vector3f(0, 0, 0));
    ASSERT_LT(first->GetVerticalSpeed(), 0.0f);

    // The cases run in this order on the same two controllers. Setting the centre makes the first
    // controller anew, which moves it behind the second in the update order.
    const struct
    {
        const char* name;
        std::function<void()> change;
        std::vector<Object*> order;
    } cases[] = {
        {"as made", [] {}, {firstListener, secondListener}},
        {"the first made anew goes last", [&] { first->SetCenter(Vector3f(0, 0.5f, 0)); }, {secondListener, firstListener}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change();
        // Cleared after the change and before the update, so only the messages of the write-back
        // are compared.
        RecordedCalls().clear();
        CharacterController::UpdateControllers();
        std::vector<Object*> heard;
        for (const ComponentCall& call : RecordedCallsOf("OnTransformChanged"))
            heard.push_back(call.component);
        EXPECT_EQ(heard, c.order);
        // Had the write-back been taken for a teleport, these speeds would be 0. In the second
        // case the first controller has also been made anew and still keeps its fall.
        EXPECT_LT(first->GetVerticalSpeed(), 0.0f);
        EXPECT_LT(second->GetVerticalSpeed(), 0.0f);
    }
    // The filtered position, less the centre, is where the Transform stands.
    ExpectNearVector(TransformOf(*first).GetPosition(), first->GetKitController()->GetFilteredPosition() - Vector3f(0, 0.5f, 0));
    // The controllers' own handler is back on: a teleport now moves the capsule and clears the fall.
    TransformOf(*second).SetPosition(Vector3f(-3, 2, 1));
    // The second controller's centre is still zero, so its capsule stands exactly where the
    // Transform was put.
    ExpectNearVector(second->GetKitController()->GetDebugPosition(), Vector3f(-3, 2, 1));
    EXPECT_EQ(second->GetVerticalSpeed(), 0.0f);
}

TEST_F(CharacterControllerTest, SettersChangeALiveControllerInPlaceOrMakeItAnew)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    KitController* kit = controller->GetKitController();
    // The changes pile up on one controller, and the checks after the loop rely on all of them.
    // The two cases that make it anew come last, so they show that the earlier settings are
    // carried over.
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool anew;
    } cases[] = {
        {"radius", [&] { controller->SetRadius(0.5f); }, false},
        {"height", [&] { controller->SetHeight(3.0f); }, false},
        {"step offset", [&] { controller->SetStepOffset(0.2f); }, false},
        {"collisions", [&] { controller->SetDetectCollisions(false); }, false},
        {"slope limit", [&] { controller->SetSlopeLimit(30.0f); }, true},
        {"centre", [&] { controller->SetCenter(Vector3f(0, 1, 0)); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingKit::Calls().clear();
        // The serial is taken before the change, because the old actor may be gone afterwards.
        // Comparing serials is also surer than comparing pointers, as a new object can land at a
        // freed address.
        const uint32_t serial = kit->GetActor()->GetSerial();
        c.change();
        // The pointer must be fetched again here, or the next round would use a controller that
        // has been replaced.
        kit = controller->GetKitController();
        EXPECT_EQ(kit->GetActor()->GetSerial() != serial, c.anew);
        EXPECT_EQ(RecordingKit::CallsStartingWith("createActor").size(), c.anew ? 1u : 0u);
    }
    const KitCapsuleControllerDesc& desc = kit->GetDesc();
    EXPECT_FLOAT_EQ(desc.radius, 0.5f);
    // Height 3 less two caps of 0.5 leaves 2.
    EXPECT_FLOAT_EQ(desc.height, 2.0f);
    EXPECT_FLOAT_EQ(desc.stepOffset, 0.2f);
    EXPECT_FALSE(kit->GetCollision()) << "a new controller keeps the switch";
    // The switch is checked on the actor too, where it is stored the other way round: no
    // collisions means the disabling flag is set.
    EXPECT_TRUE(kit->GetActor()->ReadActorFlag(kKitActorDisableCollision));
    EXPECT_NEAR(desc.slopeLimit, std::cos(30.0f / 180.0f * 3.14159265f), 1e-6f);
    // The Transform is at the origin, so the new controller starts at its centre alone.
    ExpectNearVector(desc.position, Vector3f(0, 1, 0));
}

TEST_F(CharacterControllerTest, TheStoredFormIsVersionOneAndNamesWhatItCannotSimulate)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    // The name is needed further down, where the log messages are expected to quote it.
    controller->GetGameObject().SetName("Hero");
    ExpectStoredFields(*controller, {{"m_GameObject", "PPtr<GameObject>", false}, {"m_Height", "float", true}, {"m_Radius", "float", true},
                                        {"m_SlopeLimit", "float", true}, {"m_StepOffset", "float", true}, {"m_SkinWidth", "float", true},
                                        {"m_MinMoveDistance", "float", false}, {"m_Center", "Vector3f", false}});
    TypeTree tree;
    GenerateTypeTree(*controller, tree);
    EXPECT_EQ(tree.m_Version, 1);

    // Both values differ from the defaults, so the copy can only show them if they were read from
    // the bytes.
    controller->SetHeight(1.5f);
    controller->SetSlopeLimit(60.0f);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*controller);
    CharacterController* copy = Make(Vector3f(0, 0, 0));
    // The stored bytes begin with a reference to Hero's game object, and reading them overwrites
    // the copy's own. The copy's object is therefore remembered here and put back before it
    // awakes.
    Halvo::GameObject* home = copy->GetGameObjectPtr();
    ReadObjectFromBytes(*copy, bytes);
    copy->SetGameObject(home);
    copy->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(copy->GetHeight(), 1.5f);
    EXPECT_FLOAT_EQ(copy->GetSlopeLimit(), 60.0f);
    ASSERT_NE(copy->GetKitController(), nullptr);

    // The offsets count back from the end of the image, whose last 36 bytes are six floats from
    // the height to the minimum move distance and the three of the centre. So 36 is the height, 32
    // the radius and 8 the centre's y.
    const struct
    {
        const char* name;
        size_t offsetFromEnd;
        const char* says;
    } damaged[] = {{"height", 36, "a height"}, {"radius", 32, "a radius"}, {"centre", 8, "a centre"}};
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.name);
        // Each round starts from the intact bytes, so exactly one value is damaged and the message
        // can be tied to it.
        std::vector<UInt8> broken = bytes;
        std::memcpy(broken.data() + broken.size() - d.offsetFromEnd, &kControllerNaN, sizeof(float));
        // The bytes came from this same controller, so the game object they refer to is already
        // the right one.
        ReadObjectFromBytes(*controller, broken);
        LogCapture log;
        controller->AwakeFromLoad(kDidLoadFromDisk);
        // In the first round a live controller from before the read has to disappear as well, not
        // merely fail to be created.
        EXPECT_EQ(controller->GetKitController(), nullptr);
        EXPECT_EQ(controller->GetShape(), nullptr);
        EXPECT_TRUE(log.Contains(std::string("The CharacterController of 'Hero' has ") + d.says + " that is not finite"))
            << testing::PrintToString(log.Messages());
    }
}
