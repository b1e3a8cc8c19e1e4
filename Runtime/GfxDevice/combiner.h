#pragma once
// The combiner word: how one texture stage combines its colour or its alpha, packed into 32
// bits. The parser writes it from a "combine" expression and the device's texture combiners read
// it back, so both sides build and take words apart only through these helpers.
//
//   bits 24..31  scale (1, 2 for "double", 4 for "quad")
//   bits 16..23  argument 0
//   bits  8..15  function byte
//   bits  0..7   argument 1
//
// An argument byte holds the source in bits 0..1, bit 2 to read the source's alpha and bit 3 for
// one minus the value. A function byte with bit 7 clear is a function index; with bit 7 set it is
// a three-argument form: its kind in bits 5..6 and its third argument in bits 0..3.
#include <cstdint>

namespace Varnix
{
enum CombinerSource
{
    kCombinerSrcPrevious = 0,
    kCombinerSrcTexture = 1,
    kCombinerSrcConstant = 2,
    kCombinerSrcPrimary = 3,
};

enum
{
    kCombinerArgAlpha = 4,
    kCombinerArgOneMinus = 8,
    kCombinerArgSourceMask = 3,
    kCombinerArgMask = 15,
};

enum CombinerFunction
{
    kCombinerReplace = 0,
    kCombinerModulate,
    kCombinerAdd,
    kCombinerAddSigned,
    kCombinerSubtract,
    kCombinerInterpolate,
    kCombinerDot3,
    kCombinerDot3RGBA,
};

// Kinds of the three-argument forms: a lerp (s) b, a * b + c, a * b + - c, a * b - c.
enum CombinerThreeArgKind
{
    kCombinerKindLerp = 0,
    kCombinerKindMultiplyAdd,
    kCombinerKindMultiplyAddSigned,
    kCombinerKindMultiplySubtract,
};

enum : uint32_t
{
    kCombinerThreeArgBit = 0x80,
    // A stage's words when its "combine" is not given: colour and alpha from the texture.
    kDefaultCombinerColor = 0x01010000,
    kDefaultCombinerAlpha = 0x01050004,
    // Set on the second word of "combine colour, alpha": both of its operands read alpha.
    kCombinerAlphaOperands = 0x00040004,
};

inline uint32_t MakeCombinerWord(int scale, int arg0, int functionByte, int arg1)
{
    return (uint32_t(scale & 0xFF) << 24) | (uint32_t(arg0 & 0xFF) << 16) | (uint32_t(functionByte & 0xFF) << 8) | uint32_t(arg1 & 0xFF);
}

// The function byte of a three-argument form.
inline int MakeThreeArgFunction(CombinerThreeArgKind kind, int arg2)
{
    return kCombinerThreeArgBit | (int(kind) << 5) | (arg2 & kCombinerArgMask);
}

inline int GetCombinerScale(uint32_t word)
{
    return int(word >> 24);
}
inline int GetCombinerArg0(uint32_t word)
{
    return int((word >> 16) & 0xFF);
}
inline int GetCombinerFunctionByte(uint32_t word)
{
    return int((word >> 8) & 0xFF);
}
inline int GetCombinerArg1(uint32_t word)
{
    return int(word & 0xFF);
}
inline bool IsThreeArgCombiner(uint32_t word)
{
    return (GetCombinerFunctionByte(word) & kCombinerThreeArgBit) != 0;
}
inline CombinerThreeArgKind GetCombinerThreeArgKind(uint32_t word)
{
    return CombinerThreeArgKind((GetCombinerFunctionByte(word) >> 5) & 3);
}
inline int GetCombinerArg2(uint32_t word)
{
    return GetCombinerFunctionByte(word) & kCombinerArgMask;
}
// The function index of a two-argument word.
inline CombinerFunction GetCombinerFunction(uint32_t word)
{
    return CombinerFunction(GetCombinerFunctionByte(word) & 7);
}
// A dot product. The language writes it into both words, but GL's alpha combiner has no dot
// products, so the alpha word is not sent alongside one. A lerp whose
// factor is the constant's or the primary colour's alpha has the same low function bits and is
// none.
inline bool IsDot3Combiner(uint32_t word)
{
    if (IsThreeArgCombiner(word))
        return false;
    const CombinerFunction function = GetCombinerFunction(word);
    return function == kCombinerDot3 || function == kCombinerDot3RGBA;
}
// Forms this device can run: every two-argument function and the lerp.
inline bool IsCombinerSupported(uint32_t word)
{
    return !IsThreeArgCombiner(word) || GetCombinerThreeArgKind(word) == kCombinerKindLerp;
}
}
