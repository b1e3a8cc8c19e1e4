// The retained render queue on the recording backend: pass kinds by light mode, the sort order,
// camera renderables between queue positions, shader replacement by tag, the first-pass and
// additive blending, every pixel light of a record, required render options and the lightmap
// each renderer is drawn with.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/keywords.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Camera/Support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace CameraTest;

namespace
{
class RenderQueueTest : public RenderFixture
{
protected:
    // Culls with the camera and draws its visible slots through its queue; the names drawn.
    std::vector<std::string> Draw(Shader* replacement = nullptr, const std::string& tag = std::string())
    {
        DrawnRenderers().clear();
        DrawnLightmaps().clear();
        m_Camera->DoCull(true, m_Camera->GetPosition(), true);
        m_Render->SetCurrentCamera(m_Camera);
        RenderRetained(m_Camera->GetRenderQueue(), m_Camera->GetVisibleSlots(), replacement, tag);
        return DrawnRenderers();
    }

    // Blending switches, depth writes and draws, in order.
    std::vector<std::string> BlendAndDepthWrites()
    {
        std::vector<std::string> out;
        for (const std::string& call : m_GL.Calls())
        {
            if (call.find("GL_BLEND") != std::string::npos || call.compare(0, 11, "glDepthMask") == 0 || call.compare(0, 11, "glBlendFunc") == 0)
                out.push_back(call);
            else if (call.compare(0, 14, "glDrawElements") == 0)
                out.push_back("draw");
        }
        return out;
    }

    // The lightmap each renderer was drawn with, by name.
    std::map<std::string, unsigned> LightmapsByRenderer() const
    {
        std::map<std::string, unsigned> out;
        for (size_t i = 0; i < DrawnRenderers().size(); ++i)
            out[DrawnRenderers()[i]] = DrawnLightmaps()[i];
        return out;
    }
};

// Notes the queue position it is drawn at.
class NotingRenderable : public Renderable
{
public:
    void RenderRenderable(int queue, Shader*, const std::string&) override { DrawnRenderers().push_back("renderable " + std::to_string(queue)); }
};
}

TEST(RenderQueuePassKinds, EachLightModeDrawsByTheObjectsPixelAndVertexLights)
{
    // Columns: no lights, vertex lights only, pixel lights only, both.
    const struct
    {
        const char* name;
        int kinds[4];
    } modes[] = {
        {"VERTEX", {0, 1, 0, 1}},
        {"VERTEXORNONE", {1, 1, 0, 0}},
        {"VERTEXONLY", {0, 1, 0, 0}},
        {"PIXELONLY", {0, 0, 3, 0}},
        {"PIXEL", {0, 0, 3, 3}},
        {"VERTEXORPIXEL", {0, 1, 1, 1}},
        {"VERTEXANDPIXEL", {0, 0, 0, 1}},
        {"PIXELORNONE", {2, 0, 2, 0}},
        {"NONE", {2, 0, 0, 0}},
        {"ALWAYS", {1, 1, 1, 1}},
        {"SHADOWCASTER", {0, 0, 0, 0}},
        {"SHADOWCOLLECTOR", {0, 0, 0, 0}},
    };
    const int lights[4][2] = {{0, 0}, {0, 2}, {1, 0}, {1, 2}};
    for (int mode = 0; mode < 12; ++mode)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(RetainedRenderQueue::PassKindForLightMode(mode, lights[column][0], lights[column][1]), modes[mode].kinds[column])
                << modes[mode].name << " with " << lights[column][0] << " pixel and " << lights[column][1] << " vertex lights";
}

TEST_F(RenderQueueTest, TheSortDrawsByQueueThenBackToFrontOutsideTheOpaqueRangeThenMaterialAndPass)
{
    Shader* twoPasses = NewShader("TwoPasses", {Pass(kLightModeAlways), Pass(kLightModeAlways)});
    Shader* single = NewShader("Single", {Pass(kLightModeAlways)});
    Halvo::Material* first = NewMaterial("First", twoPasses);
    Halvo::Material* second = NewMaterial("Second", single);
    ASSERT_LT(second->GetInstanceID(), first->GetInstanceID());
    Halvo::Material* glass = NewMaterial("Glass", single, 3000);
    // The custom-queue mark in the top bit does not count.
    Halvo::Material* overlay = NewMaterial("Overlay", single, int(0x80000000u | 4000u));

    NewRenderer("near glass", Vector3f(0, 0, 5), {glass});
    NewRenderer("far glass", Vector3f(0, 0, 20), {glass});
    NewRenderer("overlay", Vector3f(0, 0, 6), {overlay});
    NewRenderer("opaque b", Vector3f(0, 0, 8), {first});
    NewRenderer("opaque a", Vector3f(0, 0, 30), {first, second});
    NewRenderer("opaque c", Vector3f(0, 0, 4), {second});

    const std::vector<std::string> drawn = Draw();
    // What ties on every key keeps the order of the visible slots.
    std::vector<std::string> slotOrder;
    for (SceneSlot* slot : m_Camera->GetVisibleSlots())
    {
        const std::string name = static_cast<RecordingRenderer*>(slot->m_Node->m_Renderer)->m_Name;
        if (name == "opaque a" || name == "opaque b")
            slotOrder.push_back(name + " 0");
    }
    ASSERT_EQ(slotOrder.size(), 2u);
    // Queue 2000: first passes before later ones, then subset, then the material with the
    // smaller ID (Second), then pass; queue 3000 far to near; the overlay last.
    EXPECT_EQ(drawn, (std::vector<std::string>{"opaque c 0", slotOrder[0], slotOrder[1], "opaque a 1", slotOrder[0], slotOrder[1],
                         "far glass 0", "near glass 0", "overlay 0"}));
    const RetainedRenderQueue& queue = m_Camera->GetRenderQueue();
    int firstBits = 0;
    for (const RenderPassData& pass : queue.GetPassList())
        firstBits += pass.IsFirstPass() ? 1 : 0;
    EXPECT_EQ(firstBits, 7);
}

TEST_F(RenderQueueTest, AnOrthographicCameraSortsTransparentObjectsByViewDepth)
{
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(20);
    Halvo::Material* glass = NewMaterial("Glass", NewShader("Single", {Pass(kLightModeAlways)}), 3000);
    NewRenderer("near", Vector3f(10, 0, 5), {glass});
    NewRenderer("far", Vector3f(0, 0, 9), {glass});
    EXPECT_EQ(Draw(), (std::vector<std::string>{"far 0", "near 0"}));
}

TEST_F(RenderQueueTest, CameraRenderablesDrawBetweenTheQueuePositionsTheyWereRegisteredAt)
{
    Shader* single = NewShader("Single", {Pass(kLightModeAlways)});
    NewRenderer("opaque", Vector3f(0, 0, 5), {NewMaterial("Opaque", single, 2500)});
    NewRenderer("glass", Vector3f(0, 0, 5), {NewMaterial("Glass", single, 3000)});
    NotingRenderable between, late;
    m_Render->AddCameraRenderable(&between, 2501);
    m_Render->AddCameraRenderable(&late, 5000);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"opaque 0", "renderable 2501", "glass 0", "renderable 5000"}));

    // With nothing to draw they all come at the end.
    DestroyRenderers();
    EXPECT_EQ(Draw(), (std::vector<std::string>{"renderable 2501", "renderable 5000"}));
    m_Render->RemoveCameraRenderable(&between);
    m_Render->RemoveCameraRenderable(&late);
}

TEST_F(RenderQueueTest, AReplacementShaderDrawsOnlyObjectsWhoseShaderHasItsTagValue)
{
    Shader* opaque = NewShader("Opaque", {Pass(kLightModeAlways)}, {{"RenderType", "Opaque"}});
    Shader* untagged = NewShader("Untagged", {Pass(kLightModeAlways)});
    Shader* other = NewShader("Other", {Pass(kLightModeAlways)}, {{"RenderType", "Cutout"}});
    NewRenderer("tagged", Vector3f(0, 0, 5), {NewMaterial("A", opaque)});
    NewRenderer("untagged", Vector3f(0, 0, 6), {NewMaterial("B", untagged)});
    NewRenderer("other", Vector3f(0, 0, 7), {NewMaterial("C", other)});
    Shader* replacement = NewShader("Replacement", {Pass(kLightModeAlways)}, {{"RenderType", "Opaque"}});

    EXPECT_EQ(Draw(replacement, "RenderType"), (std::vector<std::string>{"tagged 0"}));
    EXPECT_EQ(Shader::s_CurrentShader, replacement);
    // An empty tag replaces every shader.
    EXPECT_EQ(Draw(replacement, ""), (std::vector<std::string>{"other 0", "untagged 0", "tagged 0"}));
}

TEST_F(RenderQueueTest, APixelOnlyShaderDrawsNothingWithoutPixelLightsAndAlwaysPassesDrawOnceVertexLit)
{
    Halvo::Material* pixel = NewMaterial("Pixel", NewShader("Pixel", {Pass(kLightModePixel)}));
    Halvo::Material* always = NewMaterial("Always", NewShader("Always", {Pass(kLightModeAlways)}));
    NewRenderer("pixel", Vector3f(0, 0, 5), {pixel});
    NewRenderer("always", Vector3f(0, 0, 6), {always});
    EXPECT_EQ(Draw(), (std::vector<std::string>{"always 0"}));

    NewLight("sun", Light::kLightDirectional, Quaternionf::identity());
    m_GL.Clear();
    // Always was made later and has the smaller ID.
    EXPECT_EQ(Draw(), (std::vector<std::string>{"always 0", "pixel 0"}));
    const RetainedRenderQueue& queue = m_Camera->GetRenderQueue();
    ASSERT_EQ(queue.GetPassList().size(), 2u);
    EXPECT_EQ(queue.GetPassList()[0].GetKind(), kPassKindVertexLit);
    EXPECT_EQ(queue.GetPassList()[1].GetKind(), kPassKindPixelLit);
}

TEST_F(RenderQueueTest, TheFirstPassOverwritesWithDepthWritingAndLaterPassesAdd)
{
    NewRenderer("box", Vector3f(0, 0, 5), {NewMaterial("Two", NewShader("Two", {Pass(kLightModeAlways), Pass(kLightModeAlways)}))});
    Draw();
    m_GL.Clear();
    Draw();
    // The second frame: blending (one, one, cached since the first frame) and depth writing
    // change around each pass.
    EXPECT_EQ(BlendAndDepthWrites(), (std::vector<std::string>{"glDepthMask(GL_TRUE)", "glDisable(GL_BLEND)", "draw",
                                         "glDepthMask(GL_FALSE)", "glEnable(GL_BLEND)", "draw"}));
    // The shared sheet tells passes which one they are.
    EXPECT_EQ(Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->GetFloat(Varnix::FastPropertyName("_FirstPass")), 0.0f);
}

TEST_F(RenderQueueTest, EveryPixelLightOfARecordIsDrawnAndOnlyTheFirstOverwrites)
{
    QualitySettings* quality = GetQualitySettings();
    ASSERT_NE(quality, nullptr);
    quality->SetPixelLightCount(4);
    NewRenderer("box", Vector3f(0, 0, 5), {NewMaterial("Pixel", NewShader("Pixel", {Pass(kLightModePixel)}))});
    NewLight("key", Light::kLightDirectional, Quaternionf::identity(), 1.0f);
    NewLight("fill", Light::kLightDirectional, Quaternionf::identity(), 0.5f);
    Draw();
    m_GL.Clear();
    EXPECT_EQ(Draw(), (std::vector<std::string>{"box 0", "box 0"}));
    EXPECT_EQ(BlendAndDepthWrites(), (std::vector<std::string>{"glDepthMask(GL_TRUE)", "glDisable(GL_BLEND)", "draw",
                                         "glDepthMask(GL_FALSE)", "glEnable(GL_BLEND)", "draw"}));
}

// A special pass may leave a clean-up behind: it runs after each pixel light and after each
// record, before anything else is drawn. Shadows are never drawn: every frame switches the shaders
// to their no-shadow variants, whatever a script enabled.
TEST_F(RenderQueueTest, CleanUpsRunAfterEachLightAndRecordAndOnlyTheNoShadowKeywordIsOn)
{
    QualitySettings* quality = GetQualitySettings();
    ASSERT_NE(quality, nullptr);
    quality->SetPixelLightCount(4);
    const auto leaving = [](int lightMode) {
        TestPass pass = Pass(lightMode);
        const TestPassApply apply = pass.apply;
        pass.apply = [apply](Halvo::Material* material) {
            Varnix::g_CleanupFunction = [] { DrawnRenderers().push_back("clean-up"); };
            return apply(material);
        };
        return pass;
    };
    // The vertex-lit record (drawn last, by material) has no light loop: its clean-up runs when the
    // record ends.
    NewRenderer("vertex", Vector3f(0, 0, 9), {NewMaterial("Vertex", NewShader("Vertex", {leaving(kLightModeAlways)}))});
    NewRenderer("pixel", Vector3f(0, 0, 5), {NewMaterial("Pixel", NewShader("Pixel", {leaving(kLightModePixel)}))});
    NewLight("key", Light::kLightDirectional, Quaternionf::identity(), 1.0f);
    NewLight("fill", Light::kLightDirectional, Quaternionf::identity(), 0.5f);
    keywords::Enable(keywords::Create("SHADOWS_SCREEN"));
    keywords::Disable(keywords::Create("SHADOWS_OFF"));
    EXPECT_EQ(Draw(), (std::vector<std::string>{"pixel 0", "clean-up", "pixel 0", "clean-up", "vertex 0", "clean-up"}));
    EXPECT_EQ(Varnix::g_CleanupFunction, nullptr);
    const ShaderKeywordSet& set = keywords::GetCurrentKeywords();
    EXPECT_TRUE(set.IsEnabled(keywords::Create("SHADOWS_OFF")));
    for (const char* name : {"SHADOWS_NATIVE", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_PCF4"})
        EXPECT_FALSE(set.IsEnabled(keywords::Create(name))) << name;
}

TEST_F(RenderQueueTest, APassRequiringSoftVegetationIsDrawnOnlyWhenTheQualityLevelHasIt)
{
    QualitySettings* quality = GetQualitySettings();
    ASSERT_NE(quality, nullptr);
    NewRenderer("grass", Vector3f(0, 0, 5), {NewMaterial("Grass", NewShader("Grass", {Pass(kLightModeAlways), Pass(kLightModeAlways, 1)}))});
    quality->SetSoftVegetation(false);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"grass 0"}));
    quality->SetSoftVegetation(true);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"grass 0", "grass 0"}));
}

TEST_F(RenderQueueTest, EachRendererIsDrawnWithItsLightmapAndNonePastTheList)
{
    LightmapSettings* lightmaps = NewLightmapSettings();
    Texture2D* first = NewTexture();
    Texture2D* second = NewTexture();
    std::vector<LightmapData> list(3);
    list[0].m_Lightmap = first;
    // Entry 1 names no texture; entry 2 keeps its place.
    list[2].m_Lightmap = second;
    lightmaps->SetLightmaps(list);
    Shader* single = NewShader("Single", {Pass(kLightModeAlways)});
    const int indices[] = {0, 1, 2, 3, 255};
    for (int i = 0; i < 5; ++i)
        NewRenderer("r" + std::to_string(indices[i]), Vector3f(0, 0, 5.0f + float(i)), {NewMaterial("M", single)})->SetLightmapIndexInt(
            indices[i] == 255 ? -1 : indices[i]);
    Draw();
    const unsigned a = unsigned(first->GetInstanceID()), b = unsigned(second->GetInstanceID());
    EXPECT_EQ(LightmapsByRenderer(), (std::map<std::string, unsigned>{{"r0 0", a}, {"r1 0", 0u}, {"r2 0", b}, {"r3 0", 0u}, {"r255 0", 0u}}));

    // A new list is seen by the next renderer drawn.
    list.assign(1, LightmapData());
    list[0].m_Lightmap = second;
    lightmaps->SetLightmaps(list);
    Draw();
    EXPECT_EQ(LightmapsByRenderer(), (std::map<std::string, unsigned>{{"r0 0", b}, {"r1 0", 0u}, {"r2 0", 0u}, {"r3 0", 0u}, {"r255 0", 0u}}));
    EXPECT_EQ(Varnix::GetCurrentLightmapTexture(), 0u) << "cleared after the queue";
}
