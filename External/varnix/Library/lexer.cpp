/*
 * Splits shader text into tokens, one per ScanToken call, where the meaning of a word depends on a
 * start state that earlier tokens set. Scan skips blanks, comments and #line directives, then
 * tries strings, bracketed names, words and numbers, and returns any other character as itself.
 * Words are looked up in the table of the current state, and the entry found may switch the state
 * for the tokens that follow. Callers share one lexer: SetupLexer puts the current text aside on a
 * stack and starts a new one, and TearDownLexer goes back to it, so the two are called in pairs.
 */
#include "External/varnix/Library/lexer.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "External/varnix/Library/VarnixErrors.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
// Names the shader in syntax error messages. It is only read here, so it has to be set before
// scanning starts.
std::string g_LastParsedShaderName;

void ReportSyntaxError(const std::string& what, int line)
{
    // Shader text comes from asset files: control bytes in it must not reach the console raw.
    AddParseError(Format("Syntax error in %s: %s at line %i", EscapeForLog(g_LastParsedShaderName).c_str(),
                      EscapeForLog(what).c_str(), line),
        line, kParseError);
}

namespace
{
// What a keyword does to the start state besides being returned.
enum KeywordAction
{
    // Lies outside the state numbers, which start at 0, so an entry can name any state as its
    // action.
    kLexStay = -1,
    // 0 .. kLexStateCount - 1: enter that state.
    kLexMatrixFromInitial = 100,
    // "matrix" is known both in the initial state and in a texture stage, and the state to go back
    // to differs, so each table has its own action. Both lie above the state numbers, which lets
    // ApplyKeyword cast the remaining actions straight to a state.
    kLexMatrixFromTextureStage,
};

struct Keyword
{
    // Must be lower case and no longer than kMaxKeywordLength: ScanWord lowers a word before the
    // lookup and makes no lookup for a longer one.
    const char* word;
    int kind;
    int value;
    int action;
};

// Keywords of the initial state that the inclusive states know as well.
const Keyword kInitialKeywords[] = {
    {"shader", kTokenShader, 0, kLexStay},
    {"subshader", kTokenSubShader, 0, kLexStay},
    {"category", kTokenCategory, 0, kLexStay},
    {"fallback", kTokenFallback, 0, kLexStay},
    {"properties", kTokenProperties, 0, kLexStay},
    {"pass", kTokenPass, 0, kLexStay},
    {"usepass", kTokenUsePass, 0, kLexStay},
    {"grabpass", kTokenGrabPass, 0, kLexStay},
    {"offscreenpass", kTokenOffScreenPass, 0, kLexStay},
    {"scriptpass", kTokenScriptPass, 0, kLexStay},
    {"scriptname", kTokenScriptName, 0, kLexStay},
    {"name", kTokenName, 0, kLexStay},
    {"tags", kTokenTags, 0, kLexStay},
    {"lod", kTokenLOD, 0, kLexStay},
    {"texcount", kTokenTexCount, 0, kLexStay},
    {"float", kTokenFloat, 0, kLexStay},
    {"range", kTokenRange, 0, kLexStay},
    {"vector", kTokenVector, 0, kLexStay},
    {"static", kTokenStatic, 0, kLexStay},
    {"color", kTokenColor, 0, kLexStay},
    {"blendcolor", kTokenBlendColor, 0, kLexStay},
    {"lighting", kTokenLighting, 0, kLexStay},
    {"alphatomask", kTokenAlphaToMask, 0, kLexStay},
    {"material", kTokenMaterial, 0, kLexStay},
    {"ambient", kTokenAmbient, 0, kLexStay},
    {"diffuse", kTokenDiffuse, 0, kLexStay},
    {"specular", kTokenSpecular, 0, kLexStay},
    {"emission", kTokenEmission, 0, kLexStay},
    {"shininess", kTokenShininess, 0, kLexStay},
    {"shademodel", kTokenShadeModel, 0, kLexStay},
    {"flat", kTokenFlat, 0, kLexStay},
    {"smooth", kTokenSmooth, 0, kLexStay},
    {"offset", kTokenOffset, 0, kLexStay},
    {"cull", kTokenCull, 0, kLexStay},
    {"blend", kTokenBlend, 0, kLexStay},
    {"separatespecular", kTokenSeparateSpecular, 0, kLexStay},
    {"seperatespecular", kTokenSeparateSpecular, 0, kLexStay},
    {"on", kTokenTrue, 0, kLexStay},
    {"true", kTokenTrue, 0, kLexStay},
    {"off", kTokenFalse, 0, kLexStay},
    {"false", kTokenFalse, 0, kLexStay},
    {"front", kTokenCullMode, 1, kLexStay},
    {"back", kTokenCullMode, 2, kLexStay},
    {"zero", kTokenBlendFactor, 0, kLexStay},
    {"one", kTokenBlendFactor, 1, kLexStay},
    {"dstcolor", kTokenBlendFactor, 2, kLexStay},
    {"srccolor", kTokenBlendFactor, 3, kLexStay},
    {"oneminusdstcolor", kTokenBlendFactor, 4, kLexStay},
    {"srcalpha", kTokenBlendFactor, 5, kLexStay},
    {"oneminussrccolor", kTokenBlendFactor, 6, kLexStay},
    {"dstalpha", kTokenBlendFactor, 7, kLexStay},
    {"oneminusdstalpha", kTokenBlendFactor, 8, kLexStay},
    {"srcalphasaturate", kTokenBlendFactor, 9, kLexStay},
    {"oneminussrcalpha", kTokenBlendFactor, 10, kLexStay},
    {"constantcolor", kTokenBlendFactor, 11, kLexStay},
    {"oneminusconstantcolor", kTokenBlendFactor, 12, kLexStay},
    {"constantalpha", kTokenBlendFactor, 13, kLexStay},
    {"oneminusconstantalpha", kTokenBlendFactor, 14, kLexStay},
    {"appsrcadd", kTokenBlendFactor, 15, kLexStay},
    {"appdstadd", kTokenBlendFactor, 16, kLexStay},
    {"ztest", kTokenZTest, 0, kLexZTest},
    {"zwrite", kTokenZWrite, 0, kLexZWrite},
    {"alphatest", kTokenAlphaTest, 0, kLexAlphaTest},
    {"colormask", kTokenColorMask, 0, kLexColorMask},
    {"colormaterial", kTokenColorMaterial, 0, kLexColorMaterial},
    {"fog", kTokenFog, 0, kLexFog},
    {"bind", kTokenBind, 0, kLexChannel},
    {"bindchannels", kTokenBindChannels, 0, kLexStay},
    {"matrix", kTokenMatrix, 0, kLexMatrixFromInitial},
    {"texturesize", kTokenTextureSize, 0, kLexStay},
    {"texturescale", kTokenTextureScale, 0, kLexStay},
    {"borderscale", kTokenBorderScale, 0, kLexStay},
    {"texturename", kTokenTextureName, 0, kLexStay},
    {"clearcolor", kTokenClearColor, 0, kLexStay},
    {"cleardepth", kTokenClearDepth, 0, kLexStay},
    {"program", kTokenProgram, 0, kLexStay},
    {"subprogram", kTokenSubProgram, 0, kLexStay},
    {"local", kTokenLocal, 0, kLexStay},
    {"keywords", kTokenKeywords, 0, kLexStay},
};

// Known in the initial state only, not in the inclusive ones.
const Keyword kInitialOnlyKeywords[] = {
    {"settexture", kTokenSetTexture, 0, kLexTextureStage},
    {"2d", kTokenTexDim, 2, kLexTextureStage},
    {"3d", kTokenTexDim, 3, kLexTextureStage},
    {"cube", kTokenTexDim, 4, kLexTextureStage},
    {"rect", kTokenTexDim, 5, kLexTextureStage},
    {"any", kTokenTexDim, 6, kLexTextureStage},
};

// Each word goes back to the initial state, so in "AlphaTest Greater 0.5" the comparison gives 5
// and whatever follows is read with the initial keywords again.
const Keyword kAlphaTestKeywords[] = {
    {"never", kTokenComparison, 1, kLexInitial},
    {"less", kTokenComparison, 2, kLexInitial},
    {"equal", kTokenComparison, 3, kLexInitial},
    {"lequal", kTokenComparison, 4, kLexInitial},
    {"greater", kTokenComparison, 5, kLexInitial},
    {"notequal", kTokenComparison, 6, kLexInitial},
    {"gequal", kTokenComparison, 7, kLexInitial},
    {"always", kTokenComparison, 8, kLexInitial},
    {"allways", kTokenComparison, 8, kLexInitial},
    {"off", kTokenFalse, 0, kLexInitial},
};

// Here "true" is the same comparison as "lequal" (4), and "false" gives 0, a value that no named
// comparison has.
const Keyword kZTestKeywords[] = {
    {"never", kTokenComparison, 1, kLexInitial},
    {"less", kTokenComparison, 2, kLexInitial},
    {"equal", kTokenComparison, 3, kLexInitial},
    {"lequal", kTokenComparison, 4, kLexInitial},
    {"greater", kTokenComparison, 5, kLexInitial},
    {"notequal", kTokenComparison, 6, kLexInitial},
    {"gequal", kTokenComparison, 7, kLexInitial},
    {"always", kTokenComparison, 8, kLexInitial},
    {"false", kTokenComparison, 0, kLexInitial},
    {"true", kTokenComparison, 4, kLexInitial},
};

// "on" and "off" carry a mode value here, while the initial state has them as kTokenTrue and
// kTokenFalse. The initial keywords are not added to this state, so the two meanings cannot clash.
const Keyword kZWriteKeywords[] = {
    {"off", kTokenZWriteMode, 0, kLexInitial},
    {"on", kTokenZWriteMode, 1, kLexInitial},
    {"app", kTokenZWriteMode, 2, kLexInitial},
};

const Keyword kColorMaterialKeywords[] = {
    {"ambient", kTokenColorMaterialMode, 1, kLexInitial},
    {"diffuse", kTokenColorMaterialMode, 2, kLexInitial},
    {"specular", kTokenColorMaterialMode, 3, kLexInitial},
    {"emission", kTokenColorMaterialMode, 4, kLexInitial},
    {"ambientanddiffuse", kTokenColorMaterialMode, 5, kLexInitial},
};

// No entry leaves the state, because a fog block can hold several settings; Scan leaves it at the
// closing brace. "color" and "range" are repeated because the initial keywords are unknown in this
// state.
const Keyword kFogKeywords[] = {
    {"color", kTokenColor, 0, kLexStay},
    {"mode", kTokenMode, 0, kLexStay},
    {"density", kTokenDensity, 0, kLexStay},
    {"range", kTokenRange, 0, kLexStay},
    {"off", kTokenFogMode, 0, kLexStay},
    {"linear", kTokenFogMode, 1, kLexStay},
    {"exp", kTokenFogMode, 2, kLexStay},
    {"exp2", kTokenFogMode, 3, kLexStay},
};

// The initial keywords are not added here, so a word such as "pass" is a plain identifier until
// the closing brace. "one" and "constantcolor" are combiner words in this state but blend factors
// in the initial one.
const Keyword kTextureStageKeywords[] = {
    {"settexture", kTokenSetTexture, 0, kLexStay},
    {"constantcolor", kTokenConstantColor, 0, kLexStay},
    {"combine", kTokenCombine, 0, kLexStay},
    {"lerp", kTokenLerp, 0, kLexStay},
    {"dot3", kTokenDot3, 0, kLexStay},
    {"dot3rgba", kTokenDot3RGBA, 0, kLexStay},
    {"quad", kTokenQuad, 0, kLexStay},
    {"double", kTokenDouble, 0, kLexStay},
    {"lightmapmode", kTokenLightmapMode, 0, kLexStay},
    {"one", kTokenCombinerOne, 0, kLexStay},
    {"previous", kTokenCombinerSource, 0, kLexStay},
    {"texture", kTokenCombinerSource, 1, kLexStay},
    {"constant", kTokenCombinerSource, 2, kLexStay},
    {"primary", kTokenCombinerSource, 3, kLexStay},
    {"matrix", kTokenMatrix, 0, kLexMatrixFromTextureStage},
    {"texgen", kTokenTexGen, 0, kLexTexGen},
    {"2d", kTokenTexDim, 2, kLexStay},
    {"3d", kTokenTexDim, 3, kLexStay},
    {"cube", kTokenTexDim, 4, kLexStay},
    {"rect", kTokenTexDim, 5, kLexStay},
    {"any", kTokenTexDim, 6, kLexStay},
    {"bind", kTokenBind, 0, kLexStay},
};

// A mode ends the state and goes back to the texture stage, not to the initial state, since more
// stage settings may follow.
const Keyword kTexGenKeywords[] = {
    {"spheremap", kTokenTexGenMode, 1, kLexTextureStage},
    {"objectlinear", kTokenTexGenMode, 2, kLexTextureStage},
    {"eyelinear", kTokenTexGenMode, 3, kLexTextureStage},
    {"cubereflect", kTokenTexGenMode, 4, kLexTextureStage},
    {"cubenormal", kTokenTexGenMode, 5, kLexTextureStage},
};

// "color" is an initial keyword too, but this entry is added first and wins, so after "bind" it
// means channel value 2. "texcoord" (4) and "texcoord0" (5) are different values, and attrN is 13
// + N.
const Keyword kChannelKeywords[] = {
    {"vertex", kTokenChannel, 1, kLexInitial},
    {"color", kTokenChannel, 2, kLexInitial},
    {"color0", kTokenChannel, 2, kLexInitial},
    {"normal", kTokenChannel, 3, kLexInitial},
    {"texcoord", kTokenChannel, 4, kLexInitial},
    {"texcoord0", kTokenChannel, 5, kLexInitial},
    {"texcoord1", kTokenChannel, 6, kLexInitial},
    {"texcoord2", kTokenChannel, 7, kLexInitial},
    {"texcoord3", kTokenChannel, 8, kLexInitial},
    {"texcoord4", kTokenChannel, 9, kLexInitial},
    {"texcoord5", kTokenChannel, 10, kLexInitial},
    {"texcoord6", kTokenChannel, 11, kLexInitial},
    {"texcoord7", kTokenChannel, 12, kLexInitial},
    {"attr0", kTokenChannel, 13, kLexInitial},
    {"attr1", kTokenChannel, 14, kLexInitial},
    {"attr2", kTokenChannel, 15, kLexInitial},
    {"attr3", kTokenChannel, 16, kLexInitial},
    {"attr4", kTokenChannel, 17, kLexInitial},
    {"attr5", kTokenChannel, 18, kLexInitial},
    {"attr6", kTokenChannel, 19, kLexInitial},
    {"attr7", kTokenChannel, 20, kLexInitial},
    {"attr8", kTokenChannel, 21, kLexInitial},
    {"attr9", kTokenChannel, 22, kLexInitial},
    {"attr10", kTokenChannel, 23, kLexInitial},
    {"attr11", kTokenChannel, 24, kLexInitial},
    {"attr12", kTokenChannel, 25, kLexInitial},
    {"attr13", kTokenChannel, 26, kLexInitial},
    {"attr14", kTokenChannel, 27, kLexInitial},
    {"attr15", kTokenChannel, 28, kLexInitial},
};

const Keyword kMatrixBlockKeywords[] = {
    {"scale", kTokenScale, 0, kLexStay},
    {"translate", kTokenTranslate, 0, kLexStay},
};

// No keyword is longer; longer words are identifiers without a lookup.
const size_t kMaxKeywordLength = 24;

// One lookup table per start state. A state's own keywords are entered first, so they win over
// the initial keywords an inclusive state adds.
class KeywordTables
{
public:
    // kLexColorMask and kLexMatrixOperand get no entries, so a lookup there finds nothing: masks
    // are recognised by their letters, and a matrix operand is a bracketed name or a block.
    KeywordTables()
    {
        Add(kLexInitial, kInitialKeywords);
        Add(kLexInitial, kInitialOnlyKeywords);
        Add(kLexAlphaTest, kAlphaTestKeywords);
        Add(kLexZTest, kZTestKeywords);
        Add(kLexZWrite, kZWriteKeywords);
        Add(kLexColorMaterial, kColorMaterialKeywords);
        Add(kLexFog, kFogKeywords);
        Add(kLexTextureStage, kTextureStageKeywords);
        Add(kLexTexGen, kTexGenKeywords);
        Add(kLexTexGen, kInitialKeywords);
        Add(kLexChannel, kChannelKeywords);
        Add(kLexChannel, kInitialKeywords);
        Add(kLexMatrixBlock, kMatrixBlockKeywords);
        Add(kLexMatrixBlock, kInitialKeywords);
    }

    // word is lower case.
    const Keyword* Find(LexerState state, const std::string& word) const
    {
        const Table& table = m_Tables[state];
        Table::const_iterator it = table.find(word);
        return it != table.end() ? it->second : nullptr;
    }

private:
    typedef std::unordered_map<std::string, const Keyword*> Table;

    template <size_t N>
    void Add(LexerState state, const Keyword (&keywords)[N])
    {
        // emplace leaves an existing entry alone, which gives the array added first its priority.
        // Only the entry's address is kept, so the arrays must live as long as the tables.
        for (const Keyword& keyword : keywords)
            m_Tables[state].emplace(keyword.word, &keyword);
    }

    Table m_Tables[kLexStateCount];
};

const KeywordTables& GetKeywordTables()
{
    static const KeywordTables tables;
    return tables;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsIdentifierStart(char c)
{
    // "#" counts as a letter so that "#line" reaches ScanWord as one word. It can therefore start
    // or continue any other identifier as well.
    return IsLetter(c) || c == '_' || c == '#';
}

bool IsIdentifierChar(char c)
{
    return IsIdentifierStart(c) || IsDigit(c);
}

// "\r\n", "\n\r", "\r" and "\n" are one line break each.
size_t LineBreakLength(const char* p)
{
    // p[1] can be read because p[0] is not the terminator. Two equal characters are two breaks:
    // "\n\n" gives 1 here and 1 again at the next call.
    if (p[0] == '\r')
        return p[1] == '\n' ? 2 : 1;
    if (p[0] == '\n')
        return p[1] == '\r' ? 2 : 1;
    return 0;
}

// Length of a number at p: an optional "-", then digits with an optional "." and more digits,
// or "." and at least one digit. 0 when none starts there.
size_t NumberLength(const char* p)
{
    // The sign belongs to the number only when a digit, or a point and a digit, follows: "-.5" is
    // 3 long, a lone "-" gives 0. Exponents are not read, so "1e5" gives 1 and leaves "e5" to be
    // scanned as a word.
    size_t i = p[0] == '-' ? 1 : 0;
    if (IsDigit(p[i]))
    {
        while (IsDigit(p[i]))
            ++i;
        if (p[i] == '.')
        {
            ++i;
            while (IsDigit(p[i]))
                ++i;
        }
        return i;
    }
    if (p[i] == '.' && IsDigit(p[i + 1]))
    {
        ++i;
        while (IsDigit(p[i]))
            ++i;
        return i;
    }
    return 0;
}

// The value of a scanned number, as the C library's conversion would give it, without
// depending on the process locale. Values beyond float range become infinite.
float NumberValue(const char* p, size_t length)
{
    double value = 0.0;
    // On a range error from_chars leaves value as it was and does not tell which end was passed,
    // so that is worked out from the digits.
    std::from_chars_result result = std::from_chars(p, p + length, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large when a non-zero digit stands before the point; otherwise too small.
        bool large = false;
        // A 1 followed by 400 zeros has a non-zero digit before the point and becomes infinite.
        // "0." followed by 400 zeros and a 1 has none there and becomes 0.
        for (size_t i = 0; i < length && p[i] != '.'; ++i)
            large = large || (p[i] >= '1' && p[i] <= '9');
        value = large ? HUGE_VAL : 0.0;
        if (p[0] == '-')
            value = -value;
    }
    else if (result.ec != std::errc())
        value = 0.0;
    // Casting a double outside the range of float is undefined, so both ends are caught first: 1
    // followed by 39 zeros fits a double but exceeds FLT_MAX, about 3.4e38.
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return (float)value;
}

// Length of a colour mask at p: letters R, G, B, A in either case and the digit 0.
size_t ColorMaskLength(const char* p)
{
    size_t i = 0;
    // The test for 0 must come first: strchr also finds the terminator of its own string, so
    // without it the loop would run past the end of the text.
    while (p[i] != 0 && strchr("RGBArgba0", p[i]) != nullptr)
        ++i;
    return i;
}

int ColorMaskValue(const char* p, size_t length)
{
    // Each letter sets its own bit, so order and repeats do not matter and the digit 0 adds
    // nothing: "RGB" gives 8 + 4 + 2 = 14, "0" gives 0.
    int mask = 0;
    for (size_t i = 0; i < length; ++i)
    {
        switch (ToUpper(p[i]))
        {
            case 'R': mask |= 8; break;
            case 'G': mask |= 4; break;
            case 'B': mask |= 2; break;
            case 'A': mask |= 1; break;
            default: break;
        }
    }
    return mask;
}

// All that is needed to stop in one text and resume it later; Setup and TearDown save and restore
// it as a whole.
struct LexerInput
{
    std::string buffer;
    // An offset and not a pointer, because the buffer's characters may change address when the
    // input is copied to the stack or moved back.
    size_t position = 0;
    int line = 1;
    LexerState state = kLexInitial;
    // Where a matrix operand or block returns to: the initial or the texture-stage state.
    LexerState matrixReturn = kLexInitial;
};

// m_Input is the text being scanned and m_Stack holds those waiting for it. m_Text is the raw
// spelling of the last token, quotes or brackets included, where token.text has only the content.
class Lexer
{
public:
    void Setup(const char* text, bool keepState);
    void TearDown();
    int Scan(Token& token);

    int GetLine() const { return m_Input.line; }
    const std::string& GetText() const { return m_Text; }
    LexerState GetState() const { return m_Input.state; }
    int GetDepth() const { return (int)m_Stack.size(); }

private:
    // Returns -1 after a #line directive, which yields no token, and a token kind otherwise.
    int ScanWord(const char* p, Token& token);
    int ScanDigitStart(const char* p, size_t numberLength, Token& token);
    int Finish(const char* p, size_t length, int kind, Token& token);
    int ApplyKeyword(const char* p, size_t length, const Keyword& keyword, Token& token);
    bool SkipBlockComment(const char* p);
    bool ReadLineDirective(const char* p);
    void NextLine()
    {
        // A #line directive can set the line as high as INT_MAX, so counting stops there instead
        // of overflowing.
        if (m_Input.line < INT_MAX)
            ++m_Input.line;
    }

    LexerInput m_Input;
    std::vector<LexerInput> m_Stack;
    std::string m_Text;
};

Lexer s_Lexer;

void Lexer::Setup(const char* text, bool keepState)
{
    if ((int)m_Stack.size() >= kMaxLexerInputs)
    {
        printf_console("Unable to open new include file... Maximum include depth level is %d\n", kMaxLexerInputs);
        return;
    }
    m_Stack.push_back(m_Input);
    // Taken before m_Input is reset. With keepState the new text starts in the middle of the outer
    // construct, for example inside a texture stage; its line and position start afresh either
    // way.
    LexerState state = m_Input.state;
    LexerState matrixReturn = m_Input.matrixReturn;
    m_Input = LexerInput();
    // The text is copied, so the caller's characters need not outlive this call; null scans as an
    // empty text.
    m_Input.buffer = text != nullptr ? text : "";
    if (keepState)
    {
        m_Input.state = state;
        m_Input.matrixReturn = matrixReturn;
    }
    m_Text.clear();
}

void Lexer::TearDown()
{
    if (m_Stack.empty())
        return;
    // The outer text resumes at its own position, line and state; a state that the inner text
    // switched to is dropped with it.
    m_Input = std::move(m_Stack.back());
    m_Stack.pop_back();
    m_Text.clear();
}

int Lexer::Finish(const char* p, size_t length, int kind, Token& token)
{
    m_Text.assign(p, length);
    // Needs p to point into the current buffer. This step consumes the token, so each path that
    // returns one ends here.
    m_Input.position = (size_t)(p - m_Input.buffer.c_str()) + length;
    token.kind = kind;
    return kind;
}

int Lexer::ApplyKeyword(const char* p, size_t length, const Keyword& keyword, Token& token)
{
    // token.text stays empty for a keyword, because Scan cleared it; its spelling is available
    // only through GetLexerTokenText.
    token.value = keyword.value;
    if (keyword.action == kLexMatrixFromInitial || keyword.action == kLexMatrixFromTextureStage)
    {
        // The return state is kept apart because the operand may be a block, which passes through
        // kLexMatrixBlock before going back.
        m_Input.matrixReturn = keyword.action == kLexMatrixFromInitial ? kLexInitial : kLexTextureStage;
        m_Input.state = kLexMatrixOperand;
    }
    else if (keyword.action != kLexStay)
        m_Input.state = (LexerState)keyword.action;
    return Finish(p, length, keyword.kind, token);
}

int Lexer::ScanWord(const char* p, Token& token)
{
    size_t length = 1;
    while (IsIdentifierChar(p[length]))
        ++length;
    const LexerState state = m_Input.state;

    // Tested before masks and keywords, so the directive works in every state. The whole word has
    // to match: "#lines" is an identifier.
    if (length == 5 && stricmp(std::string(p, 5).c_str(), "#line") == 0)
    {
        // Nothing is returned for a directive; the caller scans on, or ends at an error.
        return ReadLineDirective(p + 5) ? -1 : kTokenEnd;
    }

    if (state == kLexColorMask)
    {
        // The whole word must consist of mask letters: "RGB" gives 3 of 3 and is a mask, while
        // "Red" gives 1 of 3 and goes on to the lookup. The state then stays as it is, since only
        // a mask ends it.
        const size_t maskLength = ColorMaskLength(p);
        if (maskLength >= length)
        {
            token.value = ColorMaskValue(p, maskLength);
            m_Input.state = kLexInitial;
            return Finish(p, maskLength, kTokenColorMaskValue, token);
        }
    }

    std::string lower;
    const Keyword* keyword = nullptr;
    if (length <= kMaxKeywordLength)
    {
        lower = ToLower(std::string(p, length));
        keyword = GetKeywordTables().Find(state, lower);
    }

    // "previous alpha" and its kin are one token only with exactly one blank between the words.
    if (keyword != nullptr && keyword->kind == kTokenCombinerSource && p[length] == ' ' &&
        stricmp(std::string(p + length + 1, strnlen(p + length + 1, 5)).c_str(), "alpha") == 0)
    {
        // The alpha form of a source is its value plus 4: "texture" is 1 and "texture alpha" is 5.
        // The 6 extra characters are the blank and the five letters.
        token.value = keyword->value + 4;
        return Finish(p, length + 6, kTokenCombinerSource, token);
    }

    if (keyword != nullptr)
        return ApplyKeyword(p, length, *keyword, token);

    // A word that is no keyword in this state keeps its spelling, upper and lower case included.
    token.text.assign(p, length);
    return Finish(p, length, kTokenIdentifier, token);
}

int Lexer::ScanDigitStart(const char* p, size_t numberLength, Token& token)
{
    const LexerState state = m_Input.state;
    // A state's own keywords and the dimension keywords outrank a number of the same length.
    if (state == kLexColorMask && p[0] == '0')
    {
        // A mask may start with 0, which would otherwise scan as a number. "0" is a mask of 1
        // against a number of 1 and gives the mask 0; in "0.5" the mask is 1 against 3, so it
        // stays a number.
        const size_t maskLength = ColorMaskLength(p);
        if (maskLength >= numberLength)
        {
            token.value = ColorMaskValue(p, maskLength);
            m_Input.state = kLexInitial;
            return Finish(p, maskLength, kTokenColorMaskValue, token);
        }
    }
    // Without this "2D" would scan as the number 2 and the word "D". In the initial state the
    // entry also enters the texture stage, which lasts until a closing brace.
    if ((state == kLexInitial || state == kLexTextureStage) && (p[0] == '2' || p[0] == '3') && ToLower(p[1]) == 'd')
    {
        const Keyword* keyword = GetKeywordTables().Find(state, p[0] == '2' ? "2d" : "3d");
        if (keyword != nullptr)
            return ApplyKeyword(p, 2, *keyword, token);
    }
    token.number = NumberValue(p, numberLength);
    return Finish(p, numberLength, kTokenNumber, token);
}

bool Lexer::SkipBlockComment(const char* p)
{
    // Every character is examined: one after a line break or a run of "*" can close the
    // comment, break a line or end the text.
    const char* q = p + 2;
    for (;;)
    {
        if (*q == 0)
        {
            // Left on the terminator, so a further Scan returns kTokenEnd again instead of
            // reporting the same comment twice.
            m_Input.position = (size_t)(q - m_Input.buffer.c_str());
            m_Text.clear();
            ReportSyntaxError("Block comment not closed (EOF in comment)", m_Input.line);
            return false;
        }
        if (q[0] == '*' && q[1] == '/')
        {
            m_Input.position = (size_t)(q + 2 - m_Input.buffer.c_str());
            return true;
        }
        if (size_t breakLength = LineBreakLength(q))
        {
            NextLine();
            q += breakLength;
        }
        else
            ++q;
    }
}

bool Lexer::ReadLineDirective(const char* p)
{
    // Blanks anywhere are skipped; at most 255 digits count. The character that ends the
    // directive is consumed with it, a whole line break when it starts one.
    const int kMaxDigits = 255;
    long long number = 0;
    int digits = 0;
    const char* q = p;
    for (;;)
    {
        if (*q == 0)
        {
            m_Input.position = (size_t)(q - m_Input.buffer.c_str());
            m_Text.clear();
            ReportSyntaxError("EOF in #LINE directive", m_Input.line);
            return false;
        }
        if (*q == ' ' || *q == '\t')
        {
            ++q;
            continue;
        }
        if (IsDigit(*q) && digits < kMaxDigits)
        {
            // Growth stops once the number exceeds INT_MAX, so it cannot overflow a long long
            // however many digits follow: for eleven nines the last one is ignored, and the line
            // becomes INT_MAX.
            if (number <= INT_MAX)
                number = number * 10 + (*q - '0');
            ++digits;
            ++q;
            continue;
        }
        const size_t breakLength = LineBreakLength(q);
        q += breakLength != 0 ? breakLength : 1;
        break;
    }
    m_Input.line = number > INT_MAX ? INT_MAX : (int)number;
    m_Input.position = (size_t)(q - m_Input.buffer.c_str());
    return true;
}

int Lexer::Scan(Token& token)
{
    // Set in advance because a comment or directive cut off by the end of the text returns without
    // going through Finish. The other fields are cleared so that no value of an earlier token
    // remains.
    token.kind = kTokenEnd;
    token.number = 0.0f;
    token.value = 0;
    token.text.clear();
    for (;;)
    {
        // Worked out anew in each round, because whatever was skipped has moved the position.
        const char* p = m_Input.buffer.c_str() + m_Input.position;
        const char c = *p;
        // Consumes nothing, so calls after the end keep returning kTokenEnd.
        if (c == 0)
            return Finish(p, 0, kTokenEnd, token);

        if (c == ' ' || c == '\t')
        {
            while (*p == ' ' || *p == '\t')
                ++p;
            m_Input.position = (size_t)(p - m_Input.buffer.c_str());
            continue;
        }
        if (size_t breakLength = LineBreakLength(p))
        {
            NextLine();
            m_Input.position += breakLength;
            continue;
        }
        if (c == '/' && p[1] == '/')
        {
            // Stops before the line break, which the next round counts.
            while (*p != 0 && *p != '\r' && *p != '\n')
                ++p;
            m_Input.position = (size_t)(p - m_Input.buffer.c_str());
            continue;
        }
        if (c == '/' && p[1] == '*')
        {
            if (!SkipBlockComment(p))
                return kTokenEnd;
            continue;
        }

        if (c == '"')
        {
            // There are no escapes: the next quote ends the string, even on a later line. Without
            // a closing quote the opening one falls through to the end of the loop and is returned
            // as a single character.
            const char* end = strchr(p + 1, '"');
            if (end != nullptr)
            {
                token.text.assign(p + 1, end);
                // Breaks inside a string count, so later lines keep their numbers.
                for (const char* q = p + 1; q < end;)
                {
                    if (size_t breakLength = LineBreakLength(q))
                    {
                        NextLine();
                        q += breakLength;
                    }
                    else
                        ++q;
                }
                return Finish(p, (size_t)(end - p) + 1, kTokenString, token);
            }
        }
        else if (c == '[' && IsIdentifierStart(p[1]))
        {
            // The bracket and the first letter have been tested already. For "[_Color]" length
            // ends at 7, the name takes 6 characters and the token 8.
            size_t length = 2;
            while (IsIdentifierChar(p[length]))
                ++length;
            if (p[length] == ']')
            {
                token.text.assign(p + 1, length - 1);
                // A bracketed name is a complete matrix operand, so the state that "matrix" came
                // from resumes at once.
                if (m_Input.state == kLexMatrixOperand)
                    m_Input.state = m_Input.matrixReturn;
                return Finish(p, length + 1, kTokenPropertyRef, token);
            }
        }
        else if (IsIdentifierStart(c))
        {
            const int kind = ScanWord(p, token);
            // A negative kind means that a directive was consumed, so scanning goes on behind it.
            if (kind < 0)
                continue;
            return kind;
        }
        else if (const size_t numberLength = NumberLength(p))
            return ScanDigitStart(p, numberLength, token);

        // Any other character is a token of its own; braces close and open some states.
        const LexerState state = m_Input.state;
        // In a texture stage with a matrix block, the first closing brace ends the block and goes
        // back to the stage; the second ends the stage and goes back to the initial state.
        if (c == '}')
        {
            if (state == kLexFog || state == kLexTextureStage)
                m_Input.state = kLexInitial;
            else if (state == kLexMatrixBlock)
                m_Input.state = m_Input.matrixReturn;
        }
        else if (c == '{' && state == kLexMatrixOperand)
            m_Input.state = kLexMatrixBlock;
        // The cast keeps bytes above 127 positive: byte 0xE9 is returned as 233, where a signed
        // char would give a negative kind.
        return Finish(p, 1, (unsigned char)c, token);
    }
}
}

void SetupLexer(const char* text, bool keepState)
{
    s_Lexer.Setup(text, keepState);
}

void TearDownLexer()
{
    s_Lexer.TearDown();
}

int ScanToken(Token& token)
{
    return s_Lexer.Scan(token);
}

int GetLexerLine()
{
    return s_Lexer.GetLine();
}

// The reference is to the lexer's own string, which the next scan, setup or teardown overwrites;
// copy it to keep it.
const std::string& GetLexerTokenText()
{
    return s_Lexer.GetText();
}

LexerState GetLexerState()
{
    return s_Lexer.GetState();
}

// 0 before the first SetupLexer. That call puts aside the empty starting input, so a single text
// being scanned gives 1.
int GetLexerDepth()
{
    return s_Lexer.GetDepth();
}
}
