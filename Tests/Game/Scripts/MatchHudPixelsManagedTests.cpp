// The heads-up display's pictures on Mesa: each shown in its place of the 320 x 480 screen, the
// top player's turned by 180 degrees, read back from the GUI repaint of a frame.
#include "External/varnix/Library/Varnix.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/GameStyles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
const int kHudWidth = 320, kHudHeight = 480;

GfxDevice* CreateHudPixelDevice()
{
    return new GfxDevice();
}

void RepaintHud()
{
    GetGUIManager().Repaint();
}

struct HudColor
{
    int r, g, b;
};
const HudColor kHudGrey = {64, 64, 64}, kHudBlue = {0, 0, 255}, kHudRed = {255, 0, 0}, kHudGreen = {0, 255, 0}, kHudYellow = {255, 255, 0};

class MatchHudPictures : public GameScriptTest
{
protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kHudWidth, kHudHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateHudPixelDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        Shader::GetDefault();
        GetScreenManager().SetResolution(kHudWidth, kHudHeight, false, 0);
        GetGUIManager().SendQueuedEvents();
        TestSeams::GetPlayerLoopServices().repaintGUI = &RepaintHud;
        Halvo::GameObject& hud = NewObjectAt("Heads-Up Display", Vector3f(0.0f, 0.0f, 0.0f));
        m_Hud = &AddGameScript(hud, "MatchHud");
        // Scores only where a case asks, in styles without a font: their words are the end-to-end
        // run's.
        SetObject(*m_Hud, "scoreBoard", &AddGameScript(NewObjectAt("Score Board", Vector3f(0.0f, 0.0f, 0.0f)), "ScoreBoard"));
        std::string error;
        ASSERT_TRUE(SetScriptStyleField(*m_Hud, "bottomScoreStyle", StoredStyle(), error)) << error;
        ASSERT_TRUE(SetScriptStyleField(*m_Hud, "topScoreStyle", StoredStyle(), error)) << error;
        SetObject(*m_Hud, "goalPicture", TwoToned(kHudRed));
        SetObject(*m_Hud, "bottomWinPicture", TwoToned(kHudGreen));
        SetObject(*m_Hud, "topWinPicture", TwoToned(kHudYellow));
    }

    void TearDown() override
    {
        TextMeshGenerator2::Flush();
        m_Hud = nullptr;
        GameScriptTest::TearDown();
        GetGUIManager().Repaint();
        GUIClip::EndThroughException();
        Varnix::currentShader = nullptr;
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        m_Surface.reset();
    }

    // A picture whose upper half has the colour and whose lower half is blue, point filtered.
    Texture2D* TwoToned(const HudColor& top)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(2, 4, kTexFormatRGBA32, false, 1));
        UInt8* texels = texture->GetRawImageData();
        // The bottom row first.
        for (int i = 0; i < 8; ++i)
        {
            const HudColor& color = i < 4 ? kHudBlue : top;
            const UInt8 texel[4] = {UInt8(color.r), UInt8(color.g), UInt8(color.b), 255};
            std::copy(texel, texel + 4, texels + i * 4);
        }
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->UpdateImageData();
        m_Objects.push_back(texture);
        return texture;
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    MonoBehaviour* m_Hud = nullptr;
};
}

TEST_F(MatchHudPictures, EachPictureStandsInItsPlaceTheTopPlayersTurned)
{
    const struct
    {
        const char* name;
        std::vector<const char*> flags;
        // Screen points (y down) and the colour each shows.
        std::vector<std::pair<std::pair<int, int>, HudColor>> probes;
    } cases[] = {
        // (10, 275, 300, 170): the lower half's middle, upright.
        {"bottom goal", {"showBottomGoal"},
            {{{160, 300}, kHudRed}, {{160, 420}, kHudBlue}, {{160, 268}, kHudGrey}, {{160, 452}, kHudGrey}, {{5, 360}, kHudGrey}, {{315, 360}, kHudGrey}}},
        // The same picture turned into the upper half: (10, 35) to (310, 205), its top at the bottom.
        {"top goal", {"showTopGoal"},
            {{{160, 190}, kHudRed}, {{160, 50}, kHudBlue}, {{160, 28}, kHudGrey}, {{160, 212}, kHudGrey}, {{5, 120}, kHudGrey}, {{315, 120}, kHudGrey}}},
        // (5, 111, 310, 258) upright, and turned in the same place.
        {"bottom win", {"showBottomWin"},
            {{{160, 130}, kHudGreen}, {{160, 350}, kHudBlue}, {{160, 104}, kHudGrey}, {{160, 376}, kHudGrey}, {{2, 240}, kHudGrey}, {{318, 240}, kHudGrey}}},
        {"top win", {"showTopWin"}, {{{160, 350}, kHudYellow}, {{160, 130}, kHudBlue}, {{160, 104}, kHudGrey}, {{160, 376}, kHudGrey}}},
        // The turn ends with its step: the bottom win picture after the top goal stands upright.
        {"top goal, then bottom win", {"showTopGoal", "showBottomWin"},
            {{{160, 50}, kHudBlue}, {{160, 130}, kHudGreen}, {{160, 350}, kHudBlue}}},
        {"nothing shown", {}, {{{160, 130}, kHudGrey}, {{160, 350}, kHudGrey}}},
        // The turned top score ends its step too: the bottom goal picture after it stands upright.
        {"scores, then bottom goal", {"showScores", "showBottomGoal"}, {{{160, 300}, kHudRed}, {{160, 420}, kHudBlue}, {{160, 190}, kHudGrey}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const char* flag : {"showScores", "showBottomGoal", "showTopGoal", "showBottomWin", "showTopWin"})
            SetBool(*m_Hud, flag, false);
        for (const char* flag : c.flags)
            SetBool(*m_Hud, flag, true);
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        GetGfxDevice().Clear(true, true, grey, 1.0f);
        LogCapture log;
        Frame();
        const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
        ASSERT_EQ(pixels.size(), size_t(kHudWidth * kHudHeight * 4));
        for (const auto& probe : c.probes)
        {
            const uint8_t* pixel = &pixels[size_t(probe.first.second * kHudWidth + probe.first.first) * 4];
            const HudColor& expected = probe.second;
            EXPECT_TRUE(std::abs(pixel[0] - expected.r) <= 2 && std::abs(pixel[1] - expected.g) <= 2 && std::abs(pixel[2] - expected.b) <= 2)
                << "at " << probe.first.first << ", " << probe.first.second << ": " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        }
        // The test program has no built-in skin, which its first GUI pass says once.
        EXPECT_EQ(log.Count(), size_t(log.CountContaining("GameSkin.guiskin"))) << testing::PrintToString(log.Messages());
    }
}
