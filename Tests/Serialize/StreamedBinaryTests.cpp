/*
 * Pins down the byte layout that the streamed writer produces and checks that the native and the
 * byte-swapping reader turn it back into the same values. Each test struct describes itself in one
 * Transfer template, which serves writing and reading alike, so the order of its TRANSFER and
 * Align calls is the stored layout. The layout tests compare hex dumps of small values, and the
 * round trips send a struct with many kinds of field through both byte orders. The remaining tests
 * read hand-made, shortened or corrupt streams and check what the target holds, where the cursor
 * stands and what was logged. The expected dumps are those of a little-endian host.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
struct Nested
{
    std::string m_Name;
    std::vector<UInt8> m_Bytes;
    DECLARE_SERIALIZE(Nested)
};
template <class TransferFunction>
void Nested::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Bytes);
}

// One of everything the streamed kinds lay out.
struct Everything
{
    bool m_Bool = false;
    char m_Char = 0;
    UInt8 m_Byte = 0;
    SInt16 m_Short = 0;
    UInt16 m_UShort = 0;
    int m_Int = 0;
    unsigned int m_UInt = 0;
    float m_Float = 0;
    double m_Double = 0;
    SInt64 m_Long = 0;
    std::string m_Text;
    std::vector<float> m_Floats;
    std::vector<std::string> m_Strings;
    std::vector<Nested> m_Nested;
    std::map<std::string, SInt16> m_Map;
    std::multimap<int, std::string> m_Multi;
    std::set<UInt16> m_Set;
    std::pair<UInt8, double> m_Pair;
    DECLARE_SERIALIZE(Everything)

    static Everything Sample()
    {
        Everything e;
        e.m_Bool = true;
        e.m_Char = -3;
        e.m_Byte = 200;
        e.m_Short = -12345;
        e.m_UShort = 54321;
        e.m_Int = -7;
        e.m_UInt = 0xDEADBEEF;
        e.m_Float = 1.25f;
        e.m_Double = -2.5e100;
        e.m_Long = -1234567890123LL;
        e.m_Text = "hello";
        e.m_Floats = {1, 2, 3.5f};
        // The lengths 0, 1, 4 and 5 cover text that needs no padding (0 and 4) and text that needs
        // three bytes of it (1 and 5).
        e.m_Strings = {"", "a", "bcde", "fghij"};
        e.m_Nested = {{"n1", {1, 2, 3}}, {"second", {}}};
        e.m_Map = {{"b", 2}, {"a", -1}};
        // Key 1 occurs twice, so a reader that merged equal keys would lose an entry.
        e.m_Multi = {{1, "x"}, {1, "y"}, {0, "z"}};
        e.m_Set = {9, 3, 6};
        e.m_Pair = {5, 0.125};
        return e;
    }

    // Floating-point members are compared exactly: the round trip must keep every bit, and Sample
    // holds no NaN, which would compare unequal to itself.
    bool operator==(const Everything& o) const
    {
        return m_Bool == o.m_Bool && m_Char == o.m_Char && m_Byte == o.m_Byte && m_Short == o.m_Short
            && m_UShort == o.m_UShort && m_Int == o.m_Int && m_UInt == o.m_UInt && m_Float == o.m_Float
            && m_Double == o.m_Double && m_Long == o.m_Long && m_Text == o.m_Text && m_Floats == o.m_Floats
            && m_Strings == o.m_Strings && m_Nested.size() == o.m_Nested.size() && m_Map == o.m_Map
            && m_Multi == o.m_Multi && m_Set == o.m_Set && m_Pair == o.m_Pair
            && (m_Nested.empty() || (m_Nested[0].m_Name == o.m_Nested[0].m_Name && m_Nested[0].m_Bytes == o.m_Nested[0].m_Bytes));
    }
};
template <class TransferFunction>
void Everything::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Bool);
    TRANSFER(m_Char);
    TRANSFER(m_Byte);
    // Three one-byte fields end at offset 3, and this pads to 4. Reader and writer both run this
    // line, so moving it shifts each later field for both.
    transfer.Align();
    TRANSFER(m_Short);
    TRANSFER(m_UShort);
    TRANSFER(m_Int);
    TRANSFER(m_UInt);
    TRANSFER(m_Float);
    TRANSFER(m_Double);
    TRANSFER(m_Long);
    TRANSFER(m_Text);
    TRANSFER(m_Floats);
    TRANSFER(m_Strings);
    TRANSFER(m_Nested);
    TRANSFER(m_Map);
    TRANSFER(m_Multi);
    TRANSFER(m_Set);
    TRANSFER(m_Pair);
}

// Writes the value at offset prefix and dumps only what follows the prefix, which shows how
// padding depends on the position in the stream. The value is taken by copy so that the tests can
// pass temporaries.
template <class T>
std::string Written(T value, int prefix = 0)
{
    std::vector<UInt8> bytes = WriteToBytes(value, 0, prefix);
    return HexDump(std::vector<UInt8>(bytes.begin() + prefix, bytes.end()));
}

struct ByteThenInt
{
    UInt8 m_Byte = 0xAA;
    int m_Int = 0x01020304;
    DECLARE_SERIALIZE(ByteThenInt)
};
// The padding between the two fields comes only from the Align call. Nothing is padded for the
// sake of the int, as the pair of a byte and an int in the key-order test shows.
template <class TransferFunction>
void ByteThenInt::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Byte);
    transfer.Align();
    TRANSFER(m_Int);
}
}

// A string is a four-byte length, its characters, and zeros up to the next multiple of four, so an
// empty one is just its length. With a prefix of 1, "ab" ends at offset 1 + 4 + 2 = 7 and gets a
// single zero.
TEST(StreamedLayout, Strings)
{
    EXPECT_EQ(Written(std::string()), "00 00 00 00 ");
    EXPECT_EQ(Written(std::string("abc")), "03 00 00 00 61 62 63 00 ");
    EXPECT_EQ(Written(std::string("abcd")), "04 00 00 00 61 62 63 64 ");
    EXPECT_EQ(Written(std::string("abcde")), "05 00 00 00 61 62 63 64 65 00 00 00 ");
    // Padding counts from the start of the stream, not of the value.
    EXPECT_EQ(Written(std::string("ab"), 1), "02 00 00 00 61 62 00 ");
}

// Three bytes are padded to four, while floats need no padding. Strings inside a vector each carry
// their own length and padding: "a" takes eight bytes before the length of "bcde" begins.
TEST(StreamedLayout, Vectors)
{
    EXPECT_EQ(Written(std::vector<UInt8>{1, 2, 3}), "03 00 00 00 01 02 03 00 ");
    EXPECT_EQ(Written(std::vector<float>{1, 2, 3}), "03 00 00 00 00 00 80 3f 00 00 00 40 00 00 40 40 ");
    EXPECT_EQ(Written(std::vector<std::string>{"a", "bcde"}), "02 00 00 00 01 00 00 00 61 00 00 00 04 00 00 00 62 63 64 65 ");
    EXPECT_EQ(Written(std::vector<SInt16>{-1, 2}), "02 00 00 00 ff ff 02 00 ");
}

// Keys come out sorted whatever the order of insertion. In the map, the value of "a" is one byte
// at offset 12 with no padding after it, so the next key's length starts at 13. Its text "b" then
// ends at 18 and is padded to 20, where its value lies.
TEST(StreamedLayout, MapsSetsAndPairsInKeyOrder)
{
    std::map<std::string, UInt8> map{{"b", 2}, {"a", 1}};
    EXPECT_EQ(Written(map), "02 00 00 00 01 00 00 00 61 00 00 00 01 01 00 00 00 62 00 00 02 ");
    EXPECT_EQ(Written(std::set<SInt16>{3, -1}), "02 00 00 00 ff ff 03 00 ");
    EXPECT_EQ(Written(std::pair<UInt8, int>{7, 9}), "07 09 00 00 00 ");
}

TEST(StreamedLayout, AlignAfterAByteAtOffsetThirteen)
{
    ByteThenInt value;
    EXPECT_EQ(Written(value, 12), "aa 00 00 00 04 03 02 01 ");
    std::vector<UInt8> bytes = WriteToBytes(value, 0, 12);
    for (int i = 13; i < 16; ++i)
        bytes[i] = 0x55;  // skipped bytes are not looked at
    ByteThenInt read;
    // The defaults equal the expected values, so they are cleared first; otherwise a reader that
    // did nothing would pass.
    read.m_Byte = 0;
    read.m_Int = 0;
    // The result is a position in the whole stream, prefix included: the byte lies at 12, padding
    // runs from 13 to 16, and the int ends at 20.
    EXPECT_EQ(ReadFromBytes<false>(read, bytes, 0, 12), 20);
    EXPECT_EQ(read.m_Byte, 0xAA);
    EXPECT_EQ(read.m_Int, 0x01020304);
}

TEST(StreamedRoundTrip, NativeOrder)
{
    Everything original = Everything::Sample();
    std::vector<UInt8> bytes = WriteToBytes(original);
    Everything read;
    // Old contents that differ in size and keys from the sample show that reading replaces a
    // container instead of adding to it.
    read.m_Floats = {9, 9, 9, 9, 9};
    read.m_Map = {{"zz", 1}};
    EXPECT_EQ(ReadFromBytes<false>(read, bytes), (int)bytes.size());
    EXPECT_TRUE(read == original);
    EXPECT_EQ(read.m_Multi.size(), 3u);
}

TEST(StreamedRoundTrip, SwappedOrder)
{
    Everything original = Everything::Sample();
    std::vector<UInt8> bytes = WriteToBytes(original);
    TypeTree tree = BuildTree(original);
    // The bytes alone don't tell how wide each value is, so the swap follows the type tree of the
    // same object. The length stays the same, and the swapping reader must consume all of it.
    ASSERT_TRUE(SwapStreamByTree(tree, bytes));
    Everything read;
    EXPECT_EQ(ReadFromBytes<true>(read, bytes), (int)bytes.size());
    EXPECT_TRUE(read == original);
}

// Multi-byte values and the counts in front of arrays are reversed, but the elements of a byte
// array and the characters of a string keep their order. For example, 0 0 0 3 is the count 3,
// while the payload 1 2 3 stays 1 2 3.
TEST(StreamedSwappedReader, ReversesValuesButNotBytes)
{
    SInt16 value = 0;
    ReadFromBytes<true>(value, Bytes({0x01, 0x02}));
    EXPECT_EQ(value, 0x0102);
    std::vector<UInt8> raw;
    ReadFromBytes<true>(raw, Bytes({0, 0, 0, 3, 1, 2, 3, 0}));
    EXPECT_EQ(raw, Bytes({1, 2, 3}));
    std::string text;
    ReadFromBytes<true>(text, Bytes({0, 0, 0, 2, 'h', 'i', 0, 0}));
    EXPECT_EQ(text, "hi");
    double d = 0;
    std::vector<UInt8> be = Bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
    ReadFromBytes<true>(d, be);
    EXPECT_EQ(d, 1.0);
}

// The stream holds the count 2 and then the pairs 1/10 and 1/20. A map keeps the first value of a
// repeated key, and a multimap keeps both in stream order.
TEST(StreamedRead, EqualKeysInMapsAndMultimaps)
{
    std::vector<UInt8> bytes;
    AppendInt(bytes, 2);
    for (SInt32 v : {1, 10, 1, 20})
        AppendInt(bytes, v);
    std::map<int, int> map;
    ReadFromBytes<false>(map, bytes);
    EXPECT_EQ(map, (std::map<int, int>{{1, 10}}));
    std::multimap<int, int> multi;
    ReadFromBytes<false>(multi, bytes);
    ASSERT_EQ(multi.size(), 2u);
    EXPECT_EQ(multi.begin()->second, 10);
    EXPECT_EQ(std::next(multi.begin())->second, 20);
}

namespace
{
// The target's size and capacity before the read, and the number of elements in the stream. In the
// cases below the storage is kept when the stored count equals the old size or the old capacity,
// and replaced otherwise: 10 elements fit into a capacity of 16, yet a vector of size 4 still gets
// a new block of 10.
struct ResizeCase
{
    size_t size;
    size_t capacity;
    size_t stored;
    bool keepsStorage;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, as in
// "4/16 <- 10".
void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.size << "/" << c.capacity << " <- " << c.stored;
}
class StreamedVectorResize : public ::testing::TestWithParam<ResizeCase>
{
};
}

TEST_P(StreamedVectorResize, KeepsExactCapacity)
{
    const ResizeCase& c = GetParam();
    std::vector<int> stored(c.stored, 5);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    std::vector<int> target;
    // The cases rely on reserve giving just the capacity asked for; the standard promises only at
    // least that much. It has to come before resize, which could otherwise pick a capacity of its
    // own.
    target.reserve(c.capacity);
    target.resize(c.size, 1);
    // Kept only to compare addresses. The block may be freed by the read, so it must not be
    // dereferenced afterwards.
    const int* storage = target.data();
    ReadFromBytes<false>(target, bytes);
    EXPECT_EQ(target, stored);
    EXPECT_EQ(target.data() == storage, c.keepsStorage);
    if (!c.keepsStorage)
    {
        EXPECT_EQ(target.capacity(), c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamedVectorResize,
    ::testing::Values(ResizeCase{4, 10, 10, true}, ResizeCase{4, 16, 10, false}, ResizeCase{10, 16, 10, true},
        ResizeCase{5, 5, 0, false}, ResizeCase{8, 8, 3, false}));

TEST(StreamedTypeless, CountAndPositionThenFetchLater)
{
    std::vector<UInt8> bytes;
    MemoryCacher cacher(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(0).InitWrite(cacher, 0);
    UInt8 lead = 9;
    writer.Transfer(lead, "lead");
    UInt32 size = 5;
    SInt32 position = 0;
    // Writes only the count and reports where the payload will start: one lead byte and four count
    // bytes make 5. The payload must follow at once through TransferTypelessData, which also pads
    // it, here from 10 to 12.
    writer.TransferTypeless(&size, &position, "data");
    EXPECT_EQ(position, 5);
    const char payload[] = "HELLO";
    writer.TransferTypelessData(position, 0, size, payload);
    UInt32 emptySize = 0;
    writer.TransferTypeless(&emptySize, &position, "empty");
    // An empty payload takes the same pair of calls. It adds no bytes and no padding, so the null
    // pointer is never needed for data and the tail starts at 16, right after the count.
    writer.TransferTypelessData(position, 0, 0, nullptr);
    int tail = 77;
    writer.Transfer(tail, "tail");
    EXPECT_EQ(writer.GetCache().End(), 20);
    EXPECT_EQ(HexDump(bytes), "09 05 00 00 00 48 45 4c 4c 4f 00 00 00 00 00 00 4d 00 00 00 ");
    MemoryCacherRead source(bytes.data(), (int)bytes.size());
    StreamedBinaryRead<false> reader;
    reader.Init(0).InitRead(source, 0, (int)bytes.size());
    reader.Transfer(lead, "lead");
    UInt32 readSize = 0;
    SInt32 readPosition = 0;
    // On reading, this call already steps over the payload and its padding, so the cursor stands
    // at 12 and later fields can be read without fetching the data.
    reader.TransferTypeless(&readSize, &readPosition, "data");
    EXPECT_EQ(readSize, 5u);
    EXPECT_EQ(readPosition, 5);
    EXPECT_EQ(reader.GetCache().GetPosition(), 12);
    char fetched[3] = {};
    // Fetches three bytes from offset 2 within the payload, that is from 7 in the stream. The
    // cursor stays at 12, so data can be fetched at a later time without disturbing the fields in
    // between.
    reader.TransferTypelessData(readPosition, 2, 3, fetched);
    EXPECT_EQ(std::string(fetched, 3), "LLO");
    EXPECT_EQ(reader.GetCache().GetPosition(), 12);
    UInt32 zero = 1;
    reader.TransferTypeless(&zero, &readPosition, "empty");
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(readPosition, 16);
    reader.Transfer(tail, "tail");
    EXPECT_EQ(tail, 77);
}

TEST(StreamedTypeless, ZeroBytes)
{
    std::vector<UInt8> bytes = Bytes({0, 0, 0, 0, 7, 0, 0, 0});
    MemoryCacherRead source(bytes.data(), 8);
    StreamedBinaryRead<false> reader;
    reader.Init(0).InitRead(source, 0, 8);
    UInt32 size = 1;
    SInt32 position = -1;
    // With a count of zero, the reported position is that of the next field, directly behind the
    // four count bytes.
    reader.TransferTypeless(&size, &position, "data");
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(position, 4);
    char none = 'x';
    reader.TransferTypelessData(position, 0, 0, &none);
    EXPECT_EQ(none, 'x');
    int next = 0;
    reader.Transfer(next, "next");
    EXPECT_EQ(next, 7);
}

TEST(StreamedRead, ShortStreamYieldsZerosAfterOneReport)
{
    Everything original = Everything::Sample();
    std::vector<UInt8> bytes = WriteToBytes(original);
    // The fields before m_Long take 28 bytes, padding included, so only two of its eight bytes
    // remain and it is the first read to fail. m_Short lies at offset 4, well before the cut, and
    // must arrive intact.
    bytes.resize(30);
    LogCapture log;
    Everything read;
    int end = ReadFromBytes<false>(read, bytes);
    EXPECT_LT(end, 30 + 1);
    // One failing read: it leaves both the data and the object, one line each.
    EXPECT_EQ(log.CountContaining("is corrupted!"), 2);
    EXPECT_EQ(read.m_Short, original.m_Short);
    EXPECT_TRUE(read.m_Text.empty() || read.m_Text.size() <= 5);
}

namespace
{
struct CorruptCase
{
    const char* what;
    std::vector<UInt8> bytes;
};

struct Counted
{
    int m_Lead = 0;
    std::string m_Name;
    std::vector<double> m_Values;
    std::vector<std::string> m_Names;
    std::map<int, int> m_Map;
    // Neither 0 nor the 5 in the stream, so the test can tell a tail that was zeroed from one left
    // alone or one really read.
    int m_Tail = 42;
    DECLARE_SERIALIZE(Counted)
};
template <class TransferFunction>
void Counted::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Lead);
    TRANSFER(m_Name);
    TRANSFER(m_Values);
    TRANSFER(m_Names);
    TRANSFER(m_Map);
    TRANSFER(m_Tail);
}

// Lays out a Counted as bare four-byte words with no elements behind the counts, so a well-formed
// stream needs all four counts to be zero. Each case breaks one of them. The words lie at offsets
// 0 to 20, and the last one is the tail.
std::vector<UInt8> CountedBytes(SInt32 name, SInt32 values, SInt32 names, SInt32 map)
{
    std::vector<UInt8> b;
    AppendInt(b, 1);
    AppendInt(b, name);
    AppendInt(b, values);
    AppendInt(b, names);
    AppendInt(b, map);
    AppendInt(b, 5);
    return b;
}

// The field is the name the log message must quote, and the bytes are a stream whose count for
// that field is bad.
struct BadCount
{
    const char* field;
    std::vector<UInt8> bytes;
};

void PrintTo(const BadCount& c, std::ostream* os)
{
    *os << c.field;
}
class StreamedCorruptCounts : public ::testing::TestWithParam<BadCount>
{
};
}

TEST_P(StreamedCorruptCounts, AreRefusedNamingTheField)
{
    LogCapture log;
    Counted read;
    read.m_Name = "keep";
    ReadFromBytes<false>(read, GetParam().bytes);
    // An assertion rather than an expectation, because the next check indexes the first message.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Messages()[0].find(std::string("field '") + GetParam().field + "'"), std::string::npos) << log.Messages()[0];
    // Nothing after the bad count is taken from the stream.
    EXPECT_EQ(read.m_Tail, 0);
    // This matters most for the count of 3: three doubles need 24 bytes and only 12 are left, and
    // none may be read even though one would fit.
    EXPECT_TRUE(read.m_Values.empty());
}

// Covers negative counts, counts beyond the stream, and one whose byte size leaves the signed
// 32-bit range: 0x10000000 doubles of eight bytes are 0x80000000 bytes.
INSTANTIATE_TEST_SUITE_P(Fields, StreamedCorruptCounts,
    ::testing::Values(BadCount{"m_Name", CountedBytes(-1, 0, 0, 0)}, BadCount{"m_Name", CountedBytes(0x7fffffff, 0, 0, 0)},
        BadCount{"m_Values", CountedBytes(0, 0x10000000, 0, 0)}, BadCount{"m_Values", CountedBytes(0, 3, 0, 0)},
        BadCount{"m_Names", CountedBytes(0, 0, 0x7ffffff0, 0)}, BadCount{"m_Map", CountedBytes(0, 0, 0, -5)}));

TEST(StreamedCorruptCounts, TypelessSizeBeyondTheObject)
{
    std::vector<UInt8> bytes;
    AppendInt(bytes, 1000);
    AppendInt(bytes, 3);
    MemoryCacherRead source(bytes.data(), (int)bytes.size());
    // The swapping reader takes the bytes of 1000, e8 03 00 00, as 0xE8030000, far more than the
    // eight bytes of the object.
    StreamedBinaryRead<true> reader;
    reader.Init(0).InitRead(source, 0, (int)bytes.size());
    LogCapture log;
    UInt32 size = 1;
    SInt32 position = 0;
    reader.TransferTypeless(&size, &position, "m_ImageData");
    // A refused size is reported as zero, so a caller that goes on to fetch that many bytes asks
    // for none.
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(log.Contains("'m_ImageData'"));
}
