#pragma once
// What the graphics device can do, filled once before the device is made and read by every
// subsystem that draws. Needs no GL: tools and GL-less tests fill it the same way the player does,
// so shader passes decide their support identically everywhere.
#include <string>

struct GraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;

    bool hasVertexPrograms = false;
    bool hasFragmentPrograms = false;
    int maxLights = 0;
    bool hasAnisoFilter = false;
    int maxAnisoLevel = 0;
    bool clearBeforeSkybox = false;
    bool hasAlphaToCoverage = false;
    bool hasBlendColor = false;
    bool hasBlendSrcColorAsSource = false;
    bool hasLightTextures = false;
    bool hasMipMappedRenderTargets = false;
    float graphicsMemoryMB = 0.0f;
    int maxTexUnits = 0;
    int maxTextureSize = 0;
    int maxRenderTextureSize = 0;
    // Indexed by RenderTextureFormat: 0 colour, 1 depth.
    bool renderTextureFormats[2] = {false, false};
    bool hasCubeMaps = false;
    bool has3DTextures = false;
    bool hasRectTextures = false;
    bool hasRenderToTexture = false;
    bool hasScreenCopyTargets = false;
    bool hasRenderToCubemap = false;
    // Strided vertex copies and GUI textures swap red and blue of 32-bit colours when set.
    bool needsSwappedVertexColors = false;
    float rgbaEncodeBias = 0.0f;
    bool lightAttenuationFlag = false;
    bool needsRenderTargetClearWorkaround = false;
    bool screenFlag = false;
    bool cubemapRenderFlag = false;
    bool clearColorFlag = false;

    // The fixed values of the OpenGL ES 1.1 device.
    void InitGLES();
};

extern GraphicsCaps gGraphicsCaps;
