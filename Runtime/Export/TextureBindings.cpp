#include "Runtime/Export/TextureBindings.h"

#include "Runtime/Graphics/Texture.h"

int Texture_CUSTOM_Internal_GetWidth(Reference<Texture> mono)
{
    Texture* texture = GetReference(mono);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

int Texture_CUSTOM_Internal_GetHeight(Reference<Texture> mono)
{
    Texture* texture = GetReference(mono);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}
