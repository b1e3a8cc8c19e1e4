// One stored field of a scene damaged at a time, the way a bad byte or a careless tool damages it:
// a reference to nothing, to a file index the file does not list or to an object of the wrong
// class, a file ID given to two objects, a number that is none. The scene loads as a level change
// loads it; each damage is named in one line with the object, its field, its file and what the
// player does instead, and the player does what the line says.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Serialize/Support/StoredFileEditor.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace LoadingTest;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The object a row damages, found in the stored file as the player would meet it.
struct Target
{
    const char* gameObject;
    // The component of the game object; a class of no component (Material) takes the file's
    // only object of that class.
    int classID;
};

struct DamageCase
{
    const char* name;
    Target target;
    // The field, or "" for the object's record in the object table.
    const char* field;
    std::function<void(StoredFileEditor&, SInt64 at)> damage;
    // The lines the load gives, "FILE" standing for the damaged file's path.
    std::vector<std::string> lines;
    // What the player does instead, checked on the loaded scene.
    std::function<void()> check;
};

template <class T>
std::function<void(StoredFileEditor&, SInt64)> Store(T value)
{
    return [value](StoredFileEditor& file, SInt64 at) { ASSERT_TRUE(file.Write(at, value)); };
}

// Renames a file the damaged file lists among the files it refers to: the name "to" takes the
// place of "from", as long, in the list.
std::function<void(StoredFileEditor&, SInt64)> RenameListedFile(const std::string& from, const std::string& to)
{
    return [from, to](StoredFileEditor& file, SInt64) {
        ASSERT_EQ(from.size(), to.size());
        const std::vector<UInt8>& bytes = file.GetBytes();
        const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        ASSERT_NE(at, bytes.end());
        for (size_t i = 0; i < to.size(); ++i)
            ASSERT_TRUE(file.Write<char>(SInt64(at - bytes.begin()) + SInt64(i), to[i]));
    };
}

template <class T>
T* Find(const char* gameObject)
{
    Halvo::GameObject* found = FindGameObject(gameObject);
    return found != nullptr ? found->QueryComponent<T>() : nullptr;
}


class StoredDataDamageTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        WriteStandardDataFolder();
        ASSERT_EQ(StartUp(), "");
    }

    // "Board" with a transform, a mesh of its own, a renderer with a material of the built-in
    // shader and a box collider; "Sun" with a light.
    std::vector<UInt8> WriteScene(const std::string& path)
    {
        Halvo::GameObject* board = NewSceneGameObject("Board");
        board->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
        Mesh* mesh = New<Mesh>("Board Mesh");
        MeshFilter* filter = New<MeshFilter>("");
        board->AddComponent(filter);
        filter->SetSharedMesh(mesh);
        Halvo::Material* paint = New<Halvo::Material>("Paint");
        paint->SetShader(dynamic_instanceID_cast<Shader*>(StoredID("library/halvo default resources", Standard::kVertexLitShader)));
        MeshRenderer* renderer = New<MeshRenderer>("");
        board->AddComponent(renderer);
        renderer->SetMaterial(paint, 0);
        board->AddComponent(New<BoxCollider>(""));
        Halvo::GameObject* sun = NewSceneGameObject("Sun");
        Light* light = New<Light>("");
        sun->AddComponent(light);
        light->SetColor(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));

        AssetFileWriter writer(path);
        for (Object* object : std::vector<Object*>{board, board->QueryComponent<Transform>(), filter, renderer, board->QueryComponent<BoxCollider>(),
                 sun, sun->QueryComponent<Transform>(), light, mesh, paint})
            writer.AddObject(*object);
        std::vector<UInt8> bytes = writer.Build();
        for (Object* object : std::vector<Object*>{board, sun, mesh, paint})
            DestroyObject(object);
        return bytes;
    }

    // Loads the damaged scene as the next level: its error lines, "FILE" standing for its path.
    std::vector<std::string> LoadDamaged(const DamageCase& c)
    {
        const std::string fileName = std::string("damaged ") + c.name;
        StoredFileEditor file(WriteScene(fileName));
        EXPECT_TRUE(file.IsOpen());
        SInt32 target = 0;
        if (c.target.gameObject != nullptr)
            target = c.target.classID == ClassID(GameObject) ? file.FindGameObject(c.target.gameObject)
                                                              : file.FindComponent(c.target.gameObject, c.target.classID);
        else if (!file.FileIDsOfClass(c.target.classID).empty())
            target = file.FileIDsOfClass(c.target.classID)[0];
        EXPECT_NE(target, 0);
        const SInt64 at = *c.field != '\0' ? file.FieldPosition(target, c.field) : file.RecordPosition(target);
        EXPECT_GE(at, 0);
        c.damage(file, at);
        const std::string path = AppendPathName(m_DataFolder, fileName);
        EXPECT_TRUE(file.WriteFile(path));

        LogCapture log;
        std::set<SInt32> ids;
        DestroyWorld();
        GameReleaseLoadLevel(fileName, ids, true);
        std::vector<std::string> errors;
        for (const LoggedReport& report : log.Reports())
        {
            if (report.mode == kLogError)
                errors.push_back(ReplaceAll(report.message, path, "FILE"));
        }
        return errors;
    }
};
}

TEST_F(StoredDataDamageTest, EachDamagedFieldIsNamedOnceWithWhatThePlayerDoesInstead)
{
    const std::string board = "with file ID 3 in 'FILE' (on game object 'Board')";
    const DamageCase cases[] = {
        {"mesh to nothing", {"Board", ClassID(MeshFilter)}, "m_Mesh.m_PathID", Store<SInt32>(9999),
            {"The field 'm_Mesh' of the MeshFilter " + board + " refers to file ID 9999 in 'FILE', which holds no such object; it reads as missing, "
             "so no mesh is drawn for it"},
            [] { EXPECT_EQ(static_cast<Mesh*>(Find<MeshFilter>("Board")->GetSharedMesh()), nullptr); }},
        {"mesh in an unlisted file", {"Board", ClassID(MeshFilter)}, "m_Mesh.m_FileID", Store<SInt32>(9),
            {"The field 'm_Mesh' of the MeshFilter " + board + " refers to file index 9, which its file does not list (it names 1 other file); "
             "it reads as missing, so no mesh is drawn for it"},
            [] { EXPECT_EQ(Find<MeshFilter>("Board")->GetSharedMesh().GetInstanceID(), 0); }},
        // File ID 8 is the light.
        {"mesh of the wrong class", {"Board", ClassID(MeshFilter)}, "m_Mesh.m_PathID", Store<SInt32>(8),
            {"The field 'm_Mesh' of the MeshFilter " + board + " refers to a Light where a Mesh belongs; it reads as missing, so no mesh is drawn for it"},
            [] { EXPECT_EQ(Find<MeshFilter>("Board")->GetSharedMesh().GetInstanceID(), 0); }},
        {"material to nothing", {"Board", ClassID(MeshRenderer)}, "m_Materials[0].m_PathID", Store<SInt32>(77),
            {"The field 'm_Materials[0]' of the MeshRenderer with file ID 4 in 'FILE' (on game object 'Board') refers to file ID 77 in 'FILE', "
             "which holds no such object; it reads as missing, so that part draws with the default material"},
            [] { EXPECT_EQ(static_cast<Halvo::Material*>(Find<MeshRenderer>("Board")->GetMaterial(0)), nullptr); }},
        {"shader to nothing", {nullptr, ClassID(Material)}, "m_Shader.m_PathID", Store<SInt32>(4242),
            {"The field 'm_Shader' of the Material 'Paint' with file ID 10 in 'FILE' refers to file ID 4242 in '"
                 + AppendPathName(m_BundleFolder, kDefaultResourcePath) + "', which holds no such object; it reads as missing, so it draws with the default shader"},
            [] {
                Halvo::Material* paint = static_cast<Halvo::Material*>(Find<MeshRenderer>("Board")->GetMaterial(0));
                ASSERT_NE(paint, nullptr);
                EXPECT_EQ(paint->GetShader(), Shader::GetDefault());
            }},
        // The built-in resources the shader is in, listed under a name no file has: the file is
        // named once for the scene, with what the scene loses of it.
        {"shader in a listed file that is not there", {nullptr, ClassID(Material)}, "m_Shader.m_PathID",
            RenameListedFile("halvo default resources", "halvo default resourcez"),
            {"The asset file '" + AppendPathName(m_DataFolder, "Library/halvo default resourcez")
                + "' that 'damaged shader in a listed file that is not there' refers to does not exist; 'damaged shader in a listed file that is "
                  "not there' loses 1 other reference, which loads as nothing"},
            [] {
                Halvo::Material* paint = static_cast<Halvo::Material*>(Find<MeshRenderer>("Board")->GetMaterial(0));
                ASSERT_NE(paint, nullptr);
                EXPECT_EQ(paint->GetShader(), Shader::GetDefault());
            }},
        {"position not a number", {"Board", ClassID(Transform)}, "m_LocalPosition.x", Store<float>(kNaN),
            {"The field 'm_LocalPosition.x' of the Transform with file ID 2 in 'FILE' (on game object 'Board') holds nan, which is no finite number; "
             "it reads as its default, 0"},
            [] { EXPECT_EQ(Find<Transform>("Board")->GetLocalPosition(), Vector3f(0.0f, 2.0f, 3.0f)); }},
        {"scale infinite", {"Board", ClassID(Transform)}, "m_LocalScale.y", Store<float>(kInfinity),
            {"The field 'm_LocalScale.y' of the Transform with file ID 2 in 'FILE' (on game object 'Board') holds inf, which is no finite number; "
             "it reads as its default, 1"},
            [] { EXPECT_EQ(Find<Transform>("Board")->GetLocalScale(), Vector3f(1.0f, 1.0f, 1.0f)); }},
        {"light colour not a number", {"Sun", ClassID(Light)}, "m_Color.r", Store<float>(kNaN),
            {"The field 'm_Color.r' of the Light with file ID 8 in 'FILE' (on game object 'Sun') holds nan, which is no finite number; "
             "it reads as its default, 1"},
            [] { EXPECT_EQ(Find<Light>("Sun")->GetColor().r, 1.0f); }},
        {"light intensity infinite", {"Sun", ClassID(Light)}, "m_Intensity", Store<float>(-kInfinity),
            {"The field 'm_Intensity' of the Light with file ID 8 in 'FILE' (on game object 'Sun') holds -inf, which is no finite number; "
             "it reads as its default, 1"},
            [] { EXPECT_TRUE(std::isfinite(Find<Light>("Sun")->GetIntensity())); }},
        // The game object's record takes the box collider's file ID, 5: the collider's record,
        // later in the table, is the one kept. Every component of "Board" then names a game
        // object that is not there.
        {"game object given the collider's file ID", {"Board", ClassID(GameObject)}, "", Store<SInt32>(5),
            {"The object table of 'FILE' lists file ID 5 twice, for a GameObject and then for a BoxCollider: the first is never read, and every "
             "reference to file ID 5 reaches the second",
                "The field 'm_GameObject' of the Transform with file ID 2 in 'FILE' refers to file ID 1 in 'FILE', which holds no such object; "
                "it reads as missing, so it belongs to no game object",
                "The field 'm_GameObject' of the MeshFilter with file ID 3 in 'FILE' refers to file ID 1 in 'FILE', which holds no such object; "
                "it reads as missing, so it belongs to no game object",
                "The field 'm_GameObject' of the MeshRenderer with file ID 4 in 'FILE' refers to file ID 1 in 'FILE', which holds no such object; "
                "it reads as missing, so it belongs to no game object",
                "The field 'm_GameObject' of the BoxCollider with file ID 5 in 'FILE' refers to file ID 1 in 'FILE', which holds no such object; "
                "it reads as missing, so it belongs to no game object"},
            [] {
                EXPECT_EQ(FindGameObject("Board"), nullptr);
                EXPECT_NE(FindGameObject("Sun"), nullptr);
            }},
        // Not damage: a reference to no object, and an infinity where the field's default is one.
        {"mesh null", {"Board", ClassID(MeshFilter)}, "m_Mesh.m_PathID", Store<SInt32>(0), {},
            [] { EXPECT_EQ(Find<MeshFilter>("Board")->GetSharedMesh().GetInstanceID(), 0); }},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = LoadDamaged(c);
        EXPECT_EQ(lines, c.lines);
        c.check();
    }
}
