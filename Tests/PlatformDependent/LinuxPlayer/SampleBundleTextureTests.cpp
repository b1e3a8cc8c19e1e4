// The sample's first texture: the floor's checker the data builder writes into the showcase scene,
// read back from the written bundle and run through the real player.
#include "Runtime/GfxDevice/DXTDecompression.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// Both colours survive DXT1's 5:6:5 endpoints unchanged, so the test can compare bytes exactly:
// red 33 is 4 in five bits (4 * 8 + 1) and green 81 is 20 in six bits (20 * 4 + 1).
const UInt8 kLight[4] = {255, 255, 255, 255};
const UInt8 kDark[4] = {33, 81, 33, 255};

// Returns a value, so it can use only EXPECT: after a failed build the caller still gets the path
// and runs on. The bundle lies inside the caller's folder, which has to outlive its use.
std::string WriteBundle(TemporaryFolder& folder)
{
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    EXPECT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
    return bundle;
}
}

TEST(SampleBundleTextures, TheCheckerDecodesBackToItsSquares)
{
    TemporaryFolder folder;
    const std::string bundle = WriteBundle(folder);

    InitializeEngineNoGraphics();
    InitializeEngineGraphics(false);
    PathNamePersistentManager manager(0, 2);
    // Capturing starts after the engine is set up, so the count below covers only listing and
    // reading the objects.
    LogCapture log;
    const std::string mainData = AppendPathName(AppendPathName(bundle, "Data"), "mainData");
    std::set<SInt32> ids;
    manager.GetObjectIDsAtPath(mainData, ids);
    Texture2D* checker = nullptr;
    for (SInt32 id : ids)
    {
        // The class is checked from the file first, so that only textures are read into objects.
        if (manager.GetSerializedClassID(id) != ClassID(Texture2D))
            continue;
        // The scene holds the ball's texture too.
        Texture2D* texture = dynamic_cast<Texture2D*>(manager.ReadObject(id));
        if (texture != nullptr && texture->GetName() == "Checker")
            checker = texture;
        else
            DestroyObject(texture);
    }
    ASSERT_NE(checker, nullptr);
    // Declared after the manager, so the texture goes before it, also when an ASSERT below returns
    // early.
    std::unique_ptr<Texture2D, void (*)(Texture2D*)> destroy(checker, [](Texture2D* texture) { DestroyObject(texture); });
    // The message is streamed only on failure, when there is at least one entry to index.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
    EXPECT_EQ(checker->GetName(), "Checker");
    EXPECT_EQ(checker->GetDataWidth(), 64);
    EXPECT_EQ(checker->GetDataHeight(), 64);
    EXPECT_EQ(checker->GetTextureFormat(), TextureFormat(kTexFormatDXT1));
    ASSERT_TRUE(checker->HasMipMap());
    // 64, 32, 16, 8, 4, 2 and 1 texels wide.
    ASSERT_EQ(checker->CountDataMipmaps(), 7);

    // Levels 0 to 3 keep the squares (8 texels wide on level 0, one on level 3); below that the
    // squares average into one colour.
    for (int level = 0; level < 7; ++level)
    {
        const int size = MipLevelSize(64, level);
        std::vector<UInt8> pixels(size_t(size * size * 4));
        DecompressNativeTextureFormat(kTexFormatDXT1, size, size,
            checker->GetRawImageData() + CalculateMipMapOffset(64, 64, kTexFormatDXT1, level), size, size, pixels.data());
        // Gives 8, 4, 2, 1 and then 0 from level 4 on, which picks the one-colour branch and keeps
        // the division below from dividing by zero.
        const int square = 8 >> level;
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const UInt8* pixel = &pixels[size_t(y * size + x) * 4];
                if (square > 0)
                {
                    // The square at the origin is light: on level 0, texel (8, 0) gives 1 + 0 and
                    // is dark, (8, 8) gives 1 + 1 and is light.
                    const UInt8* expected = ((x / square + y / square) % 2) == 0 ? kLight : kDark;
                    ASSERT_TRUE(std::equal(pixel, pixel + 4, expected)) << "level " << level << " at " << x << "," << y;
                }
                else
                {
                    ASSERT_TRUE(std::equal(pixel, pixel + 4, &pixels[0])) << "level " << level << " at " << x << "," << y;
                    // The mean green is 168; the margin of 4 leaves room for rounding in the mip
                    // levels and the 5:6:5 colours.
                    EXPECT_NEAR(pixel[1], (255 + 81) / 2, 4) << "level " << level;
                }
            }
        }
    }
}

TEST(SampleBundleTextures, ThePlayerLoadsAndUploadsTheCheckerWithNoRefusal)
{
    TemporaryFolder folder;
    const std::string bundle = WriteBundle(folder);
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--frames", "3", "--fixed-clock", bundle}, &output, &errors), 0)
        << output << errors;
    EXPECT_EQ(output.find("is refused"), std::string::npos) << output;
    EXPECT_EQ(output.find("Texture is too big"), std::string::npos) << output;
    EXPECT_EQ(output.find("Format not supported"), std::string::npos) << output;
    // Its seven levels went up decoded in software.
    size_t decoded = 0;
    // Searching on from at + 1 steps past the match just counted.
    for (size_t at = output.find("decompressing DXT"); at != std::string::npos; at = output.find("decompressing DXT", at + 1))
        ++decoded;
    // One line for each mip level, so another DXT texture logged this way would change the count.
    EXPECT_EQ(decoded, 7u) << output;
}
