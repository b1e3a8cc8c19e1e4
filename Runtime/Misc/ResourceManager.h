#pragma once
// Finding assets by name: the project's resources listed in "mainData", and the built-in assets
// every player carries in its built-in resources file.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <map>
#include <set>
#include <string>
#include <utility>

// The path under which built-in objects are registered with the persistent manager, and where
// the player finds that file inside its bundle.
extern const char* const kResourcePath;
extern const char* const kDefaultResourcePath;

// Maps the lower-cased path of every asset the project exposes for loading by name to the asset.
class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    explicit ResourceManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    // The entries stored under the lower-cased path; empty when there are none.
    Range GetPathRange(const std::string& path) const;
    // Every entry, in key order.
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }

    // Keys are stored as given: callers (and the files) store them lower-cased.
    void AddResource(const std::string& path, PPtr<Object> asset);

private:
    Container m_Container;
};

ResourceManager* GetResourceManager();

// The assets of the built-in resources file, by name and class, at their fixed file IDs.
// Makes the script asset of a built-in script class. The script host installs it; by default
// (null) there are no built-in scripts to register.
struct BuiltinScriptHooks
{
    Object* (*makeScript)(const char* className, const char* assemblyIdentifier, bool isEditorScript);
};
// Null puts the default back.
void SetBuiltinScriptHooks(const BuiltinScriptHooks* hooks);

class BuiltinResourceManager
{
public:
    struct Resource
    {
        int classID;
        int fileID;
    };
    typedef std::multimap<std::string, Resource> Resources;

    // Registers the built-in table; once, after the class registry is up.
    void InitializeResources();
    // Creates the built-in script objects in memory and places them in the built-in file.
    void RegisterBuiltinScripts();

    void RegisterResource(int fileID, const char* name, const char* className);
    void RegisterUsedFileID(int fileID, const char* name);

    // The first entry of the name whose class is the requested one or derives from it and that
    // loads; its hide flags are set to the given ones. Null when none does.
    Object* GetResource(int classID, const std::string& name, int hideFlags);

    template <class T>
    T* GetResource(const std::string& name, int hideFlags)
    {
        return static_cast<T*>(GetResource(T::GetClassIDStatic(), name, hideFlags));
    }

    const Resources& GetResources() const { return m_Resources; }
    const std::set<int>& GetUsedFileIDs() const { return m_UsedFileIDs; }

private:
    void DoRegisterBuiltinScript(int fileID, const char* className, const char* assemblyIdentifier, bool isEditorScript);

    Resources m_Resources;
    // The file IDs of entries already reported as not loading: callers that ask every frame
    // (text without a font asks for the built-in font) would otherwise repeat the line.
    std::set<int> m_ReportedUnloadable;
    std::set<int> m_UsedFileIDs;
};

BuiltinResourceManager& GetBuiltinResourceManager();
