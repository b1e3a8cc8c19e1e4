/*
 * Loads a built assembly into memory and spoils a few bytes at a place found by walking its
 * metadata. FindLayout goes from the metadata signature through the stream headers to the table
 * stream and the module's row, and the switch then writes relative to those places. The layout is
 * looked up before the kind of damage is considered, so an image without readable metadata fails
 * the test for every kind. The file on disk is only read; the damage exists in the returned bytes.
 */
#include "Tests/Mono/Support/DamagedAssemblies.h"

#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

void Write(std::vector<uint8_t>& bytes, size_t at, uint32_t value, size_t size)
{
    // Lowest byte first, as the image stores numbers: 0x7FFF with size 2 becomes FF 7F.
    for (size_t i = 0; i < size; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

size_t Find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern, size_t from = 0)
{
    const auto found = std::search(bytes.begin() + long(from), bytes.end(), pattern.begin(), pattern.end());
    return found == bytes.end() ? std::string::npos : size_t(found - bytes.begin());
}

// The places the damage goes to: the metadata root, its table stream and the module's row,
// the table stream's first.
struct Layout
{
    size_t metadata = 0;
    // Zero stands for a stream that was not found, since no stream can start at the beginning of
    // the image.
    size_t tables = 0;
    size_t moduleRow = 0;
    // String heap indexes take 4 bytes instead of 2, which moves the columns after them.
    bool wideStrings = false;
};

bool FindLayout(const std::vector<uint8_t>& bytes, Layout& layout)
{
    layout.metadata = Find(bytes, {'B', 'S', 'J', 'B'});
    if (layout.metadata == std::string::npos || layout.metadata + 20 > bytes.size())
        return false;
    // The version text starts at 16 and its padded length stands at 12; two flag bytes follow it.
    // With a length of 12 the stream count is at 30 and the first stream header at 32.
    size_t at = layout.metadata + 16 + Read32(bytes, layout.metadata + 12) + 2;
    const uint32_t streams = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
    at += 2;
    for (uint32_t i = 0; i < streams && at + 12 <= bytes.size(); ++i)
    {
        const uint32_t offset = Read32(bytes, at);
        const char* name = reinterpret_cast<const char*>(&bytes[at + 8]);
        if (std::strcmp(name, "#~") == 0)
            layout.tables = layout.metadata + offset;
        // A header is two 4-byte numbers and a zero-terminated name padded to 4 bytes: "#~" takes
        // 4 bytes, "#Strings" takes 12.
        at += 8 + ((std::strlen(name) + 4) & ~size_t(3));
    }
    if (layout.tables == 0 || layout.tables + 24 > bytes.size())
        return false;
    const uint32_t heapSizes = bytes[layout.tables + 6];
    uint64_t valid = uint64_t(Read32(bytes, layout.tables + 8)) | uint64_t(Read32(bytes, layout.tables + 12)) << 32;
    size_t counts = 0;
    // Each pass clears the lowest set bit, so this counts the tables present; each of them has a
    // 4-byte row count after the header.
    for (; valid != 0; valid &= valid - 1)
        ++counts;
    // Module is table 0, so its row comes first after the counts. With 10 tables and no extra
    // field it lies 24 + 40 = 64 bytes into the stream.
    layout.moduleRow = layout.tables + 24 + 4 * counts + ((heapSizes & 0x40) ? 4 : 0);
    layout.wideStrings = (heapSizes & 1) != 0;
    return layout.moduleRow + 12 <= bytes.size();
}
}

std::vector<uint8_t> DamagedBuiltAssembly(const std::string& fileName, AssemblyDamage damage)
{
    std::ifstream file(GetBuiltAssemblyPath(fileName), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Layout layout;
    if (bytes.empty() || !FindLayout(bytes, layout))
    {
        ADD_FAILURE() << "no metadata found in the built " << fileName;
        return {};
    }
    const size_t stringSize = layout.wideStrings ? 4 : 2;
    switch (damage)
    {
    case kNoDamage: break;
    case kZeroedStart: std::fill(bytes.begin(), bytes.begin() + 64, 0); break;
    case kTruncated: bytes.resize(bytes.size() * 3 / 5); break;
    case kMetadataSignature: bytes[layout.metadata + 3] = 'X'; break;
    case kStringStreamName:
    {
        // The closing zero makes the whole name match, and the new name keeps its length, so the
        // headers after it stay readable.
        const size_t name = Find(bytes, {'#', 'S', 't', 'r', 'i', 'n', 'g', 's', 0}, layout.metadata);
        if (name == std::string::npos)
        {
            ADD_FAILURE() << "no string stream in " << fileName;
            return {};
        }
        bytes[name + 4] = 'o';
        break;
    }
    case kModuleRowCount: Write(bytes, layout.tables + 24, 0xFFFFFF, 4); break;
    case kModuleName: Write(bytes, layout.moduleRow + 2, 0xFFFFFFFFu, stringSize); break;
    // The row holds a 2-byte generation, the name's index and then this index, hence the step over
    // stringSize.
    case kModuleGuid: Write(bytes, layout.moduleRow + 2 + stringSize, 0x7FFF, 2); break;
    case kMarkerInstruction:
    {
        // ldc.i4 0x5EED1234
        const size_t marker = Find(bytes, {0x20, 0x34, 0x12, 0xED, 0x5E});
        if (marker == std::string::npos)
        {
            ADD_FAILURE() << "no marker in " << fileName;
            return {};
        }
        bytes[marker] = 0xA6;
        break;
    }
    case kTypeReferenceName:
    case kCorlibTypeReferenceName:
    case kMemberReferenceName:
    {
        // The names are whole strings of the string heap, each after the one before it.
        const std::string name = damage == kTypeReferenceName ? "GUI" : damage == kCorlibTypeReferenceName ? "Math" : "Button";
        std::vector<uint8_t> pattern(name.begin(), name.end());
        // Zeros on both sides keep "GUI" from matching inside a longer name.
        pattern.insert(pattern.begin(), 0);
        pattern.push_back(0);
        const size_t found = Find(bytes, pattern, layout.metadata);
        if (found == std::string::npos)
        {
            ADD_FAILURE() << "no name " << name << " in " << fileName;
            return {};
        }
        // The match starts at the zero before the name, so 1 is the first letter (GUI to CUI) and
        // 2 the second (Math to Mxth, Button to Bxtton).
        bytes[found + (damage == kTypeReferenceName ? 1 : 2)] = damage == kTypeReferenceName ? 'C' : 'x';
        break;
    }
    }
    return bytes;
}

const char* DamagePhrase(AssemblyDamage damage)
{
    // Some phrases repeat values written above, such as 32767 for 0x7FFF, so both must change
    // together.
    switch (damage)
    {
    case kZeroedStart: return "it does not begin as an executable image";
    case kTruncated: return "lies outside the file";
    case kMetadataSignature: return "its metadata has no signature";
    case kStringStreamName: return "beyond its string heap of 0 bytes";
    case kModuleRowCount: return "its metadata table Module runs past its table stream";
    case kModuleName: return "its metadata table Module row 1 names string";
    case kModuleGuid: return "its metadata table Module row 1 names GUID 32767 beyond its GUID heap";
    case kMarkerInstruction: return "its method DamageProbe.Marker cannot be run as written";
    case kTypeReferenceName: return "its type reference 'HalvoEngine.CUI' names no type of the assembly 'HalvoEngine'";
    case kCorlibTypeReferenceName: return "its type reference 'System.Mxth' names no type of the assembly 'mscorlib'";
    case kMemberReferenceName: return "MissingMethodException: Method not found: bool HalvoEngine.GUI.Bxtton(";
    default: return "";
    }
}
