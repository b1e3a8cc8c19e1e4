#pragma once
// The base of every collision shape: it owns one kit shape while its game object is active,
// on the actor of the nearest active rigid body up its hierarchy or on a static actor of its own,
// with the physic material, the trigger flag and the game object's layer as collision group.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"
#include "Runtime/Utilities/AABB.h"

class KitShape;
class Matrix4x4f;
struct Ray;
struct RaycastHit;
class PhysicMaterial;
class Rigidbody;
class Transform;

// The smallest radius or height a round collider hands the kit.
const float kMinColliderSize = 0.00001f;

class Collider : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Collider, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Collider(ObjectCreationMode mode);
    // Releases the shape.
    ~Collider() override;

    // Registers the class's message handlers and the maker of primitives.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string DescribeMissingReference(const std::string& field) const override;
    void SupportedMessagesDidChange(int mask) override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;

    // Builds the shape for the current size and scale (releasing the old one first); classes
    // without a shape of their own build nothing.
    virtual void Create() {}
    // Refits a live shape to a changed Transform scale.
    virtual void ScaleChanged() {}
    // Releases the shape.
    virtual void Cleanup();
    // The collider's pose relative to the body's Transform; false, after a log line, when it is
    // not finite.
    virtual bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out);
    // Puts a static collider's shape where its Transform is.
    virtual void FetchPoseFromTransform();

    // The body whose actor holds the shape; null for a static collider or without a shape.
    Rigidbody* GetRigidbody() const;
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    // The shape's world bounds; without a shape, the Transform's position with no extent.
    AABB GetBounds() const;
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const;
    // This collider alone against the ray: false without a shape (an inactive collider has none)
    // or without a hit, true and `hit` filled otherwise. A ray that is not finite hits nothing.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit) const;

    // The kit shape while the collider is built; null otherwise.
    KitShape* GetShape() const { return m_Shape; }

    // The body's actor is going, and the shape with it.
    void WillDestroyRigidbodyActor(Rigidbody* body);
    // The body's actor went: an active collider builds its shape elsewhere.
    void DidDestroyRigidbodyActor(Rigidbody* body);
    // The active body of the collider's own game object, else of the nearest ancestor.
    Rigidbody* FindNewAttachedRigidbody();
    // The shape's collision group follows the game object's layer.
    void SetupLayer();

    // Message handlers.
    void TransformChanged(int mask);
    void LayerChanged() { SetupLayer(); }
    void RecreateCollider();

protected:
    // Finishes the descriptor (user data, trigger flags, material, group) and builds the shape on
    // the body it belongs to or on a static actor of its own.
    void FinalizeCreate(KitShapeDesc& desc, bool keepMaterial);
    // A static shape at the Transform's rotation and its TransformPoint(center).
    void FetchPoseFromTransformUtility(const Vector3f& center);
    bool GetRelativeToParentPositionAndRotationUtility(Transform& transform, Transform& parentTransform, const Vector3f& center, Matrix4x4f& out);
    // Re-poses a live shape where its Transform now puts it.
    void UpdatePose();
    // False, after a log line naming the collider, when the pose (`what` puts it there) is one the
    // kit cannot take: the shape stays where it was.
    bool FollowsTransform(const KitPose& pose, const char* what) const;
    // False, after a log line naming the collider, when a stored size is not finite.
    bool CheckFinite(bool finite, const char* what) const;
    // False, after a log line naming the collider, when a stored size makes a shape wider than the
    // kit's reach: `span` is the shape's largest size across in world units.
    bool CheckSpan(float span, const std::string& what) const;
    // Values a script hands in that the kit could not take are refused with a line naming the
    // collider, and the collider keeps what it had: a size or radius `what` that would make the
    // shape `span` world units across, or a centre that would put it beyond the kit's reach (one
    // that puts it at no finite place at all is the re-pose's to report).
    bool AcceptsSpan(float span, const std::string& what) const;
    bool AcceptsCentre(const Vector3f& center) const;
    // False, after the line "The <class> of '<name>' <says>: ... ; <outcome>", for a span too wide.
    bool SpanFits(float span, const std::string& says, const char* outcome) const;
    // Whether the kit takes a shape this many world units across.
    static bool IsSimulatableSpan(float span) { return IsFinite(span) && span <= kKitMaxDistance; }
    // The lossy world scale of the collider's Transform.
    Vector3f GetWorldScale() const;

    PPtr<PhysicMaterial> m_Material;
    KitShape* m_Shape;
    bool m_IsTrigger;
};

// True when no element of the matrix's rotation part, translation or last element is infinite or
// NaN.
bool IsFinite(const Matrix4x4f& matrix);
