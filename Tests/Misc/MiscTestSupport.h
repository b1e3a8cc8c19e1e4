#pragma once
// Test helpers of the settings and preferences tests: the process's preferences store pointed into
// a folder of the test's own for the test's lifetime.
#include "Runtime/Misc/UserDefaults.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Points the process's preferences at a fresh file, so no test reads or writes the user's own.
class ScopedPreferencesFile
{
public:
    ScopedPreferencesFile() : m_Path(m_Folder.Join("player.prefs")) { SetUserDefaultsFilePath(m_Path); }
    // Settles pending changes while the folder still exists; the store then holds nothing unsaved.
    ~ScopedPreferencesFile() { SetUserDefaultsFilePath(m_Path); }
    ScopedPreferencesFile(const ScopedPreferencesFile&) = delete;
    ScopedPreferencesFile& operator=(const ScopedPreferencesFile&) = delete;

    const std::string& Path() const { return m_Path; }
    const TemporaryFolder& Folder() const { return m_Folder; }

private:
    TemporaryFolder m_Folder;
    std::string m_Path;
};
