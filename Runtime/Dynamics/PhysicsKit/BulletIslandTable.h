#pragma once
// Where each simulation island's constraints lie in a world's list sorted by island
// (BulletIslandTable.cpp): found once a step, where the library's callback searches the whole
// list for each island. The engine's world (KitDynamicsWorld) and the library's world of the
// tests and benchmarks (BulletReferenceWorld) both find them so.
#include <btBulletDynamicsCommon.h>

#include <utility>
#include <vector>

class BulletIslandTable
{
public:
    // The island a constraint is solved in: its first body's, or its second's where the first
    // belongs to none (the world, a kinematic body).
    static int IslandOf(const btTypedConstraint* constraint);

    // Sorts the constraints by island into the sorted list, and notes where each island's lie.
    // Island by island: each island's in the order they were added, then put in the order the
    // library's sort gives a world of that island alone, so that an island's answer is its own
    // whatever else the world holds; those of no island last. Otherwise as the library sorts the
    // whole list, whose order within an island turns on the rest of the world, so that the
    // library's own runs of a scene are followed to the last bit.
    void Sort(const btAlignedObjectArray<btTypedConstraint*>& constraints, btAlignedObjectArray<btTypedConstraint*>& sorted, bool islandByIsland);

    // The island's constraints in the sorted list: the first (none where it has none), and how
    // many follow it.
    btTypedConstraint** Of(btTypedConstraint** sorted, int island, int& count) const;

private:
    // Per island, where its constraints start in the sorted list and how many there are, and
    // where the next one goes as they are placed.
    std::vector<std::pair<int, int>> m_Ranges;
    std::vector<int> m_Fill;
};
