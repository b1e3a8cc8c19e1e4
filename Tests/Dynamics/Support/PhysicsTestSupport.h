#pragma once
// Helpers for tests of the physics manager and its components: a manager in its context slot on
// a kit restarted on the chosen back end, and game objects carrying bodies in its active scene.
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Tests/Support/RecordingPhysicsKit.h"
#include "Tests/Support/SceneSupport.h"

#include <functional>
#include <string>
#include <vector>

class Collider;
class TimeManager;
class TypeTree;
namespace Halvo
{
class ConfigurableJoint;
class Joint;
}

// A game object with a Transform at the position, under the parent if any; the caller destroys it.
Transform* NewPlacedTransform(const std::string& name, const Vector3f& position, Transform* parent = nullptr);

class ScopedPhysics
{
public:
    explicit ScopedPhysics(KitBackEndFactory* backEnd);
    // Destroys the game objects made through it, then the manager (which empties its slot).
    ~ScopedPhysics();
    ScopedPhysics(const ScopedPhysics&) = delete;
    ScopedPhysics& operator=(const ScopedPhysics&) = delete;

    PhysicsManager& Manager() const { return *m_Manager; }
    KitScene& Scene() const { return *GetDynamicsScene(); }

    // A game object with a Transform at the position (under the parent, if any) and a Rigidbody
    // whose actor is built in the active scene and filed by depth.
    Rigidbody* NewBody(const std::string& name, const Vector3f& position, Transform* parent = nullptr);
    // A game object with just a Transform.
    Transform* NewTransform(const std::string& name, const Vector3f& position, Transform* parent = nullptr);
    // A Rigidbody on the Transform's game object, built and filed like NewBody's.
    static Rigidbody* AddBody(Transform& transform);
    // A body turned by the rotation, with a box collider of the size: the block most scenes stack.
    Rigidbody* NewBoxBody(const std::string& name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1),
                          const Quaternionf& rotation = Quaternionf::identity());

private:
    static bool Prepare();

    bool m_Prepared;
    ScopedPhysicsBackEnd m_BackEnd;
    PhysicsManager* m_Manager;
    std::vector<int> m_Roots;
};

// The time manager in its slot, stepped by hand: the frame time and the time of the last fixed step.
class ScopedPhysicsTime
{
public:
    explicit ScopedPhysicsTime(float fixedDelta = 0.02f);
    ~ScopedPhysicsTime();
    ScopedPhysicsTime(const ScopedPhysicsTime&) = delete;
    ScopedPhysicsTime& operator=(const ScopedPhysicsTime&) = delete;

    // Sets the frame time, then takes the fixed steps that are due without running them.
    void SetFrameTime(double time);
    TimeManager& Time() const { return *m_Time; }

private:
    TimeManager* m_Time;
};

// A component of the class, reset and attached to the Transform's game object the way the engine
// adds one: on an active game object it is activated at once.
template <class T>
T* AddComponentTo(Transform& transform)
{
    T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    component->Reset();
    transform.GetGameObject().AddComponent(component);
    return component;
}

// The descriptor of the joint's kit joint, which must be of the type given; null, after a failure of
// the running test, for a joint without one or with one of another type.
const KitJointDesc* KitJointDescOf(const Halvo::Joint& joint, KitJointType type);
// The same as the descriptor's own type; a default one after the failure, so that a regression
// fails its own cases instead of ending the whole program.
template <class Desc>
const Desc& KitJointDescOf(const Halvo::Joint& joint)
{
    static const Desc kNone;
    const KitJointDesc* desc = KitJointDescOf(joint, kNone.type);
    return desc != nullptr ? static_cast<const Desc&>(*desc) : kNone;
}

// Joint settings records as a script fills them.
SoftJointLimit MakeSoftJointLimit(float limit, float bounciness = 0.0f, float spring = 0.0f, float damper = 0.0f);
JointDrive MakeJointDrive(int mode, float spring, float damper, float force);
// Locks every motion of the configurable joint but the one along its axis, which it frees: a slider.
void SlideAlongAxisOnly(Halvo::ConfigurableJoint& joint);

// A force that reached the recording back end: its mode, and the world force and torque.
struct RecordedForce
{
    int mode;
    Vector3f force;
    Vector3f torque;
};
// The forces recorded since the calls were last cleared, in order.
std::vector<RecordedForce> RecordedForces();

// One physics message a listener heard: the receiving component, the message's name, the
// collider it names (for collisions, the other collider as the receiver sees it), the side, the
// relative velocity as the receiver sees it, the first contact point as the receiver sees it, a
// joint break's force, and whether immediate destruction was off while it was delivered.
struct HeardPhysicsMessage
{
    Object* receiver;
    std::string message;
    Collider* collider;
    bool side;
    Vector3f relativeVelocity;
    ContactPoint contact;
    size_t contacts;
    float force;
    bool immediateDestructionDisabled;
};
std::vector<HeardPhysicsMessage>& HeardPhysicsMessages();
// Called with each message as it is heard, while it is delivered; empty by default.
std::function<void(const HeardPhysicsMessage&)>& PhysicsMessageHook();
// The names of the messages the receiver heard, in order.
std::vector<std::string> PhysicsMessagesHeardBy(const Object* receiver);
// Registers the listener class's handlers of the seven physics messages, for
// ScopedTestMessageHandlers; a collision handler also checks the record's contacts name colliders.
void ListenToPhysicsMessages();
// A listening component on the Transform's game object that asks for every collision message.
RecordingComponent* AddPhysicsListener(Transform& transform);
// The class ID the listeners claim.
const int kPhysicsListenerClass = kRecordingClassA;

// The body's Transform in the world, as a pose.
KitPose WorldPose(Transform& transform);

// A value as a table's row names give it: as short as it reads.
std::string Number(float value);

// One field of an object's stored form: its name, type and whether it carries kDontAnimate.
struct StoredField
{
    const char* name;
    const char* type;
    bool dontAnimate;
};
// Checks the object's type tree lists exactly these fields, in order.
void ExpectStoredFields(Object& object, const std::vector<StoredField>& fields);
