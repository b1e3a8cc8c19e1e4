#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

// The seven named graphics quality levels and the current one, which decides the pixel lights,
// the bones blended by skinning and the texture limits. The player's choice of level outlives
// the run in the player preference "HalvoGraphicsQuality".
class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One quality level.
    struct QualitySetting
    {
        DECLARE_SERIALIZE(QualitySetting)

        int pixelLightCount;
        int shadows;
        int shadowResolution;
        int shadowCascades;
        float shadowDistance;
        int blendWeights;
        int textureQuality;
        int anisotropicTextures;
        int antiAliasing;
        bool softVegetation;
        bool syncToVBL;

        // Brings every checked value into its range.
        void CheckConsistency();
    };

    enum
    {
        kLevelCount = 7,
        // The last level ("WebPlayer") is stored and checked but never selected.
        kMaxSelectableLevel = 5,
    };

    explicit QualitySettings(ObjectCreationMode mode);

    static void InitializeClass() {}
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // Hands the current level's texture settings to the textures; the argument is not used:
    // the current level is always the one applied.
    void Apply(int level);

    int GetCurrentIndex() const { return m_EditorQuality; }
    // Selects the level (clamped to the selectable ones), remembers it in the preferences and
    // applies it; selecting the current level does nothing.
    void SetCurrentIndex(int index);

    // The current level. Until the settings are awakened the stored index may be anything;
    // it is clamped for the lookup.
    const QualitySetting& GetCurrent() const { return m_Levels[ClampSelectable(m_EditorQuality)]; }
    // The level at an index; indices outside 0 to kLevelCount - 1 give the nearest level.
    const QualitySetting& GetLevel(int index) const { return m_Levels[ClampLevel(index)]; }
    QualitySetting& GetLevel(int index) { return m_Levels[ClampLevel(index)]; }
    // The level's stored name; empty outside 0 to kLevelCount - 1.
    static const char* GetLevelName(int index);

    static int ClampSelectable(int index) { return index < 0 ? 0 : index > kMaxSelectableLevel ? kMaxSelectableLevel : index; }

    int GetDefaultStandaloneQuality() const { return m_DefaultStandaloneQuality; }
    int GetDefaultWebPlayerQuality() const { return m_DefaultWebPlayerQuality; }

    // Change only the current level; nothing is checked or applied.
    void SetPixelLightCount(int count);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetSoftVegetation(bool soft);

private:
    static int ClampLevel(int index) { return index < 0 ? 0 : index >= kLevelCount ? kLevelCount - 1 : index; }
    QualitySetting& Current() { return m_Levels[ClampSelectable(m_EditorQuality)]; }

    int m_DefaultStandaloneQuality;
    int m_DefaultWebPlayerQuality;
    int m_EditorQuality;
    QualitySetting m_Levels[kLevelCount];
};

QualitySettings* GetQualitySettings();
