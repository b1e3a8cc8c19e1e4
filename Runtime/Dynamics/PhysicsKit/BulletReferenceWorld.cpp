/*
 * Runs a small rigid-body scene directly on the Bullet library and lets callers build it, drive it
 * and read it back by body index. The settings are put into the world first, then bodies are
 * added, and joints, springs and wheels after them, since joints take their frames from the poses
 * the bodies have at that moment. The world, the solver and the lists of everything made are
 * shared by all methods through one implementation object. A step first turns the springs into
 * forces and then has the library advance by one time step. The library's island solving and its
 * car rays can each be replaced by another way of doing the same work, as the settings choose.
 * Objects are taken out of the world and freed in a fixed order at the end, because the library
 * keeps plain pointers to them.
 */
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"

#include "Runtime/Dynamics/PhysicsKit/BulletIslandTable.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJointConstraint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletRays.h"
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <utility>

// Named, since the reference world's own members are of these types.
namespace BulletReference
{
// The library's own callback, which gathers islands into batches for the solver, with each
// island's constraints taken from the table.
class TableIslandSolver : public btSimulationIslandManager::IslandCallback
{
public:
    // Keeps pointers to everything it is given and copies nothing, so it must not outlive the call
    // that made it or see the sorted constraint array change meanwhile.
    TableIslandSolver(btConstraintSolver& solver, const btContactSolverInfo& info, btIDebugDraw* debugDraw, btDispatcher* dispatcher,
        btTypedConstraint** constraints, int count, const BulletIslandTable& islands)
        : m_Solver(&solver), m_Info(&info), m_DebugDraw(debugDraw), m_Dispatcher(dispatcher), m_All(constraints), m_Count(count), m_Islands(&islands)
    {
    }

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds, int island) override
    {
        // The library passes a negative island when it doesn't split the world into islands: all
        // bodies and manifolds come in one call, so the whole constraint list goes with them.
        if (island < 0)
        {
            m_Solver->solveGroup(bodies, numBodies, manifolds, numManifolds, m_All, m_Count, *m_Info, m_DebugDraw, m_Dispatcher);
            return;
        }
        int count = 0;
        // The table gives the start of this island's run within the full list and fills in its
        // length, so no search through the constraints is needed per island.
        btTypedConstraint** first = m_Islands->Of(m_All, island, count);
        // With a batch size of one or less each island is solved by itself, and the gathering
        // arrays stay empty.
        if (m_Info->m_minimumSolverBatchSize <= 1)
        {
            m_Solver->solveGroup(bodies, numBodies, manifolds, numManifolds, first, count, *m_Info, m_DebugDraw, m_Dispatcher);
            return;
        }
        // The pointers are copied because the library reuses its body list for the next island,
        // while a batch may span several islands.
        for (int i = 0; i < numBodies; ++i)
            m_Bodies.push_back(bodies[i]);
        for (int i = 0; i < numManifolds; ++i)
            m_Manifolds.push_back(manifolds[i]);
        for (int i = 0; i < count; ++i)
            m_Constraints.push_back(first[i]);
        // Only constraints and manifolds count towards the batch, not bodies. With a batch size of
        // 128, islands of 60, 60 and 20 give sums of 60, 120 and 140: the first two wait, and the
        // third sets off a solve of all three together.
        if (m_Constraints.size() + m_Manifolds.size() > m_Info->m_minimumSolverBatchSize)
            SolveBatch();
    }

    // The batch gathered so far, solved even when empty, as the library's callback does.
    void SolveBatch()
    {
        // Element 0 of an empty array must not be touched, so an empty list is passed as null with
        // a count of zero.
        m_Solver->solveGroup(m_Bodies.size() ? &m_Bodies[0] : nullptr, m_Bodies.size(), m_Manifolds.size() ? &m_Manifolds[0] : nullptr,
            m_Manifolds.size(), m_Constraints.size() ? &m_Constraints[0] : nullptr, m_Constraints.size(), *m_Info, m_DebugDraw, m_Dispatcher);
        // Emptied for the next batch; resizing to zero keeps the storage, so later batches in the
        // same step need fewer allocations.
        m_Bodies.resize(0);
        m_Manifolds.resize(0);
        m_Constraints.resize(0);
    }

private:
    btConstraintSolver* m_Solver;
    const btContactSolverInfo* m_Info;
    btIDebugDraw* m_DebugDraw;
    btDispatcher* m_Dispatcher;
    btTypedConstraint** m_All;
    int m_Count;
    const BulletIslandTable* m_Islands;
    btAlignedObjectArray<btCollisionObject*> m_Bodies;
    btAlignedObjectArray<btPersistentManifold*> m_Manifolds;
    btAlignedObjectArray<btTypedConstraint*> m_Constraints;
};

// The library's own caster of a car's rays (btDefaultVehicleRaycaster), with the exact ray test,
// and passing by the car's own body as the kit's wheels pass by theirs.
class ExactCarRaycaster : public btVehicleRaycaster
{
public:
    ExactCarRaycaster(btCollisionWorld& world, const btRigidBody& car) : m_World(&world), m_Car(&car) {}

    // Returns the body that was hit, or null when the wheel finds no ground; the result is filled
    // in only on a hit.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        struct Closest : btCollisionWorld::ClosestRayResultCallback
        {
            Closest(const btVector3& from, const btVector3& to, const btRigidBody* car) : ClosestRayResultCallback(from, to), car(car) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                // The chassis is turned away before the usual group and mask filter. Otherwise a
                // ray that crosses its own car's body could take it for the ground.
                return proxy->m_clientObject != car && ClosestRayResultCallback::needsCollision(proxy);
            }
            const btRigidBody* car;
        } closest(from, to, m_Car);
        BulletRayTest(*m_World, from, to, closest);
        // Only the closest hit is considered. The upcast gives null for a collision object that is
        // no rigid body, such as the triggers here, and a body without contact response counts as
        // no ground either; nothing behind it is looked for.
        const btRigidBody* body = closest.hasHit() ? btRigidBody::upcast(closest.m_collisionObject) : nullptr;
        if (body == nullptr || !body->hasContactResponse())
            return nullptr;
        // The fraction runs from 0 at the ray's start to 1 at its end, and the vehicle works out
        // its suspension length from it. The normal is brought to unit length because the vehicle
        // projects velocities and forces onto it.
        result.m_hitPointInWorld = closest.m_hitPointWorld;
        result.m_hitNormalInWorld = closest.m_hitNormalWorld.normalized();
        result.m_distFraction = closest.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }

private:
    btCollisionWorld* m_World;
    const btRigidBody* m_Car;
};

// The library's world, its islands' constraints found through a table when the settings ask.
class ReferenceDynamicsWorld : public btDiscreteDynamicsWorld
{
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Takes the place of the library's solving stage within a step and keeps its order: sort,
    // prepare, walk the islands, solve what is left, finish. Sorting must come first, since both
    // the table and the solver callback index into the sorted array.
    void solveConstraints(btContactSolverInfo& info) override
    {
        if (!islandTable)
        {
            btDiscreteDynamicsWorld::solveConstraints(info);
            return;
        }
        // Sorted as the library sorts them.
        m_Islands.Sort(m_constraints, m_sortedConstraints, false);
        const int count = m_sortedConstraints.size();
        // The callback lives for this call alone and points into the sorted array, which stays
        // unchanged until the call ends. An empty world passes null instead of the address of a
        // first element.
        TableIslandSolver solver(*m_constraintSolver, info, getDebugDrawer(), getCollisionWorld()->getDispatcher(),
            count > 0 ? &m_sortedConstraints[0] : nullptr, count, m_Islands);
        m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(), getCollisionWorld()->getDispatcher()->getNumManifolds());
        m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), &solver);
        // Islands that together stayed at or below the batch size are still waiting here. Without
        // this call their contacts and joints would go unsolved for the step.
        solver.SolveBatch();
        m_constraintSolver->allSolved(info, getDebugDrawer());
    }

    bool islandTable = false;

private:
    BulletIslandTable m_Islands;
};
}

// Holds the library's objects and the lists of what was made. The order of the members matters:
// they are built from top to bottom and destroyed from bottom to top, so the world must come after
// the dispatcher, broadphase, solver and configuration it points to, and the raycaster after the
// world.
struct BulletReferenceWorld::Impl
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    BulletReference::ReferenceDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // These two shapes are set only by the constructor that makes a ground and boxes; otherwise
    // they stay null, which delete accepts.
    btBoxShape* groundShape = nullptr;
    btBoxShape* boxShape = nullptr;
    // The friction and bounce each object is given: the library multiplies the two.
    btScalar friction = 0.0f;
    btScalar restitution = 0.0f;
    // Slot 0 is kept for the ground and is null when there is none, so the body with index i sits
    // in slot i + 1.
    std::vector<btRigidBody*> bodies;
    // Fixed boxes that callers get no index for; they are kept only to be freed.
    std::vector<btRigidBody*> statics;
    // Runs parallel to the triggers: entry i is the shape of trigger i, and the two must grow
    // together.
    std::vector<btBoxShape*> triggerShapes;
    std::vector<btCollisionObject*> triggers;
    bool keepAwake = true;
    float sleepSpeed = -1.0f, sleepSpin = -1.0f;
    // The body's sleep speeds, as the settings ask.
    void SetSleeping(btRigidBody& body) const
    {
        // The library lets a body grow sleepy only while its speeds are below the thresholds, and
        // no speed is below zero, so zero keeps it awake. If sleeping is allowed, both speeds must
        // be zero or more to apply: with 0.1 and -1 the library's own thresholds stay for both.
        if (keepAwake)
            body.setSleepingThresholds(0.0f, 0.0f);
        else if (sleepSpeed >= 0.0f && sleepSpin >= 0.0f)
            body.setSleepingThresholds(sleepSpeed, sleepSpin);
    }
    // Owns each shape exactly once, even one that is used twice inside a compound, since every
    // entry is deleted at the end.
    std::vector<btCollisionShape*> bodyShapes;
    // Every joint in the order it was added, which is the index used for reading and copying sweep
    // counts. The distance joint made for a spring to a hook takes a place here too, while a
    // spring between two bodies makes no joint and takes none.
    std::vector<btTypedConstraint*> constraints;
    // A second view of the sliders that have a target, in the order they were added. The list of
    // constraints owns them, so they are not freed from here.
    std::vector<btGeneric6DofSpring2Constraint*> sliders;
    // The cars, by their bodies, and what their rays are cast with.
    btDefaultVehicleRaycaster raycaster{&world};
    bool exactCarRays = false;
    // The vehicles keep plain pointers to these. Holding each through a unique_ptr means that
    // growth of the vector moves only the pointers and leaves the raycasters where they are.
    std::vector<std::unique_ptr<btVehicleRaycaster>> exactRaycasters;
    std::vector<std::pair<btRigidBody*, btRaycastVehicle*>> cars;
    struct Spring
    {
        btRigidBody* body;
        // A point in the world, not in the body's frame.
        btVector3 hook;
        float spring, damper;
    };
    std::vector<Spring> springs;
    // Springs between a point of each of two bodies, each point in its body's frame.
    struct SpringBetween
    {
        btRigidBody* bodies[2];
        btVector3 points[2];
        float spring, damper;
    };
    std::vector<SpringBetween> springsBetween;

    // Any negative index stands for the library's shared fixed body, so a joint can tie a body to
    // the world. Index 0 gives slot 1, the first body after the ground's slot.
    btRigidBody& Body(int index) { return index < 0 ? btTypedConstraint::getFixedBody() : *bodies[size_t(index) + 1]; }
    int AddBody(btCollisionShape* shape, const Vector3f& position, float mass, const Quaternionf& rotation);
    void Add(btTypedConstraint* constraint)
    {
        // The second argument stops the two joined bodies from colliding with each other.
        world.addConstraint(constraint, true);
        constraints.push_back(constraint);
    }
};

// Reads the values from a freshly built solver info instead of writing them out, so they follow
// the Bullet library that is linked in. Bodies may sleep here, and settings not named below keep
// the defaults of the settings type.
BulletReferenceWorld::Settings BulletReferenceWorld::LibraryDefaults(float friction, int solverIterations)
{
    const btContactSolverInfo library;
    Settings settings;
    settings.friction = friction;
    settings.solverIterations = solverIterations;
    settings.linearSlop = library.m_linearSlop;
    settings.restitutionThreshold = library.m_restitutionVelocityThreshold;
    settings.keepAwake = false;
    settings.twoFrictionDirections = (library.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) != 0;
    return settings;
}

BulletReferenceWorld::BulletReferenceWorld(const Settings& settings) : m_Impl(new Impl())
{
    Impl& impl = *m_Impl;
    impl.keepAwake = settings.keepAwake;
    impl.sleepSpeed = settings.sleepSpeed;
    impl.sleepSpin = settings.sleepSpin;
    impl.world.islandTable = settings.islandTable;
    impl.exactCarRays = settings.exactCarRays;
    impl.world.setGravity(btVector3(settings.gravity.x, settings.gravity.y, settings.gravity.z));
    btContactSolverInfo& info = impl.world.getSolverInfo();
    info.m_numIterations = settings.solverIterations;
    // The flag is only ever added: a false setting leaves the solver mode as the library starts
    // it.
    if (settings.twoFrictionDirections)
        info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    info.m_linearSlop = settings.linearSlop;
    info.m_restitutionVelocityThreshold = settings.restitutionThreshold;
    // Each side gets the square root, so that the library's product is the friction asked for.
    impl.friction = std::sqrt(settings.friction);
    // With a restitution of 0.25 each object gets 0.5, and 0.5 times 0.5 gives 0.25 again. Neither
    // setting may be negative, since a square root has no answer there.
    impl.restitution = std::sqrt(settings.restitution);
    // The boxes count from the first dynamic one; the ground of the other constructor is none.
    impl.bodies.push_back(nullptr);
}

// The other constructor runs first and leaves an empty slot 0, which the ground then fills. Entry
// k of the positions becomes the box with index k.
BulletReferenceWorld::BulletReferenceWorld(const Settings& settings, const Vector3f& groundCentre, const Vector3f& groundHalfExtents,
    const std::vector<Vector3f>& boxPositions, const Vector3f& boxHalfExtents)
    : BulletReferenceWorld(settings)
{
    Impl& impl = *m_Impl;
    impl.groundShape = new btBoxShape(btVector3(groundHalfExtents.x, groundHalfExtents.y, groundHalfExtents.z));
    // A mass of zero makes the body static, so it needs no inertia.
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0.0f, nullptr, impl.groundShape);
    groundInfo.m_friction = impl.friction;
    groundInfo.m_restitution = impl.restitution;
    btRigidBody* ground = new btRigidBody(groundInfo);
    // The pose is set before the body is added, because the library works out its bounds for the
    // broadphase on adding.
    ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(groundCentre.x, groundCentre.y, groundCentre.z)));
    impl.world.addRigidBody(ground);
    impl.bodies[0] = ground;

    impl.boxShape = new btBoxShape(btVector3(boxHalfExtents.x, boxHalfExtents.y, boxHalfExtents.z));
    btVector3 inertia;
    // All boxes share one shape and a mass of 1, so the inertia is worked out once for them all.
    impl.boxShape->calculateLocalInertia(1.0f, inertia);
    for (const Vector3f& position : boxPositions)
    {
        btRigidBody::btRigidBodyConstructionInfo boxInfo(1.0f, nullptr, impl.boxShape, inertia);
        boxInfo.m_friction = impl.friction;
        boxInfo.m_restitution = impl.restitution;
        btRigidBody* body = new btRigidBody(boxInfo);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z)));
        impl.SetSleeping(*body);
        impl.world.addRigidBody(body);
        impl.bodies.push_back(body);
    }
}

void BulletReferenceWorld::AddTrigger(const Vector3f& centre, const Vector3f& halfExtents)
{
    btBoxShape* shape = new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z));
    btCollisionObject* trigger = new btCollisionObject();
    trigger->setCollisionShape(shape);
    // Overlaps are still detected, but nothing is pushed. The flags are replaced, not added to,
    // which also clears the static flag a new collision object starts with.
    trigger->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    trigger->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)));
    m_Impl->world.addCollisionObject(trigger);
    m_Impl->triggerShapes.push_back(shape);
    m_Impl->triggers.push_back(trigger);
}

int BulletReferenceWorld::AddBody(const Vector3f& position, const Vector3f& halfExtents, float mass, const Quaternionf& rotation)
{
    // The new shape passes to the shared helper, which records it for freeing.
    return m_Impl->AddBody(new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z)), position, mass, rotation);
}

int BulletReferenceWorld::AddCapsule(const Vector3f& position, float radius, float length, float mass, int axis, const Quaternionf& rotation)
{
    // Axis 0 lies along x, 2 along z and any other value along y. The length is the distance
    // between the centres of the caps: a radius of 0.5 and a length of 1 give a capsule 2 long
    // overall.
    btCapsuleShape* shape = axis == 0 ? new btCapsuleShapeX(radius, length)
        : axis == 2                   ? static_cast<btCapsuleShape*>(new btCapsuleShapeZ(radius, length))
                                      : new btCapsuleShape(radius, length);
    return m_Impl->AddBody(shape, position, mass, rotation);
}

int BulletReferenceWorld::AddSphere(const Vector3f& position, float radius, float mass, const Quaternionf& rotation)
{
    return m_Impl->AddBody(new btSphereShape(radius), position, mass, rotation);
}

int BulletReferenceWorld::AddTwoBoxes(const Vector3f& position, const Vector3f& halfExtents, float mass, const Quaternionf& rotation)
{
    Impl& impl = *m_Impl;
    btBoxShape* box = new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z));
    // A compound doesn't own its children, so the box is recorded for freeing here and the
    // compound by the helper below.
    impl.bodyShapes.push_back(box);
    btCompoundShape* compound = new btCompoundShape();
    // The same box is placed one half extent to each side, so the two meet at the body's origin.
    // With a half extent of 0.5 along x the centres lie at -0.5 and 0.5, and the body reaches from
    // -1 to 1.
    for (float side : {-1.0f, 1.0f})
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(side * halfExtents.x, 0, 0)), box);
    return impl.AddBody(compound, position, mass, rotation);
}

// Every body that gets an index after construction comes through here. It takes over the shape,
// and a mass of zero yields a static body.
int BulletReferenceWorld::Impl::AddBody(btCollisionShape* shape, const Vector3f& position, float mass, const Quaternionf& rotation)
{
    Impl& impl = *this;
    impl.bodyShapes.push_back(shape);
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_friction = impl.friction;
    info.m_restitution = impl.restitution;
    btRigidBody* body = new btRigidBody(info);
    body->setWorldTransform(btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), btVector3(position.x, position.y, position.z)));
    impl.SetSleeping(*body);
    impl.world.addRigidBody(body);
    impl.bodies.push_back(body);
    // The new body is in the last slot, size - 1, and slots run one ahead of indices. The first
    // body after an empty ground slot makes the size 2 and gets index 0.
    return int(impl.bodies.size()) - 2;
}

void BulletReferenceWorld::AddStaticBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation)
{
    Impl& impl = *m_Impl;
    btBoxShape* shape = new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z));
    impl.bodyShapes.push_back(shape);
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
    info.m_friction = impl.friction;
    info.m_restitution = impl.restitution;
    btRigidBody* body = new btRigidBody(info);
    body->setWorldTransform(btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), btVector3(centre.x, centre.y, centre.z)));
    impl.world.addRigidBody(body);
    impl.statics.push_back(body);
}

namespace
{
// The frame at the world point with x along the world axis, in the body's frame.
btTransform ReferenceFrame(const btRigidBody& body, const btVector3& anchor, const btVector3& axis)
{
    btVector3 y, z;
    // Yields two unit vectors square to the axis and to each other. The axis may have any length
    // but zero. Which way y and z point about it is the library's choice, so the frame suits
    // joints that care only about x.
    btPlaneSpace1(axis.normalized(), y, z);
    const btVector3 x = axis.normalized();
    const btTransform world(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), anchor);
    // The body's present pose is taken out of the frame, so a joint built from it is at rest in
    // the poses the bodies have now. Moving a body before adding the joint changes that rest pose;
    // moving it afterwards does not.
    return body.getWorldTransform().inverse() * world;
}
}

namespace
{
// The world frame at the anchor with x along the twist axis and y along the swing axis, made
// square to it.
btTransform LimbFrame(const Vector3f& anchor, const Vector3f& twistAxis, const Vector3f& swingAxis)
{
    const btVector3 x = btVector3(twistAxis.x, twistAxis.y, twistAxis.z).normalized();
    const btVector3 swing(swingAxis.x, swingAxis.y, swingAxis.z);
    // The part of the swing axis along the twist axis is removed: a twist of (1, 0, 0) and a swing
    // of (1, 1, 0) leave y as (0, 1, 0). A swing axis parallel to the twist leaves nothing to
    // normalize, so the two must differ in direction.
    const btVector3 y = (swing - x * x.dot(swing)).normalized();
    const btVector3 z = x.cross(y);
    return btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), btVector3(anchor.x, anchor.y, anchor.z));
}
}

void BulletReferenceWorld::AddHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float low, float high, float speed, float force)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(other);
    btRigidBody& b = impl.Body(body);
    const btVector3 at(anchor.x, anchor.y, anchor.z), along(axis.x, axis.y, axis.z);
    // The other body goes in first and the body itself second; this order decides the sign of the
    // angle, and with it the negated values below.
    btGeneric6DofSpring2Constraint* hinge = new btGeneric6DofSpring2Constraint(a, b, ReferenceFrame(a, at, along), ReferenceFrame(b, at, along));
    for (int i = 0; i < 6; ++i)
        hinge->setLimit(i, 0.0f, 0.0f);
    // All six axes were locked by equal limits, and this opens the turn about x. Turning the sign
    // round also swaps the ends: a range of -0.5 to 1 becomes -1 to 0.5, so the lower limit stays
    // the smaller one.
    hinge->setLimit(3, -high, -low);
    hinge->enableMotor(3, true);
    hinge->setTargetVelocity(3, -speed);
    // The most the motor may apply to reach its speed; under a greater load it falls short.
    hinge->setMaxMotorForce(3, force);
    impl.Add(hinge);
}

void BulletReferenceWorld::AddSpringHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float spring, float damper,
    float target)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(other);
    btRigidBody& b = impl.Body(body);
    const btVector3 at(anchor.x, anchor.y, anchor.z), along(axis.x, axis.y, axis.z);
    btGeneric6DofSpring2Constraint* hinge = new btGeneric6DofSpring2Constraint(a, b, ReferenceFrame(a, at, along), ReferenceFrame(b, at, along));
    for (int i = 0; i < 6; ++i)
        hinge->setLimit(i, 0.0f, 0.0f);
    // Free about the axis, whose angle grows as the first body (the connected one) turns against
    // the second: the body's turn is the angle turned round.
    hinge->setLimit(3, 1.0f, -1.0f);
    hinge->enableSpring(3, true);
    hinge->setStiffness(3, spring);
    hinge->setDamping(3, damper);
    // Negated for the same reason as the angle: a target of 0.3 for the body is -0.3 on the joint.
    hinge->setEquilibriumPoint(3, -target);
    impl.Add(hinge);
}

// Two things together: a joint that is given the allowed distances between the body's origin and
// the hook, and a record from which each step works out the spring's pull.
void BulletReferenceWorld::AddSpring(int body, const Vector3f& hook, float minDistance, float maxDistance, float spring, float damper)
{
    Impl& impl = *m_Impl;
    btRigidBody& b = impl.Body(body);
    const btVector3 at(hook.x, hook.y, hook.z);
    impl.Add(NewBulletDistanceBand(b, btTypedConstraint::getFixedBody(), btTransform::getIdentity(), btTransform(btQuaternion::getIdentity(), at),
        minDistance, maxDistance));
    impl.springs.push_back({&b, at, spring, damper});
}

void BulletReferenceWorld::AddSpringBetween(int body, int other, const Vector3f& anchor, float spring, float damper)
{
    Impl& impl = *m_Impl;
    btRigidBody* bodies[2] = {&impl.Body(body), &impl.Body(other)};
    const btVector3 at(anchor.x, anchor.y, anchor.z);
    // The one world point is stored in each body's own frame. The two stored points coincide now,
    // so the spring starts with no length and pulls only once the bodies drift or turn apart.
    Impl::SpringBetween between = {{bodies[0], bodies[1]}, {bodies[0]->getCenterOfMassTransform().inverse() * at,
        bodies[1]->getCenterOfMassTransform().inverse() * at}, spring, damper};
    impl.springsBetween.push_back(between);
    // As a joint's bodies, they take no collision with each other.
    bodies[0]->setIgnoreCollisionCheck(bodies[1], true);
    // Each body keeps its own list of bodies to ignore, so the call is made both ways.
    bodies[1]->setIgnoreCollisionCheck(bodies[0], true);
}

namespace
{
// A joint that lets the body move along world x alone, from where its centre stands.
btGeneric6DofSpring2Constraint* NewSlider(btRigidBody& body)
{
    const btVector3 at = body.getCenterOfMassPosition();
    btRigidBody& world = btTypedConstraint::getFixedBody();
    btGeneric6DofSpring2Constraint* slider = new btGeneric6DofSpring2Constraint(world, body, ReferenceFrame(world, at, btVector3(1, 0, 0)),
        ReferenceFrame(body, at, btVector3(1, 0, 0)));
    for (int i = 1; i < 6; ++i)
        slider->setLimit(i, 0.0f, 0.0f);
    // A lower limit above the upper one means a free axis to the library, so travel along x is
    // unbounded while the loop above locks the other five. Travel counts from where the body's
    // centre stood when the joint was made.
    slider->setLimit(0, 1.0f, -1.0f);
    return slider;
}
}

void BulletReferenceWorld::AddSlideMotor(int body, float speed, float force)
{
    btGeneric6DofSpring2Constraint* slider = NewSlider(m_Impl->Body(body));
    slider->enableMotor(0, true);
    slider->setTargetVelocity(0, speed);
    slider->setMaxMotorForce(0, force);
    m_Impl->Add(slider);
}

void BulletReferenceWorld::AddSlider(int body, float target, float spring, float damper)
{
    Impl& impl = *m_Impl;
    btGeneric6DofSpring2Constraint* slider = NewSlider(impl.Body(body));
    slider->enableSpring(0, true);
    slider->setStiffness(0, spring);
    slider->setDamping(0, damper);
    // The target is an offset from the starting place, not a world position: a body that starts at
    // x = 2 with a target of 3 is drawn towards x = 5.
    slider->setEquilibriumPoint(0, target);
    impl.Add(slider);
    impl.sliders.push_back(slider);
}

void BulletReferenceWorld::SetSliderTarget(int slider, float target)
{
    m_Impl->sliders[size_t(slider)]->setEquilibriumPoint(0, target);
    // The slider index counts only sliders with a target, not slide motors. The moving body is the
    // joint's second one, and it is woken because a sleeping body wouldn't follow the new target.
    m_Impl->sliders[size_t(slider)]->getRigidBodyB().activate();
}

int BulletReferenceWorld::AddKinematicBox(const Vector3f& position, const Vector3f& halfExtents)
{
    // A mass of zero makes the body static first; the kinematic flag then marks it as one moved
    // from outside.
    const int box = AddBody(position, halfExtents, 0.0f);
    btRigidBody& body = m_Impl->Body(box);
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
    // The library takes a kinematic body's velocity from where it stood at the last step.
    body.setInterpolationWorldTransform(body.getWorldTransform());
    return box;
}

// Changes the position and keeps the rotation. The pose of the last step is left alone, so the
// library sees the difference as motion: going from x = 0 to 0.1 in a step of 0.02 gives a
// velocity of 5, which contacts then feel.
void BulletReferenceWorld::MoveKinematic(int box, const Vector3f& position)
{
    btRigidBody& body = m_Impl->Body(box);
    btTransform pose = body.getWorldTransform();
    pose.setOrigin(btVector3(position.x, position.y, position.z));
    body.setWorldTransform(pose);
}

// Copies each joint's own solver iteration count from a scene that runs on Bullet. Returns false
// and changes nothing if the scene is of another kind or has a different number of joints. Joints
// are matched by position alone, so both sides must have added them in the same order.
bool BulletReferenceWorld::FollowSweeps(KitScene& scene)
{
    BulletScene* bullet = dynamic_cast<BulletScene*>(&scene);
    if (bullet == nullptr)
        return false;
    const btDynamicsWorld& kit = bullet->GetWorld();
    std::vector<btTypedConstraint*>& constraints = m_Impl->constraints;
    if (size_t(kit.getNumConstraints()) != constraints.size())
        return false;
    for (size_t i = 0; i < constraints.size(); ++i)
        constraints[i]->setOverrideNumSolverIterations(kit.getConstraint(int(i))->getOverrideNumSolverIterations());
    return true;
}

// The library's value for a joint without a count of its own is -1.
int BulletReferenceWorld::GetJointSweeps(int joint) const { return m_Impl->constraints[size_t(joint)]->getOverrideNumSolverIterations(); }

void BulletReferenceWorld::AddRaycastWheel(int body, const Vector3f& point, float radius, float travel, float spring, float damper,
    float driveForce, float steer)
{
    Impl& impl = *m_Impl;
    btRigidBody& chassis = impl.Body(body);
    // The library's spring and damper push per unit of the body's mass.
    btRaycastVehicle::btVehicleTuning tuning;
    // For a spring of 20000 on a body of mass 1000 the stiffness passed on is 20, and the vehicle
    // multiplies by the mass again.
    const btScalar inverseMass = chassis.getInvMass();
    tuning.m_suspensionStiffness = spring * inverseMass;
    tuning.m_suspensionCompression = tuning.m_suspensionDamping = damper * inverseMass;
    // The library wants this one length in centimetres: 0.3 becomes 30.
    tuning.m_maxSuspensionTravelCm = travel * 100.0f;
    btRaycastVehicle* car = nullptr;
    // All wheels of one body belong to one vehicle, which is found by the body's address and made
    // with the first wheel.
    for (const std::pair<btRigidBody*, btRaycastVehicle*>& made : impl.cars)
    {
        if (made.first == &chassis)
            car = made.second;
    }
    if (car == nullptr)
    {
        btVehicleRaycaster* raycaster = &impl.raycaster;
        if (impl.exactCarRays)
        {
            // Each car needs a raycaster of its own here, as it passes by one particular body; the
            // library's raycaster is shared by the cars.
            impl.exactRaycasters.emplace_back(new BulletReference::ExactCarRaycaster(impl.world, chassis));
            raycaster = impl.exactRaycasters.back().get();
        }
        car = new btRaycastVehicle(tuning, &chassis, raycaster);
        // Across x, up y and forward z, as the body's own frame.
        car->setCoordinateSystem(0, 1, 2);
        // Kept awake, since a sleeping chassis wouldn't answer to the forces its wheels apply.
        chassis.setActivationState(DISABLE_DEACTIVATION);
        impl.world.addAction(car);
        impl.cars.emplace_back(&chassis, car);
    }
    // The ray points down and the axle along -x in the body's frame. The travel also serves as the
    // suspension's rest length, and a wheel with any steering angle is marked as a front wheel.
    car->addWheel(btVector3(point.x, point.y, point.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), travel, radius, tuning, steer != 0.0f);
    // The new wheel is the last one. Its steering and drive force are set once here and hold for
    // the steps that follow.
    const int wheel = car->getNumWheels() - 1;
    car->setSteeringValue(steer, wheel);
    car->applyEngineForce(driveForce, wheel);
}

void BulletReferenceWorld::AddWeld(int body, int other, const Vector3f& anchor)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(body);
    btRigidBody& b = impl.Body(other);
    const btTransform at(btQuaternion::getIdentity(), btVector3(anchor.x, anchor.y, anchor.z));
    // One world frame is expressed in each body's frame, so the weld holds the bodies as they
    // stand to each other now.
    impl.Add(new btFixedConstraint(a, b, a.getWorldTransform().inverse() * at, b.getWorldTransform().inverse() * at));
}

void BulletReferenceWorld::AddBall(int body, int other, const Vector3f& anchor)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(body);
    btRigidBody& b = impl.Body(other);
    const btVector3 at(anchor.x, anchor.y, anchor.z);
    // Only a shared point is kept, so the bodies can turn about it freely in all directions.
    impl.Add(new btPoint2PointConstraint(a, b, a.getWorldTransform().inverse() * at, b.getWorldTransform().inverse() * at));
}

void BulletReferenceWorld::AddFreeHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(body);
    btRigidBody& b = impl.Body(other);
    const btVector3 at(anchor.x, anchor.y, anchor.z), along(axis.x, axis.y, axis.z);
    // The library's hinge turns about its frames' z axis: the frames' axes taken round once.
    btTransform frameA = ReferenceFrame(a, at, along), frameB = ReferenceFrame(b, at, along);
    // Multiplying by this takes the old y, z and x as the new x, y and z. The hinge axis, which
    // was x, ends up as z, and since the axes only move round in a cycle the frame stays
    // right-handed.
    const btMatrix3x3 round(0, 0, 1, 1, 0, 0, 0, 1, 0);
    frameA.setBasis(frameA.getBasis() * round);
    frameB.setBasis(frameB.getBasis() * round);
    impl.Add(new btHingeConstraint(a, b, frameA, frameB));
}

void BulletReferenceWorld::AddLimitedHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float low, float high)
{
    AddFreeHinge(body, other, anchor, axis);
    // The cast relies on the call above having just added its hinge at the end of the list. The
    // angles are in radians.
    static_cast<btHingeConstraint*>(m_Impl->constraints.back())->setLimit(low, high);
}

void BulletReferenceWorld::AddLimb(int body, int other, const Vector3f& anchor, const Vector3f& twistAxis, const Vector3f& swingAxis,
    float lowTwist, float highTwist, float swing1, float swing2)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(body);
    btRigidBody& b = impl.Body(other);
    const btTransform world = LimbFrame(anchor, twistAxis, swingAxis);
    btGeneric6DofSpring2Constraint* limb = new btGeneric6DofSpring2Constraint(a, b, a.getWorldTransform().inverse() * world,
        b.getWorldTransform().inverse() * world);
    for (int i = 0; i < 3; ++i)
        limb->setLimit(i, 0.0f, 0.0f);
    limb->setLimit(3, lowTwist, highTwist);
    // A swing limit of a half turn or more leaves the swing free (the library's limits inverted).
    limb->setLimit(4, swing1 < SIMD_PI ? -swing1 : 1.0f, swing1 < SIMD_PI ? swing1 : -1.0f);
    // Swings are symmetric: 0.5 gives -0.5 to 0.5, while 4 gives the inverted pair 1 and -1, which
    // frees the axis.
    limb->setLimit(5, swing2 < SIMD_PI ? -swing2 : 1.0f, swing2 < SIMD_PI ? swing2 : -1.0f);
    impl.Add(limb);
}

void BulletReferenceWorld::AddCone(int body, int other, const Vector3f& anchor, const Vector3f& twistAxis, const Vector3f& swingAxis,
    float twistSpan, float swing1, float swing2)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(body);
    btRigidBody& b = impl.Body(other);
    const btTransform world = LimbFrame(anchor, twistAxis, swingAxis);
    btConeTwistConstraint* cone = new btConeTwistConstraint(a, b, a.getWorldTransform().inverse() * world, b.getWorldTransform().inverse() * world);
    // The library's first swing span turns about the frames' z axis, the second about y.
    cone->setLimit(swing2, swing1, twistSpan);
    impl.Add(cone);
}

void BulletReferenceWorld::AddTorque(int box, const Vector3f& torque)
{
    btRigidBody& body = m_Impl->Body(box);
    // Torque builds up until the next step uses it and clears it, so a lasting torque must be
    // added again before every step.
    body.applyTorque(btVector3(torque.x, torque.y, torque.z));
    body.activate();
}

void BulletReferenceWorld::AddAngularAcceleration(int box, const Vector3f& acceleration)
{
    btRigidBody& body = m_Impl->Body(box);
    // The torque is the inertia times the acceleration: with an inertia of 2 about an axis, an
    // acceleration of 3 needs a torque of 6. The inverse inertia has to be invertible, so the body
    // must be a dynamic one with mass.
    body.applyTorque(body.getInvInertiaTensorWorld().inverse() * btVector3(acceleration.x, acceleration.y, acceleration.z));
    body.activate();
}

void BulletReferenceWorld::SetVelocity(int box, const Vector3f& velocity)
{
    btRigidBody& body = m_Impl->Body(box);
    body.setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
    body.activate();
}

void BulletReferenceWorld::SetAngularVelocity(int box, const Vector3f& velocity)
{
    btRigidBody& body = m_Impl->Body(box);
    body.setAngularVelocity(btVector3(velocity.x, velocity.y, velocity.z));
    body.activate();
}

// The library's damping is the share of the velocity lost per second: 0.5 leaves half of it after
// one second, whatever the step length.
void BulletReferenceWorld::SetDamping(int box, float linear, float angular) { m_Impl->Body(box).setDamping(linear, angular); }

void BulletReferenceWorld::SetUseGravity(int box, bool gravity)
{
    btRigidBody& body = m_Impl->Body(box);
    // The world gives a body its gravity when it is added, and again on a change of the world's.
    body.setFlags(gravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // The flag governs only later changes by the world, so the gravity the body holds at present
    // is set as well.
    body.setGravity(gravity ? m_Impl->world.getGravity() : btVector3(0, 0, 0));
}

// Replaces what the settings chose for this body, including the zero thresholds that keep it
// awake.
void BulletReferenceWorld::SetSleepSpeeds(int box, float speed, float spin) { m_Impl->Body(box).setSleepingThresholds(speed, spin); }

void BulletReferenceWorld::SetTurning(int box, bool turning)
{
    btRigidBody& body = m_Impl->Body(box);
    // A factor of zero cancels the turning effect of torques and impulses. Any spin the body
    // already has is not cleared.
    body.setAngularFactor(turning ? 1.0f : 0.0f);
}

void BulletReferenceWorld::SetSweep(int box, float threshold, float radius)
{
    btRigidBody& body = m_Impl->Body(box);
    // The library sweeps the sphere along the path only when the body moves further than the
    // threshold in one step. With 0.5 and a step of 0.02, a speed of 30 covers 0.6 and is swept,
    // while 20 covers 0.4 and is not. A threshold of zero turns the sweep off.
    body.setCcdMotionThreshold(threshold);
    body.setCcdSweptSphereRadius(radius);
}

void BulletReferenceWorld::SetPose(int box, const Vector3f& position, const Quaternionf& rotation)
{
    btRigidBody& body = m_Impl->Body(box);
    const btTransform pose(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), btVector3(position.x, position.y, position.z));
    body.setWorldTransform(pose);
    // The pose of the last step is moved too, so the jump isn't read as motion. Velocities are
    // kept.
    body.setInterpolationWorldTransform(pose);
    // The world inertia depends on the rotation just changed and would otherwise stay that of the
    // old pose.
    body.updateInertiaTensor();
    body.activate();
}

// Sets only the present pose. For a kinematic body the next step then derives both linear and
// angular velocity from the move, where setting the pose outright gives none.
void BulletReferenceWorld::MovePose(int box, const Vector3f& position, const Quaternionf& rotation)
{
    m_Impl->Body(box).setWorldTransform(
        btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), btVector3(position.x, position.y, position.z)));
}

// Works from the dependents down: vehicles, then joints, then the objects they refer to, then the
// shapes those objects use. Everything leaves the world before it is deleted, while the world
// still stands.
BulletReferenceWorld::~BulletReferenceWorld()
{
    for (const std::pair<btRigidBody*, btRaycastVehicle*>& car : m_Impl->cars)
    {
        m_Impl->world.removeAction(car.second);
        delete car.second;
    }
    for (btTypedConstraint* constraint : m_Impl->constraints)
    {
        // Removing a joint also takes it off its bodies' lists, so the bodies must still exist
        // here.
        m_Impl->world.removeConstraint(constraint);
        delete constraint;
    }
    for (size_t i = 0; i < m_Impl->triggers.size(); ++i)
    {
        m_Impl->world.removeCollisionObject(m_Impl->triggers[i]);
        delete m_Impl->triggers[i];
        delete m_Impl->triggerShapes[i];
    }
    for (btRigidBody* body : m_Impl->bodies)
    {
        if (body == nullptr)
            continue;
        m_Impl->world.removeRigidBody(body);
        delete body;
    }
    for (btRigidBody* body : m_Impl->statics)
    {
        m_Impl->world.removeRigidBody(body);
        delete body;
    }
    // Shapes go last, since several bodies may share one and the library may still look at it
    // while a body is being removed.
    for (btCollisionShape* shape : m_Impl->bodyShapes)
        delete shape;
    delete m_Impl->boxShape;
    delete m_Impl->groundShape;
}

void BulletReferenceWorld::Step(float dt)
{
    // The springs pull along the line to their hooks, as forces of this step.
    for (const Impl::Spring& spring : m_Impl->springs)
    {
        const btVector3 separation = spring.body->getCenterOfMassPosition() - spring.hook;
        const btScalar length = separation.length();
        // At nearly no length the line to the hook has no direction to divide out, and the pull
        // would be almost nothing anyway.
        if (length <= 1e-5f)
            continue;
        const btVector3 direction = separation / length;
        const btScalar speed = spring.body->getLinearVelocity().dot(direction);
        // The speed is positive when moving away from the hook, so the damper then adds to the
        // pull. With a spring of 10, a damper of 1, a length of 2 and a speed of 3, the force is
        // 23 towards the hook.
        spring.body->applyCentralForce(direction * -(spring.spring * length + spring.damper * speed));
    }
    for (const Impl::SpringBetween& spring : m_Impl->springsBetween)
    {
        btVector3 points[2], arms[2];
        for (int i = 0; i < 2; ++i)
        {
            points[i] = spring.bodies[i]->getCenterOfMassTransform() * spring.points[i];
            // The offset from the centre of mass, turned into world axes, as the library expects
            // for velocities and forces at a point.
            arms[i] = points[i] - spring.bodies[i]->getCenterOfMassPosition();
        }
        const btVector3 separation = points[0] - points[1];
        const btScalar length = separation.length();
        if (length <= 1e-5f)
            continue;
        const btVector3 direction = separation / length;
        // The speed at which the two points part, with each body's spin included, so turning is
        // damped as well as travel.
        const btScalar speed = (spring.bodies[0]->getVelocityInLocalPoint(arms[0]) - spring.bodies[1]->getVelocityInLocalPoint(arms[1])).dot(direction);
        const btVector3 force = direction * -(spring.spring * length + spring.damper * speed);
        for (int i = 0; i < 2; ++i)
        {
            // A fixed end takes no force but still serves as the anchor for the other one.
            if (spring.bodies[i]->isStaticOrKinematicObject())
                continue;
            // The two bodies get equal and opposite forces, so the spring adds no momentum to the
            // pair.
            spring.bodies[i]->applyForce(i == 0 ? force : -force, arms[i]);
            // A sleeping body would ignore the force. This also means bodies on a stretched spring
            // are kept from falling asleep.
            spring.bodies[i]->activate();
        }
    }
    // With zero substeps allowed the library takes one step of exactly dt, with no fixed clock and
    // no interpolation. A dt of zero takes no step.
    m_Impl->world.stepSimulation(dt, 0, dt);
}

Vector3f BulletReferenceWorld::GetPosition(int box) const
{
    // Unlike the setters, the getters don't map negative indices to the fixed body: -1 wraps round
    // to slot 0, which holds a body only when the world was made with a ground.
    const btVector3& p = m_Impl->bodies[size_t(box) + 1]->getWorldTransform().getOrigin();
    return Vector3f(p.x(), p.y(), p.z());
}

Quaternionf BulletReferenceWorld::GetRotation(int box) const
{
    const btQuaternion q = m_Impl->bodies[size_t(box) + 1]->getWorldTransform().getRotation();
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}

Vector3f BulletReferenceWorld::GetVelocity(int box) const
{
    const btVector3& v = m_Impl->bodies[size_t(box) + 1]->getLinearVelocity();
    return Vector3f(v.x(), v.y(), v.z());
}

Vector3f BulletReferenceWorld::GetAngularVelocity(int box) const
{
    const btVector3& v = m_Impl->bodies[size_t(box) + 1]->getAngularVelocity();
    return Vector3f(v.x(), v.y(), v.z());
}

// A body that is merely ready to sleep, while its island is still awake, counts as awake.
bool BulletReferenceWorld::IsSleeping(int box) const { return m_Impl->bodies[size_t(box) + 1]->getActivationState() == ISLAND_SLEEPING; }

// Leaves out the ground's slot. Bodies added later count too, kinematic ones included, but static
// boxes and triggers don't.
int BulletReferenceWorld::GetBoxCount() const { return int(m_Impl->bodies.size()) - 1; }

bool BulletReferenceWorld::RayTest(const Vector3f& from, const Vector3f& to) const
{
    const btVector3 start(from.x, from.y, from.z);
    const btVector3 end(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback result(start, end);
    // Goes through the library's own ray test, whatever the setting for car rays, and can also
    // meet triggers and static boxes.
    m_Impl->world.rayTest(start, end, result);
    return result.hasHit();
}
