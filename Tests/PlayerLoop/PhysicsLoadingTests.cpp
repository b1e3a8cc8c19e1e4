// The physics settings and the default physic material of "mainData", loaded as the player
// loads them and kept through level changes.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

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

namespace
{
const char* const kScenePath = "physics/scene";

// The stored tree of a box as the first layout stored it: half extents under "m_Extents".
TypeTree FirstBoxLayout(BoxCollider& box)
{
    TypeTree tree;
    GenerateTypeTree(box, tree);
    tree.m_Version = 1;
    FindAttributeInTypeTree(tree, "m_Size")->m_Name = "m_Extents";
    return tree;
}

// A game object with a Transform at the position and components of the classes, reset, each
// set up by `prepare` before the next is added.
Halvo::GameObject& StoredObject(const std::string& name, const Vector3f& position, const std::vector<int>& classes,
    const std::function<void(Halvo::Component&)>& prepare)
{
    Halvo::GameObject& gameObject = *NewGameObject(name);
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    gameObject.AddComponent(transform);
    transform->SetPosition(position);
    for (int classID : classes)
    {
        Halvo::Component* component = static_cast<Halvo::Component*>(Object::Produce(classID));
        component->Reset();
        prepare(*component);
        gameObject.AddComponent(component);
    }
    return gameObject;
}
}

// Bodies and colliders of every class written by the asset-file writer into a scene file, then
// loaded and stepped on Bullet: each builds its actor or shape from what it stored, and an old
// box keeps its size through the layout change.
TEST(PhysicsSceneLoading, StoredBodiesAndCollidersOfEveryClassLoadIntoTheSimulation)
{
    ScopedPhysics physics(&CreateBulletSDK);
    ScopedPhysicsTime time(0.02f);
    FixedBehaviourManager* fixed = static_cast<FixedBehaviourManager*>(Object::Produce(ClassID(FixedBehaviourManager)));
    GetManagerContext().m_Managers[ManagerContext::kFixedBehaviourManager] = fixed;
    std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));

    std::vector<Halvo::GameObject*> made;
    // The floor is stored as an old box: what it stores as size is read as half extents.
    made.push_back(&StoredObject("Floor", Vector3f(0, -0.5f, 0), {ClassID(BoxCollider)}, [](Halvo::Component& c) {
        static_cast<BoxCollider&>(c).SetSize(Vector3f(10, 0.5f, 10));
    }));
    // Every box of the file shares that layout: the crate's unit box is stored as half that.
    made.push_back(&StoredObject("Crate", Vector3f(-3, 2, 0), {ClassID(Rigidbody), ClassID(BoxCollider)}, [](Halvo::Component& c) {
        if (c.GetClassID() == ClassID(Rigidbody))
            static_cast<Rigidbody&>(c).SetMass(3);
        else
            static_cast<BoxCollider&>(c).SetSize(Vector3f(0.5f, 0.5f, 0.5f));
    }));
    made.push_back(&StoredObject("Ball", Vector3f(0, 3, 0), {ClassID(Rigidbody), ClassID(SphereCollider)}, [](Halvo::Component& c) {
        if (c.GetClassID() == ClassID(SphereCollider))
            static_cast<SphereCollider&>(c).SetRadius(0.25f);
    }));
    made.push_back(&StoredObject("Balloon", Vector3f(3, 2, 0), {ClassID(Rigidbody), ClassID(CapsuleCollider), ClassID(ConstantForce)},
        [](Halvo::Component& c) {
            if (c.GetClassID() == ClassID(Rigidbody))
                static_cast<Rigidbody&>(c).SetInterpolation(kInterpolate);
            if (c.GetClassID() == ClassID(CapsuleCollider))
                static_cast<CapsuleCollider&>(c).SetDirection(0);
            if (c.GetClassID() == ClassID(ConstantForce))
                static_cast<ConstantForce&>(c).SetForce(Vector3f(0, 9.81f, 0));
        }));
    AssetFileWriter writer(kScenePath);
    SInt32 fileID = 1;
    std::map<std::string, SInt32> fileIDs;
    for (Halvo::GameObject* gameObject : made)
    {
        fileIDs[gameObject->GetName()] = fileID;
        writer.AddObject(*gameObject, fileID++);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            writer.AddObject(*gameObject->GetComponentAtIndex(i), fileID++);
    }
    writer.SetType(ClassID(BoxCollider), FirstBoxLayout(*made[0]->QueryComponent<BoxCollider>()));
    const std::vector<UInt8> file = writer.Build();
    for (Halvo::GameObject* gameObject : made)
        DestroyObject(gameObject);
    ASSERT_EQ(physics.Scene().GetNbActors(), 0);

    LogCapture log;
    ASSERT_TRUE(manager->LoadMemoryStream(kScenePath, file.data(), int(file.size())));
    manager->LoadFileCompletely(kScenePath, nullptr, -1);
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
    auto loaded = [&](const char* name) {
        return dynamic_instanceID_cast<Halvo::GameObject*>(manager->GetInstanceIDFromPathAndFileID(kScenePath, fileIDs[name]));
    };
    Halvo::GameObject* floor = loaded("Floor");
    Halvo::GameObject* crate = loaded("Crate");
    Halvo::GameObject* ball = loaded("Ball");
    Halvo::GameObject* balloon = loaded("Balloon");
    ASSERT_TRUE(floor && crate && ball && balloon);
    BoxCollider* floorBox = floor->QueryComponent<BoxCollider>();
    EXPECT_EQ(floorBox->GetSize(), Vector3f(20, 1, 20));
    ASSERT_NE(floorBox->GetShape(), nullptr);
    EXPECT_EQ(floorBox->GetShape()->GetDimensions(), Vector3f(10, 0.5f, 10));
    EXPECT_EQ(crate->QueryComponent<BoxCollider>()->GetSize(), Vector3f(1, 1, 1));
    Rigidbody* crateBody = crate->QueryComponent<Rigidbody>();
    ASSERT_NE(crateBody->GetActor(), nullptr);
    EXPECT_EQ(crateBody->GetMass(), 3.0f);
    EXPECT_EQ(crate->QueryComponent<BoxCollider>()->GetRigidbody(), crateBody);
    EXPECT_EQ(ball->QueryComponent<SphereCollider>()->GetShape()->GetRadius(), 0.25f);
    Rigidbody* balloonBody = balloon->QueryComponent<Rigidbody>();
    EXPECT_NE(balloonBody->GetInterpolationInfo(), nullptr);
    EXPECT_TRUE(balloon->QueryComponent<ConstantForce>()->IsAddedToManager());
    EXPECT_EQ(physics.Scene().GetNbActors(), 4);

    for (int i = 0; i < 150; ++i)
    {
        fixed->Update();
        physics.Manager().FixedUpdate();
    }
    EXPECT_NEAR(crate->QueryComponent<Transform>()->GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->QueryComponent<Transform>()->GetPosition().y, 0.25f, 0.02f);
    EXPECT_NEAR(balloon->QueryComponent<Transform>()->GetPosition().y, 2.0f, 1e-3f);

    for (Halvo::GameObject* gameObject : {floor, crate, ball, balloon})
        DestroyObject(gameObject);
    manager.reset();
    GetManagerContext().m_Managers[ManagerContext::kFixedBehaviourManager] = nullptr;
    DestroyObject(fixed);
}
