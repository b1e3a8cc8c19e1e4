// The library's world as the engine steps it: the simulation islands' constraints handed to the
// solver through a table, the bodies' turns (BulletFreeTurn.cpp), the sweeps of fast bodies and
// the bounce of what they meet, and the bounding boxes.
#include "Runtime/Dynamics/PhysicsKit/KitDynamicsWorld.h"

#include "Runtime/Dynamics/PhysicsKit/BulletConversions.h"
#include "Runtime/Dynamics/PhysicsKit/KitContactSolver.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// A body is swept over a step that carries it farther than this share of the largest ball inside
// it, so that a step may leave it no deeper in what it meets than that share; and a hit the step
// moves it into by less than half of that is left to the next step's contacts.
const float kSweptShare = 0.2f;
const float kGrazeShare = 0.5f;
// How squarely a body must rest on another, along the way a bounce sends that one off, to leave
// with it (the cosine of the widest angle).
const float kLoadCosine = 0.7f;
// How squarely a contact must face a push to hold a body from going on with it (the cosine of the
// widest angle): the ground under a ball pushed along it holds nothing.
const float kHeldCosine = 0.1f;
// How squarely a led body must push a body into a still surface to press it there (the cosine of
// the widest angle from straight into it): a piece pushing a ball along the ground does not press
// it into the ground.
const float kPressCosine = 0.1f;
}

KitDynamicsWorld::KitDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, KitContactSolver* solver,
    btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Solver(solver)
{
    m_Solver->UsePresses(&m_Presses);
}

// The simulation islands

// Solves each island that may be solved exactly alone, and gathers the others into batches as the
// library's callback does, each batch of islands that get the same sweeps (their joints' own, and
// doubled for a deep contact); finds each island's constraints in the table.
class KitDynamicsWorld::IslandSolver : public btSimulationIslandManager::IslandCallback
{
public:
    IslandSolver(KitContactSolver& solver, const btContactSolverInfo& info, btIDebugDraw* debugDraw, btDispatcher* dispatcher,
        btTypedConstraint** constraints, int count, const BulletIslandTable& islands,
        const btAlignedObjectArray<btPersistentManifold*>& ahead)
        : m_Solver(&solver)
        , m_Info(&info)
        , m_IslandInfo(info)
        , m_DebugDraw(debugDraw)
        , m_Dispatcher(dispatcher)
        , m_Constraints(constraints)
        , m_Count(count)
        , m_Islands(&islands)
        , m_Ahead(&ahead)
    {
    }

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds, int island) override
    {
        if (island < 0)
        {
            m_Solver->AllowDirectSolve(true);
            m_Solver->solveGroup(bodies, numBodies, manifolds, numManifolds, m_Constraints, m_Count, *m_Info, m_DebugDraw, m_Dispatcher);
            m_Solver->AllowDirectSolve(false);
            return;
        }
        int count = 0;
        btTypedConstraint** first = m_Islands->Of(m_Constraints, island, count);
        m_Order.resize(size_t(numManifolds));
        for (int i = 0; i < numManifolds; ++i)
        {
            btPersistentManifold* manifold = manifolds[i];
            const bool held = manifold->getBody0()->isStaticOrKinematicObject() || manifold->getBody1()->isStaticOrKinematicObject();
            const bool ahead = m_Ahead->findLinearSearch(manifold) < m_Ahead->size();
            m_Order[size_t(i)] = {held ? 1 : 0, manifold->getBody0()->getBroadphaseHandle()->m_uniqueId,
                manifold->getBody1()->getBroadphaseHandle()->m_uniqueId, ahead ? 1 : 0, i, manifold};
        }
        std::sort(m_Order.begin(), m_Order.end());
        m_Sorted.resize(size_t(numManifolds));
        for (int i = 0; i < numManifolds; ++i)
            m_Sorted[size_t(i)] = m_Order[size_t(i)].manifold;
        btPersistentManifold** sorted = m_Sorted.empty() ? nullptr : &m_Sorted[0];
        const bool direct = KitContactSolver::DirectlySolvable(first, count);
        const int iterations = IslandSweeps(bodies, numBodies);
        if (m_Info->m_minimumSolverBatchSize <= 1 || direct)
        {
            m_Solver->AllowDirectSolve(direct);
            m_Solver->solveGroup(bodies, numBodies, sorted, numManifolds, first, count, InfoFor(iterations), m_DebugDraw, m_Dispatcher);
            m_Solver->AllowDirectSolve(false);
            return;
        }
        Batch& batch = BatchFor(iterations, OwnSweeps(first, count), HasDeepPoint(sorted, numManifolds));
        for (int i = 0; i < numBodies; ++i)
            batch.bodies.push_back(bodies[i]);
        for (btPersistentManifold* manifold : m_Sorted)
            batch.manifolds.push_back(manifold);
        for (int i = 0; i < count; ++i)
            batch.constraints.push_back(first[i]);
        if (batch.constraints.size() + batch.manifolds.size() > m_Info->m_minimumSolverBatchSize)
            Solve(batch);
    }

    void SolveBatches()
    {
        for (Batch& batch : m_Batches)
            Solve(batch);
    }

private:
    // An island's contact, in the order the solver takes it: those between moving bodies first,
    // then those with the world or a kinematic body, so that in each sweep what holds a body from
    // outside has the last word (a light body pressed into the ground by a heavy one ends the
    // sweep out of the ground rather than under the heavy one); each by its pair of objects as the
    // broadphase numbered them when they joined the world, a pair's contact ahead (the one a sweep
    // leaves) after its own, then by where the library held it. The library's sort of the world's
    // contacts by island keeps no order within one, so that where it held a pair's two contacts
    // turned on the rest of the world.
    struct OrderedManifold
    {
        int held, first, second, ahead, place;
        btPersistentManifold* manifold;
        bool operator<(const OrderedManifold& o) const
        {
            if (held != o.held)
                return held < o.held;
            if (first != o.first)
                return first < o.first;
            if (second != o.second)
                return second < o.second;
            return ahead != o.ahead ? ahead < o.ahead : place < o.place;
        }
    };

    // Islands solved together, all with the same sweeps.
    struct Batch
    {
        int iterations, sweeps;
        bool deep;
        btAlignedObjectArray<btCollisionObject*> bodies;
        btAlignedObjectArray<btPersistentManifold*> manifolds;
        btAlignedObjectArray<btTypedConstraint*> constraints;
    };

    Batch& BatchFor(int iterations, int sweeps, bool deep)
    {
        for (Batch& batch : m_Batches)
        {
            if (batch.iterations == iterations && batch.sweeps == sweeps && batch.deep == deep)
                return batch;
        }
        m_Batches.emplace_back();
        m_Batches.back().iterations = iterations;
        m_Batches.back().sweeps = sweeps;
        m_Batches.back().deep = deep;
        return m_Batches.back();
    }

    void Solve(Batch& batch)
    {
        if (batch.bodies.size() == 0)
            return;
        m_Solver->solveGroup(&batch.bodies[0], batch.bodies.size(), batch.manifolds.size() ? &batch.manifolds[0] : nullptr,
            batch.manifolds.size(), batch.constraints.size() ? &batch.constraints[0] : nullptr, batch.constraints.size(),
            InfoFor(batch.iterations), m_DebugDraw, m_Dispatcher);
        batch.bodies.resize(0);
        batch.manifolds.resize(0);
        batch.constraints.resize(0);
    }

    // An island is solved with the most sweeps any of its moving bodies asks for, not the most
    // any body in the world does: a scene does what it does alone, whatever a body far away is set
    // to.
    static int IslandSweeps(btCollisionObject* const* bodies, int count)
    {
        int sweeps = 1;
        for (int i = 0; i < count; ++i)
            sweeps = std::max(sweeps, SolverSweepsOf(bodies[i]));
        return sweeps;
    }

    const btContactSolverInfo& InfoFor(int iterations)
    {
        m_IslandInfo.m_numIterations = iterations;
        return m_IslandInfo;
    }

    // The most sweeps any constraint asks for of its own, which its whole group gets.
    static int OwnSweeps(btTypedConstraint* const* constraints, int count)
    {
        int sweeps = 0;
        for (int i = 0; i < count; ++i)
        {
            if (constraints[i]->isEnabled())
                sweeps = std::max(sweeps, constraints[i]->getOverrideNumSolverIterations());
        }
        return sweeps;
    }

    // Whether a point lies deeper than the solver closes by speed, where it gives its group
    // doubled sweeps (KitContactSolver): as deep as the library's split impulse takes over.
    bool HasDeepPoint(btPersistentManifold* const* manifolds, int count) const
    {
        if (!m_Info->m_splitImpulse)
            return false;
        for (int m = 0; m < count; ++m)
        {
            for (int p = 0; p < manifolds[m]->getNumContacts(); ++p)
            {
                if (!(manifolds[m]->getContactPoint(p).getDistance() + m_Info->m_linearSlop > m_Info->m_splitImpulsePenetrationThreshold))
                    return true;
            }
        }
        return false;
    }

    KitContactSolver* m_Solver;
    const btContactSolverInfo* m_Info;
    // The world's settings with an island's own sweeps.
    btContactSolverInfo m_IslandInfo;
    btIDebugDraw* m_DebugDraw;
    btDispatcher* m_Dispatcher;
    btTypedConstraint** m_Constraints;
    int m_Count;
    const BulletIslandTable* m_Islands;
    const btAlignedObjectArray<btPersistentManifold*>* m_Ahead;
    std::vector<OrderedManifold> m_Order;
    std::vector<btPersistentManifold*> m_Sorted;
    std::vector<Batch> m_Batches;
};

void KitDynamicsWorld::solveConstraints(btContactSolverInfo& info)
{
    // Sorted island by island, as a world of that island alone would sort them.
    const int count = getNumConstraints();
    m_Presses.FindLedBodies(count > 0 ? &m_constraints[0] : nullptr, count);
    NoteLedStarts();
    m_Islands.Sort(m_constraints, m_sortedConstraints, true);
    btTypedConstraint** constraints = count > 0 ? &m_sortedConstraints[0] : nullptr;
    IslandSolver solver(*m_Solver, info, getDebugDrawer(), getCollisionWorld()->getDispatcher(), constraints, count, m_Islands, m_predictiveManifolds);
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(), getCollisionWorld()->getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), &solver);
    solver.SolveBatches();
    m_constraintSolver->allSolved(info, getDebugDrawer());
    StopLedMoves();
}

// The integration

void KitDynamicsWorld::integrateTransforms(btScalar timeStep)
{
    m_Turns.BeforeIntegration(*this, m_nonStaticRigidBodies, timeStep);
    SweepSolvedMotion(timeStep);
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    m_Turns.AfterIntegration(timeStep);
    StopSweptBodies();
    BounceOffContactsAhead();
    HoldPressedStops(timeStep);
}

// The sweeps

float CombinedBounce(const KitShape& a, const KitShape& b)
{
    const KitScene& scene = a.GetActor().GetScene();
    const KitMaterialDesc& m0 = scene.MaterialForIndex(a.GetMaterial());
    const KitMaterialDesc& m1 = scene.MaterialForIndex(b.GetMaterial());
    return KitCombine(m0.restitutionCombineMode, m0.restitution, m1.restitutionCombineMode, m1.restitution);
}

namespace
{
// Collects the objects whose boxes meet the sweep's.
class SweepCandidates : public btBroadphaseAabbCallback
{
public:
    explicit SweepCandidates(std::vector<btCollisionObject*>& objects) : m_Objects(&objects) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        m_Objects->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }

private:
    std::vector<btCollisionObject*>* m_Objects;
};

bool JoinedEarlier(const btCollisionObject* a, const btCollisionObject* b)
{
    return a->getBroadphaseHandle()->m_uniqueId < b->getBroadphaseHandle()->m_uniqueId;
}

// Keeps the first hit the body's motion goes into; of hits at the same moment, the one of the
// object looked at first.
class FirstHit : public btCollisionWorld::ConvexResultCallback
{
public:
    FirstHit(const btVector3& motion, btScalar graze) : m_Motion(motion), m_Graze(graze) {}
    btScalar Graze() const { return m_Graze; }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // A surface the body moves along, or away from, or into by too little to matter, stops
        // nothing.
        if (!(normal.dot(m_Motion) < -m_Graze) || !(result.m_hitFraction < m_closestHitFraction))
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        hit.object = const_cast<btCollisionObject*>(result.m_hitCollisionObject);
        hit.normal = normal;
        hit.part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_shapePart : -1;
        hit.index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return m_closestHitFraction;
    }

    struct
    {
        btCollisionObject* object = nullptr;
        btVector3 normal = btVector3(0, 0, 0);
        int part = -1, index = -1;
    } hit;

private:
    btVector3 m_Motion;
    btScalar m_Graze;
};

// The body's one convex shape, and where it lies in the body (turned, as a capsule along the
// body's x or z, or off its centre): null for a body of several shapes or of none.
const btConvexShape* SweptShape(const btRigidBody& body, btTransform& local)
{
    const btCollisionShape* shape = body.getCollisionShape();
    local.setIdentity();
    if (shape->isCompound())
    {
        const btCompoundShape& compound = *static_cast<const btCompoundShape*>(shape);
        if (compound.getNumChildShapes() != 1)
            return nullptr;
        local = compound.getChildTransform(0);
        shape = compound.getChildShape(0);
    }
    return shape->isConvex() ? static_cast<const btConvexShape*>(shape) : nullptr;
}

// How far a kinematic body moves in the step, from where it stood at the step's start to where it
// was put, as the library takes its velocity; none for the world's shapes and the moving bodies.
btVector3 KinematicMove(const btCollisionObject& object, btScalar timeStep)
{
    const btRigidBody* body = btRigidBody::upcast(&object);
    return body != nullptr && body->isKinematicObject() ? body->getLinearVelocity() * timeStep : btVector3(0, 0, 0);
}

// The body's speed along the normal at the point, with what its forces add in the step as the
// solver adds it.
btVector3 StepVelocity(const btCollisionObject& object, const btVector3& point, btScalar timeStep)
{
    const btRigidBody* body = btRigidBody::upcast(&object);
    if (body == nullptr)
        return btVector3(0, 0, 0);
    btVector3 velocity = body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
    if (!body->isStaticOrKinematicObject())
        velocity += body->getTotalForce() * (body->getInvMass() * timeStep);
    return velocity;
}
}

const btManifoldArray& KitDynamicsWorld::ContactsBetween(btCollisionObject& body, btCollisionObject& other)
{
    m_SweepManifolds.resize(0);
    btBroadphasePair* pair = getPairCache()->findPair(body.getBroadphaseHandle(), other.getBroadphaseHandle());
    if (pair != nullptr && pair->m_algorithm != nullptr)
        pair->m_algorithm->getAllContactManifolds(m_SweepManifolds);
    return m_SweepManifolds;
}

bool KitDynamicsWorld::HeldBy(btCollisionObject& body, btCollisionObject& other, const btVector3& motion, btScalar graze)
{
    const btManifoldArray& manifolds = ContactsBetween(body, other);
    bool touching = false;
    for (int i = 0; i < manifolds.size(); ++i)
    {
        const btPersistentManifold& manifold = *manifolds[i];
        // The normals point from the manifold's second body to its first.
        const btScalar side = manifold.getBody0() == &body ? 1.0f : -1.0f;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            touching = true;
            if (manifold.getContactPoint(p).m_normalWorldOnB.dot(motion) * side < -graze)
                return false;
        }
    }
    return touching;
}

bool KitDynamicsWorld::PushedBy(btCollisionObject& body, btCollisionObject& other, const btVector3& normal)
{
    const btManifoldArray& manifolds = ContactsBetween(body, other);
    for (int i = 0; i < manifolds.size(); ++i)
    {
        const btPersistentManifold& manifold = *manifolds[i];
        // The normals point from the manifold's second body to its first.
        const btScalar side = manifold.getBody0() == &body ? 1.0f : -1.0f;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            if (point.m_appliedImpulse > 0.0f && point.m_normalWorldOnB.dot(normal) * side >= kLoadCosine)
                return true;
        }
    }
    return false;
}

bool KitDynamicsWorld::Struck(const btRigidBody& body) const
{
    // Not where a led body strikes or is struck: its leader carries what it meets with it.
    if (m_Presses.Led(&body))
        return false;
    for (int i = 0; i < m_predictiveManifolds.size(); ++i)
        if (m_predictiveManifolds[i]->getBody1() == &body && !m_Presses.Led(m_predictiveManifolds[i]->getBody0()))
            return true;
    return false;
}

bool KitDynamicsWorld::Sweep(btRigidBody& body, const btTransform& from, const btVector3& to, bool fromSolve, SweepHit& hit, bool struck)
{
    const btVector3 motion = to - from.getOrigin();
    const btScalar radius = body.getCcdSweptSphereRadius();
    const btScalar threshold = kSweptShare * radius;
    btTransform local;
    const btConvexShape* shape = SweptShape(body, local);
    // A body a contact ahead met, pushed by what met it within the step by less than it would be
    // swept, is swept against the moving bodies alone: the library keeps no point between two
    // balls until they overlap, and a rack's apex a cue ball struck went 0.069 into the two balls
    // behind it, which pushed it out with energy the break did not have.
    const bool small = !(motion.length2() > threshold * threshold);
    if ((small && !(struck && motion.length2() > 0.0f)) || shape == nullptr)
        return false;
    // A moving body is swept against only where the step could carry the body through it; short
    // of that the step's contacts catch the two, and share a push between them as they would.
    const bool throughMoving = small || motion.length2() > radius * radius;
    const btTransform start = from * local, end = btTransform(from.getBasis(), to) * local;
    btVector3 min, max, endMin, endMax;
    shape->getAabb(start, min, max);
    shape->getAabb(end, endMin, endMax);
    min.setMin(endMin);
    max.setMax(endMax);
    // What the broadphase pairs with the body, whose box it keeps swept over the step's motion;
    // where the solve takes the body beyond that box, what the broadphase finds there.
    m_SweepCandidates.clear();
    const btBroadphaseProxy& proxy = *body.getBroadphaseHandle();
    if (min.x() >= proxy.m_aabbMin.x() && min.y() >= proxy.m_aabbMin.y() && min.z() >= proxy.m_aabbMin.z() && max.x() <= proxy.m_aabbMax.x()
        && max.y() <= proxy.m_aabbMax.y() && max.z() <= proxy.m_aabbMax.z())
    {
        const auto pairs = std::equal_range(m_SweptPairs.begin(), m_SweptPairs.end(), std::make_pair(&body, static_cast<btCollisionObject*>(nullptr)),
            [](const SweptPair& a, const SweptPair& b) { return std::less<btCollisionObject*>()(a.first, b.first); });
        for (auto pair = pairs.first; pair != pairs.second; ++pair)
            m_SweepCandidates.push_back(pair->second);
    }
    else
    {
        SweepCandidates candidates(m_SweepCandidates);
        getBroadphase()->aabbTest(min, max, candidates);
    }
    std::sort(m_SweepCandidates.begin(), m_SweepCandidates.end(), JoinedEarlier);
    FirstHit first(motion, kGrazeShare * threshold);
    // The world and kinematic bodies first; then the moving bodies, where the step could carry
    // the body through one, or where one may be met before what the world put in the way. Of two
    // met at the same moment, the world's is kept, and of either kind the one that joined first.
    FirstHit world = first;
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool moving = pass == 1;
        if (moving)
            world = first;
        if (moving && !throughMoving && first.hit.object == nullptr)
            break;
        if (!moving && small)
            continue;
        for (btCollisionObject* other : m_SweepCandidates)
        {
            // What the body may touch, as the step's own contacts find it.
            if (other == &body || other->isStaticOrKinematicObject() == moving || !other->hasContactResponse()
                || !getPairCache()->needsBroadphaseCollision(body.getBroadphaseHandle(), other->getBroadphaseHandle())
                || !m_dispatcher1->needsCollision(&body, other) || !m_dispatcher1->needsResponse(&body, other))
                continue;
            // The step's own contacts hold the body from a convex shape it touches, unless the
            // motion still goes into it; after the solve, so does the contact ahead with what the
            // sweep before it met.
            if (other->getCollisionShape()->isConvex() && HeldBy(body, *other, motion, first.Graze()))
                continue;
            // Nothing can be met whose box the swept shape's does not reach.
            btVector3 otherMin, otherMax;
            other->getCollisionShape()->getAabb(other->getWorldTransform(), otherMin, otherMax);
            if (!TestAabbAgainstAabb2(min, max, otherMin, otherMax))
                continue;
            if (fromSolve)
            {
                bool held = false;
                for (int i = 0; i < m_predictiveManifolds.size() && !held; ++i)
                    held = m_predictiveManifolds[i]->getBody0() == &body && m_predictiveManifolds[i]->getBody1() == other;
                if (held)
                    continue;
            }
            btCollisionWorld::objectQuerySingle(shape, start, end, other, other->getCollisionShape(), other->getWorldTransform(), first, 0.0f);
        }
    }
    // A moving body met first, short of where the step could carry the body through it, is left
    // to the step's contacts, and, before the solve, so is what lies behind it. After the solve
    // the contacts have had their say, and what the world put behind it stops the body where it
    // meets it: the solve may leave a body going on past a ball it grazes into a wall with which
    // the step found no contact yet (a capsule at 4.5 units a second clipping a ball at a wall's
    // face went 0.08 into the wall, a hinged ball catching up with its still leader 0.18).
    if (fromSolve && first.hit.object != nullptr && !throughMoving && !first.hit.object->isStaticOrKinematicObject())
        first = world;
    if (first.hit.object == nullptr || (!throughMoving && !first.hit.object->isStaticOrKinematicObject()))
        return false;
    hit.object = first.hit.object;
    hit.fraction = first.m_closestHitFraction;
    hit.normal = first.hit.normal;
    hit.part = first.hit.part;
    hit.index = first.hit.index;
    return true;
}

void KitDynamicsWorld::createPredictiveContacts(btScalar)
{
    // The library's own sweeps are off; its pass would only predict every body's motion again.
    releasePredictiveContacts();
}

void KitDynamicsWorld::calculateSimulationIslands()
{
    SweepAhead(getDispatchInfo().m_timeStep);
    btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void KitDynamicsWorld::SweepAhead(btScalar timeStep)
{
    m_ContactsAhead.clear();
    m_StepStarts.clear();
    m_SweptPairs.clear();
    if (!getDispatchInfo().m_useContinuous)
        return;
    // Each body that may be swept with what the broadphase pairs it with, gathered once a step.
    const btBroadphasePairArray& pairs = getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
    {
        btCollisionObject* objects[2] = {static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject),
            static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject)};
        for (int side = 0; side < 2; ++side)
        {
            btRigidBody* body = btRigidBody::upcast(objects[side]);
            if (body != nullptr && body->getCcdSweptSphereRadius() > 0.0f && body->isActive() && !body->isStaticOrKinematicObject())
                m_SweptPairs.emplace_back(body, objects[1 - side]);
        }
    }
    std::sort(m_SweptPairs.begin(), m_SweptPairs.end(),
        [](const SweptPair& a, const SweptPair& b) { return std::less<btCollisionObject*>()(a.first, b.first); });
    // A contact bounces a body that meets it at this speed or faster.
    const btScalar bounceSpeed = getSolverInfo().m_restitutionVelocityThreshold;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (body.getCcdSweptSphereRadius() <= 0.0f || !body.isActive() || body.isStaticOrKinematicObject())
            continue;
        // The step's unconstrained motion, as the library predicts it.
        const btTransform& from = body.getWorldTransform();
        SweepHit hit;
        if (!Sweep(body, from, body.getInterpolationWorldTransform().getOrigin(), false, hit))
            continue;
        const btVector3 reach = (body.getInterpolationWorldTransform().getOrigin() - from.getOrigin()) * hit.fraction;
        // The contact joins the body's centre to where it stands when it meets the other, as the
        // library's does: no turn of its own. A kinematic body is met where it was put, and the
        // contact lets the two close between them the gap the body closes to it there less how
        // far it moves off in the step: closing the whole gap, a ball catching up with one that
        // moves away sank into it by that much. One coming on meets the body short of where it
        // was put, which leaves the body clear of it where the next step finds it.
        const btVector3 met = from.getOrigin() + reach;
        btPersistentManifold* manifold = m_dispatcher1->getNewManifold(&body, hit.object);
        m_predictiveManifolds.push_back(manifold);
        const btScalar off = btMax(btScalar(0), KinematicMove(*hit.object, timeStep).dot(-hit.normal));
        btManifoldPoint added(btVector3(0, 0, 0), hit.object->getWorldTransform().inverse() * met, hit.normal, reach.dot(-hit.normal) - off);
        added.m_partId1 = hit.part;
        added.m_index1 = hit.index;
        btManifoldPoint& point = manifold->getContactPoint(manifold->addManifoldPoint(added, true));
        point.m_positionWorldOnA = from.getOrigin();
        point.m_positionWorldOnB = met;
        const KitShape* shapes[2] = {ChildShapeOf(body, 0), nullptr};
        if (ActorOf(hit.object) != nullptr)
            shapes[1] = ChildShapeOf(*hit.object, hit.index, hit.part);
        point.m_combinedFriction = 0.0f;
        point.m_combinedRestitution = 0.0f;
        if (shapes[0] == nullptr || shapes[1] == nullptr)
            continue;
        // Its friction is the kit solver's, as any contact's (KitContactSolver::PreparePoint); its
        // bounce is the step's end.
        const btScalar speed = -hit.normal.dot(StepVelocity(body, from.getOrigin(), timeStep) - StepVelocity(*hit.object, met, timeStep));
        const btScalar bounce = CombinedBounce(*shapes[0], *shapes[1]);
        if (bounce > 0.0f && speed >= bounceSpeed)
            m_ContactsAhead.push_back({manifold, bounce, bounce * speed});
        // A moving body it meets without a bounce goes on with it, unless something holds that one
        // (BounceOffContactsAhead). The contact ahead lets the two close the gap within the step
        // and no more, and leaves the body going into the other at what it still had to close: a
        // box of 1 kg that struck a ball of 0.45 at 200 units a second was left at 150 behind it
        // at 110.
        else if (speed > 0.0f && !hit.object->isStaticOrKinematicObject())
            m_ContactsAhead.push_back({manifold, 0.0f, 0.0f});
    }
    // What a bounced body's load came at, and where it stood on the body.
    if (m_ContactsAhead.empty())
        return;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        const btRigidBody* body = m_nonStaticRigidBodies[i];
        m_StepStarts.push_back({body, body->getCenterOfMassPosition(), StepVelocity(*body, body->getCenterOfMassPosition(), timeStep)});
    }
    std::sort(m_StepStarts.begin(), m_StepStarts.end(),
        [](const StepStart& a, const StepStart& b) { return std::less<const btRigidBody*>()(a.body, b.body); });
}

const KitDynamicsWorld::StepStart* KitDynamicsWorld::StepStartOf(const btRigidBody& body) const
{
    auto found = std::lower_bound(m_StepStarts.begin(), m_StepStarts.end(), &body,
        [](const StepStart& start, const btRigidBody* key) { return std::less<const btRigidBody*>()(start.body, key); });
    return found != m_StepStarts.end() && found->body == &body ? &*found : nullptr;
}

void KitDynamicsWorld::SweepSolvedMotion(btScalar timeStep)
{
    m_SweptStops.clear();
    m_Pushers.clear();
    if (!getDispatchInfo().m_useContinuous)
        return;
    // Swept before any body moves, against where everything stands at the step's start.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (body.getCcdSweptSphereRadius() <= 0.0f || !body.isActive() || body.isStaticOrKinematicObject())
            continue;
        // Where the step's integration will move its centre.
        const btVector3 end = body.getWorldTransform().getOrigin() + body.getLinearVelocity() * timeStep;
        SweepHit hit;
        if (!Sweep(body, body.getWorldTransform(), end, true, hit, Struck(body)))
            continue;
        // It stops where it meets it and keeps its speed, for the next step's contacts to take.
        m_SweptStops.push_back({&body, body.getWorldTransform().getOrigin(), hit.fraction});
    }
    FindPushers();
}

void KitDynamicsWorld::FindPushers()
{
    const auto stopped = [this](const btCollisionObject* object) {
        return std::any_of(m_SweptStops.begin(), m_SweptStops.end(), [object](const SweptStop& stop) { return stop.body == object; });
    };
    // Takes the manifold's body on the side where it is swept and moves into the other, a moving
    // body: the normals point from the manifold's second body to its first.
    const auto add = [this](const btPersistentManifold& manifold, int side) {
        btRigidBody* body = btRigidBody::upcast(const_cast<btCollisionObject*>(side == 0 ? manifold.getBody0() : manifold.getBody1()));
        const btRigidBody* pushed = btRigidBody::upcast(side == 0 ? manifold.getBody1() : manifold.getBody0());
        if (body == nullptr || pushed == nullptr || body->getCcdSweptSphereRadius() <= 0.0f || !body->isActive() || body->isStaticOrKinematicObject()
            || pushed->isStaticOrKinematicObject())
            return;
        const btVector3 into = manifold.getContactPoint(0).m_normalWorldOnB * (side == 0 ? -1.0f : 1.0f);
        if (body->getLinearVelocity().dot(into) > 0.0f)
            m_Pushers.push_back({body, pushed, body->getWorldTransform()});
    };
    // A contact ahead between two moving bodies holds them apart only as far as the solve met
    // it: a box of 20 kg driving a ball into a wall at 45 units a second was left going on at 40
    // with the ball at 19, and went through it. Not a led body's: its leader carries it, and what
    // it carries with it.
    const std::vector<const btCollisionObject*>& led = m_Presses.LedBodies();
    for (int i = 0; i < m_predictiveManifolds.size(); ++i)
    {
        const btPersistentManifold& ahead = *m_predictiveManifolds[i];
        if (ahead.getNumContacts() > 0 && std::find(led.begin(), led.end(), ahead.getBody0()) == led.end())
            add(ahead, 0);
    }
    if (m_SweptStops.empty())
        return;
    btDispatcher& dispatcher = *getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        if (manifold.getNumContacts() == 0)
            continue;
        for (int side = 0; side < 2; ++side)
        {
            if (stopped(side == 0 ? manifold.getBody1() : manifold.getBody0()))
                add(manifold, side);
        }
    }
}

void KitDynamicsWorld::NoteLedStarts()
{
    m_LedStarts.clear();
    if (!getDispatchInfo().m_useContinuous)
        return;
    for (const btCollisionObject* led : m_Presses.LedBodies())
    {
        btRigidBody* body = btRigidBody::upcast(const_cast<btCollisionObject*>(led));
        if (body != nullptr && body->getCcdSweptSphereRadius() > 0.0f && body->isActive())
            m_LedStarts.emplace_back(body, body->getWorldTransform().getOrigin());
    }
}

void KitDynamicsWorld::StopLedMoves()
{
    for (const std::pair<btRigidBody*, btVector3>& start : m_LedStarts)
    {
        btRigidBody& body = *start.first;
        // Most steps move no led body so far (the sweep's own threshold, asked first).
        const btVector3& to = body.getWorldTransform().getOrigin();
        const btScalar threshold = kSweptShare * body.getCcdSweptSphereRadius();
        if ((to - start.second).length2() <= threshold * threshold)
            continue;
        btTransform from = body.getWorldTransform();
        from.setOrigin(start.second);
        SweepHit hit;
        if (!Sweep(body, from, to, false, hit))
            continue;
        btTransform stopped = body.getWorldTransform();
        stopped.setOrigin(start.second.lerp(to, hit.fraction));
        body.setWorldTransform(stopped);
    }
}

void KitDynamicsWorld::StopSweptBodies()
{
    for (const SweptStop& stop : m_SweptStops)
    {
        btTransform stopped = stop.body->getWorldTransform();
        stopped.setOrigin(stop.start.lerp(stopped.getOrigin(), stop.fraction));
        stop.body->proceedToTransform(stopped);
    }
    // A body the solve drives on into another would otherwise go on into it by what the other did
    // not move, and the next step push the two apart along whatever way they then meet: a ball a
    // led ball slammed into a wall at 40 units a second rode up over it, and its joint drew it
    // back down, spinning.
    for (const Pusher& pusher : m_Pushers)
    {
        btRigidBody& body = *pusher.body;
        const btVector3 to = body.getWorldTransform().getOrigin();
        const btVector3 motion = to - pusher.start.getOrigin();
        const btScalar threshold = kSweptShare * body.getCcdSweptSphereRadius();
        btTransform local;
        const btConvexShape* shape = SweptShape(body, local);
        if (!(motion.length2() > threshold * threshold) || shape == nullptr)
            continue;
        FirstHit first(motion, kGrazeShare * threshold);
        btCollisionWorld::objectQuerySingle(shape, pusher.start * local, btTransform(pusher.start.getBasis(), to) * local,
            const_cast<btRigidBody*>(pusher.pushed), pusher.pushed->getCollisionShape(), pusher.pushed->getWorldTransform(), first, 0.0f);
        if (first.hit.object == nullptr)
            continue;
        btTransform stopped = body.getWorldTransform();
        stopped.setOrigin(pusher.start.getOrigin().lerp(to, first.m_closestHitFraction));
        body.proceedToTransform(stopped);
    }
}

namespace
{
// The points where an object touches another, or stands within the reach of it: the normal,
// pointing from the other to the object, where the point lies on the other, the other's part
// there, and the gap.
class TouchingPoints : public btCollisionWorld::ContactResultCallback
{
public:
    TouchingPoints(const btCollisionObject& object, btScalar reach) : m_Object(&object) { m_closestDistanceThreshold = reach; }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int partA, int indexA, const btCollisionObjectWrapper*, int partB,
        int indexB) override
    {
        if (point.getDistance() <= m_closestDistanceThreshold)
        {
            // The normal points from the second object to the first.
            const bool first = a->getCollisionObject() == m_Object;
            points.push_back({first ? point.m_normalWorldOnB : -point.m_normalWorldOnB, first ? point.getPositionWorldOnB() : point.getPositionWorldOnA(),
                first ? partB : partA, first ? indexB : indexA, point.getDistance()});
        }
        return 0.0f;
    }
    struct Point
    {
        btVector3 normal, at;
        int part, index;
        btScalar gap;
    };
    std::vector<Point> points;

private:
    const btCollisionObject* m_Object;
};
}

void KitDynamicsWorld::StillSurfacesTouching(btRigidBody& body)
{
    m_Surfaces.clear();
    const btScalar reach = kSweptShare * body.getCcdSweptSphereRadius();
    btVector3 min, max;
    body.getCollisionShape()->getAabb(body.getWorldTransform(), min, max);
    m_SweepCandidates.clear();
    SweepCandidates candidates(m_SweepCandidates);
    getBroadphase()->aabbTest(min - btVector3(reach, reach, reach), max + btVector3(reach, reach, reach), candidates);
    std::sort(m_SweepCandidates.begin(), m_SweepCandidates.end(), JoinedEarlier);
    const KitShape* own = ChildShapeOf(body, 0);
    for (btCollisionObject* other : m_SweepCandidates)
    {
        if (!other->isStaticObject() || !other->hasContactResponse() || !m_dispatcher1->needsCollision(&body, other)
            || !m_dispatcher1->needsResponse(&body, other))
            continue;
        TouchingPoints touching(body, reach);
        contactPairTest(&body, other, touching);
        for (const TouchingPoints::Point& point : touching.points)
        {
            const KitShape* met = ActorOf(other) != nullptr ? ChildShapeOf(*other, point.index, point.part) : nullptr;
            m_Surfaces.push_back({point.normal, point.gap, own != nullptr && met != nullptr ? CombinedBounce(*own, *met) : 0.0f});
        }
    }
}

bool KitDynamicsWorld::Pinned(btRigidBody& body, const btVector3& push)
{
    StillSurfacesTouching(body);
    return std::any_of(m_Surfaces.begin(), m_Surfaces.end(), [&push](const Surface& surface) { return surface.away.dot(push) < -kPressCosine; });
}

void KitDynamicsWorld::HoldPressedStops(btScalar timeStep)
{
    if (m_Presses.LedBodies().empty())
        return;
    for (const SweptStop& stop : m_SweptStops)
        m_Struck.push_back(stop.body);
    // And what the step's own contacts had a led body touch, moved on by the solve.
    const std::vector<const btCollisionObject*>& led = m_Presses.LedBodies();
    const auto isLed = [&led](const btCollisionObject* object) { return std::binary_search(led.begin(), led.end(), object, std::less<const btCollisionObject*>()); };
    for (int m = 0; m < getDispatcher()->getNumManifolds(); ++m)
    {
        const btPersistentManifold& manifold = *getDispatcher()->getManifoldByIndexInternal(m);
        if (manifold.getNumContacts() == 0)
            continue;
        for (int side = 0; side < 2; ++side)
        {
            btRigidBody* body = btRigidBody::upcast(const_cast<btCollisionObject*>(side == 0 ? manifold.getBody0() : manifold.getBody1()));
            if (body != nullptr && !body->isStaticOrKinematicObject() && !isLed(body) && isLed(side == 0 ? manifold.getBody1() : manifold.getBody0()))
                m_Struck.push_back(body);
        }
    }
    std::sort(m_Struck.begin(), m_Struck.end(), JoinedEarlier);
    m_Struck.erase(std::unique(m_Struck.begin(), m_Struck.end()), m_Struck.end());
    for (btRigidBody* struck : m_Struck)
    {
        btRigidBody& body = *struck;
        // The led bodies touching it: the way each pushes it, and its velocity there.
        m_StopPresses.clear();
        for (const btCollisionObject* led : m_Presses.LedBodies())
        {
            const btRigidBody* presser = btRigidBody::upcast(led);
            if (presser == nullptr || presser == &body || !presser->hasContactResponse() || !m_dispatcher1->needsCollision(presser, &body)
                || !m_dispatcher1->needsResponse(presser, &body))
                continue;
            TouchingPoints touching(body, gContactBreakingThreshold);
            contactPairTest(&body, const_cast<btRigidBody*>(presser), touching);
            for (const TouchingPoints::Point& point : touching.points)
                m_StopPresses.emplace_back(point.normal, presser->getVelocityInLocalPoint(point.at - presser->getCenterOfMassPosition()));
        }
        if (m_StopPresses.empty())
            continue;
        // Into each still surface it touches, or stands a hair short of, that a presser presses it
        // into: no faster than closes the gap, or from one it touches, out at its bounce held to
        // what the presser gives way; at a corner, into both.
        StillSurfacesTouching(body);
        for (const Surface& surface : m_Surfaces)
        {
            btScalar giveWay = SIMD_INFINITY;
            for (const std::pair<btVector3, btVector3>& press : m_StopPresses)
            {
                if (press.first.dot(surface.away) < -kPressCosine)
                    giveWay = btMin(giveWay, btMax(btScalar(0), press.second.dot(surface.away)));
            }
            const btScalar came = -body.getLinearVelocity().dot(surface.away);
            if (giveWay == SIMD_INFINITY || !(came > 0.0f))
                continue;
            const btScalar leaves = surface.gap > 0.0f ? -btMin(came, surface.gap / timeStep)
                : came >= getSolverInfo().m_restitutionVelocityThreshold ? btMin(surface.bounce * came, giveWay)
                : btScalar(0);
            body.setLinearVelocity(body.getLinearVelocity() + surface.away * (came + leaves));
        }
    }
}

void KitDynamicsWorld::BounceOffContactsAhead()
{
    m_Struck.clear();
    if (m_ContactsAhead.empty())
        return;
    m_Presses.Gather(getDispatcher()->getInternalManifoldPointer(), getDispatcher()->getNumManifolds());
    for (const ContactAhead& ahead : m_ContactsAhead)
    {
        const btManifoldPoint& point = ahead.manifold->getContactPoint(0);
        // Only a contact that held the body in the solve was met in the step: the contact ahead,
        // or the pair's own, facing the same way, which the solve takes first.
        const bool heldAhead = point.m_appliedImpulse > 0.0f;
        if (!heldAhead
            && !PushedBy(*const_cast<btCollisionObject*>(ahead.manifold->getBody0()), *const_cast<btCollisionObject*>(ahead.manifold->getBody1()),
                point.m_normalWorldOnB))
            continue;
        btRigidBody* body = btRigidBody::upcast(const_cast<btCollisionObject*>(ahead.manifold->getBody0()));
        btRigidBody* other = btRigidBody::upcast(const_cast<btCollisionObject*>(ahead.manifold->getBody1()));
        const btVector3& normal = point.m_normalWorldOnB;
        const btVector3 centre = body->getCenterOfMassPosition();
        const btVector3 met = ahead.manifold->getBody1()->getWorldTransform() * point.m_localPointB;
        const bool otherMoves = other != nullptr && !other->isStaticOrKinematicObject();
        // A moving body met without a bounce is pushed through the body's centre: the point the
        // contact ahead holds, carried with the other, turned with the spin the solve gave it (a
        // ball of 0.45 kg struck at 200 units a second spun at 17 radians a second), and a blow
        // there left the two a third of the way apart.
        const btVector3 at = otherMoves && !(ahead.restitution > 0.0f) ? centre : met;
        btVector3 relative = body->getLinearVelocity();
        if (other != nullptr)
            relative -= other->getVelocityInLocalPoint(at - other->getCenterOfMassPosition());
        const btScalar speed = normal.dot(relative);
        // A body a led body presses into what it met (a ball a piece drives into a board) leaves
        // it no faster than the presser gives way (BulletPressedBounces.h).
        btScalar bounce = btMin(ahead.bounce, m_Presses.GiveWay(*body, normal));
        // A led body that struck a body now held by a still surface beyond it (a ball a piece drove
        // into a board within the step) does not bounce off it: its leader holds it there.
        if (otherMoves && bounce > 0.0f && std::binary_search(m_Presses.LedBodies().begin(), m_Presses.LedBodies().end(), body,
                                                   std::less<const btCollisionObject*>())
            && Pinned(*other, -normal))
            bounce = 0.0f;
        if (!(speed < bounce))
            continue;
        const btScalar denominator = body->computeImpulseDenominator(centre, normal) + (otherMoves ? other->computeImpulseDenominator(at, normal) : 0.0f);
        if (!(denominator > 0.0f))
            continue;
        // What something else holds from going on (a ball a turned capsule drives into a wall) is
        // left as the solve has it: pushed on through the body's centre, it went into the wall and
        // the capsule into it.
        if (otherMoves && !(ahead.restitution > 0.0f) && HeldAgainst(*other, *body, normal))
            continue;
        // What it carries into what it met leaves with it, as the library's contacts send off a
        // column dropped onto the ground: bounced alone, the body left what rested on it stopped,
        // and a column of two boxes rose a third as far as the library's. Not where a led body
        // presses it, nor off a moving body, which share the blow otherwise.
        if (!otherMoves && bounce == ahead.bounce)
            GatherLoad(*body, normal, bounce);
        else
            m_Load.clear();
        const bool still = !otherMoves && (other == nullptr || other->getVelocityInLocalPoint(met - other->getCenterOfMassPosition()).isZero());
        // Where the pair's own contact held the body, it took off the bounce the gap the body could
        // still close within the step, and the skin width adds to that gap: a lone ball of bounce
        // 0.8 dropped a unit lost a quarter of its rise. It sent nothing that rests on the body off
        // with it either, and a column of balls that a step brought within touching distance of
        // the ground left the balls above falling into the lowest, rising from 59% short of n e²
        // times the drop to 48% beyond it. A body that strikes a still surface touching nothing else
        // leaves it at the bounce; one that meets a moving body, or that rolls along the ground or
        // a piece touches as it meets a board, is left as the pair's contact sent it.
        if (!heldAhead && m_Load.empty() && !(bounce == ahead.bounce && still && TouchesOnly(*body, *ahead.manifold->getBody1())))
            continue;
        // A body leaves a still surface from where it met it, as one the sweep stopped there does,
        // and what rests on it from where it stood on it at the step's start. Where the pair's own
        // contact took the body first, the step had carried it off the surface by the share of its
        // bounce that contact gave it, and what rests on it on into it: sent off from there, a lone
        // ball of bounce 1 dropped a unit gained 7% of its fall's energy, a column of balls left
        // the lowest a third of its radius deep in the one above, and a column of boxes, each box
        // sunk into the one under it, was thrown apart.
        if (still)
        {
            const btScalar over = normal.dot(centre - met);
            if (over > 0.0f)
                MoveAlong(*body, normal, -over);
            const btVector3 stands = body->getCenterOfMassPosition() - point.m_positionWorldOnA;
            for (btRigidBody* load : m_Load)
                if (const StepStart* stood = StepStartOf(*load))
                    MoveAlong(*load, normal, normal.dot(stood->origin + stands - load->getCenterOfMassPosition()));
        }
        const btVector3 impulse = normal * ((bounce - speed) / denominator);
        body->applyImpulse(impulse, btVector3(0, 0, 0));
        if (otherMoves)
        {
            other->applyImpulse(-impulse, at - other->getCenterOfMassPosition());
            m_Struck.push_back(other);
        }
        // Off a moving body, the body leaves from where it met it, as far off it as the bounce has
        // parted them in what was left of the step, moved back along the way it came in the step
        // and no farther (not where either is led: a leader carries its body with it). Left
        // touching it, the body held it from behind when what it struck met others in turn: a cue
        // ball left against the apex of a rack at a bounce of 1 sent the balls behind the apex off
        // with up to 11% more energy than it brought, as the contacts each gave back their bounce
        // with the cue ball a wall behind the apex.
        if (otherMoves && ahead.restitution > 0.0f && !m_Presses.Led(body) && !m_Presses.Led(other))
        {
            const btScalar came = ahead.bounce / ahead.restitution;
            const btScalar left = btMax(btScalar(0), getDispatchInfo().m_timeStep - btMax(btScalar(0), point.getDistance()) / came);
            const btVector3 way = point.m_positionWorldOnA - centre;
            const btScalar back = bounce * left - normal.dot(centre - met), along = normal.dot(way);
            if (back > 0.0f && along > 0.0f)
            {
                btTransform moved = body->getWorldTransform();
                moved.setOrigin(moved.getOrigin() + way * btMin(btScalar(1), back / along));
                body->proceedToTransform(moved);
            }
        }
        for (btRigidBody* load : m_Load)
        {
            // Each leaves with the body, and no faster than its bounce times the speed it came at
            // itself: sent off at the body's, the two balls above the lowest of a column of three,
            // all but stopped by its blow as it rose and touching it as it met the ground again,
            // left with 13 J more than the column had.
            const StepStart* stood = StepStartOf(*load);
            const btScalar leaves = stood != nullptr ? btMin(bounce, ahead.restitution * -normal.dot(stood->velocity)) : bounce;
            const btScalar along = normal.dot(load->getLinearVelocity());
            if (along < leaves && load->getInvMass() > 0.0f)
                load->applyCentralImpulse(normal * ((leaves - along) / load->getInvMass()));
        }
    }
}

void KitDynamicsWorld::GatherLoad(btRigidBody& body, const btVector3& normal, btScalar speed)
{
    m_Load.clear();
    btDispatcher& dispatcher = *getDispatcher();
    // The body, then each body of the load found so far, in turn.
    for (size_t next = 0; next <= m_Load.size(); ++next)
    {
        const btRigidBody* under = next == 0 ? &body : m_Load[next - 1];
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
        {
            const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
            const bool first = manifold.getBody0() == under;
            if (!first && manifold.getBody1() != under)
                continue;
            btRigidBody* other = btRigidBody::upcast(const_cast<btCollisionObject*>(first ? manifold.getBody1() : manifold.getBody0()));
            if (other == nullptr || other == &body || other->isStaticOrKinematicObject() || !other->hasContactResponse()
                || !(normal.dot(other->getLinearVelocity()) < speed) || std::find(m_Load.begin(), m_Load.end(), other) != m_Load.end())
                continue;
            bool rests = false;
            for (int p = 0; p < manifold.getNumContacts() && !rests; ++p)
            {
                const btManifoldPoint& point = manifold.getContactPoint(p);
                // The normal points from the manifold's second body to its first: turned from the
                // body under to the other, it lies along the way the bounce sends them.
                const btVector3 onward = first ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                rests = point.getDistance() <= manifold.getContactProcessingThreshold() && onward.dot(normal) >= kLoadCosine;
            }
            // The library keeps a point between two balls only while they overlap: a column of
            // balls that touch falls without one, and is measured, within the library's contact
            // reach. The manifold's processing threshold is the library's largest float, which sent
            // any ball the broadphase still paired with the bounced one (up to a 0.22 gap) off with
            // it untouched.
            rests = rests || BallsTouch(*under, *other, normal, gContactBreakingThreshold);
            if (rests)
                m_Load.push_back(other);
        }
    }
}

void KitDynamicsWorld::MoveAlong(btRigidBody& body, const btVector3& normal, btScalar by)
{
    btTransform moved = body.getWorldTransform();
    moved.setOrigin(moved.getOrigin() + normal * by);
    body.proceedToTransform(moved);
}

bool KitDynamicsWorld::HeldAgainst(const btCollisionObject& body, const btCollisionObject& pusher, const btVector3& normal)
{
    btDispatcher& dispatcher = *getDispatcher();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        const bool first = manifold.getBody0() == &body;
        if ((!first && manifold.getBody1() != &body) || (first ? manifold.getBody1() : manifold.getBody0()) == &pusher)
            continue;
        // The normals point from the manifold's second body to its first.
        const btScalar side = first ? 1.0f : -1.0f;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            if (point.getDistance() <= manifold.getContactBreakingThreshold() && point.m_normalWorldOnB.dot(normal) * side > kHeldCosine)
                return true;
        }
    }
    return false;
}

bool KitDynamicsWorld::TouchesOnly(const btCollisionObject& body, const btCollisionObject& met)
{
    btDispatcher& dispatcher = *getDispatcher();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        const bool first = manifold.getBody0() == &body;
        if ((!first && manifold.getBody1() != &body) || (first ? manifold.getBody1() : manifold.getBody0()) == &met)
            continue;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
            if (manifold.getContactPoint(p).getDistance() <= manifold.getContactProcessingThreshold())
                return false;
    }
    return true;
}

bool KitDynamicsWorld::BallsTouch(const btRigidBody& under, const btRigidBody& other, const btVector3& normal, btScalar reach)
{
    btTransform underLocal, otherLocal;
    const btConvexShape* underShape = SweptShape(under, underLocal);
    const btConvexShape* otherShape = SweptShape(other, otherLocal);
    if (underShape == nullptr || otherShape == nullptr || underShape->getShapeType() != SPHERE_SHAPE_PROXYTYPE
        || otherShape->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
        return false;
    const btVector3 apart = other.getWorldTransform() * otherLocal.getOrigin() - under.getWorldTransform() * underLocal.getOrigin();
    const btScalar length = apart.length();
    const btScalar radii = static_cast<const btSphereShape*>(underShape)->getRadius() + static_cast<const btSphereShape*>(otherShape)->getRadius();
    return length > 0.0f && length - radii <= reach && apart.dot(normal) >= kLoadCosine * length;
}

void KitDynamicsWorld::ForgetContactsAhead(const btCollisionObject& object)
{
    for (int i = m_predictiveManifolds.size() - 1; i >= 0; --i)
    {
        btPersistentManifold* manifold = m_predictiveManifolds[i];
        if (manifold->getBody0() == &object || manifold->getBody1() == &object)
        {
            m_ContactsAhead.erase(std::remove_if(m_ContactsAhead.begin(), m_ContactsAhead.end(),
                                      [manifold](const ContactAhead& ahead) { return ahead.manifold == manifold; }),
                m_ContactsAhead.end());
            m_dispatcher1->releaseManifold(manifold);
            m_predictiveManifolds.removeAtIndex(i);
        }
    }
}

void KitDynamicsWorld::removeRigidBody(btRigidBody* body)
{
    ForgetContactsAhead(*body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void KitDynamicsWorld::removeCollisionObject(btCollisionObject* object)
{
    ForgetContactsAhead(*object);
    btDiscreteDynamicsWorld::removeCollisionObject(object);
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
