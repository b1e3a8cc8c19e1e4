// Position correction: the contact solver's pass of split impulses with the joints' push rows, and
// the doubled sweeps of a group with a deep contact.
#include "Runtime/Dynamics/PhysicsKit/BulletSplitImpulse.h"

#include "Runtime/Dynamics/PhysicsKit/BulletContactSolver.h"

#include <algorithm>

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
                // A gap closes by the library's share for split impulses (erp2, their error
                // reduction); a stop's room is all the row allows.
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
