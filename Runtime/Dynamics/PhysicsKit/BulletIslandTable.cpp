// The simulation islands' constraints, sorted and found by island.
#include "Runtime/Dynamics/PhysicsKit/BulletIslandTable.h"

namespace
{
// Groups a world's constraints by island, so that finding one island's takes a table lookup
// instead of a search. Sort fills the caller's list and the table of starts and counts together,
// with IslandOf as the key for both. Of then reads that table, so it must be handed the list the
// latest Sort filled.
struct ByIsland
{
    bool operator()(const btTypedConstraint* a, const btTypedConstraint* b) const
    {
        return BulletIslandTable::IslandOf(a) < BulletIslandTable::IslandOf(b);
    }
};
}

int BulletIslandTable::IslandOf(const btTypedConstraint* constraint)
{
    const btCollisionObject& a = constraint->getRigidBodyA();
    return a.getIslandTag() >= 0 ? a.getIslandTag() : constraint->getRigidBodyB().getIslandTag();
}

void BulletIslandTable::Sort(const btAlignedObjectArray<btTypedConstraint*>& constraints, btAlignedObjectArray<btTypedConstraint*>& sorted,
    bool islandByIsland)
{
    const int count = constraints.size();
    sorted.resize(count);
    m_Ranges.clear();
    if (!islandByIsland)
    {
        for (int i = 0; i < count; ++i)
            sorted[i] = constraints[i];
        sorted.quickSort(ByIsland());
        for (int i = 0; i < count; ++i)
        {
            const int island = IslandOf(sorted[i]);
            // A negative island sorts to the front of the list and gets no range.
            if (island < 0)
                continue;
            if (size_t(island) >= m_Ranges.size())
                m_Ranges.resize(size_t(island) + 1, std::make_pair(0, 0));
            if (m_Ranges[size_t(island)].second++ == 0)
                m_Ranges[size_t(island)].first = i;
        }
        return;
    }
    // Counted per island, then placed.
    int placed = 0;
    for (int i = 0; i < count; ++i)
    {
        const int island = IslandOf(constraints[i]);
        if (island < 0)
            continue;
        if (size_t(island) >= m_Ranges.size())
            m_Ranges.resize(size_t(island) + 1, std::make_pair(0, 0));
        ++m_Ranges[size_t(island)].second;
        ++placed;
    }
    m_Fill.resize(m_Ranges.size());
    int next = 0;
    for (size_t island = 0; island < m_Ranges.size(); ++island)
    {
        // Counts of 2, 0 and 1 give starts 0, 2 and 2. The copy in m_Fill advances as constraints
        // are placed, while the range keeps its start.
        m_Ranges[island].first = m_Fill[island] = next;
        next += m_Ranges[island].second;
    }
    for (int i = 0; i < count; ++i)
    {
        const int island = IslandOf(constraints[i]);
        // By now placed is the sum of the counts, so constraints of no island go after the last
        // range.
        sorted[island < 0 ? placed++ : m_Fill[size_t(island)]++] = constraints[i];
    }
    for (const std::pair<int, int>& range : m_Ranges)
    {
        // The upper bound is inclusive, hence the minus one.
        if (range.second > 1)
            sorted.quickSortInternal(ByIsland(), range.first, range.first + range.second - 1);
    }
}

btTypedConstraint** BulletIslandTable::Of(btTypedConstraint** sorted, int island, int& count) const
{
    count = 0;
    if (island < 0 || size_t(island) >= m_Ranges.size() || m_Ranges[size_t(island)].second == 0)
        return nullptr;
    count = m_Ranges[size_t(island)].second;
    return sorted + m_Ranges[size_t(island)].first;
}
