/*
 * Covers the triangles with strips, greedily. Init copies the options and builds the adjacency,
 * and must succeed before Compute. Compute visits the triangles in a chosen order and calls
 * ComputeBestStrip on each one still untagged, which grows three candidates with TrackStrip and
 * stores the longest. They share m_Tags, where nonzero means already in a strip. The strips pile
 * up as 32-bit indices and are joined or narrowed to 16 bits at the end.
 */
#include "Runtime/Graphics/Mesh/Striper.h"

#include "Runtime/Graphics/Mesh/RadixSort.h"

#include <algorithm>

using Halvo::AdjTriangle;
using Halvo::kNoLink;
using Halvo::LinkTriangle;

// Nulling the pointers lets this run repeatedly, from Init as well as the destructor. It ends the
// life of the arrays an earlier result points into.
void Striper::FreeUsedRam()
{
    delete m_SingleStrip;
    delete m_StripRuns;
    delete m_StripLengths;
    m_SingleStrip = nullptr;
    m_StripRuns = nullptr;
    m_StripLengths = nullptr;
    m_Tags.clear();
    m_Words.clear();
    for (int j = 0; j < 3; ++j)
    {
        m_TryStrips[j].clear();
        m_TryFaces[j].clear();
    }
}

bool Striper::Init(const STRIPERCREATE& create)
{
    FreeUsedRam();
    m_TriangleCount = create.triangleCount;
    m_AskForWords = create.askForWords;
    m_OneSided = create.oneSided;
    m_SGIAlgorithm = create.sgiAlgorithm;
    m_ConnectAllStrips = create.connectAllStrips;
    if (create.indices16 == nullptr && create.indices32 == nullptr)
        return false;
    return m_Adjacency.Init(create.indices16, create.indices32, create.triangleCount);
}

bool Striper::Compute(STRIPERRESULT& result)
{
    const std::vector<AdjTriangle>& triangles = m_Adjacency.GetTriangles();
    if (triangles.size() != m_TriangleCount)
        return false;

    m_Tags.assign(m_TriangleCount, 0);
    for (int j = 0; j < 3; ++j)
    {
        // Room for a strip of all triangles, count + 2 vertices, plus the vertex ComputeBestStrip
        // may repeat.
        m_TryStrips[j].assign(m_TriangleCount + 5, 0xFFFFFFFFu);
        m_TryFaces[j].assign(m_TriangleCount + 2, 0xFFFFFFFFu);
    }
    delete m_StripLengths;
    delete m_StripRuns;
    m_StripLengths = new CustomArray(4096);
    m_StripRuns = new CustomArray(4096);

    std::vector<uint32_t> order(m_TriangleCount);
    if (m_SGIAlgorithm)
    {
        // Poorly connected triangles first, so strips begin at the borders.
        std::vector<uint32_t> degrees(m_TriangleCount);
        for (unsigned i = 0; i < m_TriangleCount; ++i)
        {
            const AdjTriangle& t = triangles[i];
            degrees[i] = uint32_t((t.link[0] != kNoLink) + (t.link[1] != kNoLink) + (t.link[2] != kNoLink));
        }
        RadixSorter sorter;
        // The sort is stable, so triangles with equally many neighbours keep their list order. The
        // ranks belong to the local sorter, hence the copy.
        const uint32_t* ranks = sorter.Sort(degrees.data(), m_TriangleCount, true).GetRanks();
        order.assign(ranks, ranks + m_TriangleCount);
    }
    else
    {
        for (unsigned i = 0; i < m_TriangleCount; ++i)
            order[i] = i;
    }

    unsigned stripCount = 0;
    unsigned covered = 0;
    unsigned position = 0;
    while (covered < m_TriangleCount)
    {
        // Tags of kept strips are not cleared during this loop, so position only moves forward and
        // the search for start triangles is linear overall.
        while (position < m_TriangleCount && m_Tags[order[position]] != 0)
            ++position;
        if (position == m_TriangleCount)
            break;
        covered += ComputeBestStrip(order[position]);
        ++stripCount;
    }

    result.stripCount = stripCount;
    result.stripLengths = static_cast<const uint32_t*>(m_StripLengths->Collapse());
    result.stripRuns = m_StripRuns->Collapse();
    // ConnectAllStrips reads 32-bit runs and narrows its own output, so the separate strips are
    // narrowed only when they are not joined.
    if (m_ConnectAllStrips)
        ConnectAllStrips(result);
    else if (m_AskForWords)
    {
        const uint32_t* runs = static_cast<const uint32_t*>(result.stripRuns);
        m_Words.assign(runs, runs + m_StripRuns->GetSize() / sizeof(uint32_t));
        result.stripRuns = m_Words.data();
    }
    return true;
}

// Grows a strip one triangle at a time: the vertex opposite the entry edge is appended, and the
// edge between the two latest vertices leads on. From edge (0, 1), triangles (0, 1, 2) and (2, 1,
// 3) give 0 1 2 3. Returns the vertex count, which is the triangle count plus 2.
unsigned Striper::TrackStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces, std::vector<uint8_t>& tags) const
{
    const std::vector<AdjTriangle>& triangles = m_Adjacency.GetTriangles();
    unsigned length = 2;
    strip[0] = oldest;
    strip[1] = middle;
    for (;;)
    {
        const AdjTriangle& current = triangles[triangle];
        const uint32_t newest = current.OppositeVertex(oldest, middle);
        strip[length++] = newest;
        *faces++ = triangle;
        tags[triangle] = 1;

        const uint8_t edge = current.FindEdge(middle, newest);
        if (edge == 255 || current.link[edge] == kNoLink)
            break;
        triangle = LinkTriangle(current.link[edge]);
        // The tags also stop a strip that circles back on itself. The start triangle is not
        // tested, which lets ComputeBestStrip track it a second time.
        if (tags[triangle] != 0)
            break;
        oldest = middle;
        middle = newest;
    }
    return length;
}

// Tries the three start edges, keeps the longest strip and returns the number of triangles it
// tagged, at least one, so Compute's loop advances.
unsigned Striper::ComputeBestStrip(uint32_t triangle)
{
    const AdjTriangle& start = m_Adjacency.GetTriangles()[triangle];
    // The start edges (A, B), (C, A) and (B, C).
    const uint32_t first[3] = {start.vertex[0], start.vertex[2], start.vertex[1]};
    const uint32_t second[3] = {start.vertex[1], start.vertex[0], start.vertex[2]};

    unsigned lengths[3] = {0, 0, 0};
    unsigned forwardLengths[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j)
    {
        uint32_t* strip = m_TryStrips[j].data();
        uint32_t* face = m_TryFaces[j].data();

        const unsigned forward = TrackStrip(triangle, first[j], second[j], strip, face, m_Tags);
        // Reversed, the start triangle and its start edge sit at the end, ready to grow the other
        // way.
        std::reverse(strip, strip + forward);
        std::reverse(face, face + forward - 2);
        // Tracked again from the start triangle, the strip grows past its start edge.
        const unsigned backward = TrackStrip(triangle, strip[forward - 3], strip[forward - 2], strip + forward - 3, face + forward - 3, m_Tags);
        forwardLengths[j] = forward;
        // Both tracks contain the start triangle's three vertices: 5 forward and 4 backward make 6
        // vertices, so 4 triangles.
        lengths[j] = forward + backward - 3;
        // Each try starts from the tags as they were: untag what this one took, which costs
        // the strip's length rather than a copy of every tag.
        for (unsigned i = 0; i + 2 < lengths[j]; ++i)
            m_Tags[face[i]] = 0;
    }

    int best = 0;
    for (int j = 1; j < 3; ++j)
    {
        if (lengths[j] > lengths[best])
            best = j;
    }
    unsigned length = lengths[best];
    const unsigned triangleCount = length - 2;
    for (unsigned i = 0; i < triangleCount; ++i)
        m_Tags[m_TryFaces[best][i]] = 1;

    std::vector<uint32_t>& strip = m_TryStrips[best];
    if (m_OneSided && (forwardLengths[best] & 1) != 0)
    {
        // An odd forward part leaves the start triangle wound the other way round.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            // Reversing turns each triangle's order round, but with an even length it also moves
            // each to a position of the other parity, which cancels the gain. One repeated first
            // vertex then shifts the parity again: length 5 needs only the reversal, 6 becomes 7.
            std::reverse(strip.begin(), strip.begin() + length);
            if (((length - forwardLengths[best]) & 1) != 0)
            {
                // The arrays have room for the extra vertex: a strip is never longer than the
                // triangle count plus 2.
                std::copy_backward(strip.begin(), strip.begin() + length, strip.begin() + length + 1);
                ++length;
            }
        }
    }

    for (unsigned i = 0; i < length; ++i)
        m_StripRuns->Store(strip[i]);
    m_StripLengths->Store(uint32_t(length));
    return triangleCount;
}

void Striper::ConnectAllStrips(STRIPERRESULT& result)
{
    delete m_SingleStrip;
    m_SingleStrip = new CustomArray(4096);
    m_TotalLength = 0;

    std::vector<uint32_t> joined;
    const uint32_t* runs = static_cast<const uint32_t*>(result.stripRuns);
    for (unsigned k = 0; k < result.stripCount; ++k)
    {
        const uint32_t* strip = runs;
        unsigned length = result.stripLengths[k];
        runs += length;
        if (k > 0)
        {
            // Two degenerate triangles lead from the last strip into this one.
            joined.push_back(joined.back());
            joined.push_back(strip[0]);
            m_TotalLength += 2;
            // An odd join flips the windings of what follows: repeat the first vertex, or,
            // when the strip starts with a degenerate pair, drop one of them.
            if (m_OneSided && (m_TotalLength & 1) != 0)
            {
                if (length >= 2 && strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    // Strips 0 1 2 and 3 4 5 give 0 1 2 2 3 3 3 4 5, so the second starts at even
                    // index 6.
                    joined.push_back(strip[0]);
                    ++m_TotalLength;
                }
            }
        }
        joined.insert(joined.end(), strip, strip + length);
        m_TotalLength += length;
    }

    for (uint32_t index : joined)
    {
        if (m_AskForWords)
            m_SingleStrip->Store(uint16_t(index));
        else
            m_SingleStrip->Store(index);
    }
    result.stripCount = 1;
    result.stripRuns = m_SingleStrip->Collapse();
    // Only now may the old lengths go: the loop above read them through result.
    delete m_StripLengths;
    m_StripLengths = new CustomArray(16);
    m_StripLengths->Store(uint32_t(m_TotalLength));
    result.stripLengths = static_cast<const uint32_t*>(m_StripLengths->Collapse());
}
