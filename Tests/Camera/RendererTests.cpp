#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

TEST(Renderer, SetMaterialGrowsTheListAndRefusesImpossibleIndices)
{
    MeshRenderer renderer(kCreateObjectDefault);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
    renderer.SetMaterial(PPtr<Halvo::Material>::FromInstanceID(-20), 2);
    EXPECT_EQ(renderer.GetMaterialCount(), 3);
    EXPECT_EQ(renderer.GetMaterial(2).GetInstanceID(), -20);
    EXPECT_EQ(renderer.GetMaterial(0).GetInstanceID(), 0);
    EXPECT_EQ(renderer.GetMaterial(3).GetInstanceID(), 0);
    EXPECT_EQ(renderer.GetMaterial(-1).GetInstanceID(), 0);

    LogCapture log;
    renderer.SetMaterial(PPtr<Halvo::Material>::FromInstanceID(-22), -1);
    renderer.SetMaterial(PPtr<Halvo::Material>::FromInstanceID(-22), 1 << 30);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(renderer.GetMaterialCount(), 3);
}

TEST(Renderer, WillRenderObjectFollowsBitSixteenOfTheMessageMask)
{
    MeshRenderer renderer(kCreateObjectDefault);
    renderer.SupportedMessagesDidChange(16 | 1);
    EXPECT_TRUE(renderer.GetSendsWillRenderObject());
    renderer.SupportedMessagesDidChange(1 | 2);
    EXPECT_FALSE(renderer.GetSendsWillRenderObject());
}

TEST(RenderManager, KeepsTheWindowRectangle)
{
    RenderManager manager(kCreateObjectDefault);
    const Rectf fixed(0, 0, 320, 480);
    manager.SetWindowRect(Rectf(0, 0, 480, 320), &fixed);
    EXPECT_EQ(manager.GetWindowRect(), Rectf(0, 0, 480, 320));
}
