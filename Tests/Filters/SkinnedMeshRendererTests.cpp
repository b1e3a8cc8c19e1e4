// The skinned mesh renderer on the recording device: which frames skin which renderers, the
// buffer it fills and draws, its bounds, the animation it pauses while unseen, what it does with
// bad or changing input, and its stored form. The meshes are the asset writer's skinned tubes: two
// bones of 1 unit along +y, the second (the "forearm") starting at y = 1.
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Named one by one: a namespace-wide using would reach the other tests of a jumbo batch.
using CameraTest::ExpectNear;
using CameraTest::ExpectStoredFields;
using CameraTest::RenderFixture;

namespace
{
// Tests count log messages that contain this text, so it has to stay equal to the wording the
// renderer logs.
const char kBindPoseMessage[] = "Number of bind poses doesn't match number of bones in skinned mesh.";

// The fixture gives each test a fresh arm mesh, a delayed call manager and helpers to build, bend,
// draw and read back skinned renderers. Objects passed to Keep belong to the base fixture, which
// is why the base is set up before anything is kept.
class SkinnedMeshRendererTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_Calls.reset(new ScopedManager<DelayedCallManager>(ManagerContext::kDelayedCallManager));
        m_Arm = Keep(NewSkinnedTubeMesh("Arm", 2, 2));
    }
    void TearDown() override
    {
        // Some tests point this static at a shader of their own. It would outlive the test, so it
        // is cleared before the base teardown.
        Shader::s_CurrentShader = nullptr;
        RenderFixture::TearDown();
        // Released after the base teardown, so the delayed call manager still exists while that
        // runs.
        m_Calls.reset();
    }

    // The bone gets no parent here, so moving a renderer's own object leaves its bones where they
    // are. The world bounds test relies on this.
    Transform& NewBone(const std::string& name, const Vector3f& position)
    {
        Transform& bone = *NewGameObject(name).QueryComponent<Transform>();
        bone.SetPosition(position);
        return bone;
    }

    // A renderer of the mesh on its own object at the origin, one bone per position.
    SkinnedMeshRenderer& NewSkinned(Mesh* mesh, std::vector<Vector3f> bonePositions = {Vector3f(0, 0, 0), Vector3f(0, 1, 0)})
    {
        Halvo::GameObject& gameObject = NewGameObject("Skinned", "SkinnedMeshRenderer");
        SkinnedMeshRenderer& renderer = *gameObject.QueryComponent<SkinnedMeshRenderer>();
        std::vector<PPtr<Transform>> bones;
        for (size_t i = 0; i < bonePositions.size(); ++i)
        {
            // The list grows with every renderer a test makes and is not cleared in between. With
            // two bones each, the second renderer's bones are at 2 and 3, while Bend still turns
            // index 1, the first renderer's forearm. Use back() to reach the newest renderer's
            // last bone.
            m_Bones.push_back(&NewBone("Bone" + std::to_string(i), bonePositions[i]));
            bones.push_back(m_Bones.back());
        }
        renderer.SetBones(bones);
        renderer.SetMesh(mesh);
        return renderer;
    }

    // Bends the forearm by 90 degrees about z: its tip (y = 2) comes to (-1, 1).
    void Bend() { m_Bones[1]->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707963f)); }

    // The positions (or normals) in the renderer's buffer.
    static std::vector<Vector3f> BufferPositions(SkinnedMeshRenderer& renderer, int channel = kShaderChannelVertex)
    {
        // Maps the renderer's vertex buffer and copies one channel out. The result is empty when
        // there is no buffer, when mapping fails or when the layout lacks the channel, so check
        // the size before indexing wherever one of these can happen.
        VertexBufferData data;
        std::vector<Vector3f> out;
        if (renderer.GetVBO() == nullptr || !renderer.GetVBO()->MapVertexBuffer(data))
            return out;
        // The pointer is null for a channel the buffer does not hold. The loop below then does not
        // run, but the buffer is still unmapped.
        const UInt8* at = static_cast<const UInt8*>(data.channel[channel]);
        for (int i = 0; at != nullptr && i < data.vertexCount; ++i)
        {
            Vector3f p;
            // Vertices are a stride apart, as other channels may lie between them, so each one is
            // copied from its byte offset instead of indexing an array of Vector3f.
            std::memcpy(&p, at + i * data.channelStrides[channel], sizeof(p));
            out.push_back(p);
        }
        renderer.GetVBO()->UnmapVertexBuffer();
        return out;
    }

    // The index of the mesh's vertex at the tip of the tube, at angle 0 of its ring.
    static size_t Tip(const Mesh& mesh)
    {
        // Linear search for the highest vertex, with ties in height settled by the larger x. On
        // the straight arm the whole top ring is at y = 2 and the vertex at (0.25, 2, 0) wins.
        size_t best = 0;
        for (size_t i = 0; i < mesh.GetVertexCount(); ++i)
        {
            const Vector3f& v = mesh.GetVertices()[i];
            // Heights within 1e-4 count as the same ring, so rounding does not decide the winner.
            // The comparison of x is strict: of two vertices at the same place, the first is kept.
            if (v.y > mesh.GetVertices()[best].y + 1e-4f || (std::fabs(v.y - mesh.GetVertices()[best].y) <= 1e-4f && v.x > mesh.GetVertices()[best].x))
                best = i;
        }
        return best;
    }

    // The pass is set first because Render takes the channels it needs from the shader in force.
    // If the buffer lacks some of them, Render lays it out again and skins into it.
    void DrawWithDefault(SkinnedMeshRenderer& renderer)
    {
        Halvo::Material::GetDefault()->SetPass(0);
        renderer.Render(0);
    }

    // Runs the delayed calls; the test with the old MeshRenderer steps it by hand to see the
    // component removed.
    std::unique_ptr<ScopedManager<DelayedCallManager>> m_Calls;
    // Kept by the base fixture. A test that destroys the mesh sets this to null so that nothing
    // uses the dead pointer.
    Mesh* m_Arm = nullptr;
    std::vector<Transform*> m_Bones;
};

// Compares centre and extent separately, each within 1e-4, so a failure tells whether the box
// moved or changed size.
void ExpectNearBox(const AABB& actual, const Vector3f& center, const Vector3f& extent, const std::string& what)
{
    ExpectNear(actual.m_Center, center, 1e-4f, what + " centre");
    ExpectNear(actual.m_Extent, extent, 1e-4f, what + " extent");
}
}

// Follows the skin count through the life of a renderer: one skinning for the first bounds, none
// while unseen, one in the first draw, one a frame while visible, and none again once hidden.
TEST_F(SkinnedMeshRendererTest, ARendererNeverSeenIsSkinnedOnceForItsBoundsAndAgainOnlyOnceVisible)
{
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    EXPECT_TRUE(renderer.IsInSkinningList()) << "waiting for its first bounds";
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(renderer.GetSkinCount(), 1);
    // No draw has asked for channels yet, so there is no vertex buffer to read and BufferPositions
    // comes back empty.
    EXPECT_EQ(renderer.GetChannels(), 0u) << "positions only into a temporary buffer";
    EXPECT_TRUE(BufferPositions(renderer).empty());
    EXPECT_FALSE(renderer.IsInSkinningList());
    AABB local;
    renderer.GetLocalAABB(local);
    // The straight tube is 2 high with radius 0.25 and stands on the origin, hence centre y = 1
    // and half sizes 0.25, 1, 0.25.
    ExpectNearBox(local, Vector3f(0, 1, 0), Vector3f(0.25f, 1, 0.25f), "rest");

    Bend();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // The bones moved, but an unseen renderer that already has its bounds is out of the list, so
    // two more frames add nothing.
    EXPECT_EQ(renderer.GetSkinCount(), 1);

    // Seen: skinned in the frame list and, for the channels of the draw, inside Render.
    renderer.RendererBecameVisible();
    EXPECT_TRUE(renderer.GetSkinnedVisible());
    EXPECT_TRUE(renderer.IsInSkinningList());
    DrawWithDefault(renderer);
    // Becoming visible only puts the renderer in the list. The second skinning comes from the
    // draw, whose channels were not in any buffer yet.
    EXPECT_EQ(renderer.GetSkinCount(), 2);
    EXPECT_NE(renderer.GetChannels() & (1u << kShaderChannelVertex), 0u);
    const std::vector<Vector3f> positions = BufferPositions(renderer);
    ASSERT_EQ(positions.size(), m_Arm->GetVertexCount());
    // At rest the tip is (0.25, 2), which is (0.25, 1) from the elbow. Turned by 90 degrees that
    // becomes (-1, 0.25), and adding the elbow's height of 1 gives (-1, 1.25).
    ExpectNear(positions[Tip(*m_Arm)], Vector3f(-1.0f, 1.25f, 0), 1e-4f, "bent tip");
    for (int frame = 0; frame < 3; ++frame)
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // Two skinnings so far and one for each of the three frames make 5.
    EXPECT_EQ(renderer.GetSkinCount(), 5);
    // Bounds are computed once only.
    renderer.GetLocalAABB(local);
    // Still the box of the straight arm although the arm is bent: without updating offscreen,
    // later skinnings do not refresh the bounds.
    ExpectNearBox(local, Vector3f(0, 1, 0), Vector3f(0.25f, 1, 0.25f), "kept");

    renderer.RendererBecameInvisible();
    EXPECT_FALSE(renderer.IsInSkinningList());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(renderer.GetSkinCount(), 5);
}

// Checks both settings with the flag set before AwakeFromLoad, the call that makes a culled
// renderer start counting on its animation.
TEST_F(SkinnedMeshRendererTest, VisibilityPausesTheNamedAnimationUnlessTheRendererUpdatesOffscreen)
{
    for (bool offscreen : {false, true})
    {
        SCOPED_TRACE(offscreen ? "updating offscreen" : "culled");
        Animation* animation = NewGameObject("Animated", "Animation").QueryComponent<Animation>();
        SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
        renderer.SetDisableAnimationWhenOffscreen(animation);
        renderer.SetUpdateWhenOffscreen(offscreen);
        // A count of -1 is that of an animation no renderer has begun to count on. That differs
        // from 0, where renderers count on it but none is seen.
        EXPECT_EQ(animation->GetVisibleRendererCount(), -1);
        renderer.AwakeFromLoad(kDefaultAwakeFromLoad);
        // The culled renderer takes the count from -1 to 0. One that updates offscreen leaves the
        // animation alone, so the count stays at -1 through all the steps below.
        EXPECT_EQ(animation->GetVisibleRendererCount(), offscreen ? -1 : 0) << "culled until seen";
        renderer.RendererBecameVisible();
        EXPECT_EQ(animation->GetVisibleRendererCount(), offscreen ? -1 : 1);
        renderer.RendererBecameInvisible();
        EXPECT_EQ(animation->GetVisibleRendererCount(), offscreen ? -1 : 0);
        // Out of sight, a culled renderer stays in the list only as long as it still waits for its
        // first bounds. No frame has run here, so the expectation follows the dirty flag instead
        // of a fixed value.
        EXPECT_EQ(renderer.IsInSkinningList(), offscreen || renderer.GetAABBDirty());
    }
}

// A script may ask a renderer to update offscreen at any time: before it was ever seen (which once
// left its culled animation paused for good), while it is seen, or back again.
TEST_F(SkinnedMeshRendererTest, AnAnimationIsNeverPausedWhileItsRendererUpdatesOffscreenWheneverThatWasAsked)
{
    enum Step
    {
        kOffscreen,
        kOnscreenOnly,
        kSeen,
        kUnseen
    };
    // A renderer holds at most one count on its animation, and holds it while it is seen or
    // updates offscreen. In the first row, asking for offscreen updates gives 1, being seen and
    // unseen changes nothing, going back to onscreen only while unseen gives 0, and being seen
    // again gives 1. Asking twice does not count twice.
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        // The animation's count of renderers seen after each step.
        std::vector<int> counts;
    } cases[] = {
        {"before the first frame", {kOffscreen, kSeen, kUnseen, kOnscreenOnly, kSeen}, {1, 1, 1, 0, 1}},
        {"once seen", {kSeen, kOffscreen, kUnseen, kOnscreenOnly}, {1, 1, 1, 0}},
        {"and back while seen", {kOffscreen, kSeen, kOnscreenOnly, kUnseen}, {1, 1, 1, 0}},
        {"twice", {kOffscreen, kOffscreen, kOnscreenOnly, kOnscreenOnly}, {1, 1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Animation* animation = NewGameObject("Animated", "Animation").QueryComponent<Animation>();
        SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
        renderer.SetDisableAnimationWhenOffscreen(animation);
        // Awake comes before every step here, so the count starts from 0. In the test above the
        // flag was set before awake, which is why the count stayed at -1 there.
        renderer.AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_EQ(animation->GetVisibleRendererCount(), 0) << "culled until seen";
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            switch (c.steps[i])
            {
            case kOffscreen: renderer.SetUpdateWhenOffscreen(true); break;
            case kOnscreenOnly: renderer.SetUpdateWhenOffscreen(false); break;
            case kSeen: renderer.RendererBecameVisible(); break;
            case kUnseen: renderer.RendererBecameInvisible(); break;
            }
            EXPECT_EQ(animation->GetVisibleRendererCount(), c.counts[i]) << "step " << i;
        }
    }
}

// A job's bone matrices and its positions-only output are the renderer's, kept from frame to
// frame: a job prepared and never finished leaves nothing behind (the sanitizer build looks for
// leaks), and the next job writes into the same memory.
TEST_F(SkinnedMeshRendererTest, AJobWritesIntoBuffersTheRendererKeepsEvenWhenItIsNeverFinished)
{
    // Runs the stages of a job by hand, in the order they need: UpdateSkinBeforeParallel prepares
    // it, DeformSkinnedMesh computes it and UpdateSkinAfterParallel finishes it.
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    Bend();
    SkinMeshInfo abandoned, next;
    ASSERT_TRUE(renderer.UpdateSkinBeforeParallel(0, &abandoned, 0));
    // Prepared while the first job is still open. Equal pointers below show that both jobs share
    // the renderer's memory, so two jobs of one renderer must not be computed as if they were
    // independent.
    ASSERT_TRUE(renderer.UpdateSkinBeforeParallel(0, &next, 0));
    EXPECT_EQ(next.boneMatrices, abandoned.boneMatrices);
    EXPECT_EQ(next.outVertices, abandoned.outVertices);
    EXPECT_FALSE(next.outputMapped) << "never drawn: positions only";
    DeformSkinnedMesh(next);
    renderer.UpdateSkinAfterParallel(&next);
    // Still readable after the job is finished, because the renderer owns the memory. The output
    // holds positions alone, tightly packed, so it can be indexed as an array of Vector3f.
    const Vector3f* positions = static_cast<const Vector3f*>(next.outVertices);
    ExpectNear(positions[Tip(*m_Arm)], Vector3f(-1.0f, 1.25f, 0), 1e-4f, "bent tip");

    // Once drawn, the job writes into the mapped buffer; the bone matrices stay where they were.
    renderer.RendererBecameVisible();
    // The draw gives the buffer its channels. From then on a job maps that buffer for its output
    // instead of using the positions-only memory.
    DrawWithDefault(renderer);
    SkinMeshInfo drawn;
    ASSERT_TRUE(renderer.UpdateSkinBeforeParallel(0, &drawn, 0));
    EXPECT_TRUE(drawn.outputMapped);
    EXPECT_EQ(drawn.boneMatrices, next.boneMatrices);
    DeformSkinnedMesh(drawn);
    // The job is finished before BufferPositions maps the same buffer to read it.
    renderer.UpdateSkinAfterParallel(&drawn);
    ExpectNear(BufferPositions(renderer)[Tip(*m_Arm)], Vector3f(-1.0f, 1.25f, 0), 1e-4f, "bent tip drawn");
}

TEST_F(SkinnedMeshRendererTest, UpdatingOffscreenSkinsEveryFrameWithFreshBounds)
{
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    // Enough to keep a renderer that was never seen in the skinning list, and to have its bounds
    // computed anew at each skinning.
    renderer.SetUpdateWhenOffscreen(true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_TRUE(renderer.IsInSkinningList());
    AABB local;
    renderer.GetLocalAABB(local);
    ExpectNearBox(local, Vector3f(0, 1, 0), Vector3f(0.25f, 1, 0.25f), "rest");
    Bend();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(renderer.GetSkinCount(), 2);
    renderer.GetLocalAABB(local);
    // The forearm lies along -x at height 1 (0.25 thick): x from -1 to 0.25, y from 0 to 1.25.
    ExpectNearBox(local, Vector3f(-0.375f, 0.625f, 0), Vector3f(0.625f, 0.625f, 0.25f), "bent");
}

// Moves the forearm bone sideways and looks for joint vertices that follow it, which they can do
// only if their second weight is used.
TEST_F(SkinnedMeshRendererTest, BonesPerVertexFollowTheQualityLevelOnlyWhenTheRendererLeavesItOpen)
{
    // The joint's vertices weigh both bones; with one bone a vertex they follow the upper arm only.
    struct Case
    {
        int quality;
        int levelBlendWeights;
        bool blended;
    };
    // Quality 0 leaves the choice to the quality level: 1 weight does not blend, 2 or 4 do. Any
    // other quality wins over the level, so quality 2 blends at level 1 and quality 1 does not
    // blend at level 4.
    const Case cases[] = {{0, 1, false}, {0, 2, true}, {0, 4, true}, {2, 1, true}, {1, 4, false}};
    ASSERT_NE(GetQualitySettings(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("quality " + std::to_string(c.quality) + ", level " + std::to_string(c.levelBlendWeights));
        QualitySettings& settings = *GetQualitySettings();
        settings.GetLevel(settings.GetCurrentIndex()).blendWeights = c.levelBlendWeights;
        SkinnedMeshRenderer& renderer = NewSkinned(m_Arm, {Vector3f(0, 0, 0), Vector3f(0, 1, 0)});
        renderer.SetQuality(c.quality);
        // The newest renderer's forearm bone moves by 4 along x, so a vertex that gives it weight
        // w moves by 4w. Any weight above 0.1 therefore moves the vertex by more than 0.4, the
        // distance tested below.
        m_Bones.back()->SetPosition(Vector3f(4, 1, 0));
        DrawWithDefault(renderer);
        const std::vector<Vector3f> positions = BufferPositions(renderer);
        ASSERT_EQ(positions.size(), m_Arm->GetVertexCount());
        bool anyMoved = false;
        for (size_t v = 0; v < positions.size(); ++v)
        {
            const BoneInfluence& weights = m_Arm->GetBoneWeights()[v];
            // Looks only at vertices whose first influence is the upper arm. With one bone a
            // vertex these stay put, while vertices led by the forearm would move in every case.
            if (weights.boneIndex[0] == 0 && weights.weight[1] > 0.1f && weights.boneIndex[1] == 1)
                anyMoved = anyMoved || positions[v].x > m_Arm->GetVertices()[v].x + 0.4f;
        }
        EXPECT_EQ(anyMoved, c.blended);
    }
}

TEST_F(SkinnedMeshRendererTest, BindPosesThatDoNotMatchTheBonesAreReportedEachFrameAndTheBufferKeepsItsContent)
{
    // Weighted to four bones but given three bind poses, while the renderer below has all four
    // bones.
    Mesh* mesh = Keep(NewSkinnedTubeMesh("Three poses", 4, 3));
    SkinnedMeshRenderer& renderer = NewSkinned(mesh, {Vector3f(0, 0, 0), Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0), Vector3f(0, 1.5f, 0)});
    renderer.RendererBecameVisible();
    // Makes a skinned result differ from the mesh as uploaded, so the check at the end can tell
    // them apart.
    Bend();
    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(log.CountContaining(kBindPoseMessage), 2);
    DrawWithDefault(renderer);
    // The draw tries to skin as well, which adds one message to those of the two frames.
    EXPECT_EQ(log.CountContaining(kBindPoseMessage), 3);
    ASSERT_FALSE(log.Reports().empty());
    EXPECT_EQ(log.Reports().back().context, &renderer);
    // Failed attempts are not counted, so the skin count is the number of skinnings that really
    // happened.
    EXPECT_EQ(renderer.GetSkinCount(), 0);
    // What the buffer shows is the mesh as uploaded, not bent.
    const std::vector<Vector3f> positions = BufferPositions(renderer);
    ASSERT_EQ(positions.size(), mesh->GetVertexCount());
    // Compared exactly, since these positions were copied and not computed.
    EXPECT_EQ(positions[Tip(*mesh)], mesh->GetVertices()[Tip(*mesh)]);
}

TEST_F(SkinnedMeshRendererTest, BonesThatDoNotResolveActAsIdentityWhileOneDoes)
{
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    // The second reference is empty and resolves to no Transform.
    std::vector<PPtr<Transform>> bones = {m_Bones[0], PPtr<Transform>()};
    renderer.SetBones(bones);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(renderer.GetSkinCount(), 1);
    // The forearm's bind pose alone moves it down by 1, onto the upper arm.
    AABB local;
    renderer.GetLocalAABB(local);
    // The forearm spans y = 1 to 2, and its bind pose takes off 1. With an identity bone it lands
    // on 0 to 1, so the whole box has centre 0.5 and half height 0.5.
    ExpectNearBox(local, Vector3f(0, 0.5f, 0), Vector3f(0.25f, 0.5f, 0.25f), "forearm at identity");

    SkinnedMeshRenderer& none = NewSkinned(m_Arm);
    // With no bone resolving at all the renderer is not skinned, in contrast to the one above with
    // a single missing bone.
    none.SetBones({PPtr<Transform>(), PPtr<Transform>()});
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(none.GetSkinCount(), 0);
}

TEST_F(SkinnedMeshRendererTest, AShaderNeedingMoreChannelsLaysTheBufferOutAgainInsideRender)
{
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    renderer.RendererBecameVisible();
    Shader* plain = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
    ASSERT_TRUE(plain->SetScript("Shader \"Plain\" { SubShader { Pass { BindChannels { Bind \"vertex\", vertex } } } }"));
    Shader* tangents = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
    ASSERT_TRUE(tangents->SetScript(
        "Shader \"Tangents\" { SubShader { Pass { BindChannels { Bind \"vertex\", vertex Bind \"normal\", normal Bind \"tangent\", texcoord1 } } } }"));
    // Confirms what the test rests on: the second shader really asks for tangents.
    ASSERT_NE(tangents->GetSourceChannelsMask(0) & (1u << kShaderChannelTangent), 0u);
    std::vector<float> tangentData;
    // Four floats a vertex: the tangent along +x and a sign in the fourth.
    for (unsigned v = 0; v < m_Arm->GetVertexCount(); ++v)
        tangentData.insert(tangentData.end(), {1, 0, 0, -1});
    m_Arm->SetTangents(tangentData.data(), int(m_Arm->GetVertexCount()));

    Shader::s_CurrentSubshaderIndex = 0;
    // Set directly, without a material, so that Render sees exactly the channels of this shader.
    Shader::s_CurrentShader = plain;
    renderer.Render(0);
    EXPECT_EQ(renderer.GetChannels(), 1u << kShaderChannelVertex);
    const int afterPlain = renderer.GetSkinCount();
    renderer.Render(0);
    // A draw skins only when it needs channels the buffer lacks, so drawing again with the same
    // shader leaves the count alone.
    EXPECT_EQ(renderer.GetSkinCount(), afterPlain) << "nothing new asked for";

    // Bent between the draws, so the positions read below prove that the new buffer was skinned
    // afresh and not filled from the old one.
    Bend();
    Shader::s_CurrentShader = tangents;
    renderer.Render(0);
    EXPECT_EQ(renderer.GetSkinCount(), afterPlain + 1);
    EXPECT_NE(renderer.GetChannels() & (1u << kShaderChannelTangent), 0u);
    const std::vector<Vector3f> positions = BufferPositions(renderer);
    ASSERT_EQ(positions.size(), m_Arm->GetVertexCount());
    ExpectNear(positions[Tip(*m_Arm)], Vector3f(-1.0f, 1.25f, 0), 1e-4f, "bent tip in the new layout");
    // The tip's normal pointed along +x; the bend turns it to +y.
    const std::vector<Vector3f> normals = BufferPositions(renderer, kShaderChannelNormal);
    ASSERT_EQ(normals.size(), m_Arm->GetVertexCount());
    ExpectNear(normals[Tip(*m_Arm)], Vector3f(0, 1, 0), 1e-4f, "bent tip's normal");
}

TEST_F(SkinnedMeshRendererTest, AModifiedMeshIsLaidOutAgainAndADeletedOneDrawsNothing)
{
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    renderer.RendererBecameVisible();
    DrawWithDefault(renderer);
    // A copy, because SetVertices replaces the mesh's own array.
    std::vector<Vector3f> moved(m_Arm->GetVertices().begin(), m_Arm->GetVertices().end());
    const size_t tip = Tip(*m_Arm);
    moved[tip] = moved[tip] + Vector3f(0, 0.5f, 0);
    m_Arm->SetVertices(moved.data(), unsigned(moved.size()));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // The bones are at rest, so skinning leaves each vertex in place and the buffer must show the
    // edited position itself.
    ExpectNear(BufferPositions(renderer)[tip], moved[tip], 1e-5f, "moved tip");

    DestroyObject(m_Arm);
    m_Arm = nullptr;
    // The renderer refers to its mesh by a reference that stops resolving once the mesh is
    // destroyed, so it reports null instead of a dangling pointer.
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    // Drops the calls of the earlier draw, which did draw elements, so the loop sees only those
    // made without a mesh.
    m_GL.Clear();
    DrawWithDefault(renderer);
    for (const std::string& call : m_GL.Calls())
        EXPECT_NE(call.compare(0, 14, "glDrawElements"), 0) << call;
    // Makes the next frame refresh the bounds; otherwise the box from the deleted mesh could be
    // kept. Without a mesh it collapses to zero size at the origin.
    renderer.SetUpdateWhenOffscreen(true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    AABB local;
    renderer.GetLocalAABB(local);
    EXPECT_EQ(local, AABB(Vector3f::zero, Vector3f::zero));
}

TEST_F(SkinnedMeshRendererTest, ALoadedObjectWithAMeshRendererKeepsOnlyTheSkinnedOneWithItsMaterials)
{
    Halvo::GameObject& gameObject = NewGameObject("Old", "MeshRenderer");
    MeshRenderer* old = gameObject.QueryComponent<MeshRenderer>();
    // Kept by the fixture because the test still reads the component after it has been taken off
    // its object.
    Keep(old);
    Halvo::Material* first = Keep(NewMaterial("First", Halvo::Material::GetDefault()->GetShader()));
    Halvo::Material* second = Keep(NewMaterial("Second", Halvo::Material::GetDefault()->GetShader()));
    old->SetMaterialArray({first, second});
    // Built by hand so that it can be awoken as an object read from disk, the mode under which it
    // takes over from the old renderer.
    SkinnedMeshRenderer* skinned = static_cast<SkinnedMeshRenderer*>(Object::Produce(ClassID(SkinnedMeshRenderer)));
    skinned->Reset();
    gameObject.AddComponent(skinned);
    skinned->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(skinned->GetMaterialArray(), old->GetMaterialArray());
    // Both renderers are on the object until the delayed calls run, so code running in between can
    // still find the old one.
    EXPECT_EQ(gameObject.QueryComponent<MeshRenderer>(), old) << "removed later, by a delayed call";

    (*m_Calls)->Update(4);
    EXPECT_EQ(gameObject.QueryComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(gameObject.QueryComponent<SkinnedMeshRenderer>(), skinned);
    EXPECT_EQ(old->GetHideFlags(), 13);
    // The materials were copied, so they remain after the old renderer is gone.
    EXPECT_EQ(skinned->GetMaterialArray().size(), 2u);
}

TEST_F(SkinnedMeshRendererTest, WorldBoundsAreTheSkinnedBoundsTurnedAndMovedWithoutTheScale)
{
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    Transform& root = *renderer.GetGameObject().QueryComponent<Transform>();
    root.SetPosition(Vector3f(3, 0, -2));
    root.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f));
    root.SetLocalScale(Vector3f(2, 3, 4));
    AABB world;
    // No frame has run: asking for the bounds is enough to have them computed.
    renderer.GetWorldAABB(world);
    // The bones did not move: the skinned tube stands where it stood, whatever the root does.
    AABB local;
    renderer.GetLocalAABB(local);
    AABB expected;
    // The expected box is built from rotation and position alone. If the root's scale of (2, 3, 4)
    // were applied, the height checked below would come out wrong.
    TransformAABB(local, root.GetRotation(), root.GetPosition(), expected);
    ExpectNearBox(world, expected.m_Center, expected.m_Extent, "world");
    EXPECT_NEAR(world.m_Center.y, 1.0f, 1e-4f);
    EXPECT_NEAR(world.m_Extent.y, 1.0f, 1e-4f);
    // The root stands at x = 3, yet the box is centred at 0, where the bones are.
    EXPECT_NEAR(world.m_Center.x, 0.0f, 1e-4f);
}

TEST_F(SkinnedMeshRendererTest, AVertexNamingABoneTheRendererLacksStopsSkinningWithOneMessage)
{
    // Two bones in the mesh, one bind pose and one bone on the renderer.
    Mesh* mesh = Keep(NewSkinnedTubeMesh("Too few bones", 2, 1));
    // One bone and one bind pose agree in number, so the bind pose message does not arise. It is
    // the vertices weighted to bone 1 that stop the skinning.
    SkinnedMeshRenderer& renderer = NewSkinned(mesh, {Vector3f(0, 0, 0)});
    renderer.SetUpdateWhenOffscreen(true);
    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(renderer.GetSkinCount(), 0);
    // Two frames but one message, unlike the bind pose mismatch, which is reported each frame.
    ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    EXPECT_NE(log.Messages()[0].find("'Too few bones'"), std::string::npos) << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find("bone 1"), std::string::npos) << log.Messages()[0];
    // The same single bone again: setting the bones is enough to have the weights checked and
    // reported anew, even if the list is unchanged.
    renderer.SetBones({m_Bones[0]});
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(log.Count(), 2u) << "told again after the bones change";
}

// Weights a script sets are checked nowhere else: a bone below 0 stops skinning too, and the mesh
// changing is told again only while it is still wrong.
TEST_F(SkinnedMeshRendererTest, AVertexNamingABoneBelowZeroStopsSkinningUntilTheMeshIsMended)
{
    Mesh* mesh = Keep(NewSkinnedTubeMesh("Negative bone", 2, 2));
    // Copied before the weights are spoilt, so they can be put back at the end.
    const std::vector<BoneInfluence> good(mesh->GetBoneWeights().begin(), mesh->GetBoneWeights().end());
    std::vector<BoneInfluence> bad = good;
    bad[7].boneIndex[0] = -1;
    mesh->SetBoneWeights(bad.data(), int(bad.size()));
    SkinnedMeshRenderer& renderer = NewSkinned(mesh);
    renderer.SetUpdateWhenOffscreen(true);
    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(renderer.GetSkinCount(), 0);
    ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    EXPECT_NE(log.Messages()[0].find("vertex 7 names bone -1"), std::string::npos) << log.Messages()[0];

    bad[7].boneIndex[0] = 0;
    // Vertex 7 is mended and another is spoilt in its second influence, which shows that the check
    // looks beyond the first one and that the message names the new culprit.
    bad[9].boneIndex[1] = -5;
    mesh->SetBoneWeights(bad.data(), int(bad.size()));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    EXPECT_EQ(renderer.GetSkinCount(), 0);
    ASSERT_EQ(log.Count(), 2u) << "told again after the mesh changes";
    EXPECT_NE(log.Messages()[1].find("vertex 9 names bone -5"), std::string::npos) << log.Messages()[1];

    mesh->SetBoneWeights(good.data(), int(good.size()));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // The first frame after the mend skins again without a further message.
    EXPECT_EQ(renderer.GetSkinCount(), 1);
    EXPECT_EQ(log.Count(), 2u);
}

namespace
{
// The parameter goes to the asset file writer, so the stored form is tested in both byte orders.
class SkinnedMeshRendererStoredForm : public SkinnedMeshRendererTest, public testing::WithParamInterface<bool>
{
};
}

TEST_F(SkinnedMeshRendererTest, TheTreeListsTheFieldsAfterTheRenderersWithoutAVersion)
{
    SkinnedMeshRenderer& renderer = NewSkinned(m_Arm);
    TypeTree tree;
    GenerateTypeTree(renderer, tree);
    EXPECT_EQ(tree.m_Type, "SkinnedMeshRenderer");
    EXPECT_EQ(tree.m_Version, 1);
    // Name, type and flags of each field in stored order. The align flag is on the second of the
    // two bools, so padding follows the pair and not each of them.
    std::vector<CameraTest::StoredField> fields = {
        {"m_Quality", "int", 0x800},
        {"m_UpdateWhenOffscreen", "bool", 0x800},
        {"m_SkinNormals", "bool", 0x800 | kAlignBytesFlag},
        {"m_DisableAnimationWhenOffscreen", "PPtr<Animation>", 0},
        {"m_Mesh", "PPtr<Mesh>", 0},
        {"m_Bones", "vector", 1},
        {"m_BindPose", "vector", 1},
    };
    TypeTree tail;
    // Takes the last seven children, leaving out those of the base renderer. The 7 must change
    // together with the list above.
    tail.m_Children.assign(std::prev(tree.m_Children.end(), 7), tree.m_Children.end());
    ExpectStoredFields(tail, fields);
}

TEST_P(SkinnedMeshRendererStoredForm, TheOldNamesOfTheMeshAndTheAnimationAreRead)
{
    // Not passed to Keep, since the test destroys the originals itself.
    Mesh* mesh = NewSkinnedTubeMesh("Stored arm", 2, 2);
    Animation* animation = static_cast<Animation*>(Object::Produce(ClassID(Animation)));
    SkinnedMeshRenderer* stored = static_cast<SkinnedMeshRenderer*>(Object::Produce(ClassID(SkinnedMeshRenderer)));
    stored->Reset();
    stored->SetMesh(mesh);
    stored->SetDisableAnimationWhenOffscreen(animation);
    stored->SetQuality(2);
    TypeTree tree;
    GenerateTypeTree(*stored, tree);
    // The tree is copied and only two names are changed, so the data is laid out as now but
    // described with the old names. The reader has to match these to the present fields.
    TypeTree old = tree;
    FindAttributeInTypeTree(old, "m_Mesh")->m_Name = "m_LodMesh";
    FindAttributeInTypeTree(old, "m_DisableAnimationWhenOffscreen")->m_Name = "m_Animation";
    PathNamePersistentManager manager(0, 2);
    std::vector<UInt8> bytes;
    {
        AssetFileWriter writer("Assets/skinned", SerializedFile::kCurrentFormatVersion, GetParam());
        writer.SetType(ClassID(SkinnedMeshRenderer), old);
        // The numbers 1, 2 and 3 are the objects' ids within the file, used below to find them
        // again.
        writer.AddObject(*mesh, 1);
        writer.AddObject(*animation, 2);
        writer.AddObject(*stored, 3);
        bytes = writer.Build();
    }
    // Written, the originals go: what is read is made anew.
    DestroyObject(stored);
    DestroyObject(animation);
    DestroyObject(mesh);
    ASSERT_TRUE(manager.LoadMemoryStream("Assets/skinned", bytes.data(), int(bytes.size())));
    LogCapture log;
    // Following the reference loads the object from the stream. The log capture starts just
    // before, so it covers this reading.
    SkinnedMeshRenderer* read = dynamic_cast<SkinnedMeshRenderer*>(
        PPtr<Object>::FromInstanceID(manager.GetInstanceIDFromPathAndFileID("Assets/skinned", 3)).operator->());
    ASSERT_NE(read, nullptr);
    Keep(read);
    Object* readMesh = PPtr<Object>::FromInstanceID(manager.GetInstanceIDFromPathAndFileID("Assets/skinned", 1));
    Object* readAnimation = PPtr<Object>::FromInstanceID(manager.GetInstanceIDFromPathAndFileID("Assets/skinned", 2));
    ASSERT_NE(dynamic_cast<Mesh*>(readMesh), nullptr);
    ASSERT_NE(dynamic_cast<Animation*>(readAnimation), nullptr);
    Keep(readMesh);
    Keep(readAnimation);
    EXPECT_EQ(readMesh->GetName(), "Stored arm");
    EXPECT_EQ(read->GetMesh(), readMesh);
    EXPECT_EQ(read->GetDisableAnimationWhenOffscreen().GetInstanceID(), readAnimation->GetInstanceID());
    EXPECT_EQ(read->GetQuality(), 2);
    // The old names must be accepted silently, without a warning.
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}
INSTANTIATE_TEST_SUITE_P(ByteOrders, SkinnedMeshRendererStoredForm, testing::Bool());
