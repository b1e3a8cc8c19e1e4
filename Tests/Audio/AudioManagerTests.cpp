/*
 * Tests the audio device's start-up and shut-down, and then the manager's settings, pausing and
 * pool of source names. The device tests put a logging factory around the loopback one; its
 * functions count calls, fail on request and note in gDeviceLog what was still alive when the
 * context was released. DeviceLifetime closes the shared device before such a test and opens it
 * again afterwards, because the other audio tests rely on it. The manager tests run on that shared
 * device and compare the manager's own values with those in OpenALState.
 */
#include "Runtime/Audio/AudioDevice.h"
#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

using namespace AudioTest;

namespace
{
// What the start-up and shut-down did, as seen through a factory around the loopback one.
struct DeviceLog
{
    // Counts only devices that really opened, while closed counts calls to close.
    int opened = 0;
    int closed = 0;
    // A test sets one of these faults to make that stage fail. They are read at the time of the
    // call, so a fault can also be raised after a good start.
    bool failOpen = false;
    bool failContext = false;
    bool failMakeCurrent = false;
    bool failCleanup = false;
    // Taken when the context is released at shut-down: everything before it must be done.
    bool streamingRunningAtRelease = true;
    // These three start out as the opposite of what the test expects. If the context were never
    // released, they would keep those values and the test would fail.
    bool poolEmptyAtRelease = false;
    bool musicPlayerGoneAtRelease = false;
};
// Global because the factory consists of plain function pointers, which carry no state of their
// own.
DeviceLog gDeviceLog;

void* OpenLogged()
{
    // Fails before the loopback factory is asked, so no device exists that would need closing.
    if (gDeviceLog.failOpen)
        return nullptr;
    void* device = GetLoopbackAudioDeviceFactory().openDevice();
    if (device != nullptr)
        ++gDeviceLog.opened;
    return device;
}

void* CreateLogged(void* device)
{
    return gDeviceLog.failContext ? nullptr : GetLoopbackAudioDeviceFactory().createContext(device);
}

bool MakeCurrentLogged(void* context)
{
    // A null context means release. The record is taken before the call is passed on, while the
    // context is still current. The failure flag applies only to a real context, so it cannot
    // block a release.
    if (context == nullptr)
    {
        gDeviceLog.streamingRunningAtRelease = PlayingSource::IsStreamingThreadRunning();
        gDeviceLog.poolEmptyAtRelease = AudioManager::m_ReusableOpenALSourceIDs.empty();
        gDeviceLog.musicPlayerGoneAtRelease = !SoundEngine_GetState().hasPlayer;
    }
    else if (gDeviceLog.failMakeCurrent)
        return false;
    return GetLoopbackAudioDeviceFactory().makeContextCurrent(context);
}

int ErrorLogged(void* device)
{
    // Reports a nonzero code, where zero means no error. It does so on each call while the flag is
    // set, and therefore also during a start-up.
    return gDeviceLog.failCleanup ? 0xA001 : GetLoopbackAudioDeviceFactory().getDeviceError(device);
}

bool CloseLogged(void* device)
{
    ++gDeviceLog.closed;
    return GetLoopbackAudioDeviceFactory().closeDevice(device);
}

// The entries go by position: open, create, make current, read error, close.
const AudioDeviceFactory kLoggedFactory = {&OpenLogged, &CreateLogged, &MakeCurrentLogged, &ErrorLogged, &CloseLogged};

// Closes the device the tests share, runs the body with the logged factory, and puts the
// loopback device back whatever happened.
class DeviceLifetime : public testing::Test
{
protected:
    // The shared device is closed before the factory changes, so that it goes out through the one
    // that opened it. The log is cleared too, which removes the counts and faults of the test
    // before.
    void SetUp() override
    {
        EnsureLoopbackAudioOpen();
        AudioManager::CleanupClass();
        ASSERT_FALSE(AudioManager::IsDeviceOpen());
        gDeviceLog = DeviceLog();
        TestSeams::SetAudioDeviceFactory(&kLoggedFactory);
    }
    // The device is closed while the logging factory is still installed, then the loopback factory
    // returns and the device is opened again. Without the last call, later tests would run without
    // sound.
    void TearDown() override
    {
        AudioManager::CleanupClass();
        InstallLoopbackAudioDevice();
        AudioManager::InitializeClass();
    }

    // The console output of the start-up.
    static std::string Start()
    {
        // Captures only the start-up itself. GoogleTest allows one capture of standard output at a
        // time, so a test must not call Start while it holds one.
        testing::internal::CaptureStdout();
        AudioManager::InitializeClass();
        return testing::internal::GetCapturedStdout();
    }
};

// One stage at which start-up can fail, with what it must print and clean up.
struct StartFailure
{
    const char* name;
    // Points to the DeviceLog flag that makes this stage fail, so one test body serves the three
    // stages.
    bool DeviceLog::*fault;
    const char* message;
    // Calls to close that are expected: 0 if no device was opened, 1 if a later stage failed with
    // the device already open.
    int closes;
};
// Test listings name the stage rather than dump the record's bytes.
void PrintTo(const StartFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class FailedStart : public DeviceLifetime, public testing::WithParamInterface<StartFailure>
{
};
}

// Makes one stage fail and then uses the manager, a clip and a voice as a game would. The player
// must go on without sound: calls that need a device return zero or false, and neither the console
// nor the log receives anything more.
TEST_P(FailedStart, PrintsItsLineAndRunsOnWithoutSound)
{
    // The member access binds first, so this sets the flag in gDeviceLog that the parameter's
    // pointer selects.
    gDeviceLog.*GetParam().fault = true;
    EXPECT_EQ(Start(), GetParam().message);
    EXPECT_FALSE(AudioManager::HaveAudio());
    EXPECT_FALSE(AudioManager::IsDeviceOpen());
    // A device that was opened is closed again on the way out.
    EXPECT_EQ(gDeviceLog.closed, GetParam().closes);

    // Everything else runs on, silently and without a word per call.
    LogCapture log;
    testing::internal::CaptureStdout();
    // The manager can be made, used and destroyed without a device; its settings simply have
    // nothing to reach.
    AudioManager* manager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager)));
    AudioClip* clip = NewToneClip("silent", 440.0f, 0.1f);
    EXPECT_EQ(clip->GetBufferID(), 0u);
    PlayingSource voice;
    EXPECT_FALSE(voice.Setup(clip, false));
    manager->SetPause(true);
    manager->SetPause(false);
    manager->SetVolume(0.5f);
    manager->Update();
    DestroyObject(clip);
    DestroyObject(manager);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log.Count(), 0u);

    // The clean-up of a start that failed has no device to close.
    AudioManager::CleanupClass();
    // The count has not moved: the failed start already closed what it had opened, and a second
    // close would act on a dead device.
    EXPECT_EQ(gDeviceLog.closed, GetParam().closes);
}

// The messages include their line break, as the whole console output is compared. The names become
// part of the test names and so may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stages, FailedStart,
    testing::Values(StartFailure{"Device", &DeviceLog::failOpen, "Failed OpenAL device initialization\n", 0},
        StartFailure{"Context", &DeviceLog::failContext, "Failed OpenAL context initialization\n", 1},
        StartFailure{"MakeCurrent", &DeviceLog::failMakeCurrent, "Failed openal making context active initialization\n", 1}),
    [](const testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.name); });

// A missing factory is a choice to run without sound and not a failure, so unlike a failed device
// it prints nothing.
TEST_F(DeviceLifetime, NoFactoryMeansNoDeviceAndNoWord)
{
    TestSeams::SetAudioDeviceFactory(nullptr);
    EXPECT_EQ(Start(), "");
    EXPECT_FALSE(AudioManager::HaveAudio());
    EXPECT_FALSE(AudioManager::IsDeviceOpen());
}

TEST_F(DeviceLifetime, StartsOnceAndShutsDownInOrder)
{
    EXPECT_EQ(Start(), "");
    EXPECT_TRUE(AudioManager::HaveAudio());
    ASSERT_TRUE(AudioManager::IsDeviceOpen());
    // Start-up runs again with every test program's class initialization: the open device stays.
    EXPECT_EQ(Start(), "");
    // The second start found the device open and left it alone; opening another would lose track
    // of the first.
    EXPECT_EQ(gDeviceLog.opened, 1);

    // A streamed voice starts the streaming thread; a finished voice leaves a pooled name;
    // a native-codec clip makes the music player.
    {
        ScopedFakeDecoder decoder;
        AudioClip* stream = NewStreamClip("stream", 1000);
        PlayingSource voice;
        ASSERT_TRUE(voice.Setup(stream, false));
        // Setting up a streamed voice is enough to start the thread; Play is not needed.
        EXPECT_TRUE(PlayingSource::IsStreamingThreadRunning());
        voice.Cleanup();
        DestroyObject(stream);
    }
    AudioClip* native = NewNativeToneClip("native", 440.0f, 0.1f);
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*native, false), 0);
    ASSERT_NE(SoundEngine_GetState().queue, nullptr);
    // The assertions up to here prove that a streaming thread, a music player and a pooled name
    // came into being. Only then do the flags below show that shut-down removed them.
    ASSERT_FALSE(AudioManager::m_ReusableOpenALSourceIDs.empty());

    // Streaming, the pool and the music player must be finished before the context is released,
    // since OpenAL sources can be deleted only while it is current.
    AudioManager::CleanupClass();
    EXPECT_FALSE(gDeviceLog.streamingRunningAtRelease);
    EXPECT_TRUE(gDeviceLog.poolEmptyAtRelease);
    EXPECT_TRUE(gDeviceLog.musicPlayerGoneAtRelease);
    EXPECT_EQ(gDeviceLog.closed, 1);
    EXPECT_FALSE(AudioManager::IsDeviceOpen());
    // Destroyed after the device has gone, so a clip must be able to outlive the device.
    DestroyObject(native);
}

TEST_F(DeviceLifetime, AFailedCleanupIsLoggedAndStillClosesTheDevice)
{
    Start();
    ASSERT_TRUE(AudioManager::IsDeviceOpen());
    // Raised only after the start, because start-up may read the device error through the same
    // function.
    gDeviceLog.failCleanup = true;
    LogCapture log;
    AudioManager::CleanupClass();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "OpenAL cleanup failed");
    EXPECT_EQ(log.Reports()[0].mode, 1);
    EXPECT_EQ(log.Reports()[0].file, "Runtime/Audio/AudioManager");
    // File and line are compared as fixed values and must stay the same even if the code that logs
    // them moves.
    EXPECT_EQ(log.Reports()[0].line, 137);
    // An error found during clean-up must not cut it short, or the device would stay open.
    EXPECT_EQ(gDeviceLog.closed, 1);
    EXPECT_FALSE(AudioManager::IsDeviceOpen());
}

namespace
{
class AudioManagerScene : public AudioScene
{
protected:
    // A playing source of a long tone.
    AudioSource& NewPlayingSource(const std::string& name)
    {
        // The tone lasts two seconds, so that it does not run out while a test is looking at the
        // voice.
        AudioSource& source = NewSource(name, Vector3f(0.0f, 0.0f, 0.0f), Keep(NewToneClip(name, 440.0f, 2.0f)));
        source.Play();
        return source;
    }
};
}

// Reads the state that the fixture's manager has set up. A Doppler factor of 0 means that motion
// does not change the pitch until a project asks for it, and the listener looks along -z, as
// OpenAL expects.
TEST_F(AudioManagerScene, ANewManagerSetsTheListenerAndTheDistanceModel)
{
    EXPECT_FLOAT_EQ(OpenALState::GetSpeedOfSound(), 343.3f);
    EXPECT_EQ(OpenALState::GetDopplerFactor(), 0.0f);
    EXPECT_TRUE(OpenALState::IsInverseDistanceClampedModel());
    Vector3f at, up;
    OpenALState::GetListenerOrientation(at, up);
    EXPECT_EQ(at, Vector3f(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(up, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(OpenALState::GetListenerPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Audio->GetVolume(), 1.0f);
    EXPECT_FALSE(m_Audio->GetPause());
}

TEST_F(AudioManagerScene, StoresItsThreeSettingsAndHandsTheLoadedOnesToOpenAL)
{
    TypeTree tree;
    GenerateTypeTree(*m_Audio, tree);
    ExpectStoredFields(tree, {{"m_Volume", "float", kDontAnimate}, {"m_SpeedOfSound", "float", 0}, {"Doppler Factor", "float", 0}});

    // Volume, speed of sound and Doppler factor in stored order. The values differ from the
    // defaults of 1, 343.3 and 0, so none can pass by being left unread.
    const std::vector<UInt8> stored = StreamBuilder().Float(0.25f).Float(300.0f).Float(0.5f).bytes;
    AudioManager* loaded = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager)));
    ReadObjectFromBytes(*loaded, stored);
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(loaded->GetStoredVolume(), 0.25f);
    EXPECT_EQ(loaded->GetVolume(), 0.25f);
    // OpenAL has one such setting for the context, so the manager loaded last decides it, even
    // though the fixture's manager still exists.
    EXPECT_EQ(OpenALState::GetSpeedOfSound(), 300.0f);
    EXPECT_EQ(OpenALState::GetDopplerFactor(), 0.5f);
    EXPECT_EQ(WriteObjectToBytes(*loaded), stored);
    DestroyObject(loaded);
}

// A voice's gain is its source's volume times the master volume: 0.8 * 0.5 = 0.4, with the limits
// 0.1 and 0.9 scaled to 0.05 and 0.45. A one-shot also has its own factor: 0.8 * 0.5 * 0.5 = 0.2.
TEST_F(AudioManagerScene, TheMasterVolumeReachesEveryVoiceAndAReloadRestoresTheStoredOne)
{
    AudioSource& source = NewPlayingSource("source");
    source.SetVolume(0.8f);
    source.SetMinVolume(0.1f);
    source.SetMaxVolume(0.9f);
    source.PlayOneShot(*Keep(NewToneClip("shot", 880.0f, 2.0f)), 0.5f);
    const unsigned main = source.GetMainVoice().GetSourceName();
    const unsigned shot = source.GetOneShotVoice(0).GetSourceName();

    m_Audio->SetVolume(0.5f);
    EXPECT_EQ(m_Audio->GetVolume(), 0.5f);
    // SetVolume changes the volume in effect but not the stored one, which is how a reload can
    // bring back 1.
    EXPECT_EQ(m_Audio->GetStoredVolume(), 1.0f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(main), 0.4f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceMinGain(main), 0.05f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceMaxGain(main), 0.45f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(shot), 0.2f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceMaxGain(shot), 0.45f);

    // Loading the settings again puts the stored volume back in effect.
    ReadObjectFromBytes(*m_Audio, WriteObjectToBytes(*m_Audio));
    // Awakening passes the restored volume on to voices that are already playing. With a master
    // volume of 1, the one-shot is back at 0.8 * 0.5 = 0.4.
    m_Audio->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(m_Audio->GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(main), 0.8f);
    EXPECT_FLOAT_EQ(OpenALState::GetSourceGain(shot), 0.4f);
}

// Sets up a playing voice, one that was already paused, and a playing one-shot. The manager
// remembers the names it paused itself, so that resuming does not start a sound that had been
// paused before.
TEST_F(AudioManagerScene, PauseRecordsOnlyThePlayingVoicesAndResumesExactlyThose)
{
    AudioSource& playing = NewPlayingSource("playing");
    AudioSource& pausedByScript = NewPlayingSource("paused by script");
    pausedByScript.Pause();
    AudioSource& withShot = NewSource("with shot", Vector3f(0.0f, 0.0f, 0.0f), nullptr);
    withShot.PlayOneShot(*Keep(NewToneClip("shot", 880.0f, 2.0f)), 1.0f);
    const unsigned a = playing.GetMainVoice().GetSourceName();
    const unsigned b = pausedByScript.GetMainVoice().GetSourceName();
    const unsigned c = withShot.GetOneShotVoice(0).GetSourceName();

    m_Audio->SetPause(true);
    EXPECT_TRUE(m_Audio->GetPause());
    // Voice b is missing because it was not playing when the pause began, though it is in the
    // paused state like the others.
    EXPECT_EQ(m_Audio->GetPausedSources(), (std::set<int>{int(a), int(c)}));
    for (unsigned name : {a, b, c})
        EXPECT_EQ(OpenALState::GetSourceState(name), OpenALState::kPaused) << name;
    EXPECT_EQ(OpenALState::GetListenerGain(), 0.0f);
    // Pausing also stops the streaming thread, so no buffers are filled meanwhile.
    EXPECT_FALSE(PlayingSource::IsStreamingThreadRunning());

    m_Audio->SetPause(false);
    EXPECT_FALSE(m_Audio->GetPause());
    EXPECT_TRUE(m_Audio->GetPausedSources().empty());
    EXPECT_EQ(OpenALState::GetSourceState(a), OpenALState::kPlaying);
    // Was not recorded, so it stays paused until its own source plays it again.
    EXPECT_EQ(OpenALState::GetSourceState(b), OpenALState::kPaused);
    EXPECT_EQ(OpenALState::GetSourceState(c), OpenALState::kPlaying);
    EXPECT_EQ(OpenALState::GetListenerGain(), 1.0f);
}

// Stopped voices put their names at the back of a shared pool, and new voices take from the back.
// With first stopped before second, the next voice gets second's name and the one after it
// first's, so a source must not expect its old name back.
TEST_F(AudioManagerScene, SourceNamesAreReusedLastInFirstOut)
{
    AudioSource& first = NewPlayingSource("first");
    AudioSource& second = NewPlayingSource("second");
    const unsigned firstName = first.GetMainVoice().GetSourceName();
    const unsigned secondName = second.GetMainVoice().GetSourceName();
    ASSERT_NE(firstName, secondName);

    first.Stop();
    second.Stop();
    // The pool is static and may hold names from earlier tests, so only a lower limit can be
    // checked.
    ASSERT_GE(AudioManager::m_ReusableOpenALSourceIDs.size(), 2u);
    EXPECT_EQ(AudioManager::m_ReusableOpenALSourceIDs.back(), secondName);
    // The voice set up next, on any source, takes the name given back last.
    first.Play();
    EXPECT_EQ(first.GetMainVoice().GetSourceName(), secondName);
    second.Play();
    EXPECT_EQ(second.GetMainVoice().GetSourceName(), firstName);
}

// Builds top over body and bodyBelow, with child under body and grandchild under child. Mode 1 is
// the fixed step and 2 the frame.
TEST_F(AudioManagerScene, UpdateModeIsTheFixedStepOnlyUnderARigidBody)
{
    Halvo::GameObject& top = NewObject("top", Vector3f(0.0f, 0.0f, 0.0f));
    Halvo::GameObject& body = NewObject("body", Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody"});
    Halvo::GameObject& child = NewObject("child", Vector3f(0.0f, 0.0f, 0.0f));
    Halvo::GameObject& grandchild = NewObject("grandchild", Vector3f(0.0f, 0.0f, 0.0f));
    Halvo::GameObject& bodyBelow = NewObject("body below", Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody"});
    body.QueryComponent<Transform>()->SetParent(top.QueryComponent<Transform>());
    child.QueryComponent<Transform>()->SetParent(body.QueryComponent<Transform>());
    grandchild.QueryComponent<Transform>()->SetParent(child.QueryComponent<Transform>());
    bodyBelow.QueryComponent<Transform>()->SetParent(top.QueryComponent<Transform>());

    const struct
    {
        Halvo::GameObject* gameObject;
        int mode;
    } cases[] = {{&top, 2}, {&body, 1}, {&child, 1}, {&grandchild, 1}, {nullptr, 2}};
    // The search goes from an object up through its parents: grandchild finds body two levels
    // above, while top stays at 2 although rigid bodies hang below it. A null object also gives 2.
    for (const auto& c : cases)
        EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(c.gameObject), c.mode) << (c.gameObject ? c.gameObject->GetName() : "none");
}
