#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/Support/EngineClasses.h"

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
    EXPECT_EQ(Object::Produce(ClassID(NamedObject), 0, kCreateObjectDefault), nullptr);
    Object* extension = Object::Produce(ClassID(EditorExtension), 0, kCreateObjectDefault);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->GetClassID(), ClassID(EditorExtension));
    EXPECT_LT(extension->GetInstanceID(), 0);
    EXPECT_FALSE(static_cast<EditorExtension*>(extension)->IsDataTemplate());
    DestroyObject(extension);
}

TEST_F(NamedObjects, TextAssetKeepsItsTextAsGivenAndMarksOnlyScriptChanges)
{
    TextAsset* text = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    text->ClearDirty();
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
