#pragma once
// Start-up of the shader description language and the services its passes offer the loader.

namespace Varnix
{
void InitVarnix();

// A pass that renders into a temporary texture.
class R2TPass
{
public:
    // Empties the list of temporary textures the passes hold.
    static void DidClearAllTempRenderTextures();
};
}
