/*
 * Declares a global manager that is mostly read: its values come from Reset or from serialization,
 * and the inline getters hand them out unchanged. Running in the background is the one choice with
 * a setter, which also marks the object dirty. The names are checked again after a load and on a
 * consistency check.
 */
#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <string>

// The project's player-wide choices: company and product names, the default screen, running in
// the background, and version numbers of the content.
class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PlayerSettings(ObjectCreationMode mode);

    // Restores the defaults of the serialized fields; the two web page strings are left as they
    // are.
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // The string getters return references to members, so a caller that needs the text after a
    // change or beyond the object's life must copy it.
    const std::string& GetCompanyName() const { return m_CompanyName; }
    const std::string& GetProductName() const { return m_ProductName; }
    int GetDefaultScreenWidth() const { return m_DefaultScreenWidth; }
    int GetDefaultScreenHeight() const { return m_DefaultScreenHeight; }
    int GetDefaultWebScreenWidth() const { return m_DefaultWebScreenWidth; }
    int GetDefaultWebScreenHeight() const { return m_DefaultWebScreenHeight; }
    int GetDisplayResolutionDialog() const { return m_DisplayResolutionDialog; }
    bool GetDefaultIsFullScreen() const { return m_DefaultIsFullScreen; }
    bool GetUseAlphaInDashboard() const { return m_UseAlphaInDashboard; }
    bool GetRunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool run);
    bool GetCaptureSingleScreen() const { return m_CaptureSingleScreen; }
    int GetFirstStreamedLevelWithResources() const { return m_FirstStreamedLevelWithResources; }
    int GetRebuildLibraryVersion() const { return m_RebuildLibraryVersion; }
    int GetForwardCompatibleVersion() const { return m_ForwardCompatibleVersion; }
    int GetStandardAssetsVersion() const { return m_StandardAssetsVersion; }
    // What a hosting web page handed the player; never stored, and empty on this device.
    const std::string& GetSrcValue() const { return m_SrcValue; }
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }

private:
    // Replaces an empty company name, and a product name that is empty or the engine player's own.
    void RepairNames();

    std::string m_CompanyName;
    std::string m_ProductName;
    // A new field here needs a default in Reset, and a line in Transfer if it is to be stored.
    int m_DefaultScreenWidth;
    int m_DefaultScreenHeight;
    int m_DefaultWebScreenWidth;
    int m_DefaultWebScreenHeight;
    int m_DisplayResolutionDialog;
    bool m_DefaultIsFullScreen;
    bool m_UseAlphaInDashboard;
    bool m_RunInBackground;
    bool m_CaptureSingleScreen;
    int m_FirstStreamedLevelWithResources;
    int m_RebuildLibraryVersion;
    int m_ForwardCompatibleVersion;
    int m_StandardAssetsVersion;
    // Neither Reset nor Transfer touches these two strings.
    std::string m_SrcValue;
    std::string m_AbsoluteURL;
};

PlayerSettings* GetPlayerSettings();
