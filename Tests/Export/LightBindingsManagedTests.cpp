// Scripts reading and changing lights, the scene's render settings, the quality settings and the
// scene's lightmaps through their internal calls.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

namespace
{
// Each test makes native objects, hands their script twins to methods of the LightApi test class
// by name, and compares what the script reads back with what the native object holds. The values
// here cross as plain ints that tell the script's Set and Get which setting is meant, so their
// order is shared with that script. The quality, render and lightmap settings are reached through
// slots of the manager table, which the fixture and some tests fill and empty by hand. That table
// outlives a test, so whatever a test puts there has to be taken out again.
enum LightSetting
{
    kType,
    kIntensity,
    kRange,
    kSpotAngle,
    kShadows,
    kShadowStrength,
    kConstantBias,
    kObjectSizeBias,
    kRenderMode,
    kCullingMask,
    kAttenuate,
    kColorRed,
    // Has to stay last: its value, 12, is the number of settings above it, and
    // AMissingLightRaisesInEveryCall loops from 0 up to it. A setting added below it would escape
    // that test.
    kSettingCount
};

// Render and quality settings exist from SetUp on, while lightmap settings appear when a test
// first calls Lightmaps(), so a test can first see how the calls behave without them.
class LightBindings : public CameraTest::CameraFixture, protected TestScriptCalls
{
public:
    LightBindings() : TestScriptCalls("LightApi") {}

protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        // Lights join the scene's settings as they awake: the settings come first.
        Settings();
        // Made, reset and placed in the manager slot for each test, so every test starts from the
        // default levels and not from what an earlier one set.
        m_Quality = static_cast<QualitySettings*>(Object::Produce(ClassID(QualitySettings)));
        m_Quality->Reset();
        GetManagerContext().m_Managers[ManagerContext::kQualitySettings] = m_Quality;
    }

    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so the table at no moment points at
        // a dead object. The lightmap settings below follow the same order.
        GetManagerContext().m_Managers[ManagerContext::kQualitySettings] = nullptr;
        DestroyObject(m_Quality);
        // Null unless the test called Lightmaps(); then there is neither a slot to empty nor an
        // object to destroy.
        if (m_Lightmaps != nullptr)
        {
            GetManagerContext().m_Managers[ManagerContext::kLightmapSettings] = nullptr;
            DestroyObject(m_Lightmaps);
        }
        // Stored preferences do not belong to the objects destroyed above, so they are erased
        // separately to keep them from reaching the next test.
        PlayerPrefs::DeleteAll();
        CameraFixture::TearDown();
    }

    // The default mask has all 32 bits set, so a light reaches each layer from 0 to 31 unless the
    // test takes bits away.
    Light* NewLight(const std::string& name, int type, UInt32 cullingMask = ~0u)
    {
        Light* light = NewGameObject(name, "Light").QueryComponent<Light>();
        light->SetType(type);
        light->SetCullingMask(cullingMask);
        return light;
    }

    Texture2D* NewTexture(const std::string& name)
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
        texture->Reset();
        texture->InitTexture(4, 4, kTexFormatRGBA32, false, 1);
        texture->SetName(name.c_str());
        return texture;
    }

    // The first call creates and registers the settings and later calls return the same object.
    // Calling it too early spoils a check that expects GetLightmapSettings() to be null.
    LightmapSettings& Lightmaps()
    {
        if (m_Lightmaps == nullptr)
        {
            m_Lightmaps = static_cast<LightmapSettings*>(Object::Produce(ClassID(LightmapSettings)));
            GetManagerContext().m_Managers[ManagerContext::kLightmapSettings] = m_Lightmaps;
        }
        return *m_Lightmaps;
    }

    // Turns a managed array of references into a vector that can be compared with ==. A null array
    // and an empty one both give an empty vector, so a caller that cares about the difference has
    // to test for null first.
    std::vector<MonoObject*> Elements(MonoObject* array)
    {
        std::vector<MonoObject*> elements;
        MonoArray* items = reinterpret_cast<MonoArray*>(array);
        // The null test stands before the length in the condition, because reading the length of a
        // null array would crash.
        for (uintptr_t i = 0; items != nullptr && i < mono_array_length(items); ++i)
            elements.push_back(mono_array_get(items, MonoObject*, i));
        return elements;
    }

    QualitySettings* m_Quality = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
};
} // namespace

TEST_F(LightBindings, SettersKeepTheirRangesAndCountOneChangeEach)
{
    Light* light = NewLight("Spot", Light::kLightSpot);
    // Each row is a value written and the value read afterwards. Intensity 12 comes back as 8 and
    // -1 as 0; a spot angle of 200 comes back as 179 and 0.2 as 1; shadow strength 3 and bias 20
    // come back unchanged. The type row comes last because it turns the spot light into a
    // directional one, which the checks after the loop rely on.
    const struct
    {
        LightSetting what;
        float value;
        float read;
    } cases[] = {
        {kIntensity, 12, 8}, {kIntensity, -1, 0}, {kIntensity, 3.5f, 3.5f}, {kRange, -5, 0}, {kRange, 0.5f, 0.5f},
        {kSpotAngle, 200, 179}, {kSpotAngle, 0.2f, 1}, {kSpotAngle, 45, 45}, {kShadowStrength, 3, 3},
        {kConstantBias, 20, 20}, {kObjectSizeBias, -4, -4}, {kShadows, 2, 2}, {kRenderMode, 1, 1},
        {kCullingMask, 6, 6}, {kAttenuate, 0, 0}, {kColorRed, 0.25f, 0.25f}, {kType, 1, 1},
    };
    for (const auto& c : cases)
    {
        // Taken anew for each row, so the check is for exactly one change per write. A value that
        // gets clamped still counts as one: intensity 12 is stored as 8 and raises the count by 1.
        const int before = light->GetChangeCount();
        int what = c.what;
        float value = c.value;
        Call("Set", {Twin(light), &what, &value});
        EXPECT_EQ(light->GetChangeCount(), before + 1) << c.what << " " << c.value;
        EXPECT_EQ(Value<float>("Get", {Twin(light), &what}), c.read) << c.what << " " << c.value;
    }
    // The stored light agrees with the script: it is directional now.
    EXPECT_EQ(light->GetType(), int(Light::kLightDirectional));
    // 6 is binary 110, so the light now reaches layers 1 and 2 alone. The mask crossed as a float,
    // which holds small whole numbers exactly.
    EXPECT_EQ(light->GetCullingMask(), 6u);
    EXPECT_FALSE(light->GetAttenuate());

    // A cookie counts as one change; setting the same again, none. A directional light keeps a
    // flat one.
    Texture2D* cookie = NewTexture("Cookie");
    int before = light->GetChangeCount();
    Call("SetCookie", {Twin(light), Twin(cookie)});
    EXPECT_EQ(light->GetChangeCount(), before + 1);
    EXPECT_EQ(Call("Cookie", {Twin(light)}), Twin(cookie));
    Call("SetCookie", {Twin(light), Twin(cookie)});
    EXPECT_EQ(light->GetChangeCount(), before + 1);
    Call("SetCookie", {Twin(light), nullptr});
    EXPECT_EQ(Call("Cookie", {Twin(light)}), nullptr);

    Flare* flare = Keep(static_cast<Flare*>(Object::Produce(ClassID(Flare))));
    Call("SetFlare", {Twin(light), Twin(flare)});
    EXPECT_EQ(light->GetFlare(), flare);
    EXPECT_EQ(Call("LightFlare", {Twin(light)}), Twin(flare));
    Call("SetFlare", {Twin(light), nullptr});
    EXPECT_EQ(light->GetFlare(), nullptr);
}

TEST_F(LightBindings, ABiasIsKeptUntilTheLightIsCheckedThroughItsSpotAngle)
{
    Light* light = NewLight("Spot", Light::kLightSpot);
    int bias = kConstantBias, sizeBias = kObjectSizeBias, angle = kSpotAngle;
    float twenty = 20, three = 3, thirty = 30;
    // Both biases start outside the range the check will enforce, 20 against 10 and 3 against 1,
    // and the reads right after show that setting a bias does not clamp it.
    Call("Set", {Twin(light), &bias, &twenty});
    Call("Set", {Twin(light), &sizeBias, &three});
    EXPECT_EQ(Value<float>("Get", {Twin(light), &bias}), 20.0f);
    EXPECT_EQ(Value<float>("Get", {Twin(light), &sizeBias}), 3.0f);
    const int before = light->GetChangeCount();
    // Setting the angle checks the light's other values too: the constant bias falls from 20 to 10
    // and the object size bias from 3 to 1, while the angle of 30 is in range and stays.
    Call("Set", {Twin(light), &angle, &thirty});
    // The new angle and both corrected biases together count as a single change.
    EXPECT_EQ(light->GetChangeCount(), before + 1);
    EXPECT_EQ(Value<float>("Get", {Twin(light), &bias}), 10.0f);
    EXPECT_EQ(Value<float>("Get", {Twin(light), &sizeBias}), 1.0f);
    EXPECT_EQ(Value<float>("Get", {Twin(light), &angle}), 30.0f);
}

TEST_F(LightBindings, AMissingLightRaisesInEveryCall)
{
    Light* light = NewLight("Gone", Light::kLightPoint);
    // The twin is fetched while the light is alive; it remains usable as an argument after the
    // native light behind it is gone.
    MonoObject* twin = Twin(light);
    DestroyObject(&light->GetGameObject());
    for (int what = 0; what < kSettingCount; ++what)
    {
        float value = 1;
        // The expected text ends right after the colon and space, so an exception of the same
        // class that carried a message would fail here.
        EXPECT_EQ(Text("SetOutcome", {twin, &what, &value}), "System.NullReferenceException: ") << what;
        EXPECT_EQ(Text("GetOutcome", {twin, &what}), "System.NullReferenceException: ") << what;
    }
}

TEST_F(LightBindings, GetLightsAnswersTheActiveLightsOfTheTypeThatLightTheLayer)
{
    Light* sun = NewLight("Sun", Light::kLightDirectional);
    // All bits but bit 3, so a query for layer 3 finds the sun without the moon.
    Light* moon = NewLight("Moon", Light::kLightDirectional, ~(1u << 3));
    Light* lamp = NewLight("Lamp", Light::kLightPoint);
    Light* off = NewLight("Off", Light::kLightDirectional);
    // Its type and mask fit the directional queries, so it would turn up in the answers if the
    // enabled state were ignored.
    off->SetEnabled(false);
    // Layer 31 is the highest bit of the mask. The rows past it guard against a shift that wraps
    // at 32: 40 would then become bit 8 and -1 bit 31, which both the sun and the moon have, and
    // the answer would not be empty.
    const struct
    {
        int type;
        int layer;
        std::vector<Light*> expected;
    } cases[] = {
        {Light::kLightDirectional, 0, {sun, moon}}, {Light::kLightDirectional, 3, {sun}}, {Light::kLightDirectional, 31, {sun, moon}},
        {Light::kLightPoint, 0, {lamp}}, {Light::kLightSpot, 0, {}},
        // Layers the mask has no bit for light nothing.
        {Light::kLightDirectional, 32, {}}, {Light::kLightDirectional, 40, {}}, {Light::kLightDirectional, -1, {}},
    };
    for (const auto& c : cases)
    {
        int type = c.type, layer = c.layer;
        MonoObject* found = Call("Lights", {&type, &layer});
        // Needed before Elements(), which would turn null into an empty vector and let the rows
        // without matches pass. No match has to give a real, empty array.
        ASSERT_NE(found, nullptr);
        // In the scene's order, which is by instance identifier.
        std::vector<Light*> lights = c.expected;
        // The rows list lights in the order they were made, which need not be the order of their
        // identifiers.
        std::sort(lights.begin(), lights.end(), [](Light* a, Light* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        std::vector<MonoObject*> expected;
        for (Light* light : lights)
            expected.push_back(Twin(light));
        EXPECT_EQ(Elements(found), expected) << c.type << " " << c.layer;
        // Checked for the empty answers too, where no element could reveal the type of the array.
        EXPECT_EQ(mono_class_get_name(mono_class_get_element_class(mono_object_get_class(found))), std::string("Light"));
    }
}

TEST_F(LightBindings, QualityLevelsAreClampedAndBothPixelLightCountsAreOneValue)
{
    // The levels run from 0 to 5, so 9 and 6 read back as 5 and -3 as 0. The last row leaves level
    // 5 current, which the first step up below starts from.
    const struct
    {
        int set;
        int read;
    } levels[] = {{3, 3}, {9, 5}, {-3, 0}, {5, 5}, {6, 5}};
    for (const auto& c : levels)
    {
        int level = c.set;
        EXPECT_EQ(Value<int>("SetLevel", {&level}), c.read) << c.set;
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.read) << c.set;
    }
    // Stepping past either end stays there.
    ScriptingBool up = 1, down = 0;
    EXPECT_EQ(Value<int>("StepLevel", {&up}), 5);
    int zero = 0;
    Call("SetLevel", {&zero});
    EXPECT_EQ(Value<int>("StepLevel", {&down}), 0);
    // Leaves level 1 current, so the writes that follow land there and level 0 can serve as the
    // untouched one.
    EXPECT_EQ(Value<int>("StepLevel", {&up}), 1);

    // Each level keeps its own values; the calls reach the current one.
    int throughLight = 4, throughQuality = 2;
    EXPECT_EQ(Text("PixelLights", {&throughLight, &throughQuality}), "4|2");
    // Of the 4 and the 2 passed in, the later one remains in the single stored count.
    EXPECT_EQ(m_Quality->GetCurrent().pixelLightCount, 2);
    // Shows that the write stayed in level 1. It depends on the default count of level 0 being
    // something other than 2.
    EXPECT_NE(m_Quality->GetLevel(0).pixelLightCount, 2);
    int cascades = 4;
    float distance = 33.5f;
    ScriptingBool soft = 1;
    EXPECT_EQ(Text("SetQuality", {&cascades, &distance, &soft}), "4|33.5|True");
    EXPECT_EQ(m_Quality->GetCurrent().shadowCascades, 4);
}

TEST_F(LightBindings, RenderSettingsGoThroughTheScenesSettingsOrAnswerTheDefaults)
{
    // Read before anything is set and kept, because the same text is expected again once the
    // settings are taken away.
    const std::string defaults = Text("Scene", {});
    EXPECT_EQ(defaults, "False|0.5|0.01|0.2|0.5|1|no skybox");
    Halvo::Material* sky = Keep(static_cast<Halvo::Material*>(Object::Produce(ClassID(Material))));
    sky->SetName("Sky");
    ScriptingBool fog = 1;
    // Each value differs from the default at its place in the text, so a field that was not
    // written would show.
    float green = 0.75f, density = 0.2f, blue = 0.125f, halo = 0.25f, flare = 0.5f;
    Call("SetScene", {&fog, &green, &density, &blue, &halo, &flare, Twin(sky)});
    EXPECT_EQ(Text("Scene", {}), "True|0.75|0.2|0.125|0.25|0.5|Sky");
    EXPECT_TRUE(Settings().GetUseFog());
    EXPECT_EQ(Settings().GetAmbientLight().b, 0.125f);
    EXPECT_EQ(Settings().GetSkyboxMaterial(), PPtr<Halvo::Material>(sky));

    // A scene without render settings answers what new ones hold and takes nothing.
    GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
    Call("SetScene", {&fog, &green, &density, &blue, &halo, &flare, Twin(sky)});
    EXPECT_EQ(Text("Scene", {}), defaults);
    // The same object goes back into the slot, with the values it held before it was taken out.
    GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = &Settings();
    EXPECT_EQ(Text("Scene", {}), "True|0.75|0.2|0.125|0.25|0.5|Sky");
}

TEST_F(LightBindings, LightmapsCrossAsNewRecordsAndARefusedListChangesNothing)
{
    // Without lightmap settings: nothing to read, and a list set goes nowhere.
    Texture2D* first = NewTexture("First");
    Texture2D* second = NewTexture("Second");
    MonoClass* textureClass = mono_object_get_class(Twin(first));
    // Builds a managed Texture2D array; a null pointer in the list becomes a null element, which
    // stands for an entry without a texture.
    auto textures = [&](std::vector<Texture2D*> list) {
        MonoArray* array = mono_array_new(mono_domain_get(), textureClass, list.size());
        for (size_t i = 0; i < list.size(); ++i)
            mono_array_setref(array, i, list[i] != nullptr ? Twin(list[i]) : nullptr);
        return array;
    };
    // The flag asks the script for a null record in the list. That is different from a record
    // whose texture is null, which is accepted below.
    ScriptingBool noNull = 0, withNull = 1;
    EXPECT_TRUE(Elements(Call("Lightmaps", {})).empty());
    EXPECT_EQ(Text("SetLightmaps", {textures({first}), &noNull}), "");
    // Setting a list must not create the missing settings on the way.
    EXPECT_EQ(GetLightmapSettings(), nullptr);

    LightmapSettings& lightmaps = Lightmaps();
    EXPECT_EQ(Text("SetLightmaps", {textures({first, nullptr, second}), &noNull}), "");
    ASSERT_EQ(lightmaps.GetLightmaps().size(), 3u);
    EXPECT_EQ(lightmaps.GetLightmaps()[0].m_Lightmap, PPtr<Texture2D>(first));
    // An empty reference has instance ID 0. The entry itself remains, so the second texture keeps
    // index 2.
    EXPECT_EQ(lightmaps.GetLightmaps()[1].m_Lightmap.GetInstanceID(), 0);
    EXPECT_EQ(lightmaps.GetLightmapTexture(2), second->GetInstanceID());
    std::vector<MonoObject*> read = Elements(Call("Lightmaps", {}));
    ASSERT_EQ(read.size(), 3u);
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(read[0]), "lightmap");
    ASSERT_NE(field, nullptr);
    const std::vector<MonoObject*> expected = {Twin(first), nullptr, Twin(second)};
    for (size_t i = 0; i < read.size(); ++i)
    {
        MonoObject* texture = nullptr;
        mono_field_get_value(read[i], field, &texture);
        EXPECT_EQ(texture, expected[i]) << i;
    }
    EXPECT_EQ(Text("ReadsAreCopies", {}), "False|True|True");

    // A null list or a null record raises; the scene keeps its list.
    EXPECT_EQ(Text("SetNoLightmaps", {}), "System.NullReferenceException: ");
    EXPECT_EQ(Text("SetLightmaps", {textures({second}), &withNull}), "System.NullReferenceException: ");
    // Had the refused list of one been stored, even partly, the size or the first entry would
    // differ.
    ASSERT_EQ(lightmaps.GetLightmaps().size(), 3u);
    EXPECT_EQ(lightmaps.GetLightmaps()[0].m_Lightmap, PPtr<Texture2D>(first));

    // A texture destroyed since the script took it leaves its entry empty.
    MonoArray* stale = textures({second, first});
    DestroyObject(first);
    EXPECT_EQ(Text("SetLightmaps", {stale, &noNull}), "");
    ASSERT_EQ(lightmaps.GetLightmaps().size(), 2u);
    EXPECT_EQ(lightmaps.GetLightmapTexture(0), second->GetInstanceID());
    EXPECT_EQ(lightmaps.GetLightmaps()[1].m_Lightmap.GetInstanceID(), 0);
    // An empty list is valid and clears the scene's lightmaps, whereas a null list raises and
    // leaves them alone.
    EXPECT_EQ(Text("SetLightmaps", {textures({}), &noNull}), "");
    EXPECT_TRUE(lightmaps.GetLightmaps().empty());
}
