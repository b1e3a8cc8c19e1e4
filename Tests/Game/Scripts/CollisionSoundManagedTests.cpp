// Impact sounds: the ball knocks on what carries one of the two impact tags, louder the harder it
// hits, never more often than every quarter second. The contacts are queued on the recording
// physics back end with the speeds each case needs and reach the script as the player delivers
// them, in the frame on the fixed clock.
#include "Game/GameTexts.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Tests/Game/Scripts/Support/PitchSceneTest.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/DataBuilder/SampleScripts.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <map>
#include <set>

namespace
{
class ImpactSounds : public GamePhysicsTest
{
protected:
    ImpactSounds() : GamePhysicsTest(&RecordingKit::Create) {}

    void SetUp() override
    {
        GamePhysicsTest::SetUp();
        m_Ball = Physics().NewBody("Ball", Vector3f(0.0f, 0.25f, 0.0f));
        m_BallShell = AddComponentTo<SphereCollider>(*m_Ball->QueryComponent<Transform>());
        Tag(*m_Ball, GameTexts::kBallTag);
        m_Sound = &AddGameScript(m_Ball->GetGameObject(), "CollisionSound");
        m_Piece = NewBox("Piece", GameTexts::kFirstImpactTag);
        m_Board = NewBox("Board", GameTexts::kSecondImpactTag);
        m_Plain = NewBox("Plain", nullptr);
        for (int i = 0; i < 3; ++i)
            m_Clips.push_back(NewClip("Clip " + std::to_string(i)));
        SetObjects(*m_Sound, "firstTagClips", {m_Clips[0]});
        SetObjects(*m_Sound, "secondTagClips", {m_Clips[1], m_Clips[2]});
        // The first impact can come in the first frame.
        Frame();
        NewShots();
    }

    void TearDown() override
    {
        GamePhysicsTest::TearDown();
        for (AudioClip* clip : m_Clips)
            DestroyObject(clip);
    }

    BoxCollider* NewBox(const std::string& name, const char* tag)
    {
        BoxCollider* box = NewWith<BoxCollider>(name, Vector3f(2.0f, 0.5f, 0.0f));
        if (tag != nullptr)
            Tag(*box, tag);
        return box;
    }

public:
    // A second of silence: the one-shot sounds outlive the frames a case looks at.
    static AudioClip* NewClip(const std::string& name)
    {
        AudioClip* clip = new AudioClip(kCreateObjectDefault);
        clip->Reset();
        clip->SetName(name);
        const std::vector<UInt8> silence(2 * 8000, 0);
        clip->SetData(AudioClip::kFormatMono16, 8000, int(silence.size()), 1.0f, silence.data());
        return clip;
    }

protected:
    // The ball, moving at the velocity, meets the collider at the point in the next step; the
    // frame runs that step.
    void Hit(BoxCollider& other, const Vector3f& velocity, const Vector3f& point = Vector3f(1.5f, 0.25f, 0.0f), bool withContact = true)
    {
        QueueHit(other, velocity, point, withContact);
        Frame();
    }

    // The same meeting, left for a step to come: hits queued together happen at one time.
    void QueueHit(BoxCollider& other, const Vector3f& velocity, const Vector3f& point = Vector3f(1.5f, 0.25f, 0.0f), bool withContact = true)
    {
        RecordingKit::SetSimulatedVelocity(*m_Ball->GetActor(), velocity, Vector3f(0.0f, 0.0f, 0.0f));
        KitContactPair pair;
        pair.actors[0] = m_Ball->GetActor();
        pair.actors[1] = &other.GetShape()->GetActor();
        if (withContact)
        {
            KitContactPoint contact;
            contact.shapes[0] = m_BallShell->GetShape();
            contact.shapes[1] = other.GetShape();
            contact.point = point;
            contact.normal = Vector3f(-1.0f, 0.0f, 0.0f);
            pair.points.push_back(contact);
        }
        RecordingKit::QueueContact(Physics().Scene(), pair, kKitNotifyOnStartTouch);
    }

    // The one-shot sources made since the last call.
    std::vector<AudioSource*> NewShots()
    {
        std::vector<AudioSource*> made;
        for (Halvo::GameObject* shot : Named("One shot audio"))
        {
            if (m_Heard.insert(shot->GetInstanceID()).second)
                made.push_back(shot->QueryComponent<AudioSource>());
        }
        return made;
    }

    void Wait(double seconds)
    {
        for (double waited = 0.0; waited < seconds - 1e-6; waited += kBehaviourTestFrame)
            Frame();
    }

    Rigidbody* m_Ball = nullptr;
    SphereCollider* m_BallShell = nullptr;
    MonoBehaviour* m_Sound = nullptr;
    BoxCollider* m_Piece = nullptr;
    BoxCollider* m_Board = nullptr;
    BoxCollider* m_Plain = nullptr;
    std::vector<AudioClip*> m_Clips;
    std::set<int> m_Heard;
};
}

TEST_F(ImpactSounds, TheHitsSpeedSetsTheVolumeFullFromTwoUnitsASecond)
{
    const struct
    {
        Vector3f velocity;
        float volume;
    } cases[] = {
        {Vector3f(1.0f, 0.0f, 0.0f), 0.5f},
        {Vector3f(0.0f, 0.0f, -5.0f), 1.0f},
        {Vector3f(0.3f, 0.0f, 0.4f), 0.25f},
        {Vector3f(2.0f, 0.0f, 0.0f), 1.0f},
        {Vector3f(0.0f, 0.0f, 0.0f), 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.volume);
        Hit(*m_Piece, c.velocity, Vector3f(1.75f, 0.25f, -0.5f));
        const std::vector<AudioSource*> shots = NewShots();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_NEAR(shots[0]->GetVolume(), c.volume, 1e-6f);
        EXPECT_EQ(shots[0]->GetAudioClip(), m_Clips[0]);
        // Where the two met.
        EXPECT_EQ(PositionOf(shots[0]->GetGameObject()), Vector3f(1.75f, 0.25f, -0.5f));
        Wait(0.3);
    }
}

TEST_F(ImpactSounds, HitsWithinAQuarterSecondOfTheLastSoundAreSilentAndUntaggedOnesDoNotCount)
{
    const Vector3f fast(3.0f, 0.0f, 0.0f);
    Hit(*m_Piece, fast);
    EXPECT_EQ(NewShots().size(), 1u);
    // 0.1 s later: silent, and the interval still runs from the first sound.
    Wait(0.08);
    Hit(*m_Board, fast);
    EXPECT_EQ(NewShots().size(), 0u);
    Wait(0.12);
    Hit(*m_Board, fast);
    EXPECT_EQ(NewShots().size(), 0u) << "0.24 s after the first sound";
    // 0.3 s after the first sound.
    Wait(0.06);
    Hit(*m_Board, fast);
    EXPECT_EQ(NewShots().size(), 1u);

    // A hit on an object with neither tag plays nothing and does not delay the next sound.
    Wait(0.28);
    const float before = GetFloat(*m_Sound, "lastPlayTime");
    Hit(*m_Plain, fast);
    EXPECT_EQ(NewShots().size(), 0u);
    EXPECT_EQ(GetFloat(*m_Sound, "lastPlayTime"), before);
    Hit(*m_Piece, fast);
    EXPECT_EQ(NewShots().size(), 1u);

    // Two hits in one step come at one time: a sound waits for a time strictly after the last
    // one's plus the interval, so even without any interval the second is silent.
    SetFloat(*m_Sound, "minInterval", 0.0f);
    Wait(0.3);
    QueueHit(*m_Piece, fast);
    QueueHit(*m_Board, fast);
    Frame();
    EXPECT_EQ(NewShots().size(), 1u);
    Hit(*m_Board, fast);
    EXPECT_EQ(NewShots().size(), 1u) << "the next step";
}

TEST_F(ImpactSounds, EachTagPlaysItsOwnClipsEveryOneOfThemHeardOverManyHits)
{
    std::map<AudioClip*, int> heard;
    for (int hit = 0; hit < 40; ++hit)
    {
        Hit(hit % 2 == 0 ? *m_Piece : *m_Board, Vector3f(4.0f, 0.0f, 0.0f));
        const std::vector<AudioSource*> shots = NewShots();
        ASSERT_EQ(shots.size(), 1u) << hit;
        AudioClip* clip = shots[0]->GetAudioClip();
        // A piece always sounds its one clip; the boards one of theirs.
        if (hit % 2 == 0)
            EXPECT_EQ(clip, m_Clips[0]) << hit;
        else
            EXPECT_TRUE(clip == m_Clips[1] || clip == m_Clips[2]) << hit;
        ++heard[clip];
        Wait(0.26);
    }
    EXPECT_EQ(heard[m_Clips[0]], 20);
    EXPECT_GT(heard[m_Clips[1]], 0);
    EXPECT_GT(heard[m_Clips[2]], 0);
}

TEST_F(ImpactSounds, AnEmptyClipListOrAContactlessRecordIsLoggedAndPlaysNothing)
{
    SetObjects(*m_Sound, "firstTagClips", {});
    const float before = GetFloat(*m_Sound, "lastPlayTime");
    LogCapture log;
    Hit(*m_Piece, Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(log.CountContaining("IndexOutOfRangeException"), 1) << testing::PrintToString(log.Messages());
    EXPECT_EQ(NewShots().size(), 0u);
    EXPECT_EQ(GetFloat(*m_Sound, "lastPlayTime"), before);

    // A record without contact points fails before anything sounds.
    log.Clear();
    Hit(*m_Board, Vector3f(3.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(log.CountContaining("IndexOutOfRangeException"), 1) << testing::PrintToString(log.Messages());
    EXPECT_EQ(NewShots().size(), 0u);
    EXPECT_EQ(GetFloat(*m_Sound, "lastPlayTime"), before);

    // The frame went on, and so does the next sound.
    Hit(*m_Board, Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(NewShots().size(), 1u);
}

TEST_F(ImpactSounds, ANewBehaviourHoldsItsDefaults)
{
    MonoBehaviour& fresh = AddGameScript(*GameObject("Fresh"), "CollisionSound");
    EXPECT_EQ(GetFloat(fresh, "minInterval"), 0.25f);
    EXPECT_EQ(GetFloat(fresh, "lastPlayTime"), -10.0f);
}

namespace
{
class ImpactClipLists : public GameScriptTest
{
protected:
    // The engine objects an array field holds, in order.
    static std::vector<Object*> Entries(MonoBehaviour& behaviour, const char* field)
    {
        MonoObject* instance = behaviour.GetInstance();
        MonoArray* array = nullptr;
        mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), field), &array);
        std::vector<Object*> entries;
        for (uintptr_t i = 0; array != nullptr && i < mono_array_length(array); ++i)
            entries.push_back(ResolveScriptObject(mono_array_get(array, MonoObject*, i), ClassID(Object)));
        return entries;
    }
};
}

TEST_F(ImpactClipLists, TheDataBuilderStoresTheClipListsAndRefusesWhatDoesNotFit)
{
    std::vector<AudioClip*> clips;
    for (const char* name : {"Tock 1", "Tock 2"})
        clips.push_back(ImpactSounds::NewClip(name));
    MonoBehaviour& sound = AddGameScript(*GameObject("Ball"), "CollisionSound");
    std::string error;
    ASSERT_TRUE(SetScriptField(sound, "firstTagClips", std::vector<Object*>{clips[0], clips[1]}, error)) << error;
    ASSERT_TRUE(SetScriptField(sound, "secondTagClips", std::vector<Object*>{clips[1], nullptr}, error)) << error;

    // Written as a scene stores the component, emptied, and read back from what was written.
    const std::vector<UInt8> stored = WriteObjectToBytes(sound);
    SetObjects(sound, "firstTagClips", {});
    SetObjects(sound, "secondTagClips", {});
    ReadObjectFromBytes(sound, stored);
    EXPECT_EQ(Entries(sound, "firstTagClips"), (std::vector<Object*>{clips[0], clips[1]}));
    EXPECT_EQ(Entries(sound, "secondTagClips"), (std::vector<Object*>{clips[1], nullptr}));

    const struct
    {
        const char* field;
        std::vector<Object*> values;
        const char* error;
    } refused[] = {
        // An object of another class in the list; the field keeps what it held.
        {"firstTagClips", {clips[0], &sound.GetGameObject()}, "CollisionSound.firstTagClips: entry 1 does not fit the array"},
        {"minInterval", {clips[0]}, "CollisionSound.minInterval: the field holds another type"},
        {"noSuchList", {}, "CollisionSound.noSuchList: no such field"},
    };
    for (const auto& r : refused)
    {
        error.clear();
        EXPECT_FALSE(SetScriptField(sound, r.field, r.values, error)) << r.field;
        EXPECT_EQ(error, r.error);
    }
    EXPECT_EQ(Entries(sound, "firstTagClips"), (std::vector<Object*>{clips[0], clips[1]}));
    for (AudioClip* clip : clips)
        DestroyObject(clip);
}
