#include "Runtime/Graphics/RenderTexture.h"

IMPLEMENT_CLASS(RenderTexture)

void RenderTexture::ReleaseAll()
{
}

void RenderTexture::SetActive(RenderTexture*)
{
}
