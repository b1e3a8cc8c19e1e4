// Scripts driving animation curves through their internal calls: keys set and read sorted, smooth
// and plain key insertion, moving, smoothing and removing keys, wrap modes, bad key indices and
// the release of each curve's record; and animation components, states, clips and events.
#include "Runtime/Export/AnimationBindings.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

// Calls script classes through the embedded Mono runtime and checks native animation curves,
// components, states, clips and events behind them. Both fixtures name a script class, pass their
// arguments as Mono objects or pointers to locals, and mostly compare one string that packs
// several results, so a changed separator or order in the script breaks the expectation. The curve
// tests reach the native record behind the script object. The component tests build objects and
// clips through helpers that list them for teardown, where the order of destruction matters.
// Live-record counts are compared with a value taken beforehand.
class AnimationCurveBindings : public testing::Test, protected TestScriptCalls
{
public:
    AnimationCurveBindings() : TestScriptCalls("AnimationCurveApi") {}

protected:
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    static MonoArray* Floats(std::vector<float> values)
    {
        return CreateStructArray(values.data(), int(values.size()), GetMonoManager()->GetCommonClasses().floatSingle);
    }
    static MonoArray* Ints(std::vector<int> values)
    {
        return CreateStructArray(values.data(), int(values.size()), GetMonoManager()->GetCommonClasses().int32);
    }
    // The list is flat pairs of time and value: {2, 20, 0, 0, 1, 10} makes three keys, at 2, 0 and
    // 1 seconds.
    MonoObject* Curve(std::vector<float> timesAndValues) { return Call("Made", {Floats(std::move(timesAndValues))}); }
    std::string Keys(MonoObject* curve) { return Text("Keys", {curve}); }
};

TEST_F(AnimationCurveBindings, KeysAreSetAndReadInTimeOrder)
{
    // The keys go in out of order on purpose; the text then shows time, value, in tangent and out
    // tangent per key, sorted by time.
    MonoObject* curve = Curve({2, 20, 0, 0, 1, 10});
    EXPECT_EQ(Keys(curve), "0:0:0:0 1:10:0:0 2:20:0:0");
    // The script curve's record is the native curve itself.
    const AnimationCurve* record = GetScriptCurveRecord(curve);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetKeyCount(), 3);
    EXPECT_EQ(record->GetKey(2).value, 20.0f);

    // The tangents carry the input position here: the pair (5, 1) came first and reads back as
    // 5:1:0:10, while (3, 2) came second and has 1 and 11. This proves that sorting moves whole
    // keys, not just times and values.
    EXPECT_EQ(Text("SetKeys", {curve, Floats({5, 1, 3, 2, 4, 3})}), "3:2:1:11 4:3:2:12 5:1:0:10|3");
    // A null array is accepted and leaves the curve with no keys.
    EXPECT_EQ(Text("SetKeys", {curve, nullptr}), "|0");
    MonoObject* empty = Call("Empty", {});
    EXPECT_EQ(Keys(empty), "");
    float time = 7.0f;
    EXPECT_EQ(Value<float>("Evaluate", {empty, &time}), 0.0f);
}

// The smoothed tangents average the slopes on both sides. The key at 0.5 s with value 3 lies
// between (0, 0) and (1, 1), so the slopes are 6 and -4 and the tangent is 1. An end key has one
// slope, hence 6 at the start and -4 at 1 s. After the edit the right-hand slope of the key at 1 s
// is 3, so its -4 shows that the left side alone was used.
TEST_F(AnimationCurveBindings, EvaluationAndEditingReachTheCurve)
{
    MonoObject* curve = Curve({0, 0, 1, 1});
    // The times 3 and -1 lie outside the keys, so the comparison also covers how the curve extends
    // past its ends.
    for (float time : {0.25f, 0.5f, 3.0f, -1.0f})
        EXPECT_EQ(Value<float>("Evaluate", {curve, &time}), GetScriptCurveRecord(curve)->Evaluate(time)) << time;

    // Smooth insertion smooths its neighbours; a taken time adds nothing.
    EXPECT_EQ(Text("AddKeys", {curve}), "1 3 -1|0:0:6:6 0.5:3:1:1 1:1:-4:-4 2:4:1:-1");
    // Moving key 0 to 3 s puts it last; key 1 takes the slope on its left; then key 0 goes.
    EXPECT_EQ(Text("Edit", {curve}), "3 7|1:1:-4:-4 2:4:1:-1 3:7:0:0");
}

TEST_F(AnimationCurveBindings, ABadKeyIndexRaisesAndChangesNothing)
{
    MonoObject* curve = Curve({0, 0, 1, 1, 2, 0});
    const std::string before = Keys(curve);
    // The number picks which of four indexed operations the script tries.
    for (int call = 0; call < 4; ++call)
    {
        // With three keys the valid indices are 0 to 2, so 3 is the first one past the end.
        for (int index : {-1, 3, 1000})
        {
            EXPECT_EQ(Text("BadIndex", {curve, &call, &index}), "System.IndexOutOfRangeException: ") << call << " " << index;
            EXPECT_EQ(Keys(curve), before) << call << " " << index;
        }
    }
}

TEST_F(AnimationCurveBindings, WrapModesReadBackAsTheCurveKeepsThem)
{
    MonoObject* curve = Curve({0, 0, 1, 1});
    // Modes 2 and 4 read back as given, while 1, 0 and 3 all come back as 8, so a script can't
    // expect to read the number it wrote.
    EXPECT_EQ(Text("WrapModes", {curve, Ints({1, 2, 4, 0, 8, 3})}), "8/8 2/2 4/4 8/8 8/8 8/8");
}

// Each script curve owns one record: a second Init replaces it, Cleanup frees it once.
TEST_F(AnimationCurveBindings, EachCurveOwnsOneRecordUntilItsCleanup)
{
    // The count spans all live script curves, so the test measures against this start value
    // instead of expecting zero.
    const size_t before = GetLiveScriptCurveRecordCount();
    MonoObject* curve = Curve({0, 1});
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before + 1);
    Call("InitAgain", {curve, Floats({4, 5})});
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before + 1);
    EXPECT_EQ(Keys(curve), "4:5:0:0");
    // Both clean-ups pass without an exception; the use that follows raises, because the record is
    // gone.
    EXPECT_EQ(Text("CleanupTwice", {curve}), "||System.NullReferenceException: ");
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before);
    EXPECT_EQ(GetScriptCurveRecord(curve), nullptr);
    // The finalizer of a curve already released does nothing either.
    AnimationCurve_CUSTOM_Cleanup(curve);
    AnimationCurve_CUSTOM_Cleanup(nullptr);
    EXPECT_EQ(GetLiveScriptCurveRecordCount(), before);
}

// Scripts driving animation components, their states, clips and events
// (Tests/Mono/Scripts/AnimationApi.cs).
class AnimationComponentBindings : public testing::Test, protected TestScriptCalls
{
public:
    AnimationComponentBindings() : TestScriptCalls("AnimationApi") {}

protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        // Taken before a test makes anything, so that teardown can tell clips born during the test
        // from older ones.
        m_ClipsBefore = LiveClips();
    }
    void TearDown() override
    {
        // Walking backwards destroys game objects before the clips they use, because Clip() puts
        // clips at the front of the list.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        // The copies of clips the scripts had the components make go with the test.
        for (int clip : LiveClips())
        {
            if (std::find(m_ClipsBefore.begin(), m_ClipsBefore.end(), clip) == m_ClipsBefore.end())
                DestroyObject(Object::IDToPointer(clip));
        }
        // The scripts' state handles give their counts back once collected, and the states their
        // components let go of go with them: now rather than at a collection the process may not
        // live to see.
        MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
        MonoMethod* wait = gc != nullptr ? mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0) : nullptr;
        // The second round picks up what became unreachable or was let go during the first.
        for (int round = 0; round < 2; ++round)
        {
            mono_gc_collect(mono_gc_max_generation());
            if (wait != nullptr)
                mono_runtime_invoke(wait, nullptr, nullptr, nullptr);
            // Has to follow the wait: the finalizers must have run before the releases they queue
            // can be processed here.
            RefCounted::ProcessQueuedScriptReleases();
        }
    }

    // A root is listed for teardown; a child isn't, and goes with its parent.
    Transform& NewTransform(const std::string& name, Transform* parent = nullptr)
    {
        Halvo::GameObject* gameObject = &CreateGameObject(name, "Transform", nullptr);
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (parent != nullptr)
            transform->SetParent(parent, 0);
        else
            m_Objects.push_back(gameObject);
        return *transform;
    }
    // A clip moving the transform at the path along x from 0 to the length, with the events.
    AnimationClip& Clip(const std::string& name, float length, std::vector<float> events = {}, const std::string& path = "")
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
        clip->SetName(name);
        // Inserting at the front keeps clips ahead of game objects even when a clip is made after
        // the component that takes it, as "jump" is.
        m_Objects.insert(m_Objects.begin(), clip);
        AnimationCurve curve;
        // Value equals time at both keys and the tangents are 1, so the curve is the straight line
        // x = t and expected positions can be read straight off the time.
        curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f, 1.0f, 1.0f));
        curve.AddKey(KeyframeTpl<float>(length, length, 1.0f, 1.0f));
        // At length 0 both keys would fall on time 0. No curve is set then, which leaves a clip
        // without length.
        if (length > 0.0f)
            clip->SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition.x", &curve);
        for (float time : events)
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = "Tick";
            clip->AddEvent(event);
        }
        return *clip;
    }
    // Makes a new root object with an Animation component; its states follow the order of the
    // clips given.
    Animation& Animated(const std::string& name, std::vector<AnimationClip*> clips)
    {
        std::string error;
        Animation* animation = static_cast<Animation*>(AddComponent(NewTransform(name).GetGameObject(), ClassID(Animation), nullptr, &error));
        Animation::Animations references;
        for (AnimationClip* clip : clips)
            references.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(references);
        return *animation;
    }
    // The script handle holds a count on the state until it is finalized, which is why teardown
    // forces collections.
    static MonoObject* StateScript(AnimationState* state)
    {
        return RefCountedToMonoObjectImpl(state, GetMonoManager()->GetCommonClasses().animationState);
    }
    static MonoArray* Ints(std::vector<int> values)
    {
        return CreateStructArray(values.data(), int(values.size()), GetMonoManager()->GetCommonClasses().int32);
    }

    // Returns instance IDs rather than pointers, so a list kept across a test stays usable after
    // some of its clips are destroyed.
    static std::vector<int> LiveClips()
    {
        std::vector<Object*> clips;
        Object::FindObjectsOfType(ClassID(AnimationClip), &clips);
        std::vector<int> ids;
        for (Object* clip : clips)
            ids.push_back(clip->GetInstanceID());
        return ids;
    }

    // Clips first, then root game objects; TearDown relies on this order.
    std::vector<Object*> m_Objects;
    std::vector<int> m_ClipsBefore;
};

TEST_F(AnimationComponentBindings, StatesAreReachedOnlyByIndicesOfTheBuiltStates)
{
    const std::string outOfBounds = "HalvoEngine.HalvoException: Animation State out of bounds!";
    Animation& empty = Animated("Empty", {});
    // A component without clips has no states, so even index 0 is out of bounds.
    EXPECT_EQ(Text("StatesAt", {Twin(&empty), Ints({-1, 0})}), outOfBounds + "|" + outOfBounds + "|0");
    Animation& walker = Animated("Walker", {&Clip("walk", 2.0f), &Clip("run", 1.0f)});
    EXPECT_EQ(Text("StatesAt", {Twin(&walker), Ints({-1, 0, 1, 2})}), outOfBounds + "|walk|run|" + outOfBounds + "|2");
}

TEST_F(AnimationComponentBindings, ScriptsPlayCrossFadeBlendQueueAndStop)
{
    Animation& animation = Animated("Walker", {&Clip("walk", 2.0f), &Clip("run", 1.0f)});
    // Must exist before the script runs, or the message about the missing state would go
    // uncounted.
    LogCapture log;
    EXPECT_EQ(Text("Controls", {Twin(&animation)}),
        "2 False True 2|False True|True True False|True 0 1 2|walk - Queued Clone/False run - Queued Clone/True|False True");
    // Playing an unknown name logs once and doesn't raise.
    EXPECT_EQ(log.CountContaining("The animation state missing could not be played because it couldn't be found!"), 1);
    EXPECT_FALSE(animation.GetAnimatePhysics());
    EXPECT_EQ(animation.GetQueued().size(), 1u);

    AnimationClip& jump = Clip("jump", 0.5f);
    EXPECT_EQ(Text("AddAndRemove", {Twin(&animation), Twin(&jump)}), "4 True|True True|3 2|System.NullReferenceException: ");

    Text("SyncTwice", {Twin(&animation)});
    EXPECT_EQ(animation.GetSyncLayers(), (Animation::SyncLayers{1, 3}));
}

TEST_F(AnimationComponentBindings, StatePropertiesReachTheStateAndAStateWithoutARecordRaises)
{
    Transform& mixed = NewTransform("Mixed");
    Animation& animation = Animated("Walker", {&Clip("walk", 2.0f)});
    AnimationState& state = *animation.GetState("walk");
    EXPECT_EQ(Text("StateProperties", {StateScript(&state), Twin(&mixed)}),
        "0.5 0.25 2|0.5 2 1|2 renamed 1 8 True 0.75 walk|System.NullReferenceException: ");
    ASSERT_EQ(state.GetMixingTransforms().size(), 1u);
    EXPECT_TRUE(state.GetMixingTransforms().begin()->second);
    EXPECT_EQ(state.GetBlendMode(), int(kStateBlendAdd));
    // A layer change must leave this bit set, or the component would not learn that its states
    // need reordering.
    EXPECT_NE(state.GetDirtyMask() & AnimationState::kLayersDirtyMask, 0);

    // mono_object_new allocates without running a constructor, so the handle has no native state
    // behind it.
    MonoObject* recordless = mono_object_new(mono_domain_get(), GetMonoManager()->GetCommonClasses().animationState);
    EXPECT_EQ(Text("Recordless", {recordless}),
        "System.NullReferenceException: |System.NullReferenceException: |System.NullReferenceException: ");
}

TEST_F(AnimationComponentBindings, TheSpeedTurnsTheEventCursorAndTheNormalizedSpeedDoesNot)
{
    // A cursor of 1 means the next event index stays at 2; -1 is the index itself. The last case
    // stores -1 because a normalized speed of -0.5 is multiplied by the clip's length of 2 s.
    const struct
    {
        const char* setter;
        float speed;
        int cursor;
        float stored;
    } cases[] = {{"SetSpeed", -1.0f, -1, -1.0f}, {"SetSpeed", 3.0f, 1, 3.0f}, {"SetNormalizedSpeed", -0.5f, 1, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.speed));
        Animation& animation = Animated("Ticker", {&Clip("tick", 2.0f, {0.0f, 0.2f, 1.5f})});
        animation.Play("tick", Animation::kPlayStopLayer);
        animation.UpdateAnimation(0.0);
        // At 0.3 s the events at 0 and 0.2 have passed, so the next one is index 2, at 1.5 s.
        animation.UpdateAnimation(0.3);
        AnimationState& state = *animation.GetState("tick");
        ASSERT_EQ(state.GetNextEventIndex(), 2);
        float speed = c.speed;
        Call(c.setter, {StateScript(&state), &speed});
        EXPECT_EQ(state.GetNextEventIndex(), c.cursor == 1 ? 2 : c.cursor);
        EXPECT_EQ(state.GetSpeed(), c.stored);
        EXPECT_EQ(state.GetSyncedSpeed(), c.stored);
    }
}

TEST_F(AnimationComponentBindings, AStateOfNoLengthHasNoNormalizedTimeOrSpeed)
{
    // One clip has an event and the other has none, so both kinds of zero-length state are
    // covered. Dividing by the length would give infinity or NaN; zeros are expected instead.
    AnimationClip& instant = Clip("instant", 0.0f, {0.0f});
    AnimationClip& empty = Clip("empty", 0.0f);
    Animation& animation = Animated("Still", {&instant, &empty});
    for (const char* name : {"instant", "empty"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Text("Normalized", {StateScript(animation.GetState(name))}), "0 0 0 0");
    }
}

// The runtime's shut-down lets go of the event records scripts made and the states they hold,
// whether or not a finalizer ever ran for their handles.
TEST_F(AnimationComponentBindings, TheRuntimesShutDownReleasesTheEventsAndStatesScriptsHold)
{
    AnimationClip& clip = Clip("held", 1.0f);
    Animation& animation = Animated("Holder", {&clip});
    // Runs in a child process, since shutting Mono down here would take the runtime from the
    // remaining tests. Exit code 2 means no runtime, 3 that the script held nothing to release,
    // and 4 that something outlived the shut-down.
    EXPECT_EXIT(
        {
            if (EnsureManagedRuntime() == nullptr)
                _exit(2);
            Call("HoldEventsAndStates", {Twin(&animation)});
            if (GetLiveScriptAnimationEventCount() < 3 || RefCounted::GetScriptHeldCount() == 0)
                _exit(3);
            // The component lets its state go first, as a quit that unloads the scene would.
            DestroyObject(animation.GetGameObjectPtr());
            CleanupMono();
            _exit(GetLiveScriptAnimationEventCount() == 0 && RefCounted::GetScriptHeldCount() == 0 ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(AnimationComponentBindings, AScriptMadeEventIsWritableAndBelongsToNoState)
{
    AnimationClip& clip = Clip("pinged", 1.0f);
    const size_t before = GetLiveScriptAnimationEventCount();
    EXPECT_EQ(Text("MadeEvent", {Twin(&clip)}),
        "0///0/True|System.NullReferenceException: Animation Event is out of scope|System.NullReferenceException: ");
    // The script has destroyed its event by now, yet the clip still lists one below, so the clip
    // keeps a copy of its own.
    EXPECT_EQ(GetLiveScriptAnimationEventCount(), before);
    ASSERT_EQ(clip.GetEvents().size(), 1u);
    const AnimationEvent& added = clip.GetEvents()[0];
    EXPECT_EQ(added.time, 0.5f);
    EXPECT_EQ(added.functionName, "Ping");
    EXPECT_EQ(added.data, "payload");
    EXPECT_EQ(added.messageOptions, 1);
    EXPECT_EQ(added.stateSender, nullptr);
    // The finalizer of an event already destroyed, and of none, does nothing.
    AnimationEvent_CUSTOM_Destroy(nullptr);
}

TEST_F(AnimationComponentBindings, ScriptsMakeClipsAndSetTheirCurvesByTypeAndName)
{
    AnimationCurve* record = NewScriptCurveRecord();
    record->AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    record->AddKey(KeyframeTpl<float>(2.0f, 1.0f));
    MonoObject* curve = mono_object_new(mono_domain_get(), GetMonoManager()->GetCommonClasses().animationCurve);
    // Ties the hand-built record to the script object, which had no constructor run to make one;
    // the clean-up at the end of the test frees it.
    SetValueWrapperPtr(curve, record);
    std::vector<Object*> before;
    Object::FindObjectsOfType(ClassID(AnimationClip), &before);
    LogCapture log;
    EXPECT_EQ(Text("MadeClip", {curve}), "2 60|0 0|System.NullReferenceException: ");
    EXPECT_EQ(log.CountContaining("The script class couldn't be found"), 1);
    std::vector<Object*> after;
    Object::FindObjectsOfType(ClassID(AnimationClip), &after);
    // The script makes two clips; they are found by comparing with the earlier list and destroyed
    // here.
    EXPECT_EQ(after.size(), before.size() + 2);
    for (Object* clip : after)
    {
        if (std::find(before.begin(), before.end(), clip) == before.end())
            DestroyObject(clip);
    }
    AnimationCurve_CUSTOM_Cleanup(curve);
}

TEST_F(AnimationComponentBindings, AGameObjectSamplesAClipStoppingAtItsEnds)
{
    Transform& root = NewTransform("Model");
    Transform& arm = NewTransform("Arm", &root);
    // The path is relative to the sampled object, so sampling "Model" moves its child "Arm".
    AnimationClip& clip = Clip("reach", 1.0f, {}, "Arm");
    // The clip lasts 1 s with x = t, so 0.25 gives 0.25, while 1.5 and -2 are held at the ends, 1
    // and 0.
    const struct
    {
        float time;
        float x;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}};
    for (const auto& c : cases)
    {
        float time = c.time;
        Call("Sample", {Twin(&root.GetGameObject()), Twin(&clip), &time});
        EXPECT_FLOAT_EQ(arm.GetLocalPosition().x, c.x) << c.time;
    }
}
