/*
 * Turns shader text into an IntShader holding properties, subshaders, passes and programs, and
 * links it on request. ParseAndLink sets up the scanner and the shared parse globals, runs one
 * ShaderParser over the text, then checks the error marker too, because some mistakes are reported
 * without stopping the parse. In the parser m_Token holds the lookahead: a parse method is entered
 * with its first token there and, on success, leaves the token after its construct there. Render
 * state is inherited through m_StateStack, whose top is what a new category, subshader or braced
 * pass starts from.
 */
#include "External/varnix/Library/parser.h"

#include <climits>
#include <memory>
#include <vector>

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/VarnixErrors.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/lexer.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/programs.h"
#include "External/varnix/Library/propertyinfo.h"
#include "External/varnix/Library/specialpasses.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
namespace
{
// True only while a text is being read, not while its shader links, so that a link can parse the
// fallback.
bool s_AlreadyParsing = false;
// The renderer kind that sub-programs are filtered for. ParseAndLink sets it anew for its text,
// and SavedParseState puts it back after a nested parse.
int s_CurrentRendererType = kDefaultRendererType;

// A pass is given up through Release rather than delete, so the default deleter would be wrong.
// With this one, an early return in ParsePass drops the half-built pass.
struct PassReleaser
{
    void operator()(Pass* pass) const { pass->Release(); }
};
// Mind the two names: release() on this pointer hands the pass over without dropping it, while
// Release() on the pass is what the deleter calls.
typedef std::unique_ptr<Pass, PassReleaser> PassPtr;

// Whether a named sub-program is left out for this renderer kind; kind 3 leaves nothing out.
bool IsSubProgramExcluded(int rendererType, const std::string& name)
{
    // Substring tests that respect case, so "d3d9 " with a trailing blank matches and "D3D9" does
    // not. A name with neither word is kept for every kind; under kind 0, "opengl " is kept and
    // "d3d9 " is left out.
    const bool d3d9 = name.find("d3d9") != std::string::npos;
    const bool opengl = name.find("opengl") != std::string::npos;
    switch (rendererType)
    {
        case 0: return d3d9;
        case 1: return opengl;
        case 2: return d3d9 || opengl;
        default: return false;
    }
}

// A recursive-descent parser over the scanner's tokens with one token of lookahead. It stops at
// the first token the grammar cannot take, reporting it with its line; nothing is recovered.
// Categories nest without recursion, so no text can exhaust the native stack.
class ShaderParser
{
public:
    ShaderParser(IntShader& shader, const ShaderState& baseState)
        : m_Shader(shader)
        , m_BaseState(baseState)
        , m_IgnoreCurrentSubProgram(false)
    {
        // The stack points into the parser itself, so a parser must stay where it was constructed.
        m_StateStack.push_back(&m_BaseState);
    }

    bool ParseText();

private:
    // Overwrites m_Token, so a caller takes the text, number or value it needs first. A keyword
    // that switches the scanner's state has done so once it is in m_Token; the next Advance then
    // reads its argument in that state.
    void Advance() { ScanToken(m_Token); }
    int Kind() const { return m_Token.kind; }
    // Names the lookahead token, which is the last one scanned, so it must be called before
    // advancing past the offending token.
    bool Fail()
    {
        ReportSyntaxError(GetLexerTokenText(), GetLexerLine());
        return false;
    }
    // On a mismatch the token stays where it is and has already been reported; callers just pass
    // the false on and must not report again.
    bool Expect(int kind)
    {
        if (Kind() != kind)
            return Fail();
        Advance();
        return true;
    }
    bool ExpectText(int kind, std::string& out)
    {
        if (Kind() != kind)
            return Fail();
        // Swapping avoids copying the text. What the caller's string held before ends up in
        // m_Token, which the next line scans over.
        out.swap(m_Token.text);
        Advance();
        return true;
    }
    bool ExpectNumber(float& out)
    {
        if (Kind() != kTokenNumber)
            return Fail();
        out = m_Token.number;
        Advance();
        return true;
    }
    // A number truncated toward zero; one that no int holds (or below minimum) is refused.
    bool ExpectInt(int& out, int minimum)
    {
        if (Kind() != kTokenNumber)
            return Fail();
        const float number = m_Token.number;
        // The range has to be tested before the cast, because casting a float that int cannot hold
        // is undefined. Both limits are powers of two and exact as floats, which INT_MAX is not,
        // and the negated test also refuses NaN. With a minimum of 0, 2.9 gives 2, -0.5 gives 0
        // and is accepted, and -1 is refused.
        if (!(number >= -2147483648.0f && number < 2147483648.0f) || (int)number < minimum)
            return Fail();
        out = (int)number;
        Advance();
        return true;
    }
    // A value means something only together with its kind: 2 is back for a cull mode but app for a
    // depth write mode. Hence the kind is checked before the value is taken.
    bool ExpectValue(int kind, int& out)
    {
        if (Kind() != kind)
            return Fail();
        out = m_Token.value;
        Advance();
        return true;
    }

    // The stack is never empty, since the base state sits at the bottom and each pop matches an
    // earlier push.
    ShaderState& CurrentState() { return *m_StateStack.back(); }

    bool ParseShaderBlock();
    bool ParseProperties();
    bool ParsePropertyDeclaration(PropertyInfoSheet& ordinary, PropertyInfoSheet& statics);
    bool ParseTextureOptions(TexEnvProperty& property);
    bool ParseMatrixBlock(Matrix4x4f& matrix);
    bool ParseVector3(float out[3]);
    bool ParseBody();
    bool ParseFallback();
    bool ParseSubShader();
    bool ParsePass(SubShader& subShader);
    bool ParseGrabOption(R2TPass& pass, bool& handled);
    bool ParseStateCommands(ShaderState& state);
    bool ParseTags(ShaderState& state);
    bool ParseBindChannels(ShaderState& state);
    bool ParseMaterial(ShaderState& state);
    bool ParseFog(ShaderState& state);
    bool ParseTextureStages(Pass& pass);
    bool ParseCombiner(uint32_t& word);
    bool ParseCombinerOperand(int& operand);
    bool ParseProgram(std::unique_ptr<Program>& program);
    bool ParseSubProgramBody(SubProgram* subProgram);
    bool ParseValue(FloatVal& value);
    bool ParseColor(vec4& color, std::string* propertyName = nullptr);
    bool ParseBool(bool& value);

    IntShader& m_Shader;
    // A copy of its own, so the bottom entry of the stack lives as long as the stack does.
    ShaderState m_BaseState;
    Token m_Token;
    // The top is the current state: the one commands change and new subshaders and passes copy.
    std::vector<ShaderState*> m_StateStack;
    // Owns the states of the open categories, outermost first, and its size is the nesting depth.
    // Subshaders and passes on the stack are owned by the methods that parse them.
    std::vector<std::unique_ptr<ShaderState>> m_Categories;
    // Set while the body of a sub-program left out for this renderer is read, and false at other
    // times.
    bool m_IgnoreCurrentSubProgram;
};

bool ShaderParser::ParseText()
{
    // Fills the lookahead; the tests below would otherwise see the default token, which reads as
    // the end of input.
    Advance();
    if (Kind() == kTokenShader)
    {
        if (!ParseShaderBlock())
            return false;
    }
    else if (Kind() == kTokenProgram)
    {
        // A program alone is read and dropped; the shader stays without subshaders.
        std::unique_ptr<Program> program;
        if (!ParseProgram(program))
            return false;
    }
    else
        return Fail();
    // One text holds one shader or one program: anything after its closing brace is a syntax
    // error.
    return Expect(kTokenEnd);
}

bool ShaderParser::ParseShaderBlock()
{
    Advance();
    if (Kind() != kTokenString)
        return Fail();
    m_Shader.SetName(m_Token.text);
    // Recorded before the rest is read, so that later syntax errors name this shader. Both copies
    // must be made before Advance replaces the token.
    g_LastParsedShaderName = m_Token.text;
    Advance();
    if (!Expect('{'))
        return false;
    // The properties block is optional and accepted only here, ahead of the body.
    if (Kind() == kTokenProperties && !ParseProperties())
        return false;
    // With no category open, ParseBody also returns true on a token it cannot use. The brace check
    // then either ends the shader or reports that token.
    return ParseBody() && Expect('}');
}

bool ShaderParser::ParseProperties()
{
    Advance();
    if (!Expect('{'))
        return false;
    // Declarations gather in local sheets and reach the shader only after the closing brace, so a
    // block that fails halfway leaves the shader's properties as they were.
    PropertyInfoSheet ordinary;
    PropertyInfoSheet statics;
    while (Kind() == kTokenIdentifier)
    {
        if (!ParsePropertyDeclaration(ordinary, statics))
            return false;
    }
    if (!Expect('}'))
        return false;
    m_Shader.MergeProperties(&ordinary, &statics);
    return true;
}

// Reads a name, then in parentheses a quoted description, an optional static marker and a type,
// then '=' and the default. The static marker changes nothing but the sheet the property goes to.
bool ShaderParser::ParsePropertyDeclaration(PropertyInfoSheet& ordinary, PropertyInfoSheet& statics)
{
    std::string name, description;
    if (!ExpectText(kTokenIdentifier, name) || !Expect('(') || !ExpectText(kTokenString, description) || !Expect(','))
        return false;
    PropertyInfoSheet* sheet = &ordinary;
    if (Kind() == kTokenStatic)
    {
        sheet = &statics;
        Advance();
    }
    const FastPropertyName property(name.c_str());
    // Kept aside because Advance replaces the token, and the three types sharing the first branch
    // are told apart again after it.
    const int type = Kind();
    switch (type)
    {
        case kTokenColor:
        case kTokenVector:
        case kTokenFloat:
        {
            Advance();
            if (!Expect(')') || !Expect('='))
                return false;
            // A bare number is accepted for a float only. A float whose default is a parenthesised
            // list falls through to ParseColor and is added as a vector property, while a colour
            // or vector followed by a bare number fails there.
            if (type == kTokenFloat && Kind() == kTokenNumber)
            {
                sheet->AddFloatProperty(property, description, m_Token.number);
                Advance();
                return true;
            }
            vec4 color;
            if (!ParseColor(color))
                return false;
            if (type == kTokenColor)
                sheet->AddColorProperty(property, description, color.Get());
            else
                sheet->AddVectorProperty(property, description, color.Get());
            return true;
        }
        case kTokenRange:
        {
            float minimum, maximum, value;
            Advance();
            // The first ')' closes the range's limits, the second the whole declaration.
            if (!Expect('(') || !ExpectNumber(minimum) || !Expect(',') || !ExpectNumber(maximum) || !Expect(')') || !Expect(')') ||
                !Expect('=') || !ExpectNumber(value))
                return false;
            // The text gives minimum, maximum, default; the sheet takes the default first, so keep
            // the arguments in this order.
            sheet->AddRangeProperty(property, description, value, minimum, maximum);
            return true;
        }
        case kTokenTexDim:
        {
            std::unique_ptr<TexEnvProperty> texture(new TexEnvProperty());
            // Both dimensions start out equal; an option block after the default may change
            // m_TexDim alone. The value has to be read before Advance replaces the token.
            texture->m_DeclaredDim = texture->m_TexDim = (TextureDimension)m_Token.value;
            std::string defaultTexture;
            Advance();
            if (!Expect(')') || !Expect('=') || !ExpectText(kTokenString, defaultTexture))
                return false;
            texture->m_DefaultTextureName = FastPropertyName(defaultTexture.c_str());
            if (Kind() == '{' && !ParseTextureOptions(*texture))
                return false;
            // The sheet takes the raw pointer. Until here the unique_ptr frees the property on
            // every failing path.
            sheet->AddTexEnvProperty(property, description, texture.release());
            return true;
        }
        default:
            return Fail();
    }
}

// Entered on the '{'. Options come in any order and none is required; a repeated dimension,
// generation mode or matrix replaces the earlier one.
bool ShaderParser::ParseTextureOptions(TexEnvProperty& property)
{
    Advance();
    for (;;)
    {
        switch (Kind())
        {
            case kTokenTexDim:
                // The declared dimension stays; this is the one used.
                property.m_TexDim = (TextureDimension)m_Token.value;
                Advance();
                break;
            case kTokenTexGen:
            {
                int mode;
                Advance();
                if (!ExpectValue(kTokenTexGenMode, mode))
                    return false;
                property.m_TexGen = (TexGenMode)mode;
                break;
            }
            case kTokenMatrix:
                Advance();
                if (Kind() == kTokenPropertyRef)
                {
                    property.m_MatrixName = FastPropertyName(m_Token.text.c_str());
                    Advance();
                }
                else if (Kind() == '{')
                {
                    // An inline block cancels a matrix reference given earlier in the same
                    // options, and starts from identity because ParseMatrixBlock writes just some
                    // elements. A reference, by contrast, leaves m_Matrix untouched.
                    property.m_Matrix.SetIdentity();
                    property.m_MatrixName = FastPropertyName();
                    if (!ParseMatrixBlock(property.m_Matrix))
                        return false;
                }
                else
                    return Fail();
                property.m_HasMatrix = true;
                break;
            case kTokenLightmapMode:
                property.m_LightmapMode = true;
                Advance();
                break;
            default:
                return Expect('}');
        }
    }
}

// Writes the first three diagonal elements and the first three of column 3, leaving the rest to
// the caller. The two commands touch different elements, so their order does not matter: scale (2,
// 2, 1) with translation (0.5, 0, 0) gives the same matrix either way round.
bool ShaderParser::ParseMatrixBlock(Matrix4x4f& matrix)
{
    Advance();
    for (;;)
    {
        float v[3];
        if (Kind() == kTokenScale)
        {
            Advance();
            if (!ParseVector3(v))
                return false;
            // Replaces the diagonal; it does not multiply.
            matrix.Get(0, 0) = v[0];
            matrix.Get(1, 1) = v[1];
            matrix.Get(2, 2) = v[2];
        }
        else if (Kind() == kTokenTranslate)
        {
            Advance();
            if (!ParseVector3(v))
                return false;
            matrix.Get(0, 3) = v[0];
            matrix.Get(1, 3) = v[1];
            matrix.Get(2, 3) = v[2];
        }
        else
            return Expect('}');
    }
}

// Plain numbers only: unlike ParseColor, it takes no property references and needs exactly three
// components.
bool ShaderParser::ParseVector3(float out[3])
{
    return Expect('(') && ExpectNumber(out[0]) && Expect(',') && ExpectNumber(out[1]) && Expect(',') && ExpectNumber(out[2]) &&
           Expect(')');
}

// Reads categories, subshaders and fallbacks until the shader's closing brace. A nested category
// is one more turn of the loop with one more entry on both stacks, which is how nesting avoids
// recursion.
bool ShaderParser::ParseBody()
{
    for (;;)
    {
        switch (Kind())
        {
            case kTokenCategory:
            {
                // Tested before the push, so exactly kMaxCategoryDepth categories may be open at
                // once and the next one is refused at its keyword.
                if ((int)m_Categories.size() >= kMaxCategoryDepth)
                    return Fail();
                Advance();
                if (!Expect('{'))
                    return false;
                m_Categories.emplace_back(new ShaderState(CurrentState()));
                // From here on the new copy is the current state, so the commands below change it
                // and not the enclosing category. They are read only at this point: a state
                // command after a subshader or nested category ends in the default case and fails.
                m_StateStack.push_back(m_Categories.back().get());
                if (!ParseStateCommands(CurrentState()))
                    return false;
                break;
            }
            case kTokenSubShader:
                if (!ParseSubShader())
                    return false;
                break;
            case kTokenFallback:
                if (!ParseFallback())
                    return false;
                break;
            case '}':
                // The shader's own brace ends the body; an open category's closes it.
                if (m_Categories.empty())
                    return true;
                Advance();
                // The pointer goes before the state it points to is destroyed. The enclosing state
                // is current again, unchanged by anything inside the category.
                m_StateStack.pop_back();
                m_Categories.pop_back();
                break;
            default:
                // Inside a category the unusable token is reported here; outside one it is left
                // for ParseShaderBlock to report.
                return m_Categories.empty() ? true : Fail();
        }
    }
}

bool ShaderParser::ParseFallback()
{
    Advance();
    if (Kind() == kTokenFalse)
    {
        // Off also matters after linking: when no subshader is left, ParseAndLink then returns
        // null without adding an error.
        m_Shader.SetFallbackOff(true);
        Advance();
        return true;
    }
    std::string name;
    if (!ExpectText(kTokenString, name))
        return false;
    m_Shader.SetFallbackName(name);
    if (Kind() == ',')
    {
        // The number after the name is read and not used.
        float unused;
        Advance();
        return ExpectNumber(unused);
    }
    return true;
}

bool ShaderParser::ParseSubShader()
{
    Advance();
    if (!Expect('{'))
        return false;
    // Starts from the current state, so it inherits what the open categories set.
    std::unique_ptr<SubShader> subShader(new SubShader(CurrentState()));
    // Its commands come first, then one or more passes.
    m_StateStack.push_back(subShader.get());
    // ParsePass runs once before the loop, which makes a subshader without passes an error. The
    // loop cannot run past the end of the text, since ParsePass fails on the end token.
    bool parsed = ParseStateCommands(*subShader) && ParsePass(*subShader);
    while (parsed && Kind() != '}')
        parsed = ParsePass(*subShader);
    // Popped on failure too, so the stack does not keep a pointer to a subshader that the return
    // below destroys.
    m_StateStack.pop_back();
    if (!parsed)
        return false;
    // Takes the '}', the only token on which the loop stops without a failure.
    Advance();
    m_Shader.AddSubShader(subShader.release());
    return true;
}

bool ShaderParser::ParsePass(SubShader& subShader)
{
    // Remembered because the token moves on, while the kind still decides the class built, the
    // options read and whether state commands are allowed.
    const int kind = Kind();
    if (kind == kTokenUsePass)
    {
        Advance();
        std::string name;
        if (!ExpectText(kTokenString, name))
            return false;
        // A use pass is just a quoted name: it has no braces and takes nothing from the current
        // state.
        subShader.AddPass(new UsePass(name));
        return true;
    }

    if (kind != kTokenPass && kind != kTokenGrabPass && kind != kTokenOffScreenPass && kind != kTokenScriptPass)
        return Fail();
    Advance();
    if (!Expect('{'))
        return false;

    PassPtr pass;
    // The subshader is the current state here, so each kind of pass starts with the subshader's
    // settings.
    switch (kind)
    {
        case kTokenGrabPass: pass.reset(new GrabPass(CurrentState())); break;
        case kTokenOffScreenPass: pass.reset(new OffScreenPass(CurrentState())); break;
        case kTokenScriptPass: pass.reset(new ScriptPass(CurrentState())); break;
        default: pass.reset(new Pass(CurrentState())); break;
    }

    if (kind == kTokenGrabPass)
    {
        // Options only: no state commands and no texture stages.
        for (;;)
        {
            bool handled;
            // The cast holds because the switch above built a GrabPass for this kind.
            if (!ParseGrabOption(static_cast<R2TPass&>(*pass), handled))
                return false;
            if (!handled)
                break;
        }
    }
    else if (kind == kTokenOffScreenPass)
    {
        OffScreenPass& offScreen = static_cast<OffScreenPass&>(*pass);
        // Options come before state commands. Once this loop meets a token that is no option it
        // does not resume, so a texture size placed after a state command fails at the closing
        // brace.
        for (;;)
        {
            bool handled;
            if (!ParseGrabOption(offScreen, handled))
                return false;
            if (handled)
                continue;
            if (Kind() == kTokenClearColor)
            {
                vec4 color;
                Advance();
                if (!ParseColor(color))
                    return false;
                offScreen.SetClearColor(color);
            }
            else if (Kind() == kTokenClearDepth)
            {
                offScreen.SetClearDepth(true);
                Advance();
            }
            else
                break;
        }
    }
    else if (kind == kTokenScriptPass)
    {
        ScriptPass& scriptPass = static_cast<ScriptPass&>(*pass);
        bool named = false;
        // The name may be given more than once; the last one stays.
        while (Kind() == kTokenScriptName)
        {
            Advance();
            if (!ExpectText(kTokenString, scriptPass.m_ScriptName))
                return false;
            named = true;
        }
        // Reported, and the parse goes on; the report alone fails it.
        if (!named)
            ReportSyntaxError("No ScriptName given in ScriptPass", GetLexerLine());
    }

    if (kind != kTokenGrabPass)
    {
        // The pass becomes the current state only while its own commands and stages are read.
        // Stages come last: a state command after a texture stage is not taken and fails at the
        // brace check.
        m_StateStack.push_back(pass.get());
        const bool parsed = ParseStateCommands(*pass) && ParseTextureStages(*pass);
        m_StateStack.pop_back();
        if (!parsed)
            return false;
    }
    if (!Expect('}'))
        return false;
    // release() gives the pass to the subshader without calling the deleter.
    subShader.AddPass(pass.release());
    return true;
}

// Two results: the return value says whether parsing may go on, handled whether the token was an
// option. True with handled false means the token was not touched, and the caller decides what it
// is.
bool ShaderParser::ParseGrabOption(R2TPass& pass, bool& handled)
{
    handled = true;
    switch (Kind())
    {
        case kTokenTextureSize:
            Advance();
            // INT_MIN as the minimum sets no limit beyond what an int can hold, so negative sizes
            // are accepted here.
            return ExpectInt(pass.m_TextureSize, INT_MIN);
        case kTokenTextureScale:
            Advance();
            // A scale cancels a size given earlier in the pass. The reverse does not hold: a size
            // leaves the scale as it was.
            pass.m_TextureSize = 0;
            return ExpectNumber(pass.m_TextureScale);
        case kTokenBorderScale:
            Advance();
            return ParseValue(pass.m_BorderScale);
        case kTokenTags:
            return ParseTags(pass);
        case kTokenName:
        {
            std::string name;
            Advance();
            if (!ExpectText(kTokenString, name))
                return false;
            pass.SetName(name);
            return true;
        }
        case kTokenTextureName:
        {
            std::string name;
            Advance();
            if (!ExpectText(kTokenString, name))
                return false;
            pass.m_TextureName = FastPropertyName(name.c_str());
            return true;
        }
        default:
            handled = false;
            return true;
    }
}

// Applies commands to the given state until a token that is no command. That token is left in
// place and the result is still true, so the caller must check what follows. Commands may repeat,
// and for a single-valued setting the later one wins.
bool ShaderParser::ParseStateCommands(ShaderState& state)
{
    for (;;)
    {
        switch (Kind())
        {
            case kTokenTexCount:
            {
                // The count must be a number, but nothing is done with it.
                float unused;
                Advance();
                if (!ExpectNumber(unused))
                    return false;
                break;
            }
            case kTokenLOD:
                Advance();
                if (!ExpectInt(state.m_LOD, INT_MIN))
                    return false;
                break;
            case kTokenName:
            {
                std::string name;
                Advance();
                if (!ExpectText(kTokenString, name))
                    return false;
                state.SetName(name);
                break;
            }
            case kTokenTags:
                if (!ParseTags(state))
                    return false;
                break;
            case kTokenBindChannels:
                if (!ParseBindChannels(state))
                    return false;
                break;
            case kTokenMaterial:
                if (!ParseMaterial(state))
                    return false;
                break;
            case kTokenFog:
                if (!ParseFog(state))
                    return false;
                break;
            case kTokenColor:
            {
                vec4 color;
                Advance();
                if (!ParseColor(color))
                    return false;
                state.m_Color = color;
                break;
            }
            case kTokenBlendColor:
            {
                vec4 color;
                Advance();
                if (!ParseColor(color))
                    return false;
                state.m_BlendColor = color;
                break;
            }
            case kTokenLighting:
                Advance();
                if (!ParseBool(state.m_Lighting))
                    return false;
                break;
            case kTokenAlphaToMask:
                Advance();
                if (!ParseBool(state.m_AlphaToMask))
                    return false;
                break;
            case kTokenSeparateSpecular:
                Advance();
                if (!ParseBool(state.m_SeparateSpecular))
                    return false;
                break;
            case kTokenZTest:
                Advance();
                // No separate case for false is needed: in the state the keyword switched to,
                // "false" scans as a comparison with value 0. The alpha test, cull and blend below
                // do meet a false token and handle it themselves.
                if (!ExpectValue(kTokenComparison, state.m_ZTest))
                    return false;
                break;
            case kTokenZWrite:
                Advance();
                if (!ExpectValue(kTokenZWriteMode, state.m_ZWrite))
                    return false;
                break;
            case kTokenColorMaterial:
                Advance();
                if (!ExpectValue(kTokenColorMaterialMode, state.m_ColorMaterial))
                    return false;
                break;
            case kTokenColorMask:
                Advance();
                if (!ExpectValue(kTokenColorMaskValue, state.m_ColorMask))
                    return false;
                break;
            case kTokenAlphaTest:
                Advance();
                if (Kind() == kTokenFalse)
                {
                    // The reference stays as it was.
                    state.m_AlphaTest = 0;
                    Advance();
                }
                else
                {
                    int comparison;
                    FloatVal reference;
                    // Both parts are read before either is stored. The reference may be a number
                    // or a property, so it is kept as a FloatVal.
                    if (!ExpectValue(kTokenComparison, comparison) || !ParseValue(reference))
                        return false;
                    state.m_AlphaTest = comparison;
                    state.m_AlphaRef = reference;
                }
                break;
            case kTokenCull:
                Advance();
                if (Kind() == kTokenFalse)
                {
                    // 0 stands for no culling, beside the token values 1 for front and 2 for back.
                    state.m_Cull = 0;
                    Advance();
                }
                else if (!ExpectValue(kTokenCullMode, state.m_Cull))
                    return false;
                break;
            case kTokenBlend:
                Advance();
                if (Kind() == kTokenFalse)
                {
                    // Off has no flag of its own here; it is stored as the factor pair 1 and 0.
                    state.m_SrcBlend = 1;
                    state.m_DstBlend = 0;
                    Advance();
                }
                else
                {
                    int source, destination;
                    if (!ExpectValue(kTokenBlendFactor, source) || !ExpectValue(kTokenBlendFactor, destination))
                        return false;
                    state.m_SrcBlend = source;
                    state.m_DstBlend = destination;
                }
                break;
            case kTokenShadeModel:
                Advance();
                if (Kind() != kTokenFlat && Kind() != kTokenSmooth)
                    return Fail();
                // The test needs the current token, so it comes before Advance. The stored value
                // is 1 for flat and 0 for smooth.
                state.m_ShadeModel = Kind() == kTokenFlat ? 1 : 0;
                Advance();
                break;
            case kTokenOffset:
            {
                FloatVal factor, units;
                Advance();
                // Either part may be a number or a property reference, and the state changes only
                // once both have been read.
                if (!ParseValue(factor) || !Expect(',') || !ParseValue(units))
                    return false;
                state.m_OffsetFactor = factor;
                state.m_OffsetUnits = units;
                break;
            }
            case kTokenProgram:
            {
                std::unique_ptr<Program> program;
                if (!ParseProgram(program))
                    return false;
                // The shader owns its programs; states only point at them.
                Program* added = program.release();
                m_Shader.AddProgram(added);
                state.AddProgram(added);
                break;
            }
            default:
                return true;
        }
    }
}

// Collects key and value pairs up to the closing brace; an empty block is accepted. Key and value
// have to be written the same way, both as identifiers or both quoted: a bare key with a quoted
// value fails.
bool ShaderParser::ParseTags(ShaderState& state)
{
    Advance();
    if (!Expect('{'))
        return false;
    TagMap tags;
    while (Kind() == kTokenIdentifier || Kind() == kTokenString)
    {
        const int kind = Kind();
        std::string key, value;
        if (!ExpectText(kind, key) || !Expect('=') || !ExpectText(kind, value))
            return false;
        // A later pair with the same key replaces an earlier one in the block.
        tags[key] = value;
    }
    if (!Expect('}'))
        return false;
    state.AddTags(tags);
    return true;
}

bool ShaderParser::ParseBindChannels(ShaderState& state)
{
    Advance();
    if (!Expect('{'))
        return false;
    ChannelAssigns channels;
    // The test sits at the end, so at least one binding is required: an empty block fails, unlike
    // an empty tag block.
    do
    {
        std::string source;
        int component;
        if (!Expect(kTokenBind) || !ExpectText(kTokenString, source) || !Expect(',') || !ExpectValue(kTokenChannel, component))
            return false;
        // A refused pair is reported by the binding and fails the parse.
        channels.Bind(GetShaderChannelFromName(source), (VertexComponent)component);
    } while (Kind() != '}');
    Advance();
    state.AddChannels(channels);
    return true;
}

bool ShaderParser::ParseMaterial(ShaderState& state)
{
    // Only what the block names changes; the rest stays inherited.
    Advance();
    if (!Expect('{'))
        return false;
    for (;;)
    {
        // Points at the state field the keyword names, so that the four colours share the reading
        // code after the switch.
        vec4* color = nullptr;
        switch (Kind())
        {
            case kTokenAmbient: color = &state.m_Ambient; break;
            case kTokenDiffuse: color = &state.m_Diffuse; break;
            case kTokenSpecular: color = &state.m_Specular; break;
            case kTokenEmission: color = &state.m_Emission; break;
            case kTokenShininess:
            {
                FloatVal shininess;
                Advance();
                if (!ParseValue(shininess))
                    return false;
                state.m_Shininess = shininess;
                // Goes to the next item of the loop, past the colour reading below, for which no
                // field was chosen.
                continue;
            }
            default:
                return Expect('}');
        }
        vec4 value;
        Advance();
        if (!ParseColor(value))
            return false;
        *color = value;
    }
}

bool ShaderParser::ParseFog(ShaderState& state)
{
    // Only what the block names changes; the rest stays inherited.
    Advance();
    if (!Expect('{'))
        return false;
    for (;;)
    {
        switch (Kind())
        {
            case kTokenColor:
            {
                vec4 color;
                Advance();
                if (!ParseColor(color))
                    return false;
                state.m_FogColor = color;
                break;
            }
            case kTokenMode:
                Advance();
                // A named mode is stored as its number, 0 to 3. Anything else has to be a number
                // or a property reference.
                if (Kind() == kTokenFogMode)
                {
                    state.m_FogMode = m_Token.value;
                    Advance();
                }
                else
                {
                    FloatVal mode;
                    if (!ParseValue(mode))
                        return false;
                    // -1 marks that the mode is to be taken from m_FogModeValue. A named mode
                    // leaves that field as it was, so it counts only together with -1.
                    state.m_FogMode = -1;
                    state.m_FogModeValue = mode;
                }
                break;
            case kTokenDensity:
            {
                FloatVal density;
                Advance();
                if (!ParseValue(density))
                    return false;
                state.m_FogDensity = density;
                break;
            }
            case kTokenRange:
            {
                FloatVal start, end;
                Advance();
                if (!ParseValue(start) || !Expect(',') || !ParseValue(end))
                    return false;
                state.m_FogStart = start;
                state.m_FogEnd = end;
                break;
            }
            default:
                return Expect('}');
        }
    }
}

bool ShaderParser::ParseTextureStages(Pass& pass)
{
    // Owns the stages until all of them are read, so a syntax error in a later stage also frees
    // the earlier ones.
    std::vector<std::unique_ptr<TextureBinding>> stages;
    while (Kind() == kTokenSetTexture)
    {
        std::unique_ptr<TextureBinding> stage(new TextureBinding());
        std::string texture;
        Advance();
        if (!ExpectText(kTokenPropertyRef, texture))
            return false;
        stage->m_TextureName = FastPropertyName(texture.c_str());
        // The block is optional: a texture reference alone makes a stage with the defaults of
        // TextureBinding.
        if (Kind() == '{')
        {
            Advance();
            // A flag ends the loop because a break inside the switch leaves only the switch.
            for (bool more = true; more;)
            {
                switch (Kind())
                {
                    case kTokenConstantColor:
                    {
                        vec4 color;
                        Advance();
                        if (!ParseColor(color))
                            return false;
                        stage->m_ConstantColor = color;
                        stage->m_HasConstantColor = true;
                        break;
                    }
                    case kTokenCombine:
                    {
                        uint32_t color;
                        Advance();
                        if (!ParseCombiner(color))
                            return false;
                        // Without a separate alpha part the colour word is used for alpha exactly
                        // as it is. With one, the alpha bit is added: texture * primary is
                        // 0x01010103 as written and becomes 0x01050107.
                        uint32_t alpha = color;
                        if (Kind() == ',')
                        {
                            Advance();
                            if (!ParseCombiner(alpha))
                                return false;
                            // The alpha combination reads alpha in its first and last operands.
                            alpha |= 0x00040004;
                        }
                        stage->m_CombColor = color;
                        stage->m_CombAlpha = alpha;
                        break;
                    }
                    case kTokenMatrix:
                    {
                        std::string matrix;
                        Advance();
                        if (!ExpectText(kTokenPropertyRef, matrix))
                            return false;
                        stage->m_MatrixName = FastPropertyName(matrix.c_str());
                        break;
                    }
                    default:
                        if (!Expect('}'))
                            return false;
                        more = false;
                        break;
                }
            }
        }
        stages.push_back(std::move(stage));
    }
    // Ownership moves to raw pointers only now that nothing more can fail to parse. SetTexEnvs is
    // called for a pass without stages too, with an empty list.
    std::vector<TextureBinding*> list;
    for (std::unique_ptr<TextureBinding>& stage : stages)
        list.push_back(stage.release());
    pass.SetTexEnvs(list);
    return true;
}

bool ShaderParser::ParseCombinerOperand(int& operand)
{
    if (Kind() == kTokenCombinerOne)
    {
        int source;
        Advance();
        if (!Expect('-') || !ExpectValue(kTokenCombinerSource, source))
            return false;
        // Sources are 0 to 7, with bit 2 choosing alpha, so bit 3 is free to mean one minus the
        // source: one - texture gives 8 | 1 = 9. An operand therefore never exceeds 15.
        operand = 8 | source;
        return true;
    }
    return ExpectValue(kTokenCombinerSource, operand);
}

// Packs a combination into one word: the scale from bit 24, the first operand from bit 16, the
// operation in bits 8 to 15, the last operand in the low byte. Operations with three operands keep
// the middle one in the low four bits of the operation byte.
bool ShaderParser::ParseCombiner(uint32_t& word)
{
    int first, second = 0, third = 0;
    // A lone operand leaves the operation and second at 0, so texture by itself gives 0x01010000.
    int operation = 0;
    if (!ParseCombinerOperand(first))
        return false;
    switch (Kind())
    {
        case '*':
            Advance();
            if (!ParseCombinerOperand(second))
                return false;
            operation = 1;
            if (Kind() == '+')
            {
                Advance();
                // The middle operand moves into the operation byte, and the third takes its place
                // as second. For texture * primary + constant the operation is 0xA3 and the word
                // 0x0101A302. As operands stay below 16, the bases 0xA0, 0xC0 and 0xE0 cannot run
                // into each other.
                operation = 0xA0 + second;
                if (Kind() == '-')
                {
                    Advance();
                    operation = 0xC0 + second;
                }
                if (!ParseCombinerOperand(third))
                    return false;
                second = third;
            }
            else if (Kind() == '-')
            {
                Advance();
                operation = 0xE0 + second;
                if (!ParseCombinerOperand(third))
                    return false;
                second = third;
            }
            break;
        case '+':
            Advance();
            operation = 2;
            if (Kind() == '-')
            {
                Advance();
                operation = 3;
            }
            if (!ParseCombinerOperand(second))
                return false;
            break;
        case '-':
            Advance();
            operation = 4;
            if (!ParseCombinerOperand(second))
                return false;
            break;
        case kTokenDot3:
        case kTokenDot3RGBA:
            // Chosen before Advance, while the token still tells the two dot products apart.
            operation = Kind() == kTokenDot3 ? 6 : 7;
            Advance();
            if (!ParseCombinerOperand(second))
                return false;
            break;
        case kTokenLerp:
        {
            int source;
            Advance();
            if (!Expect('(') || !ExpectValue(kTokenCombinerSource, source) || !Expect(')') || !ParseCombinerOperand(second))
                return false;
            // Written as first, lerp, source in parentheses, second. The source in parentheses
            // must be a plain one, without one minus, so the operation byte lies between 0x80 and
            // 0x87.
            operation = 0x80 + source;
            break;
        }
        default:
            break;
    }
    // The scale follows the whole combination and applies to it once; without one it is 1.
    uint32_t scale = 1;
    if (Kind() == kTokenDouble || Kind() == kTokenQuad)
    {
        scale = Kind() == kTokenDouble ? 2 : 4;
        Advance();
    }
    // Texture * primary with double gives (2 << 24) | (1 << 16) | (1 << 8) | 3 = 0x02010103.
    word = (scale << 24) | ((uint32_t)first << 16) | ((uint32_t)operation << 8) | (uint32_t)second;
    return true;
}

// The quoted string after the keyword is required but dropped. The block then holds either a list
// of sub-programs or the body of a single one written directly; the two forms cannot be mixed. An
// empty block gives a program without sub-programs.
bool ShaderParser::ParseProgram(std::unique_ptr<Program>& program)
{
    std::string unused;
    Advance();
    if (!ExpectText(kTokenString, unused) || !Expect('{'))
        return false;
    program.reset(new Program());
    if (Kind() == kTokenSubProgram)
    {
        while (Kind() == kTokenSubProgram)
        {
            Advance();
            m_IgnoreCurrentSubProgram = false;
            if (Kind() == kTokenString)
            {
                // Only a named sub-program can be left out; one without a name is kept for every
                // renderer.
                m_IgnoreCurrentSubProgram = IsSubProgramExcluded(s_CurrentRendererType, m_Token.text);
                Advance();
            }
            // A null sub-program makes the body parse without storing anything. The text still has
            // to be read, both to find its closing brace and because a syntax error in it fails
            // the whole shader.
            std::unique_ptr<SubProgram> subProgram(m_IgnoreCurrentSubProgram ? nullptr : new SubProgram());
            const bool parsed = Expect('{') && ParseSubProgramBody(subProgram.get()) && Expect('}');
            m_IgnoreCurrentSubProgram = false;
            if (!parsed)
                return false;
            if (subProgram)
                program->AddSubProgram(subProgram.release());
        }
    }
    else if (Kind() != '}')
    {
        // The direct form has no name to filter by, so it is built for every renderer.
        std::unique_ptr<SubProgram> subProgram(new SubProgram());
        if (!ParseSubProgramBody(subProgram.get()))
            return false;
        program->AddSubProgram(subProgram.release());
    }
    return Expect('}');
}

bool ShaderParser::ParseSubProgramBody(SubProgram* subProgram)
{
    // Each item is read in full; it changes the sub-program only when one is being built.
    for (;;)
    {
        switch (Kind())
        {
            case kTokenString:
            {
                std::string source;
                // The result can be ignored, because the case has already established that the
                // token is a string.
                ExpectText(kTokenString, source);
                if (subProgram != nullptr)
                    subProgram->SetString(source);
                break;
            }
            case kTokenBind:
            {
                std::string source;
                int component;
                Advance();
                if (!ExpectText(kTokenString, source) || !Expect(',') || !ExpectValue(kTokenChannel, component))
                    return false;
                if (subProgram != nullptr)
                    subProgram->AddBinding(GetShaderChannelFromName(source), (VertexComponent)component);
                break;
            }
            case kTokenLocal:
            {
                int index;
                vec4 value;
                std::string name;
                Advance();
                // Indices may not be negative. The name is filled only if the value is a property
                // reference, since ParseColor leaves it alone for a written-out value.
                if (!ExpectInt(index, 0) || !Expect(',') || !ParseColor(value, &name))
                    return false;
                if (subProgram != nullptr)
                    subProgram->GetParameters().AddVectorParam(index, 4, name, value);
                break;
            }
            case kTokenMatrix:
            {
                int index;
                std::string name;
                Advance();
                if (!ExpectInt(index, 0) || !Expect(',') || !ExpectText(kTokenPropertyRef, name))
                    return false;
                if (subProgram != nullptr)
                    subProgram->GetParameters().AddMatrixParam(index, FastPropertyName(name.c_str()));
                break;
            }
            case kTokenSetTexture:
            {
                std::string name;
                int dimension;
                Advance();
                if (!ExpectText(kTokenPropertyRef, name) || !Expect('{') || !ExpectValue(kTokenTexDim, dimension) || !Expect('}'))
                    return false;
                if (subProgram != nullptr)
                    subProgram->GetParameters().AddTextureParam(FastPropertyName(name.c_str()), dimension, -1);
                break;
            }
            case kTokenKeywords:
            {
                std::vector<std::string> keywords;
                Advance();
                if (!Expect('{'))
                    return false;
                while (Kind() == kTokenString)
                {
                    // The empty entry goes in first so that ExpectText can swap the token's text
                    // straight into the list.
                    keywords.push_back(std::string());
                    ExpectText(kTokenString, keywords.back());
                }
                if (!Expect('}'))
                    return false;
                // The list is set even when the block names no keywords.
                if (subProgram != nullptr)
                    subProgram->SetKeywords(keywords);
                break;
            }
            default:
                return true;
        }
    }
}

// Takes a constant or a property reference. SetVal or SetVar records which one, so callers need
// not tell them apart.
bool ShaderParser::ParseValue(FloatVal& value)
{
    if (Kind() == kTokenNumber)
        value.SetVal(m_Token.number);
    else if (Kind() == kTokenPropertyRef)
        value.SetVar(m_Token.text.c_str());
    else
        return Fail();
    Advance();
    return true;
}

// Takes one property reference for the whole colour, or a parenthesised list of three or four
// components, each of which may itself be a number or a reference. propertyName is written only in
// the first case.
bool ShaderParser::ParseColor(vec4& color, std::string* propertyName)
{
    if (Kind() == kTokenPropertyRef)
    {
        color.SetVar(m_Token.text.c_str());
        if (propertyName != nullptr)
            *propertyName = m_Token.text;
        Advance();
        return true;
    }
    if (!Expect('('))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        // Commas are demanded after the first two components only. The one after the third is
        // optional and tells whether a fourth follows: (1, 0.5, 0) becomes 1, 0.5, 0, 1.
        if (!ParseValue(color[i]) || (i < 2 && !Expect(',')))
            return false;
    }
    // Three values mean an opaque colour.
    if (Kind() == ',')
    {
        Advance();
        if (!ParseValue(color[3]))
            return false;
    }
    else
        color[3].SetVal(1.0f);
    return Expect(')');
}

bool ShaderParser::ParseBool(bool& value)
{
    if (Kind() != kTokenTrue && Kind() != kTokenFalse)
        return Fail();
    value = Kind() == kTokenTrue;
    Advance();
    return true;
}

// The parse state a nested parse would overwrite: kept aside while a link parses the fallback.
struct SavedParseState
{
    std::string shaderName;
    IntShader* currentShader;
    int rendererType;

    // Takes the values as they stand when it is constructed, so it must be made before the nested
    // parse can start.
    SavedParseState()
        : shaderName(g_LastParsedShaderName)
        , currentShader(Varnix::currentShader)
        , rendererType(s_CurrentRendererType)
    {
    }
    ~SavedParseState()
    {
        // Swapping suffices, as the nested parse's name is destroyed along with this object.
        g_LastParsedShaderName.swap(shaderName);
        Varnix::currentShader = currentShader;
        s_CurrentRendererType = rendererType;
    }
};
}

namespace
{
// Returns a shader the caller owns, or null on failure. Every path past the guard puts
// currentShader back to what it was on entry.
IntShader* ParseAndLink(const char* text, bool link)
{
    if (s_AlreadyParsing)
    {
        AddParseError("Already parsing (parser is not re-entrant)", -1, kParseError);
        return nullptr;
    }
    s_AlreadyParsing = true;
    // Errors count from this point on, so ones left by earlier parses do not fail this shader.
    SetParseErrorMarker();
    const GfxDevice* device = GetGfxDevicePtr();
    // Text can be parsed without a graphics device; the default renderer kind then decides which
    // sub-programs are kept.
    s_CurrentRendererType = device != nullptr ? device->GetRenderer() : kDefaultRendererType;

    IntShader* const previousShader = currentShader;
    // Cleared so that an error before the name is read does not carry the previous shader's name.
    g_LastParsedShaderName.clear();
    std::unique_ptr<IntShader> shader(new IntShader());
    currentShader = shader.get();

    bool parsed;
    {
        // The parser and its category states are gone at the end of this block, so nothing in the
        // shader may keep a pointer to them.
        ShaderParser parser(*shader, baseState != nullptr ? *baseState : ShaderState());
        SetupLexer(text, false);
        parsed = parser.ParseText();
        // Runs after failures as well, so the input stacked by SetupLexer does not stay on the
        // scanner's stack.
        TearDownLexer();
    }
    // Has to be cleared before Link, or the guard above would refuse the fallback's parse.
    s_AlreadyParsing = false;

    // The second test catches what was reported while ParseText still returned true, such as a
    // refused channel binding or a script pass without a name. It must come before linking, where
    // a nested parse sets the marker again.
    if (!parsed || HasParseErrorsSinceMarker())
    {
        // Put back before the return destroys the half-built shader, which currentShader would
        // otherwise still point to.
        currentShader = previousShader;
        return nullptr;
    }
    if (!link)
    {
        currentShader = previousShader;
        return shader.release();
    }

    // Linking may parse the fallback, which runs a whole parse of its own.
    {
        // The inner block matters: the destructor sets currentShader to the shader being linked,
        // so it has to run before the line after the block restores the previous one. At function
        // end it would undo that.
        SavedParseState saved;
        shader->Link();
    }
    currentShader = previousShader;

    // Counted only after Link, so what matters is the number of subshaders the shader has once
    // linking is done.
    if (shader->GetSubShaderCount() > 0)
        return shader.release();
    // A shader that turned its fallback off gives null without an error, so a caller cannot expect
    // a message with every null.
    if (!shader->GetFallbackOff())
        AddParseError(Format("Shader '%s': no subshaders can run on this graphics card", EscapeForLog(shader->GetName()).c_str()), -1,
            kParseErrorNoSubShaders);
    return nullptr;
}
}

IntShader* ParseShader(const char* text)
{
    return ParseAndLink(text, true);
}

// For callers that want the shader as written: no fallback is parsed, and a shader without
// subshaders is returned instead of being refused.
IntShader* ParseShaderWithoutLink(const char* text)
{
    return ParseAndLink(text, false);
}
}
