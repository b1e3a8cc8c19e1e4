// Materials without a device: how the runtime sheet is built from the shader's and the material's
// stored values, the setters, the render queue, instances, the current drawing state and the
// property block.
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/properties.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Halvo::Material;
using Varnix::FastPropertyName;

namespace
{
// The tests count on these details: the Transparent queue reads as 3000, there are two passes, and
// pass 1 sends _Color directly, so a material's colour can be found among the recorded calls.
const char* const kLitText = "Shader \"Lit\" {\n"
                             "Properties { _Color (\"Color\", Color) = (1,1,1,1) _Shininess (\"Shininess\", Float) = 0.5\n"
                             "  _MainTex (\"Base\", 2D) = \"white\" {} }\n"
                             "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Material { Diffuse [_Color] } Lighting On }\n"
                             "  Pass { Color [_Color] } } }";

// Passes reach the device: the recording one stands in.
class MaterialTest : public GlobalRecordingDeviceTest
{
protected:
    // The engine classes must be registered before Object::Produce can make the shader, and the
    // base class sets up the recording device before the script is parsed.
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        GlobalRecordingDeviceTest::SetUp();
        m_Shader = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
        ASSERT_TRUE(m_Shader->SetScript(kLitText));
    }
    // Objects go in reverse order of keeping, so m_Shader, kept first, outlives the materials made
    // from it. The base class takes the device down only after that.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        GlobalRecordingDeviceTest::TearDown();
    }
    // Looking takes the recorded calls away, so a second question about the same pass would find
    // nothing. The text must equal a whole call, arguments included.
    bool Sent(const std::string& call)
    {
        const Calls calls = TakeCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Hands the object to TearDown for destruction and returns it with its own type. Keep an
    // object once only, and erase it from m_Objects if a test destroys it itself.
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    Material* MakeMaterial() { return Keep(Material::CreateMaterial(*m_Shader, 0)); }

    Shader* m_Shader = nullptr;
    std::vector<Object*> m_Objects;
    const FastPropertyName kColor = FastPropertyName("_Color");
    const FastPropertyName kShininess = FastPropertyName("_Shininess");
    const FastPropertyName kMainTex = FastPropertyName("_MainTex");
    // This name is missing from kLitText, so it stands for properties the shader does not declare.
    const FastPropertyName kUndeclared = FastPropertyName("_Undeclared");
};
}

// Later layers win: the declaration says 0.5 for _Shininess, the shader's stored default makes it
// 0.25, and the material's saved value makes it 0.75.
TEST_F(MaterialTest, TheSheetTakesTheShadersDefaultsThenTheMaterialsOwnValues)
{
    m_Shader->GetDefaultProperties().m_Floats[kShininess] = 0.25f;
    m_Shader->GetDefaultProperties().m_Colors[kColor] = ColorRGBAf(0, 0, 1, 1);
    Material* material = MakeMaterial();
    EXPECT_EQ(material->GetFloat(kShininess), 0.25f);
    material->GetSavedProperties().m_Floats[kShininess] = 0.75f;
    // Writing into the saved map goes past the setters, so the runtime sheet shows the new value
    // only after it is built again.
    material->BuildProperties();
    EXPECT_EQ(material->GetFloat(kShininess), 0.75f);
    EXPECT_EQ(material->GetColor(kColor), ColorRGBAf(0, 0, 1, 1));
    // What neither stores reads as the declaration's default or the neutral value.
    EXPECT_EQ(material->GetColor(kUndeclared), ColorRGBAf(0, 0, 0, 0));
    EXPECT_TRUE(material->GetMatrix(kUndeclared).IsIdentity(1e-6f));
    EXPECT_TRUE(material->HasProperty(kColor));
    EXPECT_FALSE(material->HasProperty(kUndeclared));
}

TEST_F(MaterialTest, StoredTexturesOfTheWrongDimensionAreClearedWithTheMaterialsLine)
{
    TestTextures textures;
    Material* material = MakeMaterial();
    // The cube is put straight into the saved values of a slot declared 2D, so the mismatch is met
    // when the sheet is built.
    material->GetSavedProperties().m_TexEnvs[kMainTex].m_Texture = &textures.Make(kTexDimCube);
    LogCapture log;
    material->BuildProperties();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "The material had textures of the wrong type assigned. Texture bindings cleared");
    EXPECT_EQ(log.Reports()[0].file, "Runtime/Shaders/Material");
    // The place is compared exactly, so changing the file or line that the material hands to the
    // log fails here. The context must be the material, so that the report can be traced to its
    // object.
    EXPECT_EQ(log.Reports()[0].line, 156);
    EXPECT_EQ(log.Reports()[0].context, material);
    EXPECT_EQ(material->GetTexture(kMainTex), nullptr);
}

// Setters work on two levels. A name with a saved entry is changed there and marks the material
// dirty; a name without one changes only the runtime sheet, and that change is lost at the next
// build.
TEST_F(MaterialTest, SettersWriteTheStoredValueWhenThereIsOneAndTheRuntimeValueAlways)
{
    TestTextures textures;
    Material* material = MakeMaterial();
    // Creation may leave dirty bits behind, so they are cleared to make the later checks speak for
    // the setters alone.
    material->ClearDirty();
    material->SetFloat(kUndeclared, 3.0f);
    EXPECT_EQ(material->GetFloat(kUndeclared), 3.0f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(kUndeclared), 0u);
    EXPECT_EQ(material->GetDirtyBits(), 0);
    // The build starts from stored values, and nothing is stored for this name, so the 3 set above
    // falls back to 0.
    material->BuildProperties();
    EXPECT_EQ(material->GetFloat(kUndeclared), 0.0f);

    material->SetFloat(kShininess, 0.125f);
    material->SetColor(kColor, ColorRGBAf(1, 0, 0, 1));
    // Index 1 is green, so the stored colour goes from (1, 0, 0, 1) to (1, 0.5, 0, 1).
    material->SetColorIndexed(kColor, 1, 0.5f);
    EXPECT_NE(material->GetDirtyBits(), 0);
    // Building again proves that the values were saved: had they been only in the runtime sheet,
    // they would be gone now.
    material->BuildProperties();
    EXPECT_EQ(material->GetFloat(kShininess), 0.125f);
    EXPECT_EQ(material->GetColor(kColor), ColorRGBAf(1, 0.5f, 0, 1));

    // Texture placement: stored slots default to scale (1, 1) and offset (0, 0), as names without one read.
    EXPECT_EQ(material->GetTextureScale(kUndeclared), Vector2f(1, 1));
    EXPECT_EQ(material->GetTextureOffset(kUndeclared), Vector2f(0, 0));
    TestTexture& texture = textures.Make();
    material->SetTexture(kMainTex, &texture);
    material->SetTextureScale(kMainTex, Vector2f(2, 3));
    // The index runs over scale x, scale y, offset x and offset y. Index 3 turns (2, 3, 0, 0) into
    // (2, 3, 0, 0.5) and leaves the scale alone.
    material->SetTextureScaleAndOffsetIndexed(kMainTex, 3, 0.5f);
    EXPECT_EQ(material->GetTexture(kMainTex), &texture);
    EXPECT_EQ(material->GetTextureScale(kMainTex), Vector2f(2, 3));
    EXPECT_EQ(material->GetTextureOffset(kMainTex), Vector2f(0, 0.5f));
    // Indices outside the four components are ignored.
    material->SetTextureScaleAndOffsetIndexed(kMainTex, 4, 9.0f);
    // With 4 above, this tries both sides of the valid range 0 to 3. Such an index changes nothing
    // and raises no failure to the caller.
    material->SetColorIndexed(kColor, -1, 9.0f);
    EXPECT_EQ(material->GetColor(kColor), ColorRGBAf(1, 0.5f, 0, 1));
}

TEST_F(MaterialTest, TheRenderQueueFollowsTheShaderUntilAScriptFreezesIt)
{
    Material* material = MakeMaterial();
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    material->SetShader(nullptr);
    // Without a shader the queue is that of the default one, 2000, instead of the 3000 from the
    // Transparent tag.
    EXPECT_EQ(material->GetActualRenderQueue(), 2000);
    material->SetShader(m_Shader);
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    material->SetCustomRenderQueue(2500);
    // Once a script has set the queue, this getter returns a negative number although 2500 was
    // given. Code that needs the number to sort by must use GetActualRenderQueue.
    EXPECT_LT(material->GetCustomRenderQueue(), 0);
    material->SetShader(nullptr);
    material->SetShader(m_Shader);
    // Changing the shader moved the queue earlier in this test; now neither that nor awaking again
    // replaces the 2500.
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(material->GetActualRenderQueue(), 2500);
}

TEST_F(MaterialTest, WithoutAShaderEverythingUsesTheDefaultShader)
{
    Material* material = MakeMaterial();
    material->SetFloat(kShininess, 0.3f);
    material->SetShader(nullptr);
    // The runtime sheet stays as it was.
    EXPECT_EQ(material->GetFloat(kShininess), 0.3f);
    // GetShader does not return null after SetShader(nullptr): callers get the default shader, and
    // the pass count and tags below are read from it.
    EXPECT_EQ(material->GetShader(), Shader::GetDefault());
    // Both shaders have two passes, so this number alone does not tell them apart; the Queue tag
    // does, as the default shader has none and the given text comes back.
    EXPECT_EQ(material->GetPassCount(), 2);
    EXPECT_EQ(material->GetTag("Queue", false, "given"), "given");
    EXPECT_FALSE(material->GetRequiresRenderToTexture());
    // The material left the user list of its old shader when the shader was taken away. It joins
    // again when the shader is set or the sheet is rebuilt.
    EXPECT_EQ(m_Shader->GetMaterialUserCount(), 0u);
    material->SetShader(m_Shader);
    EXPECT_EQ(material->GetPassCount(), 2);
    EXPECT_EQ(material->GetTag("Queue", false, "given"), "Transparent");
    EXPECT_EQ(m_Shader->GetMaterialUserCount(), 1u);
    // ClearProperties drops the sheet and leaves the user list; a read builds it again.
    material->ClearProperties();
    // GetRuntimeSheet only looks and may return null, whereas GetFloat below builds the sheet
    // first. The 0.3 survives because it was saved.
    EXPECT_EQ(material->GetRuntimeSheet(), nullptr);
    EXPECT_EQ(m_Shader->GetMaterialUserCount(), 0u);
    EXPECT_EQ(material->GetFloat(kShininess), 0.3f);
    EXPECT_EQ(m_Shader->GetMaterialUserCount(), 1u);
}

TEST_F(MaterialTest, InstancesAreMadeOncePerOwnerAndNamedAfterTheirSource)
{
    Material* shared = MakeMaterial();
    shared->SetName("Ball");
    shared->SetFloat(kShininess, 0.9f);
    shared->SetCustomRenderQueue(2100);
    // The owner matters here only for its instance ID, so a second material serves as one.
    Material* owner = MakeMaterial();
    Material* instance = Keep(Material::GetInstantiatedMaterial(shared, *owner));
    ASSERT_NE(instance, shared);
    EXPECT_EQ(instance->GetName(), "Ball (Instance)");
    EXPECT_EQ(instance->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(instance->GetShader(), m_Shader);
    EXPECT_EQ(instance->GetFloat(kShininess), 0.9f);
    EXPECT_EQ(instance->GetActualRenderQueue(), 2100);
    // The three users are the shared material, the owner and the instance: an instance counts as a
    // user of its own.
    EXPECT_EQ(m_Shader->GetMaterialUserCount(), 3u);
    // The instance itself comes back as is; the shared one again makes another.
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, *owner), instance);
    // The shared material does not remember its instances. A caller must hold on to the returned
    // one, as asking again with the shared material makes another object that has to be destroyed
    // too.
    Material* second = Keep(Material::GetInstantiatedMaterial(shared, *owner));
    EXPECT_NE(second, instance);
    // No material and no "Default-Diffuse.mat" to copy: nothing.
    EXPECT_EQ(Material::GetInstantiatedMaterial(nullptr, *owner), nullptr);
}

// The number 13 goes to both the material and the shader made for it. Copying a material makes no
// shader: the copy uses the same one.
TEST_F(MaterialTest, CreatingFromTextMakesAShaderWithTheSameHideFlags)
{
    Material* material = Keep(Material::CreateMaterial("Shader \"Made\" { SubShader { Pass { } } }", 13));
    Shader* shader = material->GetShader();
    // Creating from text makes two objects, and both must be kept for TearDown to destroy them.
    Keep(shader);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetHideFlags(), 13);
    EXPECT_EQ(material->GetHideFlags(), 13);
    Material* copy = Keep(Material::CreateMaterial(*material, 0));
    EXPECT_EQ(copy->GetShader(), shader);
}

// The cases run in order on one material and name the expected current state, which is recorded
// even when the pass is refused.
TEST_F(MaterialTest, PassesSetTheCurrentStateAndRefuseMissingPasses)
{
    Material* material = MakeMaterial();
    Material* currentMaterial = nullptr;
    Shader* currentShader = nullptr;
    int subshader = -1, pass = -1;
    const struct
    {
        const char* what;
        std::function<bool()> call;
        Shader* shader;
        int subshader;
        int pass;
        // Tells whether the pass is drawn with: if false, the call returns false, sends nothing to
        // the device and logs one line.
        bool applied;
    } cases[] = {
        {"SetPass", [&] { return material->SetPass(1); }, m_Shader, 0, 1, true},
        {"SetPassWithShader", [&] { return material->SetPassWithShader(0, m_Shader, 0); }, m_Shader, 0, 0, true},
        {"a null shader draws with the default", [&] { return material->SetPassWithShader(1, nullptr, 0); }, Shader::GetDefault(), 0, 1,
            true},
        {"a pass the shader lacks", [&] { return material->SetPass(5); }, m_Shader, 0, 5, false},
        {"a subshader the shader lacks", [&] { return material->SetPassWithShader(0, m_Shader, 2); }, m_Shader, 2, 0, false},
    };
    material->SetColor(kColor, ColorRGBAf(1, 0, 0, 1));
    for (const auto& c : cases)
    {
        LogCapture log;
        // Empties the recording, so that the check for a refused pass sees only this case's calls.
        TakeCalls();
        EXPECT_EQ(c.call(), c.applied) << c.what;
        if (!c.applied)
        {
            EXPECT_TRUE(TakeCalls().empty()) << c.what;
        }
        EXPECT_EQ(log.CountContaining("has no pass"), c.applied ? 0 : 1) << c.what;
        // The state follows the request, not its success. SetPass(5) returns false, yet the pass
        // reads 5 here, so a caller must look at the return value and not at this state.
        Material::GetCurrentState(currentMaterial, currentShader, subshader, pass);
        EXPECT_EQ(currentMaterial, material) << c.what;
        EXPECT_EQ(currentShader, c.shader) << c.what;
        EXPECT_EQ(subshader, c.subshader) << c.what;
        EXPECT_EQ(pass, c.pass) << c.what;
        if (c.applied)
        {
            // Checked only for applied passes, because a refused one leaves no promise about this
            // variable in the test.
            EXPECT_EQ(Shader::s_CurrentShader, c.shader) << c.what;
            // The passes read this material's sheet, except the fallback's, which reads its own.
            const Varnix::PropertySheet* expected = c.shader == m_Shader ? material->GetRuntimeSheet() : nullptr;
            // A null expectation means the default shader was used, whose sheet is not the
            // material's, so the comparison is skipped.
            if (expected != nullptr)
            {
                EXPECT_EQ(c.shader->GetRuntimeShader()->GetInEffectSheet(), expected) << c.what;
            }
        }
    }
    // The material's colour reaches the device through its own sheet; the fallback draws its back
    // faces dark red whatever the material holds.
    material->SetPass(1);
    // Red comes from the SetColor before the loop: pass 1 of the Lit shader sends _Color as it is.
    EXPECT_TRUE(Sent("glColor4f(1, 0, 0, 1)"));
    material->SetPassWithShader(1, nullptr, 0);
    EXPECT_TRUE(Sent("glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, {0.5, 0, 0, 1})"));
    // A destroyed current material is not left behind.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), material));
    DestroyObject(material);
    // The material was current when it was destroyed, so this must give null and not the old
    // pointer.
    Material::GetCurrentState(currentMaterial, currentShader, subshader, pass);
    EXPECT_EQ(currentMaterial, nullptr);
}

// Records lie one after another in a fixed buffer, each with a name index, a kind and its values.
// Applying walks them from the front, so a later record for the same name wins.
TEST(MaterialPropertyBlock, HoldsAFixedBufferOfRecordsAndAppliesThemInOrder)
{
    EnsureEngineClassesRegistered();
    gGraphicsCaps.InitGLES();
    const FastPropertyName value("_BlockValue"), tint("_BlockTint"), transform("_BlockMatrix");
    MaterialPropertyBlock block;
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(block.AddFloat(value, float(i))) << i;
    // A float record takes three 4-byte numbers, so twelve of them fill 12 * 12 = 144 bytes. The
    // thirteenth would need 156; it is refused and leaves the used count as it was.
    EXPECT_EQ(block.GetUsedBytes(), 144);
    EXPECT_FALSE(block.AddFloat(value, 12.0f));
    EXPECT_EQ(block.GetUsedBytes(), 144);

    block.Clear();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = 5.0f;
    EXPECT_TRUE(block.AddMatrix(transform, matrix));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(block.AddColor(tint, ColorRGBAf(float(i), 0, 0, 1))) << i;
    // The matrix record takes 8 + 64 = 72 bytes and each colour 8 + 16 = 24, so 72 + 3 * 24 is 144
    // again and the buffer is full.
    EXPECT_EQ(block.GetUsedBytes(), 144);
    EXPECT_FALSE(block.AddFloat(value, 1.0f));

    // This shader declares no properties, so what the block applies can show only in the runtime
    // sheet.
    Material* material = Material::CreateMaterial("Shader \"Plain\" { SubShader { Pass { } } }", 0);
    Shader* shader = material->GetShader();
    block.ApplyToMaterial(material);
    // Reds 0, 1 and 2 were added for one name; the last one applied stays.
    EXPECT_EQ(material->GetColor(tint), ColorRGBAf(2, 0, 0, 1));
    EXPECT_EQ(material->GetMatrix(transform).Get(0, 3), 5.0f);
    // Stored values are not touched.
    EXPECT_TRUE(material->GetSavedProperties().m_Colors.empty());

    // An unknown kind ends the walk: what follows it is not applied.
    block.Clear();
    EXPECT_TRUE(block.AddFloat(value, 1.0f));
    // The number 7 is a kind the walk does not know. It cannot tell how long such a record is, so
    // it cannot find the next one.
    const SInt32 unknown[3] = {value.index, 7, 0};
    EXPECT_TRUE(block.InternalAddProperty(unknown, sizeof(unknown)));
    EXPECT_TRUE(block.AddFloat(tint, 4.0f));
    block.ApplyToMaterial(material);
    EXPECT_EQ(material->GetFloat(value), 1.0f);
    EXPECT_EQ(material->GetFloat(tint), 0.0f);
    // A record cut short by the used count is not read past it.
    block.Clear();
    // Kind 2 is a matrix, which needs 72 bytes, but only 12 are used. The walk must compare the
    // size with the used count before reading, and the matrix keeps its identity default.
    const SInt32 cut[3] = {tint.index, 2, 0};
    EXPECT_TRUE(block.InternalAddProperty(cut, sizeof(cut)));
    block.ApplyToMaterial(material);
    EXPECT_TRUE(material->GetMatrix(tint).IsIdentity(1e-6f));
    // No fixture cleans up in this test, so both objects are destroyed by hand, the material
    // before the shader it uses.
    DestroyObject(material);
    DestroyObject(shader);
}
