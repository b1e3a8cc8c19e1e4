// The camera component: defaults, clear modes, viewport and aspect, matrices, re-filing in the
// render manager, culling through it, and the conversions between world, viewport and screen.
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace CameraTest;

namespace
{
// Google Test takes the suite name from the class name given to TEST_F, so the alias names the
// suite while the tests run on the shared fixture.
typedef CameraFixture CameraComponent;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// False as soon as one component is infinite or no number, which an ordinary comparison with an
// expected vector would not tell apart.
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// Takes degrees and converts to the radians the quaternion helper expects: 90 becomes about 1.571.
// A quarter turn carries the forward axis from +z to +x, which the tests below rely on.
Quaternionf TurnedAboutY(float degrees)
{
    return AxisAngleToQuaternion(Vector3f::yAxis, degrees * kPI / 180.0f);
}
}

// The fixture's window is 320 x 480, which gives the implicit aspect of two thirds and the
// full-window screen viewport. Many later tests leave these defaults in place and compute their
// expected values from them.
TEST_F(CameraComponent, ANewCameraHasItsDefaultsAndTakesItsAspectFromTheWindow)
{
    Camera* camera = NewCamera("Main");
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), 100.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBAf(49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f));
    // Pins the colour in decimals as well, so the division by 255 above is not the only evidence:
    // 49 / 255 is 0.192157.
    EXPECT_NEAR(camera->GetBackgroundColor().r, 0.192157f, 1e-6f);
    EXPECT_NEAR(camera->GetBackgroundColor().a, 0.019608f, 1e-6f);
    EXPECT_EQ(camera->GetClearFlags(), UInt32(Camera::kSkybox));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetDepth(), 0.0f);
    // Zero means that a layer has no cull distance of its own, not that it is culled at once.
    for (int i = 0; i < Camera::kNumLayers; ++i)
        EXPECT_EQ(camera->GetLayerCullDistances()[i], 0.0f);
    EXPECT_TRUE(camera->IsImplicitAspect());
    EXPECT_FLOAT_EQ(camera->GetAspect(), 320.0f / 480.0f);
    EXPECT_EQ(camera->GetScreenViewportRect(), Rectf(0, 0, 320, 480));
    EXPECT_TRUE(camera->IsValidToRender());

    // Reset puts the defaults back.
    camera->SetFov(20.0f);
    camera->SetDepth(3.0f);
    camera->Reset();
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_EQ(camera->GetDepth(), 0.0f);
}

// Stored values 1 to 4 are current modes and stay. Other values are old masks and become a mode. A
// mask turns into skybox mode when the camera has an enabled sky component, a sky material is set
// and the camera is perspective. Without all three, 0x4100 gives 2, 0x100 gives 3 and 0 gives 4,
// while an unknown mask such as 7 gives 1 even with no sky.
TEST_F(CameraComponent, StoredClearFlagsBecomeClearModes)
{
    Halvo::Material* sky = Keep(static_cast<Halvo::Material*>(Object::Produce(ClassID(Material))));
    struct Case
    {
        // Serves as the game object's name and as the message of a failed check.
        const char* what;
        UInt32 stored;
        bool skyboxComponent;
        bool skyboxEnabled;
        bool skyboxMaterial;
        bool orthographic;
        UInt32 expected;
    };
    const Case cases[] = {
        {"skybox stays", 1, false, false, false, false, 1},
        {"solid colour stays", 2, false, false, false, false, 2},
        {"depth only stays", 3, false, false, false, false, 3},
        {"nothing stays", 4, false, false, false, false, 4},
        {"old depth mask", 0x100, false, false, false, false, 3},
        {"old colour mask", 0x4000, false, false, false, false, 2},
        {"old colour and depth mask", 0x4100, false, false, false, false, 2},
        {"old empty mask", 0, false, false, false, false, 4},
        {"any other mask", 7, false, false, false, false, 1},
        {"old mask with a sky on the camera", 0x4100, true, true, true, false, 1},
        {"an empty mask with a sky", 0, true, true, true, false, 1},
        {"a sky without a material", 0x4100, true, true, false, false, 2},
        {"a disabled sky", 0x4100, true, false, true, false, 2},
        {"a material without a sky component", 0x100, false, false, true, false, 3},
        {"a sky on an orthographic camera", 0x4100, true, true, true, true, 2},
        {"a sky does not change a current mode", 3, true, true, true, false, 3},
    };
    for (const Case& c : cases)
    {
        // The sky material belongs to the shared render settings, not to the camera, so it is set
        // or cleared in each pass; otherwise one case's sky would leak into the next.
        Settings().SetSkyboxMaterial(c.skyboxMaterial ? sky : nullptr);
        Halvo::GameObject& gameObject = NewGameObject(c.what, "Camera", c.skyboxComponent ? "Skybox" : nullptr);
        if (c.skyboxComponent)
            gameObject.QueryComponent<Skybox>()->SetEnabled(c.skyboxEnabled);
        Camera* camera = gameObject.QueryComponent<Camera>();
        camera->SetOrthographic(c.orthographic);
        // The mode is checked after AwakeFromLoad, and it depends on the sky and the projection as
        // well as on the mask, so all of these must be in place before that call.
        camera->SetClearFlags(c.stored);
        camera->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(camera->GetClearFlags(), c.expected) << c.what;
    }
}

// The rectangle's edges are clamped and the size follows from them: x -0.5 with width 1 has its
// right edge at 0.5, so x becomes 0 and the width 0.5. A negative width becomes 0. No number for x
// reads as 0, and none for the width reads as 1.
TEST_F(CameraComponent, TheViewportIsClampedIntoTheUnitSquare)
{
    Camera* camera = NewCamera("Main");
    struct Case
    {
        Rectf asked;
        Rectf kept;
    };
    const Case cases[] = {
        {Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(0.25f, 0.5f, 0.5f, 0.25f)},
        {Rectf(-0.5f, 0.25f, 1.0f, 2.0f), Rectf(0.0f, 0.25f, 0.5f, 0.75f)},
        {Rectf(0.75f, 0.75f, 1.0f, 1.0f), Rectf(0.75f, 0.75f, 0.25f, 0.25f)},
        {Rectf(2.0f, 0.0f, 1.0f, 1.0f), Rectf(2.0f, 0.0f, 0.0f, 1.0f)},
        {Rectf(0.0f, 0.0f, -1.0f, 0.5f), Rectf(0.0f, 0.0f, 0.0f, 0.5f)},
        {Rectf(kNaN, 0.0f, kNaN, 1.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.asked);
        const Rectf& kept = camera->GetNormalizedViewportRect();
        EXPECT_EQ(kept.y, c.kept.y) << c.asked.x << " " << c.asked.y;
        EXPECT_EQ(kept.width, c.kept.width) << c.asked.x << " " << c.asked.y;
        EXPECT_EQ(kept.height, c.kept.height) << c.asked.x << " " << c.asked.y;
        // For a rectangle of no width the position is left open, so x is compared only when
        // something remains to be seen. The case starting at x = 2 relies on this.
        if (c.kept.width > 0.0f)
        {
            EXPECT_EQ(kept.x, c.kept.x);
        }
    }

    // The screen viewport follows the window; half the window wide gives half the aspect.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(camera->GetScreenViewportRect(), Rectf(160, 0, 160, 480));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 160.0f / 480.0f);
    camera->SetScreenViewportRect(Rectf(32, 48, 160, 240));
    // Pixels are divided by the window's size: 32 / 320 and 48 / 480 give 0.1, 160 / 320 and 240 /
    // 480 give 0.5.
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.1f, 0.1f, 0.5f, 0.5f));
}

TEST_F(CameraComponent, TheAspectFollowsTheWindowUntilSetAndAgainAfterResetAspect)
{
    Camera* camera = NewCamera("Main");
    // Turning the window on its side changes the aspect to 480 / 320 with no call on the camera
    // itself.
    m_Render->SetWindowRect(Rectf(0, 0, 480, 320), nullptr);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5f);

    camera->SetAspect(2.0f);
    EXPECT_FALSE(camera->IsImplicitAspect());
    // The window goes back to its old shape while the aspect is explicit, so the camera must
    // ignore it now and pick it up after ResetAspect.
    m_Render->SetWindowRect(Rectf(0, 0, 320, 480), nullptr);
    EXPECT_EQ(camera->GetAspect(), 2.0f);
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
    // No tolerance is needed: the camera and the expected matrix are computed from the same four
    // numbers.
    ExpectMatrixNear(camera->GetProjectionMatrix(), expected, 0.0f, "explicit aspect");

    camera->ResetAspect();
    EXPECT_TRUE(camera->IsImplicitAspect());
    EXPECT_FLOAT_EQ(camera->GetAspect(), 320.0f / 480.0f);
    expected.SetPerspective(60.0f, 320.0f / 480.0f, 0.3f, 1000.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), expected, 0.0f, "implicit again");
}

// An aspect is width over height, so an empty window or viewport has none to give. The camera must
// then keep the last good one, project finite numbers, and answer fixed values where a conversion
// back from the screen would divide by zero.
TEST_F(CameraComponent, AnEmptyWindowOrViewportKeepsTheLastAspectAndAnswersNoNumberThatIsNone)
{
    Camera* camera = NewCamera("Main", Vector3f(0, 0, -10));
    const struct
    {
        const char* what;
        Rectf window;
        Rectf viewport;
    } cases[] = {
        {"a window of no height", Rectf(0, 0, 320, 0), Rectf(0, 0, 1, 1)},
        {"a window of no width", Rectf(0, 0, 0, 480), Rectf(0, 0, 1, 1)},
        {"no window", Rectf(0, 0, 0, 0), Rectf(0, 0, 1, 1)},
        {"a viewport of no height", Rectf(0, 0, 320, 480), Rectf(0, 0, 0.5f, 0)},
    };
    for (const auto& c : cases)
    {
        // Each pass first returns to a full viewport in a 320 x 480 window, so the last good
        // aspect is two thirds whatever the previous case did. Only then is the empty window or
        // viewport applied.
        m_Render->SetWindowRect(Rectf(0, 0, 320, 480), nullptr);
        camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        m_Render->SetWindowRect(c.window, nullptr);
        camera->SetNormalizedViewportRect(c.viewport);
        EXPECT_FLOAT_EQ(camera->GetAspect(), 320.0f / 480.0f) << c.what;
        // Asking for the implicit aspect again while there is nothing to measure must not lose the
        // old value either.
        camera->ResetAspect();
        EXPECT_FLOAT_EQ(camera->GetAspect(), 320.0f / 480.0f) << c.what;
        EXPECT_TRUE(IsFinite(camera->GetProjectionMatrix())) << c.what;
        EXPECT_EQ(camera->ScreenToViewportPoint(Vector3f(10, 20, 5)), Vector3f::zero) << c.what;
        EXPECT_EQ(camera->ScreenToWorldPoint(Vector3f(10, 20, 5)), Vector3f::zero) << c.what;
        const Ray ray = camera->ScreenPointToRay(Vector2f(10, 20));
        // The fallback ray starts at the camera's own position and points down +z.
        EXPECT_EQ(ray.origin, Vector3f(0, 0, -10)) << c.what;
        EXPECT_EQ(ray.direction, Vector3f(0, 0, 1)) << c.what;
        const Vector3f viewport = camera->WorldToViewportPoint(Vector3f(1, 2, 3));
        EXPECT_TRUE(IsFinite(viewport)) << c.what;
    }

    // Nothing to measure a pixel viewport against: it stays as it was.
    m_Render->SetWindowRect(Rectf(0, 0, 320, 480), nullptr);
    // The viewport is set to a quarter of the window first, so staying unchanged can be told apart
    // from falling back to the full window.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.5f));
    m_Render->SetWindowRect(Rectf(0, 0, 0, 0), nullptr);
    camera->SetScreenViewportRect(Rectf(0, 0, 100, 100));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0, 0, 0.5f, 0.5f));
}

TEST_F(CameraComponent, MatricesFollowTheTransformAndTheSettingsUntilSetExplicitly)
{
    Camera* camera = NewCamera("Main", Vector3f(1, 2, 3), TurnedAboutY(90));
    // The camera looks down its negative z axis: along its transform's forward axis, +x here.
    ExpectNear(camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f(0, 0, 0), 1e-5f, "own position");
    // The point lies 10 units along +x from the camera at (1, 2, 3), which is straight ahead after
    // the quarter turn, so it lands at z = -10 in camera space.
    ExpectNear(camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(11, 2, 3)), Vector3f(0, 0, -10), 1e-5f, "ahead");
    ExpectNear(camera->GetCameraToWorldMatrix().MultiplyPoint3(Vector3f(0, 0, -10)), Vector3f(11, 2, 3), 1e-5f, "back");

    // Moving the transform reaches the cached matrices through the transform message.
    Transform* transform = camera->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(0, 0, 0));
    transform->SetRotation(Quaternionf::identity());
    ExpectNear(camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 10)), Vector3f(0, 0, -10), 1e-5f, "moved");
    // The clip matrix is built from the view and the projection, so it could go stale on its own.
    // A world point sent through it must match the same point in camera space sent through the
    // projection.
    ExpectNear(camera->GetWorldToClipMatrix().MultiplyPoint3(Vector3f(0, 0, 10)),
        camera->GetProjectionMatrix().MultiplyPoint3(Vector3f(0, 0, -10)), 1e-4f, "clip after the move");

    // The projection follows its settings.
    Matrix4x4f expected;
    camera->SetFov(90.0f);
    camera->SetNear(1.0f);
    camera->SetFar(50.0f);
    expected.SetPerspective(90.0f, 320.0f / 480.0f, 1.0f, 50.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), expected, 0.0f, "perspective");
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    // The orthographic size is half the view's height; the half width is that times the aspect, 5
    // x 320 / 480, about 3.33.
    const float halfWidth = 5.0f * 320.0f / 480.0f;
    expected.SetOrtho(-halfWidth, halfWidth, -5.0f, 5.0f, 1.0f, 50.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), expected, 1e-6f, "orthographic");
    ExpectMatrixNear(camera->GetWorldToClipMatrix(), expected * camera->GetWorldToCameraMatrix(), 1e-6f, "world to clip");

    // Explicit matrices stay whatever the transform and the settings do.
    Matrix4x4f view;
    // Neither matrix could come from the camera's own settings, so an implicit recomputation would
    // be noticed at once.
    view.SetTranslate(Vector3f(0, 0, -7));
    Matrix4x4f projection;
    projection.SetScale(Vector3f(2, 3, 4));
    camera->SetWorldToCameraMatrix(view);
    camera->SetProjectionMatrix(projection);
    // These changes must not touch the explicit matrices, but they must be remembered: after the
    // resets below the camera is expected at (5, 5, 5), perspective, with a field of view of 30.
    transform->SetPosition(Vector3f(5, 5, 5));
    camera->SetFov(30.0f);
    camera->SetOrthographic(false);
    ExpectMatrixNear(camera->GetWorldToCameraMatrix(), view, 0.0f, "explicit view");
    ExpectMatrixNear(camera->GetProjectionMatrix(), projection, 0.0f, "explicit projection");
    // The view is applied first and the projection second, so the projection stands on the left.
    ExpectMatrixNear(camera->GetWorldToClipMatrix(), projection * view, 0.0f, "explicit world to clip");

    camera->ResetWorldToCameraMatrix();
    camera->ResetProjectionMatrix();
    ExpectNear(camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(5, 5, 5)), Vector3f::zero, 1e-5f, "implicit view again");
    // Near 1 and far 50 are still those set before the explicit matrices.
    expected.SetPerspective(30.0f, 320.0f / 480.0f, 1.0f, 50.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(), expected, 0.0f, "implicit projection again");
}

// The far plane must be finite and lie beyond the near plane, and the viewport must have an area.
// Perspective also needs a near plane above 0, since at 0 the projection matrix loses its inverse.
// An orthographic near plane may be 0 or negative, because that projection does not divide by
// distance.
TEST_F(CameraComponent, BadClipPlanesAndEmptyViewportsMakeTheCameraInvalid)
{
    Camera* camera = NewCamera("Main");
    struct Case
    {
        const char* what;
        float nearClip;
        float farClip;
        bool orthographic;
        Rectf viewport;
        bool valid;
    };
    // The case with no number for near is orthographic on purpose: the perspective rule about near
    // cannot be what rejects it.
    const Case cases[] = {
        {"the defaults", 0.3f, 1000.0f, false, Rectf(0, 0, 1, 1), true},
        {"perspective with near 0", 0.0f, 1000.0f, false, Rectf(0, 0, 1, 1), false},
        {"orthographic with near 0", 0.0f, 1000.0f, true, Rectf(0, 0, 1, 1), true},
        {"orthographic with a negative near", -5.0f, 10.0f, true, Rectf(0, 0, 1, 1), true},
        {"near beyond far", 10.0f, 1.0f, false, Rectf(0, 0, 1, 1), false},
        {"near equal to far", 1.0f, 1.0f, true, Rectf(0, 0, 1, 1), false},
        {"no number for near", kNaN, 1000.0f, true, Rectf(0, 0, 1, 1), false},
        {"an endless far plane", 0.3f, kInfinity, false, Rectf(0, 0, 1, 1), false},
        {"a viewport of no height", 0.3f, 1000.0f, false, Rectf(0, 0, 0.5f, 0), false},
        {"a viewport of no width", 0.3f, 1000.0f, false, Rectf(0, 0, 0, 1), false},
    };
    for (const Case& c : cases)
    {
        // All four settings are replaced in each pass, so a case does not depend on the one before
        // it.
        camera->SetNear(c.nearClip);
        camera->SetFar(c.farClip);
        camera->SetOrthographic(c.orthographic);
        camera->SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(camera->IsValidToRender(), c.valid) << c.what;
    }
}

// A relative distance is the layer's distance minus the far plane: 50 - 1000 gives -950 and 1500 -
// 1000 gives 500. A layer with no distance of its own stays at 0 instead of becoming -1000. A
// layer set to exactly the far distance also gives 0, so the two read the same.
TEST_F(CameraComponent, RelativeCullDistancesAreMeasuredFromTheFarPlane)
{
    Camera* camera = NewCamera("Main");
    float distances[Camera::kNumLayers] = {};
    distances[0] = 0.0f;
    distances[3] = 50.0f;
    distances[8] = 1000.0f;
    distances[31] = 1500.0f;
    camera->SetLayerCullDistances(distances);
    float relative[Camera::kNumLayers];
    camera->GetRelativeCullDistances(relative);
    for (int i = 0; i < Camera::kNumLayers; ++i)
    {
        const float expected = i == 3 ? -950.0f : i == 8 ? 0.0f : i == 31 ? 500.0f : 0.0f;
        EXPECT_EQ(relative[i], expected) << "layer " << i;
    }
    // The result is worked out at the time of the call: with the far plane at 100 the stored 50
    // now gives -50, and the unset layer is still 0.
    camera->SetFar(100.0f);
    camera->GetRelativeCullDistances(relative);
    EXPECT_EQ(relative[3], -50.0f);
    EXPECT_EQ(relative[0], 0.0f);
}

// The source differs from a new camera in the settings checked below, so anything CopyFrom leaves
// out shows up as a default. The pose and the layer belong to the transform and the game object,
// so the copy must reach beyond the camera component.
TEST_F(CameraComponent, CopyFromTakesThePoseLayerSettingsAndMatrices)
{
    Camera* source = NewCamera("Source", Vector3f(4, 5, 6), TurnedAboutY(45));
    source->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    source->GetGameObject().SetLayer(9);
    source->SetClearFlags(Camera::kDepthOnly);
    source->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    source->SetCullingMask(0x0F);
    source->SetFov(35.0f);
    source->SetNear(2.0f);
    source->SetFar(80.0f);
    source->SetOrthographicSize(7.0f);
    source->SetOrthographic(true);
    // An explicit aspect has two parts, the number and the fact that it was set. Both must arrive,
    // or the copy would go back to following the window.
    source->SetAspect(3.0f);
    // The shader is null, so this checks that the tag is carried over even without one.
    source->SetReplacementShader(nullptr, "RenderType");

    Camera* copy = NewCamera("Copy");
    copy->CopyFrom(*source);
    const Transform* transform = copy->QueryComponent<Transform>();
    ExpectNear(transform->GetPosition(), Vector3f(4, 5, 6), 1e-5f, "position");
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1 rather than the components.
    EXPECT_NEAR(std::fabs(Dot(transform->GetRotation(), TurnedAboutY(45))), 1.0f, 1e-5f);
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(copy->GetGameObject().GetLayer(), 9u);
    EXPECT_EQ(copy->GetClearFlags(), UInt32(Camera::kDepthOnly));
    EXPECT_EQ(copy->GetBackgroundColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(copy->GetNormalizedViewportRect(), Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(copy->GetCullingMask(), 0x0Fu);
    EXPECT_EQ(copy->GetFov(), 35.0f);
    EXPECT_EQ(copy->GetNear(), 2.0f);
    EXPECT_EQ(copy->GetFar(), 80.0f);
    EXPECT_EQ(copy->GetOrthographicSize(), 7.0f);
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_EQ(copy->GetAspect(), 3.0f);
    EXPECT_FALSE(copy->IsImplicitAspect());
    EXPECT_EQ(copy->GetReplacementTag(), "RenderType");
    ExpectMatrixNear(copy->GetProjectionMatrix(), source->GetProjectionMatrix(), 0.0f, "projection");
    ExpectMatrixNear(copy->GetWorldToCameraMatrix(), source->GetWorldToCameraMatrix(), 1e-6f, "view");
}

TEST_F(CameraComponent, AddingZeroesTheVelocityAndDepthOrTextureChangesRefileTheCamera)
{
    RecordingCamera* a = NewCamera("A", Vector3f(1, 2, 3));
    RecordingCamera* b = NewCamera("B");
    // The camera was added at (1, 2, 3), and that position must not count as a movement from the
    // origin.
    EXPECT_EQ(a->GetVelocity(), Vector3f::zero);
    // At equal depth the cameras stand in the order they were added.
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));

    a->SetDepth(5.0f);
    // The list runs from low depth to high, so A at 5 moves behind B at 0. When B then goes to 6
    // the order turns round again.
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (std::vector<std::string>{"B", "A"}));
    b->SetDepth(6.0f);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));

    RenderTexture* texture = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    a->SetTargetTexture(texture);
    EXPECT_EQ(a->GetTargetTexture(), texture);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Names(m_Render->GetOffscreenCameras()), (std::vector<std::string>{"A"}));
    a->SetTargetTexture(nullptr);
    // Clearing the texture files the camera by the depth it kept, 5, which puts it ahead of B at 6
    // and not at the end.
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(m_Render->GetOffscreenCameras().empty());

    // A camera that is not added is only stored.
    a->SetEnabled(false);
    a->SetDepth(100.0f);
    a->SetTargetTexture(texture);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(m_Render->GetOffscreenCameras().empty());
    // Enabling files the camera by what it stored while disabled: with a target texture set, it
    // goes straight to the offscreen list.
    a->SetEnabled(true);
    EXPECT_EQ(Names(m_Render->GetOffscreenCameras()), (std::vector<std::string>{"A"}));

    // A reference to an object that is no render texture counts as none.
    Camera* c = NewCamera("C");
    // The cast disguises a live camera as a texture, so the compiler cannot object and the type
    // must be checked at run time. The pointer must not be used as a RenderTexture before that
    // check.
    c->SetTargetTexture(reinterpret_cast<RenderTexture*>(static_cast<Object*>(b)));
    EXPECT_EQ(c->GetTargetTexture(), nullptr);
}

TEST_F(CameraComponent, WorldAndScreenPointsConvertBothWays)
{
    // Half of the default 60 degree field of view. At distance 10 the top edge of the view lies 10
    // x tan 30, about 5.77, above the axis, and the right edge at two thirds of that, about 3.85.
    const float tan30 = std::tan(30.0f * kPI / 180.0f);
    const float aspect = 320.0f / 480.0f;
    struct Case
    {
        const char* what;
        bool orthographic;
        float nearClip;
        Vector3f world;
        Vector3f screen;
        bool projects;
    };
    // A camera at (0, 0, -4) looking down +z at a 320 x 480 window; orthographic size 5.
    const Case cases[] = {
        {"perspective, ahead", false, 0.3f, Vector3f(0, 0, 6), Vector3f(160, 240, 10), true},
        {"perspective, top right corner", false, 0.3f, Vector3f(10 * tan30 * aspect, 10 * tan30, 6), Vector3f(320, 480, 10), true},
        {"perspective, bottom left corner", false, 0.3f, Vector3f(-20 * tan30 * aspect, -20 * tan30, 16), Vector3f(0, 0, 20), true},
        {"orthographic, ahead", true, 0.3f, Vector3f(0, 0, 6), Vector3f(160, 240, 10), true},
        {"orthographic, top right corner", true, 0.3f, Vector3f(5 * aspect, 5, 1), Vector3f(320, 480, 5), true},
        {"orthographic with near 0, on the camera plane", true, 0.0f, Vector3f(5 * aspect, 0, -4), Vector3f(320, 240, 0), true},
    };
    for (const Case& c : cases)
    {
        Camera* camera = NewCamera(c.what, Vector3f(0, 0, -4));
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(5.0f);
        camera->SetNear(c.nearClip);
        // Starts as false, so the conversion itself has to report success.
        bool ok = false;
        ExpectNear(camera->WorldToScreenPoint(c.world, &ok), c.screen, 2e-3f, c.what);
        EXPECT_EQ(ok, c.projects) << c.what;
        // The way back uses the expected screen point, not the computed one, so an error in one
        // direction cannot cancel an error in the other.
        ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world, 2e-3f, c.what);
        // Viewport points are screen points divided by the window's size; the distance in z passes
        // through unchanged.
        ExpectNear(camera->WorldToViewportPoint(c.world), Vector3f(c.screen.x / 320, c.screen.y / 480, c.screen.z), 1e-5f, c.what);
        ExpectNear(camera->ViewportToWorldPoint(Vector3f(c.screen.x / 320, c.screen.y / 480, c.screen.z)), c.world, 2e-3f, c.what);
    }

    // Behind a perspective camera the distance is negative; on its plane nothing projects.
    Camera* camera = NewCamera("Perspective", Vector3f(0, 0, -4));
    bool ok = false;
    // From z = -4 the point at z = -9 lies 5 behind the camera. It still projects, so callers must
    // look at the sign of z to tell front from back.
    EXPECT_NEAR(camera->WorldToScreenPoint(Vector3f(0, 0, -9), &ok).z, -5.0f, 1e-5f);
    EXPECT_TRUE(ok);
    // On the camera's plane the perspective divisor is 0, so there is no position to give. The
    // flag is still true from the call before, which proves that a failure writes false and does
    // not just leave it alone.
    EXPECT_EQ(camera->WorldToScreenPoint(Vector3f(3, 0, -4), &ok), Vector3f::zero);
    EXPECT_FALSE(ok);

    // An orthographic point at distance 10 lies 10 in front of the camera plane wherever it is.
    Camera* orthographic = NewCamera("Orthographic", Vector3f(2, 3, -4), TurnedAboutY(90));
    orthographic->SetOrthographic(true);
    orthographic->SetOrthographicSize(5.0f);
    // Measured back from a point near the far plane, a thousand units away: float precision.
    const Vector3f world = orthographic->ScreenToWorldPoint(Vector3f(100, 400, 10));
    // The camera stands at x = 2 and looks down +x, so distance 10 puts the point at x = 12
    // whatever pixel was asked for.
    EXPECT_NEAR(world.x, 12.0f, 1e-3f);
}

TEST_F(CameraComponent, RaysStartOnTheNearPlaneAndFallBackWhenNothingUnprojects)
{
    // Turned to look down +x, a centre ray runs along +x from the near plane.
    Camera* camera = NewCamera("Main", Vector3f(1, 0, 0), TurnedAboutY(90));
    Ray ray = camera->ScreenPointToRay(Vector2f(160, 240));
    // The camera is at x = 1 and the default near plane is 0.3 ahead, hence 1.3.
    ExpectNear(ray.origin, Vector3f(1.3f, 0, 0), 1e-4f, "centre origin");
    ExpectNear(ray.direction, Vector3f(1, 0, 0), 1e-5f, "centre direction");

    // The top edge of the view leans up by half the field of view.
    ray = camera->ScreenPointToRay(Vector2f(160, 480));
    // Half of the default 60 degrees: at the top edge the direction is (cos 30, sin 30, 0), about
    // (0.866, 0.5, 0).
    const float half = 30.0f * kPI / 180.0f;
    ExpectNear(ray.direction, Vector3f(std::cos(half), std::sin(half), 0), 1e-4f, "top edge");
    EXPECT_NEAR(Magnitude(ray.direction), 1.0f, 1e-5f);

    // Viewport points go through the screen.
    ray = camera->ViewportPointToRay(Vector2f(0.5f, 1.0f));
    ExpectNear(ray.direction, Vector3f(std::cos(half), std::sin(half), 0), 1e-4f, "viewport top edge");

    // An orthographic camera's rays are parallel to its axis.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    ray = camera->ScreenPointToRay(Vector2f(0, 480));
    ExpectNear(ray.direction, Vector3f(1, 0, 0), 1e-5f, "orthographic direction");
    // The pixel is the top left corner. Looking down +x, left is +z, so the origin is 5 up and 5 x
    // 320 / 480, about 3.33, along z, still on the near plane.
    ExpectNear(ray.origin, Vector3f(1.3f, 5, 5 * 320.0f / 480.0f), 1e-3f, "orthographic origin");

    // A projection that cannot be undone gives the fallback ray.
    Matrix4x4f flat;
    // Scaling z by 0 folds all depths together, which leaves the matrix without an inverse.
    flat.SetScale(Vector3f(1, 1, 0));
    camera->SetProjectionMatrix(flat);
    ray = camera->ScreenPointToRay(Vector2f(160, 240));
    EXPECT_EQ(ray.origin, Vector3f(1, 0, 0));
    // The fallback direction is world +z although the camera looks down +x, so it does not follow
    // the camera's rotation.
    EXPECT_EQ(ray.direction, Vector3f(0, 0, 1));
    EXPECT_EQ(camera->ScreenToWorldPoint(Vector3f(160, 240, 10)), Vector3f::zero);

    // The far plane's width in world units, at the far distance.
    Camera* wide = NewCamera("Wide");
    wide->SetFar(100.0f);
    // The height at the far plane is 2 x 100 x tan 30, about 115.5; times the aspect of two thirds
    // that makes a width of about 77.
    EXPECT_NEAR(wide->CalculateFarPlaneWorldSpaceLength(), 2 * 100 * std::tan(half) * 320.0f / 480.0f, 1e-2f);
}

TEST_F(CameraComponent, TheFrameCullsWithTheCameraAndARemovedCameraLetsGoOfWhatItSaw)
{
    ScopedScene scene;
    DrawnObject ball = MakeDrawnObject("Ball", Vector3f(0, 0, 10));
    DrawnObject behind = MakeDrawnObject("Behind", Vector3f(0, 0, -10));
    Renderer::UpdateAllRenderers();
    // At the origin looking down +z, as the transform's forward axis points.
    RecordingCamera* camera = NewCamera("Main");
    m_Render->RenderCameras();
    EXPECT_TRUE(ball.renderer->IsVisibleInScene());
    EXPECT_FALSE(behind.renderer->IsVisibleInScene());
    // Stops the test unless exactly one slot is there, because the next line indexes it.
    ASSERT_EQ(camera->GetVisibleSlots().size(), 1u);
    EXPECT_EQ(camera->GetVisibleSlots()[0]->m_Node->m_Renderer, static_cast<BaseRenderer*>(ball.renderer));

    // Layers outside the culling mask are not seen; a far cull distance of their own keeps them.
    camera->SetCullingMask(0);
    m_Render->RenderCameras();
    EXPECT_TRUE(camera->GetVisibleSlots().empty());
    EXPECT_FALSE(ball.renderer->IsVisibleInScene());
    // The full mask has to come back before the distances are tried, or the mask alone would go on
    // hiding the ball and the next check would prove nothing.
    camera->SetCullingMask(0xFFFFFFFFu);
    float distances[Camera::kNumLayers] = {};
    // The ball is 10 units away: a layer distance of 5 culls it and one of 50 lets it be seen
    // again, with the far plane unchanged in both.
    distances[0] = 5.0f;
    camera->SetLayerCullDistances(distances);
    m_Render->RenderCameras();
    EXPECT_FALSE(ball.renderer->IsVisibleInScene());
    distances[0] = 50.0f;
    camera->SetLayerCullDistances(distances);
    m_Render->RenderCameras();
    EXPECT_TRUE(ball.renderer->IsVisibleInScene());

    // Disabled, the camera flushes its culler: nothing else sees the ball any more.
    camera->SetEnabled(false);
    // No frame is rendered between disabling the camera and this check, so the visibility must be
    // cleared by the removal itself.
    EXPECT_FALSE(ball.renderer->IsVisibleInScene());
    ball.Destroy();
    behind.Destroy();
    Renderer::UpdateAllRenderers();
}
