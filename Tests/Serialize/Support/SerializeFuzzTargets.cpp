/*
 * Feeds arbitrary bytes to the type tree reader, the converting reader and both streamed readers,
 * and builds seed inputs for them. An input starts with a format version byte and a byte whose
 * lowest bit selects big-endian. A tree input continues with the tree itself; a read input has a
 * four-byte tree length in host order, then the tree, then the object's data. The seed builders
 * and the two input functions must agree on this layout, so a change to one needs the same change
 * in the others.
 */
#include "Tests/Serialize/Support/SerializeFuzzTargets.h"

#include <cstring>

#include "Runtime/Serialize/SerializeConversion.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Support/SerializeTestUtility.h"

namespace SerializeFuzz
{
namespace
{
struct Item
{
    std::string m_Name;
    Vector3f m_Position;
    std::vector<UInt8> m_Bytes;
    DECLARE_SERIALIZE(Item)
};
template <class TransferFunction>
void Item::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Position);
    TRANSFER(m_Bytes);
}

// A class touching every kind of field the readers handle.
struct Target
{
    int m_Int = 0;
    SInt16 m_Short = 0;
    bool m_Bool = false;
    double m_Double = 0;
    std::string m_Text;
    std::vector<float> m_Floats;
    std::vector<std::string> m_Strings;
    std::vector<Item> m_Items;
    std::map<std::string, int> m_Map;
    std::set<UInt16> m_Set;
    ColorRGBA32 m_Color;
    BitField m_Mask;
    Rectf m_Rect;
    Matrix4x4f m_Matrix;
    std::vector<std::vector<int>> m_Nested;
    // Seeds must come out the same on every run.
    Target() { m_Matrix.SetIdentity(); }
    DECLARE_SERIALIZE(Target)
};
template <class TransferFunction>
void Target::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Int);
    TRANSFER(m_Short);
    TRANSFER(m_Bool);
    transfer.Align();
    TRANSFER(m_Double);
    TRANSFER(m_Text);
    TRANSFER(m_Floats);
    TRANSFER(m_Strings);
    TRANSFER(m_Items);
    TRANSFER(m_Map);
    TRANSFER(m_Set);
    TRANSFER(m_Color);
    TRANSFER(m_Mask);
    TRANSFER(m_Rect);
    TRANSFER(m_Matrix);
    TRANSFER(m_Nested);
}

Target SampleTarget()
{
    Target t;
    t.m_Int = 12;
    t.m_Short = -3;
    t.m_Bool = true;
    t.m_Double = 2.5;
    t.m_Text = "text";
    t.m_Floats = {1, 2};
    t.m_Strings = {"a", "bcd", ""};
    t.m_Items.resize(2);
    t.m_Items[0].m_Name = "first";
    t.m_Items[0].m_Bytes = {1, 2, 3};
    t.m_Items[1].m_Position = Vector3f(1, 2, 3);
    t.m_Map = {{"k", 1}, {"l", 2}};
    t.m_Set = {4, 5};
    t.m_Color = ColorRGBA32(1, 2, 3, 4);
    t.m_Mask = BitField(0x21);
    t.m_Nested = {{1}, {}, {2, 3}};
    return t;
}

// A slightly different class, so that the fuzzed tree is searched, skipped and converted.
struct OlderTarget
{
    // The widths differ from Target's: m_Int is narrower, m_Short is wider and m_Floats holds
    // 16-bit integers, so reading one class from the other's tree has to convert values both ways.
    SInt16 m_Int = 0;
    // Target has no such field, so a reader filling a Target from this layout must skip a whole
    // array of padded strings.
    std::vector<std::string> m_Removed{"x", "yz"};
    std::string m_Text = "old";
    std::vector<Item> m_Items{Item()};
    int m_Short = 7;
    std::set<UInt16> m_Set{9};
    std::vector<SInt16> m_Floats{1, 2};
    DECLARE_SERIALIZE(Target)
};
template <class TransferFunction>
void OlderTarget::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Int);
    TRANSFER(m_Removed);
    TRANSFER(m_Text);
    TRANSFER(m_Items);
    TRANSFER(m_Short);
    TRANSFER(m_Set);
    TRANSFER(m_Floats);
}

// Host byte order whatever the seed's own order, because SafeReadInput copies the length back with
// memcpy.
void AppendRaw(std::vector<UInt8>& out, SInt32 v)
{
    UInt8 b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

template <class T>
std::vector<UInt8> SafeSeed(T& value, SInt32 version, bool bigEndian)
{
    TypeTree tree = SerializeTest::BuildTree(value);
    std::vector<UInt8> treeBytes;
    WriteTypeTree(tree, treeBytes, version, bigEndian);
    std::vector<UInt8> data = SerializeTest::WriteToBytes(value);
    // WriteToBytes gives host order, so for a big-endian seed the data is swapped along its tree
    // to match the tree's byte order.
    if (bigEndian)
        SerializeTest::SwapStreamByTree(tree, data);
    std::vector<UInt8> seed{(UInt8)version, (UInt8)bigEndian};
    // The length tells the reader where the data starts: a tree of 100 bytes puts it at offset 2 +
    // 4 + 100 = 106.
    AppendRaw(seed, (SInt32)treeBytes.size());
    seed.insert(seed.end(), treeBytes.begin(), treeBytes.end());
    seed.insert(seed.end(), data.begin(), data.end());
    return seed;
}
}

void ReadTypeTreeInput(const UInt8* data, size_t size)
{
    if (size < 2)
        return;
    TypeTree tree;
    const UInt8* it = data + 2;
    // The reader moves the pointer past what it consumed, so the difference from data + 2 is the
    // length of the tree, and bytes behind the tree take no part in the comparison.
    if (ReadTypeTree(tree, it, data + size, (SInt32)data[0], data[1] & 1))
    {
        // What was read must write back to the bytes it came from.
        std::vector<UInt8> again;
        WriteTypeTree(tree, again, (SInt32)data[0], data[1] & 1);
        // A mismatch traps, which the fuzzer sees as a crash. Trees of format 2 are exempt from
        // the comparison.
        if (data[0] != 2 && (again.size() != (size_t)(it - data - 2) || std::memcmp(again.data(), data + 2, again.size()) != 0))
            __builtin_trap();
        Target target;
        TypeTree code = SerializeTest::BuildTree(target);
        // The result is ignored; the call is there to walk an arbitrary tree against the one built
        // from the code.
        IsStreamedBinaryCompatbile(tree, code);
    }
}

void SafeReadInput(const UInt8* data, size_t size)
{
    // The initializer of a function-local static runs once, at the first call, so the converters
    // are set up before the first read and not again for each input.
    static bool converters = (InitializeStdConverters(), true);
    (void)converters;
    // Two header bytes and four length bytes. The check also keeps size - 6 below from wrapping
    // around.
    if (size < 6)
        return;
    SInt32 treeLength;
    std::memcpy(&treeLength, data + 2, 4);
    // Bounds the tree to the bytes that are there. Negative lengths are turned away before the
    // cast, which would make them huge.
    if (treeLength < 0 || (size_t)treeLength > size - 6)
        return;
    const bool bigEndian = data[1] & 1;
    TypeTree tree;
    const UInt8* it = data + 6;
    if (!ReadTypeTree(tree, it, it + treeLength, (SInt32)data[0], bigEndian))
        return;
    // The data starts after the declared tree length, even if the tree reader stopped earlier.
    std::vector<UInt8> bytes(data + 6 + treeLength, data + size);
    const int flags = bigEndian ? kSwapEndianess : 0;
    Target target;
    // The first two reads follow the stored tree and convert to the current and the older class.
    // The last two ignore the tree and the flags and take the same bytes in both byte orders. Each
    // read gets a new object, so nothing carries over from the one before.
    SerializeTest::SafeReadFromBytes(target, tree, bytes, flags);
    OlderTarget older;
    SerializeTest::SafeReadFromBytes(older, tree, bytes, flags);
    Target streamed;
    SerializeTest::ReadFromBytes<false>(streamed, bytes);
    Target swapped;
    SerializeTest::ReadFromBytes<true>(swapped, bytes);
}

std::vector<std::vector<UInt8>> TypeTreeSeeds()
{
    std::vector<std::vector<UInt8>> seeds;
    for (const std::vector<UInt8>& s : SafeReadSeeds())
    {
        SInt32 treeLength;
        std::memcpy(&treeLength, s.data() + 2, 4);
        std::vector<UInt8> seed(s.begin(), s.begin() + 2);
        // Drops the four length bytes and the object data, which leaves the two header bytes and
        // the tree, the form ReadTypeTreeInput expects.
        seed.insert(seed.end(), s.begin() + 6, s.begin() + 6 + treeLength);
        seeds.push_back(seed);
    }
    return seeds;
}

std::vector<std::vector<UInt8>> SafeReadSeeds()
{
    std::vector<std::vector<UInt8>> seeds;
    Target target = SampleTarget();
    OlderTarget older;
    // The current class in four formats and both byte orders, plus two seeds of the older class,
    // make ten.
    for (SInt32 version : {2, 3, 5, 6})
    {
        seeds.push_back(SafeSeed(target, version, false));
        seeds.push_back(SafeSeed(target, version, true));
    }
    seeds.push_back(SafeSeed(older, 6, false));
    seeds.push_back(SafeSeed(older, 4, true));
    return seeds;
}

bool SeedsFromAssetFile(const std::vector<UInt8>& bytes, std::vector<std::vector<UInt8>>& typeTrees,
    std::vector<std::vector<UInt8>>& safeReads)
{
    SerializedFile file;
    // Returns before either list is touched when the file can't be loaded. Otherwise seeds are
    // appended, so results from several files can be gathered in the same lists.
    if (!file.InitializeMemory("seed", bytes.data(), (int)bytes.size(), 0))
        return false;
    const SInt32 version = file.GetFormatVersion();
    const bool big = file.IsFileBigEndian();
    std::map<SInt32, std::vector<UInt8>> trees;
    for (const auto& type : file.GetTypes())
    {
        // A type stored without a tree gets no entry in the map, and its objects are passed over
        // below for that reason.
        if (type.second.GetOldType() == nullptr)
            continue;
        std::vector<UInt8>& tree = trees[type.first];
        // Encodes the tree again in the file's own version and byte order, so that it fits both
        // the seed's header bytes and the object data, which is copied without swapping.
        WriteTypeTree(*type.second.GetOldType(), tree, version, big);
        std::vector<UInt8> seed{(UInt8)version, (UInt8)big};
        seed.insert(seed.end(), tree.begin(), tree.end());
        typeTrees.push_back(seed);
    }
    for (const auto& object : file.GetObjects())
    {
        const SerializedFile::ObjectInfo& info = object.second;
        std::map<SInt32, std::vector<UInt8>>::const_iterator tree = trees.find(info.typeID);
        // The offsets come from the file, so they are checked against the buffer before iterators
        // are formed from them. Negative values are ruled out before the cast to size_t, in which
        // the sum is then taken.
        if (tree == trees.end() || info.byteStart < 0 || info.byteSize < 0 || (size_t)info.byteStart + info.byteSize > bytes.size())
            continue;
        std::vector<UInt8> seed{(UInt8)version, (UInt8)big};
        AppendRaw(seed, (SInt32)tree->second.size());
        seed.insert(seed.end(), tree->second.begin(), tree->second.end());
        seed.insert(seed.end(), bytes.begin() + info.byteStart, bytes.begin() + info.byteStart + info.byteSize);
        safeReads.push_back(seed);
    }
    return true;
}
}
