/*
 * Collects live engine objects into lists for each output file, then numbers and writes them. The
 * Add methods and SetGlobalManager record an object's pointer with its instance ID and claim it in
 * m_Held, the set that keeps an object from being listed twice and tells DestroyObjects what to
 * destroy. Write fills in what is still missing, gives scene entries their file IDs and passes
 * each list to WriteFile, which skips objects that have died since they were added. The builder
 * owns what it holds until DestroyObjects, which the destructor also runs.
 */
#include "Tools/AssetWriter/DataFolderBuilder.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

namespace
{
// The built-in resources file's name inside the "Data" folder.
const char* const kBuiltinResourcesFileName = "halvo default resources";
// The file of the assets that belong to no scene.
const char* const kSharedAssetsFileName = "sharedData";

// Looks the ID up before trusting the pointer, which is compared but never dereferenced. An object
// destroyed elsewhere therefore leaves a harmless entry behind.
bool IsLive(int instanceID, const Object* object)
{
    return object != nullptr && Object::IDToPointer(instanceID) == object;
}
}

// Scene 1 is "level0" and scene 3 is "level2". Zero and below give "mainData", the name Write also
// uses when there are no scenes.
std::string DataFolderBuilder::SceneFileName(int scene)
{
    if (scene <= 0)
        return "mainData";
    char name[32];
    std::snprintf(name, sizeof(name), "level%d", scene - 1);
    return name;
}

DataFolderBuilder::DataFolderBuilder(const std::string& dataFolder)
    : m_DataFolder(dataFolder)
    , m_GlobalManagers(ManagerContext::kGlobalManagerCount, Entry{nullptr, 0, 0, -1})
    , m_DefaultsCreated(false)
{
    // A slot's file ID is fixed here and stays the same whichever manager fills the slot, or if
    // none does.
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        m_GlobalManagers[slot].fileID = slot + 1;
}

DataFolderBuilder::~DataFolderBuilder()
{
    DestroyObjects();
}

bool DataFolderBuilder::Hold(Object& object)
{
    return m_Held.insert(object.GetInstanceID()).second;
}

// Made on first use rather than in the constructor, so that a builder made before the class
// registry is up still works once it is.
void DataFolderBuilder::CreateDefaultGlobalManagers()
{
    if (m_DefaultsCreated)
        return;
    // Set before the loop, so the defaults are attempted once; a class that cannot be produced now
    // leaves its slot empty until SetGlobalManager fills it.
    m_DefaultsCreated = true;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        Entry& entry = m_GlobalManagers[slot];
        if (entry.object != nullptr)
            continue;
        Object* manager = Object::Produce(Object::StringToClassID(ManagerContext::GetSlotClassName(slot)));
        if (manager == nullptr)
            continue;
        manager->Reset();
        Hold(*manager);
        entry.object = manager;
        entry.instanceID = manager->GetInstanceID();
    }
}

Object* DataFolderBuilder::GetGlobalManager(int slot)
{
    if (slot < 0 || slot >= ManagerContext::kGlobalManagerCount)
        return nullptr;
    CreateDefaultGlobalManagers();
    const Entry& entry = m_GlobalManagers[slot];
    return IsLive(entry.instanceID, entry.object) ? entry.object : nullptr;
}

void DataFolderBuilder::SetGlobalManager(int slot, Object* manager, int storedClassID)
{
    if (slot < 0 || slot >= ManagerContext::kGlobalManagerCount)
        return;
    // The defaults must exist first, so that the one in this slot is replaced and destroyed here.
    CreateDefaultGlobalManagers();
    Entry& entry = m_GlobalManagers[slot];
    // For the manager already in the slot, just the recorded class ID changes. Going on would
    // destroy the very object that is to be stored.
    if (entry.object == manager)
    {
        entry.storedClassID = storedClassID;
        return;
    }
    if (IsLive(entry.instanceID, entry.object))
    {
        // Its ID leaves the held set along with it, as the builder no longer has anything to
        // destroy under that ID.
        m_Held.erase(entry.instanceID);
        DestroyObject(entry.object);
    }
    entry.object = manager;
    entry.instanceID = manager != nullptr ? manager->GetInstanceID() : 0;
    entry.storedClassID = storedClassID;
    if (manager != nullptr)
        Hold(*manager);
}

int DataFolderBuilder::AddScene(const std::string& name)
{
    Scene scene;
    scene.name = name;
    m_Scenes.push_back(scene);
    return int(m_Scenes.size()) - 1;
}

void DataFolderBuilder::AddSceneManager(int scene, Object& manager, int storedClassID)
{
    if (scene < 0 || scene >= GetSceneCount() || !Hold(manager))
        return;
    m_Scenes[scene].managers.push_back(Entry{&manager, manager.GetInstanceID(), 0, storedClassID});
}

// Appends the object, then its components, then its children's game objects, depth first: a root
// with a transform and one child yields root, root's transform, child, child's transform. Hold
// stops the recursion at anything already listed, so adding a game object again does not pick up
// components it gained since. File ID 0 is a placeholder until Write numbers the entries.
void DataFolderBuilder::AddWithOwnedObjects(std::vector<Entry>& entries, Object& object)
{
    if (!Hold(object))
        return;
    entries.push_back(Entry{&object, object.GetInstanceID(), 0, -1});
    if (!object.IsDerivedFrom(ClassID(GameObject)))
        return;
    Halvo::GameObject& gameObject = static_cast<Halvo::GameObject&>(object);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Halvo::Component* component = gameObject.GetComponentAtIndex(i))
            AddWithOwnedObjects(entries, *component);
    }
    if (Transform* transform = gameObject.QueryComponent<Transform>())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            if (child != nullptr && child->GetGameObjectPtr() != nullptr)
                AddWithOwnedObjects(entries, *child->GetGameObjectPtr());
        }
    }
}

void DataFolderBuilder::AddSceneObject(int scene, Object& object)
{
    if (scene < 0 || scene >= GetSceneCount())
        return;
    AddWithOwnedObjects(m_Scenes[scene].objects, object);
}

void DataFolderBuilder::AddBuiltinResource(Object& object, SInt32 fileID)
{
    if (!Hold(object))
        return;
    m_Builtins.push_back(Entry{&object, object.GetInstanceID(), fileID, -1});
}

void DataFolderBuilder::AddSharedAsset(Object& object)
{
    if (!Hold(object))
        return;
    // Numbered from the list size before the push, so the first asset gets file ID 1.
    m_SharedAssets.push_back(Entry{&object, object.GetInstanceID(), SInt32(m_SharedAssets.size() + 1), -1});
}

void DataFolderBuilder::FillBuildSettingsLevels()
{
    BuildSettings* settings = GetGlobalManager<BuildSettings>(ManagerContext::kBuildSettings);
    // Levels that are already listed are left alone, which lets a caller set its own.
    if (settings == nullptr || !settings->levels.empty())
        return;
    for (const Scene& scene : m_Scenes)
        settings->levels.push_back(scene.name);
}

// pathName is the name the writer knows the file by, while fileName is where it lands in the data
// folder; the two differ for the built-in resources. File IDs were assigned beforehand, so a
// skipped entry leaves a gap and does not shift the others.
bool DataFolderBuilder::WriteFile(const std::string& pathName, const std::string& fileName, const std::vector<Entry>& entries, std::string* error)
{
    AssetFileWriter writer(pathName);
    for (const Entry& entry : entries)
    {
        if (IsLive(entry.instanceID, entry.object))
            writer.AddObject(*entry.object, entry.fileID, entry.storedClassID);
    }
    const std::string diskPath = AppendPathName(m_DataFolder, fileName);
    if (writer.WriteFile(diskPath))
        return true;
    if (error != nullptr)
        *error = "Could not write " + diskPath;
    return false;
}

bool DataFolderBuilder::Write(std::string* error)
{
    CreateDefaultGlobalManagers();
    FillBuildSettingsLevels();

    // References are translated relative to the file being written, through the manager.
    std::unique_ptr<PathNamePersistentManager> ownManager;
    // Declared at function scope so that it lasts through all the files written below.
    if (GetPersistentManagerPtr() == nullptr)
        ownManager.reset(new PathNamePersistentManager(0, 2));

    // Written even when it holds no objects, unlike the shared assets file. A failure here or
    // later returns at once and leaves the files already written in place.
    if (!WriteFile(kResourcePath, kBuiltinResourcesFileName, m_Builtins, error))
        return false;
    if (!m_SharedAssets.empty() && !WriteFile(kSharedAssetsFileName, kSharedAssetsFileName, m_SharedAssets, error))
        return false;

    // Scene objects take the file IDs after their file's managers, in the order added.
    for (int scene = 0; scene < std::max(GetSceneCount(), 1); ++scene)
    {
        std::vector<Entry> entries;
        SInt32 next = 1;
        if (scene == 0)
        {
            entries = m_GlobalManagers;
            // Scene entries start past all the global slots, empty ones included, so they cannot
            // collide with a slot's ID.
            next = ManagerContext::kGlobalManagerCount + 1;
        }
        if (scene < GetSceneCount())
        {
            for (const std::vector<Entry>* part : {&m_Scenes[scene].managers, &m_Scenes[scene].objects})
            {
                // Works on a copy, leaving the stored entry unnumbered. In scene 1, two managers
                // and three objects get the IDs 1 to 5.
                for (Entry entry : *part)
                {
                    entry.fileID = next++;
                    entries.push_back(entry);
                }
            }
        }
        const std::string name = SceneFileName(scene);
        if (!WriteFile(name, name, entries, error))
            return false;
    }
    return true;
}

void DataFolderBuilder::DestroyObjects()
{
    // The IDs are copied out and the lists emptied before anything is destroyed, so no list keeps
    // a pointer to a dying object.
    std::vector<int> ids(m_Held.begin(), m_Held.end());
    m_Held.clear();
    m_GlobalManagers.assign(ManagerContext::kGlobalManagerCount, Entry{nullptr, 0, 0, -1});
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        m_GlobalManagers[slot].fileID = slot + 1;
    m_Scenes.clear();
    m_Builtins.clear();
    m_SharedAssets.clear();
    // Keeps later calls from producing a fresh set of default managers; the slots stay empty until
    // they are set.
    m_DefaultsCreated = true;

    // A game object takes its components (and a transform its children) with it. Once the
    // manager that wrote them has gone, written objects still count as stored, and a stored game
    // object would leave its components to a file that never unloads them: they would outlive it
    // and reach for it as they go.
    const bool unmanaged = GetPersistentManagerPtr() == nullptr;
    // Game objects go in the first pass and whatever is left in the second. Each ID is looked up
    // again because destroying one object may already have taken others with it.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (object == nullptr || (pass == 0 && !object->IsDerivedFrom(ClassID(GameObject))))
                continue;
            if (unmanaged)
                object->SetIsPersistent(false);
            DestroyObject(object);
        }
    }
}
