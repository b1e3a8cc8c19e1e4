#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"

#include "External/varnix/Library/specialpasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <set>
#include <string>
#include <vector>

namespace
{


// Deletes, through their destructors, the live objects of a fresh list of all objects that the
// predicate picks. An object may take others with it, so each is looked up right before it goes.
template <class Predicate>
void DeleteObjectsWhere(Predicate pick)
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ClassID(Object), &ids);
    for (int id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && pick(*object))
            delete object;
    }
}
}

// GarbageCollectorOld

void GarbageCollectorOld::CollectWithRoots(const std::set<Object*>& roots, std::set<Object*>& reached)
{
    for (Object* root : roots)
    {
        if (root != nullptr)
            m_Pending.insert(root->GetInstanceID());
    }
    while (!m_Pending.empty())
    {
        const SInt32 id = *m_Pending.begin();
        m_Pending.erase(m_Pending.begin());
        Object* object = InstanceIDToObjectLoading(id);
        if (object == nullptr)
            continue;
        if (!m_Visited.insert(id).second)
            continue;
        RemapPPtrTransfer transfer(0);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRedirectTransfer(transfer);
        reached.insert(object);
    }
}

SInt32 GarbageCollectorOld::GenerateInstanceID(SInt32 instanceID, int)
{
    if (instanceID == 0)
        return instanceID;
    if (m_Visited.count(instanceID) == 0)
        m_Pending.insert(instanceID);
    return instanceID;
}

// Collection of shared assets

void PreloadAndGarbageCollectSharedAssets()
{
    // Roots: everything a scene made at run time, everything kept across level loads, and the
    // script behaviours, whose references the collector cannot see all of.
    Object* scriptMapper = GetManagerContext().m_Managers[ManagerContext::kScriptMapper];
    std::vector<Object*> all;
    Object::FindObjectsOfType(ClassID(Object), &all);
    std::set<Object*> roots;
    for (Object* object : all)
    {
        if (object == scriptMapper)
            continue;
        if (!object->IsPersistent() || HasDontDestroyFlag(*object) || object->IsDerivedFrom(ClassID(MonoBehaviour)))
            roots.insert(object);
    }

    std::set<Object*> reached;
    GarbageCollectorOld collector;
    collector.CollectWithRoots(roots, reached);

    std::vector<int> candidates;
    const char* const kCollectedClasses[] = {"Texture", "Material", "Mesh"};
    for (const char* className : kCollectedClasses)
        Object::FindAllDerivedObjects(Object::StringToClassID(className), &candidates);

    // The file mapping stays, so the next dereference of a freed asset reads it again.
    for (int id : candidates)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || reached.count(object) != 0)
            continue;
        if (object->IsPersistent() && !HasDontDestroyFlag(*object))
            delete object;
    }
}

void GarbageCollectSharedAssets(bool, bool)
{
    PreloadAndGarbageCollectSharedAssets();
}

// Asset bundles

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllObjects)
{
    HalvoWebStream* stream = bundle.GetWebStream();
    if (stream == nullptr || stream->GetCompressedFile() == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    PersistentManager& manager = GetPersistentManager();
    if (unloadAllObjects)
    {
        std::set<SInt32> ids;
        for (const std::string& path : bundle.GetFilePaths())
        {
            manager.GetLoadedObjectIDsAtPath(path, ids);
            for (SInt32 id : ids)
            {
                Object* object = Object::IDToPointer(id);
                if (object != nullptr && object->IsDerivedFrom(ClassID(GameObject)) && object != &bundle)
                    DestroyObject(object);
            }
            for (SInt32 id : ids)
            {
                Object* object = Object::IDToPointer(id);
                if (object != nullptr && object != &bundle)
                    DestroyObject(object);
            }
        }
    }
    // The bundle closes its files as it goes, then lets its stream go.
    DestroyObject(&bundle);
}

// Teardown

void CleanupAllObjects(bool keepMarked)
{
    // The cached texts own meshes that are about to go with everything else.
    TextMeshGenerator2::Flush();
    DeleteObjectsWhere([](Object& object) {
        return object.IsDerivedFrom(ClassID(GameObject)) && !HasDontDestroyFlag(object);
    });
    DeleteObjectsWhere([](Object& object) { return object.IsDerivedFrom(ClassID(GameObject)); });
    DeleteObjectsWhere([](Object& object) {
        return !object.IsDerivedFrom(ClassID(GameManager)) && !HasDontDestroyFlag(object);
    });
    DeleteObjectsWhere([keepMarked](Object& object) {
        return !object.IsDerivedFrom(ClassID(GameManager)) && !(keepMarked && HasDontDestroyFlag(object));
    });

    RenderBufferManager::Cleanup();
    Varnix::R2TPass::DidClearAllTempRenderTextures();
    Light::CleanupGeneratedCubeCookies();

    // The player settings of slot 0 go with the remaining objects; a manager's destructor
    // empties its own slot.
    ManagerContext& context = GetManagerContext();
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = context.m_Managers[slot];
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), kDontDestroyFromFile);
        delete manager;
        context.m_Managers[slot] = nullptr;
    }

    DeleteObjectsWhere([keepMarked](Object& object) { return !(keepMarked && HasDontDestroyFlag(object)); });

    std::vector<Object*> materials;
    Object::FindObjectsOfType(ClassID(Material), &materials);
    for (Object* material : materials)
        static_cast<Halvo::Material*>(material)->ClearProperties();
}

void CleanupEngine()
{
    CleanupAllObjects(false);
    MessageIdentifier::Cleanup();
    Object::CleanupAllClasses();
    CleanupShaders();
}
