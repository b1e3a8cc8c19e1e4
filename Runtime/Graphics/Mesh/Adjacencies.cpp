/*
 * Works out, for the triangles of an index list, which triangle lies across each edge. Init stores
 * the triangles and their edges, CreateDatabase sorts the edges so that shared ones lie side by
 * side, and UpdateLink records each pair in both triangles. The edge list serves only this build
 * and is dropped at its end.
 */
#include "Runtime/Graphics/Mesh/Adjacencies.h"

#include "Runtime/Graphics/Mesh/RadixSort.h"

namespace Halvo
{
// Edge 0 joins vertices 0 and 1, edge 1 joins 0 and 2, and edge 2 joins 1 and 2, in either
// direction. 255 means the triangle has no such edge.
uint8_t AdjTriangle::FindEdge(uint32_t a, uint32_t b) const
{
    const uint32_t v0 = vertex[0], v1 = vertex[1], v2 = vertex[2];
    if ((v0 == a && v1 == b) || (v0 == b && v1 == a))
        return 0;
    if ((v0 == a && v2 == b) || (v0 == b && v2 == a))
        return 1;
    if ((v1 == a && v2 == b) || (v1 == b && v2 == a))
        return 2;
    return 255;
}

uint32_t AdjTriangle::OppositeVertex(uint32_t a, uint32_t b) const
{
    switch (FindEdge(a, b))
    {
    case 0: return vertex[2];
    case 1: return vertex[1];
    case 2: return vertex[0];
    default: return 0xFFFFFFFFu;
    }
}

// The 16-bit indices win when both lists are given; without them faces32 must hold three indices
// per triangle. After a false answer the triangles remain, with links possibly set for only some
// edges.
bool Adjacencies::Init(const uint16_t* faces16, const uint32_t* faces32, unsigned triangleCount)
{
    m_Triangles.clear();
    m_Edges.clear();
    m_Triangles.reserve(triangleCount);
    m_Edges.reserve(size_t(triangleCount) * 3);
    for (unsigned i = 0; i < triangleCount; ++i)
    {
        if (faces16 != nullptr)
            AddTriangle(faces16[i * 3], faces16[i * 3 + 1], faces16[i * 3 + 2]);
        else
            AddTriangle(faces32[i * 3], faces32[i * 3 + 1], faces32[i * 3 + 2]);
    }
    const bool ok = CreateDatabase();
    m_Edges.clear();
    m_Edges.shrink_to_fit();
    return ok;
}

void Adjacencies::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t triangle = uint32_t(m_Triangles.size());
    m_Triangles.push_back(AdjTriangle{{a, b, c}, {kNoLink, kNoLink, kNoLink}});
    const uint32_t pairs[3][2] = {{a, b}, {a, c}, {b, c}};
    for (const auto& pair : pairs)
    {
        // Neighbours may run along a shared edge in opposite directions; putting the smaller index
        // first makes 7-3 and 3-7 the same key.
        const bool ordered = pair[0] < pair[1];
        m_Edges.push_back(Edge{ordered ? pair[0] : pair[1], ordered ? pair[1] : pair[0], triangle});
    }
}

bool Adjacencies::CreateDatabase()
{
    const unsigned count = unsigned(m_Edges.size());
    if (count == 0)
        return true;
    std::vector<uint32_t> triangles(count), smaller(count), larger(count);
    for (unsigned i = 0; i < count; ++i)
    {
        triangles[i] = m_Edges[i].triangle;
        smaller[i] = m_Edges[i].smaller;
        larger[i] = m_Edges[i].larger;
    }
    // Each sort starts from the order the one before left: by larger, then smaller, then triangle.
    RadixSorter sorter;
    const uint32_t* order = sorter.Sort(triangles.data(), count, true).Sort(smaller.data(), count, true).Sort(larger.data(), count, true).GetRanks();

    uint32_t group[2] = {0, 0};
    unsigned groupSize = 0;
    uint32_t lastSmaller = smaller[order[0]];
    uint32_t lastLarger = larger[order[0]];
    // Walks runs of equal edges. A run of one is a border edge and keeps kNoLink; a run of two is
    // linked when the next edge begins.
    for (unsigned i = 0; i < count; ++i)
    {
        const uint32_t edge = order[i];
        if (smaller[edge] != lastSmaller || larger[edge] != lastLarger)
        {
            if (groupSize == 2 && !UpdateLink(group[0], group[1], lastSmaller, lastLarger))
                return false;
            groupSize = 0;
            lastSmaller = smaller[edge];
            lastLarger = larger[edge];
        }
        // A third triangle on one edge: the surface is not a manifold and cannot be stripped.
        if (groupSize == 2)
            return false;
        group[groupSize++] = triangles[edge];
    }
    // No further edge follows to close the last run, so it is linked here.
    if (groupSize == 2 && !UpdateLink(group[0], group[1], lastSmaller, lastLarger))
        return false;
    return true;
}

bool Adjacencies::UpdateLink(uint32_t first, uint32_t second, uint32_t a, uint32_t b)
{
    AdjTriangle& t0 = m_Triangles[first];
    AdjTriangle& t1 = m_Triangles[second];
    const uint8_t edge0 = t0.FindEdge(a, b);
    const uint8_t edge1 = t1.FindEdge(a, b);
    if (edge0 == 255 || edge1 == 255)
        return false;
    // The low 30 bits hold the neighbour's number and the top two its matching edge: triangle 5
    // across its edge 2 is stored as 0x80000005. Triangle numbers must therefore stay below 2^30.
    t0.link[edge0] = second | (uint32_t(edge1) << 30);
    t1.link[edge1] = first | (uint32_t(edge0) << 30);
    return true;
}
}
