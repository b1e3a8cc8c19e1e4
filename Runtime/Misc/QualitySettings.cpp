/*
 * Holds a table of graphics quality levels and the index of the one in force, and passes that
 * level's texture limits to Texture. Construction fills in the defaults and a transfer may replace
 * them. AwakeFromLoad then clamps the levels, lets the player's saved choice override the loaded
 * index and applies the result. Later changes of level go through SetCurrentIndex, which saves and
 * applies them, while the single-value setters only edit the current level in place.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>

IMPLEMENT_CLASS_HAS_INIT(QualitySettings)

namespace
{
const char* const kQualityPreference = "HalvoGraphicsQuality";

// These strings also name the levels in the transfer, and their order must match kDefaultLevels:
// index 3 is "Good" in both.
const char* const kLevelNames[QualitySettings::kLevelCount] = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic", "WebPlayer",
};

const QualitySettings::QualitySetting kDefaultLevels[QualitySettings::kLevelCount] = {
    // pixel lights, shadows, resolution, cascades, distance, blend weights, texture quality,
    // anisotropic, anti-aliasing, soft vegetation, sync to vertical blank
    {0, 0, 0, 1, 30.0f, 1, 1, 0, 0, false, false},
    {0, 0, 0, 1, 30.0f, 2, 0, 0, 0, false, false},
    {1, 1, 0, 1, 30.0f, 2, 0, 1, 0, false, false},
    {2, 2, 1, 2, 100.0f, 2, 0, 1, 0, true, false},
    {3, 2, 2, 2, 150.0f, 4, 0, 2, 2, true, false},
    {4, 2, 2, 4, 300.0f, 4, 0, 2, 2, true, false},
    {2, 1, 1, 1, 150.0f, 2, 0, 1, 2, true, false},
};
}

// The order of these calls is the order in which the values are transferred, so it must not change
// by itself. Align comes after the two bools so that the data behind them starts aligned.
template <class TransferFunction>
void QualitySettings::QualitySetting::Transfer(TransferFunction& transfer)
{
    TRANSFER(pixelLightCount);
    TRANSFER(shadows);
    TRANSFER(shadowResolution);
    TRANSFER(shadowCascades);
    TRANSFER(shadowDistance);
    TRANSFER(blendWeights);
    TRANSFER(textureQuality);
    TRANSFER(anisotropicTextures);
    TRANSFER(antiAliasing);
    TRANSFER(softVegetation);
    TRANSFER(syncToVBL);
    transfer.Align();
}

// Blend weights are rounded down to a supported count rather than just clamped: 3 becomes 2, and 7
// becomes 4.
void QualitySettings::QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 2);
    shadowCascades = std::clamp(shadowCascades, 1, 4);
    // Skinning blends one, two or four bones.
    if (blendWeights <= 1)
        blendWeights = 1;
    else if (blendWeights <= 3)
        blendWeights = 2;
    else
        blendWeights = 4;
    textureQuality = std::clamp(textureQuality, 0, 3);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 3);
}

QualitySettings::QualitySettings(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    Reset();
}

// The constructor relies on this to give the members their first values, since none of them has an
// initializer.
void QualitySettings::Reset()
{
    m_DefaultStandaloneQuality = 3;
    m_DefaultWebPlayerQuality = 3;
    m_EditorQuality = 3;
    std::copy(kDefaultLevels, kDefaultLevels + kLevelCount, m_Levels);
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_DefaultStandaloneQuality);
    TRANSFER(m_DefaultWebPlayerQuality);
    TRANSFER(m_EditorQuality);
    for (int level = 0; level < kLevelCount; ++level)
        transfer.Transfer(m_Levels[level], kLevelNames[level]);
}

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

const char* QualitySettings::GetLevelName(int index)
{
    if (index < 0 || index >= kLevelCount)
        return "";
    return kLevelNames[index];
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The levels come from a file: keep them in range even where the loader runs no
    // consistency checks, since skinning and the textures take them as counts.
    for (QualitySetting& level : m_Levels)
        level.CheckConsistency();
    // The saved preference wins, and the loaded index serves only as the fallback. Clamping guards
    // against odd stored values: a saved 9 selects level 5.
    m_EditorQuality = ClampSelectable(PlayerPrefs::GetInt(kQualityPreference, m_EditorQuality));
    Apply(-1);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    for (QualitySetting& level : m_Levels)
        level.CheckConsistency();
    m_EditorQuality = ClampSelectable(m_EditorQuality);
}

void QualitySettings::Apply(int)
{
    const QualitySetting& current = GetCurrent();
    Texture::SetAnisoLimit(current.anisotropicTextures);
    Texture::SetMasterTextureLimit(current.textureQuality);
}

void QualitySettings::SetCurrentIndex(int index)
{
    // Clamping comes before the comparison, so asking for 6 while level 5 is current counts as no
    // change and writes nothing.
    index = ClampSelectable(index);
    if (index == m_EditorQuality)
        return;
    m_EditorQuality = index;
    SetDirty();
    PlayerPrefs::SetInt(kQualityPreference, index);
    Apply(-1);
}

// The new value goes into the level's own entry in m_Levels, so it is still there after switching
// to another level and back.
void QualitySettings::SetPixelLightCount(int count)
{
    Current().pixelLightCount = count;
    SetDirty();
}

void QualitySettings::SetShadowCascades(int cascades)
{
    Current().shadowCascades = cascades;
    SetDirty();
}

void QualitySettings::SetShadowDistance(float distance)
{
    Current().shadowDistance = distance;
    SetDirty();
}

void QualitySettings::SetSoftVegetation(bool soft)
{
    Current().softVegetation = soft;
    SetDirty();
}

QualitySettings* GetQualitySettings()
{
    return static_cast<QualitySettings*>(GetManagerFromContext(ManagerContext::kQualitySettings));
}
