// Lens flares, flare layers and the flare manager on the recording backend: fades that rise over a
// third of a second and fall over two while the light is on screen and unblocked, kept per camera
// with a flare layer, the viewport's border and layer 1 ("TransparentFX"), directional flares seen
// against their forward axis, entries that follow their component at once, and the flare drawn
// last with the built-in material. Physics is not part of these programs: a stand-in ray test
// says what blocks the light.
#include "External/varnix/Library/intshader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderLayers/FlareLayer.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace CameraTest;

namespace lensflaretests
{
struct RayAsked
{
    Ray ray;
    float distance;
    int layerMask;
};
// Globals, because the hook is a plain function that cannot see the fixture. They outlive each
// test, so SetUp resets them.
bool gBlocked = false;
std::vector<RayAsked> gRays;

// True means that something is in the way, and the flare then fades out. The answer is the same
// for every ray, whatever its direction.
bool StandInRaycast(const Ray& ray, float distance, int layerMask)
{
    gRays.push_back({ray, distance, layerMask});
    return gBlocked;
}

class LensFlareTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Created after the base set-up and reset before the base tear-down, so its life lies
        // within that of the base fixture.
        m_Time.reset(new ScopedTimeManager());
        (*m_Time)->SetCaptureFramerate(60);
        gBlocked = false;
        gRays.clear();
        // Static, because the table is passed by address and has to remain valid after SetUp
        // returns.
        static const FlareRaycastHooks kStandInRaycast = {&StandInRaycast};
        SetFlareRaycastHooks(&kStandInRaycast);
        m_Layer = AddLayer(*m_Camera);
        m_Asset = Keep(static_cast<Flare*>(Object::Produce(ClassID(Flare))));
        m_Asset->Reset();
        m_Asset->SetTextureLayout(2);
        m_Asset->SetUseFog(false);
    }
    void TearDown() override
    {
        SetFlareRaycastHooks(nullptr);
        m_Time.reset();
        RenderFixture::TearDown();
        // Nothing of a test may stay in the program's one manager.
        EXPECT_TRUE(FlareManager::Get().GetEntries().empty());
    }

    FlareLayer* AddLayer(Camera& camera) { return static_cast<FlareLayer*>(AddComponent(camera.GetGameObject(), "FlareLayer", nullptr)); }

    // Makes a game object whose layer and position are set before the component is added, then
    // assigns the shared asset. The flares of one test thus all use the same asset.
    LensFlare* NewLensFlare(const std::string& name, const Vector3f& position, int layer = 0)
    {
        Halvo::GameObject& gameObject = NewGameObject(name);
        gameObject.SetLayer(layer);
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        LensFlare* flare = static_cast<LensFlare*>(AddComponent(gameObject, "LensFlare", nullptr));
        flare->SetFlare(m_Asset);
        return flare;
    }

    // One frame at 60 per second: time moves on and every camera renders.
    void Frame()
    {
        (*m_Time)->Update();
        // Follows the time update, so that the fades move by the new frame's step of one sixtieth
        // of a second.
        m_Render->RenderCameras();
    }

    // Returns -1 where the camera has no fades or the index is past the end, which keeps "not
    // there" apart from a fade of zero.
    float Fade(const Camera& camera, size_t index) const
    {
        const std::vector<float>* fades = FlareManager::Get().GetFades(camera);
        return fades != nullptr && index < fades->size() ? (*fades)[index] : -1.0f;
    }

    std::unique_ptr<ScopedTimeManager> m_Time;
    FlareLayer* m_Layer = nullptr;
    Flare* m_Asset = nullptr;
};
}

using namespace lensflaretests;

TEST_F(LensFlareTest, AtSixtyFramesASecondAFlareIsFullAfter20FramesAndGoneAfter40OnceBlocked)
{
    NewLensFlare("Sun", Vector3f(0, 0, 20));
    // A rise over a third of a second is 0.05 a frame: 19 frames reach 0.95 and the twentieth
    // reaches 1.
    for (int frame = 1; frame <= 19; ++frame)
        Frame();
    EXPECT_LT(Fade(*m_Camera, 0), 0.99f);
    Frame();
    EXPECT_NEAR(Fade(*m_Camera, 0), 1.0f, 1e-5f);
    // The ray runs from the camera to the light, over the distance between them, and layer 1 never blocks.
    ASSERT_FALSE(gRays.empty());
    ExpectNear(gRays.back().ray.origin, Vector3f(0, 0, 0), 1e-6f, "origin");
    ExpectNear(gRays.back().ray.direction, Vector3f(0, 0, 1), 1e-6f, "direction");
    EXPECT_NEAR(gRays.back().distance, 20.0f, 1e-5f);
    // The complement of 2 has every bit set but bit 1, the bit of layer 1.
    EXPECT_EQ(gRays.back().layerMask, ~2);

    gBlocked = true;
    // Falling takes twice as long, 0.025 a frame: after 39 frames 0.025 is left, and the fortieth
    // takes it to zero.
    for (int frame = 1; frame <= 39; ++frame)
        Frame();
    EXPECT_GT(Fade(*m_Camera, 0), 0.01f);
    Frame();
    EXPECT_NEAR(Fade(*m_Camera, 0), 0.0f, 1e-5f);
}

TEST_F(LensFlareTest, APointOnTheViewportsBorderCountsAsOffScreen)
{
    // Orthographic with size 5 and aspect 1, the view reaches exactly 5 units from the centre to
    // each side, so the border cases can be written as plain coordinates.
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(5.0f);
    m_Camera->SetAspect(1.0f);
    const struct
    {
        Vector3f position;
        bool seen;
    } cases[] = {
        {Vector3f(-5, 0, 10), false},
        {Vector3f(5, 0, 10), false},
        {Vector3f(0, 5, 10), false},
        {Vector3f(0, -5, 10), false},
        {Vector3f(4.9f, -4.9f, 10), true},
        // Beyond the far plane.
        {Vector3f(0, 0, 2000), false},
    };
    for (const auto& c : cases)
    {
        LensFlare* flare = NewLensFlare("Light", c.position);
        Frame();
        // One frame is enough to tell: a flare that is seen has already risen to 0.05, one that is
        // not stays at zero.
        EXPECT_EQ(Fade(*m_Camera, 0) > 0.0f, c.seen) << c.position.x << ", " << c.position.y;
        // Destroyed within the loop, so that index 0 belongs to the next case's flare.
        DestroyObject(&flare->GetGameObject());
    }
}

TEST_F(LensFlareTest, AFlareOnLayerOneKeepsItsFade)
{
    NewLensFlare("Glint", Vector3f(0, 0, 20), 1);
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(Fade(*m_Camera, 0), 0.0f);
    // No ray was cast at all, so the layer is ruled out before the blocking test.
    EXPECT_TRUE(gRays.empty());
}

TEST_F(LensFlareTest, EachCameraWithAFlareLayerKeepsItsOwnFades)
{
    // Turned a quarter circle about the vertical axis, so that the light straight ahead of the
    // main camera is out of this one's view.
    RecordingCamera* away = NewCamera("Away", Vector3f::zero, EulerToQuaternion(Vector3f(0, 1.5707963f, 0)));
    RecordingCamera* bare = NewCamera("Bare");
    AddLayer(*away);
    NewLensFlare("Sun", Vector3f(0, 0, 20));
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    // Ten frames of 0.05 each.
    EXPECT_NEAR(Fade(*m_Camera, 0), 0.5f, 1e-4f);
    EXPECT_EQ(Fade(*away, 0), 0.0f);
    // A camera without a flare layer has no list of fades, rather than a list of zeros.
    EXPECT_EQ(FlareManager::Get().GetFades(*bare), nullptr);
    // A layer enabled again starts from nothing.
    m_Layer->SetEnabled(false);
    EXPECT_EQ(FlareManager::Get().GetFades(*m_Camera), nullptr);
    m_Layer->SetEnabled(true);
    // Zero and not -1: the new list already has a place for the flare registered earlier, before
    // another frame has run.
    EXPECT_EQ(Fade(*m_Camera, 0), 0.0f);
}

TEST_F(LensFlareTest, RemovingAFlareLeavesTheOthersTheirFades)
{
    // Made first and therefore at index 0, but too far to the side to be seen; the visible flare
    // is at index 1.
    LensFlare* behind = NewLensFlare("Aside", Vector3f(50, 0, 10));
    LensFlare* ahead = NewLensFlare("Ahead", Vector3f(0, 0, 20));
    for (int frame = 0; frame < 6; ++frame)
        Frame();
    const float fade = Fade(*m_Camera, 1);
    EXPECT_GT(fade, 0.0f);
    EXPECT_EQ(Fade(*m_Camera, 0), 0.0f);
    DestroyObject(&behind->GetGameObject());
    // No frame runs between the two readings, so the fade must match exactly. It moved from index
    // 1 to index 0 together with its entry.
    EXPECT_EQ(Fade(*m_Camera, 0), fade);
    // The index of a flare changes when an earlier one goes, while its handle stays the same.
    EXPECT_EQ(FlareManager::Get().GetEntries().at(0).handle, ahead->GetHandle());
}

TEST_F(LensFlareTest, ADirectionalFlareIsSeenAgainstItsForwardAxisAndDrawnAtTwiceTheNearDistance)
{
    m_Camera->SetNear(0.5f);
    // The position is far from the view axis on purpose: it has no bearing on a directional flare.
    LensFlare* sun = NewLensFlare("Sun", Vector3f(100, 100, 100));
    sun->SetDirectional(true);
    // Shining back towards the camera: the light lies ahead, along +z.
    sun->GetGameObject().QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0, 3.14159265f, 0)));
    // For a directional flare the entry's position field holds the forward axis. Half a turn about
    // the vertical axis makes (0, 0, 1) into (0, 0, -1), and the ray is cast the opposite way.
    ExpectNear(FlareManager::Get().GetEntries().at(0).position, Vector3f(0, 0, -1), 1e-5f, "forward axis");
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_NEAR(Fade(*m_Camera, 0), 1.0f, 1e-5f);
    ExpectNear(gRays.back().ray.direction, Vector3f(0, 0, 1), 1e-5f, "towards the sky");
    // There is no distance to a directional light, so a fixed length is used for the ray.
    EXPECT_EQ(gRays.back().distance, 10000.0f);
    DynamicGLESVBO& chunks = static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO());
    ASSERT_EQ(chunks.GetStride(), 24u);
    Vector3f corner;
    // Reads the first vertex of the last geometry written. With the near plane at 0.5, twice that
    // distance is 1, and the camera looks along negative z in its own space, hence -1.
    std::memcpy(&corner, chunks.GetChannelPointer(kShaderChannelVertex), sizeof(corner));
    EXPECT_NEAR(corner.z, -1.0f, 1e-5f);

    gBlocked = true;
    for (int frame = 0; frame < 40; ++frame)
        Frame();
    EXPECT_NEAR(Fade(*m_Camera, 0), 0.0f, 1e-5f);
}

TEST_F(LensFlareTest, TheEntryFollowsColourBrightnessFlareAndTransformAtOnce)
{
    LensFlare* flare = NewLensFlare("Lamp", Vector3f(1, 2, 3), 4);
    // The pointer is kept across the changes below, which holds while no flare is added or
    // removed. It is not used after the component is disabled, since that removes the entry.
    const FlareManager::FlareEntry* entry = &FlareManager::Get().GetEntries().at(0);
    EXPECT_EQ(entry->flare.GetInstanceID(), m_Asset->GetInstanceID());
    EXPECT_EQ(entry->layers, 1u << 4);
    EXPECT_EQ(entry->position, Vector3f(1, 2, 3));
    flare->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // No frame is run in this test, so the setters themselves must pass the values on to the
    // entry.
    EXPECT_EQ(entry->color, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    flare->SetBrightness(3.0f);
    EXPECT_EQ(entry->brightness, 3.0f);
    flare->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(entry->position, Vector3f(4, 5, 6));
    flare->SetFlare(nullptr);
    EXPECT_EQ(entry->flare.GetInstanceID(), 0);
    flare->SetEnabled(false);
    EXPECT_TRUE(FlareManager::Get().GetEntries().empty());
    // Zero is the handle of a flare that is not registered.
    EXPECT_EQ(flare->GetHandle(), 0);
}

TEST_F(LensFlareTest, FlaresAreDrawnAfterTheSceneWithTheBuiltInAdditiveMaterial)
{
    Halvo::Material* material = FlareManager::GetFlareMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader()->GetRuntimeShader()->GetName(), "__Builtin/Flare");
    EXPECT_EQ(material->GetHideFlags(), 13 & 0xF);
    EXPECT_TRUE(material->GetShader()->IsSupported());
    NewLensFlare("Sun", Vector3f(0, 0, 20));
    // Leaves out the calls made during set-up, so that the list covers one frame.
    m_GL.Clear();
    Frame();
    const std::vector<std::string> calls = m_GL.CallsOf({"glBlendFunc", "glDepthFunc", "glDrawElements"});
    ASSERT_FALSE(calls.empty());
    // Compares the start of the last call of the three kinds noted: six indices make two
    // triangles, one quad for the flare. Drawing it last puts it on top of the scene.
    EXPECT_EQ(calls.back().rfind("glDrawElements(GL_TRIANGLES, 6,", 0), 0u) << testing::PrintToString(calls);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glBlendFunc(GL_ONE, GL_ONE)"), calls.end()) << testing::PrintToString(calls);
}

TEST_F(LensFlareTest, AStoredLensFlareWithANonFiniteBrightnessIsReportedAndNotRegistered)
{
    LensFlare* flare = NewLensFlare("Bad", Vector3f(0, 0, 20));
    // Disabled before the bad value is set, so that the flare is out of the manager when loading
    // is imitated and would have to register anew.
    flare->SetEnabled(false);
    flare->SetBrightness(std::numeric_limits<float>::quiet_NaN());
    LogCapture log;
    flare->AwakeFromLoad(kDidLoadFromDisk);
    flare->SetEnabled(true);
    // Loading and enabling together give one report, not one for each step.
    EXPECT_EQ(log.CountContaining("Lens flare 'Bad' has a brightness or colour that is not a finite number"), 1);
    EXPECT_EQ(flare->GetHandle(), 0);
    EXPECT_TRUE(FlareManager::Get().GetEntries().empty());
}
