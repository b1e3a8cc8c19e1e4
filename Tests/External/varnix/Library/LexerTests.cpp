/*
 * Feeds short shader texts to the lexer and checks the tokens, line numbers, error reports and
 * input stack that result. The lexer calls take no lexer object, so the tests share one hidden
 * state: SetupLexer stacks an input, ScanToken reads from the top one, and TearDownLexer removes
 * it and brings back the one below. Setups and teardowns must therefore pair up, or a later test
 * starts at the wrong depth. Most checks go through two helpers: Describe turns a whole text into
 * one comparable string, and LineOf scans as far as a chosen identifier and reports the line.
 */
#include "External/varnix/Library/lexer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Runtime/Utilities/Word.h"
#include "Tests/Support/LogCapture.h"

using namespace Varnix;

namespace
{
// Gives the label that the expected strings in the tables use, so changing one here means changing
// the tables too. Some labels are shorter than the constant, such as "Mask" and "Source".
// Single-character tokens and kinds without a label give nullptr, which Describe has to handle.
const char* KindName(int kind)
{
    switch (kind)
    {
        case kTokenShader: return "Shader";
        case kTokenSubShader: return "SubShader";
        case kTokenPass: return "Pass";
        case kTokenName: return "Name";
        case kTokenFloat: return "Float";
        case kTokenRange: return "Range";
        case kTokenColor: return "Color";
        case kTokenSeparateSpecular: return "SeparateSpecular";
        case kTokenTrue: return "True";
        case kTokenFalse: return "False";
        case kTokenCullMode: return "CullMode";
        case kTokenBlendFactor: return "BlendFactor";
        case kTokenZTest: return "ZTest";
        case kTokenZWrite: return "ZWrite";
        case kTokenAlphaTest: return "AlphaTest";
        case kTokenColorMask: return "ColorMask";
        case kTokenColorMaterial: return "ColorMaterial";
        case kTokenFog: return "Fog";
        case kTokenBind: return "Bind";
        case kTokenMatrix: return "Matrix";
        case kTokenSetTexture: return "SetTexture";
        case kTokenTexDim: return "TexDim";
        case kTokenComparison: return "Comparison";
        case kTokenColorMaskValue: return "Mask";
        case kTokenZWriteMode: return "ZWriteMode";
        case kTokenColorMaterialMode: return "ColorMaterialMode";
        case kTokenMode: return "Mode";
        case kTokenDensity: return "Density";
        case kTokenFogMode: return "FogMode";
        case kTokenTexGenMode: return "TexGenMode";
        case kTokenChannel: return "Channel";
        case kTokenScale: return "Scale";
        case kTokenTranslate: return "Translate";
        case kTokenConstantColor: return "ConstantColor";
        case kTokenCombine: return "Combine";
        case kTokenCombinerOne: return "One";
        case kTokenCombinerSource: return "Source";
        case kTokenTexGen: return "TexGen";
        case kTokenNumber: return "Number";
        case kTokenIdentifier: return "Id";
        case kTokenString: return "String";
        case kTokenPropertyRef: return "Ref";
        default: return nullptr;
    }
}

// Every token of the text as "Kind", "Kind:value", "Id(text)" or a lone character.
std::string Describe(const char* text, bool keepState = false)
{
    // With keepState false, the default, scanning begins in the initial state, so one described
    // text cannot affect the next.
    SetupLexer(text, keepState);
    std::string out;
    Token token;
    while (ScanToken(token) != kTokenEnd)
    {
        if (!out.empty())
            out += ' ';
        const char* name = KindName(token.kind);
        // Kinds below 256 are single characters, the kind being the byte itself. They are tested
        // before the null name because KindName returns nullptr for them as well. A larger kind
        // without a label prints as "kw", so it still shows up as a mismatch in the comparison.
        if (token.kind < 256)
            out += (char)token.kind;
        else if (name == nullptr)
            out += "kw";
        else
            out += name;
        // Only kinds that carry a payload get a suffix, each from its own field of the token:
        // number, text or value. Thus "ztest always" becomes "ZTest Comparison:8", the keyword
        // bare and the comparison with its value. %g keeps six significant digits, so exact float
        // values are checked in a test of their own.
        if (token.kind == kTokenNumber)
            out += Format(":%g", token.number);
        else if (token.kind == kTokenIdentifier || token.kind == kTokenString || token.kind == kTokenPropertyRef)
            out += "(" + token.text + ")";
        else if (token.kind == kTokenComparison || token.kind == kTokenColorMaskValue || token.kind == kTokenZWriteMode ||
                 token.kind == kTokenColorMaterialMode || token.kind == kTokenFogMode || token.kind == kTokenTexGenMode ||
                 token.kind == kTokenChannel || token.kind == kTokenCombinerSource || token.kind == kTokenTexDim ||
                 token.kind == kTokenCullMode || token.kind == kTokenBlendFactor)
            out += Format(":%d", token.value);
    }
    TearDownLexer();
    return out;
}

// The line the scanner is on when it returns the token with this identifier text.
int LineOf(const char* text, const char* identifier)
{
    // Unlike Describe, this stops at the first match and returns -1 if the identifier never turns
    // up, a value that no case expects.
    SetupLexer(text, false);
    Token token;
    int line = -1;
    while (ScanToken(token) != kTokenEnd)
    {
        if (token.kind == kTokenIdentifier && token.text == identifier)
        {
            // The line has to be read before TearDownLexer, which puts the outer input's line
            // back.
            line = GetLexerLine();
            break;
        }
    }
    TearDownLexer();
    return line;
}

// One text and the exact string Describe must return for it, with single spaces between tokens.
struct ScanCase
{
    const char* text;
    const char* tokens;
};

// Many rows scan the same word in two states to show where a state begins and ends: "off" is False
// at the start but ZWriteMode:0 after "zwrite". Colour masks combine bits: RGB is 14 and A is 1,
// so "rgba" gives 15, while "GRRG" gives 12 because a repeated letter sets the same bit again
// instead of adding to it.
const ScanCase kScanCases[] = {
    // Keywords ignore case; misspelt ones are identifiers.
    {"Shader SUBSHADER pass Pas", "Shader SubShader Pass Id(Pas)"},
    {"separatespecular SeperateSpecular", "SeparateSpecular SeparateSpecular"},
    {"on true off false front back", "True True False False CullMode:1 CullMode:2"},
    {"zero OneMinusSrcAlpha appdstadd", "BlendFactor:0 BlendFactor:10 BlendFactor:16"},
    // Value states, each left by its value.
    {"ztest always ztest lequal", "ZTest Comparison:8 ZTest Comparison:4"},
    {"ztest off", "ZTest Id(off)"},
    {"ztest false ztest true", "ZTest Comparison:0 ZTest Comparison:4"},
    {"alphatest always alphatest allways", "AlphaTest Comparison:8 AlphaTest Comparison:8"},
    {"alphatest on", "AlphaTest Id(on)"},
    {"alphatest off", "AlphaTest False"},
    {"alphatest greater 0.5", "AlphaTest Comparison:5 Number:0.5"},
    {"colormask RGB colormask A colormask 0", "ColorMask Mask:14 ColorMask Mask:1 ColorMask Mask:0"},
    {"colormask rgba colormask GRRG", "ColorMask Mask:15 ColorMask Mask:12"},
    {"colormask RGBX", "ColorMask Id(RGBX)"},
    {"colormask 0.5", "ColorMask Number:0.5"},
    {"zwrite off zwrite on zwrite app", "ZWrite ZWriteMode:0 ZWrite ZWriteMode:1 ZWrite ZWriteMode:2"},
    {"colormaterial ambientanddiffuse colormaterial emission", "ColorMaterial ColorMaterialMode:5 ColorMaterial ColorMaterialMode:4"},
    {"fog { color (1, 0) mode exp2 mode [_M] range 1, 2 density 3 off } off",
        "Fog { Color ( Number:1 , Number:0 ) Mode FogMode:3 Mode Ref(_M) Range Number:1 , Number:2 Density Number:3 FogMode:0 } False"},
    // Channels: "color" is a channel only right after "bind".
    {"bind \"color\", color color", "Bind String(color) , Channel:2 Color"},
    {"bind \"a\", texcoord bind \"b\", texcoord7 bind \"c\", attr15 bind \"d\", color0",
        "Bind String(a) , Channel:4 Bind String(b) , Channel:12 Bind String(c) , Channel:28 Bind String(d) , Channel:2"},
    // Texture stages: combiner words replace the blend factors; "}" goes back.
    {"constantcolor one settexture [_T] { constantcolor one texture } constantcolor",
        "BlendFactor:11 BlendFactor:1 SetTexture Ref(_T) { ConstantColor One Source:1 } BlendFactor:11"},
    {"settexture [_T] { combine previous alpha * texture alpha + constant alpha - primary alpha }",
        "SetTexture Ref(_T) { Combine Source:4 * Source:5 + Source:6 - Source:7 }"},
    {"settexture [_T] { combine previous  alpha }", "SetTexture Ref(_T) { Combine Source:0 Id(alpha) }"},
    {"settexture [_T] { combine previous\talpha }", "SetTexture Ref(_T) { Combine Source:0 Id(alpha) }"},
    // The texgen state knows the initial keywords but not the dimensions.
    {"settexture [_T] { texgen color 2d spheremap 2d }",
        "SetTexture Ref(_T) { TexGen Color Number:2 Id(d) TexGenMode:1 TexDim:2 }"},
    {"2D \"white\" { cube } color", "TexDim:2 String(white) { TexDim:4 } Color"},
    // Matrices return to the state they came from.
    {"matrix [_M] color", "Matrix Ref(_M) Color"},
    {"settexture [_T] { matrix [_M] texture }", "SetTexture Ref(_T) { Matrix Ref(_M) Source:1 }"},
    {"2d \"\" { matrix { scale (1, 2, 3) translate (4, 5, 6) } texgen eyelinear } one",
        "TexDim:2 String() { Matrix { Scale ( Number:1 , Number:2 , Number:3 ) Translate ( Number:4 , Number:5 , Number:6 ) } TexGen TexGenMode:3 } BlendFactor:1"},
    {"matrix 3, [_M] one", "Matrix Number:3 , Ref(_M) BlendFactor:1"},
    // Numbers: an optional "-", no "+", no exponent.
    {"-.5 - 1 +1 1e5", "Number:-0.5 - Number:1 + Number:1 Number:1 Id(e5)"},
    {"5. .25 -3 --2 . -", "Number:5 Number:0.25 Number:-3 - Number:-2 . -"},
    {"2dx 2.5d", "TexDim:2 Id(x) Number:2.5 Id(d)"},
    // Identifiers, strings and references.
    {"_Main#Tex2 #x a_b", "Id(_Main#Tex2) Id(#x) Id(a_b)"},
    {"\"two\nlines\" \"\"", "String(two\nlines) String()"},
    {"\"unterminated", "\" Id(unterminated)"},
    {"[_MainTex] [#a1]", "Ref(_MainTex) Ref(#a1)"},
    {"[2x] [a b] [a", "[ Number:2 Id(x) ] [ Id(a) Id(b) ] [ Id(a)"},
    // Comments.
    {"a // b\nc /* d\n*/ e / f", "Id(a) Id(c) Id(e) / Id(f)"},
    {"a /* ** / *** */ b", "Id(a) Id(b)"},
    // Bytes of any value are tokens of their own.
    {"\x01 \xff @", "\x01 \xff @"},
};

TEST(LexerTests, ScansTokensTheirValuesAndStartStates)
{
    for (const ScanCase& c : kScanCases)
        EXPECT_EQ(c.tokens, Describe(c.text)) << "text: " << c.text;
}

// Compares the float itself, which the six digits printed by Describe could not do. 16777217 is
// 2^24 + 1, which a float cannot hold, so it rounds to 16777216. The long run of leading zeros
// must not change 1.5, and the last value is smaller than the least positive float, so it becomes
// 0.
TEST(LexerTests, NumbersCarryTheirFloatValue)
{
    struct Case
    {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"0.1", 0.1f},
        {"-0.75", -0.75f},
        {"16777217", 16777216.0f},
        {"0000000000000000000000000000000000000000001.5", 1.5f},
        {"0.00000000000000000000000000000000000000000000000000001", 0.0f},
    };
    for (const Case& c : cases)
    {
        SetupLexer(c.text, false);
        Token token;
        ASSERT_EQ(kTokenNumber, ScanToken(token)) << c.text;
        // EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, so this does
        // not demand a bit-exact result.
        EXPECT_FLOAT_EQ(c.value, token.number) << c.text;
        TearDownLexer();
    }

    // Beyond float range a number is infinite, as the C library's conversion makes it.
    std::string huge(400, '9');
    // 400 nines are about 1e400, beyond the range of double (about 1.8e308) as well as float, so
    // the result is infinite whichever type the conversion goes through.
    SetupLexer(huge.c_str(), false);
    Token token;
    ASSERT_EQ(kTokenNumber, ScanToken(token));
    EXPECT_TRUE(std::isinf(token.number) && token.number > 0);
    // An end straight after the number shows that all 400 digits went into one token.
    EXPECT_EQ(kTokenEnd, ScanToken(token));
    TearDownLexer();
    // The joined string is destroyed at the end of this statement, before ScanToken runs, so this
    // case relies on SetupLexer keeping its own copy of the text.
    SetupLexer(("-" + huge).c_str(), false);
    ASSERT_EQ(kTokenNumber, ScanToken(token));
    EXPECT_TRUE(std::isinf(token.number) && token.number < 0);
    TearDownLexer();
}

// The word "color" reveals the state in force: Color in the initial state, Id(color) in the
// texture stage that "2D" enters. In the first text nothing closes the stage, so the next
// property's type is read as a plain identifier. In the second, the "}" of the empty braces closes
// it, and in the third a lone "}" does the same.
TEST(LexerTests, TexturePropertyWithoutOptionsStaysInTheTextureStage)
{
    // Without braces after its default, the texture's state lasts until the next "}".
    EXPECT_EQ("Id(_MainTex) ( String(Base) , TexDim:2 ) = String(white) Id(_Color) ( String(c) , Id(color) )",
        Describe("_MainTex (\"Base\", 2D) = \"white\" _Color (\"c\", color)"));
    EXPECT_EQ("Id(_MainTex) ( String(Base) , TexDim:2 ) = String(white) { } Id(_Color) ( String(c) , Color )",
        Describe("_MainTex (\"Base\", 2D) = \"white\" {} _Color (\"c\", color)"));
    EXPECT_EQ("Id(_MainTex) ( String(Base) , TexDim:2 ) = String(white) } Color",
        Describe("_MainTex (\"Base\", 2D) = \"white\" } color"));
}

TEST(LexerTests, CountsLinesAcrossBreaksStringsCommentsAndDirectives)
{
    struct Case
    {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"x", 1},
        {"a\r\nx", 2},
        {"a\n\rx", 2},
        {"a\rx", 2},
        {"a\r\rx", 3},
        {"a\n\nx", 3},
        {"a\n\r\n\rx", 3},
        {"a // c\r\nx", 2},
        // Breaks inside strings count.
        {"\"one\ntwo\r\nthree\" x", 3},
        // Every character of a block comment is examined.
        {"/* a\n\n */ x", 3},
        {"/*\r*/ x", 2},
        {"/*\r\n*/ x", 2},
        {"/* **\n */ x", 2},
        {"/* *\r*/ x", 2},
        // Line directives: the next line gets the number.
        {"#line 40\nx", 40},
        {"#line 1 2\nx", 12},
        {"#line\t 7 \t\nx", 7},
        {"#line\nx", 0},
        {"#LINE 9\nx", 9},
        {"#line 40\r\nx", 40},
        {"#line 5x x", 5},
        {"#line40\nx", 2},
        {"a\n#line 3\nb\nx", 4},
        {"#line 99999999999999999999\nx", INT_MAX},
        {"#line 2147483647\n\n\nx", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, LineOf(c.text, "x")) << "text: " << EscapeForLog(c.text);

    // "#line" glued to digits is an identifier, not a directive.
    EXPECT_EQ("Id(#line40) Id(x)", Describe("#line40\nx"));
    EXPECT_EQ("Id(#linex)", Describe("#linex"));

    // At most 255 digits are read; the 256th ends the directive and is consumed with it.
    std::string digits = "#line " + std::string(254, '0') + "12" + "3 x";
    EXPECT_EQ(1, LineOf(digits.c_str(), "x"));
    EXPECT_EQ("Number:3 Id(x)", Describe(digits.c_str()));
}

TEST(LexerTests, EndsInsideACommentOrDirectiveReportOnceAndStop)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a\n/* open", "Varnix error: Syntax error in Shy: Block comment not closed (EOF in comment) at line 2"},
        {"/*\r", "Varnix error: Syntax error in Shy: Block comment not closed (EOF in comment) at line 2"},
        {"/* **", "Varnix error: Syntax error in Shy: Block comment not closed (EOF in comment) at line 1"},
        {"/* *\r", "Varnix error: Syntax error in Shy: Block comment not closed (EOF in comment) at line 2"},
        {"a\n#line 12", "Varnix error: Syntax error in Shy: EOF in #LINE directive at line 2"},
        {"#line", "Varnix error: Syntax error in Shy: EOF in #LINE directive at line 1"},
    };
    // This name appears in the expected messages as "in Shy". It is a global, so it is cleared
    // again after the loop to keep it out of later tests' reports.
    g_LastParsedShaderName = "Shy";
    for (const Case& c : cases)
    {
        LogCapture log;
        SetupLexer(c.text, false);
        Token token;
        int kinds = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (ScanToken(token) == kTokenEnd)
                ++kinds;
        }
        TearDownLexer();
        EXPECT_GE(kinds, 3) << c.text;
        // Must be an ASSERT, because the next line reads the first report and there has to be one.
        ASSERT_EQ(1u, log.Count()) << EscapeForLog(c.text);
        EXPECT_EQ(c.message, log.Reports()[0].message);
    }
    g_LastParsedShaderName.clear();
}

TEST(LexerTests, InputStackRestoresInputsLinesAndStates)
{
    // Depth checks are absolute, so this test depends on earlier ones having removed every input
    // they stacked.
    ASSERT_EQ(0, GetLexerDepth());
    SetupLexer("a\nb ztest always", false);
    Token token;
    ScanToken(token);
    ScanToken(token);
    ScanToken(token);
    ASSERT_EQ(kLexZTest, GetLexerState());
    ASSERT_EQ(2, GetLexerLine());

    // A nested input starts at line 1; it keeps the state only when asked.
    SetupLexer("always", true);
    EXPECT_EQ(1, GetLexerLine());
    EXPECT_EQ(kTokenComparison, ScanToken(token));
    TearDownLexer();
    SetupLexer("always", false);
    EXPECT_EQ(kTokenIdentifier, ScanToken(token));
    TearDownLexer();

    // Back on the outer input where it was.
    EXPECT_EQ(2, GetLexerLine());
    // The nested inputs have scanned words and one of them reset the state, yet the outer input
    // must still be in the ZTest state, so that its own "always" reads as Comparison:8.
    EXPECT_EQ(kLexZTest, GetLexerState());
    EXPECT_EQ(kTokenComparison, ScanToken(token));
    EXPECT_EQ(8, token.value);
    TearDownLexer();
    EXPECT_EQ(0, GetLexerDepth());

    // With nothing stacked, tearing down changes nothing.
    TearDownLexer();
    EXPECT_EQ(0, GetLexerDepth());
}

TEST(LexerTests, InputStackRefusesATwentyFirstInput)
{
    ASSERT_EQ(0, GetLexerDepth());
    // Fills the stack with inputs named n0 to n19, none scanned yet, so each name later identifies
    // the input it came from.
    for (int i = 0; i < kMaxLexerInputs; ++i)
        SetupLexer(Format("n%d", i).c_str(), false);
    EXPECT_EQ(kMaxLexerInputs, GetLexerDepth());

    // The refusal is printed to standard output, so it is caught with gtest's stdout capture and
    // not with LogCapture.
    testing::internal::CaptureStdout();
    SetupLexer("refused", false);
    EXPECT_EQ("Unable to open new include file... Maximum include depth level is 20\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(kMaxLexerInputs, GetLexerDepth());
    Token token;
    // The refused text must not replace the current input: the next token still comes from n19,
    // the last one accepted.
    ASSERT_EQ(kTokenIdentifier, ScanToken(token));
    EXPECT_EQ("n19", token.text);

    // Nineteen teardowns uncover n18 down to n0 in turn, each still at its start. The one after
    // the loop removes n0 and brings the depth back to 0.
    for (int i = kMaxLexerInputs - 1; i >= 1; --i)
    {
        TearDownLexer();
        ASSERT_EQ(kTokenIdentifier, ScanToken(token));
        EXPECT_EQ(Format("n%d", i - 1), token.text);
    }
    TearDownLexer();
    EXPECT_EQ(0, GetLexerDepth());
}

// GetLexerTokenText keeps the quotes, brackets, letter case and trailing zero exactly as typed,
// whereas token.text holds strings and references without their delimiters. The last expected
// entry is empty because the fifth scan reaches the end of the input.
TEST(LexerTests, TokenTextIsWhatWasWritten)
{
    SetupLexer("\"str\" [_R] SubShader -1.50", false);
    Token token;
    const char* expected[] = {"\"str\"", "[_R]", "SubShader", "-1.50", ""};
    for (const char* text : expected)
    {
        ScanToken(token);
        EXPECT_EQ(text, GetLexerTokenText());
    }
    TearDownLexer();
}
}
