// The showcase's arm as the data builder makes it: its clip holds the skinned tube straight and
// then bent at the elbow, and its mesh, with weights and bind poses, is kept in the mesh reader's
// fuzz corpus as it is stored now.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/ShowcaseArm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
class ShowcaseArmTest : public CameraTest::RenderFixture
{
protected:
    // The arm at the origin, its objects kept until the test ends.
    Halvo::GameObject& NewKeptArm()
    {
        m_Mesh = Keep(NewArmMesh());
        m_Clip = Keep(NewArmBendClip());
        Halvo::GameObject& arm = *Keep(&NewArm(*m_Mesh, *m_Clip, *Halvo::Material::GetDefault(), Vector3f(0, 0, 0)));
        Transform& root = *arm.QueryComponent<Transform>();
        EXPECT_EQ(root.GetChildrenCount(), 1);
        Keep(root.GetChild(0)->GetGameObjectPtr());
        Keep(root.GetChild(0)->GetChild(0)->GetGameObjectPtr());
        return arm;
    }

    Mesh* m_Mesh = nullptr;
    AnimationClip* m_Clip = nullptr;
};
}

TEST_F(ShowcaseArmTest, TheClipHoldsTheTubeStraightAndThenBentAtTheElbow)
{
    Halvo::GameObject& arm = NewKeptArm();
    SkinnedMeshRenderer& renderer = *arm.QueryComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(renderer.GetQuality(), 2);
    EXPECT_EQ(renderer.GetDisableAnimationWhenOffscreen().GetInstanceID(), arm.QueryComponent<Animation>()->GetInstanceID());
    // Fresh bounds every skinning, which follow the bend.
    renderer.SetUpdateWhenOffscreen(true);
    const float half = kShowcaseArmLength * 0.5f, r = kShowcaseArmRadius;
    // The rings' vertices reach the radius along x, not quite along z; a bend about z keeps that.
    const float depth = m_Mesh->GetBounds().m_Extent.z;
    ASSERT_GT(depth, 0.9f * r);
    struct Pose
    {
        float time;
        Vector3f min, max;
    };
    // Bent, the forearm lies along -x at the elbow's height.
    const Pose poses[] = {
        {kShowcaseArmStraightTime, Vector3f(-r, 0, -depth), Vector3f(r, kShowcaseArmLength, depth)},
        {kShowcaseArmBentTime, Vector3f(-half, 0, -depth), Vector3f(r, half + r, depth)},
        {kShowcaseArmStraightTime + kShowcaseArmLoopSeconds, Vector3f(-r, 0, -depth), Vector3f(r, kShowcaseArmLength, depth)},
    };
    LogCapture log;
    for (const Pose& pose : poses)
    {
        SCOPED_TRACE("at " + std::to_string(pose.time) + " s");
        SampleAnimation(arm, *m_Clip, pose.time, kWrapRepeat);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        CameraTest::ExpectNear(bounds.m_Center - bounds.m_Extent, pose.min, 1e-4f, "lowest corner");
        CameraTest::ExpectNear(bounds.m_Center + bounds.m_Extent, pose.max, 1e-4f, "highest corner");
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>());
}

// The kept input is the arm's native stream for the streamed reader (the fuzz target's reader 0);
// HALVO_UPDATE_GOLDENS=1 writes it anew when the arm changes.
TEST_F(ShowcaseArmTest, TheArmsMeshIsKeptInTheMeshReadersCorpus)
{
    Mesh* mesh = Keep(NewArmMesh());
    MeshTest::StoredMesh stored = MeshTest::StoredMesh::Of(*mesh);
    ASSERT_EQ(stored.m_Skin.size(), mesh->GetVertexCount());
    ASSERT_EQ(stored.m_BindPose.size(), 2u);
    std::vector<uint8_t> seed(1, 0);
    const std::vector<UInt8> bytes = stored.Bytes();
    seed.insert(seed.end(), bytes.begin(), bytes.end());

    const std::string kept = SourceTreePath("Fuzz/Graphics/corpus/mesh_read/showcase-arm");
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        std::ofstream out(kept, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        ASSERT_TRUE(out.good()) << kept;
    }
    std::ifstream in(kept, std::ios::binary);
    ASSERT_TRUE(in.good()) << "run with HALVO_UPDATE_GOLDENS=1 to write " << kept;
    const std::vector<uint8_t> keptSeed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(keptSeed == seed) << kept << " is not the arm's mesh as stored now: run with HALVO_UPDATE_GOLDENS=1";

    // Read back, it is the skinned arm still.
    MeshTest::StoredMesh again = MeshTest::StoredMesh::Of(*mesh);
    Mesh* loaded = Keep(MeshTest::LoadStored("Arm again", again));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetVertexCount(), mesh->GetVertexCount());
    EXPECT_EQ(loaded->GetBoneWeights().size(), mesh->GetVertexCount());
    EXPECT_EQ(loaded->GetBindposes().size(), 2u);
}
