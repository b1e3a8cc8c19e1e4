// The render settings: fog and its factor, the stored form with the old ambient name and values
// refused or clamped on waking, light culling by mask and shape, the classification of an
// object's lights into pixel, vertex and ambient shares, the per-object ambient values, and the
// growable blocks the lights are packed into.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace CameraTest;

namespace
{
// A plain function with no arguments, because the seam in SetUp takes the factory as a function
// pointer. It hands back a new heap object and keeps no hold on it.
GfxDevice* CreateRecordedDevice()
{
    return new GfxDevice();
}

// Render settings in the scene's slot, lights on game objects, a device on the recording
// backend and the shared global sheet.
class RenderSettingsTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the scene and its settings must exist before
        // Settings() is asked for them at the end.
        CameraFixture::SetUp();
        gGraphicsCaps.InitGLES();
        // The factory has to be in place before InitializeGfxDevice runs, or the device would not
        // come from CreateRecordedDevice. If the device fails to start, the assertion ends SetUp
        // here, the test body is skipped and m_Settings stays null.
        TestSeams::SetGfxDeviceFactory(&CreateRecordedDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        Varnix::InitVarnix();
        m_Settings = &Settings();
    }
    void TearDown() override
    {
        // The scene's objects go while the recorded device is still the current one. Only then are
        // the capabilities put back, because tests lower maxLights, and the device made anew
        // without the factory, so later tests find neither.
        CameraFixture::TearDown();
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
    }

    // Makes a game object with a posed transform and a light on it. The type, mode and intensity
    // are set after the light is reset and attached, so they override the defaults. The fixture
    // destroys what a test leaves behind.
    Light* NewLight(const std::string& name, int type, int renderMode, float intensity, const Vector3f& position = Vector3f::zero,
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
        light->SetRenderMode(renderMode);
        light->SetIntensity(intensity);
        // Keyed by address. A light destroyed in one table row may give its address to a light of
        // the next, and the assignment then replaces the old name.
        m_Names[light] = name;
        return light;
    }

    // "name:p|v:fade" for every classified entry, in order.
    std::vector<std::string> Describe(const SortableLights& lights, int count)
    {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
        {
            // The pixel entries come first and the vertex entries follow in the same array, so the
            // index alone tells the share. A light split between the two appears twice, once on
            // each side of pixelCount.
            const SortableLight& entry = lights.GetLights()[i];
            char fade[16];
            // Three decimals make the fades comparable as text: 0.4996 prints as 0.500 and 0.4993
            // as 0.499. A fade between 0 and 1 takes five characters, well inside the buffer.
            std::snprintf(fade, sizeof(fade), "%.3f", entry.weight);
            out.push_back(m_Names[entry.light] + (i < lights.pixelCount ? ":p:" : ":v:") + fade);
        }
        return out;
    }

    RenderSettings* m_Settings = nullptr;
    GLESRecorder m_GL;
    std::map<Light*, std::string> m_Names;
};

// A renderer's node of the scene without a renderer: unit bounds at the position, layer 0.
struct FreeNode
{
    RendererNode node;
    // The second argument is the half size, so 0.5 on each axis gives a box one unit wide.
    explicit FreeNode(const Vector3f& position = Vector3f::zero) { node.m_Bounds = AABB(position, Vector3f(0.5f, 0.5f, 0.5f)); }
};
}

// The factor is 1 - exp(-(density x distance)^2). At density 0.02 and distance 100 the product is
// 2, its square 4 and the factor about 0.982; at 0.01 it is 1 - 1/e, about 0.632. With fog off
// even 0.5 x 1000 must give exactly none.
TEST_F(RenderSettingsTest, FogHidesBySquaredExponentOfDensityAndDistanceOnlyWhileOn)
{
    const struct
    {
        bool fog;
        float density;
        float distance;
        float expected;
    } cases[] = {
        {false, 0.01f, 100.0f, 0.0f},
        {false, 0.5f, 1000.0f, 0.0f},
        {true, 0.01f, 100.0f, 1.0f - std::exp(-1.0f)},
        {true, 0.01f, 0.0f, 0.0f},
        {true, 0.02f, 100.0f, 1.0f - std::exp(-4.0f)},
    };
    for (const auto& c : cases)
    {
        m_Settings->SetUseFog(c.fog);
        m_Settings->SetFogDensity(c.density);
        EXPECT_NEAR(m_Settings->CalcFogFactor(c.distance), c.expected, 1e-6f) << c.fog << " " << c.density << " " << c.distance;
        // The settings' own mode drops to 0 with the fog, unlike the mode in the shared sheet,
        // which stays at 3 further down.
        EXPECT_EQ(m_Settings->GetFogMode(), c.fog ? 3 : 0);
    }
    // The values reach the shared sheet for the passes to read.
    m_Settings->SetFogColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // The last row of the table leaves fog on at density 0.02, and the sheet checks below rely on
    // that state.
    Varnix::GlobalPropertySheet* sheet = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
    EXPECT_EQ(sheet->GetFloat(Varnix::FastPropertyName("_FogMode")), 3.0f);
    EXPECT_EQ(sheet->GetFloat(Varnix::FastPropertyName("_FogDensity")), 0.02f);
    EXPECT_EQ(sheet->GetVector(Varnix::FastPropertyName("_FogColor")), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    // Without fog the passes keep the mode, the GL driver's programs with it, at no strength: the
    // settings keep their own density and colour for when it comes back.
    m_Settings->SetUseFog(false);
    EXPECT_EQ(sheet->GetFloat(Varnix::FastPropertyName("_FogMode")), 3.0f);
    EXPECT_EQ(sheet->GetFloat(Varnix::FastPropertyName("_FogDensity")), 0.0f);
    EXPECT_EQ(sheet->GetVector(Varnix::FastPropertyName("_FogColor")), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Settings->GetFogDensity(), 0.02f);
    EXPECT_EQ(m_Settings->GetFogColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // Nothing is set again here: switching the fog on is enough to send the kept density and
    // colour back to the sheet.
    m_Settings->SetUseFog(true);
    EXPECT_EQ(sheet->GetFloat(Varnix::FastPropertyName("_FogDensity")), 0.02f);
    EXPECT_EQ(sheet->GetVector(Varnix::FastPropertyName("_FogColor")), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(RenderSettingsTest, DefaultsAreGreyAmbientAndNoFog)
{
    // The fog density and colour checked here are also what a stored non-finite value is replaced
    // with on waking, so a change of default shows up in the stored form tests too.
    m_Settings->Reset();
    EXPECT_EQ(m_Settings->GetAmbientLight(), ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_FALSE(m_Settings->GetUseFog());
    EXPECT_EQ(m_Settings->GetFogDensity(), 0.01f);
    EXPECT_EQ(m_Settings->GetFogColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(m_Settings->GetHaloStrength(), 0.5f);
    EXPECT_EQ(m_Settings->GetFlareStrength(), 1.0f);
}

namespace
{
// The parameter is the byte order the writer uses, true for big endian, so each test here runs
// once per order on the same values.
class RenderSettingsStoredForm : public RenderSettingsTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        RenderSettingsTest::SetUp();
        RenderSettings::InitializeClass();
        m_Manager.reset(new PathNamePersistentManager(0, 2));
    }
    void TearDown() override
    {
        // The settings read through the manager are destroyed by the fixture first, while the
        // manager that loaded them is still there.
        RenderSettingsTest::TearDown();
        m_Manager.reset();
    }

    // Writes the settings (under the tree, when given) and reads them back, awoken.
    RenderSettings* RoundTrip(RenderSettings& stored, const TypeTree* tree)
    {
        // A path of its own each time: a path read once keeps its objects.
        static int s_Files = 0;
        // The counter is shared by every test and both byte orders in the process, so the names
        // run settings1, settings2 and on without repeating, even when a test replaces its
        // manager.
        const std::string path = "Assets/settings" + std::to_string(++s_Files);
        std::vector<UInt8> bytes;
        {
            AssetFileWriter writer(path, SerializedFile::kCurrentFormatVersion, GetParam());
            // Without a tree the writer uses the settings' present layout. With one, the object is
            // written under the field names of that tree, which is how a file from before a rename
            // is imitated.
            if (tree != nullptr)
                writer.SetType(ClassID(RenderSettings), *tree);
            // File ID 1 is the same number the lookup below asks for.
            writer.AddObject(stored, 1);
            bytes = writer.Build();
        }
        EXPECT_TRUE(m_Manager->LoadMemoryStream(path, bytes.data(), int(bytes.size())));
        // The reference holds only an ID; following it makes the manager load the object. A failed
        // load or an object of another class gives null, which is returned for the test to assert
        // on.
        RenderSettings* read = dynamic_cast<RenderSettings*>(
            PPtr<Object>::FromInstanceID(m_Manager->GetInstanceIDFromPathAndFileID(path, 1)).operator->());
        if (read != nullptr)
        {
            // The loaded object is handed to the fixture for clean-up, so tests must not destroy
            // what RoundTrip returns.
            Keep(read);
            // Waking is done by hand because the refusals, the clamping and their log lines belong
            // to it. The values a test checks are therefore those after waking, not the raw stored
            // ones.
            read->AwakeFromLoad(kDidLoadFromDisk);
        }
        return read;
    }

    RenderSettings& NewStored()
    {
        // Kept by the fixture and reset to the defaults, so the values a test sets are the only
        // ones that differ from a fresh object.
        RenderSettings* stored = Keep(static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings))));
        stored->Reset();
        return *stored;
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
};
}

TEST_P(RenderSettingsStoredForm, SettingsReadBackAsWrittenAndTheOldAmbientNameFillsTheAmbientLight)
{
    RenderSettings& stored = NewStored();
    stored.SetUseFog(true);
    stored.SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    stored.SetFogDensity(0.05f);
    stored.SetAmbientLight(ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f));
    stored.SetHaloStrength(0.25f);
    stored.SetFlareStrength(0.75f);

    TypeTree current;
    GenerateTypeTree(stored, current);
    std::vector<std::string> names;
    for (const TypeTree& child : current.m_Children)
        names.push_back(child.m_Name);
    // The list fixes both the names and the order of the stored fields. The fog mode is not among
    // them, so the mode of 3 checked after reading has to follow from m_Fog.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Fog", "m_FogColor", "m_FogDensity", "m_AmbientLight", "m_SkyboxMaterial",
                         "m_HaloStrength", "m_FlareStrength", "m_HaloTexture", "m_SpotCookie"}));

    TypeTree old = current;
    // Only the name changes in the copy; the type and place of the field stay. The ambient colour
    // can then arrive only if the reader maps the old name to the new one.
    FindAttributeInTypeTree(old, "m_AmbientLight")->m_Name = "m_Ambient";
    // The casts give both entries one type, which the braced list needs to be deduced. The null
    // pass reads the present layout, the other the old name.
    for (const TypeTree* tree : {(const TypeTree*)nullptr, (const TypeTree*)&old})
    {
        // One capture for each pass: reading the old name must be as quiet as reading the current
        // one.
        LogCapture log;
        RenderSettings* read = RoundTrip(stored, tree);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->GetUseFog());
        EXPECT_EQ(read->GetFogMode(), 3);
        EXPECT_EQ(read->GetFogColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
        EXPECT_EQ(read->GetFogDensity(), 0.05f);
        EXPECT_EQ(read->GetAmbientLight(), ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f)) << (tree != nullptr ? "old name" : "current name");
        EXPECT_EQ(read->GetHaloStrength(), 0.25f);
        EXPECT_EQ(read->GetFlareStrength(), 0.75f);
        EXPECT_EQ(log.Count(), 0u);
        m_Manager.reset(new PathNamePersistentManager(0, 2));
    }
}

// A value that is not finite is replaced by the default, with one log line for the field. A finite
// value out of range is pulled to the nearest bound: 3.0 halo strength and 4.0 density both come
// back as 1.0.
TEST_P(RenderSettingsStoredForm, NonFiniteFogIsRefusedAndOutOfRangeStrengthsAreClampedOnWaking)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    RenderSettings& stored = NewStored();
    stored.SetUseFog(true);
    stored.SetFogDensity(nan);
    // One bad channel costs the whole colour. Only red is infinite here, yet all four channels
    // come back as the default grey.
    stored.SetFogColor(ColorRGBAf(inf, 0.0f, 0.0f, 1.0f));
    stored.SetHaloStrength(3.0f);
    // Opened after the setters, so the counts cover the round trip alone.
    LogCapture log;
    RenderSettings* read = RoundTrip(stored, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFogDensity(), 0.01f);
    EXPECT_EQ(read->GetFogColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(read->GetHaloStrength(), 1.0f);
    EXPECT_EQ(log.CountContaining("fog density is not a finite number"), 1);
    EXPECT_EQ(log.CountContaining("fog colour is not finite"), 1);

    log.Clear();
    RenderSettings& dense = NewStored();
    // Finite but above the range. The clamp makes no log line, hence the count of 0 on a log
    // cleared just before.
    dense.SetFogDensity(4.0f);
    m_Manager.reset(new PathNamePersistentManager(0, 2));
    read = RoundTrip(dense, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFogDensity(), 1.0f);
    EXPECT_EQ(log.Count(), 0u);
}

// The lambda turns the parameter into the ending of the test's name, so a failure says which byte
// order it came from.
INSTANTIATE_TEST_SUITE_P(ByteOrders, RenderSettingsStoredForm, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST_F(RenderSettingsTest, CullingListsTheLightsThatReachAnObjectStrongestFirstWithinEachRank)
{
    // A quarter turn about x takes +z to -y, so a spot light with this rotation shines straight
    // down at the box.
    const Quaternionf down = AxisAngleToQuaternion(Vector3f::xAxis, 90.0f * kPI / 180.0f);
    Light* sun = NewLight("sun", Light::kLightDirectional, Light::kRenderAuto, 0.5f);
    Light* bright = NewLight("bright", Light::kLightDirectional, Light::kRenderAuto, 1.0f);
    Light* important = NewLight("important", Light::kLightDirectional, Light::kRenderImportant, 0.1f);
    Light* masked = NewLight("masked", Light::kLightDirectional, Light::kRenderAuto, 1.0f);
    // The cull below passes only bit 0, which this mask lacks, so the light is dropped although it
    // is as bright as "bright".
    masked->SetCullingMask(1u << 5);
    Light* near = NewLight("near", Light::kLightPoint, Light::kRenderAuto, 1.0f, Vector3f(0.0f, 2.0f, 0.0f));
    near->SetRange(3.0f);
    // The box ends 0.5 above the origin, leaving 9.5 units to a light with range 3. "near" has 1.5
    // units to cover and reaches it.
    Light* far = NewLight("far", Light::kLightPoint, Light::kRenderAuto, 1.0f, Vector3f(0.0f, 10.0f, 0.0f));
    far->SetRange(3.0f);
    Light* spotAt = NewLight("spotAt", Light::kLightSpot, Light::kRenderNotImportant, 1.0f, Vector3f(0.0f, 4.0f, 0.0f), down);
    spotAt->SetRange(10.0f);
    spotAt->SetSpotAngle(30.0f);
    // The box's nearest face is 5.5 units from this light's axis. At the depth of the box's
    // underside, 4.5 units down, even 30 degrees to each side would open the cone by only 2.6, so
    // it misses although the range is enough.
    Light* spotAside = NewLight("spotAside", Light::kLightSpot, Light::kRenderAuto, 1.0f, Vector3f(6.0f, 4.0f, 0.0f), down);
    spotAside->SetRange(10.0f);
    spotAside->SetSpotAngle(30.0f);
    // An odd stored render mode ranks as automatic.
    Light* odd = NewLight("odd", Light::kLightDirectional, 7, 0.2f);
    (void)sun, (void)bright, (void)important, (void)far, (void)spotAside, (void)odd;

    // Too small for the six entries, so the block grows during the cull. The entries are therefore
    // looked up through At afterwards and not through an earlier pointer.
    DumbMemoryBlock block(16);
    const AABB bounds(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    Matrix4x4f identity;
    identity.SetIdentity();
    // The same box serves for both bounds arguments because the matrix is the identity.
    const int count = m_Settings->CullLights(bounds, bounds, identity, 1u, block);
    std::vector<std::string> listed;
    for (int i = 0; i < count; ++i)
    {
        const SortableLight& entry = block.At<SortableLight>(0)[i];
        listed.push_back(m_Names[entry.light] + ":" + std::to_string(entry.rankClass));
    }
    // Keys: directional brightness x 1.4; the point light's colour is attenuated over its 2 units.
    EXPECT_EQ(listed, (std::vector<std::string>{"important:0", "bright:1", "sun:1", "odd:1", "near:1", "spotAt:2"}));
    // A light that was culled away leaves no gap: the block holds exactly the listed entries.
    EXPECT_EQ(block.GetUsed(), count * sizeof(SortableLight));
}

namespace
{
// One row of the table: the limits in force, the lights in order of creation, the entries expected
// in the format of Describe, and the ambient share expected in a channel, the same for red and
// blue.
struct ClassifyCase
{
    const char* name;
    int pixelLightCount;
    bool pixelLightingAllowed;
    // Written to the device capabilities for the length of the row; it limits how many vertex
    // lights are kept before the rest go to ambient.
    int deviceLights;
    // name, render mode, intensity of directional lights.
    std::vector<std::tuple<const char*, int, float>> lights;
    std::vector<std::string> expected;
    float ambient;
};
}

// Important lights are pixel lights and not-important ones vertex lights, even with pixel slots
// free. Automatic lights fill what pixel slots remain, and the one in the last slot is split so
// that a light does not jump as its order changes. What exceeds the device's lights is summed into
// ambient.
TEST_F(RenderSettingsTest, ClassificationSplitsLightsIntoPixelVertexAndAmbientShares)
{
    // For keys 1.4 and 0.7 with one pixel slot, R is 2.1 and the fade 0.7 / 1.401, about 0.500;
    // the rest goes to a vertex copy. With 1.05 between them and two slots, R is 1.4 and the fade
    // 0.35 / 0.701, about 0.499, leaving 0.501.
    const int kAuto = Light::kRenderAuto, kPixel = Light::kRenderImportant, kVertex = Light::kRenderNotImportant;
    // Directional keys are 1.4 x intensity. Splits: the last pixel slot's fade is
    // (k - m) / (R - m + 0.001), R = k + m without a previous automatic light, else the previous
    // key here; the last vertex slot's (k - m) / (p - m + 0.001).
    const ClassifyCase cases[] = {
        {"fewer lights than the pixel count", 4, true, 8, {{"a", kAuto, 1.0f}, {"b", kPixel, 0.5f}, {"c", kVertex, 0.8f}},
            {"b:p:1.000", "a:p:1.000", "c:v:1.000"}, 0.0f},
        {"always-pixel past the count", 1, true, 8, {{"b", kPixel, 0.2f}, {"a", kAuto, 1.0f}, {"d", kAuto, 0.5f}},
            {"b:p:1.000", "a:v:1.000", "d:v:1.000"}, 0.0f},
        {"last pixel slot split", 1, true, 8, {{"a", kAuto, 1.0f}, {"d", kAuto, 0.5f}},
            {"a:p:0.500", "a:v:0.500", "d:v:1.000"}, 0.0f},
        {"split against the previous light", 2, true, 8, {{"a", kAuto, 1.0f}, {"e", kAuto, 0.75f}, {"d", kAuto, 0.5f}},
            {"a:p:1.000", "e:p:0.499", "e:v:0.501", "d:v:1.000"}, 0.0f},
        {"no split before an always-vertex light", 1, true, 8, {{"a", kAuto, 1.0f}, {"c", kVertex, 2.0f}},
            {"a:p:1.000", "c:v:1.000"}, 0.0f},
        {"the rest folded into ambient", 0, true, 2, {{"a", kAuto, 1.0f}, {"b", kAuto, 0.8f}, {"c", kAuto, 0.6f}, {"d", kAuto, 0.4f}},
            {"a:v:1.000", "b:v:0.499"}, 0.8f * (1.0f - 0.28f / 0.561f) + 0.6f + 0.4f},
        {"no pixel passes", 4, false, 8, {{"b", kPixel, 0.2f}, {"a", kAuto, 1.0f}}, {"b:v:1.000", "a:v:1.000"}, 0.0f},
        {"a single device light", 0, true, 1, {{"a", kAuto, 1.0f}, {"d", kAuto, 0.5f}}, {"a:v:0.500"},
            1.0f * (1.0f - 0.7f / 1.401f) + 0.5f},
    };
    // In the folded row two of four lights have a vertex slot. The second gets 0.28 / 0.561, about
    // 0.499, so 0.8 x 0.501 of it goes to ambient with the whole of 0.6 and 0.4, about 1.401 in
    // all.
    for (const ClassifyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Light*> made;
        for (const auto& light : c.lights)
            made.push_back(NewLight(std::get<0>(light), Light::kLightDirectional, std::get<1>(light), std::get<2>(light)));
        gGraphicsCaps.maxLights = c.deviceLights;
        // Both blocks start partly used. The 16 bytes taken from an output block of 8 force it to
        // grow, and put the list at an offset other than 0. The 8 taken from the temporary one
        // must still be in use afterwards.
        DumbMemoryBlock output(8), temporary(8);
        temporary.Allocate(8);
        FreeNode free;
        output.Allocate(16);
        m_Settings->ClassifyLights(free.node, c.pixelLightCount, c.pixelLightingAllowed, output, temporary);
        EXPECT_EQ(temporary.GetUsed(), 8u) << "the temporary block is handed back";
        const SortableLights& lights = *output.At<SortableLights>(16);
        const int count = lights.pixelCount + lights.vertexCount;
        // With pixel lighting the size follows the entries kept, not the lights found: the split
        // row has three entries for two lights, the folded row two for four. Without it the size
        // follows the lights found.
        EXPECT_EQ(output.GetUsed(), 16 + sizeof(SortableLights) + (c.pixelLightingAllowed ? count : int(c.lights.size())) * sizeof(SortableLight));
        EXPECT_EQ(Describe(lights, count), c.expected);
        EXPECT_NEAR(lights.ambient.r, c.ambient, 1e-3f);
        EXPECT_NEAR(lights.ambient.b, c.ambient, 1e-3f);
        // The lights must be gone before the next row, or its cull would list them too. Destroying
        // the game object takes the light with it.
        for (Light* light : made)
            DestroyObject(&light->GetGameObject());
        gGraphicsCaps.InitGLES();
    }
}

// The list is all or nothing. When the entries do not fit, the object gets an empty list and a
// single log line, however many lights reached it.
TEST_F(RenderSettingsTest, ABlockThatCannotGrowDropsTheObjectsLightsWithALogLine)
{
    for (int i = 0; i < 6; ++i)
        NewLight("l" + std::to_string(i), Light::kLightDirectional, Light::kRenderAuto, 0.1f * float(i + 1));
    FreeNode free;
    // The second argument is the most the block may ever hold: the 64 bytes in use, the header and
    // one light. One of the six would fit, but a shortened list is not what comes out.
    DumbMemoryBlock output(64, 64 + sizeof(SortableLights) + sizeof(SortableLight));
    DumbMemoryBlock temporary(8);
    output.Allocate(64);
    LogCapture log;
    m_Settings->ClassifyLights(free.node, 4, true, output, temporary);
    ASSERT_EQ(output.GetUsed(), 64 + sizeof(SortableLights));
    const SortableLights& lights = *output.At<SortableLights>(64);
    EXPECT_EQ(lights.pixelCount, 0);
    EXPECT_EQ(lights.vertexCount, 0);
    EXPECT_EQ(log.CountContaining("the light list cannot grow"), 1);

    // Not even the header fits: nothing is written.
    DumbMemoryBlock full(16, 16);
    full.Allocate(10);
    log.Clear();
    m_Settings->ClassifyLights(free.node, 4, true, full, temporary);
    EXPECT_EQ(full.GetUsed(), 10u);
    EXPECT_EQ(log.CountContaining("the light list cannot grow"), 1);
}

// A request that does not fit raises the capacity to the larger of twice the old capacity and
// twice the request. With one byte used, 8 + 12 gives max(16, 24) = 24 and 16 + 16 gives 32; from
// a capacity of 0 a request for 1 gives 2.
TEST(DumbMemoryBlock, GrowingKeepsTheContentsAtTheirOffsets)
{
    const struct
    {
        size_t capacity;
        size_t request;
        size_t expectedCapacity;
    } cases[] = {
        {8, 4, 8},    // fits
        {8, 12, 24},  // twice the request is more than twice the capacity
        {16, 16, 32}, // twice the capacity
        {0, 1, 2},
    };
    for (const auto& c : cases)
    {
        DumbMemoryBlock block(c.capacity);
        // One byte in use means a request as large as the whole capacity no longer fits, which is
        // what makes the 16 and 16 row grow.
        void* first = block.Allocate(c.capacity > 0 ? 1 : 0);
        if (c.capacity > 0)
            std::memset(first, 0x5A, 1);
        const size_t offset = block.GetUsed();
        ASSERT_NE(block.Allocate(c.request), nullptr);
        EXPECT_EQ(block.GetUsed(), offset + c.request);
        EXPECT_EQ(block.GetCapacity(), c.expectedCapacity) << c.capacity << " + " << c.request;
        if (c.capacity > 0)
        {
            // Read through At, since growing may move the storage and leave the earlier pointer
            // dangling. Offsets stay valid, pointers do not.
            EXPECT_EQ(*block.At<unsigned char>(0), 0x5A);
        }
    }
}

// The scene ambient is the settings' colour plus a quarter of the folded lights: red 0.2 + 0.8 / 4
// = 0.4, green 0.4 + 0.4 / 4 = 0.5. Times the material's colour that gives the multi-model value,
// and half of it the model value, with the alpha not halved.
TEST_F(RenderSettingsTest, AmbientOfAnObjectAddsAQuarterOfItsFoldedLightsAndSendsHalfToTheDevice)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    // The header alone is enough, with both light counts at zero, because only the folded colour
    // is read for the values checked here.
    SortableLights lights = {ColorRGBAf(0.8f, 0.4f, 0.0f, 0.0f), 0, 0};
    // Clears what setting up recorded, so the check at the end sees the calls of SetupAmbient
    // alone.
    m_GL.Clear();
    m_Settings->SetupAmbient(lights, ColorRGBAf(0.5f, 1.0f, 1.0f, 0.5f));
    Varnix::GlobalPropertySheet* sheet = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
    const Vector4f a(0.4f, 0.5f, 0.6f, 1.0f);
    auto expectNear = [](const Vector4f& actual, const Vector4f& expected, const char* what) {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " " << i;
    };
    expectNear(sheet->GetVector(Varnix::kCommonColorProps[Varnix::kCommonColorSceneAmbient]), a, "_SceneAmbient");
    expectNear(sheet->GetVector(Varnix::kCommonColorProps[Varnix::kCommonColorMultiModelAmbient]), Vector4f(0.2f, 0.5f, 0.6f, 0.5f),
        "_MultiModelAmbient");
    expectNear(sheet->GetVector(Varnix::kCommonColorProps[Varnix::kCommonColorModelAmbient]), Vector4f(0.1f, 0.25f, 0.3f, 0.5f),
        "_ModelAmbient");
    expectNear(sheet->GetVector(Varnix::kCommonColorProps[Varnix::kCommonColorPPLAmbient]), Vector4f(0.1f, 0.25f, 0.3f, 0.5f),
        "_PPLAmbient");
    // The device gets half the scene ambient without the material's colour: red is 0.4 / 2 = 0.2,
    // where the model value in the sheet is 0.1. It is set in a single call.
    EXPECT_EQ(m_GL.CallsOf({"glLightModelfv"}), (std::vector<std::string>{"glLightModelfv(GL_LIGHT_MODEL_AMBIENT, {0.2, 0.25, 0.3, 0.5})"}));
}

