// The light component: what Precalc works out per type, colours, attenuation and importance, the
// pixel and vertex set-up on the recording backend, cookie and range checks, registration in the
// render settings and the halo and flare entries, and the cube maps made from spot cookies.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace CameraTest;

namespace
{
// Device calls as the recorder writes them out, one string per call with its arguments, in the
// order sent.
typedef std::vector<std::string> Calls;

// Checks the 16 elements one by one; a single infinity or NaN makes the whole matrix fail.
bool IsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

bool IsFinite(const Vector4f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Compares per component within 1e-5, as the values come out of float products and rotations. The
// text names the case in a failure, which matters for the table-driven tests.
void ExpectVector(const Vector4f& actual, const Vector4f& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

// Goes through ExpectVector so that colours get the same tolerance; alpha is compared too, because
// intensity and fade scale it along with the other channels.
void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected, const std::string& what)
{
    ExpectVector(Vector4f(actual.r, actual.g, actual.b, actual.a), Vector4f(expected.r, expected.g, expected.b, expected.a), what);
}

// AxisAngleToQuaternion takes radians, so 90 becomes kPI / 2. That turn carries the forward axis
// (0, 0, 1) to (0, -1, 0), which several tests below rely on.
Quaternionf TurnedAboutX(float degrees)
{
    return AxisAngleToQuaternion(Vector3f::xAxis, degrees * kPI / 180.0f);
}

// Lights on live game objects with render settings and a halo manager in their slots and a
// device on the recording backend; the built-in textures are made once a device exists.
class LightTest : public RecordingDeviceCameraFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        // The keyword of the last light set up is global: each test starts with none.
        Light::ClearCurrentLightKeyword();
        // Comes after the base set-up, which provides the device, and before any light, since
        // lights bind these textures as soon as their values are worked out.
        builtintex::GenerateBuiltinTextures();
        Settings();
        m_Halos = Keep(static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager))));
        // The slot holds a plain pointer in the global context, so TearDown has to empty it again.
        GetManagerContext().m_Managers[ManagerContext::kHaloManager] = m_Halos;
        // Drops the calls made by the set-up, so a test's record begins with its own.
        m_GL.Clear();
    }
    void TearDown() override
    {
        // Lights go before the managers they are listed in.
        RecordingDeviceCameraFixture::TearDown();
        // Emptied so that the next test does not find this test's manager in the global slot.
        GetManagerContext().m_Managers[ManagerContext::kHaloManager] = nullptr;
        // Generated cubes are shared between lights and outlast them; without this, one test's
        // cubes would still be there in the next.
        Light::CleanupGeneratedCubeCookies();
    }

    // The transform is placed before the light is added, so the light starts from its final
    // position. SetType comes last because Reset puts the type back to point.
    Light* NewLight(const std::string& name, int type, const Vector3f& position = Vector3f::zero,
        const Quaternionf& rotation = Quaternionf::identity())
    {
        Halvo::GameObject& gameObject = NewGameObject(name);
        Transform* transform = gameObject.QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        Light* light = static_cast<Light*>(Object::Produce(ClassID(Light)));
        light->Reset();
        gameObject.AddComponent(light);
        light->SetType(type);
        return light;
    }

    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
        texture->Reset();
        // An expectation, since gtest's fatal assertions can't be used in a function that returns
        // a value. A failure is recorded and the texture is still returned.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, false, 1));
        return texture;
    }

    Cubemap* NewCubemap(int size)
    {
        Cubemap* cube = Keep(static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap))));
        cube->Reset();
        // Six images, one per face, where NewTexture asks for one; width and height are equal
        // because cube faces are square.
        EXPECT_TRUE(cube->InitTexture(size, size, kTexFormatRGBA32, false, 6));
        return cube;
    }

    // Hands over the record and empties it, so each call returns what was sent since the one
    // before. Tests use this to tell the calls of one set-up from the next.
    Calls TakeCalls()
    {
        Calls calls = m_GL.Calls();
        m_GL.Clear();
        return calls;
    }

    // Created and kept in SetUp, and the same object that the global slot points to during a test.
    HaloManager* m_Halos = nullptr;
};

// For calls whose last arguments carry rounding noise from a rotation: the test matches the stable
// part and ignores the rest. A call shorter than the prefix does not match.
bool HasCallStartingWith(const Calls& calls, const std::string& prefix)
{
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// The light texture (0 "_LightTexture0", 1 "_LightTextureB0") as its sheet binds it.
const Varnix::TexEnv& Binding(const Light& light, int index)
{
    // The index goes straight into this array, so it must be 0 or 1.
    static const char* const names[2] = {"_LightTexture0", "_LightTextureB0"};
    const Varnix::TexEnv* texEnv = FindTexture(light.GetPropertySheet(), names[index]);
    EXPECT_NE(texEnv, nullptr) << names[index];
    // Static, because the function returns a reference. A missing binding is recorded as a failure
    // above, and the caller goes on with an empty binding instead of a null pointer.
    static const Varnix::TexEnv none;
    return texEnv != nullptr ? *texEnv : none;
}

// Null maps to 0, so a table row with a null texture expects a binding whose texture ID is 0.
int IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
}

TEST_F(LightTest, ANewLightHasItsDefaults)
{
    // This light is never added to a game object: the defaults come from Reset alone.
    Light* light = static_cast<Light*>(Keep(Object::Produce(ClassID(Light))));
    light->Reset();
    EXPECT_EQ(light->GetType(), int(Light::kLightPoint));
    EXPECT_EQ(light->GetColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(light->GetAttenuate());
    EXPECT_EQ(light->GetIntensity(), 1.0f);
    EXPECT_EQ(light->GetRange(), 10.0f);
    EXPECT_EQ(light->GetSpotAngle(), 30.0f);
    EXPECT_EQ(light->GetCookie(), nullptr);
    EXPECT_FALSE(light->GetDrawHalo());
    EXPECT_EQ(light->GetFlare(), nullptr);
    EXPECT_EQ(light->GetRenderMode(), int(Light::kRenderAuto));
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFFu);
    const Light::ShadowSettings& shadows = light->GetShadows();
    EXPECT_EQ(shadows.m_Type, 0);
    EXPECT_EQ(shadows.m_Resolution, -1);
    EXPECT_EQ(shadows.m_Strength, 0.8f);
    EXPECT_EQ(shadows.m_Projection, 1);
    EXPECT_EQ(shadows.m_ConstantBias, 0.07f);
    EXPECT_EQ(shadows.m_ObjectSizeBias, 0.01f);
    // Holds because SetUp clears the keyword; it is static, and making or resetting a light must
    // not set it.
    EXPECT_EQ(Light::GetCurrentLightKeyword(), Light::kKeywordNone);
    EXPECT_EQ(std::string(Light::kLightKeywords[Light::kKeywordPointNoAttenuation]), "POINT_NOATT");
}

// Walks a table of type, cookie and attenuation, and checks what the light derives without being
// asked: no set-up call is made here, so the bindings, modes and keyword must be current once the
// setters return.
TEST_F(LightTest, PrecalcBindsTexturesModesKeywordAndDeviceAttenuationByType)
{
    Texture2D* square = NewTexture(16, 16);
    Texture2D* wide = NewTexture(32, 16);
    Cubemap* cube = NewCubemap(8);
    // A texture apart from the square one, so that a spot light using the scene's cookie can be
    // told from one using its own.
    Texture2D* defaultCookie = NewTexture(8, 8);
    Texture* white = builtintex::GetWhiteTexture();
    Texture* planar = builtintex::GetFalloffTexture(builtintex::kFalloffTwoDimensional);
    Texture* depth = builtintex::GetFalloffTexture(builtintex::kFalloffOneDimensional);
    Texture* spotAttenuated = builtintex::GetSpotFalloffTexture(builtintex::kSpotFalloffAttenuated);
    Texture* spotFlat = builtintex::GetSpotFalloffTexture(builtintex::kSpotFalloffNotAttenuated);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(planar, nullptr);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(spotAttenuated, nullptr);
    ASSERT_NE(spotFlat, nullptr);
    struct Case
    {
        const char* what;
        int type;
        Texture* cookie;
        bool attenuate;
        // Whether the render settings offer a spot cookie. It matters to a spot light without a
        // cookie of its own; in the first row both exist and the light's own wins.
        bool settingsCookie;
        Texture* texture0;
        Light::RenderTexMode mode0;
        Texture* texture1;
        Light::RenderTexMode mode1;
        Light::LightKeyword keyword;
        // Reads the other way round from its name: 0, for an attenuated point light with a cookie,
        // makes the device light itself attenuate. With 1 the pixel set-up sends a quadratic
        // factor of 0.
        int deviceAttenuation;
        // Equals the number of modes in the row that are not kTexModeNone, whether or not a
        // texture is bound. A spot light with no cookie anywhere has a null first texture and
        // still counts 2.
        int textureCount;
    };
    // Plain white fills a slot that a known type has no use for, whereas the unknown type 7 gets
    // null in both. Turning attenuation off swaps the second texture of a spot light but leaves
    // its modes and keyword alone; for a point light without a cookie it changes the keyword and
    // empties both modes.
    const Case cases[] = {
        {"spot with a cookie", Light::kLightSpot, square, true, true, square, Light::kTexModeSpotCookie, spotAttenuated,
            Light::kTexModeSpotAttenuation, Light::kKeywordSpot, 1, 2},
        {"spot with a cookie, not attenuated", Light::kLightSpot, square, false, true, square, Light::kTexModeSpotCookie, spotFlat,
            Light::kTexModeSpotAttenuation, Light::kKeywordSpot, 1, 2},
        {"spot with the scene's cookie", Light::kLightSpot, nullptr, true, true, defaultCookie, Light::kTexModeSpotCookie,
            spotAttenuated, Light::kTexModeSpotAttenuation, Light::kKeywordSpot, 1, 2},
        {"spot with no cookie anywhere", Light::kLightSpot, nullptr, true, false, nullptr, Light::kTexModeSpotCookie, spotAttenuated,
            Light::kTexModeSpotAttenuation, Light::kKeywordSpot, 1, 2},
        {"directional with a cookie", Light::kLightDirectional, wide, true, true, wide, Light::kTexModeDirectionalCookie, white,
            Light::kTexModeNone, Light::kKeywordDirectionalCookie, 1, 1},
        {"directional", Light::kLightDirectional, nullptr, true, true, white, Light::kTexModeNone, white, Light::kTexModeNone,
            Light::kKeywordDirectional, 1, 0},
        {"point with a cookie", Light::kLightPoint, cube, true, true, cube, Light::kTexModePointCookie, white, Light::kTexModeNone,
            Light::kKeywordPointCookie, 0, 1},
        {"point with a cookie, not attenuated", Light::kLightPoint, cube, false, true, cube, Light::kTexModePointCookie, white,
            Light::kTexModeNone, Light::kKeywordPointCookie, 1, 1},
        {"point", Light::kLightPoint, nullptr, true, true, planar, Light::kTexModePointAttenuationPlanar, depth,
            Light::kTexModePointAttenuationDepth, Light::kKeywordPoint, 1, 2},
        {"point, not attenuated", Light::kLightPoint, nullptr, false, true, white, Light::kTexModeNone, white, Light::kTexModeNone,
            Light::kKeywordPointNoAttenuation, 1, 0},
        {"a type of no light", 7, nullptr, true, true, nullptr, Light::kTexModeNone, nullptr, Light::kTexModeNone,
            Light::kKeywordNone, 1, 0},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        // Set before the light is made, so the light sees this row's scene cookie from the start.
        // Lights of earlier rows stay alive and keep their own sheets.
        Settings().SetSpotCookie(c.settingsCookie ? defaultCookie : nullptr);
        Light* light = NewLight(c.what, c.type);
        light->SetAttenuate(c.attenuate);
        light->SetCookie(c.cookie);
        EXPECT_EQ(light->GetCookie(), c.cookie) << c.what;
        EXPECT_EQ(Binding(*light, 0).GetTextureID(), IDOf(c.texture0)) << c.what;
        EXPECT_EQ(light->GetTextureMode(0), c.mode0) << c.what;
        EXPECT_EQ(Binding(*light, 1).GetTextureID(), IDOf(c.texture1)) << c.what;
        EXPECT_EQ(light->GetTextureMode(1), c.mode1) << c.what;
        // Object-space generation is expected for both slots in every row, including those that
        // bind nothing.
        EXPECT_EQ(Binding(*light, 0).GetTexGen(), kTexGenObject) << c.what;
        EXPECT_EQ(Binding(*light, 1).GetTexGen(), kTexGenObject) << c.what;
        EXPECT_EQ(light->GetKeyword(), c.keyword) << c.what;
        EXPECT_EQ(light->GetDeviceAttenuation(), c.deviceAttenuation) << c.what;
        EXPECT_EQ(light->GetTextureCount(), c.textureCount) << c.what;
    }

    // A device with volume textures attenuates points through one of them.
    gGraphicsCaps.has3DTextures = true;
    // Made after the capability changes. One volume texture takes the place of the planar and
    // depth pair, so the second mode becomes none, yet the keyword stays that of a point light.
    Light* point = NewLight("point with volume textures", Light::kLightPoint);
    EXPECT_EQ(point->GetTextureMode(0), Light::kTexModePointAttenuation3D);
    EXPECT_EQ(Binding(*point, 0).GetTextureID(), IDOf(builtintex::GetFalloffTexture(builtintex::kFalloffThreeDimensional)));
    EXPECT_EQ(point->GetTextureMode(1), Light::kTexModeNone);
    EXPECT_EQ(point->GetKeyword(), Light::kKeywordPoint);
    // Without a scene cookie the built-in one is looked up once; this build has none. The first
    // game object of the program reports the requirements of classes this program lacks.
    EXPECT_LE(log.Count() - size_t(log.CountContaining("Component requirement between unregistered classes")), 1u);
}

// Expected values come from the formulas written out here, so a change to the weights or to the
// way intensity is applied shows up as a numeric difference.
TEST_F(LightTest, PrecalcPublishesTheColoursWithTheSceneAmbientAndTheLightMatrices)
{
    Settings().SetAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    Light* light = NewLight("Sun", Light::kLightDirectional, Vector3f(1, 2, 3), TurnedAboutX(90));
    light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    light->SetIntensity(2.0f);
    const Varnix::GlobalPropertySheet& sheet = light->GetPropertySheet();
    // With the ambient colour (0.2, 0.4, 0.6) this is 0.06 + 0.236 + 0.066 = 0.362.
    const float luminance = 0.3f * 0.2f + 0.59f * 0.4f + 0.11f * 0.6f;
    // Colour times intensity, alpha included: (1, 0.5, 0.25, 1) x 2. Nothing is clamped to 1 here.
    ExpectVector(*FindVector(sheet, "_LightColor0"), Vector4f(2.0f, 1.0f, 0.5f, 2.0f), "_LightColor0");
    // Each channel adds the ambient channel and takes off the ambient luminance, which is carried
    // in w: red is 2 + 0.2 - 0.362 = 1.838.
    ExpectVector(*FindVector(sheet, "_LightHackedDiffuse0"),
        Vector4f(2.0f + 0.2f - luminance, 1.0f + 0.4f - luminance, 0.5f + 0.6f - luminance, luminance), "_LightHackedDiffuse0");

    // The light's matrices leave its scale out.
    light->QueryComponent<Transform>()->SetLocalScale(Vector3f(3, 3, 3));
    // Looked up after the scale was set, so the matrices must already follow the transform without
    // a set-up call. With the scale left in, the forward vector below would come out three times
    // as long.
    const Matrix4x4f& worldToLight = *FindMatrix(sheet, "_World2Light0");
    const Matrix4x4f& lightToWorld = *FindMatrix(sheet, "_Light2World0");
    ExpectNear(worldToLight.MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f::zero, 1e-5f, "own position");
    // Turned about x by 90 degrees the light's forward axis points down the world's -y.
    ExpectNear(lightToWorld.MultiplyVector3(Vector3f(0, 0, 2)), Vector3f(0, -2, 0), 1e-5f, "forward, unscaled");
    // There and back again must give the same point. The tolerance is wider because two products
    // add up their rounding.
    ExpectNear(worldToLight.MultiplyPoint3(lightToWorld.MultiplyPoint3(Vector3f(4, 5, 6))), Vector3f(4, 5, 6), 1e-4f, "inverse");
}

// The change count is what lets a device slot tell that a light it holds is out of date, so a
// change that went uncounted would leave old values on the device.
TEST_F(LightTest, IntensityIsClampedAndEveryChangeIsCounted)
{
    Light* light = NewLight("Lamp", Light::kLightPoint);
    // Limits are 0 and 8. The NaN row matters because NaN fails every ordered comparison, so a
    // clamp must be written to catch it; it has to end at 0.
    const struct
    {
        float asked;
        float kept;
    } cases[] = {{-1.0f, 0.0f}, {9.0f, 8.0f}, {3.5f, 3.5f}, {8.0f, 8.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases)
    {
        const int before = light->GetChangeCount();
        light->SetIntensity(c.asked);
        EXPECT_EQ(light->GetIntensity(), c.kept) << c.asked;
        // Exactly one more, also when the value was clamped: a setter that counted twice or not at
        // all would fail here.
        EXPECT_EQ(light->GetChangeCount(), before + 1) << c.asked;
    }
    // Every setter counts a change, for the device's record of what a slot holds.
    int count = light->GetChangeCount();
    light->SetColor(ColorRGBAf(1, 0, 0, 1));
    light->SetAttenuate(false);
    light->SetRange(4.0f);
    light->SetSpotAngle(45.0f);
    light->SetType(Light::kLightSpot);
    light->SetRenderMode(Light::kRenderImportant);
    light->SetCullingMask(3);
    light->SetShadows(Light::ShadowSettings());
    // One for each of the eight setters above. SetType must not add further counts for the
    // bindings it works out again.
    EXPECT_EQ(light->GetChangeCount(), count + 8);
    count = light->GetChangeCount();
    // Moving the game object counts as well, because the position is part of what a device slot
    // has been given.
    light->QueryComponent<Transform>()->SetPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(light->GetChangeCount(), count + 1);
}

TEST_F(LightTest, ColourAttenuationImportanceAndBoundsFollowTheType)
{
    // The factor is 25 / range^2: 25 / 25 = 1 for range 5 and 25 / 100 = 0.25 for range 10. A
    // light at its full range is thus down to 1 / (1 + 25) whatever the range.
    EXPECT_FLOAT_EQ(Light::CalcQuadFac(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(Light::CalcQuadFac(10.0f), 0.25f);
    Texture2D* square = NewTexture(4, 4);
    Cubemap* cube = NewCubemap(4);
    struct Case
    {
        const char* what;
        int type;
        bool attenuate;
        Texture* cookie;
        ColorRGBAf colourTwoAway;
        float importance;
        AABB bounds;
    };
    // A light at (1, 0, 0) of range 5, intensity 2 and colour (0.5, 1, 0.25, 1), measured at
    // (1, 2, 0): 25 / 5^2 x 2^2 gives an attenuation of 1 / 5.
    const ColorRGBAf full(1.0f, 2.0f, 0.5f, 2.0f);
    // The full colour times 1 / 5, alpha included: (1, 2, 0.5, 2) becomes (0.2, 0.4, 0.1, 0.4).
    const ColorRGBAf fifth(0.2f, 0.4f, 0.1f, 0.4f);
    // A box around the light's position with the range as its half size; spot lights get the same
    // box, not a tighter one around the cone.
    const AABB around(Vector3f(1, 0, 0), Vector3f(5, 5, 5));
    // A directional light has no reach to bound, so its box is centred on the origin, not on the
    // light at (1, 0, 0).
    const AABB everywhere(Vector3f::zero, Vector3f(1000000, 1000000, 1000000));
    // A cookie raises importance, from 1.4 to 2 for a directional light and from 1 to 2 for a
    // point light, while attenuation leaves it alone. The unknown type gives no colour but still
    // has the box of its range.
    const Case cases[] = {
        {"directional", Light::kLightDirectional, true, nullptr, full, 1.4f, everywhere},
        {"directional with a cookie", Light::kLightDirectional, true, square, full, 2.0f, everywhere},
        {"point", Light::kLightPoint, true, nullptr, fifth, 1.0f, around},
        {"point with a cookie", Light::kLightPoint, true, cube, fifth, 2.0f, around},
        {"point, not attenuated", Light::kLightPoint, false, nullptr, full, 1.0f, around},
        {"spot", Light::kLightSpot, true, nullptr, fifth, 2.0f, around},
        {"a type of no light", 5, true, nullptr, ColorRGBAf(0, 0, 0, 0), 1.0f, around},
    };
    for (const Case& c : cases)
    {
        Light* light = NewLight(c.what, c.type, Vector3f(1, 0, 0));
        light->SetRange(5.0f);
        light->SetIntensity(2.0f);
        light->SetColor(ColorRGBAf(0.5f, 1.0f, 0.25f, 1.0f));
        light->SetAttenuate(c.attenuate);
        light->SetCookie(c.cookie);
        ExpectColor(light->CalculateColor(Vector3f(1, 2, 0)), c.colourTwoAway, c.what);
        EXPECT_FLOAT_EQ(light->GetImportance(), c.importance) << c.what;
        EXPECT_EQ(light->GetWorldBoundingBox(), c.bounds) << c.what;
        // Takes the squared distance: 4 stands for 2 units, giving 1 / (1 + 1 x 4) = 0.2. The
        // function looks at the attenuate flag and not at the type, so the directional rows expect
        // 0.2 too; leaving attenuation out for them is up to CalculateColor.
        EXPECT_FLOAT_EQ(light->Attenuate(4.0f), c.attenuate ? 0.2f : 1.0f) << c.what;
    }
}

// Range 4 and angle 90 keep the sums short: the half angle is 45 degrees, whose tangent is 1, and
// the range spans 8 units from side to side.
TEST_F(LightTest, TextureMatricesMapTheLightsReachOntoTheTexture)
{
    Light* light = NewLight("Lamp", Light::kLightPoint);
    light->SetRange(4.0f);
    light->SetSpotAngle(90.0f);
    // With the identity as object matrix, the points in the table are already in light space.
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        const char* what;
        Light::RenderTexMode mode;
        Vector3f lightSpace;
        Vector2f coordinates;
    };
    // Spot cookies use x / (2z) + 0.5, so (2, 0, 2) gives 1. Point attenuation uses x / 8 + 0.5,
    // so -4 gives 0 and 2 gives 0.75; the depth variant takes its first coordinate from z. Spot
    // attenuation divides by the range without centring: z = 2 gives 0.5 and y = 1 gives 0.25. The
    // directional cookie spans 180 units here, so -45 gives 0.25.
    const Case cases[] = {
        {"point cookie", Light::kTexModePointCookie, Vector3f(1, 2, 3), Vector2f(1, 2)},
        {"spot cookie on the axis", Light::kTexModeSpotCookie, Vector3f(0, 0, 2), Vector2f(0.5f, 0.5f)},
        {"spot cookie at the cone's edge", Light::kTexModeSpotCookie, Vector3f(2, 0, 2), Vector2f(1.0f, 0.5f)},
        {"spot cookie at the other edge", Light::kTexModeSpotCookie, Vector3f(0, -3, 3), Vector2f(0.5f, 0.0f)},
        {"point attenuation in a volume, at the range", Light::kTexModePointAttenuation3D, Vector3f(4, 0, -4), Vector2f(1, 0.5f)},
        {"point attenuation, planar", Light::kTexModePointAttenuationPlanar, Vector3f(-4, 2, 9), Vector2f(0, 0.75f)},
        {"point attenuation, depth", Light::kTexModePointAttenuationDepth, Vector3f(1, 1, 4), Vector2f(1, 0.625f)},
        {"spot attenuation", Light::kTexModeSpotAttenuation, Vector3f(3, 1, 2), Vector2f(0.5f, 0.25f)},
        {"directional cookie, one edge", Light::kTexModeDirectionalCookie, Vector3f(-90, 90, 5), Vector2f(0, 1)},
        {"directional cookie, the other edge", Light::kTexModeDirectionalCookie, Vector3f(90, -45, 5), Vector2f(1, 0.25f)},
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f matrix = light->GetMatrix(c.mode, identity);
        Vector3f coordinates;
        // The divide by w is needed for the spot cookie, whose scale depends on the distance along
        // the axis. On failure the coordinates can't be used, so the test stops.
        ASSERT_TRUE(matrix.PerspectiveMultiplyPoint3(c.lightSpace, coordinates)) << c.what;
        // The first two coordinates address the texture.
        EXPECT_NEAR(coordinates.x, c.coordinates.x, 1e-5f) << c.what;
        EXPECT_NEAR(coordinates.y, c.coordinates.y, 1e-5f) << c.what;
    }

    // The object-to-light matrix comes first.
    Matrix4x4f moved;
    // The object point (4, 0, 0) moves to the light's own position, the middle of the texture.
    // Multiplied in the other order, 4 would first become 1 and then -3.
    moved.SetTranslate(Vector3f(-4, 0, 0));
    Vector3f coordinates;
    ASSERT_TRUE(light->GetMatrix(Light::kTexModePointAttenuationPlanar, moved).PerspectiveMultiplyPoint3(Vector3f(4, 0, 0), coordinates));
    EXPECT_NEAR(coordinates.x, 0.5f, 1e-6f);
}

// Follows one object through set-ups by two lights. Shader values are checked in object space,
// device values in world space, and the global light slot after each set-up. The order matters:
// the second light must replace the first, and its destruction must leave the slot empty.
TEST_F(LightTest, APixelPassGetsObjectSpaceValuesAndDeviceLightZero)
{
    // An object at (0, 0, 5) turned half round about y: its +x is the world's -x.
    Matrix4x4f object;
    object.SetTR(Vector3f(0, 0, 5), AxisAngleToQuaternion(Vector3f::yAxis, kPI));
    const ColorRGBAf diffuse(0.5f, 0.5f, 1.0f, 1.0f);
    const ColorRGBAf specular(1.0f, 0.0f, 0.0f, 1.0f);

    // A directional light pointing down: its backward axis is world +y, which the object sees
    // as its own +y.
    Light* sun = NewLight("Sun", Light::kLightDirectional, Vector3f(0, 10, 0), TurnedAboutX(90));
    sun->SetColor(ColorRGBAf(1.0f, 0.5f, 0.5f, 1.0f));
    m_GL.Clear();
    // No shadow map, matrices or splits; the shadow distance is 0 and the fade 0.5. Fade scales
    // each colour below.
    sun->SetupPixelLight(object, diffuse, specular, nullptr, nullptr, nullptr, 0.0f, 0.5f);
    const Varnix::GlobalPropertySheet& sheet = sun->GetPropertySheet();
    // w is 0 because this is a direction; a point light has 1 there. The half turn about y leaves
    // +y as it is.
    ExpectVector(*FindVector(sheet, "_ObjectSpaceLightPos0"), Vector4f(0, 1, 0, 0), "directional light position");
    // Light x diffuse x fade per channel: red 1 x 0.5 x 0.5 = 0.25, green 0.5 x 0.5 x 0.5 = 0.125,
    // blue 0.5 x 1 x 0.5 = 0.25.
    ExpectVector(*FindVector(sheet, "_ModelLightColor0"), Vector4f(0.25f, 0.125f, 0.25f, 0.5f), "model colour");
    ExpectVector(*FindVector(sheet, "_SpecularLightColor0"), Vector4f(0.5f, 0.0f, 0.0f, 0.5f), "specular colour");
    // No material colour goes in: it is the light's colour times the fade, the same value the
    // device light gets as its diffuse colour.
    ExpectVector(*FindVector(sheet, "_ObjectCenterModelLightColor0"), Vector4f(0.5f, 0.25f, 0.25f, 0.5f), "centre colour");
    // The slot holds the address of the light's own sheet, not a copy, so the light must take it
    // out again when it goes.
    EXPECT_EQ(Varnix::GetGlobalProperties(Varnix::kGlobalSheetLight), &sun->GetPropertySheet());
    EXPECT_EQ(Light::GetCurrentLightKeyword(), Light::kKeywordDirectional);
    // Device light 0 shines along the light's forward axis, without attenuation or cone.
    const Calls calls = TakeCalls();
    // Matched by prefix, since the third component is what rounding leaves of a 90 degree turn.
    EXPECT_TRUE(HasCallStartingWith(calls, "glLightfv(GL_LIGHT0, GL_POSITION, {-0, 1, ")) << testing::PrintToString(calls);
    EXPECT_TRUE(HasCallStartingWith(calls, "glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0)")) << testing::PrintToString(calls);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glLightfv(GL_LIGHT0, GL_DIFFUSE, {0.5, 0.25, 0.25, 0.5})"), calls.end())
        << testing::PrintToString(calls);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glEnable(GL_LIGHT0)"), calls.end()) << testing::PrintToString(calls);

    // A point light: its position in object space with w 1, and the object-to-light matrix.
    Light* lamp = NewLight("Lamp", Light::kLightPoint, Vector3f(2, 0, 5));
    // The lamp is 2 units from the object along world +x, which the turned object sees as its own
    // -x.
    lamp->SetRange(5.0f);
    lamp->SetupPixelLight(object, diffuse, specular, nullptr, nullptr, nullptr, 0.0f, 1.0f);
    const Varnix::GlobalPropertySheet& lampSheet = lamp->GetPropertySheet();
    ExpectVector(*FindVector(lampSheet, "_ObjectSpaceLightPos0"), Vector4f(-2, 0, 0, 1), "point light position");
    ExpectNear(FindMatrix(lampSheet, "_Object2Light0")->MultiplyPoint3(Vector3f(-2, 0, 0)), Vector3f::zero, 1e-5f, "object to light");
    // 2 units from the object's centre with range 5: 1 / (1 + 25 / 25 x 4).
    ExpectVector(*FindVector(lampSheet, "_ObjectCenterModelLightColor0"), Vector4f(0.2f, 0.2f, 0.2f, 0.2f), "attenuated centre");
    // Its texture matrices are published under both names.
    const Matrix4x4f expected = lamp->GetMatrix(Light::kTexModePointAttenuationPlanar, *FindMatrix(lampSheet, "_Object2Light0"));
    ExpectMatrixNear(*FindMatrix(lampSheet, "_SpotlightProjectionMatrix0"), expected, 1e-6f, "first projection");
    ExpectMatrixNear(FindTexture(lampSheet, "_LightTexture0")->GetMatrix(), expected, 1e-6f, "first texture matrix");
    EXPECT_EQ(Light::GetCurrentLightKeyword(), Light::kKeywordPoint);
    EXPECT_EQ(Varnix::GetGlobalProperties(Varnix::kGlobalSheetLight), &lamp->GetPropertySheet());

    // With a cookie and attenuation the device light itself attenuates.
    lamp->SetCookie(NewCubemap(4));
    // Making the cube and setting the cookie may send calls of their own; only the set-up is of
    // interest.
    m_GL.Clear();
    lamp->SetupPixelLight(object, diffuse, specular, nullptr, nullptr, nullptr, 0.0f, 1.0f);
    const Calls cookieCalls = TakeCalls();
    // The device gets the world position, unlike the sheet, whose position is in object space.
    EXPECT_NE(std::find(cookieCalls.begin(), cookieCalls.end(), "glLightfv(GL_LIGHT0, GL_POSITION, {2, 0, 5, 1})"), cookieCalls.end())
        << testing::PrintToString(cookieCalls);
    // The factor for range 5 is 25 / 25 = 1. The cookie has taken the place of the attenuation
    // textures, so the falloff has to come from the device light.
    EXPECT_NE(std::find(cookieCalls.begin(), cookieCalls.end(), "glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 1)"), cookieCalls.end())
        << testing::PrintToString(cookieCalls);
    // Without attenuation nothing attenuates.
    lamp->SetAttenuate(false);
    lamp->SetupPixelLight(object, diffuse, specular, nullptr, nullptr, nullptr, 0.0f, 1.0f);
    EXPECT_NE(m_GL.CallsOf({"glLightf"}).size(), 0u);
    // Reads the last glLightf of this set-up, which relies on the quadratic factor being the last
    // one sent. The record was emptied by TakeCalls above.
    EXPECT_EQ(m_GL.CallsOf({"glLightf"}).back(), "glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0)");

    // A destroyed light takes its sheet out of the slot.
    DestroyObject(&lamp->GetGameObject());
    // The slot points into the light, so leaving it would hand later draws the sheet of a
    // destroyed object.
    EXPECT_EQ(Varnix::GetGlobalProperties(Varnix::kGlobalSheetLight), nullptr);
}

// Uses inputs that can't be mistaken for each other: a map of unequal sides, a different scale in
// each matrix and different near and far splits.
TEST_F(LightTest, TheShadowValuesFollowTheShadowDistanceAndTheMapSize)
{
    Light* sun = NewLight("Sun", Light::kLightDirectional);
    Light::ShadowSettings shadows;
    shadows.m_Strength = 0.75f;
    sun->SetShadows(shadows);
    Texture2D* map = NewTexture(64, 32);
    Matrix4x4f matrices[4];
    // The x scales are 1 to 4, so a matrix published under the wrong index does not match.
    for (int i = 0; i < 4; ++i)
        matrices[i].SetScale(Vector3f(float(i + 1), 1, 1));
    const Vector4f splits[2] = {Vector4f(0, 1, 2, 3), Vector4f(1, 2, 3, 4)};
    Matrix4x4f object;
    object.SetIdentity();
    sun->SetupPixelLight(object, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), map, matrices, splits, 50.0f, 1.0f);
    const Varnix::GlobalPropertySheet& sheet = sun->GetPropertySheet();
    // First 1 - strength = 0.25, then 1 / distance. The last two, 0.1 and -4, form a ramp: d x 0.1
    // - 4 is 0 at 40 and 1 at 50, the shadow distance.
    ExpectVector(*FindVector(sheet, "_LightShadowData"), Vector4f(0.25f, 1.0f / 50.0f, 1.0f / 10.0f, -4.0f), "shadow data");
    // Half a texel each way, 0.5 / 64 across and 0.5 / 32 down. Offsets 0 and 3 are opposite
    // corners, so swapped sides or signs would show.
    ExpectVector(*FindVector(sheet, "_ShadowOffsets0"), Vector4f(-0.5f / 64, -0.5f / 32, 0, 0), "offsets 0");
    ExpectVector(*FindVector(sheet, "_ShadowOffsets3"), Vector4f(0.5f / 64, 0.5f / 32, 0, 0), "offsets 3");
    ExpectVector(*FindVector(sheet, "_LightSplitsFar"), splits[1], "far splits");
    // A tolerance of 0, as the matrix is passed on without any arithmetic.
    ExpectMatrixNear(*FindMatrix(sheet, "_World2Shadow2"), matrices[2], 0.0f, "third shadow matrix");
    EXPECT_EQ(FindTexture(sheet, "_ShadowMapTexture")->GetTextureID(), map->GetInstanceID());
}

// The device remembers per slot which light it holds and at which change count. The test steps
// through one slot in order, and each step relies on the state left by the step before.
TEST_F(LightTest, AVertexLightIsReloadedOnlyWhenTheLightTheSlotOrTheFadeChanges)
{
    Light* spot = NewLight("Spot", Light::kLightSpot, Vector3f(1, 2, 3), TurnedAboutX(90));
    spot->SetRange(10.0f);
    spot->SetSpotAngle(40.0f);
    m_GL.Clear();
    spot->SetupVertexLight(2, 1.0f);
    const Calls first = TakeCalls();
    EXPECT_NE(std::find(first.begin(), first.end(), "glEnable(GL_LIGHT2)"), first.end()) << testing::PrintToString(first);
    EXPECT_NE(std::find(first.begin(), first.end(), "glLightfv(GL_LIGHT2, GL_POSITION, {1, 2, 3, 1})"), first.end())
        << testing::PrintToString(first);
    // The factor for range 10 is 25 / 100 = 0.25.
    EXPECT_NE(std::find(first.begin(), first.end(), "glLightf(GL_LIGHT2, GL_QUADRATIC_ATTENUATION, 0.25)"), first.end())
        << testing::PrintToString(first);
    // OpenGL's cutoff is measured from the axis to the edge of the cone, so the full angle of 40
    // is sent as 20.
    EXPECT_NE(std::find(first.begin(), first.end(), "glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 20)"), first.end())
        << testing::PrintToString(first);
    EXPECT_EQ(GetGfxDevice().GetAppliedLight(2).instanceID, spot->GetInstanceID());
    // Identity alone is not enough: the change count makes the same light with new values count as
    // different.
    EXPECT_EQ(GetGfxDevice().GetAppliedLight(2).version, spot->GetChangeCount());

    // The same light, unchanged, at the same fade: not a single call.
    spot->SetupVertexLight(2, 1.0f);
    // TakeCalls emptied the record above, so anything sent by the second set-up would appear here.
    EXPECT_EQ(TakeCalls(), Calls{});

    // A change of the light, a different fade, or another light in between each reload it.
    spot->SetIntensity(0.5f);
    // The fade is still 1, so the reload can come only from the change count.
    spot->SetupVertexLight(2, 1.0f);
    EXPECT_GT(TakeCalls().size(), 0u);
    // Here the light is unchanged and the fade alone differs.
    spot->SetupVertexLight(2, 0.5f);
    EXPECT_GT(TakeCalls().size(), 0u);
    Light* other = NewLight("Other", Light::kLightPoint);
    // Takes the slot over at the same fade, so the light's identity is the one thing that differs
    // when the spot light returns.
    other->SetupVertexLight(2, 0.5f);
    m_GL.Clear();
    spot->SetupVertexLight(2, 0.5f);
    EXPECT_GT(TakeCalls().size(), 0u);

    // A disabled slot is switched on again without reloading the light.
    Light::ClearVertexLight(2);
    // Black goes in before the switch-off, and nothing else is sent. Whatever enables the slot
    // next must therefore restore the diffuse colour too.
    EXPECT_EQ(TakeCalls(), (Calls{"glLightfv(GL_LIGHT2, GL_DIFFUSE, {0, 0, 0, 0})", "glDisable(GL_LIGHT2)"}));
    spot->SetupVertexLight(2, 0.5f);
    const Calls again = TakeCalls();
    EXPECT_NE(std::find(again.begin(), again.end(), "glEnable(GL_LIGHT2)"), again.end());

    // A light of no known type is refused by name and leaves its slot dark.
    Light* odd = NewLight("Odd", 9);
    LogCapture log;
    odd->SetupVertexLight(2, 1.0f);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Unsupported light type");
    EXPECT_EQ(log.Reports()[0].context, odd);
    // The same two calls as ClearVertexLight: the slot last held the spot light, which must not go
    // on shining in place of the refused one.
    EXPECT_EQ(TakeCalls(), (Calls{"glLightfv(GL_LIGHT2, GL_DIFFUSE, {0, 0, 0, 0})", "glDisable(GL_LIGHT2)"}));
}

// The factor divides by the squared range, so range 0 is where infinities could arise. The test
// follows the value through the colour, the sheet and the device calls.
TEST_F(LightTest, ALightOfNoRangeLightsNothingAndSendsNoEndlessValue)
{
    for (int type : {int(Light::kLightPoint), int(Light::kLightSpot)})
    {
        Light* light = NewLight("No Reach", type, Vector3f(0, 1, 0));
        light->SetRange(0.0f);
        // A cube for the point light and a square flat texture for the spot light, so that the
        // cookie is not dropped and the texture matrices are worked out with it.
        light->SetCookie(type == Light::kLightPoint ? static_cast<Texture*>(NewCubemap(4)) : NewTexture(4, 4));
        // Asked at the light's own position, where the distance is 0 too.
        EXPECT_EQ(light->CalculateColor(Vector3f(0, 1, 0)), ColorRGBAf(0, 0, 0, 0)) << type;
        EXPECT_EQ(light->CalculateColor(Vector3f(0, 5, 0)), ColorRGBAf(0, 0, 0, 0)) << type;
        // Zero instead of 25 / 0. Since 1 / (1 + 0 x d^2) would be full brightness, the black
        // above can't come from the formula and needs the range to be looked at separately.
        EXPECT_EQ(Light::CalcQuadFac(0.0f), 0.0f);

        Matrix4x4f object;
        // The object sits exactly on the light, so range and distance are 0 in the same set-up.
        object.SetTranslate(Vector3f(0, 1, 0));
        m_GL.Clear();
        light->SetupPixelLight(object, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), nullptr, nullptr, nullptr, 0.0f, 1.0f);
        const Varnix::GlobalPropertySheet& sheet = light->GetPropertySheet();
        // Goes over whatever the sheet holds instead of a list of names, so a value published
        // later on is covered without a change here.
        for (const auto& matrix : sheet.GetMatricesMap())
            EXPECT_TRUE(IsFinite(matrix.second)) << matrix.first.GetName();
        for (const auto& vector : sheet.GetVectorsMap())
            EXPECT_TRUE(IsFinite(vector.second)) << vector.first.GetName();
        for (const auto& texEnv : sheet.GetTexEnvsMap())
            EXPECT_TRUE(IsFinite(texEnv.second.texEnv->GetMatrix())) << texEnv.first.GetName();
        light->SetupVertexLight(1, 1.0f);
        // The recorder writes numbers as text, so an endless or undefined one shows up as "inf" or
        // "nan" in the call.
        for (const std::string& call : TakeCalls())
        {
            EXPECT_EQ(call.find("inf"), std::string::npos) << call;
            EXPECT_EQ(call.find("nan"), std::string::npos) << call;
        }
    }
}

TEST_F(LightTest, CookiesThatDoNotFitTheTypeAreDroppedAndOutOfRangeValuesClamped)
{
    Texture2D* square = NewTexture(16, 16);
    Texture2D* wide = NewTexture(32, 16);
    Cubemap* cube = NewCubemap(8);
    struct Case
    {
        const char* what;
        // The cookie goes on while the light is of the first type, then the type changes.
        int typeWithCookie;
        int type;
        Texture* cookie;
        bool kept;
        bool message;
    };
    // Two reasons to drop a cookie: the wrong kind of texture for the type, which goes without a
    // message, and a flat but not square one on a spot light, which is reported. The last two rows
    // reach a mismatch by changing the type under a cookie that fitted.
    const Case cases[] = {
        {"a cube on a point light", Light::kLightPoint, Light::kLightPoint, cube, true, false},
        {"a flat cookie on a point light", Light::kLightPoint, Light::kLightPoint, square, false, false},
        {"a cube on a spot light", Light::kLightSpot, Light::kLightSpot, cube, false, false},
        {"a cube on a directional light", Light::kLightDirectional, Light::kLightDirectional, cube, false, false},
        {"a square spot cookie", Light::kLightSpot, Light::kLightSpot, square, true, false},
        {"a wide directional cookie", Light::kLightDirectional, Light::kLightDirectional, wide, true, false},
        {"a wide cookie on a light turned spot", Light::kLightDirectional, Light::kLightSpot, wide, false, true},
        {"a cube on a light turned spot", Light::kLightPoint, Light::kLightSpot, cube, false, false},
    };
    for (const Case& c : cases)
    {
        Light* light = NewLight(c.what, c.typeWithCookie);
        // Opened anew per row after the light is made, so each count belongs to one row.
        LogCapture log;
        light->SetCookie(c.cookie);
        light->SetType(c.type);
        // Called by hand, as the setters do not promise to repair; on loading, waking does the
        // same.
        light->CheckConsistency();
        EXPECT_EQ(light->GetCookie(), c.kept ? c.cookie : nullptr) << c.what;
        if (c.message)
        {
            ASSERT_EQ(log.Count(), 1u) << c.what;
            EXPECT_EQ(log.Reports()[0].message, "Spotlight cookies must be square (width and height must be equal)");
            EXPECT_EQ(log.Reports()[0].context, light);
        }
        else
            EXPECT_EQ(log.Count(), 0u) << c.what << ": " << log.Messages()[0];
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Clamp
    {
        float range, angle, constantBias, sizeBias;
        float keptRange, keptAngle, keptConstantBias, keptSizeBias;
    };
    // Limits are 0 and up for the range, 1 to 179 for the angle, 0 to 10 for the constant bias and
    // 0 to 1 for the size bias. The third row lies inside and must come back unchanged; NaN goes
    // to the lower limit in each field.
    const Clamp clamps[] = {
        {-3, 0.5f, -1, -1, 0, 1, 0, 0},
        {12, 200, 11, 2, 12, 179, 10, 1},
        {0, 90, 5, 0.5f, 0, 90, 5, 0.5f},
        {nan, nan, nan, nan, 0, 1, 0, 0},
    };
    // One light serves all rows; each row sets all four values, so nothing carries over from the
    // row before.
    Light* light = NewLight("Clamped", Light::kLightSpot);
    for (const Clamp& c : clamps)
    {
        light->SetRange(c.range);
        light->SetSpotAngle(c.angle);
        Light::ShadowSettings shadows;
        shadows.m_ConstantBias = c.constantBias;
        shadows.m_ObjectSizeBias = c.sizeBias;
        light->SetShadows(shadows);
        light->CheckConsistency();
        EXPECT_EQ(light->GetRange(), c.keptRange) << c.range;
        EXPECT_EQ(light->GetSpotAngle(), c.keptAngle) << c.angle;
        EXPECT_EQ(light->GetShadows().m_ConstantBias, c.keptConstantBias) << c.constantBias;
        EXPECT_EQ(light->GetShadows().m_ObjectSizeBias, c.keptSizeBias) << c.sizeBias;
    }
}

TEST_F(LightTest, EnabledActiveLightsAreListedInTheRenderSettingsWithTheirBounds)
{
    RenderSettings& settings = Settings();
    Light* lamp = NewLight("Lamp", Light::kLightPoint, Vector3f(1, 2, 3));
    lamp->SetRange(4.0f);
    Light* sun = NewLight("Sun", Light::kLightDirectional);
    // Searches the list afresh on each call and gives null for a light that is not listed. The
    // pointer leads into the list, so it should not be held across a change of the lights.
    auto bounds = [&](Light* light) -> const AABB* {
        for (const RenderSettings::LightInfo& info : settings.GetLights())
            if (info.light == light)
                return &info.bounds;
        return nullptr;
    };
    ASSERT_EQ(settings.GetLights().size(), 2u);
    ASSERT_NE(bounds(sun), nullptr);
    EXPECT_EQ(*bounds(sun), AABB(Vector3f::zero, Vector3f(1000000, 1000000, 1000000)));

    // A moved light refreshes its bounds; the set's bounds are read when it changes.
    lamp->QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
    ASSERT_NE(bounds(lamp), nullptr);
    EXPECT_EQ(bounds(lamp)->GetCenter(), Vector3f(5, 0, 0));
    // So does a new range or type, which the set's culling reads.
    lamp->SetRange(6.0f);
    // The half size equals the range, and no call to the settings is needed after SetRange.
    EXPECT_EQ(bounds(lamp)->GetExtent(), Vector3f(6, 6, 6));
    lamp->SetType(Light::kLightDirectional);
    EXPECT_EQ(bounds(lamp)->GetExtent(), Vector3f(1000000, 1000000, 1000000));
    lamp->SetType(Light::kLightPoint);
    // Waking again must refresh the existing entry; the range of 6 was kept while the type was
    // directional.
    lamp->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(bounds(lamp)->GetExtent(), Vector3f(6, 6, 6));

    // Disabled, deactivated or destroyed, a light leaves the set.
    lamp->SetEnabled(false);
    EXPECT_EQ(bounds(lamp), nullptr);
    lamp->SetEnabled(true);
    EXPECT_NE(bounds(lamp), nullptr);
    // The light stays enabled here: being listed takes both an enabled light and an active game
    // object.
    lamp->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(bounds(lamp), nullptr);
    // A change of a light not listed is ignored.
    settings.LightHasChanged(*lamp);
    EXPECT_EQ(bounds(lamp), nullptr);
    DestroyObject(&sun->GetGameObject());
    // The lamp is still inactive, so with the sun gone nothing is left.
    EXPECT_TRUE(settings.GetLights().empty());
}

TEST_F(LightTest, HaloAndFlareEntriesFollowTheLight)
{
    Settings();
    Light* lamp = NewLight("Lamp", Light::kLightPoint, Vector3f(1, 2, 3));
    // The layer is set before the entries exist; halo and flare carry it as a mask, 1 << 4.
    lamp->GetGameObject().SetLayer(4);
    lamp->SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 0.5f));
    lamp->SetIntensity(2.0f);
    lamp->SetRange(8.0f);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
    lamp->SetDrawHalo(true);
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    const HaloManager::Halo& halo = m_Halos->GetHalos()[0];
    EXPECT_EQ(halo.handle, lamp->GetHaloHandle());
    EXPECT_EQ(halo.position, Vector3f(1, 2, 3));
    // Halo strength 0.5: every channel times 0.5 x 2 x 0.5, size 0.5 x 8.
    EXPECT_EQ(halo.color, ColorRGBA32(ColorRGBAf(0.5f, 0.25f, 0.0f, 0.25f)));
    EXPECT_EQ(halo.size, 4.0f);
    EXPECT_EQ(halo.layers, 1u << 4);
    lamp->QueryComponent<Transform>()->SetPosition(Vector3f(0, 5, 0));
    // Fetched from the manager again instead of through the reference above, which changes to the
    // list could leave dangling.
    EXPECT_EQ(m_Halos->GetHalos()[0].position, Vector3f(0, 5, 0));
    lamp->SetEnabled(false);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
    // A handle of 0 means no entry, so enabling the light again adds a new one instead of updating
    // one that is gone.
    EXPECT_EQ(lamp->GetHaloHandle(), 0);
    lamp->SetEnabled(true);
    EXPECT_EQ(m_Halos->GetHalos().size(), 1u);
    lamp->SetDrawHalo(false);
    EXPECT_TRUE(m_Halos->GetHalos().empty());

    // Flares: a point light flares at its position, a directional one along its forward axis.
    Flare* flare = Keep(static_cast<Flare*>(Object::Produce(ClassID(Flare))));
    FlareManager& flares = FlareManager::Get();
    // The flare manager is not made by this fixture, so its entries are counted from what is there
    // already.
    const size_t before = flares.GetEntries().size();
    lamp->SetFlare(flare);
    ASSERT_EQ(flares.GetEntries().size(), before + 1);
    const FlareManager::FlareEntry& entry = flares.GetEntries().back();
    EXPECT_EQ(entry.handle, lamp->GetFlareHandle());
    EXPECT_EQ(entry.flare, PPtr<Flare>(flare));
    EXPECT_EQ(entry.position, Vector3f(0, 5, 0));
    EXPECT_FALSE(entry.directional);
    EXPECT_EQ(entry.brightness, 1.0f);
    EXPECT_EQ(entry.layers, 1u << 4);
    // Colour times intensity is (2, 1, 0, 1), and red is cut to 1 on the way through the 8-bit
    // colour. The halo's factor of 0.5 plays no part.
    EXPECT_EQ(entry.color, ColorRGBAf(ColorRGBA32(ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f))));
    lamp->SetType(Light::kLightDirectional);
    lamp->QueryComponent<Transform>()->SetRotation(TurnedAboutX(90));
    EXPECT_TRUE(flares.GetEntries().back().directional);
    // For a directional light the position field holds a direction, so the light's place at (0, 5,
    // 0) must not show up in it.
    ExpectNear(flares.GetEntries().back().position, Vector3f(0, -1, 0), 1e-5f, "forward axis");
    lamp->SetEnabled(false);
    EXPECT_EQ(flares.GetEntries().size(), before);
    lamp->SetEnabled(true);
    lamp->SetFlare(nullptr);
    EXPECT_EQ(flares.GetEntries().size(), before);
    EXPECT_EQ(lamp->GetFlareHandle(), 0);
}

// Covers the life of a generated cube: made for the first light that needs it, shared by a second
// with the same cookie, destroyed by the clean-up and made anew on demand.
TEST_F(LightTest, DevicesThatWantCubeSpotCookiesGetOneMadePerCookie)
{
    // Not this device: the flag is set for the test.
    gGraphicsCaps.lightAttenuationFlag = true;
    Texture2D* cookie = NewTexture(8, 8);
    ImageReference pixels;
    ASSERT_TRUE(cookie->GetWriteImageReference(&pixels, 0, 0));
    // Writes the first of four bytes per pixel with x * 8 + y, which differs for each of the 64
    // pixels, so a mirrored or transposed copy can be told from a true one.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.GetRowPtr(y)[x * 4] = UInt8(x * 8 + y);
    Light* a = NewLight("A", Light::kLightSpot);
    a->SetCookie(cookie);
    Light* b = NewLight("B", Light::kLightSpot);
    b->SetCookie(cookie);
    EXPECT_EQ(a->GetTextureMode(0), Light::kTexModeSpotCubeCookie);
    Cubemap* cube = dynamic_cast<Cubemap*>(Object::IDToPointer(Binding(*a, 0).GetTextureID()));
    ASSERT_NE(cube, nullptr);
    // The cube belongs to the cookie and not to the light, so both lights bind the same one.
    EXPECT_EQ(Binding(*b, 0).GetTextureID(), Binding(*a, 0).GetTextureID());
    EXPECT_EQ(cube->GetHideFlags(), 13);
    EXPECT_EQ(cube->GetDataWidth(), 8);
    // Face 4 is the cookie, the others black.
    for (int face = 0; face < 6; ++face)
    {
        ImageReference image;
        ASSERT_TRUE(cube->GetWriteImageReference(&image, face, 0));
        // Pixel (5, 3) holds 5 * 8 + 3 = 43. Swapping x and y would give 29 and mirroring x would
        // give 19.
        EXPECT_EQ(image.GetRowPtr(3)[5 * 4], face == 4 ? UInt8(5 * 8 + 3) : UInt8(0)) << "face " << face;
    }

    // The ID is taken first because the clean-up destroys the cube and leaves the pointer
    // dangling.
    const int cubeID = cube->GetInstanceID();
    Light::CleanupGeneratedCubeCookies();
    EXPECT_EQ(Object::IDToPointer(cubeID), nullptr);
    // Made again when needed.
    a->SetCookie(nullptr);
    // Taking the cookie off and putting it back makes the light work out its bindings again; until
    // then its sheet still named the destroyed cube's ID.
    a->SetCookie(cookie);
    EXPECT_NE(Binding(*a, 0).GetTextureID(), cubeID);
    EXPECT_NE(dynamic_cast<Cubemap*>(Object::IDToPointer(Binding(*a, 0).GetTextureID())), nullptr);
}
