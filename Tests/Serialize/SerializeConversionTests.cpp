/*
 * Tests how a safe read turns a stored value of one type into a field of another. Convert writes a
 * one-field object under one type name, builds a tree from it and reads the bytes into a field
 * that carries a second name, so the lookup by name pair is tested along with the arithmetic. The
 * converter table is global, and InitializeStdConverters has to run before it is read or relied
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Serialize/SerializeConversion.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
// One field whose node carries the given type name.
template <class T>
struct One
{
    T m_V{};
    // Convert overwrites this default, because names such as "int" and "SInt32" share one C++ type
    // and the traits can give only one of them.
    const char* m_TypeName = SerializeTraits<T>::GetTypeString(nullptr);
    DECLARE_SERIALIZE(One)
};
template <class T>
template <class TransferFunction>
void One<T>::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(m_V, "m_V", m_TypeName);
}

// Returns `initial` unchanged when the read leaves the field alone, so a caller can tell a missing
// converter from a converted zero.
template <class From, class To>
To Convert(From value, const char* fromName, const char* toName, To initial = To(), bool bigEndian = false)
{
    InitializeStdConverters();
    One<From> stored;
    stored.m_V = value;
    stored.m_TypeName = fromName;
    TypeTree tree = BuildTree(stored);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    // The swap follows the tree, which knows the width of each field in the raw bytes.
    if (bigEndian)
    {
        EXPECT_TRUE(SwapStreamByTree(tree, bytes));
    }
    One<To> code;
    code.m_V = initial;
    code.m_TypeName = toName;
    EXPECT_LE(SafeReadFromBytes(code, tree, bytes, bigEndian ? kSwapEndianess : 0), (int)bytes.size());
    return code.m_V;
}

const char* const kIntegralNames[] = {"SInt32", "UInt32", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "char", "bool"};
}

TEST(StdConverters, RegistersTheStandardTable)
{
    InitializeStdConverters();
    EXPECT_EQ(gConverterFunctions.count({"float", "double"}), 1u);
    EXPECT_EQ(gConverterFunctions.count({"double", "float"}), 1u);
    int integral = 0;
    for (const char* from : kIntegralNames)
        for (const char* to : kIntegralNames)
            integral += (int)gConverterFunctions.count({from, to});
    // Ten names by ten, which includes each name paired with itself.
    EXPECT_EQ(integral, 100);
    for (const char* name : kIntegralNames)
    {
        EXPECT_EQ(gConverterFunctions.count({"float", name}), 0u);
        EXPECT_EQ(gConverterFunctions.count({name, "float"}), 0u);
        EXPECT_EQ(gConverterFunctions.count({"SInt64", name}), 0u);
    }
    // The keys compare by their characters, not by address.
    std::string setName = "set";
    std::string vectorName = "vector";
    // The key sits in a std::string, so its address matches no literal in the table and a lookup
    // by pointer would find nothing.
    auto aliases = gAllowTypeNameConversions.equal_range(setName.c_str());
    bool found = false;
    for (auto a = aliases.first; a != aliases.second; ++a)
        found = found || vectorName == a->second;
    EXPECT_TRUE(found);
}

TEST(StdConverters, IntegralValues)
{
    EXPECT_EQ((Convert<SInt16, int>(-2, "SInt16", "SInt32")), -2);
    // Sign extension comes first: -2 becomes 0xFFFFFFFE, which is 4294967294 unsigned.
    EXPECT_EQ((Convert<SInt16, unsigned int>(-2, "SInt16", "UInt32")), 4294967294u);
    EXPECT_EQ((Convert<UInt16, int>(65535, "UInt16", "SInt32")), 65535);
    EXPECT_EQ((Convert<UInt16, SInt16>(65535, "UInt16", "SInt16")), -1);
    // Conversion to bool asks whether the value is nonzero, while UInt8 keeps the low byte, so 256
    // gives true here and 0 below.
    EXPECT_EQ((Convert<int, bool>(256, "SInt32", "bool")), true);
    EXPECT_EQ((Convert<int, UInt8>(256, "SInt32", "UInt8")), 0);
    EXPECT_EQ((Convert<char, int>(-1, "char", "int")), -1);
    EXPECT_EQ((Convert<bool, int>(true, "bool", "SInt32")), 1);
    EXPECT_EQ((Convert<UInt8, SInt8>(200, "UInt8", "SInt8")), (SInt8)-56);
    EXPECT_EQ((Convert<SInt8, UInt32>(-1, "SInt8", "UInt32")), 0xFFFFFFFFu);
    EXPECT_EQ((Convert<int, int>(-77, "int", "SInt32")), -77);
    EXPECT_EQ((Convert<SInt16, int>(0x0102, "SInt16", "int", 0, true)), 0x0102);
    // All four stored bytes are swapped before narrowing, which leaves the low half, 0x5678.
    EXPECT_EQ((Convert<unsigned int, UInt16>(0x12345678, "UInt32", "UInt16", 0, true)), 0x5678);
}

TEST(StdConverters, FloatingValues)
{
    EXPECT_EQ((Convert<double, float>(0.1, "double", "float")), 0.1f);
    EXPECT_EQ((Convert<float, double>(0.1f, "float", "double")), (double)0.1f);
    EXPECT_EQ((Convert<double, float>(-1e300, "double", "float")), -INFINITY);
    EXPECT_EQ((Convert<double, float>(3.5, "double", "float", 0.0f, true)), 3.5f);
    EXPECT_TRUE(std::isnan((Convert<double, float>(NAN, "double", "float"))));
}

TEST(StdConverters, NoConverterKeepsTheDefault)
{
    EXPECT_EQ((Convert<float, int>(2.5f, "float", "int", 42)), 42);
    // The value 5 would fit an int, but no converter is registered from SInt64, so 42 stays.
    EXPECT_EQ((Convert<SInt64, int>(5, "SInt64", "SInt32", 42)), 42);
}
