// Unloading a bundle mounted from a web data file: with or without the objects that came from it,
// its files closed either way, and a second unload refused.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Tests/Misc/Support/BundleTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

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
