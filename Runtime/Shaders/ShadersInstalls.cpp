#include "Runtime/Shaders/ShadersInstalls.h"

#include "External/varnix/Library/intshader.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
// Fallbacks and passes taken from other shaders are found through the name map.
const Varnix::ShaderLookupHooks kNameMap = {&FindVarnixShader};
}

void InstallShadersIntoLowerLayers()
{
    Varnix::SetShaderLookupHooks(&kNameMap);
}
