/*
 * Lets scripts find and load objects by path and type, from the built-in resources, from asset
 * bundles and from serialized files, and read text assets. The loading calls share one route: the
 * script type becomes a Mono class, the path is lower-cased, and each candidate's script object is
 * tested against the class. MatchType serves the calls that want one object and AddMatches those
 * that collect many; both also look at the components of a game object. A null type ends the call
 * after its exception, and an object that is not found gives null.
 */
#include "Runtime/Export/ResourceBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <set>
#include <vector>

namespace
{
// The type's class, after raising the null-reference exception for a null type.
MonoClass* TypeClassThrowing(MonoReflectionType* type)
{
    // Callers test the returned class for null and leave at once, so the lookup below never runs
    // without a type.
    if (type == nullptr)
    {
        RaiseNullException("");
        return nullptr;
    }
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

// The script object of what a reference names when it is of the type, or of the game object's
// component of the type; null when neither.
MonoObject* MatchType(PPtr<Object> reference, MonoClass* klass, MonoReflectionType* type, bool* direct = nullptr)
{
    Object* object = InstanceIDToObjectLoading(reference.GetInstanceID());
    if (object == nullptr)
        return nullptr;
    MonoObject* twin = ObjectToMonoObjectImpl(object);
    // The test accepts derived classes too, so asking for a base class finds its subclasses.
    if (twin != nullptr && mono_object_isinst(twin, klass) != nullptr)
    {
        if (direct != nullptr)
            *direct = true;
        return twin;
    }
    if (direct != nullptr)
        *direct = false;
    // Reached when the game object itself is not of the type: asking for a component type at a
    // prefab's path gives that component.
    if (object->IsDerivedFrom(ClassID(GameObject)))
        return MonoGetComponentImplementation(*static_cast<Halvo::GameObject*>(object), type, false);
    return nullptr;
}

// Works on containers whose entries hold the reference itself as their second part. The bundle's
// entries keep it in an asset field, which is why AssetBundle_CUSTOM_Load has its own loop.
template <class Iterator>
MonoObject* FirstMatch(Iterator begin, Iterator end, MonoClass* klass, MonoReflectionType* type)
{
    for (Iterator it = begin; it != end; ++it)
        if (MonoObject* match = MatchType(PPtr<Object>(it->second), klass, type))
            return match;
    return nullptr;
}

// Each object that is of the type, and besides a game object's first component of the type.
void AddMatches(PPtr<Object> reference, MonoClass* klass, std::vector<Object*>& found)
{
    Object* object = InstanceIDToObjectLoading(reference.GetInstanceID());
    if (object == nullptr)
        return;
    MonoObject* twin = ObjectToMonoObjectImpl(object);
    if (twin != nullptr && mono_object_isinst(twin, klass) != nullptr)
        found.push_back(object);
    // There is no return after the push above: for a type that both satisfy, such as the common
    // base class, one game object adds itself and one component.
    if (!object->IsDerivedFrom(ClassID(GameObject)))
        return;
    Halvo::GameObject& gameObject = *static_cast<Halvo::GameObject*>(object);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Halvo::Component* component = gameObject.GetComponentAtIndex(i);
        // Empty component slots and components without a script object are passed over.
        MonoObject* componentTwin = component != nullptr ? ObjectToMonoObjectImpl(component) : nullptr;
        if (componentTwin != nullptr && mono_object_isinst(componentTwin, klass) != nullptr)
        {
            found.push_back(component);
            return;
        }
    }
}

// Whether an entry's path lies at or under the folder path, in any case.
bool IsUnderPath(const std::string& entry, const std::string& folder)
{
    if (folder.empty())
        return true;
    // The folder must arrive lower-cased and without a trailing slash; just the entry is lowered
    // here. The length is compared first, so the index below stays inside the entry.
    if (entry.size() < folder.size() || ToLower(entry.substr(0, folder.size())) != folder)
        return false;
    // The character after the prefix must be a slash: folder "ui" takes "UI/Button" but not
    // "uiold/Button".
    return entry.size() == folder.size() || entry[folder.size()] == '/';
}

// Text up to the first zero byte when it is UTF-8 throughout, else empty.
std::string TextUpToZero(const std::string& bytes)
{
    // Without a zero byte, find returns npos and substr keeps the whole text.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    std::vector<UTF16> units;
    // The conversion serves as the validity test and its units are dropped. "abc", a zero and then
    // broken bytes still give "abc", as the rest was cut off before the test.
    return ConvertUTF8toUTF16(text, units) ? text : std::string();
}
} // namespace

// Resources

MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoReflectionType* type)
{
    MonoClass* klass = TypeClassThrowing(type);
    ResourceManager* resources = GetResourceManager();
    if (klass == nullptr || resources == nullptr)
        return nullptr;
    // One path can have several entries of different types; those that do not match are passed
    // over and the first match is returned.
    const ResourceManager::Range range = resources->GetPathRange(ToLower(MonoStringToCpp(path)));
    return FirstMatch(range.first, range.second, klass, type);
}

MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoReflectionType* type)
{
    MonoClass* klass = TypeClassThrowing(type);
    if (klass == nullptr)
        return nullptr;
    // Without a resource manager this stays empty and the script gets an empty array; just a null
    // type gives null.
    std::vector<Object*> found;
    if (ResourceManager* resources = GetResourceManager())
    {
        const std::string folder = ToLower(MonoStringToCpp(path));
        const ResourceManager::Range all = resources->GetAll();
        // Goes through every entry and tests its path, so the cost grows with all resources and
        // not with the folder. An empty path takes them all.
        for (ResourceManager::Container::const_iterator it = all.first; it != all.second; ++it)
            if (IsUnderPath(it->first, folder))
                AddMatches(it->second, klass, found);
    }
    // The array is made for the base class Object, whatever type was asked for.
    return ContainerToMonoObjectArray(found, ClassID(Object));
}

MonoObject* Resources_CUSTOM_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}

// AssetBundle

MonoObject* AssetBundle_Get_Custom_PropMainAsset(Reference<AssetBundle> self)
{
    AssetBundle* bundle = GetReference(self);
    if (bundle == nullptr)
        return nullptr;
    return ObjectToMonoObjectImpl(InstanceIDToObjectLoading(bundle->GetMainAsset().asset.GetInstanceID()));
}

MonoObject* AssetBundle_CUSTOM_Load(Reference<AssetBundle> self, MonoString* name, MonoReflectionType* type)
{
    // The type is checked before the bundle here, while AssetBundle_CUSTOM_LoadAll resolves the
    // bundle first. With both null, that order decides which check ends the call.
    MonoClass* klass = TypeClassThrowing(type);
    if (klass == nullptr)
        return nullptr;
    const std::string path = ToLower(MonoStringToCpp(name));
    AssetBundle* bundle = GetReference(self);
    if (bundle == nullptr)
        return nullptr;
    const AssetBundle::Range range = bundle->GetPathRange(path);
    for (AssetBundle::AssetMap::const_iterator it = range.first; it != range.second; ++it)
        if (MonoObject* match = MatchType(it->second.asset, klass, type))
            return match;
    return nullptr;
}

MonoArray* AssetBundle_CUSTOM_LoadAll(Reference<AssetBundle> self, MonoReflectionType* type)
{
    AssetBundle* bundle = GetReference(self);
    if (bundle == nullptr)
        return nullptr;
    MonoClass* klass = TypeClassThrowing(type);
    if (klass == nullptr)
        return nullptr;
    std::vector<Object*> found;
    const AssetBundle::Range all = bundle->GetAll();
    // Nothing removes duplicates: an asset listed under two names is added twice.
    for (AssetBundle::AssetMap::const_iterator it = all.first; it != all.second; ++it)
        AddMatches(it->second.asset, klass, found);
    return ContainerToMonoObjectArray(found, ClassID(Object));
}

void AssetBundle_CUSTOM_Preload(Reference<AssetBundle>, MonoString*)
{
}

void AssetBundle_CUSTOM_Unload(Reference<AssetBundle> self, ScriptingBool unloadAllLoadedObjects)
{
    if (AssetBundle* bundle = GetReference(self))
        UnloadAssetBundle(*bundle, unloadAllLoadedObjects != 0);
}

// AssetUtility

MonoObject* AssetUtility_CUSTOM_CreateEngineObject(MonoString* className)
{
    // -1 stands for a class name that is not known.
    const int classID = Object::StringToClassID(MonoStringToCpp(className));
    if (classID == -1)
        return nullptr;
    // A known class can still yield no object, so this result needs its own test.
    Object* object = Object::Produce(classID);
    if (object == nullptr)
        return nullptr;
    // Runs before the script object is fetched, so the script receives the object after its reset.
    object->Reset();
    return ObjectToMonoObjectImpl(object);
}

MonoObject* AssetUtility_CUSTOM_LoadWithPathAndFileID(MonoString* path, int index)
{
    // The set is sorted, so the index counts ids in ascending order: with ids 3, 8 and 12, index 1
    // is 8. Index 3 is past the end and gives null.
    std::set<SInt32> ids;
    GetPersistentManager().GetObjectIDsAtPath(MonoStringToCpp(path), ids);
    if (index < 0 || size_t(index) >= ids.size())
        return nullptr;
    std::set<SInt32>::const_iterator it = ids.begin();
    std::advance(it, index);
    return ObjectToMonoObjectImpl(InstanceIDToObjectLoading(*it));
}

int AssetUtility_CUSTOM_GetObjectCountAtPath(MonoString* path)
{
    return GetPersistentManager().CountObjectIDsAtPath(MonoStringToCpp(path));
}

void AssetUtility_CUSTOM_CreateAsset(Reference<Object>, MonoString*)
{
    ErrorString("SaveAsset is not supported in the player!");
}

// Only reports the error; neither object is touched.
void AssetUtility_CUSTOM_AddAssetToSameFile(Reference<Object>, Reference<Object>)
{
    ErrorString("AddAssetToSameFile is not supported in the player!");
}

void AssetUtility_CUSTOM_SaveAsset(Reference<Object>)
{
    ErrorString("SaveAsset is not supported in the player!");
}

// TextAsset

MonoString* TextAsset_Get_Custom_PropText(Reference<TextAsset> self)
{
    TextAsset* asset = GetReference(self);
    // Null means there is no asset; an asset whose text is not valid UTF-8 gives an empty string
    // instead.
    return asset != nullptr ? MonoStringNew(TextUpToZero(asset->GetScript())) : nullptr;
}

MonoArray* TextAsset_Get_Custom_PropBytes(Reference<TextAsset> self)
{
    TextAsset* asset = GetReference(self);
    if (asset == nullptr)
        return nullptr;
    // Unlike the text property, this hands on all bytes, including zeros and anything that is not
    // UTF-8.
    const std::string& bytes = asset->GetScript();
    return CreateStructArray(bytes.data(), int(bytes.size()), mono_get_byte_class());
}
