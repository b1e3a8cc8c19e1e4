// The light's stored form: version 2 with its field list and flags, through asset files made by
// the writer in either byte order, and stored values that a scene should not hold repaired when
// the light wakes.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace CameraTest;

namespace
{
// One fixture serves both kinds of test: TEST_F cases run once, while TEST_P cases run once per
// value of the suite instantiated below and read it through GetParam(), which a TEST_F case must
// not call.
class LightStoredForm : public StoredFormFixture, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        StoredFormFixture::SetUp();
        // The returned settings are not needed here; the call comes after the base set-up and
        // before a test makes its first light.
        Settings();
    }

    // Reset runs before AddComponent, so the light joins its game object with defaults in place.
    // It is not passed to Keep: a test that wants it gone destroys its game object.
    Light* NewLight(const std::string& name)
    {
        Halvo::GameObject& gameObject = NewGameObject(name);
        Light* light = static_cast<Light*>(Object::Produce(ClassID(Light)));
        light->Reset();
        gameObject.AddComponent(light);
        return light;
    }
};
}

TEST_F(LightStoredForm, TheTreeListsTheFieldsOfVersionTwoInStoredOrder)
{
    Light* light = NewLight("Lamp");
    TypeTree tree;
    GenerateTypeTree(*light, tree);
    EXPECT_EQ(tree.m_Type, "Light");
    EXPECT_EQ(tree.m_Version, 2);
    // Order is part of the stored form, since values are read back in sequence. The two bools with
    // kAlignBytesFlag take one byte each, and the flag has the field after them start on an
    // aligned offset.
    ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", -1},
        {"m_Type", "int", 0x800},
        {"m_Color", "ColorRGBA", 0x800},
        {"m_Attenuate", "bool", kAlignBytesFlag},
        {"m_Intensity", "float", 0},
        {"m_Range", "float", 0x800},
        {"m_SpotAngle", "float", 0x800},
        {"m_Shadows", "ShadowSettings", 0},
        {"m_Cookie", "PPtr<Texture>", 0},
        {"m_DrawHalo", "bool", 0x800 | kAlignBytesFlag},
        {"m_Flare", "PPtr<Flare>", 0},
        {"m_RenderMode", "int", 0},
        {"m_CullingMask", "BitField", 0},
    });
    std::vector<std::string> shadowFields;
    std::vector<int> shadowFlags;
    // Index 8 is m_Shadows, counting m_GameObject as 0. A field added or removed before it shifts
    // this index as well as the list above.
    for (const TypeTree& child : std::next(tree.m_Children.begin(), 8)->m_Children)
    {
        shadowFields.push_back(child.m_Name);
        shadowFlags.push_back(child.m_MetaFlag);
    }
    EXPECT_EQ(shadowFields, (std::vector<std::string>{"m_Type", "m_Resolution", "m_Strength", "m_Projection", "m_ConstantBias",
                                "m_ObjectSizeBias"}));
    EXPECT_EQ(shadowFlags, (std::vector<int>{0x800, 0, 0, 0, 0, 0}));
}

TEST_P(LightStoredForm, ALightLoadsFromAnAssetFileAsItWasWritten)
{
    const bool bigEndian = GetParam();
    Light* stored = NewLight("Stored");
    Texture2D* cookie = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    cookie->Reset();
    // Square, because a spot light drops a cookie whose width and height differ when it wakes.
    ASSERT_TRUE(cookie->InitTexture(4, 4, kTexFormatRGBA32, false, 1));
    // The type is set before the cookie: a light starts as a point light, which takes a cube and
    // not a flat texture.
    stored->SetType(Light::kLightSpot);
    stored->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    stored->SetAttenuate(false);
    stored->SetIntensity(1.5f);
    stored->SetRange(25.0f);
    stored->SetSpotAngle(60.0f);
    Light::ShadowSettings shadows;
    shadows.m_Type = 2;
    shadows.m_Resolution = 3;
    shadows.m_Strength = 0.5f;
    shadows.m_Projection = 0;
    shadows.m_ConstantBias = 0.2f;
    shadows.m_ObjectSizeBias = 0.05f;
    stored->SetShadows(shadows);
    stored->SetCookie(cookie);
    stored->SetDrawHalo(true);
    stored->SetRenderMode(Light::kRenderNotImportant);
    stored->SetCullingMask(0x00F0);

    // Declared outside the block so that the bytes outlive the writer and stay valid through the
    // loads below.
    std::vector<UInt8> bytes;
    {
        AssetFileWriter writer("Assets/lights", SerializedFile::kCurrentFormatVersion, bigEndian);
        // The numbers 1 and 2 are the file IDs by which the objects are looked up again after
        // loading.
        writer.AddObject(*cookie, 1);
        writer.AddObject(*stored, 2);
        bytes = writer.Build();
    }
    // Written, the originals go; the persistent manager loads them anew and resolves the cookie
    // reference to the loaded texture.
    DestroyObject(&stored->GetGameObject());
    DestroyObject(cookie);
    ASSERT_TRUE(m_Manager->LoadMemoryStream("Assets/lights", bytes.data(), int(bytes.size())));
    // Capture starts here, so it covers the reading and waking of both objects but not the set-up.
    LogCapture log;
    // Dereferencing the PPtr yields the object; the dynamic_cast gives null for a missing object
    // as well as for one of another class, and the assertion stops the test in both cases.
    Texture2D* readCookie = dynamic_cast<Texture2D*>(
        PPtr<Object>::FromInstanceID(m_Manager->GetInstanceIDFromPathAndFileID("Assets/lights", 1)).operator->());
    ASSERT_NE(readCookie, nullptr);
    Keep(readCookie);
    Light* light = dynamic_cast<Light*>(
        PPtr<Object>::FromInstanceID(m_Manager->GetInstanceIDFromPathAndFileID("Assets/lights", 2)).operator->());
    ASSERT_NE(light, nullptr);
    Keep(light);
    EXPECT_EQ(light->GetType(), int(Light::kLightSpot));
    // Floats are compared exactly: storing and byte swapping must not change a bit.
    EXPECT_EQ(light->GetColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(light->GetAttenuate());
    EXPECT_EQ(light->GetIntensity(), 1.5f);
    EXPECT_EQ(light->GetRange(), 25.0f);
    EXPECT_EQ(light->GetSpotAngle(), 60.0f);
    EXPECT_EQ(light->GetShadows().m_Type, 2);
    EXPECT_EQ(light->GetShadows().m_Resolution, 3);
    EXPECT_EQ(light->GetShadows().m_Strength, 0.5f);
    EXPECT_EQ(light->GetShadows().m_Projection, 0);
    EXPECT_EQ(light->GetShadows().m_ConstantBias, 0.2f);
    EXPECT_EQ(light->GetShadows().m_ObjectSizeBias, 0.05f);
    EXPECT_EQ(light->GetCookie(), readCookie);
    EXPECT_TRUE(light->GetDrawHalo());
    EXPECT_EQ(light->GetRenderMode(), int(Light::kRenderNotImportant));
    EXPECT_EQ(light->GetCullingMask(), 0x00F0u);
    // Awoken, it has worked out its values from what it read.
    EXPECT_EQ(light->GetKeyword(), Light::kKeywordSpot);
    ASSERT_NE(FindTexture(light->GetPropertySheet(), "_LightTexture0"), nullptr);
    EXPECT_EQ(FindTexture(light->GetPropertySheet(), "_LightTexture0")->GetTextureID(), readCookie->GetInstanceID());
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
}

// The values become the test name suffixes LittleEndian (false) and BigEndian (true).
INSTANTIATE_TEST_SUITE_P(ByteOrders, LightStoredForm, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST_F(LightStoredForm, StoredValuesOutOfRangeAreRepairedWhenTheLightWakes)
{
    Light* light = NewLight("Damaged");
    Texture2D* wide = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    wide->Reset();
    ASSERT_TRUE(wide->InitTexture(8, 4, kTexFormatRGBA32, false, 1));
    // What a damaged scene could hold: the setters store these unchecked.
    light->SetType(Light::kLightDirectional);
    // An 8 x 4 cookie suits a directional light; the change to spot on the next line is what makes
    // it invalid.
    light->SetCookie(wide);
    light->SetType(Light::kLightSpot);
    light->SetRange(-5.0f);
    light->SetSpotAngle(500.0f);
    Light::ShadowSettings shadows;
    shadows.m_ConstantBias = 40.0f;
    shadows.m_ObjectSizeBias = -2.0f;
    light->SetShadows(shadows);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*light);

    // Read into a light of the test's own: the stream names the first light's game object.
    Light* copy = Keep(static_cast<Light*>(Object::Produce(ClassID(Light))));
    ReadObjectFromBytes(*copy, bytes);
    // Started after the read, so the count below covers what waking reports.
    LogCapture log;
    copy->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(copy->GetCookie(), nullptr);
    // Each value goes to the nearest limit: range -5 to 0, angle 500 to 179, constant bias 40 to
    // 10, size bias -2 to 0.
    EXPECT_EQ(copy->GetRange(), 0.0f);
    EXPECT_EQ(copy->GetSpotAngle(), 179.0f);
    EXPECT_EQ(copy->GetShadows().m_ConstantBias, 10.0f);
    EXPECT_EQ(copy->GetShadows().m_ObjectSizeBias, 0.0f);
    // An assertion rather than an expectation, because the next lines index the first report.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Spotlight cookies must be square (width and height must be equal)");
    EXPECT_EQ(log.Reports()[0].context, copy);
    // Repaired before its values were worked out: nothing endless reaches the sheet.
    EXPECT_EQ(copy->CalculateColor(Vector3f(1, 1, 1)), ColorRGBAf(0, 0, 0, 0));
}
