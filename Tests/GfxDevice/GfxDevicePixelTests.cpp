// What the device draws on Mesa, read back and compared with goldens made by our own runs.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const int kSize = 64;

class GfxDevicePixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kSize, kSize));
        ASSERT_TRUE(m_Surface->IsValid());
        m_Device.reset(new GfxDevice());
        m_Device->SetViewport(0, 0, kSize, kSize);
    }
    void TearDown() override
    {
        m_Device.reset();
        m_Surface.reset();
    }

    testing::AssertionResult MatchesGolden(const char* name)
    {
        return ::MatchesGolden(std::string("GfxDevice/Goldens/") + name + ".png", m_Surface->ReadPixels(), kSize, kSize);
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::unique_ptr<GfxDevice> m_Device;
};
}

TEST_F(GfxDevicePixelTest, ClearFillsColourAndOnlyTheScissoredRectangle)
{
    const float blue[4] = {0.1f, 0.2f, 0.8f, 1.0f};
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    m_Device->Clear(true, true, blue, 1.0f);
    m_Device->SetScissor(true);
    m_Device->SetScissorRect(8, 16, 24, 32);
    m_Device->Clear(true, false, orange, 1.0f);
    m_Device->SetScissor(false);
    EXPECT_TRUE(MatchesGolden("Clear"));
}
