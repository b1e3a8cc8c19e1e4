/*
 * Helps serialization tests build, convert and inspect raw streams. SwapStreamByTree walks a type
 * tree alongside the bytes and reverses each multi-byte value in place, moving one shared position
 * forward; the other functions make byte vectors, print them and compare a tree's direct children
 * with an expected list.
 */
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace SerializeTest
{
namespace
{
// Returns false when the tree and the bytes do not fit together; values before that point stay
// swapped.
bool SwapNode(const TypeTree& node, std::vector<UInt8>& bytes, size_t& pos)
{
    // A four-byte colour keeps its bytes in memory order in either byte order.
    const bool rawColor = node.m_Type == "ColorRGBA" && node.m_Version == 2;
    if (node.m_Children.empty() && !node.m_IsArray)
    {
        size_t width = (size_t)std::max(node.m_ByteSize, 0);
        if (pos + width > bytes.size())
            return false;
        // Single bytes and odd widths are stepped over unchanged.
        if (width == 2 || width == 4 || width == 8)
            std::reverse(bytes.begin() + pos, bytes.begin() + pos + width);
        pos += width;
    }
    else if (node.m_IsArray)
    {
        if (pos + 4 > bytes.size() || node.m_Children.empty())
            return false;
        SInt32 count;
        // The count is read before its bytes are reversed, so the input must be in this machine's
        // order. A stream that is already swapped would give a wrong count.
        std::memcpy(&count, &bytes[pos], 4);
        std::reverse(bytes.begin() + pos, bytes.begin() + pos + 4);
        pos += 4;
        for (SInt32 i = 0; i < count; ++i)
        {
            // The last child describes the element and is walked once for each one.
            if (!SwapNode(node.m_Children.back(), bytes, pos))
                return false;
        }
    }
    else if (rawColor)
        pos += 4;
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            if (!SwapNode(child, bytes, pos))
                return false;
        }
    }
    // Rounds up from the start of the vector, not of the object: 5 becomes 8, while 8 stays.
    if (node.m_MetaFlag & kAlignBytesFlag)
        pos = (pos + 3) & ~(size_t)3;
    return true;
}
}

bool SwapStreamByTree(const TypeTree& tree, std::vector<UInt8>& bytes, int start)
{
    size_t pos = (size_t)start;
    return SwapNode(tree, bytes, pos);
}

std::vector<UInt8> Bytes(std::initializer_list<int> values)
{
    std::vector<UInt8> out;
    // Keeps the low eight bits, so -1 becomes 255.
    for (int v : values)
        out.push_back((UInt8)v);
    return out;
}

void AppendInt(std::vector<UInt8>& out, SInt32 value)
{
    UInt8 b[4];
    std::memcpy(b, &value, 4);
    out.insert(out.end(), b, b + 4);
}

std::string HexDump(const std::vector<UInt8>& bytes)
{
    std::string out;
    // Two digits, a space and the terminator.
    char buf[4];
    for (UInt8 b : bytes)
    {
        std::snprintf(buf, sizeof buf, "%02x ", b);
        out += buf;
    }
    return out;
}

void ExpectStoredFields(const TypeTree& tree, const std::vector<StoredField>& fields)
{
    // A wrong count ends this function, which keeps the loop from indexing past the expected
    // fields; the calling test carries on.
    ASSERT_EQ(tree.m_Children.size(), fields.size()) << tree.m_Type;
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, fields[i].name);
        EXPECT_EQ(child.m_Type, fields[i].type) << child.m_Name;
        // A negative value means the flags are not checked.
        if (fields[i].metaFlags >= 0)
        {
            EXPECT_EQ(child.m_MetaFlag & ~kAnyChildUsesAlignBytesFlag, fields[i].metaFlags) << child.m_Name;
        }
        ++i;
    }
}
}
