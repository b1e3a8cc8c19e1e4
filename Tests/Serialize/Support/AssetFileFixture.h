#pragma once
// A test with its own persistent manager, its own temporary folder and the asset test classes;
// every test object still live at the end is destroyed before the manager goes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Serialize/Support/AssetTestClasses.h"

// Every format version the player reads, each in the byte orders files of it were written in.
const std::vector<std::pair<SInt32, bool>>& StoredFormats();
// "v6_big" and the like, for the names of parameterized tests.
std::string StoredFormatName(const testing::TestParamInfo<std::pair<SInt32, bool>>& info);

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

    // Writes the object (file ID 1, then its companions from file ID 2 on) into a file of the
    // format version and byte order with its stored tree edited as an older build wrote it, then
    // reads the file in a fresh manager: the object read and awoken, or null. The written objects
    // go with the first manager; the object read goes at the next call or at the end of the test,
    // before a manager that could give its instance ID to another.
    Object* ReadBackWithStoredTree(Object& object, const std::function<void(TypeTree&)>& edit, SInt32 version, bool bigEndian,
        const std::vector<Object*>& companions = {});
    // The same with one field stored under an older name.
    Object* ReadBackUnderOldFieldName(Object& object, const std::string& field, const std::string& oldName, SInt32 version,
        bool bigEndian);

    static bool WriteBytes(const std::string& path, const std::vector<UInt8>& bytes);
    static std::vector<UInt8> ReadBytes(const std::string& path);

private:
    void DestroyReadBack();

    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<int> m_ReadBack;
    std::string m_Folder;
};
