#pragma once
// What the pixel tests of the effects and skinning share: the player's portrait screen drawn on
// Mesa by the render tests' camera at the origin, looking along +z, over a solid background.
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/GLTestContext.h"

#include <memory>

namespace FiltersTest
{
class PortraitPixelFixture : public CameraTest::SceneRenderFixture
{
protected:
    static const int kWidth = 320;
    static const int kHeight = 480;

    explicit PortraitPixelFixture(const ColorRGBAf& background) : m_Background(background) {}

    void SetUp() override
    {
        m_Surface.reset(new GLTestSurface(kWidth, kHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        SceneRenderFixture::SetUp();
        GetScreenManager().SetResolution(kWidth, kHeight, true, 0);
        m_Camera->SetBackgroundColor(m_Background);
        m_Camera->SetClearFlags(Camera::kSolidColor);
    }
    void TearDown() override
    {
        SceneRenderFixture::TearDown();
        m_Surface.reset();
    }

    std::unique_ptr<GLTestSurface> m_Surface;

private:
    ColorRGBAf m_Background;
};
}
