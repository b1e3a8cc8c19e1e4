/*
 * Checks how a type tree is stored in each format version and both byte orders, and which stored
 * trees the reader refuses. Trees are built from code or by hand, written with WriteTypeTree and
 * read back through the local Read helper, then compared node by node or against the expected
 * bytes. The refusal tests also capture the log, since a bad tree must be reported as well as
 * rejected.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
struct Stored
{
    float m_F = 0;
    std::string m_Name;
    std::vector<std::string> m_List;
    bool m_Flag = false;
    DECLARE_SERIALIZE(Stored)
};
template <class TransferFunction>
void Stored::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    // A meta flag that is not zero, so a form that drops the flags can be told from one that keeps
    // them.
    transfer.Transfer(m_F, "m_F", 0x800);
    TRANSFER(m_Name);
    TRANSFER(m_List);
    TRANSFER(m_Flag);
    transfer.Align();
}

// The stop pointer is set on failure too and shows how far the reader moved.
bool Read(TypeTree& tree, const std::vector<UInt8>& bytes, SInt32 version, bool swap, const UInt8** stop = nullptr)
{
    const UInt8* it = bytes.data();
    bool ok = ReadTypeTree(tree, it, bytes.data() + bytes.size(), version, swap);
    if (stop)
        *stop = it;
    return ok;
}

// Index and meta flags blanked where a format version does not store them.
void ExpectSameAsStored(const TypeTree& read, const TypeTree& original, SInt32 version)
{
    EXPECT_EQ(read.m_Type, original.m_Type);
    EXPECT_EQ(read.m_Name, original.m_Name);
    EXPECT_EQ(read.m_ByteSize, original.m_ByteSize);
    EXPECT_EQ(read.m_IsArray, original.m_IsArray);
    EXPECT_EQ(read.m_Version, original.m_Version);
    // Version 3 stores neither the index nor the meta flags, so the reader leaves -1 and 0 there.
    EXPECT_EQ(read.m_Index, version == 3 ? -1 : original.m_Index);
    EXPECT_EQ(read.m_MetaFlag, version == 3 ? 0 : original.m_MetaFlag);
    ASSERT_EQ(read.m_Children.size(), original.m_Children.size());
    // The child counts were asserted equal above, so this iterator cannot run past its end.
    auto o = original.m_Children.begin();
    for (const TypeTree& c : read.m_Children)
    {
        // The father must be the node in the tree that was read, not a temporary the reader used.
        EXPECT_EQ(c.m_Father, &read);
        ExpectSameAsStored(c, *o++, version);
    }
}

// The parameters are the format version and whether the bytes are swapped: six versions in two
// orders, 12 runs.
class StoredTypeTreeForms : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};
}

TEST_P(StoredTypeTreeForms, ReadsWhatWasWritten)
{
    const SInt32 version = std::get<0>(GetParam());
    const bool swap = std::get<1>(GetParam());
    Stored value;
    TypeTree original = BuildTree(value);
    std::vector<UInt8> bytes;
    WriteTypeTree(original, bytes, version, swap);
    bytes.push_back(0xAB);  // whatever follows the tree is left for the caller

    TypeTree read;
    const UInt8* stop = nullptr;
    ASSERT_TRUE(Read(read, bytes, version, swap, &stop));
    EXPECT_EQ(stop, bytes.data() + bytes.size() - 1);
    ExpectSameAsStored(read, original, version);

    // Every truncation is refused without reading past the buffer.
    LogCapture log;
    // The extra byte is not part of the tree. With a tree of 100 bytes the buffer has 101, and the
    // lengths tried are 0 to 99; 100 would be the complete tree.
    for (size_t length = 0; length + 1 < bytes.size(); ++length)
    {
        std::vector<UInt8> cut(bytes.begin(), bytes.begin() + length);
        TypeTree partial;
        EXPECT_FALSE(Read(partial, cut, version, swap)) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(VersionsAndByteOrders, StoredTypeTreeForms,
    ::testing::Combine(::testing::Values(0, 2, 3, 4, 5, 6), ::testing::Bool()));

TEST(StoredTypeTree, NodeLayoutOfEachVersion)
{
    TypeTree node;
    node.m_Type = "int";
    node.m_Name = "x";
    node.m_ByteSize = 4;
    node.m_Index = 7;
    node.m_Version = 2;
    node.m_MetaFlag = 0x4000;
    std::vector<UInt8> v2, v3, v4, v4BigEndian;
    WriteTypeTree(node, v2, 2, false);
    WriteTypeTree(node, v3, 3, false);
    WriteTypeTree(node, v4, 4, false);
    WriteTypeTree(node, v4BigEndian, 4, true);
    std::vector<UInt8> names = Bytes({'i', 'n', 't', 0, 'x', 0});
    std::vector<UInt8> expect4 = names;
    // In order: byte size, index, array flag, version, meta flags and child count.
    for (SInt32 v : {4, 7, 0, 2, 0x4000, 0})
        AppendInt(expect4, v);
    std::vector<UInt8> expect2 = names;
    // Version 2 has one more word, zero here, between the byte size and the index.
    for (SInt32 v : {4, 0, 7, 0, 2, 0x4000, 0})
        AppendInt(expect2, v);
    std::vector<UInt8> expect3 = names;
    // Version 3 leaves out the index and the meta flags, so four words remain.
    for (SInt32 v : {4, 0, 2, 0})
        AppendInt(expect3, v);
    EXPECT_EQ(HexDump(v4), HexDump(expect4));
    EXPECT_EQ(HexDump(v2), HexDump(expect2));
    EXPECT_EQ(HexDump(v3), HexDump(expect3));
    // "int" and "x" with their zeros take 6 bytes, so bytes 6 to 9 are the byte size 4, most
    // significant byte first.
    EXPECT_EQ(HexDump(std::vector<UInt8>(v4BigEndian.begin() + 6, v4BigEndian.begin() + 10)), "00 00 00 04 ");
}

TEST(StoredTypeTree, VersionThreeTreeWithAlignmentIsIncompatibleWithCode)
{
    Stored value;
    TypeTree code = BuildTree(value);
    std::vector<UInt8> bytes;
    WriteTypeTree(code, bytes, 3, false);
    TypeTree read;
    ASSERT_TRUE(Read(read, bytes, 3, false));
    // The alignment is carried by the meta flags, which version 3 loses; the same tree stored as
    // version 4 keeps them and matches.
    EXPECT_FALSE(IsStreamedBinaryCompatbile(read, code));
    std::vector<UInt8> v4;
    WriteTypeTree(code, v4, 4, false);
    TypeTree read4;
    ASSERT_TRUE(Read(read4, v4, 4, false));
    EXPECT_TRUE(IsStreamedBinaryCompatbile(read4, code));
}

namespace
{
// The depth counts the root: Chain(1) is the root alone, and Chain(50) has 49 nodes below it.
TypeTree Chain(int depth)
{
    TypeTree root;
    TypeTree* node = &root;
    for (int i = 1; i < depth; ++i)
        node = &node->AddChild();
    return root;
}

struct LimitCase
{
    const char* what;
    int depth;
    int children;
    bool accepted;
};

// Found by googletest through the argument's type; failures then show the case's text instead of
// its raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.what;
}

class StoredTypeTreeLimits : public ::testing::TestWithParam<LimitCase>
{
};
}

TEST_P(StoredTypeTreeLimits, DepthAndChildCount)
{
    const LimitCase& c = GetParam();
    TypeTree tree = Chain(c.depth);
    for (int i = 0; i < c.children; ++i)
        tree.AddChild();
    std::vector<UInt8> bytes;
    WriteTypeTree(tree, bytes, 5, false);
    LogCapture log;
    TypeTree read;
    EXPECT_EQ(Read(read, bytes, 5, false), c.accepted) << c.what;
    EXPECT_EQ(log.Contains("Fatal error while reading file. Header is invalid!"), !c.accepted);
    // A refused tree is reported once, not again at each level on the way out.
    EXPECT_EQ(log.Count(), c.accepted ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Limits, StoredTypeTreeLimits,
    ::testing::Values(LimitCase{"50 levels", 50, 0, true}, LimitCase{"51 levels", 51, 0, false},
        LimitCase{"5000 children", 1, 5000, true}, LimitCase{"5001 children", 1, 5001, false}));

TEST(StoredTypeTree, NegativeChildCountIsRefused)
{
    TypeTree node;
    std::vector<UInt8> bytes;
    WriteTypeTree(node, bytes, 6, true);
    // The node has no children, so its last four bytes are a zero child count in big-endian order.
    // Setting the first and last of them gives 0xFF0000FF, which is negative as a signed number.
    bytes[bytes.size() - 1] = 0xFF;
    bytes[bytes.size() - 4] = 0xFF;
    LogCapture log;
    TypeTree read;
    EXPECT_FALSE(Read(read, bytes, 6, true));
    EXPECT_TRUE(log.Contains("Header is invalid!"));
}

TEST(StoredTypeTree, UnterminatedNameIsRefused)
{
    // No zero ends the type name, so the reader meets the end of the buffer while still inside the
    // string.
    std::vector<UInt8> bytes = Bytes({'f', 'l', 'o', 'a', 't'});
    LogCapture log;
    TypeTree read;
    EXPECT_FALSE(Read(read, bytes, 6, false));
    EXPECT_EQ(log.Count(), 1u);
}
