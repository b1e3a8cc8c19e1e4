// Asset bundles: their stored layouts, lookup by path in any case, the reference they hold on
// their web data file, and mounting a downloaded file in a name space of its own.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Tests/Misc/Support/BundleTestSupport.h"
#include "Tests/Serialize/Support/StoredFileEditor.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// The whole bundle as the first layout stored it: plain references, no preload table.
struct FirstBundleLayout
{
    std::string m_Name;
    std::multimap<std::string, PPtr<Object>> m_Container;
    PPtr<Object> m_MainAsset;

    static const char* GetTypeString() { return "AssetBundle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Name);
        TRANSFER(m_Container);
        TRANSFER(m_MainAsset);
    }
};

std::vector<std::string> KeysOf(AssetBundle::Range range)
{
    std::vector<std::string> keys;
    for (AssetBundle::AssetMap::const_iterator it = range.first; it != range.second; ++it)
        keys.push_back(it->first);
    return keys;
}

// A new object of the class with its defaults; the fixture destroys what the test leaves.
template <class T>
T* NewObject()
{
    T* object = new T(kCreateObjectDefault);
    object->Reset();
    return object;
}

std::string NameOf(PPtr<Object> reference)
{
    Object* object = InstanceIDToObjectLoading(reference.GetInstanceID());
    return object != nullptr ? object->GetName() : "<none>";
}
} // namespace

class AssetBundleFiles : public BundleFixture
{
};

TEST_F(AssetBundleFiles, BothStoredLayoutsReadWithEveryEntryOfAPathKept)
{
    // The first layout: two entries under one path, both kept with an empty preload slice.
    FirstBundleLayout first;
    first.m_Name = "old";
    first.m_Container.insert(std::make_pair("assets/a", PPtr<Object>()));
    first.m_Container.insert(std::make_pair("assets/a", PPtr<Object>()));
    first.m_Container.insert(std::make_pair("assets/b", PPtr<Object>()));
    AssetBundle* old = NewObject<AssetBundle>();
    SafeReadObjectFromBytes(*old, SerializeTest::BuildTree(first), SerializeTest::WriteToBytes(first));
    EXPECT_EQ(old->GetName(), "old");
    EXPECT_EQ(KeysOf(old->GetPathRange("assets/a")), std::vector<std::string>({"assets/a", "assets/a"}));
    for (AssetBundle::AssetMap::const_iterator it = old->GetAll().first; it != old->GetAll().second; ++it)
    {
        EXPECT_EQ(it->second.preloadIndex, 0);
        EXPECT_EQ(it->second.preloadSize, 0);
    }
    EXPECT_TRUE(old->GetPreloadTable().empty());

    // The current layout reads back what it stored, preload slices included.
    AssetBundle* bundle = NewObject<AssetBundle>();
    bundle->AddAsset("Assets/Crate", nullptr, 1, 2);
    bundle->GetPreloadTable().resize(3);
    AssetBundle* copy = NewObject<AssetBundle>();
    ReadObjectFromBytes(*copy, WriteObjectToBytes(*bundle));
    ASSERT_EQ(KeysOf(copy->GetAll()), std::vector<std::string>({"assets/crate"}));
    EXPECT_EQ(copy->GetAll().first->second.preloadIndex, 1);
    EXPECT_EQ(copy->GetAll().first->second.preloadSize, 2);
    EXPECT_EQ(copy->GetPreloadTable().size(), 3u);
    // Paths are looked up in any mix of cases.
    EXPECT_EQ(KeysOf(copy->GetPathRange("ASSETS/crate")).size(), 1u);
    EXPECT_EQ(KeysOf(copy->GetPathRange("assets/crates")).size(), 0u);
}

TEST_F(AssetBundleFiles, AMountedFileGivesItsBundleAssetsAndReferencesBetweenItsFiles)
{
    const int streamsBefore = HalvoWebStream::GetLiveCount();
    HalvoWebStream* stream = BundleTest::StreamOf(BundleTest::SampleWebDataFile());
    ASSERT_EQ(stream->GetError(), nullptr);
    AssetBundle* bundle = LoadAssetBundleFromWebStream(*stream);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetWebStream(), stream);
    EXPECT_EQ(NameOf(bundle->GetMainAsset().asset), "Crate");
    EXPECT_EQ(KeysOf(bundle->GetPathRange("Assets/README.txt")).size(), 1u);
    EXPECT_EQ(KeysOf(bundle->GetPathRange("shared/twice")).size(), 2u);
    // The crate's mesh lives in the bundle's other file.
    Object* crate = InstanceIDToObjectLoading(bundle->GetMainAsset().asset.GetInstanceID());
    ASSERT_NE(crate, nullptr);
    MeshFilter* filter = static_cast<Halvo::GameObject*>(crate)->QueryComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(NameOf(filter->GetSharedMesh()), "Cube Mesh");
    // Asked again: the same bundle.
    EXPECT_EQ(LoadAssetBundleFromWebStream(*stream), bundle);

    // The bundle holds the stream; it goes with the bundle.
    stream->Release();
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), streamsBefore + 1);
    DestroyObject(bundle);
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), streamsBefore);
}

// A web data file whose size field has its high four bytes set mounts as it would without them:
// only the low four count. The fuzz programs of web data files keep it in their corpora.
TEST_F(AssetBundleFiles, AFileWhoseSizeFieldHasItsHighBytesSetMounts)
{
    std::vector<UInt8> written = BundleTest::SampleWebDataFile();
    HalvoWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, written.data(), written.data() + written.size()), 0);
    const size_t highBytesAt = size_t(header.dataOffset) + 5 + 4;
    std::fill(written.begin() + long(highBytesAt), written.begin() + long(highBytesAt + 4), UInt8(0xFF));

    const std::string kept = SourceTreePath("Fuzz/Misc/corpus/asset_bundle/web-data-size-high-bytes-set");
    // The stream target's inputs start with two bytes of chunk size.
    const std::string keptStream = SourceTreePath("Fuzz/Misc/corpus/web_stream/web-data-size-high-bytes-set");
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        std::ofstream(kept.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(written.data()), std::streamsize(written.size()));
        std::ofstream stream(keptStream.c_str(), std::ios::binary);
        stream.write("\0\x61", 2);
        stream.write(reinterpret_cast<const char*>(written.data()), std::streamsize(written.size()));
    }
    std::ifstream in(kept.c_str(), std::ios::binary);
    const std::vector<UInt8> keptBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(keptBytes.empty()) << "run with HALVO_UPDATE_GOLDENS=1 to write " << kept;

    for (const std::vector<UInt8>* file : {static_cast<const std::vector<UInt8>*>(&written), &keptBytes})
    {
        HalvoWebStream* stream = BundleTest::StreamOf(*file);
        ASSERT_EQ(stream->GetError(), nullptr);
        AssetBundle* bundle = LoadAssetBundleFromWebStream(*stream);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(NameOf(bundle->GetMainAsset().asset), "Crate");
        stream->Release();
        DestroyObject(bundle);
    }
}

TEST_F(AssetBundleFiles, DownloadedNamesCannotStandInForThePlayersOwnFiles)
{
    // The player's "mainData", standing here as a file in memory of our own.
    TextAsset* real = NewObject<TextAsset>();
    real->SetName("Real");
    AssetFileWriter mainData("mainData");
    mainData.AddObject(*real, 1);
    const std::vector<UInt8> mainBytes = mainData.Build();
    DestroyObject(real);
    ASSERT_TRUE(Manager().LoadMemoryStream("mainData", mainBytes.data(), int(mainBytes.size())));

    TextAsset* fake = NewObject<TextAsset>();
    fake->SetName("Fake");
    std::vector<WebDataPackedFile> files = BundleTest::SampleBundleFiles();
    AssetFileWriter fakeMain("fake");
    fakeMain.AddObject(*fake, 1);
    files.push_back({"mainData", fakeMain.Build()});
    DestroyObject(fake);
    files.push_back({"../level0", files.back().bytes});
    files.push_back({"/tmp/level1", files.back().bytes});

    HalvoWebStream* stream = BundleTest::StreamOf(BuildWebDataFile(files));
    LogCapture log;
    AssetBundle* bundle = LoadAssetBundleFromWebStream(*stream);
    stream->Release();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(log.CountContaining("its name leaves the bundle"), 2) << testing::PrintToString(log.Messages());
    EXPECT_TRUE(log.Contains("'../level0'"));
    EXPECT_TRUE(log.Contains("'/tmp/level1'"));
    EXPECT_EQ(bundle->GetFilePaths().size(), 3u);
    EXPECT_EQ(NameOf(PPtr<Object>::FromInstanceID(Manager().GetInstanceIDFromPathAndFileID("mainData", 1))), "Real");
    EXPECT_EQ(Manager().InsertPathName("../level0", false), -1);
    for (const std::string& path : bundle->GetFilePaths())
        EXPECT_NE(path.find('/'), std::string::npos) << path;
}

// A downloaded file names its sibling by a path that reaches the machine's own files: the file
// there, an asset file the player could read, is never opened; the name is given once as the
// bundle mounts, and the reference into it reads as missing.
TEST_F(AssetBundleFiles, DownloadedReferencesReachNoFileOutsideTheBundle)
{
    TemporaryFolder elsewhere("elsewhere");
    const std::vector<WebDataPackedFile> sample = BundleTest::SampleBundleFiles();
    ASSERT_EQ(sample[1].name, "CAB-mesh");
    const std::string local = elsewhere.Join("CAB-mesh");
    TemporaryFolder::Write(local, std::string(sample[1].bytes.begin(), sample[1].bytes.end()));
    std::string climbing;
    for (int i = 0; i < 32; ++i)
        climbing += "../";
    climbing += local.substr(1);
    const struct
    {
        std::string name;
        const char* why;
    } cases[] = {
        {local, "is an absolute path outside its folder"},
        {climbing, "climbs out of its folder with '..'"},
        {"", "is empty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<WebDataPackedFile> files = sample;
        StoredFileEditor crateFile(files[0].bytes);
        ASSERT_TRUE(crateFile.IsOpen());
        const std::vector<std::string>& externals = crateFile.GetExternalNames();
        const size_t mesh = size_t(std::find(externals.begin(), externals.end(), "CAB-mesh") - externals.begin());
        ASSERT_TRUE(crateFile.ReplaceExternalName(mesh, c.name));
        files[0].bytes = crateFile.GetBytes();

        HalvoWebStream* stream = BundleTest::StreamOf(BuildWebDataFile(files));
        LogCapture log;
        AssetBundle* bundle = LoadAssetBundleFromWebStream(*stream);
        stream->Release();
        ASSERT_NE(bundle, nullptr);
        Object* crate = InstanceIDToObjectLoading(bundle->GetMainAsset().asset.GetInstanceID());
        ASSERT_NE(crate, nullptr);
        MeshFilter* filter = static_cast<Halvo::GameObject*>(crate)->QueryComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(NameOf(filter->GetSharedMesh()), "<none>");
        EXPECT_EQ(Manager().GetPathName(filter->GetSharedMesh().GetInstanceID()), "");
        EXPECT_EQ(Manager().InsertPathName(local, false), -1);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"The asset file '" + bundle->GetFilePaths().front() + "' names '" + c.name
                                                           + "' as the file of its external reference " + std::to_string(mesh + 1) + ", which "
                                                           + c.why + ": the player opens only files inside its Data folder, so its "
                                                                     "objects' references into that file read as missing"});
        DestroyObject(bundle);
    }
}

TEST_F(AssetBundleFiles, FilesWithoutABundleGiveAnEmptyOneAndNoFilesNone)
{
    TextAsset* text = NewObject<TextAsset>();
    text->SetName("Loose");
    AssetFileWriter loose("loose");
    loose.AddObject(*text, 1);
    const std::vector<UInt8> bytes = loose.Build();
    DestroyObject(text);
    HalvoWebStream* stream = BundleTest::StreamOf(BuildWebDataFile({{"loose", bytes}}));
    AssetBundle* empty = LoadAssetBundleFromWebStream(*stream);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetAll().first, empty->GetAll().second);
    EXPECT_EQ(empty->GetWebStream(), stream);
    stream->Release();

    HalvoWebStream* nothing = BundleTest::StreamOf(BuildWebDataFile({}));
    LogCapture log;
    EXPECT_EQ(LoadAssetBundleFromWebStream(*nothing), nullptr);
    EXPECT_TRUE(log.Contains("Failed to load asset bundle"));
    nothing->Release();

    // A bundle made empty, without a stream, releases nothing when it goes.
    const int streamsBefore = HalvoWebStream::GetLiveCount();
    DestroyObject(NewObject<AssetBundle>());
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), streamsBefore);
}
