#include "Runtime/Graphics/Texture.h"

IMPLEMENT_ABSTRACT_CLASS(Texture)

void Texture::SetAnisoLimit(int)
{
}

void Texture::SetMasterTextureLimit(int)
{
}
