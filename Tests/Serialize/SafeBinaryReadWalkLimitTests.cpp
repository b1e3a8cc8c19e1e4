#include <gtest/gtest.h>

#include <ostream>

#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
struct TailOnly
{
    int m_Tail = -1;
    DECLARE_SERIALIZE(Holder)
};
template <class TransferFunction>
void TailOnly::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Tail);
}

TypeTree& Leaf(TypeTree& parent, const char* type, const char* name, SInt32 byteSize)
{
    TypeTree& node = parent.AddChild();
    node.m_Type = type;
    node.m_Name = name;
    node.m_ByteSize = byteSize;
    return node;
}

// A stored "m_Skipped" array whose elements are one byte behind any number of empty fields,
// then "m_Tail". The code asks for "m_Tail" only, so the reader walks the whole array to it.
TypeTree PaddedArrayTree(int emptyFields)
{
    TypeTree root;
    root.m_Type = "Holder";
    root.m_Name = "Base";
    TypeTree& vector = Leaf(root, "vector", "m_Skipped", -1);
    TypeTree& array = Leaf(vector, "Array", "Array", -1);
    array.m_IsArray = 1;
    Leaf(array, "SInt32", "size", 4);
    TypeTree& element = Leaf(array, "Padded", "data", -1);
    for (int i = 0; i < emptyFields; ++i)
        Leaf(element, "Empty", "e", 0);
    Leaf(element, "UInt8", "b", 1);
    Leaf(root, "int", "m_Tail", 4);
    return root;
}

std::vector<UInt8> PaddedArrayData(SInt32 elements, SInt32 tail)
{
    std::vector<UInt8> bytes;
    AppendInt(bytes, elements);
    bytes.resize(bytes.size() + (size_t)elements, 0x5A);
    AppendInt(bytes, tail);
    return bytes;
}

struct WalkCase
{
    const char* what;
    int emptyFields;
    SInt32 elements;
    bool refused;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.what;
}

class SafeReadWalkLimit : public ::testing::TestWithParam<WalkCase>
{
};
}

// Skipping stored data costs work in proportion to the data, however many empty fields the
// stored tree claims for each element.
TEST_P(SafeReadWalkLimit, SkippingStaysInProportionToTheData)
{
    const WalkCase& c = GetParam();
    TypeTree tree = PaddedArrayTree(c.emptyFields);
    std::vector<UInt8> bytes = PaddedArrayData(c.elements, 77);
    TailOnly code;
    LogCapture log;
    SafeReadFromBytes(code, tree, bytes);
    if (c.refused)
    {
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Messages()[0].find("field 'm_Skipped."), std::string::npos) << log.Messages()[0];
        EXPECT_NE(log.Messages()[0].find("describes more fields than its data can hold"), std::string::npos) << log.Messages()[0];
        EXPECT_EQ(code.m_Tail, -1);
    }
    else
    {
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(code.m_Tail, 77);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, SafeReadWalkLimit,
    ::testing::Values(WalkCase{"a few empty fields per element", 50, 200, false},
        WalkCase{"a large array of one-byte elements", 0, 1000000, false},
        WalkCase{"thousands of empty fields per stored byte", 5000, 20000, true}));
