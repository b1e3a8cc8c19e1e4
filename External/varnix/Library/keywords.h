#pragma once
// Shader keywords: names that lights and scripts switch on and off, each owning one bit of a
// 64-bit set. Program variants are chosen by how many of their keywords are on.
#include <cstdint>
#include <string>

// The enabled keywords, bit b in word b / 32 at position b % 32.
struct ShaderKeywordSet
{
    uint32_t words[2] = {0, 0};

    bool IsEnabled(int bit) const { return bit >= 0 && bit < 64 && (words[bit / 32] & (1u << (bit % 32))) != 0; }
    bool operator==(const ShaderKeywordSet& other) const { return words[0] == other.words[0] && words[1] == other.words[1]; }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
};

namespace keywords
{
// Registered first, in this order, so their bits are fixed.
enum BuiltinKeyword
{
    kSpot = 0,
    kDirectional,
    kDirectionalCookie,
    kPoint,
    kPointCookie,
    kPointNoAtt,
    kShadowsOff,
    kShadowsNative,
    kShadowsScreen,
    kShadowsCube,
    kShadowsPCF4,
    kBuiltinKeywordCount
};

enum
{
    kKeywordCount = 64,
    // Names beyond the 63 that have bits of their own all share this one.
    kSharedKeyword = 63
};

// The bit of a keyword, registering it when new.
int Create(const std::string& name);
// Bits outside 0..63 are ignored.
void Enable(int bit);
void Disable(int bit);
const ShaderKeywordSet& GetCurrentKeywords();
// Forgets every name and clears the set (shutdown).
void Cleanup();
}
