#pragma once
// The Bullet back end's scene: the kit's scene on the library's world, with its step
// (BulletScene.cpp); its queries and its reports are in files of their own, BulletQueries.cpp and
// BulletReports.cpp, each a part of the scene's work as long as the rest.
#include "Runtime/Dynamics/PhysicsKit/BulletConversions.h"
#include "Runtime/Dynamics/PhysicsKit/BulletWheels.h"
#include "Runtime/Dynamics/PhysicsKit/KitContactSolver.h"
#include "Runtime/Dynamics/PhysicsKit/KitDynamicsWorld.h"

#include <utility>
#include <vector>

class BulletActor;
class BulletJoint;

// Lets the broadphase pair two actors only when some pair of their shapes may collide, and a
// trigger with an actor only when it reports one of the actor's shapes.
class ActorPairFilter : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct ContactKey
{
    uint32_t first, second;
    bool operator<(const ContactKey& other) const { return first != other.first ? first < other.first : second < other.second; }
};

class BulletScene : public KitScene
{
public:
    BulletScene(KitSDK& sdk, const KitSceneDesc& desc);
    ~BulletScene() override;

    KitDynamicsWorld& GetWorld() { return *m_World; }

    void AddJoint(BulletJoint& joint) { m_BulletJoints.push_back(&joint); }
    void RemoveJoint(BulletJoint& joint);
    void ActorMassChanged(BulletActor& actor);
    // Wakes both bodies of every joint that holds the actor's body; true when one of them holds
    // it to a body that moves by itself.
    bool WakeJointedTo(BulletActor& actor);
    // Tells the joints that hold the body, and those that hold the bodies they hold, that it was
    // put somewhere new.
    void NoteBodyPutElsewhere(BulletActor& actor);
    // A kinematic body that leads bodies was put or moved: the step carries what it leads.
    void NoteLeader(BulletActor& actor) { m_Leaders.push_back(&actor); }
    // A shape goes, or stops being a trigger: its overlaps go without a report.
    void ForgetTrigger(const KitShape& shape);
    // A kinematic body put somewhere new keeps its old box in the broadphase until something
    // looks there: the next query or step sets it once (SetPutBoxes), as the library's own move of
    // a kinematic body leaves its box to the step. Set at each put, a body put every step paid
    // for its box twice, the put's a thousand instructions beside the library's move of 86.
    void SetBoxLater(BulletActor& actor);
    void SetPutBoxes() const;
    void ForgetPutBox(BulletActor& actor);

protected:
    KitActor* NewActor(const KitActorDesc& desc) override;
    void WillReleaseActor(KitActor& actor) override;
    KitJoint* NewJoint(const KitJointDesc& desc) override;
    void OnGravityChanged() override { m_World->setGravity(ToBullet(GetGravity())); }
    void OnCollisionRulesChanged(KitShape* shape0, KitShape* shape1) override;
    void SimulateImpl(float elapsedTime) override;
    void DeliverReports() override;
    void RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups, KitRaycastMode mode,
        std::vector<KitRaycastHit>& hits) const override;
    void OverlapImpl(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups, bool any, std::vector<KitShape*>& shapes) const override;
    bool SweepCapsuleImpl(const Vector3f& center, float radius, float halfHeight, const Vector3f& motion, const KitShapeFilter& filter, KitSweepHit& hit) const override;
    void CapsuleContactsImpl(const Vector3f& center, float radius, float halfHeight, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts) const override;

private:
    struct Touch
    {
        KitActor* actors[2];
    };
    struct Pending
    {
        KitContactPair pair;
        uint32_t events;
    };
    // A trigger shape and a shape inside it, in report order.
    struct TriggerOverlap
    {
        std::pair<uint32_t, size_t> order[2];
        KitShape* trigger;
        KitShape* other;
        bool operator<(const TriggerOverlap& o) const { return order[0] != o.order[0] ? order[0] < o.order[0] : order[1] < o.order[1]; }
    };
    struct TriggerEvent
    {
        KitShape* trigger;
        KitShape* other;
        uint32_t status;
    };
    struct Break
    {
        BulletJoint* joint;
        float force;
    };
    struct Restored
    {
        KitActor* actor;
        KitRestoreReason reason;
    };
    typedef std::pair<ContactKey, KitContactPair> Gathered;

    void Step(float dt);
    // Once a step for each body, for the first reason the step found.
    void NoteRestored(KitActor& actor, KitRestoreReason reason)
    {
        for (const Restored& r : m_Restored)
        {
            if (r.actor == &actor)
                return;
        }
        m_Restored.push_back({&actor, reason});
    }
    // Every wheel of an awake body finds its ground and acts on its body, ahead of the library's step.
    void StepWheels(float dt);
    // The touching pairs that report, one entry per manifold, unsorted.
    void CollectTouches(float dt, std::vector<Gathered>& into);
    // Sorts by pair and merges each pair's manifolds into one entry.
    static void MergeTouches(std::vector<Gathered>& touches);
    void GatherContacts(float dt);
    void GatherTriggers();
    void CheckJointLimits();
    // Gives each body a kinematic body leads through joints the motion of its leader's move over
    // the step, through what the joints lock, and takes back the last step's (BulletLedBodies.cpp).
    void CarryLedBodies(float dt);
    // The farthest any shape of the scene lies from the point, and a unit more.
    float WorldReach(const Vector3f& point) const;

    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    KitContactSolver m_Solver;
    ActorPairFilter m_Filter;
    KitDynamicsWorld* m_World;
    float m_Accumulated;
    // The touching pairs of the last step, sorted; the step's pairs as they are gathered; the
    // pairs that touched at the end of an earlier sub-step of this step.
    std::vector<std::pair<ContactKey, Touch>> m_Touching;
    std::vector<Gathered> m_Gathered;
    std::vector<Gathered> m_SubStepTouches;
    std::vector<Pending> m_Pending;
    // The overlaps of the last step, sorted, and the trigger reports waiting for FetchResults.
    std::vector<TriggerOverlap> m_Overlaps;
    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<BulletJoint*> m_BulletJoints;
    // The leaders put or moved since the last step; the bodies a leader's move carried in the
    // last step, and this step's carries, kept to spare the step their memory.
    std::vector<BulletActor*> m_Leaders;
    std::vector<BulletActor*> m_Carried;
    // The kinematic bodies put since their boxes were last set.
    mutable std::vector<BulletActor*> m_PutBoxes;
    struct LedCarry
    {
        BulletActor* actor;
        // Where the body stands, and where the carry takes it over the step.
        btTransform from, to;
    };
    std::vector<LedCarry> m_Carries;
    unsigned m_CarryMark = 0;
    std::vector<Break> m_Breaks;
    std::vector<BulletWheelStep> m_WheelSteps;
    // Bodies put back during the step, each once, for FetchResults to report.
    std::vector<Restored> m_Restored;
};
