#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/BaseClasses/PPtr.h"

IMPLEMENT_CLASS(RenderTexture)

void RenderTexture::ReleaseAll()
{
}

namespace
{
// Kept by instance ID: a destroyed texture reads as the screen.
int gActiveRenderTexture = 0;
}

void RenderTexture::SetActive(RenderTexture* texture)
{
    gActiveRenderTexture = texture != nullptr ? texture->GetInstanceID() : 0;
}

RenderTexture* RenderTexture::GetActive()
{
    return dynamic_instanceID_cast<RenderTexture*>(gActiveRenderTexture);
}
