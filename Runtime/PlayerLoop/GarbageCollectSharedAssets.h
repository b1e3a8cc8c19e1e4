#pragma once
// Getting rid of objects other than by destroying a scene: freeing shared assets nothing refers
// to any more (they are read again from their files when next needed), unloading asset bundles,
// and tearing the whole engine down.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include <set>

class AssetBundle;

// Finds every object reachable from a set of roots through the references their transfers visit.
class GarbageCollectorOld : public GenerateIDFunctor
{
public:
    // Fills reached with the roots and every object reachable from them, loading objects that
    // are referenced but not in memory.
    void CollectWithRoots(const std::set<Object*>& roots, std::set<Object*>& reached);
    // Records a found reference; the reference itself is left as it is.
    SInt32 GenerateInstanceID(SInt32 instanceID, int metaFlags) override;

private:
    std::set<SInt32> m_Visited;
    std::set<SInt32> m_Pending;
};

// Frees the persistent textures, materials and meshes that no live scene object, no object kept
// across level loads and no script behaviour refers to.
void PreloadAndGarbageCollectSharedAssets();
// The same, as scripts ask for it; the arguments are not used.
void GarbageCollectSharedAssets(bool a = false, bool b = false);

// Unloads a bundle, with or without the objects that came from it.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllObjects);

// Objects marked to survive level loads.
inline bool HasDontDestroyFlag(const Object& object)
{
    return (object.GetHideFlags() & kDontDestroyOnLevelLoad) != 0;
}

// Deletes every object and empties the manager context; with keepMarked, objects marked to
// survive level loads stay, except the managers.
void CleanupAllObjects(bool keepMarked);
// Deletes every object, then releases the messages, the class registry and the shaders.
void CleanupEngine();
