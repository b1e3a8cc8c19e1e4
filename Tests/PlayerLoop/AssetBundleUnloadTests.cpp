// Unloading a bundle mounted from a web data file: with or without the objects that came from it,
// its files closed either way, and a second unload refused. Every other way a bundle ends closes
// its files too before its stream's memory goes, so that later loads find nothing rather than
// freed bytes.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tests/Misc/Support/BundleTestSupport.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <functional>

class BundleUnloading : public BundleFixture
{
protected:
    // The bundle's main asset, loaded, and the bundle.
    AssetBundle* Mount(Object** crate)
    {
        HalvoWebStream* stream = BundleTest::StreamOf(BundleTest::SampleWebDataFile());
        AssetBundle* bundle = LoadAssetBundleFromWebStream(*stream);
        stream->Release();
        *crate = bundle != nullptr ? InstanceIDToObjectLoading(bundle->GetMainAsset().asset.GetInstanceID()) : nullptr;
        return bundle;
    }
};

TEST_F(BundleUnloading, WithoutItsObjectsTheLoadedOnesStayAndTheFilesClose)
{
    const int streamsBefore = HalvoWebStream::GetLiveCount();
    Object* crate = nullptr;
    AssetBundle* bundle = Mount(&crate);
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(crate, nullptr);
    const int crateID = crate->GetInstanceID();
    const int bundleID = bundle->GetInstanceID();
    const std::vector<std::string> paths = bundle->GetFilePaths();
    UnloadAssetBundle(*bundle, false);
    EXPECT_EQ(Object::IDToPointer(bundleID), nullptr);
    EXPECT_NE(Object::IDToPointer(crateID), nullptr);
    for (const std::string& path : paths)
        EXPECT_EQ(Manager().GetStreamNameSpace(Manager().InsertPathName(path, false))->stream, nullptr) << path;
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), streamsBefore);
}

TEST_F(BundleUnloading, WithItsObjectsGameObjectsAndTheRestGo)
{
    Object* crate = nullptr;
    AssetBundle* bundle = Mount(&crate);
    ASSERT_NE(crate, nullptr);
    Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(crate);
    ASSERT_GT(gameObject->GetComponentCount(), 0);
    const int crateID = crate->GetInstanceID();
    const int componentID = gameObject->GetComponentAtIndex(0)->GetInstanceID();
    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(Object::IDToPointer(crateID), nullptr);
    EXPECT_EQ(Object::IDToPointer(componentID), nullptr);
}

TEST_F(BundleUnloading, ABundleWithoutAStreamIsAlreadyUnloaded)
{
    AssetBundle* empty = new AssetBundle(kCreateObjectDefault);
    empty->Reset();
    LogCapture log;
    UnloadAssetBundle(*empty, true);
    EXPECT_TRUE(log.Contains("Resource file has already been unloaded."));
    EXPECT_EQ(Object::IDToPointer(empty->GetInstanceID()), empty);
}

namespace
{
// A bundle's files as they were mounted, and what each held, to be looked up again once the
// bundle has gone.
struct MountedFiles
{
    std::vector<std::pair<std::string, std::vector<SInt32>>> files;

    explicit MountedFiles(const AssetBundle& bundle)
    {
        for (const std::string& path : bundle.GetFilePaths())
        {
            std::vector<SInt32> fileIDs;
            GetPersistentManager().GetAllFileIDs(path, fileIDs);
            files.push_back({path, fileIDs});
        }
    }

    // Every file closed, and no object of them to be had by path and file ID that was not loaded
    // before (and kept, unless the end takes the loaded objects too); loads reach the freed bytes
    // of the stream otherwise, which the sanitizer build reports.
    void ExpectGone(const std::string& ending, bool loadedObjectsGo) const
    {
        PersistentManager& manager = GetPersistentManager();
        for (const auto& file : files)
        {
            EXPECT_EQ(manager.GetStreamNameSpace(manager.InsertPathName(file.first, false))->stream, nullptr) << ending << ": " << file.first;
            for (SInt32 fileID : file.second)
            {
                const int instanceID = manager.GetInstanceIDFromPathAndFileID(file.first, fileID);
                if (Object* live = Object::IDToPointer(instanceID))
                {
                    EXPECT_FALSE(loadedObjectsGo) << ending << ": " << live->GetName();
                    continue;
                }
                EXPECT_EQ(InstanceIDToObjectLoading(instanceID), nullptr) << ending << ": " << file.first << " " << fileID;
                EXPECT_FALSE(manager.IsObjectAvailable(instanceID)) << ending;
            }
        }
    }
};

// A started world, in which bundles end every way they can.
class BundleEndings : public LoadingTest::DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        WriteStandardDataFolder();
        ASSERT_EQ(StartUp(), "");
    }

    // A bundle from a stream only it holds, with its main asset loaded.
    AssetBundle* Mount(const std::vector<UInt8>& file)
    {
        HalvoWebStream* stream = BundleTest::StreamOf(file);
        AssetBundle* bundle = LoadAssetBundleFromWebStream(*stream);
        stream->Release();
        if (bundle != nullptr)
            InstanceIDToObjectLoading(bundle->GetMainAsset().asset.GetInstanceID());
        return bundle;
    }
};
} // namespace

TEST_F(BundleEndings, EveryEndClosesTheFilesBeforeTheStreamGoes)
{
    const struct
    {
        const char* name;
        bool loadedObjectsGo;
        std::function<void(AssetBundle&)> end;
    } endings[] = {
        {"Unload keeping the loaded objects", false, [](AssetBundle& bundle) { UnloadAssetBundle(bundle, false); }},
        {"Unload with the loaded objects", true, [](AssetBundle& bundle) { UnloadAssetBundle(bundle, true); }},
        // A script's Destroy, carried out at the frame's end.
        {"Destroy", false,
            [](AssetBundle& bundle) {
                DestroyObjectMono(PPtr<Object>(&bundle), 0.0f);
                GetDelayedCallManager()->Update(kRunDynamicFrameRate);
            }},
        {"DestroyImmediate with assets", false, [](AssetBundle& bundle) { DestroyObjectMonoImmediate(PPtr<Object>(&bundle), true); }},
        // The world's shut-down deletes every object, managers last.
        {"the shut-down", true, [](AssetBundle&) { CleanupAllObjects(false); }},
    };
    const std::vector<UInt8> file = BundleTest::SampleWebDataFile();
    for (const auto& ending : endings)
    {
        const int streamsBefore = HalvoWebStream::GetLiveCount();
        AssetBundle* bundle = Mount(file);
        ASSERT_NE(bundle, nullptr) << ending.name;
        const int bundleID = bundle->GetInstanceID();
        const MountedFiles mounted(*bundle);
        ASSERT_EQ(mounted.files.size(), 2u);
        ending.end(*bundle);
        EXPECT_EQ(Object::IDToPointer(bundleID), nullptr) << ending.name;
        // The stream went with the bundle: its memory is freed.
        EXPECT_EQ(HalvoWebStream::GetLiveCount(), streamsBefore) << ending.name;
        mounted.ExpectGone(ending.name, ending.loadedObjectsGo);
    }
}

TEST_F(BundleEndings, ALevelChangeTakesARunTimeBundleAndKeepsOneLoadedFromItsFile)
{
    // Files without a bundle at file ID 1 get one made at run time, which the level change destroys.
    TextAsset* text = new TextAsset(kCreateObjectDefault);
    text->Reset();
    text->SetName("Loose");
    AssetFileWriter loose("loose");
    loose.AddObject(*text, 1);
    const std::vector<UInt8> looseBytes = loose.Build();
    DestroyObject(text);
    const int streamsBefore = HalvoWebStream::GetLiveCount();
    AssetBundle* made = Mount(BuildWebDataFile({{"loose", looseBytes}}));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->IsPersistent());
    const MountedFiles madeFiles(*made);

    AssetBundle* stored = Mount(BundleTest::SampleWebDataFile());
    ASSERT_NE(stored, nullptr);
    const int storedID = stored->GetInstanceID();
    const int readmeID = stored->GetPathRange("assets/readme.txt").first->second.asset.GetInstanceID();
    ASSERT_EQ(Object::IDToPointer(readmeID), nullptr);

    std::set<SInt32> ids;
    DestroyWorld();
    GameReleaseLoadLevel("level1", ids, true);
    madeFiles.ExpectGone("the level change", false);

    // The stored bundle stays, with its files and its stream.
    ASSERT_EQ(Object::IDToPointer(storedID), stored);
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), streamsBefore + 1);
    Object* readme = InstanceIDToObjectLoading(readmeID);
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->GetName(), "Readme");
    DestroyObject(stored);
    EXPECT_EQ(HalvoWebStream::GetLiveCount(), streamsBefore);
}
