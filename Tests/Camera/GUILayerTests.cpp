// The GUI layer and its elements: the registry that changes only when a layer draws, drawing
// back to front by local depth through each camera's culling mask as the camera's last step,
// and hit tests over the screen rectangles.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Tests/Camera/Support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CameraTest;

// "name" of every element drawn, in order, then "layer done" after each GUI layer's drawing.
static std::vector<std::string>& GUIDrawn()
{
    static std::vector<std::string> drawn;
    return drawn;
}

// An element under the GUI texture's class whose drawing is noted and whose rectangle a test
// sets.
class NotingGUIElement : public GUITexture
{
public:
    explicit NotingGUIElement(ObjectCreationMode mode) : GUITexture(mode) {}
    void RenderGUIElement(Shader*, const std::string& tag) override { GUIDrawn().push_back(GetName() + (tag.empty() ? "" : " " + tag)); }
    Rectf GetScreenRect(Camera* camera) override
    {
        m_AskedCamera = camera;
        return m_Rect;
    }
    Rectf m_Rect;
    Camera* m_AskedCamera = nullptr;
};

class GUILayerTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        GUIDrawn().clear();
        // What earlier tests queued goes before this one starts.
        GUILayer::GetGUIElements().apply_delayed();
    }

    NotingGUIElement& NewElement(const std::string& name, float z, const Rectf& rect = Rectf(0, 0, 320, 480), int layer = 0)
    {
        Halvo::GameObject& gameObject = NewGameObject(name);
        gameObject.SetLayer(layer);
        gameObject.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.5f, z));
        NotingGUIElement* element = new NotingGUIElement(kCreateObjectDefault);
        element->Reset();
        element->m_Rect = rect;
        gameObject.AddComponent(element);
        return *element;
    }

    GUILayer& AddGUILayer(Camera& camera)
    {
        std::string error;
        Halvo::Component* layer = AddComponent(camera.GetGameObject(), ClassID(GUILayer), nullptr, &error);
        EXPECT_NE(layer, nullptr) << error;
        return *static_cast<GUILayer*>(layer);
    }

    // One frame of every camera, the GUI drawing it gave.
    std::vector<std::string> RenderFrame()
    {
        GUIDrawn().clear();
        m_Render->RenderCameras();
        return GUIDrawn();
    }

    static std::string HitName(GUIElement* element) { return element != nullptr ? element->GetName() : std::string("(none)"); }
};

TEST_F(GUILayerTest, TheRegistryChangesOnlyWhenALayerDrawsSoAFramesElementsStayPut)
{
    GUILayer& layer = AddGUILayer(*m_Camera);
    NotingGUIElement& early = NewElement("Early", 1);
    // Enabled during the frame: neither hit nor drawn until a layer draws.
    EXPECT_EQ(layer.HitTest(Vector2f(100, 100)), nullptr);
    EXPECT_FALSE(GUILayer::GetGUIElements().contains(PPtr<GUIElement>(&early)));
    EXPECT_EQ(RenderFrame(), std::vector<std::string>{"Early"});
    EXPECT_EQ(HitName(layer.HitTest(Vector2f(100, 100))), "Early");

    // Disabled during a frame: still hit until the next drawing, which leaves it out.
    NotingGUIElement& late = NewElement("Late", 2);
    early.SetEnabled(false);
    EXPECT_EQ(HitName(layer.HitTest(Vector2f(100, 100))), "Early");
    EXPECT_EQ(RenderFrame(), std::vector<std::string>{"Late"});
    EXPECT_EQ(HitName(layer.HitTest(Vector2f(100, 100))), "Late");

    // Queued changes apply in order: off and on again stays in once; on and off leaves it out.
    early.SetEnabled(true);
    late.SetEnabled(false);
    late.SetEnabled(true);
    late.SetEnabled(false);
    EXPECT_EQ(RenderFrame(), std::vector<std::string>{"Early"});
    early.SetEnabled(false);
    early.SetEnabled(true);
    EXPECT_EQ(RenderFrame(), std::vector<std::string>{"Early"});

    // A destroyed element is neither drawn nor hit, whether or not a layer drew since.
    DestroyObject(&early.GetGameObject());
    EXPECT_EQ(layer.HitTest(Vector2f(100, 100)), nullptr);
    EXPECT_TRUE(RenderFrame().empty());
}

TEST_F(GUILayerTest, ElementsDrawLastBackToFrontByLocalDepthAndOnlyForCamerasThatSeeTheirLayer)
{
    AddGUILayer(*m_Camera);
    // Depth is the transform's local z: a parent far behind does not move its child back.
    NotingGUIElement& front = NewElement("Front", 3);
    Halvo::GameObject& parent = NewGameObject("Parent");
    parent.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -100));
    front.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    front.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.5f, 3));
    NewElement("Back", -1.5f);
    NewElement("Middle", 2);
    NewElement("Hidden", 0, Rectf(0, 0, 320, 480), 9);
    m_Camera->SetCullingMask(~(1u << 9));
    EXPECT_EQ(RenderFrame(), (std::vector<std::string>{"Back", "Middle", "Front"}));

    // A second camera with a GUI layer of its own draws the same registry through its own mask,
    // one camera at a time; a camera without a GUI layer draws no elements.
    RecordingCamera* second = NewCamera("Second");
    second->SetDepth(1);
    second->SetCullingMask(1u << 9);
    AddGUILayer(*second);
    NewCamera("Plain")->SetDepth(2);
    EXPECT_EQ(RenderFrame(), (std::vector<std::string>{"Back", "Middle", "Front", "Hidden"}));

    // A disabled GUI layer draws nothing; the layer never joins its camera's render layers, so
    // each element is drawn once a camera.
    second->QueryComponent<GUILayer>()->SetEnabled(false);
    EXPECT_TRUE(second->GetRenderLayers().empty());
    EXPECT_TRUE(m_Camera->GetRenderLayers().empty());
    EXPECT_EQ(RenderFrame(), (std::vector<std::string>{"Back", "Middle", "Front"}));

    // The replacement tag of a camera's render with a replacement shader reaches the elements.
    Shader* replacement = NewShader("Replacement", {Pass(kLightModeAlways)});
    GUIDrawn().clear();
    m_Camera->StandaloneRender(0, replacement, "RenderType");
    EXPECT_EQ(GUIDrawn(), (std::vector<std::string>{"Back RenderType", "Middle RenderType", "Front RenderType"}));
}

TEST_F(GUILayerTest, AHitIsTheFrontmostElementUnderThePointInTheCamerasViewport)
{
    GUILayer& layer = AddGUILayer(*m_Camera);
    NotingGUIElement& box = NewElement("Box", 0, Rectf(10, 20, 30, 40));
    NewElement("Behind", -1, Rectf(0, 0, 100, 100));
    NewElement("Ignored", 5, Rectf(0, 0, 320, 480), 2);
    NotingGUIElement& unseen = NewElement("Unseen", 6, Rectf(0, 0, 320, 480), 9);
    m_Camera->SetCullingMask(~(1u << 9));
    const std::vector<std::string> drawn = RenderFrame();
    // Layer 2 is drawn, it is only never hit.
    EXPECT_EQ(drawn, (std::vector<std::string>{"Behind", "Box", "Ignored"}));

    const struct
    {
        float x, y;
        const char* hit;
    } points[] = {
        {10, 20, "Box"},       // the lower left corner is in
        {39.9f, 59.9f, "Box"}, // just inside the upper right
        {40, 30, "Behind"},    // the right edge is out
        {25, 60, "Behind"},    // the top edge is out
        {9.9f, 30, "Behind"},
        {150, 150, "(none)"},  // only the ignored and unseen elements are there
    };
    for (const auto& point : points)
        EXPECT_EQ(HitName(layer.HitTest(Vector2f(point.x, point.y))), point.hit) << point.x << ", " << point.y;
    EXPECT_EQ(box.m_AskedCamera, m_Camera);
    EXPECT_EQ(unseen.m_AskedCamera, nullptr) << "an element the camera does not see is not even asked";

    // At equal depth the smaller instance ID wins, whichever was made first.
    NotingGUIElement& first = NewElement("First", 7, Rectf(200, 200, 10, 10));
    NotingGUIElement& second = NewElement("Second", 7, Rectf(200, 200, 10, 10));
    RenderFrame();
    const std::string smaller = first.GetInstanceID() < second.GetInstanceID() ? "First" : "Second";
    EXPECT_EQ(HitName(layer.HitTest(Vector2f(205, 205))), smaller);

    // A point outside the camera's viewport hits nothing, whatever lies there on the screen; inside
    // it, the point is taken to window pixels through the viewport.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(layer.HitTest(Vector2f(200, 100)), nullptr);
    EXPECT_EQ(HitName(layer.HitTest(Vector2f(5, 30))), "Box") << "(5, 30) is (10, 30) of the window at half the width";
    EXPECT_EQ(layer.HitTest(Vector2f(-1, 10)), nullptr);
}
