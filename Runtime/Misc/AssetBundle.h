#pragma once
// A set of assets downloaded together as a streamed web data file: the first of its asset files
// holds the bundle at file ID 1, listing the assets by lower-cased path and naming the main one.
// The assets stay in the bundle's files and load when their references are first used.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <map>
#include <string>
#include <vector>

class HalvoWebStream;

class AssetBundle : public NamedObject
{
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct AssetInfo
    {
        // The slice of the preload table that loads with the asset.
        SInt32 preloadIndex = 0;
        SInt32 preloadSize = 0;
        PPtr<Object> asset;

        DECLARE_SERIALIZE(AssetInfo)
    };
    typedef std::multimap<std::string, AssetInfo> AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> Range;

    explicit AssetBundle(ObjectCreationMode mode);
    ~AssetBundle() override;

    // The entries stored under the path, in any mix of cases.
    Range GetPathRange(const std::string& path) const;
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    const AssetInfo& GetMainAsset() const { return m_MainAsset; }

    // The web data file the bundle came from: held (one reference) while the bundle lives.
    void SetWebStream(HalvoWebStream* stream);
    HalvoWebStream* GetWebStream() const { return m_WebStream; }
    // The paths its files are open under in the persistent manager; they close when the bundle goes.
    void SetFilePaths(const std::vector<std::string>& paths) { m_FilePaths = paths; }
    const std::vector<std::string>& GetFilePaths() const { return m_FilePaths; }

    // For tools and tests that build bundles.
    void AddAsset(const std::string& path, Object* asset, int preloadIndex = 0, int preloadSize = 0);
    void SetMainAsset(Object* asset);
    std::vector<PPtr<Object>>& GetPreloadTable() { return m_PreloadTable; }

private:
    std::vector<PPtr<Object>> m_PreloadTable;
    AssetMap m_Container;
    AssetInfo m_MainAsset;
    HalvoWebStream* m_WebStream;
    std::vector<std::string> m_FilePaths;
};

// The name under which a web data file's packed file is opened: inside a name space of the
// stream's own, so that no download can stand in for "mainData", a level or another bundle's
// file. Empty for names that climb out of it ("..", a leading "/") or are empty.
std::string WebStreamFilePath(const std::string& nameSpace, const std::string& name);

// Opens the files of a finished web data file in the persistent manager and answers its bundle
// (a new, empty one when the first file holds none at file ID 1), which then holds the stream.
// Asked again of the same stream, the same bundle while it lives. Null, after logging "Failed to
// load asset bundle", when the stream has no file. The stream must not be fed any more.
AssetBundle* LoadAssetBundleFromWebStream(HalvoWebStream& stream);
