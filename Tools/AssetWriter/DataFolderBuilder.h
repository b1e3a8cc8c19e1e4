#pragma once
// Writes a player's "Data" folder through the asset-file writer: "mainData" with the global
// managers at their slots' file IDs followed by the first scene, one "level%d" file per further
// scene, the built-in resources file, and "sharedData", the assets that belong to no scene. Every object is a live engine object, made by the
// caller or (for the global managers) by the builder with its class's defaults, and is stored
// as its own Transfer writes it.
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeTypes.h"

class DataFolderBuilder
{
public:
    // The file of a scene: "mainData" for scene 0, "level%d" with n - 1 for scene n.
    static std::string SceneFileName(int scene);

    explicit DataFolderBuilder(const std::string& dataFolder);
    // Destroys every object the builder holds.
    ~DataFolderBuilder();

    DataFolderBuilder(const DataFolderBuilder&) = delete;
    DataFolderBuilder& operator=(const DataFolderBuilder&) = delete;

    // The manager stored at a global slot's file ID (slot + 1 in "mainData"). Every global slot
    // whose class is registered starts with a manager of that class with its default values.
    Object* GetGlobalManager(int slot);
    template <class T>
    T* GetGlobalManager(int slot)
    {
        Object* manager = GetGlobalManager(slot);
        return manager != nullptr && manager->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(manager) : nullptr;
    }
    // Stores another object at a global slot's file ID, or none (null), destroying the one held
    // before. storedClassID, when not -1, is the class ID recorded for it instead of its own.
    // The builder takes the object.
    void SetGlobalManager(int slot, Object* manager, int storedClassID = -1);

    // Adds a scene under its project path (the name the build settings list) and returns its
    // number. The build settings held at their slot list the scenes unless they list some already.
    int AddScene(const std::string& name);
    int GetSceneCount() const { return int(m_Scenes.size()); }
    // A scene manager: scene managers are stored first in their scene, in the order added.
    void AddSceneManager(int scene, Object& manager, int storedClassID = -1);
    // An object of the scene, stored after its managers in the order added. A game object brings
    // its components and, through its transform, its children's game objects. The builder takes
    // the objects.
    void AddSceneObject(int scene, Object& object);

    // An object of the built-in resources file at its file ID. The builder takes it.
    void AddBuiltinResource(Object& object, SInt32 fileID);
    // An asset that belongs to no scene, stored in "sharedData" in the order added. Loading a
    // level detaches the objects of its own file and the next level change destroys them; the
    // shared file stays tied to its objects, which so live as long as the run. The builder takes it.
    void AddSharedAsset(Object& object);

    // Writes every file, the built-in resources and the shared assets first and the scenes in
    // order, so that a reference to an object of another file is stored as one. Uses the global
    // persistent manager, or one of its own for the writing when there is none. False with a
    // message naming the file when a file cannot be written.
    bool Write(std::string* error = nullptr);

    // Destroys the objects the builder holds, game objects first; the files stay.
    void DestroyObjects();

    const std::string& GetDataFolder() const { return m_DataFolder; }

private:
    struct Entry
    {
        Object* object;
        int instanceID;
        SInt32 fileID;
        int storedClassID;
    };
    struct Scene
    {
        std::string name;
        std::vector<Entry> managers;
        std::vector<Entry> objects;
    };

    void CreateDefaultGlobalManagers();
    void AddWithOwnedObjects(std::vector<Entry>& entries, Object& object);
    // Records an object as held; false when it was held already.
    bool Hold(Object& object);
    void FillBuildSettingsLevels();
    bool WriteFile(const std::string& pathName, const std::string& fileName, const std::vector<Entry>& entries, std::string* error);

    std::string m_DataFolder;
    std::vector<Entry> m_GlobalManagers;
    std::vector<Scene> m_Scenes;
    std::vector<Entry> m_Builtins;
    std::vector<Entry> m_SharedAssets;
    // Instance IDs of every object held, so none is stored twice.
    std::set<int> m_Held;
    bool m_DefaultsCreated;
};
