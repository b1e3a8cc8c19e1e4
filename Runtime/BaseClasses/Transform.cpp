/*
 * Keeps a tree of local positions, rotations and scales, and derives world values by walking from
 * a transform up through its fathers. Each link is held twice, in the child's m_Father and in the
 * father's m_Children, so linking, loading and destruction have to keep both ends in step. World
 * setters convert their target into the father's space, store the local value, then mark the
 * object dirty and send a change message down the subtree. The upward walks and recursions rely on
 * a chain without cycles, which loading enforces before anything else runs. Path searches at the
 * end walk the same links by name.
 */
#include "Runtime/BaseClasses/Transform.h"

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <type_traits>

IMPLEMENT_CLASS(Transform)

namespace
{
// Largest difference at which two scale components count as equal, or a scale as one.
const float kTransformTypeEpsilon = 1e-6f;
// Far beyond any real scene; a stored hierarchy deeper than this is cut at load.
const int kMaxLoadedHierarchyDepth = 1000;
// Path searches recurse once per leading "/" handed back and forth; scripts' paths are bounded.
const int kMaxPathSearchNesting = 256;
// Shared by all path searches in progress; FindActiveTransformWithPath raises it on entry, and its
// guard lowers it again on every way out.
int gPathSearchNesting = 0;

// Compares without dereferencing, so entries naming destroyed or unloaded objects are safe.
bool RefersTo(const ImmediatePtr<Transform>& entry, const Transform* target, int targetID)
{
    if (entry.IsResolved())
        return static_cast<Transform*>(entry) == target;
    // An unresolved entry has only its ID to compare. Resolving it here would load the object,
    // which callers such as Find and the destructor must avoid.
    return entry.GetInstanceID() == targetID;
}

// Removes every entry for the target, duplicates included. The target may already be deleted,
// since only its address and the ID passed in are used.
void EraseReferences(Transform::TransformComList& list, const Transform* target, int targetID)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                   [&](const ImmediatePtr<Transform>& entry) { return RefersTo(entry, target, targetID); }),
        list.end());
}

// The live transform an entry names, without loading: a resolved entry is live, since links are
// undone from both ends when a transform goes.
Transform* LiveTransform(const ImmediatePtr<Transform>& entry)
{
    if (entry.IsResolved())
        return static_cast<Transform*>(entry);
    // Looks the ID up among the objects in memory. The type check is needed because a stored ID
    // may name an object of another class.
    Object* object = Object::IDToPointer(entry.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(ClassID(Transform)) ? static_cast<Transform*>(object) : nullptr;
}

float Finite(float value)
{
    // Infinity and NaN both become 0.
    return std::isfinite(value) ? value : 0.0f;
}

// The children are strong references; the father is cleared when remapped without its target.
const int kChildrenMetaFlags = 0x10061;
const int kFatherMetaFlags = 0x10081;

// True if either scale bit is set. A type combined over a whole chain can carry both bits, so
// testing for one of them would not be enough.
bool HasScale(TransformType type)
{
    return (type & (kUniformScaleTransform | kNonUniformScaleTransform)) != 0;
}
}

Transform::Transform(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_LocalRotation(Quaternionf::identity())
    , m_LocalPosition(Vector3f::zero)
    , m_LocalScale(Vector3f::one)
    , m_InternalTransformType(kNoScaleTransform)
{
}

// Destroys the children's game objects first, unless the transform is persistent, and then cuts
// the links that remain at both ends. Other transforms find their father and children through raw
// links, so none may still name this one afterwards.
Transform::~Transform()
{
    // A stored transform is unloaded together with the rest of its file.
    if (!IsPersistent())
    {
        // Works from the back and reads the list afresh each round, because destroying a child
        // also removes that child from this list. Each round must drop the entry it looked at, or
        // the loop would not end.
        while (!m_Children.empty())
        {
            Transform* child = ResolveImmediatePtrChecked(m_Children.back());
            if (child == nullptr || child == this)
            {
                m_Children.pop_back();
                continue;
            }
            // Taken now because the child may be deleted by DestroyObject; afterwards only its ID
            // and address may be used until the lookup shows it is still alive.
            const int childID = child->GetInstanceID();
            Halvo::GameObject* childObject = child->GetGameObjectPtr();
            // A game object already on its way out is being torn down further up the stack.
            if (childObject != nullptr && !childObject->IsDestroying())
                DestroyObject(childObject);

            // Normally the child's destruction unlinked it. A child that survived (persistent,
            // or not owned by its game object) is unlinked here and forgets this father.
            if (childID != 0 && Object::IDToPointer(childID) == child)
            {
                if (RefersTo(child->m_Father, this, GetInstanceID()))
                    child->m_Father = nullptr;
            }
            EraseReferences(m_Children, child, childID);
        }
    }
    // Transforms of a file may go in any order. Children still here forget this father, and
    // this one leaves its father's list, so that no link outlives its target; nothing is loaded.
    const int instanceID = GetInstanceID();
    // For a transform that is not persistent the list is empty by now, so this loop matters for
    // persistent ones.
    for (ImmediatePtr<Transform>& entry : m_Children)
    {
        Transform* child = LiveTransform(entry);
        if (child != nullptr && child != this && RefersTo(child->m_Father, this, instanceID))
            child->m_Father = nullptr;
    }
    Transform* father = LiveTransform(m_Father);
    if (father != nullptr && father != this)
    {
        EraseReferences(father->m_Children, this, instanceID);
        father->SetDirty();
    }
}

// Reads or writes the local state and, unless scene links are skipped, both ends of the hierarchy
// links. After reading, links that leave the file are dropped, so a stored transform is not tied
// to one outside its own file.
template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kDontAnimate);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kDontAnimate);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kDontAnimate);
    // Reference remapping visits the scene links whatever the transfer's flags.
    if (std::is_same<TransferFunction, RemapPPtrTransfer>::value || !transfer.IsSkippingSceneLinks())
    {
        transfer.Transfer(m_Children, "m_Children", kChildrenMetaFlags);
        transfer.Transfer(m_Father, "m_Father", kFatherMetaFlags);
        if (transfer.IsReading())
        {
            m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(),
                                 [&](const ImmediatePtr<Transform>& child) { return StoredSceneLinkLeavesFile(transfer, child.GetInstanceID(), "m_Children"); }),
                m_Children.end());
            if (StoredSceneLinkLeavesFile(transfer, m_Father.GetInstanceID(), "m_Father"))
                m_Father = nullptr;
        }
    }
    // The type is not transferred itself. It has to follow the scale just read, since the matrix
    // functions use it to decide whether to apply the scale.
    RecalculateTransformType();
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

void Transform::RecalculateTransformType()
{
    // Sorts the scale into none, uniform or non-uniform, plus a mirroring flag. (1, 1, 1) gives no
    // scale, (2, 2, 2) uniform, (-1, -1, -1) uniform with the flag, and (1, 2, 1) non-uniform. A
    // NaN component fails the comparisons and ends up as non-uniform.
    const Vector3f& s = m_LocalScale;
    int type;
    if (std::fabs(s.x - s.y) < kTransformTypeEpsilon && std::fabs(s.y - s.z) < kTransformTypeEpsilon)
    {
        if (std::fabs(s.x - 1.0f) < kTransformTypeEpsilon)
            type = kNoScaleTransform;
        else
            type = s.x < 0.0f ? (kUniformScaleTransform | kOddNegativeScaleTransform) : kUniformScaleTransform;
    }
    else
    {
        // One negative axis is enough to set the flag here, so (-1, -1, 1) gets it too.
        // CalculateTransformMatrix counts the negative axes of the world scale and clears the flag
        // when their number is even.
        const bool negative = s.x < 0.0f || s.y < 0.0f || s.z < 0.0f;
        type = negative ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kNonUniformScaleTransform;
    }
    m_InternalTransformType = TransformType(type);
}

// Restores the local pose only. The father and children stay as they are, and no change message is
// sent.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateTransformType();
}

// Reports the transform message only if something on the game object handles it.
// SendTransformChanged tests this bit first and so skips objects where nobody listens.
int Transform::CalculateSupportedMessages()
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kTransformChanged))
        return Halvo::kTransformChangedSupported;
    return 0;
}

// Tells this object and its whole subtree that position, rotation and scale may all be new.
void Transform::Activate()
{
    SendTransformChanged(kAllChanged);
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Stored scenes are outside data. A father cycle goes first, before anything is loaded
    // that could walk up from here: any object loaded while it stands (a child, a game object
    // and its components) may ask for a world pose, and that walk would never end.
    if ((mode & kDidLoadFromDisk) != 0)
        LimitLoadedDepth();
    Super::AwakeFromLoad(mode);
    if ((mode & kDidLoadFromDisk) != 0)
    {
        // Keep the children lists walkable too.
        RemoveInconsistentChildren();
        // A father that does not list this transform would never undo the link: it goes both ways.
        if (Transform* father = GetParent())
        {
            if (father != this && father->Find(this) == father->end())
                father->m_Children.push_back(this);
        }
        // A load from disk sends no change message; the transform type was already set by
        // Transfer.
        return;
    }
    SendTransformChanged(kAllChanged);
    RecalculateTransformType();
}

std::string Transform::DescribeMissingReference(const std::string& field) const
{
    if (field == "m_Father")
        return "it is a root";
    // The 11 characters are the length of "m_Children[", so any index matches, for example
    // "m_Children[3]".
    if (field.compare(0, 11, "m_Children[") == 0)
        return "that child is not one of its children";
    return Super::DescribeMissingReference(field);
}

void Transform::CheckConsistency()
{
    // The repairs below load the children: the cycle must be gone first, as for an awakening.
    LimitLoadedDepth();
    Super::CheckConsistency();
    // Non-finite components are zeroed before the rotation is normalized, because a single NaN
    // would otherwise spread to all four components through the length.
    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
        &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x, &m_LocalScale.y, &m_LocalScale.z};
    for (float* value : values)
        *value = Finite(*value);
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // Restores the missing half of the link when the father does not list this transform.
    if (Transform* father = GetParent())
    {
        if (father->Find(this) == father->end())
            father->m_Children.push_back(this);
    }
    RemoveInconsistentChildren();
}

void Transform::RemoveInconsistentChildren()
{
    // Loading a child awakens it, and its own repairs may edit this list: every child is loaded
    // first, and the repair below loads nothing.
    ResolveImmediatePtrListChecked(m_Children, [](ImmediatePtr<Transform>& entry) -> ImmediatePtr<Transform>& { return entry; });
    // Remembers the children already passed, so the first listing of a child is kept and later
    // ones are removed. The index moves on only when nothing was erased, as an erase shifts the
    // next entry into the current place.
    std::set<const Transform*> seen;
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        // The null check has to come first, since the next one reads the child's father.
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child cant be loaded", this);
            m_Children.erase(m_Children.begin() + std::ptrdiff_t(i));
        }
        else if (!RefersTo(child->m_Father, this, GetInstanceID()))
        {
            ErrorStringObject("CheckConsistency: Transform child has another father", child);
            m_Children.erase(m_Children.begin() + std::ptrdiff_t(i));
        }
        else if (!seen.insert(child).second)
        {
            ErrorStringObject("CheckConsistency: Transform child is listed twice", child);
            m_Children.erase(m_Children.begin() + std::ptrdiff_t(i));
        }
        else
            ++i;
    }
}

// Finds a cycle anywhere above this transform and cuts it at one member; a chain that ends is left
// alone. With this under A, A under B and B under A, the walkers meet at B. B becomes a root, A
// stays under B and this stays under A.
void Transform::BreakFatherCycle()
{
    // Two walkers up the father chain at different speeds meet only on a cycle.
    Transform* slow = this;
    Transform* fast = this;
    for (;;)
    {
        fast = fast->GetParent();
        if (fast == nullptr)
            return;
        fast = fast->GetParent();
        if (fast == nullptr)
            return;
        slow = slow->GetParent();
        if (slow == fast)
            break;
    }
    // The meeting point lies on the cycle itself, even if this transform only leads into it.
    // Cutting there opens the cycle, while cutting at this transform might not.
    Transform* member = slow;
    MakeRoot(*member);
    // Naming it loads its game object, whose components may walk up from here: only now.
    ErrorStringObject("The fathers of transform '" + EscapeForLog(member->GetName()) + "' form a cycle. It becomes a root.", member);
}

// Cuts both ends of the link to the father and does nothing for a root. The father's entry goes
// first, while the father can still be reached through m_Father.
void Transform::MakeRoot(Transform& member)
{
    Transform* father = member.GetParent();
    if (father == nullptr)
        return;
    EraseReferences(father->m_Children, &member, member.GetInstanceID());
    father->SetDirty();
    member.m_Father = nullptr;
}

// Ensures at most 1000 fathers above this transform. Exactly 1000 are accepted; reaching the
// 1001st stops the walk, which is also what ends it on a cycle.
void Transform::LimitLoadedDepth()
{
    int depth = 0;
    for (Transform* t = GetParent(); t != nullptr; t = t->GetParent())
    {
        if (++depth <= kMaxLoadedHierarchyDepth)
            continue;
        // Either a cycle or a chain too deep to walk recursively.
        BreakFatherCycle();
        // Counting the full depth is possible only now that any cycle is cut. The chain may still
        // be too long, and then this transform leaves its father.
        if (GetTransformDepth(*this) > kMaxLoadedHierarchyDepth)
        {
            MakeRoot(*this);
            ErrorStringObject("The hierarchy above transform '" + EscapeForLog(GetName()) + "' is deeper than " + std::to_string(kMaxLoadedHierarchyDepth)
                    + " levels. It becomes a root.",
                this);
        }
        return;
    }
}

// Local state

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SetDirty();
    SendTransformChanged(kPositionChanged);
}

// Normalizes the rotation before storing it, because the inverse functions use the conjugate as
// the inverse, which holds only for unit quaternions.
void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // Must precede the message, as a receiver may ask for a matrix, and that depends on the type.
    RecalculateTransformType();
    SetDirty();
    SendTransformChanged(kAllChanged);
}

// World state

Vector3f Transform::GetPosition() const
{
    // Carries the position up one father at a time, applying scale, then rotation, then
    // translation. A local (1, 0, 0) under an unrotated root at (5, 0, 0) with scale 2 gives (7,
    // 0, 0).
    Vector3f position = m_LocalPosition;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        position = ancestor->m_LocalRotation * Scale(ancestor->m_LocalScale, position) + ancestor->m_LocalPosition;
    return position;
}

// Multiplies each father's rotation in from the left, nearest father first. Scale is ignored, so
// mirroring does not show in the result.
Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        rotation = ancestor->m_LocalRotation * rotation;
    return rotation;
}

// Gives the same results as GetPosition and GetRotation, but walks up the fathers once instead of
// twice.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        position = ancestor->m_LocalRotation * Scale(ancestor->m_LocalScale, position) + ancestor->m_LocalPosition;
        rotation = ancestor->m_LocalRotation * rotation;
    }
}

// Unlike GetPosition, the walk starts at this transform, so its own scale and rotation apply to
// the point as well.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
        result = t->m_LocalRotation * Scale(t->m_LocalScale, result) + t->m_LocalPosition;
    return result;
}

// The outermost father is undone first, through recursion. Each level then reverses
// TransformPoint: subtract the translation, turn back, divide by the scale. An axis scaled to zero
// gives 0, since the lost coordinate cannot be recovered.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const Transform* father = GetParent();
    Vector3f result = father != nullptr ? father->InverseTransformPoint(point) : point;
    result = Conjugate(m_LocalRotation) * (result - m_LocalPosition);
    if (m_InternalTransformType != kNoScaleTransform)
        result = Scale(result, InverseSafe(m_LocalScale));
    return result;
}

// Applies rotation only, so neither position nor scale changes the direction or its length.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return GetRotation() * direction;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return Conjugate(GetRotation()) * direction;
}

// Builds father times rotation times scale, with the own scale rightmost so that it acts first.
// The result stays a matrix because a rotated child under a non-uniform scale is sheared, which a
// rotation and three factors cannot express.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f result;
    QuaternionToMatrix(m_LocalRotation, result);
    if (const Transform* father = GetParent())
        result = father->GetWorldRotationAndScale() * result;
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    return result * scale;
}

// Takes the world rotation off from the left, leaving scale and any shear. Without shear the
// result is diagonal.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

// Keeps the diagonal and drops the shear terms, so the result is exact only when there is no
// shear.
Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f scale = GetWorldScale();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

// Fills in the local-to-world matrix and returns the scale flags of the whole chain. The flags are
// combined bitwise, so one scaled father is enough to make the result count as scaled.
TransformType Transform::CalculateTransformMatrix(Matrix4x4f& matrix) const
{
    int type = m_InternalTransformType;
    // A unit scale is not multiplied in.
    if (HasScale(m_InternalTransformType))
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        matrix.SetTR(m_LocalPosition, m_LocalRotation);

    if (const Transform* father = GetParent())
    {
        Matrix4x4f fatherMatrix;
        type |= father->CalculateTransformMatrix(fatherMatrix);
        matrix = fatherMatrix * matrix;
    }

    // Two mirrorings along the chain cancel out.
    if ((type & kOddNegativeScaleTransform) != 0)
    {
        // Each level sets its flag on its own, so the combined flag may be wrong for the chain as
        // a whole. A scale of -1 under a father of -1 gives +1 on every axis: no negatives, so the
        // flag is cleared.
        const Vector3f lossy = GetWorldScaleLossy();
        const int negatives = int(lossy.x < 0.0f) + int(lossy.y < 0.0f) + int(lossy.z < 0.0f);
        if (negatives % 2 == 0)
            type &= ~kOddNegativeScaleTransform;
    }
    return TransformType(type);
}

// Reverses the factors of the local-to-world matrix: inverse scale on the left, then the inverse
// of rotation and translation, and the father's inverse on the right, where it acts first on a
// world point.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (HasScale(m_InternalTransformType))
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseSafe(m_LocalScale));
        matrix = inverseScale * matrix;
    }
    if (const Transform* father = GetParent())
        matrix = matrix * father->GetWorldToLocalMatrix();
    return matrix;
}

// Only the scale part of the matrix is left out. The fathers' scales still affect the position, so
// the origin lands where GetPosition puts it.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

// Yields the part of the local-to-world matrix that remains once world position and rotation are
// taken off, or identity if the chain has no scale.
TransformType CalculateScaleOnlyTransform(Transform& transform, Matrix4x4f& matrix)
{
    Matrix4x4f localToWorld;
    const TransformType type = transform.CalculateTransformMatrix(localToWorld);
    if (!HasScale(type))
    {
        matrix.SetIdentity();
        return type;
    }
    matrix = transform.GetWorldToLocalMatrixNoScale() * localToWorld;
    // Both matrices share the same world position, so the translation cancels and just rounding
    // residue is left to clear.
    matrix[12] = 0.0f;
    matrix[13] = 0.0f;
    matrix[14] = 0.0f;
    return type;
}

// Gives 0 instead of a huge or infinite value when the input is close to zero: 4 becomes 0.25,
// while 0 and NaN become 0.
float InverseSafe(float value)
{
    return std::fabs(value) > Vector3f::epsilon ? 1.0f / value : 0.0f;
}

Vector3f InverseSafe(const Vector3f& value)
{
    return Vector3f(InverseSafe(value.x), InverseSafe(value.y), InverseSafe(value.z));
}

// World setters

void Transform::SetPosition(const Vector3f& position)
{
    SetPositionWithoutNotification(position);
    SetDirty();
    SendTransformChanged(kPositionChanged);
}

// Callers must mark the object dirty and send the message themselves, as SetPosition does. Only
// the father's space counts, so the own rotation and scale have no influence.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    const Transform* father = GetParent();
    m_LocalPosition = father != nullptr ? father->InverseTransformPoint(position) : position;
}

// From world = father * local follows local = inverse father * world. The result is stored as it
// is; SetRotationSafe normalizes it as well.
void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    m_LocalRotation = father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation;
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    m_LocalRotation = NormalizeSafe(father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation);
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

// Stores both values before a single message goes out, so receivers do not see the new position
// with the old rotation.
void Transform::SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSafeWithoutNotification(position, rotation);
    SetDirty();
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    const Transform* father = GetParent();
    if (father != nullptr)
    {
        m_LocalPosition = father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeSafe(Conjugate(father->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
}

// Solves for the local scale with the current local rotation kept, so the rotation has to be set
// beforehand. Shear in the target is dropped, as only the diagonal is used.
void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // With a unit scale the world matrix holds the fathers and the own rotation alone, and its
    // inverse times the target leaves the local scale. Under an unrotated father of scale 2, a
    // target of 6 gives 0.5 * 6 = 3.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // Under a father scaled to nothing no local scale reaches the target; the unit scale stays.
    if (inverse.Invert())
    {
        const Matrix3x3f local = inverse * worldRotationAndScale;
        m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
    }
    RecalculateTransformType();
    SetDirty();
    SendTransformChanged(kAllChanged);
}

// Multiplies the turn in from the left, so the axis is read in the father's space. An axis of
// almost no length has no direction, and the call then changes nothing.
void Transform::RotateAroundLocalSafe(const Vector3f& axis, float angle)
{
    if (SqrMagnitude(axis) <= Vector3f::epsilon)
        return;
    m_LocalRotation = Normalize(AxisAngleToQuaternion(Normalize(axis), angle) * m_LocalRotation);
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundSafe(const Vector3f& worldAxis, float angle)
{
    // The world axis is brought into this transform's own space and the turn multiplied in from
    // the right. The two steps together equal a turn about the world axis, without needing the
    // father's rotation separately.
    const Vector3f localAxis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(localAxis) <= Vector3f::epsilon)
        return;
    m_LocalRotation = Normalize(m_LocalRotation * AxisAngleToQuaternion(Normalize(localAxis), angle));
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

// Hierarchy

Transform* Transform::GetParent() const
{
    return ResolveImmediatePtrChecked(m_Father);
}

// Null for an index out of range or a child that cannot be resolved, so callers have to test the
// result.
Transform* Transform::GetChild(int index) const
{
    if (index < 0 || size_t(index) >= m_Children.size())
        return nullptr;
    return ResolveImmediatePtrChecked(m_Children[size_t(index)]);
}

Transform::iterator Transform::Find(const Transform* child)
{
    // Compared without loading: a load could edit the list under the iterator.
    if (child == nullptr)
        return m_Children.end();
    const int childID = child->GetInstanceID();
    for (iterator it = m_Children.begin(); it != m_Children.end(); ++it)
    {
        if (RefersTo(*it, child, childID))
            return it;
    }
    return m_Children.end();
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->GetParent())
        root = father;
    return *root;
}

// Number of fathers, so a root has depth 0. The walk needs a chain without a cycle.
int GetTransformDepth(Transform& transform)
{
    int depth = 0;
    for (Transform* t = transform.GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

bool IsChildOrSameTransform(Transform& transform, Transform& father)
{
    for (Transform* t = &transform; t != nullptr; t = t->GetParent())
    {
        if (t == &father)
            return true;
    }
    return false;
}

// Removes this transform from its father's list; m_Father keeps its value.
void Transform::RemoveFromParent()
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    EraseReferences(father->m_Children, this, GetInstanceID());
    father->SetDirty();
}

// Moves this transform to the end of the new father's children, or makes it a root for null.
// Returns false and changes nothing if the new father is this transform or lies below it, since
// that would close a cycle.
bool Transform::SetParent(Transform* newFather, int options)
{
    for (Transform* t = newFather; t != nullptr; t = t->GetParent())
    {
        if (t == this)
            return false;
    }

    // The world values must be read before the links change, because afterwards they would come
    // out relative to the new father.
    const Vector3f position = GetPosition();
    const Quaternionf rotation = GetRotation();
    const Matrix3x3f rotationAndScale = GetWorldRotationAndScale();

    if (Transform* oldFather = GetParent())
    {
        // Removed before it is added, so that choosing the same father again moves the entry to
        // the end instead of listing it twice.
        EraseReferences(oldFather->m_Children, this, GetInstanceID());
        oldFather->SetDirty();
    }
    if (newFather != nullptr)
    {
        newFather->m_Children.push_back(this);
        newFather->SetDirty();
    }
    m_Father = newFather;

    if ((options & kWorldPositionStays) != 0)
    {
        // The rotation has to be in place before the scale is solved, as SetWorldRotationAndScale
        // builds on it. The position depends on the new father alone.
        SetRotationSafe(rotation);
        SetPosition(position);
        SetWorldRotationAndScale(rotationAndScale);
    }
    else
        SendTransformChanged(kAllChanged);
    SetDirty();
    return true;
}

// Delivers the message to this object first and then to each child's subtree, depth first.
void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (Halvo::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessageAny(message, data);
    // Uses an index and reads the size each round, since a handler may edit the list and
    // invalidate iterators.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = ResolveImmediatePtrChecked(m_Children[i]))
            child->BroadcastMessageAny(message, data);
    }
}

// Sends the message down the whole subtree, even past objects that do not listen themselves.
void Transform::SendTransformChanged(int mask)
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & Halvo::kTransformChangedSupported) != 0)
        gameObject->SendMessage(kTransformChanged, mask, kTransformChanged.parameterClassName);
    // A moved, turned or scaled father always moves its children.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        // Turning a father sends the children rotation and position changes together, as they
        // swing around it.
        if (Transform* child = ResolveImmediatePtrChecked(m_Children[i]))
            child->SendTransformChanged(mask | kPositionChanged);
    }
}

// Paths

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path)
{
    if (path == nullptr)
        return nullptr;
    Transform* current = &transform;
    for (;;)
    {
        // A doubled slash arrives here too: after "a" is matched in "a//b" the rest is "/b", which
        // is searched from the roots.
        if (path[0] == '/')
            return FindActiveTransformWithPath(path);
        // Only a whole ".." element climbs to the father. A name that merely begins with two dots,
        // such as "..x", falls through to the search by name.
        if (path[0] == '.' && path[1] == '.')
        {
            if (path[2] == '/')
            {
                current = current->GetParent();
                if (current == nullptr)
                    return nullptr;
                path += 3;
                continue;
            }
            if (path[2] == '\0')
                return current->GetParent();
        }

        // The element ends at the next slash or at the end of the path. Its length is compared as
        // well, so "Arm" does not match a child named "ArmLeft".
        const char* separator = std::strchr(path, '/');
        const size_t length = separator != nullptr ? size_t(separator - path) : std::strlen(path);
        Transform* match = nullptr;
        for (int i = 0; i < current->GetChildrenCount(); ++i)
        {
            Transform* child = current->GetChild(i);
            if (child == nullptr)
                continue;
            const std::string& name = child->GetName();
            if (name.size() == length && std::memcmp(name.data(), path, length) == 0)
            {
                match = child;
                break;
            }
        }
        // No backtracking to later children of the same name.
        if (match == nullptr || separator == nullptr)
            return match;
        current = match;
        path = separator + 1;
    }
}

// Searches tagged objects first, then the other active ones, and returns the first active match. A
// leading slash admits only roots as the first element. Null, empty and "/" paths find nothing.
Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "/") == 0)
        return nullptr;
    if (gPathSearchNesting >= kMaxPathSearchNesting)
    {
        ErrorString("Transform path search nested too deeply");
        return nullptr;
    }
    const bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    const size_t pathLength = std::strlen(path);

    struct NestingGuard
    {
        NestingGuard() { ++gPathSearchNesting; }
        ~NestingGuard() { --gPathSearchNesting; }
    } guard;

    Halvo::GameObjectManager& manager = Halvo::GetGameObjectManager();
    List<Halvo::GameObject>* lists[2] = {&manager.m_TaggedNodes, &manager.m_ActiveNodes};
    for (List<Halvo::GameObject>* list : lists)
    {
        for (List<Halvo::GameObject>::iterator it = list->begin(); it != list->end(); ++it)
        {
            Halvo::GameObject& gameObject = **it;
            // For "/Root/Arm" the compared path is "Root/Arm"; an object named "Root" matches its
            // first 4 characters, and "Arm" is then searched below it. The size test keeps the
            // comparison inside the path.
            const std::string& name = gameObject.GetName();
            if (name.size() > pathLength || std::memcmp(path, name.data(), name.size()) != 0)
                continue;
            // The name must be a whole path element: "Main" does not match "MainCamera".
            const char* rest = path + name.size();
            if (*rest == '/')
                ++rest;
            else if (*rest != '\0')
                continue;
            Transform* transform = gameObject.QueryComponent<Transform>();
            if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
                continue;
            // The path ends with this object. "Main/" gets here too, because the slash was skipped
            // above, and finds the same object as "Main".
            if (*rest == '\0')
            {
                if (transform->IsActive())
                    return transform;
                continue;
            }
            Transform* found = FindRelativeTransformWithPath(*transform, rest);
            // An inactive or missing result does not end the search: another object with the same
            // first name may still lead to an active one.
            if (found != nullptr && found->IsActive())
                return found;
        }
    }
    return nullptr;
}
