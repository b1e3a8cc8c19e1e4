/*
 * Tests opening and reading of serialized asset files, using images built in memory either by
 * hand, byte by byte, or with AssetFileWriter. A test typically builds a valid image, damages or
 * varies a few bytes, opens it through Open and then checks the returned objects, the read error
 * and the log. The image is read in place, so its byte vector has to stay alive and unchanged
 * while the file is in use. LogCapture objects are placed where counting should begin, so moving
 * one changes which messages a test sees. Several tests store the same data under two type trees,
 * since a tree that matches the code gets the fast reader and a differing one the converting
 * reader.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

using namespace AssetTest;

namespace
{
// Byte-by-byte image of a file, written without the writer so that a writer and a reader that
// agree on a wrong layout cannot both pass.
struct HandBytes
{
    // Grows by appending only, so the order of the calls is the layout of the bytes.
    std::vector<UInt8> bytes;
    // Byte order for I32 and I16. Word takes its own flag because the file header is big-endian
    // even when the metadata and data are little-endian.
    bool big;

    void U8(UInt8 v) { bytes.push_back(v); }
    void Word(UInt32 v, bool bigEndian)
    {
        // The value 16 gives the bytes 0, 0, 0, 16 in big-endian order and 16, 0, 0, 0 in
        // little-endian order.
        for (int i = 0; i < 4; ++i)
            bytes.push_back((UInt8)(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
    void I32(SInt32 v) { Word((UInt32)v, big); }
    void I16(SInt16 v)
    {
        // Going through the unsigned type keeps the shift below well defined for negative values:
        // -2 becomes 0xFFFE and is stored as the bytes FF and FE, or FE and FF.
        UInt16 u = (UInt16)v;
        if (big)
        {
            U8((UInt8)(u >> 8));
            U8((UInt8)u);
        }
        else
        {
            U8((UInt8)u);
            U8((UInt8)(u >> 8));
        }
    }
    void Str(const char* s)
    {
        // Strings carry no length. The zero byte is their only end mark, so an empty string still
        // takes one byte.
        bytes.insert(bytes.end(), s, s + std::strlen(s));
        bytes.push_back(0);
    }
    // Writes one node of a type tree. Nodes follow each other depth first and the child count
    // alone tells where a subtree ends, so a caller must write exactly that many children next.
    void Node(SInt32 version, const char* type, const char* name, SInt32 size, SInt32 index, SInt32 isArray, SInt32 meta, SInt32 children)
    {
        Str(type);
        Str(name);
        I32(size);
        // The node layout depends on the version: version 2 has one more word after the size, and
        // version 3 has neither the index nor the meta flag. A node's five to eight numbers
        // therefore start at the same place but do not line up across versions.
        if (version == 2)
            I32(0);
        if (version != 3)
            I32(index);
        I32(isArray);
        I32(1);
        if (version != 3)
            I32(meta);
        I32(children);
    }
};

// The first word has four different bytes, so a wrong byte order changes it. The last one is
// written through I32 as -1 and has to come back as 0xFFFFFFFF.
const UInt32 kGUID[4] = {0x11223344, 2, 3, 0xFFFFFFFF};

// One stored blob of the bytes 7, 8, 9 under file ID 1, a destroyed record under file ID 5, and
// two external references; the tree lacks the name, so reading converts.
std::vector<UInt8> HandBuiltFile(SInt32 version, bool big)
{
    HandBytes data{{}, big};
    // The array's count comes first, then its three bytes, then one zero that pads the array to a
    // multiple of four as its align flag demands. That makes 4 + 3 + 1 = 8 bytes, the size stored
    // in the object record.
    data.I32(3);
    data.U8(7);
    data.U8(8);
    data.U8(9);
    data.U8(0);

    HandBytes meta{{}, big};
    // The metadata begins with its own byte order, as a single byte that can be read before the
    // order is known. All numbers after it follow that order.
    meta.U8(big ? 1 : 0);
    // One type follows: its class ID, then its tree of five nodes. The child counts 1, 1, 2, 0, 0
    // nest them as root, vector, array and the array's two element nodes.
    meta.I32(1);
    meta.I32(kBlobClassID);
    meta.Node(version, "AssetTestBlob", "Base", -1, 0, 0, kAnyChildUsesAlignBytesFlag, 1);
    meta.Node(version, "vector", "m_Bytes", -1, 1, 0, kAnyChildUsesAlignBytesFlag, 1);
    meta.Node(version, "Array", "Array", -1, 2, 1, kAlignBytesFlag, 2);
    meta.Node(version, "SInt32", "size", 4, 3, 0, 0, 0);
    meta.Node(version, "UInt8", "data", 1, 4, 0, 0, 0);
    meta.I32(2);
    for (SInt32 fileID : {1, 5})
    {
        meta.I32(fileID);
        // Positions count from the start of the file. The header takes 16 bytes, so the first
        // record's data is at 16 and the second's, 8 bytes further, at 24.
        meta.I32(fileID == 1 ? 16 : 24);
        meta.I32(8);
        // The type ID picks the stored tree and the 16-bit class ID after it picks the class to
        // create. They are equal here, but other tests make them differ.
        meta.I32(kBlobClassID);
        meta.I16((SInt16)kBlobClassID);
        // A nonzero last field marks the object as destroyed. The record stays in the table, and
        // its ID still counts towards the highest one.
        meta.I16(fileID == 5 ? 1 : 0);
    }
    meta.I32(2);
    // Versions 5 and 6 store a GUID and a type before each external path and one string after the
    // whole list. Version 6 also puts an extra name in front of each GUID. Older versions store
    // the path alone.
    const bool guid = version == 5 || version == 6;
    if (version == 6)
        meta.Str("extra");
    if (guid)
    {
        for (UInt32 w : kGUID)
            meta.I32((SInt32)w);
        meta.I32(3);
    }
    meta.Str("Library/Other File");
    // The second reference has no extra name, GUID or type, yet the fields must still be written
    // as an empty string and zeros, or the path after them would be read from the wrong place.
    if (version == 6)
        meta.Str("");
    if (guid)
    {
        for (int i = 0; i < 4; ++i)
            meta.I32(0);
        meta.I32(0);
    }
    meta.Str("level1");
    if (guid)
        meta.Str("end");

    // The destroyed record has eight zero bytes of its own.
    data.bytes.resize(16, 0);
    HandBytes file{{}, true};
    // The total counts the header too: 16 bytes of header, 16 of data and then the metadata, which
    // comes last. A reader can thus find the metadata by subtracting its size from the file's
    // size.
    const UInt32 total = (UInt32)(16 + data.bytes.size() + meta.bytes.size());
    // The header words are big-endian whatever the byte order of the rest: metadata size at byte
    // 0, file size at byte 4, version at byte 8.
    file.Word((UInt32)meta.bytes.size(), true);
    file.Word(total, true);
    file.Word((UInt32)version, true);
    file.Word(0, true);
    file.bytes.insert(file.bytes.end(), data.bytes.begin(), data.bytes.end());
    file.bytes.insert(file.bytes.end(), meta.bytes.begin(), meta.bytes.end());
    return file.bytes;
}

TypeTree HandTree()
{
    // The same five nodes that HandBuiltFile writes as bytes. The two must be changed together,
    // since the layout test compares the writer's output from this tree with those bytes.
    TypeTree root;
    auto set = [](TypeTree& n, const char* type, const char* name, SInt32 size, SInt32 index, SInt32 isArray, SInt32 meta) {
        n.m_Type = type;
        n.m_Name = name;
        n.m_ByteSize = size;
        n.m_Index = index;
        n.m_IsArray = isArray;
        n.m_MetaFlag = meta;
    };
    set(root, "AssetTestBlob", "Base", -1, 0, 0, kAnyChildUsesAlignBytesFlag);
    TypeTree& bytes = root.AddChild();
    set(bytes, "vector", "m_Bytes", -1, 1, 0, kAnyChildUsesAlignBytesFlag);
    TypeTree& array = bytes.AddChild();
    set(array, "Array", "Array", -1, 2, 1, kAlignBytesFlag);
    set(array.AddChild(), "SInt32", "size", 4, 3, 0, 0);
    set(array.AddChild(), "UInt8", "data", 1, 4, 0, 0);
    return root;
}

// Opens a file image; the image must outlive the file.
std::unique_ptr<SerializedFile> Open(const std::vector<UInt8>& bytes, bool* ok = nullptr)
{
    // The file is returned even when opening fails, so that a test can still ask it for its read
    // error. A caller that passes no flag relies on the image being valid.
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    bool opened = file->InitializeMemory("memory file", bytes.data(), (int)bytes.size(), 0);
    if (ok != nullptr)
        *ok = opened;
    return file;
}

void PutBigEndian(std::vector<UInt8>& bytes, size_t offset, UInt32 value)
{
    // Overwrites four bytes in place without growing the vector, so the offset must leave room for
    // them. Tests use it on the header words.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = (UInt8)(value >> (24 - 8 * i));
}

UInt32 GetBigEndian(const std::vector<UInt8>& bytes, size_t offset)
{
    // Each byte is widened to UInt32 before the shift. As a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return (UInt32(bytes[offset]) << 24) | (UInt32(bytes[offset + 1]) << 16) | (UInt32(bytes[offset + 2]) << 8) | bytes[offset + 3];
}

struct LayoutCase
{
    SInt32 version;
    bool big;
};

std::string LayoutName(const testing::TestParamInfo<LayoutCase>& info)
{
    // GoogleTest wants names that are unique and made of letters, digits and underscores. Version
    // 4 gives v4_big and v4_little.
    return "v" + std::to_string(info.param.version) + (info.param.big ? "_big" : "_little");
}
}

class SerializedFileLayout : public AssetFileFixture, public testing::WithParamInterface<LayoutCase>
{
};

TEST_P(SerializedFileLayout, HandBuiltFileReadsAndTheWriterMakesTheSameBytes)
{
    const SInt32 version = GetParam().version;
    const bool big = GetParam().big;
    std::vector<UInt8> hand = HandBuiltFile(version, big);

    bool ok = false;
    std::unique_ptr<SerializedFile> file = Open(hand, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(file->GetFormatVersion(), version);
    EXPECT_EQ(file->IsFileBigEndian(), big);
    // The destroyed record is listed too, so there are two objects although just one can be read.
    ASSERT_EQ(file->GetObjects().size(), 2u);
    const SerializedFile::ObjectInfo& info = file->GetObjects().at(1);
    EXPECT_EQ(info.byteStart, 16);
    EXPECT_EQ(info.byteSize, 8);
    EXPECT_EQ(info.typeID, kBlobClassID);
    EXPECT_EQ(info.classID, kBlobClassID);
    EXPECT_TRUE(file->IsAvailable(1));
    EXPECT_FALSE(file->IsAvailable(5));
    EXPECT_EQ(file->GetHighestID(), 5);

    const std::vector<FileIdentifier>& externals = file->GetExternalRefs();
    ASSERT_EQ(externals.size(), 2u);
    EXPECT_EQ(externals[0].pathName, "Library/Other File");
    EXPECT_EQ(externals[1].pathName, "level1");
    const bool guid = version == 5 || version == 6;
    EXPECT_EQ(externals[0].guid[0], guid ? kGUID[0] : 0u);
    EXPECT_EQ(externals[0].guid[3], guid ? kGUID[3] : 0u);
    EXPECT_EQ(externals[0].type, guid ? 3 : 0);
    EXPECT_EQ(externals[0].extraName, version == 6 ? "extra" : "");

    // Capturing starts after the file is open because opening reports the destroyed record 5.
    // Started earlier, the count of zero below would fail.
    LogCapture log;
    Object* object = file->ReadObject(1, 0, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), kBlobClassID);
    EXPECT_EQ(static_cast<Blob*>(object)->m_Bytes, (std::vector<UInt8>{7, 8, 9}));
    // The first message is looked up only when the check fails, and then there is at least one, so
    // the index is valid.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
    DestroyObject(object);

    AssetFileWriter writer("hand", version, big);
    writer.SetType(kBlobClassID, HandTree());
    // Bytes 16 to 23 of the hand-built image are the blob's stored data, passed on as they are.
    // The comparison below is then about the layout around the data.
    writer.AddRawObject(1, (SInt16)kBlobClassID, kBlobClassID, std::vector<UInt8>(hand.begin() + 16, hand.begin() + 24));
    writer.AddRawObject(5, (SInt16)kBlobClassID, kBlobClassID, std::vector<UInt8>(8, 0), true);
    FileIdentifier other;
    other.pathName = "Library/Other File";
    // The extra name, GUID, type and trailing string are given for every version. The writer has
    // to drop those that a version cannot store for the bytes to match.
    other.extraName = "extra";
    other.type = 3;
    std::memcpy(other.guid, kGUID, sizeof kGUID);
    writer.AddExternal(other);
    FileIdentifier level;
    level.pathName = "level1";
    writer.AddExternal(level);
    writer.SetTrailingString("end");
    EXPECT_EQ(writer.Build(), hand);
}

INSTANTIATE_TEST_SUITE_P(Versions, SerializedFileLayout,
    testing::Values(LayoutCase{2, false}, LayoutCase{3, false}, LayoutCase{4, false}, LayoutCase{5, false},
        LayoutCase{6, false}, LayoutCase{4, true}, LayoutCase{5, true}, LayoutCase{6, true}),
    LayoutName);

class SerializedFileHeader : public AssetFileFixture
{
protected:
    // A version 4 file (no trailing string, so version 0 reads the same layout) with one blob.
    std::vector<UInt8> ValidFile()
    {
        Blob* blob = static_cast<Blob*>(Object::Produce(kBlobClassID));
        blob->m_Bytes = {1, 2};
        AssetFileWriter writer(Path("valid"), 4);
        writer.AddObject(*blob, 1);
        std::vector<UInt8> bytes = writer.Build();
        DestroyObject(blob);
        return bytes;
    }
};

TEST_F(SerializedFileHeader, RefusesEveryBrokenHeader)
{
    const std::vector<UInt8> valid = ValidFile();
    const UInt32 metadataSize = GetBigEndian(valid, 0);
    // The metadata is the last block of the file, so this is the position of its first byte, the
    // one that tells the byte order.
    const size_t metadataOffset = valid.size() - metadataSize;
    // Each refusal keeps its reason for the file's owner to report.
    struct Case
    {
        const char* what;
        std::function<void(std::vector<UInt8>&)> damage;
        const char* reason;
    };
    const std::string size = std::to_string(valid.size());
    // An empty reason means that the file must open. The other reasons are only the beginning of
    // the expected text, which lets a case leave out numbers that depend on the size of the valid
    // file.
    const Case cases[] = {
        {"as written", [](std::vector<UInt8>&) {}, ""},
        {"empty", [](std::vector<UInt8>& b) { b.clear(); }, "it is empty"},
        {"eleven bytes", [](std::vector<UInt8>& b) { b.resize(11); }, "it is truncated: 11 bytes, shorter than a header"},
        {"twelve bytes of header only", [](std::vector<UInt8>& b) { b.resize(12); }, "it is truncated: 12 bytes where its header says"},
        {"metadata size all ones", [](std::vector<UInt8>& b) { PutBigEndian(b, 0, 0xFFFFFFFF); },
            "its header is invalid: a metadata block of 4294967295 bytes does not fit"},
        {"metadata size zero", [](std::vector<UInt8>& b) { PutBigEndian(b, 0, 0); }, "its header is invalid: a metadata block of 0 bytes"},
        {"metadata before the start", [](std::vector<UInt8>& b) { PutBigEndian(b, 0, (UInt32)b.size() + 1); },
            "its header is invalid: a metadata block of"},
        {"file size one more", [](std::vector<UInt8>& b) { PutBigEndian(b, 4, (UInt32)b.size() + 1); }, "it is truncated"},
        {"file size one less", [](std::vector<UInt8>& b) { PutBigEndian(b, 4, (UInt32)b.size() - 1); }, "it is longer than its header says"},
        {"a byte appended", [](std::vector<UInt8>& b) { b.push_back(0); }, "it is longer than its header says"},
        {"version 1", [](std::vector<UInt8>& b) { PutBigEndian(b, 8, 1); }, "its header is invalid: format version 1 is not"},
        {"version 7", [](std::vector<UInt8>& b) { PutBigEndian(b, 8, 7); }, "its header is invalid: format version 7 is not"},
        {"largest version", [](std::vector<UInt8>& b) { PutBigEndian(b, 8, 0x7FFFFFFF); }, "its header is invalid: format version 2147483647 is not"},
        {"version -1", [](std::vector<UInt8>& b) { PutBigEndian(b, 8, 0xFFFFFFFF); }, "its header is invalid: format version -1 is not"},
        {"smallest version", [](std::vector<UInt8>& b) { PutBigEndian(b, 8, 0x80000000); },
            "its header is invalid: format version -2147483648 is not"},
        {"version 0", [](std::vector<UInt8>& b) { PutBigEndian(b, 8, 0); }, ""},
        {"endianness byte 2", [=](std::vector<UInt8>& b) { b[metadataOffset] = 2; },
            "its header is invalid: the metadata block at byte"},
        {"endianness byte 255", [=](std::vector<UInt8>& b) { b[metadataOffset] = 255; },
            "its header is invalid: the metadata block at byte"},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        // Each case damages a fresh copy, so no damage carries over to the next one.
        std::vector<UInt8> bytes = valid;
        c.damage(bytes);
        bool ok = false;
        std::unique_ptr<SerializedFile> file = Open(bytes, &ok);
        EXPECT_EQ(ok, c.reason[0] == '\0') << c.what;
        // Position 0 means that the error starts with the reason. An empty reason is found at 0 in
        // any text, so the next check is the one that proves a successful open left no error.
        EXPECT_EQ(file->GetReadError().find(c.reason), 0u) << c.what << ": " << file->GetReadError();
        EXPECT_EQ(file->GetReadError().empty(), ok) << c.what;
    }
    // Refusals are silent: the owner discards the file.
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SerializedFileHeader, MetadataThatRunsPastItsBlockMakesTheFileUnreadable)
{
    // Versions 3, 4 and 6 differ in their tree nodes and external references, so the cuts fall in
    // differently shaped tables.
    for (SInt32 version : {3, 4, 6})
    {
        std::vector<UInt8> hand = HandBuiltFile(version, false);
        const UInt32 metadataSize = GetBigEndian(hand, 0);
        const size_t offset = hand.size() - metadataSize;
        LogCapture quiet;
        // Every shorter block, with the header made to agree, ends inside some table.
        for (UInt32 size = 0; size < metadataSize; ++size)
        {
            std::vector<UInt8> cut(hand.begin(), hand.begin() + offset + size);
            // Both header sizes are rewritten to agree with the cut file. Otherwise the header
            // check would refuse it and the tables would not be reached.
            PutBigEndian(cut, 0, size);
            PutBigEndian(cut, 4, (UInt32)cut.size());
            // Starts as true so that the check passes only if opening really reported a failure.
            bool ok = true;
            Open(cut, &ok);
            EXPECT_FALSE(ok) << "version " << version << ", metadata cut to " << size << " bytes";
        }
        // Counts far beyond the block are refused before anything is sized by them.
        const size_t typeCount = offset + 1;
        // The image holds one type. A count of 2 is the smallest excess, which makes the reader
        // take the object table for another type, while 0x80000000 is negative when read as
        // signed.
        for (UInt32 count : {0x7FFFFFFFu, 0x80000000u, 2u})
        {
            std::vector<UInt8> bytes = hand;
            // The copy uses the byte order of the machine, which fits the little-endian image on a
            // little-endian host.
            std::memcpy(&bytes[typeCount], &count, 4);
            bool ok = true;
            Open(bytes, &ok);
            EXPECT_FALSE(ok) << "type count " << count;
        }
    }
}

class SerializedFileObjects : public AssetFileFixture, public testing::WithParamInterface<bool>
{
protected:
    // Item 1 (current layout), item 2 stored in the old layout under the item class, blob 3.
    std::vector<UInt8> MixedFile(bool big)
    {
        Item* item = MakeItem(42, "current");
        item->m_Small = -7;
        item->m_Flag = true;
        item->m_Floats = {1.5f, -2.0f};
        OldItem* old = static_cast<OldItem*>(Object::Produce(kOldItemClassID));
        old->m_Label = "old";
        old->m_Count = 300;
        old->m_Floats = {3.0f};
        Blob* blob = static_cast<Blob*>(Object::Produce(kBlobClassID));
        blob->m_Bytes = {5, 6, 7};
        AssetFileWriter writer(Path("mixed"), 6, big);
        writer.AddObject(*item, 1);
        // The record keeps the old item's type ID, and so its tree, but names the item class.
        // Reading it creates an Item from data laid out for an OldItem.
        writer.AddObject(*old, 2, kItemClassID);
        writer.AddObject(*blob, 3);
        std::vector<UInt8> bytes = writer.Build();
        // The sources are destroyed before the image is read, so the tests look at objects that
        // come from the bytes alone.
        DestroyLiveObjects();
        return bytes;
    }
};

TEST_P(SerializedFileObjects, CompatibleTreesReadFastAndChangedOnesConvert)
{
    std::vector<UInt8> bytes = MixedFile(GetParam());
    std::unique_ptr<SerializedFile> file = Open(bytes);
    LogCapture log;

    Item* current = static_cast<Item*>(file->ReadObject(1, 0, kCreateObjectDefault));
    ASSERT_NE(current, nullptr);
    // A matching tree supplies every field, so the object is not reset first. The converting
    // reader below does reset, as fields missing from the stored tree need a default.
    EXPECT_FALSE(current->m_ResetCalled);
    EXPECT_EQ(current->m_Value, 42);
    EXPECT_EQ(current->m_Small, -7);
    EXPECT_TRUE(current->m_Flag);
    EXPECT_EQ(current->m_Label, "current");
    EXPECT_EQ(current->GetName(), "current");
    EXPECT_EQ(current->m_Floats, (std::vector<float>{1.5f, -2.0f}));
    EXPECT_TRUE(file->GetTypes().at(kItemClassID).GetEqual());

    Item* converted = static_cast<Item*>(file->ReadObject(2, 0, kCreateObjectDefault));
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->m_ResetCalled);
    // 300 is what the old item held in m_Count, so the value was found through the stored tree and
    // not by its position in the data.
    EXPECT_EQ(converted->m_Value, 300);
    EXPECT_EQ(converted->m_Label, "old");
    EXPECT_EQ(converted->m_Floats, (std::vector<float>{3.0f}));
    EXPECT_FALSE(file->GetTypes().at(kOldItemClassID).GetEqual());

    Blob* blob = static_cast<Blob*>(file->ReadObject(3, 0, kCreateObjectDefault));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->m_Bytes, (std::vector<UInt8>{5, 6, 7}));
    EXPECT_EQ(log.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SerializedFileObjects, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST_F(SerializedFileHeader, RecordLongerThanItsDataIsReportedByTheFastReaderOnly)
{
    Blob* blob = static_cast<Blob*>(Object::Produce(kBlobClassID));
    blob->m_Bytes = {1, 2, 3, 4};
    TypeTree tree;
    GenerateTypeTree(*blob, tree);
    std::vector<UInt8> data = WriteObjectToBytes(*blob);
    DestroyObject(blob);
    // The object needs 12 of these bytes, so the record is now 20 long with 8 that no field
    // claims.
    data.resize(data.size() + 8, 0);

    AssetFileWriter writer(Path("long"), 6);
    writer.SetType(kBlobClassID, tree);
    writer.AddRawObject(1, (SInt16)kBlobClassID, kBlobClassID, data);
    // The same data under a tree with one more (absent) field: read by name.
    TypeTree changed = tree;
    TypeTree& extra = changed.AddChild();
    extra.m_Type = "int";
    extra.m_Name = "m_Missing";
    extra.m_ByteSize = 4;
    // 77 is only a key for the changed tree. The record that uses it still names the blob class,
    // so both records create a Blob from equal data.
    writer.SetType(77, changed);
    writer.AddRawObject(2, (SInt16)kBlobClassID, 77, data);
    std::vector<UInt8> bytes = writer.Build();
    std::unique_ptr<SerializedFile> file = Open(bytes);

    LogCapture log;
    Object* fast = file->ReadObject(1, 0, kCreateObjectDefault);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(static_cast<Blob*>(fast)->m_Bytes.size(), 4u);
    // The fast reader demands an exact fit, and 12 != 20 is reported. The converting reader
    // complains only when it goes beyond the record, and 12 > 20 does not hold, hence the silence
    // further down.
    EXPECT_EQ(log.CountContaining("position - info.byteStart != info.byteSize"), 1);
    log.Clear();
    Object* safe = file->ReadObject(2, 0, kCreateObjectDefault);
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(static_cast<Blob*>(safe)->m_Bytes.size(), 4u);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SerializedFileHeader, ReadsThatRunPastTheirRecordAreReportedAndKeepTheObject)
{
    Blob* blob = static_cast<Blob*>(Object::Produce(kBlobClassID));
    blob->m_Bytes = {1, 2, 3, 4};
    TypeTree tree;
    GenerateTypeTree(*blob, tree);
    std::vector<UInt8> data = WriteObjectToBytes(*blob);
    DestroyObject(blob);
    // The name's length, the array's count and its four bytes.
    ASSERT_EQ(data.size(), 12u);
    TypeTree changed = tree;
    TypeTree& extra = changed.AddChild();
    extra.m_Type = "int";
    extra.m_Name = "m_Missing";
    extra.m_ByteSize = 4;

    struct Case
    {
        const char* what;
        size_t size;
        bool fast;
    };
    // Cut inside the array's bytes, and right after its count, where the reader stops exactly at
    // the record's end although it wanted more.
    const Case cases[] = {
        {"fast, cut inside the bytes", 10, true},
        {"fast, cut after the count", 8, true},
        {"safe, cut inside the bytes", 10, false},
        {"safe, cut after the count", 8, false},
    };
    for (const Case& c : cases)
    {
        AssetFileWriter writer(Path("cut"), 6);
        writer.SetType(kBlobClassID, tree);
        writer.SetType(77, changed);
        // The type ID alone chooses the reader: the blob's own tree matches the code, while tree
        // 77 has a field the code lacks and forces the conversion.
        writer.AddRawObject(1, (SInt16)kBlobClassID, c.fast ? kBlobClassID : 77,
            std::vector<UInt8>(data.begin(), data.begin() + c.size));
        std::vector<UInt8> bytes = writer.Build();
        std::unique_ptr<SerializedFile> file = Open(bytes);
        LogCapture log;
        Object* object = file->ReadObject(1, 0, kCreateObjectDefault);
        EXPECT_NE(object, nullptr) << c.what;
        EXPECT_EQ(log.CountContaining(c.fast ? "position - info.byteStart != info.byteSize" : "position - info.byteStart > info.byteSize"), 1)
            << c.what;
        // Named with the object, its class and file, how far the read ran and what is kept.
        std::vector<std::string> lines = log.Messages();
        // The file's name is replaced by a fixed word so that the expected line can be written
        // without it. The checks further down put the real name back.
        for (std::string& line : lines)
            line = ReplaceAll(line, file->GetPathName(), "FILE");
        const std::string named = "the " + Object::ClassIDToString(kBlobClassID) + " with file ID 1 in 'FILE'";
        // The summary has to be the last message, after whatever the reader itself reported on the
        // way.
        EXPECT_EQ(lines.back(), "The data of " + named + " runs past the end of its " + std::to_string(c.size) + " bytes (position - info.byteStart "
                + (c.fast ? "!=" : ">") + " info.byteSize): what was read is kept")
            << c.what;
        // The converting reader meets the end in the cache; the fast one finds the count too
        // large first.
        if (!c.fast)
            EXPECT_GE(log.CountContaining("The file '" + file->GetPathName() + "' is corrupted! Remove it and launch halvo again!\n[Position out of "
                      "bounds!] Reading " + ReplaceAll(named, "FILE", file->GetPathName()) + ": the rest of its data reads as zeros."),
            1)
            << c.what << testing::PrintToString(log.Messages());
        else
            EXPECT_EQ(log.CountContaining("Corrupt serialized data in '" + file->GetPathName() + "': the size 4 of field 'm_Bytes' at byte 20 "
                          "does not fit the " + std::to_string(c.size - 8) + " bytes left of " + ReplaceAll(named, "FILE", file->GetPathName())),
                1)
                << c.what << testing::PrintToString(log.Messages());
        if (object != nullptr)
            DestroyObject(object);
    }
}

TEST_F(SerializedFileHeader, UnreadableRecordsYieldNullAndLeaveTheOthersReadable)
{
    Blob* blob = static_cast<Blob*>(Object::Produce(kBlobClassID));
    blob->m_Bytes = {9};
    AssetFileWriter writer(Path("records"), 6);
    writer.AddObject(*blob, 1);
    const std::vector<UInt8> data = {0, 0, 0, 0, 0, 0, 0, 0};
    // The records differ in one respect each: an unknown class, an abstract class, a type ID
    // without a tree, and a destroyed mark. Their data is the same, so the data cannot be the
    // cause of a difference.
    writer.AddRawObject(2, 999, kBlobClassID, data);
    writer.AddRawObject(3, (SInt16)kAbstractClassID, kBlobClassID, data);
    writer.AddRawObject(4, (SInt16)kBlobClassID, 12345, data);
    writer.AddRawObject(6, (SInt16)kBlobClassID, kBlobClassID, data, true);
    // An engine class whose factory exists but, the class being abstract, yields nothing.
    writer.AddRawObject(9, (SInt16)ClassID(NamedObject), kBlobClassID, data);
    std::vector<UInt8> bytes = writer.Build();
    DestroyObject(blob);
    // Declared outside the block so that the file outlives the log capture that covers only its
    // opening.
    std::unique_ptr<SerializedFile> file;
    {
        // A record that says its object was destroyed is named as the file opens.
        LogCapture log;
        file = Open(bytes);
        EXPECT_EQ(log.CountContaining("The object table of 'memory file' marks the object of class 4054 with file ID 6 as destroyed: the "
                                      "player never reads it, and every reference to it reads as missing"),
            1);
        EXPECT_EQ(log.Count(), 1u);
    }
    ASSERT_EQ(file->GetObjects().size(), 6u);
    // Kept in a named string because the table below stores a bare pointer to its characters.
    const std::string abstractEngineClass = "Could not produce class with ID " + std::to_string(ClassID(NamedObject));

    struct Case
    {
        SInt32 fileID;
        const char* message;
    };
    // A null message means that the read must fail silently. ID 6 was already reported when the
    // file was opened, and ID 8 is in no record at all.
    const Case cases[] = {
        {2, "Could not produce class with ID 999"},
        {3, "Could not produce class with ID 4053"},
        {4, "type ID 12345"},
        {6, nullptr},
        {8, nullptr},
        {9, abstractEngineClass.c_str()},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(file->ReadObject(c.fileID, 0, kCreateObjectDefault), nullptr) << c.fileID;
        if (c.message == nullptr)
            EXPECT_EQ(log.Count(), 0u) << c.fileID;
        else
            EXPECT_EQ(log.CountContaining(c.message), 1) << c.fileID;
    }
    LogCapture log;
    Object* readable = file->ReadObject(1, 0, kCreateObjectDefault);
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(static_cast<Blob*>(readable)->m_Bytes, std::vector<UInt8>{9});
    EXPECT_EQ(log.Count(), 0u);

    std::vector<SInt32> ids;
    file->GetAllFileIDs(ids);
    // Unknown class, abstract class and destroyed record are left out; a missing type is not
    // known before reading.
    EXPECT_EQ(ids, (std::vector<SInt32>{1, 4}));
    // The highest ID comes from the whole table, including records that cannot be read, so a new
    // object numbered after it would not clash with them.
    EXPECT_EQ(file->GetHighestID(), 9);
}

TEST_F(SerializedFileHeader, RecordOutsideTheFileIsUnreadable)
{
    std::vector<UInt8> hand = HandBuiltFile(6, false);
    const size_t recordStart = hand.size() - GetBigEndian(hand, 0);
    // Find the first object record: the byteStart 16 right after file ID 1.
    std::vector<UInt8> pattern = {1, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
    std::vector<UInt8>::iterator at = std::search(hand.begin() + recordStart, hand.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, hand.end());
    // The record is 8 bytes long. The first start lies before the file, the second inside it but
    // with an end 4 bytes too far, and the third far beyond it, though its end still fits in a
    // signed 32-bit number.
    for (SInt32 start : {-4, (SInt32)hand.size() - 4, 0x7FFFFFF0})
    {
        std::vector<UInt8> bytes = hand;
        // The pattern begins with the file ID, so the start position to overwrite is 4 bytes into
        // the match.
        std::memcpy(&bytes[at - hand.begin() + 4], &start, 4);
        // The image opens even so: a record's range is checked when its object is read, which is
        // why the message is looked for after ReadObject.
        std::unique_ptr<SerializedFile> file = Open(bytes);
        LogCapture log;
        EXPECT_EQ(file->ReadObject(1, 0, kCreateObjectDefault), nullptr) << start;
        EXPECT_EQ(log.CountContaining("lies outside the file"), 1) << start;
    }
}

TEST_F(SerializedFileHeader, DestroyingRecords)
{
    std::vector<UInt8> hand = HandBuiltFile(6, false);
    std::unique_ptr<SerializedFile> file = Open(hand);
    EXPECT_TRUE(file->DestroyObject(1));
    EXPECT_FALSE(file->IsAvailable(1));
    EXPECT_EQ(file->ReadObject(1, 0, kCreateObjectDefault), nullptr);
    // The file holds no object 9, so the call returns false. It still raises the highest ID from 5
    // to 9, as the check below shows.
    EXPECT_FALSE(file->DestroyObject(9));
    EXPECT_FALSE(file->IsAvailable(9));
    EXPECT_EQ(file->GetHighestID(), 9);
    std::vector<SInt32> ids;
    file->GetAllFileIDs(ids);
    // Nothing is left to list: 1 was destroyed just now and 5 was already marked so in the image.
    EXPECT_TRUE(ids.empty());

    SerializedFile empty;
    EXPECT_EQ(empty.GetHighestID(), 0);
}

TEST_F(SerializedFileHeader, OpensFilesOnDiskAndRefusesToWrite)
{
    std::vector<UInt8> hand = HandBuiltFile(5, true);
    ASSERT_TRUE(WriteBytes(Path("disk"), hand));
    SerializedFile file;
    ASSERT_TRUE(file.Initialize(Path("disk"), 16384, 2, true, 0));
    Object* object = file.ReadObject(1, 0, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<Blob*>(object)->m_Bytes, (std::vector<UInt8>{7, 8, 9}));

    SerializedFile missing;
    EXPECT_FALSE(missing.Initialize(Path("missing"), 16384, 2, true, 0));

    // A file longer than the reader can hold (here 8 GB that were never written) says so, rather
    // than a length of -1.
    const int huge = open(Path("huge").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(huge, 0);
    // Setting the length alone makes a file of 2^33 bytes without writing them. The cast matters
    // because 8 << 30 does not fit in an int, and a length cut to 32 bits would be 0 and look like
    // an empty file.
    ASSERT_EQ(ftruncate(huge, off_t(8) << 30), 0);
    close(huge);
    SerializedFile tooLong;
    EXPECT_FALSE(tooLong.Initialize(Path("huge"), 16384, 2, true, 0));
    EXPECT_EQ(tooLong.GetReadError(), "it is larger than an asset file can be (2 GiB)");

    LogCapture log;
    SerializedFile writing;
    // The fourth argument is false here, which asks for writing. The call still succeeds and sets
    // the version and byte order, and the refusal shows only in the log.
    EXPECT_TRUE(writing.Initialize(Path("new"), 16384, 2, false, kSerializedFileBigEndian));
    EXPECT_EQ(log.CountContaining("Write serialize not supported"), 1);
    EXPECT_TRUE(writing.IsFileBigEndian());
    EXPECT_EQ(writing.GetFormatVersion(), 6);
    EXPECT_EQ(writing.GetMetadataOffset(), 12);
}

TEST_F(SerializedFileHeader, ObjectsWithTheirOwnLayoutEachStoreTheirTree)
{
    Scripted* number = static_cast<Scripted*>(Object::Produce(kScriptedClassID));
    // The kind decides which field a Scripted object stores, so two objects of this one class have
    // different trees.
    number->m_Kind = 1;
    number->m_Number = 77;
    Scripted* text = static_cast<Scripted*>(Object::Produce(kScriptedClassID));
    text->m_Kind = 2;
    text->m_Text = "words";
    AssetFileWriter writer(Path("scripted"));
    writer.AddObject(*number, 1);
    writer.AddObject(*text, 2);
    std::vector<UInt8> bytes = writer.Build();
    DestroyLiveObjects();

    std::unique_ptr<SerializedFile> file = Open(bytes);
    EXPECT_EQ(file->GetTypes().size(), 2u);
    // The class ID cannot tell the two trees apart, so each record needs a type ID of its own.
    // Sharing one would read the second object with the first one's layout.
    EXPECT_NE(file->GetObjects().at(1).typeID, file->GetObjects().at(2).typeID);
    LogCapture log;
    Scripted* readNumber = static_cast<Scripted*>(file->ReadObject(1, 0, kCreateObjectDefault));
    Scripted* readText = static_cast<Scripted*>(file->ReadObject(2, 0, kCreateObjectDefault));
    ASSERT_TRUE(readNumber && readText);
    EXPECT_EQ(readNumber->m_Number, 77);
    EXPECT_EQ(readText->m_Text, "words");
    EXPECT_EQ(log.Count(), 0u);
}
