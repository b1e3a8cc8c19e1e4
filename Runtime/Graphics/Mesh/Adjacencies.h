#pragma once
// Triangle connectivity for strip building: which triangle lies across each edge of each
// triangle, found by sorting all edges.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Halvo
{
// A link across an edge: the neighbour's triangle index in bits 0..29 and the neighbour's own
// number for the shared edge in bits 30..31; kNoLink when the edge is a border.
const uint32_t kNoLink = 0xFFFFFFFFu;
inline uint32_t LinkTriangle(uint32_t link) { return link & 0x3FFFFFFFu; }
inline uint32_t LinkEdge(uint32_t link) { return link >> 30; }

// A triangle A, B, C with its three links. Edge 0 is (A, B), 1 is (A, C), 2 is (B, C), in
// either vertex order.
struct AdjTriangle
{
    uint32_t vertex[3];
    uint32_t link[3];

    // The edge number of (a, b), or 255 when the triangle has no such edge.
    uint8_t FindEdge(uint32_t a, uint32_t b) const;
    // The vertex that is not on the edge (a, b), or 0xFFFFFFFF when there is no such edge.
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
};

class Adjacencies
{
public:
    // Builds the links of the triangles given as 16-bit or (when faces16 is null) 32-bit
    // indices, three per triangle. False when an edge is shared by more than two triangles.
    bool Init(const uint16_t* faces16, const uint32_t* faces32, unsigned triangleCount);

    const std::vector<AdjTriangle>& GetTriangles() const { return m_Triangles; }

private:
    struct Edge
    {
        uint32_t smaller;
        uint32_t larger;
        uint32_t triangle;
    };

    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    bool CreateDatabase();
    bool UpdateLink(uint32_t first, uint32_t second, uint32_t a, uint32_t b);

    std::vector<Edge> m_Edges;
    std::vector<AdjTriangle> m_Triangles;
};
}
