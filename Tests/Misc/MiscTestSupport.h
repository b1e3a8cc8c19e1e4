#pragma once
// Test helpers of the settings and preferences tests: a folder of the test's own, and the
// process's preferences store pointed into it for the test's lifetime.
#include "Runtime/Misc/UserDefaults.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/halvo-misc-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
        EXPECT_FALSE(m_Path.empty());
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string PathOf(const std::string& name) const { return AppendPathName(m_Path, name); }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const std::string& contents)
    {
        std::ofstream(path, std::ios::binary) << contents;
    }

private:
    std::string m_Path;
};

// Points the process's preferences at a fresh file, so no test reads or writes the user's own.
class ScopedPreferencesFile
{
public:
    ScopedPreferencesFile() : m_Path(m_Folder.PathOf("player.prefs")) { SetUserDefaultsFilePath(m_Path); }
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
