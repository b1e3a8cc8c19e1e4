/*
 * Turns a map of typed player preferences into one checksummed block of bytes and back. Encoding
 * appends header, entries and checksum to a single string. Decoding tests size, magic and checksum
 * before it parses anything, then walks the entries with a Reader that refuses to pass the end.
 * Each failure leaves through Fail, so a caller gets either the full map or an empty one. Both
 * functions spell out the byte layout, so a change to one has to be matched in the other and in
 * the format version.
 */
#include "Runtime/Misc/PreferencesFile.h"

#include "Runtime/Utilities/Word.h"

#include <charconv>
#include <cstring>

namespace
{
const char kMagic[8] = {'H', 'a', 'l', 'v', 'o', 'P', 'r', 'f'};
// Type, key length and the smallest value.
const size_t kSmallestEntrySize = 1 + 4 + 4;

uint32_t Checksum(const char* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
    {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change the sum between platforms. The multiplication wraps modulo 2^32 by design
        // of the hash.
        hash ^= uint8_t(data[i]);
        hash *= 16777619u;
    }
    return hash;
}

void AppendUInt32(std::string& out, uint32_t value)
{
    // Shifting writes the low byte first whatever the host's byte order: 300 (0x12C) becomes 2C 01
    // 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

void AppendBytes(std::string& out, const std::string& bytes)
{
    // The length goes in front instead of a terminator behind, so keys and texts may contain zero
    // bytes.
    AppendUInt32(out, uint32_t(bytes.size()));
    out.append(bytes);
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    // Copying the bits avoids a pointer cast, which the aliasing rules forbid, and keeps NaN
    // payloads and the sign of zero.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsToFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads the body with every length checked against what is left.
class Reader
{
public:
    Reader(const char* data, size_t size) : m_Data(data), m_Size(size), m_Position(0) {}

    // Cannot wrap below zero: each read checks this value before it moves m_Position, so the
    // position stays at or below m_Size.
    size_t Remaining() const { return m_Size - m_Position; }

    bool ReadUInt32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(uint8_t(m_Data[m_Position + i])) << (8 * i);
        m_Position += 4;
        return true;
    }

    bool ReadUInt8(uint8_t& value)
    {
        if (Remaining() < 1)
            return false;
        value = uint8_t(m_Data[m_Position++]);
        return true;
    }

    bool ReadBytes(std::string& out)
    {
        uint32_t length;
        // The length is compared with what is left after its own four bytes. Adding it to the
        // position instead could overflow where size_t has 32 bits.
        if (!ReadUInt32(length) || length > Remaining())
            return false;
        out.assign(m_Data + m_Position, length);
        m_Position += length;
        return true;
    }

private:
    const char* m_Data;
    size_t m_Size;
    size_t m_Position;
};

// Clears the entries decoded so far, so that no caller sees half a file. The error pointer may be
// null, and the constant false lets callers return the call directly.
bool Fail(std::string* error, const std::string& reason, PreferenceMap& values)
{
    values.clear();
    if (error != nullptr)
        *error = reason;
    return false;
}
}

PreferenceValue PreferenceValue::Int(int32_t value)
{
    PreferenceValue result;
    result.type = kInt;
    result.intValue = value;
    return result;
}

PreferenceValue PreferenceValue::Float(float value)
{
    PreferenceValue result;
    result.type = kFloat;
    result.floatValue = value;
    return result;
}

PreferenceValue PreferenceValue::String(const std::string& value)
{
    PreferenceValue result;
    result.type = kString;
    result.stringValue = value;
    return result;
}

std::string PreferenceValue::ToText() const
{
    switch (type)
    {
    case kInt:
        return IntToString(intValue);
    case kFloat:
    {
        // The shortest form that reads back to the same float, and no locale's decimal comma.
        char buffer[64];
        std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, floatValue);
        // to_chars writes no terminator, so the end of the text has to come from result.ptr.
        return std::string(buffer, result.ptr);
    }
    case kString:
        return stringValue;
    }
    return std::string();
}

// Compares only the member that the type selects; leftovers in the others do not matter. Comparing
// floats by bits also makes 0.0 and -0.0 different.
bool PreferenceValue::operator==(const PreferenceValue& other) const
{
    if (type != other.type)
        return false;
    switch (type)
    {
    case kInt: return intValue == other.intValue;
    // Bitwise, so that a stored NaN equals itself.
    case kFloat: return FloatBits(floatValue) == FloatBits(other.floatValue);
    case kString: return stringValue == other.stringValue;
    }
    return false;
}

// The map iterates in key order, so equal maps give identical bytes however they were filled.
std::string EncodePreferences(const PreferenceMap& values)
{
    std::string out(kMagic, sizeof kMagic);
    AppendUInt32(out, kPreferencesFormatVersion);
    AppendUInt32(out, uint32_t(values.size()));
    for (const auto& entry : values)
    {
        const PreferenceValue& value = entry.second;
        out.push_back(char(value.type));
        AppendBytes(out, entry.first);
        switch (value.type)
        {
        case PreferenceValue::kInt: AppendUInt32(out, uint32_t(value.intValue)); break;
        case PreferenceValue::kFloat: AppendUInt32(out, FloatBits(value.floatValue)); break;
        case PreferenceValue::kString: AppendBytes(out, value.stringValue); break;
        }
    }
    // The sum is computed before AppendUInt32 runs, so it covers everything but itself.
    AppendUInt32(out, Checksum(out.data(), out.size()));
    return out;
}

bool DecodePreferences(const std::string& bytes, PreferenceMap& values, std::string* error)
{
    values.clear();
    if (bytes.size() > size_t(kMaxPreferencesFileSize))
        return Fail(error, Format("larger than %d bytes", int(kMaxPreferencesFileSize)), values);
    const size_t headerSize = sizeof kMagic + 4 + 4;
    // The header takes 8 + 4 + 4 = 16 bytes and the checksum 4, so an empty map makes the smallest
    // valid file, 20 bytes. This check also makes the fixed reads below certain to succeed, which
    // is why their results are ignored.
    if (bytes.size() < headerSize + 4)
        return Fail(error, Format("too short (%d bytes)", int(bytes.size())), values);
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return Fail(error, "not a preferences file", values);

    // Check the sum first: a damaged file is refused whole instead of being read halfway.
    const size_t bodyEnd = bytes.size() - 4;
    Reader sum(bytes.data() + bodyEnd, 4);
    uint32_t storedSum = 0;
    sum.ReadUInt32(storedSum);
    if (storedSum != Checksum(bytes.data(), bodyEnd))
        return Fail(error, "checksum mismatch: cut short or altered", values);

    // This reader stops where the checksum begins, so no entry can take the checksum's bytes for
    // its own.
    Reader reader(bytes.data() + sizeof kMagic, bodyEnd - sizeof kMagic);
    uint32_t version = 0;
    uint32_t count = 0;
    reader.ReadUInt32(version);
    reader.ReadUInt32(count);
    if (version != kPreferencesFormatVersion)
        return Fail(error, Format("unknown format version %u", version), values);
    // Refuses an absurd count before the loop starts. With 90 bytes left, at most 90 / 9 = 10
    // entries can fit; dividing avoids the overflow that multiplying the count could cause.
    if (count > reader.Remaining() / kSmallestEntrySize)
        return Fail(error, Format("entry count %u does not fit the file", count), values);

    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t type = 0;
        std::string key;
        if (!reader.ReadUInt8(type) || !reader.ReadBytes(key))
            return Fail(error, Format("entry %u is cut short", i), values);
        PreferenceValue value;
        uint32_t bits = 0;
        switch (type)
        {
        case PreferenceValue::kInt:
            if (!reader.ReadUInt32(bits))
                return Fail(error, Format("entry %u is cut short", i), values);
            value = PreferenceValue::Int(int32_t(bits));
            break;
        case PreferenceValue::kFloat:
            if (!reader.ReadUInt32(bits))
                return Fail(error, Format("entry %u is cut short", i), values);
            value = PreferenceValue::Float(BitsToFloat(bits));
            break;
        case PreferenceValue::kString:
            value.type = PreferenceValue::kString;
            if (!reader.ReadBytes(value.stringValue))
                return Fail(error, Format("entry %u is cut short", i), values);
            break;
        default:
            return Fail(error, Format("entry %u has unknown type %d", i, int(type)), values);
        }
        // emplace leaves an existing key alone and reports it in second. The encoder cannot
        // produce a repeated key, so one means the file is not its work.
        if (!values.emplace(std::move(key), std::move(value)).second)
            return Fail(error, Format("entry %u repeats a key", i), values);
    }
    if (reader.Remaining() != 0)
        return Fail(error, Format("%d unexpected bytes after the entries", int(reader.Remaining())), values);
    return true;
}
