/*
 * Checks how a HalvoPropertySheet is stored and merged: the tree that describes its texture, float
 * and colour maps, the bytes written from it, and what reading, reference visits, adding and
 * culling do to the maps. Many tests begin with Sample, and ExpectSameSheet compares what was read
 * back with what was written. The order in which the name constants are constructed matters,
 * because the maps are written and visited in the order the names were interned. Tests that edit
 * the bytes rely on the stored layout as well.
 */
#include "Runtime/Shaders/HalvoPropertySheet.h"
#include "External/varnix/Library/texenv.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using Varnix::FastPropertyName;

namespace
{
// Interned in this order, so stored sheets list them this way (not alphabetically).
const FastPropertyName kZeta("StoredSheet_Zeta");
const FastPropertyName kAlpha("StoredSheet_Alpha");
const FastPropertyName kTex("StoredSheet_Tex");
const FastPropertyName kBump("StoredSheet_Bump");

// Varies just the scale's x and the offset's y; ExpectSameSheet compares the same two parts. The
// texture is a bare identifier, which the tests read back as a number.
HalvoTexEnv Slot(float scaleX, float offsetY, int textureID)
{
    HalvoTexEnv slot;
    slot.m_Scale = Vector2f(scaleX, 1);
    slot.m_Offset = Vector2f(0, offsetY);
    slot.m_Texture = PPtr<Texture>::FromInstanceID(textureID);
    return slot;
}

// Entries go in against interning order, kAlpha before kZeta and kBump before kTex, so a map that
// kept insertion order would fail the order checks. Later tests count on two floats, one colour
// and two slots.
HalvoPropertySheet Sample()
{
    HalvoPropertySheet sheet;
    sheet.m_Floats[kAlpha] = 0.5f;
    sheet.m_Floats[kZeta] = -2.0f;
    sheet.m_Colors[kAlpha] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    sheet.m_TexEnvs[kBump] = Slot(2, 0.25f, 1234);
    sheet.m_TexEnvs[kTex] = Slot(3, 0.5f, 0);
    return sheet;
}

// With the sizes equal and every expected name found, the two maps hold the same names. A missing
// name makes at throw. A failed ASSERT leaves only this function, and the calling test goes on.
void ExpectSameSheet(const HalvoPropertySheet& actual, const HalvoPropertySheet& expected)
{
    ASSERT_EQ(actual.m_Floats.size(), expected.m_Floats.size());
    for (const auto& value : expected.m_Floats)
        EXPECT_EQ(actual.m_Floats.at(value.first), value.second) << value.first.GetName();
    ASSERT_EQ(actual.m_Colors.size(), expected.m_Colors.size());
    for (const auto& value : expected.m_Colors)
        EXPECT_EQ(actual.m_Colors.at(value.first), value.second) << value.first.GetName();
    ASSERT_EQ(actual.m_TexEnvs.size(), expected.m_TexEnvs.size());
    for (const auto& value : expected.m_TexEnvs)
    {
        const HalvoTexEnv& slot = actual.m_TexEnvs.at(value.first);
        EXPECT_EQ(slot.m_Scale.x, value.second.m_Scale.x);
        EXPECT_EQ(slot.m_Offset.y, value.second.m_Offset.y);
        EXPECT_EQ(slot.m_Texture.GetInstanceID(), value.second.m_Texture.GetInstanceID());
    }
}

// Writes one line per node, parent before children, indented two spaces per level. The version
// appears only when it is not 1, and the flag derived from aligned children is masked out.
void AppendTree(std::string& out, const TypeTree& node, int depth)
{
    out += std::string(depth * 2, ' ') + node.m_Type + " " + node.m_Name + (node.m_Version != 1 ? " v" + std::to_string(node.m_Version) : "")
        + ((node.m_MetaFlag & ~kAnyChildUsesAlignBytesFlag) != 0 ? " meta" : "") + "\n";
    for (const TypeTree& child : node.m_Children)
        AppendTree(out, child, depth + 1);
}

// Where a text first occurs in the bytes, or -1.
int Find(const std::vector<UInt8>& bytes, const std::string& text)
{
    auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return found == bytes.end() ? -1 : (int)(found - bytes.begin());
}
}

TEST(HalvoPropertySheet, StoredLayoutHasThreeMapsKeyedByNameText)
{
    HalvoPropertySheet sheet;
    TypeTree tree = SerializeTest::BuildTree(sheet);
    std::string described;
    AppendTree(described, tree, 0);
    // A name's characters carry the engine's usual string flags; the fields carry none.
    const std::string name = "        FastPropertyName first\n"
                             "          string name\n"
                             "            Array Array meta\n"
                             "              SInt32 size meta\n"
                             "              char data meta\n";
    // The key block starts with eight spaces because its node is at depth 4: sheet 0, map 1, Array
    // 2, pair 3, first 4. The three maps share it, as their keys have the same form.
    EXPECT_EQ(described,
        "HalvoPropertySheet Base v2\n"
        "  map m_TexEnvs\n"
        "    Array Array\n"
        "      SInt32 size\n"
        "      pair data\n"
            + name
            + "        HalvoTexEnv second\n"
              "          PPtr<Texture> m_Texture\n"
              "            SInt32 m_FileID meta\n"
              "            SInt32 m_PathID meta\n"
              "          Vector2f m_Scale\n"
              "            float x\n"
              "            float y\n"
              "          Vector2f m_Offset\n"
              "            float x\n"
              "            float y\n"
              "  map m_Floats\n"
              "    Array Array\n"
              "      SInt32 size\n"
              "      pair data\n"
            + name
            + "        float second\n"
              "  map m_Colors\n"
              "    Array Array\n"
              "      SInt32 size\n"
              "      pair data\n"
            + name
            + "        ColorRGBA second\n"
              "          float r meta\n"
              "          float g meta\n"
              "          float b meta\n"
              "          float a meta\n");
    // Only the mark that something inside needs alignment, which the tree derives itself.
    for (const TypeTree& field : tree.m_Children)
        EXPECT_EQ(field.m_MetaFlag & ~kAnyChildUsesAlignBytesFlag, 0) << field.m_Name;
}

TEST(HalvoPropertySheet, ReadsBackWhatItWroteInBothByteOrdersAndThroughTheConvertingReader)
{
    HalvoPropertySheet sheet = Sample();
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(sheet);
    // Names are stored as their text, in the order they were first interned.
    EXPECT_LT(Find(bytes, "StoredSheet_Zeta"), Find(bytes, "StoredSheet_Alpha"));
    EXPECT_LT(Find(bytes, "StoredSheet_Tex"), Find(bytes, "StoredSheet_Bump"));
    // Texts of 15 and 17 characters, such as StoredSheet_Tex and StoredSheet_Alpha, are padded to
    // 16 and 20, which keeps the whole stream a multiple of 4.
    EXPECT_EQ(bytes.size() % 4, 0u);

    HalvoPropertySheet native;
    EXPECT_EQ(SerializeTest::ReadFromBytes<false>(native, bytes), (int)bytes.size());
    ExpectSameSheet(native, sheet);

    HalvoPropertySheet converted;
    TypeTree tree = SerializeTest::BuildTree(sheet);
    SerializeTest::SafeReadFromBytes(converted, tree, bytes);
    ExpectSameSheet(converted, sheet);

    std::vector<UInt8> swapped = bytes;
    // Swaps in place, hence the copy. The tree gives the width of each value, so numbers are
    // reversed while name characters stay put.
    ASSERT_TRUE(SerializeTest::SwapStreamByTree(tree, swapped));
    EXPECT_NE(swapped, bytes);
    HalvoPropertySheet foreign;
    EXPECT_EQ(SerializeTest::ReadFromBytes<true>(foreign, swapped), (int)swapped.size());
    ExpectSameSheet(foreign, sheet);
}

TEST(HalvoPropertySheet, ReadingReplacesTheMapsAndKeepsTheFirstOfTwoEqualNames)
{
    const FastPropertyName first("StoredSheet_Dup1");
    const FastPropertyName second("StoredSheet_Dup2");
    HalvoPropertySheet written;
    written.m_Floats[first] = 1;
    written.m_Floats[second] = 2;
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(written);
    // Rename the second entry to the first's name.
    const int at = Find(bytes, "StoredSheet_Dup2");
    ASSERT_GE(at, 0);
    // The text is 16 characters long, so index 15 is its final digit. Replacing one character
    // keeps the stored length and padding valid.
    bytes[at + 15] = '1';

    HalvoPropertySheet read = Sample();
    SerializeTest::ReadFromBytes<false>(read, bytes);
    // Both entries now carry the first name; the value 1 read first stays and the 2 is dropped.
    ASSERT_EQ(read.m_Floats.size(), 1u);
    EXPECT_EQ(read.m_Floats.at(first), 1.0f);
    // Maps the stream holds empty come back empty, whatever the sheet held.
    EXPECT_TRUE(read.m_TexEnvs.empty());
    EXPECT_TRUE(read.m_Colors.empty());
}

TEST(HalvoPropertySheet, NamesOfAnyTextAreInternedAsStored)
{
    // The array index doubles as the stored value, which ties each name to its own entry. The
    // space after the second hex escape also ends it: a b directly behind would count as another
    // hex digit.
    const std::string odd[] = {"", "with space", std::string(300, 'x'), "\xff\xfe bytes", "_Color"};
    HalvoPropertySheet written;
    for (size_t i = 0; i < sizeof(odd) / sizeof(odd[0]); ++i)
        written.m_Floats[FastPropertyName(odd[i].c_str())] = (float)i;
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(written);
    HalvoPropertySheet read;
    SerializeTest::ReadFromBytes<false>(read, bytes);
    ASSERT_EQ(read.m_Floats.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(read.m_Floats.at(FastPropertyName(odd[i].c_str())), (float)i) << i;
}

TEST(HalvoPropertySheet, CountsBeyondTheDataAreRefused)
{
    HalvoPropertySheet written = Sample();
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(written);
    TypeTree tree = SerializeTest::BuildTree(written);
    // The first word is the texture slot count; then claim a name far longer than the data.
    const std::vector<std::vector<UInt8>> damaged = [&] {
        std::vector<UInt8> count = bytes;
        // Read as a count this is 268435456, far more than the stream could hold. memcpy stores it
        // in the machine's byte order, which is what the unswapped read expects.
        const SInt32 huge = 0x10000000;
        std::memcpy(&count[0], &huge, 4);
        std::vector<UInt8> name = bytes;
        // Bytes 0 to 3 are the slot count, so 4 to 7 hold the length of the first slot's name, 15
        // for StoredSheet_Tex.
        std::memcpy(&name[4], &huge, 4);
        std::vector<UInt8> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
        return std::vector<std::vector<UInt8>>{count, name, truncated};
    }();
    for (const std::vector<UInt8>& input : damaged)
    {
        HalvoPropertySheet streamed;
        SerializeTest::ReadFromBytes<false>(streamed, input);
        // Sample has two slots, so a damaged stream must not yield more than that; how many
        // survive is left open.
        EXPECT_LE(streamed.m_TexEnvs.size(), 2u);
        HalvoPropertySheet converted;
        SerializeTest::SafeReadFromBytes(converted, tree, input);
        EXPECT_LE(converted.m_TexEnvs.size(), 2u);
        EXPECT_LE(converted.m_Floats.size(), 2u);
    }
}

namespace
{
// Records every reference it is shown and answers with another identifier.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, int) override
    {
        seen.push_back(instanceID);
        // The added 1000 makes a write-back visible: 1234 would turn into 2234 in the sheet.
        return instanceID + 1000;
    }
    std::vector<SInt32> seen;
};
}

TEST(HalvoPropertySheet, ReferenceVisitsSeeTheTexturesWithoutRewritingThem)
{
    HalvoPropertySheet sheet = Sample();
    RecordingFunctor functor;
    RemapPPtrTransfer transfer(0);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.Transfer(sheet, "Base");
    // The empty reference is reported too, and first, since kTex was interned before kBump.
    EXPECT_EQ(functor.seen, (std::vector<SInt32>{0, 1234}));
    EXPECT_EQ(sheet.m_TexEnvs.at(kBump).m_Texture.GetInstanceID(), 1234);
    EXPECT_EQ(sheet.m_TexEnvs.at(kTex).m_Texture.GetInstanceID(), 0);
}

TEST(HalvoPropertySheet, AddingStoredValuesNeverChangesOnesAlreadyStored)
{
    HalvoPropertySheet mine;
    mine.m_Floats[kAlpha] = 7;
    mine.m_Colors[kZeta] = ColorRGBAf(1, 1, 1, 1);
    mine.m_TexEnvs[kTex] = Slot(9, 9, 55);
    // The float kAlpha is in both sheets and keeps 7 instead of 0.5; the float kZeta is missing
    // here and comes over as -2.
    mine.AddProperties(Sample());
    EXPECT_EQ(mine.m_Floats.at(kAlpha), 7.0f);
    EXPECT_EQ(mine.m_Floats.at(kZeta), -2.0f);
    EXPECT_EQ(mine.m_Colors.at(kZeta), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(mine.m_Colors.at(kAlpha), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(mine.m_TexEnvs.at(kTex).m_Texture.GetInstanceID(), 55);
    EXPECT_EQ(mine.m_TexEnvs.at(kBump).m_Texture.GetInstanceID(), 1234);
    mine.AddProperties(mine);
    EXPECT_EQ(mine.m_Floats.size(), 2u);
}

TEST(HalvoPropertySheet, AddingARuntimeSheetStoresItsValuesAndTexturePlacement)
{
    Varnix::PropertySheet runtime;
    runtime.SetFloat(kAlpha, 3);
    runtime.SetVector(kZeta, 1, 2, 3, 4);
    runtime.SetTextureScale(kTex, 2, 4);
    runtime.SetTextureOffset(kTex, 0.5f, 0.75f);
    // Needs the slot that the scale call above set up, since the returned pointer is used at once.
    runtime.GetTexEnv(kTex)->SetTextureInfo(4321, 4321, kTexDim2D);
    runtime.SetTextureScale(kBump, 5, 5);

    HalvoPropertySheet stored;
    // Already stored, so its scale of 1 has to win over the runtime's 5.
    stored.m_TexEnvs[kBump] = Slot(1, 1, 0);
    stored.AddProperties(runtime);
    EXPECT_EQ(stored.m_Floats.at(kAlpha), 3.0f);
    EXPECT_EQ(stored.m_Colors.at(kZeta), ColorRGBAf(1, 2, 3, 4));
    const HalvoTexEnv& slot = stored.m_TexEnvs.at(kTex);
    EXPECT_EQ(slot.m_Scale.x, 2.0f);
    EXPECT_EQ(slot.m_Scale.y, 4.0f);
    EXPECT_EQ(slot.m_Offset.x, 0.5f);
    EXPECT_EQ(slot.m_Offset.y, 0.75f);
    EXPECT_EQ(slot.m_Texture.GetInstanceID(), 4321);
    EXPECT_EQ(stored.m_TexEnvs.at(kBump).m_Scale.x, 1.0f);
}

TEST(HalvoPropertySheet, CullingDropsTextureSlotsTheRuntimeSheetLacksAndKeepsValues)
{
    HalvoPropertySheet stored = Sample();
    Varnix::PropertySheet runtime;
    // The slot's presence alone keeps kTex, though no texture is set on it, while kBump goes
    // although it refers to 1234. The runtime sheet is given no floats or colours, yet the stored
    // ones stay.
    runtime.GetOrCreateTexEnvProperty(kTex);
    stored.CullUnusedProperties(runtime);
    ASSERT_EQ(stored.m_TexEnvs.size(), 1u);
    EXPECT_EQ(stored.m_TexEnvs.count(kTex), 1u);
    EXPECT_EQ(stored.m_Floats.size(), 2u);
    EXPECT_EQ(stored.m_Colors.size(), 1u);
}
