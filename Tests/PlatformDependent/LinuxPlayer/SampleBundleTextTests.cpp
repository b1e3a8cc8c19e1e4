// The showcase's text and screen elements: the caption and the badge its camera's GUI layer
// draws and the sign standing on the pitch, as the bundle holds them, and as the real player
// shows them (a golden of the player's RGB565 screenshot, 8/255 per channel, no pixel off).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/File.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using LoadingTest::FindGameObject;

TEST(SampleBundleText, TheShowcaseHoldsItsCaptionBadgeAndSign)
{
    OpenedSampleBundle bundle({"--showcase"});
    ASSERT_TRUE(bundle.IsOpen()) << bundle.GetBuilderOutput();
    LogCapture log;
    ASSERT_EQ(bundle.LoadFirstLevel(), "");

    Halvo::GameObject* cameraObject = FindGameObject("Main Camera");
    ASSERT_NE(cameraObject, nullptr);
    GUILayer* layer = cameraObject->QueryComponent<GUILayer>();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->GetEnabled());

    // The caption: pixel-correct in the built-in font and its material, found by itself.
    Halvo::GameObject* captionObject = FindGameObject("Showcase Caption");
    ASSERT_NE(captionObject, nullptr);
    GUIText* caption = captionObject->QueryComponent<GUIText>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetText(), kShowcaseCaption);
    EXPECT_TRUE(caption->GetPixelCorrect());
    EXPECT_EQ(caption->GetFontReference().GetInstanceID(), 0);
    const std::pair<Font*, Halvo::Material*> drawing = caption->GetFontAndMaterial();
    ASSERT_NE(drawing.first, nullptr);
    EXPECT_EQ(drawing.first->GetName(), "Arial Rounded Bold.ttf");
    EXPECT_EQ(drawing.second, static_cast<Halvo::Material*>(drawing.first->GetMaterial()));

    // The badge: its picture with a 4-pixel rim, drawn larger into the inset's box.
    Halvo::GameObject* badgeObject = FindGameObject("Showcase Badge");
    ASSERT_NE(badgeObject, nullptr);
    GUITexture* badge = badgeObject->QueryComponent<GUITexture>();
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(badge->GetTexture(), nullptr);
    EXPECT_EQ(badge->GetTexture()->GetDataWidth(), kShowcaseBadgeSize);
    EXPECT_EQ(badge->GetLeftBorder(), kShowcaseBadgeBorder);
    EXPECT_EQ(badge->GetTopBorder(), kShowcaseBadgeBorder);
    EXPECT_EQ(badge->GetPixelInset(), kShowcaseBadgeInset);
    // The caption's rectangle runs from 8 pixels in at the top left; the badge's 8 pixels in from
    // the bottom right.
    const Rectf captionRect = caption->GetScreenRect(nullptr);
    EXPECT_EQ(captionRect.x, 8.0f);
    EXPECT_EQ(captionRect.y + captionRect.height, 480.0f - 8.0f);
    EXPECT_GT(captionRect.width, 80.0f);
    EXPECT_EQ(badge->GetScreenRect(nullptr), Rectf(320 - 56, 8, 48, 48));
    // Once a layer has drawn the registry, the layer's hit test finds each of them.
    GUILayer::GetGUIElements().apply_delayed();
    EXPECT_EQ(layer->HitTest(Vector2f(12, 466)), caption);
    EXPECT_EQ(layer->HitTest(Vector2f(290, 30)), badge);
    EXPECT_EQ(layer->HitTest(Vector2f(160, 240)), nullptr);

    // The sign: its own mesh of the word, laid out at loading and handed to its renderer.
    Halvo::GameObject* signObject = FindGameObject("Showcase Sign");
    ASSERT_NE(signObject, nullptr);
    TextMesh* sign = signObject->QueryComponent<TextMesh>();
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetText(), kShowcaseSign);
    ASSERT_NE(sign->GetFont(), nullptr);
    EXPECT_EQ(sign->GetFont()->GetName(), "Arial Rounded Bold.ttf");
    MeshRenderer* renderer = signObject->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(sign->GetMesh()));
    EXPECT_EQ(sign->GetMesh()->GetVertexCount(), 4u * 5u);
    // Anchored at its lower centre, it stands on the pitch.
    EXPECT_NEAR(sign->GetMesh()->GetBounds().m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(sign->GetMesh()->GetBounds().m_Center.y - sign->GetMesh()->GetBounds().m_Extent.y, 0.0f, 1e-4f);
    for (const LoggedReport& report : log.Reports())
        EXPECT_NE(report.mode, kLogError) << report.message;

    // The asset-file readers' kept corpus holds the showcase level (the physics tests write it):
    // its GUI text, GUI texture and text mesh records are fuzzed with the rest.
    std::string keptLevel;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Fuzz/PlayerLoop/corpus/serialized_file/showcase-level"), keptLevel));
    for (const char* name : {"Showcase Caption", "Showcase Badge", "Showcase Sign"})
        EXPECT_NE(keptLevel.find(name), std::string::npos) << name;
}

namespace
{
// Pixels of the part of the screen (x, y from the top left, width, height) that pass the test.
template <class Test>
int CountPixels(const std::vector<uint8_t>& pixels, int width, int x0, int y0, int w, int h, Test test)
{
    int count = 0;
    for (int y = y0; y < y0 + h; ++y)
    {
        for (int x = x0; x < x0 + w; ++x)
        {
            const uint8_t* p = &pixels[size_t(y * width + x) * 4];
            count += test(int(p[0]), int(p[1]), int(p[2])) ? 1 : 0;
        }
    }
    return count;
}
}

TEST(SampleBundleText, ThePlayerShowsTheCaptionTheBadgeAndTheSignOverTheScene)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
    const std::string screenshot = folder.Join("frame90.png");
    ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "90", "--screenshot", screenshot, bundle}, &output,
                  &errors),
        0)
        << output << errors;
    EXPECT_EQ(output.find("(Error:"), std::string::npos) << output;
    EXPECT_EQ(errors, "");
    PNGFile png;
    ASSERT_TRUE(ReadPNGFile(screenshot, png)) << screenshot;
    const std::vector<uint8_t> pixels = OpaqueRGBAPixels(png);
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 480);

    auto white = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
    auto gold = [](int r, int g, int b) { return r > 200 && g > 140 && b < 100; };
    // The caption's white letters stand in the sky's blue at the top left, one line above the GUI
    // panel: nothing white to their right or just below them.
    EXPECT_GT(CountPixels(pixels, 320, 8, 8, 150, 20, white), 100);
    EXPECT_EQ(CountPixels(pixels, 320, 160, 0, 160, 28, white), 0);
    EXPECT_EQ(CountPixels(pixels, 320, 8, 24, 150, 8, white), 0);
    // The badge: a gold rim round a white ball, in the bottom right corner.
    EXPECT_GT(CountPixels(pixels, 320, 320 - 56, 480 - 56, 4, 48, gold), 30);
    EXPECT_GT(CountPixels(pixels, 320, 320 - 40, 480 - 40, 16, 16, white), 100);
    // The sign's gold letters on the pitch, left of the crates.
    EXPECT_GT(CountPixels(pixels, 320, 5, 220, 100, 55, gold), 300);
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseTextAndScreenElements.png", pixels, png.width, png.height,
        kScreenshotTolerance));
}
