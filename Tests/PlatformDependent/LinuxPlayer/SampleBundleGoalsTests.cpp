// The match scene's goals as the data builder writes them: a frame behind each goal line with the
// net's walls around a trigger that the ball reaches once its centre is over the line, the goal
// sound heard alike everywhere.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace LoadingTest;

namespace
{
class SampleBundleGoalsTest : public DataFolderTest
{
protected:
    static Halvo::GameObject* Named(const std::string& name)
    {
        return static_cast<Halvo::GameObject*>(FindLiveNamed(ClassID(GameObject), name));
    }
    static std::string ScriptOf(Halvo::GameObject& gameObject)
    {
        MonoBehaviour* behaviour = gameObject.QueryComponent<MonoBehaviour>();
        MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
        return script != nullptr ? script->GetScriptClassName() : "";
    }
    // A point of the goal's own frame (the mouth at z = 0, the net towards +z) in the world.
    static Vector3f InWorld(Halvo::GameObject& goal, const Vector3f& local)
    {
        return goal.QueryComponent<Transform>()->TransformPoint(local);
    }
};
}

TEST_F(SampleBundleGoalsTest, EachGoalLineHasAFramedNetAroundATriggerAndTheSceneItsSound)
{
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {m_BundleFolder}, &output, &errors), 0) << output << errors;
    ASSERT_EQ(StartUp(), "");
    std::set<SInt32> ids;
    GameReleaseLoadLevel("level1", ids, true);

    const float goalLine = kSamplePitchLength * 0.5f - kTouchlineInset;
    for (const char* name : {"Top Goal", "Bottom Goal"})
    {
        SCOPED_TRACE(name);
        const float end = std::string(name) == "Top Goal" ? 1.0f : -1.0f;
        Halvo::GameObject* goal = Named(name);
        ASSERT_NE(goal, nullptr);
        // The mouth on the goal line, facing the centre spot; the net behind it.
        const Vector3f mouth = InWorld(*goal, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(mouth.z, end * goalLine, 1e-4f);
        EXPECT_NEAR(InWorld(*goal, Vector3f(0.0f, 0.0f, kGoalDepth)).z, end * (goalLine + kGoalDepth), 1e-4f);
        MeshFilter* filter = goal->QueryComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr);
        Mesh* frame = filter->GetSharedMesh();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetName(), std::string("Goal Frame"));
        EXPECT_NE(goal->QueryComponent<MeshRenderer>(), nullptr);

        // Walls and roof of the net stop the ball, which rolls in on the pitch's slab; the trigger
        // inside them counts it. The net's walls and roof are drawn see-through, after the opaque
        // scene.
        Transform* goalTransform = goal->QueryComponent<Transform>();
        int walls = 0, nets = 0;
        Halvo::GameObject* trigger = nullptr;
        for (int i = 0; i < goalTransform->GetChildrenCount(); ++i)
        {
            Halvo::GameObject& part = goalTransform->GetChild(i)->GetGameObject();
            if (MeshRenderer* drawn = part.QueryComponent<MeshRenderer>())
            {
                ++nets;
                Mesh* net = part.QueryComponent<MeshFilter>()->GetSharedMesh();
                ASSERT_NE(net, nullptr);
                EXPECT_EQ(net->GetName(), std::string("Goal Net"));
                // Two side walls, the back wall and the roof, two triangles each.
                IndexList triangles;
                net->GetTriangles(triangles, 0);
                EXPECT_EQ(triangles.size(), 4u * 6u);
                Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(drawn->GetMaterial(0).GetInstanceID());
                ASSERT_NE(material, nullptr);
                EXPECT_GE(material->GetActualRenderQueue(), 3000);
                continue;
            }
            BoxCollider* box = part.QueryComponent<BoxCollider>();
            ASSERT_NE(box, nullptr) << part.GetName();
            if (box->GetIsTrigger())
                trigger = &part;
            else
                ++walls;
        }
        EXPECT_EQ(walls, 4);
        EXPECT_EQ(nets, 1);
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(ScriptOf(*trigger), "GoalTrigger");
        // The ball's centre over the line is a goal, a ball short of it is not; posts and net
        // stand outside the trigger.
        const BoxCollider& box = *trigger->QueryComponent<BoxCollider>();
        const Vector3f centre = trigger->QueryComponent<Transform>()->GetLocalPosition() + box.GetCenter();
        const Vector3f size = box.GetSize();
        EXPECT_NEAR(centre.z - size.z * 0.5f, kSampleBallRadius, 1e-4f);
        EXPECT_LE(centre.z + size.z * 0.5f, kGoalDepth - kGoalBarThickness + 1e-4f);
        EXPECT_LE(size.x, kGoalMouthWidth + 1e-4f);
        EXPECT_GE(centre.y - size.y * 0.5f, -1e-4f);
        EXPECT_GT(size.y, 2.0f * kSampleBallRadius);
    }

    Halvo::GameObject* sound = Named("Goal Sound");
    ASSERT_NE(sound, nullptr);
    AudioSource* source = sound->QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetAudioClip(), nullptr);
    EXPECT_EQ(source->GetAudioClip()->GetName(), std::string("Goal"));
    EXPECT_FLOAT_EQ(source->GetAudioClip()->GetLength(), kGoalSoundSeconds);
    EXPECT_FALSE(source->GetPlayOnAwake());
    // Heard the same however far the camera is.
    EXPECT_EQ(source->GetRolloffFactor(), 0.0f);

    // The pictures the heads-up display shows while a goal sequence runs.
    // Loading the match makes nothing of them: no scaling, no mip maps.
    const struct
    {
        const char* name;
        const int* pixels;
    } pictures[] = {
        {"Goal Picture", kGoalPicturePixels},
        {"Bottom Win Picture", kWinPicturePixels},
        {"Top Win Picture", kWinPicturePixels},
    };
    for (const auto& picture : pictures)
    {
        Texture2D* texture = static_cast<Texture2D*>(FindLiveNamed(ClassID(Texture2D), picture.name));
        ASSERT_NE(texture, nullptr) << picture.name;
        EXPECT_EQ(texture->GetDataWidth(), picture.pixels[0]) << picture.name;
        EXPECT_EQ(texture->GetDataHeight(), picture.pixels[1]) << picture.name;
        EXPECT_FALSE(texture->IsNonPowerOfTwo()) << picture.name;
        EXPECT_FALSE(texture->HasMipMap()) << picture.name;
    }
}
