#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

int gUserMinAniso = 1;
int gUserMaxAniso = 16;

void TextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = kTexWrapRepeat;
}

int TextureSettings::GetAppliedAnisoLevel(bool noAniso) const
{
    if (noAniso || m_FilterMode == kTexFilterNearest)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    if (m_Aniso > gUserMaxAniso)
        return gUserMaxAniso;
    return m_Aniso;
}

void TextureSettings::Apply(unsigned name, TextureDimension dimension, bool hasMipMap, bool noAniso) const
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !device->IsTextureCreated(name))
        return;
    // Values from a file reach the device only as values of its enumerations: wrap modes 3 to 5
    // are the device's to refuse (it clamps), and anything else is taken as one of them; a filter
    // mode it does not know it refuses as its count.
    const int wrap = m_WrapMode >= 0 && m_WrapMode < kTexWrapCount ? m_WrapMode : kTexWrapCount - 1;
    const int filter = m_FilterMode >= 0 && m_FilterMode < kTexFilterCount ? m_FilterMode : kTexFilterCount;
    device->SetTextureParams(name, dimension, TextureFilterMode(filter), TextureWrapMode(wrap), GetAppliedAnisoLevel(noAniso), hasMipMap);
}

void TextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}
