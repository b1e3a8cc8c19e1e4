// The sample's shaders and materials: the built-in shaders found by name through the name map of
// the written bundle, the showcase scene's lit materials, and the real player running them.
#include "External/varnix/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>


namespace
{
// Walks the ids of the live objects of class Material or a class derived from it and returns the
// first whose name matches, or null when none does. Two materials of one name can't be told apart
// here, so the names looked up should be unique in the loaded level.
Halvo::Material* FindMaterial(const std::string& name)
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ClassID(Material), &ids);
    for (int id : ids)
    {
        Halvo::Material* material = static_cast<Halvo::Material*>(Object::IDToPointer(id));
        if (material != nullptr && material->GetName() == name)
            return material;
    }
    return nullptr;
}
}

TEST(SampleBundleMaterials, BuiltInShadersAreFoundByNameAndTheStartupMaterialsShowTheirTextures)
{
    OpenedSampleBundle bundle({"--showcase"});
    ASSERT_TRUE(bundle.IsOpen()) << bundle.GetBuilderOutput();
    // Searches the text the builder printed, so a "does not parse" message fails the test even
    // though the bundle opened.
    EXPECT_EQ(bundle.GetBuilderOutput().find("does not parse"), std::string::npos) << bundle.GetBuilderOutput();
    {
        // The capture starts before the level loads and lasts to the end of this block, so the
        // zero count below covers loading, the name lookups and the built-in material alike.
        LogCapture log;
        ASSERT_EQ(bundle.LoadFirstLevel(), "");

        ScriptMapper* mapper = GetScriptMapperPtr();
        ASSERT_NE(mapper, nullptr);
        for (const char* name : {"VertexLit", "Diffuse"})
        {
            Shader* shader = mapper->GetShader(name);
            ASSERT_NE(shader, nullptr) << name;
            EXPECT_TRUE(shader->IsSupported()) << name;
            EXPECT_EQ(shader->GetScriptClassName(), name);
        }
        // Old names of built-in shaders reach them too.
        EXPECT_EQ(mapper->GetShader(" VertexLit"), mapper->GetShader("VertexLit"));
        // The leading space is part of the old name. Comparing pointers shows that both spellings
        // reach one Shader object, not two of equal content.
        EXPECT_EQ(mapper->GetShader(" Diffuse"), mapper->GetShader("Diffuse"));

        const Varnix::FastPropertyName mainTex("_MainTex");
        const struct
        {
            const char* material;
            const char* texture;
        } lit[] = {{"Pitch", "Checker"}, {"Ball", "Ball"}};
        for (const auto& c : lit)
        {
            Halvo::Material* material = FindMaterial(c.material);
            ASSERT_NE(material, nullptr) << c.material;
            // Again a pointer comparison: the material stored in the level must refer to the very
            // shader the name map returns, not to a second copy.
            EXPECT_EQ(material->GetShader(), mapper->GetShader("Diffuse")) << c.material;
            EXPECT_TRUE(material->GetShader()->IsSupported()) << c.material;
            Texture* texture = material->GetTexture(mainTex);
            ASSERT_NE(texture, nullptr) << c.material;
            EXPECT_EQ(texture->GetName(), c.texture);
            EXPECT_EQ(material->GetProperties().GetTexEnv(mainTex) != nullptr, true);
        }

        // This material comes from the built-in resources and not from the level, yet it must
        // share the same Diffuse shader object.
        Halvo::Material* defaultDiffuse = GetBuiltinResourceManager().GetResource<Halvo::Material>("Default-Diffuse.mat", 15);
        ASSERT_NE(defaultDiffuse, nullptr);
        EXPECT_EQ(defaultDiffuse->GetShader(), mapper->GetShader("Diffuse"));
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
    bundle.Close();

    // The real player parses the same shaders cleanly.
    std::string playerOutput, playerErrors;
    // The bundle's path is used after Close, so the written files have to outlast it. The player
    // runs as a separate process, out of reach of the log capture above, so its exit code and both
    // its output streams are checked instead.
    EXPECT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--frames", "5", "--fixed-clock", bundle.GetPath()}, &playerOutput, &playerErrors), 0)
        << playerOutput << playerErrors;
    for (const char* unwanted : {"Varnix error: ", "No valid subshaders"})
    {
        EXPECT_EQ(playerOutput.find(unwanted), std::string::npos) << playerOutput;
        EXPECT_EQ(playerErrors.find(unwanted), std::string::npos) << playerErrors;
    }
}
