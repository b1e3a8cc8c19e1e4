/*
 * Turns the hooks that the Kit base classes call into lines of text in one shared list, and keeps
 * just enough state to answer for pose, velocity, sleep and joint motion. The SDK made by the
 * factory creates scenes and meshes, scenes create actors and joints, and actors create shapes, so
 * a kit started on this factory uses these classes throughout. The functions in RecordingKit cast
 * the kit's objects back to these classes to plant state or queue reports. Queued reports stay in
 * their scene until DeliverReports hands them out, and ScopedPhysicsBackEnd puts a factory in
 * place and later restores the previous one.
 */
#include "Tests/Support/RecordingPhysicsKit.h"

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitTestSeams.h"
#include "Runtime/Dynamics/PhysicsManager.h"

#include <cstdio>

namespace
{
// The format must hold exactly one floating-point conversion, with any label in front of it.
// Callers choose the precision: pi/6 as a float gives 0.52359879 with %.8g but 0.523599 with %g,
// so an expected line must use the same one. Text beyond 63 characters would be cut off.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// Six significant digits a component, so tiny differences vanish from the line. A negative zero
// prints as -0, which makes the text differ from that of a plain zero.
std::string FormatVector(const Vector3f& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return text;
}

void Record(const std::string& call) { RecordingKit::Calls().push_back(call); }

// The call text carries the conversion for the first value; the other four are appended with a
// leading space, in the order extremum slip and value, asymptote slip and value, stiffness.
std::string FormatCurve(const char* call, const KitTireFunctionDesc& f)
{
    return Format(call, f.extremumSlip) + Format(" %.8g", f.extremumValue) + Format(" %.8g", f.asymptoteSlip)
        + Format(" %.8g", f.asymptoteValue) + Format(" %.8g", f.stiffnessFactor);
}

class Shape : public KitShape
{
public:
    Shape(KitActor& actor, const KitShapeDesc& desc) : KitShape(actor, desc) {}

    // Gives SetWheelState a public entry, which RecordingKit::SetWheelState uses after its cast.
    void SetState(float axleSpeed, KitShape* touched, const KitWheelContactData& contact) { SetWheelState(axleSpeed, touched, contact); }

protected:
    // One line for each part of a wheel that changed, with its new values.
    void OnWheelChanged(uint32_t parts) override
    {
        const KitShapeDesc& desc = GetDesc();
        const KitWheelDesc& wheel = desc.wheel;
        // The tests are independent, not a chain: a mask with both the radius and the steer bit
        // gives two lines, the radius first. The order of lines follows this code, not the order
        // in which the engine set the values.
        if (parts & kKitWheelRadiusChanged)
            Record(Format("wheelRadius %.8g", desc.radius));
        if (parts & kKitWheelTravelChanged)
            Record(Format("wheelTravel %.8g", wheel.suspensionTravel));
        if (parts & kKitWheelSuspensionChanged)
            Record(Format("wheelSuspension %.8g", wheel.suspension.spring) + Format(" %.8g", wheel.suspension.damper)
                + Format(" %.8g", wheel.suspension.targetValue));
        if (parts & kKitWheelLongitudalFunctionChanged)
            Record(FormatCurve("wheelLongitudal %.8g", wheel.longitudalTireForceFunction));
        if (parts & kKitWheelLateralFunctionChanged)
            Record(FormatCurve("wheelLateral %.8g", wheel.lateralTireForceFunction));
        if (parts & kKitWheelMassChanged)
            Record(Format("wheelInverseMass %.8g", wheel.inverseWheelMass));
        if (parts & kKitWheelMotorTorqueChanged)
            Record(Format("wheelMotorTorque %.8g", wheel.motorTorque));
        if (parts & kKitWheelBrakeTorqueChanged)
            Record(Format("wheelBrakeTorque %.8g", wheel.brakeTorque));
        if (parts & kKitWheelSteerChanged)
            Record(Format("wheelSteer %.8g", wheel.steerAngle));
    }
    void OnGeometryChanged() override { Record("shapeGeometry"); }
    void OnFilteringChanged() override { Record("shapeFiltering"); }
    // A miss, with the hit argument left untouched.
    bool RaycastImpl(const Vector3f&, const Vector3f&, float, KitRaycastHit&) const override
    {
        Record("shapeRaycast");
        return false;
    }
};

class Actor : public KitActor
{
public:
    // A body whose wakeUpCounter is zero or less starts asleep, while one with 0.4 starts awake.
    // Without a body the actor has zero velocities and counts as awake.
    Actor(KitScene& scene, const KitActorDesc& desc)
        : KitActor(scene, desc)
        , m_Pose(desc.globalPose)
        , m_Linear(desc.body != nullptr ? desc.body->linearVelocity : Vector3f(0.0f, 0.0f, 0.0f))
        , m_Angular(desc.body != nullptr ? desc.body->angularVelocity : Vector3f(0.0f, 0.0f, 0.0f))
        , m_Sleeping(desc.body != nullptr && desc.body->wakeUpCounter <= 0.0f)
    {
    }

    // Public so that the RecordingKit setters can write them directly, which leaves no line in the
    // list.
    KitPose m_Pose;
    Vector3f m_Linear, m_Angular;
    bool m_Sleeping;

protected:
    KitShape* NewShape(const KitShapeDesc& desc) override
    {
        // Recorded before the shape is built, so this line precedes any that its construction
        // might cause.
        Record("createShape");
        return new Shape(*this, desc);
    }
    void WillReleaseShape(KitShape&) override { Record("releaseShape"); }
    KitPose GetGlobalPoseImpl() const override { return m_Pose; }
    void SetGlobalPoseImpl(const KitPose& pose) override
    {
        Record("setGlobalPose");
        m_Pose = pose;
    }
    // Takes effect at once, just like SetGlobalPoseImpl, without waiting for a simulate call. Only
    // the recorded name tells the two apart.
    void MoveGlobalPoseImpl(const KitPose& pose) override
    {
        Record("moveGlobalPose");
        m_Pose = pose;
    }
    Vector3f GetLinearVelocityImpl() const override { return m_Linear; }
    // Velocity writes are kept but not recorded; a test checks them by reading the velocity back.
    void SetLinearVelocityImpl(const Vector3f& velocity) override { m_Linear = velocity; }
    Vector3f GetAngularVelocityImpl() const override { return m_Angular; }
    void SetAngularVelocityImpl(const Vector3f& velocity) override { m_Angular = velocity; }
    // "force <mode> <force> <torque>", both world vectors about the centre of mass.
    void AddForceImpl(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool) override
    {
        // The force is only written down: it changes neither velocity nor the sleep flag, and the
        // last argument is ignored. The mode appears as its enum number.
        Record("force " + std::to_string(int(mode)) + " " + FormatVector(force) + " " + FormatVector(torque));
    }
    bool IsSleepingImpl() const override { return m_Sleeping; }
    void WakeUpImpl(float counter) override
    {
        // The counter goes into the line and is then forgotten. Since SimulateImpl does not touch
        // actors, a woken body stays awake until PutToSleepImpl or SetSleeping says otherwise.
        Record(Format("wakeUp %.8g", counter));
        m_Sleeping = false;
    }
    void PutToSleepImpl() override
    {
        Record("putToSleep");
        // The velocities keep their values, so a sleeping actor can still report a non-zero one.
        m_Sleeping = true;
    }
    void OnMassChanged() override { Record("mass"); }
    void OnBodyFlagsChanged(uint32_t) override { Record("bodyFlags"); }
    void OnFilteringChanged() override { Record("actorFiltering"); }
};

std::string FormatQuaternion(const Quaternionf& q)
{
    char text[128];
    std::snprintf(text, sizeof(text), "(%g, %g, %g, %g)", double(q.x), double(q.y), double(q.z), double(q.w));
    return text;
}

// Its angle and velocity start at zero and move only when SetJointMotion writes them; motors,
// springs and limits have no effect on them.
class Joint : public KitJoint
{
public:
    Joint(KitScene& scene, const KitJointDesc& desc) : KitJoint(scene, desc) {}

    float m_Angle = 0.0f;
    float m_Velocity = 0.0f;

protected:
    void OnDescChanged() override { Record("jointChanged"); }
    // One line for each part that changed, with its new values.
    void OnSettingsChanged(uint32_t parts) override
    {
        const KitJointDesc& desc = GetDesc();
        // The type field decides which derived descriptor the reference is cast to, so it has to
        // match the object that was really stored.
        if (desc.type == kKitJointRevolute)
        {
            const KitRevoluteJointDesc& revolute = static_cast<const KitRevoluteJointDesc&>(desc);
            const KitJointLimitPairDesc& l = revolute.limit;
            // Low stop first, then high, each as value, restitution and hardness.
            if (parts & kKitJointLimitsChanged)
                Record(Format("revoluteLimits %.8g", l.low.value) + Format(" %.8g", l.low.restitution) + Format(" %.8g", l.low.hardness)
                    + Format(" %.8g", l.high.value) + Format(" %.8g", l.high.restitution) + Format(" %.8g", l.high.hardness));
            // The word freeSpin is appended only when it is set, so a motor without it ends after
            // the force.
            if (parts & kKitJointMotorChanged)
                Record(Format("revoluteMotor %.8g", revolute.motor.velTarget) + Format(" %.8g", revolute.motor.maxForce)
                    + (revolute.motor.freeSpin ? " freeSpin" : ""));
            if (parts & kKitJointSpringChanged)
                Record(Format("revoluteSpring %.8g", revolute.spring.spring) + Format(" %.8g", revolute.spring.damper)
                    + Format(" %.8g", revolute.spring.targetValue));
            if (parts & kKitJointFlagsChanged)
                Record("revoluteFlags " + std::to_string(revolute.flags));
        }
        else if (desc.type == kKitJointD6 && (parts & kKitJointDriveTargetsChanged))
        {
            const KitD6JointDesc& d6 = static_cast<const KitD6JointDesc&>(desc);
            Record("driveTargets " + FormatVector(d6.drivePosition) + " " + FormatQuaternion(d6.driveOrientation) + " "
                + FormatVector(d6.driveLinearVelocity) + " " + FormatVector(d6.driveAngularVelocity));
        }
    }
    float GetAngleImpl() const override { return m_Angle; }
    float GetVelocityImpl() const override { return m_Velocity; }
    void OnDetached() override { Record("jointDetached"); }
};

class Scene : public KitScene
{
public:
    Scene(KitSDK& sdk, const KitSceneDesc& desc) : KitScene(sdk, desc) {}
    // The contents are released here and not left to the base destructor, because by then virtual
    // calls would no longer reach this class's overrides and their lines would be lost.
    ~Scene() override { ReleaseContents(); }

    struct Queued
    {
        KitContactPair pair;
        uint32_t events;
    };
    // Holds plain pointers and owns nothing: both shapes must live until the report is delivered.
    struct QueuedTrigger
    {
        KitShape* trigger;
        KitShape* other;
        uint32_t status;
    };
    struct QueuedBreak
    {
        KitJoint* joint;
        float force;
    };
    std::vector<Queued> m_Queued;
    std::vector<QueuedTrigger> m_QueuedTriggers;
    std::vector<QueuedBreak> m_QueuedBreaks;

protected:
    KitActor* NewActor(const KitActorDesc&) override;
    void WillReleaseActor(KitActor&) override { Record("releaseActor"); }
    KitJoint* NewJoint(const KitJointDesc& desc) override
    {
        Record("createJoint");
        return new Joint(*this, desc);
    }
    void OnGravityChanged() override { Record("gravity"); }
    void OnCollisionRulesChanged(KitShape*, KitShape*) override { Record("collisionRules"); }
    // No pose, velocity or timer advances; a test plants the results of a step with the
    // RecordingKit setters.
    void SimulateImpl(float elapsedTime) override { Record(Format("simulate %g", elapsedTime)); }
    // Delivers triggers, then contacts, then joint breaks. Each queue is swapped into a local
    // before its callbacks run, so a callback may queue more of the same kind without disturbing
    // the loop; those wait for the next fetch. A contact queued by a trigger callback still goes
    // out in this call, because its queue is swapped later.
    void DeliverReports() override
    {
        Record("fetchResults");
        std::vector<QueuedTrigger> triggers;
        triggers.swap(m_QueuedTriggers);
        // Without a listener the events are dropped, not kept, since the queue has already been
        // emptied. Contacts are treated the same way.
        if (KitTriggerReport* report = GetUserTriggerReport())
        {
            for (const QueuedTrigger& t : triggers)
                report->OnTrigger(*t.trigger, *t.other, t.status);
        }
        std::vector<Queued> queued;
        queued.swap(m_Queued);
        if (KitContactReport* report = GetUserContactReport())
        {
            for (const Queued& q : queued)
                report->OnContactNotify(q.pair, q.events);
        }
        std::vector<QueuedBreak> breaks;
        breaks.swap(m_QueuedBreaks);
        // Breaks need no listener here: each goes to the base class's ReportJointBreak.
        for (const QueuedBreak& b : breaks)
            ReportJointBreak(*b.joint, b.force);
    }
    // Adds no hits, so the caller's list stays as it was passed in.
    void RaycastImpl(const Vector3f&, const Vector3f&, float, uint32_t, KitRaycastMode, std::vector<KitRaycastHit>&) const override
    {
        Record("raycast");
    }
    void OverlapImpl(const Vector3f&, const Vector3f&, float, uint32_t, bool, std::vector<KitShape*>&) const override { Record("overlap"); }
    // Nothing stands in a controller's way.
    bool SweepCapsuleImpl(const Vector3f&, float, float, const Vector3f&, const KitShapeFilter&, KitSweepHit&) const override { return false; }
    void CapsuleContactsImpl(const Vector3f&, float, float, const KitShapeFilter&, std::vector<KitOverlapContact>&) const override {}

private:
    KitActor* NewActorImpl(const KitActorDesc& desc);
};

KitActor* Scene::NewActor(const KitActorDesc& desc)
{
    // The presence of a body descriptor is what makes an actor dynamic in the record.
    Record(desc.body != nullptr ? "createActor dynamic" : "createActor static");
    return new Actor(*this, desc);
}

// "createTriangleMesh 3 2 flags 1": the points, the triangles and the flags of the cooked data.
std::string MeshRecord(const char* call, const KitCookedMesh& data)
{
    // The triangle array holds three indices for each triangle, so 3 points with 6 indices give "3
    // 2".
    return std::string(call) + " " + std::to_string(data.points.size()) + " " + std::to_string(data.triangles.size() / 3) + " flags "
        + std::to_string(data.flags);
}

class TriangleMesh : public KitTriangleMesh
{
public:
    TriangleMesh(KitSDK& sdk, KitCookedMesh& data) : KitTriangleMesh(sdk, data) {}
    // Recorded from the destructor, so the line marks the moment the mesh is really destroyed, not
    // a request to release it.
    ~TriangleMesh() override { Record("releaseTriangleMesh"); }
};

class ConvexMesh : public KitConvexMesh
{
public:
    ConvexMesh(KitSDK& sdk, KitCookedMesh& data) : KitConvexMesh(sdk, data) {}
    ~ConvexMesh() override { Record("releaseConvexMesh"); }
};

class SDK : public KitSDK
{
public:
    explicit SDK(KitErrorStream& errors) : KitSDK(errors) {}

protected:
    KitScene* NewScene(const KitSceneDesc&) override;
    void OnParameterChanged(KitParameter parameter) override
    {
        // The value is read back from the kit, so the line shows what it holds when the hook runs.
        Record("setParameter " + std::to_string(int(parameter)) + Format(" %g", GetParameter(parameter)));
    }
    KitTriangleMesh* NewTriangleMesh(KitCookedMesh& data) override
    {
        // The counts are taken before construction, since the constructor receives the data by
        // non-const reference and is free to change it.
        Record(MeshRecord("createTriangleMesh", data));
        return new TriangleMesh(*this, data);
    }
    KitConvexMesh* NewConvexMesh(KitCookedMesh& data) override
    {
        Record(MeshRecord("createConvexMesh", data));
        return new ConvexMesh(*this, data);
    }
};

KitScene* SDK::NewScene(const KitSceneDesc& desc)
{
    Record("createScene");
    return new Scene(*this, desc);
}
}

namespace RecordingKit
{
// One list for the whole program, created on first use. Nothing here empties it, so lines pile up
// across tests until a caller clears it through the reference.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Returns copies in their recorded order. The prefix is plain text, so "createActor" finds both
// dynamic and static actors, and an empty prefix finds everything.
std::vector<std::string> CallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> result;
    for (const std::string& call : Calls())
    {
        if (call.compare(0, prefix.size(), prefix) == 0)
            result.push_back(call);
    }
    return result;
}

// Leaves a createSDK line for each start, including those that ScopedPhysicsBackEnd causes.
KitSDK* Create(KitErrorStream& errors)
{
    Record("createSDK");
    return new SDK(errors);
}

KitSDK* CreateFailing(KitErrorStream&) { return nullptr; }

// The cast is unchecked: the scene must come from this back end. The same holds for the objects
// given to the functions below.
void QueueContact(KitScene& scene, const KitContactPair& pair, uint32_t events)
{
    Scene::Queued queued = {pair, events};
    static_cast<Scene&>(scene).m_Queued.push_back(queued);
}

// The event goes to the scene of the trigger's actor; the other shape's scene is not consulted.
void QueueTrigger(KitShape& trigger, KitShape& other, uint32_t status)
{
    Scene::QueuedTrigger queued = {&trigger, &other, status};
    static_cast<Scene&>(trigger.GetActor().GetScene()).m_QueuedTriggers.push_back(queued);
}

void QueueJointBreak(KitJoint& joint, float breakForce)
{
    Scene::QueuedBreak queued = {&joint, breakForce};
    static_cast<Scene&>(joint.GetScene()).m_QueuedBreaks.push_back(queued);
}

// Bypasses SetGlobalPoseImpl, so the list does not show a setGlobalPose that the engine never
// asked for.
void SetSimulatedPose(KitActor& actor, const KitPose& pose) { static_cast<Actor&>(actor).m_Pose = pose; }

void SetSimulatedVelocity(KitActor& actor, const Vector3f& linear, const Vector3f& angular)
{
    static_cast<Actor&>(actor).m_Linear = linear;
    static_cast<Actor&>(actor).m_Angular = angular;
}

void SetSleeping(KitActor& actor, bool sleeping) { static_cast<Actor&>(actor).m_Sleeping = sleeping; }

void SetWheelState(KitShape& wheel, float axleSpeed, KitShape* touched, const KitWheelContactData& contact)
{
    static_cast<Shape&>(wheel).SetState(axleSpeed, touched, contact);
}

void SetJointMotion(KitJoint& joint, float angle, float velocity)
{
    static_cast<Joint&>(joint).m_Angle = angle;
    static_cast<Joint&>(joint).m_Velocity = velocity;
}
}

// The previous factory is saved before anything changes. The running kit is shut down before the
// switch and a new one started after it, so no kit outlives the change of factory.
ScopedPhysicsBackEnd::ScopedPhysicsBackEnd(KitBackEndFactory* factory) : m_Previous(TestSeams::GetKitBackEnd())
{
    PhysicsManager::CleanupClass();
    TestSeams::SetKitBackEnd(factory);
    PhysicsManager::InitializeClass();
}

// The same order in reverse roles. Each scope restores the factory it found, so nested scopes must
// end innermost first.
ScopedPhysicsBackEnd::~ScopedPhysicsBackEnd()
{
    PhysicsManager::CleanupClass();
    TestSeams::SetKitBackEnd(m_Previous);
    PhysicsManager::InitializeClass();
}
