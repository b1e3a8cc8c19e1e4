#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

#include <gtest/gtest.h>

TEST(MonoScript, InitStoresTextClassAssemblyAndFlag)
{
    MonoScript script(kCreateObjectDefault);
    script.Reset();
    EXPECT_EQ(script.GetScriptType(), -1);
    const char text[] = "class A {}\0trailing";
    script.Init(text, 10, "A", "Assembly-CSharp.dll", true);
    EXPECT_EQ(script.GetScript(), "class A {}");
    EXPECT_EQ(script.GetScriptClassName(), "A");
    EXPECT_EQ(script.GetAssemblyIdentifier(), "Assembly-CSharp.dll");
    EXPECT_TRUE(script.IsEditorScript());
    script.SetName("A");
    EXPECT_EQ(script.GetName(), "A");

    // A negative length or no text leaves the text empty instead of reading past it.
    script.Init(text, -4, "B", "", false);
    EXPECT_EQ(script.GetScript(), "");
    script.Init(nullptr, 10, "B", "", false);
    EXPECT_EQ(script.GetScript(), "");
    script.Reset();
    EXPECT_EQ(script.GetScriptClassName(), "");
    EXPECT_FALSE(script.IsEditorScript());
}

namespace
{
void RegisterNothing() {}
}

TEST(MonoManager, InternalCallRegistrationsAreKeptInOrder)
{
    const size_t before = MonoManager::GetRegisterInternalCalls().size();
    MonoManager::SetRegisterInternalCalls(&RegisterNothing);
    ASSERT_EQ(MonoManager::GetRegisterInternalCalls().size(), before + 1);
    EXPECT_EQ(MonoManager::GetRegisterInternalCalls().back(), &RegisterNothing);
}
