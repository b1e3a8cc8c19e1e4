#pragma once
// Entry points shared by the fuzz programs and the corpus replay test: each takes arbitrary
// bytes and must neither crash nor read outside them.
#include <cstddef>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

namespace SerializeFuzz
{
// Input: format version byte, byte-order byte, then a stored type tree.
void ReadTypeTreeInput(const UInt8* data, size_t size);
// Input: format version byte, byte-order byte, 4-byte tree length, the stored tree, then the
// object's data; the data is read safely under the tree and streamed in both byte orders.
void SafeReadInput(const UInt8* data, size_t size);

// Well-formed inputs of both kinds, made by the writers.
std::vector<std::vector<UInt8>> TypeTreeSeeds();
std::vector<std::vector<UInt8>> SafeReadSeeds();
// Inputs of both kinds taken from a real asset file: each stored type tree, and each object's
// data under its tree. False when the file cannot be read.
bool SeedsFromAssetFile(const std::vector<UInt8>& file, std::vector<std::vector<UInt8>>& typeTrees,
    std::vector<std::vector<UInt8>>& safeReads);
}
