#pragma once
// Turns a triangle list into triangle strips: grows a strip from each untouched triangle in
// both directions from each of its edges, keeps the longest, and can join all strips into one
// with degenerate triangles in between.
#include "Runtime/Graphics/Mesh/Adjacencies.h"
#include "Runtime/Graphics/Mesh/CustomArray.h"

#include <cstdint>
#include <vector>

struct STRIPERCREATE
{
    unsigned triangleCount = 0;
    const uint32_t* indices32 = nullptr;
    // Used instead of indices32 when not null.
    const uint16_t* indices16 = nullptr;
    bool askForWords = false;
    // Keep every triangle's winding.
    bool oneSided = false;
    // Start strips at the triangles with the fewest neighbours.
    bool sgiAlgorithm = false;
    bool connectAllStrips = false;
};

struct STRIPERRESULT
{
    unsigned stripCount = 0;
    // One length per strip.
    const uint32_t* stripLengths = nullptr;
    // All strips back to back: 32-bit indices, or 16-bit when asked for words.
    const void* stripRuns = nullptr;
};

class Striper
{
public:
    Striper() {}
    ~Striper() { FreeUsedRam(); }
    Striper(const Striper&) = delete;
    Striper& operator=(const Striper&) = delete;

    // False when the triangles' adjacency cannot be built.
    bool Init(const STRIPERCREATE& create);
    // The result points into the striper and lives as long as it.
    bool Compute(STRIPERRESULT& result);
    void FreeUsedRam();

private:
    unsigned ComputeBestStrip(uint32_t triangle);
    unsigned TrackStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces, std::vector<uint8_t>& tags) const;
    void ConnectAllStrips(STRIPERRESULT& result);

    Halvo::Adjacencies m_Adjacency;
    std::vector<uint8_t> m_Tags;
    // The vertices and triangles of the three tries of ComputeBestStrip, made once per Compute.
    std::vector<uint32_t> m_TryStrips[3];
    std::vector<uint32_t> m_TryFaces[3];
    CustomArray* m_StripLengths = nullptr;
    CustomArray* m_StripRuns = nullptr;
    CustomArray* m_SingleStrip = nullptr;
    std::vector<uint16_t> m_Words;
    unsigned m_TotalLength = 0;
    unsigned m_TriangleCount = 0;
    bool m_AskForWords = false;
    bool m_OneSided = false;
    bool m_SGIAlgorithm = false;
    bool m_ConnectAllStrips = false;
};
