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
void RegisterFirst() {}
void RegisterSecond() {}
void RegisterThird() {}
}

TEST(MonoManager, InternalCallRegistrationsAreKeptInOrder)
{
    // Several functions, added after whatever the program registered: they must follow those
    // and one another in the order they were added, duplicates included.
    const std::vector<MonoManager::RegisterInternalCallsFunction*> before = MonoManager::GetRegisterInternalCalls();
    const std::vector<MonoManager::RegisterInternalCallsFunction*> added = {&RegisterSecond, &RegisterFirst, &RegisterThird, &RegisterFirst};
    for (MonoManager::RegisterInternalCallsFunction* function : added)
        MonoManager::SetRegisterInternalCalls(function);
    std::vector<MonoManager::RegisterInternalCallsFunction*> expected = before;
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(MonoManager::GetRegisterInternalCalls(), expected);
}
