/*
 * Ties a game object's component to one actor in the physics kit: the members hold the stored
 * settings, and once an actor exists it holds the live state that getters read. Create builds the
 * actor in the active or the inactive scene or moves it between the two, and Cleanup releases it
 * and passes its colliders on. Poses flow from the Transform into the actor when the object loads,
 * activates or changes, while scripts place or move the actor directly. Mass, centre and inertia
 * depend on one another, so hand-set ones go to the actor as one set, and a set it cannot take is
 * held back until later values make it fit. Setters check numbers before the kit sees them, and a
 * refused value is logged and leaves the body unchanged.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <limits>

IMPLEMENT_OBJECT_CLASS_FULL(Rigidbody, Rigidbody, false, &Rigidbody::InitializeClass, nullptr)

namespace
{
// The constructor and Reset share these, so a new component and a reset one start from the same
// values.
const float kDefaultMass = 1.0f;
const float kDefaultDrag = 0.0f;
const float kDefaultAngularDrag = 0.05f;

std::string RotationText(const Quaternionf& rotation)
{
    return "(" + KitNumberText(rotation.x) + ", " + KitNumberText(rotation.y) + ", " + KitNumberText(rotation.z) + ", "
        + KitNumberText(rotation.w) + ")";
}

// Why the kit would not take the pose: its position or its rotation; empty when it would.
std::string PoseFault(const KitPose& pose)
{
    // The position is tested first, so a pose with two faults is reported by its position alone.
    if (!IsFinite(pose.position) || !IsWithinReach(pose.position))
        return "a position of " + KitVectorText(pose.position) + ": places lie within 1e9 units of the origin";
    if (!IsValidRotation(pose.rotation))
        return "a rotation of " + RotationText(pose.rotation) + ": a rotation is finite and not of zero length";
    return std::string();
}

// The rotation through a rotation matrix, so that the kit gets a clean unit rotation.
Quaternionf CleanRotation(const Quaternionf& rotation)
{
    // The matrix formula expects a unit quaternion, hence the normalizing first: (0, 0, 0, 2)
    // becomes (0, 0, 0, 1), then the identity matrix, then a unit quaternion again. The sign of
    // the input is lost on the way, which does no harm because q and -q are the same turn.
    Matrix3x3f matrix;
    QuaternionToMatrix(NormalizeSafe(rotation), matrix);
    Quaternionf clean;
    MatrixToQuaternion(matrix, clean);
    return clean;
}
}

// No actor exists yet; Create makes it later from these values. m_HeldMass counts only while
// m_HoldsBackMass is true, so its starting contents are never read as the body's mass.
Rigidbody::Rigidbody(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_DepthNode(this)
    , m_Actor(nullptr)
    , m_Mass(kDefaultMass)
    , m_Drag(kDefaultDrag)
    , m_AngularDrag(kDefaultAngularDrag)
    , m_InActiveScene(false)
    , m_ImplicitMassProperties(true)
    , m_InertiaByHand(false)
    , m_HoldsBackMass(false)
    , m_HeldMass{kDefaultMass, Vector3f(1, 1, 1), Vector3f::zero, Quaternionf::identity()}
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_FreezeRotation(false)
    , m_CleaningUp(false)
    , m_Interpolate(kNoInterpolation)
    , m_TransformDriven(0)
    , m_InterpolationInfo(nullptr)
    , m_UseConeFriction(false)
{
}

Rigidbody::~Rigidbody()
{
    // The colliders are called back with this body during the cleanup, so it has to run while the
    // members are still alive.
    Cleanup();
    m_DepthNode.RemoveFromList();
}

// The quoted names are the keys of the stored data, so changing one would orphan values saved
// under it. Nothing is range-checked here; Create runs CheckStoredValues before it builds an actor
// from what was read.
template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass", kDontAnimate);
    transfer.Transfer(m_Drag, "m_Drag", kDontAnimate);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kDontAnimate);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kDontAnimate);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_FreezeRotation, "m_FreezeRotation");
}

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

void Rigidbody::InitializeClass()
{
    // TransformChanged receives the message's int as its mask of what changed.
    REGISTER_MESSAGE(Rigidbody, kTransformChanged, TransformChanged, int);
}

// Guards the way into a new actor for values that came from storage rather than through a setter.
// The first fault found is the one reported. Finiteness is tested beside the sign because NaN < 0
// is false and would pass the sign test alone.
bool Rigidbody::CheckStoredValues() const
{
    std::string why;
    if (!IsSimulatableMass(m_Mass))
        why = "a mass of " + KitNumberText(m_Mass) + ": the mass must lie between 1e-20 and 1e7";
    else if (!IsFinite(m_Drag) || m_Drag < 0.0f)
        why = "a drag of " + KitNumberText(m_Drag) + ": the drag must be a finite number, not negative";
    else if (!IsFinite(m_AngularDrag) || m_AngularDrag < 0.0f)
        why = "an angular drag of " + KitNumberText(m_AngularDrag) + ": the drag must be a finite number, not negative";
    if (why.empty())
        return true;
    ErrorStringObject("The rigid body of '" + EscapeForLog(GetName()) + "' has " + why + "; it is left out of the simulation",
        const_cast<Rigidbody*>(this));
    return false;
}

// Hands valid back unchanged, so a caller can test and report in one expression. The caller builds
// the text even when the value is good, which costs string work on each call.
bool Rigidbody::Accepts(bool valid, const std::string& what) const
{
    if (!valid)
        ErrorStringObject(std::string("The rigid body of '") + EscapeForLog(GetName()) + "' cannot take " + what + "; it stays as it was",
            const_cast<Rigidbody*>(this));
    return valid;
}

// Scripts move, turn and push bodies every frame: the checks below make their line only for a
// value they refuse.

bool Rigidbody::AcceptsPlace(const Vector3f& position) const
{
    if (IsFinite(position) && IsWithinReach(position))
        return true;
    return Accepts(false, "a position of " + KitVectorText(position) + ": places lie within 1e9 units of the origin");
}

bool Rigidbody::AcceptsRotation(const Quaternionf& rotation) const
{
    if (IsValidRotation(rotation))
        return true;
    return Accepts(false, "a rotation of " + RotationText(rotation) + ": a rotation is finite and not of zero length");
}

// The mode arrives as a plain int and is cast to KitForceMode by the callers, so it must be inside
// the enum's range first: a mode of 6 stops here.
bool Rigidbody::AcceptsPush(const char* what, const Vector3f& push, int mode) const
{
    if (!IsFinite(push))
        return Accepts(false, std::string(what) + " of " + KitVectorText(push) + " that is not finite");
    if (mode < kKitForce || mode > kKitAcceleration)
        return Accepts(false, "a force mode of " + std::to_string(mode) + ": the modes run from 0 to 5");
    return true;
}

// The limit applies to the length, not to each component: (8e7, 8e7, 0) has a length of about
// 1.13e8 and is refused although both parts are below 1e8.
bool Rigidbody::AcceptsSpeed(const Vector3f& velocity, const char* what, const char* limit) const
{
    if (IsFinite(velocity) && Magnitude(velocity) <= kKitMaxSpeed)
        return true;
    return Accepts(false, std::string(what) + " of " + KitVectorText(velocity) + ": " + limit);
}

// Needs an actor, because a bad pose is answered with the actor's own. After false the Transform
// has been set back, so the caller must drop the pose it read and stop.
bool Rigidbody::FollowsTransform(Transform& transform, const KitPose& pose)
{
    const std::string fault = PoseFault(pose);
    if (fault.empty())
        return true;
    // The body stays where it is, and so does what a script reads of its Transform.
    const KitPose where = m_Actor->GetGlobalPose();
    ErrorStringObject("The rigid body of '" + EscapeForLog(GetName()) + "' cannot follow its transform to " + fault
            + "; the transform goes back to the body",
        this);
    transform.SetPositionAndRotationSafe(where.position, where.rotation);
    return false;
}

// Lifecycle

void Rigidbody::Create(bool active)
{
    // An actor already in the wanted scene is left alone. Otherwise there are two paths: without
    // an actor one is built from the stored settings, and an actor in the other scene is copied
    // into a descriptor, released and built anew. A pointer to the old actor is stale after such a
    // move.
    if (m_Actor != nullptr && m_InActiveScene == active)
        return;
    // Checked before anything is torn down, so when the target scene does not exist a present
    // actor stays where it is.
    KitScene* scene = active ? GetDynamicsScene() : GetInactiveDynamicsScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();

    KitActorDesc desc;
    if (Transform* transform = QueryComponent<Transform>())
        transform->GetPositionAndRotation(desc.globalPose.position, desc.globalPose.rotation);
    // Judged once and answered in two ways: a new body is refused, while a body that moves between
    // scenes falls back to its actor's pose.
    const std::string fault = PoseFault(desc.globalPose);
    KitBodyDesc body;
    uint32_t actorFlags = m_UseConeFriction ? kKitActorForceConeFriction : 0;
    if (m_Actor == nullptr)
    {
        // These settings are checked only for a new actor; a moving one brings its live state
        // instead.
        if (!CheckStoredValues())
            return;
        if (!fault.empty())
        {
            ErrorStringObject("The rigid body of '" + EscapeForLog(GetName()) + "' has a transform with " + fault
                    + "; it is left out of the simulation",
                this);
            return;
        }
        // The actor is described without shapes, so there is nothing to work an inertia out from,
        // and it starts at 1 about each axis.
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        body.flags = (m_UseGravity ? 0 : kKitBodyDisableGravity) | (m_IsKinematic ? kKitBodyKinematic : 0) | (m_FreezeRotation ? kKitBodyFrozenRot : 0);
        // Without a manager the descriptor keeps its own default count.
        body.solverIterationCount = manager != nullptr ? manager->GetSolverIterationCount() : body.solverIterationCount;
    }
    else
    {
        // The whole body moves, its own solver count and sleep settings with it; so do the
        // actor's switches, which a move would otherwise lose.
        m_Actor->SaveBodyToDesc(body);
        actorFlags = (m_Actor->ReadActorFlag(kKitActorDisableCollision) ? kKitActorDisableCollision : 0)
            | (m_Actor->ReadActorFlag(kKitActorForceConeFriction) ? kKitActorForceConeFriction : 0);
        // A Transform the kit cannot follow leaves the body where it was.
        if (!fault.empty())
            desc.globalPose = m_Actor->GetGlobalPose();
        // The body state, the switches and the fallback pose must all be read before this, since
        // it releases the actor. It also drops the interpolation info, which the end of this
        // method makes again, and the place in the depth list, which the callers restore with
        // UpdateSortedBody when the body is active.
        Cleanup();
    }

    // The descriptor points at a local, so the actor has to be created before this method returns.
    desc.body = &body;
    desc.userData = this;
    desc.flags = actorFlags;
    m_Actor = scene->CreateActor(desc);
    m_InActiveScene = active;
    // The collision group belongs to the actor, so each new actor in the active scene must be
    // given it again.
    if (m_Actor != nullptr && active && GetGameObjectPtr() != nullptr)
        SupportedMessagesDidChange(int(GetGameObject().GetSupportedMessages()));
    UpdateInterpolationNode();
}

void Rigidbody::Cleanup()
{
    // With no actor only the unlinking at the end is left to do, so a second call is harmless.
    if (m_Actor != nullptr)
    {
        // Raised for the whole time the colliders are being called back, and lowered only when the
        // actor pointer is gone.
        m_CleaningUp = true;
        // The kit may be gone already at shut-down, and its actors with it.
        if (GetDynamicsSDK() != nullptr)
        {
            // Gathered up front because the second round of calls comes after the release, when
            // the actor's shapes can no longer be walked. A collider is listed once for each shape
            // that names it.
            std::vector<Collider*> colliders;
            colliders.reserve(size_t(m_Actor->GetNbShapes()));
            for (KitShape* shape : m_Actor->GetShapes())
            {
                if (Collider* collider = static_cast<Collider*>(shape->GetUserData()))
                    colliders.push_back(collider);
            }
            for (Collider* collider : colliders)
                collider->WillDestroyRigidbodyActor(this);
            m_Actor->GetScene().ReleaseActor(*m_Actor);
            // Cleared before the second round, so a collider looking for a body does not find the
            // released actor through this one.
            m_Actor = nullptr;
            // The colliders move to the next body up their hierarchy, or stand static.
            for (Collider* collider : colliders)
                collider->DidDestroyRigidbodyActor(this);
        }
        // Also reached when the kit is gone; then the pointer is simply forgotten, without a
        // release.
        m_Actor = nullptr;
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
        m_CleaningUp = false;
    }
    m_DepthNode.RemoveFromList();
}

// Create comes first because the later steps work on its actor. Re-sorting comes last because a
// move between scenes takes the body out of the depth list.
void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = IsActive();
    Create(active);
    // An actor that existed before this call may still hold older settings than the members, so
    // they are pushed into it. After a load from disk this is skipped, as a new actor was just
    // built from the same members.
    if ((mode & kDidLoadFromDisk) == 0 && m_Actor != nullptr)
    {
        SetMass(m_Mass);
        m_Actor->SetLinearDamping(m_Drag);
        m_Actor->SetAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetIsKinematic(m_IsKinematic);
        SetFreezeRotation(m_FreezeRotation);
    }
    UpdateInterpolationNode();
    // A parked body takes no pose here; it gets one when it is activated.
    if (active)
        FetchPoseFromTransform();
    // Only a kinematic actor can be driven by its Transform. The fetch above may just have set the
    // mark for such a body, so it is cleared only for the others.
    if (m_Actor == nullptr || !m_Actor->IsKinematic())
        m_TransformDriven = 0;
    UpdateSortedBody();
}

void Rigidbody::Reset()
{
    Super::Reset();
    // The members are set whether or not there is an actor, so one made later starts from the
    // defaults too; a live one gets the same values below.
    m_Mass = kDefaultMass;
    m_Drag = kDefaultDrag;
    m_AngularDrag = kDefaultAngularDrag;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_FreezeRotation = false;
    m_Interpolate = kNoInterpolation;
    if (m_Actor != nullptr)
    {
        SetMass(kDefaultMass);
        m_Actor->SetLinearDamping(kDefaultDrag);
        m_Actor->SetAngularDamping(kDefaultAngularDrag);
        SetFreezeRotation(false);
        SetIsKinematic(false);
        SetUseGravity(true);
    }
    UpdateInterpolationNode();
}

void Rigidbody::Activate()
{
    // The actor must be in the active scene before the broadcast, or the rebuilt shapes would find
    // no active actor of this body to join.
    Create(true);
    // Every collider below rebuilds its shape, so that those without a nearer body join this one.
    if (Transform* transform = QueryComponent<Transform>())
    {
        MessageData none;
        transform->BroadcastMessageAny(kForceRecreateCollider, none);
    }
    // Create already placed the actor, but a kinematic one also needs a move target at that place
    // and the mark that its Transform drives it.
    FetchPoseFromTransform();
    UpdateSortedBody();
}

void Rigidbody::Deactivate(Halvo::DeactivateOperation)
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    // On the way to destruction the actor is released at once, as parking it would only build
    // another one to throw away.
    if (gameObject == nullptr || gameObject->IsDestroying())
        Cleanup();
    else
        // Parked with its whole state, so that it moves on where it stopped when activated again.
        Create(false);
    // Needed besides Cleanup: when the actor is already parked, Create returns early and unlinks
    // nothing.
    m_DepthNode.RemoveFromList();
}

void Rigidbody::UpdateInterpolationNode()
{
    // Keeps one rule and may be called at any time: the info exists only while interpolation is
    // chosen, the body is in the active scene and there is a manager.
    PhysicsManager* manager = GetPhysicsManager();
    if (m_Interpolate == kNoInterpolation || !IsInActiveScene() || manager == nullptr)
    {
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
        return;
    }
    // An existing info is kept, so switching from one interpolation mode to another does not start
    // it afresh.
    if (m_InterpolationInfo != nullptr)
        return;
    m_InterpolationInfo = new PhysicsManager::InterpolationInfo();
    m_InterpolationInfo->body = this;
    manager->GetInterpolatedBodies().push_back(m_InterpolationInfo->node);
}

void Rigidbody::UpdateSortedBody()
{
    // Unlinking first keeps the body from being filed under an old depth. A body that is parked or
    // has no Transform then stays out of the list.
    m_DepthNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManager();
    Transform* transform = QueryComponent<Transform>();
    if (IsInActiveScene() && manager != nullptr && transform != nullptr)
        manager->AddBody(GetTransformDepth(*transform), m_DepthNode);
}

void Rigidbody::SupportedMessagesDidChange(int supported)
{
    if (m_Actor == nullptr)
        return;
    // The order decides when several bits are set: an object that supports both stay and enter or
    // exit messages gets group 2, not 1.
    if (supported & Halvo::kHasCollisionStay)
        m_Actor->SetGroup(2);
    else if (supported & Halvo::kHasCollisionEnterExit)
        m_Actor->SetGroup(1);
    else
        m_Actor->SetGroup(0);
}

void Rigidbody::FetchPoseFromTransform()
{
    // Used when no change message tells what moved, so position and rotation are both written.
    // Unlike TransformChanged it leaves the interpolation of a dynamic body on.
    Transform* transform = QueryComponent<Transform>();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    KitPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    if (!FollowsTransform(*transform, pose))
        return;
    m_Actor->SetGlobalPose(pose);
    if (m_Actor->IsKinematic())
    {
        // Moved to where it already is: a kinematic body put there carries no velocity.
        m_Actor->MoveGlobalPose(pose);
        m_TransformDriven = 1;
    }
}

void Rigidbody::TransformChanged(int mask)
{
    Transform* transform = QueryComponent<Transform>();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const bool kinematic = m_Actor->IsKinematic();
    const bool fromFixedAnimation = (mask & Transform::kAnimatePhysics) != 0;
    const bool position = (mask & Transform::kPositionChanged) != 0;
    const bool rotation = (mask & Transform::kRotationChanged) != 0;
    const bool scale = (mask & Transform::kScaleChanged) != 0;
    // The whole pose is read and checked even if only one part changed, so a bad rotation also
    // stops a change of position.
    KitPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    if (!FollowsTransform(*transform, pose))
        return;
    // A dynamic body is teleported and shows there at once; a kinematic one is also moved there,
    // so that it carries no velocity, and from then on its Transform drives it. An animation
    // stepped with the physics only moves it, so that it pushes what it meets.
    auto follow = [&](const auto& set, const auto& move) {
        if (!kinematic)
        {
            set();
            if (m_InterpolationInfo != nullptr)
                m_InterpolationInfo->disabled = 1;
            return;
        }
        // Take a kinematic body at x = 0 whose Transform goes to x = 2. Normally it is set to 2
        // and then moved to 2, so no distance is left to travel. Under a physics-stepped animation
        // the set is skipped, and the move from 0 to 2 gives it speed.
        if (!fromFixedAnimation)
            set();
        move();
        m_TransformDriven = 1;
    };
    // Writing only the part that changed leaves the other as the simulation has it. A change of
    // scale writes both.
    if ((position && rotation) || scale)
        follow([&] { m_Actor->SetGlobalPose(pose); }, [&] { m_Actor->MoveGlobalPose(pose); });
    else if (position)
        follow([&] { m_Actor->SetGlobalPosition(pose.position); }, [&] { m_Actor->MoveGlobalPosition(pose.position); });
    else if (rotation)
        follow([&] { m_Actor->SetGlobalOrientationQuat(pose.rotation); }, [&] { m_Actor->MoveGlobalOrientationQuat(pose.rotation); });
}

// Settings

float Rigidbody::GetMass() const
{
    // A held-back mass is returned although the actor still works with its last valid one, so a
    // script reads back what it set.
    if (m_Actor == nullptr)
        return m_Mass;
    return m_HoldsBackMass ? m_HeldMass.mass : m_Actor->GetMass();
}

void Rigidbody::SetMass(float mass)
{
    if (!Accepts(IsSimulatableMass(mass), "a mass of " + KitNumberText(mass) + ": masses lie between 1e-20 and 1e7"))
        return;
    SetDirty();
    // Taken only while neither centre nor inertia was set by hand. Triggers carry no mass, so a
    // body with nothing but triggers goes the other way.
    if (m_Actor != nullptr && m_ImplicitMassProperties && HasSolidShape())
    {
        // The shapes share the mass out: centre and inertia follow them.
        if (AcceptsMassFromShapes(0.0f, mass, "a mass of " + KitNumberText(mass)))
        {
            // A density of 0 with a mass shares out that total; SetDensity passes the pair the
            // other way round.
            m_Actor->UpdateMassFromShapes(0.0f, mass);
            m_HoldsBackMass = false;
        }
        return;
    }
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    // What is not set by hand follows the mass as the colliders would give it: a centre of mass
    // set before the mass leaves an inertia as heavy as the mass, not as the one before.
    MassProperties wanted = WantedMassProperties();
    // Must come before the new mass is stored in wanted, because the scaling in InertiaAtMass
    // divides by the old mass found there.
    wanted.inertia = InertiaAtMass(wanted, mass);
    wanted.mass = mass;
    GiveMassProperties(wanted);
}

void Rigidbody::SetDensity(float density)
{
    const std::string what = "a density of " + KitNumberText(density);
    // The order matters: the range is reported even without an actor, the trial then keeps
    // unusable results from the actor, and the flags change only once the real update succeeds.
    // After that the inertia comes from the shapes, so it no longer counts as set by hand and any
    // held set is obsolete.
    if (Accepts(IsFinite(density) && density > 0.0f, what + ": densities are finite and above 0") && m_Actor != nullptr
        && AcceptsMassFromShapes(density, 0.0f, what) && m_Actor->UpdateMassFromShapes(density, 0.0f))
    {
        m_InertiaByHand = false;
        m_HoldsBackMass = false;
    }
}

void Rigidbody::ShareMassAmongShapes()
{
    // The total comes from GetMass, so a mass that was held back is applied here together with the
    // shapes' own centre and inertia.
    if (m_Actor == nullptr || !m_Actor->UpdateMassFromShapes(0.0f, GetMass()))
        return;
    m_InertiaByHand = false;
    m_HoldsBackMass = false;
}

Rigidbody::MassProperties Rigidbody::WantedMassProperties() const
{
    // The starting point for changing one value. Building on the held set lets setters add up: a
    // centre refused for too small an inertia is kept, and a larger inertia set next brings both
    // into force.
    if (m_HoldsBackMass)
        return m_HeldMass;
    const KitPose& pose = m_Actor->GetCMassLocalPose();
    return {m_Actor->GetMass(), m_Actor->GetMassSpaceInertiaTensor(), pose.position, pose.rotation};
}

Vector3f Rigidbody::InertiaAtMass(const MassProperties& wanted, float mass) const
{
    // An inertia set by hand stays as it is at any mass.
    if (m_InertiaByHand)
        return wanted.inertia;
    float shapesMass;
    KitPose pose;
    Vector3f inertia;
    if (m_Actor->MassFromShapes(0.0f, mass, shapesMass, pose, inertia))
        return inertia;
    // Without an answer from the shapes the inertia grows in step with the mass: going from mass 2
    // to 6 turns an inertia of (4, 4, 4) into (12, 12, 12).
    return wanted.inertia * (mass / wanted.mass);
}

void Rigidbody::GiveMassProperties(const MassProperties& wanted)
{
    const KitPose pose(wanted.center, wanted.rotation);
    // The floor depends on the mass and the centre as well, so a set that fitted can stop fitting
    // when either of them changes.
    const Vector3f least = m_Actor->LeastInertia(wanted.mass, pose);
    const bool inRange = IsSimulatableInertia(wanted.inertia);
    if (inRange && TurnsNoMoreEasilyThan(wanted.inertia, least))
    {
        // All or nothing: the actor receives the complete set or keeps its previous one, never a
        // mixture.
        m_Actor->SetMassProperties(wanted.mass, wanted.inertia, pose);
        m_HoldsBackMass = false;
        return;
    }
    // Logged only on entering the held state. While it lasts, further sets that do not fit replace
    // the held one without another line.
    if (!m_HoldsBackMass)
    {
        const std::string what = "at a mass of " + KitNumberText(wanted.mass) + " and an inertia of " + KitVectorText(wanted.inertia);
        ErrorStringObject("The rigid body of '" + EscapeForLog(GetName())
                + "' goes on with its last valid mass properties until the values set agree: " + what
                + (inRange ? " it would turn too easily for its colliders' reach from its centre of mass, which asks for an inertia of at least "
                          + KitVectorText(least)
                           : ", where inertias lie between 1e-20 and 1e20 about each axis"),
            this);
    }
    m_HoldsBackMass = true;
    m_HeldMass = wanted;
}

bool Rigidbody::HasSolidShape() const
{
    // The caller must have checked that there is an actor.
    for (KitShape* shape : m_Actor->GetShapes())
    {
        if (!shape->IsTrigger())
            return true;
    }
    return false;
}

// A trial run of the same calculation, so that an out-of-range result is refused before the actor
// is touched. If the shapes give no result at all, it returns false without logging.
bool Rigidbody::AcceptsMassFromShapes(float density, float totalMass, const std::string& what) const
{
    float mass;
    KitPose pose;
    Vector3f inertia;
    if (!m_Actor->MassFromShapes(density, totalMass, mass, pose, inertia))
        return false;
    return Accepts(IsSimulatableMass(mass) && IsSimulatableInertia(inertia) && IsValidPose(pose),
        what + ": its shapes would give it a mass of " + KitNumberText(mass) + " and an inertia of " + KitVectorText(inertia)
            + ", where masses lie between 1e-20 and 1e7 and inertias between 1e-20 and 1e20");
}

// While an actor exists its own value is the answer; the stored one counts only without it. The
// angular drag, gravity, kinematic and freeze getters follow the same rule.
float Rigidbody::GetDrag() const { return m_Actor != nullptr ? m_Actor->GetLinearDamping() : m_Drag; }

void Rigidbody::SetDrag(float drag)
{
    if (!Accepts(IsFinite(drag) && drag >= 0.0f, "a drag that is negative or not finite"))
        return;
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetLinearDamping(drag);
    SetDirty();
}

float Rigidbody::GetAngularDrag() const { return m_Actor != nullptr ? m_Actor->GetAngularDamping() : m_AngularDrag; }

void Rigidbody::SetAngularDrag(float drag)
{
    if (!Accepts(IsFinite(drag) && drag >= 0.0f, "an angular drag that is negative or not finite"))
        return;
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetAngularDamping(drag);
    SetDirty();
}

// The kit's flag has the opposite sense: raised means no gravity, hence the negation here and the
// clearing in the setter.
bool Rigidbody::GetUseGravity() const { return m_Actor != nullptr ? !m_Actor->ReadBodyFlag(kKitBodyDisableGravity) : m_UseGravity; }

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    SetDirty();
    if (m_Actor == nullptr)
        return;
    if (use)
    {
        m_Actor->ClearBodyFlag(kKitBodyDisableGravity);
        // A body at rest would otherwise stay asleep in the air.
        if (!m_Actor->IsKinematic())
            m_Actor->WakeUp(kKitDefaultWakeCounter);
    }
    else
        m_Actor->RaiseBodyFlag(kKitBodyDisableGravity);
}

bool Rigidbody::GetIsKinematic() const { return m_Actor != nullptr ? m_Actor->ReadBodyFlag(kKitBodyKinematic) : m_IsKinematic; }

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    SetDirty();
    bool becameKinematic = false;
    if (m_Actor != nullptr)
    {
        // Has to be read before the flag is raised, or the change could no longer be told from
        // setting the same value again.
        becameKinematic = kinematic && !m_Actor->IsKinematic();
        if (kinematic)
            m_Actor->RaiseBodyFlag(kKitBodyKinematic);
        else
            m_Actor->ClearBodyFlag(kKitBodyKinematic);
    }
    UpdateInterpolationNode();
    // Either switch ends driving by the Transform; the next change of the Transform marks it
    // again.
    m_TransformDriven = 0;
    // Comes after the flag is up, so the mesh colliders are told about a body that already reads
    // as kinematic.
    if (becameKinematic)
    {
        if (Transform* transform = QueryComponent<Transform>())
            GiveMeshCollidersTheirShapes(*transform);
    }
}

void Rigidbody::GiveMeshCollidersTheirShapes(Transform& transform)
{
    Halvo::GameObject& gameObject = transform.GetGameObject();
    // A nearer body below holds the colliders under it.
    const Rigidbody* own = gameObject.QueryComponent<Rigidbody>();
    // Ends the walk for this object and everything below it. This body itself does not stop it,
    // nor does an inactive body, whose colliders are still visited.
    if (own != nullptr && own != this && own->IsActive())
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Halvo::Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(ClassID(MeshCollider)))
            static_cast<MeshCollider*>(component)->BodyBecameKinematic();
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            GiveMeshCollidersTheirShapes(*child);
    }
}

bool Rigidbody::GetFreezeRotation() const
{
    // Compares against the complete mask, so a body with only part of its bits raised reads as not
    // frozen.
    return m_Actor != nullptr ? (m_Actor->GetBodyFlags() & kKitBodyFrozenRot) == kKitBodyFrozenRot : m_FreezeRotation;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    m_FreezeRotation = freeze;
    SetDirty();
    if (m_Actor == nullptr)
        return;
    if (freeze)
        m_Actor->RaiseBodyFlag(kKitBodyFrozenRot);
    else
        m_Actor->ClearBodyFlag(kKitBodyFrozenRot);
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation interpolation)
{
    m_Interpolate = UInt8(interpolation);
    SetDirty();
    UpdateInterpolationNode();
}

Vector3f Rigidbody::GetCenterOfMass() const { return m_Actor != nullptr ? WantedMassProperties().center : Vector3f::zero; }

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    const std::string what = "a centre of mass of " + KitVectorText(center);
    if (!Accepts(IsFinite(center) && IsWithinReach(center), what + ": places lie within 1e9 units of the origin"))
        return;
    // From here on SetMass no longer lets the shapes place the centre, which would overwrite this
    // one.
    m_ImplicitMassProperties = false;
    if (m_Actor == nullptr)
        return;
    MassProperties wanted = WantedMassProperties();
    wanted.center = center;
    GiveMassProperties(wanted);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    // This is the centre the simulation is using, which can differ from GetCenterOfMass while a
    // set is held back.
    if (m_Actor != nullptr)
        return m_Actor->GetCMassGlobalPosition();
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

Vector3f Rigidbody::GetInertiaTensor() const { return m_Actor != nullptr ? WantedMassProperties().inertia : Vector3f::zero; }

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    const std::string what = "an inertia of " + KitVectorText(inertia);
    if (!Accepts(IsFinite(inertia) && inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f && IsSimulatableInertia(inertia),
            what + ": inertias lie between 1e-20 and 1e20 about each axis where they are not 0"))
        return;
    m_ImplicitMassProperties = false;
    // Makes later changes of mass keep this inertia instead of deriving one.
    m_InertiaByHand = true;
    if (m_Actor == nullptr)
        return;
    MassProperties wanted = WantedMassProperties();
    wanted.inertia = inertia;
    GiveMassProperties(wanted);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? WantedMassProperties().rotation : Quaternionf::identity();
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    // The bound is on the squared length, so the length must exceed 1e-6: (0, 0, 0, 1e-7) squares
    // to 1e-14 and is refused, while (0, 0, 0, 2) passes and is normalized below.
    if (!Accepts(IsFinite(rotation) && SqrMagnitude(rotation) > 1e-12f, "an inertia rotation that is not a finite rotation"))
        return;
    m_ImplicitMassProperties = false;
    if (m_Actor == nullptr)
        return;
    MassProperties wanted = WantedMassProperties();
    wanted.rotation = CleanRotation(rotation);
    GiveMassProperties(wanted);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    if (m_Actor != nullptr)
        return m_Actor->GetMaxAngularVelocity();
    // Without an actor the kit-wide parameter answers, or 0 when there is no kit.
    KitSDK* sdk = GetDynamicsSDK();
    return sdk != nullptr ? sdk->GetParameter(kKitMaxAngularVelocity) : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    // The value is checked even without an actor, but is then kept nowhere; the solver count and
    // sleep setters work alike.
    if (Accepts(IsFinite(velocity), "a maximum angular velocity of " + KitNumberText(velocity) + " that is not finite") && m_Actor != nullptr)
        m_Actor->SetMaxAngularVelocity(velocity);
}

int Rigidbody::GetSolverIterationCount() const
{
    if (m_Actor != nullptr)
        return m_Actor->GetSolverIterationCount();
    // Follows the same fallbacks as Create, so it tells what a new actor would be given.
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetSolverIterationCount() : KitBodyDesc().solverIterationCount;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    if (Accepts(count >= 1 && count <= 255, "a solver iteration count of " + std::to_string(count) + ": counts run from 1 to 255") && m_Actor != nullptr)
        m_Actor->SetSolverIterationCount(count);
}

float Rigidbody::GetSleepVelocity() const
{
    if (m_Actor != nullptr)
        return m_Actor->GetSleepLinearVelocity();
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetSleepVelocity() : 0.0f;
}

void Rigidbody::SetSleepVelocity(float velocity)
{
    if (Accepts(IsFinite(velocity), "a sleep velocity of " + KitNumberText(velocity) + " that is not finite") && m_Actor != nullptr)
        m_Actor->SetSleepLinearVelocity(velocity);
}

float Rigidbody::GetSleepAngularVelocity() const
{
    if (m_Actor != nullptr)
        return m_Actor->GetSleepAngularVelocity();
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetSleepAngularVelocity() : 0.0f;
}

void Rigidbody::SetSleepAngularVelocity(float velocity)
{
    if (Accepts(IsFinite(velocity), "a sleep angular velocity of " + KitNumberText(velocity) + " that is not finite") && m_Actor != nullptr)
        m_Actor->SetSleepAngularVelocity(velocity);
}

bool Rigidbody::GetDetectCollisions() const
{
    // A body without an actor reports true. The switch lives only on the actor, and Create carries
    // it along when the body moves between scenes.
    return m_Actor == nullptr || !m_Actor->ReadActorFlag(kKitActorDisableCollision);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->ClearActorFlag(kKitActorDisableCollision);
    else
        m_Actor->RaiseActorFlag(kKitActorDisableCollision);
}

void Rigidbody::SetUseConeFriction(bool use)
{
    // Remembered here as well, so that Create can give it to an actor made later.
    m_UseConeFriction = use;
    if (m_Actor == nullptr)
        return;
    if (use)
        m_Actor->RaiseActorFlag(kKitActorForceConeFriction);
    else
        m_Actor->ClearActorFlag(kKitActorForceConeFriction);
}

// Motion

Vector3f Rigidbody::GetVelocity() const { return m_Actor != nullptr ? m_Actor->GetLinearVelocity() : Vector3f::zero; }

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    // The speed is checked before the actor, so a bad value is reported even when there is no body
    // to take it. The force methods test the actor first and stay silent then.
    if (AcceptsSpeed(velocity, "a velocity", "no body moves faster than 1e8 units a second") && m_Actor != nullptr)
        m_Actor->SetLinearVelocity(velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const { return m_Actor != nullptr ? m_Actor->GetAngularVelocity() : Vector3f::zero; }

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (AcceptsSpeed(velocity, "an angular velocity", "no body turns faster than 1e8 radians a second") && m_Actor != nullptr)
        m_Actor->SetAngularVelocity(velocity);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor != nullptr ? m_Actor->GetPointVelocity(worldPoint) : Vector3f::zero;
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor != nullptr ? m_Actor->GetLocalPointVelocity(localPoint) : Vector3f::zero;
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (m_Actor != nullptr && AcceptsPush("a force", force, mode))
        m_Actor->AddForce(force, KitForceMode(mode), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor != nullptr && AcceptsPush("a force", force, mode))
        m_Actor->AddLocalForce(force, KitForceMode(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && AcceptsPush("a torque", torque, mode))
        m_Actor->AddTorque(torque, KitForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && AcceptsPush("a torque", torque, mode))
        m_Actor->AddLocalTorque(torque, KitForceMode(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor == nullptr || !AcceptsPush("a force", force, mode))
        return;
    // The turn about the centre of mass, as the kit takes it, overflows for far points.
    const Vector3f torque = Cross(position - m_Actor->GetCMassGlobalPosition(), force);
    // Finite inputs can still overflow: a force of 1e30 acting 1e10 units away at a right angle
    // gives 1e40, beyond the float range of about 3.4e38.
    if (!IsFinite(position) || !IsFinite(torque))
    {
        Accepts(false, "a force of " + KitVectorText(force) + " at " + KitVectorText(position) + ": the torque it gives is not finite");
        return;
    }
    m_Actor->AddForceAtPos(force, position, KitForceMode(mode), true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (m_Actor == nullptr || m_Actor->IsKinematic())
        return;
    // The lowered point shapes only the direction and the place of the push. With the explosion at
    // the origin, a modifier of 2 and bounds whose nearest point is (3, 2, 0), the push runs from
    // (0, -2, 0) along (0.6, 0.8, 0), more upwards than from the origin.
    const Vector3f lowered(position.x, position.y - upwardsModifier, position.z);
    Vector3f closest;
    float sqrDistance;
    ClosestPointOnBounds(position, closest, sqrDistance);
    Vector3f point = closest;
    if (upwardsModifier != 0.0f)
    {
        float loweredSqrDistance;
        ClosestPointOnBounds(lowered, point, loweredSqrDistance);
    }
    float falloff = 1.0f;
    // The distance is taken from the true position, not the lowered one. With a radius of 10 and a
    // distance of 4 the falloff is 0.6, so a force of 100 pushes with 60; from 10 units on it is
    // 0. A radius of about 0 or less turns the falloff off, and the full force acts at any
    // distance.
    if (radius > Vector3f::epsilon)
    {
        const float ratio = std::sqrt(sqrDistance) / radius;
        falloff = 1.0f - (ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio));
    }
    Vector3f direction = point - lowered;
    const float length = Magnitude(direction);
    // From inside the body's bounds there is no away: the push goes straight up.
    direction = length > Vector3f::epsilon ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    // The mode and the resulting vector are checked there, so they need no check of their own
    // here.
    AddForceAtPosition(direction * (falloff * force), point, mode);
}

Vector3f Rigidbody::GetPosition() const
{
    if (m_Actor != nullptr)
        return m_Actor->GetGlobalPosition();
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor != nullptr)
        return m_Actor->GetGlobalOrientationQuat();
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !AcceptsPlace(position))
        return;
    if (!m_Actor->IsKinematic())
    {
        // The body should show at its new place at once, not glide there from the old one.
        if (m_InterpolationInfo != nullptr)
            m_InterpolationInfo->disabled = 1;
        m_Actor->SetGlobalPosition(position);
        return;
    }
    // Set and move share one target, so the kinematic body arrives without a velocity. The script
    // has then placed it, and it no longer counts as driven by its Transform.
    m_Actor->SetGlobalPosition(position);
    m_Actor->MoveGlobalPosition(position);
    m_TransformDriven = 0;
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr || !AcceptsRotation(rotation))
        return;
    if (!m_Actor->IsKinematic())
    {
        if (m_InterpolationInfo != nullptr)
            m_InterpolationInfo->disabled = 1;
        m_Actor->SetGlobalOrientationQuat(rotation);
        return;
    }
    // The same pair as in SetPosition: the turn target equals the rotation already set, so no spin
    // is left over.
    m_Actor->SetGlobalOrientationQuat(rotation);
    m_Actor->MoveGlobalOrientationQuat(rotation);
    m_TransformDriven = 0;
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !AcceptsPlace(position))
        return;
    // A kinematic body only gets a target here, so it travels there with a velocity and pushes
    // what it meets. A dynamic one is put there directly, but unlike in SetPosition its
    // interpolation stays on.
    if (m_Actor->IsKinematic())
    {
        m_Actor->MoveGlobalPosition(position);
        m_TransformDriven = 0;
    }
    else
        m_Actor->SetGlobalPosition(position);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr || !AcceptsRotation(rotation))
        return;
    // Cleaned once for both branches, so a script may pass a rotation that is not of unit length.
    const Quaternionf clean = CleanRotation(rotation);
    if (m_Actor->IsKinematic())
    {
        m_Actor->MoveGlobalOrientationQuat(clean);
        m_TransformDriven = 0;
    }
    else
        m_Actor->SetGlobalOrientationQuat(clean);
}

bool Rigidbody::IsSleeping() const { return m_Actor != nullptr && m_Actor->IsSleeping(); }

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->PutToSleep();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->WakeUp(kKitDefaultWakeCounter);
}

void Rigidbody::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const
{
    // Without shapes there are no bounds, so the centre of mass stands for the whole body.
    // GetWorldCenterOfMass copes with a missing actor by falling back to the Transform.
    if (m_Actor == nullptr || m_Actor->GetNbShapes() == 0)
    {
        closest = GetWorldCenterOfMass();
        sqrDistance = SqrMagnitude(closest - point);
        return;
    }
    // Starts at infinity so that any finite distance from the first shape is taken.
    sqrDistance = std::numeric_limits<float>::infinity();
    for (const KitShape* shape : m_Actor->GetShapes())
    {
        Vector3f min, max;
        shape->GetWorldBounds(min, max);
        Vector3f candidate;
        float candidateSqrDistance;
        // The box wants its centre and half its size: corners (0, 0, 0) and (4, 2, 2) give (2, 1,
        // 1) for both. The point (6, 1, 1) then has (4, 1, 1) as its closest, at a squared
        // distance of 4. The bounds follow the world axes, so for a turned shape the result can
        // lie off its surface.
        CalculateClosestPoint(point, AABB((min + max) * 0.5f, (max - min) * 0.5f), candidate, candidateSqrDistance);
        // Of two shapes equally near, the earlier one in the actor's list is kept.
        if (candidateSqrDistance < sqrDistance)
        {
            sqrDistance = candidateSqrDistance;
            closest = candidate;
        }
    }
}
