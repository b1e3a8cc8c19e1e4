#pragma once
// The global manager of rigid-body physics: the project's physics settings, the kit's two
// scenes, the fixed step with its write-back of poses parent before child, interpolation between
// steps, and the registry of physic materials.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Vector3.h"

#include <set>
#include <vector>

class Collider;
struct KitRaycastHit;
class KitScene;
class KitSDK;
class PhysicMaterial;
class Rigidbody;

class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // A body whose Transform follows its simulated pose smoothly between fixed steps.
    struct InterpolationInfo
    {
        InterpolationInfo() : node(this), position(0.0f, 0.0f, 0.0f), rotation(Quaternionf::identity()), body(nullptr), disabled(1) {}
        ListNode_<InterpolationInfo> node;
        Vector3f position;
        Quaternionf rotation;
        Rigidbody* body;
        // Nonzero: leave the Transform alone until the next fixed step has saved a pose.
        int disabled;
    };
    typedef List<InterpolationInfo> InterpolatedBodies;
    typedef List<Rigidbody> BodyList;

    struct RecordedTrigger
    {
        int status;
        Collider* trigger;
        Collider* other;
    };
    struct RecordedJointBreak
    {
        float breakForce;
        int jointInstanceID;
    };

    // Hierarchies deeper than this are ordered as if this deep.
    enum { kMaxDepth = 64 };

    explicit PhysicsManager(ObjectCreationMode mode);
    ~PhysicsManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Class callbacks: the kit starts before any manager loads and stops at shut-down.
    static void InitializeClass();
    static void CleanupClass();

    // Settings; the five thresholds live in the kit.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float threshold);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float penetration);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);

    PPtr<PhysicMaterial> GetDefaultMaterialReference() const { return m_DefaultMaterial; }
    void SetDefaultMaterialReference(PPtr<PhysicMaterial> material);
    // The default material as the last SetupDefaultMaterial resolved it.
    PhysicMaterial* GetDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void SetupDefaultMaterial();

    void RegisterMaterial(PhysicMaterial& material);
    // A destroyed default material leaves scene material 0 with its values and no dangling link.
    void ForgetDefaultMaterial(PhysicMaterial& material);
    const std::set<PPtr<PhysicMaterial>>& GetRegisteredMaterials() const { return m_Materials; }
    void CleanupUnloadableMaterials();

    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    // World queries against the active scene's current poses. The layer mask has bit n for
    // layer n; trigger colliders take no part. A distance of +infinity reaches everything; rays
    // and spheres that are not finite hit nothing.
    // The nearest hit: true and `hit` filled, or false and `hit` untouched.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask);
    // Every collider the ray meets, nearest first. One result for the whole program: the next
    // call replaces it.
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int layerMask);
    bool RaycastTest(const Ray& ray, float distance, int layerMask);
    bool SphereTest(const Vector3f& center, float radius, int layerMask);
    bool CapsuleTest(Vector3f start, Vector3f end, float radius, int layerMask);
    // The colliders whose shapes overlap the sphere, once per shape. The manager's own vector:
    // the next call replaces it.
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, int layerMask);

    // Rigid bodies keep their place here: one list per hierarchy depth, and the list of
    // interpolated bodies.
    void AddBody(int depth, ListNode_<Rigidbody>& node);
    InterpolatedBodies& GetInterpolatedBodies() { return m_InterpolatedBodies; }

    // Recreates the active scene when a scene change has emptied it.
    void RecreateScene();
    void ResetInterpolatedTransformPosition();
    void SetTransformMessageEnabled(bool enabled);
    // One physics step with the delivery of its contacts, triggers and joint breaks.
    virtual void FixedUpdate();
    // Places the transforms of interpolated bodies between physics steps.
    virtual void DynamicUpdate();

    // What the kit reported during the step being delivered.
    std::vector<RecordedTrigger>& GetRecordedTriggers() { return m_RecordedTriggers; }
    std::vector<Collision>& GetRecordedCollisions() { return m_RecordedCollisions; }
    std::vector<RecordedJointBreak>& GetRecordedJointBreaks() { return m_RecordedJointBreaks; }

    // The classes whose transform-changed handler is off while the manager writes poses.
    const std::vector<int>& GetTransformMessageClasses() const { return m_TransformMessageClasses; }

    // A body the kit stopped where it began the step, for the reason the kit gives (a
    // KitRestoreReason). It is named at once, and again each time it is stopped after a quiet
    // second of simulated time; stops within a second of its last line are counted and told, with
    // their number, once that second has passed.
    void NoteBodyStopped(Rigidbody& body, int reason);

    // Attaches fresh report objects to the active scene; the old ones go.
    static void CreateReports();
    static void CleanupReports();

private:
    void SetKitParameter(int parameter, float value);
    float GetKitParameter(int parameter) const;
    // Registers the live materials made while no manager was there to take them.
    void AdoptMaterials();
    void DeliverReports();
    // Tells the stops counted for bodies whose last line is a second old, and forgets the bodies
    // that have been quiet that long.
    void ReportStoppedBodies();

    struct StoppedBody
    {
        int instanceID;
        double lastLine;
        int untold;
        int reason;
    };

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    std::set<PPtr<PhysicMaterial>> m_Materials;
    std::vector<RecordedTrigger> m_RecordedTriggers;
    std::vector<Collision> m_RecordedCollisions;
    std::vector<RecordedJointBreak> m_RecordedJointBreaks;
    std::vector<Collider*> m_OverlapResults;
    int m_SolverIterationCount;
    std::vector<int> m_TransformMessageClasses;
    InterpolatedBodies m_InterpolatedBodies;
    BodyList m_Bodies[kMaxDepth];
    // The thresholds, kept here while the kit is unavailable so that they are not lost.
    float m_UnavailableParameters[8];
    // Which collider and body classes had their transform handler on before a write-back.
    std::vector<bool> m_TransformMessageWasEnabled;
    // The time the fixed steps have simulated, and the bodies stopped within the last second of it.
    double m_SimulatedTime;
    std::vector<StoppedBody> m_StoppedBodies;
};

PhysicsManager* GetPhysicsManager();
// The kit's SDK and scenes; null when the kit did not start.
KitSDK* GetDynamicsSDK();
KitScene* GetDynamicsScene();
KitScene* GetInactiveDynamicsScene();
// False, after logging once, when the kit did not start: physics then does nothing.
bool IsPhysicsAvailable();

// The rotation an angular velocity turns through in dt seconds.
Quaternionf AngularVelocityToQuaternion(const Vector3f& w, float dt);

// The stream the kit reports on: its messages become the engine's log lines.
class KitErrorStream;
KitErrorStream& GetPhysicsErrorStream();

// A kit's hit as the engine reports it: the collider is the hit shape's.
void KitToRaycastHit(const KitRaycastHit& kitHit, RaycastHit& hit);
