// Stored property values read back from asset files in both byte orders, with the texture
// references a file can hold: textures of the declared dimension, of another one, of a dimension no
// texture has, and objects that are no texture at all.
#include "Runtime/Shaders/HalvoPropertySheet.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Shaders/Support/SheetedTestClass.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

using namespace AssetTest;
using Varnix::FastPropertyName;

namespace
{
const FastPropertyName kMain("_MainTex");
const FastPropertyName kAny("_AnyTex");

enum FileIDs
{
    kFlatID = 1,
    kCubeID,
    kOddID,
    kItemID,
    kWrongID,
    kRightID,
};

class StoredSheetFile : public AssetFileFixture
{
protected:
    void SetUp() override
    {
        AssetFileFixture::SetUp();
        RegisterSheetedClass();
    }

    // Loads the sheet holder of a file ID, awakening it as a material would be.
    Sheeted* Load(const std::string& path, int fileID)
    {
        Object* object = PPtr<Object>::FromInstanceID(Manager().GetInstanceIDFromPathAndFileID(path, fileID));
        return object != nullptr && object->GetClassID() == kSheetedClassID ? static_cast<Sheeted*>(object) : nullptr;
    }
};
}

TEST_F(StoredSheetFile, StoredTexturesOfTheWrongKindAreClearedOrReadAsNone)
{
    EnsureEngineClassesRegistered();
    for (bool big : {false, true})
    {
        const std::string path = Path(big ? "big" : "little");
        {
            TestTextures textures;
            Item* item = MakeItem(1, "not a texture");
            Sheeted* wrong = static_cast<Sheeted*>(Object::Produce(kSheetedClassID));
            Sheeted* right = static_cast<Sheeted*>(Object::Produce(kSheetedClassID));
            TestTexture& flat = textures.Make(kTexDim2D);
            TestTexture& cube = textures.Make(kTexDimCube);
            TestTexture& odd = textures.Make(9);
            // A cube where a 2D texture is declared, something else where anything is.
            wrong->m_SavedProperties.m_TexEnvs[kMain].m_Texture = &cube;
            wrong->m_SavedProperties.m_TexEnvs[kMain].m_Scale = Vector2f(2, 3);
            wrong->m_SavedProperties.m_TexEnvs[kAny].m_Texture = PPtr<Texture>::FromInstanceID(item->GetInstanceID());
            wrong->m_SavedProperties.m_Floats[FastPropertyName("_Shininess")] = 0.25f;
            wrong->m_SavedProperties.m_Floats[FastPropertyName("_NotDeclared")] = 3;
            // What was declared, and a texture of a dimension no texture has.
            right->m_SavedProperties.m_TexEnvs[kMain].m_Texture = &flat;
            right->m_SavedProperties.m_TexEnvs[kAny].m_Texture = &odd;

            AssetFileWriter writer(path, 6, big);
            writer.AddObject(flat, kFlatID);
            writer.AddObject(cube, kCubeID);
            writer.AddObject(odd, kOddID);
            writer.AddObject(*item, kItemID);
            writer.AddObject(*wrong, kWrongID);
            writer.AddObject(*right, kRightID);
            ASSERT_TRUE(writer.WriteFile(path));
            DestroyLiveObjects();
        }

        LogCapture log;
        Sheeted* wrong = Load(path, kWrongID);
        ASSERT_NE(wrong, nullptr) << big;
        EXPECT_TRUE(wrong->m_ClearedTexture);
        const HalvoPropertySheet& stored = wrong->m_SavedProperties;
        EXPECT_EQ(stored.m_TexEnvs.at(kMain).m_Texture.GetInstanceID(), 0);
        EXPECT_EQ(stored.m_TexEnvs.at(kMain).m_Scale, Vector2f(2, 3));
        EXPECT_EQ(wrong->m_RuntimeTextureIDs[0], 0);
        // The reference stays stored as it is; the runtime sheet sees no texture.
        EXPECT_NE(stored.m_TexEnvs.at(kAny).m_Texture.GetInstanceID(), 0);
        EXPECT_EQ(wrong->m_RuntimeTextureIDs[1], 0);
        EXPECT_EQ(stored.m_Floats.at(FastPropertyName("_Shininess")), 0.25f);
        EXPECT_EQ(stored.m_Floats.at(FastPropertyName("_NotDeclared")), 3.0f);
        // The runtime defaults the file lacked are stored beside its own values.
        EXPECT_EQ(stored.m_Colors.at(FastPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1));

        Sheeted* right = Load(path, kRightID);
        ASSERT_NE(right, nullptr);
        EXPECT_FALSE(right->m_ClearedTexture);
        EXPECT_EQ(right->m_RuntimeTextureIDs[0], right->m_SavedProperties.m_TexEnvs.at(kMain).m_Texture.GetInstanceID());
        EXPECT_NE(right->m_RuntimeTextureIDs[0], 0);
        // Accepted where any dimension is; read as none by the texture itself.
        EXPECT_NE(right->m_RuntimeTextureIDs[1], 0);
        EXPECT_EQ(log.CountContaining("Dimensions must match"), 0);

        // The textures loaded along with the sheets go with the file's other objects.
        for (int fileID : {kFlatID, kCubeID, kOddID})
        {
            if (Object* texture = Object::IDToPointer(Manager().GetInstanceIDFromPathAndFileID(path, fileID)))
                DestroyObject(texture);
        }
        DestroyLiveObjects();
    }
}
