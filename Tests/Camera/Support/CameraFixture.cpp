/*
 * Brings up the engine state a camera test runs on and takes it down again. CameraFixture makes a
 * render manager, puts it in the global manager context and remembers by instance ID what a test
 * creates. The stored-form and recording-device fixtures run its SetUp before adding a persistent
 * manager or a graphics device, and its TearDown before undoing that, so test objects die while
 * what they were made with still exists. Cameras made here log each render to one process-wide
 * list that SetUp empties.
 */
#include "Tests/Camera/Support/CameraFixture.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SceneSupport.h"

namespace CameraTest
{
// The base class renders first, then the hook runs and the record comes last, so a camera rendered
// from inside the hook is listed before this one.
void RecordingCamera::RenderCamera(int flags, Shader* replacement, const std::string& tag)
{
    Camera::RenderCamera(flags, replacement, tag);
    if (m_OnRender)
        m_OnRender(*this);
    RenderedCameras().push_back(GetName() + ":" + std::to_string(flags));
}

void RecordingCamera::WindowSizeHasChanged()
{
    Camera::WindowSizeHasChanged();
    ++m_WindowSizeChanges;
}

std::vector<std::string>& RenderedCameras()
{
    static std::vector<std::string> rendered;
    return rendered;
}

void CameraFixture::SetUp()
{
    EnsureEngineClassesRegistered();
    EnsureMessageHandlersBuilt();
    m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
    GetManagerContext().m_Managers[ManagerContext::kRenderManager] = m_Render;
    // Width over height is 320 / 480, about 0.67, so swapping the two gives a visibly different
    // aspect.
    m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f), nullptr);
    RenderedCameras().clear();
}

void CameraFixture::TearDown()
{
    // Game objects take their components with them; what they leave goes after them. A test
    // may have destroyed some itself.
    for (size_t i = m_GameObjects.size(); i-- > 0;)
        DestroyObject(Object::IDToPointer(m_GameObjects[i]));
    // Newest first. The comparison comes before the decrement, so the unsigned index stops at 0:
    // two objects are visited as 1, 0 and an empty list not at all.
    for (size_t i = m_Objects.size(); i-- > 0;)
        DestroyObject(Object::IDToPointer(m_Objects[i]));
    // The managers go after the cameras, and the slots are nulled last so that nothing later finds
    // a destroyed manager through the context.
    DestroyObject(m_Settings);
    DestroyObject(m_Render);
    GetManagerContext().m_Managers[ManagerContext::kRenderManager] = nullptr;
    GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
}

Halvo::GameObject& CameraFixture::NewGameObject(const std::string& name, const char* component, const char* second)
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", component, second, nullptr);
    m_GameObjects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

RecordingCamera* CameraFixture::NewCamera(const std::string& name, const Vector3f& position, const Quaternionf& rotation, bool active)
{
    Halvo::GameObject& gameObject = NewGameObject(name);
    Transform* transform = gameObject.QueryComponent<Transform>();
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    // Done before the camera is attached, so a camera asked for as inactive never sits on an
    // active object.
    if (!active)
        gameObject.Deactivate(Halvo::kNormalDeactivate);
    // Made with new because Produce goes by class ID, and this class shares Camera's ID. The
    // camera goes with its game object, so it is not put on the keep list.
    RecordingCamera* camera = new RecordingCamera(kCreateObjectDefault);
    camera->Reset();
    gameObject.AddComponent(camera);
    return camera;
}

RenderSettings& CameraFixture::Settings()
{
    if (m_Settings == nullptr)
    {
        m_Settings = static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings)));
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
    }
    return *m_Settings;
}

std::vector<std::string> CameraFixture::Names(const RenderManager::CameraContainer& cameras)
{
    std::vector<std::string> names;
    for (const PPtr<Camera>& camera : cameras)
    {
        // A destroyed camera resolves to null and is listed as "(gone)", so the list keeps its
        // length: A, a destroyed camera and B give three names.
        Camera* resolved = dynamic_instanceID_cast<Camera*>(camera.GetInstanceID());
        names.push_back(resolved != nullptr ? resolved->GetName() : std::string("(gone)"));
    }
    return names;
}

namespace
{
GfxDevice* CreateDevice()
{
    return new GfxDevice();
}

// The built-in textures the light tests make live until the process ends, held only by
// instance ID; they go when the program's tests are done, so that the leak check at exit does
// not count them.
class BuiltinTexturesEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        std::vector<Object*> textures;
        Object::FindObjectsOfType(ClassID(Texture2D), &textures);
        for (Object* texture : textures)
        {
            if (texture->GetHideFlags() == 13)
                DestroyObject(texture);
        }
    }
};

// Runs during static initialisation, ahead of the tests. The test framework owns the environment
// and deletes it.
testing::Environment* const gBuiltinTexturesEnvironment = testing::AddGlobalTestEnvironment(new BuiltinTexturesEnvironment);
}

// Defaulted here because the header only forward-declares PathNamePersistentManager, and
// unique_ptr needs the full type to delete it.
StoredFormFixture::~StoredFormFixture() = default;

void StoredFormFixture::SetUp()
{
    CameraFixture::SetUp();
    m_Manager.reset(new PathNamePersistentManager(0, 2));
}

void StoredFormFixture::TearDown()
{
    CameraFixture::TearDown();
    m_Manager.reset();
}

Object* StoredFormFixture::ReadRecord(SerializedFile& file, SInt32 fileID)
{
    return file.ReadObject(fileID, 0, kCreateObjectDefault);
}

void StoredFormFixture::Awake(Object& object)
{
    object.AwakeFromLoad(kDidLoadFromDisk);
}

void RecordingDeviceCameraFixture::SetUp()
{
    CameraFixture::SetUp();
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(&CreateDevice);
    ASSERT_TRUE(InitializeGfxDevice());
    // Cleared last so that a test's record starts without calls made while the device came up.
    m_GL.Clear();
}

void RecordingDeviceCameraFixture::TearDown()
{
    CameraFixture::TearDown();
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

const Vector4f* FindVector(const Varnix::PropertySheet& sheet, const char* name)
{
    return sheet.FindColor(Varnix::FastPropertyName(name));
}

const Matrix4x4f* FindMatrix(const Varnix::PropertySheet& sheet, const char* name)
{
    return sheet.FindMatrix(Varnix::FastPropertyName(name));
}

const Varnix::TexEnv* FindTexture(const Varnix::PropertySheet& sheet, const char* name)
{
    return sheet.GetTexEnv(Varnix::FastPropertyName(name));
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const std::string& what)
{
    // A miss does not end the loop, so one run reports every element that is off.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " element " << i;
}
}
