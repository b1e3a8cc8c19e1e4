// A goal on a pitch played by touch: the goal takes every piece away, touches during the goal
// picture make no piece and raise nothing, and after the reset a finger put down gets its piece at
// once.
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Game/Scripts/Support/PitchSceneTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class GoalOnThePitch : public PitchSceneTest
{
protected:
    void SetUp() override
    {
        PitchSceneTest::SetUp();
        AudioTest::EnsureLoopbackAudioOpen();
        if (GetManagerContext().m_Managers[ManagerContext::kAudioManager] == nullptr)
        {
            m_Audio = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager)));
            GetManagerContext().m_Managers[ManagerContext::kAudioManager] = m_Audio;
        }
        m_Clip = AudioTest::NewToneClip("Goal", 660.0f, 0.5f);
        // The far end's goal: a trigger across the pitch beyond the ball's reach of the pieces.
        BoxCollider* box = NewWith<BoxCollider>("Top Goal", Vector3f(0.0f, 0.5f, kPitchTestLength * 0.5f - 0.5f));
        box->SetSize(Vector3f(3.0f, 1.0f, 1.0f));
        box->SetIsTrigger(true);
        m_Goal = &AddGameScript(box->GetGameObject(), "GoalTrigger");
        Halvo::GameObject& speaker = NewObjectAt("Goal Sound", Vector3f(0.0f, 0.0f, 0.0f));
        AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
        source->Reset();
        source->SetAudioClip(m_Clip);
        speaker.AddComponent(source);
        SetObject(*m_Goal, "goalSound", source);
        m_ScoreBoard = &AddGameScript(NewObjectAt("Score Board", Vector3f(0.0f, 0.0f, 0.0f)), "ScoreBoard");
        AddGameScript(NewObjectAt("Heads-Up Display", Vector3f(0.0f, 0.0f, 0.0f)), "MatchHud");
        Frames(1);
    }
    void TearDown() override
    {
        PitchSceneTest::TearDown();
        DestroyObject(m_Clip);
        if (m_Audio != nullptr)
        {
            GetManagerContext().m_Managers[ManagerContext::kAudioManager] = nullptr;
            DestroyObject(m_Audio);
        }
        RenderLoopbackAudio(4096);
    }

    AudioManager* m_Audio = nullptr;
    AudioClip* m_Clip = nullptr;
    MonoBehaviour* m_Goal = nullptr;
    MonoBehaviour* m_ScoreBoard = nullptr;
};
}

TEST_F(GoalOnThePitch, AGoalTakesThePiecesAndTouchesDuringItsPictureMakeNoneUntilTheReset)
{
    TouchFrame({Began(0, Vector3f(-2.0f, 0.0f, -3.0f)), Began(1, Vector3f(2.0f, 0.0f, -2.0f))});
    Frames(1);
    ASSERT_EQ(Pieces().size(), 2u);

    LogCapture log;
    MoveTo(m_Ball->GetGameObject(), Vector3f(0.0f, kPitchTestBallRadius, kPitchTestLength * 0.5f - 0.5f));
    Frames(1);
    EXPECT_EQ(GetInt(*m_ScoreBoard, "bottomGoals"), 1);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(Handles().empty());

    // Fingers landing, moving and lifting during the goal picture, some off the screen.
    TouchFrame({Began(2, Vector3f(0.0f, 0.0f, 1.0f)), MovedTo(0, Vector3f(-1.0f, 0.0f, -3.0f)), Lifted(1)});
    TouchFrame({BeganAtWindowPoint(3, -50.0f, 900.0f), MovedTo(2, Vector3f(0.5f, 0.0f, 1.0f))});
    TouchFrame({Lifted(2), Lifted(3)});
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

    // After the picture: the ball rests on the centre spot, and a finger put down gets its piece.
    for (int frame = 0; frame < 200 && GetBool(*m_Goal, "busy"); ++frame)
        Frames(1);
    ASSERT_FALSE(GetBool(*m_Goal, "busy"));
    EXPECT_TRUE(Pieces().empty());
    TouchFrame({Began(1, Vector3f(1.0f, 0.0f, -2.0f))});
    ASSERT_EQ(Pieces().size(), 1u);
    EXPECT_EQ(GetInt(*Pieces()[0], "fingerId"), 1);
    EXPECT_EQ(GetInt(*m_ScoreBoard, "bottomGoals"), 1);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}
