#pragma once
// The small textures the engine makes itself once the device exists: the default texture of
// unbound 2D texture properties, constant colours, ramps and the falloff textures of the light
// code. They live until the process ends.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"

class Texture2D;

namespace builtintex
{
enum FalloffTextureType
{
    kFalloffOneDimensional = 0,
    kFalloffTwoDimensional = 1,
    kFalloffThreeDimensional = 2,
};

enum SpotFalloffTextureType
{
    kSpotFalloffAttenuated = 0,
    kSpotFalloffNotAttenuated = 1,
};

// Writes the pixel (x, y) of a width x height texture at pixel.
typedef void TextureGenerator(Texture2D* texture, UInt8* pixel, int x, int y, int width, int height);

// Shaders reach most built-in textures by name, as texture properties of the shared global sheet.
// The shader language installs how to publish one; by default, and while the language is not
// started, there is nothing to publish them in.
struct BuiltinTextureHooks
{
    void (*publish)(const char* name, Texture2D* texture);
};
// Null puts the default back.
void SetBuiltinTextureHooks(const BuiltinTextureHooks* hooks);

// Makes every built-in texture once a device exists; later calls, and calls without a device,
// make nothing.
void GenerateBuiltinTextures();
// The device name of the default texture of a dimension (0 when there is none).
unsigned GetDefaultTexture(TextureDimension dimension);
Texture2D* GetWhiteTexture();
// Null when not made (the three-dimensional one needs volume textures).
Texture2D* GetFalloffTexture(FalloffTextureType type);
Texture2D* GetSpotFalloffTexture(SpotFalloffTextureType type);
Texture2D* GetSpecularFalloffTexture();

// A texture of no asset file with hide flags 13 and no mip maps, its pixels written row by row
// by the generator, then prepared and uploaded.
Texture2D* BuildTexture(int width, int height, TextureFormat format, TextureGenerator* generator);

// The generators.
void EmptyDot3(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void White(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void Black(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void Red(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void Gray(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void GrayscaleRamp(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void DepthRainbow(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void DepthRainbow2(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void Empty2D(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void SpecFalloff(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void FallOff1D(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void FallOff2D(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void SpotFallOff(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
void SpotFallOffNoAtten(Texture2D*, UInt8* pixel, int x, int y, int width, int height);
}

// Filled by GenerateBuiltinTextures: device names of the default textures by dimension (entry 6,
// any dimension, is the 2D one) and the textures the light code and GUI fetch.
extern unsigned gDefaultTextures[7];
extern PPtr<Texture2D> gWhiteTex;
extern PPtr<Texture2D> gFalloffTex[3];
extern PPtr<Texture2D> gSpotFalloffTex[2];
extern PPtr<Texture2D> gSpecFalloff;
