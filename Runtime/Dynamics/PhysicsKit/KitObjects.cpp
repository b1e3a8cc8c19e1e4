/*
 * Validates and stores what callers ask of the SDK and its scenes, materials, actors, shapes and
 * joints, then passes accepted changes to hooks such as the Impl and On...Changed methods. A
 * typical setter edits a copy of the descriptor or tests the value first and commits afterwards,
 * so a refused call leaves the object as it was and is reported through the SDK's error stream.
 * Changes that can alter what bodies rest on run as a callable inside KitActor::ChangeCollision.
 * The SDK owns scenes and meshes, a scene owns materials, actors and joints, and an actor owns its
 * shapes, which count themselves on their mesh; teardown follows that order, joints before actors
 * and scenes before meshes. Simulate starts a step and FetchResults then delivers its reports
 * once.
 */
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

#include "Runtime/Dynamics/PhysicsKit/KitMassProperties.h"

#include <algorithm>
#include <cmath>

namespace
{
// A plain range test, so it holds only while the force modes are numbered without gaps between
// kKitForce and kKitAcceleration.
bool ValidForceMode(KitForceMode mode) { return mode >= kKitForce && mode <= kKitAcceleration; }

// Copies by the concrete class, since copying through the base would slice off the fields of the
// joint type. The type field must tell the object's real class because static_cast checks nothing.
// An unlisted type gives null, and KitJoint reads its descriptor without a null test, so a new
// joint type needs a case both here and in CopyJointDesc.
std::unique_ptr<KitJointDesc> CloneJointDesc(const KitJointDesc& desc)
{
    switch (desc.type)
    {
        case kKitJointRevolute:
            return std::unique_ptr<KitJointDesc>(new KitRevoluteJointDesc(static_cast<const KitRevoluteJointDesc&>(desc)));
        case kKitJointDistance:
            return std::unique_ptr<KitJointDesc>(new KitDistanceJointDesc(static_cast<const KitDistanceJointDesc&>(desc)));
        case kKitJointD6: return std::unique_ptr<KitJointDesc>(new KitD6JointDesc(static_cast<const KitD6JointDesc&>(desc)));
    }
    return nullptr;
}

// Both descriptors must already be of the same type; KitJoint compares the types before it calls
// this. The whole derived struct is assigned, the actor pointers included. An unlisted type copies
// nothing.
void CopyJointDesc(const KitJointDesc& from, KitJointDesc& to)
{
    switch (from.type)
    {
        case kKitJointRevolute: static_cast<KitRevoluteJointDesc&>(to) = static_cast<const KitRevoluteJointDesc&>(from); break;
        case kKitJointDistance: static_cast<KitDistanceJointDesc&>(to) = static_cast<const KitDistanceJointDesc&>(from); break;
        case kKitJointD6: static_cast<KitD6JointDesc&>(to) = static_cast<const KitD6JointDesc&>(from); break;
    }
}
}

// The message is a local string, so the pointer handed to the stream is good only until
// ReportError returns; a stream that keeps the text has to copy it.
void KitReportInvalid(KitErrorStream& errors, const char* operation, const std::string& why)
{
    const std::string message = std::string(operation) + ": " + why;
    errors.ReportError(kKitErrorInvalidParameter, message.c_str(), __FILE__, __LINE__);
}

namespace
{
// For calls that the kind or state of an object rules out, such as SetHeight on a box. Values that
// are bad in themselves go through KitReportInvalid, which reports a different error code.
void ReportOperation(KitErrorStream& errors, const char* operation, const char* why)
{
    const std::string message = std::string(operation) + ": " + why;
    errors.ReportError(kKitErrorInvalidOperation, message.c_str(), __FILE__, __LINE__);
}
}

// Material

bool KitMaterial::Apply(const KitMaterialDesc& desc, const char* operation)
{
    // All or nothing: the complete descriptor is judged before m_Desc is touched, so a material
    // holds its old values after a refusal.
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(m_Scene->Errors(), operation, why);
        return false;
    }
    m_Desc = desc;
    return true;
}

bool KitMaterial::LoadFromDesc(const KitMaterialDesc& desc) { return Apply(desc, "KitMaterial::LoadFromDesc"); }

// Each generated setter changes one field in a copy and sends the whole copy through Apply, so the
// new value is also judged against the fields it is combined with. The setters return nothing; a
// refusal shows only in the error stream, under the setter's own name, which #Name spells out.
#define KIT_MATERIAL_SETTER(Name, Type, field)        \
    void KitMaterial::Set##Name(Type value)           \
    {                                                 \
        KitMaterialDesc desc = m_Desc;                \
        desc.field = value;                           \
        Apply(desc, "KitMaterial::Set" #Name);         \
    }

KIT_MATERIAL_SETTER(DynamicFriction, float, dynamicFriction)
KIT_MATERIAL_SETTER(StaticFriction, float, staticFriction)
KIT_MATERIAL_SETTER(Restitution, float, restitution)
KIT_MATERIAL_SETTER(DynamicFrictionV, float, dynamicFrictionV)
KIT_MATERIAL_SETTER(StaticFrictionV, float, staticFrictionV)
KIT_MATERIAL_SETTER(DirOfAnisotropy, const Vector3f&, dirOfAnisotropy)
KIT_MATERIAL_SETTER(Flags, uint32_t, flags)
KIT_MATERIAL_SETTER(FrictionCombineMode, int, frictionCombineMode)
KIT_MATERIAL_SETTER(RestitutionCombineMode, int, restitutionCombineMode)
#undef KIT_MATERIAL_SETTER

// Shape

KitShape::KitShape(KitActor& actor, const KitShapeDesc& desc) : m_Actor(&actor), m_Desc(desc), m_AxleSpeed(0.0f), m_Touched(nullptr)
{
    // Counts this shape as a user of its mesh, and KitSDK::ReleaseMesh refuses while the count is
    // above 0. The descriptor hands the mesh out as const, hence the cast. The counter is a plain
    // int, so shapes must not be created or destroyed on two threads at once.
    if (const KitMesh* mesh = GetMesh())
        ++const_cast<KitMesh*>(mesh)->m_References;
}

KitShape::~KitShape()
{
    // Undoes the constructor's count, which balances only if m_Desc names the same mesh for the
    // shape's whole life. The mesh must still exist here; that is why KitSDK's destructor releases
    // the scenes before it deletes meshes.
    if (const KitMesh* mesh = GetMesh())
        --const_cast<KitMesh*>(mesh)->m_References;
}

bool KitShape::CheckGeometry(const KitShapeDesc& desc, const char* operation)
{
    // Takes the descriptor as it would be after the change, not the current one, and reports under
    // the caller's name, so a setter has only to return when this is false.
    std::string why;
    if (desc.IsValid(&why))
        return true;
    KitReportInvalid(m_Actor->Errors(), operation, why);
    return false;
}

void KitShape::SetLocalPose(const KitPose& pose)
{
    KitShapeDesc desc = m_Desc;
    desc.localPose = pose;
    if (!CheckGeometry(desc, "KitShape::SetLocalPose"))
        return;
    // The pose is checked as given but stored normalised. The hook runs after the store so that it
    // reads the new pose from m_Desc.
    KitActor::ChangeCollision({FeltActor()}, [&] {
        m_Desc.localPose = NormalizedPose(pose);
        OnGeometryChanged();
    });
}

// The local pose applies first, then the actor's. With an unturned actor at (10, 0, 0) and a local
// position of (0, 1, 0), the shape stands at (10, 1, 0).
KitPose KitShape::GetGlobalPose() const { return m_Actor->GetGlobalPose() * m_Desc.localPose; }

void KitShape::SetGlobalPose(const KitPose& pose)
{
    // Checked before the pose is combined with the actor's, so that the error names this method
    // and not SetLocalPose, which sees only the product.
    if (!IsValidPose(pose))
    {
        KitReportInvalid(m_Actor->Errors(), "KitShape::SetGlobalPose", "the pose is not finite or lies beyond the kit's reach");
        return;
    }
    // Solves actor * local = global for the local pose: with an unturned actor at x = 10 and a
    // wanted x of 12, the local x becomes 2. The result passes through SetLocalPose and its own
    // checks, so it can still be refused there.
    SetLocalPose(m_Actor->GetGlobalPose().Inverse() * NormalizedPose(pose));
}

void KitShape::SetGroup(uint16_t group)
{
    // A group is a bit number in the 32-bit rows of the scene's collision table; 32 or more would
    // shift past the end of a row.
    if (group >= kKitShapeGroupCount)
    {
        KitReportInvalid(m_Actor->Errors(), "KitShape::SetGroup", "the group must lie below 32");
        return;
    }
    // Setting the group it already has must not disturb bodies at rest, so nothing is run.
    if (group == m_Desc.group)
        return;
    KitActor::ChangeCollision({FeltActor()}, [&] {
        m_Desc.group = group;
        OnFilteringChanged();
    });
}

bool KitShape::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const
{
    const float length = Magnitude(direction);
    // The test is written as !(length > 0) so that a NaN length fails too. An infinite maxDistance
    // is accepted and stands for a ray without end; only NaN is refused.
    if (!IsFinite(origin) || !IsFinite(direction) || !(length > 0.0f) || std::isnan(maxDistance))
    {
        KitReportInvalid(m_Actor->Errors(), "KitShape::Raycast", "the ray is not finite, or its direction has no length");
        return false;
    }
    // A wheel has no geometry to hit: it only looks for the ground.
    if (!(maxDistance > 0.0f) || m_Desc.type == kKitShapeWheel)
        return false;
    // A local takes the result, so the caller's hit keeps its old content on a miss.
    KitRaycastHit found;
    // The direction is scaled to length 1, which makes distances independent of how long the
    // caller's vector was: (0, -2, 0) becomes (0, -1, 0), and a maxDistance of 5 still means 5
    // units.
    if (!RaycastImpl(origin, direction / length, maxDistance, found))
        return false;
    // The hit carries a non-const shape although the query itself is const, so constness is cast
    // away here.
    found.shape = const_cast<KitShape*>(this);
    hit = found;
    return true;
}

void KitShape::SetMaterial(uint16_t index)
{
    // An unchanged index returns early and so wakes nothing.
    if (index == m_Desc.materialIndex)
        return;
    // A body at rest on the shape may slide or bounce now.
    KitActor::ChangeCollision({FeltActor()}, [&] { m_Desc.materialIndex = index; });
}

// Answers whether other bodies can rest on this shape: its actor if so, null for a trigger or a
// wheel. The result goes straight into the actor list of ChangeCollision, which therefore has to
// put up with null entries. KitActor::CreateShape repeats the rule for a shape that does not exist
// yet, and the two must agree.
KitActor* KitShape::FeltActor() const { return !IsTrigger() && m_Desc.type != kKitShapeWheel ? m_Actor : nullptr; }

void KitShape::SetFlag(uint32_t flag, bool value)
{
    // Only raising the trigger flag is refused; clearing it on a wheel is allowed and changes
    // nothing.
    if (m_Desc.type == kKitShapeWheel && value && (flag & kKitTriggerEnable) != 0)
    {
        ReportOperation(m_Actor->Errors(), "KitShape::SetFlag", "a wheel cannot be a trigger");
        return;
    }
    // The argument may hold several bits: all of them are set or cleared together while the rest
    // keep their value.
    const uint32_t previous = m_Desc.shapeFlags;
    const uint32_t flags = value ? previous | flag : previous & ~flag;
    // Of the shape flags, only the trigger bit decides whether the shape is solid. When it stays
    // as it was, the flags are stored without going through ChangeCollision.
    if ((previous & kKitTriggerEnable) == (flags & kKitTriggerEnable))
    {
        m_Desc.shapeFlags = flags;
        return;
    }
    // Solid before or after: what rests on it falls through, or what lies in it is pushed out; the
    // body it belongs to may have rested on it.
    KitActor::ChangeCollision({m_Actor}, [&] {
        // The list names m_Actor outright because FeltActor answers for the state before the
        // change: a trigger about to turn solid would give null, and the bodies it touches would
        // be left out.
        m_Desc.shapeFlags = flags;
        OnFilteringChanged();
    });
}

void KitShape::SetDimensions(const Vector3f& halfExtents)
{
    // Box dimensions are half extents measured from the centre, so a box 2 wide has an x of 1.
    if (m_Desc.type != kKitShapeBox)
    {
        ReportOperation(m_Actor->Errors(), "KitShape::SetDimensions", "the shape is not a box");
        return;
    }
    KitShapeDesc desc = m_Desc;
    desc.dimensions = halfExtents;
    if (!CheckGeometry(desc, "KitShape::SetDimensions"))
        return;
    KitActor::ChangeCollision({FeltActor()}, [&] {
        m_Desc.dimensions = halfExtents;
        OnGeometryChanged();
    });
}

void KitShape::SetRadius(float radius)
{
    if (m_Desc.type != kKitShapeSphere && m_Desc.type != kKitShapeCapsule && m_Desc.type != kKitShapeWheel)
    {
        ReportOperation(m_Actor->Errors(), "KitShape::SetRadius", "the shape is no sphere, capsule or wheel");
        return;
    }
    KitShapeDesc desc = m_Desc;
    desc.radius = radius;
    if (!CheckGeometry(desc, "KitShape::SetRadius"))
        return;
    // A wheel is not felt by other bodies, so its radius skips ChangeCollision and goes to the
    // wheel hook, which is told which part of the wheel changed.
    if (m_Desc.type == kKitShapeWheel)
    {
        m_Desc.radius = radius;
        OnWheelChanged(kKitWheelRadiusChanged);
        return;
    }
    KitActor::ChangeCollision({FeltActor()}, [&] {
        m_Desc.radius = radius;
        OnGeometryChanged();
    });
}

// One body for all the wheel setters: the member pointer picks the field, `part` tells the hook
// which setting changed, and `operation` puts the public setter's name into errors. The value is
// tried in a copy of the whole descriptor first. ChangeCollision is not involved, since FeltActor
// is null for a wheel.
template <class T>
void KitShape::SetWheelValue(T KitWheelDesc::*field, const T& value, uint32_t part, const char* operation)
{
    if (m_Desc.type != kKitShapeWheel)
    {
        ReportOperation(m_Actor->Errors(), operation, "the shape is not a wheel");
        return;
    }
    KitShapeDesc desc = m_Desc;
    desc.wheel.*field = value;
    if (!CheckGeometry(desc, operation))
        return;
    m_Desc.wheel.*field = value;
    OnWheelChanged(part);
}

void KitShape::SetSuspensionTravel(float travel)
{
    SetWheelValue(&KitWheelDesc::suspensionTravel, travel, kKitWheelTravelChanged, "KitShape::SetSuspensionTravel");
}

void KitShape::SetSuspension(const KitSpringDesc& suspension)
{
    SetWheelValue(&KitWheelDesc::suspension, suspension, kKitWheelSuspensionChanged, "KitShape::SetSuspension");
}

void KitShape::SetLongitudalTireForceFunction(const KitTireFunctionDesc& function)
{
    SetWheelValue(&KitWheelDesc::longitudalTireForceFunction, function, kKitWheelLongitudalFunctionChanged,
        "KitShape::SetLongitudalTireForceFunction");
}

void KitShape::SetLateralTireForceFunction(const KitTireFunctionDesc& function)
{
    SetWheelValue(&KitWheelDesc::lateralTireForceFunction, function, kKitWheelLateralFunctionChanged, "KitShape::SetLateralTireForceFunction");
}

void KitShape::SetInverseWheelMass(float inverseMass)
{
    SetWheelValue(&KitWheelDesc::inverseWheelMass, inverseMass, kKitWheelMassChanged, "KitShape::SetInverseWheelMass");
}

void KitShape::SetMotorTorque(float torque)
{
    SetWheelValue(&KitWheelDesc::motorTorque, torque, kKitWheelMotorTorqueChanged, "KitShape::SetMotorTorque");
}

void KitShape::SetBrakeTorque(float torque)
{
    SetWheelValue(&KitWheelDesc::brakeTorque, torque, kKitWheelBrakeTorqueChanged, "KitShape::SetBrakeTorque");
}

void KitShape::SetSteerAngle(float angle)
{
    SetWheelValue(&KitWheelDesc::steerAngle, angle, kKitWheelSteerChanged, "KitShape::SetSteerAngle");
}

KitShape* KitShape::GetContact(KitWheelContactData& contact) const
{
    // `contact` is written only while the wheel touches something, so callers must test the
    // returned shape before they read it. KitScene::ForgetShape clears m_Touched when the touched
    // shape goes, which keeps the returned pointer from dangling.
    if (m_Touched != nullptr)
        contact = m_Contact;
    return m_Touched;
}

void KitShape::SetWheelState(float axleSpeed, KitShape* touched, const KitWheelContactData& contact)
{
    // The three values describe one moment and are replaced together. The contact data means
    // something only while m_Touched is not null.
    m_AxleSpeed = axleSpeed;
    m_Touched = touched;
    m_Contact = contact;
}

void KitShape::SetHeight(float height)
{
    if (m_Desc.type != kKitShapeCapsule)
    {
        ReportOperation(m_Actor->Errors(), "KitShape::SetHeight", "the shape is not a capsule");
        return;
    }
    // The height is the straight part between the two round ends, as GetBounds uses it: a height
    // of 2 with a radius of 0.5 makes a capsule 3 long.
    KitShapeDesc desc = m_Desc;
    desc.height = height;
    if (!CheckGeometry(desc, "KitShape::SetHeight"))
        return;
    KitActor::ChangeCollision({FeltActor()}, [&] {
        m_Desc.height = height;
        OnGeometryChanged();
    });
}

// GetBounds takes the pose as an argument so that KitActor::LeastInertia can ask for the same box
// in the frame of the mass instead of the world.
void KitShape::GetWorldBounds(Vector3f& min, Vector3f& max) const { GetBounds(GetGlobalPose(), min, max); }

void KitShape::GetBounds(const KitPose& pose, Vector3f& min, Vector3f& max) const
{
    // Works out half the size of the enclosing box along each axis of the frame the pose is given
    // in. Shapes centred on their origin share the last two lines; wheels and meshes, whose middle
    // lies elsewhere, set min and max themselves and return.
    Vector3f extent;
    switch (m_Desc.type)
    {
        case kKitShapeBox:
        {
            // Each half axis is turned, and the absolute values of its components add up to the
            // reach along x, y and z. Half extents (2, 1, 1) turned 90 degrees about z give (0, 2,
            // 0), (-1, 0, 0) and (0, 0, 1), so the extent is (1, 2, 1).
            const Vector3f ax = pose.rotation * Vector3f(m_Desc.dimensions.x, 0.0f, 0.0f);
            const Vector3f ay = pose.rotation * Vector3f(0.0f, m_Desc.dimensions.y, 0.0f);
            const Vector3f az = pose.rotation * Vector3f(0.0f, 0.0f, m_Desc.dimensions.z);
            extent = Vector3f(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
            break;
        }
        case kKitShapeSphere:
            extent = Vector3f(m_Desc.radius, m_Desc.radius, m_Desc.radius);
            break;
        case kKitShapeCapsule:
        {
            // A capsule lies along its local y axis. The turned half segment gives the reach of
            // the end centres and the radius is added on every axis: with height 2 and radius 0.5
            // the extent is (0.5, 1.5, 0.5) upright and (1.5, 0.5, 0.5) lying along x.
            const Vector3f half = pose.rotation * Vector3f(0.0f, m_Desc.height * 0.5f, 0.0f);
            extent = Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) + Vector3f(m_Desc.radius, m_Desc.radius, m_Desc.radius);
            break;
        }
        case kKitShapeWheel:
        {
            // The wheel anywhere along its travel below the shape's origin.
            const Vector3f half = pose.rotation * Vector3f(0.0f, m_Desc.wheel.suspensionTravel * 0.5f, 0.0f);
            // Bounds a sphere of the wheel's radius moved down local y by the full travel, so the
            // middle sits half the travel below the origin. Upright at y = 1 with travel 0.4 and
            // radius 0.3, half is 0.2 and the extent 0.5, which gives y from 0.3 to 1.3.
            extent = Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) + Vector3f(m_Desc.radius, m_Desc.radius, m_Desc.radius);
            min = pose.position - half - extent;
            max = pose.position - half + extent;
            return;
        }
        case kKitShapeConvex:
        case kKitShapeMesh:
        {
            // The box around the mesh's own box, turned with the shape.
            const KitMesh& mesh = *GetMesh();
            // The mesh's origin need not be its middle: points from x = 0 to x = 4 have centre 2
            // and half size 2. So the centre is moved by the full pose while the half sizes are
            // only turned. Once turned, the box can be larger than the tightest one around the
            // points.
            const Vector3f centre = (mesh.GetBoundsMin() + mesh.GetBoundsMax()) * 0.5f;
            const Vector3f half = (mesh.GetBoundsMax() - mesh.GetBoundsMin()) * 0.5f;
            const Vector3f ax = pose.rotation * Vector3f(half.x, 0.0f, 0.0f);
            const Vector3f ay = pose.rotation * Vector3f(0.0f, half.y, 0.0f);
            const Vector3f az = pose.rotation * Vector3f(0.0f, 0.0f, half.z);
            extent = Vector3f(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
            const Vector3f middle = pose.Transform(centre);
            min = middle - extent;
            max = middle + extent;
            return;
        }
    }
    // Reached by boxes, spheres and capsules, whose middle is the pose's position.
    min = pose.position - extent;
    max = pose.position + extent;
}

// Actor

KitActor::KitActor(KitScene& scene, const KitActorDesc& desc)
    : m_Scene(&scene)
    , m_Dynamic(desc.body != nullptr)
    , m_Body(desc.body != nullptr ? *desc.body : KitBodyDesc())
    , m_Group(desc.group)
    , m_ActorFlags(desc.flags)
    , m_UserData(desc.userData)
    , m_Serial(scene.NextActorSerial())
{
    // A static actor keeps a default body descriptor with mass 0, so the getters have something to
    // read. No shapes are made here; KitScene::CreateActor calls AddCreatedShapes once the actor
    // stands in the scene's list.
    if (m_Dynamic)
        m_Body.massLocalPose = NormalizedPose(m_Body.massLocalPose);
    else
        m_Body.mass = 0.0f;
}

KitActor::~KitActor()
{
    // Deleting a shape drops its count on its mesh. The scene must have forgotten the shapes by
    // now, as KitScene::ReleaseActor does, or its wheels and pair flags would keep pointers to
    // them.
    for (KitShape* shape : m_Shapes)
        delete shape;
}

KitErrorStream& KitActor::Errors() const { return m_Scene->Errors(); }

void KitActor::AddCreatedShapes(const KitActorDesc& desc)
{
    // Expects descriptors that CreateActor has already validated. The shapes are added directly,
    // without the ChangeCollision that CreateShape uses.
    for (const KitShapeDesc& shapeDesc : desc.shapes)
    {
        KitShapeDesc normalized = shapeDesc;
        normalized.localPose = NormalizedPose(shapeDesc.localPose);
        // The shape joins the actor's list before the scene hears of it, the same order as in
        // CreateShape.
        m_Shapes.push_back(NewShape(normalized));
        m_Scene->ShapeAdded(*m_Shapes.back());
    }
    // The mass needs the finished shape list, so it comes last. A density decides everything;
    // without one, a body of mass 10 and zero inertia calls UpdateMassFromShapes(0, 10). Both
    // paths replace the centre of mass pose from the descriptor too. A body given both mass and
    // inertia, and no density, keeps all three values.
    if (!m_Dynamic)
        return;
    // A mass given without inertia takes the inertia of the shapes.
    if (desc.density > 0.0f)
        UpdateMassFromShapes(desc.density, 0.0f);
    else if (m_Body.massSpaceInertia == Vector3f(0.0f, 0.0f, 0.0f))
        UpdateMassFromShapes(0.0f, m_Body.mass);
}

bool KitActor::NeedsBody(const char* operation) const
{
    if (m_Dynamic)
        return true;
    ReportOperation(Errors(), operation, "the actor is static");
    return false;
}

bool KitActor::AcceptsBodyChange(const char* operation, bool valid, const char* why) const
{
    // A static actor is reported before a bad value, so one call gives at most one error. The
    // caller works out `valid` before this runs, so that expression must also be harmless for a
    // static actor.
    if (!NeedsBody(operation))
        return false;
    if (!valid)
        KitReportInvalid(Errors(), operation, why);
    return valid;
}

KitShape* KitActor::CreateShape(const KitShapeDesc& desc)
{
    // Validation comes first because the tests below already read the mesh out of the descriptor.
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(Errors(), "KitActor::CreateShape", why);
        return nullptr;
    }
    if (const KitMesh* mesh = KitShapeMesh(desc))
    {
        // A mesh is counted by its shapes and freed by its own SDK. A shape in another SDK's scene
        // could outlive it, since each SDK's destructor tears down just its own scenes first.
        if (&mesh->GetSDK() != &m_Scene->GetSDK())
        {
            ReportOperation(Errors(), "KitActor::CreateShape", "the mesh is not one of the scene's SDK");
            return nullptr;
        }
    }
    // SetBodyFlags guards the same rule from the other side: it refuses to clear the kinematic
    // flag while the body holds a triangle mesh.
    if (desc.type == kKitShapeMesh && m_Dynamic && !IsKinematic())
    {
        ReportOperation(Errors(), "KitActor::CreateShape", "a triangle mesh goes only on a static actor or a kinematic body");
        return nullptr;
    }
    KitShapeDesc normalized = desc;
    normalized.localPose = NormalizedPose(desc.localPose);
    KitShape* shape = nullptr;
    // The same rule as KitShape::FeltActor, read from the descriptor because there is no shape to
    // ask yet.
    const bool felt = (desc.shapeFlags & kKitTriggerEnable) == 0 && desc.type != kKitShapeWheel;
    // `shape` is filled in by the callable and returned below, so ChangeCollision has to run it
    // before it returns. No mass is worked out here, unlike in AddCreatedShapes; a caller who
    // wants the new shape weighed calls UpdateMassFromShapes.
    ChangeCollision({felt ? this : nullptr}, [&] {
        shape = NewShape(normalized);
        m_Shapes.push_back(shape);
        m_Scene->ShapeAdded(*shape);
    });
    return shape;
}

void KitActor::ReleaseShape(KitShape& shape)
{
    // Only the address is compared, so a shape of another actor is refused before anything is
    // taken apart.
    std::vector<KitShape*>::iterator it = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (it == m_Shapes.end())
    {
        ReportOperation(Errors(), "KitActor::ReleaseShape", "the shape is not one of the actor's");
        return;
    }
    // The scene drops its wheel contacts and pair flags first, then the hook sees the shape while
    // it is still listed, and the erase comes last. The hook must leave m_Shapes alone, or the
    // iterator found above would no longer be valid.
    ChangeCollision({shape.FeltActor()}, [&] {
        m_Scene->ForgetShape(shape);
        WillReleaseShape(shape);
        m_Shapes.erase(it);
    });
    // Freed only after ChangeCollision has finished, so nothing that runs inside it meets a
    // deleted shape. The destructor also gives up the count on the mesh.
    delete &shape;
}

KitPose KitActor::GetGlobalPose() const { return GetGlobalPoseImpl(); }

// Passes along the current pose, which SetGlobalPoseFrom compares with the new one. The position
// and orientation setters have already read it and hand over theirs, so it is read once per call.
void KitActor::SetGlobalPose(const KitPose& pose) { SetGlobalPoseFrom(pose, GetGlobalPoseImpl()); }

void KitActor::SetGlobalPoseFrom(const KitPose& pose, const KitPose& now)
{
    if (!IsValidPose(pose))
    {
        KitReportInvalid(Errors(), "KitActor::SetGlobalPose", "the pose is not finite or lies beyond the kit's reach");
        return;
    }
    // The comparison uses the normalised pose, since that is the form that would be set. An equal
    // pose still reaches SetGlobalPoseImpl but skips ChangeCollision, so putting a body where it
    // already is wakes no neighbours.
    const KitPose normalized = NormalizedPose(pose);
    // Put where it stands, it leaves what touches it as it was.
    if (normalized == now)
        SetGlobalPoseImpl(normalized);
    else
        ChangeCollision({this}, [&] { SetGlobalPoseImpl(normalized); });
}

void KitActor::WakeWithTouching()
{
    // The list belongs to the scene and is reused by every actor in it, so calls must not nest: a
    // second call from within the loop below would clear the list being walked.
    std::vector<KitActor*>& touching = m_Scene->m_Touching;
    touching.clear();
    FindTouchingActors(touching);
    // Touching nothing, it rests on nothing either.
    if (!touching.empty())
        touching.push_back(this);
    // The actor itself is in the list too. For a crate asleep on a static floor, the crate is
    // woken, while the floor is skipped because it is not dynamic. Bodies already awake are passed
    // over and keep the wake counter they have.
    for (KitActor* actor : touching)
    {
        if (actor->IsDynamic() && !actor->IsKinematic() && actor->IsSleepingImpl())
            actor->WakeUpImpl(kKitDefaultWakeCounter);
    }
}

void KitActor::SetGlobalPosition(const Vector3f& position)
{
    // One reading of the pose supplies both the rotation to keep and the pose to compare with.
    const KitPose now = GetGlobalPose();
    SetGlobalPoseFrom(KitPose(position, now.rotation), now);
}

void KitActor::SetGlobalOrientationQuat(const Quaternionf& rotation)
{
    const KitPose now = GetGlobalPose();
    SetGlobalPoseFrom(KitPose(now.position, rotation), now);
}

void KitActor::MoveGlobalPose(const KitPose& pose)
{
    // Refused for static actors and for ordinary dynamic bodies alike; those are placed with
    // SetGlobalPose.
    if (!IsKinematic())
    {
        ReportOperation(Errors(), "KitActor::MoveGlobalPose", "the actor is not a kinematic body");
        return;
    }
    if (!IsValidPose(pose))
    {
        KitReportInvalid(Errors(), "KitActor::MoveGlobalPose", "the pose is not finite or lies beyond the kit's reach");
        return;
    }
    MoveGlobalPoseImpl(NormalizedPose(pose));
}

// The rotation comes from the move target, not from where the body stands now, so that an
// orientation given by a move just before is kept. MoveTargetImpl runs before MoveGlobalPose has
// tested for a kinematic body, so it has to answer for any actor.
void KitActor::MoveGlobalPosition(const Vector3f& position) { MoveGlobalPose(KitPose(position, MoveTargetImpl().rotation)); }

void KitActor::MoveGlobalOrientationQuat(const Quaternionf& rotation) { MoveGlobalPose(KitPose(MoveTargetImpl().position, rotation)); }

// Asking a static actor is no error: the answer is zero, and the hook is not called.
Vector3f KitActor::GetLinearVelocity() const { return m_Dynamic ? GetLinearVelocityImpl() : Vector3f(0.0f, 0.0f, 0.0f); }

Vector3f KitActor::GetAngularVelocity() const { return m_Dynamic ? GetAngularVelocityImpl() : Vector3f(0.0f, 0.0f, 0.0f); }

void KitActor::SetLinearVelocity(const Vector3f& velocity)
{
    // Unlike ApplyForce there is no test for kinematic bodies here, so their velocity reaches the
    // hook as well.
    if (!AcceptsBodyChange("KitActor::SetLinearVelocity", IsFinite(velocity), "the velocity is not finite"))
        return;
    SetLinearVelocityImpl(velocity);
}

void KitActor::SetAngularVelocity(const Vector3f& velocity)
{
    if (!AcceptsBodyChange("KitActor::SetAngularVelocity", IsFinite(velocity), "the velocity is not finite"))
        return;
    SetAngularVelocityImpl(velocity);
}

Vector3f KitActor::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (!m_Dynamic)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // The linear velocity is that of the centre of mass, and the spin adds angular x arm. A spin
    // of (0, 0, 2) at an arm of (3, 0, 0) adds (0, 6, 0); with a linear velocity of (1, 0, 0) the
    // point moves at (1, 6, 0).
    return GetLinearVelocityImpl() + Cross(GetAngularVelocityImpl(), worldPoint - GetCMassGlobalPosition());
}

Vector3f KitActor::GetLocalPointVelocity(const Vector3f& localPoint) const
{
    return GetPointVelocity(GetGlobalPose().Transform(localPoint));
}

void KitActor::ApplyForce(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp, const char* operation)
{
    // The common end of the force and torque methods; both vectors are in world axes by now. The
    // order of the tests matters: bad arguments are reported even for a kinematic body, which
    // otherwise ignores the push without an error.
    if (!NeedsBody(operation))
        return;
    if (!ValidForceMode(mode))
    {
        KitReportInvalid(Errors(), operation, "unknown force mode");
        return;
    }
    if (!IsFinite(force) || !IsFinite(torque))
    {
        KitReportInvalid(Errors(), operation, "the force is not finite");
        return;
    }
    // Kinematic bodies go where they are moved, whatever pushes them.
    if (IsKinematic())
        return;
    AddForceImpl(force, torque, mode, wakeUp);
}

void KitActor::AddForce(const Vector3f& force, KitForceMode mode, bool wakeUp)
{
    ApplyForce(force, Vector3f(0.0f, 0.0f, 0.0f), mode, wakeUp, "KitActor::AddForce");
}

void KitActor::AddLocalForce(const Vector3f& force, KitForceMode mode, bool wakeUp)
{
    // Only the rotation is applied, because a force is a direction and not a place. It acts
    // through the centre of mass and brings no torque.
    ApplyForce(GetGlobalPose().rotation * force, Vector3f(0.0f, 0.0f, 0.0f), mode, wakeUp, "KitActor::AddLocalForce");
}

void KitActor::AddTorque(const Vector3f& torque, KitForceMode mode, bool wakeUp)
{
    ApplyForce(Vector3f(0.0f, 0.0f, 0.0f), torque, mode, wakeUp, "KitActor::AddTorque");
}

void KitActor::AddLocalTorque(const Vector3f& torque, KitForceMode mode, bool wakeUp)
{
    ApplyForce(Vector3f(0.0f, 0.0f, 0.0f), GetGlobalPose().rotation * torque, mode, wakeUp, "KitActor::AddLocalTorque");
}

void KitActor::AddForceAtPos(const Vector3f& force, const Vector3f& worldPoint, KitForceMode mode, bool wakeUp)
{
    // The position has to be tested here, since ApplyForce sees only the torque made from it. That
    // puts this test ahead of the one for a static actor.
    if (!IsFinite(worldPoint))
    {
        KitReportInvalid(Errors(), "KitActor::AddForceAtPos", "the position is not finite");
        return;
    }
    // Torque is arm x force, with the arm measured from the centre of mass: an arm of (2, 0, 0)
    // and a force of (0, 3, 0) give (0, 0, 6). A static actor gets zero and is then turned away by
    // ApplyForce.
    const Vector3f torque = m_Dynamic ? Cross(worldPoint - GetCMassGlobalPosition(), force) : Vector3f(0.0f, 0.0f, 0.0f);
    ApplyForce(force, torque, mode, wakeUp, "KitActor::AddForceAtPos");
}

bool KitActor::IsSleeping() const { return m_Dynamic && IsSleepingImpl(); }

void KitActor::WakeUp(float wakeCounter)
{
    // A counter of 0 passes; NaN, infinity and negative values are refused.
    const bool valid = IsFinite(wakeCounter) && wakeCounter >= 0.0f;
    if (!AcceptsBodyChange("KitActor::WakeUp", valid, "the wake counter must be finite and not negative"))
        return;
    WakeUpImpl(wakeCounter);
}

void KitActor::PutToSleep()
{
    if (NeedsBody("KitActor::PutToSleep"))
        PutToSleepImpl();
}

bool KitActor::AcceptsMassProperties(const char* operation, float mass, const Vector3f& inertia, const KitPose& massLocalPose) const
{
    // Refuses an inertia below what LeastInertia demands for this mass and the shapes' reach. The
    // setters call this behind ||, after their own range tests, so it works only on numbers that
    // passed those, and a failed range test does not bring a second report.
    return AcceptsBodyChange(operation, TurnsNoMoreEasilyThan(inertia, LeastInertia(mass, massLocalPose)),
        "the body would turn too easily for its shapes' reach from its centre of mass");
}

void KitActor::SetMass(float mass)
{
    // The inertia is not scaled along with the mass. The least inertia depends on the mass, so a
    // new mass can be refused over the inertia the body has now; SetMassProperties changes both in
    // one call.
    if (!AcceptsBodyChange("KitActor::SetMass", IsSimulatableMass(mass), "the mass must lie between 1e-20 and 1e7")
        || !AcceptsMassProperties("KitActor::SetMass", mass, m_Body.massSpaceInertia, m_Body.massLocalPose))
        return;
    m_Body.mass = mass;
    OnMassChanged();
}

void KitActor::SetMassSpaceInertiaTensor(const Vector3f& inertia)
{
    const bool valid = IsFinite(inertia) && inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f && IsSimulatableInertia(inertia);
    if (!AcceptsBodyChange("KitActor::SetMassSpaceInertiaTensor", valid, "the inertia about each axis must be 0 or lie between 1e-20 and 1e20")
        || !AcceptsMassProperties("KitActor::SetMassSpaceInertiaTensor", m_Body.mass, inertia, m_Body.massLocalPose))
        return;
    m_Body.massSpaceInertia = inertia;
    OnMassChanged();
}

void KitActor::SetCMassOffsetLocalPose(const KitPose& pose)
{
    // The least inertia is worked out for the normalised pose, the same form that is stored below.
    if (!AcceptsBodyChange("KitActor::SetCMassOffsetLocalPose", IsValidPose(pose), "the pose is not finite or lies beyond the kit's reach")
        || !AcceptsMassProperties("KitActor::SetCMassOffsetLocalPose", m_Body.mass, m_Body.massSpaceInertia, NormalizedPose(pose)))
        return;
    m_Body.massLocalPose = NormalizedPose(pose);
    OnMassChanged();
}

void KitActor::SetCMassOffsetLocalPosition(const Vector3f& position)
{
    SetCMassOffsetLocalPose(KitPose(position, m_Body.massLocalPose.rotation));
}

void KitActor::SetCMassOffsetLocalOrientation(const Quaternionf& rotation)
{
    SetCMassOffsetLocalPose(KitPose(m_Body.massLocalPose.position, rotation));
}

void KitActor::SetMassProperties(float mass, const Vector3f& inertia, const KitPose& massLocalPose)
{
    // All three values are judged together and reported to the hook once. A caller can thus go
    // straight from one consistent set to another, even where setting them one at a time would
    // pass through a mixture that AcceptsMassProperties refuses.
    const bool valid = IsSimulatableMass(mass) && IsFinite(inertia) && inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f
        && IsSimulatableInertia(inertia) && IsValidPose(massLocalPose);
    if (!AcceptsBodyChange("KitActor::SetMassProperties", valid,
            "the mass must lie between 1e-20 and 1e7, the inertia about each axis be 0 or lie between 1e-20 and 1e20, and the pose be finite")
        || !AcceptsMassProperties("KitActor::SetMassProperties", mass, inertia, NormalizedPose(massLocalPose)))
        return;
    m_Body.mass = mass;
    m_Body.massSpaceInertia = inertia;
    m_Body.massLocalPose = NormalizedPose(massLocalPose);
    OnMassChanged();
}

Vector3f KitActor::GetCMassGlobalPosition() const { return GetGlobalPose().Transform(m_Body.massLocalPose.position); }

bool KitActor::UpdateMassFromShapes(float density, float totalMass)
{
    if (!NeedsBody("KitActor::UpdateMassFromShapes"))
        return false;
    // At least one of the two must be positive. When both are, the density decides how the weight
    // is spread and the total mass has the last word on how much there is.
    if (!IsFinite(density) || !IsFinite(totalMass) || density < 0.0f || totalMass < 0.0f || (density == 0.0f && totalMass == 0.0f))
    {
        KitReportInvalid(Errors(), "KitActor::UpdateMassFromShapes", "needs a positive density or total mass");
        return false;
    }
    // Results land in locals first, so m_Body stays whole if the shapes give no usable mass.
    float mass;
    KitPose pose;
    Vector3f diagonal;
    // Shapes without any mass, such as triggers alone, make this return false without an error
    // report.
    if (!MassFromShapes(density, totalMass, mass, pose, diagonal))
        return false;
    if (!IsSimulatableMass(mass) || !IsSimulatableInertia(diagonal) || !IsValidPose(pose))
    {
        KitReportInvalid(Errors(), "KitActor::UpdateMassFromShapes", "the shapes give a mass outside 1e-20 to 1e7 or an inertia outside 1e-20 to 1e20");
        return false;
    }
    m_Body.mass = mass;
    m_Body.massLocalPose = pose;
    m_Body.massSpaceInertia = diagonal;
    OnMassChanged();
    return true;
}

bool KitActor::MassFromShapes(float density, float totalMass, float& mass, KitPose& massLocalPose, Vector3f& inertia) const
{
    // The same argument test as in UpdateMassFromShapes, but without a report, so this can be used
    // to ask what the shapes would give without changing the body.
    if (!IsFinite(density) || !IsFinite(totalMass) || density < 0.0f || totalMass < 0.0f || (density == 0.0f && totalMass == 0.0f))
        return false;
    KitMassProperties properties;
    for (const KitShape* shape : m_Shapes)
    {
        // Triggers weigh nothing. Without a density each shape is weighed at density 1 and the sum
        // is scaled afterwards: shapes of volume 1 and 3 with a total mass of 8 weigh 4 at first,
        // and doubling makes them 2 and 6.
        if (!shape->IsTrigger())
            properties.AddShape(shape->GetDesc(), density > 0.0f ? density : 1.0f);
    }
    // Stops before the scaling, which needs a mass to scale from. Written so that a NaN mass fails
    // as well.
    if (!(properties.mass > 0.0f))
        return false;
    if (totalMass > 0.0f)
        properties.ScaleToMass(totalMass);
    mass = properties.mass;
    // The frame's axes are chosen so that the inertia about them is diagonal, which is why three
    // numbers and a pose can describe it completely. The two belong together and must be stored
    // together.
    properties.GetPrincipal(massLocalPose, inertia);
    return true;
}

// Measures how far the solid shapes stretch from the centre of mass and leaves it to
// KitLeastInertia to turn mass and reach into a limit for each axis. An actor without such shapes
// has a reach of 0.
Vector3f KitActor::LeastInertia(float mass, const KitPose& massLocalPose) const
{
    // How far the shapes reach from the centre along each axis of the mass frame.
    const KitPose frame = massLocalPose.Inverse();
    Vector3f reach(0.0f, 0.0f, 0.0f);
    for (const KitShape* shape : m_Shapes)
    {
        if (shape->IsTrigger())
            continue;
        Vector3f min, max;
        // The shape as seen from the mass frame: with an unturned mass frame at (0, 1, 0) and a
        // shape at (0, 3, 0), the pose is at (0, 2, 0).
        const KitPose pose = frame * shape->GetLocalPose();
        // A sphere counts by its centre alone, so one centred on the mass adds no reach, whatever
        // its radius.
        if (shape->GetType() == kKitShapeSphere)
            min = max = pose.position;
        else
            shape->GetBounds(pose, min, max);
        // The farther side counts: bounds from -3 to 1 on an axis give a reach of 3. Starting from
        // 0 and keeping the maximum covers all shapes in one pass.
        for (int i = 0; i < 3; ++i)
            reach[i] = std::max(reach[i], std::max(std::fabs(min[i]), std::fabs(max[i])));
    }
    return KitLeastInertia(mass, reach);
}

void KitActor::SetLinearDamping(float damping)
{
    if (!AcceptsBodyChange("KitActor::SetLinearDamping", IsFinite(damping) && damping >= 0.0f, "the damping must be finite and not negative"))
        return;
    m_Body.linearDamping = damping;
    OnBodySettingsChanged();
}

void KitActor::SetAngularDamping(float damping)
{
    if (!AcceptsBodyChange("KitActor::SetAngularDamping", IsFinite(damping) && damping >= 0.0f, "the damping must be finite and not negative"))
        return;
    m_Body.angularDamping = damping;
    OnBodySettingsChanged();
}

float KitActor::GetMaxAngularVelocity() const
{
    // A negative value means the SDK's parameter applies. It is looked up at each call, so this
    // getter follows later changes of the parameter.
    return m_Body.maxAngularVelocity >= 0.0f ? m_Body.maxAngularVelocity : m_Scene->GetSDK().GetParameter(kKitMaxAngularVelocity);
}

void KitActor::SetMaxAngularVelocity(float velocity)
{
    // Negative velocities are let through on purpose: they put the body back on the SDK's
    // parameter.
    if (!AcceptsBodyChange("KitActor::SetMaxAngularVelocity", IsFinite(velocity), "the velocity is not finite"))
        return;
    m_Body.maxAngularVelocity = velocity;
    OnBodySettingsChanged();
}

void KitActor::SetSolverIterationCount(int count)
{
    if (!AcceptsBodyChange("KitActor::SetSolverIterationCount", count >= 1 && count <= 255, "the count must lie within 1..255"))
        return;
    m_Body.solverIterationCount = count;
    OnBodySettingsChanged();
}

float KitActor::GetSleepLinearVelocity() const
{
    // The SDK keeps this default as a square while the body keeps a plain speed, hence the root: a
    // parameter of 0.04 reads as 0.2. A negative body value selects the default.
    return m_Body.sleepLinearVelocity >= 0.0f ? m_Body.sleepLinearVelocity
                                              : std::sqrt(m_Scene->GetSDK().GetParameter(kKitDefaultSleepLinearVelocitySquared));
}

void KitActor::SetSleepLinearVelocity(float velocity)
{
    // Only finiteness is asked for, because a negative value returns the body to the SDK's
    // default.
    if (!AcceptsBodyChange("KitActor::SetSleepLinearVelocity", IsFinite(velocity), "the velocity is not finite"))
        return;
    m_Body.sleepLinearVelocity = velocity;
    OnBodySettingsChanged();
}

float KitActor::GetSleepAngularVelocity() const
{
    // Works as for the linear velocity, with the angular default, which is also stored squared.
    return m_Body.sleepAngularVelocity >= 0.0f ? m_Body.sleepAngularVelocity
                                               : std::sqrt(m_Scene->GetSDK().GetParameter(kKitDefaultSleepAngularVelocitySquared));
}

void KitActor::SetSleepAngularVelocity(float velocity)
{
    if (!AcceptsBodyChange("KitActor::SetSleepAngularVelocity", IsFinite(velocity), "the velocity is not finite"))
        return;
    m_Body.sleepAngularVelocity = velocity;
    OnBodySettingsChanged();
}

void KitActor::SetBodyFlags(uint32_t flags)
{
    // Takes the complete new set of flags, not a single bit. Errors go out under the names
    // RaiseBodyFlag and ClearBodyFlag.
    if (!NeedsBody("KitActor::RaiseBodyFlag"))
        return;
    const uint32_t previous = m_Body.flags;
    if (previous == flags)
        return;
    // Upholds the rule from CreateShape that a triangle mesh sits only on a static actor or a
    // kinematic body. A refusal drops the entire call, so other bits changed along with this one
    // are not stored either.
    if ((previous & kKitBodyKinematic) != 0 && (flags & kKitBodyKinematic) == 0)
    {
        for (const KitShape* shape : m_Shapes)
        {
            if (shape->GetType() == kKitShapeMesh)
            {
                ReportOperation(Errors(), "KitActor::ClearBodyFlag", "a body holding a triangle mesh stays kinematic");
                return;
            }
        }
    }
    // One callable serves both paths below. The hook gets the old flags and finds the new ones in
    // m_Body, so it can tell which bits turned; previous ^ flags keeps just the bits that differ.
    auto change = [&] {
        m_Body.flags = flags;
        OnBodyFlagsChanged(previous);
    };
    // Made kinematic, a body no longer gives way to what rests on it; made dynamic, it may.
    if ((previous ^ flags) & kKitBodyKinematic)
        ChangeCollision({this}, change);
    else
        change();
}

bool KitActor::SaveBodyToDesc(KitBodyDesc& desc) const
{
    if (!NeedsBody("KitActor::SaveBodyToDesc"))
        return false;
    // m_Body supplies the settings, while the velocities and the sleep state are asked from the
    // hooks at this moment.
    desc = m_Body;
    desc.linearVelocity = GetLinearVelocityImpl();
    desc.angularVelocity = GetAngularVelocityImpl();
    // A sleeping body is saved with a counter of 0; a waking one gets the counter held in m_Body.
    desc.wakeUpCounter = IsSleepingImpl() ? 0.0f : m_Body.wakeUpCounter;
    return true;
}

void KitActor::SetActorFlags(uint32_t flags)
{
    // Only the bit that switches collision off changes what touches what, so other flags are
    // stored without disturbing any body.
    const uint32_t previous = m_ActorFlags;
    if ((previous & kKitActorDisableCollision) == (flags & kKitActorDisableCollision))
    {
        m_ActorFlags = flags;
        return;
    }
    ChangeCollision({this}, [&] {
        m_ActorFlags = flags;
        OnFilteringChanged();
    });
}

// The actor's group only selects which contact events are reported and has no say in what
// collides; that is up to the shapes' groups. Hence it needs no ChangeCollision and is not limited
// to 32 values.
void KitActor::SetGroup(uint16_t group) { m_Group = group; }

// Joint

KitJoint::KitJoint(KitScene& scene, const KitJointDesc& desc) : m_Scene(&scene), m_Desc(CloneJointDesc(desc)), m_State(kKitJointSimulating) {}

bool KitJoint::SaveToDesc(KitJointDesc& desc) const
{
    // `desc` must really be of the class its type names, because the copy casts on that field. The
    // actor pointers are copied too, and are null where ActorReleased has emptied a slot.
    if (desc.type != m_Desc->type)
    {
        KitReportInvalid(m_Scene->Errors(), "KitJoint::SaveToDesc", "the descriptor is of another joint type");
        return false;
    }
    CopyJointDesc(*m_Desc, desc);
    return true;
}

bool KitJoint::LoadFromDesc(const KitJointDesc& desc)
{
    if (m_State == kKitJointBroken)
    {
        ReportOperation(m_Scene->Errors(), "KitJoint::LoadFromDesc", "the joint is broken");
        return false;
    }
    // Both failures leave their reason in `why` and fall through to the single report at the end.
    // The empty branch is deliberate: IsValid has already filled in the text.
    std::string why;
    if (desc.type != m_Desc->type)
        why = "the descriptor is of another joint type";
    else if (!desc.IsValid(&why))
        ;
    else
    {
        // The whole descriptor is replaced before the hook runs, so the hook reads the new
        // settings from m_Desc.
        CopyJointDesc(desc, *m_Desc);
        OnDescChanged();
        return true;
    }
    KitReportInvalid(m_Scene->Errors(), "KitJoint::LoadFromDesc", why);
    return false;
}

void KitJoint::SetBreakable(float maxForce, float maxTorque)
{
    if (!AreValidBreakLimits(maxForce, maxTorque))
    {
        KitReportInvalid(m_Scene->Errors(), "KitJoint::SetBreakable", "the break force and torque must be above 0");
        return;
    }
    m_Desc->maxForce = maxForce;
    m_Desc->maxTorque = maxTorque;
    // A broken joint still stores the limits, and GetBreakable returns them, but it is already
    // detached, so the hook is left out.
    if (m_State != kKitJointBroken)
        OnDescChanged();
}

void KitJoint::GetBreakable(float& maxForce, float& maxTorque) const
{
    maxForce = m_Desc->maxForce;
    maxTorque = m_Desc->maxTorque;
}

bool KitJoint::CanChange(KitJointType type, const char* operation) const
{
    // Guards the casts in Revolute and SixDegree: setters call this before they touch either. A
    // wrong type is reported ahead of a broken state.
    if (m_Desc->type != type)
    {
        ReportOperation(m_Scene->Errors(), operation, "the joint is of another type");
        return false;
    }
    if (m_State == kKitJointBroken)
    {
        ReportOperation(m_Scene->Errors(), operation, "the joint is broken");
        return false;
    }
    return true;
}

// `why` has to stay a reference. Callers pass IsValid(&why) and why in the same argument list, and
// C++ does not fix which is evaluated first; taken by value, the text could be copied before
// IsValid writes it.
bool KitJoint::Accepts(bool valid, const std::string& why, const char* operation) const
{
    if (!valid)
        KitReportInvalid(m_Scene->Errors(), operation, why);
    return valid;
}

// The cast is unchecked, so CanChange(kKitJointRevolute, ...) must have passed first.
KitRevoluteJointDesc& KitJoint::Revolute() { return static_cast<KitRevoluteJointDesc&>(*m_Desc); }
// As above, but only after CanChange(kKitJointD6, ...).
KitD6JointDesc& KitJoint::SixDegree() { return static_cast<KitD6JointDesc&>(*m_Desc); }

bool KitJoint::SetLimits(const KitJointLimitPairDesc& limits)
{
    std::string why;
    // The || stops at the first failure, so a wrong or broken joint gives one error and its values
    // are not judged. The other revolute setters follow the same pattern and differ in the field
    // and in the part named to the hook.
    if (!CanChange(kKitJointRevolute, "KitJoint::SetLimits") || !Accepts(limits.IsValid(&why), why, "KitJoint::SetLimits"))
        return false;
    Revolute().limit = limits;
    OnSettingsChanged(kKitJointLimitsChanged);
    return true;
}

bool KitJoint::SetMotor(const KitMotorDesc& motor)
{
    std::string why;
    if (!CanChange(kKitJointRevolute, "KitJoint::SetMotor") || !Accepts(motor.IsValid(&why), why, "KitJoint::SetMotor"))
        return false;
    Revolute().motor = motor;
    OnSettingsChanged(kKitJointMotorChanged);
    return true;
}

bool KitJoint::SetSpring(const KitSpringDesc& spring)
{
    std::string why;
    if (!CanChange(kKitJointRevolute, "KitJoint::SetSpring") || !Accepts(spring.IsValid(&why), why, "KitJoint::SetSpring"))
        return false;
    Revolute().spring = spring;
    OnSettingsChanged(kKitJointSpringChanged);
    return true;
}

uint32_t KitJoint::GetFlags() const
{
    // Unlike the setters this does not ask about the state, so the flags of a broken joint can
    // still be read.
    if (m_Desc->type != kKitJointRevolute)
    {
        ReportOperation(m_Scene->Errors(), "KitJoint::GetFlags", "the joint is of another type");
        return 0;
    }
    return static_cast<const KitRevoluteJointDesc&>(*m_Desc).flags;
}

bool KitJoint::SetFlags(uint32_t flags)
{
    // Unknown bits refuse the whole call; they are not masked away.
    if (!CanChange(kKitJointRevolute, "KitJoint::SetFlags")
        || !Accepts((flags & ~uint32_t(kKitRevoluteKnownFlags)) == 0, "unknown revolute joint flags", "KitJoint::SetFlags"))
        return false;
    Revolute().flags = flags;
    OnSettingsChanged(kKitJointFlagsChanged);
    return true;
}

float KitJoint::GetAngle() const
{
    if (m_Desc->type != kKitJointRevolute)
    {
        ReportOperation(m_Scene->Errors(), "KitJoint::GetAngle", "the joint is of another type");
        return 0.0f;
    }
    // Only a simulating joint is asked for its angle. In any other state the answer is 0 with no
    // error, so callers cannot tell that from a true angle of 0 without looking at the state.
    return m_State == kKitJointSimulating ? GetAngleImpl() : 0.0f;
}

float KitJoint::GetVelocity() const
{
    if (m_Desc->type != kKitJointRevolute)
    {
        ReportOperation(m_Scene->Errors(), "KitJoint::GetVelocity", "the joint is of another type");
        return 0.0f;
    }
    return m_State == kKitJointSimulating ? GetVelocityImpl() : 0.0f;
}

// Serves the three vector targets of the drive through a member pointer. They share one change
// code, so the hook is told that some drive target changed but not which.
bool KitJoint::SetDriveTarget(Vector3f KitD6JointDesc::*target, const Vector3f& value, const char* operation)
{
    if (!CanChange(kKitJointD6, operation) || !Accepts(IsFinite(value), "the drive target is not finite", operation))
        return false;
    SixDegree().*target = value;
    OnSettingsChanged(kKitJointDriveTargetsChanged);
    return true;
}

bool KitJoint::SetDrivePosition(const Vector3f& position)
{
    return SetDriveTarget(&KitD6JointDesc::drivePosition, position, "KitJoint::SetDrivePosition");
}

bool KitJoint::SetDriveLinearVelocity(const Vector3f& velocity)
{
    return SetDriveTarget(&KitD6JointDesc::driveLinearVelocity, velocity, "KitJoint::SetDriveLinearVelocity");
}

bool KitJoint::SetDriveAngularVelocity(const Vector3f& velocity)
{
    return SetDriveTarget(&KitD6JointDesc::driveAngularVelocity, velocity, "KitJoint::SetDriveAngularVelocity");
}

bool KitJoint::SetDriveOrientation(const Quaternionf& orientation)
{
    const char* operation = "KitJoint::SetDriveOrientation";
    // The orientation is a quaternion and cannot go through SetDriveTarget, which takes pointers
    // to vector members; the steps are the same.
    if (!CanChange(kKitJointD6, operation) || !Accepts(IsFinite(orientation), "the drive target is not finite", operation))
        return false;
    SixDegree().driveOrientation = orientation;
    OnSettingsChanged(kKitJointDriveTargetsChanged);
    return true;
}

void KitJoint::ActorReleased(KitActor& actor)
{
    // KitScene::ReleaseActor calls this on each joint of the scene, so most calls may find nothing
    // to do. Every matching slot is emptied, which keeps the descriptor from pointing at a deleted
    // actor.
    bool involved = false;
    for (KitActor*& slot : m_Desc->actors)
    {
        if (slot == &actor)
        {
            slot = nullptr;
            involved = true;
        }
    }
    if (!involved)
        return;
    // The state is what keeps OnDetached from running twice for one joint; ReportJointBreak and
    // ReleaseJoint test it the same way. The slot is already null when the hook runs, while the
    // actor itself still exists. The joint stays in the scene as broken until it is released.
    if (m_State != kKitJointBroken)
        OnDetached();
    m_State = kKitJointBroken;
}

// Scene

KitScene::KitScene(KitSDK& sdk, const KitSceneDesc& desc)
    : m_SDK(&sdk)
    , m_Desc(desc)
    , m_ContactReport(nullptr)
    , m_TriggerReport(nullptr)
    , m_UserNotify(nullptr)
    , m_NextActorSerial(1)
    , m_StepCount(0)
    , m_StepPending(false)
{
    // With every bit set, all groups collide with each other until SetGroupCollisionFlag says
    // otherwise.
    for (uint32_t& row : m_GroupCollision)
        row = 0xFFFFFFFFu;
    // The default material takes index 0 and stays there: CreateMaterial looks for a slot from 1
    // upward, and ReleaseMaterial refuses index 0.
    m_Materials.push_back(new KitMaterial(*this, 0, KitMaterialDesc()));
}

KitScene::~KitScene()
{
    // Does nothing if the contents were released before, since both lists are then empty.
    ReleaseContents();
    // Released materials leave null slots behind, and deleting null does nothing.
    for (KitMaterial* material : m_Materials)
        delete material;
}

void KitScene::ReleaseContents()
{
    // Joints go first, so that releasing the actors has no joints left to break. Each call removes
    // the element it is given, which is what ends the loops; taking the last one moves no others.
    while (!m_Joints.empty())
        ReleaseJoint(*m_Joints.back());
    while (!m_Actors.empty())
        ReleaseActor(*m_Actors.back());
}

KitErrorStream& KitScene::Errors() const { return m_SDK->Errors(); }

void KitScene::SetGravity(const Vector3f& gravity)
{
    if (!IsFinite(gravity))
    {
        KitReportInvalid(Errors(), "KitScene::SetGravity", "the gravity is not finite");
        return;
    }
    m_Desc.gravity = gravity;
    OnGravityChanged();
}

void KitScene::SetTiming(float maxTimestep, int maxIterations, KitTimeStepMethod method)
{
    // The three values are judged together in a copy of the scene's descriptor, so the scene never
    // holds part of a refused timing.
    KitSceneDesc desc = m_Desc;
    desc.maxTimestep = maxTimestep;
    desc.maxIterations = maxIterations;
    desc.timeStepMethod = method;
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(Errors(), "KitScene::SetTiming", why);
        return;
    }
    m_Desc = desc;
}

void KitScene::GetTiming(float& maxTimestep, int& maxIterations, KitTimeStepMethod& method) const
{
    maxTimestep = m_Desc.maxTimestep;
    maxIterations = m_Desc.maxIterations;
    method = m_Desc.timeStepMethod;
}

uint32_t KitScene::GroupPairKey(uint16_t a, uint16_t b)
{
    // The smaller group goes into the upper 16 bits, so the order of the arguments does not
    // matter: (5, 2) and (2, 5) both give 2 * 65536 + 5 = 131077.
    return a < b ? (uint32_t(a) << 16) | b : (uint32_t(b) << 16) | a;
}

void KitScene::SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags)
{
    // Only the three touch events are kept; other bits are dropped. A pair left without events is
    // erased, and the getter answers 0 for a pair that is not in the map.
    const uint32_t events = flags & (kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch);
    if (events == 0)
        m_ActorGroupPairFlags.erase(GroupPairKey(group0, group1));
    else
        m_ActorGroupPairFlags[GroupPairKey(group0, group1)] = events;
}

uint32_t KitScene::GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const
{
    std::map<uint32_t, uint32_t>::const_iterator it = m_ActorGroupPairFlags.find(GroupPairKey(group0, group1));
    return it != m_ActorGroupPairFlags.end() ? it->second : 0;
}

uint32_t KitScene::PairEvents(const KitActor& actor0, const KitActor& actor1) const
{
    return GetActorGroupPairFlags(actor0.GetGroup(), actor1.GetGroup());
}

void KitScene::SetGroupCollisionFlag(uint16_t group0, uint16_t group1, bool collide)
{
    if (group0 >= kKitShapeGroupCount || group1 >= kKitShapeGroupCount)
    {
        KitReportInvalid(Errors(), "KitScene::SetGroupCollisionFlag", "groups must lie below 32");
        return;
    }
    // A body of either group may rest on one of the other, and fall through it now.
    std::vector<KitActor*> felt;
    // When the rule stays as it is, the list stays empty and no actor is named, although the
    // callable and its hook still run.
    if (GetGroupCollisionFlag(group0, group1) != collide)
    {
        for (KitActor* actor : m_Actors)
        {
            for (const KitShape* shape : actor->GetShapes())
            {
                if (shape->FeltActor() != nullptr && (shape->GetGroup() == group0 || shape->GetGroup() == group1))
                {
                    // One matching shape is enough; leaving the inner loop lists each actor only
                    // once.
                    felt.push_back(actor);
                    break;
                }
            }
        }
    }
    KitActor::ChangeCollision(felt, [&] {
        if (collide)
        {
            // The table is kept symmetric, because GetGroupCollisionFlag reads only the first
            // group's row: for groups 3 and 7, bit 7 of row 3 and bit 3 of row 7 change together.
            // The 1 is unsigned so that shifting it by 31 is well defined.
            m_GroupCollision[group0] |= 1u << group1;
            m_GroupCollision[group1] |= 1u << group0;
        }
        else
        {
            m_GroupCollision[group0] &= ~(1u << group1);
            m_GroupCollision[group1] &= ~(1u << group0);
        }
        // Two nulls tell the hook that a rule changed for no particular pair; SetShapePairFlags
        // names its two shapes instead.
        OnCollisionRulesChanged(nullptr, nullptr);
    });
}

bool KitScene::GetGroupCollisionFlag(uint16_t group0, uint16_t group1) const
{
    // A group out of range collides with nothing, and asking about it is not reported.
    if (group0 >= kKitShapeGroupCount || group1 >= kKitShapeGroupCount)
        return false;
    return (m_GroupCollision[group0] & (1u << group1)) != 0;
}

void KitScene::SetShapePairFlags(KitShape& shape0, KitShape& shape1, uint32_t flags)
{
    // Shapes of another scene must be kept out, as this scene's ForgetShape would not be called
    // when they go and their addresses would stay in the map.
    if (&shape0.GetActor().GetScene() != this || &shape1.GetActor().GetScene() != this)
    {
        ReportOperation(Errors(), "KitScene::SetShapePairFlags", "both shapes must be in this scene");
        return;
    }
    // The lower address goes first, so both argument orders find the same entry; GetShapePairFlags
    // builds its key in the same way and must stay in step.
    const std::pair<const KitShape*, const KitShape*> key = &shape0 < &shape1 ? std::make_pair(&shape0, &shape1) : std::make_pair(&shape1, &shape0);
    // Either of the two may rest on the other, and fall through it now.
    KitActor::ChangeCollision({shape0.FeltActor(), shape1.FeltActor()}, [&] {
        // Pairs without flags are erased, not stored as 0, which lets the map become empty again
        // and keeps the early exit in GetShapePairFlags working.
        if (flags == 0)
            m_ShapePairFlags.erase(key);
        else
            m_ShapePairFlags[key] = flags;
        OnCollisionRulesChanged(&shape0, &shape1);
    });
}

uint32_t KitScene::GetShapePairFlags(const KitShape& shape0, const KitShape& shape1) const
{
    // Spares building a key and searching when no pair has flags; ShapesCollide and TriggerReports
    // ask here for each pair that got past their other tests.
    if (m_ShapePairFlags.empty())
        return 0;
    const std::pair<const KitShape*, const KitShape*> key = &shape0 < &shape1 ? std::make_pair(&shape0, &shape1) : std::make_pair(&shape1, &shape0);
    std::map<std::pair<const KitShape*, const KitShape*>, uint32_t>::const_iterator it = m_ShapePairFlags.find(key);
    return it != m_ShapePairFlags.end() ? it->second : 0;
}

bool KitScene::ShapesCollide(const KitShape& shape0, const KitShape& shape1) const
{
    const KitActor& actor0 = shape0.GetActor();
    const KitActor& actor1 = shape1.GetActor();
    // A single objection is enough to keep two shapes apart: the same actor, a trigger, an actor
    // with collision off, a forbidden group pair or an ignored shape pair. The order of the tests
    // affects only the cost.
    if (&actor0 == &actor1 || shape0.IsTrigger() || shape1.IsTrigger())
        return false;
    if (actor0.ReadActorFlag(kKitActorDisableCollision) || actor1.ReadActorFlag(kKitActorDisableCollision))
        return false;
    if (!GetGroupCollisionFlag(shape0.GetGroup(), shape1.GetGroup()))
        return false;
    return (GetShapePairFlags(shape0, shape1) & kKitIgnorePair) == 0;
}

bool KitScene::TriggerReports(const KitShape& trigger, const KitShape& other) const
{
    const KitActor& triggerActor = trigger.GetActor();
    const KitActor& otherActor = other.GetActor();
    // A trigger reports solid shapes of other actors that have a body. Two triggers do not report
    // each other, and a static actor is not reported. After that the same actor, group and pair
    // rules hold as for colliding shapes.
    if (!trigger.IsTrigger() || other.IsTrigger() || &triggerActor == &otherActor || !otherActor.IsDynamic())
        return false;
    if (triggerActor.ReadActorFlag(kKitActorDisableCollision) || otherActor.ReadActorFlag(kKitActorDisableCollision))
        return false;
    if (!GetGroupCollisionFlag(trigger.GetGroup(), other.GetGroup()))
        return false;
    return (GetShapePairFlags(trigger, other) & kKitIgnorePair) == 0;
}

// Queries

namespace
{
// A shape's place in the scene's report order: its actor's age, then its place on the actor.
std::pair<uint32_t, size_t> QueryOrder(const KitShape* shape)
{
    // Built from the actor's serial and the shape's index, so the order does not depend on memory
    // addresses. The index is found by a linear search on each call, which a sort repeats for each
    // comparison.
    const std::vector<KitShape*>& shapes = shape->GetActor().GetShapes();
    return std::make_pair(shape->GetActor().GetSerial(), size_t(std::find(shapes.begin(), shapes.end(), shape) - shapes.begin()));
}
}

bool KitScene::CheckRay(const char* operation, const Vector3f& origin, const Vector3f& direction, float maxDistance, Vector3f& unit) const
{
    // False has two meanings here: a malformed ray, which is reported, and a distance of 0 or
    // less, which is not. Either way the callers just answer that nothing was hit.
    const float length = Magnitude(direction);
    if (!IsFinite(origin) || !IsFinite(direction) || !(length > 0.0f) || std::isnan(maxDistance))
    {
        KitReportInvalid(Errors(), operation, "the ray is not finite, or its direction has no length");
        return false;
    }
    unit = direction / length;
    // Nothing lies within no distance of the origin.
    return maxDistance > 0.0f;
}

bool KitScene::RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, uint32_t groups, float maxDistance, KitRaycastHit& hit) const
{
    Vector3f unit;
    // With no groups to look in, the answer is known before the ray is examined, so a malformed
    // ray goes unreported then.
    if (groups == 0 || !CheckRay("KitScene::RaycastClosestShape", origin, direction, maxDistance, unit))
        return false;
    // m_NearestHits is a scratch list kept by the scene and shared with RaycastAnyShape. Its
    // content does not outlast the next query, and two such queries must not overlap, even though
    // the methods are const.
    m_NearestHits.clear();
    RaycastImpl(origin, unit, maxDistance, groups, kKitRaycastClosest, m_NearestHits);
    if (m_NearestHits.empty())
        return false;
    // Relies on RaycastImpl putting the nearest hit first in kKitRaycastClosest mode; nothing is
    // sorted here.
    hit = m_NearestHits.front();
    return true;
}

void KitScene::RaycastAllShapes(const Vector3f& origin, const Vector3f& direction, uint32_t groups, float maxDistance, std::vector<KitRaycastHit>& hits) const
{
    // Cleared before any test, so a refused ray gives an empty list and not the hits of an earlier
    // query.
    hits.clear();
    Vector3f unit;
    if (groups == 0 || !CheckRay("KitScene::RaycastAllShapes", origin, direction, maxDistance, unit))
        return;
    RaycastImpl(origin, unit, maxDistance, groups, kKitRaycastAll, hits);
    // Nearest first, each shape once at its nearest hit; equal distances in report order.
    std::stable_sort(hits.begin(), hits.end(), [](const KitRaycastHit& a, const KitRaycastHit& b) {
        // Distances are compared exactly. A tolerance would make equality depend on the neighbours
        // and break the strict ordering that the sort requires.
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return QueryOrder(a.shape) < QueryOrder(b.shape);
    });
    // Packs the list in place: the first `kept` entries are the shapes seen so far. As the list is
    // sorted, the first hit of a shape is its nearest: A at 2, B at 3 and A at 5 leave A at 2 and
    // B at 3. The time grows with the square of the hits.
    size_t kept = 0;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        bool seen = false;
        for (size_t j = 0; j < kept && !seen; ++j)
            seen = hits[j].shape == hits[i].shape;
        if (!seen)
            hits[kept++] = hits[i];
    }
    hits.resize(kept);
}

bool KitScene::RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, uint32_t groups, float maxDistance) const
{
    Vector3f unit;
    if (groups == 0 || !CheckRay("KitScene::RaycastAnyShape", origin, direction, maxDistance, unit))
        return false;
    m_NearestHits.clear();
    // The mode asks for any hit at all, so only whether the list is empty counts, not which shape
    // it holds.
    RaycastImpl(origin, unit, maxDistance, groups, kKitRaycastAny, m_NearestHits);
    return !m_NearestHits.empty();
}

bool KitScene::CheckOverlap(const char* operation, const Vector3f& start, const Vector3f& end, float radius) const
{
    // A radius of 0 is allowed. Comparisons with NaN are false, but infinity has to be caught by
    // IsFinite.
    if (IsFinite(start) && IsFinite(end) && IsFinite(radius) && radius >= 0.0f)
        return true;
    KitReportInvalid(Errors(), operation, "the volume is not finite, or its radius is negative");
    return false;
}

void KitScene::Overlap(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups, bool any, std::vector<KitShape*>& shapes) const
{
    shapes.clear();
    if (groups == 0)
        return;
    OverlapImpl(start, end, radius, groups, any, shapes);
    // Sorting also brings repeats of a shape side by side, which std::unique needs: two different
    // shapes cannot have the same serial and index. The result is each shape once, oldest actor
    // first.
    std::sort(shapes.begin(), shapes.end(), [](const KitShape* a, const KitShape* b) { return QueryOrder(a) < QueryOrder(b); });
    shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
}

bool KitScene::CheckOverlapSphere(const Vector3f& center, float radius, uint32_t groups) const
{
    // A sphere is passed on as a capsule whose two ends coincide.
    if (!CheckOverlap("KitScene::CheckOverlapSphere", center, center, radius))
        return false;
    std::vector<KitShape*> shapes;
    // The `any` argument is true because only the presence of a shape matters here;
    // OverlapSphereShapes passes false to get the whole list.
    Overlap(center, center, radius, groups, true, shapes);
    return !shapes.empty();
}

bool KitScene::CheckOverlapCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups) const
{
    if (!CheckOverlap("KitScene::CheckOverlapCapsule", start, end, radius))
        return false;
    std::vector<KitShape*> shapes;
    Overlap(start, end, radius, groups, true, shapes);
    return !shapes.empty();
}

void KitScene::OverlapSphereShapes(const Vector3f& center, float radius, uint32_t groups, std::vector<KitShape*>& shapes) const
{
    // Cleared here as well as in Overlap, because a refused volume does not get that far.
    shapes.clear();
    if (CheckOverlap("KitScene::OverlapSphereShapes", center, center, radius))
        Overlap(center, center, radius, groups, false, shapes);
}

bool KitScene::SweepCapsule(const Vector3f& center, float radius, float halfHeight, const Vector3f& motion, const KitShapeFilter& filter, KitSweepHit& hit) const
{
    // The radius must be positive, but a half height of 0 is allowed. Zero motion is not an error:
    // the test after this one answers that nothing was hit.
    if (!IsFinite(center) || !IsFinite(motion) || !IsFinite(radius) || !IsFinite(halfHeight) || !(radius > 0.0f) || halfHeight < 0.0f)
    {
        KitReportInvalid(Errors(), "KitScene::SweepCapsule", "the capsule or its motion is not finite, or its size is not positive");
        return false;
    }
    if (!(SqrMagnitude(motion) > 0.0f))
        return false;
    // The caller's hit is written only when the sweep finds something.
    KitSweepHit found;
    if (!SweepCapsuleImpl(center, radius, halfHeight, motion, filter, found))
        return false;
    hit = found;
    return true;
}

void KitScene::CapsuleContacts(const Vector3f& center, float radius, float halfHeight, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts) const
{
    // Emptied ahead of the checks, so a refused capsule leaves no old contacts in the caller's
    // list.
    contacts.clear();
    if (!IsFinite(center) || !IsFinite(radius) || !IsFinite(halfHeight) || !(radius > 0.0f) || halfHeight < 0.0f)
    {
        KitReportInvalid(Errors(), "KitScene::CapsuleContacts", "the capsule is not finite, or its size is not positive");
        return;
    }
    CapsuleContactsImpl(center, radius, halfHeight, filter, contacts);
}

void KitScene::ReportJointBreak(KitJoint& joint, float breakForce)
{
    // Looks for the address before the joint is touched, because the joint may have been released
    // since the break was noted, for instance by an earlier notification.
    if (std::find(m_Joints.begin(), m_Joints.end(), &joint) == m_Joints.end())
        return;
    // The joint is detached and marked before the user is told, so the callback already sees it as
    // broken.
    if (joint.GetState() != kKitJointBroken)
    {
        joint.OnDetached();
        joint.SetState(kKitJointBroken);
    }
    // A true answer from the callback asks for the joint to be released, so callers must not use
    // `joint` after this method.
    if (m_UserNotify != nullptr && m_UserNotify->OnJointBreak(breakForce, joint))
        ReleaseJoint(joint);
}

void KitScene::ReportActorRestored(KitActor& actor, KitRestoreReason reason)
{
    // The list is searched by address, so nothing is reported for an actor that has left the
    // scene. With nobody listening the search is skipped.
    if (m_UserNotify != nullptr && std::find(m_Actors.begin(), m_Actors.end(), &actor) != m_Actors.end())
        m_UserNotify->OnActorRestored(actor, reason);
}

void KitScene::ShapeAdded(KitShape& shape)
{
    // Wheels are also kept in a list of their own, so ForgetShape can go through them without
    // visiting each shape of the scene.
    if (shape.GetType() == kKitShapeWheel)
        m_Wheels.push_back(&shape);
}

void KitScene::ForgetShape(const KitShape& shape)
{
    // No wheel stands on a shape that is gone.
    m_Wheels.erase(std::remove(m_Wheels.begin(), m_Wheels.end(), &shape), m_Wheels.end());
    for (KitShape* wheel : m_Wheels)
    {
        if (wheel->m_Touched == &shape)
            wheel->m_Touched = nullptr;
    }
    // erase returns the next valid position, so the iterator is advanced only when nothing was
    // erased. Entries must go before the shape is freed: a later shape at the same address would
    // otherwise inherit its pair flags.
    for (std::map<std::pair<const KitShape*, const KitShape*>, uint32_t>::iterator it = m_ShapePairFlags.begin(); it != m_ShapePairFlags.end();)
    {
        if (it->first.first == &shape || it->first.second == &shape)
            it = m_ShapePairFlags.erase(it);
        else
            ++it;
    }
}

KitMaterial* KitScene::CreateMaterial(const KitMaterialDesc& desc)
{
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(Errors(), "KitScene::CreateMaterial", why);
        return nullptr;
    }
    // Takes the lowest free slot from 1 on. With slots holding the default, null and another
    // material, the new one gets index 1. Indices are therefore used again, and a shape that still
    // carries a released index would pick up the new material.
    size_t index = 1;
    while (index < m_Materials.size() && m_Materials[index] != nullptr)
        ++index;
    // Shapes store the index in 16 bits, so 65535 is the last one that fits.
    if (index > 0xFFFF)
    {
        Errors().ReportError(kKitErrorOutOfMemory, "KitScene::CreateMaterial: every material index is taken", __FILE__, __LINE__);
        return nullptr;
    }
    KitMaterial* material = new KitMaterial(*this, uint16_t(index), desc);
    if (index == m_Materials.size())
        m_Materials.push_back(material);
    else
        m_Materials[index] = material;
    return material;
}

void KitScene::ReleaseMaterial(KitMaterial& material)
{
    // The bounds test must come before the slot is read, and the slot must hold this very
    // material.
    if (&material.GetScene() != this || material.GetMaterialIndex() >= m_Materials.size()
        || m_Materials[material.GetMaterialIndex()] != &material)
    {
        ReportOperation(Errors(), "KitScene::ReleaseMaterial", "the material is not one of the scene's");
        return;
    }
    if (material.GetMaterialIndex() == 0)
    {
        ReportOperation(Errors(), "KitScene::ReleaseMaterial", "the default material stays with the scene");
        return;
    }
    // The slot is emptied, not removed, because removing it would shift the later materials away
    // from the indices that shapes refer to them by.
    m_Materials[material.GetMaterialIndex()] = nullptr;
    delete &material;
}

int KitScene::GetNbMaterials() const
{
    int count = 0;
    for (const KitMaterial* material : m_Materials)
        count += material != nullptr ? 1 : 0;
    return count;
}

KitActor* KitScene::CreateActor(const KitActorDesc& desc)
{
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(Errors(), "KitScene::CreateActor", why);
        return nullptr;
    }
    // All meshes are checked before anything is created, so a refusal leaves no half-built actor
    // behind.
    for (const KitShapeDesc& shape : desc.shapes)
    {
        const KitMesh* mesh = KitShapeMesh(shape);
        if (mesh != nullptr && &mesh->GetSDK() != m_SDK)
        {
            ReportOperation(Errors(), "KitScene::CreateActor", "a mesh is not one of the scene's SDK");
            return nullptr;
        }
    }
    KitActorDesc normalized = desc;
    normalized.globalPose = NormalizedPose(desc.globalPose);
    KitActor* actor = NewActor(normalized);
    // The actor is listed first and gets its shapes and its mass in the second step, which the
    // constructor leaves out.
    m_Actors.push_back(actor);
    actor->AddCreatedShapes(normalized);
    return actor;
}

void KitScene::ReleaseActor(KitActor& actor)
{
    std::vector<KitActor*>::iterator it = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    if (it == m_Actors.end())
    {
        ReportOperation(Errors(), "KitScene::ReleaseActor", "the actor is not one of the scene's");
        return;
    }
    // The order matters: joints let go while the actor is still whole, then the scene drops its
    // references to the shapes, then the hook and the removal run inside ChangeCollision. The
    // delete comes last and takes the shapes with it. Joints that held the actor stay in the
    // scene, broken.
    for (KitJoint* joint : m_Joints)
        joint->ActorReleased(actor);
    for (const KitShape* shape : actor.GetShapes())
        ForgetShape(*shape);
    KitActor::ChangeCollision({&actor}, [&] {
        WillReleaseActor(actor);
        m_Actors.erase(it);
    });
    delete &actor;
}

int KitScene::GetNbStaticShapes() const
{
    int count = 0;
    for (const KitActor* actor : m_Actors)
        count += actor->IsDynamic() ? 0 : actor->GetNbShapes();
    return count;
}

int KitScene::GetNbDynamicShapes() const
{
    int count = 0;
    for (const KitActor* actor : m_Actors)
        count += actor->IsDynamic() ? actor->GetNbShapes() : 0;
    return count;
}

KitJoint* KitScene::CreateJoint(const KitJointDesc& desc)
{
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(Errors(), "KitScene::CreateJoint", why);
        return nullptr;
    }
    // An empty actor slot passes this test; only actors of another scene are refused.
    for (KitActor* actor : desc.actors)
    {
        if (actor != nullptr && &actor->GetScene() != this)
        {
            ReportOperation(Errors(), "KitScene::CreateJoint", "the joint's actors must be in this scene");
            return nullptr;
        }
    }
    KitJoint* joint = NewJoint(desc);
    m_Joints.push_back(joint);
    return joint;
}

void KitScene::ReleaseJoint(KitJoint& joint)
{
    std::vector<KitJoint*>::iterator it = std::find(m_Joints.begin(), m_Joints.end(), &joint);
    if (it == m_Joints.end())
    {
        ReportOperation(Errors(), "KitScene::ReleaseJoint", "the joint is not one of the scene's");
        return;
    }
    // Detached only if a break or a released actor has not done so already, and before the joint
    // leaves the list and is freed.
    if (joint.GetState() != kKitJointBroken)
        joint.OnDetached();
    m_Joints.erase(it);
    delete &joint;
}

void KitScene::Simulate(float elapsedTime)
{
    // A step of 0 seconds is accepted and still counts as a step.
    if (!IsFinite(elapsedTime) || elapsedTime < 0.0f)
    {
        KitReportInvalid(Errors(), "KitScene::Simulate", "the elapsed time must be finite and not negative");
        return;
    }
    ++m_StepCount;
    // Marks reports as due until FetchResults is called. It is a flag and not a count, so two
    // calls in a row are followed by one successful fetch.
    m_StepPending = true;
    SimulateImpl(elapsedTime);
}

bool KitScene::FetchResults(bool)
{
    if (!m_StepPending)
        return false;
    // Cleared before the reports go out, so a report handler that calls FetchResults itself gets
    // false and does not start a second delivery.
    m_StepPending = false;
    DeliverReports();
    return true;
}

// SDK

KitSDK::KitSDK(KitErrorStream& errors) : m_Errors(&errors)
{
    // Numbers in the range that name no known parameter get 0, so the array holds no uninitialised
    // values.
    for (int i = 0; i < kKitParameterCount; ++i)
        m_Parameters[i] = IsKnownKitParameter(i) ? KitParameterDefault(KitParameter(i)) : 0.0f;
}

KitSDK::~KitSDK()
{
    // Scenes first: their shapes hold the meshes.
    while (!m_Scenes.empty())
        ReleaseScene(*m_Scenes.back());
    for (KitMesh* mesh : m_TriangleMeshes)
        delete mesh;
    for (KitMesh* mesh : m_ConvexMeshes)
        delete mesh;
}

KitMesh* KitSDK::CreateMesh(KitStream& stream, bool convex, const char* operation)
{
    // Reading comes before the test of the kind, so data of the wrong kind has already been read
    // from the stream when it is refused.
    KitCookedMesh data;
    std::string why;
    if (!KitReadCookedMesh(stream, data, &why))
    {
        KitReportInvalid(*m_Errors, operation, why);
        return nullptr;
    }
    if (data.convex != convex)
    {
        KitReportInvalid(*m_Errors, operation, convex ? "the data holds a triangle mesh" : "the data holds a convex mesh");
        return nullptr;
    }
    // The casts give both branches the common type the conditional needs. `data` goes in by
    // non-const reference and may be changed by the creation, so it must not be read afterwards.
    KitMesh* mesh = convex ? static_cast<KitMesh*>(NewConvexMesh(data)) : static_cast<KitMesh*>(NewTriangleMesh(data));
    if (mesh != nullptr)
        (convex ? m_ConvexMeshes : m_TriangleMeshes).push_back(mesh);
    return mesh;
}

KitTriangleMesh* KitSDK::CreateTriangleMesh(KitStream& stream)
{
    // The cast holds because CreateMesh with `convex` false gives either null or what
    // NewTriangleMesh made.
    return static_cast<KitTriangleMesh*>(CreateMesh(stream, false, "KitSDK::CreateTriangleMesh"));
}

KitConvexMesh* KitSDK::CreateConvexMesh(KitStream& stream)
{
    return static_cast<KitConvexMesh*>(CreateMesh(stream, true, "KitSDK::CreateConvexMesh"));
}

bool KitSDK::ReleaseMesh(KitMesh& mesh, std::vector<KitMesh*>& meshes, const char* operation)
{
    // The address is looked up before the mesh is read, so a mesh already released is reported and
    // not touched.
    std::vector<KitMesh*>::iterator it = std::find(meshes.begin(), meshes.end(), &mesh);
    if (it == meshes.end())
    {
        ReportOperation(*m_Errors, operation, "the mesh is not one of the SDK's");
        return false;
    }
    // The count covers the shapes of all scenes of this SDK, since each shape counts itself for as
    // long as it lives.
    if (mesh.GetReferenceCount() > 0)
    {
        ReportOperation(*m_Errors, operation, "a shape still uses the mesh");
        return false;
    }
    meshes.erase(it);
    delete &mesh;
    return true;
}

bool KitSDK::ReleaseTriangleMesh(KitTriangleMesh& mesh) { return ReleaseMesh(mesh, m_TriangleMeshes, "KitSDK::ReleaseTriangleMesh"); }

bool KitSDK::ReleaseConvexMesh(KitConvexMesh& mesh) { return ReleaseMesh(mesh, m_ConvexMeshes, "KitSDK::ReleaseConvexMesh"); }

bool KitSDK::SetParameter(KitParameter parameter, float value)
{
    if (!IsKnownKitParameter(parameter))
    {
        KitReportInvalid(*m_Errors, "KitSDK::SetParameter", "unknown parameter " + std::to_string(int(parameter)));
        return false;
    }
    if (!IsFinite(value))
    {
        KitReportInvalid(*m_Errors, "KitSDK::SetParameter", "the value of parameter " + std::to_string(int(parameter)) + " is not finite");
        return false;
    }
    // Stored before the hook runs, so the hook can read the new value with GetParameter.
    m_Parameters[parameter] = value;
    OnParameterChanged(parameter);
    return true;
}

float KitSDK::GetParameter(KitParameter parameter) const
{
    // An unknown parameter reads as 0 without a report, while SetParameter does report one.
    return IsKnownKitParameter(parameter) ? m_Parameters[parameter] : 0.0f;
}

KitScene* KitSDK::CreateScene(const KitSceneDesc& desc)
{
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(*m_Errors, "KitSDK::CreateScene", why);
        return nullptr;
    }
    KitScene* scene = NewScene(desc);
    // A creation that fails gives null, which is returned to the caller but kept out of the list.
    if (scene != nullptr)
        m_Scenes.push_back(scene);
    return scene;
}

void KitSDK::ReleaseScene(KitScene& scene)
{
    std::vector<KitScene*>::iterator it = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
    if (it == m_Scenes.end())
    {
        ReportOperation(*m_Errors, "KitSDK::ReleaseScene", "the scene is not one of the SDK's");
        return;
    }
    // The scene leaves the list before it is deleted, so it can no longer be found there while its
    // destructor releases its contents. The shrinking list is also what ends the loop in KitSDK's
    // destructor.
    m_Scenes.erase(it);
    delete &scene;
}
