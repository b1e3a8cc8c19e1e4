// Shader keywords and GPU programs: keyword bits and their limit, program texts this device
// refuses and their cache, variant selection by keywords, shadow flags and channel collection.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/VarnixErrors.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/keywords.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/programs.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Varnix;

namespace
{
// Starts each test with a fresh keyword table and leaves one behind: the table is process-wide.
class Keywords : public testing::Test
{
protected:
    // Cleaning up also clears the enabled keywords, so a test may rely on an empty set at the
    // start and on its own first new name getting bit 11.
    void SetUp() override { keywords::Cleanup(); }
    void TearDown() override { keywords::Cleanup(); }
};

// A variant with a program this device would have made, as a device with programmable stages
// makes them.
SubProgram* Variant(int type, std::vector<std::string> names = {})
{
    // The variant is returned as a raw pointer and handed to a program by the caller, and no test
    // deletes it. Without names it is a variant that asks for no keywords.
    SubProgram* variant = new SubProgram();
    // The device name only has to differ between the types: a vertex program gets 100, a fragment
    // program 101 and one for both stages 103.
    variant->SetGpuProgram(new GpuProgram(type, 100 + type));
    variant->SetKeywords(names);
    return variant;
}

// These are program types and not the kShaderVertex and kShaderFragment bits, which are used as
// masks when asking a program what it offers.
const int kFragmentType = 1;
const int kVertexType = 0;
const int kBothType = 3;

// The name registered for a keyword bit, registering fillers up to it.
std::string KeywordWithBit(int bit)
{
    std::string name;
    // New names take the next free bit, so this works only while nothing but the built-in keywords
    // is registered. For bit 40 it registers FILLER_11 to FILLER_40, and the last of these is the
    // name returned. A bit below the built-in count gives an empty name.
    for (int i = keywords::kBuiltinKeywordCount; i <= bit; ++i)
    {
        name = "FILLER_" + std::to_string(i);
        keywords::Create(name);
    }
    return name;
}
}

TEST_F(Keywords, BuiltInKeywordsComeFirstAndNamesBeyondTheSixtyThirdShareOneBit)
{
    // The position in this list is the bit the keyword must have.
    const char* const builtin[] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "POINT_NOATT", "SHADOWS_OFF",
        "SHADOWS_NATIVE", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_PCF4"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(keywords::Create(builtin[i]), i) << builtin[i];
    EXPECT_EQ(keywords::Create("FIRST_OF_OUR_OWN"), 11);
    EXPECT_EQ(keywords::Create("FIRST_OF_OUR_OWN"), 11);
    // Asking for a known name returns its bit again, but case matters, unlike with tags, so the
    // lower case spelling takes a bit of its own.
    EXPECT_EQ(keywords::Create("first_of_our_own"), 12);

    LogCapture log;
    // Fills bits 13 to 62, the last ones that belong to a single name. No message may appear up to
    // here.
    for (int bit = 13; bit < 63; ++bit)
        EXPECT_EQ(keywords::Create("OWN_" + std::to_string(bit)), bit);
    EXPECT_EQ(log.Count(), 0u);
    // The 64th name and every later one share bit 63, which is said once.
    EXPECT_EQ(keywords::Create("SIXTY_FOURTH"), 63);
    EXPECT_EQ(keywords::Create("SIXTY_FIFTH"), 63);
    EXPECT_EQ(keywords::Create("SIXTY_FOURTH"), 63);
    // Names registered before the limit keep their own bit after it has been reached.
    EXPECT_EQ(keywords::Create("OWN_40"), 40);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("'SIXTY_FOURTH'")) << log.Messages()[0];
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
}

TEST_F(Keywords, EnablingSetsOneBitOfTheTwoWords)
{
    const ShaderKeywordSet before = keywords::GetCurrentKeywords();
    EXPECT_EQ(before, ShaderKeywordSet());
    keywords::Enable(keywords::kPoint);
    keywords::Disable(keywords::kPoint);
    EXPECT_EQ(keywords::GetCurrentKeywords(), before);
    keywords::Enable(40);
    EXPECT_EQ(keywords::GetCurrentKeywords().words[0], 0u);
    // Each word holds 32 bits, so keyword 40 is bit 40 - 32 = 8 of the second word and leaves the
    // first untouched.
    EXPECT_EQ(keywords::GetCurrentKeywords().words[1], 1u << 8);
    keywords::Enable(keywords::kShadowsNative);
    // The native shadow keyword has bit 7, which lies in the first word, and enabling it does not
    // disturb bit 40 in the second.
    EXPECT_EQ(keywords::GetCurrentKeywords().words[0], 1u << 7);
    EXPECT_TRUE(keywords::GetCurrentKeywords().IsEnabled(40));
    // Bits that do not exist change nothing.
    const ShaderKeywordSet set = keywords::GetCurrentKeywords();
    keywords::Enable(64);
    keywords::Enable(-1);
    keywords::Disable(100);
    EXPECT_EQ(keywords::GetCurrentKeywords(), set);
}

TEST(GpuProgramText, NoTextGivesAProgramAndEveryTextIsExaminedOnce)
{
    struct
    {
        std::string text;
        const char* console;
        // An unrecognized text is quoted by its first ten characters, so "bogusprogram" is shown
        // as "bogusprogr ...". The dots follow a shorter text as well, as "tiny" shows.
        const char* error;
    } cases[] = {
        {"!!ARBfp1.0\nTEMP r0;\nEND", "", nullptr},
        {"3.0-!!ARBvp1.0 program cache test", "", nullptr},
        {"ps_2_0 program cache test", "", nullptr},
        {"!!error", "Shader had programs with errors, disabling subshader\n", nullptr},
        {"", "", "Varnix error: Empty program string"},
        {"bogusprogram", "", "Varnix error: Unrecognized program string: bogusprogr ..."},
        {"tiny", "", "Varnix error: Unrecognized program string: tiny ..."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The counters run on for the whole process, so only differences are checked. A text in
        // this table must not be requested by an earlier test, or its first request would be a hit
        // and not a miss.
        const int hits = GetGpuProgramCacheHits(), misses = GetGpuProgramCacheMisses();
        LogCapture log;
        // Moves the marker for every case, so that an error from an earlier text is not counted
        // for this one.
        SetParseErrorMarker();
        testing::internal::CaptureStdout();
        EXPECT_EQ(CreateGpuProgram(c.text, GpuProgramParameters(), ChannelAssigns()), nullptr);
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(GetGpuProgramCacheMisses(), misses + 1);
        EXPECT_EQ(GetGpuProgramCacheHits(), hits);
        ASSERT_EQ(log.Count(), c.error != nullptr ? 1u : 0u);
        if (c.error != nullptr)
        {
            EXPECT_EQ(log.Reports()[0].message, c.error);
            EXPECT_TRUE(HasParseErrorsSinceMarker());
        }
        else
            EXPECT_EQ(console, c.console);

        // The second request is answered by the cache, silently.
        log.Clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(CreateGpuProgram(c.text, GpuProgramParameters(), ChannelAssigns()), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(log.Count(), 0u);
        // The null result is kept in the cache too, so a refused text is not examined again.
        EXPECT_EQ(GetGpuProgramCacheHits(), hits + 1);
    }
}

TEST(Program, AVariantWithoutAProgramLeavesTheProgramUnsupported)
{
    Program program;
    // A program without variants has nothing to run and counts as unsupported.
    EXPECT_FALSE(program.IsSupported());
    SubProgram* variant = new SubProgram();
    EXPECT_FALSE(variant->SetString("!!ARBvp1.0 unsupported variant"));
    program.AddSubProgram(variant);
    EXPECT_FALSE(program.IsSupported());
    // A variant whose text was refused has no program and therefore no type, so it adds no stage
    // bit.
    EXPECT_EQ(program.GetAllTypes(), 0);
    EXPECT_EQ(program.GetSubProgram(kShaderVertex), nullptr);
    EXPECT_EQ(program.GetSubProgram(kShaderFragment), nullptr);

    // A refused program of a known kind still counts as offered.
    Program refused;
    SubProgram* unsupported = Variant(kFragmentType);
    // The program exists and keeps its type, but the device will not run it. Its stage appears
    // among all types and not among the supported ones, and that difference makes the whole
    // program unsupported.
    unsupported->GetGpuProgram()->SetNotSupported();
    refused.AddSubProgram(unsupported);
    refused.AddSubProgram(Variant(kVertexType));
    EXPECT_EQ(refused.GetAllTypes(), kShaderVertex | kShaderFragment);
    EXPECT_EQ(refused.GetSupportedTypes(), kShaderVertex);
    EXPECT_FALSE(refused.IsSupported());
}

TEST_F(Keywords, TheVariantWithTheMostEnabledKeywordsWinsTheFirstOfEquals)
{
    Program program;
    SubProgram* point = Variant(kFragmentType, {"POINT"});
    SubProgram* pointShadows = Variant(kFragmentType, {"POINT", "SHADOWS_NATIVE"});
    program.AddSubProgram(point);
    program.AddSubProgram(pointShadows);
    EXPECT_TRUE(program.IsSupported());

    // Nothing enabled: every variant scores 0 and the first is taken.
    EXPECT_EQ(program.GetSubProgram(kShaderFragment), point);
    keywords::Enable(keywords::kPoint);
    // Both variants name POINT and score 1, so the one added first wins. Once native shadows are
    // enabled the scores are 1 and 2 and the second variant is taken.
    EXPECT_EQ(program.GetSubProgram(kShaderFragment), point);
    keywords::Enable(keywords::kShadowsNative);
    EXPECT_EQ(program.GetSubProgram(kShaderFragment), pointShadows);
    // No vertex variant.
    EXPECT_EQ(program.GetSubProgram(kShaderVertex), nullptr);
    keywords::Disable(keywords::kShadowsNative);
    EXPECT_EQ(program.GetSubProgram(kShaderFragment), point);

    // The choice is kept per whole keyword set: a bit of the second word alone changes it.
    const std::string high = KeywordWithBit(40);
    Program byHighBit;
    SubProgram* low = Variant(kFragmentType, {"POINT"});
    SubProgram* withHigh = Variant(kFragmentType, {"POINT", high});
    byHighBit.AddSubProgram(low);
    byHighBit.AddSubProgram(withHigh);
    EXPECT_EQ(byHighBit.GetSubProgram(kShaderFragment), low);
    keywords::Enable(40);
    // The choice made two lines up was for a set that differs only in the second word. If just the
    // first word were compared, the earlier choice would be returned here.
    EXPECT_EQ(byHighBit.GetSubProgram(kShaderFragment), withHigh);
}

TEST_F(Keywords, VariantsForBothStagesAreWeighedBeforeTheStagesOwn)
{
    Program program;
    SubProgram* both = Variant(kBothType, {"SPOT"});
    SubProgram* vertex = Variant(kVertexType, {"SPOT"});
    SubProgram* fragment = Variant(kFragmentType, {"SPOT", "SHADOWS_CUBE"});
    program.AddSubProgram(vertex);
    program.AddSubProgram(fragment);
    // Added last on purpose: the variant for both stages still wins the tie against the vertex
    // variant, so it is the kind that decides here and not the order of adding.
    program.AddSubProgram(both);
    keywords::Enable(keywords::kSpot);
    EXPECT_EQ(program.GetSubProgram(kShaderVertex), both);
    keywords::Enable(keywords::kShadowsCube);
    EXPECT_EQ(program.GetSubProgram(kShaderVertex), both);
    // The fragment variant now matches two enabled keywords against one for the shared variant, so
    // a higher score beats the preference. The vertex stage is still a tie of one against one.
    EXPECT_EQ(program.GetSubProgram(kShaderFragment), fragment);
}

TEST(Program, ShadowFlagsCountScreenShadowsOnlyWithNativeOnes)
{
    struct
    {
        const char* what;
        int type;
        std::vector<std::string> keywords;
        // Native shadows add 1, screen shadows 2 and cube shadows 4. Native and screen together
        // give 1 + 2 = 3, while screen alone gives 0.
        int flags;
    } cases[] = {
        {"screen alone", kFragmentType, {"SHADOWS_SCREEN"}, 0},
        {"native and screen", kFragmentType, {"SHADOWS_NATIVE", "SHADOWS_SCREEN"}, 3},
        {"cube", kBothType, {"SHADOWS_CUBE"}, 4},
        {"vertex variants do not count", kVertexType, {"SHADOWS_NATIVE"}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Program program;
        program.AddSubProgram(Variant(c.type, c.keywords));
        ChannelAssigns channels;
        // The flags are worked out during this call, from the keywords the variants were made for
        // and not from the enabled ones. The collected channels are not used here.
        program.CollectChannelsAndShadows(channels);
        EXPECT_EQ(program.GetSupportsShadows(), c.flags);
    }
}

TEST(Program, ChannelsComeFromTheVariantsThatTakeVertices)
{
    Program program;
    SubProgram* vertex = Variant(kVertexType);
    vertex->AddBinding(kShaderChannelNormal, kVertexCompNormal);
    SubProgram* fragment = Variant(kFragmentType);
    // This binding must not turn up in the collected map, because the variant takes no vertices.
    fragment->AddBinding(kShaderChannelTexCoord1, kVertexCompTexCoord3);
    program.AddSubProgram(vertex);
    program.AddSubProgram(fragment);
    ChannelAssigns channels;
    program.CollectChannelsAndShadows(channels);
    EXPECT_EQ(channels.GetTargetMap(), 1u << kVertexCompNormal);

    // The state takes the program as its vertex and fragment program and its bindings.
    ShaderState state;
    // The program offers both stages, so the state stores the same pointer twice, and it takes
    // over the vertex variant's bindings as its own channels.
    state.AddProgram(&program);
    EXPECT_EQ(state.m_VertexProgram, &program);
    EXPECT_EQ(state.m_FragmentProgram, &program);
    EXPECT_TRUE(state.HasProgram(kShaderVertex | kShaderFragment));
    EXPECT_FALSE(state.m_HasUnsupportedProgram);
    EXPECT_EQ(state.m_Channels.GetSourceForTarget(kVertexCompNormal), kShaderChannelNormal);
}

TEST(Program, FragmentVariantsBindCoordinatesByTheirTexturesGeneration)
{
    PropertySheet sheet;
    IntShader shader;
    shader.SetInEffectSheet(&sheet);
    currentShader = &shader;
    sheet.GetOrCreateTexEnvProperty(FastPropertyName("_FragSphere")).texEnv->SetTexGen(kTexGenSphereMap);
    sheet.GetOrCreateTexEnvProperty(FastPropertyName("_FragObject")).texEnv->SetTexGen(kTexGenObject);
    sheet.GetOrCreateTexEnvProperty(FastPropertyName("_FragEye")).texEnv->SetTexGen(kTexGenEyeLinear);

    Program program;
    SubProgram* fragment = Variant(kFragmentType);
    // The position of a texture in this list gives the coordinate target. The sphere map at 0 asks
    // for the normal, the object linear one at 1 for nothing, and the eye linear one at 2 and the
    // missing one at 3 read the first coordinate set.
    for (const char* name : {"_FragSphere", "_FragObject", "_FragEye", "_FragMissing"})
        fragment->GetParameters().AddTextureParam(FastPropertyName(name), kTexDim2D, -1);
    program.AddSubProgram(fragment);
    ChannelAssigns channels;
    program.CollectFragmentChannels(channels);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompNormal), kShaderChannelNormal);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord1), kShaderChannelNone);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord2), kShaderChannelTexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord3), kShaderChannelTexCoord0);

    // With a variant that takes vertices, those bindings decide.
    program.AddSubProgram(Variant(kVertexType));
    ChannelAssigns none;
    program.CollectFragmentChannels(none);
    EXPECT_EQ(none.GetTargetMap(), 0u);
    // The global points at a local shader and has to be cleared before that goes away.
    currentShader = nullptr;
}

TEST(GpuProgramParameters, FourComponentVectorsNamedAfterATextureCarryItsScaleAndOffset)
{
    GpuProgramParameters parameters;
    // A name is cut at the _ST ending only if the vector has four components and something stands
    // in front of the ending. "_MainTex_ST" refers to "_MainTex" and "A_ST" to "A", while three
    // components or a bare "_ST" give no texture.
    parameters.AddVectorParam(0, 4, "_MainTex_ST", vec4(1, 1, 0, 0));
    parameters.AddVectorParam(1, 3, "_MainTex_ST", vec4(1, 1, 0, 0));
    parameters.AddVectorParam(2, 4, "_ST", vec4());
    parameters.AddVectorParam(3, 4, "_Color", vec4());
    parameters.AddVectorParam(4, 4, "A_ST", vec4());
    const std::vector<GpuProgramParameters::VectorParameter>& vectors = parameters.GetVectorParams();
    // The count is asserted because the checks below index all five entries.
    ASSERT_EQ(vectors.size(), 5u);
    EXPECT_EQ(vectors[0].scaleOffsetName, FastPropertyName("_MainTex"));
    EXPECT_EQ(vectors[1].scaleOffsetName.index, -1);
    EXPECT_EQ(vectors[2].scaleOffsetName.index, -1);
    EXPECT_EQ(vectors[3].scaleOffsetName.index, -1);
    EXPECT_EQ(vectors[4].scaleOffsetName, FastPropertyName("A"));
    EXPECT_EQ(vectors[4].index, 4);
    EXPECT_EQ(vectors[4].dimension, 4);

    parameters.AddMatrixParam(5, FastPropertyName("_Object2World"));
    parameters.AddTextureParam(FastPropertyName("_MainTex"), kTexDimCube, 2);
    EXPECT_EQ(parameters.GetMatrixParams()[0].index, 5);
    EXPECT_EQ(parameters.GetTextureParams()[0].unit, 2);
}

class ProgramOnDevice : public GlobalRecordingDeviceTest
{
};

TEST_F(ProgramOnDevice, AStateWithAProgramHandsTheSelectedVariantToTheDevice)
{
    // The test uses the device fixture and not the keyword one, so it clears the process-wide
    // keyword table itself, before and after.
    keywords::Cleanup();
    Program program;
    program.AddSubProgram(Variant(kFragmentType));
    ShaderState state;
    state.AddProgram(&program);
    LogCapture log;
    // The variant counts as supported, so the state passes it on to the device, which answers with
    // the message below. A state without programs causes no such message.
    state.ApplyShaderState();
    // This device runs no program and says so.
    EXPECT_TRUE(log.Contains("Shaders are not supported by OpenGLES!"));
    keywords::Cleanup();
}
