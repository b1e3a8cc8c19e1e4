// Goals on a pitch of two trigger volumes: the ball moved into a goal counts once per sequence,
// plays the goal sound, switches the spawner off, shows the picture in the scorer's half for
// 2.0 s and puts the ball back at rest on the centre spot; the tenth goal shows the win picture
// and asks for the menu.
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"
#include "Tests/Support/LogCapture.h"

#include "Game/GameTexts.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <memory>

namespace
{
const Vector3f kCentreSpot(0.0f, 0.3f, 0.0f);
// The top goal (a goal of the bottom player) lies at +z, the bottom goal at -z.
const Vector3f kTopGoal(0.0f, 0.5f, 9.0f);
const Vector3f kBottomGoal(0.0f, 0.5f, -9.0f);
const double kGoalFrame = 0.1;

class GameGoals : public GameScriptTest
{
public:
    struct Shown
    {
        bool bottomGoal, topGoal, bottomWin, topWin;
        bool operator==(const Shown& other) const
        {
            return bottomGoal == other.bottomGoal && topGoal == other.topGoal && bottomWin == other.bottomWin && topWin == other.topWin;
        }
    };

protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        AudioTest::EnsureLoopbackAudioOpen();
        ASSERT_TRUE(AudioManager::IsDeviceOpen());
        m_Audio = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager)));
        GetManagerContext().m_Managers[ManagerContext::kAudioManager] = m_Audio;
        m_Physics.reset(new ScopedPhysics(&CreateBulletSDK));
        // The goals hear the ball through the physics step of every fixed step.
        TestSeams::GetPlayerLoopServices().physicsFixedUpdate = TestSeams::GetDefaultPlayerLoopServices().physicsFixedUpdate;
        if (StringToTag(GameTexts::kBallTag) < 0)
            RegisterTag(kFirstUserTag, GameTexts::kBallTag);
        m_GoalClip = AudioTest::NewToneClip("Goal", 660.0f, 1.0f);
        gLoadLevel.ResetLoadLevel(2);
    }
    // Bodies go with their world, before the frame managers their behaviours are filed in; the
    // sources before the audio manager.
    void TearDown() override
    {
        m_Physics.reset();
        GameScriptTest::TearDown();
        DestroyObject(m_GoalClip);
        GetManagerContext().m_Managers[ManagerContext::kAudioManager] = nullptr;
        DestroyObject(m_Audio);
        RenderLoopbackAudio(4096);
        gLoadLevel.ResetLoadLevel(0);
    }

    // The ball: tagged, on a body without gravity, so that what stops it is the reset alone.
    Rigidbody& NewBall()
    {
        Rigidbody* body = m_Physics->NewBody("Ball", kCentreSpot);
        body->SetUseGravity(false);
        AddComponentTo<SphereCollider>(*body->QueryComponent<Transform>())->SetRadius(0.25f);
        body->GetGameObject().SetTag(StringToTag(GameTexts::kBallTag));
        return *body;
    }

    MonoBehaviour& NewGoal(const char* name, const Vector3f& position, bool countsForBottom)
    {
        Transform* transform = m_Physics->NewTransform(name, position);
        BoxCollider* box = AddComponentTo<BoxCollider>(*transform);
        box->SetSize(Vector3f(3.0f, 1.0f, 1.0f));
        box->SetIsTrigger(true);
        MonoBehaviour& goal = AddGameScript(transform->GetGameObject(), "GoalTrigger");
        SetBool(goal, "countsForBottom", countsForBottom);
        return goal;
    }

    AudioSource& NewGoalSound()
    {
        Halvo::GameObject& gameObject = NewObjectAt("Goal Sound", Vector3f(0.0f, 0.0f, 0.0f));
        AudioSource* source = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
        source->Reset();
        source->SetPlayOnAwake(false);
        source->SetAudioClip(m_GoalClip);
        gameObject.AddComponent(source);
        return *source;
    }

    // The match's objects: the ball, both goals with the goal sound, and the score board,
    // spawner and heads-up display each left out when asked.
    struct Match
    {
        Rigidbody* ball = nullptr;
        MonoBehaviour* topGoal = nullptr;
        MonoBehaviour* bottomGoal = nullptr;
        AudioSource* sound = nullptr;
        MonoBehaviour* scoreBoard = nullptr;
        MonoBehaviour* spawner = nullptr;
        MonoBehaviour* hud = nullptr;
    };
    enum Missing
    {
        kNothingMissing,
        kNoScoreBoard,
        kNoSound,
        kNoSpawner,
        kNoHud,
    };
    Match NewMatch(Missing missing = kNothingMissing)
    {
        Match match;
        match.ball = &NewBall();
        match.topGoal = &NewGoal("Top Goal", kTopGoal, true);
        match.bottomGoal = &NewGoal("Bottom Goal", kBottomGoal, false);
        if (missing != kNoSound)
        {
            match.sound = &NewGoalSound();
            SetObject(*match.topGoal, "goalSound", match.sound);
            SetObject(*match.bottomGoal, "goalSound", match.sound);
        }
        if (missing != kNoScoreBoard)
            match.scoreBoard = &AddGameScript(NewObjectAt("Score Board", Vector3f(0, 0, 0)), "ScoreBoard");
        if (missing != kNoSpawner)
            match.spawner = &AddGameScript(NewObjectAt("Spawner", Vector3f(0, 0, 0)), "FingerPlayerSpawner");
        if (missing != kNoHud)
            match.hud = &AddGameScript(NewObjectAt("Heads-Up Display", Vector3f(0, 0, 0)), "MatchHud");
        // Set-up finds the scene's objects.
        Frame(kGoalFrame);
        return match;
    }

    // Puts the ball into the goal with a push along the goal and a spin, as a ball rolling in keeps
    // moving and turning.
    void Shoot(Match& match, const Vector3f& goal)
    {
        MoveTo(match.ball->GetGameObject(), goal);
        match.ball->SetVelocity(Vector3f(0.3f, 0.0f, 0.0f));
        match.ball->SetAngularVelocity(Vector3f(0.0f, 0.0f, -1.2f));
        match.ball->WakeUp();
    }

    // Frames of kGoalFrame until the seconds have passed.
    void Play(double seconds)
    {
        for (double played = 0.0; played < seconds - 1e-6; played += kGoalFrame)
            Frame(kGoalFrame);
    }

    static Shown ShownBy(MonoBehaviour& hud)
    {
        return Shown{GetBool(hud, "showBottomGoal"), GetBool(hud, "showTopGoal"), GetBool(hud, "showBottomWin"), GetBool(hud, "showTopWin")};
    }
    static std::pair<int, int> Score(MonoBehaviour& scoreBoard)
    {
        return std::make_pair(GetInt(scoreBoard, "bottomGoals"), GetInt(scoreBoard, "topGoals"));
    }
    static bool AtRestOnTheCentreSpot(Rigidbody& ball)
    {
        const Vector3f position = PositionOf(ball.GetGameObject());
        return Magnitude(position - kCentreSpot) < 1e-4f && Magnitude(ball.GetVelocity()) < 1e-5f &&
               Magnitude(ball.GetAngularVelocity()) < 1e-5f;
    }

    AudioManager* m_Audio = nullptr;
    AudioClip* m_GoalClip = nullptr;
    std::unique_ptr<ScopedPhysics> m_Physics;
};

std::ostream& operator<<(std::ostream& out, const GameGoals::Shown& shown)
{
    return out << "{bottom goal " << shown.bottomGoal << ", top goal " << shown.topGoal << ", bottom win " << shown.bottomWin
               << ", top win " << shown.topWin << "}";
}
}

TEST_F(GameGoals, SetUpFindsTheBallAndTheScenesObjects)
{
    Match match = NewMatch();
    for (MonoBehaviour* goal : {match.topGoal, match.bottomGoal})
    {
        EXPECT_EQ(GetObject(*goal, "ball"), &match.ball->GetGameObject());
        EXPECT_EQ(GetObject(*goal, "ballTransform"), match.ball->QueryComponent<Transform>());
        EXPECT_EQ(GetObject(*goal, "ballBody"), match.ball);
        EXPECT_EQ(GetObject(*goal, "scoreBoard"), match.scoreBoard);
        EXPECT_EQ(GetObject(*goal, "spawner"), match.spawner);
        EXPECT_EQ(GetObject(*goal, "hud"), match.hud);
        EXPECT_FALSE(GetBool(*goal, "busy"));
    }
}

TEST_F(GameGoals, AGoalCountsOncePlaysItsSoundAndShowsThePictureInTheScorersHalfFor2Seconds)
{
    const struct
    {
        Vector3f goal;
        std::pair<int, int> score;
        Shown shown;
    } cases[] = {
        // countsForBottom true: the ball in the top goal is the bottom player's.
        {kTopGoal, {1, 0}, {true, false, false, false}},
        {kBottomGoal, {0, 1}, {false, true, false, false}},
    };
    const Shown nothing = {false, false, false, false};
    for (const auto& c : cases)
    {
        Match match = NewMatch();
        MonoBehaviour& goal = c.goal.z > 0.0f ? *match.topGoal : *match.bottomGoal;
        Shoot(match, c.goal);
        Frame(kGoalFrame);
        EXPECT_EQ(Score(*match.scoreBoard), c.score);
        EXPECT_TRUE(match.sound->IsPlaying());
        EXPECT_FALSE(match.spawner->GetEnabled());
        EXPECT_TRUE(GetBool(goal, "busy"));
        EXPECT_EQ(ShownBy(*match.hud), c.shown);

        // Leaving and entering again while the picture shows counts nothing more, and the ball
        // keeps rolling until the reset.
        MoveTo(match.ball->GetGameObject(), Vector3f(0.0f, 0.3f, 4.0f));
        Play(0.5);
        Shoot(match, c.goal);
        Play(1.2);
        EXPECT_EQ(Score(*match.scoreBoard), c.score);
        EXPECT_EQ(ShownBy(*match.hud), c.shown);
        EXPECT_GT(PositionOf(match.ball->GetGameObject()).x, c.goal.x + 0.1f);
        EXPECT_FALSE(AtRestOnTheCentreSpot(*match.ball));

        // 2.0 s after the goal: the picture goes, the ball lies still on the centre spot and the
        // spawner is back.
        Play(0.3);
        EXPECT_EQ(ShownBy(*match.hud), nothing);
        EXPECT_TRUE(AtRestOnTheCentreSpot(*match.ball));
        EXPECT_TRUE(match.spawner->GetEnabled());
        EXPECT_FALSE(GetBool(goal, "busy"));
        Play(0.5);
        EXPECT_TRUE(AtRestOnTheCentreSpot(*match.ball));
        EXPECT_EQ(Score(*match.scoreBoard), c.score);

        // The next goal in the same trigger counts again.
        Shoot(match, c.goal);
        Frame(kGoalFrame);
        EXPECT_EQ(Score(*match.scoreBoard), std::make_pair(c.score.first * 2, c.score.second * 2));
        Play(2.5);
        TearDown();
        SetUp();
    }
}

TEST_F(GameGoals, AGoalInTheOtherTriggerWithinTheGoalPictureCountsToo)
{
    Match match = NewMatch();
    Shoot(match, kTopGoal);
    Frame(kGoalFrame);
    Play(1.0);
    Shoot(match, kBottomGoal);
    Frame(kGoalFrame);
    EXPECT_EQ(Score(*match.scoreBoard), std::make_pair(1, 1));
    EXPECT_TRUE(GetBool(*match.topGoal, "busy"));
    EXPECT_TRUE(GetBool(*match.bottomGoal, "busy"));
    // Each goal shows its own scorer's picture alone.
    EXPECT_EQ(ShownBy(*match.hud), (Shown{false, true, false, false}));

    // The first sequence ends and takes the picture down; the second ends a second later.
    Play(1.0);
    EXPECT_FALSE(GetBool(*match.topGoal, "busy"));
    EXPECT_TRUE(GetBool(*match.bottomGoal, "busy"));
    EXPECT_EQ(ShownBy(*match.hud), (Shown{false, false, false, false}));
    Play(1.1);
    EXPECT_FALSE(GetBool(*match.bottomGoal, "busy"));
    EXPECT_TRUE(AtRestOnTheCentreSpot(*match.ball));
    EXPECT_TRUE(match.spawner->GetEnabled());
    EXPECT_EQ(Score(*match.scoreBoard), std::make_pair(1, 1));
}

TEST_F(GameGoals, OnlyTheBallCounts)
{
    Match match = NewMatch();
    Rigidbody* piece = m_Physics->NewBody("Piece", kTopGoal);
    piece->SetUseGravity(false);
    AddComponentTo<SphereCollider>(*piece->QueryComponent<Transform>())->SetRadius(0.3f);
    Play(0.5);
    EXPECT_EQ(Score(*match.scoreBoard), std::make_pair(0, 0));
    EXPECT_TRUE(match.spawner->GetEnabled());
    EXPECT_FALSE(match.sound->IsPlaying());
}

TEST_F(GameGoals, TheTenthGoalShowsTheWinPictureThenAsksForTheMenuWithoutAReset)
{
    const struct
    {
        Vector3f goal;
        Shown win;
    } cases[] = {
        {kTopGoal, {false, false, true, false}},
        {kBottomGoal, {false, false, false, true}},
    };
    for (const auto& c : cases)
    {
        Match match = NewMatch();
        for (int goals = 1; goals <= 9; ++goals)
        {
            Shoot(match, c.goal);
            // The reset, and a physics step that sees the ball out of the goal.
            Play(2.3);
            const std::pair<int, int> score = Score(*match.scoreBoard);
            EXPECT_EQ(c.goal.z > 0.0f ? score.first : score.second, goals);
        }
        EXPECT_EQ(Score(*match.scoreBoard), c.goal.z > 0.0f ? std::make_pair(9, 0) : std::make_pair(0, 9));
        Shoot(match, c.goal);
        Play(1.9);
        EXPECT_FALSE(ShownBy(*match.hud) == c.win);
        Play(0.2);
        // The goal picture is gone and the winner's shows; the ball rolls on, the spawner stays off.
        EXPECT_EQ(ShownBy(*match.hud), c.win);
        EXPECT_FALSE(AtRestOnTheCentreSpot(*match.ball));
        EXPECT_FALSE(match.spawner->GetEnabled());
        LogCapture log;
        Play(2.2);
        EXPECT_EQ(log.CountContaining("Level 1 "), 0) << testing::PrintToString(log.Messages());
        Play(0.3);
        // No level file lies beside the test: the menu's request is refused by name.
        EXPECT_EQ(log.CountContaining("Level 1 "), 1) << testing::PrintToString(log.Messages());
        EXPECT_EQ(Score(*match.scoreBoard), c.goal.z > 0.0f ? std::make_pair(10, 0) : std::make_pair(0, 10));
        TearDown();
        SetUp();
    }

    // The menu's play loads a new match scene: it starts at 0 to 0 and counts from there.
    Match next = NewMatch();
    EXPECT_EQ(Score(*next.scoreBoard), std::make_pair(0, 0));
    Shoot(next, kTopGoal);
    Frame(kGoalFrame);
    EXPECT_EQ(Score(*next.scoreBoard), std::make_pair(1, 0));
}

TEST_F(GameGoals, AMissingSceneObjectFailsThatStepOnlyAndKeepsTheTriggerBusy)
{
    const struct
    {
        Missing missing;
        // What happened before the step that failed.
        bool counted, soundPlayed, spawnerOff;
    } cases[] = {
        {kNoScoreBoard, false, false, false},
        {kNoSound, true, false, false},
        {kNoSpawner, true, true, false},
        {kNoHud, true, true, true},
    };
    for (const auto& c : cases)
    {
        Match match = NewMatch(c.missing);
        LogCapture log;
        Shoot(match, kTopGoal);
        Frame(kGoalFrame);
        EXPECT_EQ(log.CountContaining("NullReferenceException"), 1) << c.missing << testing::PrintToString(log.Messages());
        EXPECT_TRUE(GetBool(*match.topGoal, "busy")) << c.missing;
        if (match.scoreBoard != nullptr)
        {
            EXPECT_EQ(Score(*match.scoreBoard), std::make_pair(c.counted ? 1 : 0, 0)) << c.missing;
        }
        if (match.sound != nullptr)
        {
            EXPECT_EQ(match.sound->IsPlaying(), c.soundPlayed) << c.missing;
        }
        if (match.spawner != nullptr)
        {
            EXPECT_EQ(match.spawner->GetEnabled(), !c.spawnerOff) << c.missing;
        }

        // The sequence stopped: the ball is never reset and this trigger counts no more goals.
        Play(2.5);
        EXPECT_FALSE(AtRestOnTheCentreSpot(*match.ball)) << c.missing;
        MoveTo(match.ball->GetGameObject(), Vector3f(0.0f, 0.3f, 4.0f));
        Play(0.3);
        log.Clear();
        Shoot(match, kTopGoal);
        Play(0.3);
        EXPECT_EQ(log.Count(), 0u) << c.missing << testing::PrintToString(log.Messages());
        if (match.scoreBoard != nullptr)
        {
            EXPECT_EQ(Score(*match.scoreBoard), std::make_pair(c.counted ? 1 : 0, 0)) << c.missing;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(GameGoals, WithoutABallSetUpFailsAloneAndTheFrameGoesOn)
{
    NewGoal("Top Goal", kTopGoal, true);
    MonoBehaviour& scoreBoard = AddGameScript(NewObjectAt("Score Board", Vector3f(0, 0, 0)), "ScoreBoard");
    MonoBehaviour& hud = AddGameScript(NewObjectAt("Heads-Up Display", Vector3f(0, 0, 0)), "MatchHud");
    LogCapture log;
    Frame(kGoalFrame);
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 1) << testing::PrintToString(log.Messages());
    // The display's set-up after it ran all the same.
    EXPECT_EQ(GetObject(hud, "scoreBoard"), &scoreBoard);
    Play(0.5);
    EXPECT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
}

TEST_F(GameGoals, TheSequenceRunsByItsStateAndTakesAnyOtherStateForTheFirst)
{
    const struct
    {
        int state;
        bool wantsMore;
        int stateAfter;
        std::pair<int, int> score;
        bool reset;
        int menuRequests;
    } cases[] = {
        {0, true, 2, {1, 0}, false, 0},
        {-1, true, 2, {1, 0}, false, 0},
        {4, true, 2, {1, 0}, false, 0},
        {1, false, 1, {0, 0}, false, 0},
        {2, false, 1, {0, 0}, true, 0},
        {3, false, 1, {0, 0}, false, 1},
    };
    for (const auto& c : cases)
    {
        Match match = NewMatch();
        MoveTo(match.ball->GetGameObject(), Vector3f(1.0f, 0.3f, 4.0f));
        MonoObject* sequence = CallMethodChecked(match.topGoal->GetInstance(), "GoalSequence", nullptr, match.topGoal);
        ASSERT_NE(sequence, nullptr);
        MonoClass* enumeratorClass = mono_object_get_class(sequence);
        ASSERT_STREQ(mono_class_get_name(enumeratorClass), "GoalSequenceEnumerator");
        MonoClassField* stateField = mono_class_get_field_from_name(enumeratorClass, "state");
        MonoClassField* triggerField = mono_class_get_field_from_name(enumeratorClass, "trigger");
        MonoObject* trigger = nullptr;
        mono_field_get_value(sequence, triggerField, &trigger);
        EXPECT_EQ(trigger, match.topGoal->GetInstance());
        int state = -2;
        mono_field_get_value(sequence, stateField, &state);
        EXPECT_EQ(state, 0);

        mono_field_set_value(sequence, stateField, const_cast<int*>(&c.state));
        LogCapture log;
        MonoObject* more = CallMethodChecked(sequence, "MoveNext", nullptr, nullptr);
        ASSERT_NE(more, nullptr) << c.state << testing::PrintToString(log.Messages());
        EXPECT_EQ(*static_cast<MonoBoolean*>(mono_object_unbox(more)) != 0, c.wantsMore) << c.state;
        mono_field_get_value(sequence, stateField, &state);
        EXPECT_EQ(state, c.stateAfter) << c.state;
        MonoObject* current = CallMethodChecked(sequence, "get_Current", nullptr, nullptr);
        if (c.wantsMore)
            EXPECT_STREQ(current != nullptr ? mono_class_get_name(mono_object_get_class(current)) : "null", "WaitForSeconds") << c.state;
        else
            EXPECT_EQ(current, nullptr) << c.state;
        EXPECT_EQ(Score(*match.scoreBoard), c.score) << c.state;
        EXPECT_EQ(AtRestOnTheCentreSpot(*match.ball), c.reset) << c.state;
        EXPECT_EQ(log.CountContaining("Level 1 "), c.menuRequests) << c.state << testing::PrintToString(log.Messages());
        EXPECT_EQ(GetBool(*match.topGoal, "busy"), c.wantsMore) << c.state;
        TearDown();
        SetUp();
    }
}
