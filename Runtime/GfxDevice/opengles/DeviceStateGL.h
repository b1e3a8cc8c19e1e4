#pragma once
// The GL state the device has set, compared with every request so that repeats make no GL
// call. InvalidateState fills it with sentinels no request matches.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

class DynamicGLESVBO;

struct TextureUnitStateGLES
{
    unsigned texture;
    // Combiner words last applied to the unit.
    unsigned combColor;
    unsigned combAlpha;
    float color[4];
    // What SetTextureTransform recorded; BeforeDrawCall applies it.
    int texGen;
    Matrix4x4f matrix;
    float bias;
    bool enabled;

    void Invalidate();
};

struct VertexLightStateGLES
{
    int enabled;
    float attenQuad;
    float spotAngle;

    void Invalidate();
};

struct DeviceStateGL
{
    int depthFunc;
    int depthWrite;
    int blending;
    int srcBlend;
    int destBlend;
    int alphaFunc;
    float alphaValue;
    int alphaToCoverage;
    int culling;
    // The three flags whose parity picks the front face; InvalidateState keeps them.
    bool appBackfaceMode;
    bool userBackfaceMode;
    bool invertProjectionMatrix;
    int normalization;
    int scissor;
    int lighting;
    float matDiffuse[4];
    float matAmbient[4];
    float matSpecular[4];
    float matEmissive[4];
    float ambient[4];
    float matShininess;
    int colorMaterial;
    int fogMode;
    float fogColor[4];
    float fogStart;
    float fogEnd;
    float fogDensity;
    int colorWriteMask;
    TextureUnitStateGLES textures[kMaxSupportedTextureUnits];
    VertexLightStateGLES vertexLights[kMaxSupportedVertexLights];
    // Not reset by InvalidateState.
    int viewport[4];
    int scissorRect[4];

    DeviceStateGL();
    // Every cached value to its sentinel; the back-face flags and the rectangles stay.
    void Invalidate();
};
