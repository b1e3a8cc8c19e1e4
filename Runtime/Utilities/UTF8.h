#pragma once
// UTF-8 to UTF-16 conversion for text meshes and the immediate-mode GUI.
#include <cstdint>
#include <string>
#include <vector>

typedef uint8_t UTF8;
typedef uint16_t UTF16;

enum ConversionResult
{
    conversionOK = 0,    // every sequence converted
    sourceExhausted = 1, // the last sequence is cut off
    targetExhausted = 2, // no room for the next unit(s)
    sourceIllegal = 3,   // an ill-formed sequence
};

enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion,
};

// Converts [*sourceStart, sourceEnd) into [*targetStart, targetEnd), advancing both starts
// past what was converted. Never reads or writes beyond either end.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
    UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);

// Converts sourceLength bytes into target, which must have room for sourceLength units.
// False with targetLength 0 when the source is ill-formed; a cut-off last sequence is dropped.
bool ConvertUTF8toUTF16(const char* source, int sourceLength, UTF16* target, int& targetLength);
// The same for a whole string; units ends up holding exactly the units produced.
bool ConvertUTF8toUTF16(const std::string& source, std::vector<UTF16>& units);
