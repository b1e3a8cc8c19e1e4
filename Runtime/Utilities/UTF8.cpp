/*
 * Decodes UTF-8 one sequence at a time and writes each code point as one UTF-16 unit or a
 * surrogate pair. The pointer-advancing converter does the work: a table keyed by the lead byte
 * gives the sequence length, a legality check vets the bytes, and only then is the value
 * assembled. The two bool overloads size the output by the byte count, run that converter once and
 * treat only ill-formed input as failure.
 */
#include "Runtime/Utilities/UTF8.h"

namespace
{
// Trailing bytes that follow each lead byte. Values 4 and 5 belong to sequences that are
// no longer legal and are rejected below.
const char trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// What the lead and trailing bytes' marker bits add to an assembled sequence.
const uint32_t offsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
    0x03C82080UL, 0xFA082080UL, 0x82082080UL};

const uint32_t kReplacementChar = 0x0000FFFD;
const uint32_t kMaxBMP = 0x0000FFFF;
const uint32_t kMaxUTF16 = 0x0010FFFF;
const uint32_t kSurrogateHighStart = 0xD800;
const uint32_t kSurrogateLowStart = 0xDC00;
const uint32_t kSurrogateLowEnd = 0xDFFF;

// length is the sequence's byte count (1 to 4); longer sequences are illegal.
bool IsLegalUTF8(const UTF8* source, int length)
{
    // The cases fall through from the last byte back to the lead, so a four-byte sequence passes
    // every check below its own case.
    UTF8 a;
    const UTF8* srcptr = source + length;
    switch (length)
    {
    default:
        return false;
    case 4:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        // Only the upper bound is common to all leads here; the lower bound depends on the lead
        // byte and is checked in the switch below.
        if ((a = (*--srcptr)) > 0xBF)
            return false;
        switch (*source)
        {
        case 0xE0: if (a < 0xA0) return false; break; // overlong three-byte form
        case 0xED: if (a > 0x9F) return false; break; // encoded surrogate
        case 0xF0: if (a < 0x90) return false; break; // overlong four-byte form
        case 0xF4: if (a > 0x8F) return false; break; // beyond U+10FFFF
        default: if (a < 0x80) return false;
        }
        [[fallthrough]];
    case 1:
        // Rejects a continuation byte standing where a lead belongs, and the leads 0xC0 and 0xC1,
        // which could only start overlong two-byte forms.
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    // The length table gives 0xF5 to 0xF7 three trailing bytes, so those leads get this far and
    // must be refused here.
    if (*source > 0xF4)
        return false;
    return true;
}
}

// Both starts are written back on every outcome, so after a stop the source points at the first
// byte of the sequence that was not converted and the target just past the last unit written.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
    UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extraBytesToRead = trailingBytesForUTF8[*source];
        // The sequence needs extraBytesToRead + 1 bytes: with three bytes left and a lead wanting
        // three more, 3 >= 3 stops the loop. This must come before the legality check, which reads
        // all of the sequence's bytes.
        if (extraBytesToRead >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extraBytesToRead + 1))
        {
            result = sourceIllegal;
            break;
        }

        uint32_t ch = 0;
        // Marker bits are summed in along with the payload and removed afterwards in one
        // subtraction. For C3 A9: 0xC3 shifted by 6 is 0x30C0, plus 0xA9 is 0x3169, minus 0x3080
        // leaves 0xE9.
        for (int i = extraBytesToRead; i >= 0; --i)
        {
            ch += *source++;
            if (i > 0)
                ch <<= 6;
        }
        ch -= offsetsFromUTF8[extraBytesToRead];

        // A target sized below one unit per source byte must not be overrun either, so
        // single units are checked for room too.
        if (target >= targetEnd)
        {
            // Steps back over the sequence already consumed, so that a caller can go on from it
            // with a fresh target.
            source -= (extraBytesToRead + 1);
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxBMP || ch > kMaxUTF16)
        {
            const bool surrogate = ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd;
            if (surrogate || ch > kMaxUTF16)
            {
                if (flags == strictConversion)
                {
                    source -= (extraBytesToRead + 1);
                    result = sourceIllegal;
                    break;
                }
                *target++ = (UTF16)kReplacementChar;
            }
            else
                *target++ = (UTF16)ch;
        }
        else
        {
            // A pair is written whole or not at all; half a pair would be ill-formed UTF-16.
            if (targetEnd - target < 2)
            {
                source -= (extraBytesToRead + 1);
                result = targetExhausted;
                break;
            }
            // The remaining 20 bits are split into two halves of ten. U+1F600 becomes 0xF600,
            // giving 0xD83D and 0xDE00.
            ch -= 0x0010000UL;
            *target++ = (UTF16)((ch >> 10) + kSurrogateHighStart);
            *target++ = (UTF16)((ch & 0x3FFUL) + kSurrogateLowStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8toUTF16(const char* source, int sourceLength, UTF16* target, int& targetLength)
{
    targetLength = 0;
    if (sourceLength < 0 || (sourceLength > 0 && (source == nullptr || target == nullptr)))
        return false;

    const UTF8* sourceStart = reinterpret_cast<const UTF8*>(source);
    UTF16* targetStart = target;
    // One unit per source byte is always enough: sequences of one to three bytes give one unit and
    // four bytes give two.
    ConversionResult result = ConvertUTF8toUTF16(&sourceStart, sourceStart + sourceLength,
        &targetStart, target + sourceLength, lenientConversion);
    // Units converted before the bad sequence may already be in target; only targetLength tells
    // the caller to ignore them.
    if (result == sourceIllegal)
        return false;
    targetLength = (int)(targetStart - target);
    return true;
}

bool ConvertUTF8toUTF16(const std::string& source, std::vector<UTF16>& units)
{
    // Sized for the worst case of one unit per byte, then trimmed below to what was written.
    units.resize(source.size());
    const UTF8* sourceStart = reinterpret_cast<const UTF8*>(source.data());
    UTF16* targetStart = units.data();
    ConversionResult result = ConvertUTF8toUTF16(&sourceStart, sourceStart + source.size(),
        &targetStart, units.data() + units.size(), lenientConversion);
    if (result == sourceIllegal)
    {
        units.clear();
        return false;
    }
    units.resize(targetStart - units.data());
    return true;
}
