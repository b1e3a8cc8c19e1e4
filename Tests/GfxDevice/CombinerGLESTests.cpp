// Texture combiners: what each combiner word sets in GL's combine environment, which stages the
// device refuses, and that an unchanged word sends nothing.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/opengles/CombinerGLES.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <memory>

using namespace Varnix;

namespace
{
// The first call expected of a colour word. Alpha words do not send it, so their lists start at
// the combine function.
const char* const kSetCombine = "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)";
const char* const kThreeArgMessage = "Advanced 3 arguments combiner functions are not supported by OpenGLES (only LERP is supported)!";

// A word reads from its high byte down as scale, first argument, function, second argument.
// Argument codes 0 to 3 are previous, texture, constant and primary; adding 4 reads the alpha and
// adding 8 takes one minus the value. So 0x0402030B is scale 4, constant, add signed, one minus
// primary.
struct WordCase
{
    const char* what;
    unsigned word;
    Calls calls;
};

// A stage that gives just a colour word keeps the default alpha combiner. The texture name is left
// as the binding's constructor sets it.
TextureBinding Stage(unsigned color, unsigned alpha = kDefaultCombinerAlpha)
{
    TextureBinding binding;
    binding.m_CombColor = color;
    binding.m_CombAlpha = alpha;
    return binding;
}
}

class CombinerGLES : public RecordingDeviceTest
{
protected:
    void TearDown() override
    {
        // Some tests point this global at a shader on their own stack, so it must be cleared
        // before the next test can read it.
        currentShader = nullptr;
        RecordingDeviceTest::TearDown();
    }

    // Applies the pair against the cache of unit 0 and returns what reached GL.
    Calls Apply(unsigned color, unsigned alpha)
    {
        // The unit's cached words are passed from the device state itself, so a call made here
        // changes what the next call is compared with. Taking the calls also empties the record,
        // so a result holds one application's calls alone.
        TextureUnitStateGLES& unit = Device().GetState().textures[0];
        ApplyCombinerGLES(unit.combColor, unit.combAlpha, color, alpha);
        return TakeCalls();
    }
};

TEST_F(CombinerGLES, EachColourWordSetsItsFunctionArgumentsAndScale)
{
    // With function byte 0x80 and up a third argument comes in: the low bits of that byte name it.
    // In 0x01018200 the byte 0x82 is a lerp by the constant, between texture (01) and previous
    // (00).
    const WordCase cases[] = {
        {"texture * previous double", 0x02010100,
            {kSetCombine, "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)", "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2)"}},
        // Replace still names a second argument.
        {"one - texture alpha", 0x010D0000,
            {kSetCombine, "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_ONE_MINUS_SRC_ALPHA)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)", "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1)"}},
        {"constant + - one - primary quad", 0x0402030B,
            {kSetCombine, "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD_SIGNED)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_CONSTANT)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_COLOR)", "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4)"}},
        {"previous alpha - texture", 0x01040401,
            {kSetCombine, "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)", "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1)"}},
        {"texture dot3rgba primary", 0x01010703,
            {kSetCombine, "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)", "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1)"}},
        // The factor is given as the constant's colour but interpolates by its alpha.
        {"texture lerp (constant) previous", 0x01018200,
            {kSetCombine, "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_CONSTANT)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA)", "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1)"}},
        {"primary lerp (one - texture) constant double", 0x02038902,
            {kSetCombine, "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR)", "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT)", "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_TEXTURE)", "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_ONE_MINUS_SRC_ALPHA)",
                "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2)"}},
        // texture * primary + constant: reported, only the scale is set.
        {"multiply-add", 0x0101A302, {kSetCombine, "glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1)"}},
    };
    for (const WordCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each word keeps the count below from including reports of earlier
        // words.
        LogCapture log;
        // Called directly, without the unit's cache, so a word is sent even if it equals the one
        // before.
        ApplyRGBCombiner(c.word);
        EXPECT_EQ(TakeCalls(), c.calls);
        // Lerp takes three arguments too but is supported, so it must not count as advanced. Of
        // these words just 0x0101A302 does.
        const bool advanced = IsThreeArgCombiner(c.word) && GetCombinerThreeArgKind(c.word) != kCombinerKindLerp;
        // This stops the test on a wrong count, since the lines below index the first report.
        ASSERT_EQ(log.Count(), advanced ? 1u : 0u);
        if (advanced)
        {
            EXPECT_EQ(log.Reports()[0].message, kThreeArgMessage);
            EXPECT_EQ(log.Reports()[0].file, "Runtime/GfxDevice/opengles/CombinerGLES");
            // The report's line is compared as a fixed number, so a report raised from another
            // line fails here.
            EXPECT_EQ(log.Reports()[0].line, 110);
        }
    }
}

TEST_F(CombinerGLES, AlphaWordsReadOnlyAlphas)
{
    // An argument's operand is an alpha even where the word lacks the alpha bit: 09 in 0x02090203
    // is one minus the texture's colour, yet GL_ONE_MINUS_SRC_ALPHA is expected.
    const WordCase cases[] = {
        // The default alpha combiner of a stage: the texture's alpha.
        {"texture alpha", kDefaultCombinerAlpha,
            {"glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PREVIOUS)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA)", "glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1)"}},
        // Written as colours, read as alphas.
        {"one - texture + primary double", 0x02090203,
            {"glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_ADD)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA)", "glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 2)"}},
        {"texture lerp (primary) constant", 0x01018302,
            {"glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_INTERPOLATE)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_CONSTANT)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA)", "glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_ALPHA, GL_PRIMARY_COLOR)",
                "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA)", "glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1)"}},
        {"texture * primary - constant", 0x0101E302, {"glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1)"}},
    };
    for (const WordCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ApplyAlphaCombiner(c.word);
        EXPECT_EQ(TakeCalls(), c.calls);
        // A list of one call, the scale alone, marks the word the device cannot express, and that
        // word is the one expected to be reported.
        EXPECT_EQ(log.CountContaining(kThreeArgMessage), c.calls.size() == 1 ? 1 : 0);
        if (log.Count() == 1)
        {
            EXPECT_EQ(log.Reports()[0].line, 154);
        }
    }
}

TEST_F(CombinerGLES, OnlyWordsThatDifferFromTheUnitsCacheAreSent)
{
    const unsigned modulate = 0x01010103, add = 0x01010203, dot3 = 0x01010603, alphaAdd = 0x01050204;
    // A two-argument colour word takes seven calls: mode, function, source and operand for both
    // arguments, and scale. An alpha word takes six because it sends no mode.
    EXPECT_EQ(Apply(modulate, kDefaultCombinerAlpha).size(), 7u + 6u);
    EXPECT_EQ(Apply(modulate, kDefaultCombinerAlpha), Calls());
    // A new alpha word alone sends the alpha combiner alone.
    Calls calls = Apply(modulate, alphaAdd);
    // The size is asserted before the list is indexed. Six calls also show that the unchanged
    // colour word was left out.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_ADD)");
    calls = Apply(add, alphaAdd);
    ASSERT_EQ(calls.size(), 7u);
    // Index 1 because the mode call comes first in a colour word's list.
    EXPECT_EQ(calls[1], "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD)");

    // A dot product sends no alpha word: GL's alpha combiner has none. Applying the same stage
    // again sends nothing at all, though the alpha word never reached the cache.
    calls = Apply(dot3, dot3);
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[1], "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB)");
    // The cache still holds the alpha word from two applications earlier, not the dot product that
    // was passed as alpha.
    EXPECT_EQ(Device().GetState().textures[0].combAlpha, alphaAdd);
    EXPECT_EQ(Apply(dot3, dot3), Calls());
    // Back to a plain function, the alpha word is compared again in the same call.
    calls = Apply(modulate, kDefaultCombinerAlpha);
    // Both words differ from the cache here, dot3 against modulate and alphaAdd against the
    // default, so both full lists are sent.
    EXPECT_EQ(calls.size(), 7u + 6u);

    // A lerp by the constant's or the primary colour's alpha shares the dot products' low function
    // bits, yet its alpha word is sent.
    for (unsigned lerp : {0x01018600u, 0x01018700u})
    {
        SCOPED_TRACE(lerp);
        calls = Apply(lerp, alphaAdd);
        // A lerp adds a source and an operand for its third argument, which makes nine colour
        // calls, so index 9 is the first alpha call.
        ASSERT_EQ(calls.size(), 9u + 6u);
        EXPECT_EQ(calls[9], "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_ADD)");
        // Puts the default alpha word back in the cache. Without this the second lerp would find
        // alphaAdd already cached and its six alpha calls would be missing.
        Apply(modulate, kDefaultCombinerAlpha);
    }
}

TEST_F(CombinerGLES, CreateRefusesWhatTheDeviceCannotRun)
{
    const TextureBinding plain = Stage(0x01010103);
    const TextureBinding bindings[3] = {plain, plain, plain};
    const TextureBindingStages stages(bindings);
    // The stage count is passed apart from the stages, so the same three bindings serve for the
    // accepted count of two and the refused count of three.
    std::unique_ptr<TextureCombinersGLES> two(TextureCombinersGLES::Create(2, &stages));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->count, 2);
    // The combiners keep the pointer they were given, so the stages have to outlive them.
    EXPECT_EQ(two->stages, &stages);
    // Zero stages are accepted, even with a null stage list.
    std::unique_ptr<TextureCombinersGLES> none(TextureCombinersGLES::Create(0, nullptr));
    EXPECT_NE(none, nullptr);
    // Two texture units here.
    EXPECT_EQ(TextureCombinersGLES::Create(3, &stages), nullptr);

    LogCapture log;
    struct
    {
        const char* what;
        unsigned color, alpha;
        bool accepted;
    } words[] = {
        {"lerp colour", 0x01018200, kDefaultCombinerAlpha, true},
        {"lerp alpha", 0x01010103, 0x01058204, true},
        {"multiply-add colour", 0x0101A302, kDefaultCombinerAlpha, false},
        {"multiply-add-signed colour", 0x0101C302, kDefaultCombinerAlpha, false},
        {"multiply-subtract colour", 0x0101E302, kDefaultCombinerAlpha, false},
        {"multiply-add alpha", 0x01010103, 0x0105A306, false},
    };
    for (const auto& w : words)
    {
        SCOPED_TRACE(w.what);
        // The word under test sits in the second stage behind a plain one, so a refusal shows that
        // Create looks past the first stage.
        const TextureBinding pair[2] = {plain, Stage(w.color, w.alpha)};
        const TextureBindingStages pairStages(pair);
        std::unique_ptr<TextureCombinersGLES> combiners(TextureCombinersGLES::Create(2, &pairStages));
        EXPECT_EQ(combiners != nullptr, w.accepted);
    }
    // An alpha form this device lacks is reported once, when the stage is refused; a colour form
    // silently makes the pass unsupported.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, kThreeArgMessage);
    EXPECT_EQ(log.Reports()[0].line, 154);
}

TEST_F(CombinerGLES, CreateRefusesTexturesThisDeviceCannotBind)
{
    PropertySheet sheet;
    IntShader shader;
    // The sheet is reached through the current shader, so both links are made before Create looks
    // up a texture's declared dimension.
    shader.SetInEffectSheet(&sheet);
    currentShader = &shader;
    const FastPropertyName cube("_CombinerCube"), flat("_CombinerFlat"), light("_LightTexture0");
    TexEnvProperty cubeDeclaration;
    cubeDeclaration.m_TexDim = kTexDimCube;
    sheet.AddTexEnv(cube, new TexEnv(cubeDeclaration));
    TexEnvProperty flatDeclaration;
    flatDeclaration.m_TexDim = kTexDim2D;
    sheet.AddTexEnv(flat, new TexEnv(flatDeclaration));

    TextureBinding stage;
    // The stages refer to this binding rather than copying it, so the names assigned below are
    // seen by the later Create calls without building the stages again.
    const TextureBindingStages stages(&stage);
    stage.m_TextureName = flat;
    std::unique_ptr<TextureCombinersGLES> accepted(TextureCombinersGLES::Create(1, &stages));
    EXPECT_NE(accepted, nullptr);
    // The binding differs from the accepted one in its texture name alone, so the refusal comes
    // from the cube dimension declared for that name.
    stage.m_TextureName = cube;
    EXPECT_EQ(TextureCombinersGLES::Create(1, &stages), nullptr);
    // Light textures bind here; a device without them refuses the light's own textures.
    stage.m_TextureName = light;
    // This name is not declared in the sheet, so the result rests on the device's light texture
    // support.
    std::unique_ptr<TextureCombinersGLES> lightTexture(TextureCombinersGLES::Create(1, &stages));
    EXPECT_NE(lightTexture, nullptr);
    // The capabilities are global. The check below is an EXPECT, so a failure still reaches
    // InitGLES, which restores the flag for later tests.
    gGraphicsCaps.hasLightTextures = false;
    EXPECT_EQ(TextureCombinersGLES::Create(1, &stages), nullptr);
    gGraphicsCaps.InitGLES();
}
