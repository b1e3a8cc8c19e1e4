// What the match scene holds for the pitch played by touch: the game's tags and finger layer as
// the scripts name them, the floor on that layer, the tagged ball and camera, and the inactive
// template the pieces are cloned from.
#include "Game/GameTexts.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Tests/Misc/Support/DataFolderTestSupport.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

using namespace LoadingTest;

namespace
{
class SampleBundlePitchTest : public DataFolderTest
{
protected:
    Halvo::GameObject* Named(const char* name)
    {
        return static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), name));
    }
};
}

TEST_F(SampleBundlePitchTest, TheMatchSceneCarriesTheGamesTagsLayerAndPieceTemplate)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {m_BundleFolder}, &output, &errors), 0) << output << errors;
    ASSERT_EQ(StartUp(), "");
    // The match is level 2, stored in "level1"; it replaces the start-up as a script's load does.
    DestroyWorld();
    std::set<SInt32> ids;
    GameReleaseLoadLevel("level1", ids, true);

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
    // of its own, sized to the piece's radius.
    EXPECT_FALSE(piece->IsActive());
    EXPECT_EQ(TagToString(piece->GetTag()), GameTexts::kFirstImpactTag);
    EXPECT_NE(piece->QueryComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(piece->QueryComponent<Rigidbody>(), nullptr);
    SphereCollider* shell = piece->QueryComponent<SphereCollider>();
    ASSERT_NE(shell, nullptr);
    EXPECT_FLOAT_EQ(shell->GetRadius() * piece->QueryComponent<Transform>()->GetLocalScale().x, kSamplePieceRadius);
}
