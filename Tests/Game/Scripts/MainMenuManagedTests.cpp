// The menu played through the GUI manager, frame by frame: presses and releases queued in the
// frames they happen in, the buttons answering in that frame's event pass, the pages drawn in its
// repaint on the recording device.
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/GameStyles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A finger on the menu as the GUI sees it: GUI points, y down from the top left.
struct MenuTouch
{
    int frame;
    int type;
    float x, y;
};

const int kMenuDown = InputEvent::kMouseDown, kMenuDrag = InputEvent::kMouseDrag, kMenuUp = InputEvent::kMouseUp;

void SendMenuEvents()
{
    GetGUIManager().SendQueuedEvents();
}

void RepaintMenu()
{
    GetGUIManager().Repaint();
}

class MainMenuScenario : public GameScriptTest
{
protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(&MakeRecordingGfxDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        // Events other tests of the program left queued.
        GetGUIManager().SendQueuedEvents();
        PlayerLoopServices& services = TestSeams::GetPlayerLoopServices();
        services.sendQueuedGUIEvents = &SendMenuEvents;
        services.repaintGUI = &RepaintMenu;

        Halvo::GameObject& menu = NewObjectAt("Menu", Vector3f(0.0f, 0.0f, 0.0f));
        m_Menu = &AddGameScript(menu, "MainMenu");
        // The buttons' backgrounds are what the recording shows of them.
        m_Panel = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        m_Panel->Reset();
        m_Panel->InitTexture(4, 4, kTexFormatRGBA32, false, 1);
        m_Objects.push_back(m_Panel);
        StoredStyle button;
        button.normal = {m_Panel, ColorRGBAf(0.3f, 0.2f, 0.0f, 1.0f)};
        button.alignment = 4;
        StoredStyle help;
        help.alignment = 4;
        help.clipped = false;
        std::string error;
        ASSERT_TRUE(SetScriptStyleField(*m_Menu, "buttonStyle", button, error)) << error;
        ASSERT_TRUE(SetScriptStyleField(*m_Menu, "helpStyle", help, error)) << error;
    }

    void TearDown() override
    {
        // Drawn texts stay cached for the frames to come: this test's frames are over.
        TextMeshGenerator2::Flush();
        m_Menu = nullptr;
        GameScriptTest::TearDown();
        // The clip stack and the manager are shared by every test of the program.
        GetGUIManager().Repaint();
        GUIClip::EndThroughException();
        gLoadLevel.ResetLoadLevel(0);
        TestSeams::SetGfxDeviceFactory(&MakeNoGfxDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        gGraphicsCaps.InitGLES();
    }

    // Runs frames 1 to the last, each touch queued in its frame, and says after each frame which
    // page the menu is on and whether a level has been asked for: "0", "1", "0 level 2".
    std::vector<std::string> Play(const std::vector<MenuTouch>& touches, int frames)
    {
        std::vector<std::string> pages;
        for (int frame = 1; frame <= frames; ++frame)
        {
            for (const MenuTouch& touch : touches)
            {
                if (touch.frame != frame)
                    continue;
                InputEvent event;
                event.Init();
                event.type = touch.type;
                event.mousePosition = Vector2f(touch.x, touch.y);
                event.button = 0;
                GetGUIManager().QueueEvent(event);
            }
            LogCapture log;
            Frame();
            std::string state = std::to_string(GetInt(*m_Menu, "page"));
            // No level file lies beside the test: a request is refused by name, once.
            if (log.CountContaining("Level 2 ") == 1)
                state += " level 2";
            for (const std::string& message : log.Messages())
            {
                // The test program has no built-in skin, which its first GUI pass says once.
                if (message.find("Level 2 ") == std::string::npos && message.find("GameSkin.guiskin") == std::string::npos)
                    ADD_FAILURE() << "frame " << frame << ": " << message;
            }
            pages.push_back(state);
        }
        return pages;
    }

    MonoBehaviour* m_Menu = nullptr;
    Texture2D* m_Panel = nullptr;
    GLESRecorder m_GL;
};
}

// No background picture is stored here: the buttons draw all the same.
TEST_F(MainMenuScenario, WithoutInputTheTitlePageStaysAndItsButtonsDrawEveryFrame)
{
    int firstDraws = -1;
    LogCapture log;
    for (int frame = 0; frame < 5; ++frame)
    {
        m_GL.Clear();
        Frame();
        EXPECT_EQ(GetInt(*m_Menu, "page"), 0);
        const int draws = m_GL.CountOf("glDrawElements") + m_GL.CountOf("glDrawArrays");
        if (firstDraws < 0)
            firstDraws = draws;
        EXPECT_GT(draws, 0) << frame << testing::PrintToString(m_GL.Calls());
        EXPECT_EQ(draws, firstDraws) << frame;
    }
    // The test program has no built-in skin, which the first GUI pass of the program says once.
    EXPECT_EQ(log.Count(), size_t(log.CountContaining("GameSkin.guiskin"))) << testing::PrintToString(log.Messages());
    EXPECT_FALSE(m_Menu->GetUseGUILayout());
    EXPECT_FALSE(gLoadLevel.HasPendingRequest());
    // The scene's styles go only where the script keeps a style.
    std::string error;
    EXPECT_FALSE(SetScriptStyleField(*m_Menu, "page", StoredStyle(), error));
    EXPECT_NE(error.find("MainMenu.page"), std::string::npos) << error;
}

TEST_F(MainMenuScenario, ButtonsAnswerAPressAndReleaseInsideThemInTheReleasesFrame)
{
    // Play at (37, 150, 118, 64), help at (165, 150, 118, 64), back at (170, 270, 118, 64).
    const struct
    {
        const char* name;
        std::vector<MenuTouch> touches;
        std::vector<std::string> pages;
        int startPage = 0;
    } cases[] = {
        {"play asks for the match once, the page unchanged",
            {{2, kMenuDown, 96, 182}, {3, kMenuUp, 96, 182}},
            {"0", "0", "0 level 2", "0"}},
        {"help, then back",
            {{1, kMenuDown, 224, 182}, {2, kMenuUp, 224, 182}, {3, kMenuDown, 229, 302}, {4, kMenuUp, 229, 302}},
            {"0", "1", "1", "0"}},
        {"where play stood, the help page has nothing",
            {{1, kMenuDown, 224, 182}, {2, kMenuUp, 224, 182}, {3, kMenuDown, 96, 182}, {4, kMenuUp, 96, 182}},
            {"0", "1", "1", "1"}},
        {"where back stands, the title page has nothing",
            {{1, kMenuDown, 229, 302}, {2, kMenuUp, 229, 302}},
            {"0", "0"}},
        {"a press inside play released outside it",
            {{1, kMenuDown, 96, 182}, {2, kMenuDrag, 96, 300}, {3, kMenuUp, 96, 400}},
            {"0", "0", "0", "0"}},
        {"a press inside help released on play",
            {{1, kMenuDown, 224, 182}, {2, kMenuDrag, 96, 182}, {3, kMenuUp, 96, 182}},
            {"0", "0", "0", "0"}},
        {"a press outside released inside help",
            {{1, kMenuDown, 224, 400}, {2, kMenuDrag, 224, 182}, {3, kMenuUp, 224, 182}},
            {"0", "0", "0", "0"}},
        {"presses off the screen",
            {{1, kMenuDown, -50, 182}, {2, kMenuUp, -50, 182}, {3, kMenuDown, 224, 9000}, {4, kMenuUp, 224, 9000}},
            {"0", "0", "0", "0"}},
        {"a page of neither kind has no button at all",
            {{1, kMenuDown, 96, 182}, {2, kMenuUp, 96, 182}, {3, kMenuDown, 224, 182}, {4, kMenuUp, 224, 182}, {5, kMenuDown, 229, 302},
                {6, kMenuUp, 229, 302}},
            {"2", "2", "2", "2", "2", "2"}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetInt(*m_Menu, "page", c.startPage);
        EXPECT_EQ(Play(c.touches, int(c.pages.size())), c.pages);
        gLoadLevel.ResetLoadLevel(1);
    }
}
