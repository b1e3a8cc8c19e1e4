/*
 * Runs the physics kit for the engine: it starts the kit and its scenes, keeps the global settings
 * and materials, steps the simulation and answers ray and overlap queries. FixedUpdate steps the
 * scene, and the report objects store what the kit tells them in vectors of the manager. Once the
 * new poses stand in the Transforms, DeliverReports sends those records out as messages.
 * DynamicUpdate then shows interpolated bodies between steps. The kit and the scenes are
 * file-level globals that may be null, so the manager also works, without simulating, when the kit
 * could not start.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CollisionMeshes.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Class start-up and clean-up own the kit, not the manager object: InitializeClass may run while
// no manager exists, and a manager may be built without a kit.
IMPLEMENT_OBJECT_CLASS_FULL(PhysicsManager, PhysicsManager, false, &PhysicsManager::InitializeClass, &PhysicsManager::CleanupClass)

namespace
{
// Stands in as the source file for Print, whose kit messages carry no file or line of their own.
const char* const kSourcePath = "Runtime/Dynamics/PhysicsManager";
const float kDefaultSkinWidth = 0.01f;
const int kDefaultSolverIterationCount = 6;
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

// The kit's messages become the engine's log lines: errors, assertions (after which the kit
// goes on) and plain prints; its debug warnings are dropped.
class ErrorStream : public KitErrorStream
{
public:
    void ReportError(int code, const char* message, const char* file, int line) override
    {
        if (code == kKitDebugWarning)
            return;
        DebugStringToFile(message, 0, file, line, kLogError);
    }
    bool ReportAssertViolation(const char* message, const char* file, int line) override
    {
        DebugStringToFile(message, 0, file, line, kLogAssert);
        return true;
    }
    void Print(const char* message) override { DebugStringToFile(message, 0, kSourcePath, __LINE__, kLogLog); }
};

// Handed to KitCreateSDK by reference, so it has to live as long as the kit does; a global does.
ErrorStream gErrorStream;
KitSDK* gPhysicsSDK = nullptr;
KitScene* gPhysicsScene = nullptr;
KitScene* gInactivePhysicsScene = nullptr;
// The first flag tells a failed start from a kit that was not started yet or is already shut down;
// the second keeps the complaint to a single line. A successful start clears both.
bool gKitStartFailed = false;
bool gReportedUnavailable = false;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// Holds the count between 1 and 100: 0 becomes 1, 250 becomes 100. The setter and the reading of
// stored data both go through it.
int ClampSolverIterationCount(int count) { return std::min(std::max(count, 1), 100); }

// Records what the kit reports during a step into the manager's vectors, for delivery after
// the poses are written.
class TriggerMessage : public KitTriggerReport
{
public:
    void OnTrigger(KitShape& triggerShape, KitShape& otherShape, uint32_t status) override
    {
        if (PhysicsManager* manager = GetPhysicsManager())
        {
            // The shapes' user data are their colliders. Either may be null here; DeliverReports
            // drops such a record.
            PhysicsManager::RecordedTrigger record = {int(status), static_cast<Collider*>(triggerShape.GetUserData()),
                static_cast<Collider*>(otherShape.GetUserData())};
            manager->GetRecordedTriggers().push_back(record);
        }
    }
};

class ContactMessage : public KitContactReport
{
public:
    void OnContactNotify(const KitContactPair& pair, uint32_t events) override
    {
        PhysicsManager* manager = GetPhysicsManager();
        if (manager == nullptr)
            return;
        std::vector<Collision>& records = manager->GetRecordedCollisions();
        records.push_back(Collision());
        // The reference holds because nothing else is added to the vector before this callback
        // returns.
        Collision& collision = records.back();
        collision.flags = events;
        // Only a starting value: DeliverReports sets the side afresh before each of the two sends.
        collision.side = false;
        Vector3f velocity[2];
        for (int i = 0; i < 2; ++i)
        {
            const KitActor& actor = *pair.actors[i];
            // Null for an actor without a Rigidbody component; the message for that side then goes
            // to the collider instead.
            collision.rigidbodies[i] = static_cast<Rigidbody*>(actor.GetUserData());
            // The pair as a whole names the actor's first shape, even when another shape of a
            // compound body was hit. The colliders really touching are in the contact points
            // below.
            collision.colliders[i] = actor.GetNbShapes() > 0 ? static_cast<Collider*>(actor.GetShapes()[0]->GetUserData()) : nullptr;
            // An actor that is not dynamic counts as standing still, so the relative velocity
            // against it is just the other body's own.
            velocity[i] = actor.IsDynamic() ? actor.GetLinearVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
        }
        collision.impactForceSum = pair.sumNormalForce;
        collision.frictionForceSum = pair.sumFrictionForce;
        // The first body's velocity as seen from the second: (3, 0, 0) against (1, 0, 0) gives (2,
        // 0, 0). It is stored once for both receivers, not turned round for the second.
        collision.relativeVelocity = velocity[0] - velocity[1];
        collision.contacts.reserve(pair.points.size());
        for (const KitContactPoint& point : pair.points)
        {
            ContactPoint contact;
            for (int i = 0; i < 2; ++i)
                contact.colliders[i] = point.shapes[i] != nullptr ? static_cast<Collider*>(point.shapes[i]->GetUserData()) : nullptr;
            contact.point = point.point;
            contact.normal = point.normal;
            collision.contacts.push_back(contact);
        }
    }
};

// Joint breaks become records for delivery; a body the kit had to put back is named at once.
class KitNotifyMessage : public KitUserNotify
{
public:
    // The actor's user data is null when no Rigidbody stands behind it, and then nothing is noted.
    void OnActorRestored(KitActor& actor, KitRestoreReason reason) override
    {
        Rigidbody* body = static_cast<Rigidbody*>(actor.GetUserData());
        PhysicsManager* manager = GetPhysicsManager();
        if (body != nullptr && manager != nullptr)
            manager->NoteBodyStopped(*body, reason);
    }

    bool OnJointBreak(float breakForce, KitJoint& joint) override
    {
        // The kit releases the joint on return: its component lets go of the handle first.
        Halvo::Joint* component = static_cast<Halvo::Joint*>(joint.GetUserData());
        if (component == nullptr)
            return true;
        component->KitJointBroke();
        if (PhysicsManager* manager = GetPhysicsManager())
        {
            // Keeps the instance ID and not the pointer: the component may be destroyed before the
            // record is delivered, and LiveJoint can look an ID up again without touching freed
            // memory.
            PhysicsManager::RecordedJointBreak record = {breakForce, component->GetInstanceID()};
            manager->GetRecordedJointBreaks().push_back(record);
        }
        return true;
    }
};

// Builds the active scene, and the inactive one if there is none yet. InitializeClass and
// RecreateScene both use it, so whatever each new scene must have belongs here. On failure the
// active scene stays null, which the callers allow for.
void CreateDynamicsScene()
{
    KitSceneDesc desc;
    desc.flags &= ~uint32_t(kKitSceneSimulateSeparateThread);
    // Made once and kept: RecreateScene replaces only the active scene.
    if (gInactivePhysicsScene == nullptr)
        gInactivePhysicsScene = gPhysicsSDK->CreateScene(desc);
    gPhysicsScene = gPhysicsSDK->CreateScene(desc);
    if (gPhysicsScene == nullptr)
        return;
    // Holds until AwakeFromLoad or SetGravity passes on the manager's own gravity.
    gPhysicsScene->SetGravity(kDefaultGravity);
    // One call integrates the whole fixed step, in sub-steps of at most a second.
    gPhysicsScene->SetTiming(1.0f, 8, kKitTimeStepVariable);

    // Group 0 reports nothing, group 1 the start and end of a touch, group 2 also touching.
    const uint32_t groupFlags[3] = {0, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch,
        kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch};
    // A pair reports the union of what its two groups ask for, so a group 0 actor against one of
    // group 2 still gives start, end and touching. Only two actors of group 0 stay silent. Both
    // orders of each pair are set.
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            gPhysicsScene->SetActorGroupPairFlags(i, j, groupFlags[i] | groupFlags[j]);
    // Objects on layer 3 pass through each other.
    gPhysicsScene->SetGroupCollisionFlag(3, 3, false);

    // Each new scene gets these two materials before any PhysicMaterial makes its own, so they
    // take the same places in every scene. The descriptor is used twice: the second material
    // differs from the first only in having friction disabled.
    KitMaterialDesc material;
    gPhysicsScene->CreateMaterial(material);
    material.flags |= kKitMaterialDisableFriction;
    gPhysicsScene->CreateMaterial(material);
}

// Every live physic material, oldest first, so that new kit materials take their indices in
// a repeatable order.
std::vector<PhysicMaterial*> LiveMaterials()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(PhysicMaterial), &objects);
    std::vector<PhysicMaterial*> materials;
    for (Object* object : objects)
        materials.push_back(static_cast<PhysicMaterial*>(object));
    // Run-time objects count down from -2, loaded ones up: sort by the age the numbers tell.
    std::sort(materials.begin(), materials.end(), [](const PhysicMaterial* a, const PhysicMaterial* b) {
        const int ia = a->GetInstanceID(), ib = b->GetInstanceID();
        // Loaded materials come before run-time ones: the IDs 10, -4, 4, -2 sort to 4, 10, -2, -4.
        if ((ia < 0) != (ib < 0))
            return ia > ib;
        return ia < 0 ? ia > ib : ia < ib;
    });
    return materials;
}

// Owned by this file: CreateReports makes them and CleanupReports deletes them. The active scene
// holds plain pointers to them, so they must be detached before they go.
TriggerMessage* gTriggerReport = nullptr;
ContactMessage* gContactReport = nullptr;
KitNotifyMessage* gJointReport = nullptr;

void SendCollision(Halvo::Component* receiver, const MessageIdentifier& message, Collision& collision)
{
    // Neither a body nor a collider was recorded for this side, so there is nobody to tell.
    if (receiver == nullptr)
        return;
    MessageData data;
    data.SetData(&collision, message.parameterClassName);
    receiver->SendMessageAny(message, data);
}

void SendTrigger(Halvo::Component& receiver, const MessageIdentifier& message, Collider* collider)
{
    MessageData data;
    data.SetData(collider, message.parameterClassName);
    receiver.SendMessageAny(message, data);
}

// The joint of a recorded break while it still lives; a destroyed one is never loaded back.
Halvo::Joint* LiveJoint(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(ClassID(Joint)) ? static_cast<Halvo::Joint*>(object) : nullptr;
}

// A ray from a script whose values are not finite, or that points nowhere, hits nothing.
bool IsUsableRay(const Ray& ray, float distance)
{
    // An infinite distance is allowed here, since KitDistance turns it into a finite one; only a
    // distance that is not a number is refused.
    return IsFinite(ray.origin) && IsFinite(ray.direction) && SqrMagnitude(ray.direction) > 0.0f && !std::isnan(distance);
}

// A radius of zero is accepted and tests a single point; a negative or infinite one makes the
// query find nothing.
bool IsUsableSphere(const Vector3f& center, float radius) { return IsFinite(center) && IsFinite(radius) && radius >= 0.0f; }

// The kit takes no infinite distance: the largest float reaches as far.
float KitDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}
}

// Copies a kit hit into the engine's form. The collider is null when the hit carries no shape, so
// callers must not count on one.
void KitToRaycastHit(const KitRaycastHit& kitHit, RaycastHit& hit)
{
    hit.point = kitHit.point;
    hit.normal = kitHit.normal;
    hit.faceID = kitHit.faceID;
    hit.distance = kitHit.distance;
    hit.u = kitHit.u;
    hit.v = kitHit.v;
    hit.collider = kitHit.shape != nullptr ? static_cast<Collider*>(kitHit.shape->GetUserData()) : nullptr;
}

KitErrorStream& GetPhysicsErrorStream() { return gErrorStream; }
KitSDK* GetDynamicsSDK() { return gPhysicsSDK; }
KitScene* GetDynamicsScene() { return gPhysicsScene; }
KitScene* GetInactiveDynamicsScene() { return gInactivePhysicsScene; }

// The gate in front of each step and query: it needs both the kit and the active scene, since the
// scene can be missing while the kit runs. It logs only after a failed start, and only the first
// time; before start-up and after clean-up it just answers false.
bool IsPhysicsAvailable()
{
    if (gPhysicsSDK != nullptr && gPhysicsScene != nullptr)
        return true;
    if (gKitStartFailed && !gReportedUnavailable)
    {
        gReportedUnavailable = true;
        ErrorString("Physics is not available: the physics kit could not be started, so nothing is simulated");
    }
    return false;
}

// May return null, for instance while class start-up runs before the managers exist; the kit's
// callbacks check for that.
PhysicsManager* GetPhysicsManager()
{
    return static_cast<PhysicsManager*>(GetManagerFromContext(ManagerContext::kPhysicsManager));
}

void PhysicsManager::InitializeClass()
{
    SphereCollider::RegisterClass();
    // Data stored under the first spelling is read into the field with the second one. Removing
    // this would make such data lose its bounce threshold without a word.
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    // Class start-up may run again (tests rebuild the message handlers): one kit is enough.
    if (gPhysicsSDK != nullptr)
        return;
    gPhysicsSDK = KitCreateSDK(gErrorStream);
    if (gPhysicsSDK == nullptr)
    {
        DebugStringToFile("Couldn't load physics", 0, __FILE__, __LINE__, kLogFatalError);
        gKitStartFailed = true;
        return;
    }
    // Cleared together, so that a later failed start is reported again.
    gKitStartFailed = false;
    gReportedUnavailable = false;
    CreateDynamicsScene();
    // Materials that outlived an earlier kit take their values into this one.
    for (PhysicMaterial* material : LiveMaterials())
        material->CreateKitMaterial();
    // On a first start there is no manager yet, and its constructor sets the default material
    // itself. This serves a manager that is already there when the kit starts.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SetupDefaultMaterial();
}

// Takes everything down in order of dependence: joints, shapes, cooked meshes, actors, materials,
// reports, scenes and the kit last. The components themselves live on without their kit objects.
void PhysicsManager::CleanupClass()
{
    if (gPhysicsSDK == nullptr)
        return;
    // Nothing may keep a handle into the scenes that go: joints let their kit joints go, colliders
    // their shapes, so that no body hands them on to another actor, then bodies let their actors
    // go, and materials keep their values without a kit material.
    std::vector<Object*> joints;
    Object::FindObjectsOfType(ClassID(Joint), &joints);
    for (Object* joint : joints)
        static_cast<Halvo::Joint*>(joint)->ReleaseKitJoint();
    std::vector<Object*> colliders;
    Object::FindObjectsOfType(ClassID(Collider), &colliders);
    for (Object* collider : colliders)
        static_cast<Collider*>(collider)->Cleanup();
    // Meshes keep their cooked kit meshes no longer than the kit runs.
    ReleaseSharedKitMeshes();
    std::vector<Object*> bodies;
    Object::FindObjectsOfType(ClassID(Rigidbody), &bodies);
    for (Object* body : bodies)
        static_cast<Rigidbody*>(body)->Cleanup();
    for (PhysicMaterial* material : LiveMaterials())
        material->ReleaseKitMaterial();
    // Must come while the scene still exists, since it detaches the reports from it.
    CleanupReports();
    if (gPhysicsScene != nullptr)
        gPhysicsSDK->ReleaseScene(*gPhysicsScene);
    if (gInactivePhysicsScene != nullptr)
        gPhysicsSDK->ReleaseScene(*gInactivePhysicsScene);
    // With the pointers null, IsPhysicsAvailable answers false and a later InitializeClass starts
    // a new kit instead of returning early.
    gPhysicsScene = nullptr;
    gInactivePhysicsScene = nullptr;
    delete gPhysicsSDK;
    gPhysicsSDK = nullptr;
}

void PhysicsManager::CreateReports()
{
    if (gPhysicsScene == nullptr)
        return;
    // Drops the earlier set first, so that calling this again neither leaks the old objects nor
    // leaves two sets about.
    CleanupReports();
    gTriggerReport = new TriggerMessage();
    gContactReport = new ContactMessage();
    gJointReport = new KitNotifyMessage();
    gPhysicsScene->SetUserTriggerReport(gTriggerReport);
    gPhysicsScene->SetUserContactReport(gContactReport);
    gPhysicsScene->SetUserNotify(gJointReport);
}

void PhysicsManager::CleanupReports()
{
    // The scene lets go of the reports before they are deleted, or it could call into freed
    // memory. Running this twice does no harm, as the pointers are null the second time.
    if (gPhysicsScene != nullptr)
    {
        gPhysicsScene->SetUserTriggerReport(nullptr);
        gPhysicsScene->SetUserContactReport(nullptr);
        gPhysicsScene->SetUserNotify(nullptr);
    }
    delete gTriggerReport;
    delete gContactReport;
    delete gJointReport;
    gTriggerReport = nullptr;
    gContactReport = nullptr;
    gJointReport = nullptr;
}

PhysicsManager::PhysicsManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_Gravity(kDefaultGravity)
    , m_CachedDefaultMaterial(nullptr)
    , m_SolverIterationCount(kDefaultSolverIterationCount)
    , m_SimulatedTime(0.0)
{
    // The table that stands in for the kit's parameters while there is no kit, filled with the
    // kit's own defaults; a number the kit does not know holds 0.
    for (int i = 0; i < 8; ++i)
        m_UnavailableParameters[i] = IsKnownKitParameter(i) ? KitParameterDefault(KitParameter(i)) : 0.0f;
    // Replaces the kit's default skin width with the engine's. Without a kit the value goes into
    // the table just filled, so this has to follow the loop.
    SetKitParameter(kKitSkinWidth, kDefaultSkinWidth);
    SetupDefaultMaterial();
    CreateReports();
    // Lists the classes whose transform messages SetTransformMessageEnabled mutes: the colliders
    // and, added below, Rigidbody.
    Object::FindAllDerivedClasses(ClassID(Collider), &m_TransformMessageClasses, true);
    m_TransformMessageClasses.push_back(ClassID(Rigidbody));
    AdoptMaterials();
}

// The lists unlink their bodies as they go; the bodies keep their records.
PhysicsManager::~PhysicsManager() {}

// Gravity changes only in the member here; the scene follows at the next AwakeFromLoad. The skin
// width goes to the kit at once, and the other thresholds keep their values.
void PhysicsManager::Reset()
{
    Super::Reset();
    m_Gravity = kDefaultGravity;
    m_SolverIterationCount = kDefaultSolverIterationCount;
    SetKitParameter(kKitSkinWidth, kDefaultSkinWidth);
}

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a local, so that a vector that is not finite can be turned down without having
    // overwritten the gravity in use.
    Vector3f gravity = m_Gravity;
    transfer.Transfer(gravity, "m_Gravity", kDontAnimate);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kDontAnimate);

    // The thresholds live in the kit: written from it, read into it. The converting reader
    // starts from the current values, so a field the stored data lacks keeps its value.
    struct Setting
    {
        const char* name;
        float value;
        float (PhysicsManager::*get)() const;
        void (PhysicsManager::*set)(float);
    };
    // One row per threshold, with its stored name, its getter and its setter. The names are the
    // keys of the stored data, so renaming one needs a conversion like that in InitializeClass.
    Setting settings[] = {
        {"m_BounceThreshold", 0.0f, &PhysicsManager::GetBounceThreshold, &PhysicsManager::SetBounceThreshold},
        {"m_SleepVelocity", 0.0f, &PhysicsManager::GetSleepVelocity, &PhysicsManager::SetSleepVelocity},
        {"m_SleepAngularVelocity", 0.0f, &PhysicsManager::GetSleepAngularVelocity, &PhysicsManager::SetSleepAngularVelocity},
        {"m_MaxAngularVelocity", 0.0f, &PhysicsManager::GetMaxAngularVelocity, &PhysicsManager::SetMaxAngularVelocity},
        {"m_MinPenetrationForPenalty", 0.0f, &PhysicsManager::GetMinPenetrationForPenalty, &PhysicsManager::SetMinPenetrationForPenalty},
    };
    for (Setting& setting : settings)
    {
        // Fetched before the transfer in both directions: when writing it is the value stored,
        // when reading it is what remains if the field is missing.
        setting.value = (this->*setting.get)();
        transfer.Transfer(setting.value, setting.name);
    }
    int solverIterationCount = m_SolverIterationCount;
    transfer.Transfer(solverIterationCount, "m_SolverIterationCount");

    // Writing ends here; the rest checks what was read and puts it to use.
    if (!transfer.IsReading())
        return;
    if (IsFinite(gravity))
        m_Gravity = gravity;
    else
        ErrorStringObject("The physics settings' gravity is not a finite vector; the gravity stays as it was", this);
    for (const Setting& setting : settings)
    {
        // Each setting is judged by itself, so one bad number does not cost the good ones beside
        // it.
        if (IsFinite(setting.value))
            (this->*setting.set)(setting.value);
        else
            ErrorStringObject(std::string("The physics setting ") + setting.name + " is not a finite number; it stays as it was", this);
    }
    m_SolverIterationCount = ClampSolverIterationCount(solverIterationCount);
    SetDirty();
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Reading changes only the member, so this is where a loaded gravity reaches the scene.
    // RecreateScene relies on it too, because a new scene starts with the default gravity.
    if (gPhysicsScene != nullptr)
        gPhysicsScene->SetGravity(m_Gravity);
    if (GetManagerPtrFromContext(ManagerContext::kPhysicsManager) != nullptr)
    {
        // Living materials get their kit materials first, then the default is chosen, then entries
        // that can no longer be loaded leave the set.
        AdoptMaterials();
        SetupDefaultMaterial();
        CleanupUnloadableMaterials();
    }
}

// Settings

void PhysicsManager::SetKitParameter(int parameter, float value)
{
    // With a kit, the kit holds the value and the table is left alone. Without one, the table
    // keeps it, so that the settings can still be read, changed and saved; an unknown number is
    // ignored, which also guards the array index.
    if (gPhysicsSDK != nullptr)
        gPhysicsSDK->SetParameter(KitParameter(parameter), value);
    else if (IsKnownKitParameter(parameter) && IsFinite(value))
        m_UnavailableParameters[parameter] = value;
}

float PhysicsManager::GetKitParameter(int parameter) const
{
    if (gPhysicsSDK != nullptr)
        return gPhysicsSDK->GetParameter(KitParameter(parameter));
    // An unknown parameter reads as 0 without a kit.
    return IsKnownKitParameter(parameter) ? m_UnavailableParameters[parameter] : 0.0f;
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // A refused vector leaves the member and the scene as they were, still equal to each other.
    if (!IsFinite(gravity))
    {
        ErrorStringObject("The gravity must be a finite vector", this);
        return;
    }
    m_Gravity = gravity;
    if (gPhysicsScene != nullptr)
        gPhysicsScene->SetGravity(gravity);
    SetDirty();
}

// The kit keeps this threshold with the opposite sign: setting 2 stores -2, and reading turns it
// back into 2. Getter and setter must change together.
float PhysicsManager::GetBounceThreshold() const { return -GetKitParameter(kKitBounceThreshold); }

void PhysicsManager::SetBounceThreshold(float threshold)
{
    SetKitParameter(kKitBounceThreshold, -threshold);
    SetDirty();
}

// The kit keeps the square of the speed: 0.5 is stored as 0.25 and read back as 0.5. The sign is
// lost on the way, so -0.5 also reads back as 0.5. The angular pair below works alike.
float PhysicsManager::GetSleepVelocity() const { return std::sqrt(GetKitParameter(kKitDefaultSleepLinearVelocitySquared)); }

void PhysicsManager::SetSleepVelocity(float velocity)
{
    SetKitParameter(kKitDefaultSleepLinearVelocitySquared, velocity * velocity);
    SetDirty();
}

float PhysicsManager::GetSleepAngularVelocity() const { return std::sqrt(GetKitParameter(kKitDefaultSleepAngularVelocitySquared)); }

void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    SetKitParameter(kKitDefaultSleepAngularVelocitySquared, velocity * velocity);
    SetDirty();
}

float PhysicsManager::GetMaxAngularVelocity() const { return GetKitParameter(kKitMaxAngularVelocity); }

void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    SetKitParameter(kKitMaxAngularVelocity, velocity);
    SetDirty();
}

// The same kit parameter as the skin width that the constructor and Reset set.
float PhysicsManager::GetMinPenetrationForPenalty() const { return GetKitParameter(kKitSkinWidth); }

void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    SetKitParameter(kKitSkinWidth, penetration);
    SetDirty();
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    m_SolverIterationCount = ClampSolverIterationCount(count);
    SetDirty();
}

// Materials

void PhysicsManager::SetDefaultMaterialReference(PPtr<PhysicMaterial> material)
{
    m_DefaultMaterial = material;
    SetDirty();
    // Resolves the new reference at once; changing m_DefaultMaterial alone would leave the cached
    // pointer and the kit's default material on the old one.
    SetupDefaultMaterial();
}

void PhysicsManager::SetupDefaultMaterial()
{
    // The cast gives null for an empty reference or an object of another type, and the built-in
    // values below then apply.
    m_CachedDefaultMaterial = dynamic_instanceID_cast<PhysicMaterial*>(m_DefaultMaterial.GetInstanceID());
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyMaterialToDefault();
        return;
    }
    // The scene's material at index 0 serves as the default. Without a scene there is nothing to
    // set yet; this method runs again when the kit starts or the scene is rebuilt.
    KitMaterial* material = gPhysicsScene != nullptr ? gPhysicsScene->GetMaterialFromIndex(0) : nullptr;
    if (material == nullptr)
        return;
    // Both frictions become 0.6; the other values are the descriptor's own defaults, so nothing of
    // an earlier default material stays behind.
    KitMaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    material->LoadFromDesc(desc);
}

void PhysicsManager::ForgetDefaultMaterial(PhysicMaterial& material)
{
    // Clears the bare pointer only when it names this very material. The reference in
    // m_DefaultMaterial stays, so SetupDefaultMaterial can resolve it again.
    if (m_CachedDefaultMaterial == &material)
        m_CachedDefaultMaterial = nullptr;
}

void PhysicsManager::RegisterMaterial(PhysicMaterial& material)
{
    // Marks the manager changed only when the material is new to the set, so registering one twice
    // is harmless.
    if (m_Materials.insert(PPtr<PhysicMaterial>(&material)).second)
        SetDirty();
}

void PhysicsManager::AdoptMaterials()
{
    for (PhysicMaterial* material : LiveMaterials())
    {
        material->CreateKitMaterial();
        RegisterMaterial(*material);
    }
}

void PhysicsManager::CleanupUnloadableMaterials()
{
    for (std::set<PPtr<PhysicMaterial>>::iterator it = m_Materials.begin(); it != m_Materials.end();)
    {
        if (IsObjectAvailable(it->GetInstanceID()))
            ++it;
        else
        {
            // The erase hands back the next iterator; stepping on from the erased one would be
            // undefined.
            it = m_Materials.erase(it);
            SetDirty();
        }
    }
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    KitShape* shapeA = a.GetShape();
    KitShape* shapeB = b.GetShape();
    // The setting belongs to the pair of shapes, not to the colliders, so both shapes must exist
    // when this is called.
    if (shapeA == nullptr || shapeB == nullptr || !IsPhysicsAvailable())
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    // Passing false writes 0, which clears the pair's flags and lets the two collide again.
    gPhysicsScene->SetShapePairFlags(*shapeA, *shapeB, ignore ? kKitIgnorePair : 0);
}

// Bodies

void PhysicsManager::AddBody(int depth, ListNode_<Rigidbody>& node)
{
    // Depth picks the list, and FixedUpdate walks the lists from 0 upwards. Bodies from this depth
    // on share the last list, where they stand in the order they were added, so a parent is no
    // longer sure to come before its child.
    if (depth >= kMaxDepth - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kMaxDepth - 1;
    }
    // A negative depth counts as a root.
    m_Bodies[std::max(depth, 0)].push_back(node);
}

void PhysicsManager::RecreateScene()
{
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    // Does nothing while an actor, static shape or joint is left: their owners hold handles into
    // this scene, which would dangle once it is released.
    if (gPhysicsScene->GetNbActors() != 0 || gPhysicsScene->GetNbStaticShapes() != 0 || gPhysicsScene->GetNbJoints() != 0)
        return;

    // Listed once, so that the kit materials are released and made again in the same repeatable
    // order. They must let go before the scene that holds them is released.
    const std::vector<PhysicMaterial*> materials = LiveMaterials();
    for (PhysicMaterial* material : materials)
        material->ReleaseKitMaterial();

    CleanupReports();
    gPhysicsSDK->ReleaseScene(*gPhysicsScene);
    gPhysicsScene = nullptr;
    // If this fails the scene pointer stays null, and CreateReports and the calls after it find no
    // scene to work on.
    CreateDynamicsScene();
    CreateReports();

    for (PhysicMaterial* material : materials)
    {
        material->CreateKitMaterial();
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // Gives the new scene the manager's gravity and sets up the default material again, both of
    // which it starts without.
    AwakeFromLoad(kDefaultAwakeFromLoad);
}

// The step

void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    // Mutes or restores the transform message for colliders and rigid bodies while this manager
    // writes poses that came from the actors themselves. Calls come in pairs, off and then on,
    // because each switch-off overwrites the record that the next switch-on restores from.
    MessageHandler& handler = Halvo::GameObject::GetMessageHandler();
    const int message = kTransformChanged.messageID;
    // The message has no valid ID in the handler's table, so there is nothing to switch.
    if (message < 0 || message >= handler.GetMessageCount())
        return;
    if (!enabled)
        m_TransformMessageWasEnabled.assign(m_TransformMessageClasses.size(), false);
    for (size_t i = 0; i < m_TransformMessageClasses.size(); ++i)
    {
        const int classID = m_TransformMessageClasses[i];
        // The handler's table does not reach this class, and asking about it would read past the
        // end.
        if (classID >= handler.GetClassCount())
            continue;
        if (!enabled)
        {
            // Only what was on comes back on: a class without a handler stays without.
            m_TransformMessageWasEnabled[i] = handler.HasMessageCallback(classID, message);
            handler.SetMessageEnabled(classID, message, false);
        }
        else if (i < m_TransformMessageWasEnabled.size() && m_TransformMessageWasEnabled[i])
            handler.SetMessageEnabled(classID, message, true);
    }
}

// One fixed step, whose order matters: note the old poses, simulate, fetch the results, write the
// Transforms, and only then send messages, so that scripts see every body where the step left it.
void PhysicsManager::FixedUpdate()
{
    if (!IsPhysicsAvailable())
        return;

    for (InterpolatedBodies::iterator it = m_InterpolatedBodies.begin(); it != m_InterpolatedBodies.end(); ++it)
    {
        InterpolationInfo& info = *it->GetData();
        // Whatever suspended interpolation for this body holds only until the next step.
        info.disabled = 0;
        KitActor* actor = info.body->GetActor();
        if (info.body->GetInterpolation() == kInterpolate && actor != nullptr)
        {
            // The pose before the step is the start of the stretch DynamicUpdate blends over.
            // Extrapolated bodies need none, as they go on from the newest pose.
            const KitPose pose = actor->GetGlobalPose();
            info.position = pose.position;
            info.rotation = pose.rotation;
        }
    }

    TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    gPhysicsScene->Simulate(dt);
    gPhysicsScene->FlushStream();
    // Advanced before the results are fetched, so that a body noted as stopped during the fetch
    // carries the time of this step.
    m_SimulatedTime += dt;
    gPhysicsScene->FetchResults(true);
    if (!m_StoppedBodies.empty())
        ReportStoppedBodies();

    // Parents first, so that a nested body's pose is written under its parent's new one.
    SetTransformMessageEnabled(false);
    for (BodyList& list : m_Bodies)
    {
        for (BodyList::iterator it = list.begin(); it != list.end();)
        {
            // The iterator moves on before the body is touched, so the loop goes on even if this
            // body leaves the list meanwhile.
            Rigidbody& body = *(it++)->GetData();
            KitActor* actor = body.GetActor();
            // A sleeping actor has not moved, so its Transform already fits, and a body driven by
            // its Transform must not have that overwritten from the actor.
            if (actor == nullptr || actor->IsSleeping() || body.IsTransformDriven())
                continue;
            if (Transform* transform = body.QueryComponent<Transform>())
            {
                const KitPose pose = actor->GetGlobalPose();
                transform->SetPositionAndRotationSafe(pose.position, pose.rotation);
            }
        }
    }
    SetTransformMessageEnabled(true);

    // The records name colliders and bodies: nothing may be destroyed while they are delivered.
    SetDisableImmediateDestruction(true);
    DeliverReports();
    SetDisableImmediateDestruction(false);
}

namespace
{
// Bodies stopped more often are named no more than once in this much simulated time.
const double kStoppedBodyQuiet = 1.0;

const char* StopReason(int reason)
{
    switch (reason)
    {
        case kKitRestoreForcesNotFinite:
            return "the forces on it summed to no finite number";
        case kKitRestoreTooFast:
            return "it would have moved faster than 1e8 units or radians a second, more than the solver can take";
        default:
            return "the step left its pose or velocity without a finite number";
    }
}

// The first line of a body's stops, or (with a count) the one for the stops since.
void TellStopped(const Rigidbody& body, int since, int reason)
{
    std::string line = "The rigid body of '" + EscapeForLog(body.GetName()) + "' was stopped and put back where it began the step";
    if (since == 1)
        line += " once more since the last line about it";
    else if (since > 1)
        line += " " + std::to_string(since) + " more times since the last line about it";
    // The cast is there only because the log call takes a pointer that is not const; the body is
    // not changed.
    ErrorStringObject(line + ": " + StopReason(reason), const_cast<Rigidbody*>(&body));
}
}

void PhysicsManager::NoteBodyStopped(Rigidbody& body, int reason)
{
    // The first stop is logged at once and opens an entry; later stops of the same body only raise
    // its count and replace the reason. A body stopped in every step of 0.02 seconds thus gives
    // one line now and, about a second on, one for some fifty more. The ID is kept because the
    // body may die before then.
    const int id = body.GetInstanceID();
    for (StoppedBody& stopped : m_StoppedBodies)
    {
        if (stopped.instanceID != id)
            continue;
        stopped.reason = reason;
        ++stopped.untold;
        return;
    }
    m_StoppedBodies.push_back({id, m_SimulatedTime, 0, reason});
    TellStopped(body, 0, reason);
}

void PhysicsManager::ReportStoppedBodies()
{
    // Entries that stay are moved to the front in the same pass. The write index never passes the
    // one being read, so no unread entry is overwritten.
    size_t kept = 0;
    for (StoppedBody& stopped : m_StoppedBodies)
    {
        if (m_SimulatedTime - stopped.lastLine < kStoppedBodyQuiet)
        {
            m_StoppedBodies[kept++] = stopped;
            continue;
        }
        Rigidbody* body = dynamic_instanceID_cast<Rigidbody*>(stopped.instanceID);
        // A body that was not stopped again for the whole quiet time, or no longer exists, loses
        // its entry. Its next stop counts as a first one and is logged at once.
        if (stopped.untold == 0 || body == nullptr)
            continue;
        TellStopped(*body, stopped.untold, stopped.reason);
        stopped.lastLine = m_SimulatedTime;
        stopped.untold = 0;
        m_StoppedBodies[kept++] = stopped;
    }
    m_StoppedBodies.resize(kept);
}

void PhysicsManager::DeliverReports()
{
    // Triggers: to the trigger's game object with the other collider, then to the other's body,
    // or the other collider when it has none, with the trigger.
    for (size_t i = 0; i < m_RecordedTriggers.size(); ++i)
    {
        // Taken as a copy and by index, so that the loop does not depend on the vector staying in
        // place while the messages run code elsewhere.
        const RecordedTrigger record = m_RecordedTriggers[i];
        if (record.trigger == nullptr || record.other == nullptr)
            continue;
        // Any status other than enter or leave is sent as staying.
        const MessageIdentifier& message = record.status == kKitTriggerOnEnter ? kEnterTrigger
            : record.status == kKitTriggerOnLeave                             ? kExitTrigger
                                                                               : kStayTrigger;
        SendTrigger(*record.trigger, message, record.other);
        Rigidbody* body = record.other->GetRigidbody();
        SendTrigger(body != nullptr ? static_cast<Halvo::Component&>(*body) : static_cast<Halvo::Component&>(*record.other), message,
            record.trigger);
    }
    m_RecordedTriggers.clear();

    // One record can carry several events, and this order sends them: with start and touching both
    // set, each side gets the enter message before the stay message.
    const struct
    {
        uint32_t event;
        const MessageIdentifier* message;
    } events[] = {{kKitNotifyOnStartTouch, &kEnterContact}, {kKitNotifyOnEndTouch, &kExitContact}, {kKitNotifyOnTouch, &kStayContact}};
    for (size_t i = 0; i < m_RecordedCollisions.size(); ++i)
    {
        for (const auto& e : events)
        {
            // Looked up afresh for each event, since the messages sent before it may have run
            // arbitrary code.
            Collision& collision = m_RecordedCollisions[i];
            if ((collision.flags & e.event) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                // Both sides get the same record; this tells the receiver which half of it is its
                // own.
                collision.side = side != 0;
                Halvo::Component* receiver = collision.rigidbodies[side] != nullptr ? static_cast<Halvo::Component*>(collision.rigidbodies[side])
                                                                                     : static_cast<Halvo::Component*>(collision.colliders[side]);
                SendCollision(receiver, *e.message, collision);
            }
        }
    }
    m_RecordedCollisions.clear();

    // Joint breaks: the message to an active game object, then the joint goes. The kit has
    // released its kit joint already.
    for (size_t i = 0; i < m_RecordedJointBreaks.size(); ++i)
    {
        // The record holds an ID, so a joint destroyed since the break is simply not found and
        // gets neither message nor removal.
        const RecordedJointBreak record = m_RecordedJointBreaks[i];
        if (Halvo::Joint* joint = LiveJoint(record.jointInstanceID))
        {
            Halvo::GameObject* gameObject = joint->GetGameObjectPtr();
            // An inactive game object gets no message, but its broken joint is removed below all
            // the same.
            if (gameObject != nullptr && gameObject->IsActive())
                gameObject->SendMessage(kJointBreak, record.breakForce, kJointBreak.parameterClassName);
        }
        // The message may have taken the joint or its game object already.
        if (Halvo::Joint* joint = LiveJoint(record.jointInstanceID))
        {
            if (Halvo::GameObject* gameObject = joint->GetGameObjectPtr())
            {
                // Taken off its game object before it is destroyed, so that the object never lists
                // a dead component.
                gameObject->RemoveComponent(joint);
                DestroyObject(joint);
            }
        }
    }
    m_RecordedJointBreaks.clear();
}

// Queries

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask)
{
    if (!IsUsableRay(ray, distance) || !IsPhysicsAvailable())
        return false;
    KitRaycastHit kitHit;
    // On a miss the caller's hit is left as it was. The mask is passed on as plain bits, so -1
    // stands for all 32 layers.
    if (!gPhysicsScene->RaycastClosestShape(ray.origin, ray.direction, uint32_t(layerMask), KitDistance(distance), kitHit))
        return false;
    KitToRaycastHit(kitHit, hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask)
{
    // Both kept from call to call, so that a query allocates only for more hits than ever before.
    static std::vector<RaycastHit> s_Results;
    static std::vector<KitRaycastHit> s_KitHits;
    // Cleared before the checks, so that a refused ray returns an empty list and not the hits of
    // the call before.
    s_Results.clear();
    s_KitHits.clear();
    if (!IsUsableRay(ray, distance) || !IsPhysicsAvailable())
        return s_Results;
    gPhysicsScene->RaycastAllShapes(ray.origin, ray.direction, uint32_t(layerMask), KitDistance(distance), s_KitHits);
    s_Results.resize(s_KitHits.size());
    for (size_t i = 0; i < s_KitHits.size(); ++i)
        KitToRaycastHit(s_KitHits[i], s_Results[i]);
    return s_Results;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int layerMask)
{
    if (!IsUsableRay(ray, distance) || !IsPhysicsAvailable())
        return false;
    return gPhysicsScene->RaycastAnyShape(ray.origin, ray.direction, uint32_t(layerMask), KitDistance(distance));
}

bool PhysicsManager::SphereTest(const Vector3f& center, float radius, int layerMask)
{
    if (!IsUsableSphere(center, radius) || !IsPhysicsAvailable())
        return false;
    return gPhysicsScene->CheckOverlapSphere(center, radius, uint32_t(layerMask));
}

bool PhysicsManager::CapsuleTest(Vector3f start, Vector3f end, float radius, int layerMask)
{
    // The sphere check covers the start and the radius; the end point needs its own.
    if (!IsUsableSphere(start, radius) || !IsFinite(end) || !IsPhysicsAvailable())
        return false;
    return gPhysicsScene->CheckOverlapCapsule(start, end, radius, uint32_t(layerMask));
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, int layerMask)
{
    static std::vector<KitShape*> s_Shapes;
    // The result lives in the manager and lasts until the next call, so a caller who wants to keep
    // it must copy it. A refused sphere gives an empty list.
    m_OverlapResults.clear();
    if (!IsUsableSphere(center, radius) || !IsPhysicsAvailable())
        return m_OverlapResults;
    gPhysicsScene->OverlapSphereShapes(center, radius, uint32_t(layerMask), s_Shapes);
    for (KitShape* shape : s_Shapes)
    {
        // Adds one entry per shape found, skipping shapes that no collider stands behind.
        if (Collider* collider = static_cast<Collider*>(shape->GetUserData()))
            m_OverlapResults.push_back(collider);
    }
    return m_OverlapResults;
}

void PhysicsManager::DynamicUpdate()
{
    if (!IsPhysicsAvailable())
        return;
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    SetTransformMessageEnabled(false);
    // In double: two large times rounded to floats first would leave steps in the motion on
    // long runs.
    const float elapsed = float(time->GetDynamicTime() - time->GetFixedTime());
    const float fixedDelta = time->GetFixedDeltaTime();
    // How far the frame has come between two steps: with steps of 0.02 and 0.015 seconds since the
    // last one, the fraction is 0.75. It stops at 1, so interpolation never passes the newest
    // pose, and a step length of zero gives 1, the newest pose itself.
    const float fraction = Clamp01(fixedDelta > 0.0f ? float(double(elapsed) / fixedDelta) : 1.0f);
    for (InterpolatedBodies::iterator it = m_InterpolatedBodies.begin(); it != m_InterpolatedBodies.end();)
    {
        InterpolationInfo& info = *(it++)->GetData();
        KitActor* actor = info.body->GetActor();
        if (info.disabled != 0 || actor == nullptr || actor->IsSleeping())
            continue;
        const KitPose pose = actor->GetGlobalPose();
        Vector3f position;
        Quaternionf rotation;
        if (info.body->GetInterpolation() == kInterpolate)
        {
            // Blends from the pose before the last step to the one after it, so an interpolated
            // body is shown up to one step behind the simulation.
            position = Lerp(info.position, pose.position, fraction);
            rotation = Slerp(info.rotation, pose.rotation, fraction);
        }
        else if (info.body->GetInterpolation() == kExtrapolate)
        {
            // Runs on from the newest pose and uses the elapsed time unclamped: at 2 units a
            // second, 0.015 seconds put the body 0.03 units ahead. It may pass through things
            // until the next step corrects it.
            position = pose.position + actor->GetLinearVelocity() * elapsed;
            // Multiplied from the left, because the angular velocity is given in world axes and
            // not in the body's own.
            rotation = AngularVelocityToQuaternion(actor->GetAngularVelocity(), elapsed) * pose.rotation;
        }
        else
            continue;
        if (Transform* transform = info.body->QueryComponent<Transform>())
            transform->SetPositionAndRotationSafe(position, rotation);
    }
    SetTransformMessageEnabled(true);
}

// Puts the actors' real poses back in place of the in-between ones DynamicUpdate wrote. The setter
// used sends no notification, so the transform messages need not be muted around the loop.
void PhysicsManager::ResetInterpolatedTransformPosition()
{
    if (!IsPhysicsAvailable())
        return;
    for (InterpolatedBodies::iterator it = m_InterpolatedBodies.begin(); it != m_InterpolatedBodies.end();)
    {
        InterpolationInfo& info = *(it++)->GetData();
        KitActor* actor = info.body->GetActor();
        if (actor == nullptr || actor->IsSleeping())
            continue;
        if (Transform* transform = info.body->QueryComponent<Transform>())
        {
            const KitPose pose = actor->GetGlobalPose();
            transform->SetPositionAndRotationSafeWithoutNotification(pose.position, pose.rotation);
        }
    }
}

Quaternionf AngularVelocityToQuaternion(const Vector3f& w, float dt)
{
    const float n = Magnitude(w);
    // Hardly any turn, and the division by the speed below must not meet zero.
    if (n <= Vector3f::epsilon)
        return Quaternionf::identity();
    // A quaternion holds half the angle. Half a second at pi radians a second about y gives h =
    // pi/4, so y and w both come to about 0.707, a quarter turn.
    const float h = n * dt * 0.5f;
    const float s = std::sin(h) / n;
    return NormalizeSafe(Quaternionf(w.x * s, w.y * s, w.z * s, std::cos(h)));
}
