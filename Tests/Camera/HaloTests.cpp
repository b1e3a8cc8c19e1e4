// Halos on the recording backend: the scene's halo manager as a renderable of every camera, the
// flat cone of 21 strip vertices per halo in view space, fading to black within two radii, the
// culling mask, the cap of one draw with its one line per camera, and halo components keeping
// their entries.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "External/varnix/Library/intshader.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>

using namespace CameraTest;

namespace halotests
{
// One vertex as it lies in the dynamic chunk: 12 bytes of position, 4 of colour and 8 of texture
// coordinates, 24 in all. Draw copies raw bytes into these structs, so the order of the fields
// matters as much as the size.
struct HaloCorner
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloCorner) == 24, "the chunk's layout");

class HaloTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_Halos = static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager)));
        m_Halos->Reset();
        // The manager is put into the global context because halo components are not handed one by
        // the tests, yet their entries are expected in m_Halos. TearDown empties the slot before
        // destroying the manager, so the context never holds a dead pointer.
        GetManagerContext().m_Managers[ManagerContext::kHaloManager] = m_Halos;
        // Draw calls the manager directly instead of going through RenderCameras, so the current
        // camera has to be set by hand.
        m_Render->SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        GetManagerContext().m_Managers[ManagerContext::kHaloManager] = nullptr;
        DestroyObject(m_Halos);
        RenderFixture::TearDown();
    }

    // Reserves an entry and then fills it; the handle returned is what DeleteHalo takes. The
    // default layer mask of 1 has only the bit of layer 0 set.
    int AddHalo(const Vector3f& position, float size, ColorRGBA32 color = ColorRGBA32(200, 100, 40, 255), UInt32 layers = 1)
    {
        const int handle = m_Halos->AddHalo();
        m_Halos->UpdateHalo(handle, position, color, size, layers);
        return handle;
    }

    // Draws the halos for the main camera and reads back what the chunk holds.
    std::vector<HaloCorner> Draw()
    {
        m_GL.Clear();
        m_Halos->RenderRenderable(HaloManager::kRenderQueue, nullptr, std::string());
        std::vector<HaloCorner> corners;
        const std::vector<std::string> draws = m_GL.CallsOf({"glDrawArrays"});
        // No draw and more than one draw both give an empty result, so a test that expects corners
        // also proves that a single draw was made.
        if (draws.size() != 1)
            return corners;
        int count = 0;
        // The pattern accepts only a triangle strip that starts at vertex 0, which is why the copy
        // below can begin at the start of the chunk.
        if (std::sscanf(draws[0].c_str(), "glDrawArrays(GL_TRIANGLE_STRIP, 0, %d)", &count) != 1)
            return corners;
        DynamicGLESVBO& chunks = static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO());
        // Position is the first field of a vertex, so the pointer of the vertex channel is also
        // the start of the interleaved data, and colour and texture coordinates come along in the
        // same copy.
        const uint8_t* bytes = static_cast<const uint8_t*>(chunks.GetChannelPointer(kShaderChannelVertex));
        corners.resize(size_t(count));
        if (count > 0)
            std::memcpy(corners.data(), bytes, size_t(count) * sizeof(HaloCorner));
        return corners;
    }

    HaloManager* m_Halos = nullptr;
};
}

using namespace halotests;

TEST_F(HaloTest, TheManagerDrawsAtQueue3000ForEveryCameraWhileItLives)
{
    const RenderManager::Renderables& renderables = m_Render->GetRenderables();
    bool found = false;
    for (const auto& entry : renderables)
        found = found || (entry.first == 3000 && entry.second == m_Halos);
    EXPECT_TRUE(found);
    // A camera without a halo layer draws them too.
    AddHalo(Vector3f(0, 0, 20), 1.0f);
    m_GL.Clear();
    m_Render->RenderCameras();
    EXPECT_EQ(m_GL.CallsOf({"glDrawArrays"}), (std::vector<std::string>{"glDrawArrays(GL_TRIANGLE_STRIP, 0, 21)"}));

    // A second manager that comes and goes must leave no entry in the render manager's list, or a
    // later frame would call a destroyed object.
    HaloManager* other = static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager)));
    DestroyObject(other);
    for (const auto& entry : m_Render->GetRenderables())
        EXPECT_NE(entry.second, static_cast<Renderable*>(other));
}

TEST_F(HaloTest, EachHaloIsAFlatConeOf21StripVerticesInViewSpace)
{
    AddHalo(Vector3f(1, 2, 20), 2.0f);
    const std::vector<HaloCorner> corners = Draw();
    ASSERT_EQ(corners.size(), 21u);
    // The camera looks along +z from the origin: view space has z negative in front.
    const Vector3f p = m_Camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 20));
    // The centre is lifted towards the camera by a third of the size, which makes the flat square
    // a cone: at size 2, z goes from -20 to about -19.334.
    const Vector3f centre(p.x, p.y, p.z + 0.333f * 2.0f);
    // Each row holds the x and y offset in units of the size, then u and v, which are (offset + 1)
    // / 2. The ninth row repeats the first to close the ring.
    const float rim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f}, {1, 1, 1, 1},
        {0, 1, 0.5f, 1}, {-1, 1, 0, 1}, {-1, 0, 0, 0.5f}};
    // The centre takes 12 of the 21 vertices and the rim the other 9, at 2, 4 and so on to 18. The
    // doubled centre at both ends yields triangles without area, so consecutive halos can share
    // one strip without a visible bridge.
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
    {
        ExpectNear(corners[size_t(i)].position, centre, 1e-4f, "centre " + std::to_string(i));
        EXPECT_EQ(corners[size_t(i)].u, 0.5f) << i;
        EXPECT_EQ(corners[size_t(i)].v, 0.5f) << i;
    }
    for (int k = 0; k < 9; ++k)
    {
        const HaloCorner& c = corners[size_t(2 + 2 * k)];
        ExpectNear(c.position, Vector3f(p.x + rim[k][0] * 2.0f, p.y + rim[k][1] * 2.0f, p.z), 1e-4f, "rim " + std::to_string(k));
        EXPECT_EQ(c.u, rim[k][2]) << k;
        EXPECT_EQ(c.v, rim[k][3]) << k;
    }
    for (const HaloCorner& c : corners)
        EXPECT_EQ(c.color, ColorRGBA32(200, 100, 40, 255));
}

TEST_F(HaloTest, HalosFadeToBlackWithinTwoRadiiAndVanishNearerThanOne)
{
    // At size 5 the fade runs from distance 10 down to 5. At 7.5 it is (7.5 - 5) / 5 * 255 =
    // 127.5, and the rounded 128 halves the channels: 200 becomes 100, and 255 becomes 127 because
    // the fraction is dropped. At exactly 5 the halo is still drawn, though black.
    const struct
    {
        float distance;
        bool drawn;
        ColorRGBA32 color;
    } cases[] = {
        {20.0f, true, ColorRGBA32(200, 100, 40, 255)},
        {10.0f, true, ColorRGBA32(200, 100, 40, 255)},
        // f = 127.5, taken to 128: half brightness.
        {7.5f, true, ColorRGBA32(100, 50, 20, 127)},
        {5.0f, true, ColorRGBA32(0, 0, 0, 0)},
        {4.99f, false, ColorRGBA32()},
        {-10.0f, false, ColorRGBA32()},
    };
    for (const auto& c : cases)
    {
        const int handle = AddHalo(Vector3f(0, 0, c.distance), 5.0f);
        const std::vector<HaloCorner> corners = Draw();
        if (!c.drawn)
            EXPECT_TRUE(corners.empty()) << c.distance;
        else
        {
            ASSERT_EQ(corners.size(), 21u) << c.distance;
            EXPECT_EQ(corners[2].color, c.color) << c.distance;
        }
        // Without this the next case would find two halos, and a drawn one would give 42 corners
        // instead of 21.
        m_Halos->DeleteHalo(handle);
    }
}

TEST_F(HaloTest, HalosOnLayersTheCameraDoesNotShowAreSkipped)
{
    m_Camera->SetCullingMask(1u << 3);
    AddHalo(Vector3f(0, 0, 20), 1.0f, ColorRGBA32(10, 10, 10, 255), 1u << 3);
    AddHalo(Vector3f(0, 0, 30), 1.0f, ColorRGBA32(20, 20, 20, 255), 1u << 4);
    const std::vector<HaloCorner> corners = Draw();
    ASSERT_EQ(corners.size(), 21u);
    // Both halos lie beyond two radii, so their colours are unfaded and the first corner tells
    // which of them was kept.
    EXPECT_EQ(corners[0].color, ColorRGBA32(10, 10, 10, 255));
}

TEST_F(HaloTest, OfMoreHalosThanOneDrawHoldsTheRestAreLeftOutWithOneLinePerCamera)
{
    // One halo more than fits: 3120 * 21 = 65520 vertices. The last one added carries its own
    // colour, so the colour of the final corner shows that it was the one left out.
    for (int i = 0; i < 3121; ++i)
        AddHalo(Vector3f(0, 0, 20.0f + 0.01f * float(i)), 1.0f, i == 3120 ? ColorRGBA32(1, 2, 3, 4) : ColorRGBA32(200, 100, 40, 255));
    LogCapture log;
    std::vector<HaloCorner> corners = Draw();
    ASSERT_EQ(corners.size(), size_t(3120 * 21));
    EXPECT_NE(corners.back().color, ColorRGBA32(1, 2, 3, 4));
    // The second draw with the same camera must add no line; the count rises to 2 only after
    // another camera has been made current.
    Draw();
    EXPECT_EQ(log.CountContaining("only the first 3120 are drawn"), 1);
    EXPECT_TRUE(log.Contains("Camera 'Main' sees 3121 halos")) << testing::PrintToString(log.Messages());
    RecordingCamera* other = NewCamera("Other");
    m_Render->SetCurrentCamera(other);
    Draw();
    EXPECT_EQ(log.CountContaining("only the first 3120 are drawn"), 2);
}

TEST_F(HaloTest, TheBuiltInHaloMaterialIsMadeFromTextAndHidden)
{
    Halvo::Material* material = HaloManager::GetHaloMaterial();
    ASSERT_NE(material, nullptr);
    // The second call has to return the same object: the material is shared, not made anew for
    // each caller.
    EXPECT_EQ(material, HaloManager::GetHaloMaterial());
    EXPECT_EQ(material->GetHideFlags(), 13 & 0xF);
    EXPECT_EQ(material->GetShader()->GetRuntimeShader()->GetName(), "__Builtin/Halo");
    EXPECT_TRUE(material->GetShader()->IsSupported());
    EXPECT_EQ(material->GetShader()->GetPassCount(0), 1);
}

TEST_F(HaloTest, AHaloComponentKeepsItsEntryWhileEnabledAndFollowsItsTransform)
{
    Halvo::GameObject& glow = NewGameObject("Glow", "Halo");
    glow.SetLayer(5);
    Halo* halo = glow.QueryComponent<Halo>();
    ASSERT_NE(halo, nullptr);
    ASSERT_NE(halo->GetHandle(), 0);
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    glow.QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    // This refers into the manager's own list, so it may be read only until the component is
    // disabled below, which removes the entry.
    const HaloManager::Halo& entry = m_Halos->GetHalos()[0];
    EXPECT_EQ(entry.position, Vector3f(1, 2, 3));
    // The test sets neither size nor colour, so these are the values the component starts with.
    // The layer mask is derived from the game object: layer 5 gives 1 << 5 = 32.
    EXPECT_EQ(entry.size, 5.0f);
    EXPECT_EQ(entry.color, ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(entry.layers, 1u << 5);
    halo->SetEnabled(false);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
    // Handle 0 stands for having no entry; enabling the component again has to register a new one.
    EXPECT_EQ(halo->GetHandle(), 0);
    halo->SetEnabled(true);
    EXPECT_EQ(m_Halos->GetHalos().size(), 1u);
}

TEST_F(HaloTest, AStoredHaloOfNonFiniteSizeIsReportedAndNotDrawn)
{
    Halvo::GameObject& glow = NewGameObject("Bad glow", "Halo");
    Halo& halo = *glow.QueryComponent<Halo>();
    halo.SetEnabled(false);
    halo.SetSize(std::numeric_limits<float>::infinity());
    LogCapture log;
    // Loading reports the bad size, and enabling afterwards must neither register an entry nor
    // repeat the line, hence a count of exactly 1 over both steps.
    halo.AwakeFromLoad(kDidLoadFromDisk);
    halo.SetEnabled(true);
    EXPECT_EQ(log.CountContaining("Halo 'Bad glow' has a size that is not a finite number"), 1);
    EXPECT_EQ(halo.GetHandle(), 0);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
}
