// Shaders, materials and the shader name map written by the asset-file writer in both byte
// orders and read back through the persistent manager, as the player reads its data.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

using Varnix::FastPropertyName;

namespace
{
// The tests store other numbers than the ones declared here, such as 0.75 for _Gloss instead of
// 0.5, so that a value read back tells where it came from.
const char* const kStoredShaderText = "Shader \"Stored\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _Gloss (\"G\", Float) = 0.5\n"
                          "_Ratio (\"R\", static Float) = 0.25 }\n"
                          "SubShader { Pass { Color [_Color] } } }";

// Identifiers of the objects within one written file, running from 1 to 4; Load uses them to ask
// for an object again.
enum StoredFileIDs
{
    kStoredShaderID = 1,
    kStoredMaterialID,
    kStoredOrphanID,
    kStoredMapperID,
};

// Fixture for write-then-read tests: a test writes its objects to a file, destroys them, and loads
// them back through the manager of the base fixture.
class StoredShaders : public AssetFileFixture
{
protected:
    void SetUp() override
    {
        AssetFileFixture::SetUp();
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
    }
    // Turns the path and file ID into an instance ID and resolves it through a PPtr, which brings
    // the object in from the file. The result is null when nothing was loaded or the object has
    // another type, so callers check it before use.
    template <class T>
    T* Load(const std::string& path, int fileID)
    {
        Object* object = PPtr<Object>::FromInstanceID(Manager().GetInstanceIDFromPathAndFileID(path, fileID));
        m_Loaded.push_back(object);
        return dynamic_cast<T*>(object);
    }
    void TearDown() override
    {
        // Goes backwards so that materials and the name map are destroyed before the shader they
        // refer to, which was loaded first.
        for (auto it = m_Loaded.rbegin(); it != m_Loaded.rend(); ++it)
        {
            if (*it != nullptr && Object::IDToPointer((*it)->GetInstanceID()) == *it)
                DestroyObject(*it);
        }
        AssetFileFixture::TearDown();
    }
    std::vector<Object*> m_Loaded;
};
}

TEST_F(StoredShaders, ShadersMaterialsAndTheNameMapReadBackInBothByteOrders)
{
    const FastPropertyName color("_Color"), gloss("_Gloss"), ratio("_Ratio");
    for (bool big : {false, true})
    {
        // Each byte order gets a file of its own, so the second round cannot find the first
        // round's objects under the same path.
        const std::string path = Path(big ? "big" : "little");
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
            shader->SetName("Stored.shader");
            ASSERT_TRUE(shader->SetScript(kStoredShaderText));
            // Saved values win over the declared defaults when the shader loads.
            shader->GetDefaultProperties().m_Floats[gloss] = 0.75f;
            // Set before the material is created. Like 0.75, 0.125 has an exact binary form, so
            // the comparisons after loading can be exact.
            shader->SetStaticFloat(ratio, 0.125f);
            Halvo::Material* material = Halvo::Material::CreateMaterial(*shader, 0);
            material->SetName("Stored");
            material->SetColor(color, ColorRGBAf(0, 1, 0, 1));
            // A material whose shader is not in the file: it draws with the default shader.
            Shader* elsewhere = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
            // Its shader is never given to the writer, so the stored reference has nothing to lead
            // to on loading.
            Halvo::Material* orphan = Halvo::Material::CreateMaterial(*elsewhere, 0);
            ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper)));
            mapper->AddShader(*shader, "Stored");
            mapper->AddShaderInclude(*shader, "Stored.cginc");

            AssetFileWriter writer(path, SerializedFile::kCurrentFormatVersion, big);
            writer.AddObject(*shader, kStoredShaderID);
            writer.AddObject(*material, kStoredMaterialID);
            writer.AddObject(*orphan, kStoredOrphanID);
            writer.AddObject(*mapper, kStoredMapperID);
            ASSERT_TRUE(writer.WriteFile(path));
            // Everything must be gone before loading, so that the checks see what the file holds.
            // Users are destroyed ahead of the shaders they refer to.
            for (Object* object : {(Object*)mapper, (Object*)orphan, (Object*)material, (Object*)elsewhere, (Object*)shader})
                DestroyObject(object);
        }

        // Starts after the writing, so the final count of zero covers loading only.
        LogCapture log;
        Shader* shader = Load<Shader>(path, kStoredShaderID);
        ASSERT_NE(shader, nullptr) << big;
        EXPECT_EQ(shader->GetScript(), kStoredShaderText);
        EXPECT_TRUE(shader->IsSupported()) << big;
        EXPECT_EQ(shader->GetScriptClassName(), "Stored");
        EXPECT_EQ(shader->GetDefaultProperties().m_Floats.at(gloss), 0.75f);
        // The shader keeps its declared white; the green set above belongs to the material alone.
        EXPECT_EQ(shader->GetDefaultProperties().m_Colors.at(color), ColorRGBAf(1, 1, 1, 1));
        EXPECT_EQ(shader->GetStaticFloat(ratio), 0.125f);

        Halvo::Material* material = Load<Halvo::Material>(path, kStoredMaterialID);
        ASSERT_NE(material, nullptr) << big;
        // The stored reference resolves to the very object loaded above, not to a second copy.
        EXPECT_EQ(material->GetShader(), shader);
        EXPECT_EQ(material->GetColor(color), ColorRGBAf(0, 1, 0, 1));
        EXPECT_EQ(material->GetFloat(gloss), 0.75f);
        EXPECT_EQ(material->GetFloat(ratio), 0.125f);

        Halvo::Material* orphan = Load<Halvo::Material>(path, kStoredOrphanID);
        ASSERT_NE(orphan, nullptr) << big;
        EXPECT_EQ(orphan->GetShader(), Shader::GetDefault());
        // Two passes are the mark of the fallback; the stored shader has one.
        EXPECT_EQ(orphan->GetPassCount(), 2);

        ScriptMapper* mapper = Load<ScriptMapper>(path, kStoredMapperID);
        ASSERT_NE(mapper, nullptr) << big;
        EXPECT_EQ(mapper->GetShader("Stored"), shader);
        std::vector<std::string> includes;
        // The include map is keyed by the text asset, so the lookup goes from the shader to the
        // names registered for it.
        mapper->GetShaderIncludes().FindAll(PPtr<TextAsset>(shader), includes);
        EXPECT_EQ(includes, std::vector<std::string>{"Stored.cginc"});
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
}

TEST_F(StoredShaders, AMaterialOfAnOlderLayoutLoadsItsNameAndShaderAndStartsFromTheShadersValues)
{
    const FastPropertyName color("_Color"), gloss("_Gloss");
    // The older layout either still holds the stored values, which that version kept in another
    // form and are passed over, or lacks them.
    const struct
    {
        const char* name;
        bool keepsValues;
    } layouts[] = {{"version 2 with values", true}, {"version 2 without values", false}};
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        const std::string path = Path(layout.keepsValues ? "with" : "without");
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
            shader->SetName("Stored.shader");
            ASSERT_TRUE(shader->SetScript(kStoredShaderText));
            shader->GetDefaultProperties().m_Floats[gloss] = 0.75f;
            Halvo::Material* material = Halvo::Material::CreateMaterial(*shader, 0);
            material->SetName("Older");
            material->SetColor(color, ColorRGBAf(0, 1, 0, 1));
            // Differs from the shader's saved 0.75, so the check after loading shows that the
            // material's own value was passed over.
            material->SetFloat(gloss, 0.5f);

            TypeTree tree;
            // The older layout is made from the current one by lowering the version from 3 to 2
            // and, in the second case, dropping the last field. The asserts guard this: if another
            // field came last, pop_back would remove the wrong one.
            GenerateTypeTree(*material, tree);
            ASSERT_EQ(tree.m_Version, 3);
            ASSERT_EQ(tree.m_Children.back().m_Name, "m_SavedProperties");
            tree.m_Version = 2;
            if (!layout.keepsValues)
                tree.m_Children.pop_back();
            AssetFileWriter writer(path);
            // The altered layout is set for the class before the material is added to the writer.
            writer.SetType(ClassID(Material), tree);
            writer.AddObject(*shader, kStoredShaderID);
            writer.AddObject(*material, kStoredMaterialID);
            ASSERT_TRUE(writer.WriteFile(path));
            DestroyObject(material);
            DestroyObject(shader);
        }

        LogCapture log;
        Shader* shader = Load<Shader>(path, kStoredShaderID);
        Halvo::Material* material = Load<Halvo::Material>(path, kStoredMaterialID);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetName(), "Older");
        EXPECT_EQ(material->GetShader(), shader);
        // Nothing is taken from the file in either layout, although green and 0.5 were set before
        // writing.
        EXPECT_TRUE(material->GetSavedProperties().m_Colors.empty());
        EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty());
        // The values come from the shader instead: white as declared in its text, and 0.75 from
        // its saved values rather than the declared 0.5.
        EXPECT_EQ(material->GetColor(color), ColorRGBAf(1, 1, 1, 1));
        EXPECT_EQ(material->GetFloat(gloss), 0.75f);
        // One pass means that the stored shader is in use and not the two-pass fallback.
        EXPECT_EQ(material->GetPassCount(), 1);
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
}
