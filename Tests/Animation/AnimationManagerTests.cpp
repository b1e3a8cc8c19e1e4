// The animation manager's two steps, clip events as the component delivers them (with the state
// that fires them), deliveries whose receivers change or destroy what is playing, and the
// component's stored form and scenes that hold it.
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Animation/Support/AnimationTestSupport.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <typeinfo>

namespace
{
// Handed to ScopedTestMessageHandlers as a callback, so the registration belongs to that object's
// lifetime. From then on, each transform-changed message that reaches a component of the recording
// class is stored by RecordMessage, where Samples can count it.
void ListenToSamples()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassC, kTransformChanged, &RecordMessage, typeid(int).name());
}

// What a delivery does besides being recorded.
std::function<void(Animation*)> gOnDelivery;

// Event hook that runs the current case's action in the middle of a delivery. The action may
// destroy the owner, so nothing after the call touches the event, the state or the owner. It
// reports the event as delivered either way.
bool DeliverAndAct(AnimationEvent& event, AnimationState& state, Animation* owner)
{
    (void)event;
    (void)state;
    // Calling an empty std::function throws, and the action is unset outside the one update under
    // test.
    if (gOnDelivery)
        gOnDelivery(owner);
    return true;
}
} // namespace

// Counts how often a component is sampled by listening for the transform changes its clip causes.
// Playing builds the pair of component and listener, and Samples and PlayedTime read the two
// results that the tests compare.
class AnimationManagerStep : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_Handlers.reset(new ScopedTestMessageHandlers(&ListenToSamples));
    }
    void TearDown() override
    {
        // The base fixture tears down while the listener's handlers are still registered, the
        // reverse of the order in SetUp.
        AnimationTest::TearDown();
        m_Handlers.reset();
        // The action is a global, so one left set would run in a later test that installs the
        // hook.
        gOnDelivery = nullptr;
    }
    // A component playing a looping clip; its samples are heard by a listener on its transform.
    Animation& Playing(const std::string& name, bool physics)
    {
        Transform& transform = NewTransform(name);
        // The listener must sit on the same game object as the animation, because Samples matches
        // calls to components by game object ID.
        transform.GetGameObject().AddComponent(new RecordingComponent(kRecordingClassC, Halvo::kTransformChangedSupported));
        Animation& animation = AddAnimation(transform);
        SetClips(animation, {&MoveClip(name + " walk", "", Vector3f::zero, Vector3f(1, 0, 0), 1.0f)});
        animation.SetAnimatePhysics(physics);
        animation.SetWrapMode(kWrapRepeat);
        animation.Play(name + " walk", Animation::kPlayStopLayer);
        return animation;
    }
    // Recorded calls pile up for all listeners until someone clears them, so a test clears the
    // list before the step it measures. The recorded component is dereferenced here, so it must
    // still be alive.
    static int Samples(Animation& animation)
    {
        int count = 0;
        for (const ComponentCall& call : RecordedCallsOf("OnTransformChanged"))
            count += static_cast<Halvo::Component*>(call.component)->GetGameObjectInstanceID() == animation.GetGameObjectInstanceID() ? 1 : 0;
        return count;
    }
    // Index 0 is the clip given in Playing, the only one its component has; calling this before
    // any state exists would read past the end.
    static double PlayedTime(Animation& animation) { return animation.GetStates()[0]->GetTime(); }

    std::unique_ptr<ScopedTestMessageHandlers> m_Handlers;
};

TEST_F(AnimationManagerStep, PhysicsAnimationsStepOncePerFixedStepAndTheOthersOncePerFrame)
{
    Animation& physical = Playing("Physical", true);
    Animation& framed = Playing("Framed", false);
    ASSERT_TRUE(physical.IsInFixedUpdateList());
    ASSERT_TRUE(framed.IsInManagerList() && !framed.IsInFixedUpdateList());
    // Drops whatever setting up and starting the clips recorded, so the counts below come from the
    // steps alone.
    RecordedCalls().clear();

    // Runs the frame step without the fixed one: the framed component is sampled once however long
    // the frame is, while the physics one stays at time 0.
    FrameTo(0.05);
    EXPECT_EQ(Samples(physical), 0);
    EXPECT_EQ(Samples(framed), 1);
    EXPECT_NEAR(PlayedTime(framed), 0.05, 1e-7);
    EXPECT_DOUBLE_EQ(PlayedTime(physical), 0.0);

    // The first fixed steps catch up to the frame; then each frame of 0.04 s holds two of 0.02 s.
    RecordedCalls().clear();
    // The count of catch-up steps is taken from the helper rather than written out; what matters
    // is one sample for each step.
    const int steps = FixedStepsTo(0.05);
    EXPECT_EQ(Samples(physical), steps);
    EXPECT_EQ(Samples(framed), 0);
    // The physics component follows the fixed clock, not the frame time of 0.05 s.
    EXPECT_NEAR(PlayedTime(physical), m_Time->GetFixedTime(), 1e-9);
    for (double frame : {0.09, 0.13})
    {
        RecordedCalls().clear();
        // Measured as a difference, so time played during the catch-up does not count: two steps
        // of 0.02 s must add 0.04 s.
        const double before = PlayedTime(physical);
        EXPECT_EQ(FixedStepsTo(frame), 2);
        EXPECT_EQ(Samples(physical), 2);
        EXPECT_NEAR(PlayedTime(physical) - before, 0.04, 1e-6);
    }
    // A frame without a fixed step leaves the physics animation alone.
    RecordedCalls().clear();
    // Moving from 0.13 to 0.135 is only 0.005 s, and no fixed step falls due in it.
    EXPECT_EQ(FixedStepsTo(0.135), 0);
    EXPECT_EQ(Samples(physical), 0);
}

TEST_F(AnimationManagerStep, EventsNameTheStateThatFiresThemAQueuedCloneIncluded)
{
    Animation& animation = AddAnimation(NewTransform("Drummer"));
    AnimationClip& beat = MoveClip("beat", "", Vector3f::zero, Vector3f(1, 0, 0), 1.0f);
    AddEvent(beat, 0.25f, "Tap");
    AddEvent(beat, 0.75f, "Tap");
    SetClips(animation, {&beat});
    // Played in a frame, stepped in the same frame, as scripts and the frame loop do.
    animation.Play("beat", Animation::kPlayStopLayer);
    // The clip is already playing, so the queued play gets a state of its own, a clone with its
    // own name.
    animation.Play("beat", Animation::kPlayEnqueue);
    FrameTo(0.0);
    // Passes the event at 0.25 s; the frame to 1.1 then passes the one at 0.75 s and the clip's
    // end at 1 s.
    FrameTo(0.5);
    // The clone starts as the update that ends the first play ends, and runs from the next.
    FrameTo(1.1);
    FrameTo(1.12);
    // The clone has played at most 0.4 s by now, from 1.1 to 1.5, which passes its event at 0.25 s
    // but not the one at 0.75 s. That makes three events in all.
    FrameTo(1.5);
    const std::vector<DeliveredEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].state, "beat");
    EXPECT_EQ(events[1].state, "beat");
    EXPECT_EQ(events[2].state, "beat - Queued Clone");
    // The event carries its time within the clip, not the time at which it was delivered.
    EXPECT_FLOAT_EQ(events[2].time, 0.25f);
    for (const DeliveredEvent& event : events)
    {
        EXPECT_EQ(event.function, "Tap");
        EXPECT_EQ(event.owner, &animation);
    }
}

// Whatever the scripts an event reaches do to the component or its clips, the update that
// delivered it goes on safely or stops (the sanitizer build watches).
TEST_F(AnimationManagerStep, WhatAnEventsReceiverDoesDuringTheUpdateIsSafe)
{
    // The last column tells whether the component must still exist after the update that ran the
    // action.
    const struct
    {
        const char* what;
        std::function<void(Animation*)> act;
        bool survives;
    } cases[] = {
        {"destroys the component", [](Animation* owner) { DestroyComponent(*owner); }, false},
        {"destroys the game object", [](Animation* owner) { DestroyObject(&owner->GetGameObject()); }, false},
        {"deactivates the game object", [](Animation* owner) { owner->GetGameObject().Deactivate(Halvo::kNormalDeactivate); }, true},
        {"removes the clip", [](Animation* owner) { owner->RemoveClip(*owner->GetStates()[0]->GetClip()); }, true},
        {"removes by name", [](Animation* owner) { owner->RemoveClip("act"); }, true},
        {"adds a clip", [](Animation* owner) { owner->AddClip(*owner->GetStates()[0]->GetClip(), "again", Animation::kNoCutFrom,
                                                   Animation::kNoCutTo, false); },
            true},
        {"queues a play", [](Animation* owner) { owner->Play("act", Animation::kPlayEnqueue); }, true},
        {"samples", [](Animation* owner) { owner->Sample(); }, true},
        {"stops", [](Animation* owner) { owner->Stop(); }, true},
    };
    // Static, so the address handed over stays valid after the test returns.
    static const AnimationEventHooks kDeliverAndAct = {&DeliverAndAct};
    SetAnimationEventHooks(&kDeliverAndAct);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform& transform = NewTransform(c.what);
        Halvo::GameObject* gameObject = &transform.GetGameObject();
        // IDs are taken before the update because afterwards the pointers may dangle; looking up
        // an ID gives null for a destroyed object.
        const int gameObjectID = gameObject->GetInstanceID();
        Animation& animation = AddAnimation(transform);
        AnimationClip& clip = MoveClip("act", "", Vector3f::zero, Vector3f(1, 0, 0), 1.0f);
        AddEvent(clip, 0.1f, "Act");
        // One frame of 0.5 s passes both events, so the first action runs while a second delivery
        // is still due in the same update.
        AddEvent(clip, 0.2f, "Act");
        SetClips(animation, {&clip, &MoveClip("other", "", Vector3f::zero, Vector3f(0, 1, 0), 1.0f)});
        animation.Play("act", Animation::kPlayStopLayer);
        // A second state keeps playing beside the first, so the update still has work left when
        // the action removes or stops something.
        animation.Blend("other", 0.5f, 0.0f);
        const int animationID = animation.GetInstanceID();
        // A frame of no length starts the play before the action is set, so the action can only
        // run in the 0.5 s frame that follows.
        FrameTo(m_Time->GetCurTime());
        gOnDelivery = c.act;
        FrameTo(m_Time->GetCurTime() + 0.5);
        gOnDelivery = nullptr;
        EXPECT_EQ(Object::IDToPointer(animationID) != nullptr, c.survives);
        // The fixture's list must not keep a pointer to the destroyed object. The pointer is only
        // compared here, not dereferenced.
        if (Object::IDToPointer(gameObjectID) == nullptr)
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), gameObject));
        // A surviving component is updated once more without an action, to show that what the
        // action left behind can still be stepped.
        if (c.survives)
            FrameTo(m_Time->GetCurTime() + 0.5);
    }
}

// The parameter pair names a stored format and is passed on unchanged to the helper that writes
// and reads the component.
class AnimationStoredForm : public AssetFileFixture, public testing::WithParamInterface<std::pair<SInt32, bool>>
{
};

TEST_P(AnimationStoredForm, TheAnimatePhysicsFlagIsReadUnderItsOldName)
{
    EnsureMessageHandlersBuilt();
    AnimationClip* walk = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    walk->SetName("walk");
    Animation* animation = static_cast<Animation*>(Object::Produce(ClassID(Animation)));
    animation->Reset();
    animation->SetClip(walk);
    // The second entry is empty on purpose: the count of 2 checked below shows that reading keeps
    // empty entries in the list.
    animation->SetClips({PPtr<AnimationClip>(walk), PPtr<AnimationClip>()});
    animation->SetWrapMode(kWrapBounce);
    animation->SetPlayAutomatically(false);
    animation->SetAnimatePhysics(true);
    Object* read = ReadBackUnderOldFieldName(*animation, "m_AnimatePhysics", "m_PlayFixedFrameRate", GetParam().first, GetParam().second);
    ASSERT_NE(read, nullptr);
    // Guards the static_cast on the next line.
    ASSERT_EQ(read->GetClassID(), ClassID(Animation));
    Animation& loaded = *static_cast<Animation*>(read);
    EXPECT_TRUE(loaded.GetAnimatePhysics());
    EXPECT_EQ(loaded.GetWrapMode(), kWrapBounce);
    EXPECT_FALSE(loaded.GetPlayAutomatically());
    EXPECT_EQ(loaded.GetClipCount(), 2);
    // The component went with the first manager; the clip, which was not written, goes here.
    DestroyObject(walk);
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationStoredForm, testing::ValuesIn(StoredFormats()), &StoredFormatName);

TEST(AnimationStoredTree, TheFieldsFollowTheBehavioursInTheirOrderWithoutAlignment)
{
    EnsureMessageHandlersBuilt();
    Animation* animation = static_cast<Animation*>(Object::Produce(ClassID(Animation)));
    TypeTree tree;
    GenerateTypeTree(*animation, tree);
    std::vector<std::string> names;
    std::vector<int> flags;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name + ":" + child.m_Type);
        // The alignment bit is masked out here and checked on its own below, so the flag
        // comparisons see only the other bits.
        flags.push_back(child.m_MetaFlag & ~kAlignBytesFlag);
    }
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:bool", "m_Animation:PPtr<AnimationClip>",
                         "m_Animations:vector", "m_WrapMode:int", "m_PlayAutomatically:bool", "m_AnimatePhysics:bool"}));
    // Index 2 is m_Animation and index 6 is m_AnimatePhysics in the list above; a field added
    // before them shifts both.
    EXPECT_EQ(flags[2], kDontAnimate);
    EXPECT_EQ(flags[6], 0);
    EXPECT_EQ(tree.m_Children.back().m_MetaFlag & kAlignBytesFlag, 0);
    DestroyObject(animation);
}

// A component read from a scene file, as levels bring them: a listed clip that its file cannot
// give is left out of the states, the default clip plays as the scene awakes, and a stored wrap
// mode outside the table lets time run on unclamped without ever stopping.
class StoredAnimationScene : public AssetFileFixture
{
};

TEST_F(StoredAnimationScene, ALoadedComponentSkipsTheClipsItCannotFindAndPlaysItsDefaultClip)
{
    EnsureMessageHandlersBuilt();
    const std::string path = Path("scene");
    {
        Halvo::GameObject* gameObject = NewGameObject("Stored");
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        Animation* animation = static_cast<Animation*>(Object::Produce(ClassID(Animation)));
        animation->Reset();
        gameObject->AddComponent(animation);
        AnimationClip* sway = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
        sway->SetName("sway");
        AnimationCurve curve;
        curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f, 1.0f, 1.0f));
        curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f, 1.0f, 1.0f));
        sway->SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition.x", &curve);
        // A clip of a file the level does not have.
        const PPtr<AnimationClip> missing = PPtr<AnimationClip>::FromInstanceID(Manager().GetInstanceIDFromPathAndFileID("elsewhere", 9));
        animation->SetClip(sway);
        animation->SetClips({missing, PPtr<AnimationClip>(sway)});
        animation->SetWrapMode(3);
        AssetFileWriter writer(path);
        // The numbers given to the writer are the IDs by which the loaded objects are looked up
        // below: 3 for the component, 4 for the clip.
        writer.AddObject(*gameObject, 1);
        writer.AddObject(*transform, 2);
        writer.AddObject(*animation, 3);
        writer.AddObject(*sway, 4);
        ASSERT_TRUE(writer.WriteFile(path));
        DestroyObject(gameObject);
        // The clip is not a component of the game object, so it needs its own destruction.
        DestroyObject(sway);
    }
    // The originals are gone and the manager starts afresh, so what is found below comes from the
    // file.
    RestartManager();
    ASSERT_EQ(Manager().LoadFileCompletely(path, nullptr, -1), 0);
    Animation* loaded = dynamic_instanceID_cast<Animation*>(Manager().GetInstanceIDFromPathAndFileID(path, 3));
    ASSERT_NE(loaded, nullptr);
    // The unresolved reference still counts as a listed clip; only the states leave it out.
    EXPECT_EQ(loaded->GetClipCount(), 2);
    ASSERT_EQ(loaded->GetStates().size(), 1u) << "built by the automatic play";
    AnimationState& state = *loaded->GetStates()[0];
    EXPECT_EQ(state.GetName(), "sway");
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 1.0f);
    EXPECT_EQ(state.GetStopTime(), std::numeric_limits<float>::infinity());
    loaded->UpdateAnimation(4.5);
    EXPECT_TRUE(state.GetEnabled());
    // The clip's curve ends at 1 s, yet the time reads 4.5 s: it is neither clamped to 1 nor
    // repeated to 0.5. Sampling past the last key gives that key's value, hence x = 1 below.
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 4.5f);
    EXPECT_FLOAT_EQ(loaded->GetGameObject().QueryComponent<Transform>()->GetLocalPosition().x, 1.0f) << "the curve holds its end";
    DestroyObject(&loaded->GetGameObject());
    DestroyObject(Object::IDToPointer(Manager().GetInstanceIDFromPathAndFileID(path, 4)));
}
