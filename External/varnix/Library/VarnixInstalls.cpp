#include "External/varnix/Library/VarnixInstalls.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture.h"

namespace
{
// Textures push later changes of their mip bias and UV scale into the environments showing them.
void TextureMipBiasChanged(Varnix::TexEnv& texEnv, const Texture& texture)
{
    texEnv.SetMipBias(texture.GetSettings().m_MipBias);
}

void TextureUVScaleChanged(Varnix::TexEnv& texEnv, const Texture& texture)
{
    texEnv.SetUVScale(texture.GetUVScaleX(), texture.GetUVScaleY());
}

const TexEnvNotifyHooks kTexEnvNotify = {&TextureMipBiasChanged, &TextureUVScaleChanged};
// Built-in textures are named in the shared global sheet while the language runs.
const builtintex::BuiltinTextureHooks kBuiltinTextures = {&Varnix::PublishBuiltinTexture};
}

void InstallVarnixIntoLowerLayers()
{
    SetTexEnvNotifyHooks(&kTexEnvNotify);
    builtintex::SetBuiltinTextureHooks(&kBuiltinTextures);
}
