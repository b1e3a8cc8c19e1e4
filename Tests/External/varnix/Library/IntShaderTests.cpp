// The runtime shader: property lookups with their neutral answers, linking (fallbacks, passes
// taken from other shaders, what the device cannot run, channels) and the post-load choice of
// subshader with its queue and flags.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/propertyinfo.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/External/varnix/Library/Support/PropertyTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace Varnix;

namespace
{
// Counts passes destroyed, to see which ones a link lets go.
int s_DestroyedPasses = 0;

// The protected destructor keeps these off the stack: they are made with new and released by
// whatever owns them. Passes also die with their shader, so tests read the count while the shaders
// are still alive.
class CountedPass : public Pass
{
public:
    explicit CountedPass(const ShaderState& state = ShaderState()) : Pass(state) {}

protected:
    ~CountedPass() override { ++s_DestroyedPasses; }
};

// Stands for passes of another shader, as a use pass does.
class StandInPass : public CountedPass
{
public:
    explicit StandInPass(std::vector<Pass*> resolved) : m_Resolved(resolved) {}
    // Replaces out with the list and empties its own copy, so a second call hands over nothing and
    // the same passes cannot enter a subshader twice. It returns true for an empty list as well,
    // which is how a test plays a use pass that finds nothing.
    bool ResolveUsePasses(std::vector<Pass*>& out) override
    {
        out = m_Resolved;
        m_Resolved.clear();
        return true;
    }
    bool IsPassSupported() override { return false; }

private:
    std::vector<Pass*> m_Resolved;
};

// Has the runtime shader learn of a grab pass and of visibility events.
class GrabbingPass : public Pass
{
public:
    // The flag is set after the base call, so it ends up true whatever the base wrote to it.
    void CollectChannels(ChannelAssigns& out, bool& hasGrabPass) override
    {
        Pass::CollectChannels(out, hasGrabPass);
        hasGrabPass = true;
    }
    bool WantsVisibilityEvents() override { return true; }
};

// SetName stores the name in capitals: "plain" reads back as "PLAIN", and searches have to use
// that form.
Pass* NamedPass(const char* name, const ShaderState& state = ShaderState())
{
    Pass* pass = new CountedPass(state);
    pass->SetName(name);
    return pass;
}

// The level of detail goes in through the state the subshader is built from. Tests also use it as
// a label, to tell which subshaders are left after a link has dropped or copied some.
SubShader* NewSubShader(std::vector<Pass*> passes, int lod = 0, TagMap tags = TagMap())
{
    ShaderState state;
    state.m_LOD = lod;
    SubShader* subShader = new SubShader(state);
    subShader->AddTags(tags);
    for (Pass* pass : passes)
        subShader->AddPass(pass);
    return subShader;
}

// A pass the device refuses: its blend factor is a constant colour.
Pass* UnsupportedPass(const char* lightMode = nullptr)
{
    ShaderState state;
    state.m_SrcBlend = kBlendConstantColor;
    Pass* pass = new CountedPass(state);
    // Without a light mode the tag stays unset, so the pass has no claim to the exception made for
    // shadow passes.
    if (lightMode != nullptr)
        pass->m_Tags["LightMode"] = lightMode;
    return pass;
}

// Shaders by name for fallbacks; a name may also build its shader on the spot, as a shader that
// must be parsed first would.
std::map<std::string, IntShader*> s_Shaders;
std::map<std::string, std::function<IntShader*()>> s_Builders;
int s_Lookups = 0;

// Builders are asked before finished shaders. A builder may link its shader, which looks up the
// fallback and so enters this function again before the first call has returned; the count covers
// those nested calls too. An unknown name gives null.
IntShader* FindTestShader(const std::string& name)
{
    ++s_Lookups;
    if (s_Builders.count(name) != 0)
        return s_Builders[name]();
    std::map<std::string, IntShader*>::const_iterator found = s_Shaders.find(name);
    return found != s_Shaders.end() ? found->second : nullptr;
}

class IntShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers the table that was installed, so TearDown can put back that one and not merely
        // clear the hook.
        m_InstalledLookup = &GetShaderLookupHooks();
        static const ShaderLookupHooks kFindTestShader = {&FindTestShader};
        SetShaderLookupHooks(&kFindTestShader);
        s_Lookups = 0;
        s_DestroyedPasses = 0;
        m_SavedMaximumLOD = g_GlobalMaximumShaderLOD;
    }
    void TearDown() override
    {
        SetShaderLookupHooks(m_InstalledLookup);
        // Both maps refer to things local to a test, shaders by raw pointer and builders by
        // captured reference. Those are gone by now, so the entries must not reach the next test.
        s_Shaders.clear();
        s_Builders.clear();
        currentShader = nullptr;
        g_GlobalMaximumShaderLOD = m_SavedMaximumLOD;
    }

    int m_SavedMaximumLOD = 0;
    const ShaderLookupHooks* m_InstalledLookup = nullptr;
};
}

TEST_F(IntShaderTest, AShaderStartsEmptyReadingItsOwnDeclaredSheet)
{
    IntShader shader;
    EXPECT_NE(shader.GetDeclaredSheet(), nullptr);
    EXPECT_NE(shader.GetStaticSheet(), nullptr);
    // Before any link the shader already reads from its declared sheet, so lookups work on a
    // shader that was merely constructed.
    EXPECT_EQ(shader.GetInEffectSheet(), shader.GetDeclaredSheet());
    EXPECT_EQ(shader.GetDeclaredProperties(), nullptr);
    EXPECT_EQ(shader.GetMaximumShaderLOD(), -1);
    EXPECT_EQ(shader.GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(shader.GetQueue(), 2000);
    EXPECT_FALSE(shader.GetFallbackOff());
    EXPECT_FALSE(shader.HasGrabPass());
    EXPECT_EQ(shader.GetSubShaderCount(), 0);

    // Lookups of names found nowhere give their neutral answers.
    const FastPropertyName nowhere("_IntShaderNowhere");
    EXPECT_EQ(shader.GetFloat(nowhere), 0.0f);
    EXPECT_EQ(shader.GetVector(nowhere), Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(shader.GetMatrix(nowhere).IsIdentity(1e-6f));
    int dimension = 0, texGen = 0;
    shader.GetTexEnvInfo(nowhere, dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
    // Compared by address: the answer is the one shared default environment, not a copy of it.
    EXPECT_EQ(&shader.GetTexEnv(nowhere), &GetSharedDefaultTexEnv());

    // Post-loading a shader without subshaders picks nothing and breaks nothing.
    shader.PostLoad();
    EXPECT_EQ(shader.GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(shader.GetQueue(), 2000);

    // A destroyed shader is no longer the current one.
    IntShader* current = new IntShader();
    currentShader = current;
    delete current;
    EXPECT_EQ(currentShader, nullptr);
}

// Built on GlobalSlots and not on IntShaderTest, because these lookups go past the shader's own
// sheet to the light and shared ones.
class IntShaderTexEnv : public GlobalSlots
{
};

TEST_F(IntShaderTexEnv, ATextureWithoutATextureStandsInWithTheGlobalTextureItsDeclarationNames)
{
    GlobalPropertySheet& shared = m_Shared;
    GlobalPropertySheet& light = m_Light;
    PropertySheet material;
    IntShader shader;
    shader.SetInEffectSheet(&material);

    const FastPropertyName mainTex("_StandInMain"), white("_StandInWhite"), bump("_StandInBump"), lightTex("_StandInLight");
    // The checks below compare addresses, so they tell which sheet's environment was chosen even
    // where two have the same contents.
    TexEnv& whiteEnv = *shared.GetOrCreateTexEnvProperty(white).texEnv;
    whiteEnv.SetTextureInfo(0, 31, kTexDim2D);
    TexEnvProperty declaration;
    declaration.m_DefaultTextureName = white;
    material.AddTexEnv(mainTex, new TexEnv(declaration));
    // No texture: the global texture named by the declaration.
    EXPECT_EQ(&shader.GetTexEnv(mainTex), &whiteEnv);
    // With one, its own.
    material.GetTexEnv(mainTex)->SetTextureInfo(0, 32, kTexDim2D);
    EXPECT_EQ(&shader.GetTexEnv(mainTex), material.GetTexEnv(mainTex));

    // No texture and no such global texture: the sheets are searched on by the name itself.
    TexEnvProperty noDefault;
    noDefault.m_DefaultTextureName = FastPropertyName("_StandInNoSuchTexture");
    material.AddTexEnv(bump, new TexEnv(noDefault));
    EXPECT_EQ(&shader.GetTexEnv(bump), &GetSharedDefaultTexEnv());
    // Now the shared sheet has an environment under the texture's own name. It is returned
    // although it was never given a texture.
    TexEnv& sharedBump = *shared.GetOrCreateTexEnvProperty(bump).texEnv;
    EXPECT_EQ(&shader.GetTexEnv(bump), &sharedBump);
    TexEnv& lightEnv = *light.GetOrCreateTexEnvProperty(lightTex).texEnv;
    shared.GetOrCreateTexEnvProperty(lightTex);
    EXPECT_EQ(&shader.GetTexEnv(lightTex), &lightEnv);
}

// Tag names match whatever their case. "RenderType" is in both subshaders and the first one's
// value wins; "Queue" is only in the second, so the search has to go on to reach it.
TEST_F(IntShaderTest, TagsComeFromTheFirstSubshaderOrTheFirstThatHasThem)
{
    IntShader shader;
    TagMap first, second;
    first["RenderType"] = "Opaque";
    second["RenderType"] = "Transparent";
    second["Queue"] = "Overlay";
    shader.AddSubShader(NewSubShader({}, 0, first));
    shader.AddSubShader(NewSubShader({}, 0, second));
    EXPECT_EQ(shader.GetTag("rendertype", false, "none"), "Opaque");
    EXPECT_EQ(shader.GetTag("QUEUE", false, "none"), "Overlay");
    // With true the search does not go on to the second subshader. The first has no "Queue", so
    // the caller's default comes back.
    EXPECT_EQ(shader.GetTag("QUEUE", true, "none"), "none");
    EXPECT_EQ(shader.GetTag("Missing", false, "fallback"), "fallback");
}

// Projectors read "IGNOREPROJECTOR" as GetTag finds it, from the first subshader that has the
// tag, whichever subshader is active.
TEST_F(IntShaderTest, PostLoadKeepsWhetherTheTagsIgnoreProjectors)
{
    struct Case
    {
        const char* first;
        const char* second;
        bool ignores;
    };
    // Only "true", in any case, counts as yes. The first subshader that has the tag decides: in
    // the third row "yes" ends the search with false, although the second subshader says "true".
    const Case cases[] = {
        {nullptr, nullptr, false},
        {"True", nullptr, true},
        {"yes", "true", false},
        {nullptr, "TRUE", true},
        {"false", "true", false},
    };
    for (const Case& c : cases)
    {
        // A std::string must not be built from a null pointer, so an absent tag is shown as "-".
        SCOPED_TRACE(std::string(c.first != nullptr ? c.first : "-") + " " + (c.second != nullptr ? c.second : "-"));
        IntShader shader;
        TagMap first, second;
        if (c.first != nullptr)
            first["IgnoreProjector"] = c.first;
        if (c.second != nullptr)
            second["IGNOREPROJECTOR"] = c.second;
        shader.AddSubShader(NewSubShader({NamedPass("near")}, 100, first));
        shader.AddSubShader(NewSubShader({NamedPass("far")}, 50, second));
        shader.PostLoad();
        EXPECT_EQ(shader.GetTagIgnoresProjectors(), c.ignores);
        // A limit of 60 rules out the subshader at 100 and makes the one at 50 active, yet the
        // answer stays the same.
        shader.SetMaximumShaderLOD(60);
        EXPECT_EQ(shader.GetTagIgnoresProjectors(), c.ignores);
    }
}

TEST_F(IntShaderTest, LinkingMakesTheSheetsFromTheDeclarationsAndTheShaderCurrent)
{
    IntShader shader;
    PropertyInfoSheet declared, statics;
    declared.AddFloatProperty(FastPropertyName("_LinkShininess"), "Shininess", 0.7f);
    statics.AddColorProperty(FastPropertyName("_LinkStatic"), "Static", Vector4f(1, 2, 3, 4));
    shader.MergeProperties(&declared, &statics);
    // Merging leaves the shader with no sheet in effect, though the declared sheet already holds
    // its values. Link puts the declared sheet into effect, so lookups through the shader belong
    // after it.
    EXPECT_EQ(shader.GetInEffectSheet(), nullptr);
    EXPECT_EQ(shader.GetDeclaredSheet()->GetFloat(FastPropertyName("_LinkShininess")), 0.7f);
    shader.AddSubShader(NewSubShader({NamedPass("only")}));
    shader.Link();
    EXPECT_EQ(currentShader, &shader);
    EXPECT_EQ(shader.GetInEffectSheet(), shader.GetDeclaredSheet());
    EXPECT_EQ(shader.GetFloat(FastPropertyName("_LinkShininess")), 0.7f);
    EXPECT_EQ(shader.GetStaticSheet()->GetVector(FastPropertyName("_LinkStatic")), Vector4f(1, 2, 3, 4));
    // MakeProperties hands the caller a sheet of its own, which is why a unique_ptr takes it.
    std::unique_ptr<PropertySheet> copy(shader.MakeProperties());
    EXPECT_EQ(copy->GetFloat(FastPropertyName("_LinkShininess")), 0.7f);
    EXPECT_NE(copy.get(), shader.GetDeclaredSheet());
}

TEST_F(IntShaderTest, AFallbacksSubshadersAreCopiedAfterTheShadersOwn)
{
    IntShader fallback;
    fallback.SetName("Fallback");
    fallback.AddSubShader(NewSubShader({NamedPass("first"), NamedPass("second")}, 100));
    // The map holds a bare pointer, so the fallback has to outlive the link below.
    s_Shaders["Fallback"] = &fallback;

    IntShader shader;
    shader.SetName("Fancy");
    shader.SetFallbackName("Fallback");
    // Its own subshader cannot run here, so only the fallback's copy stays.
    shader.AddSubShader(NewSubShader({UnsupportedPass()}, 300));
    shader.Link();
    ASSERT_EQ(shader.GetSubShaderCount(), 1);
    SubShader& copy = shader.GetSubShader(0);
    EXPECT_EQ(copy.m_LOD, 100);
    ASSERT_EQ(copy.GetPassCount(), 2);
    // The fallback's passes are cloned, not shared, so each shader can release its own without
    // touching the other's.
    EXPECT_NE(copy.GetPass(0), fallback.GetSubShader(0).GetPass(0));
    // Clones keep their state but not their names.
    EXPECT_TRUE(copy.GetPass(0)->m_Name.empty());
    EXPECT_TRUE(copy.GetPass(0)->GetSetTextures().IsValid());
    EXPECT_EQ(fallback.GetSubShaderCount(), 1);
    // The one destroyed pass is the unsupported one, which went with the shader's own subshader.
    // The fallback lost nothing.
    EXPECT_EQ(s_DestroyedPasses, 1);
}

TEST_F(IntShaderTest, AFallbackThatCannotBeFoundIsPrintedAndLinkingGoesOn)
{
    IntShader shader;
    shader.SetName("Lonely");
    shader.SetFallbackName("Nobody");
    shader.AddSubShader(NewSubShader({NamedPass("own")}));
    // This message goes to standard output and not to the log, so it is captured there and
    // compared whole, line end included.
    testing::internal::CaptureStdout();
    shader.Link();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Shader 'Lonely': fallback shader 'Nobody' not found\n");
    EXPECT_EQ(shader.GetSubShaderCount(), 1);

    // Without a name map every name is unknown.
    SetShaderLookupHooks(nullptr);
    // The hook is null now, so a name is answered with null and no table is called. TearDown puts
    // the earlier table back.
    EXPECT_EQ(FindVarnixShader("Lonely"), nullptr);
}

TEST_F(IntShaderTest, AFallbackChainBackToAShaderBeingLinkedIsCutKeepingWhatWasGathered)
{
    // A shader naming itself.
    {
        IntShader self;
        self.SetName("Self");
        self.SetFallbackName("Self");
        s_Shaders["Self"] = &self;
        self.AddSubShader(NewSubShader({NamedPass("own")}));
        LogCapture log;
        self.Link();
        // One subshader, not two: the shader did not copy its own subshaders onto itself.
        EXPECT_EQ(self.GetSubShaderCount(), 1);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("Shader 'Self': fallback shader 'Self' leads back to a shader that is being linked"));
        EXPECT_EQ(log.Reports()[0].mode, kLogError);
    }

    // A to B to A, where each lookup parses and links its shader anew, as after a reload: without
    // a cut this would never end.
    std::vector<std::unique_ptr<IntShader>> made;
    const auto build = [&made](const char* name, const char* fallback, int lod) {
        return [&made, name, fallback, lod]() {
            // The shader joins the list before it links, so A takes index 0 and the B built during
            // A's link takes index 1. The nested build may make the vector reallocate, which moves
            // the unique_ptrs but not the shaders, so the raw pointer below stays good.
            made.emplace_back(new IntShader());
            IntShader* shader = made.back().get();
            shader->SetName(name);
            shader->SetFallbackName(fallback);
            shader->AddSubShader(NewSubShader({NamedPass(name)}, lod));
            shader->Link();
            return shader;
        };
    };
    s_Builders["A"] = build("A", "B", 100);
    s_Builders["B"] = build("B", "A", 200);
    LogCapture log;
    // A's link asks for B, which is built and linked inside that call. B's fallback is A, which is
    // still being linked, so B stops there with its own subshader and returns to A.
    IntShader* a = FindTestShader("A");
    ASSERT_EQ(made.size(), 2u);
    IntShader* b = made[1].get();
    // B's link found its fallback leading back to A and kept its own subshader; A took B's.
    EXPECT_EQ(b->GetSubShaderCount(), 1);
    // A's own subshader comes first, at 100, and the copy of B's follows, at 200.
    ASSERT_EQ(a->GetSubShaderCount(), 2);
    EXPECT_EQ(a->GetSubShader(1).m_LOD, 200);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("Shader 'B': fallback shader 'A' leads back"));
    // A was looked up once by the test and B once by A.
    EXPECT_EQ(s_Lookups, 2);

    // The chain is forgotten once a link ends: linking A's kind again works the same way.
    IntShader* again = FindTestShader("A");
    // Were the names from the first link still remembered, B would be refused as a fallback and
    // this would be 1.
    EXPECT_EQ(again->GetSubShaderCount(), 2);
}

TEST_F(IntShaderTest, PassesTakenFromOtherShadersAreSplicedInPlace)
{
    Pass* before = NamedPass("before");
    Pass* taken1 = NamedPass("taken1");
    Pass* taken2 = NamedPass("taken2");
    Pass* after = NamedPass("after");
    StandInPass* standIn = new StandInPass({taken1, taken2});
    IntShader shader;
    shader.AddSubShader(NewSubShader({before, standIn, after}));
    shader.Link();
    ASSERT_EQ(shader.GetSubShaderCount(), 1);
    const std::vector<Pass*>& passes = shader.GetSubShader(0).GetPasses();
    EXPECT_EQ(passes, std::vector<Pass*>({before, taken1, taken2, after}));
    // The stand-in went.
    EXPECT_EQ(s_DestroyedPasses, 1);

    // A stand-in that finds nothing stays and, unsupported, takes its subshader down with it.
    IntShader unresolved;
    unresolved.AddSubShader(NewSubShader({new StandInPass({})}));
    unresolved.AddSubShader(NewSubShader({NamedPass("plain")}));
    unresolved.Link();
    ASSERT_EQ(unresolved.GetSubShaderCount(), 1);
    EXPECT_EQ(unresolved.GetSubShader(0).GetPass(0)->m_Name, "PLAIN");

    std::vector<Pass*> named;
    shader.GetSubShader(0).FindNamedPasses("TAKEN2", named);
    EXPECT_EQ(named, std::vector<Pass*>({taken2}));
    // The search compares exactly, so the lower-case form finds nothing although the pass was
    // named that way. The vector still held a pass from the call before, so this also shows that
    // the function clears its output first.
    shader.GetSubShader(0).FindNamedPasses("taken2", named);
    EXPECT_TRUE(named.empty());
}

// The levels of detail label the cases. 1 goes because its refused pass has no light mode, and 4
// because "Pixel" is no excuse. 2 and 3 stay because their refused passes are for shadows,
// whatever the case of the tag and even when that is the sole pass. 5 has nothing to refuse.
TEST_F(IntShaderTest, SubshadersTheDeviceCannotRunAreDroppedShadowPassesExcused)
{
    IntShader shader;
    shader.AddSubShader(NewSubShader({NamedPass("a"), UnsupportedPass()}, 1));
    shader.AddSubShader(NewSubShader({NamedPass("b"), UnsupportedPass("ShadowCaster")}, 2));
    shader.AddSubShader(NewSubShader({UnsupportedPass("shadowcollector")}, 3));
    shader.AddSubShader(NewSubShader({UnsupportedPass("Pixel")}, 4));
    shader.AddSubShader(NewSubShader({NamedPass("c")}, 5));
    shader.Link();
    ASSERT_EQ(shader.GetSubShaderCount(), 3);
    EXPECT_EQ(shader.GetSubShader(0).m_LOD, 2);
    EXPECT_EQ(shader.GetSubShader(1).m_LOD, 3);
    EXPECT_EQ(shader.GetSubShader(2).m_LOD, 5);
}

// Every pass draws every object again: a subshader of more passes than any effect needs, passes
// taken from other shaders counted, is left out with a line naming its shader.
TEST_F(IntShaderTest, ASubshaderOfMoreThanSixtyFourPassesIsLeftOutNamed)
{
    auto passes = [](int count) {
        std::vector<Pass*> out;
        for (int i = 0; i < count; ++i)
            out.push_back(NamedPass("p"));
        return out;
    };
    IntShader shader;
    shader.SetName("Many Passes");
    shader.AddSubShader(NewSubShader(passes(kMaxPassesPerSubShader + 1), 1));
    shader.AddSubShader(NewSubShader(passes(kMaxPassesPerSubShader), 2));
    std::vector<Pass*> spliced = passes(kMaxPassesPerSubShader - 1);
    spliced.push_back(new StandInPass({NamedPass("taken1"), NamedPass("taken2")}));
    shader.AddSubShader(NewSubShader(spliced, 3));
    LogCapture log;
    shader.Link();
    ASSERT_EQ(shader.GetSubShaderCount(), 1);
    EXPECT_EQ(shader.GetSubShader(0).m_LOD, 2);
    EXPECT_EQ(shader.GetSubShader(0).GetPassCount(), 64);
    EXPECT_EQ(log.Count(), 2u);
    // Both reports say 65, once for the passes written out and once for the spliced total.
    EXPECT_EQ(log.CountContaining("Shader 'Many Passes': a subshader of 65 passes is left out; a subshader may have at most 64"), 2);

}

TEST_F(IntShaderTest, LinkingCollectsEachSubshadersChannelsAndTheGrabFlag)
{
    ShaderState lit;
    lit.m_Lighting = true;
    ShaderState colored;
    colored.m_ColorMaterial = kColorMatAmbientAndDiffuse;
    IntShader shader;
    shader.AddSubShader(NewSubShader({new CountedPass(lit), new CountedPass(colored)}));
    shader.AddSubShader(NewSubShader({new CountedPass()}));
    shader.Link();
    EXPECT_FALSE(shader.HasGrabPass());
    // The map has one bit per vertex component and joins what the two passes need: position,
    // normal and colour. The plain pass of the second subshader adds just the position, so nothing
    // leaks from one subshader to the next.
    EXPECT_EQ(shader.GetSubShader(0).GetChannels().GetTargetMap(),
        (1u << kVertexCompVertex) | (1u << kVertexCompNormal) | (1u << kVertexCompColor));
    EXPECT_EQ(shader.GetSubShader(1).GetChannels().GetTargetMap(), 1u << kVertexCompVertex);

    IntShader grabbing;
    grabbing.AddSubShader(NewSubShader({new GrabbingPass()}));
    grabbing.Link();
    EXPECT_TRUE(grabbing.HasGrabPass());
    // The grab flag is already known after Link. The wish for visibility events is checked after
    // PostLoad, which works from the active subshader.
    grabbing.PostLoad();
    EXPECT_TRUE(grabbing.WantsVisibilityEvents());
}

TEST_F(IntShaderTest, TheActiveSubshaderIsTheFirstInTextOrderWithinTheLevelOfDetail)
{
    IntShader shader;
    for (int lod : {300, 200, 100})
        shader.AddSubShader(NewSubShader({NamedPass("p")}, lod));
    // 250 skips 300 and takes 200, at index 1. 300 and 100 match a level exactly, so the limit is
    // inclusive. 50 fits none, and the last subshader is used rather than none at all.
    struct
    {
        int limit, active;
    } cases[] = {{250, 1}, {50, 2}, {300, 0}, {100, 2}, {2147483647, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        shader.SetMaximumShaderLOD(c.limit);
        EXPECT_EQ(shader.GetActiveSubShaderIndex(), c.active);
    }
    // -1 follows the global maximum.
    g_GlobalMaximumShaderLOD = 150;
    // Going from 2147483647 to -1 is a change, so the shader is post-loaded and sees 150; 100 is
    // the first level that fits.
    shader.SetMaximumShaderLOD(-1);
    EXPECT_EQ(shader.GetActiveSubShaderIndex(), 2);
    g_GlobalMaximumShaderLOD = 2147483647;
    // Changing the global maximum does not reach a shader by itself. The new value is picked up at
    // its next post-load.
    shader.PostLoad();
    EXPECT_EQ(shader.GetActiveSubShaderIndex(), 0);
    // Setting the same level again does not post-load.
    g_GlobalMaximumShaderLOD = 150;
    shader.SetMaximumShaderLOD(-1);
    // With 150 in force a fresh choice would give index 2. It stays 0 because the limit was
    // already -1 and the call did nothing.
    EXPECT_EQ(shader.GetActiveSubShaderIndex(), 0);

    // Text order, not level order: a cheap subshader written first wins every limit it fits.
    IntShader cheapFirst;
    cheapFirst.AddSubShader(NewSubShader({NamedPass("p")}, 100));
    cheapFirst.AddSubShader(NewSubShader({NamedPass("p")}, 300));
    for (int limit : {100, 300, 1000})
    {
        cheapFirst.SetMaximumShaderLOD(limit);
        EXPECT_EQ(cheapFirst.GetActiveSubShaderIndex(), 0) << limit;
    }
}

TEST_F(IntShaderTest, TheQueueTagNamesAQueueWithAnOptionalOffset)
{
    // The names stand for Background 1000, Geometry 2000, Transparent 3000 and Overlay 4000, in
    // any case. An offset follows after a sign or a space, and text after the number is ignored.
    // Both the offset and the sum must fit an int: 4000 + 2147483647 is too large, and -2147483649
    // is refused although 1000 - 2147483649 would fit. -2147483648 fits and gives -2147482648.
    struct
    {
        const char* value;
        int queue;
        bool defined;
    } cases[] = {
        {"Transparent+1", 3001, true},
        {"geometry-10", 1990, true},
        {"Overlay", 4000, true},
        {"Background 5", 1005, true},
        {"BACKGROUND", 1000, true},
        {"Geometry+1 trailing", 2001, true},
        {"Transparentx", 2000, false},
        {"", 2000, false},
        {"Opaque", 2000, false},
        {"Background+-3", 2000, false},
        // Offsets that leave int are no queue at all.
        {"Transparent+99999999999", 2000, false},
        {"Overlay+2147483647", 2000, false},
        {"Background-2147483649", 2000, false},
        {"Background-2147483648", -2147482648, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        IntShader shader;
        TagMap tags;
        tags["Queue"] = c.value;
        shader.AddSubShader(NewSubShader({}, 0, tags));
        LogCapture log;
        shader.PostLoad();
        EXPECT_EQ(shader.GetQueue(), c.queue);
        // A refused value leaves the queue at 2000 and is reported exactly once, while an accepted
        // one is silent.
        ASSERT_EQ(log.Count(), c.defined ? 0u : 1u);
        if (!c.defined)
        {
            EXPECT_EQ(log.Reports()[0].message, std::string("Undefined Queue: '") + c.value + "'");
            EXPECT_EQ(log.Reports()[0].file, "External/varnix/Library/intshader");
            EXPECT_EQ(log.Reports()[0].line, 175);
        }
    }
    int queue = 7;
    EXPECT_FALSE(IntShader::ParseQueueAndOffset("nothing", queue));
    // On failure the output keeps what the caller put there, so a default can be set beforehand.
    EXPECT_EQ(queue, 7);
}

TEST_F(IntShaderTest, PostLoadReadsTheActiveSubshadersTagsAndPassOptions)
{
    IntShader shader;
    TagMap projectorTags;
    projectorTags["IgnoreProjector"] = "TRUE";
    Pass* pixel = NamedPass("pixel");
    pixel->m_Tags["LightMode"] = "PixelOnly";
    Pass* vertex = NamedPass("vertex");
    shader.AddSubShader(NewSubShader({vertex, pixel}, 100, projectorTags));
    TagMap otherTags;
    otherTags["IgnoreProjector"] = "yes";
    shader.AddSubShader(NewSubShader({NamedPass("plain")}, 50, otherTags));
    shader.PostLoad();
    // Unlike GetTagIgnoresProjectors, this follows the active subshader, as the change of limit
    // below shows.
    EXPECT_TRUE(shader.GetIgnoreProjector());
    EXPECT_TRUE(shader.HasPixelLitPasses());
    EXPECT_FALSE(shader.WantsVisibilityEvents());
    EXPECT_EQ(shader.GetSupportsShadows(), 0);
    EXPECT_EQ(pixel->GetLightMode(), kPassLightPixelOnly);
    // Without a "LightMode" tag the pass counts as vertex lit or unlit, and it does not add to the
    // pixel-lit flag.
    EXPECT_EQ(vertex->GetLightMode(), kPassLightVertexOrNone);

    // 60 rules out the subshader at 100 and selects the one at 50. Its tag says "yes", which is
    // not "true", and it has no pixel-lit pass. Both flags fall back to false, so a post-load
    // works them out afresh and does not add to the earlier answers.
    shader.SetMaximumShaderLOD(60);
    EXPECT_EQ(shader.GetActiveSubShaderIndex(), 1);
    EXPECT_FALSE(shader.GetIgnoreProjector());
    EXPECT_FALSE(shader.HasPixelLitPasses());
}
