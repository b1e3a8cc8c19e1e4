/*
 * Pins down how the math types are described in type trees and laid out in streams. The tree tests
 * flatten a built tree into one line of text, or look at its versions and flags directly. The
 * transfer tests write a value or lay out its bytes by hand, then read them through the streamed
 * reader, the safe reader or both, in native or swapped order. The safe reader also takes the
 * stored tree, so some tests edit that tree or build it from another type to stand for older or
 * different data.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Runtime/Serialize/SerializeConversion.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
// Lists direct children only, so an AABB shows m_Center(Vector3f) without the floats inside it.
std::string Shape(const TypeTree& t)
{
    std::string out = t.m_Type + " v" + std::to_string(t.m_Version) + " " + std::to_string(t.m_ByteSize) + ":";
    for (const TypeTree& c : t.m_Children)
        out += " " + c.m_Name + "(" + c.m_Type + ")";
    return out;
}

template <class T>
std::string ShapeOf()
{
    T value{};
    return Shape(BuildTree(value));
}

// Returns a reference into the tree, so a temporary tree passed here must be used within the same
// expression.
const TypeTree& First(const TypeTree& t) { return t.m_Children.front(); }

// m_After follows the value in the stream, so it reads correctly only if the reader consumed
// exactly the stored size of m_Value.
template <class T>
struct Field
{
    T m_Value{};
    int m_After = 0;
    DECLARE_SERIALIZE(Field)
};
template <class T>
template <class TransferFunction>
void Field<T>::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Value);
    TRANSFER(m_After);
}

// Reads `stored` into `code` by each reader: native, swapped and safe in both byte orders.
template <class Stored, class Code, class Check>
void ReadByEveryReader(Stored& stored, Check check)
{
    InitializeStdConverters();
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> little = WriteToBytes(stored);
    std::vector<UInt8> big = little;
    // A failed assertion returns from this helper alone, before any reader has run; the calling
    // test carries on.
    ASSERT_TRUE(SwapStreamByTree(tree, big));
    {
        Code code;
        ReadFromBytes<false>(code, little);
        check(code, "native");
    }
    {
        Code code;
        ReadFromBytes<true>(code, big, kSwapEndianess);
        check(code, "swapped");
    }
    {
        Code code;
        SafeReadFromBytes(code, tree, little);
        check(code, "safe");
    }
    {
        Code code;
        SafeReadFromBytes(code, tree, big, kSwapEndianess);
        check(code, "safe swapped");
    }
}
}

TEST(MathTypeTrees, NamesVersionsChildrenAndSizes)
{
    EXPECT_EQ(ShapeOf<Vector2f>(), "Vector2f v1 8: x(float) y(float)");
    EXPECT_EQ(ShapeOf<Vector3f>(), "Vector3f v1 12: x(float) y(float) z(float)");
    // Vector4f goes by the type name "Vector3f", so only the size of 16 and the extra w child tell
    // the two apart.
    EXPECT_EQ(ShapeOf<Vector4f>(), "Vector3f v1 16: x(float) y(float) z(float) w(float)");
    EXPECT_EQ(ShapeOf<Quaternionf>(), "Quaternionf v1 16: x(float) y(float) z(float) w(float)");
    EXPECT_EQ(ShapeOf<Rectf>(), "Rectf v2 16: x(float) y(float) width(float) height(float)");
    EXPECT_EQ(ShapeOf<ColorRGBAf>(), "ColorRGBA v1 16: r(float) g(float) b(float) a(float)");
    EXPECT_EQ(ShapeOf<ColorRGBA32>(), "ColorRGBA v2 4: rgba(UInt32)");
    EXPECT_EQ(ShapeOf<BitField>(), "BitField v2 4: m_Bits(UInt32)");
    EXPECT_EQ(ShapeOf<AABB>(), "AABB v1 24: m_Center(Vector3f) m_Extent(Vector3f)");
    std::string matrix = ShapeOf<Matrix4x4f>();
    // The first 46 characters end inside "e02(float)", enough to cover the header and the start of
    // the first row.
    EXPECT_EQ(matrix.substr(0, 46), "Matrix4x4f v1 64: e00(float) e01(float) e02(fl");
    // e10 comes straight after e03, so the second index runs fastest and the children go row by
    // row.
    EXPECT_NE(matrix.find("e03(float) e10(float)"), std::string::npos);
    EXPECT_NE(matrix.find("e33(float)"), std::string::npos);
}

TEST(MathTypeTrees, MetaFlags)
{
    ColorRGBAf color;
    TypeTree colorTree = BuildTree(color);
    EXPECT_EQ(colorTree.m_MetaFlag, 0);
    for (const TypeTree& c : colorTree.m_Children)
        EXPECT_EQ(c.m_MetaFlag, kHideInEditorMask);
    ColorRGBA32 packed;
    TypeTree packedTree = BuildTree(packed);
    // The 0x2000 bit appears on the node and again on its child, where kHideInEditorMask joins it.
    EXPECT_EQ(packedTree.m_MetaFlag, 0x2000);
    EXPECT_EQ(First(packedTree).m_MetaFlag, 0x2000 | kHideInEditorMask);
    BitField mask;
    EXPECT_EQ(First(BuildTree(mask)).m_MetaFlag, kHideInEditorMask);
    std::vector<Vector4f> vectors;
    TypeTree vectorTree = BuildTree(vectors);
    // The vector's first child is the array node, whose children are the size and then the
    // element; std::next steps over the size.
    EXPECT_EQ(Shape(*std::next(First(vectorTree).m_Children.begin())), "Vector3f v1 16: x(float) y(float) z(float) w(float)");
}

TEST(MathTypeTrees, VersionTwoTypesMakeVersionOneDataIncompatible)
{
    Field<Rectf> rect;
    TypeTree tree = BuildTree(rect);
    TypeTree stored = tree;
    // Only the version differs between the two trees, so the refusal can come from nothing else.
    FindAttributeInTypeTree(stored, "m_Value")->m_Version = 1;
    EXPECT_FALSE(IsStreamedBinaryCompatbile(stored, tree));
    EXPECT_TRUE(IsStreamedBinaryCompatbile(tree, BuildTree(rect)));
}

// The stream runs by rows but memory runs by columns. The second float streamed, 2, belongs to row
// 0, column 1 and lands at index 4; the fifth, 5, starts row 1 and lands at index 1.
TEST(MathTypeTransfer, MatrixStreamsByRows)
{
    std::vector<UInt8> bytes;
    for (int i = 1; i <= 16; ++i)
    {
        float f = (float)i;
        UInt8 b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    Matrix4x4f m;
    ReadFromBytes<false>(m, bytes);
    EXPECT_EQ(m.GetPtr()[0], 1);
    EXPECT_EQ(m.GetPtr()[4], 2);
    EXPECT_EQ(m.GetPtr()[8], 3);
    EXPECT_EQ(m.GetPtr()[12], 4);
    EXPECT_EQ(m.GetPtr()[1], 5);
    // Writing has to undo the same reordering, or the bytes would come back transposed.
    EXPECT_EQ(WriteToBytes(m), bytes);
    Matrix4x4f safe;
    TypeTree tree = BuildTree(m);
    SafeReadFromBytes(safe, tree, bytes);
    EXPECT_EQ(safe.GetPtr()[4], 2);
}

namespace
{
// The initializers are the values that get written. The order of the calls in Transfer fixes the
// order of both the tree's children and the bytes.
struct All
{
    Vector2f v2{1, 2};
    Vector3f v3{3, 4, 5};
    Vector4f v4{6, 7, 8, 9};
    Quaternionf q{0.5f, 0.25f, 0.125f, 1};
    Rectf rect{1, 2, 3, 4};
    ColorRGBAf color{0.1f, 0.2f, 0.3f, 0.4f};
    ColorRGBA32 packed{10, 20, 30, 40};
    BitField mask{0x30};
    AABB box{Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    std::vector<Vector3f> points{{1, 1, 1}, {2, 2, 2}};
    std::vector<ColorRGBA32> colors{{1, 2, 3, 4}, {5, 6, 7, 8}};
    static const char* GetTypeString() { return "All"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(v2);
        TRANSFER(v3);
        TRANSFER(v4);
        TRANSFER(q);
        TRANSFER(rect);
        TRANSFER(color);
        TRANSFER(packed);
        TRANSFER(mask);
        TRANSFER(box);
        TRANSFER(points);
        TRANSFER(colors);
    }
};
}

TEST(MathTypeTransfer, EveryReaderReadsEveryType)
{
    All stored;
    // The code type appears only inside the helper's body and can't be deduced, so the template
    // arguments are spelled out.
    ReadByEveryReader<All, All>(stored, [&](All& read, const char* reader) {
        All zero;
        EXPECT_EQ(read.v4.w, 9) << reader;
        EXPECT_EQ(read.q.y, 0.25f) << reader;
        EXPECT_EQ(read.rect.height, 4) << reader;
        EXPECT_EQ(read.color.b, 0.3f) << reader;
        EXPECT_EQ(read.packed.r, 10) << reader;
        EXPECT_EQ(read.packed.g, 20) << reader;
        EXPECT_EQ(read.packed.b, 30) << reader;
        EXPECT_EQ(read.packed.a, 40) << reader;
        EXPECT_EQ(read.mask.m_Bits, 0x30u) << reader;
        EXPECT_EQ(read.box.m_Extent.z, 6) << reader;
        EXPECT_EQ(read.points.size(), 2u) << reader;
        EXPECT_EQ(read.colors.size(), 2u) << reader;
        EXPECT_EQ(read.colors[1].a, 8) << reader;
        (void)zero;
    });
}

// The tree describes the colour as a single UInt32, yet a swapped read must not reverse it. The
// bytes 10, 20, 30, 40 give r = 10 and a = 40 either way, where a four-byte swap would give r =
// 40.
TEST(MathTypeTransfer, PackedColourKeepsItsStoredByteOrder)
{
    std::vector<UInt8> bytes = Bytes({10, 20, 30, 40});
    for (bool swap : {false, true})
    {
        ColorRGBA32 c;
        if (swap)
            ReadFromBytes<true>(c, bytes);
        else
            ReadFromBytes<false>(c, bytes);
        EXPECT_EQ(c.r, 10);
        EXPECT_EQ(c.a, 40);
        ColorRGBA32 safe;
        TypeTree tree = BuildTree(safe);
        SafeReadFromBytes(safe, tree, bytes, swap ? kSwapEndianess : 0);
        EXPECT_EQ(safe.r, 10);
        EXPECT_EQ(safe.a, 40);
    }
}

namespace
{
struct MaskCase
{
    int storedVersion;
    UInt32 stored;
    UInt32 read;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// MaskCase; otherwise a failing case would print as raw bytes.
void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << "v" << c.storedVersion << " 0x" << std::hex << c.stored;
}
class BitFieldUpgrade : public ::testing::TestWithParam<MaskCase>
{
};
}

TEST_P(BitFieldUpgrade, VersionOneGainsHighLayersWithLayerFive)
{
    BitField mask(GetParam().stored);
    TypeTree tree = BuildTree(mask);
    // Only the version in the tree changes; the mask's bytes are the same for both versions.
    tree.m_Version = GetParam().storedVersion;
    std::vector<UInt8> bytes = WriteToBytes(mask);
    BitField read;
    SafeReadFromBytes(read, tree, bytes);
    EXPECT_EQ(read.m_Bits, GetParam().read);
}

// 0x20 is bit 5, so version 1 data gains bits 16 to 31 and reads as 0xFFFF0020. 0x10 is bit 4 and
// adds nothing, and version 2 data is read as stored.
INSTANTIATE_TEST_SUITE_P(Masks, BitFieldUpgrade,
    ::testing::Values(MaskCase{1, 0x20, 0xFFFF0020}, MaskCase{1, 0x10, 0x10}, MaskCase{2, 0x20, 0x20}));

// Both types share a type name, and the stored tree has no w, so the 9 set beforehand survives.
// m_After arrives as 5 only if the reader moves on by the 12 stored bytes and not the 16 of a
// Vector4f.
TEST(MathTypeTransfer, StoredVector3IntoVector4KeepsW)
{
    Field<Vector3f> stored;
    stored.m_Value = Vector3f(1, 2, 3);
    stored.m_After = 5;
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    Field<Vector4f> code;
    code.m_Value = Vector4f(0, 0, 0, 9);
    SafeReadFromBytes(code, tree, bytes);
    EXPECT_EQ(code.m_Value.z, 3);
    EXPECT_EQ(code.m_Value.w, 9);
    EXPECT_EQ(code.m_After, 5);
}

// Swapping makes the first byte the high one on a little-endian machine: 01 02 reads as 0x0102,
// where a native read would give 0x0201.
TEST(MathTypeTransfer, SwappedShortThroughEitherReader)
{
    std::vector<UInt8> bytes = Bytes({0x01, 0x02});
    SInt16 streamed = 0;
    ReadFromBytes<true>(streamed, bytes);
    EXPECT_EQ(streamed, 0x0102);
    SInt16 safe = 0;
    TypeTree tree = BuildTree(safe);
    SafeReadFromBytes(safe, tree, bytes, kSwapEndianess);
    EXPECT_EQ(safe, 0x0102);
    // A single byte has no order to reverse, so the swapping reader must return it as it is.
    UInt8 byte = 0;
    ReadFromBytes<true>(byte, Bytes({0x81}));
    EXPECT_EQ(byte, 0x81);
}
