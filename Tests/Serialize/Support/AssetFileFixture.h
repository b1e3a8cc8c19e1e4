#pragma once
// A test with its own persistent manager, its own temporary folder and the asset test classes;
// every test object still live at the end is destroyed before the manager goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Serialize/Support/AssetTestClasses.h"

class AssetFileFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    PathNamePersistentManager& Manager() { return *m_Manager; }
    // A path inside the test's own folder.
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    // Replaces the manager with a fresh one, as a new run of the player would have.
    void RestartManager();

    static bool WriteBytes(const std::string& path, const std::vector<UInt8>& bytes);
    static std::vector<UInt8> ReadBytes(const std::string& path);

private:
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::string m_Folder;
};
