// The renderer component: its material list, its place in the scene kept through the update
// queue, its visibility messages, what it fills into a scene slot, and its stored form.
#include "External/varnix/Library/intshader.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

// The second rectangle has other proportions, so the check shows that the window's own rectangle
// is handed back and not the one passed by pointer.
TEST(RenderManager, KeepsTheWindowRectangle)
{
    RenderManager manager(kCreateObjectDefault);
    const Rectf fixed(0, 0, 320, 480);
    manager.SetWindowRect(Rectf(0, 0, 480, 320), &fixed);
    EXPECT_EQ(manager.GetWindowRect(), Rectf(0, 0, 480, 320));
}

namespace
{
typedef std::vector<std::string> Names;

// A pass that counts the visibility news its shader forwards, and may ask for them or read the
// rendered image as a grab pass does.
class HandMadePass : public Varnix::Pass
{
public:
    // The two switches are fixed for the life of the pass; the answers below depend on nothing
    // else.
    HandMadePass(bool wantsVisibility, bool grabs) : m_WantsVisibility(wantsVisibility), m_Grabs(grabs) {}
    bool WantsVisibilityEvents() override { return m_WantsVisibility; }
    // Up on appearing and down on going, so the counter is a balance: 1 while visible, 0 when the
    // news came in pairs, and anything else shows a message sent twice or lost.
    void BecameVisible() override { ++m_Visible; }
    void BecameInvisible() override { --m_Visible; }
    bool IsPassSupported() override { return true; }
    // The base class collects first and the grab need is then added with "or", so a flag another
    // pass already raised is never lowered.
    void CollectChannels(Varnix::ChannelAssigns& out, bool& hasGrabPass) override
    {
        Varnix::Pass::CollectChannels(out, hasGrabPass);
        hasGrabPass = hasGrabPass || m_Grabs;
    }
    int m_Visible = 0;

protected:
    // Protected, so a pass can be neither put on the stack nor deleted by the tests; the
    // material's shader is what holds it.
    ~HandMadePass() override {}

private:
    bool m_WantsVisibility;
    bool m_Grabs;
};

// A material whose shader's only pass is a hand-made one; the caller destroys both.
Halvo::Material* NewMaterial(bool wantsVisibility = false, bool needsRenderTexture = false)
{
    // Built from the inside out: pass into sub shader, sub shader into the runtime shader, and
    // linking only once that is complete. The Shader object wraps the result and the material
    // refers to the Shader.
    Varnix::IntShader* runtime = new Varnix::IntShader();
    Varnix::SubShader* subShader = new Varnix::SubShader(Varnix::ShaderState());
    subShader->AddPass(new HandMadePass(wantsVisibility, needsRenderTexture));
    runtime->AddSubShader(subShader);
    runtime->Link();
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->SetRuntimeShader(runtime);
    Halvo::Material* material = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
    material->Reset();
    material->SetShader(shader);
    return material;
}

int VisibleCount(Halvo::Material* material)
{
    // The cast is unchecked and holds only for materials from NewMaterial, whose first pass of the
    // first sub shader is a HandMadePass. Any other material here is undefined behaviour.
    return static_cast<HandMadePass*>(material->GetShader()->GetRuntimeShader()->GetSubShader(0).GetPass(0))->m_Visible;
}

// Renderer components on game objects in a scene of the test's own; the update queue starts
// empty.
class RendererComponent : public testing::Test
{
protected:
    void SetUp() override
    {
        // Drains what earlier tests may have queued and drops the calls recorded so far, so both
        // start empty for the test.
        Renderer::UpdateAllRenderers();
        RecordedCalls().clear();
    }
    void TearDown() override
    {
        // Renderers go before the materials they use. The last drain follows once everything is
        // destroyed, so the next test does not inherit a queue.
        for (DrawnObject& drawn : m_Drawn)
            drawn.Destroy();
        for (Object* object : m_Objects)
        {
            // The shader is looked up through its material, so it has to be destroyed while the
            // material still exists.
            if (Halvo::Material* material = dynamic_cast<Halvo::Material*>(object))
                DestroyObject(static_cast<Shader*>(material->GetShaderPPtr()));
            DestroyObject(object);
        }
        Renderer::UpdateAllRenderers();
    }

    // The new renderer is only queued: it has no node in the scene until the test drains the
    // queue. Its mesh is a box reaching one unit from its centre on each axis.
    DrawnObject& Make(const std::string& name, const Vector3f& position, bool wantsWillRenderObject = false)
    {
        m_Drawn.push_back(MakeDrawnObject(name, position, AABB(Vector3f::zero, Vector3f::one), wantsWillRenderObject));
        return m_Drawn.back();
    }
    template <class T>
    T* Keep(T* object)
    {
        // Kept objects are destroyed in TearDown, together with a material's shader, so a test
        // that destroys a material itself must not pass it through here.
        m_Objects.push_back(object);
        return object;
    }

    ScopedScene m_Scene;
    ScopedVisibilityListeners m_Listeners;
    // Stable addresses: tests keep references to elements.
    std::deque<DrawnObject> m_Drawn;
    std::vector<Object*> m_Objects;
};
}

// The list changes length only through the count or by replacing the whole array. Writing at an
// index never extends it, and each accepted change sets the dirty bits.
TEST_F(RendererComponent, TheMaterialListStartsWithOneEmptyEntryAndOnlyTheCountGrowsIt)
{
    MeshRenderer* renderer = Make("Ball", Vector3f::zero).renderer;
    Halvo::Material* first = Keep(NewMaterial());
    Halvo::Material* second = Keep(NewMaterial());
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);
    MeshRenderer fresh(kCreateObjectDefault);
    EXPECT_EQ(fresh.GetDirtyBits(), 3);
    EXPECT_EQ(fresh.GetMaterialCount(), 1);

    // The bits are cleared before each step, so what is read afterwards comes from that one call.
    renderer->ClearDirty();
    renderer->SetMaterialCount(1);
    EXPECT_EQ(renderer->GetDirtyBits(), 0) << "an unchanged count marks nothing";
    renderer->SetMaterialCount(3);
    EXPECT_EQ(renderer->GetDirtyBits(), 3);
    ASSERT_EQ(renderer->GetMaterialCount(), 3);

    renderer->ClearDirty();
    renderer->SetMaterial(PPtr<Halvo::Material>(first), 2);
    EXPECT_EQ(renderer->GetDirtyBits(), 3);
    // Index 2 is the last entry after growing to three. Its neighbour at 1 is still empty, so
    // growing adds empty references and not copies of the first.
    EXPECT_EQ(renderer->GetMaterial(2).GetInstanceID(), first->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(1).GetInstanceID(), 0);

    // Writing outside the list is refused with a line naming the renderer; the list stays.
    for (int index : {3, -1, 1 << 30})
    {
        LogCapture log;
        renderer->ClearDirty();
        renderer->SetMaterial(PPtr<Halvo::Material>(second), index);
        ASSERT_EQ(log.Count(), 1u) << index;
        EXPECT_TRUE(log.Contains("'Ball'")) << log.Messages()[0];
        // The report also carries the renderer as its context, besides the name in the text.
        EXPECT_EQ(log.Reports()[0].context, renderer);
        EXPECT_EQ(renderer->GetMaterialCount(), 3);
        EXPECT_EQ(renderer->GetDirtyBits(), 0);
    }
    // Reading outside the list, unlike writing, answers with an empty reference.
    EXPECT_EQ(renderer->GetMaterial(3).GetInstanceID(), 0);

    // The array replaces the list outright, so the length drops from three to two. A count of 0 is
    // accepted too and leaves no entry at all.
    renderer->SetMaterialArray({PPtr<Halvo::Material>(second), PPtr<Halvo::Material>(first)});
    ASSERT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), second->GetInstanceID());
    renderer->SetMaterialCount(0);
    EXPECT_EQ(renderer->GetMaterialCount(), 0);
}

// The flag is global and is raised as soon as one material in the list needs the image. Each route
// into the list has to look, and an empty entry must not stop the search.
TEST_F(RendererComponent, AMaterialThatNeedsTheRenderedImageSetsTheImageFiltersFlagWhicheverWayItArrives)
{
    Halvo::Material* plain = Keep(NewMaterial());
    Halvo::Material* needy = Keep(NewMaterial(false, true));
    const PPtr<Halvo::Material> none;
    const struct
    {
        const char* what;
        std::function<void(Renderer&)> assign;
        bool required;
    } cases[] = {
        {"set at an index", [&](Renderer& r) { r.SetMaterial(PPtr<Halvo::Material>(needy), 0); }, true},
        {"a plain material at an index", [&](Renderer& r) { r.SetMaterial(PPtr<Halvo::Material>(plain), 0); }, false},
        {"in an array after an empty entry", [&](Renderer& r) { r.SetMaterialArray({none, PPtr<Halvo::Material>(needy)}); }, true},
        {"an array of empty and plain entries", [&](Renderer& r) { r.SetMaterialArray({none, PPtr<Halvo::Material>(plain)}); }, false},
        {"already in the list when the renderer awakes",
            [&](Renderer& r) {
                // Assigning the array has already raised the flag. It is lowered again between the
                // two calls so that only waking can be what raises it.
                r.SetMaterialArray({PPtr<Halvo::Material>(needy)});
                gRenderTextureRequired = false;
                r.AwakeFromLoad(kDefaultAwakeFromLoad);
            },
            true},
    };
    for (const auto& c : cases)
    {
        MeshRenderer* renderer = Make("Screen", Vector3f::zero).renderer;
        // Lowered before each row, since the row before may have left it up.
        gRenderTextureRequired = false;
        c.assign(*renderer);
        EXPECT_EQ(gRenderTextureRequired, c.required) << c.what;
    }
    // Renderers never clear the flag.
    gRenderTextureRequired = true;
    Make("Other", Vector3f::zero).renderer->SetMaterialArray({PPtr<Halvo::Material>(plain)});
    EXPECT_TRUE(gRenderTextureRequired);
    // Put down again so that the global does not reach later tests.
    gRenderTextureRequired = false;
}

// Being switched on only queues a renderer; the drain gives it a node. A renderer switched off
// before the drain must not be filed by its earlier request.
TEST_F(RendererComponent, TheQueueFilesARendererAtTheNextDrainAndOnOffWithinOneFrameLeavesNoTrace)
{
    DrawnObject& ball = Make("Ball", Vector3f(0, 0, 10));
    EXPECT_TRUE(ball.renderer->IsQueuedForUpdate());
    EXPECT_EQ(ball.renderer->GetSceneNode(), nullptr);
    Renderer::UpdateAllRenderers();
    EXPECT_FALSE(ball.renderer->IsQueuedForUpdate());
    ASSERT_NE(ball.renderer->GetSceneNode(), nullptr);
    EXPECT_EQ(FiledIn(*m_Scene, *ball.renderer), 0);
    // The mesh's box is centred on its origin, so the world box is the same size around the
    // object's position.
    EXPECT_EQ(ball.renderer->GetSceneNode()->m_Bounds, AABB(Vector3f(0, 0, 10), Vector3f::one));
    // The node holds a pointer to the base class. The cast compares the same part of the object
    // even if that base does not sit at its start.
    EXPECT_EQ(ball.renderer->GetSceneNode()->m_Renderer, static_cast<BaseRenderer*>(ball.renderer));

    // Switched on and off again before the drain, whichever switch: no node and not a word.
    const struct
    {
        const char* what;
        std::function<void(DrawnObject&, bool)> set;
    } switches[] = {
        {"enabled", [](DrawnObject& d, bool on) { d.renderer->SetEnabled(on); }},
        {"visible", [](DrawnObject& d, bool on) { d.renderer->SetVisible(on); }},
        {"active",
            [](DrawnObject& d, bool on) {
                if (on)
                    d.gameObject->Activate();
                else
                    d.gameObject->Deactivate(Halvo::kNormalDeactivate);
            }},
    };
    Halvo::Culler culler;
    for (const auto& s : switches)
    {
        DrawnObject& blink = Make(std::string("Blink ") + s.what, Vector3f(0, 0, 10));
        s.set(blink, false);
        // The renderer is switched off before its first drain, so it was never filed. The
        // following pair, on and then off, is the case under test and starts from an empty queue.
        Renderer::UpdateAllRenderers();
        s.set(blink, true);
        s.set(blink, false);
        Renderer::UpdateAllRenderers();
        EXPECT_EQ(blink.renderer->GetSceneNode(), nullptr) << s.what;
        CullAlongZ(culler, Vector3f::zero);
    }
    // Three culls saw Ball, yet there is one message: it is sent on the change and not for each
    // cull. The blinking renderers sent nothing.
    EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameVisible"}));

    // Back on, it is filed at the next drain (the frame's renderer step and a level's clean-up).
    DrawnObject& late = m_Drawn.back();
    late.gameObject->Activate();
    EXPECT_EQ(late.renderer->GetSceneNode(), nullptr);
    Renderer::UpdateAllRenderers();
    EXPECT_NE(late.renderer->GetSceneNode(), nullptr);
}

// The message has to go out during the switch itself, with no drain or cull in between, because
// after it the renderer has no node through which a later cull could notice the change.
TEST_F(RendererComponent, ARendererThatACameraSeesHearsAtOnceThatItBecameInvisibleWhenSwitchedOff)
{
    const struct
    {
        const char* what;
        std::function<void(DrawnObject&)> switchOff;
    } cases[] = {
        {"disabled", [](DrawnObject& d) { d.renderer->SetEnabled(false); }},
        {"hidden", [](DrawnObject& d) { d.renderer->SetVisible(false); }},
        {"deactivated", [](DrawnObject& d) { d.gameObject->Deactivate(Halvo::kNormalDeactivate); }},
        {"removed from its game object", [](DrawnObject& d) { d.gameObject->RemoveComponent(d.renderer); }},
    };
    Halvo::Culler culler;
    for (const auto& c : cases)
    {
        DrawnObject& drawn = Make(c.what, Vector3f(0, 0, 10));
        Renderer::UpdateAllRenderers();
        CullAlongZ(culler, Vector3f::zero);
        ASSERT_TRUE(drawn.renderer->IsVisibleInScene()) << c.what;
        // Drops the message about becoming visible, which the cull just caused.
        RecordedCalls().clear();
        c.switchOff(drawn);
        EXPECT_EQ(VisibilityMessages(), (Names{std::string(c.what) + ": OnBecameInvisible"})) << c.what;
        EXPECT_EQ(drawn.renderer->GetSceneNode(), nullptr) << c.what;
        // Leaving the scene is complete at once, so nothing may stay queued that a later drain
        // would act on.
        EXPECT_FALSE(drawn.renderer->IsQueuedForUpdate()) << c.what;
        CullAlongZ(culler, Vector3f::zero);
        EXPECT_TRUE(culler.GetKeptSlots().empty()) << c.what;
        // A renderer taken off its game object no longer goes with it and has to be destroyed on
        // its own.
        if (drawn.renderer->GetGameObjectPtr() == nullptr)
            DestroyObject(drawn.renderer);
        drawn.Destroy();
        // The entry goes from the list as well, or TearDown would destroy the same objects twice.
        m_Drawn.pop_back();
    }
}

// Outside a walk a move re-files the renderer at once. During one only its bounds change and it is
// queued, since moving nodes between lists under the walk would upset it; the drain then puts it
// in its place.
TEST_F(RendererComponent, MovesAndLayerChangesReFileAtOnceOrAtTheNextDrainWhileAWalkRuns)
{
    // As the checks show, the leaves are 3 at x = -12, 4 at -4, 5 at 4 and 6 at 12, and node 0
    // takes what fits none of them.
    m_Scene->SetTrees(SevenNodeTree(), {}, {});
    DrawnObject& ball = Make("Ball", Vector3f(-12, 0, 0));
    Renderer::UpdateAllRenderers();
    ASSERT_EQ(FiledIn(*m_Scene, *ball.renderer), 3);

    ball.transform->SetPosition(Vector3f(12, 0, 0));
    EXPECT_EQ(FiledIn(*m_Scene, *ball.renderer), 6);
    EXPECT_FALSE(ball.renderer->IsQueuedForUpdate());
    // At x = 12 a half width of 40 reaches from -28 to 52, across all the leaves, so the renderer
    // goes to node 0.
    ball.transform->SetLocalScale(Vector3f(40, 1, 1));
    EXPECT_EQ(FiledIn(*m_Scene, *ball.renderer), 0);
    ball.transform->SetLocalScale(Vector3f::one);
    ball.gameObject->SetLayer(5);
    EXPECT_EQ(ball.renderer->GetSceneNode()->m_Layer, 5);
    EXPECT_FALSE(ball.renderer->IsQueuedForUpdate());

    // A script that moves the renderer on hearing it became visible: the walk cannot re-file it.
    m_Listeners.Hook() = [&](Object*, const std::string& message) {
        if (message == "OnBecameVisible")
            ball.transform->SetPosition(Vector3f(-4, 0, 0));
    };
    Halvo::Culler culler;
    CullAlongZ(culler, Vector3f(0, 0, -50));
    // Unhooked before the checks, or the next time the renderer becomes visible would move it to
    // -4 again.
    m_Listeners.Hook() = nullptr;
    // Until the drain the two disagree: the node is still filed in leaf 6 while its bounds are
    // already at -4, which belongs to leaf 4.
    EXPECT_EQ(FiledIn(*m_Scene, *ball.renderer), 6);
    EXPECT_EQ(ball.renderer->GetSceneNode()->m_Bounds.m_Center, Vector3f(-4, 0, 0));
    EXPECT_TRUE(ball.renderer->IsQueuedForUpdate());
    // The same slot is looked at again after the drain and the next cull, so it has to survive the
    // re-filing.
    SceneSlot* slot = ball.renderer->GetSceneNode()->m_Slot;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->m_Flags, SceneSlot::kTransformChanged | SceneSlot::kBoundsChanged);
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(FiledIn(*m_Scene, *ball.renderer), 4);
    EXPECT_FALSE(ball.renderer->IsQueuedForUpdate());
    // The drain moves the node, but it is the next cull that brings the slot up to date, clearing
    // the flags and copying the new matrix.
    CullAlongZ(culler, Vector3f(0, 0, -50));
    EXPECT_EQ(slot->m_Flags, 0);
    EXPECT_EQ(slot->m_ObjectMatrix.GetPosition(), Vector3f(-4, 0, 0));

    // Changes made while the renderer is out of the scene wait for the drain that files it.
    ball.renderer->SetEnabled(false);
    // Disabling took the node away, so these two have nothing to update. Their values are read
    // when the node is made again, at x = 4 in leaf 5 and on layer 7.
    ball.transform->SetPosition(Vector3f(4, 0, 0));
    ball.gameObject->SetLayer(7);
    ball.renderer->SetEnabled(true);
    Renderer::UpdateAllRenderers();
    ASSERT_NE(ball.renderer->GetSceneNode(), nullptr);
    EXPECT_EQ(FiledIn(*m_Scene, *ball.renderer), 5);
    EXPECT_EQ(ball.renderer->GetSceneNode()->m_Layer, 7);
}

// The index is kept in one byte with 255 for none, which the int form gives as -1. -1 is the
// accepted way to ask for none; 255 itself is refused with an error although the stored value is
// the same.
TEST_F(RendererComponent, TheLightmapIndexKeeps255ForNoneAndRefusesWhatAByteCannotHold)
{
    MeshRenderer* renderer = Make("Lit", Vector3f::zero).renderer;
    EXPECT_EQ(renderer->GetLightmapIndex(), 255);
    EXPECT_EQ(renderer->GetLightmapIndexInt(), -1);
    const struct
    {
        int index;
        int stored;
        bool error;
    } cases[] = {
        {0, 0, false},
        {254, 254, false},
        {-1, 255, false},
        {255, 255, true},
        {256, 255, true},
        {-2, 255, true},
        {1 << 20, 255, true},
    };
    for (const auto& c : cases)
    {
        // Starts each row from a valid 3, so a refused value is seen to reset the index to none
        // and not to keep the one before.
        renderer->SetLightmapIndexInt(3);
        LogCapture log;
        // Cut to a byte, 256 and 1 << 20 would both become 0 and -2 would become 254, all valid
        // indices. They have to be refused before the value is stored.
        renderer->SetLightmapIndexInt(c.index);
        EXPECT_EQ(renderer->GetLightmapIndex(), c.stored) << c.index;
        EXPECT_EQ(renderer->GetLightmapIndexInt(), c.stored == 255 ? -1 : c.stored) << c.index;
        EXPECT_EQ(log.Count(), c.error ? 1u : 0u) << c.index;
        if (c.error)
        {
            // A position of 0 means the message begins with these words; what follows them is left
            // open.
            EXPECT_EQ(log.Messages()[0].find("Lightmap index must be less than 256"), 0u) << c.index;
        }
    }
}

// The matrix in the slot has rotation and position only, so the scale has to be in the local
// bounds: extents (1, 2, 3) under scale (2, -3, 1) become (2, 6, 3). Mirroring is the one thing
// about the scale that the transform type keeps, as 8.
TEST_F(RendererComponent, TheSlotGetsThePoseWithoutScaleOnlyTheMirroredBitAndTheScaledLocalBounds)
{
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f::yAxis, 0.5f);
    const struct
    {
        const char* what;
        Vector3f scale;
        UInt16 transformType;
        Vector3f extent;
    } cases[] = {
        {"no scale", Vector3f(1, 1, 1), 0, Vector3f(1, 2, 3)},
        {"uniform scale", Vector3f(2, 2, 2), 0, Vector3f(2, 4, 6)},
        {"non-uniform scale", Vector3f(2, 1, 0.5f), 0, Vector3f(2, 2, 1.5f)},
        {"mirrored", Vector3f(-1, 1, 1), 8, Vector3f(1, 2, 3)},
        {"mirrored and non-uniform", Vector3f(2, -3, 1), 8, Vector3f(2, 6, 3)},
    };
    for (const auto& c : cases)
    {
        DrawnObject& drawn = Make(c.what, Vector3f(3, 4, 5));
        // A centre off the origin, so the scale is seen to act on the centre as well as on the
        // extents.
        drawn.mesh->SetBounds(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
        drawn.transform->SetLocalRotationSafe(turn);
        drawn.transform->SetLocalScale(c.scale);
        Renderer::UpdateAllRenderers();
        SceneSlot slot;
        // Values no case expects, so a field that was left unwritten shows up.
        slot.m_WantsOnWillRenderObject = 7;
        slot.m_TransformType = 99;
        drawn.renderer->FillSceneInfo(drawn.renderer->GetSceneNode(), &slot, kSceneInfoTransform | kSceneInfoBounds);
        const Matrix4x4f expected = drawn.transform->GetLocalToWorldMatrixNoScale();
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(slot.m_ObjectMatrix.m_Data[i], expected.m_Data[i]) << c.what << " " << i;
        EXPECT_EQ(slot.m_TransformType, c.transformType) << c.what;
        EXPECT_EQ(slot.m_WantsOnWillRenderObject, 0) << c.what;
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(slot.m_Bounds.m_Extent[axis], c.extent[axis], 1e-5f) << c.what << " " << axis;
            // Only the size of the centre is compared, not its sign: under a scale of -1 the
            // centre at 1 may come out on either side.
            EXPECT_NEAR(std::fabs(slot.m_Bounds.m_Center[axis]), std::fabs(c.scale[axis] * (axis == 0 ? 1.0f : 0.0f)), 1e-5f)
                << c.what << " " << axis;
        }
        // The world box the scene files is the local box through the whole matrix.
        AABB world;
        drawn.renderer->GetWorldAABB(world);
        EXPECT_EQ(drawn.renderer->GetSceneNode()->m_Bounds, world) << c.what;

        // Asked for the bounds alone, the matrix is left as it was.
        slot.m_ObjectMatrix.SetIdentity();
        drawn.renderer->FillSceneInfo(drawn.renderer->GetSceneNode(), &slot, kSceneInfoBounds);
        EXPECT_TRUE(slot.m_ObjectMatrix.IsIdentity(1e-6f)) << c.what;
    }
}

// The wish reaches the slot in two ways: when a cull fills the slot, and when the supported
// messages change while the renderer is already in the scene.
TEST_F(RendererComponent, AScriptsInterestInOnWillRenderObjectReachesTheSlotFromTheGameObjectsMessages)
{
    DrawnObject& quiet = Make("Quiet", Vector3f(0, 0, 10));
    DrawnObject& eager = Make("Eager", Vector3f(1, 0, 10), true);
    Renderer::UpdateAllRenderers();
    Halvo::Culler culler;
    CullAlongZ(culler, Vector3f::zero);
    EXPECT_EQ(quiet.renderer->GetSceneNode()->m_Slot->m_WantsOnWillRenderObject, 0);
    EXPECT_EQ(eager.renderer->GetSceneNode()->m_Slot->m_WantsOnWillRenderObject, 1);
    // Both are told they became visible before the first OnWillRenderObject goes out, and that one
    // goes only to the renderer that asked.
    EXPECT_EQ(VisibilityMessages(), (Names{"Quiet: OnBecameVisible", "Eager: OnBecameVisible", "Eager: OnWillRenderObject"}));

    // A listener that starts wanting it later tells the slot through the supported messages.
    quiet.listener->m_SupportedMessages = Halvo::kHasOnWillRenderObject;
    // Changing the listener's mask is not enough by itself. Marking the game object's messages
    // dirty passes it on, and the slot changes without another cull.
    quiet.gameObject->SetSupportedMessagesDirty();
    EXPECT_EQ(quiet.renderer->GetSceneNode()->m_Slot->m_WantsOnWillRenderObject, 1);
    eager.renderer->SupportedMessagesDidChange(0);
    EXPECT_EQ(eager.renderer->GetSceneNode()->m_Slot->m_WantsOnWillRenderObject, 0);
}

TEST_F(RendererComponent, VisibilityReachesOnlyMaterialsWhoseShadersAskAndSkipsEmptyEntries)
{
    Halvo::Material* asks = Keep(NewMaterial(true));
    Halvo::Material* silent = Keep(NewMaterial(false));
    DrawnObject& drawn = Make("Ball", Vector3f(0, 0, 10));
    // The list mixes an empty entry, a shader that asks, one that does not, and an ID that belongs
    // to no object. The news has to pass over the first and last without stopping.
    drawn.renderer->SetMaterialArray({PPtr<Halvo::Material>(), PPtr<Halvo::Material>(asks), PPtr<Halvo::Material>(silent),
        PPtr<Halvo::Material>::FromInstanceID(123456)});
    Renderer::UpdateAllRenderers();

    // The materials hear first when the renderer appears, last when it goes.
    std::vector<int> countWhenMessaged;
    // Notes the material's counter at the moment of each message. A 1 on appearing means the
    // material was told before; a 1 on going means it had not been told yet.
    m_Listeners.Hook() = [&](Object*, const std::string&) { countWhenMessaged.push_back(VisibleCount(asks)); };
    Halvo::Culler culler;
    CullAlongZ(culler, Vector3f::zero);
    EXPECT_EQ(VisibleCount(asks), 1);
    EXPECT_EQ(VisibleCount(silent), 0);
    // With 0 as the last argument this cull sees nothing, so the renderer goes out of view while
    // staying in the scene.
    CullAlongZ(culler, Vector3f::zero, nullptr, 0);
    EXPECT_EQ(VisibleCount(asks), 0);
    EXPECT_EQ(VisibleCount(silent), 0);
    EXPECT_EQ(countWhenMessaged, (std::vector<int>{1, 1}));
    EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameVisible", "Ball: OnBecameInvisible"}));

    // A renderer of empty entries only tells its game object.
    DrawnObject& empty = Make("Empty", Vector3f(0, 0, 10));
    empty.renderer->SetMaterialCount(3);
    Renderer::UpdateAllRenderers();
    // Ball went out of view above and appears again in the next cull, so its message is expected
    // beside the new one.
    RecordedCalls().clear();
    CullAlongZ(culler, Vector3f::zero);
    EXPECT_EQ(VisibilityMessages(), (Names{"Ball: OnBecameVisible", "Empty: OnBecameVisible"}));
}

// With the flag set, the material list is neither written nor read. Everything else still makes
// the round trip, and the reader's own list stays.
TEST_F(RendererComponent, TheStoredFormLeavesTheMaterialsOutUnderTheSceneLinkFlag)
{
    Halvo::Material* material = Keep(NewMaterial());
    MeshRenderer* renderer = Make("Stored", Vector3f::zero).renderer;
    renderer->SetMaterialArray({PPtr<Halvo::Material>(material), PPtr<Halvo::Material>()});
    renderer->SetLightmapIndexInt(4);
    renderer->SetLightmapTilingOffset(Vector4f(0.5f, 0.25f, 0.125f, 2.0f));

    TypeTree tree;
    GenerateTypeTree(*renderer, tree);
    const struct
    {
        const char* path;
        const char* type;
        SInt32 metaFlag;
    } fields[] = {
        {"m_Enabled", "bool", kHideInEditorMask},
        {"m_CastShadows", "bool", 0},
        {"m_ReceiveShadows", "bool", 0},
        {"m_LightmapIndex", "UInt8", kHideInEditorMask},
        {"m_Materials", "vector", kKeepReferenceOnRemap},
        {"m_LightmapTilingOffset", "Vector3f", kHideInEditorMask},
        // Children carry their parent's flags.
        {"m_LightmapTilingOffset.w", "float", kHideInEditorMask},
    };
    for (const auto& field : fields)
    {
        const TypeTree* node = FindAttributeInTypeTree(tree, field.path);
        ASSERT_NE(node, nullptr) << field.path;
        EXPECT_EQ(node->m_Type, field.type) << field.path;
        // Only these two flags are compared, so others may be set on a field without failing the
        // test.
        EXPECT_EQ(node->m_MetaFlag & (kHideInEditorMask | kKeepReferenceOnRemap), field.metaFlag) << field.path;
    }

    const std::vector<UInt8> full = WriteObjectToBytes(*renderer);
    const std::vector<UInt8> linkless = WriteObjectToBytes(*renderer, kSkipSceneLinks);
    // The flag also drops the game-object link (8 bytes), and the list is a count and two
    // references of 8 bytes.
    EXPECT_EQ(full.size() - linkless.size(), size_t(8 + 4 + 2 * 8));

    // The bytes and the flag go together: reading has to skip exactly what writing left out, or
    // every later field would be read from the wrong place.
    for (int flags : {0, int(kSkipSceneLinks)})
    {
        MeshRenderer copy(kCreateObjectDefault);
        copy.Reset();
        // A list of one made-up ID tells the outcomes apart: replaced by the two stored entries,
        // or untouched. A default list could not be told from a cleared one.
        copy.SetMaterialArray({PPtr<Halvo::Material>::FromInstanceID(77)});
        ReadObjectFromBytes(copy, flags == 0 ? full : linkless, flags);
        EXPECT_EQ(copy.GetLightmapIndexInt(), 4) << flags;
        EXPECT_EQ(copy.GetLightmapTilingOffset(), Vector4f(0.5f, 0.25f, 0.125f, 2.0f)) << flags;
        if (flags == 0)
        {
            ASSERT_EQ(copy.GetMaterialCount(), 2);
            EXPECT_EQ(copy.GetMaterial(0).GetInstanceID(), material->GetInstanceID());
        }
        else
        {
            // Left as it was.
            ASSERT_EQ(copy.GetMaterialCount(), 1);
            EXPECT_EQ(copy.GetMaterial(0).GetInstanceID(), 77);
        }
    }
}

// A culler's kept slots may lead to the materials of filed renderers. Destroying one in use must
// therefore empty them, while a material no renderer uses costs nothing.
TEST_F(RendererComponent, DestroyingAMaterialAFiledRendererUsesFlushesEveryCuller)
{
    // Not passed to Keep, because the test destroys both materials itself.
    Halvo::Material* used = NewMaterial();
    Halvo::Material* unused = NewMaterial();
    DrawnObject& drawn = Make("Ball", Vector3f(0, 0, 10));
    drawn.renderer->SetMaterialArray({PPtr<Halvo::Material>(used)});
    Renderer::UpdateAllRenderers();
    Halvo::Culler culler;
    CullAlongZ(culler, Vector3f::zero);
    ASSERT_FALSE(culler.GetKeptSlots().empty());

    // The shader is fetched before the material goes, since afterwards there is nothing left to
    // ask for it.
    Shader* unusedShader = unused->GetShaderPPtr();
    DestroyObject(unused);
    DestroyObject(unusedShader);
    EXPECT_FALSE(culler.GetKeptSlots().empty());
    Shader* usedShader = used->GetShaderPPtr();
    DestroyObject(used);
    DestroyObject(usedShader);
    // The renderer is still filed; only the slots kept from the last cull are gone, and the next
    // cull has to build them again.
    EXPECT_TRUE(culler.GetKeptSlots().empty());
}
