#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <string>
#include <vector>

// The scenes the player was built from, in build order, their files in the "Data" folder, and
// the engine version the content was made with.
class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BuildSettings(ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The first level whose bare scene name (no folders, no extension) matches, ignoring case; -1 if none.
    int GetLevelIndex(const std::string& name) const;
    // The bare scene name of a level; empty outside the list.
    std::string GetLevelName(int index) const;
    // The level's file in the "Data" folder ("mainData", "level0", ...); empty outside the list.
    std::string GetLevelPathName(int index) const;
    int GetLevelCount() const { return (int)levels.size(); }

    const std::string& GetVersion() const { return m_Version; }
    int GetIntVersion() const { return m_IntVersion; }
    // Players are built for release; no build stores the flag.
    bool GetIsDebugBuild() const { return false; }

    // The build's scenes as project paths, in build order.
    std::vector<std::string> levels;

private:
    std::vector<std::string> m_LevelPathNames;
    int m_IntVersion;
    std::string m_Version;
};

BuildSettings* GetBuildSettings();

// Packs a version text such as "2.1a1" into a number whose hexadecimal digits read like the
// version, so that numeric order is version order; 0 for the empty text.
int GetNumericVersion(const std::string& version);
