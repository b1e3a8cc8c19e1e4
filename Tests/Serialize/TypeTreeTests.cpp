/*
 * Checks the tree that describes a value's serialized layout: how BuildTree derives types, sizes,
 * flags, offsets and indexes, and how lookup, assignment and the compatibility check use the
 * result. Sample structs with a Transfer function go into BuildTree, which records the visited
 * fields as child nodes in visiting order. The tests reach those nodes by position through Child,
 * so reordering the fields in a Transfer function breaks the positions used further down. The
 * compatibility tests copy or replace such trees and compare them.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstddef>
#include <functional>

#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
struct FloatAndBool
{
    float m_Float = 0;
    bool m_Bool = false;
    DECLARE_SERIALIZE(FloatAndBool)
};
template <class TransferFunction>
void FloatAndBool::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Float);
    TRANSFER(m_Bool);
    // Must follow m_Bool: the align flag lands on the node visited last, and the root only learns
    // that a child aligns.
    transfer.Align();
}

struct Inner
{
    int m_A = 0;
    SInt16 m_B = 0;
    DECLARE_SERIALIZE(Inner)
};
template <class TransferFunction>
void Inner::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TRANSFER(m_A);
    TRANSFER(m_B);
}

struct Outer
{
    Inner m_Inner;
    std::vector<float> m_Floats;
    SInt32 m_Fixed = 0;
    int m_Temporary = 0;
    DECLARE_SERIALIZE(Outer)
};
template <class TransferFunction>
void Outer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Inner, "m_Inner", 0x40);
    TRANSFER(m_Floats);
    transfer.TransferWithTypeString(m_Fixed, "m_Fixed", "SInt32");
    // A field visited through a local lies outside the object.
    int local = m_Temporary;
    transfer.Transfer(local, "m_Temporary");
}

// Steps through the children from the front, so i must be below their count; stepping past the end
// is undefined. The reference stays valid only as long as the tree it came from.
const TypeTree& Child(const TypeTree& t, size_t i)
{
    auto it = t.m_Children.begin();
    std::advance(it, i);
    return *it;
}
}

TEST(TypeTreeBuilding, AlignedBoolMarksNodeAndParent)
{
    FloatAndBool value;
    TypeTree tree = BuildTree(value);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "FloatAndBool");
    // 4 bytes of float plus 1 of bool; the padding that Align adds is not counted.
    EXPECT_EQ(tree.m_ByteSize, 5);
    EXPECT_EQ(tree.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(Child(tree, 0).m_MetaFlag, 0);
    EXPECT_EQ(Child(tree, 1).m_Type, "bool");
    EXPECT_EQ(Child(tree, 1).m_ByteSize, 1);
    EXPECT_EQ(Child(tree, 1).m_MetaFlag, kAlignBytesFlag);
}

TEST(TypeTreeBuilding, NodesCarrySizesVersionsIndexesOffsetsAndInheritedFlags)
{
    Outer value;
    TypeTree tree = BuildTree(value);
    // -1 means no fixed size: the vector inside makes the whole object variable.
    EXPECT_EQ(tree.m_ByteSize, -1);
    EXPECT_EQ(tree.m_ByteOffset, 0);
    EXPECT_EQ(tree.m_Father, nullptr);

    const TypeTree& inner = Child(tree, 0);
    EXPECT_EQ(inner.m_Type, "Inner");
    EXPECT_EQ(inner.m_Version, 3);
    // 4 for m_A plus 2 for m_B, the streamed size rather than sizeof(Inner), which padding may
    // enlarge.
    EXPECT_EQ(inner.m_ByteSize, 6);
    EXPECT_EQ(inner.m_ByteOffset, (SInt32)offsetof(Outer, m_Inner));
    EXPECT_EQ(inner.m_Father, &tree);
    // 0x40 given on the structure reaches every descendant.
    EXPECT_EQ(inner.m_MetaFlag, 0x40);
    EXPECT_EQ(Child(inner, 0).m_MetaFlag, 0x40);
    EXPECT_EQ(Child(inner, 1).m_Type, "SInt16");
    EXPECT_EQ(Child(inner, 1).m_ByteSize, 2);
    // Offsets count from the outermost object, not from the direct parent, so the two offsets are
    // added.
    EXPECT_EQ(Child(inner, 1).m_ByteOffset, (SInt32)(offsetof(Outer, m_Inner) + offsetof(Inner, m_B)));

    const TypeTree& floats = Child(tree, 1);
    EXPECT_EQ(floats.m_Type, "vector");
    EXPECT_EQ(floats.m_ByteSize, -1);
    const TypeTree& array = Child(floats, 0);
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    EXPECT_EQ(array.m_ByteSize, -1);
    EXPECT_EQ(array.m_ByteOffset, -1);
    EXPECT_EQ(Child(array, 0).m_Name, "size");
    EXPECT_EQ(Child(array, 0).m_Type, "SInt32");
    EXPECT_EQ(Child(array, 0).m_ByteSize, 4);
    EXPECT_EQ(Child(array, 1).m_Name, "data");
    EXPECT_EQ(Child(array, 1).m_Type, "float");
    EXPECT_EQ(Child(array, 1).m_ByteSize, 4);

    EXPECT_EQ(Child(tree, 2).m_Type, "SInt32");
    EXPECT_EQ(Child(tree, 2).m_ByteOffset, (SInt32)offsetof(Outer, m_Fixed));

    const TypeTree& temporary = Child(tree, 3);
    EXPECT_EQ(temporary.m_Type, "int");
    EXPECT_EQ(temporary.m_ByteOffset, -1);
    // The local is gone once Transfer returns, so the pointer may be compared with null but not
    // followed.
    EXPECT_NE(temporary.m_DirectPtr, nullptr);

    // Depth-first indexes, parent before children.
    std::vector<SInt32> indexes;
    std::function<void(const TypeTree&)> collect = [&](const TypeTree& t) {
        indexes.push_back(t.m_Index);
        for (const TypeTree& c : t.m_Children)
            collect(c);
    };
    collect(tree);
    // Here that gives Base 0, m_Inner 1, m_A 2, m_B 3, m_Floats 4, Array 5, size 6, data 7,
    // m_Fixed 8 and m_Temporary 9.
    for (size_t i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], (SInt32)i);
}

TEST(TypeTreeBuilding, StringNodeShape)
{
    std::string text;
    TypeTree tree = BuildTree(text);
    EXPECT_EQ(tree.m_Type, "string");
    EXPECT_EQ(tree.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    const TypeTree& array = Child(tree, 0);
    EXPECT_EQ(array.m_MetaFlag, kAlignBytesFlag | kHideInEditorMask);
    EXPECT_EQ(Child(array, 1).m_Type, "char");
    EXPECT_EQ(Child(array, 1).m_MetaFlag, kHideInEditorMask);
}

// A byte array can end off a 4-byte boundary and so needs padding after it; floats are 4 bytes
// wide and cannot.
TEST(TypeTreeBuilding, ByteVectorAlignsButFloatVectorDoesNot)
{
    std::vector<UInt8> bytes;
    TypeTree byteTree = BuildTree(bytes);
    EXPECT_EQ(byteTree.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(Child(byteTree, 0).m_MetaFlag, kAlignBytesFlag);

    std::vector<float> floats;
    TypeTree floatTree = BuildTree(floats);
    EXPECT_EQ(floatTree.m_MetaFlag, 0);
    EXPECT_EQ(Child(floatTree, 0).m_MetaFlag, 0);
}

TEST(TypeTreeBuilding, MapsSetsAndPairs)
{
    std::map<int, float> map;
    TypeTree mapTree = BuildTree(map);
    EXPECT_EQ(mapTree.m_Type, "map");
    const TypeTree& pair = Child(Child(mapTree, 0), 1);
    EXPECT_EQ(pair.m_Type, "pair");
    EXPECT_EQ(pair.m_ByteSize, 8);
    EXPECT_EQ(Child(pair, 0).m_Name, "first");
    EXPECT_EQ(Child(pair, 1).m_Name, "second");
    std::set<SInt16> set;
    TypeTree setTree = BuildTree(set);
    EXPECT_EQ(setTree.m_Type, "set");
    EXPECT_EQ(Child(Child(setTree, 0), 1).m_Type, "SInt16");
}

TEST(TypeTreeBuilding, TypelessDataNode)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    UInt32 size = 0;
    SInt32 position = 0;
    int dummy = 0;
    // Drives the proxy by hand. The typeless node attaches to the node that is open, so the call
    // has to sit between BeginTransfer and EndTransfer, and Base becomes the tree itself rather
    // than a child.
    proxy.BeginTransfer("Base", "Blob", reinterpret_cast<char*>(&dummy), 0);
    proxy.TransferTypeless(&size, &position, "image data", 0x40);
    proxy.EndTransfer();
    const TypeTree& typeless = Child(tree, 0);
    EXPECT_EQ(typeless.m_Type, "TypelessData");
    EXPECT_EQ(typeless.m_Name, "image data");
    EXPECT_EQ(typeless.m_IsArray, 1);
    EXPECT_EQ(typeless.m_ByteSize, -1);
    EXPECT_EQ(typeless.m_MetaFlag, 0x40 | kAlignBytesFlag);
    EXPECT_EQ(Child(typeless, 0).m_Type, "SInt32");
    EXPECT_EQ(Child(typeless, 1).m_Type, "UInt8");
    // The caller's 0x40 passes down to the bytes, the align flag does not.
    EXPECT_EQ(Child(typeless, 1).m_MetaFlag, 0x40);
    EXPECT_EQ(tree.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
}

TEST(TypeTreeFind, FollowsDottedPaths)
{
    Outer value;
    TypeTree tree = BuildTree(value);
    const TypeTree* b = FindAttributeInTypeTree(tree, "m_Inner.m_B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Type, "SInt16");
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Floats.Array.data")->m_Type, "float");
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Inner.m_C"), nullptr);
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Inner."), nullptr);
    // A part has to match a whole name; the start of m_Inner is not enough.
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Inn"), nullptr);
    EXPECT_EQ(FindAttributeInTypeTree(tree, ""), nullptr);
}

TEST(TypeTreeCopy, AssignmentCopiesSubtreeAndRelinksFathers)
{
    Outer value;
    TypeTree tree = BuildTree(value);
    TypeTree holder;
    TypeTree& target = holder.AddChild();
    // 77 marks the target's own place: assignment must take over the content and children but keep
    // the father and offset the node has under holder.
    target.m_ByteOffset = 77;
    target = tree;
    EXPECT_EQ(target.m_Father, &holder);
    EXPECT_EQ(target.m_ByteOffset, 77);
    EXPECT_EQ(TypeTreeToString(target), TypeTreeToString(tree));
    for (const TypeTree& c : target.m_Children)
    {
        EXPECT_EQ(c.m_Father, &target);
        for (const TypeTree& g : c.m_Children)
            EXPECT_EQ(g.m_Father, &c);
    }
    // A subtree assigned over its own root survives.
    TypeTree copy = tree;
    // The source lives inside the target's children, so dropping those before copying would read
    // destroyed nodes.
    copy = Child(copy, 0);
    EXPECT_EQ(copy.m_Type, "Inner");
    EXPECT_EQ(Child(copy, 0).m_Father, &copy);
}

namespace
{
enum Mutation
{
    kIndex,
    kIsArray,
    kOtherMetaFlag,
    kName,
    kTypeName,
    kByteSize,
    kVersion,
    kAlignBit,
    kExtraChild,
};

struct CompatibilityCase
{
    Mutation mutation;
    bool compatible;
};

// googletest finds this through the argument's namespace, so it has to stay beside
// CompatibilityCase; the mutation prints as its number.
void PrintTo(const CompatibilityCase& c, std::ostream* os)
{
    *os << "mutation " << c.mutation;
}

class TypeTreeCompatibility : public ::testing::TestWithParam<CompatibilityCase>
{
};
}

TEST_P(TypeTreeCompatibility, ComparesWhatTheStreamDependsOn)
{
    Outer value;
    TypeTree a = BuildTree(value);
    TypeTree b = a;
    // The node is m_Inner.m_B, an SInt16 of 2 bytes. Child returns a const reference, but b itself
    // is not const, so writing through the cast is allowed.
    TypeTree& node = const_cast<TypeTree&>(Child(Child(b, 0), 1));
    switch (GetParam().mutation)
    {
        case kIndex: node.m_Index = 99; break;
        case kIsArray: node.m_IsArray = 1; break;
        // 0x40 is already inherited from m_Inner, so 0x8000 is the bit that really changes.
        case kOtherMetaFlag: node.m_MetaFlag |= 0x8000 | 0x40; break;
        case kName: node.m_Name = "m_X"; break;
        // Same width as SInt16, yet a different type name alone is enough to refuse.
        case kTypeName: node.m_Type = "UInt16"; break;
        case kByteSize: node.m_ByteSize = 4; break;
        case kVersion: node.m_Version = 2; break;
        case kAlignBit: node.m_MetaFlag |= kAlignBytesFlag; break;
        case kExtraChild: node.AddChild(); break;
    }
    EXPECT_EQ(IsStreamedBinaryCompatbile(a, b), GetParam().compatible);
    EXPECT_EQ(IsStreamedBinaryCompatbile(b, a), GetParam().compatible);
}

INSTANTIATE_TEST_SUITE_P(Mutations, TypeTreeCompatibility,
    ::testing::Values(CompatibilityCase{kIndex, true}, CompatibilityCase{kIsArray, true},
        CompatibilityCase{kOtherMetaFlag, true}, CompatibilityCase{kName, false},
        CompatibilityCase{kTypeName, false}, CompatibilityCase{kByteSize, false},
        CompatibilityCase{kVersion, false}, CompatibilityCase{kAlignBit, false},
        CompatibilityCase{kExtraChild, false}));

// False until both trees are set, true once they match, and false again after one is replaced: the
// result has to follow each setter.
TEST(TypeRecord, CompatibilityFollowsBothTrees)
{
    Outer value;
    Type type;
    EXPECT_FALSE(type.GetEqual());
    type.SetOldType(new TypeTree(BuildTree(value)));
    EXPECT_FALSE(type.GetEqual());
    type.SetNewType(new TypeTree(BuildTree(value)));
    EXPECT_TRUE(type.GetEqual());
    FloatAndBool other;
    type.SetOldType(new TypeTree(BuildTree(other)));
    EXPECT_FALSE(type.GetEqual());
}
