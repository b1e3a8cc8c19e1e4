#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

TEST(Shader, DefaultShaderIsMadeOnceHiddenAndDroppedByCleanup)
{
    Shader* shader = Shader::GetDefault();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Shader::GetDefault(), shader);
    EXPECT_EQ(shader->GetHideFlags(), 13);
    EXPECT_EQ(Object::IDToPointer(shader->GetInstanceID()), shader);
    const int id = shader->GetInstanceID();
    CleanupShaders();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    Shader* again = Shader::GetDefault();
    EXPECT_NE(again->GetInstanceID(), id);
    CleanupShaders();
}
