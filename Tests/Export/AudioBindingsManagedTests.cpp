// Scripts driving audio sources, clips and the listener through their internal calls, on the
// loopback device.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
// What a script outcome looks like when the exception carries no message: the type name, a colon
// and a space.
const std::string kAudioNullReference = "System.NullReferenceException: ";

// Joins an audio scene with calls into the AudioApi script class. Each test makes native sources,
// clips and listeners, hands their managed twins to a named script method, and checks the result
// both as the script returns it and on the native object.
class AudioBindings : public AudioTest::AudioScene, protected TestScriptCalls
{
public:
    AudioBindings() : TestScriptCalls("AudioApi") {}

protected:
    void SetUp() override
    {
        AudioScene::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        m_Class = GetTestScriptClass("AudioApi");
        ASSERT_NE(m_Class, nullptr);
    }

    // The identifiers of the game objects that exist, in order.
    static std::vector<int> GameObjectIDs()
    {
        std::vector<Object*> found;
        Object::FindObjectsOfType(ClassID(GameObject), &found);
        std::vector<int> ids;
        for (Object* object : found)
            ids.push_back(object->GetInstanceID());
        // Sorted because std::set_difference needs ordered input, and because two lists can then
        // be compared directly whatever order the search found the objects in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    MonoClass* m_Class = nullptr;
};
} // namespace

TEST_F(AudioBindings, SourceSettingsClipsAndPlaybackReachTheSource)
{
    AudioClip* clip = Keep(AudioTest::NewToneClip("Tone", 440, 1.5f));
    AudioSource& source = NewSource("Speaker", Vector3f(0, 0, 0), nullptr);
    NewListener("Ears", Vector3f(0, 0, 0));

    Call("SetSource", {Twin(&source)});
    // The script joins the settings into one string, so a single comparison covers them all. Two
    // of them are also read from the native source below.
    EXPECT_EQ(Text("ReadSource", {Twin(&source)}), "0.5|1.5|True|True|False|0.125|0.75|2|2");
    EXPECT_FLOAT_EQ(source.GetRolloffFactor(), 2.0f);
    EXPECT_TRUE(source.GetIgnoreListenerVolume());
    EXPECT_EQ(Text("ClipFacts", {Twin(clip)}), "1.5|True");

    Call("SetClip", {Twin(&source), Twin(clip)});
    EXPECT_EQ(source.GetAudioClip(), clip);
    // Compares references, not contents: the script must get back the one managed object that
    // already stands for this clip.
    EXPECT_EQ(Call("GetClip", {Twin(&source)}), Twin(clip));
    // Each number picks an action in the script: 0 plays and 3 seeks, neither of which stops the
    // source, while 1 and 2 both leave it not playing. The second 0 starts it again so that 2 also
    // acts on a playing source.
    const struct
    {
        int what;
        bool playing;
    } steps[] = {{0, true}, {3, true}, {1, false}, {0, true}, {2, false}};
    for (const auto& step : steps)
    {
        // A copy, because arguments are passed as non-const addresses and the step is const.
        int what = step.what;
        EXPECT_EQ(Text("Control", {Twin(&source), &what}), "") << what;
        EXPECT_EQ(Bool("IsPlaying", {Twin(&source)}), step.playing) << what;
        EXPECT_EQ(source.IsPlaying(), step.playing) << what;
    }
    int play = 0, seek = 3;
    Call("Control", {Twin(&source), &play});
    Call("Control", {Twin(&source), &seek});
    MonoObject* time = Call("Time", {Twin(&source)});
    // The value comes back boxed, and unboxing gives a pointer to the float inside the object. The
    // seek should leave the 1.5 second clip at about 1 second.
    EXPECT_NEAR(*static_cast<float*>(mono_object_unbox(time)), 1.0f, 0.01f);

    // A null clip raises and the source plays on; a real one joins it.
    EXPECT_EQ(Text("PlayOneShotOutcome", {Twin(&source), nullptr}), kAudioNullReference);
    EXPECT_TRUE(source.IsPlaying());
    // The refused call must not have added a one-shot before it raised.
    EXPECT_EQ(source.GetOneShotCount(), 0);
    EXPECT_EQ(Text("PlayOneShotOutcome", {Twin(&source), Twin(clip)}), "");
    EXPECT_EQ(source.GetOneShotCount(), 1);
    EXPECT_EQ(Text("PlayOneShotOutcome", {nullptr, Twin(clip)}), kAudioNullReference);

    // Null takes the clip away and raises nothing.
    Call("SetClip", {Twin(&source), nullptr});
    EXPECT_EQ(source.GetAudioClip(), nullptr);
    EXPECT_EQ(Call("GetClip", {Twin(&source)}), nullptr);
}

TEST_F(AudioBindings, TheListenersVolumeAndPauseAreTheManagers)
{
    // No listener in the scene: the master volume changes all the same.
    float volume = 0.25f;
    bool pause = true;
    EXPECT_EQ(Text("Listener", {&volume, &pause}), "0.25|True");
    EXPECT_FLOAT_EQ(m_Audio->GetVolume(), 0.25f);
    EXPECT_TRUE(m_Audio->GetPause());
    // Turns both settings the other way, which also leaves the manager at full volume and running.
    volume = 1;
    pause = false;
    EXPECT_EQ(Text("Listener", {&volume, &pause}), "1|False");
    EXPECT_FALSE(m_Audio->GetPause());

    AudioListener& listener = NewListener("Ears", Vector3f(0, 0, 0));
    int mode = 1;
    MonoObject* read = Call("ListenerMode", {Twin(&listener), &mode});
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(read)), 1);
    EXPECT_EQ(listener.GetVelocityUpdateMode(), 1);
}

TEST_F(AudioBindings, DestroyedSourcesClipsAndListenersRaise)
{
    AudioSource& source = NewSource("Gone", Vector3f(0, 0, 0), nullptr);
    AudioListener& listener = NewListener("GoneEars", Vector3f(0, 0, 0));
    AudioClip* clip = AudioTest::NewToneClip("GoneTone", 440, 0.1f);
    // The twins are fetched while the native objects exist; after the destruction only these
    // managed references remain, which is the state a script holding an old reference is in.
    MonoObject* sourceTwin = Twin(&source);
    MonoObject* listenerTwin = Twin(&listener);
    MonoObject* clipTwin = Twin(clip);
    DestroyObject(&source.GetGameObject());
    DestroyObject(&listener.GetGameObject());
    DestroyObject(clip);
    EXPECT_EQ(Text("SourceOutcome", {sourceTwin}), kAudioNullReference);
    EXPECT_EQ(Text("ListenerOutcome", {listenerTwin}), kAudioNullReference);
    EXPECT_EQ(Text("ClipOutcome", {clipTwin}), kAudioNullReference);
    // A plain null has to raise the same exception as a reference to a destroyed object.
    EXPECT_EQ(Text("SourceOutcome", {nullptr}), kAudioNullReference);
}

TEST_F(AudioBindings, AClipPlayedAtAPositionKeepsAnObjectOfItsOwnForTheClipsLength)
{
    NewListener("Ears", Vector3f(0, 0, 0));
    const bool wasPlaying = gIsWorldPlaying;
    // The world counts as playing for this test; the old value is put back at the end.
    gIsWorldPlaying = true;
    const struct
    {
        float length;
        float x, y, z;
        float volume;
    } cases[] = {
        {1.5f, 1, 2, 3, 0.5f},
        {0.25f, -4, 0, 0.5f, 1},
        {3, 0, -7, 0, 0},
    };
    for (const auto& c : cases)
    {
        AudioClip* clip = Keep(AudioTest::NewToneClip("Shot", 440, c.length));
        // The script does not return the object it makes, so it is found by comparing the
        // identifiers from before and after the call. Exactly one must be new.
        const std::vector<int> before = GameObjectIDs();
        float x = c.x, y = c.y, z = c.z, volume = c.volume;
        EXPECT_EQ(Text("PlayClipAtOutcome", {Twin(clip), &x, &y, &z, &volume}), "") << c.length;
        const std::vector<int> after = GameObjectIDs();
        std::vector<int> made;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(made));
        ASSERT_EQ(made.size(), 1u) << c.length;
        const int id = made[0];
        // Removed with the scene should it outlive the test.
        m_Objects.push_back(id);
        Halvo::GameObject* shot = dynamic_cast<Halvo::GameObject*>(Object::IDToPointer(id));
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->GetName(), "One shot audio");
        const Vector3f position = shot->QueryComponent<Transform>()->GetPosition();
        EXPECT_EQ(position.x, c.x);
        EXPECT_EQ(position.y, c.y);
        EXPECT_EQ(position.z, c.z);
        AudioSource* source = shot->QueryComponent<AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetAudioClip(), clip);
        EXPECT_FLOAT_EQ(source->GetVolume(), c.volume);
        EXPECT_TRUE(source->IsPlaying());

        // Frame by frame the object stays while the clip lasts, and goes in the frame it ends.
        const double start = m_Time->GetCurTime();
        int frames = 0;
        // Steps on while another sixtieth of a second would still end over a millisecond short of
        // the clip's length. For the 0.25 second clip, 15 frames long, that makes 14 frames, and
        // the check below asks for at least 13. The final thirtieth then takes the time to 16/60,
        // about 0.267, past the end.
        while (m_Time->GetCurTime() - start + 1.0 / 60.0 < c.length - 0.001)
        {
            Frame();
            // Time has to move first, since the removal is a delayed call that comes due by the
            // new time.
            RunUpdateCalls();
            ++frames;
            ASSERT_NE(Object::IDToPointer(id), nullptr) << c.length << " after " << frames << " frames";
        }
        EXPECT_GE(frames, int(c.length * 60) - 2) << c.length;
        Frame(1.0f / 30.0f);
        RunUpdateCalls();
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << c.length;
    }

    // A missing or destroyed clip raises before any object is made or any removal is scheduled.
    AudioClip* gone = AudioTest::NewToneClip("Gone", 440, 1);
    MonoObject* goneTwin = Twin(gone);
    DestroyObject(gone);
    // Covers both ways a script can lack a clip: a null reference and a twin whose native clip is
    // gone.
    for (MonoObject* missing : {static_cast<MonoObject*>(nullptr), goneTwin})
    {
        const std::vector<int> before = GameObjectIDs();
        // The queue length is noted as well as the objects, since a removal scheduled before the
        // exception would leave no trace among the objects.
        const size_t queued = m_DelayedCalls->GetQueuedCallCount();
        float x = 1, y = 1, z = 1, volume = 1;
        const std::string outcome = Text("PlayClipAtOutcome", {missing, &x, &y, &z, &volume});
        // Searching backwards from position 0 can only match at the start, so this checks the
        // exception type and leaves its message open.
        EXPECT_EQ(outcome.rfind("System.NullReferenceException", 0), 0u) << outcome;
        EXPECT_EQ(GameObjectIDs(), before);
        EXPECT_EQ(m_DelayedCalls->GetQueuedCallCount(), queued);
    }
    gIsWorldPlaying = wasPlaying;
}
