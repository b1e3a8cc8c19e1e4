/*
 * Ties a component to one kit shape, which sits either on the actor of the nearest active
 * Rigidbody at or above it or on an actor made for it alone. The actor's user data tells the two
 * apart: it holds the Rigidbody in the first case and is null in the second, and release,
 * collision group and pose updates branch on it. FinalizeCreate completes a descriptor and builds
 * the shape, Cleanup gives it up, and Transform changes re-pose it in between. A null m_Shape
 * means the collider is not simulated; setters then only store their value.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(Collider, Collider, true, &Collider::InitializeClass, nullptr)

namespace
{
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

// Reads the rotation straight from the upper 3x3 part, so the matrix must carry no scale;
// RelativePose builds such matrices.
KitPose PoseOfMatrix(const Matrix4x4f& matrix)
{
    KitPose pose;
    MatrixToQuaternion(Matrix3x3f(matrix), pose.rotation);
    pose.position = matrix.GetPosition();
    return pose;
}

// The relative pose of a Transform at the world pose (position, rotation) to the parent.
bool RelativePose(Transform& parentTransform, const Vector3f& position, const Quaternionf& rotation, Matrix4x4f& out)
{
    Matrix4x4f world;
    world.SetTR(position, rotation);
    // The parent's scale is left out so that offsets stay in world units: an unrotated parent at x
    // = 10 with scale 2 and a child at world x = 14 give an offset of 4, not 2.
    out = parentTransform.GetWorldToLocalMatrixNoScale() * world;
    if (IsFinite(out))
        return true;
    ErrorString(kNotFinite);
    return false;
}
}

bool IsFinite(const Matrix4x4f& matrix)
{
    // Elements 3, 7 and 11 are left out, so a value there has no say in the result.
    static const int kChecked[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
    for (int index : kChecked)
    {
        if (!std::isfinite(matrix.m_Data[index]))
            return false;
    }
    return true;
}

Collider::Collider(ObjectCreationMode mode) : Halvo::Component(mode), m_Shape(nullptr), m_IsTrigger(false) {}

// Virtual calls no longer reach a derived class from here, so a subclass that holds more than the
// shape has to release it in its own destructor.
Collider::~Collider() { Collider::Cleanup(); }

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kDontAnimate);
    // Goes through a local copy so that a value read in passes through SetIsTrigger, which also
    // updates the flag of a live shape.
    bool trigger = m_IsTrigger;
    transfer.Transfer(trigger, "m_IsTrigger", kDontAnimate);
    if (transfer.IsReading())
        SetIsTrigger(trigger);
}

IMPLEMENT_OBJECT_SERIALIZE(Collider)

void Collider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Collider, kForceRecreateCollider, RecreateCollider);
    REGISTER_MESSAGE_VOID(Collider, Halvo::kLayerChanged, LayerChanged);
    REGISTER_MESSAGE(Collider, kTransformChanged, TransformChanged, int);
}

// Lifecycle

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The component may be loaded again while it is in use, so both outcomes are settled here: an
    // active one is built from the new values, an inactive one gives up its shape.
    if (IsActive())
        Create();
    else
        Cleanup();
}

void Collider::Activate() { Create(); }

void Collider::Deactivate(Halvo::DeactivateOperation) { Cleanup(); }

void Collider::RecreateCollider()
{
    // A body activated above reaches inactive game objects below it too: they stay without shape.
    if (IsActive())
        Create();
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    KitShape* shape = m_Shape;
    // Cleared before the release, so that a call coming back into this collider meanwhile finds no
    // shape, and a second Cleanup does nothing.
    m_Shape = nullptr;
    // The kit may be gone already at shut-down, and its shapes with it.
    if (GetDynamicsSDK() == nullptr)
        return;
    KitActor& actor = shape->GetActor();
    // On a body's actor only this shape goes, as the body and its other shapes live on. An actor
    // without user data was made for this collider and goes as a whole, taking the shape with it.
    if (actor.GetUserData() != nullptr)
        actor.ReleaseShape(*shape);
    else
        actor.GetScene().ReleaseActor(actor);
}

// Adds owner, trigger flag, material and layer to the caller's descriptor, then builds the shape
// on a body's actor or on a new one. It overwrites m_Shape without releasing an earlier shape, so
// Cleanup has to come first. On failure it returns without a result; callers can tell by m_Shape.
// With keepMaterial the descriptor's own material index stands.
void Collider::FinalizeCreate(KitShapeDesc& desc, bool keepMaterial)
{
    desc.userData = this;
    // The flag is only ever added here, so a descriptor that already carries it makes a trigger
    // whatever m_IsTrigger says.
    if (m_IsTrigger)
        desc.shapeFlags |= kKitTriggerEnable;
    if (!keepMaterial)
    {
        PhysicMaterial* material = dynamic_instanceID_cast<PhysicMaterial*>(m_Material.GetInstanceID());
        desc.materialIndex = uint16_t(material != nullptr ? material->GetMaterialIndex() : 0);
    }
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    const unsigned layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    // A layer beyond the kit's groups falls back to group 0, as does a missing game object.
    desc.group = uint16_t(layer < unsigned(kKitShapeGroupCount) ? layer : 0);

    Rigidbody* body = FindNewAttachedRigidbody();
    Transform* transform = QueryComponent<Transform>();
    if (body == nullptr)
    {
        KitScene* scene = GetDynamicsScene();
        if (scene == nullptr)
            return;
        KitActorDesc actorDesc;
        // The actor stands where the Transform is, so that a shape on its centre is the actor's own.
        if (transform != nullptr)
            transform->GetPositionAndRotation(actorDesc.globalPose.position, actorDesc.globalPose.rotation);
        actorDesc.shapes.push_back(desc);
        KitActor* actor = scene->CreateActor(actorDesc);
        if (actor == nullptr || actor->GetNbShapes() == 0)
            return;
        // The descriptor listed one shape, so the first is this collider's.
        m_Shape = actor->GetShapes()[0];
        FetchPoseFromTransform();
        // A new actor does not know yet which collision messages the game object wants, so its
        // group is set now and not at the next change.
        if (gameObject != nullptr)
            SupportedMessagesDidChange(int(gameObject->GetSupportedMessages()));
        return;
    }

    // Comes before GetActor, so that a collider created ahead of its body can still find an actor
    // to join.
    body->Create(true);
    KitActor* actor = body->GetActor();
    Transform* bodyTransform = body->QueryComponent<Transform>();
    // A body the kit refused takes no shapes: the whole object stays out of the simulation.
    if (actor == nullptr || transform == nullptr || bodyTransform == nullptr)
        return;
    Matrix4x4f relative;
    // The shape is placed relative to the body, not in the world. If the relative pose is not
    // finite, RelativePose has logged it and no shape is made.
    if (GetRelativeToParentPositionAndRotation(*transform, *bodyTransform, relative))
    {
        desc.localPose = PoseOfMatrix(relative);
        m_Shape = actor->CreateShape(desc);
    }
    // Solid shapes share the body's mass out anew; triggers weigh nothing.
    if (!m_IsTrigger)
        body->ShareMassAmongShapes();
}

// Searches from the collider's own Transform upwards, so the nearest body wins. Bodies that are
// inactive or being cleaned up are passed over, which lets a collider rebuilt during a body's
// teardown settle on a body further up or on its own actor.
Rigidbody* Collider::FindNewAttachedRigidbody()
{
    Transform* transform = QueryComponent<Transform>();
    for (Transform* at = transform; at != nullptr; at = at->GetParent())
    {
        Rigidbody* body = at->QueryComponent<Rigidbody>();
        if (body != nullptr && body->IsActive() && !body->IsCleaningUp())
            return body;
    }
    // Without a Transform there is no hierarchy to climb, and only the collider's own game object
    // can supply the body.
    if (transform == nullptr)
    {
        Rigidbody* body = QueryComponent<Rigidbody>();
        if (body != nullptr && body->IsActive() && !body->IsCleaningUp())
            return body;
    }
    return nullptr;
}

// Must not go through Cleanup, which would release the shape once more. DidDestroyRigidbodyActor
// makes the replacement afterwards.
void Collider::WillDestroyRigidbodyActor(Rigidbody*)
{
    // The actor's release takes the shape along.
    m_Shape = nullptr;
}

void Collider::DidDestroyRigidbodyActor(Rigidbody* body)
{
    Halvo::GameObject* bodyObject = body != nullptr ? body->GetGameObjectPtr() : nullptr;
    // Rebuilding is skipped when the body's whole game object is being destroyed; if only the body
    // goes, the collider lives on elsewhere. A null body counts as the latter.
    if (IsActive() && (bodyObject == nullptr || !bodyObject->IsDestroying()))
        Create();
}

void Collider::SupportedMessagesDidChange(int supported)
{
    // A shape on a body is left alone here, because the actor and its group are shared with the
    // body.
    if (m_Shape == nullptr || m_Shape->GetActor().GetUserData() != nullptr)
        return;
    KitActor& actor = m_Shape->GetActor();
    // Stay is tested first and wins: an object that handles both stay and enter or exit gets group
    // 2, not 1.
    if (supported & Halvo::kHasCollisionStay)
        actor.SetGroup(2);
    else if (supported & Halvo::kHasCollisionEnterExit)
        actor.SetGroup(1);
    else
        actor.SetGroup(0);
}

void Collider::SetupLayer()
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (m_Shape == nullptr || gameObject == nullptr)
        return;
    const unsigned layer = gameObject->GetLayer();
    // Uses the same fallback to group 0 as FinalizeCreate; the two have to agree, or a layer
    // change would sort a shape differently from a rebuild.
    m_Shape->SetGroup(uint16_t(layer < unsigned(kKitShapeGroupCount) ? layer : 0));
}

// Settings

Rigidbody* Collider::GetRigidbody() const
{
    // Names the body whose actor holds the shape now, which is null both for a collider without a
    // shape and for one on its own actor.
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData()) : nullptr;
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    SetDirty();
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    PhysicMaterial* resolved = dynamic_instanceID_cast<PhysicMaterial*>(material.GetInstanceID());
    // A material that does not resolve gives index 0, the same as in FinalizeCreate.
    m_Shape->SetMaterial(uint16_t(resolved != nullptr ? resolved->GetMaterialIndex() : 0));
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    SetDirty();
    if (m_Shape != nullptr)
        m_Shape->SetFlag(kKitTriggerEnable, trigger);
}

AABB Collider::GetBounds() const
{
    if (m_Shape != nullptr)
    {
        Vector3f min, max;
        m_Shape->GetWorldBounds(min, max);
        // AABB takes a centre and half sizes: corners (1, 0, 0) and (3, 4, 2) give centre (2, 2,
        // 1) and half sizes (1, 2, 1).
        return AABB((min + max) * 0.5f, (max - min) * 0.5f);
    }
    Transform* transform = QueryComponent<Transform>();
    // Without a shape the bounds shrink to a point at the Transform, or at the origin if there is
    // none.
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
}

void Collider::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const
{
    CalculateClosestPoint(point, GetBounds(), closest, sqrDistance);
}

bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& hit) const
{
    // Writing the length test as not greater than zero turns away a NaN as well as a zero
    // direction. An infinite distance is let through, only NaN is refused. The hit is written on
    // success alone.
    if (m_Shape == nullptr || !IsFinite(ray.origin) || !IsFinite(ray.direction) || !(SqrMagnitude(ray.direction) > 0.0f) || std::isnan(distance))
        return false;
    KitRaycastHit kitHit;
    if (!m_Shape->Raycast(ray.origin, ray.direction, distance, kitHit))
        return false;
    KitToRaycastHit(kitHit, hit);
    return true;
}

// Poses

bool Collider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out)
{
    // A collider on the body's own game object gets the exact identity, free of the rounding that
    // inverting and multiplying matrices would bring.
    if (&transform == &parentTransform)
    {
        out.SetIdentity();
        return true;
    }
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    return RelativePose(parentTransform, position, rotation, out);
}

bool Collider::GetRelativeToParentPositionAndRotationUtility(Transform& transform, Transform& parentTransform, const Vector3f& center, Matrix4x4f& out)
{
    // The centre passes through TransformPoint and so takes on the Transform's scale and rotation,
    // while the distance to the parent is again measured without the parent's scale.
    return RelativePose(parentTransform, transform.TransformPoint(center), transform.GetRotation(), out);
}

void Collider::FetchPoseFromTransform()
{
    Transform* transform = QueryComponent<Transform>();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    KitPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    // A pose the kit could not hold is logged and skipped, and the shape keeps its last good
    // place.
    if (FollowsTransform(pose, "its transform"))
        m_Shape->SetGlobalPose(pose);
}

void Collider::FetchPoseFromTransformUtility(const Vector3f& center)
{
    Transform* transform = QueryComponent<Transform>();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    const KitPose pose(transform->TransformPoint(center), transform->GetRotation());
    if (FollowsTransform(pose, "its transform"))
        m_Shape->SetGlobalPose(pose);
}

bool Collider::FollowsTransform(const KitPose& pose, const char* what) const
{
    if (IsValidPose(pose))
        return true;
    // The position is judged first, so when both parts are bad the message names the position
    // only. If the position is fine, the rotation must be what made the pose invalid.
    const std::string where = !IsFinite(pose.position) || !IsWithinReach(pose.position)
        ? "a position of " + KitVectorText(pose.position) + ": places lie within 1e9 units of the origin"
        : std::string("a rotation that is not finite");
    ErrorStringObject(std::string("The ") + GetClassName() + " of '" + EscapeForLog(GetName()) + "' cannot follow " + what + " to " + where
            + "; its shape stays where it was",
        const_cast<Collider*>(this));
    return false;
}

void Collider::UpdatePose()
{
    if (m_Shape == nullptr)
        return;
    // On a body the shape needs a pose relative to the body, which stays the same while both move
    // together; on its own actor it follows the Transform's world pose.
    Rigidbody* body = static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData());
    if (body == nullptr)
    {
        FetchPoseFromTransform();
        return;
    }
    Transform* transform = QueryComponent<Transform>();
    Transform* bodyTransform = body->QueryComponent<Transform>();
    Matrix4x4f relative;
    if (transform != nullptr && bodyTransform != nullptr && GetRelativeToParentPositionAndRotation(*transform, *bodyTransform, relative))
    {
        const KitPose pose = PoseOfMatrix(relative);
        if (FollowsTransform(pose, "its transform on its body"))
            m_Shape->SetLocalPose(pose);
    }
}

void Collider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    UpdatePose();
    // Runs after the pose is updated and looks at m_Shape again, since it may have changed during
    // that step. Other bits in the mask call for no more than the new pose.
    if ((mask & Transform::kScaleChanged) != 0 && m_Shape != nullptr)
        ScaleChanged();
}

bool Collider::CheckSpan(float span, const std::string& what) const { return SpanFits(span, "has " + what, "it gets no shape"); }

bool Collider::AcceptsSpan(float span, const std::string& what) const { return SpanFits(span, "cannot take " + what, "it stays as it was"); }

// Shared by CheckSpan, worded for a shape being built, and AcceptsSpan, worded for a value being
// set. Here says completes the sentence after the object's name, and outcome tells what happens to
// the collider.
bool Collider::SpanFits(float span, const std::string& says, const char* outcome) const
{
    const bool valid = IsSimulatableSpan(span);
    if (!valid)
        ErrorStringObject(std::string("The ") + GetClassName() + " of '" + EscapeForLog(GetName()) + "' " + says
                + ": a collider spans at most 1e9 units; " + outcome,
            const_cast<Collider*>(this));
    return valid;
}

bool Collider::AcceptsCentre(const Vector3f& center) const
{
    // A place that is no number at all is the re-pose's to report, as it reports a Transform that
    // puts the shape there; without a Transform there is no place yet.
    Transform* transform = QueryComponent<Transform>();
    // The limit applies to the place in the world, not to the centre as given: a centre of (1, 0,
    // 0) under a scale of 2e9 lands about 2e9 units out and is refused.
    const Vector3f place = transform != nullptr ? transform->TransformPoint(center) : center;
    const bool valid = transform == nullptr || !IsFinite(place) || IsWithinReach(place);
    if (!valid)
        ErrorStringObject(std::string("The ") + GetClassName() + " of '" + EscapeForLog(GetName()) + "' cannot take a centre of "
                + KitVectorText(center) + ": it would put the shape at " + KitVectorText(place)
                + ", where places lie within 1e9 units of the origin; it stays as it was",
            const_cast<Collider*>(this));
    return valid;
}

std::string Collider::DescribeMissingReference(const std::string& field) const
{
    // Matches the index 0 that FinalizeCreate and SetMaterial use when no material resolves.
    return field == "m_Material" ? std::string("it takes the scene's default physic material") : Super::DescribeMissingReference(field);
}

// The caller makes the test and passes its result; getting it back lets the check and its log line
// stand in one condition.
bool Collider::CheckFinite(bool finite, const char* what) const
{
    if (!finite)
        ErrorStringObject(std::string("The ") + GetClassName() + " of '" + EscapeForLog(GetName()) + "' has " + what
                + " that is not finite; it gets no shape",
            const_cast<Collider*>(this));
    return finite;
}

Vector3f Collider::GetWorldScale() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
}
