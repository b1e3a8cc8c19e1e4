#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"

#include "Runtime/Dynamics/PhysicsKit/BulletJoints.h"
#include "Runtime/Dynamics/PhysicsKit/BulletMeshes.h"
#include "Runtime/Dynamics/PhysicsKit/BulletRays.h"
#include "Runtime/Dynamics/PhysicsKit/BulletWheels.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace
{
// A box thinner than this on an axis still reaches the library with some thickness.
const float kMinBoxExtent = 0.00001f;
// A contact whose surfaces move over each other slower than this is at rest, and holds with
// the static friction.
const float kSlidingSpeed = 0.1f;
// A friction direction shorter than this in the contact plane gives no direction.
const float kMinFrictionDirection = 0.001f;
// The largest turn (radians) a step may make of a body for its gyroscopic term to be taken.
const float kGyroscopicTurn = 4.0f;

btVector3 ToBullet(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBullet(const Quaternionf& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
btTransform ToBullet(const KitPose& pose) { return btTransform(ToBullet(pose.rotation), ToBullet(pose.position)); }
Vector3f FromBullet(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }
Quaternionf FromBullet(const btQuaternion& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
KitPose FromBullet(const btTransform& t) { return KitPose(FromBullet(t.getOrigin()), FromBullet(t.getRotation())); }

// A unit past the corner of the box farthest from the point, or a hundred-thousandth of the way
// farther where that is more (a unit is lost in the rounding of the end of a ray from a hundred
// million units off): no ray from the point needs to reach farther to pass everything inside. The
// farthest corner lies on the far side along each axis on its own: one length to take, every ray
// of a query pays for it. The length is taken in units of its longest side, whose square would
// overflow from about 2e19 on.
float Reach(const btVector3& min, const btVector3& max, const btVector3& p)
{
    const btVector3 farthest(p.x() - min.x() > max.x() - p.x() ? min.x() : max.x(), p.y() - min.y() > max.y() - p.y() ? min.y() : max.y(),
        p.z() - min.z() > max.z() - p.z() ? min.z() : max.z());
    const btVector3 offset = farthest - p;
    const btVector3 size = offset.absolute();
    const btScalar longest = std::max(size.x(), std::max(size.y(), size.z()));
    if (!(longest > 0.0f))
        return 1.0f;
    const btScalar length = longest * (offset / longest).length();
    return length + std::max(btScalar(1), length * 1e-5f);
}

bool IsFiniteVector(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

btCollisionShape* MakeShape(const KitShapeDesc& desc)
{
    switch (desc.type)
    {
        case kKitShapeBox:
        {
            const Vector3f& e = desc.dimensions;
            // The box keeps its outer size; the library shrinks its margin to fit a thin box.
            return new btBoxShape(btVector3(std::max(e.x, kMinBoxExtent), std::max(e.y, kMinBoxExtent), std::max(e.z, kMinBoxExtent)));
        }
        case kKitShapeSphere:
            return new btSphereShape(desc.radius);
        case kKitShapeCapsule:
            if ((desc.capsuleFlags & kKitCapsuleRay) != 0 && desc.radius < kBulletRayRadius)
                return MakeBulletRayShape(desc.radius, desc.height);
            return new btCapsuleShape(desc.radius, desc.height);
        case kKitShapeConvex:
        case kKitShapeMesh:
            return MakeBulletMeshShape(desc);
        case kKitShapeWheel:
            // A wheel has no geometry: the scene's wheel step casts its ray.
            break;
    }
    return nullptr;
}

class BulletScene;
class BulletActor;

// The user index that marks the collision object of a trigger shape; actors' bodies keep the
// library's default.
const int kTriggerObjectIndex = 1;

KitShape* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<KitShape*>(shape->getUserPointer()) : nullptr;
}

// The kit shape a wrapper of the library's collision search stands for: a triangle of a mesh, or a
// child of a compound, is the shape of the wrapper it came from.
KitShape* ShapeOf(const btCollisionObjectWrapper* wrapper)
{
    for (; wrapper != nullptr; wrapper = wrapper->m_parent)
    {
        if (KitShape* shape = ShapeOf(wrapper->getCollisionShape()))
            return shape;
    }
    return nullptr;
}

// A wrapper of a triangle of a mesh, which the library keeps the mesh's part and face for.
bool IsMeshTriangle(const btCollisionObjectWrapper* wrapper)
{
    return wrapper->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE && wrapper->m_parent != nullptr
        && wrapper->m_parent->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

KitActor* ActorOf(const btCollisionObject* object)
{
    return object != nullptr && object->getUserIndex() != kTriggerObjectIndex ? static_cast<KitActor*>(object->getUserPointer()) : nullptr;
}

KitShape* TriggerOf(const btCollisionObject* object)
{
    return object != nullptr && object->getUserIndex() == kTriggerObjectIndex ? static_cast<KitShape*>(object->getUserPointer()) : nullptr;
}

class BulletShape : public KitShape
{
public:
    BulletShape(KitActor& actor, const KitShapeDesc& desc) : KitShape(actor, desc), m_Shape(MakeShape(desc)), m_Built(desc), m_Trigger(nullptr)
    {
        if (m_Shape != nullptr)
            m_Shape->setUserPointer(this);
    }
    ~BulletShape() override
    {
        delete m_Trigger;
        delete m_Shape;
    }

    btCollisionShape* GetBulletShape() const { return m_Shape; }
    // Wheels have no shape in the library: nothing collides with them.
    bool IsPlaced() const { return m_Shape != nullptr; }
    // What the scene's wheel step left the wheel with.
    void SetStepState(float axleSpeed, KitShape* touched, const KitWheelContactData& contact) { SetWheelState(axleSpeed, touched, contact); }
    bool SizeChanged() const
    {
        const KitShapeDesc& desc = GetDesc();
        return desc.dimensions != m_Built.dimensions || desc.radius != m_Built.radius || desc.height != m_Built.height;
    }
    // After a size change the library's shape is made anew.
    void Rebuild()
    {
        delete m_Shape;
        m_Built = GetDesc();
        m_Shape = MakeShape(m_Built);
        m_Shape->setUserPointer(this);
        if (m_Trigger != nullptr)
            m_Trigger->setCollisionShape(m_Shape);
    }

    // A trigger shape stands in the world on its own, with no contact response, and follows its
    // actor; a solid one is a child of its actor's body. Null for a solid shape.
    btCollisionObject* GetTriggerObject() const { return m_Trigger; }
    btCollisionObject& MakeTriggerObject()
    {
        if (m_Trigger == nullptr)
        {
            m_Trigger = new btCollisionObject();
            m_Trigger->setCollisionShape(m_Shape);
            m_Trigger->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Always awake, so that a body asleep inside it still counts as inside.
            m_Trigger->forceActivationState(DISABLE_DEACTIVATION);
            m_Trigger->setUserIndex(kTriggerObjectIndex);
            m_Trigger->setUserPointer(static_cast<KitShape*>(this));
        }
        return *m_Trigger;
    }
    void DropTriggerObject()
    {
        delete m_Trigger;
        m_Trigger = nullptr;
    }

protected:
    void OnGeometryChanged() override;
    void OnFilteringChanged() override;
    bool RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const override;

private:
    btCollisionShape* m_Shape;
    KitShapeDesc m_Built;
    btCollisionObject* m_Trigger;
};

class BulletActor : public KitActor
{
public:
    BulletActor(BulletScene& scene, const KitActorDesc& desc);
    ~BulletActor() override;

    btRigidBody& GetRigidBody() { return *m_RigidBody; }
    // The shape a contact point's or hit's child index names; a part of 0 or more marks a triangle
    // of a mesh, whose index the library gives in place of the child's.
    KitShape* ShapeAt(int index, int part = -1) const;
    void AddToWorld();
    void RemoveFromWorld();
    void RefreshInWorld();

    void ShapeGeometryChanged(BulletShape& shape);
    // The shape became a trigger or stopped being one, or changed its group.
    void ShapeFilteringChanged(BulletShape& shape);
    // Puts the trigger shapes where the actor now is.
    void PoseTriggers();
    // The world placement of one of the actor's shapes.
    btTransform ShapeWorldTransform(const KitShape& shape) const;

    // Before each step: forces, drag, gravity and sleep settings; a kinematic body takes its
    // target. When the forces gathered for the step sum to no finite number the body is stopped
    // where it stands and takes none of them, and false tells so.
    bool PreStep(float dt, const btVector3& gravity);
    // The change of spin the body's own turning makes within the step (the gyroscopic term).
    void TurnGyroscopically(float dt);
    // After each step: the angular speed limit.
    void PostStep();
    // Before each step the body's place is noted while it is a finite number; after it, a body
    // whose pose or velocities are no longer finite goes back there, stopped (true when it did).
    void NoteFinitePose();
    bool RestoreIfNotFinite();
    // Once forces and wheels have acted: a body that would move faster than the solver can take is
    // stopped where it stands (true when it was).
    bool StopIfTooFast(float dt);
    // Back at the noted place, without motion or forces.
    void Restore();
    void ClearForces();
    bool IsAwake() const { return IsDynamic() && m_RigidBody->isActive(); }

protected:
    KitShape* NewShape(const KitShapeDesc& desc) override;
    void WillReleaseShape(KitShape& shape) override;
    KitPose GetGlobalPoseImpl() const override;
    void SetGlobalPoseImpl(const KitPose& pose) override;
    void MoveGlobalPoseImpl(const KitPose& pose) override;
    Vector3f GetLinearVelocityImpl() const override { return FromBullet(m_RigidBody->getLinearVelocity()); }
    void SetLinearVelocityImpl(const Vector3f& velocity) override
    {
        m_RigidBody->setLinearVelocity(ToBullet(velocity));
        WakeIfSetMoving(velocity);
    }
    Vector3f GetAngularVelocityImpl() const override { return FromBullet(m_RigidBody->getAngularVelocity()); }
    void SetAngularVelocityImpl(const Vector3f& velocity) override
    {
        m_RigidBody->setAngularVelocity(ToBullet(velocity));
        WakeIfSetMoving(velocity);
    }
    // The library zeroes the velocities of a sleeping island at every step: a body set moving
    // must wake, or what was set is lost.
    void WakeIfSetMoving(const Vector3f& velocity)
    {
        if (IsDynamic() && !IsKinematic() && SqrMagnitude(velocity) > 0.0f)
            m_RigidBody->activate();
    }
    void AddForceImpl(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp) override;
    bool IsSleepingImpl() const override { return m_RigidBody->getActivationState() == ISLAND_SLEEPING; }
    void WakeUpImpl(float wakeCounter) override;
    void PutToSleepImpl() override;
    void OnMassChanged() override;
    void OnBodyFlagsChanged(uint32_t previous) override;
    void OnFilteringChanged() override { RefreshInWorld(); }

private:
    btTransform ChildTransform(const KitShape& shape) const;
    int ChildIndex(const BulletShape& shape) const;
    // A solid shape joins the body's compound; a trigger shape stands in the world on its own.
    void PlaceShape(BulletShape& shape);
    void UnplaceShape(BulletShape& shape);
    // A lone shape that sits at the centre of mass is the body's shape itself: the library then
    // collides it without going through a compound. A static actor's body stands where its lone
    // solid shape stands, so that its shape too is met without the compound.
    void UpdateCollisionShape();
    // The body's frame in the actor: the centre of mass, or a static actor's lone solid shape's.
    KitPose BodyFrame() const;
    void ApplyMassToBody();
    void ApplyFactors();
    void MakeKinematic(bool kinematic);
    btMatrix3x3 WorldInertia() const;

    BulletScene* m_Scene;
    btCompoundShape m_Compound;
    btRigidBody* m_RigidBody;
    // The centre of mass the library's body stands for, relative to the actor's frame.
    KitPose m_AppliedMassPose;
    bool m_InWorld;
    // Forces gathered for the next step, and impulses to spread over it.
    btVector3 m_Force, m_Torque, m_SmoothImpulse, m_SmoothAngularImpulse;
    bool m_HasMoveTarget;
    btTransform m_MoveTarget;
    btTransform m_FinitePose;
};

class BulletJoint : public KitJoint
{
public:
    BulletJoint(BulletScene& scene, const KitJointDesc& desc);
    ~BulletJoint() override;

    // After a solve: true, with the force or torque that did it, when the constraint had to
    // hold more than its limits allow.
    bool ExceedsLimits(float& breakForce) const;
    // The joint stops acting, broken by the step; the report follows with the step's others.
    void Break();
    // Its frames are kept relative to the bodies' centres of mass: one of them moved.
    void ActorMassChanged(const KitActor& actor);
    // The body was put somewhere by its owner: when the joint holds it, both bodies wake, so
    // that the other one follows instead of sleeping through the move.
    void WakeIfHolding(const btRigidBody& body);
    // Tells the constraint a body it holds was put somewhere new; the other body, or null if it
    // does not hold this one.
    const btRigidBody* PutElsewhereIfHolding(const btRigidBody& body);
    // A kinematic body is put at its new place before the library steps, and moves at the
    // velocity that takes it there. Held to it, a body would be asked to close the whole move as
    // an error on top of following that velocity: it would overshoot, then trail its handle for
    // many steps. For the step the joint measures the error from where the kinematic body was,
    // and follows its velocity from there.
    void PrepareStep(float dt, int iterations);
    void FinishStep();

protected:
    void OnDescChanged() override { Build(); }
    void OnSettingsChanged(uint32_t) override;
    float GetAngleImpl() const override { return m_Constraint != nullptr ? m_Constraint->Angle() : 0.0f; }
    float GetVelocityImpl() const override { return m_Constraint != nullptr ? m_Constraint->Velocity() : 0.0f; }
    void OnDetached() override { Detach(); }

private:
    void Build();
    void Detach();
    btTypedConstraint& Constraint() const { return m_Constraint->Get(); }

    BulletScene* m_Scene;
    std::unique_ptr<BulletJointConstraint> m_Constraint;
    btJointFeedback m_Feedback;
    // The joint's frames on the library's two bodies, relative to their centres of mass, as built.
    btTransform m_Frames[2];
    bool m_FramesShifted;
    // The library's side whose body the joint's carried force and torque are read on: kit actor
    // 0's, or actor 1's when actor 0 is the world. The anchor on that body, from its centre of
    // mass, in the body's frame: the torque the joint carries is taken about it.
    int m_FeedbackSide;
    btVector3 m_FeedbackAnchor;
};

// Lets the broadphase pair two actors only when some pair of their shapes may collide, and a
// trigger with an actor only when it reports one of the actor's shapes.
class ActorPairFilter : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0
            || (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        const btCollisionObject* object0 = static_cast<btCollisionObject*>(proxy0->m_clientObject);
        const btCollisionObject* object1 = static_cast<btCollisionObject*>(proxy1->m_clientObject);
        const KitShape* trigger0 = TriggerOf(object0);
        const KitShape* trigger1 = TriggerOf(object1);
        if (trigger0 != nullptr || trigger1 != nullptr)
        {
            const KitShape* trigger = trigger0 != nullptr ? trigger0 : trigger1;
            const KitActor* other = ActorOf(trigger0 != nullptr ? object1 : object0);
            if (other == nullptr)
                return false;
            for (const KitShape* shape : other->GetShapes())
            {
                if (trigger->GetActor().GetScene().TriggerReports(*trigger, *shape))
                    return true;
            }
            return false;
        }
        const KitActor* a = ActorOf(object0);
        const KitActor* b = ActorOf(object1);
        if (a == nullptr || b == nullptr)
            return true;
        // Static and kinematic actors never push each other.
        const bool aMoves = a->IsDynamic() && !a->IsKinematic(), bMoves = b->IsDynamic() && !b->IsKinematic();
        if (a == b || (!aMoves && !bMoves))
            return false;
        for (const KitShape* sa : a->GetShapes())
        {
            for (const KitShape* sb : b->GetShapes())
            {
                if (a->GetScene().ShapesCollide(*sa, *sb))
                    return true;
            }
        }
        return false;
    }
};

// The kit's friction on the library's solver. The library gives every contact one coefficient
// and no memory of rest; the kit holds a contact at rest with the static coefficients until it
// slides and lets it slide with the dynamic ones, gives an anisotropic material a second pair
// along its direction, and rules the two directions' impulses as a box or, for a body that asks
// for it, as a cone. Before the library sets the contacts up, each point gets its two friction
// directions; after, each direction's row gets its coefficient; after each of the solver's
// sweeps, a cone point's two impulses are brought back inside the cone.
class KitContactSolver : public btSequentialImpulseConstraintSolver
{
protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
        int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
        btIDebugDraw* debugDrawer) override;
    // A group of bodies with a contact deeper than the library closes by speed (a light body
    // pressed into the ground by a heavy one, or dragged at a wall by a heavy one jointed to it)
    // is swept twice as often: the library's sweeps share a push between bodies of very different
    // masses too slowly, and left the light one in what it touches.
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    // The library's pass of split impulses, which closes deep contacts' gaps by moving the bodies,
    // takes the joints' rows that close gaps that way too (BulletPushRows); with them, every
    // contact takes part, so that no joint's push moves a body into what it touches: a contact
    // may close no more than its distance and push no deeper.
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
        int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
        btIDebugDraw* debugDrawer) override;

private:
    struct PointFriction
    {
        btScalar coefficients[2];
        bool cone;
    };
    struct ConeRows
    {
        int rows[2];
    };

    // Chooses the point's friction directions and their coefficients; false when the point joins
    // no two actors' solid shapes, and keeps the library's own friction.
    static bool PreparePoint(const btPersistentManifold& manifold, btManifoldPoint& point, PointFriction& friction);
    // Sets the row's impulse and passes the change on to its two bodies.
    void SetRowImpulse(btSolverConstraint& row, btScalar impulse);
    void ProjectOntoCone(const ConeRows& cone);
    // Whether a contact row closes its gap by moving the bodies: one deeper than the library
    // closes by speed.
    bool HasDeepContact() const;
    // Finds the joints' push rows among the rows the library set up and gives them their speeds.
    void PrepareJointPushes(const btContactSolverInfo& info);
    // One sweep's push along the row towards the push speed its right-hand side asks; returns the
    // change in impulse. A joint's row keeps the turn it gives its bodies apart.
    btScalar Push(btSolverConstraint& row, btScalar rhs, bool joint);

    // The points the kit sets the friction of, in the order the manifolds hold them.
    std::vector<std::pair<btManifoldPoint*, PointFriction>> m_Points;
    std::vector<ConeRows> m_Cones;
    // The joints' push rows among the library's rows of constraints, and each contact row's push
    // right-hand side for a step with such rows.
    std::vector<int> m_JointPushes;
    std::vector<btScalar> m_ContactPushes;
    // The turn the joints' push rows gave each of the solver's bodies.
    std::vector<btVector3> m_JointTurns;
    // Whether the group being solved has a deep contact.
    bool m_Deep = false;
};

// The library's world, its constraints handed to the solver island by island through a table
// made in one pass. The library's own step looks for each island's first constraint, and counts
// them, by scanning the sorted constraints from the start: a cost that grows with the islands
// times the constraints, which a thousand chains of jointed links make the bulk of a step. The
// islands, their order, the constraints' order and the batches the solver is given are the
// library's own.
class KitDynamicsWorld : public btDiscreteDynamicsWorld
{
public:
    KitDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration)
    {
    }

    void solveConstraints(btContactSolverInfo& info) override;
    // The library's own, without its limit on a moving body's box: it takes a body whose box,
    // swept over the step, spans a million units or more (one faster than 5e7 units a second in
    // a step of 0.02 s, or one that large) out of the simulation for good, without a word. The
    // broadphase the kit uses takes boxes of any finite size.
    void updateAabbs() override;
    void integrateTransforms(btScalar timeStep) override;
    void UpdateAabb(btCollisionObject& object);

private:
    static int IslandOf(const btTypedConstraint* constraint)
    {
        const btCollisionObject& a = constraint->getRigidBodyA();
        return a.getIslandTag() >= 0 ? a.getIslandTag() : constraint->getRigidBodyB().getIslandTag();
    }

    struct ByIsland
    {
        bool operator()(const btTypedConstraint* a, const btTypedConstraint* b) const { return IslandOf(a) < IslandOf(b); }
    };

    // Gathers small islands into batches, as the library's callback does, and finds each island's
    // constraints in the table.
    class IslandSolver : public btSimulationIslandManager::IslandCallback
    {
    public:
        IslandSolver(btConstraintSolver& solver, const btContactSolverInfo& info, btIDebugDraw* debugDraw, btDispatcher* dispatcher,
            btTypedConstraint** constraints, int count, const std::vector<std::pair<int, int>>& ranges)
            : m_Solver(&solver), m_Info(&info), m_DebugDraw(debugDraw), m_Dispatcher(dispatcher), m_Constraints(constraints), m_Count(count), m_Ranges(&ranges)
        {
        }

        void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds, int island) override
        {
            if (island < 0)
            {
                m_Solver->solveGroup(bodies, numBodies, manifolds, numManifolds, m_Constraints, m_Count, *m_Info, m_DebugDraw, m_Dispatcher);
                return;
            }
            // Sorted by island, an island's constraints follow one another.
            btTypedConstraint** first = nullptr;
            int count = 0;
            if (size_t(island) < m_Ranges->size() && (*m_Ranges)[size_t(island)].second > 0)
            {
                first = m_Constraints + (*m_Ranges)[size_t(island)].first;
                count = (*m_Ranges)[size_t(island)].second;
            }
            if (m_Info->m_minimumSolverBatchSize <= 1)
            {
                m_Solver->solveGroup(bodies, numBodies, manifolds, numManifolds, first, count, *m_Info, m_DebugDraw, m_Dispatcher);
                return;
            }
            for (int i = 0; i < numBodies; ++i)
                m_Bodies.push_back(bodies[i]);
            for (int i = 0; i < numManifolds; ++i)
                m_Manifolds.push_back(manifolds[i]);
            for (int i = 0; i < count; ++i)
                m_Batch.push_back(first[i]);
            if (m_Batch.size() + m_Manifolds.size() > m_Info->m_minimumSolverBatchSize)
                SolveBatch();
        }

        void SolveBatch()
        {
            m_Solver->solveGroup(m_Bodies.size() ? &m_Bodies[0] : nullptr, m_Bodies.size(), m_Manifolds.size() ? &m_Manifolds[0] : nullptr,
                m_Manifolds.size(), m_Batch.size() ? &m_Batch[0] : nullptr, m_Batch.size(), *m_Info, m_DebugDraw, m_Dispatcher);
            m_Bodies.resize(0);
            m_Manifolds.resize(0);
            m_Batch.resize(0);
        }

    private:
        btConstraintSolver* m_Solver;
        const btContactSolverInfo* m_Info;
        btIDebugDraw* m_DebugDraw;
        btDispatcher* m_Dispatcher;
        btTypedConstraint** m_Constraints;
        int m_Count;
        const std::vector<std::pair<int, int>>* m_Ranges;
        btAlignedObjectArray<btCollisionObject*> m_Bodies;
        btAlignedObjectArray<btPersistentManifold*> m_Manifolds;
        btAlignedObjectArray<btTypedConstraint*> m_Batch;
    };

    // Per island, where its constraints start in the sorted list and how many there are.
    std::vector<std::pair<int, int>> m_IslandRanges;
    // The bodies a step turns by their whole spin, and their turn and spin at its start.
    struct FastTurn
    {
        btRigidBody* body;
        btQuaternion start;
        btVector3 spin;
    };
    std::vector<FastTurn> m_FastTurns;
};

void KitDynamicsWorld::integrateTransforms(btScalar timeStep)
{
    std::vector<FastTurn>& fast = m_FastTurns;
    fast.clear();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isActive() || body->isStaticOrKinematicObject())
            continue;
        const btVector3 spin = body->getAngularVelocity();
        if (spin.length() * timeStep > ANGULAR_MOTION_THRESHOLD)
            fast.push_back({body, body->getWorldTransform().getRotation(), spin});
    }
    if (!fast.empty())
    {
        // A body touching something keeps the library's turn: its contacts are found where it
        // stands at the step's start, and its whole turn left them behind (a cube spun on the
        // ground at 100 radians a second got up on a corner); the library's smaller one keeps it
        // on what it stands on while friction slows it.
        const int manifolds = getDispatcher()->getNumManifolds();
        for (int m = 0; m < manifolds; ++m)
        {
            const btPersistentManifold* manifold = getDispatcher()->getManifoldByIndexInternal(m);
            if (manifold->getNumContacts() == 0 || TriggerOf(manifold->getBody0()) != nullptr || TriggerOf(manifold->getBody1()) != nullptr)
                continue;
            fast.erase(std::remove_if(fast.begin(), fast.end(),
                           [manifold](const FastTurn& turn) { return turn.body == manifold->getBody0() || turn.body == manifold->getBody1(); }),
                fast.end());
        }
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    for (const FastTurn& turn : fast)
    {
        const btScalar speed = turn.spin.length();
        if (!std::isfinite(speed))
            continue;
        btTransform pose = turn.body->getWorldTransform();
        pose.setRotation((btQuaternion(turn.spin / speed, speed * timeStep) * turn.start).normalized());
        turn.body->proceedToTransform(pose);
    }
}

void KitDynamicsWorld::updateAabbs()
{
    for (int i = 0; i < m_collisionObjects.size(); ++i)
    {
        btCollisionObject* object = m_collisionObjects[i];
        if (m_forceUpdateAllAabbs || object->isActive())
            UpdateAabb(*object);
    }
}

void KitDynamicsWorld::UpdateAabb(btCollisionObject& object)
{
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 min, max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    if (getDispatchInfo().m_useContinuous && object.getInternalType() == btCollisionObject::CO_RIGID_BODY && !object.isStaticOrKinematicObject())
    {
        // Swept to where the step's unconstrained motion takes it.
        btVector3 sweptMin, sweptMax;
        object.getCollisionShape()->getAabb(object.getInterpolationWorldTransform(), sweptMin, sweptMax);
        min.setMin(sweptMin);
        max.setMax(sweptMax);
    }
    m_broadphasePairCache->setAabb(object.getBroadphaseHandle(), min - threshold, max + threshold, m_dispatcher1);
}

void KitDynamicsWorld::solveConstraints(btContactSolverInfo& info)
{
    const int count = getNumConstraints();
    m_sortedConstraints.resize(count);
    for (int i = 0; i < count; ++i)
        m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ByIsland());
    btTypedConstraint** constraints = count > 0 ? &m_sortedConstraints[0] : nullptr;
    m_IslandRanges.clear();
    for (int i = 0; i < count; ++i)
    {
        const int island = IslandOf(constraints[i]);
        if (island < 0)
            continue;
        if (size_t(island) >= m_IslandRanges.size())
            m_IslandRanges.resize(size_t(island) + 1, std::make_pair(0, 0));
        std::pair<int, int>& range = m_IslandRanges[size_t(island)];
        if (range.second == 0)
            range.first = i;
        ++range.second;
    }
    IslandSolver solver(*m_constraintSolver, info, getDebugDrawer(), getCollisionWorld()->getDispatcher(), constraints, count, m_IslandRanges);
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(), getCollisionWorld()->getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), &solver);
    solver.SolveBatch();
    m_constraintSolver->allSolved(info, getDebugDrawer());
}

struct ContactKey
{
    uint32_t first, second;
    bool operator<(const ContactKey& other) const { return first != other.first ? first < other.first : second < other.second; }
};

// Pools for pairs and contacts; the library allocates beyond them when a scene needs more, so
// they are kept small: filling the library's default of 4096 each costs tens of milliseconds per scene.
btDefaultCollisionConstructionInfo PoolSizes()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

class BulletScene : public KitScene
{
public:
    BulletScene(KitSDK& sdk, const KitSceneDesc& desc);
    ~BulletScene() override;

    KitDynamicsWorld& GetWorld() { return *m_World; }

    void AddJoint(BulletJoint& joint) { m_BulletJoints.push_back(&joint); }
    void RemoveJoint(BulletJoint& joint);
    void ActorMassChanged(const KitActor& actor);
    // Wakes both bodies of every joint that holds the body.
    void WakeJointedTo(const btRigidBody& body);
    // Tells the joints that hold the body, and those that hold the bodies they hold, that it was
    // put somewhere new.
    void NoteBodyPutElsewhere(const btRigidBody& body);
    // A shape goes, or stops being a trigger: its overlaps go without a report.
    void ForgetTrigger(const KitShape& shape);

protected:
    KitActor* NewActor(const KitActorDesc& desc) override { return new BulletActor(*this, desc); }
    void WillReleaseActor(KitActor& actor) override;
    KitJoint* NewJoint(const KitJointDesc& desc) override { return new BulletJoint(*this, desc); }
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
    std::vector<Break> m_Breaks;
    std::vector<BulletWheelStep> m_WheelSteps;
    // Bodies put back during the step, each once, for FetchResults to report.
    std::vector<Restored> m_Restored;
};

class BulletSDK : public KitSDK
{
public:
    explicit BulletSDK(KitErrorStream& errors) : KitSDK(errors) {}

protected:
    KitScene* NewScene(const KitSceneDesc& desc) override { return new BulletScene(*this, desc); }
    KitTriangleMesh* NewTriangleMesh(KitCookedMesh& data) override { return NewBulletTriangleMesh(*this, data); }
    KitConvexMesh* NewConvexMesh(KitCookedMesh& data) override { return NewBulletConvexMesh(*this, data); }
};

// Per contact: friction and bounce from the two shapes' materials by their combine rules.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0, const btCollisionObjectWrapper* wrap1,
    int part1, int index1)
{
    const KitShape* shape0 = ShapeOf(wrap0);
    const KitShape* shape1 = ShapeOf(wrap1);
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    // Contacts on a mesh never catch on the edges between its faces.
    if (IsMeshTriangle(wrap0))
        AdjustBulletMeshContact(point, wrap0, wrap1, part0, index0, true, (shape0->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0);
    else if (IsMeshTriangle(wrap1))
        AdjustBulletMeshContact(point, wrap1, wrap0, part1, index1, false, (shape1->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0);
    const KitScene& scene = shape0->GetActor().GetScene();
    const KitMaterialDesc& m0 = scene.MaterialForIndex(shape0->GetMaterial());
    const KitMaterialDesc& m1 = scene.MaterialForIndex(shape1->GetMaterial());
    const bool frictionless = ((m0.flags | m1.flags) & kKitMaterialDisableFriction) != 0;
    point.m_combinedFriction = frictionless ? 0.0f : KitCombine(m0.frictionCombineMode, m0.dynamicFriction, m1.frictionCombineMode, m1.dynamicFriction);
    point.m_combinedRestitution = KitCombine(m0.restitutionCombineMode, m0.restitution, m1.restitutionCombineMode, m1.restitution);
    return true;
}

// Shapes of compound bodies are filtered one by one, as the kit filters shapes; a trigger meets
// only the shapes it reports.
bool ShapePairCollides(const btCollisionShape* a, const btCollisionShape* b)
{
    const KitShape* shapeA = ShapeOf(a);
    const KitShape* shapeB = ShapeOf(b);
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    const KitScene& scene = shapeA->GetActor().GetScene();
    if (shapeA->IsTrigger())
        return scene.TriggerReports(*shapeA, *shapeB);
    if (shapeB->IsTrigger())
        return scene.TriggerReports(*shapeB, *shapeA);
    return scene.ShapesCollide(*shapeA, *shapeB);
}

void InstallLibraryHooks()
{
    gContactAddedCallback = &CombineMaterials;
    gCompoundChildShapePairCallback = &ShapePairCollides;
    gCompoundCompoundChildShapePairCallback = &ShapePairCollides;
    gDeactivationTime = kKitDefaultWakeCounter;
}

// Shape

void BulletShape::OnGeometryChanged() { static_cast<BulletActor&>(GetActor()).ShapeGeometryChanged(*this); }

void BulletShape::OnFilteringChanged() { static_cast<BulletActor&>(GetActor()).ShapeFilteringChanged(*this); }

// Feeds the ray's hits on one object to a collector: the shape each names, kept when its group is
// asked for and it is no trigger, or always when the collector casts against one shape alone.
class KitRayCallback : public btCollisionWorld::RayResultCallback
{
public:
    KitRayCallback(const btVector3& from, const btVector3& to, float length, uint32_t groups, KitRaycastMode mode, std::vector<KitRaycastHit>& hits)
        : m_From(from), m_To(to), m_Length(length), m_Groups(groups), m_Mode(mode), m_Hits(&hits), m_OnlyShape(nullptr)
    {
    }

    // Casting against one shape alone: whatever it is, it counts.
    void SetOnlyShape(KitShape* shape) { m_OnlyShape = shape; }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;

private:
    btVector3 m_From, m_To;
    float m_Length;
    uint32_t m_Groups;
    KitRaycastMode m_Mode;
    std::vector<KitRaycastHit>* m_Hits;
    KitShape* m_OnlyShape;
};

// Actor

BulletActor::BulletActor(BulletScene& scene, const KitActorDesc& desc)
    : KitActor(scene, desc)
    , m_Scene(&scene)
    , m_Compound(true, int(desc.shapes.size()))
    , m_RigidBody(nullptr)
    , m_AppliedMassPose(GetBody().massLocalPose)
    , m_InWorld(false)
    , m_Force(0, 0, 0)
    , m_Torque(0, 0, 0)
    , m_SmoothImpulse(0, 0, 0)
    , m_SmoothAngularImpulse(0, 0, 0)
    , m_HasMoveTarget(false)
    , m_FinitePose(btTransform::getIdentity())
{
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &m_Compound);
    // The engine applies the kit's drag itself: the library's damping is clamped to 1.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_friction = 0.0f;
    info.m_restitution = 0.0f;
    m_RigidBody = new btRigidBody(info);
    // The gyroscopic term is the kit's own (TurnGyroscopically), not the library's.
    m_RigidBody->setFlags(m_RigidBody->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    m_RigidBody->setUserPointer(static_cast<KitActor*>(this));
    m_RigidBody->setCollisionFlags(m_RigidBody->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    const btTransform world = ToBullet(desc.globalPose * m_AppliedMassPose);
    m_RigidBody->setWorldTransform(world);
    m_RigidBody->setInterpolationWorldTransform(world);
    if (IsDynamic())
    {
        const KitBodyDesc& body = GetBody();
        m_RigidBody->setLinearVelocity(ToBullet(body.linearVelocity));
        m_RigidBody->setAngularVelocity(ToBullet(body.angularVelocity));
        m_RigidBody->setSleepingThresholds(GetSleepLinearVelocity(), GetSleepAngularVelocity());
        ApplyMassToBody();
        ApplyFactors();
        if (IsKinematic())
            MakeKinematic(true);
        else if (body.wakeUpCounter <= 0.0f)
            m_RigidBody->forceActivationState(ISLAND_SLEEPING);
        else
            m_RigidBody->setDeactivationTime(std::max(0.0f, gDeactivationTime - body.wakeUpCounter));
    }
    AddToWorld();
}

BulletActor::~BulletActor()
{
    for (KitShape* shape : GetShapes())
    {
        if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
            m_Scene->GetWorld().removeCollisionObject(trigger);
    }
    RemoveFromWorld();
    m_RigidBody->setCollisionShape(&m_Compound);
    // The compound goes with the actor; the shapes themselves go with the base class.
    while (m_Compound.getNumChildShapes() > 0)
        m_Compound.removeChildShapeByIndex(m_Compound.getNumChildShapes() - 1);
    delete m_RigidBody;
}

void BulletActor::AddToWorld()
{
    if (m_InWorld)
        return;
    // Every pair goes through the actor-pair filter, which knows static from moving.
    m_Scene->GetWorld().addRigidBody(m_RigidBody, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    m_InWorld = true;
}

void BulletActor::RemoveFromWorld()
{
    if (!m_InWorld)
        return;
    m_Scene->GetWorld().removeRigidBody(m_RigidBody);
    m_InWorld = false;
}

// Pairs, contact points and cached filtering all start afresh.
void BulletActor::RefreshInWorld()
{
    if (!m_InWorld)
        return;
    m_Scene->GetWorld().refreshBroadphaseProxy(m_RigidBody);
    m_Scene->GetWorld().UpdateAabb(*m_RigidBody);
}

btTransform BulletActor::ChildTransform(const KitShape& shape) const
{
    return ToBullet(m_AppliedMassPose.Inverse() * shape.GetLocalPose());
}

int BulletActor::ChildIndex(const BulletShape& shape) const
{
    for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
    {
        if (m_Compound.getChildShape(i) == shape.GetBulletShape())
            return i;
    }
    return -1;
}

KitShape* BulletActor::ShapeAt(int index, int part) const
{
    if (m_RigidBody->getCollisionShape() != &m_Compound)
        return ShapeOf(m_RigidBody->getCollisionShape());
    if (part >= 0)
    {
        // The library names the mesh's face, not the child: a body holds its triangle meshes one at
        // a time in practice, so the first is the one.
        for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
        {
            if (m_Compound.getChildShape(i)->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
                return ShapeOf(m_Compound.getChildShape(i));
        }
    }
    return index >= 0 && index < m_Compound.getNumChildShapes() ? ShapeOf(m_Compound.getChildShape(index)) : nullptr;
}

// Contact friction

bool KitContactSolver::PreparePoint(const btPersistentManifold& manifold, btManifoldPoint& point, PointFriction& friction)
{
    const BulletActor* actors[2] = {static_cast<const BulletActor*>(ActorOf(manifold.getBody0())),
        static_cast<const BulletActor*>(ActorOf(manifold.getBody1()))};
    if (actors[0] == nullptr || actors[1] == nullptr)
        return false;
    const KitShape* shapes[2] = {actors[0]->ShapeAt(point.m_index0, point.m_partId0), actors[1]->ShapeAt(point.m_index1, point.m_partId1)};
    if (shapes[0] == nullptr || shapes[1] == nullptr)
        return false;
    const KitScene& scene = actors[0]->GetScene();
    const KitMaterialDesc* materials[2] = {&scene.MaterialForIndex(shapes[0]->GetMaterial()), &scene.MaterialForIndex(shapes[1]->GetMaterial())};

    // How fast the first body slides over the second at the point.
    const btVector3& normal = point.m_normalWorldOnB;
    btVector3 relative(0, 0, 0);
    if (const btRigidBody* body = btRigidBody::upcast(manifold.getBody0()))
        relative += body->getVelocityInLocalPoint(point.getPositionWorldOnA() - body->getCenterOfMassPosition());
    if (const btRigidBody* body = btRigidBody::upcast(manifold.getBody1()))
        relative -= body->getVelocityInLocalPoint(point.getPositionWorldOnB() - body->getCenterOfMassPosition());
    const btVector3 sliding = relative - normal * normal.dot(relative);
    const bool atRest = sliding.length2() <= kSlidingSpeed * kSlidingSpeed;

    const uint32_t flags = materials[0]->flags | materials[1]->flags;
    const bool useStatic = atRest && (flags & kKitMaterialDisableStrongFriction) == 0;
    auto combined = [&](bool alongAnisotropy) {
        if ((flags & kKitMaterialDisableFriction) != 0)
            return 0.0f;
        float values[2];
        for (int i = 0; i < 2; ++i)
        {
            const KitMaterialDesc& m = *materials[i];
            const bool second = alongAnisotropy && (m.flags & kKitMaterialAnisotropic) != 0;
            values[i] = second ? (useStatic ? m.staticFrictionV : m.dynamicFrictionV) : (useStatic ? m.staticFriction : m.dynamicFriction);
        }
        return KitCombine(materials[0]->frictionCombineMode, values[0], materials[1]->frictionCombineMode, values[1]);
    };

    // An anisotropic material's direction lies in its shape's frame; the first one that crosses the
    // contact plane leads.
    btVector3 first(0, 0, 0);
    bool anisotropic = false;
    for (int i = 0; i < 2 && !anisotropic; ++i)
    {
        if ((materials[i]->flags & kKitMaterialAnisotropic) == 0)
            continue;
        const btVector3 direction = ToBullet(shapes[i]->GetGlobalPose().rotation * materials[i]->dirOfAnisotropy);
        first = direction - normal * normal.dot(direction);
        anisotropic = first.length2() > kMinFrictionDirection * kMinFrictionDirection;
    }
    btVector3 second;
    if (anisotropic)
        first.normalize();
    else if (!atRest)
        first = sliding.normalized();
    else
        btPlaneSpace1(normal, first, second);
    second = first.cross(normal).normalized();

    point.m_lateralFrictionDir1 = first;
    point.m_lateralFrictionDir2 = second;
    point.m_contactMotion1 = point.m_contactMotion2 = 0.0f;
    point.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
    friction.coefficients[1] = combined(false);
    friction.coefficients[0] = anisotropic ? combined(true) : friction.coefficients[1];
    friction.cone = actors[0]->ReadActorFlag(kKitActorForceConeFriction) || actors[1]->ReadActorFlag(kKitActorForceConeFriction);
    return true;
}

btScalar KitContactSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
    int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    m_Points.clear();
    for (int m = 0; m < numManifolds; ++m)
    {
        btPersistentManifold& manifold = *manifolds[m];
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            btManifoldPoint& point = manifold.getContactPoint(p);
            PointFriction friction;
            // Points left to the library choose their directions as the library does.
            point.m_contactPointFlags &= ~BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
            point.m_userPersistentData = nullptr;
            if (PreparePoint(manifold, point, friction))
            {
                m_Points.emplace_back(&point, friction);
                // The library keeps a point's own data out of its rows: the rows find the
                // point's friction by this number, one past its place in the list.
                point.m_userPersistentData = reinterpret_cast<void*>(m_Points.size());
            }
        }
    }

    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(bodies, numBodies, manifolds, numManifolds,
        constraints, numConstraints, info, debugDrawer);

    // A point's rows follow each other, its first direction first; each names the point's contact row.
    m_Cones.clear();
    int lastContact = -1;
    int row = 0;
    for (int i = 0; i < m_tmpSolverContactFrictionConstraintPool.size(); ++i)
    {
        btSolverConstraint& friction = m_tmpSolverContactFrictionConstraintPool[i];
        row = friction.m_frictionIndex == lastContact ? row + 1 : 0;
        lastContact = friction.m_frictionIndex;
        const btManifoldPoint* point = static_cast<const btManifoldPoint*>(m_tmpSolverContactConstraintPool[friction.m_frictionIndex].m_originalContactPoint);
        const size_t number = point != nullptr ? reinterpret_cast<size_t>(point->m_userPersistentData) : 0;
        if (number == 0 || number > m_Points.size() || row > 1)
            continue;
        const PointFriction& found = m_Points[number - 1].second;
        friction.m_friction = found.coefficients[row];
        if (!found.cone)
            continue;
        if (row == 0)
            m_Cones.push_back({{i, -1}});
        else if (!m_Cones.empty() && m_Cones.back().rows[0] == i - 1)
            m_Cones.back().rows[1] = i;
    }
    for (const std::pair<btManifoldPoint*, PointFriction>& entry : m_Points)
        entry.first->m_userPersistentData = nullptr;
    PrepareJointPushes(info);
    return result;
}

bool KitContactSolver::HasDeepContact() const
{
    for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i)
    {
        if (m_tmpSolverContactConstraintPool[i].m_rhsPenetration != 0.0f)
            return true;
    }
    return false;
}

btScalar KitContactSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
    int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    m_Deep = HasDeepContact();
    if (!m_Deep)
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(bodies, numBodies, manifolds, numManifolds, constraints,
            numConstraints, info, debugDrawer);
    btContactSolverInfo twice = info;
    twice.m_numIterations *= 2;
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(bodies, numBodies, manifolds, numManifolds, constraints,
        numConstraints, twice, debugDrawer);
}

void KitContactSolver::PrepareJointPushes(const btContactSolverInfo& info)
{
    m_JointPushes.clear();
    if (!info.m_splitImpulse)
        return;
    // A constraint's rows follow one another in the order it gave them.
    const btTypedConstraint* current = nullptr;
    const BulletPushRows* pushes = nullptr;
    int first = 0;
    for (int i = 0; i < m_tmpSolverNonContactConstraintPool.size(); ++i)
    {
        btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[i];
        btTypedConstraint* constraint = static_cast<btTypedConstraint*>(row.m_originalContactPoint);
        if (constraint != current)
        {
            current = constraint;
            first = i;
            pushes = constraint != nullptr && constraint->getUserConstraintType() == kBulletPushRowsType
                ? static_cast<const BulletPushRows*>(constraint->getUserConstraintPtr())
                : nullptr;
            if (pushes == nullptr || pushes->PushRows().empty())
                continue;
            for (const BulletPushRow& push : pushes->PushRows())
            {
                const int index = first + push.row;
                if (index >= m_tmpSolverNonContactConstraintPool.size()
                    || m_tmpSolverNonContactConstraintPool[index].m_originalContactPoint != constraint)
                    continue;
                btSolverConstraint& pushed = m_tmpSolverNonContactConstraintPool[index];
                // A gap closes by the library's share for split impulses; a stop's room is all the
                // row allows.
                const btScalar share = !push.oneWay || push.speed > 0.0f ? info.m_erp2 : 1.0f;
                pushed.m_rhsPenetration = push.speed * share * pushed.m_jacDiagABInv;
                m_JointPushes.push_back(index);
            }
        }
    }
}

btScalar KitContactSolver::Push(btSolverConstraint& row, btScalar rhs, bool joint)
{
    btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
    btScalar delta = rhs - btScalar(row.m_appliedPushImpulse) * row.m_cfm;
    const btScalar speedA = row.m_contactNormal1.dot(a.internalGetPushVelocity()) + row.m_relpos1CrossNormal.dot(a.internalGetTurnVelocity());
    const btScalar speedB = row.m_contactNormal2.dot(b.internalGetPushVelocity()) + row.m_relpos2CrossNormal.dot(b.internalGetTurnVelocity());
    delta -= (speedA + speedB) * row.m_jacDiagABInv;
    const btScalar sum = btScalar(row.m_appliedPushImpulse) + delta;
    const btScalar clamped = std::max(btScalar(row.m_lowerLimit), std::min(btScalar(row.m_upperLimit), sum));
    delta = clamped - btScalar(row.m_appliedPushImpulse);
    row.m_appliedPushImpulse = clamped;
    a.internalApplyPushImpulse(row.m_contactNormal1 * a.internalGetInvMass(), row.m_angularComponentA, delta);
    b.internalApplyPushImpulse(row.m_contactNormal2 * b.internalGetInvMass(), row.m_angularComponentB, delta);
    if (joint)
    {
        if (a.m_originalBody != nullptr)
            m_JointTurns[size_t(row.m_solverBodyIdA)] += row.m_angularComponentA * (delta * a.m_angularFactor);
        if (b.m_originalBody != nullptr)
            m_JointTurns[size_t(row.m_solverBodyIdB)] += row.m_angularComponentB * (delta * b.m_angularFactor);
    }
    return delta;
}

void KitContactSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
    btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer)
{
    if (m_JointPushes.empty() && !m_Deep)
    {
        btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds,
            constraints, numConstraints, info, debugDrawer);
        return;
    }
    const btScalar fps = info.m_timeStep > 0.0f ? 1.0f / info.m_timeStep : 0.0f;
    const int contacts = m_tmpSolverContactConstraintPool.size();
    m_ContactPushes.resize(size_t(contacts));
    for (int i = 0; i < contacts; ++i)
    {
        const btSolverConstraint& row = m_tmpSolverContactConstraintPool[i];
        btScalar rhs = row.m_rhsPenetration;
        if (rhs == 0.0f)
        {
            // A contact the library leaves to speed: it may close what lies between, no more.
            const btManifoldPoint* point = static_cast<const btManifoldPoint*>(row.m_originalContactPoint);
            const btScalar distance = point != nullptr ? point->getDistance() : 0.0f;
            rhs = -std::max(btScalar(0), distance) * fps * row.m_jacDiagABInv;
        }
        m_ContactPushes[size_t(i)] = rhs;
    }
    m_JointTurns.assign(size_t(m_tmpSolverBodyPool.size()), btVector3(0, 0, 0));
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration)
    {
        btScalar residual = 0.0f;
        // The contacts have the last word in each sweep: a joint's push never ends a sweep inside
        // what a body touches.
        for (int i : m_JointPushes)
        {
            btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[i];
            const btScalar delta = Push(row, row.m_rhsPenetration, true);
            residual = std::max(residual, delta * delta);
        }
        for (int j = 0; j < contacts; ++j)
        {
            const int i = m_orderTmpConstraintPool[j];
            const btScalar delta = Push(m_tmpSolverContactConstraintPool[i], m_ContactPushes[size_t(i)], false);
            residual = std::max(residual, delta * delta);
        }
        if (residual <= info.m_leastSquaresResidualThreshold)
            break;
    }
    // The library turns a body by a share of its split impulses' turn, which keeps a deep contact
    // from spinning what it pushes out; a joint's turn is its whole gap and is taken whole.
    const btScalar share = info.m_splitImpulseTurnErp;
    if (share > 0.0f)
    {
        for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
            m_tmpSolverBodyPool[i].internalGetTurnVelocity() += m_JointTurns[size_t(i)] * (1.0f / share - 1.0f);
    }
}

btScalar KitContactSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
    int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    const btScalar residual = btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies, manifolds,
        numManifolds, constraints, numConstraints, info, debugDrawer);
    for (const ConeRows& cone : m_Cones)
    {
        if (cone.rows[1] >= 0)
            ProjectOntoCone(cone);
    }
    return residual;
}

void KitContactSolver::SetRowImpulse(btSolverConstraint& row, btScalar impulse)
{
    const btScalar change = impulse - btScalar(row.m_appliedImpulse);
    row.m_appliedImpulse = impulse;
    btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
    a.internalApplyImpulse(row.m_contactNormal1 * a.internalGetInvMass(), row.m_angularComponentA, change);
    b.internalApplyImpulse(row.m_contactNormal2 * b.internalGetInvMass(), row.m_angularComponentB, change);
}

void KitContactSolver::ProjectOntoCone(const ConeRows& cone)
{
    btSolverConstraint& first = m_tmpSolverContactFrictionConstraintPool[cone.rows[0]];
    btSolverConstraint& second = m_tmpSolverContactFrictionConstraintPool[cone.rows[1]];
    const btScalar normal = m_tmpSolverContactConstraintPool[first.m_frictionIndex].m_appliedImpulse;
    if (normal <= 0.0f)
        return;
    // The box lets each direction carry its own limit; the cone (an ellipse for two coefficients)
    // lets both together carry no more than the normal impulse allows.
    btScalar measure = 0.0f;
    for (const btSolverConstraint* row : {&first, &second})
    {
        if (row->m_friction > 0.0f)
        {
            const btScalar share = btScalar(row->m_appliedImpulse) / row->m_friction;
            measure += share * share;
        }
    }
    measure = std::sqrt(measure);
    if (measure <= normal)
        return;
    const btScalar scale = normal / measure;
    SetRowImpulse(first, btScalar(first.m_appliedImpulse) * scale);
    SetRowImpulse(second, btScalar(second.m_appliedImpulse) * scale);
}

btScalar KitRayCallback::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace)
{
    const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(result.m_collisionObject));
    KitShape* shape = m_OnlyShape;
    // A compound names its child; a lone shape is the body's own; a mesh names its face.
    const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
    const int part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
    if (shape == nullptr)
    {
        if (actor == nullptr)
            return m_closestHitFraction;
        shape = actor->ShapeAt(index, part);
        if (shape == nullptr || shape->IsTrigger() || (m_Groups & (1u << shape->GetGroup())) == 0)
            return m_closestHitFraction;
    }
    const btScalar fraction = result.m_hitFraction;
    btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (normal.length2() > 0.0f)
        normal.normalize();
    KitRaycastHit hit;
    hit.shape = shape;
    hit.point = FromBullet(m_From.lerp(m_To, fraction));
    hit.normal = FromBullet(normal);
    hit.distance = fraction * m_Length;
    if (shape->GetType() == kKitShapeMesh && part >= 0)
    {
        // The face in the kit mesh's own numbering, and the place on it.
        const KitMesh& mesh = *shape->GetMesh();
        hit.faceID = BulletMeshFace(mesh, index);
        const BulletActor& owner = static_cast<const BulletActor&>(shape->GetActor());
        const btVector3 local = owner.ShapeWorldTransform(*shape).invXform(m_From.lerp(m_To, fraction));
        mesh.GetBarycentric(hit.faceID, FromBullet(local), hit.u, hit.v);
    }
    if (m_Mode == kKitRaycastAll)
    {
        m_Hits->push_back(hit);
        m_closestHitFraction = 1.0f;
        return 1.0f;
    }
    // The nearest so far; the library skips what lies beyond it from now on.
    if (m_Hits->empty())
        m_Hits->push_back(hit);
    else
        m_Hits->front() = hit;
    m_closestHitFraction = m_Mode == kKitRaycastAny ? 0.0f : fraction;
    return m_closestHitFraction;
}

bool BulletShape::RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const
{
    const BulletActor& actor = static_cast<const BulletActor&>(GetActor());
    const btTransform world = actor.ShapeWorldTransform(*this);
    const btVector3 from = ToBullet(origin);
    // Past the far side of the shape is far enough, and a ray no longer keeps the squares of its
    // length finite.
    if (maxDistance > 1.0f)
    {
        btVector3 min, max;
        m_Shape->getAabb(world, min, max);
        maxDistance = std::min(maxDistance, Reach(min, max, from));
    }
    const btVector3 to = from + ToBullet(direction) * maxDistance;
    // A ray whose end single precision cannot hold meets nothing.
    if (!IsFiniteVector(to))
        return false;
    std::vector<KitRaycastHit> hits;
    KitRayCallback callback(from, to, maxDistance, ~0u, kKitRaycastClosest, hits);
    callback.SetOnlyShape(const_cast<BulletShape*>(this));
    btCollisionObject probe;
    probe.setCollisionShape(m_Shape);
    probe.setWorldTransform(world);
    const btCollisionObjectWrapper wrapper(nullptr, m_Shape, &probe, world, -1, -1);
    BulletRayTestSingle(from, to, wrapper, callback);
    if (hits.empty())
        return false;
    hit = hits.front();
    return true;
}

KitPose BulletActor::BodyFrame() const
{
    if (!IsDynamic() && m_Compound.getNumChildShapes() == 1)
    {
        if (const KitShape* shape = ShapeOf(m_Compound.getChildShape(0)))
            return shape->GetLocalPose();
    }
    return GetBody().massLocalPose;
}

void BulletActor::UpdateCollisionShape()
{
    const KitPose frame = BodyFrame();
    if (!(frame == m_AppliedMassPose))
    {
        // Where the actor and its shapes stand in the world stays as it was.
        const KitPose actorPose = GetGlobalPoseImpl();
        m_AppliedMassPose = frame;
        for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
            m_Compound.updateChildTransform(i, ChildTransform(*ShapeOf(m_Compound.getChildShape(i))), false);
        m_Compound.recalculateLocalAabb();
        const btTransform world = ToBullet(actorPose * m_AppliedMassPose);
        m_RigidBody->setWorldTransform(world);
        m_RigidBody->setInterpolationWorldTransform(world);
        m_RigidBody->updateInertiaTensor();
    }
    btCollisionShape* wanted = &m_Compound;
    if (m_Compound.getNumChildShapes() == 1)
    {
        const btTransform& child = m_Compound.getChildTransform(0);
        const btQuaternion rotation = child.getRotation();
        if (child.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(rotation.w()) - 1.0f) < 1e-7f)
            wanted = m_Compound.getChildShape(0);
    }
    if (m_RigidBody->getCollisionShape() != wanted)
        m_RigidBody->setCollisionShape(wanted);
}

KitShape* BulletActor::NewShape(const KitShapeDesc& desc)
{
    BulletShape* shape = new BulletShape(*this, desc);
    PlaceShape(*shape);
    return shape;
}

void BulletActor::WillReleaseShape(KitShape& shape)
{
    UnplaceShape(static_cast<BulletShape&>(shape));
}

void BulletActor::PlaceShape(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (shape.IsTrigger())
    {
        btCollisionObject& trigger = shape.MakeTriggerObject();
        trigger.setWorldTransform(ShapeWorldTransform(shape));
        m_Scene->GetWorld().addCollisionObject(&trigger, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
        return;
    }
    m_Compound.addChildShape(ChildTransform(shape), shape.GetBulletShape());
    UpdateCollisionShape();
    RefreshInWorld();
}

void BulletActor::UnplaceShape(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (btCollisionObject* trigger = shape.GetTriggerObject())
    {
        m_Scene->ForgetTrigger(shape);
        m_Scene->GetWorld().removeCollisionObject(trigger);
        shape.DropTriggerObject();
        return;
    }
    // Overlaps of triggers with this shape go with it.
    m_Scene->ForgetTrigger(shape);
    m_RigidBody->setCollisionShape(&m_Compound);
    m_Compound.removeChildShape(shape.GetBulletShape());
    UpdateCollisionShape();
    RefreshInWorld();
}

void BulletActor::ShapeFilteringChanged(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (shape.IsTrigger() != (shape.GetTriggerObject() != nullptr))
    {
        UnplaceShape(shape);
        PlaceShape(shape);
        return;
    }
    if (btCollisionObject* trigger = shape.GetTriggerObject())
        m_Scene->GetWorld().refreshBroadphaseProxy(trigger);
    RefreshInWorld();
}

btTransform BulletActor::ShapeWorldTransform(const KitShape& shape) const
{
    return m_RigidBody->getWorldTransform() * ChildTransform(shape);
}

void BulletActor::PoseTriggers()
{
    for (KitShape* shape : GetShapes())
    {
        if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
            trigger->setWorldTransform(ShapeWorldTransform(*shape));
    }
}

void BulletActor::ShapeGeometryChanged(BulletShape& shape)
{
    if (!shape.IsPlaced())
        return;
    if (btCollisionObject* trigger = shape.GetTriggerObject())
    {
        trigger->setWorldTransform(ShapeWorldTransform(shape));
        if (shape.SizeChanged())
        {
            // Pairs that knew the old shape start afresh.
            shape.Rebuild();
            m_Scene->GetWorld().refreshBroadphaseProxy(trigger);
        }
        m_Scene->GetWorld().UpdateAabb(*trigger);
        return;
    }
    const int index = ChildIndex(shape);
    if (index < 0)
        return;
    if (!shape.SizeChanged())
    {
        m_Compound.updateChildTransform(index, ChildTransform(shape), true);
    }
    else
    {
        // The old shape goes: nothing may point at it any more.
        m_RigidBody->setCollisionShape(&m_Compound);
        m_Compound.removeChildShapeByIndex(index);
        shape.Rebuild();
        m_Compound.addChildShape(ChildTransform(shape), shape.GetBulletShape());
    }
    UpdateCollisionShape();
    RefreshInWorld();
}

KitPose BulletActor::GetGlobalPoseImpl() const
{
    return FromBullet(m_RigidBody->getWorldTransform()) * m_AppliedMassPose.Inverse();
}

void BulletActor::SetGlobalPoseImpl(const KitPose& pose)
{
    const btTransform world = ToBullet(pose * m_AppliedMassPose);
    const btTransform before = m_RigidBody->getWorldTransform();
    m_RigidBody->setWorldTransform(world);
    m_RigidBody->setInterpolationWorldTransform(world);
    // The library turns the body's inertia with it only as a step moves it: a body put at a new
    // turn would take its next step's torques and contacts as it stood before.
    m_RigidBody->updateInertiaTensor();
    if (m_InWorld)
        m_Scene->GetWorld().UpdateAabb(*m_RigidBody);
    // Kinematic bodies do not join the library's islands, so nothing else wakes what they hold;
    // a body put elsewhere must settle from its new place rather than sleep in the air.
    if (IsKinematic())
        m_Scene->WakeJointedTo(*m_RigidBody);
    else if (IsDynamic())
    {
        m_RigidBody->activate();
        // Put where it stands (as the engine does when it wakes a body's components), it opens
        // no gap.
        if (!(world.getOrigin() == before.getOrigin()) || !(world.getBasis() == before.getBasis()))
            m_Scene->NoteBodyPutElsewhere(*m_RigidBody);
    }
}

void BulletActor::MoveGlobalPoseImpl(const KitPose& pose)
{
    m_MoveTarget = ToBullet(pose * m_AppliedMassPose);
    m_HasMoveTarget = true;
    m_Scene->WakeJointedTo(*m_RigidBody);
}

btMatrix3x3 BulletActor::WorldInertia() const
{
    const btMatrix3x3& inverse = m_RigidBody->getInvInertiaTensorWorld();
    return inverse.determinant() != 0.0f ? inverse.inverse() : btMatrix3x3::getIdentity();
}

void BulletActor::AddForceImpl(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp)
{
    const btVector3 f = ToBullet(force), t = ToBullet(torque);
    const float mass = GetMass();
    switch (mode)
    {
        case kKitForce:
            m_Force += f;
            m_Torque += t;
            break;
        case kKitImpulse:
            m_RigidBody->applyCentralImpulse(f);
            m_RigidBody->applyTorqueImpulse(t);
            break;
        case kKitVelocityChange:
            m_RigidBody->setLinearVelocity(m_RigidBody->getLinearVelocity() + f * m_RigidBody->getLinearFactor());
            m_RigidBody->setAngularVelocity(m_RigidBody->getAngularVelocity() + t * m_RigidBody->getAngularFactor());
            break;
        case kKitSmoothImpulse:
            m_SmoothImpulse += f;
            m_SmoothAngularImpulse += t;
            break;
        case kKitSmoothVelocityChange:
            m_SmoothImpulse += f * mass;
            m_SmoothAngularImpulse += WorldInertia() * t;
            break;
        case kKitAcceleration:
            m_Force += f * mass;
            m_Torque += WorldInertia() * t;
            break;
    }
    if (wakeUp)
        m_RigidBody->activate();
}

void BulletActor::WakeUpImpl(float wakeCounter)
{
    m_RigidBody->activate(true);
    m_RigidBody->setDeactivationTime(std::max(0.0f, gDeactivationTime - wakeCounter));
}

void BulletActor::PutToSleepImpl()
{
    if (IsKinematic())
        return;
    m_RigidBody->setLinearVelocity(btVector3(0, 0, 0));
    m_RigidBody->setAngularVelocity(btVector3(0, 0, 0));
    m_RigidBody->forceActivationState(ISLAND_SLEEPING);
}

void BulletActor::ApplyMassToBody()
{
    if (!IsDynamic())
        return;
    // The library moves a kinematic body only when it has no mass of its own.
    if (IsKinematic())
        m_RigidBody->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        m_RigidBody->setMassProps(GetMass(), ToBullet(GetBody().massSpaceInertia));
    m_RigidBody->updateInertiaTensor();
}

void BulletActor::ApplyFactors()
{
    const uint32_t flags = GetBodyFlags();
    m_RigidBody->setLinearFactor(btVector3((flags & kKitBodyFrozenPosX) ? 0 : 1, (flags & kKitBodyFrozenPosY) ? 0 : 1, (flags & kKitBodyFrozenPosZ) ? 0 : 1));
    m_RigidBody->setAngularFactor(btVector3((flags & kKitBodyFrozenRotX) ? 0 : 1, (flags & kKitBodyFrozenRotY) ? 0 : 1, (flags & kKitBodyFrozenRotZ) ? 0 : 1));
}

void BulletActor::OnMassChanged()
{
    // The body moves to the new centre of mass; the actor and its shapes stay where they are.
    UpdateCollisionShape();
    ApplyMassToBody();
    RefreshInWorld();
    m_Scene->ActorMassChanged(*this);
}

void BulletActor::OnBodyFlagsChanged(uint32_t previous)
{
    const uint32_t flags = GetBodyFlags();
    if ((previous ^ flags) & kKitBodyKinematic)
    {
        MakeKinematic((flags & kKitBodyKinematic) != 0);
        ApplyMassToBody();
        RefreshInWorld();
    }
    ApplyFactors();
}

void BulletActor::MakeKinematic(bool kinematic)
{
    const int collisionFlags = m_RigidBody->getCollisionFlags();
    if (kinematic)
    {
        m_RigidBody->setCollisionFlags(collisionFlags | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_RigidBody->setLinearVelocity(btVector3(0, 0, 0));
        m_RigidBody->setAngularVelocity(btVector3(0, 0, 0));
        m_RigidBody->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        m_RigidBody->setCollisionFlags(collisionFlags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        m_RigidBody->forceActivationState(ACTIVE_TAG);
        m_RigidBody->setDeactivationTime(0.0f);
        m_HasMoveTarget = false;
    }
}

namespace
{
bool IsFiniteTransform(const btTransform& t)
{
    const btMatrix3x3& basis = t.getBasis();
    return IsFiniteVector(t.getOrigin()) && IsFiniteVector(basis[0]) && IsFiniteVector(basis[1]) && IsFiniteVector(basis[2]);
}
}

bool BulletActor::PreStep(float dt, const btVector3& gravity)
{
    if (!IsDynamic())
        return true;
    if (IsKinematic())
    {
        // The library takes the difference between the last pose and the new one as velocity.
        if (m_HasMoveTarget)
        {
            m_RigidBody->setWorldTransform(m_MoveTarget);
            m_HasMoveTarget = false;
        }
        return true;
    }
    m_RigidBody->setGravity(ReadBodyFlag(kKitBodyDisableGravity) ? btVector3(0, 0, 0) : gravity);
    m_RigidBody->setSleepingThresholds(GetSleepLinearVelocity(), GetSleepAngularVelocity());
    if (!m_RigidBody->isActive())
        return true;
    const KitBodyDesc& body = GetBody();
    if (body.linearDamping > 0.0f)
        m_RigidBody->setLinearVelocity(m_RigidBody->getLinearVelocity() * (1.0f / (1.0f + body.linearDamping * dt)));
    if (body.angularDamping > 0.0f)
        m_RigidBody->setAngularVelocity(m_RigidBody->getAngularVelocity() * (1.0f / (1.0f + body.angularDamping * dt)));
    if (dt > 0.0f)
    {
        TurnGyroscopically(dt);
        // Each force was finite, their sum need not be: the solver would hand it on to every
        // body this one touches.
        const btVector3 force = m_Force + m_SmoothImpulse / dt;
        const btVector3 torque = m_Torque + m_SmoothAngularImpulse / dt;
        if (!IsFiniteVector(force) || !IsFiniteVector(torque))
        {
            Restore();
            return false;
        }
        m_RigidBody->applyCentralForce(force);
        m_RigidBody->applyTorque(torque);
    }
    return true;
}

// A body spinning about an axis that is not one of its principal axes tumbles: its angular
// momentum keeps still while its spin wanders, and one spun about its middle axis flips over. The
// term is taken by one implicit (Newton) step in the body's frame, I (w' - w) + dt w' x I w' = 0,
// which keeps it stable at any spin, the way the library's own takes it; but in double and with
// the moments divided by the largest, which leaves the answer as it is: the library's multiplies
// the moments together in float, overflowing for large ones (a moment of 1e20 left a body at rest
// without numbers) and dropping the term for small ones (under about 5e-3 on every axis).
void BulletActor::TurnGyroscopically(float dt)
{
    const btVector3& inverse = m_RigidBody->getInvInertiaDiagLocal();
    // A body that cannot turn about some axis, or is held from turning about one, has no tumble.
    if (inverse.x() == 0.0f || inverse.y() == 0.0f || inverse.z() == 0.0f || m_RigidBody->getAngularFactor() != btVector3(1, 1, 1))
        return;
    const btVector3 spin = m_RigidBody->getAngularVelocity();
    // One Newton step answers for a turn of a few radians a step; far past that its answer is no
    // longer the body's (a rod spun on the ground at 1,000 radians a second was thrown into it),
    // and the library turns such a body by a turn that is not its spin's anyway.
    if (spin.isZero() || spin.length() * dt > kGyroscopicTurn)
        return;
    const btMatrix3x3& basis = m_RigidBody->getCenterOfMassTransform().getBasis();
    const btVector3 local = spin * basis;
    double moment[3] = {1.0 / inverse.x(), 1.0 / inverse.y(), 1.0 / inverse.z()};
    const double largest = std::max(moment[0], std::max(moment[1], moment[2]));
    double w[3], momentum[3];
    for (int i = 0; i < 3; ++i)
    {
        moment[i] /= largest;
        w[i] = local[i];
        momentum[i] = moment[i] * w[i];
    }
    const double step = dt;
    // The residual f = dt w x Iw: none for a body turning about a principal axis.
    const double f[3] = {step * (w[1] * momentum[2] - w[2] * momentum[1]), step * (w[2] * momentum[0] - w[0] * momentum[2]),
        step * (w[0] * momentum[1] - w[1] * momentum[0])};
    if (f[0] == 0.0 && f[1] == 0.0 && f[2] == 0.0)
        return;
    // Its Jacobian J = I + dt (skew(w) I - skew(Iw)), solved by its adjugate.
    const double j00 = moment[0], j01 = step * (-w[2] * moment[1] + momentum[2]), j02 = step * (w[1] * moment[2] - momentum[1]);
    const double j10 = step * (w[2] * moment[0] - momentum[2]), j11 = moment[1], j12 = step * (-w[0] * moment[2] + momentum[0]);
    const double j20 = step * (-w[1] * moment[0] + momentum[1]), j21 = step * (w[0] * moment[1] - momentum[0]), j22 = moment[2];
    const double c00 = j11 * j22 - j12 * j21, c01 = j02 * j21 - j01 * j22, c02 = j01 * j12 - j02 * j11;
    const double c10 = j12 * j20 - j10 * j22, c11 = j00 * j22 - j02 * j20, c12 = j02 * j10 - j00 * j12;
    const double c20 = j10 * j21 - j11 * j20, c21 = j01 * j20 - j00 * j21, c22 = j00 * j11 - j01 * j10;
    const double det = j00 * c00 + j01 * c10 + j02 * c20;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det))
        return;
    const btVector3 changed(btScalar(w[0] - (c00 * f[0] + c01 * f[1] + c02 * f[2]) / det), btScalar(w[1] - (c10 * f[0] + c11 * f[1] + c12 * f[2]) / det),
        btScalar(w[2] - (c20 * f[0] + c21 * f[1] + c22 * f[2]) / det));
    const btVector3 next = basis * changed;
    if (IsFiniteVector(next))
        m_RigidBody->setAngularVelocity(next);
}

bool BulletActor::StopIfTooFast(float dt)
{
    if (!IsDynamic() || IsKinematic() || !m_RigidBody->isActive())
        return false;
    // What its forces and gravity leave the body moving at before the solver: a speed the solver's
    // products would overflow with would leave the bodies it touches without numbers.
    const btScalar inverseMass = m_RigidBody->getInvMass();
    const btVector3 weight = m_RigidBody->getGravity() * (inverseMass > 0.0f ? 1.0f / inverseMass : 0.0f);
    const btVector3 velocity = m_RigidBody->getLinearVelocity() + (m_RigidBody->getTotalForce() + weight) * (inverseMass * dt);
    const btVector3 spin = m_RigidBody->getAngularVelocity() + m_RigidBody->getInvInertiaTensorWorld() * m_RigidBody->getTotalTorque() * dt;
    if (IsFiniteVector(velocity) && IsFiniteVector(spin) && velocity.length() <= kKitMaxSpeed && spin.length() <= kKitMaxSpeed)
        return false;
    Restore();
    return true;
}

void BulletActor::PostStep()
{
    if (!IsDynamic() || IsKinematic() || !m_RigidBody->isActive())
        return;
    const float limit = GetMaxAngularVelocity();
    const btVector3 w = m_RigidBody->getAngularVelocity();
    const float speed2 = w.length2();
    if (limit >= 0.0f && speed2 > limit * limit)
        m_RigidBody->setAngularVelocity(w * (limit / std::sqrt(speed2)));
}

void BulletActor::NoteFinitePose()
{
    if (IsDynamic() && IsFiniteTransform(m_RigidBody->getWorldTransform()))
        m_FinitePose = m_RigidBody->getWorldTransform();
}

bool BulletActor::RestoreIfNotFinite()
{
    if (!IsDynamic() || IsKinematic())
        return false;
    if (IsFiniteTransform(m_RigidBody->getWorldTransform()) && IsFiniteVector(m_RigidBody->getLinearVelocity())
        && IsFiniteVector(m_RigidBody->getAngularVelocity()))
        return false;
    Restore();
    return true;
}

void BulletActor::Restore()
{
    m_RigidBody->setWorldTransform(m_FinitePose);
    m_RigidBody->setInterpolationWorldTransform(m_FinitePose);
    m_RigidBody->updateInertiaTensor();
    m_RigidBody->setLinearVelocity(btVector3(0, 0, 0));
    m_RigidBody->setAngularVelocity(btVector3(0, 0, 0));
    m_RigidBody->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    m_RigidBody->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    m_RigidBody->clearForces();
    ClearForces();
    // Nor does it fall in the step: a weight that overflowed stays out of the solver too.
    m_RigidBody->setGravity(btVector3(0, 0, 0));
    // Its contacts would warm the next step's solve with the impulses that carried no numbers.
    RefreshInWorld();
}

void BulletActor::ClearForces()
{
    m_Force = m_Torque = m_SmoothImpulse = m_SmoothAngularImpulse = btVector3(0, 0, 0);
}

// Joint

BulletJoint::BulletJoint(BulletScene& scene, const KitJointDesc& desc)
    : KitJoint(scene, desc), m_Scene(&scene), m_FramesShifted(false), m_FeedbackSide(0), m_FeedbackAnchor(0, 0, 0)
{
    m_Scene->AddJoint(*this);
    Build();
}

BulletJoint::~BulletJoint()
{
    Detach();
    m_Scene->RemoveJoint(*this);
}

void BulletJoint::Detach()
{
    if (m_Constraint == nullptr)
        return;
    // Bodies the joint held still may sleep: without it they must move again.
    Constraint().getRigidBodyA().activate();
    Constraint().getRigidBodyB().activate();
    m_Scene->GetWorld().removeConstraint(&Constraint());
    m_Constraint.reset();
}

void BulletJoint::Break()
{
    Detach();
    SetState(kKitJointBroken);
}

void BulletJoint::ActorMassChanged(const KitActor& actor)
{
    if (GetState() == kKitJointSimulating && (GetActor(0) == &actor || GetActor(1) == &actor))
        Build();
}

void BulletJoint::OnSettingsChanged(uint32_t)
{
    if (m_Constraint != nullptr)
        m_Constraint->ApplySettings(GetDesc());
}

void BulletJoint::PrepareStep(float dt, int iterations)
{
    if (m_Constraint == nullptr)
        return;
    m_Constraint->PrepareStep(GetDesc(), dt, iterations);
    btTransform frames[2] = {m_Frames[0], m_Frames[1]};
    const btRigidBody* bodies[2] = {&Constraint().getRigidBodyA(), &Constraint().getRigidBodyB()};
    bool shifted = false;
    for (int side = 0; side < 2; ++side)
    {
        const btRigidBody& body = *bodies[side];
        // Its interpolation pose still holds where the kinematic body stood before its move.
        if (!body.isKinematicObject() || body.getWorldTransform() == body.getInterpolationWorldTransform())
            continue;
        frames[side] = body.getWorldTransform().inverse() * body.getInterpolationWorldTransform() * frames[side];
        shifted = true;
    }
    if (shifted || m_FramesShifted)
        m_Constraint->SetFrames(frames[0], frames[1]);
    m_FramesShifted = shifted;
}

void BulletJoint::FinishStep()
{
    if (m_Constraint == nullptr || !m_FramesShifted)
        return;
    m_Constraint->SetFrames(m_Frames[0], m_Frames[1]);
    m_FramesShifted = false;
}

bool BulletJoint::ExceedsLimits(float& breakForce) const
{
    if (m_Constraint == nullptr || !Constraint().needsFeedback())
        return false;
    const KitJointDesc& desc = GetDesc();
    const bool onA = m_FeedbackSide == 0;
    const btVector3 force = onA ? m_Feedback.m_appliedForceBodyA : m_Feedback.m_appliedForceBodyB;
    const btRigidBody& body = onA ? Constraint().getRigidBodyA() : Constraint().getRigidBodyB();
    // The library gives the torque about the body's centre of mass; the joint carries it about its anchor.
    const btVector3 arm = body.getWorldTransform().getBasis() * m_FeedbackAnchor;
    const btVector3 torque = (onA ? m_Feedback.m_appliedTorqueBodyA : m_Feedback.m_appliedTorqueBodyB) - arm.cross(force);
    const float forceMagnitude = force.length();
    const float torqueMagnitude = torque.length();
    if (forceMagnitude > desc.maxForce)
    {
        breakForce = forceMagnitude;
        return true;
    }
    if (torqueMagnitude > desc.maxTorque)
    {
        breakForce = torqueMagnitude;
        return true;
    }
    return false;
}

void BulletJoint::Build()
{
    Detach();
    const KitJointDesc& desc = GetDesc();
    btRigidBody* bodies[2];
    btTransform frames[2];
    for (int i = 0; i < 2; ++i)
    {
        // The joint frame: x along the axis, y along the normal.
        const Vector3f x = Normalize(desc.localAxis[i]);
        const Vector3f y = Normalize(desc.localNormal[i] - x * Dot(desc.localNormal[i], x));
        const Vector3f z = Cross(x, y);
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        btTransform frame(basis, ToBullet(desc.localAnchor[i]));
        if (BulletActor* actor = static_cast<BulletActor*>(desc.actors[i]))
        {
            bodies[i] = &actor->GetRigidBody();
            frames[i] = ToBullet(actor->GetCMassLocalPose()).inverse() * frame;
            bodies[i]->activate(true);
        }
        else
        {
            bodies[i] = &btTypedConstraint::getFixedBody();
            frames[i] = frame;
        }
    }
    // The anchors as the joint has them, before a weld moves its frames.
    const btVector3 anchors[2] = {frames[0].getOrigin(), frames[1].getOrigin()};
    if (desc.type == kKitJointD6 && static_cast<const KitD6JointDesc&>(desc).IsWeld())
    {
        // A weld fixes the bodies' whole relative pose, wherever its anchor lies: it holds the same
        // at the moving body's centre of mass, where its pull turns nothing, and the solver's
        // few iterations then bring the body to its place instead of trading pull against turn.
        const int centred = bodies[0]->isStaticOrKinematicObject() && !bodies[1]->isStaticOrKinematicObject() ? 1 : 0;
        btTransform atCentre = frames[centred];
        atCentre.setOrigin(btVector3(0, 0, 0));
        frames[1 - centred] = frames[1 - centred] * frames[centred].inverse() * atCentre;
        frames[centred] = atCentre;
    }
    m_Constraint = BulletJointConstraint::Make(desc, bodies, frames);
    if (m_Constraint == nullptr)
        return;
    m_Constraint->ApplySettings(desc);
    const int actor0Side = m_Constraint->Actor0Side();
    const int feedbackActor = desc.actors[0] != nullptr ? 0 : 1;
    m_FeedbackSide = feedbackActor == 0 ? actor0Side : 1 - actor0Side;
    m_FeedbackAnchor = anchors[feedbackActor];
    // Only a joint that can break needs to hear what it carried.
    const float unbreakable = std::numeric_limits<float>::max();
    if (desc.maxForce < unbreakable || desc.maxTorque < unbreakable)
    {
        m_Feedback.m_appliedForceBodyA.setZero();
        m_Feedback.m_appliedTorqueBodyA.setZero();
        m_Feedback.m_appliedForceBodyB.setZero();
        m_Feedback.m_appliedTorqueBodyB.setZero();
        Constraint().setJointFeedback(&m_Feedback);
        Constraint().enableFeedback(true);
    }
    m_Constraint->GetFrames(m_Frames[0], m_Frames[1]);
    m_FramesShifted = false;
    m_Scene->GetWorld().addConstraint(&Constraint(), (desc.jointFlags & kKitJointCollisionEnabled) == 0);
}

// Scene

BulletScene::BulletScene(KitSDK& sdk, const KitSceneDesc& desc)
    : KitScene(sdk, desc), m_Configuration(PoolSizes()), m_Dispatcher(&m_Configuration), m_World(nullptr), m_Accumulated(0.0f)
{
    m_World = new KitDynamicsWorld(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration);
    // Both friction directions, each set up by the contact solver before the library would
    // choose them itself.
    m_World->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
    m_World->getPairCache()->setOverlapFilterCallback(&m_Filter);
    m_World->setGravity(ToBullet(desc.gravity));
    RegisterBulletRayCollisions(m_Dispatcher);
}

BulletScene::~BulletScene()
{
    ReleaseContents();
    delete m_World;
}

void BulletScene::WillReleaseActor(KitActor& actor)
{
    m_Touching.erase(std::remove_if(m_Touching.begin(), m_Touching.end(),
                         [&actor](const std::pair<ContactKey, Touch>& t) { return t.second.actors[0] == &actor || t.second.actors[1] == &actor; }),
        m_Touching.end());
    for (Pending& pending : m_Pending)
    {
        if (pending.pair.actors[0] == &actor || pending.pair.actors[1] == &actor)
            pending.events = 0;
    }
    for (KitShape* shape : actor.GetShapes())
        ForgetTrigger(*shape);
    m_Restored.erase(std::remove_if(m_Restored.begin(), m_Restored.end(), [&](const Restored& r) { return r.actor == &actor; }), m_Restored.end());
    static_cast<BulletActor&>(actor).RemoveFromWorld();
}

void BulletScene::ForgetTrigger(const KitShape& shape)
{
    m_Overlaps.erase(std::remove_if(m_Overlaps.begin(), m_Overlaps.end(),
                         [&shape](const TriggerOverlap& o) { return o.trigger == &shape || o.other == &shape; }),
        m_Overlaps.end());
    m_TriggerEvents.erase(std::remove_if(m_TriggerEvents.begin(), m_TriggerEvents.end(),
                              [&shape](const TriggerEvent& e) { return e.trigger == &shape || e.other == &shape; }),
        m_TriggerEvents.end());
}

void BulletScene::RemoveJoint(BulletJoint& joint)
{
    m_BulletJoints.erase(std::remove(m_BulletJoints.begin(), m_BulletJoints.end(), &joint), m_BulletJoints.end());
    m_Breaks.erase(std::remove_if(m_Breaks.begin(), m_Breaks.end(), [&joint](const Break& b) { return b.joint == &joint; }), m_Breaks.end());
}

void BulletScene::ActorMassChanged(const KitActor& actor)
{
    for (BulletJoint* joint : m_BulletJoints)
        joint->ActorMassChanged(actor);
}

void BulletScene::OnCollisionRulesChanged(KitShape* shape0, KitShape* shape1)
{
    if (shape0 == nullptr && shape1 == nullptr)
    {
        for (KitActor* actor : GetActors())
        {
            for (KitShape* shape : actor->GetShapes())
            {
                if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
                    m_World->refreshBroadphaseProxy(trigger);
            }
            static_cast<BulletActor*>(actor)->RefreshInWorld();
        }
        return;
    }
    for (KitShape* shape : {shape0, shape1})
    {
        if (shape == nullptr)
            continue;
        if (btCollisionObject* trigger = static_cast<BulletShape*>(shape)->GetTriggerObject())
            m_World->refreshBroadphaseProxy(trigger);
        static_cast<BulletActor&>(shape->GetActor()).RefreshInWorld();
    }
}

void BulletScene::Step(float dt)
{
    const KitSDK& sdk = GetSDK();
    btContactSolverInfo& info = m_World->getSolverInfo();
    // A bounce needs the closing speed the kit's threshold asks for.
    info.m_restitutionVelocityThreshold = std::max(0.0f, -sdk.GetParameter(kKitBounceThreshold));
    // Shapes settle this deep into each other, as the kit's skin width lets them.
    info.m_linearSlop = std::max(0.0f, sdk.GetParameter(kKitSkinWidth));
    int iterations = 1;
    const btVector3 gravity = ToBullet(GetGravity());
    for (KitActor* actor : GetActors())
    {
        BulletActor* bullet = static_cast<BulletActor*>(actor);
        bullet->NoteFinitePose();
        if (!bullet->PreStep(dt, gravity))
            NoteRestored(*actor, kKitRestoreForcesNotFinite);
        bullet->PoseTriggers();
        if (actor->IsDynamic())
            iterations = std::max(iterations, actor->GetSolverIterationCount());
    }
    info.m_numIterations = iterations;
    // A trigger's manifold would keep the points of an earlier step, refreshed from where they
    // lay on the shapes, until they drift apart: a shape that has left would still count as
    // inside for a few steps. Emptied, it holds only what this step's look finds.
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        if (TriggerOf(manifold->getBody0()) != nullptr || TriggerOf(manifold->getBody1()) != nullptr)
            manifold->clearManifold();
    }
    StepWheels(dt);
    for (KitActor* actor : GetActors())
    {
        if (static_cast<BulletActor*>(actor)->StopIfTooFast(dt))
            NoteRestored(*actor, kKitRestoreTooFast);
    }
    for (BulletJoint* joint : m_BulletJoints)
        joint->PrepareStep(dt, iterations);
    m_World->stepSimulation(dt, 0, dt);
    for (BulletJoint* joint : m_BulletJoints)
        joint->FinishStep();
    for (KitActor* actor : GetActors())
    {
        BulletActor* bullet = static_cast<BulletActor*>(actor);
        // A body the step left without numbers is stopped where it began the step, so that the
        // next step hands nothing of it to the bodies it touches or is jointed to.
        if (bullet->RestoreIfNotFinite())
            NoteRestored(*actor, kKitRestoreStepNotFinite);
        bullet->PostStep();
    }
    CheckJointLimits();
}

// The nearest shape under a wheel that the wheel may stand on: another actor's solid shape of a
// group it collides with, met from above.
class WheelRayCallback : public btCollisionWorld::RayResultCallback
{
public:
    WheelRayCallback(const KitShape& wheel, const btVector3& up) : m_Wheel(&wheel), m_Up(up) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const KitActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return actor != nullptr && actor != &m_Wheel->GetActor();
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(result.m_collisionObject));
        const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        const int part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
        KitShape* shape = actor != nullptr ? actor->ShapeAt(index, part) : nullptr;
        if (shape == nullptr || result.m_hitFraction >= m_closestHitFraction || !actor->GetScene().ShapesCollide(*m_Wheel, *shape))
            return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // The underside of a surface carries nothing.
        if (normal.dot(m_Up) <= 0.0f)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        shapeHit = shape;
        normalHit = normal.normalized();
        return m_closestHitFraction;
    }

    KitShape* shapeHit = nullptr;
    btVector3 normalHit = btVector3(0, 1, 0);

private:
    const KitShape* m_Wheel;
    btVector3 m_Up;
};

void BulletScene::StepWheels(float dt)
{
    std::vector<BulletWheelStep>& steps = m_WheelSteps;
    steps.clear();
    for (KitShape* shape : GetWheels())
    {
        BulletActor& actor = static_cast<BulletActor&>(shape->GetActor());
        if (!actor.IsAwake() || actor.IsKinematic())
            continue;
        steps.emplace_back();
        BulletWheelStep& step = steps.back();
        step.desc = &shape->GetDesc();
        step.wheel = actor.ShapeWorldTransform(*shape);
        step.body = &actor.GetRigidBody();
        // A spin that stopped being a number, from torques beyond what it could carry, starts again.
        step.axleSpeed = std::isfinite(shape->GetAxleSpeed()) ? shape->GetAxleSpeed() : 0.0f;
        const btVector3 up = step.wheel.getBasis().getColumn(1).normalized();
        const btScalar reach = step.desc->wheel.suspensionTravel + step.desc->radius;
        const btVector3 from = step.wheel.getOrigin();
        const btVector3 to = from - up * reach;
        WheelRayCallback callback(*shape, up);
        BulletRayTest(*m_World, from, to, callback);
        if (callback.shapeHit == nullptr)
            continue;
        BulletWheelGround& ground = step.ground;
        ground.shape = callback.shapeHit;
        ground.point = from.lerp(to, callback.m_closestHitFraction);
        ground.normal = callback.normalHit;
        ground.distance = callback.m_closestHitFraction * reach;
        // A sleeping ground stands still for the wheel.
        BulletActor& groundActor = static_cast<BulletActor&>(ground.shape->GetActor());
        if (groundActor.IsAwake() && !groundActor.IsKinematic())
            ground.body = &groundActor.GetRigidBody();
    }
    for (BulletWheelStep& step : steps)
        PushBulletWheel(step, dt);
    RollBulletWheels(steps, dt);
    size_t index = 0;
    for (KitShape* shape : GetWheels())
    {
        BulletActor& actor = static_cast<BulletActor&>(shape->GetActor());
        if (!actor.IsAwake() || actor.IsKinematic())
            continue;
        const BulletWheelStep& step = steps[index++];
        static_cast<BulletShape*>(shape)->SetStepState(step.axleSpeed, step.ground.shape, step.contact);
        // A motor keeps its car awake: a car it turns round on a hill passes through a standstill
        // slowly enough to fall asleep there, and would stay asleep with its motor running.
        if (shape->GetMotorTorque() != 0.0f)
            actor.GetRigidBody().setDeactivationTime(0.0f);
    }
}

const btRigidBody* BulletJoint::PutElsewhereIfHolding(const btRigidBody& body)
{
    if (m_Constraint == nullptr)
        return nullptr;
    const btRigidBody& a = Constraint().getRigidBodyA();
    const btRigidBody& b = Constraint().getRigidBodyB();
    if (&a != &body && &b != &body)
        return nullptr;
    m_Constraint->BodyPutElsewhere();
    return &a == &body ? &b : &a;
}

void BulletJoint::WakeIfHolding(const btRigidBody& body)
{
    if (m_Constraint == nullptr)
        return;
    btRigidBody& a = Constraint().getRigidBodyA();
    btRigidBody& b = Constraint().getRigidBodyB();
    if (&a == &body || &b == &body)
    {
        a.activate();
        b.activate();
    }
}

void BulletScene::NoteBodyPutElsewhere(const btRigidBody& body)
{
    // Through moving bodies only: the world, and a kinematic body, hold the gaps of their joints
    // apart from one another.
    std::vector<const btRigidBody*> reached(1, &body);
    for (size_t next = 0; next < reached.size(); ++next)
    {
        for (BulletJoint* joint : m_BulletJoints)
        {
            const btRigidBody* other = joint->PutElsewhereIfHolding(*reached[next]);
            if (other != nullptr && !other->isStaticOrKinematicObject() && std::find(reached.begin(), reached.end(), other) == reached.end())
                reached.push_back(other);
        }
    }
}

void BulletScene::WakeJointedTo(const btRigidBody& body)
{
    for (BulletJoint* joint : m_BulletJoints)
        joint->WakeIfHolding(body);
}

void BulletScene::CheckJointLimits()
{
    for (BulletJoint* joint : m_BulletJoints)
    {
        float force = 0.0f;
        if (joint->GetState() == kKitJointSimulating && joint->ExceedsLimits(force))
        {
            joint->Break();
            m_Breaks.push_back({joint, force});
        }
    }
}

void BulletScene::SimulateImpl(float elapsedTime)
{
    const KitSceneDesc& desc = GetDesc();
    int steps = 0;
    float dt = 0.0f;
    if (desc.timeStepMethod == kKitTimeStepVariable)
    {
        // The whole time in as few equal sub-steps of at most the maximum as the count allows.
        steps = elapsedTime > 0.0f ? std::min(desc.maxIterations, std::max(1, int(std::ceil(elapsedTime / desc.maxTimestep)))) : 0;
        dt = steps > 0 ? elapsedTime / float(steps) : 0.0f;
    }
    else
    {
        m_Accumulated += elapsedTime;
        steps = std::min(desc.maxIterations, int(m_Accumulated / desc.maxTimestep));
        dt = desc.maxTimestep;
        m_Accumulated = std::max(0.0f, m_Accumulated - float(steps) * dt);
    }
    m_SubStepTouches.clear();
    for (int i = 0; i < steps; ++i)
    {
        Step(dt);
        // A point found in a sub-step lives until the next one looks again: a touch that starts
        // and ends within the step shows only at the end of the sub-step that found it.
        if (i + 1 < steps && GetUserContactReport() != nullptr)
            CollectTouches(dt, m_SubStepTouches);
    }
    for (KitActor* actor : GetActors())
        static_cast<BulletActor*>(actor)->ClearForces();
    if (steps > 0)
    {
        GatherContacts(dt);
        GatherTriggers();
    }
}

void BulletScene::CollectTouches(float dt, std::vector<Gathered>& into)
{
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        BulletActor* a = static_cast<BulletActor*>(ActorOf(manifold->getBody0()));
        BulletActor* b = static_cast<BulletActor*>(ActorOf(manifold->getBody1()));
        if (a == nullptr || b == nullptr || manifold->getNumContacts() == 0)
            continue;
        const bool swap = b->GetSerial() < a->GetSerial();
        KitActor* first = swap ? b : a;
        KitActor* second = swap ? a : b;
        if (PairEvents(*first, *second) == 0)
            continue;
        KitContactPair* pair = nullptr;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > 0.0f)
                continue;
            if (pair == nullptr)
            {
                into.emplace_back();
                into.back().first = {first->GetSerial(), second->GetSerial()};
                pair = &into.back().second;
                pair->actors[0] = first;
                pair->actors[1] = second;
            }
            KitContactPoint contact;
            KitShape* shapeA = a->ShapeAt(point.m_index0, point.m_partId0);
            KitShape* shapeB = b->ShapeAt(point.m_index1, point.m_partId1);
            // The library's normal points from the second body towards the first.
            const float sign = swap ? -1.0f : 1.0f;
            const Vector3f normal = FromBullet(point.m_normalWorldOnB) * sign;
            contact.shapes[0] = swap ? shapeB : shapeA;
            contact.shapes[1] = swap ? shapeA : shapeB;
            contact.point = FromBullet((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            contact.normal = normal;
            contact.separation = -point.getDistance();
            pair->points.push_back(contact);
            if (dt > 0.0f)
            {
                pair->sumNormalForce += normal * (point.m_appliedImpulse / dt);
                const btVector3 lateral = point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 + point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
                pair->sumFrictionForce += FromBullet(lateral) * (sign / dt);
            }
        }
    }
}

void BulletScene::MergeTouches(std::vector<Gathered>& touches)
{
    // One record per pair of actors, in creation order; a pair's manifolds keep their order.
    std::stable_sort(touches.begin(), touches.end(), [](const Gathered& x, const Gathered& y) { return x.first < y.first; });
    size_t kept = 0;
    for (size_t i = 0; i < touches.size(); ++i)
    {
        if (kept > 0 && !(touches[kept - 1].first < touches[i].first))
        {
            KitContactPair& into = touches[kept - 1].second;
            const KitContactPair& from = touches[i].second;
            into.points.insert(into.points.end(), from.points.begin(), from.points.end());
            into.sumNormalForce += from.sumNormalForce;
            into.sumFrictionForce += from.sumFrictionForce;
        }
        else
        {
            if (kept != i)
                touches[kept] = std::move(touches[i]);
            ++kept;
        }
    }
    touches.resize(kept);
}

void BulletScene::GatherContacts(float dt)
{
    // Without a listener, or for pairs whose groups ask for nothing, there is nothing to track:
    // a pair that starts to ask later is reported from its next touch.
    m_Gathered.clear();
    if (GetUserContactReport() == nullptr)
    {
        m_Touching.clear();
        m_SubStepTouches.clear();
        return;
    }
    CollectTouches(dt, m_Gathered);
    MergeTouches(m_Gathered);

    std::vector<std::pair<ContactKey, Touch>> now;
    now.reserve(m_Gathered.size());
    std::vector<std::pair<ContactKey, Touch>>::const_iterator previous = m_Touching.begin();
    std::vector<Gathered>::iterator current = m_Gathered.begin();
    // Both lists are sorted by the actors' creation order: walk them side by side.
    while (previous != m_Touching.end() || current != m_Gathered.end())
    {
        const bool takePrevious = current == m_Gathered.end() || (previous != m_Touching.end() && previous->first < current->first);
        const bool takeCurrent = previous == m_Touching.end() || (current != m_Gathered.end() && current->first < previous->first);
        if (takePrevious)
        {
            // A pair left alone by the library (both asleep or still) still touches.
            const Touch& touch = previous->second;
            const bool resting = !static_cast<BulletActor*>(touch.actors[0])->IsAwake() && !static_cast<BulletActor*>(touch.actors[1])->IsAwake();
            if (resting)
                now.push_back(*previous);
            else if (uint32_t events = PairEvents(*touch.actors[0], *touch.actors[1]) & kKitNotifyOnEndTouch)
            {
                Pending pending;
                pending.pair.actors[0] = touch.actors[0];
                pending.pair.actors[1] = touch.actors[1];
                pending.events = events;
                m_Pending.push_back(std::move(pending));
            }
            ++previous;
            continue;
        }
        KitContactPair& pair = current->second;
        Touch touch = {{pair.actors[0], pair.actors[1]}};
        now.push_back(std::make_pair(current->first, touch));
        const uint32_t happened = takeCurrent ? kKitNotifyOnStartTouch : kKitNotifyOnTouch;
        const bool bothResting = !static_cast<BulletActor*>(pair.actors[0])->IsAwake() && !static_cast<BulletActor*>(pair.actors[1])->IsAwake();
        if (uint32_t events = bothResting ? 0 : PairEvents(*pair.actors[0], *pair.actors[1]) & happened)
        {
            Pending pending;
            pending.pair = std::move(pair);
            pending.events = events;
            m_Pending.push_back(std::move(pending));
        }
        if (!takeCurrent)
            ++previous;
        ++current;
    }

    // A pair that touched in an earlier sub-step but neither before the step nor at its end
    // started and ended within it: one report with both events.
    MergeTouches(m_SubStepTouches);
    auto touchedBefore = [this](const ContactKey& key) {
        return std::binary_search(m_Touching.begin(), m_Touching.end(), std::make_pair(key, Touch()),
            [](const std::pair<ContactKey, Touch>& a, const std::pair<ContactKey, Touch>& b) { return a.first < b.first; });
    };
    auto touchesNow = [&now](const ContactKey& key) {
        return std::binary_search(now.begin(), now.end(), std::make_pair(key, Touch()),
            [](const std::pair<ContactKey, Touch>& a, const std::pair<ContactKey, Touch>& b) { return a.first < b.first; });
    };
    for (Gathered& brief : m_SubStepTouches)
    {
        if (touchedBefore(brief.first) || touchesNow(brief.first))
            continue;
        if (uint32_t events = PairEvents(*brief.second.actors[0], *brief.second.actors[1]) & (kKitNotifyOnStartTouch | kKitNotifyOnEndTouch))
        {
            Pending pending;
            pending.pair = std::move(brief.second);
            pending.events = events;
            m_Pending.push_back(std::move(pending));
        }
    }
    m_SubStepTouches.clear();
    m_Touching.swap(now);
}

void BulletScene::GatherTriggers()
{
    // Every manifold point of a trigger at no distance puts the shape it names inside.
    std::vector<TriggerOverlap> now;
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        KitShape* trigger0 = TriggerOf(manifold->getBody0());
        KitShape* trigger1 = TriggerOf(manifold->getBody1());
        if ((trigger0 == nullptr) == (trigger1 == nullptr))
            continue;
        KitShape* trigger = trigger0 != nullptr ? trigger0 : trigger1;
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(trigger0 != nullptr ? manifold->getBody1() : manifold->getBody0()));
        if (actor == nullptr)
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > 0.0f)
                continue;
            KitShape* other = trigger0 != nullptr ? actor->ShapeAt(point.m_index1, point.m_partId1) : actor->ShapeAt(point.m_index0, point.m_partId0);
            if (other == nullptr || !TriggerReports(*trigger, *other))
                continue;
            TriggerOverlap overlap;
            overlap.trigger = trigger;
            overlap.other = other;
            const std::vector<KitShape*>& triggerShapes = trigger->GetActor().GetShapes();
            const std::vector<KitShape*>& otherShapes = actor->GetShapes();
            overlap.order[0] = std::make_pair(trigger->GetActor().GetSerial(),
                size_t(std::find(triggerShapes.begin(), triggerShapes.end(), trigger) - triggerShapes.begin()));
            overlap.order[1] = std::make_pair(actor->GetSerial(), size_t(std::find(otherShapes.begin(), otherShapes.end(), other) - otherShapes.begin()));
            now.push_back(overlap);
        }
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end(), [](const TriggerOverlap& a, const TriggerOverlap& b) { return a.trigger == b.trigger && a.other == b.other; }),
        now.end());

    // Entered, staying or left since the last step, each as the trigger shape asks to hear.
    auto report = [this](const TriggerOverlap& overlap, uint32_t status) {
        if (overlap.trigger->GetFlag(status))
            m_TriggerEvents.push_back({overlap.trigger, overlap.other, status});
    };
    std::vector<TriggerOverlap>::const_iterator before = m_Overlaps.begin();
    std::vector<TriggerOverlap>::const_iterator after = now.begin();
    while (before != m_Overlaps.end() || after != now.end())
    {
        if (after == now.end() || (before != m_Overlaps.end() && *before < *after))
            report(*before++, kKitTriggerOnLeave);
        else if (before == m_Overlaps.end() || *after < *before)
            report(*after++, kKitTriggerOnEnter);
        else
        {
            report(*after++, kKitTriggerOnStay);
            ++before;
        }
    }
    m_Overlaps.swap(now);
}

void BulletScene::DeliverReports()
{
    std::vector<TriggerEvent> triggerEvents;
    triggerEvents.swap(m_TriggerEvents);
    if (KitTriggerReport* report = GetUserTriggerReport())
    {
        for (const TriggerEvent& event : triggerEvents)
            report->OnTrigger(*event.trigger, *event.other, event.status);
    }

    std::vector<Pending> pending;
    pending.swap(m_Pending);
    if (KitContactReport* report = GetUserContactReport())
    {
        for (const Pending& p : pending)
        {
            if (p.events != 0)
                report->OnContactNotify(p.pair, p.events);
        }
    }

    std::vector<Restored> restored;
    restored.swap(m_Restored);
    for (const Restored& r : restored)
        ReportActorRestored(*r.actor, r.reason);

    std::vector<Break> breaks;
    breaks.swap(m_Breaks);
    for (const Break& b : breaks)
        ReportJointBreak(*b.joint, b.force);
}

float BulletScene::WorldReach(const Vector3f& point) const
{
    btVector3 min, max;
    m_Broadphase.getBroadphaseAabb(min, max);
    return Reach(min, max, ToBullet(point));
}

void BulletScene::RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups, KitRaycastMode mode,
    std::vector<KitRaycastHit>& hits) const
{
    // The library needs an end to the ray: nothing lies beyond the scene's bounds. A ray as short
    // as the scene keeps the hit distances as exact as single precision allows. The reach is a
    // unit at least, so that rays no longer (a particle's step) need not measure it.
    const float length = maxDistance <= 1.0f ? maxDistance : std::min(maxDistance, WorldReach(origin));
    const btVector3 from = ToBullet(origin);
    const btVector3 to = from + ToBullet(direction) * length;
    if (!IsFiniteVector(to))
        return;
    KitRayCallback callback(from, to, length, groups, mode, hits);
    BulletRayTest(*m_World, from, to, callback);
}

// Collects the shapes the query volume overlaps: contact points at no distance name them.
class KitOverlapCallback : public btCollisionWorld::ContactResultCallback
{
public:
    KitOverlapCallback(const btCollisionObject& query, uint32_t groups, bool any, std::vector<KitShape*>& shapes)
        : m_Query(&query), m_Groups(groups), m_Any(any), m_Shapes(&shapes), m_Found(false)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return !m_Found && ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0, const btCollisionObjectWrapper* wrap1, int, int index1) override
    {
        if (point.getDistance() > 0.0f)
            return 0.0f;
        const bool queryFirst = wrap0->getCollisionObject() == m_Query;
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf((queryFirst ? wrap1 : wrap0)->getCollisionObject()));
        KitShape* shape = actor != nullptr ? actor->ShapeAt(queryFirst ? index1 : index0) : nullptr;
        if (shape == nullptr || shape->IsTrigger() || (m_Groups & (1u << shape->GetGroup())) == 0)
            return 0.0f;
        m_Shapes->push_back(shape);
        // One is enough for a yes: the objects left are passed over.
        m_Found = m_Any;
        return 0.0f;
    }

private:
    const btCollisionObject* m_Query;
    uint32_t m_Groups;
    bool m_Any;
    std::vector<KitShape*>* m_Shapes;
    bool m_Found;
};

void BulletScene::OverlapImpl(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups, bool any, std::vector<KitShape*>& shapes) const
{
    const Vector3f axis = end - start;
    const float length = Magnitude(axis);
    btSphereShape sphere(radius);
    // The library's capsule runs along its local y: turned onto the segment.
    btCapsuleShape capsule(radius, length);
    btCollisionObject query;
    btTransform pose(btQuaternion::getIdentity(), ToBullet((start + end) * 0.5f));
    if (length > 0.0f)
    {
        const btVector3 up(0, 1, 0);
        const btVector3 along = ToBullet(axis / length);
        const btVector3 cross = up.cross(along);
        const float dot = up.dot(along);
        if (cross.length2() > 1e-12f)
            pose.setRotation(btQuaternion(cross.normalized(), std::acos(std::max(-1.0f, std::min(1.0f, dot)))));
        else if (dot < 0.0f)
            pose.setRotation(btQuaternion(btVector3(1, 0, 0), SIMD_PI));
        query.setCollisionShape(&capsule);
    }
    else
        query.setCollisionShape(&sphere);
    query.setWorldTransform(pose);
    KitOverlapCallback callback(query, groups, any, shapes);
    m_World->contactTest(&query, callback);
}
}

namespace
{
// The nearest shape the filter accepts that a swept capsule moves towards.
class KitSweepCallback : public btCollisionWorld::ConvexResultCallback
{
public:
    KitSweepCallback(const btVector3& from, const btVector3& motion, const KitShapeFilter& filter) : m_From(from), m_Direction(motion.normalized()), m_Filter(&filter) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(result.m_hitCollisionObject));
        const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        const int part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
        KitShape* shape = actor != nullptr ? actor->ShapeAt(index, part) : nullptr;
        if (shape == nullptr || result.m_hitFraction >= m_closestHitFraction || !m_Filter->Accepts(*shape))
            return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.length2() > 0.0f)
            normal.normalize();
        // A shape the capsule moves away from, or only along (a wall beside a fall, the ground under
        // a walk), does not stop it, even where the library's normal leans a rounding into the motion.
        if (normal.dot(m_Direction) > -kGrazingCosine)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        hit.shape = shape;
        hit.fraction = result.m_hitFraction;
        hit.point = FromBullet(result.m_hitPointLocal);
        hit.normal = FromBullet(normal);
        hit.faceID = shape->GetType() == kKitShapeMesh && part >= 0 ? BulletMeshFace(*shape->GetMesh(), index) : 0;
        return m_closestHitFraction;
    }

    KitSweepHit hit;

private:
    static constexpr float kGrazingCosine = 0.001f;
    btVector3 m_From, m_Direction;
    const KitShapeFilter* m_Filter;
};

// Every overlap of a query capsule with a shape the filter accepts, as the way out of it.
class KitContactsCallback : public btCollisionWorld::ContactResultCallback
{
public:
    KitContactsCallback(const btCollisionObject& query, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts)
        : m_Query(&query), m_Filter(&filter), m_Contacts(&contacts)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0, const btCollisionObjectWrapper* wrap1,
        int part1, int index1) override
    {
        if (point.getDistance() >= 0.0f)
            return 0.0f;
        const bool queryFirst = wrap0->getCollisionObject() == m_Query;
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf((queryFirst ? wrap1 : wrap0)->getCollisionObject()));
        KitShape* shape = actor != nullptr ? actor->ShapeAt(queryFirst ? index1 : index0, queryFirst ? part1 : part0) : nullptr;
        if (shape == nullptr || !m_Filter->Accepts(*shape))
            return 0.0f;
        KitOverlapContact contact;
        contact.shape = shape;
        // The library's normal points from the second object towards the first.
        contact.normal = FromBullet(point.m_normalWorldOnB) * (queryFirst ? 1.0f : -1.0f);
        contact.depth = -point.getDistance();
        m_Contacts->push_back(contact);
        return 0.0f;
    }

private:
    const btCollisionObject* m_Query;
    const KitShapeFilter* m_Filter;
    std::vector<KitOverlapContact>* m_Contacts;
};
}

bool BulletScene::SweepCapsuleImpl(const Vector3f& center, float radius, float halfHeight, const Vector3f& motion, const KitShapeFilter& filter, KitSweepHit& hit) const
{
    // The library's capsule stands along its local y, the cylinder between the caps' centres.
    btCapsuleShape capsule(radius, halfHeight * 2.0f);
    const btTransform from(btQuaternion::getIdentity(), ToBullet(center));
    const btTransform to(btQuaternion::getIdentity(), ToBullet(center + motion));
    KitSweepCallback callback(from.getOrigin(), ToBullet(motion), filter);
    m_World->convexSweepTest(&capsule, from, to, callback);
    if (callback.hit.shape == nullptr)
        return false;
    hit = callback.hit;
    return true;
}

void BulletScene::CapsuleContactsImpl(const Vector3f& center, float radius, float halfHeight, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts) const
{
    btCapsuleShape capsule(radius, halfHeight * 2.0f);
    btCollisionObject query;
    query.setCollisionShape(&capsule);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
    KitContactsCallback callback(query, filter, contacts);
    m_World->contactTest(&query, callback);
}

KitSDK* CreateBulletSDK(KitErrorStream& errors)
{
    InstallLibraryHooks();
    return new BulletSDK(errors);
}
