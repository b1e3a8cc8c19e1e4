/*
 * Starts the engine's classes and graphics, fills the manager slots, loads scenes and destroys the
 * world. The state these functions share is the manager context, where a slot has an expected
 * class ID, -1 for none, and a pointer to the live manager. GameReleaseLoadLevel has
 * LoadSceneCompletely fill the slots and read the file, then unties the scene's objects from that
 * file. That untying matters later, because DestroyWorld passes over objects that are still
 * persistent. The additive load leaves the slots alone and skips the managers at the front of the
 * file.
 */
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"

#include "External/varnix/Library/Varnix.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/TimedSections.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/mono-gc.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace
{
bool gEngineInitializedNoGraphics = false;
bool gEngineInitializedGraphics = false;



std::string SlotMessage(const char* format, int slot)
{
    char message[128];
    std::snprintf(message, sizeof(message), format, slot);
    return message;
}

// The line before a failed manager slot's own message: which file and object failed, and why. A
// file that could not be opened at all was already reported when the load tried it.
void ReportUnreadableManager(const std::string& path, int slot, Object* found)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr || persistent->GetSerializedFileInternal(path) == nullptr)
        return;
    const int classID = GetManagerContext().m_ManagerClassIDs[slot];
    const std::string wanted = classID != -1 ? Object::ClassIDToString(classID) : std::string("manager");
    const std::string file = PathToAbsolutePath(path);
    if (found == nullptr)
        ErrorString(Format("'%s' holds no readable object with file ID %d, the %s", file.c_str(), slot + 1, wanted.c_str()));
    else
        ErrorString(Format("The object with file ID %d in '%s' is a %s, not the %s", slot + 1, file.c_str(),
            found->GetClassName().c_str(), wanted.c_str()));
}

// The objects of ids that still exist; destroying one object may take others with it, so each
// is looked up again right before it goes.
void DestroyLiveObjects(const std::vector<SInt32>& ids, bool gameObjectsOnly)
{
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            continue;
        if (gameObjectsOnly && !object->IsDerivedFrom(ClassID(GameObject)))
            continue;
        DestroyObject(object);
    }
}

// The managed heap holds script twins of the destroyed scene; before the runtime is up there
// is nothing to collect.
void CollectManagedHeap()
{
    if (mono_get_root_domain() != nullptr)
    {
        ScopedTimedSection section(kSectionManagedCollection);
        // Asks for the oldest generation, so that long-lived objects are collected too, not just
        // the young ones.
        mono_gc_collect(mono_gc_max_generation());
    }
}

void AwakePhysicsManager()
{
    if (PhysicsManager* physics = GetPhysicsManager())
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
}

void RunLevelLoadedDelayedCalls()
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(16);
}

// Counts the references an object holds into some files, by file, and changes none of them.
class ReferenceCounter : public GenerateIDFunctor
{
public:
    ReferenceCounter(const Remapper& remapper, const std::vector<int>& pathIDs) : m_Remapper(remapper), m_PathIDs(pathIDs) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, int) override
    {
        const int pathID = instanceID != 0 ? m_Remapper.GetPathID(instanceID) : -1;
        if (std::find(m_PathIDs.begin(), m_PathIDs.end(), pathID) != m_PathIDs.end())
            ++m_Counts[pathID];
        // Handing the ID back as it came keeps the object's reference unchanged while the transfer
        // walks over it.
        return instanceID;
    }
    std::map<int, int> m_Counts;

private:
    const Remapper& m_Remapper;
    const std::vector<int>& m_PathIDs;
};

std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What a scene loses with a file it refers to.
struct LostReferences
{
    // Script components whose script is in the file.
    int scripts = 0;
    // Scripts the script manager lists, which it finds classes' scripts by.
    int listedScripts = 0;
    int others = 0;
};

// A file the scene refers to that is not there: what the scene holds of it loads as nothing,
// which is said once for the scene, with what it loses. The data builder keeps the scripts'
// assets in such a file, "sharedData": a script component without its script never runs, and a
// script the script manager cannot find is no component a script can add.
void ReportMissingReferencedFiles(PersistentManager& persistent, const std::string& path)
{
    std::vector<int> missing;
    persistent.GetMissingReferencedFiles(path, missing);
    // The built-in resources are named at start-up, with what goes missing with them.
    missing.erase(std::remove(missing.begin(), missing.end(), persistent.InsertPathName(kResourcePath, false)), missing.end());
    if (missing.empty())
        return;
    std::map<int, LostReferences> lost;
    std::set<SInt32> ids;
    persistent.GetObjectIDsAtPath(path, ids);
    for (SInt32 id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            continue;
        ReferenceCounter counter(persistent.GetRemapper(), missing);
        RemapPPtrTransfer transfer(0);
        transfer.SetGenerateIDFunctor(&counter);
        object->VirtualRedirectTransfer(transfer);
        int scriptPathID = -1;
        if (object->IsDerivedFrom(ClassID(MonoBehaviour)))
            scriptPathID = persistent.GetRemapper().GetPathID(static_cast<MonoBehaviour*>(object)->GetScript().GetInstanceID());
        const bool scriptManager = object->IsDerivedFrom(ClassID(MonoManager));
        for (const std::pair<const int, int>& counted : counter.m_Counts)
        {
            // A script component's own script is taken out of the total. With 3 references into
            // one file, one of them the script, scripts grows by 1 and others by 2. For the script
            // manager the whole count, say 40, goes to listedScripts.
            LostReferences& file = lost[counted.first];
            const int script = counted.first == scriptPathID ? 1 : 0;
            file.scripts += script;
            (scriptManager ? file.listedScripts : file.others) += counted.second - script;
        }
    }
    const std::string scene = "'" + EscapeForLog(path) + "'";
    for (int pathID : missing)
    {
        const std::string file = PathToAbsolutePath(persistent.RemapToAbsolutePath(persistent.PathIDToPathName(pathID)));
        std::string message = "The asset file '" + EscapeForLog(file) + "' that " + scene + " refers to does not exist";
        const LostReferences& what = lost[pathID];
        std::vector<std::string> parts;
        if (what.scripts > 0)
            parts.push_back("the scripts of " + Counted(what.scripts, "script component, which does not run", "script components, which do not run"));
        if (what.listedScripts > 0)
            parts.push_back("the " + Counted(what.listedScripts, "script", "scripts") + " its script manager lists, which no script can add as a component");
        if (what.others > 0)
            parts.push_back(Counted(what.others, "other reference, which loads", "other references, which load") + " as nothing");
        // The first part opens the clause and later ones are joined to it. Two script components
        // and one other reference give: loses the scripts of 2 script components, which do not
        // run, and 1 other reference, which loads as nothing.
        for (size_t i = 0; i < parts.size(); ++i)
            message += (i == 0 ? "; " + scene + " loses " : ", and ") + parts[i];
        ErrorString(message);
    }
}

// A stored component whose game object does not list it goes before anything can outlive the
// game object it names.
void DestroyComponentsUnlistedInFile(PersistentManager& persistent, const std::string& path)
{
    std::set<SInt32> ids;
    persistent.GetObjectIDsAtPath(path, ids);
    Halvo::DestroyComponentsTheirGameObjectsDoNotList(ids);
}
}

bool InitializeEngineNoGraphics()
{
    // A repeated call returns true without doing the work again. The flag is set before the steps
    // run, so a call made from inside one of them returns at once too.
    if (gEngineInitializedNoGraphics)
        return true;
    gEngineInitializedNoGraphics = true;
    Object::InitializeAllClasses();
    Halvo::GameObject::InitializeMessageIdentifiers();
    GetManagerContext().InitializeClasses();
    RegisterDefaultTagsAndLayerMasks();
    return true;
}

bool InitializeEngineGraphics(bool)
{
    if (gEngineInitializedGraphics)
        return true;
    gEngineInitializedGraphics = true;
    Varnix::InitVarnix();
    Object::CallInitializeClass();
    Halvo::GameObject::InitializeMessageHandlers();
    GetBuiltinResourceManager().InitializeResources();
    Shader::GetDefault();
    return true;
}

// Returns an empty string on success. The first slot that fails ends the loop: slots before it
// stay filled and the later ones are not touched. Without a persistent manager the first slot
// fails this way.
std::string PlayerLoadSettingsAndInput(const std::string& path)
{
    static const int kPreloadedSlots[] = {
        ManagerContext::kPlayerSettings,
        ManagerContext::kInputManager,
        ManagerContext::kBuildSettings,
        ManagerContext::kRenderManager,
        ManagerContext::kQualitySettings,
    };
    ManagerContext& context = GetManagerContext();
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (int slot : kPreloadedSlots)
    {
        // The slot's manager is stored under file ID slot + 1, so slot 3 is read from file ID 4.
        Object* manager = nullptr;
        if (persistent != nullptr)
            manager = InstanceIDToObjectLoading(persistent->GetInstanceIDFromPathAndFileID(path, slot + 1));
        const int classID = context.m_ManagerClassIDs[slot];
        if (manager == nullptr || classID == -1 || !manager->IsDerivedFrom(classID))
        {
            ReportUnreadableManager(path, slot, manager);
            return SlotMessage("Could not preload global game manager #%i", slot);
        }
        context.m_Managers[slot] = manager;
    }
    return std::string();
}

// Gives the global slots that have a class a manager from the file or a fresh one, then lets
// ResetManagerContextFromLoaded fill the slots again from the live objects. The pointers set in
// this loop are therefore provisional; what counts in the end is that exactly one object of the
// class is alive.
std::string PlayerLoadGlobalManagers(const std::string& path)
{
    ManagerContext& context = GetManagerContext();
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return SlotMessage("Could not load global game manager #%i\n", 0);
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int id = persistent->GetInstanceIDFromPathAndFileID(path, slot + 1);
        const int storedClassID = persistent->GetSerializedClassID(id);
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
        {
            context.m_Managers[slot] = nullptr;
        }
        else if (Object::IsDerivedFromClassID(storedClassID, ClassID(GlobalGameManager)))
        {
            Object* manager = InstanceIDToObjectLoading(id);
            if (manager == nullptr || !manager->IsDerivedFrom(classID))
                return SlotMessage("Could not load global game manager #%i\n", slot);
            context.m_Managers[slot] = manager->IsDerivedFrom(ClassID(GameManager)) ? manager : nullptr;
        }
        else
        {
            // The file holds no global manager under this ID, so a newly made one takes the slot
            // instead of failing the load.
            context.m_Managers[slot] = CreateManager(classID);
        }
    }
    std::string error = ResetManagerContextFromLoaded();
    if (error.empty())
        return error;
    return "PlayerLoadGlobalManagers: " + error + "\n";
}

// Searches the live objects for the class of a slot, derived classes included. Exactly one match
// fills the slot; none or several leave it null. That is an error for a global slot but passes
// silently for the slots after them. Errors of several slots are joined in one string, and an
// empty string means success.
std::string ResetManagerContextFromLoaded()
{
    ManagerContext& context = GetManagerContext();
    std::string error;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        context.m_Managers[slot] = nullptr;
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        std::vector<int> found;
        Object::FindAllDerivedObjects(classID, &found);
        const bool global = slot < ManagerContext::kGlobalManagerCount;
        if (found.size() == 1)
            context.m_Managers[slot] = Object::IDToPointer(found[0]);
        else if (found.empty() && global)
            error += " Missing " + Object::ClassIDToString(classID);
        else if (found.size() > 1 && global)
            error += " Too many instances of " + Object::ClassIDToString(classID);
    }
    return error;
}

Object* CreateManager(int classID)
{
    Object* manager = Object::Produce(classID, 0, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    manager->Reset();
    manager->SetName(Object::ClassIDToString(classID));
    return manager;
}

// Returns 0 on success, which is what GameReleaseLoadLevel tests for. The slots are filled before
// the file is read in full, so that objects can find their managers while they load. Without a
// persistent manager the slots still receive live or fresh managers, and the result is 1. The map
// argument is ignored.
int LoadSceneCompletely(const std::string& path, std::map<SInt32, SInt32>*)
{
    ImageFilters::SetRender2TextureRequired(false);

    ManagerContext& context = GetManagerContext();
    // Empties the slots without destroying the managers; live ones come back as candidates below.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        context.m_Managers[slot] = nullptr;

    // The candidates of every manager class: the file's leading managers, then the live ones.
    std::map<int, std::set<SInt32>> managersByClass;
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr)
    {
        std::vector<SInt32> fileIDs;
        persistent->GetAllFileIDs(path, fileIDs);
        for (SInt32 fileID : fileIDs)
        {
            const int id = persistent->GetInstanceIDFromPathAndFileID(path, fileID);
            const int storedClassID = persistent->GetSerializedClassID(id);
            if (Object::ClassIDToRTTI(storedClassID) == nullptr)
                continue;
            // An unknown class is passed over, but the first object that is no manager ends the
            // scan. In the order manager, unknown, manager, game object, manager, the last one is
            // not taken from the file.
            if (!Object::IsDerivedFromClassID(storedClassID, ClassID(GameManager)))
                break;
            if (id != 0)
                managersByClass[storedClassID].insert(id);
        }
    }
    std::vector<int> liveManagers;
    Object::FindAllDerivedObjects(ClassID(GameManager), &liveManagers);
    // A manager found both in the file and alive is listed once, as the set keeps an ID a single
    // time. The loop below tries the IDs of a class in ascending order.
    for (int id : liveManagers)
        managersByClass[Object::IDToPointer(id)->GetClassID()].insert(id);

    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* manager = nullptr;
        // The map is keyed by a candidate's own class, so an object of a class derived from
        // classID sits under another key and is not found here.
        std::map<int, std::set<SInt32>>::const_iterator candidates = managersByClass.find(classID);
        if (candidates != managersByClass.end())
        {
            // A stored manager that cannot be read must not leave its slot empty: the next
            // candidate, or a fresh manager, takes its place.
            for (SInt32 id : candidates->second)
            {
                Object* candidate = InstanceIDToObjectLoading(id);
                if (candidate != nullptr && candidate->IsDerivedFrom(classID))
                {
                    manager = candidate;
                    break;
                }
            }
        }
        if (manager == nullptr)
            manager = CreateManager(classID);
        context.m_Managers[slot] = manager;
    }

    if (persistent == nullptr)
        return 1;
    const int result = persistent->LoadFileCompletely(path, nullptr, -1);
    DestroyComponentsUnlistedInFile(*persistent, path);
    return result;
}

// Loads the scene at path and puts the IDs of its objects in ids. Nothing here calls DestroyWorld,
// so an old scene that is to be replaced has to be gone already. A failed load is logged and the
// remaining steps still run.
void GameReleaseLoadLevel(const std::string& path, std::set<SInt32>& ids, bool cleanUp)
{
    if (LoadSceneCompletely(path) != 0)
        DebugStringToFile("couldn't load scene: " + path, 0, __FILE__, __LINE__, kLogError);

    if (PersistentManager* persistent = GetPersistentManagerPtr())
    {
        // Runs while the objects are still tied to the file, since it finds them by path; the loop
        // below ends that tie.
        ReportMissingReferencedFiles(*persistent, path);
        persistent->GetObjectIDsAtPath(path, ids);
        // From here on the scene's objects are run-time objects; only the global managers stay
        // tied to "mainData".
        for (SInt32 id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (object != nullptr && object->IsDerivedFrom(ClassID(GlobalGameManager)))
                continue;
            persistent->MakeObjectUnpersistent(id, kDontDestroyFromFile);
        }
    }

    ResetInput();

    // Both branches wake the physics manager and run the delayed calls of mask 16, the first one
    // at the end of CleanupAfterLoad. Without cleanUp the steps for shared assets, render textures
    // and the managed heap are left out.
    if (cleanUp)
    {
        PreloadAndGarbageCollectSharedAssets();
        CleanupAfterLoad();
    }
    else
    {
        AwakePhysicsManager();
        RunLevelLoadedDelayedCalls();
    }

    if (QualitySettings* quality = GetQualitySettings())
        quality->Apply(-1);
}

// Adds the file's objects to the running world. The managers at the front of the file are not
// loaded, and the manager slots are not refilled. Without a persistent manager the call does
// nothing.
void GameReleaseLoadLevelAdditive(const std::string& path)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return;

    std::vector<SInt32> fileIDs;
    persistent->GetAllFileIDs(path, fileIDs);
    size_t skip = 0;
    for (size_t i = 0; i < fileIDs.size(); ++i)
    {
        const int storedClassID = persistent->GetSerializedClassID(persistent->GetInstanceIDFromPathAndFileID(path, fileIDs[i]));
        if (Object::ClassIDToRTTI(storedClassID) == nullptr)
            continue;
        if (!Object::IsDerivedFromClassID(storedClassID, ClassID(GameManager)))
            break;
        // Counts up to the last manager seen, including unknown classes between managers. Manager,
        // unknown, manager, unknown, game object gives skip 3, so loading starts at the second
        // unknown.
        skip = i + 1;
    }
    persistent->LoadFileCompletely(path, fileIDs.data() + skip, int(fileIDs.size() - skip));
    DestroyComponentsUnlistedInFile(*persistent, path);
    ReportMissingReferencedFiles(*persistent, path);

    std::set<SInt32> ids;
    persistent->GetObjectIDsAtPath(path, ids);
    for (SInt32 id : ids)
    {
        // Added on top of the world, "mainData" itself must leave the live global managers tied
        // to it: detached, a later load of that file would read a second copy of each.
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && object->IsDerivedFrom(ClassID(GlobalGameManager)))
            continue;
        persistent->MakeObjectUnpersistent(id, kDontDestroyFromFile);
    }
}

// Drops cached text meshes and render textures and collects the managed heap before particles and
// renderers are updated. Physics wakes and the delayed calls run last, when the new scene is in
// place.
void CleanupAfterLoad()
{
    TextMeshGenerator2::Flush();
    GUIText::LevelWasLoaded();
    RenderTexture::ReleaseAll();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
    CollectManagedHeap();
    ParticleEmitter::UpdateAllParticleSystems();
    Renderer::UpdateAllRenderers();
    AwakePhysicsManager();
    RunLevelLoadedDelayedCalls();
}

// Lists the objects of the running world. Persistent objects, those flagged to survive and
// managers are left out, so a scene object that was not made unpersistent after its load would
// outlive DestroyWorld. The path and the number are ignored.
void CollectOnDemandSceneObjects(std::vector<SInt32>& ids, const std::string&, int)
{
    std::vector<int> all;
    Object::FindAllDerivedObjects(ClassID(EditorExtension), &all);
    for (int id : all)
    {
        Object* object = Object::IDToPointer(id);
        if (object->IsPersistent() || HasDontDestroyFlag(*object) || object->IsDerivedFrom(ClassID(GameManager)))
            continue;
        ids.push_back(id);
    }
}

// Reads the manager slots instead of searching the live objects. A level manager that is in no
// slot is not listed and is left for the check at the end of DestroyWorld.
void CollectCoreSceneObjects(std::vector<SInt32>& ids, const std::string&, int)
{
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* manager = context.m_Managers[slot];
        if (manager != nullptr && manager->IsDerivedFrom(ClassID(LevelGameManager)))
            ids.push_back(manager->GetInstanceID());
    }
}

// Destroys the scene's objects first and the level managers after them, so that objects can still
// reach those managers while they go. Global managers are not collected, and leftovers are
// reported, not destroyed.
void DestroyWorld()
{
    Halvo::Culler::FlushAll();

    std::vector<SInt32> objects;
    CollectOnDemandSceneObjects(objects);
    // A game object takes its components with it; what is left goes in list order.
    DestroyLiveObjects(objects, true);
    // Uses the same list again, where IDs already destroyed are skipped. With game object 10, its
    // component 11 and a separate object 12, the first pass takes 10 and 11 and this one takes 12.
    DestroyLiveObjects(objects, false);

    std::vector<SInt32> sceneManagers;
    CollectCoreSceneObjects(sceneManagers);
    DestroyLiveObjects(sceneManagers, false);

    if (PhysicsManager* physics = GetPhysicsManager())
        physics->RecreateScene();

    // Collected anew with the same filter: what shows up here either survived its destruction or
    // was created during it.
    std::vector<SInt32> remaining;
    CollectOnDemandSceneObjects(remaining);
    if (!remaining.empty())
        ErrorString("!objects.empty ()");
    // A null list asks for the count alone.
    if (Object::FindAllDerivedObjects(ClassID(LevelGameManager), nullptr) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID (LevelGameManager), NULL)");
}
