#include "Runtime/Shaders/Shader.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/keywords.h"

#include <gtest/gtest.h>

#include <unistd.h>

// Clean-up shuts the shader language down for the whole process (its property names and
// keywords go with it), so it runs in a child process.
TEST(Shader, DefaultShaderIsMadeOnceHiddenAndDroppedByCleanup)
{
    Shader* shader = Shader::GetDefault();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Shader::GetDefault(), shader);
    EXPECT_EQ(shader->GetHideFlags(), 13);
    EXPECT_EQ(Object::IDToPointer(shader->GetInstanceID()), shader);
    EXPECT_EXIT(
        {
            const int id = shader->GetInstanceID();
            CleanupShaders();
            bool ok = Object::IDToPointer(id) == nullptr;
            Shader* again = Shader::GetDefault();
            ok = ok && again->GetInstanceID() != id;
            CleanupShaders();
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Shader, CleanupShutsTheShaderLanguageDownSoThatItCanStartAgain)
{
    EXPECT_EXIT(
        {
            Varnix::InitVarnix();
            // A light's own sheet: cleared from its slot, left to its light.
            static Varnix::GlobalPropertySheet lightSheet;
            Varnix::SetGlobalProperties(Varnix::kGlobalSheetLight, &lightSheet);
            const int custom = keywords::Create("CLEANUP_TEST_KEYWORD");
            keywords::Enable(custom);
            CleanupShaders();
            bool ok = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared) == nullptr
                && Varnix::GetGlobalProperties(Varnix::kGlobalSheetLight) == nullptr && Varnix::baseState == nullptr
                && Varnix::GetFastPropertyNameCount() == 0;
            // The keyword table starts afresh: no bit is on and names are numbered from the
            // built-in ones again.
            ok = ok && keywords::GetCurrentKeywords() == ShaderKeywordSet() && keywords::Create("ANOTHER_KEYWORD") == custom;
            Varnix::InitVarnix();
            ok = ok && Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared) != nullptr && Varnix::baseState != nullptr;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
