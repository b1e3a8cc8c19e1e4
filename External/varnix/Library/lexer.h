#pragma once
// The shader language's scanner: cuts shader text into tokens. Which keywords exist depends on
// a start state that keyword tokens switch (after "ztest" only comparisons, inside a texture
// stage only combiner words, ...), so the same word can scan differently in different places.
// Inputs nest on a stack, so a parse started while another input is open returns to it.
#include <string>

namespace Varnix
{
// Token kinds. A character no rule matches is a token of its own whose kind is the character
// (1 to 255); 0 ends the input.
enum TokenKind
{
    kTokenEnd = 0,

    kTokenShader = 256,
    kTokenSubShader,
    kTokenCategory,
    kTokenFallback,
    kTokenProperties,
    kTokenPass,
    kTokenUsePass,
    kTokenGrabPass,
    kTokenOffScreenPass,
    kTokenScriptPass,
    kTokenScriptName,
    kTokenName,
    kTokenTags,
    kTokenLOD,
    kTokenTexCount,

    // Property declarations.
    kTokenFloat,
    kTokenRange,
    kTokenVector,
    kTokenStatic,

    // State commands.
    kTokenColor,
    kTokenBlendColor,
    kTokenLighting,
    kTokenAlphaToMask,
    kTokenMaterial,
    kTokenAmbient,
    kTokenDiffuse,
    kTokenSpecular,
    kTokenEmission,
    kTokenShininess,
    kTokenShadeModel,
    kTokenFlat,
    kTokenSmooth,
    kTokenOffset,
    kTokenCull,
    kTokenBlend,
    kTokenSeparateSpecular,
    kTokenTrue,
    kTokenFalse,
    kTokenCullMode,      // value: 1 front, 2 back
    kTokenBlendFactor,   // value: 0 to 16
    kTokenZTest,
    kTokenZWrite,
    kTokenAlphaTest,
    kTokenColorMask,
    kTokenColorMaterial,
    kTokenFog,
    kTokenBind,
    kTokenBindChannels,
    kTokenMatrix,
    kTokenSetTexture,
    kTokenTexDim,        // value: 2 2D, 3 3D, 4 cube, 5 rect, 6 any

    // Options of grab and off-screen passes.
    kTokenTextureSize,
    kTokenTextureScale,
    kTokenBorderScale,
    kTokenTextureName,
    kTokenClearColor,
    kTokenClearDepth,

    // Program blocks.
    kTokenProgram,
    kTokenSubProgram,
    kTokenLocal,
    kTokenKeywords,

    // Values after a keyword that switched state.
    kTokenComparison,    // value: 1 never .. 8 always, 0 "false", 4 "true" after ztest
    kTokenColorMaskValue,// value: R 8 + G 4 + B 2 + A 1
    kTokenZWriteMode,    // value: 0 off, 1 on, 2 app
    kTokenColorMaterialMode, // value: 1 ambient .. 5 ambient and diffuse
    kTokenMode,
    kTokenDensity,
    kTokenFogMode,       // value: 0 off, 1 linear, 2 exp, 3 exp2
    kTokenTexGenMode,    // value: 1 sphere map .. 5 cube normal
    kTokenChannel,       // value: a vertex component, 1 .. 28
    kTokenScale,
    kTokenTranslate,

    // Texture stages.
    kTokenConstantColor,
    kTokenCombine,
    kTokenLerp,
    kTokenDot3,
    kTokenDot3RGBA,
    kTokenQuad,
    kTokenDouble,
    kTokenLightmapMode,
    kTokenCombinerOne,
    kTokenCombinerSource,// value: 0 previous, 1 texture, 2 constant, 3 primary, +4 their alpha
    kTokenTexGen,

    // General tokens.
    kTokenNumber,        // number
    kTokenIdentifier,    // text
    kTokenString,        // text, without the quotes
    kTokenPropertyRef,   // text, without the brackets
};

// Scanner start states. Exclusive states know only their own keywords and the general tokens;
// inclusive ones (texgen, channel, matrix block) also know the initial state's keywords.
enum LexerState
{
    kLexInitial = 0,
    kLexAlphaTest,
    kLexZTest,
    kLexColorMask,
    kLexZWrite,
    kLexColorMaterial,
    kLexFog,
    kLexTextureStage,
    kLexTexGen,
    kLexChannel,
    kLexMatrixOperand,
    kLexMatrixBlock,
    kLexStateCount
};

struct Token
{
    int kind = kTokenEnd;
    float number = 0.0f;  // numbers
    int value = 0;        // enumerated values
    std::string text;     // identifiers, strings, property references
};

// Makes text the scanner's input from line 1, keeping the current input on the stack; the state
// goes back to initial unless keepState is set. The stack holds 20 inputs: a 21st is refused
// with a console line and nothing changes.
void SetupLexer(const char* text, bool keepState);
// Returns to the input stacked last, with its line and state; nothing when none is stacked.
void TearDownLexer();
// Scans the next token of the current input into token and returns its kind; 0 at the end.
// Comments, blanks, line breaks and "#line" directives are consumed on the way.
int ScanToken(Token& token);

// The current line of the current input.
int GetLexerLine();
// The text the last token was scanned from, as written (quotes and brackets included).
const std::string& GetLexerTokenText();
LexerState GetLexerState();
// Inputs on the stack below the current one.
int GetLexerDepth();

enum
{
    kMaxLexerInputs = 20
};

// The name of the shader being parsed, for messages; empty until the text has named it.
extern std::string g_LastParsedShaderName;
// Reports "Syntax error in <shader name>: <what> at line <line>" as a parse error.
void ReportSyntaxError(const std::string& what, int line);
}
