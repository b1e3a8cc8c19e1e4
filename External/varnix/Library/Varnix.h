#pragma once
// Start-up and shut-down of the shader description language, and the module state its passes
// share: the base state every parse starts from, the shader and pass being applied, the global
// maximum level of detail, the current lightmap, the control flags of state application and the
// clean-up a special pass leaves for whoever applies the next pass.
#include "External/varnix/Library/properties.h"

class Texture;
class Texture2D;

namespace Varnix
{
class IntShader;
class Pass;
class ShaderState;

// Makes the base state and the shared global property sheet with its common slots and encode
// constants, and installs the sheet as global sheet 0; a second call does nothing.
void InitVarnix();
// Deletes the shared global sheet, the base state, the property-name table and the keyword table
// and empties the light sheet's slot (shutdown). InitVarnix may start the language again
// afterwards.
void CleanupVarnix();
// Gives a built-in texture its name in the shared global sheet, once the language has started;
// before that, and after its shutdown, nothing.
void PublishBuiltinTexture(const char* name, Texture2D* texture);

// The shader whose sheets property values are looked up in while a pass is set up; null
// outside a pass set-up.
extern IntShader* currentShader;
// The pass applied last; a pass clears it when it goes.
extern Pass* currentPass;
// The state every parse starts from; owned, set by SetBaseState.
extern ShaderState* baseState;
// Subshaders are picked for at most this level of detail, unless a shader sets its own.
extern int g_GlobalMaximumShaderLOD;

// The new base state is a copy of the state without its channel bindings, or the defaults
// without one.
void SetBaseState(const ShaderState* state);

enum ControlFlags
{
    kControlSetsFog = 1,
    kControlSetsColorMask = 2
};
// What state application sets: every flag, always.
int GetControlFlags();

// A special pass may leave one function to run before the next pass is applied or when a render
// queue has been drawn. Whoever gets there first runs it once.
typedef void CleanupFunction();
extern CleanupFunction* g_CleanupFunction;
void RunPendingCleanupFunction();

// The lightmap that environments in lightmap mode bind, with its scale x, scale y, offset x and
// offset y. The render queue sets it around lightmapped renderers.
void SetCurrentLightmap(const float scaleOffset[4], unsigned texture);
void ClearCurrentLightmap();
const float* GetCurrentLightmapST();
unsigned GetCurrentLightmapTexture();

// The device texture name of global sheet 0's texture environment of that name; 0 when none.
unsigned FindGlobalTexture(FastPropertyName name);
// Makes the texture (null: none) global sheet 0's texture of that name, with a plain matrix:
// a picture one pass or filter drew for the next to read.
void SetGlobalTexture(FastPropertyName name, Texture* texture);

// Clears the current render target through the device; asked to clear nothing, it makes no call.
void ClearBuffers(bool clearColor, bool clearDepth, const float color[4], float depth);
}
