// The physics manager's start-up and shut-down, its settings and their stored form, and the
// materials it keeps, on the recording back end.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace SerializeTest;

namespace
{
// NaN compares unequal even to itself, so a test that stores it can only check that the value held
// before is still there and that a line was logged.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// GoogleTest builds a new fixture object for each test, so ScopedPhysics is set up before the body
// of the test and torn down after it. Materials that a test makes with new are destroyed by that
// test, while physics is still up.
class PhysicsManagerTest : public testing::Test
{
protected:
    PhysicsManagerTest() : physics(&RecordingKit::Create) {}

    PhysicsManager& Manager() { return physics.Manager(); }

    ScopedPhysics physics;
};

// The manager's settings as an older writer stored them: the bounce threshold under its
// misspelt name, and some fields missing.
struct OldSettings
{
    // Declared under the manager's name and not the struct's own, because its data is read into a
    // PhysicsManager.
    DECLARE_SERIALIZE(PhysicsManager)
    Vector3f m_Gravity = Vector3f(0, -3, 0);
    // The misspelling is the point of this member: TRANSFER stores a field under its member's
    // name, so correcting it would leave the old name untested. 4.5 differs from the usual 2.0, so
    // a read that missed the field would show.
    float m_BounceTreshold = 4.5f;
    float m_SleepVelocity = 0.5f;
};

// BuildTree and WriteToBytes both go through this function, so the type tree and the bytes
// describe the same three fields. The default material, sleep angular velocity, maximum angular
// velocity, minimum penetration and solver count are left out, which makes them the missing fields
// for the converting read.
template <class TransferFunction>
void OldSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Gravity);
    TRANSFER(m_BounceTreshold);
    TRANSFER(m_SleepVelocity);
}

// Every field of the stored settings, to write values no live manager would hold.
struct StoredSettings
{
    DECLARE_SERIALIZE(PhysicsManager)
    Vector3f m_Gravity = Vector3f(0, -9.81f, 0);
    // Left empty, so reading these settings names no default material.
    PPtr<PhysicMaterial> m_DefaultMaterial;
    // The plain starting values let a test change just the fields it is about and read the rest as
    // ordinary settings.
    float m_BounceThreshold = 2.0f;
    float m_SleepVelocity = 0.15f;
    float m_SleepAngularVelocity = 0.14f;
    float m_MaxAngularVelocity = 7.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    int m_SolverIterationCount = 6;
};

// The order has to match the manager's own stored order, the one
// TheStoredFormListsEightFieldsAndRoundTrips checks. ReadStored hands over bytes without a type
// tree, so a swapped or missing field here would shift every value after it.
template <class TransferFunction>
void StoredSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Gravity);
    TRANSFER(m_DefaultMaterial);
    TRANSFER(m_BounceThreshold);
    TRANSFER(m_SleepVelocity);
    TRANSFER(m_SleepAngularVelocity);
    TRANSFER(m_MaxAngularVelocity);
    TRANSFER(m_MinPenetrationForPenalty);
    TRANSFER(m_SolverIterationCount);
}

// Writes the struct to bytes and reads them over a live manager, which gets values past the
// setters and tests the checks made while reading. It does not call AwakeFromLoad, so a test that
// needs the gravity on the scene must do that itself afterwards.
void ReadStored(PhysicsManager& manager, StoredSettings& stored)
{
    const std::vector<UInt8> bytes = WriteToBytes(stored);
    ReadObjectFromBytes(manager, bytes);
}
}

TEST_F(PhysicsManagerTest, StartUpMakesTheInactiveSceneThenTheActiveOneSetUpForTheEngine)
{
    // These are ASSERTs because the scenes and the SDK are dereferenced below; going on with a
    // null pointer would crash the run instead of failing one test.
    ASSERT_NE(GetDynamicsSDK(), nullptr);
    ASSERT_NE(GetDynamicsScene(), nullptr);
    ASSERT_NE(GetInactiveDynamicsScene(), nullptr);
    EXPECT_NE(GetDynamicsScene(), GetInactiveDynamicsScene());

    // Both from the kit's default descriptor without its separate-thread flag.
    for (KitScene* scene : {GetDynamicsScene(), GetInactiveDynamicsScene()})
        EXPECT_EQ(scene->GetDesc().flags, 0x40u);
    float maxTimestep;
    int maxIterations;
    KitTimeStepMethod method;
    // Only the method matters for the inactive scene. The same three variables are filled again by
    // the next GetTiming call, so this check has to come before it.
    GetInactiveDynamicsScene()->GetTiming(maxTimestep, maxIterations, method);
    EXPECT_EQ(method, kKitTimeStepFixed);
    GetDynamicsScene()->GetTiming(maxTimestep, maxIterations, method);
    EXPECT_EQ(maxTimestep, 1.0f);
    EXPECT_EQ(maxIterations, 8);
    EXPECT_EQ(method, kKitTimeStepVariable);
    EXPECT_EQ(GetDynamicsScene()->GetGravity(), Vector3f(0, -9.81f, 0));

    KitScene& scene = *GetDynamicsScene();
    // The flags depend on the larger of the two group numbers: 0 gives 0, 1 gives 6 and 2 gives
    // 14. Groups 0 and 2 therefore give 14, and the table reads the same with i and j swapped.
    const uint32_t pairs[3][3] = {{0, 6, 14}, {6, 6, 14}, {14, 14, 14}};
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            EXPECT_EQ(scene.GetActorGroupPairFlags(i, j), pairs[i][j]) << i << " " << j;
    // Of the 32 by 32 pairs, only group 3 against itself is expected not to collide; 3 against 4,
    // for example, still does.
    for (uint16_t i = 0; i < 32; ++i)
        for (uint16_t j = 0; j < 32; ++j)
            EXPECT_EQ(scene.GetGroupCollisionFlag(i, j), !(i == 3 && j == 3)) << i << " " << j;

    // Materials 1 and 2 from the kit's default, the second without friction; 0 is the default
    // material, friction 0.6 while the project names none.
    ASSERT_NE(scene.GetMaterialFromIndex(1), nullptr);
    ASSERT_NE(scene.GetMaterialFromIndex(2), nullptr);
    EXPECT_TRUE(scene.GetMaterialFromIndex(1)->GetDesc() == KitMaterialDesc());
    // Starts as the kit's default and changes one flag, so comparing whole descriptors also proves
    // that nothing else in material 2 differs from the default.
    KitMaterialDesc frictionless;
    frictionless.flags = kKitMaterialDisableFriction;
    EXPECT_TRUE(scene.GetMaterialFromIndex(2)->GetDesc() == frictionless);
    const KitMaterialDesc& zero = scene.GetMaterialFromIndex(0)->GetDesc();
    EXPECT_EQ(zero.dynamicFriction, 0.6f);
    EXPECT_EQ(zero.staticFriction, 0.6f);
    EXPECT_EQ(zero.restitution, 0.0f);
    EXPECT_EQ(zero.frictionCombineMode, kKitCombineAverage);

    // The reports are attached; the manager set the skin width when it was made.
    EXPECT_NE(scene.GetUserContactReport(), nullptr);
    EXPECT_NE(scene.GetUserTriggerReport(), nullptr);
    EXPECT_NE(scene.GetUserNotify(), nullptr);
    EXPECT_EQ(GetDynamicsSDK()->GetParameter(kKitSkinWidth), 0.01f);
}

TEST_F(PhysicsManagerTest, TheKitStartsOnceAndShutsDownCleanly)
{
    // The pointer is kept and the call record emptied first, so the same pointer and a still empty
    // record together show that the second InitializeClass made no recorded call to the kit.
    KitSDK* sdk = GetDynamicsSDK();
    RecordingKit::Calls().clear();
    // Class start-up runs again whenever the message handlers are rebuilt: one kit is enough.
    PhysicsManager::InitializeClass();
    EXPECT_EQ(GetDynamicsSDK(), sdk);
    EXPECT_TRUE(RecordingKit::Calls().empty());

    // A body and a material outlive a restart of the kit: the body loses its actor, the
    // material keeps its values.
    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    PhysicMaterial* material = new PhysicMaterial(kCreateObjectDefault);
    material->SetBouncyness(0.7f);
    // The actor must exist before the clean-up, or the null check after it would prove nothing.
    ASSERT_NE(body->GetActor(), nullptr);
    PhysicsManager::CleanupClass();
    EXPECT_EQ(GetDynamicsSDK(), nullptr);
    EXPECT_EQ(GetDynamicsScene(), nullptr);
    EXPECT_EQ(GetInactiveDynamicsScene(), nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    EXPECT_EQ(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(material->GetBouncyness(), 0.7f);
    // A second clean-up with the kit already gone must do no harm. The InitializeClass after it
    // brings the kit back for the rest of the test and for the fixture's own teardown.
    PhysicsManager::CleanupClass();
    PhysicsManager::InitializeClass();
    // The restart gives the surviving material a new kit material, filled from the values the
    // material itself kept: 0.7 is set before the shutdown and read from the kit after it.
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(material->GetKitMaterial()->GetRestitution(), 0.7f);
    DestroyObject(material);
}

// A plain TEST, because the fixture would already have started physics on the working back end.
TEST(PhysicsManagerStartUp, AKitThatCannotStartIsReportedAndPhysicsThenDoesNothingLoggedOnce)
{
    EnsureMessageHandlersBuilt();
    // The capture starts before the failing back end is put in, since the start-up error is logged
    // while that object is being constructed.
    LogCapture log;
    {
        // The inner block bounds the failing back end's life. When it ends the working one is
        // back, which the last check of the test confirms by finding an SDK again.
        ScopedPhysicsBackEnd failing(&RecordingKit::CreateFailing);
        ASSERT_EQ(log.CountContaining("Couldn't load physics"), 1);
        for (const LoggedReport& report : log.Reports())
        {
            if (report.message == "Couldn't load physics")
            {
                EXPECT_EQ(report.mode, 0x8011);
            }
        }
        EXPECT_EQ(GetDynamicsSDK(), nullptr);
        EXPECT_EQ(GetDynamicsScene(), nullptr);

        // There is no ScopedPhysics here to supply a manager, so the test makes one and puts it in
        // the manager context by hand before waking it.
        PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = manager;
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        // Settings are kept though nothing simulates.
        manager->SetBounceThreshold(3.0f);
        manager->SetSleepVelocity(0.25f);
        EXPECT_EQ(manager->GetBounceThreshold(), 3.0f);
        EXPECT_EQ(manager->GetSleepVelocity(), 0.25f);
        EXPECT_EQ(manager->GetMinPenetrationForPenalty(), 0.01f);
        PhysicMaterial* material = new PhysicMaterial(kCreateObjectDefault);
        material->SetDynamicFriction(0.3f);
        EXPECT_EQ(material->GetDynamicFriction(), 0.3f);
        // With no kit there is no scene to give out an index, and the material reports 0.
        EXPECT_EQ(material->GetMaterialIndex(), 0);
        Halvo::GameObject* gameObject = NewGameObject("body");
        Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
        gameObject->AddComponent(body);
        body->Create(true);
        EXPECT_EQ(body->GetActor(), nullptr);

        // Clears what the set-up logged, so that the count below covers the loop alone.
        log.Clear();
        // Three rounds of four calls make twelve calls that cannot do their work, yet one line in
        // total is expected. Logging on each call would flood the log, as the two update functions
        // run over and over.
        for (int i = 0; i < 3; ++i)
        {
            manager->ResetInterpolatedTransformPosition();
            manager->FixedUpdate();
            manager->DynamicUpdate();
            manager->RecreateScene();
        }
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining("Physics is not available"), 1);
        DestroyObject(gameObject);
        DestroyObject(material);
        DestroyObject(manager);
    }
    EXPECT_NE(GetDynamicsSDK(), nullptr);
}

TEST_F(PhysicsManagerTest, TheKitsMessagesBecomeLogLinesByKind)
{
    LogCapture log;
    KitErrorStream& stream = GetPhysicsErrorStream();
    stream.ReportError(kKitErrorInvalidParameter, "a bad parameter", "KitFile.cpp", 12);
    // This report is expected to leave no line: four messages go in, three come out, and the
    // assertion therefore sits at index 1, not 2.
    stream.ReportError(kKitDebugWarning, "a debug warning", "KitFile.cpp", 13);
    EXPECT_TRUE(stream.ReportAssertViolation("an assertion", "KitFile.cpp", 14));
    stream.Print("a print");
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.Reports()[0].message, "a bad parameter");
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
    EXPECT_EQ(log.Reports()[0].file, "KitFile.cpp");
    EXPECT_EQ(log.Reports()[0].line, 12);
    EXPECT_EQ(log.Reports()[1].message, "an assertion");
    EXPECT_EQ(log.Reports()[1].mode, kLogAssert);
    EXPECT_EQ(log.Reports()[2].message, "a print");
    EXPECT_EQ(log.Reports()[2].mode, kLogLog);
    // Print is given no file, so the line carries the manager's own source name instead.
    EXPECT_EQ(log.Reports()[2].file, "Runtime/Dynamics/PhysicsManager");

    // The layer's own refusals arrive the same way.
    log.Clear();
    KitMaterialDesc bad;
    // A restitution of 3.0 is out of range for the layer, so CreateMaterial returns null and logs
    // one error that names the function.
    bad.restitution = 3.0f;
    EXPECT_EQ(GetDynamicsScene()->CreateMaterial(bad), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
    EXPECT_NE(log.Reports()[0].message.find("KitScene::CreateMaterial"), std::string::npos);
}

TEST_F(PhysicsManagerTest, TheFiveKitSettingsReadBackExactly)
{
    // One row for each setting: value goes in through the setter, and inKit is what the kit's
    // parameter must then hold. The two differ where the kit keeps the setting in another form.
    struct SettingCase
    {
        const char* name;
        // std::function accepts a pointer to a member function and takes the object as the first
        // argument, which lets one loop drive five different setters and getters.
        std::function<void(PhysicsManager&, float)> set;
        std::function<float(const PhysicsManager&)> get;
        float value;
        KitParameter parameter;
        float inKit;
    };
    // The bounce threshold is stored negated, so 2.0 becomes -2.0. The two sleep velocities are
    // stored squared, so 0.3 becomes 0.3f * 0.3f. The other two pass through unchanged.
    const SettingCase cases[] = {
        {"bounce threshold", &PhysicsManager::SetBounceThreshold, &PhysicsManager::GetBounceThreshold, 2.0f, kKitBounceThreshold, -2.0f},
        {"sleep velocity", &PhysicsManager::SetSleepVelocity, &PhysicsManager::GetSleepVelocity, 0.15f,
            kKitDefaultSleepLinearVelocitySquared, 0.15f * 0.15f},
        {"sleep angular velocity", &PhysicsManager::SetSleepAngularVelocity, &PhysicsManager::GetSleepAngularVelocity, 0.3f,
            kKitDefaultSleepAngularVelocitySquared, 0.3f * 0.3f},
        {"max angular velocity", &PhysicsManager::SetMaxAngularVelocity, &PhysicsManager::GetMaxAngularVelocity, 12.5f,
            kKitMaxAngularVelocity, 12.5f},
        {"min penetration", &PhysicsManager::SetMinPenetrationForPenalty, &PhysicsManager::GetMinPenetrationForPenalty, 0.02f,
            kKitSkinWidth, 0.02f},
    };
    for (const SettingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the dirty bits found at the end come from this row's setter and
        // not from an earlier one.
        Manager().ClearDirty();
        c.set(Manager(), c.value);
        EXPECT_EQ(GetDynamicsSDK()->GetParameter(c.parameter), c.inKit);
        // The comparison is exact. A getter that took the root of the kit's squared value could be
        // off in the last bit and fail here.
        EXPECT_EQ(c.get(Manager()), c.value);
        EXPECT_NE(Manager().GetDirtyBits(), 0);
    }
    // EXPECT_FLOAT_EQ allows a few units in the last place, since the rounded product need not
    // equal the rounded literal.
    EXPECT_FLOAT_EQ(0.15f * 0.15f, 0.0225f);
}

TEST_F(PhysicsManagerTest, SolverIterationsStayWithin1To100WhenSetAndWhenRead)
{
    // Each pair is the count asked for and the count kept: 0 and -5 rise to 1, 250 falls to 100,
    // and 1 and 100 show that both ends are allowed.
    const int cases[][2] = {{0, 1}, {-5, 1}, {1, 1}, {6, 6}, {100, 100}, {250, 100}};
    for (const auto& c : cases)
    {
        Manager().SetSolverIterationCount(c[0]);
        EXPECT_EQ(Manager().GetSolverIterationCount(), c[1]) << c[0];
        StoredSettings stored;
        // The struct writes the count as it stands, so the limit has to be applied by the
        // manager's own read.
        stored.m_SolverIterationCount = c[0];
        ReadStored(Manager(), stored);
        EXPECT_EQ(Manager().GetSolverIterationCount(), c[1]) << c[0];
    }
    // Bodies made afterwards take the count.
    Manager().SetSolverIterationCount(9);
    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    EXPECT_EQ(body->GetActor()->GetSolverIterationCount(), 9);
}

TEST_F(PhysicsManagerTest, GravityReachesTheActiveSceneAndMustBeFinite)
{
    Manager().SetGravity(Vector3f(0, -3, 1));
    EXPECT_EQ(Manager().GetGravity(), Vector3f(0, -3, 1));
    EXPECT_EQ(GetDynamicsScene()->GetGravity(), Vector3f(0, -3, 1));
    LogCapture log;
    // One component that is not finite refuses the whole vector: the manager keeps (0, -3, 1) and
    // logs one line.
    Manager().SetGravity(Vector3f(0, kNaN, 0));
    EXPECT_EQ(Manager().GetGravity(), Vector3f(0, -3, 1));
    EXPECT_EQ(log.Count(), 1u);
    // Loading puts the stored gravity on the scene.
    StoredSettings stored;
    stored.m_Gravity = Vector3f(1, 2, 3);
    ReadStored(Manager(), stored);
    // The scene is checked only after this call, the step that follows a read when an object is
    // loaded.
    Manager().AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(GetDynamicsScene()->GetGravity(), Vector3f(1, 2, 3));
}

TEST_F(PhysicsManagerTest, TheStoredFormListsEightFieldsAndRoundTrips)
{
    // Names, types and order are all part of the stored form. A change here also calls for the
    // same change in StoredSettings::Transfer, which writes this layout by hand.
    ExpectStoredFields(Manager(), {{"m_Gravity", "Vector3f", true}, {"m_DefaultMaterial", "PPtr<PhysicMaterial>", true},
                                      {"m_BounceThreshold", "float", false}, {"m_SleepVelocity", "float", false},
                                      {"m_SleepAngularVelocity", "float", false}, {"m_MaxAngularVelocity", "float", false},
                                      {"m_MinPenetrationForPenalty", "float", false}, {"m_SolverIterationCount", "int", false}});

    PhysicMaterial* material = new PhysicMaterial(kCreateObjectDefault);
    Manager().SetGravity(Vector3f(0, -4, 0));
    Manager().SetDefaultMaterialReference(material);
    Manager().SetBounceThreshold(1.5f);
    Manager().SetSleepVelocity(0.2f);
    Manager().SetSleepAngularVelocity(0.25f);
    Manager().SetMaxAngularVelocity(9.0f);
    Manager().SetMinPenetrationForPenalty(0.03f);
    Manager().SetSolverIterationCount(12);
    // The bytes are taken before the settings are changed again, so they hold the values set just
    // above.
    const std::vector<UInt8> bytes = WriteObjectToBytes(Manager());
    // What was written lands in the kit of a fresh manager.
    Manager().Reset();
    // Reset leaves the bounce threshold and the default material alone, so they are moved away by
    // hand. Otherwise the values set earlier would still be there and the read could pass without
    // doing anything.
    Manager().SetBounceThreshold(2.0f);
    Manager().SetSleepVelocity(0.15f);
    Manager().SetDefaultMaterialReference(PPtr<PhysicMaterial>());
    ReadObjectFromBytes(Manager(), bytes);
    EXPECT_EQ(Manager().GetGravity(), Vector3f(0, -4, 0));
    EXPECT_EQ(Manager().GetDefaultMaterialReference(), PPtr<PhysicMaterial>(material));
    EXPECT_EQ(Manager().GetBounceThreshold(), 1.5f);
    EXPECT_EQ(Manager().GetSleepVelocity(), 0.2f);
    EXPECT_EQ(Manager().GetSleepAngularVelocity(), 0.25f);
    EXPECT_EQ(Manager().GetMaxAngularVelocity(), 9.0f);
    EXPECT_EQ(Manager().GetMinPenetrationForPenalty(), 0.03f);
    EXPECT_EQ(Manager().GetSolverIterationCount(), 12);
    // The read must reach the kit and not just the manager, so the stored 1.5 shows up there
    // negated.
    EXPECT_EQ(GetDynamicsSDK()->GetParameter(kKitBounceThreshold), -1.5f);
    // The reference is dropped before the material is destroyed, so the manager is not left
    // pointing at an object that is gone.
    Manager().SetDefaultMaterialReference(PPtr<PhysicMaterial>());
    DestroyObject(material);
}

TEST_F(PhysicsManagerTest, TheConvertingReadTakesTheOldNameAndKeepsWhatTheDataLacks)
{
    // These four settings have no counterpart in OldSettings. They get unusual values so that a
    // read which put defaults in place of the missing fields would be caught.
    Manager().SetSleepAngularVelocity(0.33f);
    Manager().SetMaxAngularVelocity(11.0f);
    Manager().SetMinPenetrationForPenalty(0.04f);
    Manager().SetSolverIterationCount(17);
    OldSettings old;
    // The tree describes how the old bytes are laid out. The converting read needs it to match
    // fields by name, where ReadObjectFromBytes relies on the layout being the manager's own.
    const TypeTree stored = BuildTree(old);
    const std::vector<UInt8> bytes = WriteToBytes(old);
    SafeReadObjectFromBytes(Manager(), stored, bytes);
    EXPECT_EQ(Manager().GetGravity(), Vector3f(0, -3, 0));
    EXPECT_EQ(Manager().GetBounceThreshold(), 4.5f);
    EXPECT_EQ(Manager().GetSleepVelocity(), 0.5f);
    EXPECT_EQ(Manager().GetSleepAngularVelocity(), 0.33f);
    EXPECT_EQ(Manager().GetMaxAngularVelocity(), 11.0f);
    EXPECT_EQ(Manager().GetMinPenetrationForPenalty(), 0.04f);
    EXPECT_EQ(Manager().GetSolverIterationCount(), 17);
}

TEST_F(PhysicsManagerTest, StoredSettingsThatAreNotFiniteAreRefusedByName)
{
    Manager().SetGravity(Vector3f(0, -9.81f, 0));
    StoredSettings stored;
    // Three fields hold values that are not finite, with good ones stored between and after them,
    // so the test also shows that one refusal does not stop the rest of the read.
    stored.m_Gravity = Vector3f(0, std::numeric_limits<float>::infinity(), 0);
    stored.m_BounceThreshold = kNaN;
    stored.m_SleepVelocity = 0.4f;
    stored.m_MinPenetrationForPenalty = -std::numeric_limits<float>::infinity();
    // Too large but finite, so it is cut to 100 without a log line and does not add to the three
    // expected below.
    stored.m_SolverIterationCount = 1000;
    LogCapture log;
    ReadStored(Manager(), stored);
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.CountContaining("gravity"), 1);
    EXPECT_EQ(log.CountContaining("m_BounceThreshold"), 1);
    EXPECT_EQ(log.CountContaining("m_MinPenetrationForPenalty"), 1);
    // Each line carries the manager as its context, which ties the message to the object whose
    // data was refused.
    for (const LoggedReport& report : log.Reports())
        EXPECT_EQ(report.context, &Manager());
    EXPECT_EQ(Manager().GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_EQ(Manager().GetBounceThreshold(), 2.0f);
    EXPECT_EQ(Manager().GetMinPenetrationForPenalty(), 0.01f);
    EXPECT_EQ(Manager().GetSleepVelocity(), 0.4f);
    EXPECT_EQ(Manager().GetSolverIterationCount(), 100);
}

TEST_F(PhysicsManagerTest, ResetRestoresGravitySolverCountAndSkinWidthOnly)
{
    PhysicMaterial* material = new PhysicMaterial(kCreateObjectDefault);
    Manager().SetDefaultMaterialReference(material);
    Manager().SetGravity(Vector3f(1, 1, 1));
    Manager().SetSolverIterationCount(20);
    Manager().SetMinPenetrationForPenalty(0.5f);
    // The bounce threshold and the default material are the two changed settings that Reset must
    // leave alone; the other three go back to their starting values.
    Manager().SetBounceThreshold(5.0f);
    Manager().Reset();
    EXPECT_EQ(Manager().GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_EQ(Manager().GetSolverIterationCount(), 6);
    EXPECT_EQ(Manager().GetMinPenetrationForPenalty(), 0.01f);
    EXPECT_EQ(Manager().GetBounceThreshold(), 5.0f);
    EXPECT_EQ(Manager().GetDefaultMaterialReference(), PPtr<PhysicMaterial>(material));
    Manager().SetDefaultMaterialReference(PPtr<PhysicMaterial>());
    DestroyObject(material);
}

TEST_F(PhysicsManagerTest, RecreateSceneWaitsForAnEmptySceneAndKeepsEveryMaterialsValues)
{
    PhysicMaterial* a = new PhysicMaterial(kCreateObjectDefault);
    // Made between the other two and destroyed before the scene is rebuilt, so that an index in
    // the middle falls free.
    PhysicMaterial* gap = new PhysicMaterial(kCreateObjectDefault);
    PhysicMaterial* b = new PhysicMaterial(kCreateObjectDefault);
    a->SetDynamicFriction(0.11f);
    // The length of 2 is deliberate: the kit is expected to hold the unit direction (0, 0, 1),
    // also after the rebuild.
    a->SetFrictionDirection2(Vector3f(0, 0, 2));
    b->SetBouncyness(0.22f);
    b->SetFrictionCombine(kKitCombineMaximum);
    Manager().SetDefaultMaterialReference(b);
    const int oldA = a->GetMaterialIndex(), oldB = b->GetMaterialIndex();
    DestroyObject(gap);

    // A body still in the scene holds it back.
    KitScene* before = GetDynamicsScene();
    KitScene* inactive = GetInactiveDynamicsScene();
    Rigidbody* body = physics.NewBody("body", Vector3f(0, 0, 0));
    Manager().RecreateScene();
    EXPECT_EQ(GetDynamicsScene(), before);
    EXPECT_EQ(a->GetMaterialIndex(), oldA);
    // Takes the body out of the scene, which is what the next RecreateScene needs before it may go
    // ahead.
    body->Cleanup();

    RecordingKit::Calls().clear();
    Manager().RecreateScene();
    // A single createScene call means that only the active scene was replaced; the inactive one
    // keeps its pointer.
    EXPECT_EQ(RecordingKit::CallsStartingWith("createScene").size(), 1u);
    EXPECT_EQ(GetInactiveDynamicsScene(), inactive);
    KitScene& scene = *GetDynamicsScene();
    ASSERT_NE(a->GetKitMaterial(), nullptr);
    ASSERT_NE(b->GetKitMaterial(), nullptr);
    // New indices after the scene's own two, without the gap the destroyed material left.
    EXPECT_EQ(std::min(a->GetMaterialIndex(), b->GetMaterialIndex()), 3);
    // Taking the smaller and the larger index checks that 3 and 4 are both in use without fixing
    // which material is registered first in the new scene.
    EXPECT_EQ(std::max(a->GetMaterialIndex(), b->GetMaterialIndex()), 4);
    EXPECT_LT(oldA, oldB);
    // Checks that the kit material belongs to the new scene; one left over from the old scene
    // would refer to something already released.
    EXPECT_EQ(&a->GetKitMaterial()->GetScene(), &scene);
    EXPECT_EQ(scene.GetMaterialFromIndex(uint16_t(a->GetMaterialIndex()))->GetDynamicFriction(), 0.11f);
    EXPECT_TRUE((a->GetKitMaterial()->GetFlags() & kKitMaterialAnisotropic) != 0);
    EXPECT_EQ(a->GetKitMaterial()->GetDirOfAnisotropy(), Vector3f(0, 0, 1));
    EXPECT_EQ(b->GetKitMaterial()->GetRestitution(), 0.22f);
    // The default material is mirrored into the new scene's material 0, and the reports follow.
    EXPECT_EQ(scene.GetMaterialFromIndex(0)->GetRestitution(), 0.22f);
    EXPECT_EQ(scene.GetMaterialFromIndex(0)->GetFrictionCombineMode(), kKitCombineMaximum);
    EXPECT_NE(scene.GetUserContactReport(), nullptr);
    Manager().SetDefaultMaterialReference(PPtr<PhysicMaterial>());
    DestroyObject(a);
    DestroyObject(b);
}

TEST_F(PhysicsManagerTest, MaterialsRegisterAndTheUnloadableOnesAreCleanedUp)
{
    PhysicMaterial* kept = new PhysicMaterial(kCreateObjectDefault);
    PhysicMaterial* gone = new PhysicMaterial(kCreateObjectDefault);
    // Made while the material still exists, because it serves as the lookup key after the object
    // has been destroyed.
    const PPtr<PhysicMaterial> goneReference(gone);
    EXPECT_EQ(Manager().GetRegisteredMaterials().count(PPtr<PhysicMaterial>(kept)), 1u);
    EXPECT_EQ(Manager().GetRegisteredMaterials().count(goneReference), 1u);
    DestroyObject(gone);
    // Separates the changes made by registering and destroying from those of the clean-up, which
    // must mark the manager dirty by itself when it drops an entry.
    Manager().ClearDirty();
    Manager().CleanupUnloadableMaterials();
    EXPECT_EQ(Manager().GetRegisteredMaterials().count(goneReference), 0u);
    EXPECT_EQ(Manager().GetRegisteredMaterials().count(PPtr<PhysicMaterial>(kept)), 1u);
    EXPECT_NE(Manager().GetDirtyBits(), 0);
    // The second clean-up finds nothing to drop and must leave the manager unmarked, so that a
    // call without effect does not make the settings look changed.
    Manager().ClearDirty();
    Manager().CleanupUnloadableMaterials();
    EXPECT_EQ(Manager().GetDirtyBits(), 0);
    DestroyObject(kept);
}

TEST_F(PhysicsManagerTest, IgnoreCollisionNeedsBothCollidersBuilt)
{
    Halvo::GameObject* gameObject = NewGameObject("colliders");
    BoxCollider* a = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    BoxCollider* b = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    gameObject->AddComponent(a);
    gameObject->AddComponent(b);
    // Inactive colliders have no shapes.
    gameObject->Deactivate(Halvo::kNormalDeactivate);
    // Confirms the condition under test: if deactivating had left a shape in place, the refusal
    // below would have no cause.
    ASSERT_EQ(a->GetShape(), nullptr);
    LogCapture log;
    // Emptied after the colliders are set up, so a collisionRules call found later could only come
    // from IgnoreCollision.
    RecordingKit::Calls().clear();
    Manager().IgnoreCollision(*a, *b, true);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
    EXPECT_TRUE(RecordingKit::CallsStartingWith("collisionRules").empty());
    DestroyObject(gameObject);
}

TEST_F(PhysicsManagerTest, CollidersAndBodiesAreTheClassesWhoseTransformMessagesPause)
{
    const std::vector<int>& classes = Manager().GetTransformMessageClasses();
    std::vector<int> colliders;
    Object::FindAllDerivedClasses(ClassID(Collider), &colliders, true);
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(colliders.empty());
    // The one extra entry is Rigidbody, expected at the end. The size, the last entry and the loop
    // together leave no room for an unexpected class.
    EXPECT_EQ(classes.size(), colliders.size() + 1);
    EXPECT_EQ(classes.back(), ClassID(Rigidbody));
    for (int classID : colliders)
        EXPECT_NE(std::find(classes.begin(), classes.end(), classID), classes.end()) << classID;
    // Only the derived classes are listed; the Collider base itself must not be.
    EXPECT_EQ(std::find(classes.begin(), classes.end(), ClassID(Collider)), classes.end());
}

namespace
{
// Built on AssetFileFixture and not on PhysicsManagerTest, so no ScopedPhysics is set up and the
// test makes its own manager. The pair is handed on to ReadBackUnderOldFieldName as its last two
// arguments.
class PhysicsManagerOldFieldNames : public AssetFileFixture, public testing::WithParamInterface<std::pair<SInt32, bool>>
{
};
}

// Files older builds wrote keep the bounce threshold under its misspelt name.
TEST_P(PhysicsManagerOldFieldNames, TheBounceThresholdIsReadUnderItsOldName)
{
    EnsureMessageHandlersBuilt();
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
    manager->Reset();
    // 2.5 is not the usual 2.0, so a read that skipped the renamed field could not pass by falling
    // back on the default.
    manager->SetBounceThreshold(2.5f);
    PhysicsManager* read = static_cast<PhysicsManager*>(
        ReadBackUnderOldFieldName(*manager, "m_BounceThreshold", "m_BounceTreshold", GetParam().first, GetParam().second));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetBounceThreshold(), 2.5f);
}

// Runs the test once for each pair in StoredFormats, with StoredFormatName supplying the readable
// suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Formats, PhysicsManagerOldFieldNames, testing::ValuesIn(StoredFormats()), &StoredFormatName);
