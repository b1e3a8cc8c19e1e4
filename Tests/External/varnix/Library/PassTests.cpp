// Pass state: the defaults and copies of a state, what the device can run, the device calls a
// pass makes and in which order, pass options from tags, default channel bindings and the
// reference counts that keep shared passes alive.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/programs.h"
#include "External/varnix/Library/texenv.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>
#include <limits>

using namespace Varnix;

namespace
{
// All four components have to match, so alpha counts too. That is what tells the default material
// colours (0, 0, 0, 1) from the default fog colour (0, 0, 0, 0).
bool SameVec4(const vec4& value, float x, float y, float z, float w)
{
    return value.Get() == Vector4f(x, y, z, w);
}

// A pass with the stages given by texture property, made as the parser makes them.
Pass* NewPass(const ShaderState& state, const std::vector<FastPropertyName>& textures)
{
    // The pass is built from a copy of the state, so a name set on the state does not reach it; a
    // test that needs one calls SetName on the pass.
    Pass* pass = new Pass(state);
    std::vector<TextureBinding*> stages;
    for (FastPropertyName texture : textures)
    {
        // The position in the list is the stage number: the texture at index 1 becomes stage 1 and
        // is matched to texture coordinate target 1. The same name may appear twice and gives two
        // stages.
        stages.push_back(new TextureBinding());
        stages.back()->m_TextureName = texture;
    }
    // The stages are handed over as raw pointers and nothing here deletes them afterwards. An
    // empty list is passed on as well and gives a pass without stages.
    pass->SetTexEnvs(stages);
    return pass;
}

// Releases a pass at the end of a test.
struct PassRef
{
    Pass* pass;
    // Takes over the reference a new or cloned pass starts with and adds none of its own, which is
    // why the destructor's single Release balances it. A test that calls Ref itself has to call
    // Release itself too.
    explicit PassRef(Pass* p) : pass(p) {}
    ~PassRef() { pass->Release(); }
    Pass* operator->() const { return pass; }
    Pass& operator*() const { return *pass; }
};
}

TEST(ShaderState, StartsWithTheDefaultsAndCopiesDropTheName)
{
    ShaderState state;
    EXPECT_EQ(state.m_ZTest, kFuncLEqual);
    EXPECT_EQ(state.m_AlphaTest, kFuncDisabled);
    EXPECT_EQ(state.m_AlphaRef.ToFloat(), 0.0f);
    EXPECT_EQ(state.m_Shininess.ToFloat(), 0.0f);
    EXPECT_EQ(state.m_Cull, kCullBack);
    EXPECT_EQ(state.m_ZWrite, kDepthWriteApp);
    EXPECT_FALSE(state.m_Lighting);
    EXPECT_FALSE(state.m_AlphaToMask);
    // One and zero write the source colour unchanged, so a default state does no blending.
    EXPECT_EQ(state.m_SrcBlend, kBlendOne);
    EXPECT_EQ(state.m_DstBlend, kBlendZero);
    // The mask has one bit per colour channel: 15 is binary 1111 and writes them all, while 14,
    // used further down, is 1110 and turns off alpha alone.
    EXPECT_EQ(state.m_ColorMask, 15);
    for (const vec4* color : {&state.m_Color, &state.m_BlendColor, &state.m_Diffuse, &state.m_Ambient, &state.m_Specular, &state.m_Emission})
        EXPECT_TRUE(SameVec4(*color, 0, 0, 0, 1));
    EXPECT_EQ(state.m_ShadeModel, 0);
    EXPECT_FALSE(state.m_SeparateSpecular);
    EXPECT_EQ(state.m_FogStart.ToFloat(), 0.0f);
    EXPECT_EQ(state.m_FogEnd.ToFloat(), 1.0f);
    EXPECT_EQ(state.m_FogDensity.ToFloat(), 1.0f);
    EXPECT_TRUE(SameVec4(state.m_FogColor, 0, 0, 0, 0));
    EXPECT_EQ(state.m_FogMode, kFogDisabled);
    EXPECT_EQ(state.m_OffsetFactor.ToFloat(), 0.0f);
    EXPECT_EQ(state.m_OffsetUnits.ToFloat(), 0.0f);
    // The target map has one bit per vertex component, so 0 means that nothing is bound yet.
    EXPECT_EQ(state.m_Channels.GetTargetMap(), 0u);
    EXPECT_EQ(state.m_VertexProgram, nullptr);
    EXPECT_EQ(state.m_FragmentProgram, nullptr);
    EXPECT_TRUE(state.m_Tags.empty());
    EXPECT_EQ(state.m_ColorMaterial, kColorMatDisabled);
    EXPECT_EQ(state.m_LOD, 0);
    EXPECT_FALSE(state.m_HasUnsupportedProgram);
    EXPECT_TRUE(state.m_Name.empty());

    // SetName stores the name in upper case, so comparisons with m_Name must use upper case text.
    state.SetName("Base pass");
    EXPECT_EQ(state.m_Name, "BASE PASS");
    state.m_ZTest = kFuncAlways;
    state.m_Diffuse = vec4(1, 0.5f, 0.25f, 1);
    state.m_LOD = 300;
    state.m_Tags["Queue"] = "Transparent";
    // The copy takes the render state, the LOD and the tags but leaves the name empty. Code that
    // needs a named copy has to set the name again.
    ShaderState copy(state);
    EXPECT_TRUE(copy.m_Name.empty());
    EXPECT_EQ(copy.m_ZTest, kFuncAlways);
    EXPECT_TRUE(SameVec4(copy.m_Diffuse, 1, 0.5f, 0.25f, 1));
    EXPECT_EQ(copy.m_LOD, 300);
    // The lookup finds the tag stored as "Queue" because tag names compare without case. A tag
    // lost in copying would be created empty by this lookup and fail the comparison.
    EXPECT_EQ(copy.m_Tags["QUEUE"], "Transparent");
}

TEST(ShaderState, ResetKeepsTheNameTagsChannelsAndFogModeValue)
{
    ShaderState state;
    state.SetName("kept");
    state.m_Tags["LightMode"] = "Pixel";
    state.m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    // Reset puts the mode back to disabled but leaves this 2 in place. The value has no effect
    // until the mode is -1 again, because only then is it read.
    state.m_FogModeValue.SetVal(2.0f);
    state.m_HasUnsupportedProgram = true;
    state.m_Lighting = true;
    state.m_FogMode = -1;
    state.m_Cull = kCullOff;
    state.m_Emission = vec4(1, 1, 1, 1);
    state.m_LOD = 100;
    Program program;
    // The state is given the address of a local program, so Reset may only drop the pointer and
    // must not free what it points to.
    state.m_VertexProgram = &program;

    state.Reset();
    EXPECT_EQ(state.m_Name, "KEPT");
    EXPECT_EQ(state.m_Tags["lightmode"], "Pixel");
    EXPECT_EQ(state.m_Channels.GetSourceForTarget(kVertexCompNormal), kShaderChannelNormal);
    EXPECT_EQ(state.m_FogModeValue.ToFloat(), 2.0f);
    // The flag outlives the program pointer: after a reset the state still counts as having met a
    // program the device refused, although m_VertexProgram is null.
    EXPECT_TRUE(state.m_HasUnsupportedProgram);
    EXPECT_FALSE(state.m_Lighting);
    EXPECT_EQ(state.m_FogMode, kFogDisabled);
    EXPECT_EQ(state.m_Cull, kCullBack);
    EXPECT_TRUE(SameVec4(state.m_Emission, 0, 0, 0, 1));
    EXPECT_EQ(state.m_LOD, 0);
    EXPECT_EQ(state.m_VertexProgram, nullptr);
}

TEST(ShaderState, TagsCompareWithoutCaseAndKeepTheFirstValue)
{
    ShaderState state;
    TagMap first;
    first["RenderType"] = "Opaque";
    state.AddTags(first);
    TagMap second;
    second["RENDERTYPE"] = "Transparent";
    second["Queue"] = "Overlay";
    // The second map brings "RENDERTYPE", which equals the existing "RenderType" and is ignored,
    // and "Queue", which is new. One old and one new tag make two entries.
    state.AddTags(second);
    // The size is checked before the lookups below, since looking up a missing tag with the index
    // operator would add an entry.
    ASSERT_EQ(state.m_Tags.size(), 2u);
    EXPECT_EQ(state.m_Tags["rendertype"], "Opaque");
    EXPECT_EQ(state.m_Tags["queue"], "Overlay");
}

TEST(ShaderState, BlendFactorsAndProgramsDecideWhetherTheDeviceCanRunIt)
{
    // The capabilities are one global object shared by the tests, so the expected answers hold
    // only after it has been filled for OpenGL ES.
    gGraphicsCaps.InitGLES();
    struct
    {
        const char* what;
        int source, destination;
        bool supported;
    } blends[] = {
        {"alpha blending", kBlendSrcAlpha, kBlendOneMinusSrcAlpha, true},
        {"source colour", kBlendSrcColor, kBlendOneMinusSrcColor, true},
        {"destination colour", kBlendDstColor, kBlendOneMinusDstColor, true},
        {"constant colour", kBlendConstantColor, kBlendZero, false},
        {"one minus constant alpha", kBlendOne, kBlendOneMinusConstantAlpha, false},
    };
    for (const auto& b : blends)
    {
        SCOPED_TRACE(b.what);
        ShaderState state;
        state.m_SrcBlend = b.source;
        state.m_DstBlend = b.destination;
        EXPECT_EQ(state.IsShaderStateSupported(), b.supported);
    }
    // A device that cannot blend by the source colour refuses those pairs.
    gGraphicsCaps.hasBlendSrcColorAsSource = false;
    ShaderState sourceColor;
    sourceColor.m_SrcBlend = kBlendSrcColor;
    EXPECT_FALSE(sourceColor.IsShaderStateSupported());
    // With the source factor back at one, the refusal can come only from the destination factor.
    sourceColor.m_SrcBlend = kBlendOne;
    sourceColor.m_DstBlend = kBlendOneMinusDstColor;
    EXPECT_FALSE(sourceColor.IsShaderStateSupported());
    // Restores the global capabilities, so that the cleared flag does not change the answers for
    // later tests.
    gGraphicsCaps.InitGLES();

    // No program text is accepted here: a state with a program cannot run.
    Program program;
    SubProgram* variant = new SubProgram();
    EXPECT_FALSE(variant->SetString("!!ARBfp1.0\nEND"));
    // The variant is added even though its text was refused. It has no program to offer, which
    // makes the whole program unsupported.
    program.AddSubProgram(variant);
    ShaderState withProgram;
    withProgram.AddProgram(&program);
    EXPECT_TRUE(withProgram.m_HasUnsupportedProgram);
    EXPECT_FALSE(withProgram.IsShaderStateSupported());
    // A null program is accepted and adds nothing. The state still has no vertex program, while
    // asking for the empty set of stages (0) is true because no stage can be lacking.
    withProgram.AddProgram(nullptr);
    EXPECT_FALSE(withProgram.HasProgram(kShaderVertex));
    EXPECT_TRUE(withProgram.HasProgram(0));
}

TEST(TextureBinding, AStageStartsReadingTheTextureForColourAndAlpha)
{
    TextureBinding stage;
    // An index of -1 marks a property name that has not been set.
    EXPECT_EQ(stage.m_TextureName.index, -1);
    EXPECT_EQ(stage.m_MatrixName.index, -1);
    EXPECT_EQ(stage.m_CombColor, 0x01010000u);
    EXPECT_EQ(stage.m_CombAlpha, 0x01050004u);
    // These zeros are not merely a placeholder: applying a pass sends them to the device as the
    // stage's constant colour even when none was given.
    EXPECT_TRUE(SameVec4(stage.m_ConstantColor, 0, 0, 0, 0));
    EXPECT_FALSE(stage.m_HasConstantColor);
}

TEST(ShaderState, AFogModeGivenAsAValueIsTruncatedAndAnythingOutsideTheModesIsOff)
{
    PropertySheet sheet;
    IntShader shader;
    shader.SetInEffectSheet(&sheet);
    // Property values are looked up through this global, which now points at a local shader. It
    // has to be set before the first lookup and cleared before the test returns.
    currentShader = &shader;
    const FastPropertyName mode("_PassFogMode");
    const float kInfinity = std::numeric_limits<float>::infinity();
    struct
    {
        // The value is cut towards zero and then looked up: 3.9 becomes 3, which is kFogExp2, and
        // -0.5 becomes 0, which is off. 7 and -1 fall outside the modes and are off too, even
        // though -1 in m_FogMode itself means that the value is to be read.
        float value;
        FogMode expected;
    } cases[] = {
        {1.0f, kFogLinear},
        {2.0f, kFogExp},
        {3.9f, kFogExp2},
        {-0.5f, kFogDisabled},
        {7.0f, kFogDisabled},
        {-1.0f, kFogDisabled},
        {std::nanf(""), kFogDisabled},
        {kInfinity, kFogDisabled},
        {-kInfinity, kFogDisabled},
        // Beyond int, where a plain truncation is undefined.
        {4294967298.0f, kFogDisabled},
        {-3e9f, kFogDisabled},
    };
    ShaderState state;
    state.m_FogMode = -1;
    // The value is tied to the property by name, so each SetFloat in the loop is seen by the next
    // call without touching the state again.
    state.m_FogModeValue.SetVar(mode.GetName());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        sheet.SetFloat(mode, c.value);
        EXPECT_EQ(state.GetEffectiveFogMode(), c.expected);
    }
    // A mode given as a keyword ignores the value.
    state.m_FogMode = kFogExp2;
    EXPECT_EQ(state.GetEffectiveFogMode(), kFogExp2);
    currentShader = nullptr;
}

// Adds a property sheet and a shader that has it in effect to the recording device, so passes can
// resolve texture and value properties by name. Tests fill the sheet first and then ask about or
// apply a pass.
class PassOnDevice : public GlobalRecordingDeviceTest
{
protected:
    void SetUp() override
    {
        GlobalRecordingDeviceTest::SetUp();
        m_Shader.SetInEffectSheet(&m_Sheet);
        currentShader = &m_Shader;
    }
    // Both globals are cleared while the objects they may point to still exist, since the sheet
    // and the shader are members that go only after this. The base class set up first, so it is
    // taken down last.
    void TearDown() override
    {
        currentShader = nullptr;
        currentPass = nullptr;
        GlobalRecordingDeviceTest::TearDown();
    }

    // A 2D environment on a texture of that device name.
    void AddTexture(FastPropertyName name, unsigned textureName, TexGenMode texGen = kTexGenNone)
    {
        // The environment is created on first use, so a test gets a property that is in no sheet
        // simply by never calling this for its name. The generation mode decides which vertex
        // channel a stage reads.
        TexEnv* texEnv = m_Sheet.GetOrCreateTexEnvProperty(name).texEnv;
        texEnv->SetTextureInfo(0, textureName, kTexDim2D);
        texEnv->SetTexGen(texGen);
    }

    PropertySheet m_Sheet;
    IntShader m_Shader;
};

TEST_F(PassOnDevice, ApplyingAStateMakesItsDeviceCallsInOrder)
{
    ShaderState state;
    state.m_FogMode = kFogLinear;
    state.m_FogStart = FloatVal(2.0f);
    state.m_FogEnd = FloatVal(20.0f);
    state.m_FogDensity = FloatVal(0.5f);
    state.m_FogColor = vec4(0.5f, 0.5f, 0.5f, 1);
    state.m_ZWrite = kDepthWriteOff;
    state.m_ZTest = kFuncLess;
    state.m_ColorMask = 14;
    state.m_AlphaTest = kFuncGreater;
    state.m_AlphaRef = FloatVal(0.25f);
    state.m_Cull = kCullFront;
    state.m_SrcBlend = kBlendSrcAlpha;
    state.m_DstBlend = kBlendOneMinusSrcAlpha;
    state.m_Lighting = true;
    state.m_SeparateSpecular = true;
    state.m_ColorMaterial = kColorMatAmbientAndDiffuse;
    state.m_Ambient = vec4(0.5f, 0.5f, 0.5f, 1);
    state.m_Shininess = FloatVal(0.5f);
    state.m_Color = vec4(1, 0, 0, 1);
    // The capture has to exist before the state is applied, or a complaint made during the call
    // would be missed.
    LogCapture log;
    EXPECT_TRUE(state.ApplyShaderState());
    // The lists are compared whole, so an extra, missing or moved call fails. Fog comes first,
    // then depth, colour mask, alpha test, culling, blending, lighting, material and finally the
    // vertex colour. Shininess 0.5 arrives as 64, a factor of 128. Diffuse, specular and emission
    // were not set and appear with their defaults, and the separate specular setting adds no call.
    const Calls expected = {"glFogx(GL_FOG_MODE, GL_LINEAR)", "glEnable(GL_FOG)", "glFogf(GL_FOG_START, 2)", "glFogf(GL_FOG_END, 20)",
        "glFogf(GL_FOG_DENSITY, 0.5)", "glFogfv(GL_FOG_COLOR, {0.5, 0.5, 0.5, 1})", "glDepthFunc(GL_LESS)", "glEnable(GL_DEPTH_TEST)",
        "glDepthMask(GL_FALSE)", "glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE)", "glAlphaFunc(GL_GREATER, 0.25)", "glEnable(GL_ALPHA_TEST)",
        "glCullFace(GL_FRONT)", "glEnable(GL_CULL_FACE)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", "glEnable(GL_BLEND)",
        "glEnable(GL_LIGHTING)", "glEnable(GL_COLOR_MATERIAL)", "glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, {0.5, 0.5, 0.5, 1})",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, {0, 0, 0, 1})", "glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, {0, 0, 0, 1})",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, {0, 0, 0, 1})", "glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64)",
        "glColor4f(1, 0, 0, 1)"};
    EXPECT_EQ(TakeCalls(), expected);
    // A state without programs asks the device for none, which it takes without complaint.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];

    // Unlit, the material is not sent; fog goes off.
    ShaderState unlit;
    unlit.ApplyShaderState();
    const Calls calls = TakeCalls();
    // TakeCalls also emptied the record, so the first entry here belongs to the unlit state. With
    // fog off the density is sent as 0, although the state itself holds the default of 1.
    EXPECT_EQ(calls.front(), "glFogf(GL_FOG_DENSITY, 0)");
    EXPECT_EQ(m_GL.CountOf("glMaterialfv"), 0);
    EXPECT_EQ(calls.back(), "glColor4f(0, 0, 0, 1)");
}

TEST_F(PassOnDevice, FogFromAPropertyValueOfSevenIsOff)
{
    ShaderState state;
    state.m_FogMode = -1;
    state.m_FogModeValue.SetVar("_PassDeviceFogMode");
    m_Sheet.SetFloat(FastPropertyName("_PassDeviceFogMode"), 2.0f);
    state.ApplyShaderState();
    // Fog is switched on first, so that the disabled mode seen after the value 7 is a real change
    // and not just the starting state of the device.
    EXPECT_EQ(Device().GetState().fogMode, kFogExp);
    m_Sheet.SetFloat(FastPropertyName("_PassDeviceFogMode"), 7.0f);
    state.ApplyShaderState();
    EXPECT_EQ(Device().GetState().fogMode, kFogDisabled);
}

TEST_F(PassOnDevice, PassOptionsComeFromTheTags)
{
    struct
    {
        // The digits of LightTexCount set bits: "02" gives 1 + 4 = 5 and "012" gives 1 + 2 + 4 =
        // 7, the same as no tag at all, while an empty value gives 0. A wrong character is
        // reported but earlier digits stay, so "1x" still gives 2. An unknown light mode becomes
        // vertex only, which differs from the mode without a tag.
        const char* tag;
        const char* value;
        int lightMode, renderOptions, lightTexCount;
        const char* message;
    } cases[] = {
        {nullptr, nullptr, kPassLightVertexOrNone, 0, 7, nullptr},
        {"LightMode", "pixel", kPassLightPixel, 0, 7, nullptr},
        {"LIGHTMODE", "ShadowCaster", kPassLightShadowCaster, 0, 7, nullptr},
        {"lightmode", "always", kPassLightAlways, 0, 7, nullptr},
        {"LightMode", "Sometimes", kPassLightVertexOnly, 0, 7, "Invalid lightMode: Sometimes"},
        {"RequireOptions", "SoftVegetation", kPassLightVertexOrNone, kPassOptionSoftVegetation, 7, nullptr},
        {"RequireOptions", "none", kPassLightVertexOrNone, 0, 7, nullptr},
        {"LightTexCount", "02", kPassLightVertexOrNone, 0, 5, nullptr},
        {"LightTexCount", "012", kPassLightVertexOrNone, 0, 7, nullptr},
        {"LightTexCount", "", kPassLightVertexOrNone, 0, 0, nullptr},
        {"LightTexCount", "3", kPassLightVertexOrNone, 0, 0, "Invalid character in LightTexCount - must be 0, 1, or 2"},
        {"LightTexCount", "1x", kPassLightVertexOrNone, 0, 2, "Invalid character in LightTexCount - must be 0, 1, or 2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "no tag");
        PassRef pass(new Pass());
        if (c.tag != nullptr)
            pass->m_Tags[c.tag] = c.value;
        LogCapture log;
        // Setting a tag does not change the options by itself; they are worked out from the tags
        // in this call.
        pass->SetupPassOptions();
        EXPECT_EQ(pass->GetLightMode(), c.lightMode);
        EXPECT_EQ(pass->GetRenderOptions(), c.renderOptions);
        EXPECT_EQ(pass->GetLightTexCountMask(), c.lightTexCount);
        // The options share one integer: render options in the low 16 bits, the light mode from
        // bit 16 and the light texture mask from bit 24. A mask of 5 contributes 0x5000000, for
        // example.
        EXPECT_EQ(pass->GetPassOptions(), c.renderOptions + c.lightMode * 0x10000 + c.lightTexCount * 0x1000000);
        // This must stop the case when it fails, because the checks below read the first report.
        ASSERT_EQ(log.Count(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Reports()[0].message, c.message);
            EXPECT_EQ(log.Reports()[0].file, "External/varnix/Library/pass");
            // The two messages are reported with different line numbers. The search is case
            // sensitive, so only the light mode message contains "lightMode" and expects 264.
            EXPECT_EQ(log.Reports()[0].line, std::string(c.message).find("lightMode") != std::string::npos ? 264 : 293);
        }
    }
}

TEST_F(PassOnDevice, DefaultChannelsFollowLightingColourMaterialAndEachStagesCoordinates)
{
    const FastPropertyName plain("_ChanPlain"), sphere("_ChanSphere"), object("_ChanObject"), eye("_ChanEye"), missing("_ChanMissing");
    AddTexture(plain, 1);
    AddTexture(sphere, 2, kTexGenSphereMap);
    AddTexture(object, 3, kTexGenObject);
    AddTexture(eye, 4, kTexGenEyeLinear);
    struct
    {
        const char* what;
        bool lighting;
        int colorMaterial;
        std::vector<FastPropertyName> stages;
        // The pairs are written target first and source second, the reverse of the arguments to
        // Bind. Each plain or eye linear stage reads the first coordinate set into its own unit,
        // so an eye linear stage 1 expects coordinate 1 from channel 0. An object linear stage
        // asks for nothing, and a property that no sheet has counts as plain.
        std::vector<std::pair<VertexComponent, ShaderChannel>> bound;
    } cases[] = {
        {"unlit, no stages", false, 0, {}, {{kVertexCompVertex, kShaderChannelVertex}}},
        {"lit sphere map", true, 0, {sphere},
            {{kVertexCompVertex, kShaderChannelVertex}, {kVertexCompNormal, kShaderChannelNormal}}},
        {"colour material", false, kColorMatAmbientAndDiffuse, {plain},
            {{kVertexCompVertex, kShaderChannelVertex}, {kVertexCompColor, kShaderChannelColor},
                {kVertexCompTexCoord0, kShaderChannelTexCoord0}}},
        {"object linear then eye linear", false, 0, {object, eye},
            {{kVertexCompVertex, kShaderChannelVertex}, {kVertexCompTexCoord1, kShaderChannelTexCoord0}}},
        {"a property no sheet has", false, 0, {missing, plain},
            {{kVertexCompVertex, kShaderChannelVertex}, {kVertexCompTexCoord0, kShaderChannelTexCoord0},
                {kVertexCompTexCoord1, kShaderChannelTexCoord0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderState state;
        state.m_Lighting = c.lighting;
        state.m_ColorMaterial = c.colorMaterial;
        // The state has no channels of its own here, which is what makes the pass choose defaults.
        PassRef pass(NewPass(state, c.stages));
        ChannelAssigns out;
        bool grab = false;
        pass->CollectChannels(out, grab);
        // The expected map is built from the listed targets alone, so a binding the pass adds
        // beyond them fails the comparison even though its source is not checked one by one.
        uint32_t expectedTargets = 0;
        for (const auto& binding : c.bound)
        {
            EXPECT_EQ(out.GetSourceForTarget(binding.first), binding.second) << binding.first;
            expectedTargets |= 1u << binding.first;
        }
        EXPECT_EQ(out.GetTargetMap(), expectedTargets);
        // The pass also keeps the collected channels itself, not only in the object passed in.
        EXPECT_EQ(pass->GetChannels().GetTargetMap(), expectedTargets);
        EXPECT_FALSE(grab);
    }
}

TEST_F(PassOnDevice, ExplicitBindingsSpreadTheUnnumberedCoordinatesOverThePlainStages)
{
    const FastPropertyName plain("_SpreadPlain"), sphere("_SpreadSphere");
    AddTexture(plain, 1);
    AddTexture(sphere, 2, kTexGenSphereMap);
    ShaderState state;
    state.m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // The unnumbered coordinate target stands for whichever stages read coordinates. Collecting
    // replaces it by numbered ones that keep the chosen source, here the second coordinate set.
    state.m_Channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord);
    // Stage 0 generates its coordinates, stage 1 reads them, stage 2's property is in no sheet.
    PassRef pass(NewPass(state, {sphere, plain, FastPropertyName("_SpreadMissing")}));
    ChannelAssigns out;
    bool grab = false;
    pass->CollectChannels(out, grab);
    EXPECT_EQ(out.GetSourceForTarget(kVertexCompTexCoord), kShaderChannelNone);
    EXPECT_EQ(out.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelNone);
    EXPECT_EQ(out.GetSourceForTarget(kVertexCompTexCoord1), kShaderChannelTexCoord1);
    // With explicit bindings a stage whose property is in no sheet gets no coordinates, unlike the
    // default bindings, where it is treated as a plain stage.
    EXPECT_EQ(out.GetSourceForTarget(kVertexCompTexCoord2), kShaderChannelNone);
    EXPECT_EQ(out.GetTargetMap(), (1u << kVertexCompVertex) | (1u << kVertexCompTexCoord1));
    // Nothing is added beyond what was bound explicitly.
    EXPECT_EQ(out.GetSourceForTarget(kVertexCompNormal), kShaderChannelNone);
}

TEST_F(PassOnDevice, APassIsSupportedWhenTheDeviceTakesItsStateAndItsStages)
{
    const FastPropertyName texture("_SupportTex");
    AddTexture(texture, 5);
    // Both stages use one texture, as do the three further down, so it is the number of stages
    // that decides: two fit on this device and three do not.
    PassRef two(NewPass(ShaderState(), {texture, texture}));
    EXPECT_TRUE(two->IsPassSupported());
    // The question has a side effect: a supported pass has its stages prepared for the device when
    // it is answered. A refused one, like the three stage pass below, is left with nothing valid.
    EXPECT_TRUE(two->GetSetTextures().IsValid());
    // A second question prepares the stages afresh.
    EXPECT_TRUE(two->IsPassSupported());
    PassRef three(NewPass(ShaderState(), {texture, texture, texture}));
    EXPECT_FALSE(three->IsPassSupported());
    EXPECT_FALSE(three->GetSetTextures().IsValid());
    ShaderState constantBlend;
    // The single stage would fit, so the refusal comes from the blend factor in the state.
    constantBlend.m_SrcBlend = kBlendConstantAlpha;
    PassRef blended(NewPass(constantBlend, {texture}));
    EXPECT_FALSE(blended->IsPassSupported());
    PassRef none(NewPass(ShaderState(), {}));
    EXPECT_TRUE(none->IsPassSupported());
}

TEST_F(PassOnDevice, ApplyingTheSamePassTwiceSendsOnlyWhatIsAlwaysSent)
{
    const FastPropertyName base("_TwiceBase"), detail("_TwiceDetail");
    AddTexture(base, 21);
    AddTexture(detail, 22);
    ShaderState state;
    state.m_Lighting = true;
    state.m_ColorMaterial = kColorMatAmbientAndDiffuse;
    state.m_FogMode = kFogExp;
    state.m_SrcBlend = kBlendSrcAlpha;
    state.m_DstBlend = kBlendOneMinusSrcAlpha;
    state.m_AlphaTest = kFuncGreater;
    state.m_AlphaRef = FloatVal(0.5f);
    state.m_Diffuse = vec4(1, 1, 1, 1);
    state.m_Color = vec4(0.5f, 0.5f, 0.5f, 1);
    PassRef pass(NewPass(state, {base, detail}));
    // This has to come before ApplyPass, since it prepares the two stages that applying sends.
    ASSERT_TRUE(pass->IsPassSupported());

    EXPECT_TRUE(pass->ApplyPass());
    EXPECT_EQ(currentPass, pass.pass);
    // The exact number does not matter; it only shows that the first apply sends the full state,
    // in contrast to the eight calls of the second.
    EXPECT_GT(TakeCalls().size(), 40u);
    pass->ApplyPass();
    // The vertex colour, each stage's unit and constant colour, unit 0 at the end, and the colours
    // colour material may have overwritten.
    EXPECT_EQ(TakeCalls(),
        Calls({"glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, {0, 0, 0, 1})", "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, {1, 1, 1, 1})",
            "glColor4f(0.5, 0.5, 0.5, 1)", "glActiveTexture(GL_TEXTURE0)", "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0, 0, 0, 0})",
            "glActiveTexture(GL_TEXTURE1)", "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0, 0, 0, 0})", "glActiveTexture(GL_TEXTURE0)"}));

    // Unlit, only the vertex colour and the stages remain.
    PassRef unlit(NewPass(ShaderState(), {base}));
    ASSERT_TRUE(unlit->IsPassSupported());
    unlit->ApplyPass();
    // The first apply still has to switch the device over from the lit pass. Those calls are
    // thrown away so that only the repeated apply is compared.
    TakeCalls();
    unlit->ApplyPass();
    EXPECT_EQ(TakeCalls(), Calls({"glColor4f(0, 0, 0, 1)", "glActiveTexture(GL_TEXTURE0)",
                               "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, {0, 0, 0, 0})", "glActiveTexture(GL_TEXTURE0)"}));
}

TEST_F(PassOnDevice, ClonesCopyStateAndStagesButNothingPrepared)
{
    const FastPropertyName texture("_CloneTex");
    AddTexture(texture, 5);
    ShaderState state;
    state.m_Cull = kCullOff;
    PassRef pass(NewPass(state, {texture}));
    pass->SetName("original");
    pass->m_Tags["LightMode"] = "Pixel";
    pass->SetupPassOptions();
    ASSERT_TRUE(pass->IsPassSupported());
    // The extra reference raises the original to two, so that the clone's count of 1 shows that
    // counts are not copied. It is given back at the end of the test.
    pass->Ref();
    PassRef clone(pass->Clone());
    EXPECT_TRUE(clone->m_Name.empty());
    EXPECT_EQ(clone->m_Cull, kCullOff);
    EXPECT_EQ(clone->m_Tags["lightmode"], "Pixel");
    ASSERT_EQ(clone->GetTexEnvs().size(), 1u);
    EXPECT_EQ(clone->GetTexEnvs()[0].m_TextureName, texture);
    // A clone has neither prepared stages nor options. It needs its own IsPassSupported and
    // SetupPassOptions calls before it is used like the original.
    EXPECT_FALSE(clone->GetSetTextures().IsValid());
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(clone->GetPassOptions(), 0);
    pass->Release();
}

TEST_F(PassOnDevice, APassLivesUntilItsLastReferenceGoes)
{
    // A plain pointer is used instead of PassRef, because the test itself gives back the last
    // reference.
    Pass* pass = new Pass();
    EXPECT_EQ(pass->GetRefCount(), 1);
    pass->Ref();
    EXPECT_EQ(pass->GetRefCount(), 2);
    pass->ApplyPass();
    EXPECT_EQ(currentPass, pass);
    pass->Release();
    EXPECT_EQ(pass->GetRefCount(), 1);
    EXPECT_EQ(currentPass, pass);
    // The last release destroys it, and it is no longer the current pass.
    pass->Release();
    // Only the global is looked at here; the pass has been destroyed and must not be touched any
    // more.
    EXPECT_EQ(currentPass, nullptr);
}
