#pragma once
// A texture's sampling settings as stored ("GLTextureSettings") and their application to the
// device texture, with the anisotropic limits every texture shares.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Lowest and highest anisotropic level handed to the device; the quality settings move them.
extern int gUserMinAniso;
extern int gUserMaxAniso;

struct TextureSettings
{
    DECLARE_SERIALIZE(GLTextureSettings)

    int m_FilterMode;
    int m_Aniso;
    float m_MipBias;
    int m_WrapMode;

    TextureSettings() { Reset(); }
    // Bilinear, level 1, no bias, repeat.
    void Reset();

    // Sets the sampling of the device texture `name` when it exists, with the anisotropic level
    // clamped to the shared limits (1 for point filtering or noAniso). Without a device nothing
    // happens: textures made by tools keep their settings until a device uploads them.
    void Apply(unsigned name, TextureDimension dimension, bool hasMipMap, bool noAniso) const;
    // The anisotropic level Apply passes for these settings.
    int GetAppliedAnisoLevel(bool noAniso) const;

    // Stores both limits; a minimum below 1 or a maximum above 16 is reported and kept.
    static void SetAnisoLimits(int minimum, int maximum);
};

template <class TransferFunction>
void TextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}
