// The sample's shaders and materials: the built-in shaders found by name through the name map of
// the written bundle, the start-up scene's lit materials, and the real player running them.
#include "External/varnix/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/ScriptMapper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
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
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;
    EXPECT_EQ(output.find("does not parse"), std::string::npos) << output << errors;

    InitializeEngineNoGraphics();
    std::vector<int> before;
    Object::FindAllDerivedObjects(ClassID(Object), &before);
    const std::string oldDirectory = File::GetCurrentDirectory();
    File::SetCurrentDirectory(AppendPathName(bundle, "Data"));
    {
        PathNamePersistentManager manager(0, 2);
        manager.SetPathRemap(kResourcePath, AppendPathName(bundle, kDefaultResourcePath));
        LogCapture log;
        ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
        // As the player's device does before anything loads: the scene's shaders parse against it.
        gGraphicsCaps.InitGLES();
        InitializeEngineGraphics(false);
        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
        ASSERT_NE(GetRenderManager(), nullptr);
        GetRenderManager()->SetWindowRect(Rectf(0, 0, 320, 480), nullptr);
        PlayerLoadFirstLevel();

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
            EXPECT_EQ(material->GetShader(), mapper->GetShader("Diffuse")) << c.material;
            EXPECT_TRUE(material->GetShader()->IsSupported()) << c.material;
            Texture* texture = material->GetTexture(mainTex);
            ASSERT_NE(texture, nullptr) << c.material;
            EXPECT_EQ(texture->GetName(), c.texture);
            EXPECT_EQ(material->GetProperties().GetTexEnv(mainTex) != nullptr, true);
        }

        Halvo::Material* defaultDiffuse = GetBuiltinResourceManager().GetResource<Halvo::Material>("Default-Diffuse.mat", 15);
        ASSERT_NE(defaultDiffuse, nullptr);
        EXPECT_EQ(defaultDiffuse->GetShader(), mapper->GetShader("Diffuse"));
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

        std::vector<int> live;
        Object::FindAllDerivedObjects(ClassID(Object), &live);
        const std::set<int> kept(before.begin(), before.end());
        for (bool gameObjects : {true, false})
        {
            for (int id : live)
            {
                Object* object = Object::IDToPointer(id);
                if (kept.count(id) == 0 && object != nullptr && (!gameObjects || object->IsDerivedFrom(ClassID(GameObject))))
                    DestroyObject(object);
            }
        }
        ManagerContext& context = GetManagerContext();
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            context.m_Managers[slot] = nullptr;
    }
    File::SetCurrentDirectory(oldDirectory);

    // The real player parses the same shaders cleanly.
    std::string playerOutput, playerErrors;
    EXPECT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--frames", "5", "--fixed-clock", bundle}, &playerOutput, &playerErrors), 0)
        << playerOutput << playerErrors;
    for (const char* unwanted : {"Varnix error: ", "No valid subshaders"})
    {
        EXPECT_EQ(playerOutput.find(unwanted), std::string::npos) << playerOutput;
        EXPECT_EQ(playerErrors.find(unwanted), std::string::npos) << playerErrors;
    }
}
