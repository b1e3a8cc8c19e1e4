// Shader assets without a device: parsing on construction and from new text, the shared fallback,
// light-mode passes, tags, levels of detail, reloading, static properties and the index checks.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using Varnix::FastPropertyName;

namespace
{
// Its single subshader holds a single pass, so 0/0 is the only valid index pair, and it declares
// no tags, level of detail or properties. The index, shadow-pass and reload tests below count on
// that.
const char* const kRedText = "Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }";
// Three braces are opened and one is closed, so the text ends inside the subshader and SetScript
// fails on it.
const char* const kBrokenText = "Shader \"Broken\" { SubShader { Pass { Color (1,0,0,1) } ";

// Fixture that owns what a test creates. Make and Keep put objects in one list, and TearDown
// destroys them in the order they were added, so a shader goes before a material kept after it.
class ShaderAsset : public testing::Test
{
protected:
    void SetUp() override
    {
        // Make produces shaders by class ID, so the classes have to be registered before a test
        // body runs.
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }
    // Makes a named shader and hands it to the list. A null text skips SetScript altogether, while
    // an empty one is still parsed. The result of SetScript is dropped so that broken texts can be
    // used too; a test that needs a working shader checks IsSupported itself.
    Shader* Make(const char* text, const std::string& name = "Test Shader")
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
        shader->SetName(name);
        if (text != nullptr)
            shader->SetScript(text);
        m_Objects.push_back(shader);
        return shader;
    }
    // Adds an object made elsewhere to the list and returns it, so that creating and keeping fit
    // in one expression.
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // Every entry is destroyed in TearDown. A test that destroys an object itself has to take it
    // out of here first, or it would be destroyed twice.
    std::vector<Object*> m_Objects;
};

// Installs a name map of the test's own in the manager context for the test's duration.
class ScopedScriptMapper
{
public:
    // The initializer of m_Previous reads the slot before the body overwrites it, so the map that
    // was installed earlier can be put back.
    ScopedScriptMapper()
        : m_Mapper(static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper))))
        , m_Previous(GetManagerContext().m_Managers[ManagerContext::kScriptMapper])
    {
        GetManagerContext().m_Managers[ManagerContext::kScriptMapper] = m_Mapper;
    }
    ~ScopedScriptMapper()
    {
        // The slot is restored before the test's map is destroyed, so that the manager context
        // never points at a dead object.
        GetManagerContext().m_Managers[ManagerContext::kScriptMapper] = m_Previous;
        DestroyObject(m_Mapper);
    }
    ScriptMapper& operator*() { return *m_Mapper; }
    ScriptMapper* operator->() { return m_Mapper; }

private:
    ScriptMapper* m_Mapper;
    // Only remembered for putting back; unlike m_Mapper it is not owned here.
    Object* m_Previous;
};
}

// Clean-up shuts the language down for the whole process, so this runs in a child.
TEST_F(ShaderAsset, TheFirstShaderStartsTheLanguageOnceAndCleanUpLetsANewStartWork)
{
    // The child gathers its checks in one bool and reports them by exit code, because a failed
    // expectation inside it would not reach the parent's results. The first CleanupShaders gives a
    // known start even if earlier tests have already started the language. The checks are chained
    // with &&, so after a failure the later ones are skipped.
    EXPECT_EXIT(
        {
            CleanupShaders();
            bool ok = GetDefaultVarnixShader() == nullptr && Varnix::baseState == nullptr;
            Shader* first = new Shader(kCreateObjectDefault);
            Varnix::IntShader* fallback = GetDefaultVarnixShader();
            ok = ok && fallback != nullptr && Varnix::baseState != nullptr && fallback->GetName() == "Default";
            // The base state culls back faces and lights nothing.
            ok = ok && Varnix::baseState->m_Cull == kCullBack && !Varnix::baseState->m_Lighting;
            Shader* second = new Shader(kCreateObjectDefault);
            ok = ok && GetDefaultVarnixShader() == fallback && first->GetRuntimeShader() == fallback
                && second->GetRuntimeShader() == fallback;
            DestroyObject(first);
            DestroyObject(second);
            CleanupShaders();
            ok = ok && GetDefaultVarnixShader() == nullptr;
            // A new start after the clean-up parses the fallback again.
            Shader* third = new Shader(kCreateObjectDefault);
            ok = ok && GetDefaultVarnixShader() != nullptr && third->GetRuntimeShader() == GetDefaultVarnixShader();
            ok = ok && third->SetScript(kRedText) && third->IsSupported();
            DestroyObject(third);
            CleanupShaders();
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ShaderAsset, TextThatGivesNothingRunnableFallsBackToDefault)
{
    // Three ways to end without a runnable shader: the first text does not parse, the second
    // parses but its only subshader borrows a pass from a shader that does not exist, and the
    // third has nothing to parse.
    const struct
    {
        const char* what;
        const char* text;
        const char* logged;
    } cases[] = {
        {"a syntax error", kBrokenText, "Varnix error: "},
        {"no subshader left after linking", "Shader \"Borrower\" { SubShader { UsePass \"Nowhere/BASE\" } }",
            "Varnix error: Shader 'Borrower': no subshaders can run"},
        {"an empty text", "", "Varnix error: "},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // Each case starts from a working shader, which shows that a failed SetScript replaces the
        // earlier runtime shader instead of keeping it.
        Shader* shader = Make(kRedText);
        ASSERT_TRUE(shader->IsSupported()) << c.what;
        EXPECT_FALSE(shader->SetScript(c.text)) << c.what;
        EXPECT_FALSE(shader->IsSupported()) << c.what;
        EXPECT_EQ(shader->GetRuntimeShader(), GetDefaultVarnixShader()) << c.what;
        // The class name comes from the runtime shader, so it turns into "Default" with the
        // fallback, although the asset is still named "Test Shader".
        EXPECT_EQ(shader->GetScriptClassName(), "Default") << c.what;
        // At least one, not exactly one: a single bad text may log several errors.
        EXPECT_GE(log.CountContaining(c.logged), 1) << c.what << testing::PrintToString(log.Messages());
        // It draws with the fallback's two passes.
        ASSERT_NE(shader->GetRuntimeShader(), nullptr);
        EXPECT_EQ(shader->GetRuntimeShader()->GetSubShader(0).GetPassCount(), 2) << c.what;
    }
}

// The parser refuses such shaders itself; anything else handing one over gets the same answer.
TEST_F(ShaderAsset, ARuntimeShaderWithoutSubshadersIsRefusedWithItsName)
{
    Shader* shader = Make(kRedText);
    Varnix::IntShader* empty = new Varnix::IntShader();
    empty->SetName("Empty");
    // The capture begins after the setup, so the count of one belongs to SetRuntimeShader alone.
    LogCapture log;
    shader->SetRuntimeShader(empty);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "No valid subshaders in 'Empty'.shader");
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_EQ(log.Reports()[0].context, shader);
    EXPECT_FALSE(shader->IsSupported());
}

TEST_F(ShaderAsset, NewTextReplacesTheRuntimeShaderAndTheNameFollowsTheDataVersion)
{
    // The asset's name differs from both names declared in the texts, "Red" and "Green", so the
    // checks below can tell which source a name came from.
    Shader* shader = Make(kRedText, "Red.shader");
    Varnix::IntShader* first = shader->GetRuntimeShader();
    ASSERT_NE(first, GetDefaultVarnixShader());
    // Clears what the setup may have marked, so that the zero dirty bits below speak for the
    // second SetScript alone.
    shader->ClearDirty();
    // The old runtime shader goes (the sanitizer build sees a leak otherwise).
    EXPECT_TRUE(shader->SetScript("Shader \"Green\" { SubShader { Pass { Color (0,1,0,1) } } }"));
    EXPECT_EQ(shader->GetScriptClassName(), "Green");
    EXPECT_EQ(shader->GetScript(), "Shader \"Green\" { SubShader { Pass { Color (0,1,0,1) } } }");
    EXPECT_EQ(shader->GetDirtyBits(), 0);
    // Without build settings the data counts as older than "2.1a1": the asset's own name.
    ASSERT_EQ(GetBuildSettings(), nullptr);
    EXPECT_EQ(shader->GetName(), "Red.shader");
}

TEST_F(ShaderAsset, ShadowPassesAreFoundByLightModeInAnyCaseAndTheFirstWins)
{
    // The first subshader has its caster at pass 1, the second has another at pass 0, and the only
    // collector is in the second. Tag names and values vary in case throughout.
    Shader* shader = Make("Shader \"Shadows\" {\n"
                          "SubShader { LOD 200 Pass { Tags { \"LightMode\" = \"Vertex\" } }\n"
                          "  Pass { Name \"FIRSTCASTER\" Tags { \"lightmode\" = \"shadowCaster\" } } }\n"
                          "SubShader { Pass { Name \"SECONDCASTER\" Tags { \"LIGHTMODE\" = \"SHADOWCASTER\" } }\n"
                          "  Pass { Tags { \"LightMode\" = \"ShadowCollector\" } } } }");
    ASSERT_TRUE(shader->IsSupported());
    Varnix::IntShader& runtime = *shader->GetRuntimeShader();
    // Subshader order decides before pass order: subshader 0, pass 1 wins over subshader 1, pass
    // 0.
    EXPECT_EQ(shader->GetShadowCasterPass(), runtime.GetSubShader(0).GetPass(1));
    // The first subshader has no collector, so the search must go on into the second.
    EXPECT_EQ(shader->GetShadowCollectorPass(), runtime.GetSubShader(1).GetPass(1));
    // Without light-mode tags both lookups give null.
    Shader* plain = Make(kRedText);
    EXPECT_EQ(plain->GetShadowCasterPass(), nullptr);
    EXPECT_EQ(plain->GetShadowCollectorPass(), nullptr);
}

TEST_F(ShaderAsset, SubshadersAreFoundByTagNameInAnyCaseAndValueExactly)
{
    Shader* shader = Make("Shader \"Tagged\" {\n"
                          "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }\n"
                          "SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { } } }");
    ASSERT_TRUE(shader->IsSupported());
    // The name "rendertype" still finds subshader 1, but the value "transparent" differs from
    // "Transparent" in case and gives -1, just as a tag that no subshader has.
    const struct
    {
        const char* name;
        const char* value;
        int expected;
    } cases[] = {
        {"RenderType", "Opaque", 0},
        {"rendertype", "Transparent", 1},
        {"RENDERTYPE", "transparent", -1},
        {"Queue", "Opaque", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shader->GetSubShaderWithTagValue(c.name, c.value), c.expected) << c.name << "=" << c.value;
    EXPECT_EQ(shader->GetTag("RenderType", true, "none"), "Opaque");
    // The last argument comes back when the tag is missing.
    EXPECT_EQ(shader->GetTag("Missing", false, "none"), "none");
}

TEST_F(ShaderAsset, DestroyingTheCurrentShaderResetsTheCurrentState)
{
    Shader* shader = Make(kRedText);
    Shader::s_CurrentShader = shader;
    // Any value other than 0 would do; it only makes the reset visible.
    Shader::s_CurrentSubshaderIndex = 3;
    // The test destroys the shader itself, so the list is emptied first to keep TearDown from
    // destroying it again.
    m_Objects.clear();
    DestroyObject(shader);
    EXPECT_EQ(Shader::s_CurrentShader, nullptr);
    EXPECT_EQ(Shader::s_CurrentSubshaderIndex, 0);
}

TEST_F(ShaderAsset, IndicesOutsideTheRuntimeShaderAreRefusedWithALine)
{
    Shader* shader = Make(kRedText);
    // With one subshader of one pass, these are one past the last pass, one past the last
    // subshader, and a negative value for each index.
    const struct
    {
        int subshader;
        int pass;
    } cases[] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(shader->SetPass(c.subshader, c.pass)) << c.subshader << "/" << c.pass;
        EXPECT_EQ(log.CountContaining("has no pass"), 1) << c.subshader << "/" << c.pass;
    }
    LogCapture log;
    // Only subshader 0 exists, so index 2 gives an empty mask and a logged line.
    EXPECT_EQ(shader->GetSourceChannelsMask(2), 0u);
    EXPECT_EQ(log.CountContaining("has no subshader 2"), 1);
    // The one pass there is reads positions only.
    EXPECT_EQ(shader->GetSourceChannelsMask(0), 1u << kShaderChannelVertex);
}

TEST_F(ShaderAsset, TheGlobalLevelOfDetailReselectsEveryShadersSubshader)
{
    // The limit is shared by the whole process and has to be put back. The checks made while it is
    // changed are EXPECTs, because a failing ASSERT would return before the restore and leave 200
    // in force for later tests.
    const int saved = Shader::GetGlobalMaximumShaderLOD();
    // With a limit of 200 the subshader at 300 is too detailed and the one at 100 fits, so the
    // active index moves from 0 to 1.
    Shader* shader = Make("Shader \"Levels\" { SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } } }");
    Shader* fallen = Make(kBrokenText);
    ASSERT_EQ(shader->GetRuntimeShader()->GetActiveSubShaderIndex(), 0);
    Shader::SetGLobalMaximumShaderLOD(200);
    EXPECT_EQ(Shader::GetGlobalMaximumShaderLOD(), 200);
    EXPECT_EQ(shader->GetRuntimeShader()->GetActiveSubShaderIndex(), 1);
    // The shader on the fallback goes through the same change and stays at the fallback's
    // subshader 0.
    EXPECT_EQ(fallen->GetRuntimeShader()->GetActiveSubShaderIndex(), 0);
    Shader::SetGLobalMaximumShaderLOD(saved);
    EXPECT_EQ(shader->GetRuntimeShader()->GetActiveSubShaderIndex(), 0);
}

TEST_F(ShaderAsset, ReloadingReparsesEveryShaderButTheDefaultAndTheMapParsesOnDemand)
{
    // Gives FindVarnixShader a map in which "Base" leads to the shader registered below.
    ScopedScriptMapper mapper;
    Shader* red = Make(kRedText);
    Shader* fallen = Make(kBrokenText);
    Shader* onDemand = Make("Shader \"Base\" { SubShader { Pass { Color (0,0,1,1) } } }");
    mapper->AddShader(*onDemand, "Base");
    Shader* defaultShader = Shader::GetDefault();
    Varnix::IntShader* before = red->GetRuntimeShader();

    std::vector<int> ids;
    // First half of a reload: it fills the list of instance IDs that RecreateAllShaders takes
    // further down. In between, a shader with a runtime of its own has none and is marked for
    // parsing, while one on the shared fallback keeps it.
    Shader::DeleteAllShaders(ids);
    EXPECT_NE(std::find(ids.begin(), ids.end(), red->GetInstanceID()), ids.end());
    EXPECT_TRUE(red->GetNeedsParsing());
    EXPECT_EQ(red->GetRuntimeShader(), nullptr);
    EXPECT_FALSE(fallen->GetNeedsParsing());
    EXPECT_EQ(fallen->GetRuntimeShader(), GetDefaultVarnixShader());
    // Drawing a shader left unparsed draws nothing, and says why.
    {
        LogCapture log;
        EXPECT_FALSE(red->SetPass(0, 0));
        EXPECT_EQ(log.CountContaining("has no pass"), 1);
    }
    // A fallback or pass reference to it parses it at once.
    Varnix::IntShader* parsed = FindVarnixShader("Base");
    ASSERT_NE(parsed, nullptr);
    EXPECT_FALSE(onDemand->GetNeedsParsing());
    EXPECT_EQ(onDemand->GetRuntimeShader(), parsed);
    EXPECT_EQ(parsed->GetName(), "Base");

    Shader::RecreateAllShaders(ids);
    EXPECT_FALSE(red->GetNeedsParsing());
    EXPECT_TRUE(red->IsSupported());
    EXPECT_NE(red->GetRuntimeShader(), nullptr);
    (void)before;
    // Parsed again when its turn came; the runtime shader made on demand went (the sanitizer
    // build sees a leak otherwise).
    EXPECT_TRUE(onDemand->IsSupported());
    // Its text is still broken, so parsing it again leads back to the fallback.
    EXPECT_FALSE(fallen->IsSupported());
    EXPECT_EQ(defaultShader->GetRuntimeShader(), GetDefaultVarnixShader());

    // The whole round at once.
    Shader::ReloadAllShaders();
    EXPECT_TRUE(red->IsSupported());
    EXPECT_EQ(Shader::GetDefault(), defaultShader);
}

TEST_F(ShaderAsset, StaticPropertiesReachTheUsersAndReadBackWhatWasSet)
{
    TestTextures textures;
    // _Tint, _Ratio and _Ramp are static; _Gloss is declared without the word and serves below as
    // the name that is not.
    Shader* shader = Make("Shader \"Statics\" {\n"
                          "Properties { _Tint (\"Tint\", static Color) = (1,0,0,1) _Ratio (\"Ratio\", static Float) = 0.25\n"
                          "  _Ramp (\"Ramp\", static 2D) = \"white\" {} _Gloss (\"Gloss\", Float) = 0.5 }\n"
                          "SubShader { Pass { Color [_Tint] } } }");
    ASSERT_TRUE(shader->IsSupported());
    const FastPropertyName tint("_Tint"), ratio("_Ratio"), ramp("_Ramp"), gloss("_Gloss"), other("_Other");
    EXPECT_EQ(shader->GetStaticFloat(ratio), 0.25f);
    EXPECT_EQ(shader->GetStaticColor(tint), ColorRGBAf(1, 0, 0, 1));
    // This must stay the last object kept: the pop_back at the end removes the last entry, just
    // before the material is destroyed by hand.
    Halvo::Material* material = Keep(Halvo::Material::CreateMaterial(*shader, 0));
    EXPECT_EQ(shader->GetMaterialUserCount(), 1u);
    EXPECT_EQ(material->GetFloat(ratio), 0.25f);

    // Static values set and read back from the saved values; users see them at once.
    shader->ClearDirty();
    shader->SetStaticColor(tint, ColorRGBAf(0, 1, 0, 1));
    shader->SetStaticFloat(ratio, 0.75f);
    EXPECT_EQ(shader->GetStaticColor(tint), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(shader->GetStaticFloat(ratio), 0.75f);
    EXPECT_EQ(material->GetColor(tint), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(material->GetFloat(ratio), 0.75f);
    EXPECT_NE(shader->GetDirtyBits(), 0);
    // A material built afterwards starts from them too.
    Halvo::Material* later = Halvo::Material::CreateMaterial(*shader, 0);
    EXPECT_EQ(later->GetColor(tint), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(later->GetFloat(ratio), 0.75f);
    // Not kept in the list but destroyed here, so that the user count can reach zero at the end.
    DestroyObject(later);

    // A name that is not static: the colour setter changes nothing at all, the float and texture
    // setters still reach the users without touching the saved values or dirtying the shader.
    shader->ClearDirty();
    shader->SetStaticColor(gloss, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(material->GetColor(gloss), ColorRGBAf(0, 0, 0, 0));
    // _Other is not declared at all. The 2.0 reaches the material, yet GetStaticFloat still gives
    // 0, because nothing was saved under that name.
    shader->SetStaticFloat(other, 2.0f);
    TestTexture& texture = textures.Make();
    shader->SetStaticTexture(other, &texture);
    EXPECT_EQ(material->GetFloat(other), 2.0f);
    EXPECT_EQ(material->GetProperties().GetTexEnv(other)->GetTextureID(), unsigned(texture.GetInstanceID()));
    EXPECT_EQ(shader->GetDirtyBits(), 0);
    EXPECT_EQ(shader->GetStaticFloat(other), 0.0f);
    EXPECT_EQ(shader->GetStaticColor(other), ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(shader->GetStaticTexture(other), nullptr);

    // A static texture is saved by reference.
    shader->SetStaticTexture(ramp, &texture);
    EXPECT_EQ(shader->GetStaticTexture(ramp), &texture);
    EXPECT_NE(shader->GetDirtyBits(), 0);

    // A material that goes leaves the user list.
    m_Objects.pop_back();
    DestroyObject(material);
    EXPECT_EQ(shader->GetMaterialUserCount(), 0u);
}

TEST_F(ShaderAsset, TheDefaultShaderKeepsTheFallbackThroughReloads)
{
    Shader* defaultShader = Shader::GetDefault();
    EXPECT_EQ(defaultShader->GetHideFlags(), 13);
    // With no text of its own it counts as unsupported, although it has the fallback to draw with.
    EXPECT_TRUE(defaultShader->GetScript().empty());
    EXPECT_FALSE(defaultShader->IsSupported());
    Shader::ReloadAllShaders();
    EXPECT_EQ(defaultShader->GetRuntimeShader(), GetDefaultVarnixShader());
    EXPECT_FALSE(defaultShader->GetNeedsParsing());
}
