/*
 * Checks the tables that map tags and layers to numbers, and the stored form of them that a
 * TagManager writes and reads. The tables are global: names registered through the free functions
 * show up in what a manager writes, and reading into a manager changes what the lookups answer.
 * The fixture therefore restores the built-in entries before and after its tests. The report tests
 * also need a manager in its context slot, and a LogCapture that exists before the duplicates are
 * registered.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

namespace
{
class Tags : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        RegisterDefaultTagsAndLayerMasks();
    }
    void TearDown() override { RegisterDefaultTagsAndLayerMasks(); }
};

struct TagCase
{
    const char* name;
    int number;
};
// No entry has tag number 4 or layer number 3. The empty lookups in the first test depend on these
// gaps.
const TagCase kBuiltinTags[] = {
    {"Untagged", 0}, {"Respawn", 1}, {"Finish", 2}, {"EditorOnly", 3}, {"MainCamera", 5}, {"GameController", 7}, {"Player", 6}};
const TagCase kBuiltinLayers[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}};
}

TEST_F(Tags, BuiltinTagsAndLayersAreRegistered)
{
    for (const TagCase& tag : kBuiltinTags)
    {
        EXPECT_EQ(StringToTag(tag.name), tag.number) << tag.name;
        EXPECT_EQ(TagToString(unsigned(tag.number)), tag.name);
    }
    for (const TagCase& layer : kBuiltinLayers)
    {
        EXPECT_EQ(StringToLayer(layer.name), layer.number) << layer.name;
        EXPECT_EQ(LayerToString(unsigned(layer.number)), layer.name);
    }
    // A number without a name gives an empty string, and so does a layer above 31. Taken as
    // signed, 0xFFFFFFFF could pass an upper bound check as -1, so it is tried as well.
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(LayerToString(32), "");
    EXPECT_EQ(LayerToString(0xFFFFFFFFul), "");
    // Names match by exact case: "Player" is tag 6, while "player" is unknown and gives -1.
    EXPECT_EQ(StringToTag("player"), -1);
    EXPECT_EQ(StringToLayer("Nothing"), -1);
    EXPECT_EQ(GetDefaultLayer(), 0);
}

TEST_F(Tags, DuplicatesAreLoggedAndTheFirstEntryStays)
{
    TagManager* manager = static_cast<TagManager*>(Object::Produce(ClassID(TagManager)));
    // The reports carry the manager found in this slot as their context, which the loop below
    // compares.
    GetManagerContext().m_Managers[ManagerContext::kTagManager] = manager;
    LogCapture log;

    RegisterTag(20000, "Ball");
    // The two directions are kept apart. Number 20000 keeps its first name "Ball", yet the new
    // name "Puck" still leads to 20000.
    RegisterTag(20000, "Puck");
    EXPECT_EQ(TagToString(20000), "Ball");
    EXPECT_EQ(StringToTag("Puck"), 20000);
    // The reverse case: a known name with a new number keeps leading to its first number, 20000.
    RegisterTag(20001, "Ball");
    EXPECT_EQ(StringToTag("Ball"), 20000);
    // Layer 8 takes the name "Default" for itself, but the name still leads to layer 0. Since 8 is
    // now named, "Second" on the next line is reported too.
    RegisterLayer(8, "Default");
    RegisterLayer(8, "Second");
    // An empty name may repeat without a report.
    RegisterTag(20002, "");
    RegisterTag(20003, "");

    ASSERT_EQ(log.Count(), 4u);
    const struct
    {
        const char* message;
        int line;
    } expected[] = {
        {"Default GameObject Tag for name: Puck already registered", 123},
        {"Default GameObject Tag: Ball already registered", 120},
        {"Default GameObject BitMask: Default already registered", 129},
        {"Default GameObject BitMask for name: Second already registered", 134},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        const LoggedReport& report = log.Reports()[i];
        EXPECT_EQ(report.message, expected[i].message);
        EXPECT_EQ(report.line, expected[i].line);
        EXPECT_EQ(report.file, "Runtime/BaseClasses/Tags");
        EXPECT_EQ(report.mode, kLogLog);
        EXPECT_EQ(report.context, manager);
    }
    EXPECT_EQ(LayerToString(8), "Default");
    EXPECT_EQ(StringToLayer("Default"), 0);

    log.Clear();
    // Layers end at 31, so number 32 gives a report.
    RegisterLayer(32, "Beyond");
    EXPECT_EQ(log.Count(), 1u);
    DestroyObject(manager);
}

// The result is the index of the top set bit, or -1 when no bit is set. In 0x123456 the leading
// digit 1 is the sixth hex digit, so its bit is 5 * 4 = 20.
TEST(HighestBit, FindsTheTopSetBit)
{
    const struct
    {
        unsigned long value;
        int bit;
    } cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {0xF, 3}, {0x10, 4}, {0x8000, 15}, {0x10000, 16}, {0x123456, 20}, {0x80000000ul, 31}, {0xFFFFFFFFul, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(HighestBit(c.value), c.bit) << c.value;
}

namespace
{
std::vector<std::string> StoredTags(TagManager& manager)
{
    std::vector<UInt8> bytes = WriteObjectToBytes(manager);
    // "tags" comes first: a count and then each name with its length, padded to 4 bytes.
    std::vector<std::string> tags;
    size_t at = 0;
    auto readInt = [&]() {
        SInt32 value;
        std::memcpy(&value, &bytes[at], 4);
        at += 4;
        return value;
    };
    const SInt32 count = readInt();
    for (SInt32 i = 0; i < count; ++i)
    {
        const SInt32 length = readInt();
        tags.push_back(std::string(reinterpret_cast<const char*>(&bytes[at]), size_t(length)));
        // Rounds the length up to a multiple of 4: "Ball" advances by 4, a name of 5 letters by 8,
        // and an empty name by 0.
        at += (size_t(length) + 3) & ~size_t(3);
    }
    return tags;
}
}

TEST_F(Tags, TheManagerStoresUserTagsWithAClosingEmptyName)
{
    TagManager* manager = static_cast<TagManager*>(Object::Produce(ClassID(TagManager)));
    EXPECT_EQ(StoredTags(*manager), (std::vector<std::string>{""}));

    RegisterTag(20000, "Ball");
    RegisterTag(20001, "Goal");
    // Number 30001 lies outside the range that is stored, so "Beyond" is missing from the list
    // below and is gone after reading.
    RegisterTag(30001, "Beyond");
    RegisterLayer(9, "Pitch");
    const std::vector<UInt8> bytes = WriteObjectToBytes(*manager);
    EXPECT_EQ(StoredTags(*manager), (std::vector<std::string>{"Ball", "Goal", ""}));

    // Reading starts from the built-in entries and numbers the stored names from 20000.
    RegisterDefaultTagsAndLayerMasks();
    // Takes the number that "Ball" has in the stored bytes, to show that reading drops earlier
    // user tags instead of colliding with them.
    RegisterTag(20000, "Stale");
    EXPECT_EQ(ReadObjectFromBytes(*manager, bytes), int(bytes.size()));
    EXPECT_EQ(StringToTag("Ball"), 20000);
    EXPECT_EQ(StringToTag("Goal"), 20001);
    // The closing empty name is stored, but no name finds it.
    EXPECT_EQ(TagToString(20002), "");
    EXPECT_EQ(StringToTag(""), -1);
    EXPECT_EQ(StringToTag("Stale"), -1);
    EXPECT_EQ(StringToTag("Beyond"), -1);
    EXPECT_EQ(LayerToString(9), "Pitch");
    EXPECT_EQ(LayerToString(1), "TransparentFX");

    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    const TypeTree* tags = FindAttributeInTypeTree(tree, "tags");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->m_Type, "vector");
    EXPECT_EQ(tags->m_MetaFlag & 0x800, 0x800);
    const TypeTree* builtin = FindAttributeInTypeTree(tree, "Builtin Layer 7");
    const TypeTree* user = FindAttributeInTypeTree(tree, "User Layer 8");
    ASSERT_NE(builtin, nullptr);
    ASSERT_NE(user, nullptr);
    // Both kinds of layer field carry 0x800, but the built-in ones also carry 0x10.
    EXPECT_EQ(builtin->m_MetaFlag & 0x810, 0x810);
    EXPECT_EQ(user->m_MetaFlag & 0x810, 0x800);
    EXPECT_EQ(FindAttributeInTypeTree(tree, "User Layer 31")->m_Type, "string");
    DestroyObject(manager);
}

TEST_F(Tags, StoredLayerNamesNeverReplaceTheBuiltinOnes)
{
    TagManager* manager = static_cast<TagManager*>(Object::Produce(ClassID(TagManager)));
    // This image names user layer 8 "Default" and is read back at the end. The defaults are
    // restored after writing it so that the second image does not contain that name.
    RegisterLayer(8, "Default");
    const std::vector<UInt8> bytes = WriteObjectToBytes(*manager);
    RegisterDefaultTagsAndLayerMasks();

    // A project that named built-in layer 3: the name is stored and read, never registered.
    RegisterLayer(3, "Glass");
    const std::vector<UInt8> named = WriteObjectToBytes(*manager);
    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    LogCapture log;
    SafeReadObjectFromBytes(*manager, tree, named);
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(LayerToString(1), "TransparentFX");
    // The stored name for layer 3 is passed over silently, without a duplicate report.
    EXPECT_EQ(log.Count(), 0u);

    // A stored "Default" for user layer 8 names the layer but keeps mapping to layer 0.
    log.Clear();
    ReadObjectFromBytes(*manager, bytes);
    EXPECT_EQ(LayerToString(8), "Default");
    EXPECT_EQ(StringToLayer("Default"), 0);
    EXPECT_TRUE(log.Contains("Default GameObject BitMask: Default already registered"));
    DestroyObject(manager);
}
