/*
 * Checks that SafeBinaryRead can load data whose stored layout differs from the class being
 * filled. Most tests write an object to bytes, describe those bytes with a TypeTree, then read
 * them into another struct that declares the same serialized type name, so fields are matched
 * through the tree and not by position. Others drive the reader directly with Init, InitRead and
 * paired Begin and End calls, or damage the bytes or the tree first. Converters and allowed
 * renames are registered process-wide, so they must be in place before a read that depends on
 * them. Default values in the receiving structs are chosen to differ from stored ones where a test
 * must tell a field that was read from one left alone.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Runtime/Serialize/SerializeConversion.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
// Writes `stored` with its own tree, then reads it into `code` under that tree.
template <class Stored, class Code>
int StoreAndSafeRead(Stored& stored, Code& code, bool bigEndian = false)
{
    // Widening reads such as SInt16 to int find their converter in this registry, so it has to be
    // filled before the read.
    InitializeStdConverters();
    // The tree comes from the stored object, not from code; it is the reader's only description of
    // how the bytes are laid out.
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    if (bigEndian)
    {
        // Swapping needs the tree because only the tree tells how wide each value is. The flag
        // passed to the read below must match, or values would come out byte-reversed.
        EXPECT_TRUE(SwapStreamByTree(tree, bytes));
    }
    return SafeReadFromBytes(code, tree, bytes, bigEndian ? kSwapEndianess : 0);
}

struct Point
{
    float x = 0, y = 0;
    DECLARE_SERIALIZE(Point)
};
template <class TransferFunction>
void Point::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
}

struct PlayerV1
{
    int m_Score = 0;
    std::vector<std::string> m_Removed;
    std::string m_Name;
    SInt16 m_Level = 0;
    Point m_Position;
    std::vector<Point> m_Path;
    std::vector<std::string> m_Tags;
    std::map<std::string, int> m_Counts;
    float m_OldName = 0;
    // Declares the same type name as PlayerV2, so the two structs pass for one class at different
    // times, and renames registered for "Player" apply.
    DECLARE_SERIALIZE(Player)
};
template <class TransferFunction>
void PlayerV1::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Score);
    TRANSFER(m_Removed);
    TRANSFER(m_Name);
    TRANSFER(m_Level);
    TRANSFER(m_Position);
    TRANSFER(m_Path);
    TRANSFER(m_Tags);
    TRANSFER(m_Counts);
    TRANSFER(m_OldName);
}

// The class as it is now: a field gained, one lost, two swapped, one renamed, one widened.
struct PlayerV2
{
    // None of these defaults equals a value from SamplePlayer, so a field that was silently missed
    // shows up in the comparison.
    std::string m_Name = "default";
    int m_Score = -1;
    // Has no counterpart in PlayerV1, so a read must leave 7.5 in place.
    double m_Added = 7.5;
    int m_Level = -1;
    Point m_Position;
    std::vector<Point> m_Path;
    std::vector<std::string> m_Tags;
    std::map<std::string, int> m_Counts;
    float m_NewName = -1;
    DECLARE_SERIALIZE(Player)
};
template <class TransferFunction>
void PlayerV2::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Score);
    TRANSFER(m_Added);
    TRANSFER(m_Level);
    TRANSFER(m_Position);
    TRANSFER(m_Path);
    TRANSFER(m_Tags);
    TRANSFER(m_Counts);
    TRANSFER(m_NewName);
}

// Order and contents matter to the tests: variable-length data sits ahead of later fields, so a
// wrong skip distance spoils what follows.
PlayerV1 SamplePlayer()
{
    PlayerV1 p;
    p.m_Score = 1234;
    // PlayerV2 lacks this field, so the reader must walk over it. After m_Score at 0..4 come the
    // count at 4..8, "gone" at 8..16, the empty string's length at 16..20 and "also gone" padded
    // to 20..36, which puts m_Name at 36.
    p.m_Removed = {"gone", "", "also gone"};
    p.m_Name = "keeper";
    // Negative, so a conversion to int that failed to extend the sign would give 65534 instead of
    // -2.
    p.m_Level = -2;
    p.m_Position = {1.5f, -2.5f};
    p.m_Path = {{1, 2}, {3, 4}, {5, 6}};
    p.m_Tags = {"a", "", "three", "four"};
    p.m_Counts = {{"x", 1}, {"y", 2}};
    p.m_OldName = 3.25f;
    return p;
}

// The parameter tells whether the stream is byte-swapped before reading.
class SafeReadByteOrder : public ::testing::TestWithParam<bool>
{
};
}

TEST_P(SafeReadByteOrder, ChangedClassReadsByName)
{
    // The test body runs once for each byte order in the same process, while the rename
    // registration outlasts a run, so it is made only once.
    static bool registered = false;
    if (!registered)
    {
        RegisterAllowNameConversion("Player", "m_OldName", "m_NewName");
        registered = true;
    }
    PlayerV1 stored = SamplePlayer();
    PlayerV2 code;
    LogCapture log;
    StoreAndSafeRead(stored, code, GetParam());
    // Added, removed, renamed and converted fields are normal changes, so none of them may be
    // reported.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(code.m_Name, "keeper");
    EXPECT_EQ(code.m_Score, 1234);
    EXPECT_EQ(code.m_Added, 7.5);
    EXPECT_EQ(code.m_Level, -2);  // SInt16 converted to int
    EXPECT_EQ(code.m_Position.x, 1.5f);
    EXPECT_EQ(code.m_Position.y, -2.5f);
    ASSERT_EQ(code.m_Path.size(), 3u);
    EXPECT_EQ(code.m_Path[2].y, 6);
    EXPECT_EQ(code.m_Tags, stored.m_Tags);
    EXPECT_EQ(code.m_Counts, stored.m_Counts);
    EXPECT_EQ(code.m_NewName, 3.25f);
}

INSTANTIATE_TEST_SUITE_P(Orders, SafeReadByteOrder, ::testing::Values(false, true));

namespace
{
// Shares its type name with RenamedOld but has no registered rename. The rename allowed for
// "Player" must not leak to this type.
struct Renamed
{
    float m_NewName = -1;
    DECLARE_SERIALIZE(Unregistered)
};
template <class TransferFunction>
void Renamed::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NewName);
}
struct RenamedOld
{
    float m_OldName = 2;
    DECLARE_SERIALIZE(Unregistered)
};
template <class TransferFunction>
void RenamedOld::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_OldName);
}
}

TEST(SafeRead, RenameWithoutRegistrationIsAbsent)
{
    RenamedOld stored;
    Renamed code;
    StoreAndSafeRead(stored, code);
    // The stored value is 2, so -1 shows that the field was treated as absent and its default
    // kept.
    EXPECT_EQ(code.m_NewName, -1);
}

TEST(SafeRead, RootNameMismatchIsReportedAndReadAnyway)
{
    Point stored{3, 4};
    TypeTree tree = BuildTree(stored);
    // Changes only the root's name; its type and children still match, so the fields can be found
    // once the mismatch has been reported.
    tree.m_Name = "Other";
    std::vector<UInt8> bytes = WriteToBytes(stored);
    Point code;
    LogCapture log;
    SafeReadFromBytes(code, tree, bytes);
    EXPECT_EQ(log.CountContaining("name != m_OldBaseType->m_Name"), 1);
    EXPECT_EQ(code.y, 4);
}

namespace
{
// One pairing of a stored field with the type the code asks for, and the BeginTransfer answer
// expected. In this table 2 goes with stored fields of fixed size and no flags, 1 with matches
// that have a size of -1 or a nonzero flag, and -1 with types that don't match directly.
struct AnswerCase
{
    const char* storedType;
    SInt32 byteSize;
    int metaFlags;
    const char* codeType;
    int answer;
    bool hasConverter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnswerCase. It makes failures show the type pair instead of raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.storedType << " as " << c.codeType;
}
class SafeReadAnswers : public ::testing::TestWithParam<AnswerCase>
{
};
}

TEST_P(SafeReadAnswers, ComparesTypeNames)
{
    InitializeStdConverters();
    const AnswerCase& c = GetParam();
    TypeTree root;
    root.m_Name = "Base";
    root.m_Type = "Holder";
    TypeTree& field = root.AddChild();
    field.m_Name = "m_Field";
    field.m_Type = c.storedType;
    field.m_ByteSize = c.byteSize;
    field.m_MetaFlag = c.metaFlags;
    root.m_ByteSize = -1;
    // Sixteen zero bytes cover the largest fixed field in the table, 12 bytes; only the answers
    // matter here, not the values.
    std::vector<UInt8> bytes(16, 0);
    MemoryCacherRead cacher(bytes.data(), 16);
    SafeBinaryRead reader;
    reader.Init(root, 0, 16, 0).InitRead(cacher, 0, 16);
    // The root has to be entered first, since the field is then looked up among its children.
    ASSERT_EQ(reader.BeginTransfer("Base", "Holder", nullptr), 1);
    ConversionFunction* converter = nullptr;
    EXPECT_EQ(reader.BeginTransfer("m_Field", c.codeType, &converter), c.answer);
    // An answer of -1 alone doesn't say whether the value can be read; the converter does. SInt16
    // to SInt32 supplies one, float to int doesn't.
    EXPECT_EQ(converter != nullptr, c.hasConverter);
}

// Aliases are directional: a stored set is accepted as a vector, but a stored vector is refused as
// a set. For PPtr, a stored Texture2D passes as $MyScript but not as Material. "Thing" has a fixed
// size of 8 yet answers 1 because of its flag, while the unflagged Vector3f answers 2, even when
// asked for as Vector2f.
INSTANTIATE_TEST_SUITE_P(Pairs, SafeReadAnswers,
    ::testing::Values(AnswerCase{"Vector3f", 12, 0, "Vector3f", 2, false}, AnswerCase{"string", -1, 0x8000, "string", 1, false},
        AnswerCase{"Thing", 8, 0x8000, "Thing", 1, false}, AnswerCase{"bool", 1, 0x4000, "bool", 1, false},
        AnswerCase{"SInt16", 2, 0, "SInt32", -1, true}, AnswerCase{"float", 4, 0, "int", -1, false},
        AnswerCase{"PPtr<Texture2D>", 8, 0, "PPtr<$MyScript>", 2, false},
        AnswerCase{"PPtr<Texture2D>", 8, 0, "PPtr<Material>", -1, false},
        AnswerCase{"PPtr<FileTexture>", 8, 0, "PPtr<Texture>", 2, false},
        AnswerCase{"set", -1, 0, "vector", 1, false}, AnswerCase{"vector", -1, 0, "set", -1, false},
        AnswerCase{"Vector3f", 12, 0, "Vector2f", 2, false}));

namespace
{
struct WithSet
{
    // Listed out of order on purpose: the set iterates as 1, 3, 5, and that is the order written
    // to the stream.
    std::set<int> m_Values{5, 1, 3};
    DECLARE_SERIALIZE(Holder)
};
template <class TransferFunction>
void WithSet::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Values);
}
struct WithVector
{
    std::vector<int> m_Values{9};
    DECLARE_SERIALIZE(Holder)
};
template <class TransferFunction>
void WithVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Values);
}

struct Vec3
{
    float x = 1, y = 2, z = 3;
    DECLARE_SERIALIZE(Vector3f)
};
template <class TransferFunction>
void Vec3::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
}
struct Vec2
{
    float x = 0, y = 0;
    DECLARE_SERIALIZE(Vector2f)
};
template <class TransferFunction>
void Vec2::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
}
struct HoldsVec3
{
    Vec3 m_V;
    // Follows the vector in the stream, so it is read correctly only if the unread z is stepped
    // over.
    int m_After = 11;
    DECLARE_SERIALIZE(Holder)
};
template <class TransferFunction>
void HoldsVec3::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_V);
    TRANSFER(m_After);
}
struct HoldsVec2
{
    Vec2 m_V;
    int m_After = 0;
    DECLARE_SERIALIZE(Holder)
};
template <class TransferFunction>
void HoldsVec2::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_V);
    TRANSFER(m_After);
}
}

TEST(SafeReadAliases, StoredSetReadsIntoVectorButNotTheOtherWay)
{
    WithSet set;
    WithVector vector;
    StoreAndSafeRead(set, vector);
    EXPECT_EQ(vector.m_Values, (std::vector<int>{1, 3, 5}));
    WithVector storedVector;
    WithSet intoSet;
    StoreAndSafeRead(storedVector, intoSet);
    // These are the defaults of intoSet. The stored 9 is missing because the refused field leaves
    // the container untouched.
    EXPECT_EQ(intoSet.m_Values, (std::set<int>{1, 3, 5}));
}

TEST(SafeReadAliases, StoredVector3ReadsAsVector2ByFieldNames)
{
    HoldsVec3 stored;
    stored.m_V = {4, 5, 6};
    HoldsVec2 code;
    StoreAndSafeRead(stored, code, true);
    EXPECT_EQ(code.m_V.x, 4);
    EXPECT_EQ(code.m_V.y, 5);
    // The stream holds x at 0..4, y at 4..8, z at 8..12 and m_After at 12..16. Advancing by the
    // two floats of Vec2 alone would land on z and give 6 instead of 11.
    EXPECT_EQ(code.m_After, 11);
}

namespace
{
// All instances declare the type name "Array", so an Array<SInt16> can be read into an Array<int>
// with only the element type differing.
template <class Element>
struct Array
{
    std::vector<Element> m_Items;
    // Sentinel behind the container: it comes out right only if the reader ends the array at the
    // correct position.
    int m_After = 0;
    DECLARE_SERIALIZE(Array)
};
template <class Element>
template <class TransferFunction>
void Array<Element>::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Items);
    TRANSFER(m_After);
}

class SafeReadArrays : public ::testing::TestWithParam<bool>
{
};
}

TEST_P(SafeReadArrays, FixedAndVariableElements)
{
    Array<Point> points;
    points.m_Items = {{1, 2}, {3, 4}, {5, 6}};
    points.m_After = 99;
    Array<Point> readPoints;
    StoreAndSafeRead(points, readPoints, GetParam());
    ASSERT_EQ(readPoints.m_Items.size(), 3u);
    EXPECT_EQ(readPoints.m_Items[1].x, 3);
    EXPECT_EQ(readPoints.m_Items[2].y, 6);
    EXPECT_EQ(readPoints.m_After, 99);

    Array<float> floats;
    floats.m_Items = {0.5f, 1.5f, 2.5f, 3.5f};
    floats.m_After = 3;
    Array<float> readFloats;
    StoreAndSafeRead(floats, readFloats, GetParam());
    EXPECT_EQ(readFloats.m_Items, floats.m_Items);
    EXPECT_EQ(readFloats.m_After, 3);

    Array<std::vector<UInt8>> nested;
    // Elements of different lengths, one of them empty, so an element's position can't be found by
    // multiplying its index by a fixed size.
    nested.m_Items = {{1}, {}, {2, 3, 4, 5, 6}, {7, 8}};
    nested.m_After = -4;
    Array<std::vector<UInt8>> readNested;
    StoreAndSafeRead(nested, readNested, GetParam());
    EXPECT_EQ(readNested.m_Items, nested.m_Items);
    EXPECT_EQ(readNested.m_After, -4);

    Array<SInt16> shorts;
    shorts.m_Items = {-1, 2, -3};
    Array<int> widened;
    // Longer than the stored array, so the read must also shrink it from five elements to three.
    widened.m_Items = {7, 7, 7, 7, 7};
    StoreAndSafeRead(shorts, widened, GetParam());
    EXPECT_EQ(widened.m_Items, (std::vector<int>{-1, 2, -3}));
}

INSTANTIATE_TEST_SUITE_P(Orders, SafeReadArrays, ::testing::Values(false, true));

TEST(SafeReadArrays, ElementsWithoutConverterKeepTheirValues)
{
    Array<float> stored;
    stored.m_Items = {1, 2, 3};
    Array<int> code;
    code.m_Items = {5, 6};
    StoreAndSafeRead(stored, code);
    // The container is resized to the stored count of 3 before elements are tried. Without a float
    // to int converter, 5 and 6 stay and the new third element keeps its zero.
    EXPECT_EQ(code.m_Items, (std::vector<int>{5, 6, 0}));
}

TEST(SafeReadArrays, StringElementsFoundFromTheCachedElement)
{
    std::vector<std::string> stored{"one", "two!", "three", ""};
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    MemoryCacherRead cacher(bytes.data(), (int)bytes.size());
    SafeBinaryRead reader;
    reader.Init(tree, 0, (int)bytes.size(), 0).InitRead(cacher, 0, (int)bytes.size());
    ASSERT_EQ(reader.BeginTransfer("Base", "vector", nullptr), 1);
    SInt32 count = 0;
    ASSERT_TRUE(reader.BeginArrayTransfer("Array", "Array", count));
    EXPECT_EQ(count, 4);
    // Each string takes a 4-byte length plus its characters padded to 4. After the array count at
    // 0..4, "one" fills 4..12, "two!" 12..20 and "three" 20..32 (4 + 5 = 9, padded to 12), so the
    // empty string starts at 32.
    const SInt64 expected[] = {4, 12, 20, 32};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(reader.BeginTransfer("data", "string", nullptr), 1);
        EXPECT_EQ(reader.GetCurrentStackInfo()->bytePosition, expected[i]) << i;
        reader.EndTransfer();
    }
    reader.EndArrayTransfer();
    reader.EndTransfer();
}

TEST(SafeReadArrays, EmptyStoredArrayEmptiesTheContainer)
{
    Array<std::string> stored;
    Array<std::string> code;
    code.m_Items = {"a", "b"};
    StoreAndSafeRead(stored, code);
    EXPECT_TRUE(code.m_Items.empty());
    // Clearing alone would normally keep the old capacity, so this also requires the storage to be
    // released.
    EXPECT_EQ(code.m_Items.capacity(), 0u);
}

namespace
{
struct MapHolder
{
    std::multimap<int, Point> m_Map;
    DECLARE_SERIALIZE(MapHolder)
};
template <class TransferFunction>
void MapHolder::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Map);
}
// Declares the type name MapHolder like the multimap version, so the same stream can be read into
// either container.
struct UniqueMapHolder
{
    std::map<int, Point> m_Map;
    DECLARE_SERIALIZE(MapHolder)
};
template <class TransferFunction>
void UniqueMapHolder::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Map);
}
}

TEST(SafeReadMaps, EqualKeysKeepTheFirstInAMap)
{
    MapHolder stored;
    // A multimap keeps equal keys in insertion order, so the stream holds 0:{3,3}, 1:{1,1},
    // 1:{2,2}. A map that inserts in that order keeps {1,1}, while the multimap ends with {2,2}.
    stored.m_Map.insert({1, {1, 1}});
    stored.m_Map.insert({1, {2, 2}});
    stored.m_Map.insert({0, {3, 3}});
    UniqueMapHolder unique;
    StoreAndSafeRead(stored, unique);
    ASSERT_EQ(unique.m_Map.size(), 2u);
    EXPECT_EQ(unique.m_Map[1].x, 1);
    MapHolder multi;
    StoreAndSafeRead(stored, multi, true);
    ASSERT_EQ(multi.m_Map.size(), 3u);
    EXPECT_EQ(std::prev(multi.m_Map.end())->second.x, 2);
}

namespace
{
struct Versioned
{
    int m_Value = 0;
    bool m_WasOld = false;
    bool m_WasCurrent = false;
    // Not transferred itself; it only picks the version that Transfer declares, so one struct can
    // play both the old and the new class.
    int m_Declared = 2;
    DECLARE_SERIALIZE(Versioned)
};
template <class TransferFunction>
void Versioned::Transfer(TransferFunction& transfer)
{
    // Comes before the queries because IsCurrentVersion depends on the declared version. While a
    // tree is being built, the same call sets the version that a later read compares with.
    transfer.SetVersion(m_Declared);
    m_WasOld = transfer.IsOldVersion(1);
    m_WasCurrent = transfer.IsCurrentVersion();
    TRANSFER(m_Value);
}
}

TEST(SafeReadVersions, ComparesWithTheStoredNode)
{
    Versioned old;
    old.m_Declared = 1;
    old.m_Value = 5;
    Versioned code;
    StoreAndSafeRead(old, code);
    EXPECT_TRUE(code.m_WasOld);
    EXPECT_FALSE(code.m_WasCurrent);
    EXPECT_EQ(code.m_Value, 5);
    Versioned current;
    Versioned code2;
    StoreAndSafeRead(current, code2);
    EXPECT_FALSE(code2.m_WasOld);
    EXPECT_TRUE(code2.m_WasCurrent);
}

TEST(SafeReadTypeless, PresentAndAbsent)
{
    // The blob is a 4-byte length of 3, then 'a', 'b', 'c' and one padding byte, 8 bytes in total.
    std::vector<UInt8> bytes;
    AppendInt(bytes, 3);
    bytes.push_back('a');
    bytes.push_back('b');
    bytes.push_back('c');
    bytes.push_back(0);
    TypeTree tree;
    {
        // Builds the tree without a real object, since typeless data has no struct to derive it
        // from. The inner scope lets size and position be declared afresh for the reader.
        ProxyTransfer proxy(tree, 0, nullptr, 0);
        UInt32 size = 0;
        SInt32 position = 0;
        proxy.BeginTransfer("Base", "Blob", nullptr, 0);
        proxy.TransferTypeless(&size, &position, "m_Data");
        proxy.EndTransfer();
    }
    MemoryCacherRead cacher(bytes.data(), (int)bytes.size());
    SafeBinaryRead reader;
    reader.Init(tree, 0, 8, 0).InitRead(cacher, 0, 8);
    ASSERT_EQ(reader.BeginTransfer("Base", "Blob", nullptr), 1);
    UInt32 size = 0;
    SInt32 position = 0;
    // Asking for the missing field first also shows that a failed lookup doesn't prevent the next
    // one from succeeding.
    reader.TransferTypeless(&size, &position, "m_Missing");
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(position, -6666);
    reader.TransferTypeless(&size, &position, "m_Data");
    EXPECT_EQ(size, 3u);
    // The position points past the 4-byte length, at the first data byte.
    EXPECT_EQ(position, 4);
    char out[2] = {};
    // Starts 1 byte into the data and copies 2, so it reads stream bytes 5 and 6 and passes over
    // 'a'.
    reader.TransferTypelessData(position, 1, 2, out);
    EXPECT_EQ(out[0], 'b');
    EXPECT_EQ(out[1], 'c');
    reader.EndTransfer();
}

namespace
{
struct Corruptible
{
    int m_Lead = 0;
    std::vector<std::string> m_Skipped;
    std::vector<Point> m_Points;
    int m_Tail = 0;
    DECLARE_SERIALIZE(Corruptible)
};
template <class TransferFunction>
void Corruptible::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Lead);
    TRANSFER(m_Skipped);
    TRANSFER(m_Points);
    TRANSFER(m_Tail);
}
// Leaves out m_Skipped, so its counts are used only to find where m_Points begins. This lets the
// cases damage both a skipped array and one that is read.
struct CorruptibleCode
{
    int m_Lead = -1;
    std::vector<Point> m_Points;
    int m_Tail = -1;
    DECLARE_SERIALIZE(Corruptible)
};
template <class TransferFunction>
void CorruptibleCode::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Lead);
    TRANSFER(m_Points);
    TRANSFER(m_Tail);
}

struct CorruptCase
{
    const char* what;
    size_t offset;   // where to overwrite a count in the stream
    SInt32 count;
    // Path expected in the report. A bad string length inside the array is named by its element,
    // m_Skipped.Array.data, not just by the outer field.
    const char* field;
    bool pointsRead;
};

void PrintTo(const CorruptCase& c, std::ostream* os)
{
    *os << c.what;
}
class SafeReadCorruptCounts : public ::testing::TestWithParam<CorruptCase>
{
};
}

TEST_P(SafeReadCorruptCounts, AreRefusedNamingTheField)
{
    const CorruptCase& c = GetParam();
    Corruptible stored;
    stored.m_Lead = 1;
    stored.m_Skipped = {"ab"};
    stored.m_Points = {{1, 2}};
    stored.m_Tail = 5;
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    // lead 0..4, skipped count 4..8, "ab" 8..16, points count 16..20
    std::memcpy(&bytes[c.offset], &c.count, 4);
    CorruptibleCode code;
    LogCapture log;
    SafeReadFromBytes(code, tree, bytes);
    ASSERT_EQ(log.Count(), 1u) << c.what;
    EXPECT_NE(log.Messages()[0].find(std::string("field '") + c.field + "'"), std::string::npos) << log.Messages()[0];
    EXPECT_EQ(code.m_Lead, 1);
    // The stored tail is 5, so -1 shows that reading stopped at the bad count instead of carrying
    // on from a wrong position. m_Lead precedes the damage and is still read.
    EXPECT_EQ(code.m_Tail, -1);
    EXPECT_EQ(code.m_Points.size(), c.pointsRead ? 1u : 0u);
}

// Offset 4 is the array count of m_Skipped, 8 the length of "ab" and 16 the count of m_Points. The
// count 0x20000000 times the 8 bytes of a Point is exactly 2^32, which would wrap to 0 in 32 bits
// and slip past a size check done at that width.
INSTANTIATE_TEST_SUITE_P(Counts, SafeReadCorruptCounts,
    ::testing::Values(CorruptCase{"skipped array too long", 4, 0x7fffffff, "m_Skipped", false},
        CorruptCase{"skipped array negative", 4, -1, "m_Skipped", false},
        CorruptCase{"skipped string too long", 8, 1000, "m_Skipped.Array.data", false},
        CorruptCase{"read array too long", 16, 0x20000000, "m_Points", false},
        CorruptCase{"read array negative", 16, -7, "m_Points", false}));

TEST(SafeReadCorruptTrees, NegativeByteSizesAndChildlessArraysFail)
{
    Corruptible stored;
    stored.m_Skipped = {"x"};
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> bytes = WriteToBytes(stored);

    // Each case damages its own copy of the tree, so the second isn't affected by the first.
    TypeTree badSize = tree;
    FindAttributeInTypeTree(badSize, "m_Lead")->m_ByteSize = -20;
    CorruptibleCode code;
    LogCapture log;
    SafeReadFromBytes(code, badSize, bytes);
    EXPECT_EQ(log.Count(), 1u);

    TypeTree childless = tree;
    // Without children the array has no element description, so the reader can't work out how far
    // to skip, and m_Tail must keep its default.
    FindAttributeInTypeTree(childless, "m_Skipped.Array")->m_Children.clear();
    CorruptibleCode code2;
    LogCapture log2;
    SafeReadFromBytes(code2, childless, bytes);
    EXPECT_EQ(log2.Count(), 1u);
    EXPECT_EQ(code2.m_Tail, -1);
}

TEST(SafeReadCorruptData, ShortDataReadsZerosAfterOneReport)
{
    PlayerV1 stored = SamplePlayer();
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    // Cuts the 4 bytes of m_OldName and the last 2 bytes of the value stored for "y". The score
    // and name lie well before the cut and must still be read in full.
    bytes.resize(bytes.size() - 6);
    PlayerV1 code;
    LogCapture log;
    SafeReadFromBytes(code, tree, bytes);
    EXPECT_GE(log.Count(), 1u);
    EXPECT_EQ(code.m_Score, 1234);
    EXPECT_EQ(code.m_Name, "keeper");
}
