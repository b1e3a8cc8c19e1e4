// The sample's first renderers: the ball and the pitch of the showcase scene, loaded from the
// bundle the data builder writes, filed in the scene and seen from the showcase camera; and the
// real player running them.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
using LoadingTest::FindGameObject;

// World-to-clip of a camera with the default settings (60 degrees, near 0.3, far 1000) on the
// portrait screen, at the transform's pose; cameras look down their own -z axis.
Matrix4x4f DefaultCameraWorldToClip(const Transform& transform)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 320.0f / 480.0f, 0.3f, 1000.0f);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    return projection * flip * transform.GetWorldToLocalMatrixNoScale();
}

// The bundle's first scene loaded as the player loads it, from its "Data" folder; what was
// loaded goes again at the end.
class SampleStartupScene : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Bundle.reset(new OpenedSampleBundle({"--showcase"}));
        ASSERT_TRUE(m_Bundle->IsOpen()) << m_Bundle->GetBuilderOutput();
        ASSERT_EQ(m_Bundle->LoadFirstLevel(), "");
    }
    void TearDown() override { m_Bundle.reset(); }

    std::unique_ptr<OpenedSampleBundle> m_Bundle;
};
}

TEST_F(SampleStartupScene, TheBallAndThePitchAreFiledAndSeenFromTheStartupCamera)
{
    Halvo::GameObject* camera = FindGameObject("Main Camera");
    ASSERT_NE(camera, nullptr);
    const struct
    {
        const char* name;
        const char* mesh;
        Vector3f position;
    } drawn[] = {
        {"Ball", "New-Sphere.mb", Vector3f(0, kSampleBallDropHeight, 0)},
        {"Pitch", "New-Plane.mb", Vector3f(0, 0, 0)},
    };
    std::vector<Renderer*> renderers;
    for (const auto& d : drawn)
    {
        Halvo::GameObject* gameObject = FindGameObject(d.name);
        ASSERT_NE(gameObject, nullptr) << d.name;
        MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << d.name;
        ASSERT_NE(renderer->GetCachedMesh(), nullptr) << d.name;
        EXPECT_EQ(renderer->GetCachedMesh()->GetName(), d.mesh);
        ASSERT_EQ(renderer->GetMaterialCount(), 1) << d.name;
        Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(renderer->GetMaterial(0).GetInstanceID());
        ASSERT_NE(material, nullptr) << d.name;
        EXPECT_EQ(material->GetName(), d.name);
        EXPECT_EQ(gameObject->QueryComponent<Transform>()->GetPosition(), d.position) << d.name;
        // Queued by its awakening, filed at the frame's drain.
        EXPECT_TRUE(renderer->IsQueuedForUpdate()) << d.name;
        renderers.push_back(renderer);
    }
    // What is drawn has the size of what collides: the ball's radius, the pitch's width and length.
    AABB ball, pitch;
    renderers[0]->GetWorldAABB(ball);
    renderers[1]->GetWorldAABB(pitch);
    EXPECT_NEAR(ball.GetExtent().x, kSampleBallRadius, 1e-5f);
    EXPECT_NEAR(ball.GetExtent().y, kSampleBallRadius, 1e-5f);
    EXPECT_NEAR(pitch.GetExtent().x * 2, kSamplePitchWidth, 1e-4f);
    EXPECT_NEAR(pitch.GetExtent().z * 2, kSamplePitchLength, 1e-4f);
    EXPECT_NEAR(pitch.GetMax().y, 0.0f, 1e-5f);

    // The crate the ball lands on is drawn too, with the default material.
    Halvo::GameObject* crate = FindGameObject("Crate");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->QueryComponent<MeshRenderer>(), nullptr);
    renderers.push_back(crate->QueryComponent<MeshRenderer>());
    // So are the walkway and the capsule that walks it, and the sign standing on the pitch.
    for (const char* name : {"Walkway", "Walker", "Showcase Sign"})
    {
        Halvo::GameObject* shown = FindGameObject(name);
        ASSERT_NE(shown, nullptr) << name;
        ASSERT_NE(shown->QueryComponent<MeshRenderer>(), nullptr) << name;
        renderers.push_back(shown->QueryComponent<MeshRenderer>());
    }
    // So are the sphere that bobs on its height curve, beside the pitch, and the cube that sways
    // above it.
    Halvo::GameObject* swinger = FindGameObject("Swinger");
    ASSERT_NE(swinger, nullptr);
    ASSERT_NE(swinger->QueryComponent<MeshRenderer>(), nullptr);
    renderers.push_back(swinger->QueryComponent<MeshRenderer>());
    Halvo::GameObject* bobber = FindGameObject("Curve Bobber");
    ASSERT_NE(bobber, nullptr);
    ASSERT_NE(bobber->QueryComponent<MeshRenderer>(), nullptr);
    renderers.push_back(bobber->QueryComponent<MeshRenderer>());
    // And the jointed bodies behind the crate, the stilt's box and post, the tinted crate and the
    // car on its wheels in front.
    for (const char* name : {"Paddle", "Weight", "Upper Limb", "Lower Limb", "Block", "Stilt Box", "Stilt Post", "Tinted Crate", "Car Body",
             "Wheel Front Left Tire", "Wheel Front Right Tire", "Wheel Rear Left Tire", "Wheel Rear Right Tire"})
    {
        Halvo::GameObject* shown = FindGameObject(name);
        ASSERT_NE(shown, nullptr) << name;
        ASSERT_NE(shown->QueryComponent<MeshRenderer>(), nullptr) << name;
        renderers.push_back(shown->QueryComponent<MeshRenderer>());
    }
    // And the skinned arm in the foreground, whose bounds come from its first skinning.
    Halvo::GameObject* arm = FindGameObject("Arm");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->QueryComponent<SkinnedMeshRenderer>(), nullptr);
    renderers.push_back(arm->QueryComponent<SkinnedMeshRenderer>());

    Renderer::UpdateAllRenderers();
    ASSERT_NE(Halvo::GetScene(), nullptr);
    for (Renderer* renderer : renderers)
        ASSERT_NE(renderer->GetSceneNode(), nullptr) << renderer->GetName();
    Halvo::Culler culler;
    Halvo::Culler::VisibleSlots visible;
    const Transform& pose = *camera->QueryComponent<Transform>();
    float offsets[32] = {};
    culler.Cull(pose.GetPosition(), DefaultCameraWorldToClip(pose), ~0u, offsets, nullptr, &visible, false);
    // The waving line in the right foreground is the one more: its stored points show it.
    Halvo::GameObject* wave = FindGameObject("Waving Line");
    ASSERT_NE(wave, nullptr);
    Renderer* line = wave->QueryComponent<Renderer>();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->GetSceneNode(), nullptr);
    EXPECT_NE(std::find(visible.begin(), visible.end(), line->GetSceneNode()->m_Slot), visible.end());
    ASSERT_EQ(visible.size(), renderers.size() + 1);
    for (Renderer* renderer : renderers)
    {
        EXPECT_TRUE(renderer->IsVisibleInScene()) << renderer->GetName();
        EXPECT_NE(std::find(visible.begin(), visible.end(), renderer->GetSceneNode()->m_Slot), visible.end()) << renderer->GetName();
    }

    // The camera itself, with its stored settings, sees the same ones.
    Camera* component = camera->QueryComponent<Camera>();
    ASSERT_NE(component, nullptr);
    component->DoCull(false, pose.GetPosition(), false);
    EXPECT_EQ(component->GetVisibleSlots().size(), renderers.size() + 1);
    for (Renderer* renderer : renderers)
        EXPECT_EQ(renderer->GetSceneNode()->m_Slot->m_RefCount, 2) << renderer->GetName();
}

// The showcase's GUI panel covers the screen down to row 156 and its form the rows from 336 (rows
// count from the top); every exhibit stands between the two as the scene starts, none of it hidden.
TEST_F(SampleStartupScene, EveryExhibitStandsBetweenTheGUIPanelAndTheForm)
{
    const float panelBottom = 156.0f, formTop = 336.0f;
    Halvo::GameObject* cameraObject = FindGameObject("Main Camera");
    ASSERT_NE(cameraObject, nullptr);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    auto expectBetween = [&](const Vector3f& point, const std::string& what) {
        bool ok = false;
        const Vector3f screen = camera->WorldToScreenPoint(point, &ok);
        ASSERT_TRUE(ok) << what;
        const float row = 480.0f - screen.y;
        EXPECT_GE(row, panelBottom) << what;
        EXPECT_LE(row, formTop) << what;
        EXPECT_GE(screen.x, 0.0f) << what;
        EXPECT_LE(screen.x, 320.0f) << what;
    };
    for (const char* name : {"Ball", "Crate", "Walkway", "Walker", "Showcase Sign", "Swinger", "Curve Bobber", "Paddle", "Weight", "Upper Limb",
             "Lower Limb", "Block", "Stilt Box", "Stilt Post", "Tinted Crate", "Car Body", "Wheel Front Left Tire", "Wheel Front Right Tire",
             "Wheel Rear Left Tire", "Wheel Rear Right Tire", "Arm"})
    {
        Halvo::GameObject* shown = FindGameObject(name);
        ASSERT_NE(shown, nullptr) << name;
        Renderer* renderer = shown->QueryComponent<Renderer>();
        ASSERT_NE(renderer, nullptr) << name;
        AABB box;
        renderer->GetWorldAABB(box);
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
            expectBetween(box.GetCenter() + Scale(box.GetExtent(), sign), std::string(name) + " corner " + std::to_string(corner));
        }
    }
    // The waving line's points run along x over its length, a little above and below its height.
    for (float along : {-0.5f, 0.5f})
    {
        for (float wave : {-0.2f, 0.2f})
        {
            expectBetween(Vector3f(kShowcaseWavingLineX + along * kShowcaseWavingLineLength, kShowcaseWavingLineHeight + wave, kShowcaseWavingLineZ),
                "waving line");
        }
    }
}

TEST(SampleBundleRenderers, ThePlayerRunsTheStartupSceneWithItsRenderersAndSaysNothingWrong)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
    ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--frames", "10", "--fixed-clock", bundle}, &output, &errors), 0)
        << output << errors;
    // Every report of the engine names its source file; a clean run has none. The scripts' own
    // log lines name none.
    std::string reports;
    for (size_t start = 0, end; start < output.size(); start = end + 1)
    {
        end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        if (line.find("(Filename:  Line: 0)") == std::string::npos)
            reports += line + "\n";
    }
    EXPECT_EQ(reports.find("(Filename:"), std::string::npos) << output;
    EXPECT_EQ(output.find("(Error:"), std::string::npos) << output;
    EXPECT_EQ(errors, "");
}
