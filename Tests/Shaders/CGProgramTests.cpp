/*
 * Checks that a CGProgram produced by class ID is a TextAsset, and that its script class name
 * comes from the program name.
 */
#include "Runtime/Shaders/CGProgram.h"

#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

namespace
{
// A program that names itself, as programs made at run time do.
class NamedProgram : public CGProgram
{
public:
    explicit NamedProgram(const std::string& name) : CGProgram(kCreateObjectDefault) { m_CGProgramName = name; }
};
}

TEST(CGProgram, IsATextAssetWhoseScriptClassIsTheLastPartOfItsName)
{
    EnsureEngineClassesRegistered();
    CGProgram* plain = static_cast<CGProgram*>(Object::Produce(ClassID(CGProgram)));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetClassID(), 109);
    EXPECT_TRUE(plain->IsDerivedFrom(ClassID(TextAsset)));
    EXPECT_EQ(plain->GetScriptClassName(), "");
    DestroyObject(plain);

    NamedProgram* named = new NamedProgram("Programs/Water/Ripple.cg");
    // Everything up to the last slash is dropped and the extension stays, so
    // Programs/Water/Ripple.cg gives Ripple.cg.
    EXPECT_EQ(named->GetScriptClassName(), "Ripple.cg");
    DestroyObject(named);
}
