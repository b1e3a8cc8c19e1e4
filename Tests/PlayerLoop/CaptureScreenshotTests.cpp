/*
 * A screenshot request is a path held in gCaptureScreenshotPath until UpdateCaptureScreenshot
 * runs, and these tests check what that call reads, writes, logs and leaves behind. The device in
 * place computes each pixel from its frame position, so the finished PNG shows both which
 * rectangle was read and which way up its rows were written. What the device was asked for lives
 * in static members, since the engine makes the device through a factory and the tests hold no
 * pointer to it. SetUp therefore has to clear those members and the pending path, which would
 * otherwise carry over from one test to the next.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/PlayerLoop/CaptureScreenshot.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

namespace
{
struct ReadBack
{
    int x, y, width, height;
};

// A device that can read the frame back: pixel (x, y) of the frame is (x, y, x + y, 200 + y),
// and it remembers what it was asked for.
class ReadBackDevice : public GfxDevice
{
public:
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* pixels) override
    {
        // Recorded before the refusal below, so a read that fails still counts as asked for.
        s_Asked.push_back({x, y, width, height});
        if (!s_CanRead)
            return false;
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                // Rows are packed without padding, four bytes a pixel, with row 0 at the
                // rectangle's lowest y. For the rectangle (1, 2, 4, 3), row 1 and column 2 land at
                // byte 24 and hold 3, 3, 6, 203.
                uint8_t* pixel = pixels + (row * width + column) * 4;
                pixel[0] = uint8_t(x + column);
                pixel[1] = uint8_t(y + row);
                pixel[2] = uint8_t(x + column + y + row);
                pixel[3] = uint8_t(200 + y + row);
            }
        }
        return true;
    }

    static std::vector<ReadBack> s_Asked;
    static bool s_CanRead;
};

std::vector<ReadBack> ReadBackDevice::s_Asked;
bool ReadBackDevice::s_CanRead = true;

GfxDevice* CreateReadBackDevice()
{
    return new ReadBackDevice();
}

// A render manager with a window rectangle, a device that reads back, and a folder for files.
class CaptureScreenshotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        ReadBackDevice::s_Asked.clear();
        ReadBackDevice::s_CanRead = true;
        gCaptureScreenshotPath.clear();
        m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        GetManagerContext().m_Managers[ManagerContext::kRenderManager] = m_Render;
        // Each number tells truncation from rounding or from truncating edges: the expected
        // rectangle is 1, 2, 4, 3, while rounding would give 2, 3, 5, 3, and a width taken between
        // truncated edges would be 6 - 1 = 5.
        m_Render->SetWindowRect(Rectf(1.7f, 2.9f, 4.9f, 3.2f), nullptr);
        // The factory has to be set before the device is initialised, or the engine would not get
        // the device that reads back.
        TestSeams::SetGfxDeviceFactory(&CreateReadBackDevice);
        ASSERT_TRUE(InitializeGfxDevice());
    }

    void TearDown() override
    {
        // Initialising again with no factory set takes the test's device away, which is also how
        // the "no device" case below gets its state.
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        gCaptureScreenshotPath.clear();
        // Destroyed through the fixture's own pointer, because a test may already have emptied the
        // manager slot.
        DestroyObject(m_Render);
        GetManagerContext().m_Managers[ManagerContext::kRenderManager] = nullptr;
    }

    RenderManager* m_Render = nullptr;
    TemporaryFolder m_Folder;
};
}

TEST_F(CaptureScreenshotTest, TheLastRequestOfAFrameIsWrittenAsRGBOfTheWindowRectangle)
{
    const std::string first = m_Folder.Join("first.png");
    const std::string second = m_Folder.Join("second.png");
    QueueScreenshot(first);
    QueueScreenshot(second);
    // Nothing happens before the end of the frame.
    EXPECT_TRUE(ReadBackDevice::s_Asked.empty());

    LogCapture log;
    UpdateCaptureScreenshot();
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(gCaptureScreenshotPath.empty());
    ASSERT_EQ(ReadBackDevice::s_Asked.size(), 1u);
    // The rectangle's fractions are dropped.
    const ReadBack& asked = ReadBackDevice::s_Asked[0];
    EXPECT_EQ(asked.x, 1);
    EXPECT_EQ(asked.y, 2);
    EXPECT_EQ(asked.width, 4);
    EXPECT_EQ(asked.height, 3);

    EXPECT_FALSE(std::filesystem::exists(first));
    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(second, file));
    EXPECT_EQ(file.width, 4);
    EXPECT_EQ(file.height, 3);
    EXPECT_FALSE(file.hasAlpha);
    // The file's top row is the frame's highest.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Three bytes a pixel here against the device's four, as the file carries no alpha.
            const uint8_t* pixel = &file.pixels[size_t((row * 4 + column) * 3)];
            // Turns a file row into a frame row: file row 0 is frame y 4, and file row 2 is frame
            // y 2, the rectangle's bottom.
            const int frameY = 2 + (2 - row);
            const int frameX = 1 + column;
            EXPECT_EQ(pixel[0], frameX);
            EXPECT_EQ(pixel[1], frameY);
            EXPECT_EQ(pixel[2], frameX + frameY);
        }
    }

    // The request is done: the next frame takes no picture.
    UpdateCaptureScreenshot();
    EXPECT_EQ(ReadBackDevice::s_Asked.size(), 1u);
}

TEST_F(CaptureScreenshotTest, AFailedCaptureIsReportedAndDropped)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases reach m_Render through this when they run, so each changes the manager made by the
    // latest SetUp and not one that an earlier case's TearDown destroyed.
    const Case cases[] = {
        {"the device cannot read back", [] { ReadBackDevice::s_CanRead = false; }},
        {"an empty window", [this] { m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 0.0f, 480.0f), nullptr); }},
        {"a window of no number", [this, nan] { m_Render->SetWindowRect(Rectf(0.0f, 0.0f, nan, 480.0f), nullptr); }},
        {"a window too large to hold", [this] { m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 1e12f, 1e12f), nullptr); }},
        {"no render manager", [] { GetManagerContext().m_Managers[ManagerContext::kRenderManager] = nullptr; }},
        {"no device",
            [] {
                TestSeams::SetGfxDeviceFactory(nullptr);
                InitializeGfxDevice();
            }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string path = m_Folder.Join("shot.png");
        QueueScreenshot(path);
        // Capturing starts after the arranging and the queueing, so the single report counted
        // below comes from the update.
        LogCapture log;
        UpdateCaptureScreenshot();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, "Failed to capture screen shot");
        EXPECT_EQ(log.Reports()[0].mode, 1);
        EXPECT_TRUE(gCaptureScreenshotPath.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        // The next case needs a working window, device and manager again. Ending on SetUp leaves
        // the framework's own final TearDown something to take down. The folder is a member and
        // stays the same throughout, so a file written by one case would also be noticed in the
        // next.
        TearDown();
        SetUp();
    }
}

TEST_F(CaptureScreenshotTest, WithoutARequestNothingIsRead)
{
    // The device is able to read at this point, so an empty list means that it was not asked, not
    // that it refused.
    LogCapture log;
    UpdateCaptureScreenshot();
    EXPECT_TRUE(ReadBackDevice::s_Asked.empty());
    EXPECT_EQ(log.Count(), 0u);
}
