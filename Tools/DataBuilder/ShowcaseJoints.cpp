#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/SampleScripts.h"

namespace
{
// A body showing the mesh, scaled and turned, with a collider of the class fitted to it.
Halvo::GameObject& NewExhibit(SampleSceneAssets& assets, const std::string& name, const Vector3f& position, Mesh& mesh, const Vector3f& scale,
    const char* collider, const Quaternionf& rotation = Quaternionf::identity())
{
    Halvo::GameObject& gameObject = NewObjectAt(name, position);
    Transform& transform = *gameObject.QueryComponent<Transform>();
    transform.SetLocalScale(scale);
    transform.SetRotation(rotation);
    AddMeshRenderer(gameObject, mesh, assets.defaultMaterial);
    AddComponent(gameObject, "Rigidbody", nullptr);
    AddComponent(gameObject, collider, nullptr);
    return gameObject;
}

template <class T>
T& AddJoint(Halvo::GameObject& gameObject, const Vector3f& anchor, const Vector3f& axis)
{
    T& joint = *static_cast<T*>(AddComponent(gameObject, T::GetClassStringStatic(), nullptr));
    joint.SetAnchor(anchor);
    joint.SetAxis(axis);
    return joint;
}
}

bool WriteShowcaseJoints(SampleSceneAssets& assets, int level, std::string& error)
{
    DataFolderBuilder& builder = assets.builder;
    const float z = kSampleJointRowZ;

    // A bar turned about z through its centre by its hinge's motor.
    Halvo::GameObject& paddle = NewExhibit(assets, "Paddle", Vector3f(kSamplePaddleX, kSamplePaddleY, z), assets.cube, Vector3f(1.6f, 0.25f, 0.25f),
        "BoxCollider");
    Halvo::HingeJoint& hinge = AddJoint<Halvo::HingeJoint>(paddle, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    JointMotor motor;
    motor.targetVelocity = kSamplePaddleSpeed;
    motor.force = kSamplePaddleForce;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    builder.AddSceneObject(level, paddle);

    // A weight hanging on a spring joint from where it starts.
    Halvo::GameObject& weight = NewExhibit(assets, "Weight", Vector3f(kSampleWeightX, kSampleWeightY, z), assets.sphere,
        Vector3f(kSampleWeightScale, kSampleWeightScale, kSampleWeightScale), "SphereCollider");
    Halvo::SpringJoint& spring = AddJoint<Halvo::SpringJoint>(weight, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    spring.SetMinDistance(0.0f);
    spring.SetMaxDistance(kSampleWeightMaxDistance);
    spring.SetSpring(kSampleWeightSpring);
    spring.SetDamper(kSampleWeightDamper);
    builder.AddSceneObject(level, weight);

    // Two capsules a unit long, turned to lie along x, each jointed at its left end: the built-in
    // capsule runs along its own y from -1 to 1, so the twist axis is y and the swing about z.
    const Quaternionf level90 = AxisAngleToQuaternion(Vector3f(0, 0, 1), -1.5707964f);
    Halvo::GameObject* upper = nullptr;
    for (int i = 0; i < 2; ++i)
    {
        const Vector3f centre(kSampleLimbShoulderX + 0.5f + float(i), kSampleLimbShoulderY, z);
        Halvo::GameObject& limb = NewExhibit(assets, i == 0 ? "Upper Limb" : "Lower Limb", centre, assets.capsule, Vector3f(0.3f, 0.5f, 0.3f),
            "CapsuleCollider", level90);
        Halvo::CharacterJoint& joint = AddJoint<Halvo::CharacterJoint>(limb, Vector3f(0, -1, 0), Vector3f(0, 1, 0));
        joint.SetSwingAxis(Vector3f(0, 0, 1));
        SoftJointLimit swing;
        swing.limit = kSampleLimbSwingLimit;
        joint.SetSwing1Limit(swing);
        if (upper != nullptr)
            joint.SetConnectedBody(upper->QueryComponent<Rigidbody>());
        builder.AddSceneObject(level, limb);
        upper = &limb;
    }

    // A block on a rail along x, driven to its target, which its script flips.
    Halvo::GameObject& block = NewExhibit(assets, "Block", Vector3f(kSampleBlockX, kSampleBlockY, z), assets.cube, Vector3f(0.6f, 0.6f, 0.6f),
        "BoxCollider");
    Halvo::ConfigurableJoint& slide = AddJoint<Halvo::ConfigurableJoint>(block, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    slide.SetYMotion(0);
    slide.SetZMotion(0);
    slide.SetAngularXMotion(0);
    slide.SetAngularYMotion(0);
    slide.SetAngularZMotion(0);
    JointDrive drive;
    drive.mode = 1;
    drive.positionSpring = 200.0f;
    drive.positionDamper = 30.0f;
    drive.maximumForce = 1000.0f;
    slide.SetXDrive(drive);
    const Vector3f target(kSampleBlockTarget, 0, 0);
    slide.SetTargetPosition(target);
    MonoBehaviour* flipper = AddScriptComponent(block, "DriveFlipper", error);
    if (flipper == nullptr || !SetScriptField(*flipper, "joint", static_cast<Object*>(&slide), error)
        || !SetScriptField(*flipper, "target", target, error) || !SetScriptField(*flipper, "interval", kSampleBlockFlipSeconds, error))
        return false;
    builder.AddSceneObject(level, block);
    return true;
}
