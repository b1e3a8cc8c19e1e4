#pragma once
// Conversions between triangle lists and single triangle strips, and the count of the real
// (non-degenerate) triangles of a strip.
#include <cstdint>
#include <vector>

typedef std::vector<uint32_t> IndexList;

// Replaces out by one strip covering the count / 3 triangles of the list, keeping every
// triangle's winding, with its capacity trimmed to its length. False, with out unchanged, when
// an edge is shared by more than two triangles.
bool Stripify(const uint32_t* indices, int count, IndexList* out);

// Appends the strip's triangles to out as a list, skipping the degenerate ones.
void Destripify(const uint16_t* strip, int count, IndexList* out);
void Destripify(const uint32_t* strip, int count, IndexList* out);

// The number of windows of three strip indices that are all different.
int CountTrianglesInStrip(const uint16_t* strip, int count);
int CountTrianglesInStrip(const uint32_t* strip, int count);
