#include "Tests/Serialize/Support/AssetFileFixture.h"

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

void AssetFileFixture::SetUp()
{
    AssetTest::RegisterClasses();
    AssetTest::AwakeLog().clear();
    AssetTest::ConsistencyChecks() = 0;
    AssetTest::FollowLinksOnAwake() = true;
    m_Manager.reset(new PathNamePersistentManager(0, 2));
    char pattern[] = "/tmp/halvo-asset-XXXXXX";
    const char* folder = mkdtemp(pattern);
    ASSERT_NE(folder, nullptr);
    m_Folder = folder;
}

void AssetFileFixture::TearDown()
{
    AssetTest::DestroyLiveObjects();
    m_Manager.reset();
    if (!m_Folder.empty())
        nftw(m_Folder.c_str(), &RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

void AssetFileFixture::RestartManager()
{
    AssetTest::DestroyLiveObjects();
    m_Manager.reset();
    m_Manager.reset(new PathNamePersistentManager(0, 2));
}

bool AssetFileFixture::WriteBytes(const std::string& path, const std::vector<UInt8>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}

std::vector<UInt8> AssetFileFixture::ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
