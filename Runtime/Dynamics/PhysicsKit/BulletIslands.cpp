// The simulation islands of the world's step: each island's constraints found in a table made in
// one pass, and handed to the solver island by island, or in batches of small islands.
#include "Runtime/Dynamics/PhysicsKit/BulletIntegration.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

// Gathers small islands into batches, as the library's callback does, and finds each island's
// constraints in the table.
class KitDynamicsWorld::IslandSolver : public btSimulationIslandManager::IslandCallback
{
public:
    // Keeps pointers and copies nothing, so the settings, the sorted constraints and the ranges
    // must outlive the solver and stay unchanged while islands are processed.
    IslandSolver(btConstraintSolver& solver, const btContactSolverInfo& info, btIDebugDraw* debugDraw, btDispatcher* dispatcher,
        btTypedConstraint** constraints, int count, const std::vector<std::pair<int, int>>& ranges)
        : m_Solver(&solver), m_Info(&info), m_DebugDraw(debugDraw), m_Dispatcher(dispatcher), m_Constraints(constraints), m_Count(count), m_Ranges(&ranges)
    {
    }

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds, int island) override
    {
        // The library passes a negative island when it does not split the world into islands:
        // everything is then one group, with the whole constraint list.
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
        // With a minimum of one or less there is nothing to gather, so the island is solved at
        // once from the caller's arrays.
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
        // Checked only after the whole island is added, so no island is split between batches.
        // Bodies do not count: with a minimum of 128, 100 manifolds and 28 constraints still wait,
        // and one more of either sends the batch off.
        if (m_Batch.size() + m_Manifolds.size() > m_Info->m_minimumSolverBatchSize)
            SolveBatch();
    }

    void SolveBatch()
    {
        // An empty array has no first element to point at, so null goes with its zero size.
        m_Solver->solveGroup(m_Bodies.size() ? &m_Bodies[0] : nullptr, m_Bodies.size(), m_Manifolds.size() ? &m_Manifolds[0] : nullptr,
            m_Manifolds.size(), m_Batch.size() ? &m_Batch[0] : nullptr, m_Batch.size(), *m_Info, m_DebugDraw, m_Dispatcher);
        // Emptied so that the next batch does not solve these islands again.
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

// Sorts a copy of the constraints, notes each island's range, then lets the island manager feed
// the solver between prepareSolve and allSolved.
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
        // The first constraint met of an island marks its start. Sorted islands -1, 0, 0, 2 give
        // island 0 start 1 and count 2, island 1 a count of 0, and island 2 start 3 and count 1.
        if (range.second == 0)
            range.first = i;
        ++range.second;
    }
    IslandSolver solver(*m_constraintSolver, info, getDebugDrawer(), getCollisionWorld()->getDispatcher(), constraints, count, m_IslandRanges);
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(), getCollisionWorld()->getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), &solver);
    // Islands still gathered below the minimum would otherwise go unsolved this step. It must come
    // before allSolved, which ends the solve.
    solver.SolveBatch();
    m_constraintSolver->allSolved(info, getDebugDrawer());
}
