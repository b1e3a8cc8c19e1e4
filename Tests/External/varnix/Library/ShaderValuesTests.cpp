/*
 * Checks how shader values are named, bound and looked up. The plain tests cover channel names,
 * the bit maps and source table of channel bindings, and the marker that tells whether parse
 * errors came since it was set. The fixture tests give a shader a material sheet and fill the two
 * global slots, then read named values through currentShader. While that pointer is null a name
 * reads as zero; once it is set, the search goes from the shader's sheet to the light sheet and
 * then to the shared one.
 */
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/VarnixErrors.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/shadervalues.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Tests/External/varnix/Library/Support/PropertyTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Varnix;

TEST(ShaderChannel, NamesAreFoundWhateverTheirCase)
{
    // The whole text has to match once case is ignored: TEXCOORD2 is not cut down to TEXCOORD, and
    // a trailing blank is enough to turn VERTEX into -1.
    const struct
    {
        const char* text;
        int channel;
    } cases[] = {{"VERTEX", 0}, {"normal", 1}, {"Color", 2}, {"TEXCOORD", 3}, {"texcoord1", 4}, {"tangent", 5}, {"TEXCOORD2", -1},
        {"", -1}, {"VERTEX ", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetShaderChannelFromName(c.text), c.channel) << c.text;
    EXPECT_EQ(GetShaderChannelName(-1), "<none>");
    EXPECT_EQ(GetShaderChannelName(4), "TEXCOORD1");
    EXPECT_EQ(GetShaderChannelName(9), "9");
}

TEST(ChannelAssigns, BindsOnlyPairsThatMakeSenseAndReportsTheOthers)
{
    // Targets are plain ints so that the table can hold values Bind must refuse, such as 29 and
    // 31. Whether a source is accepted depends on the target: COLOR binds to 2 and 13 but not to
    // 3.
    const struct
    {
        int source;
        int target;
        bool allowed;
        const char* message;
    } cases[] = {
        {kShaderChannelVertex, 1, true, nullptr},
        {kShaderChannelNormal, 3, true, nullptr},
        {kShaderChannelColor, 2, true, nullptr},
        {kShaderChannelTexCoord0, 4, true, nullptr},
        {kShaderChannelTexCoord1, 12, true, nullptr},
        {kShaderChannelTangent, 6, true, nullptr},
        {kShaderChannelColor, 13, true, nullptr},
        {kShaderChannelNormal, 28, true, nullptr},
        {kShaderChannelColor, 3, false, "Varnix error: Invalid channel binding (COLOR to 3)"},
        {kShaderChannelVertex, 5, false, "Varnix error: Invalid channel binding (VERTEX to 5)"},
        {kShaderChannelTexCoord0, 1, false, "Varnix error: Invalid channel binding (TEXCOORD to 1)"},
        {kShaderChannelVertex, 0, false, "Varnix error: Invalid channel binding (VERTEX to 0)"},
        {kShaderChannelNone, 1, false, "Varnix error: Invalid channel binding (<none> to 1)"},
        {kShaderChannelNone, 13, false, "Varnix error: Invalid channel binding (<none> to 13)"},
        {6, 13, false, "Varnix error: Invalid channel binding (6 to 13)"},
        {kShaderChannelVertex, 29, false, "Varnix error: Invalid channel binding (VERTEX to 29)"},
        {kShaderChannelVertex, 31, false, "Varnix error: Invalid channel binding (VERTEX to 31)"},
    };
    for (const auto& c : cases)
    {
        // A new object for each row keeps earlier bits out, so each map can be compared with a
        // single bit: NORMAL to 3 leaves a target map of 1 << 3 = 8 and a source map of 1 << 1 =
        // 2.
        ChannelAssigns channels;
        LogCapture log;
        // Earlier rows may have reported errors already; without a new marker the check for a
        // refused pair could pass on an old report.
        SetParseErrorMarker();
        EXPECT_EQ(channels.Bind(ShaderChannel(c.source), VertexComponent(c.target)), c.allowed) << c.source << " " << c.target;
        if (c.allowed)
        {
            EXPECT_EQ(log.Count(), 0u);
            EXPECT_EQ(channels.GetTargetMap(), 1u << c.target);
            EXPECT_EQ(channels.GetSourceMap(), 1u << c.source);
            EXPECT_EQ(channels.GetSourceForTarget(VertexComponent(c.target)), c.source);
        }
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Reports()[0].message, c.message);
            EXPECT_EQ(log.Reports()[0].mode, 1);
            EXPECT_TRUE(HasParseErrorsSinceMarker());
            EXPECT_EQ(channels.GetTargetMap(), 0u);
            EXPECT_EQ(channels.GetSourceMap(), 0u);
        }
    }
}

TEST(ChannelAssigns, UnbindKeepsTheSourceBitAndRefusesInputsOutsideTheTable)
{
    ChannelAssigns channels;
    ASSERT_TRUE(channels.Bind(kShaderChannelNormal, kVertexCompNormal));
    ASSERT_TRUE(channels.Bind(kShaderChannelVertex, kVertexCompVertex));
    channels.Unbind(kVertexCompNormal);
    EXPECT_EQ(channels.GetTargetMap(), 1u << 1);
    // The source map still reads 3 although no target uses the normal any more. It can name more
    // sources than are bound, so GetSourceForTarget is the one to ask about a single target.
    EXPECT_EQ(channels.GetSourceMap(), (1u << 0) | (1u << 1));
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompNormal), kShaderChannelNone);

    for (int target : {29, 31})
    {
        LogCapture log;
        channels.Unbind(VertexComponent(target));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, "Varnix error: Invalid channel binding (<none> to " + std::to_string(target) + ")");
    }
    EXPECT_EQ(channels.GetTargetMap(), 1u << 1);
}

TEST(ChannelAssigns, MergeWithTakesTheOtherBindingsOverOwnOnes)
{
    ChannelAssigns mine, theirs;
    // Both objects bind TexCoord0, but to different sources, so the merge has to choose; Vertex
    // and Color occur on one side each and must both survive.
    mine.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    mine.Bind(kShaderChannelVertex, kVertexCompVertex);
    theirs.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0);
    theirs.Bind(kShaderChannelColor, kVertexCompColor);
    mine.MergeWith(theirs);
    EXPECT_EQ(mine.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord1);
    EXPECT_EQ(mine.GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex);
    EXPECT_EQ(mine.GetSourceForTarget(kVertexCompColor), kShaderChannelColor);
    EXPECT_EQ(mine.GetTargetMap(), (1u << kVertexCompTexCoord0) | (1u << kVertexCompVertex) | (1u << kVertexCompColor));
}

TEST(VarnixErrors, EveryReportIsLoggedAndSetsTheMarker)
{
    LogCapture log;
    SetParseErrorMarker();
    EXPECT_FALSE(HasParseErrorsSinceMarker());
    // The same text and number come twice because a log that folded repeats would give a count of
    // 1.
    AddParseError("twice", 3);
    AddParseError("twice", 3);
    EXPECT_TRUE(HasParseErrorsSinceMarker());
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Reports()[1].message, "Varnix error: twice");
    EXPECT_EQ(log.Reports()[1].file, "External/varnix/Library/VarnixErrors");
    // The 3 passed to AddParseError does not become the entry's line, which is 33.
    EXPECT_EQ(log.Reports()[1].line, 33);
    SetParseErrorMarker();
    EXPECT_FALSE(HasParseErrorsSinceMarker());
}

namespace
{
// A current shader over a material sheet, with both global slots filled for the test.
class ShaderValues : public GlobalSlots
{
protected:
    void SetUp() override
    {
        GlobalSlots::SetUp();
        // The shader is handed the address of m_Material, which is declared first and so is
        // destroyed after m_Shader.
        m_Shader.SetInEffectSheet(&m_Material);
    }
    void TearDown() override
    {
        // currentShader is global and would point at a destroyed m_Shader once the fixture is
        // gone.
        currentShader = nullptr;
        GlobalSlots::TearDown();
    }

    PropertySheet m_Material;
    IntShader m_Shader;
};
}

TEST_F(ShaderValues, ALiteralIsItsValueAndAReferenceFollowsTheCurrentShader)
{
    FloatVal literal(0.5f);
    FloatVal reference;
    reference.SetVar("_Cutoff");
    EXPECT_FALSE(literal.IsVar());
    EXPECT_TRUE(reference.IsVar());
    EXPECT_EQ(literal.ToFloat(), 0.5f);
    m_Material.SetFloat(FastPropertyName("_Cutoff"), 0.25f);
    // The material already holds 0.25, but without a current shader the reference has no way to
    // reach it.
    EXPECT_EQ(reference.ToFloat(), 0.0f);

    currentShader = &m_Shader;
    EXPECT_EQ(literal.ToFloat(), 0.5f);
    EXPECT_EQ(reference.ToFloat(), 0.25f);
    // Found in the light sheet, then in the shared one, once the nearer sheets lack it.
    m_Light.SetFloat(FastPropertyName("_Cutoff"), 0.75f);
    m_Shared.SetFloat(FastPropertyName("_Cutoff"), 1.0f);
    EXPECT_EQ(reference.ToFloat(), 0.25f);
    PropertySheet empty;
    m_Shader.SetInEffectSheet(&empty);
    EXPECT_EQ(reference.ToFloat(), 0.75f);
    // A null slot is passed over, so the lookup goes on to the shared sheet and its 1.0.
    SetGlobalProperties(kGlobalSheetLight, nullptr);
    EXPECT_EQ(reference.ToFloat(), 1.0f);
    m_Shader.SetInEffectSheet(&m_Material);

    // Copies keep what they are.
    FloatVal copy = reference;
    EXPECT_EQ(copy.ToFloat(), 0.25f);
    // Setting a value drops the name, so the copy no longer follows any sheet.
    copy.SetVal(2);
    EXPECT_FALSE(copy.IsVar());
    EXPECT_EQ(copy.ToFloat(), 2.0f);
}

TEST_F(ShaderValues, AVectorIsItsComponentsOrTheWholeNamedVector)
{
    vec4 color;
    color.SetVar("_Color");
    vec4 mixed(1, 2, 3, 4);
    mixed[2].SetVar("_Blend");
    m_Material.SetVector(FastPropertyName("_Color"), 0.1f, 0.2f, 0.3f, 0.4f);
    m_Material.SetFloat(FastPropertyName("_Blend"), 9);

    // Without a current shader the named vector is all zeros, while the mixed one loses just its
    // named component and keeps 1, 2 and 4.
    EXPECT_EQ(color.Get(), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(mixed.Get(), Vector4f(1, 2, 0, 4));
    currentShader = &m_Shader;
    EXPECT_EQ(color.Get(), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(mixed.Get(), Vector4f(1, 2, 9, 4));
    float out[4];
    mixed.get(out);
    EXPECT_EQ(Vector4f(out[0], out[1], out[2], out[3]), Vector4f(1, 2, 9, 4));

    // A named vector ignores its components, and reads zeros when no sheet has it.
    vec4 missing(5, 5, 5, 5);
    missing.SetVar("_NoSuchColor");
    EXPECT_EQ(missing.Get(), Vector4f(0, 0, 0, 0));
    m_Shared.SetVector(FastPropertyName("_NoSuchColor"), 7, 7, 7, 7);
    EXPECT_EQ(missing.Get(), Vector4f(7, 7, 7, 7));
}

TEST_F(ShaderValues, EvaluatedVectorsAreValuesThatLaterEvaluationsLeaveAlone)
{
    currentShader = &m_Shader;
    const vec4 first(1, 2, 3, 4), second(5, 6, 7, 8);
    // Both results are compared only after the second evaluation, so a must still hold 1, 2, 3, 4
    // by then.
    const Vector4f a = first.Get();
    const Vector4f b = second.Get();
    EXPECT_EQ(a, Vector4f(1, 2, 3, 4));
    EXPECT_EQ(b, Vector4f(5, 6, 7, 8));
}
