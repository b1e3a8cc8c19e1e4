/*
 * Finds assets by name in two separate tables. ResourceManager keeps a transferred multimap from
 * path to asset and answers with ranges. BuiltinResourceManager keeps names with their class and
 * file ID, and loads an object through the persistent manager when it is asked for.
 * InitializeResources has to fill that second table before GetResource can find the built-in
 * assets. Built-in scripts take another way in: a hook makes live objects, which are then placed
 * at fixed file IDs under the same resource path.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>

IMPLEMENT_CLASS(ResourceManager)

const char* const kResourcePath = "Library/halvo default resources";
const char* const kDefaultResourcePath = "Data/halvo default resources";

namespace
{

// One row of the tables below. The file ID is the object's place in the built-in resources file,
// so it has to agree with that file and cannot be renumbered here alone.
struct BuiltinEntry
{
    int fileID;
    const char* name;
};

// The built-in assets, by class, in registration order. A name may appear under several classes;
// lookups pass over the entries of other classes.
const BuiltinEntry kShaders[] = {
    {6, "Normal-VertexLit.shader"},
    {1, "Normal-DiffuseFast.shader"},
    {7, "Normal-Diffuse.shader"},
    {2, "Normal-Bumped.shader"},
    {3, "Normal-Glossy.shader"},
    {4, "Normal-BumpSpec.shader"},
    {5, "Normal-DiffuseDetail.shader"},
    {14, "Illumin-VertexLit.shader"},
    {10, "Illumin-Diffuse.shader"},
    {11, "Illumin-Bumped.shader"},
    {12, "Illumin-Glossy.shader"},
    {13, "Illumin-BumpSpec.shader"},
    {24, "Reflect-VertexLit.shader"},
    {25, "Reflect-BumpNolight.shader"},
    {20, "Reflect-Diffuse.shader"},
    {21, "Reflect-Bumped.shader"},
    {26, "Reflect-BumpVertexLit.shader"},
    {22, "Reflect-Glossy.shader"},
    {23, "Reflect-BumpSpec.shader"},
    {34, "Alpha-VertexLit.shader"},
    {30, "Alpha-Diffuse.shader"},
    {31, "Alpha-Bumped.shader"},
    {32, "Alpha-Glossy.shader"},
    {33, "Alpha-BumpSpec.shader"},
    {50, "AlphaTest-VertexLit.shader"},
    {51, "AlphaTest-Diffuse.shader"},
    {52, "AlphaTest-Bumped.shader"},
    {53, "AlphaTest-Glossy.shader"},
    {54, "AlphaTest-BumpSpec.shader"},
    {40, "Lightmap-VertexLit.shader"},
    {41, "Lightmap-Diffuse.shader"},
    {42, "Lightmap-Bumped.shader"},
    {43, "Lightmap-Glossy.shader"},
    {44, "Lightmap-BumpSpec.shader"},
    {8, "Normal-Parallax.shader"},
    {9, "Normal-ParallaxSpec.shader"},
    {15, "Illumin-Parallax.shader"},
    {16, "Illumin-ParallaxSpec.shader"},
    {27, "Reflect-Parallax.shader"},
    {28, "Reflect-ParallaxSpec.shader"},
    {35, "Alpha-Parallax.shader"},
    {36, "Alpha-ParallaxSpec.shader"},
    {60, "Shadow-ScreenBlur.shader"},
    {100, "Decal.shader"},
    {101, "Flare.shader"},
    {103, "skybox cubed.shader"},
    {104, "skybox.shader"},
    {200, "Particle Add.shader"},
    {201, "Particle AddMultiply.shader"},
    {202, "Particle AddSmooth.shader"},
    {203, "Particle Alpha Blend.shader"},
    {205, "Particle Multiply.shader"},
    {206, "Particle MultiplyDouble.shader"},
    {207, "Particle Premultiply Blend.shader"},
    {208, "Particle VertexLit Blended.shader"},
    {10101, "Font.shader"},
    {10500, "TerrainShaders/Details/VertexLit.shader"},
    {10501, "TerrainShaders/Details/WavingGrass.shader"},
    {10502, "TerrainShaders/Details/WavingGrassBillboard.shader"},
    {10503, "TerrainShaders/Splats/AddPassLightmap.shader"},
    {10504, "TerrainShaders/Splats/AddPassVertexLit.shader"},
    {10505, "TerrainShaders/Splats/FirstPassLightmap.shader"},
    {10506, "TerrainShaders/Splats/FirstPassVertexLit.shader"},
    {10507, "TerrainShaders/Trees/BillboardTree.shader"},
    {10508, "TerrainShaders/Trees/SH-Tree Bark rendertex.shader"},
    {10509, "TerrainShaders/Trees/SH-Tree Bark.shader"},
    {10510, "TerrainShaders/Trees/SH-Tree Leaves rendertex.shader"},
    {10511, "TerrainShaders/Trees/SH-Tree Leaves.shader"},
    {10512, "TerrainShaders/Vegetation-TwoPassUnlit.shader"},
    {10515, "TerrainShaders/Splats/BaseMapLightmap.shader"},
    {10516, "TerrainShaders/Splats/BaseMapVertexLit.shader"},
    {10517, "TerrainShaders/Splats/AddPassRealtime.shader"},
    {10518, "TerrainShaders/Splats/FirstPassRealtime.shader"},
    {10519, "TerrainShaders/Splats/BaseMapRealtime.shader"},
};

// Names are matched exactly, with case, spaces and folder prefix, so changing the spelling of an
// entry breaks every lookup that uses it.
const BuiltinEntry kTextures[] = {
    {10001, "Soft.psd"},
    {10300, "Default-Particle.psd"},
    {10401, "EscToExit_back.png"},
    {10402, "EscToExit_text.png"},
    {11001, "GameSkin/box.png"},
    {11002, "GameSkin/button active.png"},
    {11003, "GameSkin/button hover.png"},
    {11004, "GameSkin/button on hover.png"},
    {11005, "GameSkin/button on.png"},
    {11006, "GameSkin/button.png"},
    {11007, "GameSkin/horizontal scrollbar thumb.png"},
    {11008, "GameSkin/horizontal scrollbar.png"},
    {11009, "GameSkin/horizontalslider.png"},
    {11010, "GameSkin/slider thumb active.png"},
    {11011, "GameSkin/slider thumb.png"},
    {11012, "GameSkin/slidert humb hover.png"},
    {11013, "GameSkin/toggle active.png"},
    {11014, "GameSkin/toggle hover.png"},
    {11015, "GameSkin/toggle on hover.png"},
    {11016, "GameSkin/toggle on.png"},
    {11017, "GameSkin/toggle on active.png"},
    {11018, "GameSkin/toggle.png"},
    {11019, "GameSkin/vertical scrollbar thumb.png"},
    {11020, "GameSkin/vertical scrollbar.png"},
    {11021, "GameSkin/verticalslider.png"},
    {11022, "GameSkin/window on.png"},
    {11023, "GameSkin/window.png"},
    {11024, "GameSkin/textfield.png"},
    {11025, "GameSkin/textfield on.png"},
    {11026, "GameSkin/textfield hover.png"},
};

// The extension is part of the name: "Default-Particle.mat" and the texture "Default-Particle.psd"
// are separate keys.
const BuiltinEntry kMaterials[] = {
    {10301, "Default-Particle.mat"},
    {10302, "Default-Diffuse.mat"},
};

// "Sphere.mb" and "New-Sphere.mb" are different meshes with their own file IDs, 10200 and 10207;
// neither name falls back to the other.
const BuiltinEntry kMeshes[] = {
    {10202, "Cube.mb"},
    {10206, "New-Cylinder.mb"},
    {10207, "New-Sphere.mb"},
    {10208, "New-Capsule.mb"},
    {10209, "New-Plane.mb"},
    {10200, "Sphere.mb"},
    {10203, "Cylinder.mb"},
    {10204, "Plane.mb"},
    {10205, "Capsule.mb"},
};

// The script classes every player knows without a script file.
const BuiltinEntry kBuiltinScripts[] = {
    {12000, "Terrain"},
    {12001, "GUISkin"},
    {13001, "ViewArea"},
    {13002, "BoundingVolumeArea"},
};
const char* const kBuiltinScriptAssembly = "Halvo Engine Special";
// Stands in until a script host installs its hooks. The null result tells DoRegisterBuiltinScript
// to skip the class, so without a host RegisterBuiltinScripts changes nothing.
Object* MakeNoScript(const char*, const char*, bool)
{
    return nullptr;
}

const BuiltinScriptHooks kNoScripts = {&MakeNoScript};
LayerHook<BuiltinScriptHooks> gBuiltinScripts(kNoScripts);

// The array size is deduced from the argument, so a table can grow without a separate count to
// keep in step.
template <size_t kCount>
void RegisterAll(BuiltinResourceManager& manager, const BuiltinEntry (&entries)[kCount], const char* className)
{
    for (const BuiltinEntry& entry : entries)
        manager.RegisterResource(entry.fileID, entry.name, className);
}

// Starts out empty. It cannot fill itself during static initialization, because registering an
// entry turns class names into IDs and needs the class registry.
BuiltinResourceManager gBuiltinResourceManager;
}

// ResourceManager

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Container);
}

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    // Only the requested path is lower-cased, not the stored keys: "Textures/Rock" searches for
    // "textures/rock", so an entry added as "Textures/Rock" would not be found.
    return m_Container.equal_range(ToLower(path));
}

void ResourceManager::AddResource(const std::string& path, PPtr<Object> asset)
{
    // A multimap keeps both entries when a path is added twice, for instance for assets of
    // different classes, and GetPathRange returns them together.
    m_Container.insert(std::make_pair(path, asset));
    SetDirty();
}

ResourceManager* GetResourceManager()
{
    return static_cast<ResourceManager*>(GetManagerFromContext(ManagerContext::kResourceManager));
}

// BuiltinResourceManager

void BuiltinResourceManager::InitializeResources()
{
    RegisterAll(*this, kShaders, "Shader");
    // One font asset comes as a material, a font and a texture of the same name; lookups of
    // that name meet them in this order.
    RegisterAll(*this, kTextures, "Texture2D");
    RegisterResource(10100, "Arial Rounded Bold.ttf", "Material");
    // A request for a Font passes over the material 10100 and gets 10102. A request for a class
    // that all three derive from meets the material first.
    RegisterResource(10102, "Arial Rounded Bold.ttf", "Font");
    RegisterResource(10103, "Arial Rounded Bold.ttf", "Texture2D");
    RegisterAll(*this, kMaterials, "Material");
    RegisterAll(*this, kMeshes, "Mesh");
    // Registered under the general script class, so a lookup has to ask for MonoBehaviour or one
    // of its bases to reach it.
    RegisterResource(11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour");
}

// Insertion into the set fails when the ID is already there, which is what detects the clash. It
// is only reported: RegisterResource still adds the second entry.
void BuiltinResourceManager::RegisterUsedFileID(int fileID, const char* name)
{
    if (m_UsedFileIDs.insert(fileID).second)
        return;
    char message[512];
    // snprintf cuts an overlong name to fit the buffer and still terminates it.
    std::snprintf(message, sizeof(message), "File ID %d is registered twice (%s)", fileID, name ? name : "");
    ErrorString(message);
}

void BuiltinResourceManager::RegisterResource(int fileID, const char* name, const char* className)
{
    RegisterUsedFileID(fileID, name);
    Resource resource;
    // The class name is resolved once here, so lookups can compare class IDs without handling
    // strings.
    resource.classID = Object::StringToClassID(className);
    resource.fileID = fileID;
    // A multimap inserts after the entries of an equal key, so registration order is kept.
    m_Resources.insert(std::make_pair(std::string(name ? name : ""), resource));
}

// Walks the entries of the name in registration order and returns the first that fits and loads.
// Unlike ResourceManager's lookup, this one does not lower-case the name.
Object* BuiltinResourceManager::GetResource(int classID, const std::string& name, int hideFlags)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    std::pair<Resources::const_iterator, Resources::const_iterator> range = m_Resources.equal_range(name);
    for (Resources::const_iterator it = range.first; it != range.second; ++it)
    {
        // Tests the registered class first, so that entries of an unrelated class are neither
        // loaded nor reported as failures.
        if (!Object::IsDerivedFromClassID(it->second.classID, classID))
            continue;
        Object* object = nullptr;
        if (persistent != nullptr)
            object = InstanceIDToObjectLoading(persistent->GetInstanceIDFromPathAndFileID(kResourcePath, it->second.fileID));
        // The class is tested again on the loaded object, because the table only states what the
        // file should hold. The typed GetResource casts without a check and depends on this.
        // Without a persistent manager the object stays null and counts as not loaded.
        if (object != nullptr && object->IsDerivedFrom(classID))
        {
            // Set on each successful lookup, not just the first, so a caller's flags also reach an
            // object that was loaded earlier.
            object->SetHideFlags(hideFlags);
            return object;
        }
        // Insertion succeeds only the first time, so each file ID is reported once. The loop then
        // goes on to the next entry of the same name.
        if (m_ReportedUnloadable.insert(it->second.fileID).second)
            ErrorString("The resource " + name + " could not be loaded from the resource file!");
    }
    return nullptr;
}

// The script host has to install its hooks before this runs, since classes skipped here are not
// tried again later.
void BuiltinResourceManager::RegisterBuiltinScripts()
{
    for (const BuiltinEntry& script : kBuiltinScripts)
        DoRegisterBuiltinScript(script.fileID, script.name, kBuiltinScriptAssembly, false);
}

void SetBuiltinScriptHooks(const BuiltinScriptHooks* hooks)
{
    gBuiltinScripts.Install(hooks);
}

// Makes the script object and then ties it to its file ID, so "Terrain" ends up at 12000 under
// kResourcePath. Scripts enter neither m_Resources nor m_UsedFileIDs, so GetResource does not find
// them by name.
void BuiltinResourceManager::DoRegisterBuiltinScript(int fileID, const char* className, const char* assemblyIdentifier, bool isEditorScript)
{
    Object* script = gBuiltinScripts->makeScript(className, assemblyIdentifier, isEditorScript);
    if (script == nullptr)
        return;
    // The file's objects that name this file ID now reach the live script; the file's own
    // record, if any, is never read.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->MakeObjectPersistentAtFileID(script->GetInstanceID(), fileID, kResourcePath);
    // Set even when there is no persistent manager, since the script object exists in memory
    // either way.
    script->SetHideFlags(kDontDestroyOnLevelLoad);
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return gBuiltinResourceManager;
}
