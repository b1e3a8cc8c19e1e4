// What is wrong inside a stored object is named by the field's whole path, whichever reader its
// file's stored layout calls for and in every format and byte order: a reference to a file index
// the file does not list or to an object its file does not hold, a number that is none (an
// array's too, whether read as one block or element by element: all of one array in one line),
// a field whose stored type names a type the field cannot be read as.
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Serialize/Support/StoredFileEditor.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace AssetTest;

namespace
{
class StoredObjectFaults : public AssetFileFixture, public testing::WithParamInterface<std::pair<SInt32, bool>>
{
};
}

TEST_P(StoredObjectFaults, BothReadersNameEachDamagedFieldByItsPathAndReadItAsTheLineSays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const SInt32 version = GetParam().first;
    const bool bigEndian = GetParam().second;
    // With the code's own tree the streamed reader reads the file; with a field stored under a name
    // the code no longer has, the converting reader does.
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting reader" : "streamed reader");
        Item* item = MakeItem(5, "Damaged");
        Item* owned = MakeItem(6, "Owned");
        item->m_Value = 7;
        item->m_Small = 9;
        item->m_Position = Vector3f(1.0f, nan, 3.0f);
        item->m_Precise = -infinity;
        item->m_Floats = {2.0f, nan, 4.0f, float(-infinity), nan};
        item->m_Link = owned;
        item->m_Owned = {owned, owned};
        const std::string path = Path(std::string(converting ? "converting" : "streamed") + "-v" + std::to_string(version) + (bigEndian ? "-big" : "-little"));
        std::vector<UInt8> bytes;
        {
            AssetFileWriter writer(path, version, bigEndian);
            writer.AddObject(*item, 1);
            writer.AddObject(*owned, 2);
            if (converting)
            {
                TypeTree tree;
                GenerateTypeTree(*item, tree);
                FindAttributeInTypeTree(tree, "m_Small")->m_Name = "m_OldSmall";
                FindAttributeInTypeTree(tree, "m_Value")->m_Type = "Int";
                writer.SetType(item->GetClassID(), tree);
            }
            bytes = writer.Build();
        }
        DestroyObject(item);
        DestroyObject(owned);
        StoredFileEditor file(bytes);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.WriteField<SInt32>(1, "m_Link.m_FileID", 5));
        ASSERT_TRUE(file.WriteField<SInt32>(1, "m_Owned[1].m_PathID", 77));
        ASSERT_TRUE(WriteBytes(path, file.GetBytes()));

        RestartManager();
        LogCapture log;
        ASSERT_EQ(Manager().LoadFileCompletely(path, nullptr, -1), 0);
        Item* read = dynamic_cast<Item*>(Object::IDToPointer(Manager().GetInstanceIDFromPathAndFileID(path, 1)));
        ASSERT_NE(read, nullptr);
        std::vector<std::string> lines;
        for (const LoggedReport& report : log.Reports())
        {
            if (report.mode == kLogError)
                lines.push_back(ReplaceAll(report.message, path, "FILE"));
        }
        const std::string object = "of the AssetTestItem 'Damaged' with file ID 1 in 'FILE' ";
        std::vector<std::string> expected = {
            "The field 'm_Link' " + object + "refers to file index 5, which its file does not list (it names no other file); it reads as missing",
            "The field 'm_Owned[1]' " + object + "refers to file ID 77 in 'FILE', which holds no such object; it reads as missing",
            "The field 'm_Floats[1]' " + object + "holds nan, which is no finite number; it reads as 0 (and so do 2 more numbers of 'm_Floats' "
            "that are none)",
            "The field 'm_Position.y' " + object + "holds nan, which is no finite number; it reads as its default, 0",
            "The field 'm_Precise' " + object + "holds -inf, which is no finite number; it reads as its default, 0",
        };
        if (converting)
        {
            const std::string mistyped = "is stored as a type 'Int', which the player cannot read as the field's 'int'; it reads as its default";
            expected.insert(expected.begin() + 2, "The field 'm_Value' " + object + mistyped);
            // The object it owns is of the same class, stored with the same tree.
            expected.push_back("The field 'm_Value' of the AssetTestItem 'Owned' with file ID 2 in 'FILE' " + mistyped);
        }
        EXPECT_EQ(lines, expected);
        // Only the converting reader leaves a field stored under another name or of a type it
        // cannot read at its default (-1 once the object is reset).
        EXPECT_EQ(read->m_Small, converting ? 0 : 9);
        EXPECT_EQ(read->m_Value, converting ? -1 : 7);
        // The reference to nothing loads as nothing; the numbers read as their lines say.
        EXPECT_EQ(read->m_Link.GetInstanceID(), 0);
        ASSERT_EQ(read->m_Owned.size(), 2u);
        EXPECT_NE(static_cast<Object*>(read->m_Owned[0]), nullptr);
        EXPECT_EQ(static_cast<Object*>(read->m_Owned[1]), nullptr);
        EXPECT_EQ(read->m_Position, Vector3f(1.0f, 0.0f, 3.0f));
        EXPECT_EQ(read->m_Precise, 0.0);
        EXPECT_EQ(read->m_Floats, std::vector<float>({2.0f, 0.0f, 4.0f, 0.0f, 0.0f}));
        DestroyObject(read);
        DestroyObject(Object::IDToPointer(Manager().GetInstanceIDFromPathAndFileID(path, 2)));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, StoredObjectFaults, testing::ValuesIn(StoredFormats()), &StoredFormatName);
