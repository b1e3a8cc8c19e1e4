/*
 * Builds five physics objects: a bar turned by a motor, a weight on a spring, two limbs chained
 * together and a block driven along a rail. NewShowcaseJointBodies makes them in turn through
 * NewExhibit, which places and dresses an object and gives it a body and collider, and then
 * AddJoint, whose typed result it sets up. The joint thus comes last, on an object that already
 * has its Rigidbody. Storing the objects in a level is left to the caller.
 */
#include "Tools/DataBuilder/ShowcaseJointBodies.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tools/DataBuilder/SampleBundle.h"

namespace
{
// Gives the class name that AddComponent takes; the cube, and any value without a case, gets the
// box.
const char* ColliderFor(ShowcaseJointShape shape)
{
    switch (shape)
    {
        case kShowcaseJointSphere:
            return "SphereCollider";
        case kShowcaseJointCapsule:
            return "CapsuleCollider";
        default:
            return "BoxCollider";
    }
}

// A body scaled and turned, with a collider of the class fitted to its shape.
Halvo::GameObject& NewExhibit(const std::string& name, const Vector3f& position, ShowcaseJointShape shape, const Vector3f& scale,
    const std::function<void(Halvo::GameObject&, ShowcaseJointShape)>& dress, const Quaternionf& rotation = Quaternionf::identity())
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
    Transform& transform = *gameObject.QueryComponent<Transform>();
    transform.SetLocalPosition(position);
    transform.SetLocalScale(scale);
    transform.SetRotation(rotation);
    // Calling an empty std::function would throw, so bodies made without looks skip it.
    if (dress)
        dress(gameObject, shape);
    AddComponent(gameObject, "Rigidbody", nullptr);
    // Added after dress has run, so that a mesh put on there is already present for the collider
    // to fit.
    AddComponent(gameObject, ColliderFor(shape), nullptr);
    return gameObject;
}

// The unchecked cast relies on the class name coming from T itself. Anchor and axis are in the
// body's own space, before its scale and turn.
template <class T>
T& AddJoint(Halvo::GameObject& gameObject, const Vector3f& anchor, const Vector3f& axis)
{
    T& joint = *static_cast<T*>(AddComponent(gameObject, T::GetClassStringStatic(), nullptr));
    joint.SetAnchor(anchor);
    joint.SetAxis(axis);
    return joint;
}
}

ShowcaseJointBodies NewShowcaseJointBodies(const std::function<void(Halvo::GameObject&, ShowcaseJointShape)>& dress)
{
    // The struct has no initialisers, so each pointer must be assigned below before All() is used.
    ShowcaseJointBodies bodies;
    const float z = kSampleJointRowZ;

    // A bar turned about z through its centre by its hinge's motor.
    bodies.paddle = &NewExhibit("Paddle", Vector3f(kSamplePaddleX, kSamplePaddleY, z), kShowcaseJointCube, Vector3f(1.6f, 0.25f, 0.25f), dress);
    Halvo::HingeJoint& hinge = AddJoint<Halvo::HingeJoint>(*bodies.paddle, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    JointMotor motor;
    motor.targetVelocity = kSamplePaddleSpeed;
    motor.force = kSamplePaddleForce;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);

    // A weight hanging on a spring joint from where it starts.
    bodies.weight = &NewExhibit("Weight", Vector3f(kSampleWeightX, kSampleWeightY, z), kShowcaseJointSphere,
        Vector3f(kSampleWeightScale, kSampleWeightScale, kSampleWeightScale), dress);
    Halvo::SpringJoint& spring = AddJoint<Halvo::SpringJoint>(*bodies.weight, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    spring.SetMinDistance(0.0f);
    spring.SetMaxDistance(kSampleWeightMaxDistance);
    spring.SetSpring(kSampleWeightSpring);
    spring.SetDamper(kSampleWeightDamper);

    // Two capsules a unit long, turned to lie along x, each jointed at its left end: the built-in
    // capsule runs along its own y from -1 to 1, so the twist axis is y and the swing about z.
    const Quaternionf level90 = AxisAngleToQuaternion(Vector3f(0, 0, 1), -1.5707964f);
    Halvo::GameObject* upper = nullptr;
    for (int i = 0; i < 2; ++i)
    {
        // With the shoulder at x = 2 the centres would be 2.5 and 3.5: the limbs span 2 to 3 and 3
        // to 4, meeting end to end.
        const Vector3f centre(kSampleLimbShoulderX + 0.5f + float(i), kSampleLimbShoulderY, z);
        Halvo::GameObject& limb =
            NewExhibit(i == 0 ? "Upper Limb" : "Lower Limb", centre, kShowcaseJointCapsule, Vector3f(0.3f, 0.5f, 0.3f), dress, level90);
        // The anchor scales with the body: -1 along y times 0.5 is half a unit, which the turn of
        // -90 degrees about z points left, to the limb's end.
        Halvo::CharacterJoint& joint = AddJoint<Halvo::CharacterJoint>(limb, Vector3f(0, -1, 0), Vector3f(0, 1, 0));
        joint.SetSwingAxis(Vector3f(0, 0, 1));
        SoftJointLimit swing;
        swing.limit = kSampleLimbSwingLimit;
        joint.SetSwing1Limit(swing);
        // The upper limb gets no connected body, so it hangs from the world; the lower one is tied
        // to the upper one's Rigidbody, which NewExhibit has already added.
        if (upper != nullptr)
            joint.SetConnectedBody(upper->QueryComponent<Rigidbody>());
        (i == 0 ? bodies.upperLimb : bodies.lowerLimb) = &limb;
        upper = &limb;
    }

    // A block on a rail along x, driven to its target.
    bodies.block = &NewExhibit("Block", Vector3f(kSampleBlockX, kSampleBlockY, z), kShowcaseJointCube, Vector3f(0.6f, 0.6f, 0.6f), dress);
    Halvo::ConfigurableJoint& slide = AddJoint<Halvo::ConfigurableJoint>(*bodies.block, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    // The x motion is the one not set here, and it is the axis the drive below works on.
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
    slide.SetTargetPosition(Vector3f(kSampleBlockTarget, 0, 0));
    bodies.slide = &slide;
    return bodies;
}
