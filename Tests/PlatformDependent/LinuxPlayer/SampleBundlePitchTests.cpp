// What the match scene holds for the pitch played by touch: the game's tags and finger layer as
// the scripts name them, the floor on that layer, the tagged ball and camera, and the inactive
// template the pieces are cloned from.
#include "Game/GameTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/GameScenes.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace LoadingTest;

namespace
{
// The world box of an unturned box collider.
AABB WorldBox(BoxCollider& box)
{
    const Transform& transform = *box.QueryComponent<Transform>();
    return AABB(transform.TransformPoint(box.GetCenter()), Scale(box.GetSize(), transform.GetLocalScale()) * 0.5f);
}

class SampleBundlePitchTest : public DataFolderTest
{
protected:
    Halvo::GameObject* Named(const char* name)
    {
        return static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), name));
    }

    void LoadMatch()
    {
        std::string output, errors;
        ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {m_BundleFolder}, &output, &errors), 0) << output << errors;
        ASSERT_EQ(StartUp(), "");
        // The match is level 2, stored in "level1"; it replaces the start-up as a script's load does.
        DestroyWorld();
        std::set<SInt32> ids;
        GameReleaseLoadLevel("level1", ids, true);
    }
};
}

TEST_F(SampleBundlePitchTest, TheMatchSceneCarriesTheGamesTagsLayerAndPieceTemplate)
{
    LoadMatch();

    // The names come back from the stored tag manager, as the scripts spell them.
    for (const char* tag : {GameTexts::kBallTag, GameTexts::kFirstImpactTag, GameTexts::kSecondImpactTag})
        EXPECT_GE(StringToTag(tag), int(kFirstUserTag)) << tag;
    EXPECT_EQ(StringToLayer(GameTexts::kFingerLayer), kFingerSurfaceLayer);
    EXPECT_EQ(LayerToString(kFingerSurfaceLayer), GameTexts::kFingerLayer);

    Halvo::GameObject* camera = Named("Main Camera");
    Halvo::GameObject* pitch = Named("Pitch");
    Halvo::GameObject* ball = Named("Ball");
    Halvo::GameObject* piece = Named("Piece");
    ASSERT_TRUE(camera != nullptr && pitch != nullptr && ball != nullptr && piece != nullptr);
    EXPECT_EQ(TagToString(camera->GetTag()), "MainCamera");
    EXPECT_EQ(int(pitch->GetLayer()), kFingerSurfaceLayer);
    EXPECT_NE(pitch->QueryComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(TagToString(ball->GetTag()), GameTexts::kBallTag);
    // Nothing else lies on the finger layer, so fingers' rays meet only the floor.
    EXPECT_NE(int(ball->GetLayer()), kFingerSurfaceLayer);

    // The template: inactive, tagged for the impact sounds, with its collider and looks and no body
    // of its own; its collider an upright post of the piece's radius, standing through the ball's
    // height above and below, so that a push or a squeeze meets the ball level, however it stands.
    EXPECT_FALSE(piece->IsActive());
    EXPECT_EQ(TagToString(piece->GetTag()), GameTexts::kFirstImpactTag);
    EXPECT_NE(piece->QueryComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(piece->QueryComponent<Rigidbody>(), nullptr);
    CapsuleCollider* post = piece->QueryComponent<CapsuleCollider>();
    ASSERT_NE(post, nullptr);
    EXPECT_FLOAT_EQ(post->GetRadius() * piece->QueryComponent<Transform>()->GetLocalScale().x, kSamplePieceRadius);
    EXPECT_EQ(post->GetDirection(), 1);
    EXPECT_FLOAT_EQ(post->GetCenter().y, kSampleBallRadius);
    EXPECT_GE(post->GetHeight() / 2.0f - post->GetRadius(), 2.0f * kSampleBallRadius);
}

// The match's pitch: the floor on the finger layer reaching under both goals, and boards tagged for
// the ball's knock along both touchlines, along each goal line beside the open mouth and behind
// each goal, under a clear lid.
TEST_F(SampleBundlePitchTest, TheMatchPitchIsBoardedWithItsGoalMouthsOpen)
{
    LoadMatch();
    Halvo::GameObject* pitch = Named("Pitch");
    ASSERT_NE(pitch, nullptr);
    BoxCollider* slab = pitch->QueryComponent<BoxCollider>();
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(slab->GetCenter().y + slab->GetSize().y / 2.0f, 0.0f);
    EXPECT_GE(slab->GetSize().z / 2.0f, kMatchGoalLineZ + kGoalDepth);
    EXPECT_GE(slab->GetSize().x, kSamplePitchWidth);

    // Fingers' rays meet the floor, and beyond it the grass around the pitch, level with the floor
    // (a piece whose finger crosses a board stays at the ball's height) and beside it, not under
    // it: the ball rests on the floor alone.
    const AABB floorBox = WorldBox(*slab);
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(GameObject), &objects);
    int grasses = 0;
    float reach = 0.0f;
    for (Object* object : objects)
    {
        Halvo::GameObject& found = *static_cast<Halvo::GameObject*>(object);
        if (&found == pitch || int(found.GetLayer()) != kFingerSurfaceLayer)
            continue;
        SCOPED_TRACE(found.GetName());
        EXPECT_NE(found.GetName().find("Grass"), std::string::npos);
        BoxCollider* beyond = found.QueryComponent<BoxCollider>();
        ASSERT_NE(beyond, nullptr);
        const AABB grassBox = WorldBox(*beyond);
        EXPECT_NEAR(grassBox.GetMax().y, floorBox.GetMax().y, 1e-5f);
        const bool besideX = grassBox.GetMin().x >= floorBox.GetMax().x - 1e-4f || grassBox.GetMax().x <= floorBox.GetMin().x + 1e-4f;
        const bool besideZ = grassBox.GetMin().z >= floorBox.GetMax().z - 1e-4f || grassBox.GetMax().z <= floorBox.GetMin().z + 1e-4f;
        EXPECT_TRUE(besideX || besideZ);
        reach = std::max(reach, std::max(std::fabs(grassBox.GetMin().x), grassBox.GetMax().x));
        ++grasses;
    }
    EXPECT_EQ(grasses, 4);
    EXPECT_GE(reach, kSamplePitchWidth);

    // A clear lid over the pitch and the boards, on no finger's layer, low enough that the ball
    // cannot pass between it and a board's top.
    Halvo::GameObject* lid = Named("Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->QueryComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(int(lid->GetLayer()), kFingerSurfaceLayer);
    BoxCollider* over = lid->QueryComponent<BoxCollider>();
    ASSERT_NE(over, nullptr);
    const AABB cover = WorldBox(*over);
    EXPECT_GT(cover.GetMin().y, 2.0f * kSampleBallRadius);
    EXPECT_LT(cover.GetMin().y, kMatchBoardHeight + 2.0f * kSampleBallRadius);
    EXPECT_GE(cover.GetExtent().x, kSamplePitchWidth / 2.0f);
    EXPECT_GE(cover.GetExtent().z, kMatchGoalLineZ + kGoalDepth);

    // Two touchline boards, and two end boards and a back board at each end.
    const char* const boards[] = {"Left Board", "Right Board", "Bottom Left End Board", "Bottom Right End Board", "Bottom Back Board",
        "Top Left End Board", "Top Right End Board", "Top Back Board"};
    for (const char* name : boards)
    {
        SCOPED_TRACE(name);
        Halvo::GameObject* board = Named(name);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(TagToString(board->GetTag()), GameTexts::kSecondImpactTag);
        ASSERT_NE(board->QueryComponent<BoxCollider>(), nullptr);
        EXPECT_EQ(board->QueryComponent<Rigidbody>(), nullptr);
        const Vector3f centre = board->QueryComponent<Transform>()->GetPosition();
        const Vector3f size = board->QueryComponent<Transform>()->GetLocalScale();
        // Standing on the ground, and leaving each goal's mouth open on its line.
        EXPECT_FLOAT_EQ(centre.y - size.y / 2.0f, 0.0f);
        EXPECT_FLOAT_EQ(centre.y + size.y / 2.0f, kMatchBoardHeight);
        const bool onAGoalLine = std::fabs(std::fabs(centre.z) - size.z / 2.0f - kMatchGoalLineZ) < 1e-4f;
        if (onAGoalLine)
            EXPECT_GE(std::fabs(centre.x) - size.x / 2.0f, kGoalMouthWidth / 2.0f);
        else
            EXPECT_TRUE(std::fabs(centre.x) > kSamplePitchWidth / 2.0f || std::fabs(centre.z) > kMatchGoalLineZ + kGoalDepth);
    }
}

// At kick-off the camera stands over the centre spot: both goals, nets and frames whole, lie on
// the screen between the score tabs, which reach 36 points in from the top and bottom edges.
TEST_F(SampleBundlePitchTest, AtKickOffBothGoalsLieBetweenTheScoreTabs)
{
    LoadMatch();
    RenderManager* render = GetRenderManager();
    ASSERT_NE(render, nullptr);
    render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f), nullptr);
    Halvo::GameObject* cameraObject = Named("Main Camera");
    ASSERT_NE(cameraObject, nullptr);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    const float tab = 36.0f, outside = kGoalMouthWidth * 0.5f + kGoalBarThickness, top = kGoalHeight + kGoalBarThickness;
    for (const char* name : {"Top Goal", "Bottom Goal"})
    {
        SCOPED_TRACE(name);
        Halvo::GameObject* goal = Named(name);
        ASSERT_NE(goal, nullptr);
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f local((corner & 1) ? outside : -outside, (corner & 2) ? top : 0.0f, (corner & 4) ? kGoalDepth : 0.0f);
            bool ok = false;
            const Vector3f screen = camera->WorldToScreenPoint(goal->QueryComponent<Transform>()->TransformPoint(local), &ok);
            ASSERT_TRUE(ok) << corner;
            EXPECT_GT(screen.x, 0.0f) << corner;
            EXPECT_LT(screen.x, 320.0f) << corner;
            EXPECT_GT(screen.y, tab) << corner;
            EXPECT_LT(screen.y, 480.0f - tab) << corner;
        }
    }
}
