/*
 * Checks the exact bytes the asset writer stores for one object, in both byte orders, against
 * bytes assembled by hand, then loads the same file and compares the values. The object refers to
 * a sibling in its own file and to an object in a second file, so local and external references
 * are both covered. The main file is built in memory first; it goes to disk only after the live
 * objects are destroyed and the manager is restarted, and is then loaded through that manager.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

using namespace AssetTest;

namespace
{
// The stored bytes of values, laid down one by one in a chosen byte order: a fixture made
// without the writer, so that a writer and a reader agreeing on a wrong layout are caught.
struct ValueBytes
{
    bool big;
    std::vector<UInt8> bytes;

    void Raw(std::initializer_list<UInt8> values) { bytes.insert(bytes.end(), values); }
    void Value(const void* value, size_t width)
    {
        // Starts from the value as it lies in memory, taken to be little-endian: 0x01020304 lies
        // there as 04 03 02 01 and is pushed backwards, as 01 02 03 04, when big is set.
        const UInt8* p = static_cast<const UInt8*>(value);
        for (size_t i = 0; i < width; ++i)
            bytes.push_back(big ? p[width - 1 - i] : p[i]);
    }
    void I32(SInt32 v) { Value(&v, 4); }
    void I16(SInt16 v) { Value(&v, 2); }
    void F32(float v) { Value(&v, 4); }
    void F64(double v) { Value(&v, 8); }
    void Text(const char* text)
    {
        // The length goes first, in the chosen byte order, and no terminator is stored; zeros then
        // fill up to four bytes, so "ab" takes 4 + 2 + 2 = 8.
        const size_t length = std::strlen(text);
        I32((SInt32)length);
        bytes.insert(bytes.end(), text, text + length);
        Pad();
    }
    void Pad()
    {
        // Counts from the start of this buffer, so the buffer has to begin where the record
        // begins.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
};

// Cuts one object's record out of a built file by the reader's own object table; a file the reader
// refuses gives an empty vector, which fails the comparison.
std::vector<UInt8> RecordBytes(const std::vector<UInt8>& file, SInt32 fileID)
{
    SerializedFile reader;
    if (!reader.InitializeMemory("record", file.data(), (int)file.size(), 0))
        return std::vector<UInt8>();
    const SerializedFile::ObjectInfo& info = reader.GetObjects().at(fileID);
    return std::vector<UInt8>(file.begin() + info.byteStart, file.begin() + info.byteStart + info.byteSize);
}
}

class AssetFileWriterBytes : public AssetFileFixture, public testing::WithParamInterface<bool>
{
};

TEST_P(AssetFileWriterBytes, ObjectDataHasTheLayoutOfItsFieldsInTheFilesByteOrder)
{
    const bool big = GetParam();
    const std::string main = Path("main"), other = Path("other");
    Item* elsewhere = MakeItem(9, "elsewhere");
    {
        AssetFileWriter writer(other);
        writer.AddObject(*elsewhere, 3);
        ASSERT_TRUE(writer.WriteFile(other));
    }
    Item* item = MakeItem(0x01020304, "ab");
    Item* sibling = MakeItem(2, "sibling");
    item->m_Small = 0x0506;
    item->m_Flag = true;
    item->m_Floats = {1.0f, -2.0f};
    item->m_Color = ColorRGBA32(10, 20, 30, 40);
    item->m_Position = Vector3f(0.5f, -1.0f, 2.0f);
    item->m_Precise = 0.5;
    item->m_Link = sibling;
    item->m_Immediate = elsewhere;
    item->m_Owned = {PPtr<Object>(sibling)};
    AssetFileWriter writer(main, 6, big);
    writer.AddObject(*item, 1);
    writer.AddObject(*sibling, 2);
    std::vector<UInt8> file = writer.Build();

    ValueBytes expected{big, {}};
    expected.Text("ab");           // m_Name
    expected.I32(0x01020304);      // m_Value
    expected.I16(0x0506);          // m_Small
    expected.Raw({1});             // m_Flag
    // The flag ends at byte 15 (8 + 4 + 2 + 1), so one zero follows before the next text.
    expected.Pad();
    expected.Text("ab");           // m_Label
    expected.I32(2);               // m_Floats
    expected.F32(1.0f);
    expected.F32(-2.0f);
    expected.Raw({10, 20, 30, 40}); // m_Color: the bytes in memory order in either byte order
    expected.F32(0.5f);            // m_Position
    expected.F32(-1.0f);
    expected.F32(2.0f);
    // No padding comes before the double: it starts at byte 52, which is not a multiple of 8.
    expected.F64(0.5);             // m_Precise
    expected.I32(0);               // m_Link: this file, file ID 2
    expected.I32(2);
    expected.I32(1);               // m_Immediate: the first external reference, file ID 3
    expected.I32(3);
    expected.I32(1);               // m_Owned
    expected.I32(0);
    expected.I32(2);
    EXPECT_EQ(RecordBytes(file, 1), expected.bytes);
    // The references to the sibling add no external entry.
    ASSERT_EQ(writer.GetExternals().size(), 1u);
    EXPECT_EQ(writer.GetExternals()[0].pathName, other);

    // And the reader takes the same bytes back to the same values.
    DestroyLiveObjects();
    RestartManager();
    ASSERT_TRUE(WriteBytes(main, file));
    LogCapture log;
    Object* read = PPtr<Object>::FromInstanceID(Manager().GetInstanceIDFromPathAndFileID(main, 1));
    ASSERT_NE(read, nullptr);
    // The class has to be checked first, since the static_cast below checks nothing.
    ASSERT_EQ(read->GetClassID(), kItemClassID);
    Item& back = *static_cast<Item*>(read);
    EXPECT_EQ(back.m_Value, 0x01020304);
    EXPECT_EQ(back.m_Small, 0x0506);
    EXPECT_TRUE(back.m_Flag);
    EXPECT_EQ(back.m_Floats, (std::vector<float>{1.0f, -2.0f}));
    EXPECT_TRUE(back.m_Color == ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(back.m_Position.y, -1.0f);
    EXPECT_EQ(back.m_Precise, 0.5);
    EXPECT_EQ(back.m_Link.GetInstanceID(), Manager().GetInstanceIDFromPathAndFileID(main, 2));
    EXPECT_EQ(back.m_Immediate.GetInstanceID(), Manager().GetInstanceIDFromPathAndFileID(other, 3));
    EXPECT_EQ(log.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, AssetFileWriterBytes, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "BigEndian" : "LittleEndian"; });
