/*
 * Checks how named objects, text assets and managers report, change and store their names and
 * text. Objects are made through Object::Produce, which needs the engine classes registered, so
 * the fixture does that before each test. Dirty bits are cleared before a setter is called, so a
 * later reading shows what that setter did. The streaming test writes a text asset to bytes,
 * compares them with a hand-built layout and reads them back in two ways.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class NamedObjects : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
};
}

TEST_F(NamedObjects, RenamingToTheCurrentNameLeavesTheDirtyMarkAlone)
{
    NamedObject* mesh = static_cast<NamedObject*>(Object::Produce(ClassID(Mesh)));
    mesh->ClearDirty();
    // A new mesh already has an empty name, so this is no change and must not set the mark.
    mesh->SetName("");
    EXPECT_EQ(mesh->GetDirtyBits(), 0);
    mesh->SetName("Pitch");
    EXPECT_EQ(mesh->GetName(), "Pitch");
    EXPECT_EQ(mesh->GetDirtyBits(), 3);
    mesh->ClearDirty();
    mesh->SetName("Pitch");
    EXPECT_EQ(mesh->GetDirtyBits(), 0);
    DestroyObject(mesh);
}

TEST_F(NamedObjects, AbstractNamedObjectHasNoInstancesButEditorExtensionDoes)
{
    // An abstract class cannot be instantiated, and the request yields null rather than an object.
    EXPECT_EQ(Object::Produce(ClassID(NamedObject), 0, kCreateObjectDefault), nullptr);
    Object* extension = Object::Produce(ClassID(EditorExtension), 0, kCreateObjectDefault);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->GetClassID(), ClassID(EditorExtension));
    // Passing 0 as the identifier lets Object choose one, and the one it chooses is negative.
    EXPECT_LT(extension->GetInstanceID(), 0);
    EXPECT_FALSE(static_cast<EditorExtension*>(extension)->IsDataTemplate());
    DestroyObject(extension);
}

TEST_F(NamedObjects, TextAssetKeepsItsTextAsGivenAndMarksOnlyScriptChanges)
{
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    text->ClearDirty();
    // The explicit length, 4 + 1 + 4 = 9, keeps the bytes after the embedded zero; without it the
    // string would end at "line".
    const std::string withZero("line\0rest", 9);
    text->SetScriptDontDirty(withZero);
    EXPECT_EQ(text->GetScript(), withZero);
    EXPECT_EQ(text->GetDirtyBits(), 0);
    EXPECT_TRUE(text->SetScript("other"));
    EXPECT_EQ(text->GetScript(), "other");
    EXPECT_EQ(text->GetDirtyBits(), 3);
    EXPECT_EQ(text->GetScriptClassName(), "");
    EXPECT_EQ(text->GetPathName(), "");
    DestroyObject(text);
}

TEST_F(NamedObjects, GlobalAndLevelManagersReportTheirClassName)
{
    Object* time = Object::Produce(ClassID(TimeManager));
    Object* behaviours = Object::Produce(ClassID(BehaviourManager));
    EXPECT_EQ(time->GetName(), "TimeManager");
    EXPECT_EQ(behaviours->GetName(), "BehaviourManager");
    DestroyObject(time);
    DestroyObject(behaviours);
}

TEST_F(NamedObjects, TextAssetStreamsItsNameTextAndPathInOrderWithAlignment)
{
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    text->SetName("ab");
    // The length 4 covers x, a zero, y and 0xff. With the z appended the script has five bytes,
    // which forces padding and includes values that text handling might drop.
    text->SetScript(std::string("x\0y\xff", 4) + "z");

    TypeTree tree;
    GenerateTypeTree(*text, tree);
    EXPECT_EQ(tree.m_Type, "TextAsset");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name);
        EXPECT_EQ(child.m_Type, "string");
        // Compares against the full mask, so every bit in it has to be set on the field.
        EXPECT_EQ(child.m_MetaFlag & kHideInEditorMask, kHideInEditorMask);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Script", "m_PathName"}));

    // The name takes 4 + 2 + 2 padding = 8 bytes, the script 4 + 5 + 3 = 12 and the empty path
    // just its length, 4: 24 in all.
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(*text);
    // Each string is its length, its bytes and padding to four bytes; the path is empty.
    std::vector<UInt8> expected = SerializeTest::Bytes({2, 0, 0, 0, 'a', 'b', 0, 0, 5, 0, 0, 0, 'x', 0, 'y', 0xff, 'z', 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(SerializeTest::HexDump(bytes), SerializeTest::HexDump(expected));

    TextAsset* copy = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    SerializeTest::ReadFromBytes<false>(*copy, bytes);
    EXPECT_EQ(copy->GetName(), "ab");
    EXPECT_EQ(copy->GetScript(), text->GetScript());
    EXPECT_EQ(copy->GetPathName(), "");
    // Writing the copy again must reproduce the same bytes, which also covers anything the getters
    // above do not show.
    EXPECT_EQ(SerializeTest::HexDump(SerializeTest::WriteToBytes(*copy)), SerializeTest::HexDump(bytes));

    TextAsset* safe = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    // This reader is also given the type tree that describes the stored fields, and must arrive at
    // the same script.
    SerializeTest::SafeReadFromBytes(*safe, tree, bytes);
    EXPECT_EQ(safe->GetScript(), text->GetScript());
    DestroyObject(text);
    DestroyObject(copy);
    DestroyObject(safe);
}
