/*
 * Checks that a new DateTime holds zero in its fields and that its Transfer hands them over in a
 * fixed order with fixed widths of 2, 2 and 4 bytes. The test passes a recorder where a serializer
 * would go. DateTime calls back into it once per field, and the test then compares the recorded
 * list entry by entry.
 */
#include "Runtime/Utilities/DateTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records each visited field's name, size and value, as a serializer would see them.
struct RecordingTransfer
{
    struct Field
    {
        std::string name;
        size_t size;
        unsigned long value;
        std::string typeName;
    };
    std::vector<Field> fields;

    template <class T>
    void Transfer(T& data, const char* name)
    {
        fields.push_back(Field{name, sizeof(T), (unsigned long)data, ""});
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName)
    {
        fields.push_back(Field{name, sizeof(T), (unsigned long)data, typeName});
    }
};

TEST(DateTime, StartsZeroAndTransfersItsThreeFieldsInOrder)
{
    DateTime zero;
    EXPECT_EQ(0, zero.highSeconds);
    EXPECT_EQ(0, zero.fraction);
    EXPECT_EQ(0u, zero.lowSeconds);
    EXPECT_STREQ("DateTime", DateTime::GetTypeString());

    DateTime stamp;
    // The top bit of 0xBEEF is set, so a field read as signed 16-bit would sign-extend in the
    // recorder's cast and no longer equal 0xBEEFul.
    stamp.highSeconds = 0xBEEF;
    stamp.fraction = 7;
    stamp.lowSeconds = 0x12345678;
    RecordingTransfer transfer;
    stamp.Transfer(transfer);
    ASSERT_EQ(3u, transfer.fields.size());
    EXPECT_EQ("highSeconds", transfer.fields[0].name);
    EXPECT_EQ(2u, transfer.fields[0].size);
    EXPECT_EQ(0xBEEFul, transfer.fields[0].value);
    EXPECT_EQ("fraction", transfer.fields[1].name);
    EXPECT_EQ(2u, transfer.fields[1].size);
    EXPECT_EQ(7ul, transfer.fields[1].value);
    EXPECT_EQ("lowSeconds", transfer.fields[2].name);
    EXPECT_EQ(4u, transfer.fields[2].size);
    EXPECT_EQ(0x12345678ul, transfer.fields[2].value);
    // Stored trees name the 32-bit field by its width, like the two 16-bit ones.
    EXPECT_EQ("UInt32", transfer.fields[2].typeName);
}
} // namespace
