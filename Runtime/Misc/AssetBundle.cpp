/*
 * Keeps a table from paths to assets that is serialized with the object, and mounts a finished web
 * data file so that its packed files are read from the stream's memory. Mounting registers a path
 * for each acceptable file, opens the files, finds or creates the bundle, then hands it the stream
 * and the paths. The bundle's reference keeps that memory alive, and the destructor closes the
 * files before dropping it. The stream remembers the bundle's instance ID in turn, so mounting it
 * again can answer the same object.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>

IMPLEMENT_CLASS(AssetBundle)

AssetBundle::AssetBundle(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_WebStream(nullptr)
{
}

AssetBundle::~AssetBundle()
{
    // However the bundle ends (unloaded, destroyed by a script, with its level or with the
    // world), its files close before the stream's memory behind them can go: a later load of
    // one of its objects then finds no file instead of reading freed bytes.
    if (PersistentManager* manager = GetPersistentManagerPtr())
    {
        for (const std::string& path : m_FilePaths)
            manager->UnloadStream(path);
    }
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

AssetBundle::Range AssetBundle::GetPathRange(const std::string& path) const
{
    // Only the query is folded here. AddAsset lower-cases its keys, but Transfer takes them as
    // stored, so serialized data must already hold them in lower case to be found.
    return m_Container.equal_range(ToLower(path));
}

void AssetBundle::SetWebStream(HalvoWebStream* stream)
{
    // Retained before the old one is released: when the same stream is set again, its count cannot
    // touch zero in between and delete it.
    if (stream != nullptr)
        stream->Retain();
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = stream;
}

void AssetBundle::AddAsset(const std::string& path, Object* asset, int preloadIndex, int preloadSize)
{
    AssetInfo info;
    info.preloadIndex = preloadIndex;
    info.preloadSize = preloadSize;
    info.asset = asset;
    // A multimap insert replaces nothing: adding the same path twice leaves two entries, and
    // GetPathRange answers both.
    m_Container.insert(std::make_pair(ToLower(path), info));
    SetDirty();
}

void AssetBundle::SetMainAsset(Object* asset)
{
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = asset;
    SetDirty();
}

template <class TransferFunction>
void AssetBundle::AssetInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(preloadIndex);
    TRANSFER(preloadSize);
    TRANSFER(asset);
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsOldVersion(1))
    {
        // The first layout listed plain references, one path possibly naming several.
        std::multimap<std::string, PPtr<Object>> container;
        PPtr<Object> mainAsset;
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
        m_Container.clear();
        // The old layout has no preload slices, so each entry keeps the default index 0 and size
        // 0. Keys are copied unchanged.
        for (std::multimap<std::string, PPtr<Object>>::const_iterator it = container.begin(); it != container.end(); ++it)
        {
            AssetInfo info;
            info.asset = it->second;
            m_Container.insert(std::make_pair(it->first, info));
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
        // The fields below reuse these names with AssetInfo values, a layout the old data does not
        // have.
        return;
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

// Mounting a web data file

namespace
{
// Atomic, so that two mounts running at once still draw different numbers.
std::atomic<int> s_NextNameSpace{1};
}

std::string WebStreamFilePath(const std::string& nameSpace, const std::string& name)
{
    // The dots are refused anywhere in the name, so "a..b" is turned down as well as "../a".
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        return std::string();
    return nameSpace + name;
}

AssetBundle* LoadAssetBundleFromWebStream(HalvoWebStream& stream)
{
    const DecompressedDataFile* table = stream.GetCompressedFile();
    if (table == nullptr || table->GetFiles().empty())
    {
        DebugStringToFile("Failed to load asset bundle", 0, "Runtime/Export/Generated/Utils", 239, kLogError);
        return nullptr;
    }
    if (stream.GetAssetBundleInstanceID() != 0)
    {
        // The ID can outlive its bundle. If it names nothing any more, or an object of another
        // class, the files are mounted afresh under a new name space.
        Object* known = Object::IDToPointer(stream.GetAssetBundleInstanceID());
        if (known != nullptr && known->IsDerivedFrom(ClassID(AssetBundle)))
            return static_cast<AssetBundle*>(known);
    }
    PersistentManager& manager = GetPersistentManager();
    const std::string nameSpace = "web stream " + std::to_string(s_NextNameSpace++) + "/";
    // Every path is known before any file opens, so that a file's references to its siblings
    // find them inside the name space.
    std::vector<std::string> paths;
    for (DecompressedDataFile::Files::const_iterator it = table->GetFiles().begin(); it != table->GetFiles().end(); ++it)
    {
        const std::string path = WebStreamFilePath(nameSpace, it->first);
        if (path.empty())
        {
            ErrorString("The file '" + EscapeForLog(it->first) + "' of a downloaded asset bundle is not opened: its name leaves the bundle");
            continue;
        }
        manager.InsertPathName(path, true);
        paths.push_back(path);
    }
    std::vector<std::string> opened;
    for (DecompressedDataFile::Files::const_iterator it = table->GetFiles().begin(); it != table->GetFiles().end(); ++it)
    {
        const std::string path = WebStreamFilePath(nameSpace, it->first);
        if (path.empty())
            continue;
        // The data pointer leads into the stream's own buffer, which is why the bundle must hold
        // the stream below.
        if (manager.LoadMemoryStream(path, it->second.data, it->second.size, nameSpace))
            opened.push_back(path);
    }
    AssetBundle* bundle = nullptr;
    if (!opened.empty())
    {
        const int instanceID = manager.GetInstanceIDFromPathAndFileID(paths.front(), 1);
        // The class is asked for before loading, so an object of some other kind at file ID 1 is
        // not loaded just to be turned down.
        if (manager.GetSerializedClassID(instanceID) == ClassID(AssetBundle))
        {
            Object* object = InstanceIDToObjectLoading(instanceID);
            if (object != nullptr && object->IsDerivedFrom(ClassID(AssetBundle)))
                bundle = static_cast<AssetBundle*>(object);
        }
    }
    if (bundle == nullptr)
    {
        // No loader runs for this object, so it is reset and awakened by hand. It lists no assets
        // but still owns the mounted files.
        bundle = new AssetBundle(kCreateObjectDefault);
        bundle->Reset();
        bundle->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    bundle->SetWebStream(&stream);
    bundle->SetFilePaths(paths);
    // Recorded last, once the bundle holds both stream and paths, so the early return above
    // answers a bundle that is fully set up.
    stream.SetAssetBundleInstanceID(bundle->GetInstanceID());
    return bundle;
}
