/*
 * Builds a set of small textures from code: BuildTexture makes the object, runs a generator
 * function over its pixels and uploads the result. GenerateBuiltinTextures does this once for the
 * whole set, keeps the textures that engine code fetches in globals for the getters, and hands the
 * ones shaders look up by name to an installable publish hook. The hook has to be in place before
 * that run, because names are published during it and not again.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LayerHook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

unsigned gDefaultTextures[7] = {0, 0, 0, 0, 0, 0, 0};
PPtr<Texture2D> gWhiteTex;
PPtr<Texture2D> gFalloffTex[3];
PPtr<Texture2D> gSpotFalloffTex[2];
PPtr<Texture2D> gSpecFalloff;

namespace
{
// Not saved, not shown, and kept across level loads.
const int kBuiltinHideFlags = 13;

bool gTexturesGenerated = false;

// Halves go away from zero.
UInt8 ToByte(float value)
{
    // Rounding comes before the clamp and the clamp before the cast, since 256 would wrap to 0 in
    // a byte. 191.25 gives 191; -0.6 gives -1 and then 0.
    const int rounded = value > 0.0f ? int(value + 0.5f) : int(value - 0.5f);
    return UInt8(std::min(std::max(rounded, 0), 255));
}

void Set(UInt8* pixel, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

// One pointer walks the whole image, so rows are taken to follow one another without padding, y =
// 0 first.
void GenerateTexture(Texture2D& texture, builtintex::TextureGenerator* generator)
{
    UInt8* pixel = texture.GetRawImageData();
    if (pixel == nullptr)
        return;
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const int bytes = GetBytesFromTextureFormat(texture.GetTextureFormat());
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x, pixel += bytes)
            generator(&texture, pixel, x, y, width, height);
    }
}

Texture2D* BuildClamped(int width, int height, TextureFormat format, builtintex::TextureGenerator* generator)
{
    Texture2D* texture = builtintex::BuildTexture(width, height, format, generator);
    if (texture != nullptr)
    {
        // Clamping keeps filtering at one edge from mixing in texels of the opposite edge. The
        // texture is already uploaded here, so the changed setting needs ApplySettings.
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        texture->ApplySettings();
    }
    return texture;
}

void PublishNowhere(const char*, Texture2D*)
{
}

const builtintex::BuiltinTextureHooks kPublishNowhere = {&PublishNowhere};
LayerHook<builtintex::BuiltinTextureHooks> gPublisher(kPublishNowhere);

void Publish(const char* name, Texture2D* texture)
{
    if (texture != nullptr)
        gPublisher->publish(name, texture);
}

Texture2D* BuildPointFiltered(int width, int height, TextureFormat format, builtintex::TextureGenerator* generator)
{
    Texture2D* texture = builtintex::BuildTexture(width, height, format, generator);
    if (texture != nullptr)
    {
        // Adjacent texels of the rainbow textures can jump from 31 to 0 in one channel; blending
        // them would give a value that belongs to neither position.
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        texture->ApplySettings();
    }
    return texture;
}
}

namespace builtintex
{
void SetBuiltinTextureHooks(const BuiltinTextureHooks* hooks)
{
    gPublisher.Install(hooks);
}

Texture2D* BuildTexture(int width, int height, TextureFormat format, TextureGenerator* generator)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(width, height, format, false, 1))
    {
        // The object exists already at this point, so a failed initialisation has to destroy it
        // before null is returned.
        DestroyObject(texture);
        return nullptr;
    }
    GenerateTexture(*texture, generator);
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

void GenerateBuiltinTextures()
{
    if (gTexturesGenerated || GetGfxDevicePtr() == nullptr)
        return;
    // Set before building, so a texture that fails is not tried again and its getter returns null.
    // The early return above leaves the flag clear, so a call made before the device exists can be
    // repeated later.
    gTexturesGenerated = true;

    // The device has no cube, volume or rectangle textures, so the normalisation cube, the
    // three-dimensional falloff and the default textures of those dimensions are not made.
    gSpecFalloff = BuildClamped(128, 64, kTexFormatAlpha8, &SpecFalloff);
    Publish("_SpecFalloff", gSpecFalloff);
    Publish("bump", BuildTexture(4, 4, kTexFormatRGBA32, &EmptyDot3));
    gWhiteTex = BuildTexture(4, 4, kTexFormatRGBA32, &White);
    Publish("white", gWhiteTex);
    Texture2D* black = BuildTexture(4, 4, kTexFormatRGBA32, &Black);
    Publish("black", black);
    // Lightmapped shaders name "lightmap": black until a renderer sets its lightmap.
    Publish("lightmap", black);
    Publish("red", BuildTexture(4, 4, kTexFormatRGBA32, &Red));
    Texture2D* gray = BuildTexture(4, 4, kTexFormatRGBA32, &Gray);
    Publish("gray", gray);
    Publish("grey", gray);
    Texture2D* ramp = BuildClamped(256, 2, kTexFormatRGBA32, &GrayscaleRamp);
    Publish("greyscaleRamp", ramp);
    Publish("grayscaleRamp", ramp);
    Publish("RainbowRG", BuildPointFiltered(1024, 1, kTexFormatRGBA32, &DepthRainbow));
    Publish("RainbowBA", BuildPointFiltered(1024, 1, kTexFormatRGBA32, &DepthRainbow2));
    gFalloffTex[kFalloffOneDimensional] = BuildClamped(64, 16, kTexFormatAlpha8, &FallOff1D);
    gFalloffTex[kFalloffTwoDimensional] = BuildClamped(64, 64, kTexFormatAlpha8, &FallOff2D);
    gSpotFalloffTex[kSpotFalloffAttenuated] = BuildClamped(64, 8, kTexFormatAlpha8, &SpotFallOff);
    gSpotFalloffTex[kSpotFalloffNotAttenuated] = BuildClamped(64, 8, kTexFormatAlpha8, &SpotFallOffNoAtten);
    Publish("_2DFalloff", gFalloffTex[kFalloffTwoDimensional]);
    Texture2D* empty2D = BuildTexture(16, 16, kTexFormatRGBA32, &Empty2D);
    // Entries for the other dimensions are not filled here and keep their initial 0.
    gDefaultTextures[kTexDim2D] = empty2D != nullptr ? empty2D->GetGLTextureName() : 0;
    gDefaultTextures[kTexDimAny] = gDefaultTextures[kTexDim2D];
}

unsigned GetDefaultTexture(TextureDimension dimension)
{
    if (dimension < 0 || dimension >= 7)
        return 0;
    return gDefaultTextures[dimension];
}

Texture2D* GetWhiteTexture()
{
    return gWhiteTex;
}

Texture2D* GetFalloffTexture(FalloffTextureType type)
{
    if (type < 0 || type > kFalloffThreeDimensional)
        return nullptr;
    return gFalloffTex[type];
}

Texture2D* GetSpotFalloffTexture(SpotFalloffTextureType type)
{
    if (type < 0 || type > kSpotFalloffNotAttenuated)
        return nullptr;
    return gSpotFalloffTex[type];
}

Texture2D* GetSpecularFalloffTexture()
{
    return gSpecFalloff;
}

void EmptyDot3(Texture2D*, UInt8* pixel, int, int, int, int)
{
    Set(pixel, 127, 127, 255, 0);
}

void White(Texture2D*, UInt8* pixel, int, int, int, int)
{
    Set(pixel, 255, 255, 255, 255);
}

void Black(Texture2D*, UInt8* pixel, int, int, int, int)
{
    Set(pixel, 0, 0, 0, 0);
}

void Red(Texture2D*, UInt8* pixel, int, int, int, int)
{
    Set(pixel, 255, 0, 0, 0);
}

void Gray(Texture2D*, UInt8* pixel, int, int, int, int)
{
    Set(pixel, 127, 127, 127, 127);
}

void GrayscaleRamp(Texture2D*, UInt8* pixel, int x, int, int, int)
{
    const UInt8 value = UInt8(std::min(x, 255));
    Set(pixel, value, value, value, value);
}

void DepthRainbow(Texture2D*, UInt8* pixel, int x, int, int, int)
{
    // Splits the column into two base-32 digits, red the low one and green the high one: x = 1000
    // gives 8 and 31, and 31 * 32 + 8 is 1000. At a width of 1024 both digits stay below 32.
    Set(pixel, UInt8(x % 32), UInt8(x / 32), 0, 0);
}

void DepthRainbow2(Texture2D*, UInt8* pixel, int x, int, int, int)
{
    Set(pixel, 0, 0, UInt8(x % 32), UInt8(x / 32));
}

void Empty2D(Texture2D*, UInt8* pixel, int, int, int, int)
{
    Set(pixel, 128, 128, 128, 128);
}

void SpecFalloff(Texture2D*, UInt8* pixel, int x, int y, int width, int height)
{
    // The exponent grows from 0.5 in the first row to 64.5 in the last, so the curve gets steeper
    // with y. At 128 x 64, x = 64 gives 181 in row 0 and 0 in the last row. Both sizes must be at
    // least 2, or the divisions are by zero.
    const float base = float(x) / float(width - 1);
    const float power = 0.5f + 64.0f * float(y) / float(height - 1);
    pixel[0] = ToByte(255.0f * std::pow(base, power));
}

void FallOff1D(Texture2D*, UInt8* pixel, int x, int, int width, int)
{
    const int half = width / 2;
    // Peaks at the middle column and falls in a straight line, because the squaring below undoes
    // the square root. At width 64, x = 0 gives 0, x = 32 gives 255 and x = 40 gives 0.75, stored
    // as 191.
    float value = 1.0f - float(std::abs(x - half)) / float(half);
    value = std::sqrt(std::max(value, 0.0f));
    pixel[0] = ToByte(255.0f * value * value);
}

void FallOff2D(Texture2D*, UInt8* pixel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float dx = float(x - halfWidth) / float(halfWidth);
    const float dy = float(y - halfHeight) / float(halfHeight);
    // The squared distance from the centre, capped at 1 so that the corners give 0. At 64 x 64,
    // (48, 32) has dx = 0.5 and d = 0.25, stored as 191.
    const float d = std::min(dx * dx + dy * dy, 1.0f);
    pixel[0] = ToByte(255.0f * (1.0f - d));
}

void SpotFallOff(Texture2D*, UInt8* pixel, int x, int, int width, int)
{
    // Column 0 is forced to 0, so with clamping a coordinate below the first texel reads 0. At
    // width 64 the ramp then runs from 251 at x = 1 down to 0 at x = 63.
    pixel[0] = x == 0 ? 0 : UInt8(255 - int(255.0f * float(x) / float(width - 1)));
}

void SpotFallOffNoAtten(Texture2D*, UInt8* pixel, int x, int, int, int)
{
    pixel[0] = x == 0 ? 0 : 255;
}
}
