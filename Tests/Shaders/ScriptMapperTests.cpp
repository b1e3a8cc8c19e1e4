// The shader name map: lookups with the old built-in names, hidden and visible shaders under one
// name, removal, include texts, what a read keeps of duplicate references, and the shader
// language's lookup of fallbacks through it.
#include "External/varnix/Library/intshader.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Gives each test an empty map and installs it in the manager context, because shader fallbacks
// and FindVarnixShader look there and not at m_Mapper.
class NameMap : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper)));
        m_Previous = GetManagerContext().m_Managers[ManagerContext::kScriptMapper];
        GetManagerContext().m_Managers[ManagerContext::kScriptMapper] = m_Mapper;
    }
    // The objects go while the map is still installed, as a dying shader takes itself out of it.
    // The context gets its previous map back before this one is destroyed, so it does not point to
    // a dead object.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
        GetManagerContext().m_Managers[ManagerContext::kScriptMapper] = m_Previous;
        DestroyObject(m_Mapper);
    }
    // A null text leaves the shader without a script, which is enough for tests that only look up
    // names. Hide flags are set first and decide later whether the map treats it as hidden.
    Shader* MakeShader(const char* text, int hideFlags = 0)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
        shader->SetHideFlags(hideFlags);
        if (text != nullptr)
            shader->SetScript(text);
        m_Objects.push_back(shader);
        return shader;
    }
    TextAsset* MakeText(const std::string& name)
    {
        TextAsset* text = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
        text->SetName(name);
        m_Objects.push_back(text);
        return text;
    }

    ScriptMapper* m_Mapper = nullptr;
    Object* m_Previous = nullptr;
    std::vector<Object*> m_Objects;
};
}

TEST_F(NameMap, OldNamesAreTriedOnlyWhenTheNameItselfIsNotRegistered)
{
    Shader* diffuse = MakeShader(nullptr);
    Shader* blankDiffuse = MakeShader(nullptr);
    Shader* specular = MakeShader(nullptr);
    m_Mapper->AddShader(*diffuse, "Diffuse");
    m_Mapper->AddShader(*specular, "Specular");
    // Old names start with a space: " Glossy" leads to Specular, while "Glossy" finds nothing.
    // Lookup also minds case, so "diffuse" is not "Diffuse".
    const struct
    {
        const char* name;
        Shader* expected;
    } cases[] = {
        {"Diffuse", diffuse},
        {" Diffuse", diffuse},
        {"diffuse", nullptr},
        {" Glossy", specular},
        {"Glossy", nullptr},
        // An old name whose current name is not registered.
        {" VertexLit", nullptr},
        {"Alpha/Diffuse", nullptr},
        {"Unknown", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Mapper->GetShader(c.name), c.expected) << "'" << c.name << "'";
    // Registered under the old name itself: that one, not the current one.
    m_Mapper->AddShader(*blankDiffuse, " Diffuse");
    EXPECT_EQ(m_Mapper->GetShader(" Diffuse"), blankDiffuse);
    // Pins the size of the old name table, so adding or dropping an entry means changing this
    // number as well.
    EXPECT_EQ(sizeof(kBackwardsCompatShaderNames) / sizeof(kBackwardsCompatShaderNames[0]), 30u);
}

TEST_F(NameMap, AVisibleShaderBeatsHiddenOnesTheLastVisibleAndTheFirstHidden)
{
    // Entries of one name stand in ascending instance ID order; objects made at run time take
    // falling IDs, so the later one comes first.
    Shader* hiddenLate = MakeShader(nullptr, 13);
    // Hidden means that the flag 8 is set: 13 is 8 + 4 + 1 and 15 is 8 + 4 + 2 + 1, so both are
    // hidden, while 5 is 4 + 1.
    Shader* hiddenEarly = MakeShader(nullptr, 15);
    // The expected winners rest on the order of the IDs, so the test stops here if run-time IDs no
    // longer fall.
    ASSERT_LT(hiddenEarly->GetInstanceID(), hiddenLate->GetInstanceID());
    m_Mapper->AddShader(*hiddenLate, "Shared");
    m_Mapper->AddShader(*hiddenEarly, "Shared");
    EXPECT_EQ(m_Mapper->GetShader("Shared"), hiddenEarly);
    // Hide flags 5 lack 8: not hidden.
    Shader* visibleLow = MakeShader(nullptr, 5);
    // The names tell the flags, not the IDs: visibleLow was made first and so has the higher ID.
    // It comes last among the entries and wins.
    Shader* visibleHigh = MakeShader(nullptr, 0);
    m_Mapper->AddShader(*visibleHigh, "Shared");
    m_Mapper->AddShader(*visibleLow, "Shared");
    ASSERT_GT(visibleLow->GetInstanceID(), visibleHigh->GetInstanceID());
    EXPECT_EQ(m_Mapper->GetShader("Shared"), visibleLow);
    // Entries that resolve to nothing are skipped.
    DestroyObject(visibleLow);
    // Only the address is compared, not the object. Without this, TearDown would destroy it a
    // second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), visibleLow));
    EXPECT_EQ(m_Mapper->GetShader("Shared"), visibleHigh);
}

TEST_F(NameMap, RemovingAShaderDropsEveryNameAndAlwaysDirtiesTheMap)
{
    Shader* shader = MakeShader(nullptr);
    Shader* stranger = MakeShader(nullptr);
    m_Mapper->AddShader(*shader, "First");
    m_Mapper->ClearDirty();
    // The stranger was not registered, so the result is false, yet the map is marked dirty all the
    // same. The return value, not the dirty bits, tells whether something was removed.
    EXPECT_FALSE(m_Mapper->RemoveShader(*stranger));
    EXPECT_NE(m_Mapper->GetDirtyBits(), 0);
    m_Mapper->ClearDirty();
    EXPECT_TRUE(m_Mapper->RemoveShader(*shader));
    EXPECT_NE(m_Mapper->GetDirtyBits(), 0);
    EXPECT_EQ(m_Mapper->GetShader("First"), nullptr);
    // The map keeps both directions, reference to name and name to reference. Removal has to empty
    // both, or one would still lead to the shader.
    EXPECT_TRUE(m_Mapper->GetShaders().GetObjectToName().empty());
    // A run-time shader that goes leaves the map by itself.
    m_Mapper->AddShader(*stranger, "Stranger");
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), stranger));
    DestroyObject(stranger);
    EXPECT_TRUE(m_Mapper->GetShaders().GetNameToObject().empty());
}

TEST_F(NameMap, IncludedScriptsAreTheRegisteredTextsOfTheShadersIncludeNames)
{
    Shader* shader = MakeShader(nullptr);
    Shader* plain = MakeShader(nullptr);
    TextAsset* common = MakeText("Common.cginc");
    TextAsset* lighting = MakeText("Lighting.cginc");
    m_Mapper->AddTextScript(*common, "Common.cginc");
    m_Mapper->AddTextScript(*lighting, "Lighting.cginc");
    // The includes are added in another order than the texts were registered. The result follows
    // the shader's own order, Lighting before Common, and passes over the missing name silently.
    m_Mapper->AddShaderInclude(*shader, "Lighting.cginc");
    m_Mapper->AddShaderInclude(*shader, "Missing.cginc");
    m_Mapper->AddShaderInclude(*shader, "Common.cginc");
    std::vector<PPtr<TextAsset>> out;
    m_Mapper->GetIncludedScripts(*plain, out);
    EXPECT_TRUE(out.empty());
    m_Mapper->GetIncludedScripts(*shader, out);
    EXPECT_EQ(out, (std::vector<PPtr<TextAsset>>{lighting, common}));
}

TEST_F(NameMap, AReadKeepsTheFirstNameOfADuplicateReferenceExceptForIncludes)
{
    Shader* shader = MakeShader(nullptr);
    // A multimap holds the same reference twice, as a file can.
    ScriptMapper::ShaderIncludes duplicates;
    duplicates.Add(PPtr<TextAsset>(shader), "First");
    duplicates.Add(PPtr<TextAsset>(shader), "Second");
    // Both map types share one serialized form, so the bytes of the multimap can be read into the
    // map that allows one name for each reference.
    const std::vector<UInt8> bytes = SerializeTest::WriteToBytes(duplicates);

    ScriptMapper::Shaders shaders;
    SerializeTest::ReadFromBytes<false>(shaders, bytes);
    ASSERT_EQ(shaders.GetObjectToName().size(), 1u);
    EXPECT_EQ(shaders.GetObjectToName().begin()->second, "First");
    // The dropped name must not remain on this side either, or Find("Second") would still return
    // the shader.
    EXPECT_EQ(shaders.GetNameToObject().size(), 1u);
    EXPECT_EQ(shaders.Find("First"), shader);
    EXPECT_EQ(shaders.Find("Second"), nullptr);

    ScriptMapper::ShaderIncludes includes;
    SerializeTest::ReadFromBytes<false>(includes, bytes);
    std::vector<std::string> names;
    includes.FindAll(PPtr<TextAsset>(shader), names);
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
    // Includes keep both pairs, since one shader can include several texts.
    EXPECT_EQ(includes.GetNameToObject().size(), 2u);
}

TEST_F(NameMap, FallbacksResolveThroughTheMapAndTheRemappingPassReportsThem)
{
    Shader* base = MakeShader("Shader \"Base\" { SubShader { Pass { Color (0,0,1,1) } } }");
    m_Mapper->AddShader(*base, "Base");
    TextAsset* include = MakeText("Include.cginc");
    m_Mapper->AddTextScript(*include, "Include.cginc");
    // Its own subshader cannot run here; the fallback's can.
    Shader* derived = MakeShader("Shader \"Derived\" { SubShader { UsePass \"Nowhere/BASE\" } Fallback \"Base\" }");
    // Registered so that the remapping pass at the end has an include to report as well as the
    // fallback.
    m_Mapper->AddShaderInclude(*derived, "Include.cginc");
    EXPECT_TRUE(derived->IsSupported());
    // The single subshader is the one from Base: UsePass names a shader that is not in the map, so
    // the shader's own subshader is left out.
    ASSERT_EQ(derived->GetRuntimeShader()->GetSubShaderCount(), 1);
    // Without a map no fallback is found.
    GetManagerContext().m_Managers[ManagerContext::kScriptMapper] = nullptr;
    // Setting the same text again repeats the parse, and with it the lookup of the fallback. With
    // the slot empty the shader has no subshader left to run, so the result is false.
    EXPECT_FALSE(derived->SetScript(derived->GetScript()));
    EXPECT_EQ(FindVarnixShader("Base"), nullptr);
    GetManagerContext().m_Managers[ManagerContext::kScriptMapper] = m_Mapper;
    EXPECT_TRUE(derived->SetScript(derived->GetScript()));

    std::vector<int> visited;
    RemapPPtrTransfer remap(0);
    // Notes each ID it is asked about and returns it unchanged, so the pass lists the references
    // without redirecting them.
    struct Collect : GenerateIDFunctor
    {
        std::vector<int>* ids;
        SInt32 GenerateInstanceID(SInt32 id, int) override
        {
            ids->push_back(id);
            return id;
        }
    } collect;
    collect.ids = &visited;
    remap.SetGenerateIDFunctor(&collect);
    derived->VirtualRedirectTransfer(remap);
    // The order counts too: the include is reported before the fallback shader.
    EXPECT_EQ(visited, (std::vector<int>{include->GetInstanceID(), base->GetInstanceID()}));
}
