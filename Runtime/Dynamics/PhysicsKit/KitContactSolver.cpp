// The contact solver: each contact point's two friction directions and their static or dynamic
// coefficients, and the cone a point's two friction impulses are held in; its pass of split
// impulses, which the joints' push rows take part in; and its direct solve of a group held by
// welds, or by one joint between bodies of very different masses.
#include "Runtime/Dynamics/PhysicsKit/KitContactSolver.h"

#include "Runtime/Dynamics/PhysicsKit/BulletConversions.h"
#include "Runtime/Dynamics/PhysicsKit/BulletPushRows.h"

#include <algorithm>
#include <cmath>

namespace
{
// A contact whose surfaces move over each other slower than this is at rest, and holds with
// the static friction.
const float kSlidingSpeed = 0.1f;
// A friction direction shorter than this in the contact plane gives no direction.
const float kMinFrictionDirection = 0.001f;
// The most rows a group may have to be solved directly (the solve grows as their cube), the masses
// a joint's two bodies must lie apart for its group to be, and the softness the direct solve adds.
const int kMaxDirectRows = 96;
const float kLopsidedMasses = 10.0f;
const float kDirectSoftness = 1e-4f;
}

// Contact points on capsules

namespace
{
// The segment a capsule is the points within its radius of (its axis between its half spheres), in
// the world, and the radius; false for any other shape. (A ball's points against a box or a ball are found afresh each step, by the
// exact tests, and lie on its centre's line already.)
bool CapsuleAxis(const btCollisionObject& object, int index, btVector3& from, btVector3& to, btScalar& radius)
{
    const btCollisionShape* shape = object.getCollisionShape();
    btTransform frame = object.getWorldTransform();
    if (shape->isCompound())
    {
        const btCompoundShape& compound = *static_cast<const btCompoundShape*>(shape);
        if (index < 0 || index >= compound.getNumChildShapes())
            return false;
        frame = frame * compound.getChildTransform(index);
        shape = compound.getChildShape(index);
    }
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
    {
        const btCapsuleShape& capsule = *static_cast<const btCapsuleShape*>(shape);
        btVector3 half(0, 0, 0);
        half[capsule.getUpAxis()] = capsule.getHalfHeight();
        from = frame * -half;
        to = frame * half;
        radius = capsule.getRadius();
        return true;
    }
    return false;
}
}

// The library keeps a contact's point on each body where it was found, and moves it with the body
// until it strays a contact's reach: on a capsule that rolls, the point rises off the bottom to the
// side the roll takes it, where the push that holds the capsule up turns it on the same way. A
// capsule lying still on the ground rolled away so, its spin growing a fifth a step up to its limit
// (the library's own as soon as it is kept awake). Whatever a capsule touches pushes it through its
// axis, so its point goes back across the normal onto the axis's line, and the other body's point
// with it.
void KitContactSolver::PlaceOnCapsuleAxes(btPersistentManifold& manifold, btManifoldPoint& point)
{
    // Against the world and kinematic bodies, which hold a body at rest: between two moving bodies
    // the points stay the library's (moved there too, three heavy turned bodies driving a ball into
    // a wall left it or went themselves up to 0.05 deeper than they do).
    const btCollisionObject* bodies[2] = {manifold.getBody0(), manifold.getBody1()};
    if (!bodies[0]->isStaticOrKinematicObject() && !bodies[1]->isStaticOrKinematicObject())
        return;
    const auto mayHold = [](const btCollisionObject* body) {
        const int type = body->getCollisionShape()->getShapeType();
        return type == CAPSULE_SHAPE_PROXYTYPE || type == COMPOUND_SHAPE_PROXYTYPE;
    };
    if (!mayHold(bodies[0]) && !mayHold(bodies[1]))
        return;
    const btVector3 normal = point.m_normalWorldOnB;
    btVector3 shift(0, 0, 0);
    for (int side = 0; side < 2; ++side)
    {
        const btCollisionObject& object = *bodies[side];
        btVector3 from, to;
        btScalar radius;
        if (!CapsuleAxis(object, side == 0 ? point.m_index0 : point.m_index1, from, to, radius))
            continue;
        // Across the normal only: how deep the shapes lie is the contact's own.
        const btVector3 at = (side == 0 ? point.m_positionWorldOnA : point.m_positionWorldOnB) + shift;
        const btVector3 along = to - from;
        const btScalar length2 = along.length2();
        const btScalar share = length2 > 0.0f ? btClamped((at - from).dot(along) / length2, btScalar(0), btScalar(1)) : btScalar(0);
        const btVector3 off = from + along * share - at;
        shift += off - normal * normal.dot(off);
    }
    if (shift.isZero())
        return;
    point.m_positionWorldOnA += shift;
    point.m_positionWorldOnB += shift;
    point.m_localPointA = bodies[0]->getWorldTransform().invXform(point.m_positionWorldOnA);
    point.m_localPointB = bodies[1]->getWorldTransform().invXform(point.m_positionWorldOnB);
}

// Contact friction

bool KitContactSolver::PreparePoint(const btPersistentManifold& manifold, btManifoldPoint& point, PointFriction& friction)
{
    const KitActor* actors[2] = {ActorOf(manifold.getBody0()), ActorOf(manifold.getBody1())};
    if (actors[0] == nullptr || actors[1] == nullptr)
        return false;
    const KitShape* shapes[2] = {ChildShapeOf(*manifold.getBody0(), point.m_index0, point.m_partId0),
        ChildShapeOf(*manifold.getBody1(), point.m_index1, point.m_partId1)};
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
    // A sliding point is held against its slide only, as the library holds it. A second row
    // across the slide, with a share of its own, gave the point more grip than its coefficient: a
    // box spun upright on the ground rocked onto a long face, and a spun rod was thrown higher,
    // than under the library alone.
    if (!atRest && !anisotropic && !friction.cone)
    {
        friction.coefficients[1] = 0.0f;
        point.m_appliedImpulseLateral2 = 0.0f;
    }
    return true;
}

void KitContactSolver::HoldPressedBounces(btPersistentManifold** manifolds, int count)
{
    m_HeldBounces.clear();
    if (m_Presses == nullptr)
        return;
    m_Presses->Gather(manifolds, count);
    if (m_Presses->Empty())
        return;
    for (int m = 0; m < count; ++m)
    {
        btPersistentManifold& manifold = *manifolds[m];
        const btRigidBody* bodies[2] = {btRigidBody::upcast(manifold.getBody0()), btRigidBody::upcast(manifold.getBody1())};
        const bool moves0 = bodies[0] != nullptr && !bodies[0]->isStaticOrKinematicObject();
        const bool moves1 = bodies[1] != nullptr && !bodies[1]->isStaticOrKinematicObject();
        if (moves0 && moves1)
        {
            HoldPinningBounces(manifold, *bodies[0], *bodies[1]);
            continue;
        }
        if (moves0 == moves1)
            continue;
        const btRigidBody& body = *bodies[moves0 ? 0 : 1];
        const btRigidBody* held = bodies[moves0 ? 1 : 0];
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            btManifoldPoint& point = manifold.getContactPoint(p);
            if (!(point.m_combinedRestitution > 0.0f))
                continue;
            const btVector3 away = moves0 ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
            const btScalar giveWay = m_Presses->GiveWay(body, away);
            if (giveWay == SIMD_INFINITY)
                continue;
            const btVector3 at = moves0 ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
            btVector3 relative = body.getVelocityInLocalPoint(at - body.getCenterOfMassPosition());
            if (held != nullptr)
                relative -= held->getVelocityInLocalPoint(at - held->getCenterOfMassPosition());
            const btScalar approach = -relative.dot(away);
            if (!(approach > 0.0f) || !(giveWay < point.m_combinedRestitution * approach))
                continue;
            m_HeldBounces.emplace_back(&point, point.m_combinedRestitution);
            point.m_combinedRestitution = giveWay / approach;
        }
    }
}

void KitContactSolver::HoldPinningBounces(btPersistentManifold& manifold, const btRigidBody& body0, const btRigidBody& body1)
{
    for (int p = 0; p < manifold.getNumContacts(); ++p)
    {
        btManifoldPoint& point = manifold.getContactPoint(p);
        // The normal points from the second body to the first: the way the second pushes the first.
        if (point.m_combinedRestitution > 0.0f
            && (m_Presses->Pins(body1, body0, point.m_normalWorldOnB) || m_Presses->Pins(body0, body1, -point.m_normalWorldOnB)))
        {
            m_HeldBounces.emplace_back(&point, point.m_combinedRestitution);
            point.m_combinedRestitution = 0.0f;
        }
    }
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
            PlaceOnCapsuleAxes(manifold, point);
            if (PreparePoint(manifold, point, friction))
            {
                m_Points.emplace_back(&point, friction);
                // The library keeps a point's own data out of its rows: the rows find the
                // point's friction by this number, one past its place in the list.
                point.m_userPersistentData = reinterpret_cast<void*>(m_Points.size());
            }
        }
    }

    HoldPressedBounces(manifolds, numManifolds);
    for (int c = 0; c < numConstraints; ++c)
    {
        if (constraints[c]->getUserConstraintType() == kBulletPushRowsType)
            static_cast<BulletPushRows*>(constraints[c]->getUserConstraintPtr())->SeeContacts(manifolds, numManifolds, info.m_restitutionVelocityThreshold);
    }
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(bodies, numBodies, manifolds, numManifolds,
        constraints, numConstraints, info, debugDrawer);
    for (const std::pair<btManifoldPoint*, btScalar>& held : m_HeldBounces)
        held.first->m_combinedRestitution = held.second;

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

// Position correction: the pass of split impulses with the joints' push rows, and the doubled
// sweeps of a group with a deep contact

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
    if (NeedsDirectSolve())
    {
        // The pass of split impulses first, as the library's own iterations take it.
        solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
        if (SolveDirectly())
            return 0.0f;
        const int sweeps = std::max(m_maxOverrideNumSolverIterations, info.m_numIterations);
        for (int iteration = 0; iteration < sweeps; ++iteration)
            solveSingleIteration(iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
        return 0.0f;
    }
    btScalar residual;
    if (!m_Deep)
        residual = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(bodies, numBodies, manifolds, numManifolds,
            constraints, numConstraints, info, debugDrawer);
    else
    {
        btContactSolverInfo twice = info;
        twice.m_numIterations *= 2;
        residual = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(bodies, numBodies, manifolds, numManifolds,
            constraints, numConstraints, twice, debugDrawer);
    }
    HoldPressedBodiesOut();
    return residual;
}

void KitContactSolver::HoldPressedBodiesOut()
{
    if (m_Presses == nullptr || m_Presses->Empty())
        return;
    for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j)
    {
        btSolverConstraint& row = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
        btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
        const bool movesA = a.m_originalBody != nullptr && !a.m_originalBody->isStaticOrKinematicObject();
        const bool movesB = b.m_originalBody != nullptr && !b.m_originalBody->isStaticOrKinematicObject();
        if (movesA == movesB)
            continue;
        // The row's normal on the moving body points back out of what holds it.
        const btVector3& away = movesA ? row.m_contactNormal1 : row.m_contactNormal2;
        if (m_Presses->GiveWay(*(movesA ? a.m_originalBody : b.m_originalBody), away) == SIMD_INFINITY)
            continue;
        resolveSingleConstraintRowLowerLimit(a, b, row);
    }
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
                // A gap closes by the library's share for split impulses (erp2, their error
                // reduction); a stop's room is all the row allows.
                const btScalar share = !push.oneWay || push.speed > 0.0f ? info.m_erp2 : 1.0f;
                const btScalar most = info.m_timeStep > 0.0f ? push.reach / info.m_timeStep : SIMD_INFINITY;
                pushed.m_rhsPenetration = btMax(-most, btMin(most, push.speed * share)) * pushed.m_jacDiagABInv;
                m_JointPushes.push_back(
                    {index, push.ownBounds ? btScalar(push.low) : btScalar(pushed.m_lowerLimit), push.ownBounds ? btScalar(push.high) : btScalar(pushed.m_upperLimit)});
            }
        }
    }
}

btScalar KitContactSolver::Push(btSolverConstraint& row, btScalar rhs, bool joint, btScalar low, btScalar high)
{
    btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
    btScalar delta = rhs - btScalar(row.m_appliedPushImpulse) * row.m_cfm;
    const btScalar speedA = row.m_contactNormal1.dot(a.internalGetPushVelocity()) + row.m_relpos1CrossNormal.dot(a.internalGetTurnVelocity());
    const btScalar speedB = row.m_contactNormal2.dot(b.internalGetPushVelocity()) + row.m_relpos2CrossNormal.dot(b.internalGetTurnVelocity());
    delta -= (speedA + speedB) * row.m_jacDiagABInv;
    const btScalar sum = btScalar(row.m_appliedPushImpulse) + delta;
    const btScalar clamped = std::max(low, std::min(high, sum));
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
        for (const JointPush& push : m_JointPushes)
        {
            btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[push.index];
            const btScalar delta = Push(row, row.m_rhsPenetration, true, push.low, push.high);
            residual = std::max(residual, delta * delta);
        }
        for (int j = 0; j < contacts; ++j)
        {
            const int i = m_orderTmpConstraintPool[j];
            btSolverConstraint& contact = m_tmpSolverContactConstraintPool[i];
            const btScalar delta = Push(contact, m_ContactPushes[size_t(i)], false, contact.m_lowerLimit, contact.m_upperLimit);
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

// The direct solve

namespace
{
// Tells, one constraint at a time, whether a group's constraints hold it as the direct solve is for.
struct DirectHolding
{
    bool lopsided = false, welds = true, movingWeld = false;
    // Joints between two moving bodies; those holding a body to the world or a kinematic body
    // leave the group's light bodies nothing to turn between.
    int movingJoints = 0;

    // False for a constraint the direct solve does not know.
    bool Add(btTypedConstraint* constraint)
    {
        if (constraint == nullptr || constraint->getUserConstraintType() != kBulletPushRowsType)
            return false;
        const bool weld = static_cast<const BulletPushRows*>(constraint->getUserConstraintPtr())->Welds();
        const btScalar a = constraint->getRigidBodyA().getInvMass(), b = constraint->getRigidBodyB().getInvMass();
        const bool moving = a > 0.0f && b > 0.0f;
        movingJoints += moving ? 1 : 0;
        welds = welds && weld;
        movingWeld = movingWeld || (moving && weld);
        lopsided = lopsided || (moving && (a >= kLopsidedMasses * b || b >= kLopsidedMasses * a));
        return true;
    }
    bool Holds() const { return (welds && movingWeld) || (movingJoints == 1 && lopsided); }
    // Whether no further constraint can make it hold: a joint other than a weld, and more than one
    // between moving bodies.
    bool CannotHold() const { return !welds && movingJoints > 1; }
};
}

bool KitContactSolver::DirectlySolvable(btTypedConstraint* const* constraints, int count)
{
    DirectHolding holding;
    for (int i = 0; i < count; ++i)
    {
        if (constraints[i]->isEnabled() && (!holding.Add(constraints[i]) || holding.CannotHold()))
            return false;
    }
    return holding.Holds();
}

bool KitContactSolver::NeedsDirectSolve() const
{
    if (!m_DirectAllowed)
        return false;
    const int rows = m_tmpSolverNonContactConstraintPool.size() + m_tmpSolverContactConstraintPool.size() + m_tmpSolverContactFrictionConstraintPool.size();
    if (rows > kMaxDirectRows || m_tmpSolverContactRollingFrictionConstraintPool.size() > 0)
        return false;
    const btTypedConstraint* last = nullptr;
    DirectHolding holding;
    for (int i = 0; i < m_tmpSolverNonContactConstraintPool.size(); ++i)
    {
        btTypedConstraint* constraint = static_cast<btTypedConstraint*>(m_tmpSolverNonContactConstraintPool[i].m_originalContactPoint);
        // A constraint's rows follow one another.
        if (constraint == last)
            continue;
        last = constraint;
        if (!holding.Add(constraint))
            return false;
    }
    return holding.Holds();
}

bool KitContactSolver::SolveDirectly()
{
    const int joints = m_tmpSolverNonContactConstraintPool.size();
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int n = joints + contacts + m_tmpSolverContactFrictionConstraintPool.size();
    m_DirectRows.resize(size_t(n));
    for (int i = 0; i < n; ++i)
    {
        m_DirectRows[size_t(i)] = i < joints ? &m_tmpSolverNonContactConstraintPool[i]
            : i < joints + contacts         ? &m_tmpSolverContactConstraintPool[i - joints]
                                            : &m_tmpSolverContactFrictionConstraintPool[i - joints - contacts];
    }
    // What a unit of each row's impulse does to the velocities of its two bodies, as the sweeps
    // apply it.
    m_DirectEffects.resize(size_t(n));
    for (int j = 0; j < n; ++j)
    {
        const btSolverConstraint& row = *m_DirectRows[size_t(j)];
        const btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
        const btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
        DirectEffect& effect = m_DirectEffects[size_t(j)];
        effect.linear[0] = row.m_contactNormal1 * a.internalGetInvMass() * a.m_linearFactor;
        effect.linear[1] = row.m_contactNormal2 * b.internalGetInvMass() * b.m_linearFactor;
        effect.angular[0] = row.m_angularComponentA * a.m_angularFactor;
        effect.angular[1] = row.m_angularComponentB * b.m_angularFactor;
    }
    // The rows' matrix (each row's speed per unit of every row's impulse, its softness on the
    // diagonal), the speeds they ask for, their bounds, and each friction row's contact.
    m_DirectMatrix.resize(n, n);
    m_DirectMatrix.setZero();
    m_DirectRight.resize(n);
    m_DirectImpulses.resize(n);
    m_DirectLow.resize(n);
    m_DirectHigh.resize(n);
    m_DirectDependencies.resize(n);
    for (int i = 0; i < n; ++i)
    {
        const btSolverConstraint& row = *m_DirectRows[size_t(i)];
        const int ids[2] = {row.m_solverBodyIdA, row.m_solverBodyIdB};
        const btVector3 linear[2] = {row.m_contactNormal1, row.m_contactNormal2};
        const btVector3 angular[2] = {row.m_relpos1CrossNormal, row.m_relpos2CrossNormal};
        for (int j = 0; j < n; ++j)
        {
            const btSolverConstraint& other = *m_DirectRows[size_t(j)];
            const int otherIds[2] = {other.m_solverBodyIdA, other.m_solverBodyIdB};
            const DirectEffect& effect = m_DirectEffects[size_t(j)];
            btScalar sum = 0.0f;
            for (int s = 0; s < 2; ++s)
            {
                for (int t = 0; t < 2; ++t)
                {
                    if (ids[s] == otherIds[t])
                        sum += linear[s].dot(effect.linear[t]) + angular[s].dot(effect.angular[t]);
                }
            }
            if (sum != 0.0f)
                m_DirectMatrix.setElem(i, j, sum);
        }
        m_DirectImpulses[i] = 0.0f;
        m_DirectDependencies[i] = -1;
        if (row.m_jacDiagABInv == 0.0f)
        {
            // A row that moves nothing asks nothing.
            m_DirectMatrix.setElem(i, i, 1.0f);
            m_DirectRight[i] = m_DirectLow[i] = m_DirectHigh[i] = 0.0f;
            continue;
        }
        // The sweeps settle a row where its speed and its softness together make its right-hand
        // side; a ten-thousandth more on the diagonal keeps a repeated contact from leaving the
        // matrix without an inverse.
        m_DirectMatrix.setElem(i, i, m_DirectMatrix(i, i) * (1.0f + kDirectSoftness) + row.m_cfm / row.m_jacDiagABInv);
        m_DirectRight[i] = row.m_rhs / row.m_jacDiagABInv;
        if (i >= joints + contacts)
        {
            // Friction holds up to its coefficient times its contact's push.
            m_DirectDependencies[i] = joints + row.m_frictionIndex;
            m_DirectLow[i] = -row.m_friction;
            m_DirectHigh[i] = row.m_friction;
        }
        else
        {
            m_DirectLow[i] = row.m_lowerLimit;
            m_DirectHigh[i] = row.m_upperLimit;
        }
    }
    if (!m_Direct.solveMLCP(m_DirectMatrix, m_DirectRight, m_DirectImpulses, m_DirectLow, m_DirectHigh, m_DirectDependencies, 1))
        return false;
    // The answer replaces what the setup's warm start applied.
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i)
    {
        m_tmpSolverBodyPool[i].internalGetDeltaLinearVelocity().setZero();
        m_tmpSolverBodyPool[i].internalGetDeltaAngularVelocity().setZero();
    }
    for (int i = 0; i < n; ++i)
    {
        btSolverConstraint& row = *m_DirectRows[size_t(i)];
        row.m_appliedImpulse = m_DirectImpulses[i];
        btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
        btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
        a.internalApplyImpulse(row.m_contactNormal1 * a.internalGetInvMass(), row.m_angularComponentA, m_DirectImpulses[i]);
        b.internalApplyImpulse(row.m_contactNormal2 * b.internalGetInvMass(), row.m_angularComponentB, m_DirectImpulses[i]);
    }
    for (const ConeRows& cone : m_Cones)
    {
        if (cone.rows[1] >= 0)
            ProjectOntoCone(cone);
    }
    return true;
}
