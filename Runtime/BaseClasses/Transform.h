#pragma once
// The transform hierarchy: local pose relative to an optional father, the ordered children,
// world queries composed on the spot, and the change message sent down the hierarchy.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/TransformType.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

// Places its game object in the world: rotation, position and scale relative to its father.
class Transform : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Transform, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<ImmediatePtr<Transform>> TransformComList;
    typedef TransformComList::iterator iterator;

    // Bits of the change mask of "OnTransformChanged".
    enum ChangeMask
    {
        kPositionChanged = 1,
        kRotationChanged = 2,
        kScaleChanged = 8,
        kAnimatePhysics = 16,
        kAllChanged = kPositionChanged | kRotationChanged | kScaleChanged,
    };

    // Option bits of SetParent.
    enum SetParentOption
    {
        kWorldPositionStays = 1,
    };

    explicit Transform(ObjectCreationMode mode);
    ~Transform() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string DescribeMissingReference(const std::string& field) const override;
    void CheckConsistency() override;
    void Reset() override;
    int CalculateSupportedMessages() override;
    void Activate() override;

    // Local state.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotationSafe(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    TransformType GetTransformType() const { return m_InternalTransformType; }

    // World state, composed from the father chain on every call.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    TransformType CalculateTransformMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;

    // World setters; a father's world values are read through the queries above.
    void SetPosition(const Vector3f& position);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationSafe(const Quaternionf& rotation);
    void SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    // Angles in radians; the local axis is taken in the father's space.
    void RotateAroundLocalSafe(const Vector3f& axis, float angle);
    void RotateAroundSafe(const Vector3f& worldAxis, float angle);

    // Hierarchy.
    bool SetParent(Transform* newFather, int options = kWorldPositionStays);
    Transform* GetParent() const;
    Transform& GetRoot();
    int GetChildrenCount() const { return int(m_Children.size()); }
    // Null for an index out of range or a child that cannot be loaded.
    Transform* GetChild(int index) const;
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }
    iterator Find(const Transform* child);
    void RemoveFromParent();

    // Sends to this transform's game object, then to every descendant's, depth first.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendTransformChanged(int mask);

    // After the local scale was written in place (animation does): the kind of scale it is.
    void RecalculateTransformType();

private:
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation) { m_LocalRotation = rotation; }
    // Loaded data can form a father cycle, on which every walk up the hierarchy would never
    // end: the cycle is cut at one of its members and reported.
    void BreakFatherCycle();
    // Leaves the father, from both ends, without any message: for the repairs of loaded links.
    static void MakeRoot(Transform& member);
    // Drops children that cannot be loaded, name another father or repeat an earlier entry.
    void RemoveInconsistentChildren();
    // Loaded hierarchies deeper than this are cut, so that recursive walks stay bounded.
    void LimitLoadedDepth();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformType m_InternalTransformType;
    mutable TransformComList m_Children;
    mutable ImmediatePtr<Transform> m_Father;
};

// Number of ancestors: 0 for a root.
int GetTransformDepth(Transform& transform);
// True when `father` is `transform` or one of its ancestors.
bool IsChildOrSameTransform(Transform& transform, Transform& father);
// 1/x, or 0 when |x| is not above 1e-5.
float InverseSafe(float value);
Vector3f InverseSafe(const Vector3f& value);
// The scale (and skew) part of the local-to-world matrix, without rotation and translation.
TransformType CalculateScaleOnlyTransform(Transform& transform, Matrix4x4f& matrix);

// Finds a transform by a "/"-separated path of game object names relative to a transform; ".."
// names the father, a leading "/" searches from the roots.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path);
// Finds an active transform by path among the active game objects.
Transform* FindActiveTransformWithPath(const char* path);
