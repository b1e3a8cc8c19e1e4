// Scripts driving cameras, the screen and the frustum tests through their internal calls.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/Plane.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Runs methods of the managed class CameraApi against native cameras and checks both sides: the
// text or value a script gets back, and the state the native camera is left in. A test makes its
// cameras through the camera fixture, passes their managed twins to Call, Text or Value, and then
// asks the Camera, the render manager or the screen manager for the result. Refused calls are told
// apart by the exception text the script method returns, where an empty text means that nothing
// was raised.
const std::string kCameraNullReference = "System.NullReferenceException: ";

class CameraBindings : public CameraTest::CameraFixture, protected TestScriptCalls
{
public:
    CameraBindings() : TestScriptCalls("CameraApi") {}

protected:
    void SetUp() override
    {
        // The camera fixture is set up before the runtime and the script class are asked for. A
        // failed assertion here returns from SetUp, and the test body is then not run.
        CameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        m_Class = GetTestScriptClass("CameraApi");
        ASSERT_NE(m_Class, nullptr);
    }

    MonoClass* m_Class = nullptr;
};

// Compares bytes, not values within a tolerance, so even 0 and -0 count as different. That suits
// matrices that were left alone or computed again from the same inputs.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

TEST_F(CameraBindings, ProjectionSettingsRemakeTheProjectionAndTheOthersLeaveIt)
{
    Camera* camera = NewCamera("Main");
    // The rows run in order on one camera and build on each other. Setting 3 meets a perspective
    // camera, so its 7 changes no matrix yet; it comes into play when setting 4 turns orthographic
    // on in the next row, and the row after that turns it off again.
    const struct
    {
        int what;
        float value;
        bool remade;
    } cases[] = {
        {0, 30, true}, {1, 0.5f, true}, {2, 200, true}, {3, 7, true}, {4, 1, true}, {4, 0, true},
        {5, 6, false}, {6, 2, false}, {7, 0.25f, false},
    };
    for (const auto& c : cases)
    {
        // Both are taken before the call: the matrix as a copy to compare with, and the mode
        // because it decides whether setting 3 may show in the projection.
        const Matrix4x4f before = camera->GetProjectionMatrix();
        const bool orthographic = camera->GetOrthographic();
        // Arguments are handed over by address, so the constant fields of the row are copied into
        // locals first.
        int what = c.what;
        float value = c.value;
        Call("Set", {Twin(camera), &what, &value});
        // The cached projection is remade only when the setting shapes it.
        Matrix4x4f expected;
        camera->GetImplicitProjectionMatrix(expected);
        EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), expected)) << c.what;
        // Setting 3 is marked as remaking the projection, but under perspective the remade matrix
        // equals the old one, so that case belongs with the unchanged ones.
        if (!c.remade || (c.what == 3 && !orthographic))
            EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), before)) << c.what;
        else
            EXPECT_FALSE(SameMatrix(camera->GetProjectionMatrix(), before)) << c.what;
    }
    const Rectf pixels = camera->GetScreenViewportRect();
    // The first eight fields follow the setting numbers 0 to 7 and show the last value each was
    // given; setting 4 was given 1 and then 0, hence False.
    EXPECT_EQ(Text("Read", {Twin(camera)}), "30|0.5|200|7|False|6|2|0.25|" + std::to_string(int(camera->GetDepth())) + "|" +
        std::to_string(int(pixels.width)) + "|" + std::to_string(int(pixels.height)));
    EXPECT_EQ(camera->GetCullingMask(), 6u);
    EXPECT_EQ(camera->GetClearFlags(), 2u);
}

TEST_F(CameraBindings, ResetsReturnToTheComputedMatrices)
{
    Camera* camera = NewCamera("Main", Vector3f(1, 2, 3));
    const Matrix4x4f projection = camera->GetProjectionMatrix();
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    // Values the computed matrices do not hold: 9 must arrive in element (0, 0) of the projection
    // and 40 in the x translation (0, 3) of the view, which proves that the overrides took hold
    // before the resets are tried.
    float scale = 9, offset = 40;
    Call("SetProjection", {Twin(camera), &scale});
    EXPECT_EQ(camera->GetProjectionMatrix().Get(0, 0), 9.0f);
    Call("SetWorldToCamera", {Twin(camera), &offset});
    EXPECT_EQ(camera->GetWorldToCameraMatrix().Get(0, 3), 40.0f);
    Call("ResetProjection", {Twin(camera)});
    Call("ResetWorldToCamera", {Twin(camera)});
    // Neither the settings nor the transform changed in between, so computing the matrices again
    // must give the same bits.
    EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), projection));
    EXPECT_TRUE(SameMatrix(camera->GetWorldToCameraMatrix(), view));
}

TEST_F(CameraBindings, ScreenRaysIgnoreDepthAndPointsConvert)
{
    Camera* camera = NewCamera("Main", Vector3f(0, 0, -10));
    const Rectf pixels = camera->GetScreenViewportRect();
    // The two rays differ only in the z of the screen point, 0 against 50, so equal bytes mean
    // that z plays no part.
    float x = pixels.width / 2, y = pixels.height / 2, near = 0, far = 50;
    const Ray a = Value<Ray>("ScreenRay", {Twin(camera), &x, &y, &near});
    const Ray b = Value<Ray>("ScreenRay", {Twin(camera), &x, &y, &far});
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(Ray)), 0);
    EXPECT_NEAR(a.direction.z, 1.0f, 1e-5f);
    const Ray expected = camera->ScreenPointToRay(Vector2f(x, y));
    EXPECT_EQ(std::memcmp(&a, &expected, sizeof(Ray)), 0);
    float px = 0, py = 0, pz = 0;
    const Vector3f screen = Value<Vector3f>("WorldToScreen", {Twin(camera), &px, &py, &pz});
    EXPECT_NEAR(screen.x, x, 1e-3f);
    EXPECT_NEAR(screen.y, y, 1e-3f);
    // The camera stands at z = -10 and the world origin is the point converted, so the third
    // component is the distance ahead of the camera, 10, and not a depth between 0 and 1.
    EXPECT_NEAR(screen.z, 10.0f, 1e-3f);
}

TEST_F(CameraBindings, LayerCullDistancesTakeExactly32Floats)
{
    Camera* camera = NewCamera("Main");
    int exact = 32;
    EXPECT_EQ(Text("CullDistancesOutcome", {Twin(camera), &exact}), "");
    // The script's array counts up from 1, so the last of 32 slots holds 32; this shows that the
    // copy reaches the end.
    EXPECT_EQ(camera->GetLayerCullDistances()[31], 32.0f);
    // The counts lie on both sides of 32, and an empty array gets the same message as a wrong
    // length. A count of -1 raises the null reference instead. The second blank after the colon
    // belongs to the message itself, and the texts are compared whole.
    const struct
    {
        int count;
        const char* expected;
    } refused[] = {
        {31, "HalvoEngine.HalvoException:  Array needs to contain exactly 32 floats for layerCullDistances."},
        {33, "HalvoEngine.HalvoException:  Array needs to contain exactly 32 floats for layerCullDistances."},
        {0, "HalvoEngine.HalvoException:  Array needs to contain exactly 32 floats for layerCullDistances."},
        {-1, "System.NullReferenceException: "},
    };
    for (const auto& c : refused)
    {
        float before[32];
        std::memcpy(before, camera->GetLayerCullDistances(), sizeof(before));
        int count = c.count;
        // Filled with 1, 2, ...: different from what is kept if anything were copied.
        camera->SetLayerCullDistances(std::vector<float>(32, 100.0f).data());
        EXPECT_EQ(Text("CullDistancesOutcome", {Twin(camera), &count}), c.expected) << c.count;
        EXPECT_EQ(camera->GetLayerCullDistances()[0], 100.0f) << c.count;
    }
    MonoArray* read = reinterpret_cast<MonoArray*>(Call("CullDistances", {Twin(camera)}));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(mono_array_length(read), 32u);
    // The last refused round left 100 in all 32 slots, so the slot read here must hold it too.
    EXPECT_EQ(mono_array_get(read, float, 5), 100.0f);
}

TEST_F(CameraBindings, TheScreenAndTheCurrentCameras)
{
    // The screen size is answered without a camera.
    const float width = Value<float>("ScreenWidthOf", {nullptr});
    const float height = Value<float>("ScreenHeightOf", {nullptr});
    EXPECT_EQ(width, float(GetScreenManager().GetWidth()));
    EXPECT_EQ(height, float(GetScreenManager().GetHeight()));
    EXPECT_TRUE(width == 320 || width == 480) << width;
    EXPECT_EQ(Text("Screen", {}), std::to_string(GetScreenManager().GetWidth()) + "x" + std::to_string(GetScreenManager().GetHeight()) + "|True|0");
    const ScreenManager::Resolution current = Value<ScreenManager::Resolution>("CurrentResolution", {});
    EXPECT_EQ(current.width, GetScreenManager().GetCurrentResolution().width);

    // In depth order; setting up none leaves no current camera and the screen as the target.
    Camera* back = NewCamera("Back");
    Camera* front = NewCamera("Front");
    // The camera made first gets the greater depth, so the expected order, -1 before 5, is the
    // reverse of the order of creation and cannot come about by chance.
    back->SetDepth(5);
    front->SetDepth(-1);
    MonoArray* all = reinterpret_cast<MonoArray*>(Call("All", {}));
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(mono_array_length(all), m_Render->GetOnscreenCameras().size());
    std::vector<MonoObject*> order;
    for (uintptr_t i = 0; i < mono_array_length(all); ++i)
        order.push_back(mono_array_get(all, MonoObject*, i));
    // Compares the managed objects themselves, so the array must hold the very twins the cameras
    // already have, not new wrappers for them.
    EXPECT_EQ(order, (std::vector<MonoObject*>{Twin(front), Twin(back)}));
    m_Render->SetCurrentCamera(back);
    EXPECT_EQ(Call("Current", {}), Twin(back));
    Call("SetupCurrent", {nullptr});
    EXPECT_EQ(m_Render->GetCurrentCamera(), nullptr);
    EXPECT_EQ(Call("Current", {}), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(CameraBindings, RenderingCopyingAndPlanesRefuseWhatTheyCannotUse)
{
    Camera* camera = NewCamera("Main");
    {
        // The capture lives only in this block, so the count of one covers the cubemap call alone.
        LogCapture log;
        EXPECT_FALSE(Value<bool>("RenderToCubemap", {Twin(camera)}));
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("Cubemap must not be null"));
    }
    // Copying from no camera does nothing.
    camera->SetFov(33);
    EXPECT_EQ(Text("CopyFromOutcome", {Twin(camera), nullptr}), "");
    EXPECT_EQ(camera->GetFov(), 33.0f);
    // The first argument is the camera that is copied to. Null there raises, while a null source
    // above is passed over and leaves the field of view at 33.
    EXPECT_EQ(Text("CopyFromOutcome", {nullptr, Twin(camera)}), kCameraNullReference);

    // Six planes need room for six.
    int six = 6, five = 5, zero = 0;
    EXPECT_EQ(Text("ExtractPlanesOutcome", {Twin(camera), &six}), "");
    EXPECT_EQ(Text("ExtractPlanesOutcome", {Twin(camera), &five}), "System.IndexOutOfRangeException: ");
    EXPECT_EQ(Text("ExtractPlanesOutcome", {Twin(camera), &zero}), "System.IndexOutOfRangeException: ");
    float x = 0, y = 0, ahead = -10, behind = 10;
    // The last argument is the number of planes tested. With six the second point is rejected;
    // with none the same point passes, since no plane is there to reject it.
    EXPECT_TRUE(Value<bool>("InFrustum", {Twin(camera), &x, &y, &ahead, &six}));
    EXPECT_FALSE(Value<bool>("InFrustum", {Twin(camera), &x, &y, &behind, &six}));
    // No planes: nothing to be behind.
    EXPECT_TRUE(Value<bool>("InFrustum", {Twin(camera), &x, &y, &behind, &zero}));

    // The twin is fetched while the camera still exists; the managed object outlives the native
    // one, and using it afterwards must raise.
    MonoObject* twin = Twin(camera);
    DestroyObject(&camera->GetGameObject());
    EXPECT_EQ(Text("DestroyedOutcome", {twin}), kCameraNullReference);
}

TEST_F(CameraBindings, ThePrimaryCameraIsTheFirstEnabledOneTaggedAsTheMainCamera)
{
    RegisterDefaultTagsAndLayerMasks();
    const int mainCameraTag = StringToTag("MainCamera");
    // StringToTag finds the tag only after the defaults are registered, and a negative answer must
    // not reach the cast to unsigned in SetTag below.
    ASSERT_GE(mainCameraTag, 0);
    // Each scene's objects in the order they are made and tagged: 'C' an enabled camera, 'D' a
    // disabled one, '-' no camera at all; lower case: the same without the tag.
    const struct
    {
        const char* scene;
        // Index into the scene's letters, or -1 for no primary camera. In "cDC" the first camera
        // lacks the tag and the second is disabled, so the answer is 2; in "D-DC" the tagged
        // object without a camera is passed over too, which gives 3.
        int primary;
    } cases[] = {
        {"", -1}, {"c", -1}, {"C", 0}, {"D", -1}, {"DC", 1}, {"CC", 0}, {"CD", 0}, {"-C", 1},
        {"cDC", 2}, {"dcD-", -1}, {"D-DC", 3},
    };
    for (const auto& c : cases)
    {
        std::vector<Halvo::GameObject*> made;
        std::vector<Camera*> cameras;
        for (const char* kind = c.scene; *kind != '\0'; ++kind)
        {
            const char upper = char(std::toupper(*kind));
            Camera* camera = nullptr;
            if (upper == '-')
                made.push_back(&NewGameObject("Bare"));
            else
            {
                camera = NewCamera("Eye");
                camera->SetEnabled(upper == 'C');
                made.push_back(&camera->GetGameObject());
            }
            // Null is stored for an object without a camera, so that indices into cameras stay
            // equal to positions in the scene text.
            cameras.push_back(camera);
            // The dash is no upper-case letter and needs its own check: the bare object is tagged
            // as well, so the search meets a tagged object that has no camera.
            if (std::isupper(static_cast<unsigned char>(*kind)) || *kind == '-')
                made.back()->SetTag(unsigned(mainCameraTag));
        }
        MonoObject* expected = c.primary >= 0 ? Twin(cameras[size_t(c.primary)]) : nullptr;
        EXPECT_EQ(Call("Primary", {}), expected) << c.scene;
        // Without a primary camera, using the answer untested raises in the next call.
        const std::string outcome = Text("PrimaryFieldOfViewOutcome", {});
        if (c.primary >= 0)
            EXPECT_EQ(outcome, "") << c.scene;
        else
            EXPECT_EQ(outcome.rfind("System.NullReferenceException", 0), 0u) << c.scene << ": " << outcome;
        // Each scene must start without the cameras of the one before, or a tagged camera left
        // over would become the primary one in the next row.
        for (Halvo::GameObject* gameObject : made)
            DestroyObject(gameObject);
    }
}
