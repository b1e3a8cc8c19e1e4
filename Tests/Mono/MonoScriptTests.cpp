/*
 * Checks what a script asset keeps in memory, what it writes to disk and reads back, and what it
 * answers before any class lookup has succeeded. The asset tests fill a script through Init and
 * then read it through its getters. The serialization test also sends it through a type tree, a
 * byte buffer and two readers. The last test covers the manager's static list of registration
 * functions, which outlives a single test and is therefore compared against a snapshot taken at
 * its start.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

// The literal holds a zero byte after "class A {}" and more text behind it. The length argument of
// 10 covers exactly "class A {}", so the stored text must end there.
TEST(MonoScript, InitStoresTextClassAssemblyAndFlag)
{
    MonoScript script(kCreateObjectDefault);
    script.Reset();
    EXPECT_EQ(script.GetScriptType(), kScriptTypeNotInitialized);
    const char text[] = "class A {}\0trailing";
    // Clearing first makes the dirty bits read below the result of Init alone. Init must set the
    // two lowest bits, which gives 3.
    script.ClearDirty();
    script.Init(text, 10, "A", "GameScripts.dll", true);
    EXPECT_EQ(script.GetDirtyBits(), 3);
    EXPECT_EQ(script.GetScript(), "class A {}");
    EXPECT_EQ(script.GetScriptClassName(), "A");
    EXPECT_EQ(script.GetAssemblyIdentifier(), "GameScripts.dll");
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

// Init takes no namespace, so GetNameSpace can only derive it from the identifier. The match is
// case sensitive: "halvo engine special" gives an empty namespace, just like an ordinary script
// assembly or an empty identifier.
TEST(MonoScript, TheAssemblyIdentifierDecidesTheNamespace)
{
    const struct
    {
        const char* identifier;
        const char* nameSpace;
    } cases[] = {
        {"Halvo Engine Special", "HalvoEngine"},
        {"Halvo Editor Special", "HalvoEditor"},
        {"GameScripts.dll", ""},
        {"", ""},
        {"halvo engine special", ""},
    };
    MonoScript script(kCreateObjectDefault);
    for (const auto& c : cases)
    {
        script.Init("", 0, "A", c.identifier, false);
        EXPECT_EQ(script.GetNameSpace(), c.nameSpace) << c.identifier;
    }
}

// The script asset stores its name, path, class, assembly and editor flag, but not the text of
// the text asset it derives from.
TEST(MonoScript, StoresItsOwnFieldsAndNoText)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->SetName("Mover");
    // The length 14 is the full text "class Mover {}". The script has to hold a text here,
    // otherwise the checks that it is not stored would prove nothing.
    script->Init("class Mover {}", 14, "Mover", "GameScripts.dll", true);
    script->SetPathName("Assets/Scripts/Mover.cs");

    TypeTree tree;
    GenerateTypeTree(*script, tree);
    // The indices run depth first from 0 to 17, and size -1 marks a node whose size varies with
    // its content. Adding, renaming or reordering a serialized field changes this string, and so
    // does a change to a field's meta flags.
    EXPECT_EQ(TypeTreeToString(tree),
        "MonoScript Base size:-1 index:0 array:0 version:1 meta:0x8000\n"
        "  string m_Name size:-1 index:1 array:0 version:1 meta:0x8001\n"
        "    Array Array size:-1 index:2 array:1 version:1 meta:0x4001\n"
        "      SInt32 size size:4 index:3 array:0 version:1 meta:0x1\n"
        "      char data size:1 index:4 array:0 version:1 meta:0x1\n"
        "  string m_PathName size:-1 index:5 array:0 version:1 meta:0x8001\n"
        "    Array Array size:-1 index:6 array:1 version:1 meta:0x4001\n"
        "      SInt32 size size:4 index:7 array:0 version:1 meta:0x1\n"
        "      char data size:1 index:8 array:0 version:1 meta:0x1\n"
        "  string m_ClassName size:-1 index:9 array:0 version:1 meta:0x8010\n"
        "    Array Array size:-1 index:10 array:1 version:1 meta:0x4011\n"
        "      SInt32 size size:4 index:11 array:0 version:1 meta:0x11\n"
        "      char data size:1 index:12 array:0 version:1 meta:0x11\n"
        "  string m_AssemblyIdentifier size:-1 index:13 array:0 version:1 meta:0x8010\n"
        "    Array Array size:-1 index:14 array:1 version:1 meta:0x4011\n"
        "      SInt32 size size:4 index:15 array:0 version:1 meta:0x11\n"
        "      char data size:1 index:16 array:0 version:1 meta:0x11\n"
        "  bool m_IsEditorScript size:1 index:17 array:0 version:1 meta:0x1\n");

    // Every string is padded to four bytes; nothing follows the flag.
    const std::vector<UInt8> bytes = WriteObjectToBytes(*script);
    StreamBuilder expected;
    // Each string takes a four-byte length, its characters and the padding: 12 bytes for "Mover",
    // 28 for the path, 12 for the class and 20 for the assembly. With the one-byte flag the total
    // is 73, which is not a multiple of four.
    expected.String("Mover").String("Assets/Scripts/Mover.cs").String("Mover").String("GameScripts.dll").Byte(1);
    EXPECT_EQ(SerializeTest::HexDump(bytes), SerializeTest::HexDump(expected.bytes));

    // Both readers must restore the same fields from the same bytes. The converting reader is also
    // given the type tree, while the streamed one has to consume exactly the number of bytes
    // written.
    for (bool safe : {false, true})
    {
        SCOPED_TRACE(safe ? "converting reader" : "streamed reader");
        MonoScript* copy = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
        copy->Reset();
        if (safe)
            SafeReadObjectFromBytes(*copy, tree, bytes);
        else
            EXPECT_EQ(ReadObjectFromBytes(*copy, bytes), int(bytes.size()));
        EXPECT_EQ(copy->GetName(), "Mover");
        EXPECT_EQ(copy->GetPathName(), "Assets/Scripts/Mover.cs");
        EXPECT_EQ(copy->GetScriptClassName(), "Mover");
        EXPECT_EQ(copy->GetAssemblyIdentifier(), "GameScripts.dll");
        EXPECT_TRUE(copy->IsEditorScript());
        // The source script had a text, so an empty one here shows that it was left out of the
        // data.
        EXPECT_EQ(copy->GetScript(), "");
        DestroyObject(copy);
    }
    DestroyObject(script);
}

// Waking the script must leave its type as not initialized, and each lookup must answer null. That
// includes a lookup with an index of -1.
TEST(MonoScript, WithoutTheRuntimeAScriptLooksUpNothing)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->Init("", 0, "Mover", "GameScripts.dll", false);
    script->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeNotInitialized);
    EXPECT_EQ(script->FindMethod("Update"), nullptr);
    EXPECT_EQ(script->GetMethod(0), nullptr);
    EXPECT_EQ(script->GetMethodThunk(0), nullptr);
    EXPECT_EQ(script->GetMethod(-1), nullptr);
    DestroyObject(script);
}

namespace
{
// These bodies stay empty because the test compares only the addresses and calls none of them.
void RegisterFirst() {}
void RegisterSecond() {}
void RegisterThird() {}
}

TEST(MonoManager, InternalCallRegistrationsAreKeptInOrder)
{
    // Several functions, added after whatever the program registered: they must follow those
    // and one another in the order they were added, duplicates included.
    const std::vector<MonoManager::RegisterInternalCallsFunction*> before = MonoManager::GetRegisterInternalCalls();
    // The order differs from that of the declarations, and RegisterFirst comes twice. A list that
    // sorted its entries or dropped repeats would therefore not match.
    const std::vector<MonoManager::RegisterInternalCallsFunction*> added = {&RegisterSecond, &RegisterFirst, &RegisterThird, &RegisterFirst};
    for (MonoManager::RegisterInternalCallsFunction* function : added)
        MonoManager::SetRegisterInternalCalls(function);
    // The earlier entries were copied before the additions, so the expected list is that copy
    // followed by the four new pointers.
    std::vector<MonoManager::RegisterInternalCallsFunction*> expected = before;
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(MonoManager::GetRegisterInternalCalls(), expected);
}
