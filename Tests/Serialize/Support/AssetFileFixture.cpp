/*
 * Gives each asset test a fresh manager and a folder of its own, and can pass an object through a
 * file whose stored type tree was edited. A read-back first drops the previous result, writes the
 * file, destroys the written objects, replaces the manager and only then loads. The instance IDs
 * it loaded stay in m_ReadBack until the next read-back or TearDown destroys their objects.
 * Objects must always go before the manager they were loaded through.
 */
#include "Tests/Serialize/Support/AssetFileFixture.h"

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tools/AssetWriter/AssetFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <unistd.h>

namespace
{
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}
}

const std::vector<std::pair<SInt32, bool>>& StoredFormats()
{
    static const std::vector<std::pair<SInt32, bool>> kFormats = {{2, false}, {3, false}, {3, true}, {4, false}, {5, true}, {6, false},
        {6, true}};
    return kFormats;
}

std::string StoredFormatName(const testing::TestParamInfo<std::pair<SInt32, bool>>& info)
{
    return "v" + std::to_string(info.param.first) + (info.param.second ? "_big" : "_little");
}

void AssetFileFixture::SetUp()
{
    AssetTest::RegisterClasses();
    // These records are static and outlive a test, so whatever an earlier test left in them is
    // cleared here.
    AssetTest::AwakeLog().clear();
    AssetTest::ConsistencyChecks() = 0;
    AssetTest::FollowLinksOnAwake() = true;
    m_Manager.reset(new PathNamePersistentManager(0, 2));
    m_Folder = MakeTestFolder("asset");
    ASSERT_FALSE(m_Folder.empty());
}

void AssetFileFixture::TearDown()
{
    DestroyReadBack();
    AssetTest::DestroyLiveObjects();
    m_Manager.reset();
    // FTW_DEPTH visits a folder's contents before the folder, which remove can delete only when
    // empty, and FTW_PHYS keeps the walk from following symbolic links out of it. TearDown also
    // runs after a failed SetUp, hence the check for an empty path.
    if (!m_Folder.empty())
        nftw(m_Folder.c_str(), &RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

void AssetFileFixture::RestartManager()
{
    AssetTest::DestroyLiveObjects();
    // Destroys the old manager before the new one is built. A single reset with the new manager
    // would construct it while the old one still exists.
    m_Manager.reset();
    m_Manager.reset(new PathNamePersistentManager(0, 2));
}

Object* AssetFileFixture::ReadBackWithStoredTree(Object& object, const std::function<void(TypeTree&)>& edit, SInt32 version,
    bool bigEndian, const std::vector<Object*>& companions)
{
    DestroyReadBack();
    TypeTree tree;
    GenerateTypeTree(object, tree);
    edit(tree);
    // Counts across all tests, so that no two calls in a run share a file name: "older-1-v6-big",
    // then "older-2-v6-big".
    static int written = 0;
    const std::string path = Path("older-" + std::to_string(++written) + "-v" + std::to_string(version) + (bigEndian ? "-big" : "-little"));
    AssetFileWriter writer(path, version, bigEndian);
    writer.AddObject(object, 1);
    // Ends one past the last companion: with two companions they get 2 and 3, and the loop over
    // loaded IDs runs from 1 to 3.
    SInt32 fileID = 2;
    for (Object* companion : companions)
        writer.AddObject(*companion, fileID++);
    writer.SetType(object.GetClassID(), tree);
    EXPECT_TRUE(writer.WriteFile(path));
    // The caller's reference and companion pointers dangle from here on; only the returned object
    // may be used.
    DestroyObject(&object);
    for (Object* companion : companions)
        DestroyObject(companion);
    RestartManager();
    if (Manager().LoadFileCompletely(path, nullptr, -1) != 0)
        return nullptr;
    for (SInt32 id = 1; id < fileID; ++id)
        m_ReadBack.push_back(Manager().GetInstanceIDFromPathAndFileID(path, id));
    return Object::IDToPointer(Manager().GetInstanceIDFromPathAndFileID(path, 1));
}

void AssetFileFixture::DestroyReadBack()
{
    for (int instanceID : m_ReadBack)
        DestroyObject(Object::IDToPointer(instanceID));
    m_ReadBack.clear();
}

Object* AssetFileFixture::ReadBackUnderOldFieldName(Object& object, const std::string& field, const std::string& oldName,
    SInt32 version, bool bigEndian)
{
    return ReadBackWithStoredTree(
        object,
        [&](TypeTree& tree) {
            TypeTree* stored = FindAttributeInTypeTree(tree, field.c_str());
            // Leaves only the lambda when the field is missing: the test is marked as failed, but
            // the read-back goes on with the tree unchanged.
            ASSERT_NE(stored, nullptr) << field;
            stored->m_Name = oldName;
        },
        version, bigEndian);
}

bool AssetFileFixture::WriteBytes(const std::string& path, const std::vector<UInt8>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}

std::vector<UInt8> AssetFileFixture::ReadBytes(const std::string& path)
{
    // A file that can't be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
