// The frame's default steps and a level's clean-up reach what they stand for: the renderer step
// files the renderers queued for it, the frame's last step clears the one-frame renderers, and the
// clean-up after a load files renderers, drops the cached text layouts and lets a missing
// built-in font be reported again.
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

namespace
{
class DefaultFrameSteps : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        Renderer::UpdateAllRenderers();
    }
    void TearDown() override
    {
        for (DrawnObject& drawn : m_Drawn)
            drawn.Destroy();
    }

    DrawnObject& Make(const std::string& name)
    {
        m_Drawn.push_back(MakeDrawnObject(name, Vector3f(0, 0, 10)));
        return m_Drawn.back();
    }

    ScopedScene m_Scene;
    std::vector<DrawnObject> m_Drawn;
};
}

TEST_F(DefaultFrameSteps, TheRendererStepAndALevelsCleanUpFileTheQueuedRenderers)
{
    m_Drawn.reserve(2);
    DrawnObject& framed = Make("Framed");
    ASSERT_TRUE(framed.renderer->IsQueuedForUpdate());
    TestSeams::GetDefaultPlayerLoopServices().updateRenderers();
    EXPECT_NE(framed.renderer->GetSceneNode(), nullptr);

    // So that a loaded scene is filed before its first frame.
    DrawnObject& loaded = Make("Loaded");
    ASSERT_TRUE(loaded.renderer->IsQueuedForUpdate());
    CleanupAfterLoad();
    EXPECT_NE(loaded.renderer->GetSceneNode(), nullptr);
}

TEST_F(DefaultFrameSteps, TheFramesLastStepClearsTheOneFrameRenderers)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    Matrix4x4f at;
    at.SetIdentity();
    AddIntermediateRenderer(new IntermediateRenderer(at, mesh, PPtr<Halvo::Material>(), 0, true, false, 0), nullptr);
    ASSERT_EQ(m_Scene->GetIntermediateRenderers().size(), 1u);
    TestSeams::GetDefaultPlayerLoopServices().clearIntermediateRenderers();
    EXPECT_TRUE(m_Scene->GetIntermediateRenderers().empty());
    DestroyObject(mesh);
}

TEST_F(DefaultFrameSteps, ALevelsCleanUpDropsEveryTextLayout)
{
    Font* font = FontTest::NewLayoutFont("Cleanup");
    FontTest::Text text("ab");
    TextMeshGenerator2& layout = TextMeshGenerator2::Get(text, font, 0, 0.0f, 16.0f);
    layout.RenderRaw();
    const int meshID = layout.GetMesh()->GetInstanceID();
    ASSERT_FALSE(TextMeshGenerator2::GetCache().empty());
    CleanupAfterLoad();
    EXPECT_TRUE(TextMeshGenerator2::GetCache().empty());
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
    DestroyObject(font);
}

TEST_F(DefaultFrameSteps, ALevelsCleanUpLetsAMissingBuiltInFontBeReportedAgain)
{
    // Nothing here provides the built-in font: each level load reports it missing once.
    GUIText* text = static_cast<GUIText*>(Object::Produce(ClassID(GUIText)));
    text->Reset();
    text->SetText("ab");
    LogCapture log;
    CleanupAfterLoad();
    for (int load = 1; load <= 2; ++load)
    {
        text->GetFontAndMaterial();
        text->GetFontAndMaterial();
        EXPECT_EQ(log.CountContaining("Couldn't load default font!"), load);
        CleanupAfterLoad();
    }
    DestroyObject(text);
}
