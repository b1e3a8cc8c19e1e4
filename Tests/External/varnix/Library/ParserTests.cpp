// The shader language's parser: what each construct builds, the errors it reports with their
// lines, its limits, and the parse state kept whole around a link that parses a fallback.
#include "External/varnix/Library/parser.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/lexer.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/programs.h"
#include "External/varnix/Library/propertyinfo.h"
#include "External/varnix/Library/specialpasses.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Varnix;

namespace
{
// ParseShader and ParseShaderWithoutLink hand back a raw pointer that the caller owns, null when
// the parse fails. Wrapping the result at once frees the shader even when an ASSERT leaves the
// test early.
typedef std::unique_ptr<IntShader> ShaderPtr;

// Each test starts from freshly set graphics capabilities and ends with a check that the lexer is
// empty. The helpers are public because the check functions in the case tables reach them through
// a plain ParserTest reference, which protected access from the generated test class would not
// allow.
class ParserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Results below depend on these capabilities: the error table, for instance, expects a
        // subshader that blends with ConstantColor to be unable to run.
        gGraphicsCaps.InitGLES();
        InitVarnix();
    }
    void TearDown() override
    {
        // An ASSERT can leave a test while the global still points at a local shader, as in the
        // fallback test with its sentinel. Clearing it here keeps a dangling pointer from reaching
        // the next test.
        currentShader = nullptr;
        // A parse has to take its text off the lexer whether it succeeds or fails, so the depth
        // must be back to 0 after every test.
        EXPECT_EQ(0, GetLexerDepth());
    }

public:
    // The whole text is "Shader "S" { <body> }".
    static std::string InShader(const std::string& body) { return "Shader \"S\" { " + body + " }"; }

    // Evaluates values that name properties against a sheet of the test's.
    Vector4f Evaluate(const IntShader& shader, const vec4& value)
    {
        // A value such as [_Tint] holds only a name, and Get takes no sheet argument. The shader
        // is therefore made current and given m_Values as its sheet before the value is read, and
        // the const_cast is needed because that changes a shader the caller sees as const.
        currentShader = const_cast<IntShader*>(&shader);
        const_cast<IntShader&>(shader).SetInEffectSheet(&m_Values);
        const Vector4f result = value.Get();
        // This sets null and does not restore the earlier value, so a test that puts its own
        // shader in currentShader must not call Evaluate and expect it to survive.
        currentShader = nullptr;
        return result;
    }
    // The same steps for a single number; both overloads must set the shader and the sheet before
    // reading.
    float Evaluate(const IntShader& shader, const FloatVal& value)
    {
        currentShader = const_cast<IntShader*>(&shader);
        const_cast<IntShader&>(shader).SetInEffectSheet(&m_Values);
        const float result = value.ToFloat();
        currentShader = nullptr;
        return result;
    }

    // A shader that has been evaluated keeps a pointer to this sheet. The fixture outlives the
    // shaders held in a test body, so the pointer stays good for as long as they use it.
    PropertySheet m_Values;
};

// Neither index is checked here, so callers assert the counts first or rely on the text they
// parsed. Use, grab, off-screen and script passes are counted together with ordinary ones in text
// order, and the reference can be cast down to their types.
const Pass& PassOf(const IntShader& shader, int subShader, int pass)
{
    return *shader.GetSubShader(subShader).GetPass(pass);
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so 0.1f and similar values need not match
// bit for bit. The label tells which vector failed when one case compares several.
void ExpectVector(float x, float y, float z, float w, const Vector4f& v, const std::string& what)
{
    EXPECT_FLOAT_EQ(x, v.x) << what;
    EXPECT_FLOAT_EQ(y, v.y) << what;
    EXPECT_FLOAT_EQ(z, v.z) << what;
    EXPECT_FLOAT_EQ(w, v.w) << what;
}

// One shader body and the checks on what it built. The body is wrapped by InShader, so it holds
// only what goes between the outer braces.
struct StateCase
{
    const char* name;
    const char* body;
    // An ASSERT inside this function returns from the function alone, so the remaining cases still
    // run. It is given the fixture because values that name properties need Evaluate.
    std::function<void(ParserTest&, const IntShader&)> check;
};

TEST_F(ParserTest, ConstructsBuildTheirState)
{
    // These are what the bracketed names in the bodies below resolve to. Fog { Mode [_M] }, for
    // example, must evaluate to 7, and Offset 1, [_Units] must give units of -2.
    m_Values.SetFloat(FastPropertyName("_M"), 7.0f);
    m_Values.SetFloat(FastPropertyName("_Units"), -2.0f);
    m_Values.SetFloat(FastPropertyName("_G"), 0.25f);
    m_Values.SetFloat(FastPropertyName("_B"), 3.0f);
    m_Values.SetVector(FastPropertyName("_Tint"), 0.1f, 0.2f, 0.3f, 0.4f);

    const StateCase cases[] = {
        {"category commands reach every subshader and pass",
            "Category { Lighting On ZWrite Off SubShader { Pass {} Pass { Cull Front } } SubShader { Pass {} } }",
            [](ParserTest&, const IntShader& s) {
                // The count is asserted before any indexing, since PassOf would otherwise reach
                // for subshaders that are not there.
                ASSERT_EQ(2, s.GetSubShaderCount());
                EXPECT_TRUE(PassOf(s, 0, 0).m_Lighting);
                EXPECT_EQ(0, PassOf(s, 0, 0).m_ZWrite);
                // The pass's own Cull Front (1) adds to the category's commands and does not
                // replace them: the next check finds Lighting still on in the same pass.
                EXPECT_EQ(1, PassOf(s, 0, 1).m_Cull);
                EXPECT_TRUE(PassOf(s, 0, 1).m_Lighting);
                EXPECT_TRUE(PassOf(s, 1, 0).m_Lighting);
            }},
        {"nested categories accumulate and end at their brace",
            "Category { ZWrite Off Category { Cull Front SubShader { Pass {} } } SubShader { Pass {} } } SubShader { Pass {} }",
            [](ParserTest&, const IntShader& s) {
                ASSERT_EQ(3, s.GetSubShaderCount());
                // Subshaders are numbered in text order whatever their nesting. Number 0 sits in
                // both categories and gets ZWrite 0 and Cull 1, number 1 only in the outer one and
                // gets ZWrite 0 with the default Cull 2, and number 2 is outside both and has the
                // default ZWrite 2.
                EXPECT_EQ(0, PassOf(s, 0, 0).m_ZWrite);
                EXPECT_EQ(1, PassOf(s, 0, 0).m_Cull);
                EXPECT_EQ(0, PassOf(s, 1, 0).m_ZWrite);
                EXPECT_EQ(2, PassOf(s, 1, 0).m_Cull);
                EXPECT_EQ(2, PassOf(s, 2, 0).m_ZWrite);
            }},
        {"an outer tag keeps its value; in one block the later pair wins",
            "Category { Tags { \"Queue\"=\"Transparent\" } SubShader { Tags { \"QUEUE\"=\"Overlay\" RenderType=Opaque "
            "\"k\"=\"1\" \"K\"=\"2\" } Pass { Tags { \"LightMode\"=\"Pixel\" } } } }",
            [](ParserTest&, const IntShader& s) {
                const TagMap& tags = s.GetSubShader(0).GetTags();
                // The category's Transparent beats the subshader's Overlay although Overlay comes
                // later, and "Queue" and "QUEUE" count as one key. Tags thus inherit the opposite
                // way from state commands, where the inner value wins.
                EXPECT_EQ("Transparent", tags.at("queue"));
                // Key and value may both stand without quotes here. The error table shows that a
                // quoted key followed by a bare value is refused at the value.
                EXPECT_EQ("Opaque", tags.at("RENDERTYPE"));
                // Within one block the rule turns round: "k" is 1 first, then "K" sets the same
                // key to 2, and 2 stays.
                EXPECT_EQ("2", tags.at("k"));
                EXPECT_EQ("Pixel", PassOf(s, 0, 0).GetTags().at("LIGHTMODE"));
                // A pass carries the tags of the blocks around it as well as its own, so the
                // category's queue is visible from the pass.
                EXPECT_EQ("Transparent", PassOf(s, 0, 0).GetTags().at("QUEUE"));
            }},
        {"names are upper case and not inherited; a subshader's commands reach its passes",
            "SubShader { Name \"low\" Lighting On Pass { Name \"base Pass\" } Pass {} }",
            [](ParserTest&, const IntShader& s) {
                EXPECT_EQ("LOW", s.GetSubShader(0).m_Name);
                EXPECT_EQ("BASE PASS", PassOf(s, 0, 0).m_Name);
                // The second pass gets the subshader's Lighting but not its name; an unnamed pass
                // has an empty name, not "LOW".
                EXPECT_EQ("", PassOf(s, 0, 1).m_Name);
                EXPECT_TRUE(PassOf(s, 0, 1).m_Lighting);
            }},
        {"blending, and blending off as one and zero",
            "SubShader { Blend SrcAlpha OneMinusSrcAlpha Pass {} Pass { Blend Off } Pass { Blend One One } }",
            [](ParserTest&, const IntShader& s) {
                EXPECT_EQ(5, PassOf(s, 0, 0).m_SrcBlend);
                EXPECT_EQ(10, PassOf(s, 0, 0).m_DstBlend);
                // Blend Off has no flag of its own. It is stored as source One (1) and destination
                // Zero (0), which replaces the 5 and 10 inherited from the subshader.
                EXPECT_EQ(1, PassOf(s, 0, 1).m_SrcBlend);
                EXPECT_EQ(0, PassOf(s, 0, 1).m_DstBlend);
                EXPECT_EQ(1, PassOf(s, 0, 2).m_DstBlend);
            }},
        {"a material block changes only what it names",
            "Category { Material { Ambient (1,0,0,1) Diffuse (0,1,0,1) Specular (0,0,1,1) Emission (1,1,0,1) Shininess 0.5 } "
            "SubShader { Pass { Material { Diffuse (0.25, 0.5, 0.75) } } } }",
            [](ParserTest& t, const IntShader& s) {
                const Pass& p = PassOf(s, 0, 0);
                // The pass's Material block names Diffuse alone, so ambient, specular, emission
                // and shininess must still be the category's. Its three-value colour gets an alpha
                // of 1.
                ExpectVector(1, 0, 0, 1, t.Evaluate(s, p.m_Ambient), "ambient");
                ExpectVector(0.25f, 0.5f, 0.75f, 1, t.Evaluate(s, p.m_Diffuse), "diffuse");
                ExpectVector(0, 0, 1, 1, t.Evaluate(s, p.m_Specular), "specular");
                ExpectVector(1, 1, 0, 1, t.Evaluate(s, p.m_Emission), "emission");
                EXPECT_FLOAT_EQ(0.5f, t.Evaluate(s, p.m_Shininess));
            }},
        {"a fog block changes only what it names; a mode given as a value",
            "Category { Fog { Color (1,0,0,1) Mode Exp2 Density 0.5 Range 1, [_B] } SubShader { Pass { Fog { Density 2 } } "
            "Pass { Fog { Mode [_M] } } Pass { Fog { Mode Off } } } }",
            [](ParserTest& t, const IntShader& s) {
                const Pass& p = PassOf(s, 0, 0);
                ExpectVector(1, 0, 0, 1, t.Evaluate(s, p.m_FogColor), "fog colour");
                // Exp2 is stored as 3 and survives the pass's own Fog block, which changes only
                // the density, from 0.5 to 2.
                EXPECT_EQ(3, p.m_FogMode);
                EXPECT_FLOAT_EQ(2.0f, t.Evaluate(s, p.m_FogDensity));
                EXPECT_FLOAT_EQ(1.0f, t.Evaluate(s, p.m_FogStart));
                EXPECT_FLOAT_EQ(3.0f, t.Evaluate(s, p.m_FogEnd));
                // A mode of -1 says that the mode is not fixed in the text and has to be evaluated
                // from m_FogModeValue, here [_M], which is 7. Code that reads m_FogMode must
                // handle -1 before treating it as a mode.
                EXPECT_EQ(-1, PassOf(s, 0, 1).m_FogMode);
                EXPECT_FLOAT_EQ(7.0f, t.Evaluate(s, PassOf(s, 0, 1).m_FogModeValue));
                EXPECT_FLOAT_EQ(0.5f, t.Evaluate(s, PassOf(s, 0, 1).m_FogDensity));
                // Mode Off gives 0, which is distinct from the -1 of a mode taken from a property.
                EXPECT_EQ(0, PassOf(s, 0, 2).m_FogMode);
            }},
        {"a fallback name with a number keeps the name",
            "SubShader { Pass {} } Fallback \"Other\", 3",
            [](ParserTest&, const IntShader& s) {
                // The number after the comma must be accepted without an error and must not end up
                // in the name.
                EXPECT_EQ("Other", s.GetFallbackName());
                EXPECT_FALSE(s.GetFallbackOff());
            }},
        {"fallback off", "SubShader { Pass {} } Fallback Off",
            [](ParserTest&, const IntShader& s) {
                // An empty name alone would not tell "Fallback Off" from a shader without a
                // fallback, so the flag is checked too. The error table shows the difference: with
                // the flag set, a shader that cannot run fails without a message.
                EXPECT_EQ("", s.GetFallbackName());
                EXPECT_TRUE(s.GetFallbackOff());
            }},
        {"colours of three and four values and of properties",
            "SubShader { Color (1, 0.5, 0) BlendColor (0,0,0,0.5) Pass {} Pass { Color [_Tint] } Pass { Color (1, [_G], 0, [_B]) } }",
            [](ParserTest& t, const IntShader& s) {
                ExpectVector(1, 0.5f, 0, 1, t.Evaluate(s, PassOf(s, 0, 0).m_Color), "three values");
                ExpectVector(0, 0, 0, 0.5f, t.Evaluate(s, PassOf(s, 0, 0).m_BlendColor), "blend colour");
                ExpectVector(0.1f, 0.2f, 0.3f, 0.4f, t.Evaluate(s, PassOf(s, 0, 1).m_Color), "property");
                // Numbers and property names can be mixed in one colour. Component by component,
                // (1, [_G], 0, [_B]) gives 1, 0.25, 0 and 3, and the 3 is not clamped to 1.
                ExpectVector(1, 0.25f, 0, 3, t.Evaluate(s, PassOf(s, 0, 2).m_Color), "mixed");
            }},
        {"value commands",
            "SubShader { ZTest Greater ZWrite On ColorMask RGB ColorMaterial AmbientAndDiffuse AlphaTest GEqual 0.5 Cull Off "
            "AlphaToMask On SeparateSpecular On ShadeModel Flat Offset 1, [_Units] LOD 300.9 TexCount 4 "
            "Pass { AlphaTest Off } Pass { ZTest False Cull Back ShadeModel Smooth Lighting True Lighting Off } }",
            [](ParserTest& t, const IntShader& s) {
                // Commands placed before the first pass are kept on the subshader itself, so most
                // are read there. The passes are then checked for what they inherit and what they
                // replace.
                const SubShader& sub = s.GetSubShader(0);
                EXPECT_EQ(5, sub.m_ZTest);
                EXPECT_EQ(1, sub.m_ZWrite);
                // 14 is binary 1110: the three colour bits are set and the lowest, for alpha, is
                // clear.
                EXPECT_EQ(14, sub.m_ColorMask);
                EXPECT_EQ(5, sub.m_ColorMaterial);
                EXPECT_EQ(7, sub.m_AlphaTest);
                EXPECT_EQ(0, sub.m_Cull);
                EXPECT_TRUE(sub.m_AlphaToMask);
                EXPECT_TRUE(sub.m_SeparateSpecular);
                EXPECT_EQ(1, sub.m_ShadeModel);
                EXPECT_FLOAT_EQ(1.0f, t.Evaluate(s, sub.m_OffsetFactor));
                EXPECT_FLOAT_EQ(-2.0f, t.Evaluate(s, sub.m_OffsetUnits));
                // The level of detail is cut to an integer, not rounded: 300.9 gives 300.
                EXPECT_EQ(300, sub.m_LOD);
                EXPECT_EQ(0, PassOf(s, 0, 0).m_AlphaTest);
                // The first pass turns the alpha test off but keeps the reference value of 0.5
                // that it took from the subshader.
                EXPECT_FLOAT_EQ(0.5f, t.Evaluate(s, PassOf(s, 0, 0).m_AlphaRef));
                // ZTest is switched off with the word False. The error table has "ZTest Off"
                // refused as a syntax error.
                EXPECT_EQ(0, PassOf(s, 0, 1).m_ZTest);
                EXPECT_EQ(2, PassOf(s, 0, 1).m_Cull);
                EXPECT_EQ(0, PassOf(s, 0, 1).m_ShadeModel);
                // The pass says Lighting True and then Lighting Off; the later command wins.
                EXPECT_FALSE(PassOf(s, 0, 1).m_Lighting);
            }},
        {"channel bindings merge into the state",
            "SubShader { BindChannels { Bind \"vertex\", vertex Bind \"Color\", color } Pass { BindChannels { Bind \"texcoord1\", texcoord0 } } }",
            [](ParserTest&, const IntShader& s) {
                // In Bind the first word is the source in the mesh data and the second the target.
                // The pass's block adds to the subshader's, so all three bindings have to be found
                // in the pass.
                const ChannelAssigns& channels = PassOf(s, 0, 0).GetChannels();
                EXPECT_EQ(kShaderChannelVertex, channels.GetSourceForTarget(kVertexCompVertex));
                EXPECT_EQ(kShaderChannelColor, channels.GetSourceForTarget(kVertexCompColor));
                EXPECT_EQ(kShaderChannelTexCoord1, channels.GetSourceForTarget(kVertexCompTexCoord0));
            }},
        {"a use pass starts from a default state",
            "SubShader { Lighting On Cull Front Pass {} UsePass \"Other/BASE\" }",
            [](ParserTest&, const IntShader& s) {
                // The parse is done without linking, so the named pass is not looked up and this
                // stand-alone entry holds only the name, with its letter case unchanged.
                const UsePass* use = dynamic_cast<const UsePass*>(&PassOf(s, 0, 1));
                ASSERT_NE(nullptr, use);
                EXPECT_EQ("Other/BASE", use->GetUsePassName());
                // The subshader has Lighting On and Cull Front, yet neither reaches the use pass:
                // it shows lighting off and the default Cull 2.
                EXPECT_FALSE(use->m_Lighting);
                EXPECT_EQ(2, use->m_Cull);
            }},
        {"special passes hold their options",
            "SubShader { Lighting On GrabPass { TextureSize 64.7 BorderScale [_B] Name \"grab\" Tags { \"A\"=\"b\" } TextureName \"_Mine\" } "
            "GrabPass { TextureScale 0.25 } "
            "OffScreenPass { TextureSize 8 TextureScale 0.75 ClearColor (1,0,0,1) ClearDepth Cull Off SetTexture [_T] } OffScreenPass { } "
            "ScriptPass { ScriptName \"One\" ScriptName \"Two\" Cull Front SetTexture [_T] { combine previous } } }",
            [](ParserTest& t, const IntShader& s) {
                const GrabPass* grab = dynamic_cast<const GrabPass*>(&PassOf(s, 0, 0));
                ASSERT_NE(nullptr, grab);
                // Unlike a use pass, a grab pass does take over the state commands of its
                // subshader.
                EXPECT_TRUE(grab->m_Lighting);
                // The size is cut to an integer, so 64.7 gives 64. The scale of 0.5 on the next
                // line is the default, as the text gives none.
                EXPECT_EQ(64, grab->m_TextureSize);
                EXPECT_FLOAT_EQ(0.5f, grab->m_TextureScale);
                EXPECT_FLOAT_EQ(3.0f, t.Evaluate(s, grab->m_BorderScale));
                EXPECT_EQ("GRAB", grab->m_Name);
                EXPECT_EQ("b", grab->GetTags().at("a"));
                EXPECT_STREQ("_Mine", grab->m_TextureName.GetName());
                EXPECT_EQ(0, grab->m_RenderTextureSlot);
                const GrabPass* scaled = dynamic_cast<const GrabPass*>(&PassOf(s, 0, 1));
                ASSERT_NE(nullptr, scaled);
                // With only a scale given, the size stays 0, so a size of 0 means that the scale
                // applies.
                EXPECT_EQ(0, scaled->m_TextureSize);
                EXPECT_FLOAT_EQ(0.25f, scaled->m_TextureScale);
                // Without a TextureName the pass uses _GrabTexture; the first grab pass replaced
                // that with its own name.
                EXPECT_STREQ("_GrabTexture", scaled->m_TextureName.GetName());

                const OffScreenPass* off = dynamic_cast<const OffScreenPass*>(&PassOf(s, 0, 2));
                ASSERT_NE(nullptr, off);
                // The text gives TextureSize 8 and then TextureScale 0.75. The later scale sets
                // the size back to 0, so the two cannot both be in force.
                EXPECT_EQ(0, off->m_TextureSize);
                EXPECT_FLOAT_EQ(0.75f, off->m_TextureScale);
                EXPECT_TRUE(off->m_ClearColorOn);
                EXPECT_TRUE(off->m_ClearDepthOn);
                ExpectVector(1, 0, 0, 1, t.Evaluate(s, off->m_ClearColor), "clear colour");
                EXPECT_EQ(0, off->m_Cull);
                EXPECT_EQ(1u, off->GetTexEnvs().size());
                EXPECT_EQ(1, off->m_RenderTextureSlot);
                const OffScreenPass* plain = dynamic_cast<const OffScreenPass*>(&PassOf(s, 0, 3));
                // The second off-screen pass has an empty body, which is legal, and both of its
                // clear flags must be off and not left over from the pass before it.
                ASSERT_NE(nullptr, plain);
                EXPECT_FALSE(plain->m_ClearColorOn);
                EXPECT_FALSE(plain->m_ClearDepthOn);

                const ScriptPass* script = dynamic_cast<const ScriptPass*>(&PassOf(s, 0, 4));
                ASSERT_NE(nullptr, script);
                // A second ScriptName replaces the first, and its letter case is kept, unlike that
                // of a pass name.
                EXPECT_EQ("Two", script->m_ScriptName);
                EXPECT_EQ(1, script->m_Cull);
                ASSERT_EQ(1u, script->GetTexEnvs().size());
                // A combine of "previous" gives 0x01000000, while a stage without any combine has
                // 0x01010000, so this shows that the block was read.
                EXPECT_EQ(0x01000000u, script->GetTexEnvs()[0].m_CombColor);
            }},
        {"texture stages: defaults, constant colour, the later combine, a matrix",
            "SubShader { Pass { SetTexture [_A] SetTexture [_B] { constantColor (1,0,0,1) combine texture * constant } "
            "SetTexture [_C] { combine previous combine texture matrix [_M] } } }",
            [](ParserTest& t, const IntShader& s) {
                const std::vector<TextureBinding>& stages = PassOf(s, 0, 0).GetTexEnvs();
                ASSERT_EQ(3u, stages.size());
                EXPECT_STREQ("_A", stages[0].m_TextureName.GetName());
                // A stage without a combine shows the texture: operand 1 in the colour word, and
                // operand 5, the texture's alpha, in the alpha word.
                EXPECT_EQ(0x01010000u, stages[0].m_CombColor);
                EXPECT_EQ(0x01050004u, stages[0].m_CombAlpha);
                EXPECT_FALSE(stages[0].m_HasConstantColor);
                EXPECT_FALSE(stages[0].m_MatrixName.IsValid());
                EXPECT_TRUE(stages[1].m_HasConstantColor);
                ExpectVector(1, 0, 0, 1, t.Evaluate(s, stages[1].m_ConstantColor), "constant colour");
                // "texture * constant" without a second part gives the same word for colour and
                // alpha: scale 01, texture 01, multiply 01, constant 02.
                EXPECT_EQ(0x01010102u, stages[1].m_CombColor);
                EXPECT_EQ(0x01010102u, stages[1].m_CombAlpha);
                // The block holds "combine previous" and then "combine texture". Only the later
                // one counts; the first would have given 0x01000000.
                EXPECT_EQ(0x01010000u, stages[2].m_CombColor);
                EXPECT_STREQ("_M", stages[2].m_MatrixName.GetName());
            }},
        {"a program goes to the shader and marks the state",
            "SubShader { Pass { Program \"p\" { SubProgram \"d3d9\" { \"!!ARBvp1.0\" Keywords { \"POINT\" } } "
            "SubProgram { \"!!ARBfp1.0\" Bind \"normal\", normal Local 2.9, [_Tint] Matrix 1, [_M] SetTexture [_T] { 2D } } } } "
            "Pass { Program \"q\" { \"!!GLSL\" } } }",
            [](ParserTest&, const IntShader& s) {
                // The shader holds the programs of all its passes in one list, while each pass
                // keeps only the mark. The second program has its text directly in the block,
                // without a SubProgram around it, and still counts.
                EXPECT_EQ(2u, s.GetPrograms().size());
                EXPECT_TRUE(PassOf(s, 0, 0).m_HasUnsupportedProgram);
                EXPECT_TRUE(PassOf(s, 0, 1).m_HasUnsupportedProgram);
            }},
    };
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps one case's messages out of the next one's count.
        LogCapture log;
        // The link is left out because some bodies name shaders that do not exist here, such as
        // "Other", and looking them up is not what these cases are about.
        ShaderPtr shader(ParseShaderWithoutLink(InShader(c.body).c_str()));
        ASSERT_NE(nullptr, shader);
        EXPECT_EQ(0u, log.Count()) << (log.Count() ? log.Messages()[0] : "");
        EXPECT_EQ("S", shader->GetName());
        c.check(*this, *shader);
    }
}

TEST_F(ParserTest, CombinerWordsFromEveryForm)
{
    struct Case
    {
        const char* combine;
        uint32_t color;
        uint32_t alpha;
    };
    // A word is read by bytes: scale, first operand, operation, last operand. Operands are
    // previous 0, texture 1, constant 2 and primary 3, plus 4 for alpha and 8 for "one -". With
    // three operands the middle one joins the operation byte. The long Double case has scale 02,
    // constant alpha 4+2=06, multiply-add A0 with 8+4+3=0F giving AF, and one minus texture
    // 8+1=09, so 0x0206AF09.
    const Case cases[] = {
        {"texture", 0x01010000, 0x01010000},
        {"previous * texture", 0x01000101, 0x01000101},
        {"texture + primary", 0x01010203, 0x01010203},
        {"texture +- primary", 0x01010303, 0x01010303},
        {"texture - constant", 0x01010402, 0x01010402},
        {"texture dot3 primary", 0x01010603, 0x01010603},
        {"texture dot3rgba primary", 0x01010703, 0x01010703},
        {"texture lerp (constant) previous", 0x01018200, 0x01018200},
        {"texture * primary + previous", 0x0101A300, 0x0101A300},
        {"texture * primary + - previous", 0x0101C300, 0x0101C300},
        {"texture * primary - previous", 0x0101E300, 0x0101E300},
        {"texture * primary double", 0x02010103, 0x02010103},
        {"texture quad", 0x04010000, 0x04010000},
        {"one - texture * previous alpha", 0x01090104, 0x01090104},
        {"texture alpha lerp (texture alpha) one - primary", 0x0105850B, 0x0105850B},
        {"constant alpha * one - primary alpha + one - texture Double", 0x0206AF09, 0x0206AF09},
        // A second word is the alpha combination, reading alpha in its first and last operands.
        {"texture, previous", 0x01010000, 0x01040004},
        {"texture * primary, texture * primary quad", 0x01010103, 0x04050107},
        {"previous, one - constant", 0x01000000, 0x010E0004},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const std::string text = InShader(std::string("SubShader { Pass { SetTexture [_T] { combine ") + c.combine + " } } }");
        ShaderPtr shader(ParseShaderWithoutLink(text.c_str()));
        // A null shader ends the whole test, since the stage below is read from it; the message
        // names the form and shows the parser's first complaint.
        ASSERT_NE(nullptr, shader) << c.combine << ": " << (log.Count() ? log.Messages()[0] : "");
        const TextureBinding& stage = PassOf(*shader, 0, 0).GetTexEnvs().at(0);
        EXPECT_EQ(c.color, stage.m_CombColor) << c.combine;
        EXPECT_EQ(c.alpha, stage.m_CombAlpha) << c.combine;
    }
}

TEST_F(ParserTest, PropertyDeclarationsFeedTheDeclaredSheets)
{
    LogCapture log;
    // The order of the declarations matters. _Last has a texture default without braces, which
    // leaves the texture-stage words in force, so a type word such as Color after it would be a
    // syntax error.
    const char* text =
        "Shader \"P\" { Properties {\n"
        "  _Color (\"Main\", Color) = (1, 0.5, 0.25, 1)\n"
        "  _V (\"V\", Vector) = (1, 2, 3, 4)\n"
        "  _F (\"F\", Float) = 0.5\n"
        "  _F4 (\"Four\", Float) = (1, 2, 3, 4)\n"
        "  _R (\"R\", Range (0, 10)) = 3\n"
        "  _Cube (\"Cube\", Cube) = \"white\" { 2D }\n"
        "  _Tex (\"T\", 2D) = \"black\" { TexGen SphereMap Matrix [_TexMatrix] LightmapMode }\n"
        "  _Tex2 (\"T2\", Rect) = \"\" { Matrix [_Gone] Matrix { Scale (2, 3, 4) Translate (5, 6, 7) } }\n"
        "  _S (\"S\", static Float) = 2\n"
        "  _Last (\"L\", Cube) = \"gray\"\n"
        "} SubShader { Pass {} } }";
    ShaderPtr shader(ParseShader(text));
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(0u, log.Count());

    const PropertyInfoSheet* declared = shader->GetDeclaredProperties();
    ASSERT_NE(nullptr, declared);
    // Returned in place of a property that was not found, so the checks that follow report
    // failures where they would otherwise dereference null. It is static, so the pointer stays
    // valid after the lambda returns.
    static const PropertyInfo kMissing;
    auto find = [&](const PropertyInfoSheet* sheet, const char* name) {
        const PropertyInfo* info = sheet->FindProperty(FastPropertyName(name));
        EXPECT_NE(nullptr, info) << name;
        return info != nullptr ? info : &kMissing;
    };
    const PropertyInfo* color = find(declared, "_Color");
    EXPECT_EQ(PropertyInfo::kColor, color->kind);
    EXPECT_EQ("Main", color->description);
    ExpectVector(1, 0.5f, 0.25f, 1, color->vectorDefault, "colour default");
    EXPECT_EQ(PropertyInfo::kVector, find(declared, "_V")->kind);
    EXPECT_EQ(PropertyInfo::kFloat, find(declared, "_F")->kind);
    EXPECT_FLOAT_EQ(0.5f, find(declared, "_F")->floatDefault);
    // A float with four values is a vector.
    EXPECT_EQ(PropertyInfo::kVector, find(declared, "_F4")->kind);
    const PropertyInfo* range = find(declared, "_R");
    EXPECT_EQ(PropertyInfo::kRange, range->kind);
    EXPECT_FLOAT_EQ(3.0f, range->floatDefault);
    EXPECT_FLOAT_EQ(0.0f, range->rangeMinimum);
    // The limits come from the declaration's "Range (0, 10)" and are stored apart from the default
    // of 3.
    EXPECT_FLOAT_EQ(10.0f, range->rangeMaximum);

    // A dimension option changes the used dimension; the declared one stays.
    const TexEnvProperty* cube = find(declared, "_Cube")->texEnv.get();
    const TexEnvProperty* last = find(declared, "_Last")->texEnv.get();
    const TexEnvProperty* tex = find(declared, "_Tex")->texEnv.get();
    const TexEnvProperty* tex2 = find(declared, "_Tex2")->texEnv.get();
    // These pointers are borrowed from the shader's properties and are dereferenced below, so the
    // test stops here if one is null.
    ASSERT_TRUE(cube && last && tex && tex2);
    EXPECT_EQ(kTexDimCube, cube->m_DeclaredDim);
    EXPECT_EQ(kTexDim2D, cube->m_TexDim);
    EXPECT_STREQ("white", cube->m_DefaultTextureName.GetName());
    EXPECT_EQ(kTexDimCube, last->m_DeclaredDim);
    // Without an option block the used dimension equals the declared one, in contrast to _Cube,
    // whose "{ 2D }" changes it.
    EXPECT_EQ(kTexDimCube, last->m_TexDim);
    EXPECT_EQ(kTexGenSphereMap, tex->m_TexGen);
    EXPECT_STREQ("_TexMatrix", tex->m_MatrixName.GetName());
    EXPECT_TRUE(tex->m_HasMatrix);
    EXPECT_TRUE(tex->m_LightmapMode);
    EXPECT_EQ(kTexDimRect, tex2->m_DeclaredDim);
    // The text names a matrix with [_Gone] and then gives one in braces. The later form drops the
    // name but still counts as having a matrix.
    EXPECT_FALSE(tex2->m_MatrixName.IsValid());
    EXPECT_TRUE(tex2->m_HasMatrix);
    // The scale is on the diagonal and the translation in elements 12 to 14. The translation is
    // not scaled: it stays 5, 6, 7 and does not become 10, 18, 28. The point (1, 1, 1) therefore
    // goes to (7, 9, 11).
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], tex2->m_Matrix[i]) << "element " << i;
    EXPECT_FALSE(tex2->m_LightmapMode);

    // Static declarations go to their own sheet; both sheets are made from the declarations.
    EXPECT_EQ(nullptr, declared->FindProperty(FastPropertyName("_S")));
    EXPECT_EQ(PropertyInfo::kFloat, find(shader->GetStaticProperties(), "_S")->kind);
    // The sheets hold the defaults as usable values: 0.5 for _F in the declared sheet and 2 for _S
    // in the static one.
    EXPECT_FLOAT_EQ(0.5f, shader->GetDeclaredSheet()->GetFloat(FastPropertyName("_F")));
    EXPECT_FLOAT_EQ(2.0f, shader->GetStaticSheet()->GetFloat(FastPropertyName("_S")));
}

// The text is a std::string because one case is put together at run time with 300 nines. An empty
// message list means that the parse must fail without logging anything.
struct ErrorCase
{
    std::string text;
    std::vector<std::string> messages;
};

TEST_F(ParserTest, ErrorsAreReportedWithTheirLineAndFailTheParse)
{
    // A syntax error gives the shader's name, empty until it has been read, then the offending
    // word and its line. An input that ends early has an empty word, reported on the last line
    // reached. Integers are cut before they are checked: Matrix -0.5 becomes index 0 and passes,
    // while -1 is refused. 2147483648 is one more than a 32-bit int can hold, and 4294967296 would
    // wrap to 0 if it were converted without a check.
    const ErrorCase cases[] = {
        {"Shader \"S\" {\n SubShader {\n  Pass { Lighting Maybe }\n }\n}", {"Syntax error in S: Maybe at line 3"}},
        {"", {"Syntax error in :  at line 1"}},
        {"Shader {", {"Syntax error in : { at line 1"}},
        {"Shader \"S", {"Syntax error in : \" at line 1"}},
        {"Shader \"S\" {\n", {"Syntax error in S:  at line 2"}},
        {"Shader \"S\" { SubShader { ZTest Off Pass {} } }", {"Syntax error in S: Off at line 1"}},
        {"Shader \"S\" { SubShader { AlphaTest On Pass {} } }", {"Syntax error in S: On at line 1"}},
        {"Shader \"S\" { SubShader { ColorMask RGBX Pass {} } }", {"Syntax error in S: RGBX at line 1"}},
        {"Shader \"S\" { SubShader { } }", {"Syntax error in S: } at line 1"}},
        {"Shader \"S\" { SubShader { Pass {} Lighting On } }", {"Syntax error in S: Lighting at line 1"}},
        {"Shader \"S\" { SubShader { Pass {} } Lighting On }", {"Syntax error in S: Lighting at line 1"}},
        {"Shader \"S\" { Category { SubShader { Pass {} } Cull Off } }", {"Syntax error in S: Cull at line 1"}},
        {"Shader \"S\" { Fallback On }", {"Syntax error in S: On at line 1"}},
        {"Shader \"S\" { SubShader { Pass {} } } x", {"Syntax error in S: x at line 1"}},
        {"Shader \"S\" { SubShader { Pass { SetTexture [_T] Lighting On } } }", {"Syntax error in S: Lighting at line 1"}},
        {"Shader \"S\" { SubShader { Pass { SetTexture [_T] { combine texture * } } } }", {"Syntax error in S: } at line 1"}},
        {"Shader \"S\" { SubShader { Pass { Tags { \"a\" = b } } } }", {"Syntax error in S: b at line 1"}},
        {"Shader \"S\" { SubShader { Pass { Color (1, 2) } } }", {"Syntax error in S: ) at line 1"}},
        // A texture default without braces leaves the texture-stage words in force.
        {"Shader \"S\" { Properties { _T (\"t\", 2D) = \"white\"\n _C (\"c\", Color) = (1,1,1,1) } SubShader { Pass {} } }",
            {"Syntax error in S: Color at line 2"}},
        // Numbers made integers must fit; program parameter indices must not be negative.
        {"Shader \"S\" { SubShader { LOD 99999999999 Pass {} } }", {"Syntax error in S: 99999999999 at line 1"}},
        {"Shader \"S\" { SubShader { LOD -3000000000 Pass {} } }", {"Syntax error in S: -3000000000 at line 1"}},
        {"Shader \"S\" { SubShader { GrabPass { TextureSize 4294967296 } } }", {"Syntax error in S: 4294967296 at line 1"}},
        {"Shader \"S\" { SubShader { Pass { Program \"p\" { SubProgram { Local -1, (1,2,3,4) } } } } }",
            {"Syntax error in S: -1 at line 1"}},
        {"Shader \"S\" { SubShader { Pass { Program \"p\" { Local 2147483648, (1,2,3,4) } } } }",
            {"Syntax error in S: 2147483648 at line 1"}},
        {"Shader \"S\" { SubShader { Pass { Program \"p\" { Matrix -0.5, [_M] Matrix -1, [_M] } } } }",
            {"Syntax error in S: -1 at line 1"}},
        {"Shader \"S\" { SubShader { Pass { " + std::string(300, '9') + " } } }", {"Syntax error in S: " + std::string(300, '9') + " at line 1"}},
        // Refused by the code the parser calls: reported there, and the parse fails.
        {"Shader \"S\" { SubShader { Pass { BindChannels { Bind \"Color\", normal } } } }", {"Invalid channel binding (COLOR to 3)"}},
        // Reported, and parsing goes on.
        {"Shader \"S\" { SubShader { ScriptPass { Lighting On }\n Pass { Lighting Maybe } } }",
            {"Syntax error in S: No ScriptName given in ScriptPass at line 1", "Syntax error in S: Maybe at line 2"}},
        {"Shader \"S\" { SubShader { Pass {} } }\n/* never closed", {"Syntax error in S: Block comment not closed (EOF in comment) at line 2"}},
        {"Shader \"S\" { SubShader { Pass {} } }\n#line 4", {"Syntax error in S: EOF in #LINE directive at line 2"}},
        // Control bytes are not logged raw.
        {"Shader \"\x1b[2J\" { \x07 }", {"Syntax error in \\x1b[2J: \\x07 at line 1"}},
        // Without subshaders that can run: the fallback-off shader fails quietly.
        {"Program \"p\" { SubProgram { \"!!ARBfp1.0\" } }", {"Shader '': no subshaders can run on this graphics card"}},
        {"Shader \"S\" { SubShader { Pass { Blend ConstantColor Zero } } }", {"Shader 'S': no subshaders can run on this graphics card"}},
        {"Shader \"S\" { SubShader { Pass { Blend ConstantColor Zero } } Fallback Off }", {}},
    };
    for (const ErrorCase& c : cases)
    {
        LogCapture log;
        // Failure is expected, but the pointer is still owned so that a parse that wrongly
        // succeeds does not leak its shader.
        ShaderPtr shader(ParseShader(c.text.c_str()));
        EXPECT_EQ(nullptr, shader) << EscapeForLog(c.text);
        // The table leaves out the prefix that every message carries, and it is added here.
        std::vector<std::string> expected;
        for (const std::string& message : c.messages)
            expected.push_back("Varnix error: " + message);
        EXPECT_EQ(expected, log.Messages()) << EscapeForLog(c.text);
    }
}

TEST_F(ParserTest, NamedSubProgramsAreAllReadOnThisRenderer)
{
    // Renderer kind 3 excludes no sub-program, whatever its name: the text of each is examined.
    // (Program texts are examined once each, so every name gets a text of its own.)
    for (const char* name : {"d3d9", "opengl", "d3d9 opengl"})
    {
        LogCapture log;
        const std::string text = InShader(
            std::string("SubShader { Pass { Program \"p\" { SubProgram \"") + name + "\" { \"not a program for " + name + "\" } } } }");
        // The program text is deliberately not a valid program, so a sub-program that is read must
        // make the parse fail. One skipped because of its name would leave no "Unrecognized
        // program string" message.
        EXPECT_EQ(nullptr, ParseShaderWithoutLink(text.c_str())) << name;
        EXPECT_EQ(1, log.CountContaining("Unrecognized program string")) << name;
    }
}

TEST_F(ParserTest, NestingIsBoundedByTheParseStack)
{
    auto nested = [](int depth) {
        std::string text = "Shader \"Deep\" {\n";
        for (int i = 0; i < depth; ++i)
            text += "Category { Cull Front\n";
        text += "SubShader { Pass {} }\n";
        for (int i = 0; i < depth; ++i)
            text += "}";
        return text + "}";
    };

    {
        LogCapture log;
        // Exactly the limit must still parse, and the Cull Front must come through all the levels
        // to the pass.
        ShaderPtr shader(ParseShader(nested(kMaxCategoryDepth).c_str()));
        ASSERT_NE(nullptr, shader);
        EXPECT_EQ(1, PassOf(*shader, 0, 0).m_Cull);
        EXPECT_EQ(0u, log.Count());
    }
    {
        LogCapture log;
        EXPECT_EQ(nullptr, ParseShader(nested(kMaxCategoryDepth + 1).c_str()));
        EXPECT_EQ(std::vector<std::string>{Format("Varnix error: Syntax error in Deep: Category at line %d", kMaxCategoryDepth + 2)},
            log.Messages());
    }
    {
        // Far deeper nesting is refused as soon as it passes the bound.
        LogCapture log;
        EXPECT_EQ(nullptr, ParseShader(nested(20000).c_str()));
        // A single message shows that the parser stops at the first refused category and does not
        // report the thousands below it.
        EXPECT_EQ(1u, log.Count());
    }
}

TEST_F(ParserTest, BuiltInTextsParseIntoTheirStates)
{
    LogCapture log;
    ShaderPtr base(ParseShader(gBaseString));
    ASSERT_NE(nullptr, base);
    EXPECT_EQ("__BaseState__", base->GetName());
    ASSERT_EQ(1, base->GetSubShaderCount());
    const SubShader& state = base->GetSubShader(0);
    // The base state takes its fog settings from properties, so the sheet needs values under these
    // names before anything is evaluated.
    m_Values.SetFloat(FastPropertyName("_FogMode"), 2.0f);
    m_Values.SetFloat(FastPropertyName("_FogStart"), 10.0f);
    m_Values.SetFloat(FastPropertyName("_FogEnd"), 20.0f);
    m_Values.SetFloat(FastPropertyName("_FogDensity"), 0.5f);
    m_Values.SetVector(FastPropertyName("_FogColor"), 0.1f, 0.2f, 0.3f, 1.0f);
    // The -1 marks a mode taken from a property; the value itself, 2, comes from _FogMode on the
    // next line.
    EXPECT_EQ(-1, state.m_FogMode);
    EXPECT_FLOAT_EQ(2.0f, Evaluate(*base, state.m_FogModeValue));
    EXPECT_FLOAT_EQ(10.0f, Evaluate(*base, state.m_FogStart));
    EXPECT_FLOAT_EQ(20.0f, Evaluate(*base, state.m_FogEnd));
    EXPECT_FLOAT_EQ(0.5f, Evaluate(*base, state.m_FogDensity));
    ExpectVector(0.1f, 0.2f, 0.3f, 1.0f, Evaluate(*base, state.m_FogColor), "fog colour");
    EXPECT_EQ(2, state.m_Cull);
    EXPECT_EQ(4, state.m_ZTest);
    EXPECT_FALSE(state.m_Lighting);
    ASSERT_EQ(1, state.GetPassCount());
    // The single pass must have no texture stages.
    EXPECT_TRUE(PassOf(*base, 0, 0).GetTexEnvs().empty());

    ShaderPtr fallback(ParseShader(gDefaultString));
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ("Default", fallback->GetName());
    ASSERT_EQ(1, fallback->GetSubShaderCount());
    ASSERT_EQ(2, fallback->GetSubShader(0).GetPassCount());
    // Both passes share lighting, ambient and specular; they differ in diffuse colour and in which
    // faces they drop, which is checked after the loop.
    for (int i = 0; i < 2; ++i)
    {
        const Pass& pass = PassOf(*fallback, 0, i);
        EXPECT_TRUE(pass.m_Lighting);
        ExpectVector(0.5f, 0.5f, 0.5f, 1, Evaluate(*fallback, pass.m_Ambient), "ambient");
        ExpectVector(0.1f, 0.1f, 0.1f, 1, Evaluate(*fallback, pass.m_Specular), "specular");
    }
    ExpectVector(0.5f, 0.5f, 0.5f, 1, Evaluate(*fallback, PassOf(*fallback, 0, 0).m_Diffuse), "diffuse");
    EXPECT_EQ(2, PassOf(*fallback, 0, 0).m_Cull);
    // The second pass shows back faces dark red.
    ExpectVector(0.5f, 0, 0, 1, Evaluate(*fallback, PassOf(*fallback, 0, 1).m_Diffuse), "back diffuse");
    // Cull 1 drops front faces and the first pass's 2 drops back faces, so between them the two
    // passes draw each side once. ZWrite is explicitly on here (1), not left at the default of 2.
    EXPECT_EQ(1, PassOf(*fallback, 0, 1).m_Cull);
    EXPECT_EQ(1, PassOf(*fallback, 0, 1).m_ZWrite);
    EXPECT_EQ(0u, log.Count());
}

// Parses and keeps the shaders a link asks for by name, as the shader name map does.
std::map<std::string, std::string> s_FallbackTexts;
// Owns the shaders parsed during a link, since the lookup returns only a raw pointer. They stay
// alive until the test clears the list, which is after the outer shaders have been destroyed.
std::vector<ShaderPtr> s_FallbackShaders;

// The lookup the link calls for a fallback's name. It runs a whole parse inside the outer
// ParseShader call, which is the situation under test. It returns null both for an unknown name
// and for a text that fails to parse, and then stores nothing. It keeps no cache, so asking twice
// for one name parses twice.
IntShader* ParseFallbackByName(const std::string& name)
{
    std::map<std::string, std::string>::const_iterator text = s_FallbackTexts.find(name);
    if (text == s_FallbackTexts.end())
        return nullptr;
    IntShader* shader = ParseShader(text->second.c_str());
    if (shader != nullptr)
        s_FallbackShaders.emplace_back(shader);
    return shader;
}

TEST_F(ParserTest, FallbackParsedDuringALinkLeavesTheParseStateWhole)
{
    // Plain has a fallback of its own, so linking Outer leads through two further parses. The
    // error in Broken is on its second line, so the line number shows which text was being
    // counted.
    s_FallbackTexts = {
        {"Plain", "Shader \"Plain\" { SubShader { Pass { Cull Front } } Fallback \"Chained\" }"},
        {"Chained", "Shader \"Chained\" { SubShader { Pass { Cull Off } } }"},
        {"Broken", "Shader \"Broken\" {\n SubShader { Pass { Lighting Maybe } } }"},
    };
    // Taken before the hooks are replaced, so that the end of the test can put the earlier ones
    // back for the tests that follow.
    const ShaderLookupHooks& installed = GetShaderLookupHooks();
    // Static, because its address is passed on and has to stay valid after this statement.
    static const ShaderLookupHooks kParseFallbackByName = {&ParseFallbackByName};
    SetShaderLookupHooks(&kParseFallbackByName);

    IntShader sentinel;
    // A shader that was current before the parse must be current again afterwards. A non-null
    // sentinel shows that the pointer is restored and not merely cleared.
    currentShader = &sentinel;
    {
        LogCapture log;
        ShaderPtr shader(ParseShader("Shader \"Outer\" { SubShader { Pass { Lighting On } } Fallback \"Plain\" }"));
        ASSERT_NE(nullptr, shader);
        // Its own subshader, then the fallback's (which took its own fallback's).
        ASSERT_EQ(3, shader->GetSubShaderCount());
        // The subshaders are told apart by their state: Lighting On is Outer's, Cull 1 is Plain's
        // and Cull 0 is Chained's, in that order.
        EXPECT_TRUE(PassOf(*shader, 0, 0).m_Lighting);
        EXPECT_EQ(1, PassOf(*shader, 1, 0).m_Cull);
        EXPECT_EQ(0, PassOf(*shader, 2, 0).m_Cull);
        EXPECT_EQ(0u, log.Count());
        // Plain and Chained are parsed later than Outer's own text, yet the last parsed name must
        // be Outer's again once the call returns.
        EXPECT_EQ("Outer", g_LastParsedShaderName);
        EXPECT_EQ(&sentinel, currentShader);
        EXPECT_EQ(0, GetLexerDepth());
    }
    {
        // An error in the fallback names the fallback; the outer shader keeps its own subshader.
        LogCapture log;
        // The notice about the missing fallback goes to standard output and not to the captured
        // log, so it has to be collected separately.
        testing::internal::CaptureStdout();
        ShaderPtr shader(ParseShader("Shader \"Outer\" { SubShader { Pass { } } Fallback \"Broken\" }"));
        const std::string console = testing::internal::GetCapturedStdout();
        ASSERT_NE(nullptr, shader);
        // A fallback that fails to parse does not fail the outer shader, which is returned with
        // the one subshader it declared.
        EXPECT_EQ(1, shader->GetSubShaderCount());
        EXPECT_EQ(std::vector<std::string>{"Varnix error: Syntax error in Broken: Maybe at line 2"}, log.Messages());
        EXPECT_NE(std::string::npos, console.find("Shader 'Outer': fallback shader 'Broken' not found")) << console;
        EXPECT_EQ("Outer", g_LastParsedShaderName);
        EXPECT_EQ(&sentinel, currentShader);
    }
    // The lookup must be put back before the texts are cleared, so that no later test is served by
    // this test's function.
    SetShaderLookupHooks(&installed);
    currentShader = nullptr;
    s_FallbackShaders.clear();
    s_FallbackTexts.clear();
}

// Starts a parse from inside the log while another parse reports an error.
IntShader* s_NestedResult = reinterpret_cast<IntShader*>(1);
// Makes the nested parse happen once, however many messages reach the callback.
bool s_NestedTried = false;

void ParseFromTheLog(const std::string&, int, const char*, long, int, Object*, int)
{
    if (s_NestedTried)
        return;
    // Set before the call, because the inner parse may log as well and would then come back into
    // this function; setting it afterwards could recurse without end.
    s_NestedTried = true;
    s_NestedResult = ParseShader("Shader \"Inner\" { SubShader { Pass {} } }");
}

TEST_F(ParserTest, AParseStartedDuringAParseIsRefused)
{
    // The invalid channel binding is reported by code the parser calls, so the callback runs while
    // the outer parse is still in progress.
    RegisterLogToConsole(&ParseFromTheLog);
    EXPECT_EQ(nullptr, ParseShader("Shader \"Outer\" { SubShader { Pass { BindChannels { Bind \"Color\", normal } } } }"));
    // The callback is removed before the checks, so that the parse at the end of the test runs
    // without it.
    RegisterLogToConsole(nullptr);
    EXPECT_TRUE(s_NestedTried);
    // The variable starts as a non-null marker that is never dereferenced, so this passes only if
    // the inner parse ran and returned null.
    EXPECT_EQ(nullptr, s_NestedResult);
    // Both the refused parse and the failed outer one must leave the lexer empty.
    EXPECT_EQ(0, GetLexerDepth());

    // The refusal left nothing behind: the next parse works.
    LogCapture log;
    ShaderPtr shader(ParseShader("Shader \"After\" { SubShader { Pass {} } }"));
    EXPECT_NE(nullptr, shader);
    EXPECT_EQ(0u, log.Count());
}
}
