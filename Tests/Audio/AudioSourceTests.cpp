/*
 * Checks what an audio source hands to OpenAL and when it starts, moves and gives up its voices.
 * The tests change a source through its setters, its transform or its stored bytes, let a frame or
 * a fixed step run where the change needs one, and then read the state of the OpenAL source by its
 * name. A name of 0 means that the source holds no main voice. Names are read before a stop or a
 * destruction when the old voice is to be looked at afterwards. Positions and velocities are
 * expected with z negated, as OpenAL's axes run the other way there.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingPhysicsKit.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace AudioTest;

namespace
{
class Sources : public AudioScene
{
protected:
    // The two-second tone outlasts what these tests render, so a voice that has stopped was
    // stopped by the call under test and did not run out.
    AudioSource& NewPlaying(const std::string& name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        AudioSource& source = NewSource(name, position, Keep(NewToneClip(name, 440.0f, 2.0f)));
        source.Play();
        return source;
    }

    static unsigned MainName(AudioSource& source) { return source.GetMainVoice().GetSourceName(); }
    static Transform& TransformOf(AudioSource& source) { return *source.QueryComponent<Transform>(); }
};
}

TEST_F(Sources, PitchIsKeptWithinATenthAndTen)
{
    const struct
    {
        float set;
        float kept;
    } cases[] = {{20.0f, 10.0f}, {10.0f, 10.0f}, {2.0f, 2.0f}, {0.1f, 0.1f}, {0.0f, 0.1f}, {-3.0f, 0.1f}};
    AudioSource& source = NewPlaying("pitch");
    for (const auto& c : cases)
    {
        // The clamp must reach both the value kept in the source and the voice already playing: 20
        // is kept as 10, while 0 and -3 become 0.1.
        source.SetPitch(c.set);
        EXPECT_FLOAT_EQ(source.GetPitch(), c.kept) << c.set;
        EXPECT_FLOAT_EQ(OpenALState::GetSourcePitch(MainName(source)), c.kept) << c.set;
    }

    // Stored out of range: the check mends it, and so does the awakening of a load without it.
    for (bool checked : {true, false})
    {
        for (const auto& c : cases)
        {
            AudioSource& stored = NewSource("stored", Vector3f(0.0f, 0.0f, 0.0f), nullptr);
            AudioSource* loaded = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
            // A source with ordinary values supplies the bytes, so the pitch is the only field out
            // of range when they are read back. The offset below comes to 28 and depends on the
            // field order that StoredLayoutAndDefaults checks.
            std::vector<UInt8> bytes = WriteObjectToBytes(stored);
            // "m_Pitch" follows the game object, the enabled flag, the clip, play-on-awake and the volume.
            std::memcpy(&bytes[8 + 4 + 8 + 4 + 4], &c.set, 4);
            ReadObjectFromBytes(*loaded, bytes);
            if (checked)
                loaded->CheckConsistency();
            // Awakening runs on both paths. Without the check before it, it has to bring the pitch
            // into range by itself.
            loaded->AwakeFromLoad(kDidLoadFromDisk);
            EXPECT_FLOAT_EQ(loaded->GetPitch(), c.kept) << c.set << (checked ? " checked" : " awoken");
            // This object was produced here and not by the fixture's helper, so the test destroys
            // it.
            DestroyObject(loaded);
        }
    }
}

TEST_F(Sources, GainIsTheVolumeTimesTheMasterVolumeUnlessTheListenerVolumeIsIgnored)
{
    // The master volume counts only while it is not ignored: 0.8 at a master of 0.5 gives 0.4, but
    // stays 0.8 when ignored, and 0.3 is still heard at a master of 0.
    const struct
    {
        float volume;
        float master;
        bool ignore;
        float gain;
    } cases[] = {{0.8f, 1.0f, false, 0.8f}, {0.8f, 0.5f, false, 0.4f}, {0.8f, 0.5f, true, 0.8f}, {1.0f, 0.0f, false, 0.0f},
        {0.3f, 0.0f, true, 0.3f}};
    AudioSource& source = NewPlaying("gain");
    for (const auto& c : cases)
    {
        m_Audio->SetVolume(c.master);
        source.SetIgnoreListenerVolume(c.ignore);
        source.SetVolume(c.volume);
        // The voice has been playing since before the loop, so this shows that the new values
        // reach a live voice without a restart.
        EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(MainName(source)), c.gain) << c.volume << " " << c.master << " " << c.ignore;
        // A voice set up afresh starts at the same gain.
        source.Stop();
        source.Play();
        EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(MainName(source)), c.gain) << c.volume << " " << c.master << " " << c.ignore;
    }
}

TEST_F(Sources, AOneShotPlaysAtItsShareOfTheSourceVolume)
{
    m_Audio->SetVolume(0.5f);
    AudioSource& source = NewSource("shots", Vector3f(1.0f, 2.0f, 3.0f), nullptr);
    source.SetVolume(0.8f);
    source.SetMinVolume(0.2f);
    source.SetPitch(1.5f);
    source.SetRolloffFactor(0.3f);
    // The source has no clip of its own, so the only voice that can exist is the one-shot's.
    source.PlayOneShot(*Keep(NewToneClip("shot", 440.0f, 1.0f)), 0.5f);
    ASSERT_EQ(source.GetOneShotCount(), 1);
    const unsigned shot = source.GetOneShotVoice(0).GetSourceName();
    EXPECT_EQ(OpenALState::GetSourceState(shot), OpenALState::kPlaying);
    // The source's gain is 0.8 * 0.5 = 0.4 and the shot takes half of it, 0.2. The minimum gain is
    // scaled by the shot's share alone, 0.2 * 0.5 = 0.1, without the master volume.
    EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(shot), 0.4f * 0.5f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceMinGain(shot), 0.2f * 0.5f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourcePitch(shot), 1.5f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceRolloff(shot), 0.3f);
    EXPECT_FALSE(OpenALState::GetSourceLooping(shot));
    EXPECT_EQ(OpenALState::GetSourcePosition(shot), Vector3f(1.0f, 2.0f, -3.0f));

    source.SetVolume(1.0f);
    // The share of 0.5 given to PlayOneShot has to be remembered by the voice: a later volume
    // change gives 1.0 * 0.5 * 0.5 = 0.25, not 0.5.
    EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(shot), 0.5f * 0.5f);
    // The source's own clip is not touched by a one-shot.
    EXPECT_EQ(MainName(source), 0u);
}

TEST_F(Sources, AStoppedOneShotIsRemovedAtTheNextUpdate)
{
    AudioSource& source = NewSource("shots", Vector3f(0.0f, 0.0f, 0.0f), nullptr);
    AudioClip* blip = Keep(NewToneClip("blip", 440.0f, 0.01f));
    AudioClip* long_ = Keep(NewToneClip("long", 440.0f, 1.0f));
    source.PlayOneShot(*blip, 1.0f);
    source.PlayOneShot(*long_, 1.0f);
    source.PlayOneShot(*blip, 1.0f);
    ASSERT_EQ(source.GetOneShotCount(), 3);
    // The long shot sits between two short ones, so removal has to work on both sides of it and
    // move it from index 1 to 0 without changing its voice.
    const unsigned kept = source.GetOneShotVoice(1).GetSourceName();
    // A tenth of a second ends both 0.01 s blips and leaves most of the long clip. The finished
    // voices stay in the list until the frame that follows.
    RenderLoopbackAudio(4410);
    Frame();
    ASSERT_EQ(source.GetOneShotCount(), 1);
    EXPECT_EQ(source.GetOneShotVoice(0).GetSourceName(), kept);
    EXPECT_EQ(OpenALState::GetSourceState(kept), OpenALState::kPlaying);
}

TEST_F(Sources, PlayWithoutAClipPlaysNothing)
{
    AudioSource& source = NewSource("no clip", Vector3f(0.0f, 0.0f, 0.0f), nullptr);
    LogCapture log;
    source.Play();
    EXPECT_EQ(MainName(source), 0u);
    EXPECT_FALSE(source.IsPlaying());
    // A missing clip is an ordinary case for Play, so nothing may be logged.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(PeakLevel(RenderLoopbackAudio(1024)), 0.0f);
}

TEST_F(Sources, PlayOnAwakeWaitsForTheFrameAndForAnActiveGameObject)
{
    AudioClip* clip = Keep(NewToneClip("awake", 440.0f, 1.0f));
    AudioSource& eager = NewSource("eager", Vector3f(0.0f, 0.0f, 0.0f), clip, true);
    AudioSource& quiet = NewSource("quiet", Vector3f(0.0f, 0.0f, 0.0f), clip, false);
    AudioSource& hidden = NewSource("hidden", Vector3f(0.0f, 0.0f, 0.0f), clip, true);
    // Creating the source with play-on-awake set must not start it yet; that happens in the update
    // calls below.
    EXPECT_FALSE(eager.IsPlaying());
    // Deactivated before the first update, so that its play-on-awake is still pending when the
    // update finds it inactive.
    hidden.GetGameObject().Deactivate(Halvo::kNormalDeactivate);

    RunUpdateCalls();
    EXPECT_TRUE(eager.IsPlaying());
    EXPECT_FALSE(quiet.IsPlaying());
    EXPECT_FALSE(hidden.IsPlaying());

    // A source already playing is left alone when it joins again.
    const unsigned name = MainName(eager);
    eager.SetEnabled(false);
    eager.SetEnabled(true);
    RunUpdateCalls();
    EXPECT_EQ(MainName(eager), name);
}

TEST_F(Sources, SettingTheSameClipDoesNotInterruptIt)
{
    AudioSource& source = NewPlaying("same");
    const unsigned name = MainName(source);
    // Assigning the clip that is already set must keep the voice, while another clip, below, stops
    // it and does not start by itself.
    source.SetAudioClip(source.GetAudioClip());
    EXPECT_EQ(MainName(source), name);
    EXPECT_TRUE(source.IsPlaying());

    source.SetAudioClip(Keep(NewToneClip("other", 880.0f, 1.0f)));
    EXPECT_EQ(MainName(source), 0u);
    EXPECT_FALSE(source.IsPlaying());
    source.SetAudioClip(nullptr);
    // With the clip cleared, Play has nothing to start and the source stays without a voice.
    source.Play();
    EXPECT_EQ(MainName(source), 0u);
}

TEST_F(Sources, PositionInSecondsIsTheSampleOffset)
{
    AudioSource& source = NewSource("seek", Vector3f(0.0f, 0.0f, 0.0f), Keep(NewToneClip("seek", 440.0f, 1.0f, 0.5f, 22050)));
    EXPECT_EQ(source.GetSecPosition(), 0.0f);
    // Without a voice there is no offset to move, so a position set before Play is not remembered
    // and reads back as 0.
    source.SetSecPosition(0.5f);
    EXPECT_EQ(source.GetSecPosition(), 0.0f);

    source.Play();
    source.SetSecPosition(0.5f);
    // The offset counts samples of the clip, not of the device: 0.5 s at 22050 Hz is 11025.
    EXPECT_EQ(OpenALState::GetSourceSampleOffset(MainName(source)), 11025);
    EXPECT_FLOAT_EQ(source.GetSecPosition(), 0.5f);
    // 4410 device frames at 44100 Hz are 0.1 s, whatever the clip's own rate, which takes the
    // position from 0.5 to 0.6.
    RenderLoopbackAudio(4410);
    EXPECT_NEAR(source.GetSecPosition(), 0.6f, 0.001f);
}

TEST_F(Sources, ALevelLoadLeavesTheVoicesAloneAnOrdinaryDeactivationStopsThem)
{
    for (Halvo::DeactivateOperation operation : {Halvo::kDeactivateForLevelLoad, Halvo::kNormalDeactivate})
    {
        // A new source for each operation, as the ordinary deactivation leaves its source without
        // voices and out of the manager.
        AudioSource& source = NewPlaying("deactivated");
        source.PlayOneShot(*Keep(NewToneClip("shot", 440.0f, 1.0f)), 1.0f);
        const unsigned name = MainName(source);
        source.Deactivate(operation);
        // Main voice, one-shot and membership in the manager go together: a level load keeps all
        // three, an ordinary deactivation drops all three.
        const bool keeps = operation == Halvo::kDeactivateForLevelLoad;
        EXPECT_EQ(source.IsPlaying(), keeps);
        EXPECT_EQ(MainName(source), keeps ? name : 0u);
        EXPECT_EQ(source.GetOneShotCount(), keeps ? 1 : 0);
        EXPECT_EQ(m_Audio->GetSources().count(PPtr<AudioSource>(&source)), keeps ? 1u : 0u);
    }
}

TEST_F(Sources, PositionAndVelocityFollowTheTransformInOpenALSpace)
{
    AudioSource& source = NewPlaying("moving", Vector3f(1.0f, 2.0f, 3.0f));
    // This frame puts the starting position on record, so that the first case measures its own
    // step and nothing earlier.
    Frame();
    EXPECT_EQ(OpenALState::GetSourcePosition(MainName(source)), Vector3f(1.0f, 2.0f, -3.0f));

    const struct
    {
        Vector3f step;
        Vector3f velocity;
    } cases[] = {
        {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, -60.0f)},
        {Vector3f(0.5f, 0.0f, 0.0f), Vector3f(30.0f, 0.0f, 0.0f)},
        // 20 units in a sixtieth of a second: 1200 units a second is a jump, not a motion.
        {Vector3f(20.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        Transform& transform = TransformOf(source);
        // Steps add up from case to case, so x goes from 1 to 1.5 and then to 21.5. The last case
        // stands still and must bring the velocity to 0.
        transform.SetPosition(transform.GetPosition() + c.step);
        Frame();
        const Vector3f velocity = OpenALState::GetSourceVelocity(MainName(source));
        EXPECT_NEAR(velocity.x, c.velocity.x, 0.01f);
        EXPECT_NEAR(velocity.y, c.velocity.y, 0.01f);
        EXPECT_NEAR(velocity.z, c.velocity.z, 0.01f);
        const Vector3f position = transform.GetPosition();
        // The position is followed even when the velocity of a jump is suppressed.
        EXPECT_EQ(OpenALState::GetSourcePosition(MainName(source)), Vector3f(position.x, position.y, -position.z));
    }
}

TEST_F(Sources, UnderARigidBodyASourceMovesInTheFixedStep)
{
    Halvo::GameObject& body = NewObject("body", Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody"});
    AudioSource& source = NewPlaying("carried", Vector3f(0.0f, 0.0f, 0.0f));
    TransformOf(source).SetParent(body.QueryComponent<Transform>());
    // The automatic mode is settled in the next frame. The parent's rigid body makes it the fixed
    // mode, although the source has no body of its own.
    source.SetVelocityUpdateMode(AudioManager::kVelocityUpdateAuto);
    Frame();
    EXPECT_EQ(source.GetVelocityUpdateMode(), AudioManager::kVelocityUpdateFixed);

    body.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 0.2f));
    Frame();
    // In the fixed mode a frame update leaves the voice where it was; the move to z 0.2 is taken
    // up by the fixed step only.
    EXPECT_EQ(OpenALState::GetSourcePosition(MainName(source)), Vector3f(0.0f, 0.0f, 0.0f));
    // The fixed step's own inverse delta time: 0.2 units in a step of 0.02 s.
    ASSERT_TRUE(m_Time->StepFixedTime());
    m_Audio->FixedUpdate();
    EXPECT_EQ(OpenALState::GetSourcePosition(MainName(source)), Vector3f(0.0f, 0.0f, -0.2f));
    // With a step of 0.02 s the inverse is 50, so the velocity is near -10.
    EXPECT_NEAR(OpenALState::GetSourceVelocity(MainName(source)).z, -0.2f * m_Time->GetInvDeltaTime(), 0.001f);
}

TEST_F(Sources, ASourceCarriedByASimulatedBodyIsHeardWhereTheFixedStepsPutIt)
{
    // Declared before the physics manager is produced, so that the back end is in place for the
    // manager's whole life; the manager is destroyed at the end of the test, while this is still
    // in scope.
    ScopedPhysicsBackEnd bullet(&CreateBulletSDK);
    PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
    GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = physics;
    physics->AwakeFromLoad(kDefaultAwakeFromLoad);

    // On the body's own game object, and on a child of it.
    for (bool onTheBody : {true, false})
    {
        SCOPED_TRACE(onTheBody ? "on the body" : "under the body");
        Halvo::GameObject& ball = NewObject("ball", Vector3f(1.0f, 10.0f, 2.0f), {"Rigidbody"});
        Rigidbody& body = *ball.QueryComponent<Rigidbody>();
        // Without an actor the body would not fall, and a voice standing still would agree with it
        // in every step.
        ASSERT_NE(body.GetActor(), nullptr);
        AudioSource* source = nullptr;
        if (onTheBody)
        {
            // Built by hand because NewSource gives a source its own game object, and this one has
            // to share the ball's.
            AudioSource& added = *static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
            added.Reset();
            added.SetPlayOnAwake(false);
            added.SetAudioClip(Keep(NewToneClip("rattle", 440.0f, 2.0f)));
            ball.AddComponent(&added);
            source = &added;
        }
        else
        {
            source = &NewSource("rattle", Vector3f(0.0f, 0.0f, 0.0f), Keep(NewToneClip("rattle", 440.0f, 2.0f)));
            TransformOf(*source).SetParent(ball.QueryComponent<Transform>());
            // Set after the parenting, so the source ends up half a unit above the ball whatever
            // the parenting did to its local position.
            TransformOf(*source).SetLocalPosition(Vector3f(0.0f, 0.5f, 0.0f));
        }
        source->Play();
        const unsigned name = MainName(*source);
        Transform& transform = TransformOf(*source);
        const float startHeight = transform.GetPosition().y;

        // The player loop's order: in each fixed step the audio before the physics, then the frame.
        m_Time->ResetTime();
        int steps = 0;
        for (int frame = 1; frame <= 30; ++frame)
        {
            m_Time->SetTime(frame / 60.0);
            // Frames of 1/60 s are shorter than steps of 0.02 s, so some frames run no step at
            // all.
            while (m_Time->StepFixedTime())
            {
                m_Audio->FixedUpdate();
                ++steps;
                const Vector3f position = transform.GetPosition();
                // Compared before the physics moves the body again: the voice is where the
                // previous steps left the transform.
                EXPECT_EQ(OpenALState::GetSourcePosition(name), Vector3f(position.x, position.y, -position.z)) << "step " << steps;
                physics->FixedUpdate();
            }
            // Taken before the frame's update, which must not move the voice a second time.
            const Vector3f heard = OpenALState::GetSourcePosition(name);
            m_Audio->Update();
            EXPECT_EQ(OpenALState::GetSourcePosition(name), heard) << "frame " << frame;
        }
        EXPECT_EQ(source->GetVelocityUpdateMode(), AudioManager::kVelocityUpdateFixed);
        // Half a second holds about 25 steps; the lower bound guards against a loop that hardly
        // ran and so checked little.
        ASSERT_GE(steps, 20);
        // Half a second of free fall; the voice's velocity is the last step's, one step behind the body's.
        EXPECT_LT(transform.GetPosition().y, startHeight - 1.0f);
        const Vector3f velocity = OpenALState::GetSourceVelocity(name);
        // One step of gravity adds about 0.2 to the speed. The tolerance of a step and a half,
        // about 0.29, covers the step by which the voice lags.
        EXPECT_NEAR(velocity.y, body.GetVelocity().y, 9.81f * 0.02f * 1.5f);
        EXPECT_LT(velocity.y, -4.0f);
        EXPECT_NEAR(velocity.x, 0.0f, 0.001f);
        EXPECT_NEAR(velocity.z, 0.0f, 0.001f);
        // The source goes with the ball, before the physics manager.
        DestroyObject(&ball);
    }
    DestroyObject(physics);
}

TEST_F(Sources, StoredLayoutAndDefaults)
{
    AudioSource& source = NewSource("layout", Vector3f(0.0f, 0.0f, 0.0f), nullptr);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    // Names, types and order are the stored format. A change here also moves the pitch that
    // PitchIsKeptWithinATenthAndTen patches by its byte offset.
    ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", -1},
        {"m_audioClip", "PPtr<AudioClip>", kKeepReferenceOnRemap},
        {"m_PlayOnAwake", "bool", kDontAnimate | kAlignBytesFlag},
        {"m_Volume", "float", kDontAnimate},
        {"m_Pitch", "float", kDontAnimate},
        {"m_MinVolume", "float", 0},
        {"m_MaxVolume", "float", 0},
        {"m_RolloffFactor", "float", 0},
        {"Loop", "bool", 0},
    });

    // Read straight after Produce, without Reset or the fixture's helper, either of which could
    // set these values itself.
    AudioSource* fresh = static_cast<AudioSource*>(Object::Produce(ClassID(AudioSource)));
    EXPECT_EQ(fresh->GetPitch(), 1.0f);
    EXPECT_EQ(fresh->GetVolume(), 1.0f);
    EXPECT_EQ(fresh->GetMinVolume(), 0.0f);
    EXPECT_EQ(fresh->GetMaxVolume(), 1.0f);
    EXPECT_FLOAT_EQ(fresh->GetRolloffFactor(), 0.1f);
    EXPECT_FALSE(fresh->GetLoop());
    EXPECT_TRUE(fresh->GetPlayOnAwake());
    EXPECT_FALSE(fresh->GetIgnoreListenerVolume());
    EXPECT_EQ(fresh->GetVelocityUpdateMode(), 0);
    DestroyObject(fresh);
}

TEST_F(Sources, ADestroyedSourceStopsItsVoicesAndLeavesTheManager)
{
    AudioSource& source = NewPlaying("destroyed");
    source.PlayOneShot(*Keep(NewToneClip("shot", 440.0f, 1.0f)), 1.0f);
    const unsigned main = MainName(source);
    const unsigned shot = source.GetOneShotVoice(0).GetSourceName();
    // The reference is made while the source exists, as it is the key for looking the source up
    // once it is gone.
    const PPtr<AudioSource> reference(&source);
    ASSERT_EQ(m_Audio->GetSources().count(reference), 1u);
    Halvo::GameObject* gameObject = source.GetGameObjectPtr();
    DestroyObject(gameObject);
    EXPECT_EQ(m_Audio->GetSources().count(reference), 0u);
    // Only "not playing" is asked for, since a voice that has been given up need not have any
    // particular state.
    EXPECT_NE(OpenALState::GetSourceState(main), OpenALState::kPlaying);
    EXPECT_NE(OpenALState::GetSourceState(shot), OpenALState::kPlaying);
    // The manager has to get through a further frame without the destroyed source.
    Frame();
}
