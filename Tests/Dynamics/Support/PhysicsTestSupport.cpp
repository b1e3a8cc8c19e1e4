/*
 * Builds by hand the part of the engine a physics test needs, and turns what the simulation
 * reports into plain records a test can compare. ScopedPhysics and ScopedPhysicsTime each put a
 * manager in a slot of the global context, so objects that look it up there must not outlive them.
 * The message handlers share one static list and one static hook: ListenToPhysicsMessages
 * registers them, they append as messages arrive, and tests read the list back by receiver.
 */
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

// Runs from the initialiser of m_Prepared, the first member declared, so the message handlers are
// built before the back end and the manager exist. The result only gives that member a value to
// hold.
bool ScopedPhysics::Prepare()
{
    EnsureMessageHandlersBuilt();
    return true;
}

ScopedPhysics::ScopedPhysics(KitBackEndFactory* backEnd) : m_Prepared(Prepare()), m_BackEnd(backEnd), m_Manager(nullptr)
{
    m_Manager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
    // The slot is filled before AwakeFromLoad, so whatever the awakening looks up through the
    // context finds this manager.
    GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = m_Manager;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
}

ScopedPhysics::~ScopedPhysics()
{
    // Roots are kept as instance IDs and resolved here, so an object a test destroyed earlier is
    // not reached through a dangling pointer. They go before the manager their components were
    // built under.
    for (int id : m_Roots)
        DestroyObject(Object::IDToPointer(id));
    DestroyObject(m_Manager);
}

Transform* NewPlacedTransform(const std::string& name, const Vector3f& position, Transform* parent)
{
    Halvo::GameObject* gameObject = NewGameObject(name);
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    gameObject->AddComponent(transform);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    // Set after the parent, so this call has the last word on where the transform stands, whatever
    // the attachment did to it.
    transform->SetPosition(position);
    return transform;
}

Transform* ScopedPhysics::NewTransform(const std::string& name, const Vector3f& position, Transform* parent)
{
    Transform* transform = NewPlacedTransform(name, position, parent);
    // Only parentless objects are noted for destruction. A child is left to go with its parent, so
    // a parent from elsewhere has to be destroyed by whoever made it.
    if (parent == nullptr)
        m_Roots.push_back(transform->GetGameObject().GetInstanceID());
    return transform;
}

Rigidbody* ScopedPhysics::AddBody(Transform& transform)
{
    // Added to an active game object, the body builds its actor and files itself.
    Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
    transform.GetGameObject().AddComponent(body);
    return body;
}

Rigidbody* ScopedPhysics::NewBoxBody(const std::string& name, const Vector3f& position, const Vector3f& size,
                                     const Quaternionf& rotation)
{
    Transform* transform = NewTransform(name, position);
    // The rotation comes before AddBody, because the actor is built from the pose the transform
    // has at that moment.
    transform->SetRotation(rotation);
    Rigidbody* body = AddBody(*transform);
    AddComponentTo<BoxCollider>(*transform)->SetSize(size);
    return body;
}

Rigidbody* ScopedPhysics::NewBody(const std::string& name, const Vector3f& position, Transform* parent)
{
    return AddBody(*NewTransform(name, position, parent));
}

ScopedPhysicsTime::ScopedPhysicsTime(float fixedDelta) : m_Time(static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager))))
{
    m_Time->ResetTime();
    m_Time->SetFixedDeltaTime(fixedDelta);
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = m_Time;
    // The first fixed step after a reset stays at time 0.
    m_Time->StepFixedTime();
    m_Time->StepFixedTime();
}

ScopedPhysicsTime::~ScopedPhysicsTime() { DestroyObject(m_Time); }

void ScopedPhysicsTime::SetFrameTime(double time)
{
    m_Time->SetTime(time);
    // The call both tests and takes a step, returning true while one was due, so the loop needs no
    // body.
    while (m_Time->StepFixedTime())
    {
    }
}

std::vector<RecordedForce> RecordedForces()
{
    std::vector<RecordedForce> forces;
    for (const std::string& call : RecordingKit::CallsStartingWith("force "))
    {
        RecordedForce force;
        // sscanf returns how many fields it filled: the mode, three force and three torque
        // components make 7. A record that stops after the force gives 4 and fails the test
        // instead of entering the list half filled.
        if (std::sscanf(call.c_str(), "force %d (%f, %f, %f) (%f, %f, %f)", &force.mode, &force.force.x, &force.force.y, &force.force.z,
                &force.torque.x, &force.torque.y, &force.torque.z)
            == 7)
            forces.push_back(force);
        else
            ADD_FAILURE() << "unreadable force record: " << call;
    }
    return forces;
}

std::vector<HeardPhysicsMessage>& HeardPhysicsMessages()
{
    // One list for the whole process, which nothing here empties: a test that counts messages has
    // to clear it first or it sees those of earlier tests.
    static std::vector<HeardPhysicsMessage> heard;
    return heard;
}

std::vector<std::string> PhysicsMessagesHeardBy(const Object* receiver)
{
    std::vector<std::string> names;
    for (const HeardPhysicsMessage& heard : HeardPhysicsMessages())
        if (heard.receiver == receiver)
            names.push_back(heard.message);
    return names;
}

std::function<void(const HeardPhysicsMessage&)>& PhysicsMessageHook()
{
    // Stays set until it is assigned again, so a test whose hook captures locals by reference must
    // empty it before they go.
    static std::function<void(const HeardPhysicsMessage&)> hook;
    return hook;
}

namespace
{
std::string MessageName(int messageID) { return Halvo::GameObject::GetMessageHandler().MessageIDToName(messageID); }

void Heard(const HeardPhysicsMessage& heard)
{
    // Stored before the hook runs, so the hook finds the current message at the end of the list.
    // It is handed the caller's record, not the list's element, and may therefore grow or clear
    // the list.
    HeardPhysicsMessages().push_back(heard);
    if (PhysicsMessageHook())
        PhysicsMessageHook()(heard);
}

void HearTrigger(void* receiver, int messageID, MessageData& data)
{
    Heard({static_cast<Object*>(receiver), MessageName(messageID), data.GetData<Collider*>(), false, Vector3f(0, 0, 0), ContactPoint(), 0,
        0.0f, GetDisableImmediateDestruction()});
}

void HearCollision(void* receiver, int messageID, MessageData& data)
{
    // The collision is read while the message is delivered and its values are copied, so the
    // record does not depend on it afterwards. Without contacts a default contact point is stored,
    // and the count of 0 tells the two cases apart.
    const Collision& collision = *data.GetData<Collision*>();
    Heard({static_cast<Object*>(receiver), MessageName(messageID), collision.GetOtherCollider(), collision.side, collision.GetRelativeVelocity(),
        collision.contacts.empty() ? ContactPoint() : collision.GetContact(0), collision.contacts.size(), 0.0f, GetDisableImmediateDestruction()});
}

void HearJointBreak(void* receiver, int messageID, MessageData& data)
{
    Heard({static_cast<Object*>(receiver), MessageName(messageID), nullptr, false, Vector3f(0, 0, 0), ContactPoint(), 0, data.GetData<float>(),
        GetDisableImmediateDestruction()});
}
}

void ListenToPhysicsMessages()
{
    // Each group needs the handler that unpacks its payload: a Collider* for triggers, a
    // Collision* for contacts, a float for a joint break. A message in the wrong group would have
    // its data read as another type.
    for (const MessageIdentifier* message : {&kEnterTrigger, &kExitTrigger, &kStayTrigger})
        Halvo::GameObject::RegisterMessageHandler(kPhysicsListenerClass, *message, &HearTrigger, message->parameterClassName);
    for (const MessageIdentifier* message : {&kEnterContact, &kExitContact, &kStayContact})
        Halvo::GameObject::RegisterMessageHandler(kPhysicsListenerClass, *message, &HearCollision, message->parameterClassName);
    Halvo::GameObject::RegisterMessageHandler(kPhysicsListenerClass, kJointBreak, &HearJointBreak, kJointBreak.parameterClassName);
}

RecordingComponent* AddPhysicsListener(Transform& transform)
{
    RecordingComponent* listener = new RecordingComponent(kPhysicsListenerClass, Halvo::kHasCollisionStay | Halvo::kHasCollisionEnterExit);
    transform.GetGameObject().AddComponent(listener);
    return listener;
}

KitPose WorldPose(Transform& transform)
{
    KitPose pose;
    transform.GetPositionAndRotation(pose.position, pose.rotation);
    return pose;
}

void ExpectStoredFields(Object& object, const std::vector<StoredField>& fields)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    EXPECT_EQ(tree.m_Type, object.GetClassName());
    // An ASSERT leaves the function on a mismatch, which keeps fields[i] in range in the loop
    // below.
    ASSERT_EQ(tree.m_Children.size(), fields.size()) << TypeTreeToString(tree);
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(child.m_Name, fields[i].name);
        EXPECT_EQ(child.m_Type, fields[i].type);
        // Only the kDontAnimate bit is compared; other meta flags do not matter here.
        EXPECT_EQ((child.m_MetaFlag & kDontAnimate) != 0, fields[i].dontAnimate);
        ++i;
    }
}

SoftJointLimit MakeSoftJointLimit(float limit, float bounciness, float spring, float damper)
{
    SoftJointLimit record;
    record.limit = limit;
    record.bouncyness = bounciness;
    record.spring = spring;
    record.damper = damper;
    return record;
}

JointDrive MakeJointDrive(int mode, float spring, float damper, float force)
{
    JointDrive drive;
    drive.mode = mode;
    drive.positionSpring = spring;
    drive.positionDamper = damper;
    drive.maximumForce = force;
    return drive;
}

void SlideAlongAxisOnly(Halvo::ConfigurableJoint& joint)
{
    // 2 frees a motion and 0 locks it. All six are set, so the outcome does not depend on the
    // joint's earlier settings.
    joint.SetXMotion(2);
    joint.SetYMotion(0);
    joint.SetZMotion(0);
    joint.SetAngularXMotion(0);
    joint.SetAngularYMotion(0);
    joint.SetAngularZMotion(0);
}

const KitJointDesc* KitJointDescOf(const Halvo::Joint& joint, KitJointType type)
{
    const KitJoint* kit = joint.GetKitJoint();
    if (kit == nullptr)
    {
        ADD_FAILURE() << "the joint has no kit joint";
        return nullptr;
    }
    // Checked before the descriptor is handed out, because the template overload casts it to a
    // derived type with static_cast, which tests nothing itself.
    if (kit->GetType() != type)
    {
        ADD_FAILURE() << "the joint's kit joint is of type " << int(kit->GetType()) << ", not " << int(type);
        return nullptr;
    }
    return &kit->GetDesc();
}

std::string Number(float value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 0.5 stays 0.5 and 1000000 becomes
    // 1e+06. Values that differ only beyond those digits get the same name.
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}
