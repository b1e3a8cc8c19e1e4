#pragma once
// Start-up of the shader description language, the module state its passes share (the shader
// being applied, the current lightmap) and the services its passes offer the loader.
#include "External/varnix/Library/properties.h"

namespace Varnix
{
class IntShader;

// Makes the shared global property sheet with its common slots and encode constants and
// installs it as global sheet 0; a second call does nothing.
void InitVarnix();

// The shader whose sheets property values are looked up in while a pass is set up; null
// outside a pass set-up.
extern IntShader* currentShader;

// The lightmap that environments in lightmap mode bind, with its scale x, scale y, offset x and
// offset y. The render queue sets it around lightmapped renderers.
void SetCurrentLightmap(const float scaleOffset[4], unsigned texture);
void ClearCurrentLightmap();
const float* GetCurrentLightmapST();
unsigned GetCurrentLightmapTexture();

// The device texture name of global sheet 0's texture environment of that name; 0 when none.
unsigned FindGlobalTexture(FastPropertyName name);

// A pass that renders into a temporary texture.
class R2TPass
{
public:
    // Empties the list of temporary textures the passes hold.
    static void DidClearAllTempRenderTextures();
};
}
