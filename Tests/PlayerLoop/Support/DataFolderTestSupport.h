#pragma once
// Test helpers of engine loading: a test-only object that refers to others, a standard "Data"
// folder written through the data-folder builder, and a fixture that gives each test a bundle
// folder of its own with the engine's current directory in its "Data" folder, the way the
// player starts.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace LoadingTest
{
enum
{
    // Far above every engine class, inside the registry's range.
    kHolderClassID = 4071,
};

// A scene object holding references to other objects, for loading and collection tests.
class Holder : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit Holder(ObjectCreationMode mode) : NamedObject(mode) {}

    int GetClassID() const override { return kHolderClassID; }
    static int GetClassIDStatic() { return kHolderClassID; }
    static const char* GetClassStringStatic() { return "LoadingTestHolder"; }

    DECLARE_OBJECT_SERIALIZE()

    std::vector<PPtr<Object>> m_References;
};

// A new live object of an engine class, reset and named.
Object* NewObject(int classID, const std::string& name);
template <class T>
T* New(const std::string& name)
{
    return static_cast<T*>(NewObject(T::GetClassIDStatic(), name));
}
Holder* NewHolder(const std::string& name, const std::vector<Object*>& references);
// A game object with a transform and, optionally, a parent.
Halvo::GameObject* NewSceneGameObject(const std::string& name, Halvo::GameObject* parent = nullptr);

// The live object named so of the class (or derived), or null; the first when there are several.
Object* FindLiveNamed(int classID, const std::string& name);
inline Halvo::GameObject* FindGameObject(const std::string& name)
{
    return static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), name));
}
int CountLiveNamed(int classID, const std::string& name);

// What the standard "Data" folder holds.
namespace Standard
{
// Built-in resources, by file ID: the font asset's three parts, a mesh and a shader; at the
// file ID of the texture "Soft.psd" there is a mesh, and "Default-Particle.psd" (10300) is absent.
enum
{
    kFontMaterial = 10100,
    kFont = 10102,
    kFontTexture = 10103,
    kCubeMesh = 10202,
    kVertexLitShader = 6,
    kSoftTextureSlot = 10001,
};

// Scene 0 ("mainData"): managers, "Main Camera", "Ground" with its child "Marker", the texture
// "Ball" and "MainHolder" (referring to "Ball" and the built-in font texture). It has a
// behaviour manager and no other scene manager. The resource manager lists "textures/ball" and,
// under an upper-case key, "Textures/Upper".
// Level 1 ("level0"): a render settings and a behaviour manager; "Level1 Root", the mesh
// "LevelMesh" and "Level1Holder" (referring to "LevelMesh", the built-in cube and "Ball").
// Level 2 ("level1"): no managers; "Level2 Root" and "Level2Holder" (referring to nothing).
const char* const kSceneNames[] = {"Assets/Main.scene", "Assets/Level1.scene", "Assets/Level2.scene"};

// Fills a builder with the standard content.
void Fill(DataFolderBuilder& builder);
}

// Each test has a bundle folder of its own; the engine's current directory is its "Data"
// folder, a fresh persistent manager finds the built-in resources file there, and the objects
// a test leaves are destroyed after it.
class DataFolderTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the standard folder, then destroys the objects it was written from.
    void WriteStandardDataFolder();
    // Writes what the builder holds and destroys its objects.
    void WriteDataFolder(DataFolderBuilder& builder);

    // The persistent manager's instance ID of an object stored in a file.
    int StoredID(const std::string& path, int fileID) { return m_Manager->GetInstanceIDFromPathAndFileID(path, fileID); }

    // Start-up as the player runs it, up to and including the first scene; the failing step's
    // text, empty on success.
    std::string StartUp();

    std::string m_BundleFolder;
    std::string m_DataFolder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;

private:
    std::string m_OldCurrentDirectory;
    std::set<int> m_ObjectsBefore;
};
}
