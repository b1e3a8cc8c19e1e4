#pragma once
// The values callers hand the graphics device: render-state enumerations, texture kinds and the
// light description. Their numbers come from shader text, stored files and scripts, so the
// device checks every one before it indexes a table with it.

// Depth and alpha test functions; 0 switches the test off.
enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

enum DepthWriteMode
{
    kDepthWriteOff = 0,
    kDepthWriteOn,
    // Whatever SetAppDepthWriteMode chose last (on at first).
    kDepthWriteApp,
    kDepthWriteCount
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    // Constant-colour factors: OpenGL ES 1.1 has none.
    kBlendConstantColor,
    kBlendOneMinusConstantColor,
    kBlendConstantAlpha,
    kBlendOneMinusConstantAlpha,
    // The application's pair, set by SetAppBlendModes (one and zero at first).
    kBlendAppSrc,
    kBlendAppDst,
    kBlendCount
};

enum CullMode
{
    kCullOff = 0,
    kCullFront,
    kCullBack
};

enum NormalizationMode
{
    kNormalizationDisabled = 0,
    kNormalizationScale,
    kNormalizationFull
};

enum ColorMaterialMode
{
    kColorMatDisabled = 0,
    kColorMatAmbient,
    kColorMatDiffuse,
    kColorMatSpecular,
    kColorMatEmission,
    kColorMatAmbientAndDiffuse,
    kColorMatCount
};

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear,
    kFogExp,
    kFogExp2,
    kFogModeCount
};

// How a texture unit makes its coordinates.
enum TexGenMode
{
    kTexGenNone = 0,
    kTexGenSphereMap,
    kTexGenObject,
    kTexGenEyeLinear,
    kTexGenCubeReflect,
    kTexGenCubeNormal,
    kTexGenCount
};

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimRect = 5,
    kTexDimAny = 6
};

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear,
    kTexFilterTrilinear,
    kTexFilterCount
};

// Modes 2 to 5 come from other platforms' files: 2 clamps, the rest this device cannot do.
enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp,
    kTexWrapCount = 6
};

enum
{
    // Texture units and light slots the device keeps state for.
    kMaxSupportedTextureUnits = 16,
    kMaxSupportedVertexLights = 8
};

// One fixed-function light as SetLight takes it.
struct GfxVertexLight
{
    // w = 0: a directional light, x, y, z the direction its light travels.
    float position[4];
    float spotDirection[4];
    float color[4];
    // Not used by the device.
    float range;
    float quadAtten;
    // Degrees; -1 when the light is not a spot light.
    float spotAngle;
};
