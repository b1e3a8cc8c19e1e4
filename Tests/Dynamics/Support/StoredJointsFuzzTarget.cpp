#include "Tests/Dynamics/Support/StoredJointsFuzzTarget.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tools/AssetWriter/AssetFileWriter.h"
#include "Tools/DataBuilder/ShowcaseJointBodies.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <set>

namespace StoredJointsFuzz
{
namespace
{
const char* const kPath = "fuzz/jointed";

#define JointCheck(condition) FuzzCheckAt(condition, "stored joints", #condition)

// The classes a file of jointed bodies holds.
bool IsJointedBodyClass(int classID)
{
    static const int kClasses[] = {ClassID(GameObject), ClassID(Transform), ClassID(Rigidbody), ClassID(BoxCollider), ClassID(SphereCollider),
        ClassID(CapsuleCollider), ClassID(HingeJoint), ClassID(SpringJoint), ClassID(CharacterJoint), ClassID(ConfigurableJoint)};
    return std::find(std::begin(kClasses), std::end(kClasses), classID) != std::end(kClasses);
}


std::vector<Halvo::Joint*> LiveJoints(const std::vector<SInt32>& ids)
{
    std::vector<Halvo::Joint*> joints;
    for (SInt32 id : ids)
    {
        if (Halvo::Joint* joint = dynamic_cast<Halvo::Joint*>(Object::IDToPointer(id)))
            joints.push_back(joint);
    }
    return joints;
}

bool IsListed(Halvo::Joint& joint)
{
    Halvo::GameObject* gameObject = joint.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentAtIndex(i) == &joint)
            return true;
    }
    return false;
}

// Every live kit joint obeys the kit's rules and points back at the joint holding it, and the
// scene holds no kit joint that none of them holds.
void CheckKitJoints(KitScene& scene, const std::vector<SInt32>& ids)
{
    int held = 0;
    for (Halvo::Joint* joint : LiveJoints(ids))
    {
        KitJoint* kit = joint->GetKitJoint();
        if (kit == nullptr)
            continue;
        ++held;
        JointCheck(kit->GetDesc().userData == joint);
        if (kit->GetState() == kKitJointSimulating)
            JointCheck(kit->GetDesc().IsValid());
        if (Halvo::HingeJoint* hinge = dynamic_cast<Halvo::HingeJoint*>(joint))
        {
            hinge->GetAngle();
            hinge->GetVelocity();
        }
    }
    JointCheck(held == scene.GetNbJoints());
}

// Each joint's setters with the values it holds, its switches flipped and back: what a script
// that reads and writes its joints does.
void DriveSetters(Halvo::Joint& joint)
{
    joint.SetAxis(Vector3f(joint.GetAxis()));
    joint.SetAnchor(Vector3f(joint.GetAnchor()));
    joint.SetBreakForce(joint.GetBreakForce());
    joint.SetBreakTorque(joint.GetBreakTorque());
    if (Halvo::HingeJoint* hinge = dynamic_cast<Halvo::HingeJoint*>(&joint))
    {
        for (int i = 0; i < 2; ++i)
        {
            hinge->SetUseLimits(!hinge->GetUseLimits());
            hinge->SetUseMotor(!hinge->GetUseMotor());
            hinge->SetUseSpring(!hinge->GetUseSpring());
        }
        hinge->SetLimits(JointLimits(hinge->GetLimits()));
        hinge->SetMotor(JointMotor(hinge->GetMotor()));
        hinge->SetSpring(JointSpring(hinge->GetSpring()));
        if (hinge->GetKitJoint() == nullptr)
            JointCheck(hinge->GetAngle() == 0.0f && hinge->GetVelocity() == 0.0f);
    }
    else if (Halvo::SpringJoint* spring = dynamic_cast<Halvo::SpringJoint*>(&joint))
    {
        spring->SetSpring(spring->GetSpring());
        spring->SetDamper(spring->GetDamper());
        spring->SetMinDistance(spring->GetMinDistance());
        spring->SetMaxDistance(spring->GetMaxDistance());
    }
    else if (Halvo::CharacterJoint* character = dynamic_cast<Halvo::CharacterJoint*>(&joint))
    {
        character->SetSwingAxis(Vector3f(character->GetSwingAxis()));
        character->SetLowTwistLimit(SoftJointLimit(character->GetLowTwistLimit()));
        character->SetHighTwistLimit(SoftJointLimit(character->GetHighTwistLimit()));
        character->SetSwing1Limit(SoftJointLimit(character->GetSwing1Limit()));
        character->SetSwing2Limit(SoftJointLimit(character->GetSwing2Limit()));
        character->SetRotationDrive(JointDrive(character->GetRotationDrive()));
        character->SetTargetAngularVelocity(Vector3f(character->GetTargetAngularVelocity()));
        character->SetTargetRotation(Quaternionf(character->GetTargetRotation()));
    }
    else if (Halvo::ConfigurableJoint* c = dynamic_cast<Halvo::ConfigurableJoint*>(&joint))
    {
        c->SetSecondaryAxis(Vector3f(c->GetSecondaryAxis()));
        c->SetXMotion(c->GetXMotion());
        c->SetAngularZMotion(c->GetAngularZMotion());
        c->SetLinearLimit(SoftJointLimit(c->GetLinearLimit()));
        c->SetLowAngularXLimit(SoftJointLimit(c->GetLowAngularXLimit()));
        c->SetAngularYLimit(SoftJointLimit(c->GetAngularYLimit()));
        c->SetXDrive(JointDrive(c->GetXDrive()));
        c->SetSlerpDrive(JointDrive(c->GetSlerpDrive()));
        c->SetRotationDriveMode(c->GetRotationDriveMode());
        c->SetProjectionAngle(c->GetProjectionAngle());
        c->SetTargetPosition(Vector3f(c->GetTargetPosition()));
        c->SetTargetRotation(Quaternionf(c->GetTargetRotation()));
        c->SetTargetVelocity(Vector3f(c->GetTargetVelocity()));
        c->SetTargetAngularVelocity(Vector3f(c->GetTargetAngularVelocity()));
        // Each flip makes a new kit joint, the second back in the stored space.
        c->SetConfiguredInWorldSpace(!c->GetConfiguredInWorldSpace());
        c->SetConfiguredInWorldSpace(!c->GetConfiguredInWorldSpace());
    }
}

void Step(PhysicsManager& physics, int count)
{
    for (int i = 0; i < count; ++i)
        physics.FixedUpdate();
}

// The jointed bodies' game objects first, each taking its components along, then the rest.
void DestroyLoaded(const std::vector<SInt32>& ids)
{
    for (bool gameObjects : {true, false})
    {
        for (SInt32 id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (object != nullptr && (!gameObjects || object->IsDerivedFrom(ClassID(GameObject))))
                DestroyObject(object);
        }
    }
}
}

LoadedJoints LoadJointedBodies(const uint8_t* data, size_t size)
{
    LoadedJoints loaded;
    if (size > size_t(INT_MAX))
        return loaded;
    EnsureEngineClassesRegistered();
    ScopedPhysics physics(&CreateBulletSDK);
    ScopedPhysicsTime time(0.02f);
    PathNamePersistentManager manager(0, 2);
    if (!manager.LoadMemoryStream(kPath, data, int(size)))
        return loaded;
    std::vector<SInt32> fileIDs;
    manager.GetAllFileIDs(kPath, fileIDs);
    for (SInt32 fileID : fileIDs)
    {
        if (!IsJointedBodyClass(manager.GetSerializedClassID(manager.GetInstanceIDFromPathAndFileID(kPath, fileID))))
            return loaded;
    }
    manager.LoadFileCompletely(kPath, nullptr, -1);
    std::set<SInt32> all;
    for (int pathID = 0; pathID < manager.GetPathCount(); ++pathID)
        manager.GetRemapper().GetAllLoadedObjectsAtPath(pathID, all);
    const std::vector<SInt32> ids(all.begin(), all.end());

    for (Halvo::Joint* joint : LiveJoints(ids))
    {
        ++loaded.joints;
        loaded.kitJoints += joint->GetKitJoint() != nullptr ? 1 : 0;
    }
    KitScene& scene = physics.Scene();
    CheckKitJoints(scene, ids);
    Step(physics.Manager(), 5);
    CheckKitJoints(scene, ids);
    // A joint may break, and go, in any step: each is found again by its identifier.
    for (SInt32 id : ids)
    {
        if (Halvo::Joint* joint = dynamic_cast<Halvo::Joint*>(Object::IDToPointer(id)))
        {
            DriveSetters(*joint);
            CheckKitJoints(scene, ids);
        }
    }
    Step(physics.Manager(), 5);
    CheckKitJoints(scene, ids);
    // Switched off, a joint holds no kit joint, and switched on again each makes its own anew. A
    // configurable joint of a game object stored off may hold one all the same (its world-space
    // switch makes one, active or not), and a joint its game object does not list (a damaged file)
    // hears of neither.
    std::set<Halvo::GameObject*> switchedOff;
    for (bool active : {false, true})
    {
        for (SInt32 id : ids)
        {
            Halvo::GameObject* gameObject = dynamic_cast<Halvo::GameObject*>(Object::IDToPointer(id));
            if (gameObject == nullptr)
                continue;
            if (active)
                gameObject->Activate();
            else if (gameObject->IsActive())
            {
                gameObject->Deactivate(Halvo::kNormalDeactivate);
                switchedOff.insert(gameObject);
            }
        }
        if (!active)
        {
            for (Halvo::Joint* joint : LiveJoints(ids))
            {
                if (IsListed(*joint) && switchedOff.count(joint->GetGameObjectPtr()) != 0)
                    JointCheck(joint->GetKitJoint() == nullptr);
            }
        }
        CheckKitJoints(scene, ids);
    }
    Step(physics.Manager(), 2);
    CheckKitJoints(scene, ids);
    DestroyLoaded(ids);
    JointCheck(scene.GetNbJoints() == 0);
    return loaded;
}

std::vector<std::vector<uint8_t>> StoredJointSeeds()
{
    EnsureEngineClassesRegistered();
    ScopedPhysics physics(&CreateBulletSDK);
    PathNamePersistentManager manager(0, 2);
    const ShowcaseJointBodies bodies = NewShowcaseJointBodies();

    // One file ID for each object in every file, so that the files agree on where each lives.
    std::vector<Object*> objects;
    for (Halvo::GameObject* gameObject : bodies.All())
    {
        objects.push_back(gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            objects.push_back(gameObject->GetComponentAtIndex(i));
    }
    auto write = [&](const std::vector<Halvo::GameObject*>& exhibit, bool big, const std::function<void(AssetFileWriter&)>& types) {
        AssetFileWriter writer(kPath, SerializedFile::kCurrentFormatVersion, big);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            Halvo::Component* component = dynamic_cast<Halvo::Component*>(objects[i]);
            Halvo::GameObject* owner = component != nullptr ? &component->GetGameObject() : static_cast<Halvo::GameObject*>(objects[i]);
            if (std::find(exhibit.begin(), exhibit.end(), owner) != exhibit.end())
                writer.AddObject(*objects[i], SInt32(i + 1));
        }
        if (types)
            types(writer);
        return writer.Build();
    };

    std::vector<std::vector<uint8_t>> seeds;
    const std::vector<std::vector<Halvo::GameObject*>> exhibits = {
        {bodies.paddle}, {bodies.weight}, {bodies.upperLimb, bodies.lowerLimb}, {bodies.block}, bodies.All()};
    for (const std::vector<Halvo::GameObject*>& exhibit : exhibits)
    {
        for (bool big : {false, true})
            seeds.push_back(write(exhibit, big, nullptr));
    }

    // Older layouts, read by name: the hinge's limits and their switch and the configurable
    // joint's secondary axis under other names keep the values a new joint has.
    seeds.push_back(write(bodies.All(), false, [&](AssetFileWriter& writer) {
        TypeTree hinge;
        GenerateTypeTree(*bodies.paddle->QueryComponent<Halvo::HingeJoint>(), hinge);
        FindAttributeInTypeTree(hinge, "m_Limits")->m_Name = "m_StopLimits";
        FindAttributeInTypeTree(hinge, "m_UseLimits")->m_Name = "m_LimitsOn";
        writer.SetType(ClassID(HingeJoint), hinge);
        TypeTree slide;
        GenerateTypeTree(*bodies.slide, slide);
        FindAttributeInTypeTree(slide, "m_SecondaryAxis")->m_Name = "m_NormalAxis";
        writer.SetType(ClassID(ConfigurableJoint), slide);
    }));

    // Values the kit refuses (a bounce above 1, a negative damper, a slerp drive beside locked
    // angles, a target that is no number) and limits that loading brings into range, set while
    // the joints have no kit joints: a live one would refuse them and keep what it has.
    for (Halvo::GameObject* gameObject : bodies.All())
        gameObject->Deactivate(Halvo::kNormalDeactivate);
    JointLimits limits;
    limits.minBounce = 1.5f;
    bodies.paddle->QueryComponent<Halvo::HingeJoint>()->SetLimits(limits);
    bodies.weight->QueryComponent<Halvo::SpringJoint>()->SetDamper(-1.0f);
    SoftJointLimit wide;
    wide.limit = 500.0f;
    bodies.upperLimb->QueryComponent<Halvo::CharacterJoint>()->SetHighTwistLimit(wide);
    bodies.lowerLimb->QueryComponent<Halvo::CharacterJoint>()->SetSwing2Limit(wide);
    bodies.slide->SetRotationDriveMode(1);
    bodies.slide->SetTargetPosition(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    for (Halvo::GameObject* gameObject : bodies.All())
        gameObject->Activate();
    seeds.push_back(write(bodies.All(), false, nullptr));

    for (Halvo::GameObject* gameObject : bodies.All())
        DestroyObject(gameObject);
    return seeds;
}
}
