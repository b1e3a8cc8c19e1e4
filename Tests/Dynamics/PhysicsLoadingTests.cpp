// The physics settings and the default physic material of "mainData", loaded as the player
// loads them and kept through level changes.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Misc/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace LoadingTest;

namespace
{
const int kTurfFileID = 20000;

class PhysicsLoadingTest : public DataFolderTest
{
protected:
    // The standard folder with the project's physics settings and a default material "Turf",
    // stored where the sample stores it: in the built-in resources file, which outlives every
    // scene (objects of "mainData" itself become the first scene's and go with it).
    void WritePhysicsDataFolder()
    {
        DataFolderBuilder builder(m_DataFolder);
        Standard::Fill(builder);
        PhysicsManager* physics = builder.GetGlobalManager<PhysicsManager>(ManagerContext::kPhysicsManager);
        ASSERT_NE(physics, nullptr);
        physics->SetGravity(Vector3f(0, -5, 0));
        physics->SetBounceThreshold(1.5f);
        physics->SetSleepVelocity(0.2f);
        physics->SetSolverIterationCount(9);
        PhysicMaterial* turf = New<PhysicMaterial>("Turf");
        turf->SetDynamicFriction(0.3f);
        turf->SetBouncyness(0.4f);
        builder.AddBuiltinResource(*turf, kTurfFileID);
        physics->SetDefaultMaterialReference(turf);
        WriteDataFolder(builder);
        // The tool's manager shares the running kit: put the kit's values back before loading.
        GetDynamicsSDK()->SetParameter(kKitBounceThreshold, KitParameterDefault(kKitBounceThreshold));
        GetDynamicsSDK()->SetParameter(kKitDefaultSleepLinearVelocitySquared, KitParameterDefault(kKitDefaultSleepLinearVelocitySquared));
    }

    static const KitMaterialDesc& SceneMaterial0() { return GetDynamicsScene()->GetMaterialFromIndex(0)->GetDesc(); }
};
}

TEST_F(PhysicsLoadingTest, TheSettingsAndDefaultMaterialOfMainDataLoadAndOutliveTheFirstScene)
{
    WritePhysicsDataFolder();
    LogCapture log;
    ASSERT_EQ(StartUp(), "");
    PhysicsManager* physics = GetPhysicsManager();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetGravity(), Vector3f(0, -5, 0));
    EXPECT_EQ(GetDynamicsScene()->GetGravity(), Vector3f(0, -5, 0));
    EXPECT_EQ(physics->GetBounceThreshold(), 1.5f);
    EXPECT_EQ(physics->GetSleepVelocity(), 0.2f);
    EXPECT_EQ(physics->GetSolverIterationCount(), 9);
    ASSERT_NE(physics->GetDefaultMaterial(), nullptr);
    EXPECT_EQ(physics->GetDefaultMaterial()->GetName(), "Turf");
    EXPECT_EQ(SceneMaterial0().dynamicFriction, 0.3f);
    EXPECT_EQ(SceneMaterial0().restitution, 0.4f);

    // The next scene replaces the first; the material stays.
    DestroyWorld();
    std::set<SInt32> ids;
    GameReleaseLoadLevel("level0", ids, true);
    EXPECT_EQ(SceneMaterial0().dynamicFriction, 0.3f);
    EXPECT_EQ(SceneMaterial0().restitution, 0.4f);
    ASSERT_NE(physics->GetDefaultMaterial(), nullptr);
    EXPECT_EQ(physics->GetDefaultMaterial()->GetName(), "Turf");
    EXPECT_EQ(physics->GetDefaultMaterial()->GetBouncyness(), 0.4f);
    EXPECT_EQ(physics->GetRegisteredMaterials().count(physics->GetDefaultMaterialReference()), 1u);
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;
}
