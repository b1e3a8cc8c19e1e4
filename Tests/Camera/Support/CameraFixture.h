#pragma once
// Cameras on live game objects for the camera tests: the classes and messages brought up, a
// render manager with a portrait window in its slot, and everything a test made destroyed after it.
#include "Runtime/Camera/Camera.h"
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PathNamePersistentManager;
class RenderSettings;
class SerializedFile;
class TypeTree;

namespace CameraTest
{
// A camera that records what the render manager asks of it, under the camera's own class ID.
class RecordingCamera : public Camera
{
public:
    explicit RecordingCamera(ObjectCreationMode mode) : Camera(mode) {}

    void RenderCamera(int flags, Shader* replacement, const std::string& tag) override;
    void WindowSizeHasChanged() override;

    // Called while the camera renders, before it records itself.
    std::function<void(RecordingCamera&)> m_OnRender;
    int m_WindowSizeChanges = 0;
};

// "name:flags" of every camera rendered since the last clear.
std::vector<std::string>& RenderedCameras();

class CameraFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a transform at the position and rotation, and a recording camera.
    RecordingCamera* NewCamera(const std::string& name, const Vector3f& position = Vector3f::zero,
        const Quaternionf& rotation = Quaternionf::identity(), bool active = true);
    // A game object with a transform and the named components, kept until the test ends.
    Halvo::GameObject& NewGameObject(const std::string& name, const char* component = nullptr, const char* second = nullptr);
    // Render settings in the scene's slot, made once per test.
    RenderSettings& Settings();
    // Any object the test made that goes with the test.
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // The cameras of a list in order, by name.
    static std::vector<std::string> Names(const RenderManager::CameraContainer& cameras);

    RenderManager* m_Render = nullptr;

private:
    // By instance ID: a test may destroy what it made.
    std::vector<int> m_GameObjects;
    std::vector<int> m_Objects;
    RenderSettings* m_Settings = nullptr;
};

// The same with a device on the recording backend and the capability record as the player
// fills it (a test may change it: it is filled again afterwards).
class RecordingDeviceCameraFixture : public CameraFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    GLESRecorder m_GL;
};

// The same with a persistent manager of its own, for tests that read stored records back.
class StoredFormFixture : public CameraFixture
{
protected:
    ~StoredFormFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Reads the record and awakes it as a level load does; the fixture keeps it. Null, with a
    // failure, when the record is not a T.
    template <class T>
    T* ReadStored(SerializedFile& file, SInt32 fileID)
    {
        T* object = dynamic_cast<T*>(ReadRecord(file, fileID));
        EXPECT_NE(object, nullptr) << "file ID " << fileID;
        if (object != nullptr)
            Awake(*Keep(object));
        return object;
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;

private:
    static Object* ReadRecord(SerializedFile& file, SInt32 fileID);
    static void Awake(Object& object);
};

using SerializeTest::ExpectStoredFields;
using SerializeTest::StoredField;

// A sheet's values by shader name; null for a name the sheet does not hold.
const Vector4f* FindVector(const Varnix::PropertySheet& sheet, const char* name);
const Matrix4x4f* FindMatrix(const Varnix::PropertySheet& sheet, const char* name);
const Varnix::TexEnv* FindTexture(const Varnix::PropertySheet& sheet, const char* name);

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what);
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const std::string& what);
}
