/*
 * Translates packed combiner words into GL_COMBINE texture environment calls for the active
 * texture unit. TextureCombinersGLES::Create checks a pass's stages up front and keeps a pointer
 * to them. ApplyCombinerGLES compares a stage's two words with the cached ones and sends what
 * changed through ApplyCombiner, which serves colour and alpha alike by taking a table of GL
 * names. The cached words must describe the unit that is active at the call, or needed changes are
 * skipped.
 */
#include "Runtime/GfxDevice/opengles/CombinerGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/combiner.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace Varnix;

namespace
{
// Indexed by CombinerFunction, so the order must follow that enum; the index is masked to 3 bits
// and stays within the 8 entries.
const GLint kCombinerFuncTable[8] = {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
const GLint kCombinerOperandTable[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
const GLint kCombinerSourceTable[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};

const char* const kCombinerFile = "Runtime/GfxDevice/opengles/CombinerGLES";
const int kColorWordLine = 110;
const int kAlphaWordLine = 154;

void ReportUnsupportedCombiner(int line)
{
    DebugStringToFile("Advanced 3 arguments combiner functions are not supported by OpenGLES (only LERP is supported)!", 0, kCombinerFile, line,
        kLogError);
}

GLint SourceOf(int argument)
{
    return kCombinerSourceTable[argument & kCombinerArgSourceMask];
}

// Bits 2..3 of an argument: colour, alpha, one minus colour, one minus alpha.
int OperandIndexOf(int argument)
{
    return (argument >> 2) & 3;
}

GLint ColorOperandOf(int argument)
{
    return kCombinerOperandTable[OperandIndexOf(argument)];
}

// The alpha combiner and the lerp factor read alphas only.
GLint AlphaOperandOf(int argument)
{
    // Setting the low bit turns a colour operand into its alpha counterpart and keeps the
    // inversion: argument 8 has index 2, one minus colour, and becomes 3, one minus alpha.
    return kCombinerOperandTable[OperandIndexOf(argument) | 1];
}

// The GL names for one half of the combiner, colour or alpha. Source and operand are indexed by
// argument slot; slot 2 is used by the lerp alone.
struct CombinerTargets
{
    GLenum combine, scale;
    GLenum source[3];
    GLenum operand[3];
    int errorLine;
    bool alphaOperands;
};

const CombinerTargets kRGBTargets = {GL_COMBINE_RGB, GL_RGB_SCALE, {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
    {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB}, kColorWordLine, false};
const CombinerTargets kAlphaTargets = {GL_COMBINE_ALPHA, GL_ALPHA_SCALE, {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA},
    {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}, kAlphaWordLine, true};

void SendArgument(const CombinerTargets& targets, int slot, int argument, bool alphaOperand)
{
    gGL.TexEnvi(GL_TEXTURE_ENV, targets.source[slot], SourceOf(argument));
    gGL.TexEnvi(GL_TEXTURE_ENV, targets.operand[slot], alphaOperand ? AlphaOperandOf(argument) : ColorOperandOf(argument));
}

void ApplyCombiner(const CombinerTargets& targets, uint32_t word)
{
    if (!IsThreeArgCombiner(word))
    {
        // For example 0x01050004 gives scale 1, replace, and argument 0 = 5: the texture as source
        // with its alpha as operand. Argument 1 is sent as well, though GL_REPLACE reads only the
        // first.
        gGL.TexEnvi(GL_TEXTURE_ENV, targets.combine, kCombinerFuncTable[GetCombinerFunction(word)]);
        SendArgument(targets, 0, GetCombinerArg0(word), targets.alphaOperands);
        SendArgument(targets, 1, GetCombinerArg1(word), targets.alphaOperands);
    }
    else if (GetCombinerThreeArgKind(word) == kCombinerKindLerp)
    {
        gGL.TexEnvi(GL_TEXTURE_ENV, targets.combine, GL_INTERPOLATE);
        SendArgument(targets, 0, GetCombinerArg0(word), targets.alphaOperands);
        SendArgument(targets, 1, GetCombinerArg1(word), targets.alphaOperands);
        // GL computes argument 0 * factor + argument 1 * (1 - factor), with the factor in slot 2.
        // It is sent as an alpha even for the colour half.
        SendArgument(targets, 2, GetCombinerArg2(word), true);
    }
    else
        ReportUnsupportedCombiner(targets.errorLine);
    gGL.TexEnvf(GL_TEXTURE_ENV, targets.scale, float(GetCombinerScale(word)));
}
}

// The caller receives a newly allocated record, or null on refusal. A count of 0 is accepted even
// with null stages, as the loop then never touches them.
TextureCombinersGLES* TextureCombinersGLES::Create(int count, const TextureStages* stages)
{
    if (count < 0 || count > gGraphicsCaps.maxTexUnits || (count > 0 && stages == nullptr))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (!IsCombinerSupported(stages->GetCombinerColor(i)))
            return nullptr;
        // Refused here, with one report, rather than reported every time the stage is applied.
        if (!IsCombinerSupported(stages->GetCombinerAlpha(i)))
        {
            ReportUnsupportedCombiner(kAlphaWordLine);
            return nullptr;
        }
        if (!stages->IsTextureSupported(i))
            return nullptr;
    }
    TextureCombinersGLES* combiners = new TextureCombinersGLES();
    combiners->count = count;
    combiners->stages = stages;
    return combiners;
}

void ApplyCombinerGLES(unsigned& cachedColor, unsigned& cachedAlpha, unsigned colorWord, unsigned alphaWord)
{
    if (colorWord != cachedColor)
    {
        ApplyRGBCombiner(colorWord);
        cachedColor = colorWord;
    }
    // Checked whether or not the colour word was just sent: with a dot product the alpha word is
    // never sent, so a second application of the same stage sends nothing at all.
    if (IsDot3Combiner(colorWord))
        return;
    // A dot product returns before this point and leaves cachedAlpha at the word GL still holds,
    // so the comparison remains right for the next stage that does use alpha.
    if (alphaWord != cachedAlpha)
    {
        ApplyAlphaCombiner(alphaWord);
        cachedAlpha = alphaWord;
    }
}

void ApplyRGBCombiner(unsigned word)
{
    // Only the colour path selects combine mode. ApplyAlphaCombiner relies on it being set on the
    // unit already, which is why the colour word goes first.
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    ApplyCombiner(kRGBTargets, word);
}

void ApplyAlphaCombiner(unsigned word)
{
    ApplyCombiner(kAlphaTargets, word);
}
