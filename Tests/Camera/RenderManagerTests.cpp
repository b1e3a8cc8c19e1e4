// The render manager: cameras filed by depth, the frame's camera loop with its deferred changes,
// the current camera, camera renderables by queue, the window rectangle and the render layers.
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderLayers/FlareLayer.h"
#include "Runtime/Camera/RenderLayers/HaloLayer.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

using namespace CameraTest;

namespace
{
typedef CameraFixture RenderManagerTest;
typedef std::vector<std::string> CameraList;
typedef std::vector<std::pair<int, Renderable*>> Entries;

Entries EntriesOf(const RenderManager& render)
{
    return Entries(render.GetRenderables().begin(), render.GetRenderables().end());
}

// Cameras that switch themselves off when they are told to cull.
std::vector<Camera*>& DisableOnPreCull()
{
    static std::vector<Camera*> cameras;
    return cameras;
}

void PreCullHandler(void* receiver, int, MessageData&)
{
    Camera* camera = static_cast<Camera*>(static_cast<Object*>(receiver));
    RenderedCameras().push_back(camera->GetName() + ":cull");
    if (std::find(DisableOnPreCull().begin(), DisableOnPreCull().end(), camera) != DisableOnPreCull().end())
        camera->SetEnabled(false);
}

void RegisterPreCullHandler()
{
    Halvo::GameObject::RegisterMessageHandler(ClassID(Camera), kPreCull, &PreCullHandler, nullptr);
}

// A renderable that notes its calls.
class NotingRenderable : public Renderable
{
public:
    explicit NotingRenderable(const std::string& name) : m_Name(name) {}
    void RenderRenderable(int queue, Shader*, const std::string&) override
    {
        RenderedCameras().push_back(m_Name + ":render " + std::to_string(queue));
    }
    void PreCull() override { RenderedCameras().push_back(m_Name + ":precull"); }

private:
    std::string m_Name;
};
}

TEST_F(RenderManagerTest, CamerasAreFiledByDepthInTheOrderTheyWereAdded)
{
    RecordingCamera* a = NewCamera("A");
    RecordingCamera* b = NewCamera("B");
    RecordingCamera* c = NewCamera("C");
    c->SetDepth(-1);
    RenderTexture* texture = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    RecordingCamera* d = NewCamera("D");
    d->SetDepth(-5);
    d->SetTargetTexture(texture);
    RecordingCamera* e = NewCamera("E");
    e->SetDepth(10);
    e->SetTargetTexture(texture);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"C", "A", "B"}));
    EXPECT_EQ(Names(m_Render->GetOffscreenCameras()), (CameraList{"D", "E"}));

    // Enabled again, a camera goes behind the others of its depth.
    a->SetEnabled(false);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"C", "B"}));
    a->SetEnabled(true);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"C", "B", "A"}));

    // A camera whose game object goes inactive leaves; a destroyed one is passed over.
    b->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"C", "A"}));
    b->GetGameObject().Activate();
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"C", "A", "B"}));
    (void)e;
}

TEST_F(RenderManagerTest, TheFrameRendersOnScreenCamerasInDepthOrderAndNeverTextureCameras)
{
    ScopedTestMessageHandlers handlers(&RegisterPreCullHandler);
    RecordingCamera* a = NewCamera("A");
    NewCamera("B");
    RecordingCamera* c = NewCamera("C");
    c->SetDepth(-1);
    RenderTexture* texture = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    RecordingCamera* t = NewCamera("T");
    t->SetDepth(-100);
    t->SetTargetTexture(texture);
    // A camera without a valid view is culled and rendered by nobody.
    RecordingCamera* invalid = NewCamera("Invalid");
    invalid->SetNear(0);

    m_Render->RenderCameras();
    EXPECT_EQ(RenderedCameras(), (CameraList{"C:cull", "C:2", "A:cull", "A:2", "B:cull", "B:2", "Invalid:2"}));
    EXPECT_EQ(m_Render->GetCurrentCamera(), invalid);
    EXPECT_FALSE(m_Render->IsInsideRendering());

    // A camera switched off while culling is not rendered that frame, nor listed afterwards.
    RenderedCameras().clear();
    DisableOnPreCull() = {a};
    m_Render->RenderCameras();
    DisableOnPreCull().clear();
    EXPECT_EQ(RenderedCameras(), (CameraList{"C:cull", "C:2", "A:cull", "B:cull", "B:2", "Invalid:2"}));
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"C", "B", "Invalid"}));
}

TEST_F(RenderManagerTest, ChangesDuringTheFrameWaitForItsEndRemovalsFirst)
{
    RecordingCamera* a = NewCamera("A");
    RecordingCamera* b = NewCamera("B");
    RecordingCamera* late = NewCamera("Late");
    late->SetEnabled(false);
    RecordingCamera* flicker = NewCamera("Flicker");
    flicker->SetEnabled(false);

    // While A renders: Late is switched on, Flicker on and off again, B moves in front.
    a->m_OnRender = [&](RecordingCamera&) {
        late->SetEnabled(true);
        flicker->SetEnabled(true);
        flicker->SetEnabled(false);
        b->SetDepth(-1);
        EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"A", "B"}));
    };
    m_Render->RenderCameras();
    EXPECT_EQ(RenderedCameras(), (CameraList{"A:2", "B:2"}));
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"B", "A", "Late"}));

    // The camera switched on mid-frame renders from the next frame on.
    a->m_OnRender = nullptr;
    RenderedCameras().clear();
    m_Render->RenderCameras();
    EXPECT_EQ(RenderedCameras(), (CameraList{"B:2", "A:2", "Late:2"}));

    // A camera removed while rendering stays listed, unrendered, until the frame ends.
    RenderedCameras().clear();
    b->m_OnRender = [&](RecordingCamera&) { late->SetEnabled(false); };
    m_Render->RenderCameras();
    EXPECT_EQ(RenderedCameras(), (CameraList{"B:2", "A:2"}));
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{"B", "A"}));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnScreenOneCurrent)
{
    RecordingCamera* a = NewCamera("A");
    RecordingCamera* b = NewCamera("B");
    b->SetDepth(-1);
    m_Render->SetCurrentCamera(a);
    a->SetEnabled(false);
    EXPECT_EQ(m_Render->GetCurrentCamera(), b);
    b->SetEnabled(false);
    EXPECT_EQ(m_Render->GetCurrentCamera(), nullptr);

    // Removed while the frame runs, the current camera is still listed: the next one takes over.
    a->SetEnabled(true);
    b->SetEnabled(true);
    Camera* currentAfterRemoval = a;
    b->m_OnRender = [&](RecordingCamera& self) {
        self.SetEnabled(false);
        currentAfterRemoval = m_Render->GetCurrentCamera();
    };
    m_Render->RenderCameras();
    EXPECT_EQ(currentAfterRemoval, a);

    // A destroyed current camera leaves no dangling pointer behind.
    m_Render->SetCurrentCamera(a);
    DestroyObject(&a->GetGameObject());
    EXPECT_EQ(m_Render->GetCurrentCamera(), nullptr);
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), (CameraList{}));
}

TEST_F(RenderManagerTest, CameraRenderablesKeepQueueOrderAndArePreCulledByEveryCamera)
{
    NotingRenderable halo("halo"), projector("projector"), script("script");
    m_Render->AddCameraRenderable(&halo, 3000);
    m_Render->AddCameraRenderable(&projector, 2501);
    m_Render->AddCameraRenderable(&script, 2000);
    m_Render->AddCameraRenderable(&halo, 2000);
    EXPECT_EQ(EntriesOf(*m_Render), (Entries{{2000, &script}, {2000, &halo}, {2501, &projector}, {3000, &halo}}));

    NewCamera("A");
    m_Render->RenderCameras();
    EXPECT_EQ(RenderedCameras(), (CameraList{"script:precull", "halo:precull", "projector:precull", "halo:precull", "A:2"}));

    m_Render->RemoveCameraRenderable(&halo);
    EXPECT_EQ(EntriesOf(*m_Render), (Entries{{2000, &script}, {2501, &projector}}));
}

TEST_F(RenderManagerTest, TheWindowReachesOnScreenCamerasWithAnImplicitAspectOnly)
{
    RenderManager* fresh = Keep(static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager))));
    EXPECT_EQ(fresh->GetWindowRect(), Rectf(0, 0, 128, 128));
    EXPECT_EQ(fresh->GetViewRect(), Rectf(0, 0, 128, 128));
    EXPECT_EQ(std::vector<int>(fresh->GetCurrentViewPort(), fresh->GetCurrentViewPort() + 4), (std::vector<int>{0, 0, 128, 128}));

    RecordingCamera* implicit = NewCamera("Implicit");
    RecordingCamera* fixed = NewCamera("Fixed");
    fixed->SetAspect(2.0f);
    RenderTexture* texture = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    RecordingCamera* offscreen = NewCamera("Offscreen");
    offscreen->SetTargetTexture(texture);
    RecordingCamera* disabled = NewCamera("Disabled");
    disabled->SetEnabled(false);
    for (RecordingCamera* camera : {implicit, fixed, offscreen, disabled})
        camera->m_WindowSizeChanges = 0;

    const Rectf laidOutFor(0, 0, 320, 480);
    m_Render->SetWindowRect(Rectf(10, 20, 480, 320), &laidOutFor);
    EXPECT_EQ(m_Render->GetWindowRect(), Rectf(10, 20, 480, 320));
    EXPECT_EQ(m_Render->GetViewRect(), laidOutFor);
    EXPECT_EQ(m_Render->GetZeroBaseWindowRect(), Rectf(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(implicit->GetAspect(), 1.5f);
    EXPECT_EQ(fixed->GetAspect(), 2.0f);
    EXPECT_EQ(implicit->m_WindowSizeChanges, 1);
    EXPECT_EQ(fixed->m_WindowSizeChanges, 1);
    EXPECT_EQ(offscreen->m_WindowSizeChanges, 0);
    EXPECT_EQ(disabled->m_WindowSizeChanges, 0);

    m_Render->SetWindowRect(Rectf(0, 0, 320, 480), nullptr);
    EXPECT_EQ(m_Render->GetViewRect(), Rectf(0, 0, 320, 480));
}

TEST_F(RenderManagerTest, RenderLayersJoinTheCameraOfTheirGameObjectOnly)
{
    // Without a camera on the game object a layer joins nothing, and goes quietly. Adding a
    // layer through the component machinery brings a camera along, so this one is attached
    // by hand, as a damaged scene could hold it.
    Halvo::GameObject& lonely = NewGameObject("Lonely");
    HaloLayer* orphan = new HaloLayer(kCreateObjectDefault);
    orphan->Reset();
    lonely.AddComponent(orphan);
    EXPECT_TRUE(orphan->IsAddedToManager());
    orphan->SetEnabled(false);
    orphan->SetEnabled(true);
    EXPECT_EQ(lonely.QueryComponent<Camera>(), nullptr);

    Halvo::GameObject& gameObject = NewGameObject("Main", "Camera", "FlareLayer");
    Camera* camera = gameObject.QueryComponent<Camera>();
    std::string error;
    HaloLayer* halo = static_cast<HaloLayer*>(AddComponent(gameObject, ClassID(HaloLayer), nullptr, &error));
    ASSERT_NE(halo, nullptr) << error;
    FlareLayer* flare = gameObject.QueryComponent<FlareLayer>();
    EXPECT_EQ(camera->GetRenderLayers(), (std::vector<CameraRenderable*>{flare, halo}));

    flare->SetEnabled(false);
    EXPECT_EQ(camera->GetRenderLayers(), (std::vector<CameraRenderable*>{halo}));
    flare->SetEnabled(true);
    EXPECT_EQ(camera->GetRenderLayers(), (std::vector<CameraRenderable*>{halo, flare}));
    gameObject.Deactivate(Halvo::kNormalDeactivate);
    EXPECT_TRUE(camera->GetRenderLayers().empty());
    EXPECT_EQ(Names(m_Render->GetOnscreenCameras()), CameraList{});
}
