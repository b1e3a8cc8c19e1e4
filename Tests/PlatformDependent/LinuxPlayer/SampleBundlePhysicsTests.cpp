// The bundle the data builder writes, started as the player starts it and stepped at the fixed
// rate: the showcase scene's ball falls onto the crate welded under it, breaks the weld, and both
// come to rest on the pitch; the walkway and its walker load with their shapes, the jointed bodies
// behind the crate with their joints, the car with its wheels and the stilt with its ray.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKit/KitController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/ShowcaseArm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace LoadingTest;

namespace
{
class SampleBundlePhysicsTest : public DataFolderTest
{
protected:
    // One fixed step as the player loop takes it: the fixed behaviours, then the physics step.
    void Step()
    {
        if (FixedBehaviourManager* fixed = GetFixedBehaviourManager())
            fixed->Update();
        GetPhysicsManager()->FixedUpdate();
    }
};
}

TEST_F(SampleBundlePhysicsTest, TheStartupBallBreaksTheCrateLooseAndBothComeToRestOnThePitch)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;

    Halvo::GameObject* ball = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Ball"));
    Halvo::GameObject* pitch = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Pitch"));
    Halvo::GameObject* crate = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Crate"));
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(crate, nullptr);
    Rigidbody* body = ball->QueryComponent<Rigidbody>();
    SphereCollider* shell = ball->QueryComponent<SphereCollider>();
    BoxCollider* turf = pitch->QueryComponent<BoxCollider>();
    ASSERT_TRUE(body != nullptr && shell != nullptr && turf != nullptr);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_EQ(shell->GetRigidbody(), body);
    ASSERT_NE(turf->GetShape(), nullptr);
    EXPECT_EQ(turf->GetRigidbody(), nullptr);
    Transform* transform = ball->QueryComponent<Transform>();
    EXPECT_EQ(transform->GetPosition().y, kSampleBallDropHeight);
    ASSERT_EQ(GetTimeManager()->GetFixedDeltaTime(), 0.02f);

    // The crate: a unit cube with a unit mass, welded to the world where it hangs.
    Rigidbody* crateBody = crate->QueryComponent<Rigidbody>();
    BoxCollider* crateBox = crate->QueryComponent<BoxCollider>();
    Halvo::FixedJoint* weld = crate->QueryComponent<Halvo::FixedJoint>();
    ASSERT_TRUE(crateBody != nullptr && crateBox != nullptr && weld != nullptr);
    EXPECT_EQ(crateBox->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(crateBody->GetMass(), 1.0f);
    EXPECT_EQ(weld->GetBreakForce(), kSampleCrateBreakForce);
    EXPECT_NE(weld->GetKitJoint(), nullptr);
    const int weldID = weld->GetInstanceID();
    Transform* crateTransform = crate->QueryComponent<Transform>();
    const Vector3f crateStart(kSampleCrateOffset, kSampleCrateHeight, 0.0f);
    EXPECT_EQ(crateTransform->GetPosition(), crateStart);

    // Mid-fall after 0.4 s: h = 3 - g t² / 2, give or take a step, with the crate still welded
    // where it hangs.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_NEAR(transform->GetPosition().y, kSampleBallDropHeight - 0.5f * 9.81f * 0.16f, 0.05f);
    EXPECT_LT(body->GetVelocity().y, -3.5f);
    EXPECT_LT(Magnitude(crateTransform->GetPosition() - crateStart), 1e-4f);
    ASSERT_EQ(crate->QueryComponent<Halvo::FixedJoint>(), weld);

    // The weld holds until the ball lands on the crate, then breaks and goes.
    int steps = 20;
    while (Object::IDToPointer(weldID) != nullptr && steps < 40)
    {
        Step();
        ++steps;
    }
    ASSERT_EQ(Object::IDToPointer(weldID), nullptr) << "the weld outlived the impact";
    EXPECT_EQ(crate->QueryComponent<Halvo::FixedJoint>(), nullptr);
    const float crateTop = kSampleCrateHeight + 0.5f;
    EXPECT_NEAR(transform->GetPosition().y, crateTop + kSampleBallRadius, 0.1f) << "broke before the ball reached the crate";

    // After both have fallen, bounced and settled: at rest on the pitch, apart, where they fell.
    for (int i = 0; i < 400; ++i)
        Step();
    EXPECT_NEAR(transform->GetPosition().y, kSampleBallRadius, 0.015f);
    EXPECT_NEAR(crateTransform->GetPosition().y, 0.5f, 0.015f);
    for (const Vector3f& position : {transform->GetPosition(), crateTransform->GetPosition()})
    {
        EXPECT_LT(std::fabs(position.x), kSamplePitchWidth / 2 - 1);
        EXPECT_LT(std::fabs(position.z), kSamplePitchLength / 2 - 1);
    }
    const Vector3f apart = transform->GetPosition() - crateTransform->GetPosition();
    EXPECT_GT(std::hypot(apart.x, apart.z), 0.5f + kSampleBallRadius) << "the ball came to rest on the crate";
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_TRUE(crateBody->IsSleeping());
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;
}

// The same through the real player, before the impact and after both have settled: each run
// quits cleanly with nothing logged, and its screenshot shows the crate where it hangs, then the
// ball and the crate where they came to rest. The clock is fixed, so the settled scene is drawn
// the same by a second run: bodies that never quite settle, or settle differently from run to
// run, would show there. (The ball mid-fall, run twice too, is the end-to-end showcase golden.)
TEST_F(SampleBundlePhysicsTest, ThePlayerShowsTheCrateBeforeTheImpactAndAtRestWithoutALoggedLine)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    // At 60 ticks a second the ball reaches the crate after about 31 ticks and both rest after
    // about 400.
    const struct
    {
        const char* frames;
        const char* golden;
        bool repeated;
    } runs[] = {{"20", "SampleCrateHanging", false}, {"500", "SampleCrateAtRest", false}, {"500", "SampleCrateAtRest", true}};
    std::vector<uint8_t> settled;
    for (const auto& run : runs)
    {
        const char* frames = run.frames;
        SCOPED_TRACE(std::string(frames) + (run.repeated ? " again" : ""));
        const std::string screenshot = m_BundleFolder + "/frame" + frames + (run.repeated ? "-again" : "") + ".png";
        output.clear();
        errors.clear();
        ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", frames, "--screenshot", screenshot, m_BundleFolder},
                      &output, &errors),
            0)
            << output << errors;
        EXPECT_EQ(errors, "") << frames;
        EXPECT_EQ(output.find("(Error: "), std::string::npos) << frames << output;
        PNGFile png;
        ASSERT_TRUE(ReadPNGFile(screenshot, png)) << screenshot;
        const std::vector<uint8_t> pixels = OpaqueRGBAPixels(png);
        if (run.repeated)
        {
            EXPECT_TRUE(pixels == settled) << "a second run drew the settled scene differently";
            continue;
        }
        EXPECT_TRUE(MatchesGolden(std::string("PlatformDependent/LinuxPlayer/Goldens/") + run.golden + ".png", pixels, png.width, png.height,
            kScreenshotTolerance));
        settled = pixels;
    }
}

// The showcase's walkway loads as a mesh collider on its shared cooked mesh and its walker as a
// character controller fitted to its capsule. The showcase level is kept in the asset-file fuzz
// corpus (HALVO_UPDATE_GOLDENS=1 writes it anew from this bundle).
TEST_F(SampleBundlePhysicsTest, TheWalkwayAndItsWalkerLoadWithTheirShapesAndTheLevelIsKept)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;

    Halvo::GameObject* walkway = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Walkway"));
    Halvo::GameObject* walker = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Walker"));
    ASSERT_NE(walkway, nullptr);
    ASSERT_NE(walker, nullptr);
    MeshCollider* ground = walkway->QueryComponent<MeshCollider>();
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->GetShape(), nullptr);
    EXPECT_EQ(ground->GetShape()->GetType(), kKitShapeMesh);
    EXPECT_TRUE(ground->IsCookedMeshShared());
    EXPECT_EQ(ground->GetMaterial().GetInstanceID(), 0) << "the default material";
    Mesh* mesh = ground->GetSharedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ground->GetShape()->GetMesh()->GetTriangleCount(), mesh->GetCollisionTriangles().size() / 3);
    CharacterController* controller = walker->QueryComponent<CharacterController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetKitController(), nullptr);
    float radius, height;
    controller->GetGlobalExtents(radius, height);
    EXPECT_FLOAT_EQ(radius, 0.5f * kSampleWalkerScale);
    EXPECT_FLOAT_EQ(height, 2.0f * kSampleWalkerScale - 2.0f * radius);
    EXPECT_FLOAT_EQ(controller->GetSkinWidth(), 0.5f * 0.16f);
    EXPECT_EQ(controller->GetKitController()->GetSlopeLimit(), 0.70710677f);

    const std::string kept = SourceTreePath("Fuzz/PlayerLoop/corpus/serialized_file/showcase-level");
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    std::string level;
    ASSERT_TRUE(ReadWholeFile(m_BundleFolder + "/Data/mainData", level));
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        ASSERT_TRUE(WriteTextFile(kept, level));
    }
    std::string keptLevel;
    ASSERT_TRUE(ReadWholeFile(kept, keptLevel)) << "run with HALVO_UPDATE_GOLDENS=1 to write " << kept;
    EXPECT_NE(keptLevel.find("Walkway"), std::string::npos);
    EXPECT_NE(keptLevel.find("Paddle"), std::string::npos) << "the kept level holds the showcase's joints";
    // The swinger's clip comes along with the level.
    EXPECT_NE(keptLevel.find("Showcase Sway"), std::string::npos);
    EXPECT_NE(keptLevel.find("Wheel Front Left"), std::string::npos) << "the kept level holds the car";
    EXPECT_NE(keptLevel.find("Stilt"), std::string::npos);
    EXPECT_NE(keptLevel.find(kShowcaseArmClipName), std::string::npos) << "the kept level holds the skinned arm and its clip";
    EXPECT_NE(keptLevel.find("Tinted Crate"), std::string::npos) << "the kept level holds the crate drawn through a use pass";
    EXPECT_NE(keptLevel.find("m_FogDensity"), std::string::npos) << "the kept level stores its render settings";
    EXPECT_NE(keptLevel.find("Ball Sparks"), std::string::npos) << "the kept level holds the ball's trail and sparks";
    EXPECT_NE(keptLevel.find("Waving Line"), std::string::npos);
}

// The jointed bodies behind the crate load with their stored settings and make their kit joints of
// the kit's three kinds, without a logged line.
TEST_F(SampleBundlePhysicsTest, TheShowcasesJointsLoadWithTheirKitJoints)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    const struct
    {
        const char* name;
        int joint;
        KitJointType kit;
    } exhibits[] = {{"Paddle", ClassID(HingeJoint), kKitJointRevolute}, {"Weight", ClassID(SpringJoint), kKitJointDistance},
        {"Upper Limb", ClassID(CharacterJoint), kKitJointD6}, {"Lower Limb", ClassID(CharacterJoint), kKitJointD6},
        {"Block", ClassID(ConfigurableJoint), kKitJointD6}};
    for (const auto& e : exhibits)
    {
        SCOPED_TRACE(e.name);
        Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), e.name));
        ASSERT_NE(gameObject, nullptr);
        Halvo::Joint* joint = static_cast<Halvo::Joint*>(gameObject->QueryComponentImplementation(e.joint));
        ASSERT_NE(joint, nullptr);
        ASSERT_NE(joint->GetKitJoint(), nullptr);
        EXPECT_EQ(joint->GetKitJoint()->GetType(), e.kit);
        EXPECT_EQ(joint->GetKitJoint()->GetActor(0), gameObject->QueryComponent<Rigidbody>()->GetActor());
    }
    Halvo::HingeJoint* hinge = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Paddle"))->QueryComponent<Halvo::HingeJoint>();
    EXPECT_TRUE(hinge->GetUseMotor());
    EXPECT_EQ(hinge->GetMotor().targetVelocity, kSamplePaddleSpeed);
    Halvo::Joint* elbow = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Lower Limb"))->QueryComponent<Halvo::CharacterJoint>();
    Halvo::GameObject* upper = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Upper Limb"));
    EXPECT_EQ(elbow->GetKitJoint()->GetActor(1), upper->QueryComponent<Rigidbody>()->GetActor());
    Halvo::ConfigurableJoint* slide = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Block"))->QueryComponent<Halvo::ConfigurableJoint>();
    EXPECT_EQ(slide->GetTargetPosition(), Vector3f(kSampleBlockTarget, 0, 0));
    EXPECT_EQ(slide->GetXDrive().mode, 1);
}

// The car's four wheels load as kit wheels on the car's body with the data builder's values, the
// stilt's ray as a flagged capsule on its own, without a logged line; a few seconds in, every wheel
// stands on the pitch and the stilt's box hangs its ray's length above it.
TEST_F(SampleBundlePhysicsTest, TheShowcasesCarStandsOnItsWheelsAndTheStiltOnItsRay)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", m_BundleFolder}, &output, &errors), 0) << output << errors;
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

    Halvo::GameObject* car = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Car"));
    ASSERT_NE(car, nullptr);
    Rigidbody* body = car->QueryComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetActor(), nullptr);
    std::vector<WheelCollider*> wheels;
    for (const char* name : {"Wheel Front Left", "Wheel Front Right", "Wheel Rear Left", "Wheel Rear Right"})
    {
        SCOPED_TRACE(name);
        Halvo::GameObject* holder = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), name));
        ASSERT_NE(holder, nullptr);
        WheelCollider* wheel = holder->QueryComponent<WheelCollider>();
        ASSERT_NE(wheel, nullptr);
        ASSERT_NE(wheel->GetShape(), nullptr);
        const KitShape& shape = *wheel->GetShape();
        EXPECT_EQ(shape.GetType(), kKitShapeWheel);
        EXPECT_EQ(&shape.GetActor(), body->GetActor());
        EXPECT_EQ(shape.GetRadius(), kShowcaseWheelRadius);
        EXPECT_EQ(shape.GetSuspensionTravel(), kShowcaseWheelTravel);
        EXPECT_EQ(shape.GetSuspension().spring, kShowcaseWheelSpring);
        EXPECT_EQ(shape.GetSuspension().damper, kShowcaseWheelDamper);
        EXPECT_EQ(shape.GetInverseWheelMass(), 1.0f / kShowcaseWheelMass);
        EXPECT_EQ(shape.GetLateralTireForceFunction().extremumValue, kShowcaseTireCurve[1]);
        EXPECT_EQ(shape.GetLongitudalTireForceFunction().asymptoteSlip, kShowcaseTireCurve[2]);
        EXPECT_EQ(shape.GetMaterial(), 2);
        wheels.push_back(wheel);
    }
    Halvo::GameObject* stilt = static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Stilt"));
    ASSERT_NE(stilt, nullptr);
    RaycastCollider* ray = stilt->QueryComponent<RaycastCollider>();
    ASSERT_NE(ray, nullptr);
    ASSERT_NE(ray->GetShape(), nullptr);
    EXPECT_EQ(ray->GetShape()->GetType(), kKitShapeCapsule);
    EXPECT_EQ(ray->GetShape()->GetDesc().capsuleFlags, uint32_t(kKitCapsuleRay));
    EXPECT_EQ(ray->GetShape()->GetHeight(), kShowcaseStiltLength);
    EXPECT_EQ(ray->GetShape()->GetRadius(), 0.00001f);
    EXPECT_EQ(&ray->GetShape()->GetActor(), stilt->QueryComponent<Rigidbody>()->GetActor());

    for (int i = 0; i < 150; ++i)
        Step();
    for (WheelCollider* wheel : wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_EQ(hit.collider, static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), "Pitch"))->QueryComponent<BoxCollider>());
        EXPECT_GT(hit.force, 0.0f);
    }
    EXPECT_NEAR(stilt->QueryComponent<Transform>()->GetPosition().y, kShowcaseStiltLength, 0.02f);
}
