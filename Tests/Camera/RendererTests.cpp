#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"

#include <gtest/gtest.h>

TEST(RenderManager, KeepsTheWindowRectangle)
{
    RenderManager manager(kCreateObjectDefault);
    const Rectf fixed(0, 0, 320, 480);
    manager.SetWindowRect(Rectf(0, 0, 480, 320), &fixed);
    EXPECT_EQ(manager.GetWindowRect(), Rectf(0, 0, 480, 320));
}
