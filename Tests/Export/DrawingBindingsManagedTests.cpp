// Scripts drawing through the GL and Graphics classes, on a device on the recording backend.
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Export/DrawingBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>

namespace
{
// The exception's type name, a colon, a space and nothing more: an exact comparison with it also
// requires the message to be empty.
const std::string kNoMesh = "System.NullReferenceException: ";

// Fixture for calls that go from a script method through the bindings to a device that writes its
// GL calls down in m_GL. A test runs a DrawingApi method through Call, then reads the recorded
// calls, or the renderers queued on the scene or a camera, to see what the script's request
// became.
class DrawingBindings : public CameraTest::RecordingDeviceCameraFixture
{
protected:
    // The record is emptied last, because starting the device and the runtime may leave GL calls
    // in it. Several tests compare against totals such as zero without clearing it themselves.
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        m_GL.Clear();
    }
    // Meshes queued without a camera stay on the scene's list after a test, so the list is emptied
    // while the fixture's scene and objects still exist.
    void TearDown() override
    {
        m_Scene->ClearIntermediateRenderers();
        RecordingDeviceCameraFixture::TearDown();
    }

    // The method is given with its full parameter list, since that text picks the overload. Plain
    // values go in by address, objects as their managed pointer, and a null entry is a null
    // reference. A name that isn't found fails the test without stopping it, and the result is
    // still returned.
    ManagedResult Call(const char* method, std::vector<void*> arguments)
    {
        const ManagedResult result = CallManaged((std::string("DrawingApi:") + method).c_str(), nullptr, arguments);
        EXPECT_TRUE(result.found) << method;
        return result;
    }
    // Null passes straight through, so a test can hand a script a null reference in the same way
    // as an object.
    MonoObject* Twin(Object* object) { return object != nullptr ? ObjectToMonoObjectImpl(object) : nullptr; }

    // The type is set last, after Reset and after the light joins its game object, so no later
    // step here can replace it.
    Light* NewLight(const std::string& name)
    {
        Halvo::GameObject& gameObject = NewGameObject(name);
        Light* light = static_cast<Light*>(Object::Produce(ClassID(Light)));
        light->Reset();
        gameObject.AddComponent(light);
        light->SetType(Light::kLightPoint);
        return light;
    }

    // The slots a call switched on, in the order it did.
    std::vector<int> EnabledLightSlots() const
    {
        std::vector<int> slots;
        // The whole text of a call is compared, so a glEnable for something other than a light is
        // passed over. A slot switched on twice would appear twice and fail the size checks.
        for (const std::string& call : m_GL.CallsOf({"glEnable"}))
            for (int slot = 0; slot < 8; ++slot)
                if (call == "glEnable(GL_LIGHT" + std::to_string(slot) + ")")
                    slots.push_back(slot);
        return slots;
    }

    ScopedScene m_Scene;
};
} // namespace

TEST_F(DrawingBindings, BeginAcceptsTheFourPrimitiveModesAndRefusesEveryOther)
{
    // The second number is what the conversion returns, with -1 for a refused mode. The refused
    // modes include the gaps between accepted ones (2, 3 and 6) and the values just outside the
    // range (0, -1 and 8).
    const struct
    {
        int mode;
        int primitive;
    } cases[] = {{4, 0}, {5, 1}, {7, 2}, {1, 3}, {0, -1}, {2, -1}, {3, -1}, {6, -1}, {8, -1}, {-1, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GLModeToPrimitiveType(c.mode), c.primitive) << c.mode;
        // The cases are const while the argument list holds plain void pointers, so the value
        // needs a copy of its own to point at.
        int mode = c.mode;
        const ManagedResult result = Call("Begin(int)", {&mode});
        // One comparison covers both outcomes: mode 5 converts to 1 and must give empty text, mode
        // 6 converts to -1 and must give the exception with its message.
        EXPECT_EQ(result.Text(), c.primitive < 0 ? "HalvoEngine.HalvoException: Invalid mode for GL.Begin" : "") << c.mode;
    }
    // Primitives draw nothing on this device: the begin, texture coordinates, vertex and end
    // reach no GL call.
    EXPECT_EQ(m_GL.Count(), 0u);
}

TEST_F(DrawingBindings, ClearTakesTheDepthFlagFirst)
{
    // The first two cases catch swapped flags, as each would then clear the other's buffer. The
    // third could not show a swap, but checks that both buffers go in a single glClear.
    const struct
    {
        bool depth, color;
        const char* expected;
    } cases[] = {
        {true, false, "glClear(GL_DEPTH_BUFFER_BIT)"},
        {false, true, "glClear(GL_COLOR_BUFFER_BIT)"},
        {true, true, "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"},
    };
    for (const auto& c : cases)
    {
        m_GL.Clear();
        bool depth = c.depth, color = c.color;
        float red = 0.5f;
        Call("Clear(bool,bool,single)", {&depth, &color, &red});
        const std::vector<std::string> clears = m_GL.CallsOf({"glClear"});
        ASSERT_EQ(clears.size(), 1u) << c.expected;
        EXPECT_EQ(clears[0], c.expected);
        // This reads as "if colour is cleared, a clear colour was set". For the depth case the
        // right side is already true, so a glClearColor there is neither required nor forbidden.
        EXPECT_EQ(m_GL.CountOf("glClearColor") > 0 || !c.color, true) << c.expected;
    }
}

TEST_F(DrawingBindings, PixelMatrixWithoutACameraChangesNothingAndWithArgumentsLoadsAProjection)
{
    Call("LoadPixelMatrix()", {});
    EXPECT_EQ(m_GL.Count(), 0u) << "no camera is rendering";

    // An explicit rectangle needs no rendering camera. The check is that some matrix was loaded,
    // not what it holds.
    float left = 0, right = 320, bottom = 0, top = 480;
    Call("LoadPixelMatrixArgs(single,single,single,single)", {&left, &right, &bottom, &top});
    EXPECT_GT(m_GL.CountOf("glLoadMatrixf"), 0);
}

TEST_F(DrawingBindings, MatrixStackCallsReachTheDevicesMatrices)
{
    float scale = 3;
    Call("ScaledModelview(single)", {&scale});
    // One script call saves two matrices, yet the single identity load below shows that just one
    // of them is started afresh.
    EXPECT_EQ(m_GL.CountOf("glPushMatrix"), 2) << "the projection and the modelview";
    EXPECT_EQ(m_GL.CountOf("glLoadIdentity"), 1);
    const std::vector<std::string> products = m_GL.CallsOf({"glMultMatrixf"});
    ASSERT_EQ(products.size(), 1u);
    // A find result of 0 means the text begins with these four numbers. The scale of 3 must come
    // first, while the rest of the matrix is left unchecked.
    EXPECT_EQ(products[0].find("glMultMatrixf({3, 0, 0, 0,"), 0u) << products[0];
    Call("PopMatrix()", {});
    // A single PopMatrix has to undo both pushes, or one of the two stacks would grow with every
    // push and pop pair in a script.
    EXPECT_EQ(m_GL.CountOf("glPopMatrix"), 2);
}

TEST_F(DrawingBindings, MeshesDrawnAtOnceNeedAMeshAndQueuedOnesAcceptNone)
{
    for (bool withMatrix : {false, true})
        EXPECT_EQ(Call("DrawMeshNow(HalvoEngine.Mesh,bool)", {nullptr, &withMatrix}).Text(), kNoMesh) << withMatrix;

    Mesh* mesh = Keep(static_cast<Mesh*>(Object::Produce(ClassID(Mesh))));
    CameraTest::RecordingCamera* camera = NewCamera("Main");
    float x = 2;
    int layer = 5;
    // With no camera the mesh goes to the scene's list, with a camera to that camera's own list.
    // The two calls therefore leave one renderer in each, and neither may appear in both.
    EXPECT_EQ(Call("QueueMesh(HalvoEngine.Mesh,HalvoEngine.Material,HalvoEngine.Camera,single,int)", {nullptr, nullptr, nullptr, &x, &layer}).Text(), "");
    EXPECT_EQ(Call("QueueMesh(HalvoEngine.Mesh,HalvoEngine.Material,HalvoEngine.Camera,single,int)", {Twin(mesh), nullptr, Twin(camera), &x, &layer}).Text(), "");
    ASSERT_EQ(m_Scene->GetIntermediateRenderers().size(), 1u);
    ASSERT_EQ(camera->GetIntermediateRenderers().size(), 1u);

    IntermediateRenderer* forAll = m_Scene->GetIntermediateRenderers()[0];
    EXPECT_EQ(forAll->GetMesh(), nullptr);
    // An instance ID of 0 is how an empty reference shows, so the null material was stored as none
    // and not replaced by a default.
    EXPECT_EQ(forAll->GetMaterial(0).GetInstanceID(), 0);
    EXPECT_EQ(forAll->GetLayer(), 5);
    IntermediateRenderer* forCamera = camera->GetIntermediateRenderers()[0];
    EXPECT_EQ(forCamera->GetMesh(), mesh);
    Matrix4x4f matrix;
    forCamera->GetObjectToWorldMatrix(matrix);
    // The x of 2 given to the script comes back as the translation (2, 0, 0).
    EXPECT_EQ(matrix.GetPosition(), Vector3f(2, 0, 0));
    // TearDown empties the scene's list and not this one, so the camera's renderer is removed
    // here.
    ClearIntermediateRendererList(camera->GetIntermediateRenderers(), 0);
}

TEST_F(DrawingBindings, AQueuedMeshKeepsThePropertyBlockAsItWasWhenQueued)
{
    MonoClass* blockClass = mono_class_from_name(EnsureManagedRuntime()->GetAssemblyImage(0), "HalvoEngine", "MaterialPropertyBlock");
    ASSERT_NE(blockClass, nullptr);
    // mono_object_new allocates without running a constructor, so the script object has no native
    // record until the test writes one into it.
    MonoObject* script = mono_object_new(mono_domain_get(), blockClass);
    MaterialPropertyBlock block;
    block.AddFloat(Varnix::FastPropertyName("_Shininess"), 0.25f);
    MaterialPropertyBlock* record = &block;
    // The native pointer is copied in right behind the object header, which relies on it being the
    // class's first field.
    std::memcpy(reinterpret_cast<char*>(script) + sizeof(MonoObject), &record, sizeof(record));

    EXPECT_EQ(Call("QueueMeshWithBlock(HalvoEngine.MaterialPropertyBlock)", {script}).Text(), "");
    // The size is taken before the block is changed. One float was queued and two are put in
    // afterwards, so a renderer that shared the script's block would report a different size.
    const int usedWhenQueued = block.GetUsedBytes();
    block.Clear();
    block.AddFloat(Varnix::FastPropertyName("_Other"), 1.0f);
    block.AddFloat(Varnix::FastPropertyName("_Third"), 1.0f);

    ASSERT_EQ(m_Scene->GetIntermediateRenderers().size(), 1u);
    const MaterialPropertyBlock* kept = m_Scene->GetIntermediateRenderers()[0]->GetPropertyBlock();
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &block);
    EXPECT_EQ(kept->GetUsedBytes(), usedWhenQueued);

    // A script block whose record is gone raises and queues nothing.
    record = nullptr;
    std::memcpy(reinterpret_cast<char*>(script) + sizeof(MonoObject), &record, sizeof(record));
    EXPECT_EQ(Call("QueueMeshWithBlock(HalvoEngine.MaterialPropertyBlock)", {script}).Text(), kNoMesh);
    EXPECT_EQ(m_Scene->GetIntermediateRenderers().size(), 1u);
}

TEST_F(DrawingBindings, VertexLightsFillTheDevicesSlotsInOrderSkippingMissingOnes)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 10; ++i)
        lights.push_back(NewLight("Light" + std::to_string(i)));
    MonoClass* lightClass = mono_class_from_name(EnsureManagedRuntime()->GetAssemblyImage(0), "HalvoEngine", "Light");
    ASSERT_NE(lightClass, nullptr);

    // In the second case entry 0 is null and entries 1 to 7 land in slots 0 to 6. Lights 8 and 9
    // don't move up into the free slot, because just the first eight entries of the array are
    // considered.
    const struct
    {
        const char* what;
        int firstMissing; // -1: none
        std::vector<int> loaded; // light index per slot
    } cases[] = {
        {"ten live lights", -1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"the first is null", 0, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), lightClass, lights.size());
        for (size_t i = 0; i < lights.size(); ++i)
            mono_array_setref(array, i, int(i) == c.firstMissing ? nullptr : Twin(lights[i]));
        m_GL.Clear();
        // The result is the array's length: 10 in both cases, though eight lights are loaded in
        // one and seven in the other.
        EXPECT_EQ(Call("SetupVertexLights(HalvoEngine.Light[])", {array}).As<int>(), 10) << c.what;
        const std::vector<int> slots = EnabledLightSlots();
        ASSERT_EQ(slots.size(), c.loaded.size()) << c.what;
        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            EXPECT_EQ(slots[slot], int(slot)) << c.what;
            EXPECT_EQ(GetGfxDevice().GetAppliedLight(int(slot)).instanceID, lights[c.loaded[slot]]->GetInstanceID()) << c.what;
        }
        // Clearing the record doesn't reset the device, so the second case starts with eight slots
        // lit by the first. Without the eight disables, slot 7 would keep its old light.
        EXPECT_EQ(m_GL.CountOf("glDisable"), 8) << c.what << ": every slot is switched off first";
    }
    m_GL.Clear();
    // A null array is told apart from an empty one by -1, and it switches no light on.
    EXPECT_EQ(Call("SetupVertexLights(HalvoEngine.Light[])", {nullptr}).As<int>(), -1);
    EXPECT_TRUE(EnabledLightSlots().empty());
}

TEST_F(DrawingBindings, ScreenTexturesDrawThroughTheGUITextureDrawingAndAcceptMissingObjects)
{
    // The default shader and the texture are prepared before the record is cleared, so their GL
    // calls can't be mistaken for the draw.
    Shader::GetDefault();
    Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, false, 1));
    Rectf screen(10, 10, 64, 32), source(0, 0, 1, 1);
    ColorRGBAf color(1, 0.5f, 0.25f, 1);
    m_GL.Clear();
    Call("DrawTexture(HalvoEngine.Rect,HalvoEngine.Texture,HalvoEngine.Rect,HalvoEngine.Color,HalvoEngine.Material)",
        {&screen, Twin(texture), &source, &color, nullptr});
    // Either kind of draw call will do, so the test doesn't depend on whether the quad is drawn
    // with indices.
    EXPECT_GT(m_GL.CountOf("glDrawElements") + m_GL.CountOf("glDrawArrays"), 0);

    // Neither a missing texture nor a missing material raises; the drawing says what it lacks.
    LogCapture log;
    const ManagedResult result = CallManaged(
        "DrawingApi:DrawTexture(HalvoEngine.Rect,HalvoEngine.Texture,HalvoEngine.Rect,HalvoEngine.Color,HalvoEngine.Material)", nullptr,
        {&screen, nullptr, &source, &color, nullptr});
    EXPECT_EQ(result.exception, "");
    // One report is expected although texture and material are both null.
    EXPECT_EQ(log.Count(), 1u);
}
