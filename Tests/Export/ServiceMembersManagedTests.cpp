// Members of the scripting interface with bodies of their own: texture sizes and the ray casts the
// game makes.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
class ServiceMembers : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        m_Class = GetTestScriptClass("ServiceApi");
        ASSERT_NE(m_Class, nullptr);
    }

    // A static method of the test scripts' class returning text, which must not throw.
    std::string Text(const char* method, std::initializer_list<void*> arguments)
    {
        const ManagedResult result = CallManaged((std::string("ServiceApi:") + method).c_str(), nullptr, arguments);
        EXPECT_EQ(result.exception, "") << method;
        return result.Text();
    }

    MonoClass* m_Class = nullptr;
};
} // namespace

TEST_F(ServiceMembers, ATexturesSizeIsReadOnly)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGBA32, false, 1));
    MonoObject* twin = ObjectToMonoObjectImpl(texture);
    EXPECT_EQ(Text("TextureSize", {twin}), "4x2");
    EXPECT_EQ(Text("SetTextureWidthOutcome", {twin}), "System.Exception: A texture's width can only be read");
    EXPECT_EQ(Text("SetTextureHeightOutcome", {twin}), "System.Exception: A texture's height can only be read");
    DestroyObject(texture);
    EXPECT_EQ(Text("TextureWidthOutcome", {twin}), "System.NullReferenceException: ");
}

TEST_F(ServiceMembers, TheGamesRayCastsReachTheWorldAndTheCollider)
{
    ScopedPhysics physics(&CreateBulletSDK);
    BoxCollider* near = AddComponentTo<BoxCollider>(*physics.NewTransform("Near", Vector3f(0, 0, 0)));
    BoxCollider* far = AddComponentTo<BoxCollider>(*physics.NewTransform("Far", Vector3f(0, 5, 0)));
    float x = -5, y = 0, z = 0, high = 5, nowhere = 20;
    EXPECT_EQ(Text("Raycasts", {ObjectToMonoObjectImpl(near), &x, &y, &z}), "True|True|True");
    // The world sees the far box where the near one's own cast does not.
    EXPECT_EQ(Text("Raycasts", {ObjectToMonoObjectImpl(near), &x, &high, &z}), "True|False|True");
    EXPECT_EQ(Text("Raycasts", {ObjectToMonoObjectImpl(far), &x, &nowhere, &z}), "False|False|False");
}

TEST_F(ServiceMembers, TheNetworkViewIdentifiersNameIsEmptyWithoutANetworkLayer)
{
    EXPECT_EQ(Text("NetworkViewIdOutcome", {}), "");
}

// A font is asked about the whole character: one with glyphs for 'e', 233 and 0x2022 lacks their
// low bytes' characters 0xE9 - 256 = -23 and 0x22, and a null font raises the null-reference error.
TEST_F(ServiceMembers, AFontIsAskedAboutTheWholeCharacter)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->SetGridFont(false);
    for (int character : {int('e'), 233, 0x2022})
    {
        Font::CharacterInfo glyph;
        glyph.index = character;
        glyph.width = 8.0f;
        font->GetCharacterRects().push_back(glyph);
    }
    font->AwakeFromLoad(kDidLoadFromDisk);
    // 'e', then 233, 0x2022, 0x2023, the quotation mark 0x22 and 0x165 (its low byte is 'e').
    EXPECT_EQ(Text("HasCharacters", {ObjectToMonoObjectImpl(font), ManagedString("e\u00e9\u2022\u2023\"\u0165")}), "TTTFFF");
    DestroyObject(font);
    EXPECT_EQ(Text("HasCharacters", {nullptr, ManagedString("")}), "System.NullReferenceException: ");
}
