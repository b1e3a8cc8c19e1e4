// The built-in skin's pictures in the bundle the data builder writes: each found by its reserved
// name, a rounded panel whose corners let the screen through and whose middle does not.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/BuiltinSkinPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
const UInt8* Texel(const Texture2D& texture, int x, int y)
{
    return texture.GetRawImageData() + size_t(y * texture.GetDataWidth() + x) * 4;
}
}

TEST(SampleBundleSkin, EveryPictureOfTheSkinLoadsByItsReservedNameAsARoundedPanel)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;

    InitializeEngineNoGraphics();
    gGraphicsCaps.InitGLES();
    InitializeEngineGraphics(false);
    std::vector<int> before;
    Object::FindAllDerivedObjects(ClassID(Object), &before);
    {
        PathNamePersistentManager manager(0, 2);
        manager.SetPathRemap(kResourcePath, AppendPathName(bundle, kDefaultResourcePath));
        LogCapture log;
        std::vector<const Texture2D*> pictures;
        for (int i = 0; i < kBuiltinSkinPictureCount; ++i)
        {
            const std::string name = BuiltinSkinPictureName(i);
            SCOPED_TRACE(name);
            Texture2D* texture = dynamic_cast<Texture2D*>(GetBuiltinResourceManager().GetResource(ClassID(Texture2D), name, 0));
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetName(), name);
            EXPECT_EQ(texture->GetTextureFormat(), TextureFormat(kTexFormatRGBA32));
            EXPECT_FALSE(texture->HasMipMap());
            // The panel: the texels that are not clear (a toggle's box leaves clear strips beside it).
            int left = texture->GetDataWidth(), right = -1, bottom = texture->GetDataHeight(), top = -1;
            for (int y = 0; y < texture->GetDataHeight(); ++y)
            {
                for (int x = 0; x < texture->GetDataWidth(); ++x)
                {
                    if (Texel(*texture, x, y)[3] == 0)
                        continue;
                    left = std::min(left, x), right = std::max(right, x);
                    bottom = std::min(bottom, y), top = std::max(top, y);
                }
            }
            const int width = right - left + 1, height = top - bottom + 1;
            ASSERT_GE(std::min(width, height), 6);
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_EQ(Texel(*texture, left + (corner % 2 ? width - 1 : 0), bottom + (corner / 2 ? height - 1 : 0))[3], 0) << "corner " << corner;
            EXPECT_GT(Texel(*texture, left + width / 2, bottom + height / 2)[3], 150);
            EXPECT_EQ(Texel(*texture, left + width / 2, bottom)[3], Texel(*texture, left + width / 2, top)[3]) << "edges alike top and bottom";
            // A toggle's check box keeps its size in the top left of its picture (rows are stored
            // bottom first); the clear strips to its right and below are what its style stretches.
            if (name.find("GameSkin/toggle") == 0)
            {
                EXPECT_EQ(left, 0);
                EXPECT_EQ(top, texture->GetDataHeight() - 1);
                EXPECT_EQ(width, 16);
                EXPECT_EQ(height, 16);
                EXPECT_GE(texture->GetDataWidth() - width, 2);
                EXPECT_GE(texture->GetDataHeight() - height, 2);
            }
            else
            {
                EXPECT_EQ(width, texture->GetDataWidth());
                EXPECT_EQ(height, texture->GetDataHeight());
            }
            pictures.push_back(texture);
        }
        EXPECT_EQ(BuiltinSkinPictureName(kBuiltinSkinPictureCount), nullptr);
        // A toggle that is on shows its mark where the plain toggle is plain.
        const Texture2D* on = pictures[15];
        const Texture2D* plain = pictures[17];
        ASSERT_EQ(std::string(BuiltinSkinPictureName(15)), "GameSkin/toggle on.png");
        ASSERT_EQ(std::string(BuiltinSkinPictureName(17)), "GameSkin/toggle.png");
        ASSERT_EQ(on->GetDataWidth() * on->GetDataHeight(), plain->GetDataWidth() * plain->GetDataHeight());
        EXPECT_NE(std::memcmp(on->GetRawImageData(), plain->GetRawImageData(), size_t(on->GetDataWidth() * on->GetDataHeight() * 4)), 0);

        // The skin itself is a script object of the built-in GUISkin class, found by its name.
        MonoBehaviour* skin = dynamic_cast<MonoBehaviour*>(
            GetBuiltinResourceManager().GetResource(ClassID(MonoBehaviour), "GameSkin/GameSkin.guiskin", 0));
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->GetName(), "GameSkin/GameSkin.guiskin");
        Remapper::PathIDAndFileID script;
        ASSERT_TRUE(manager.GetRemapper().InstanceIDToSerializedObject(skin->GetScript().GetInstanceID(), script));
        EXPECT_EQ(script.fileID, 12001);
        EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];

        std::vector<int> live;
        Object::FindAllDerivedObjects(ClassID(Object), &live);
        for (int id : live)
        {
            if (std::find(before.begin(), before.end(), id) == before.end())
                DestroyObject(Object::IDToPointer(id));
        }
    }
}
