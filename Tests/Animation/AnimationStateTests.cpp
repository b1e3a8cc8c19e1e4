// Animation states: wrapping and stopping by wrap mode, weight fades, the automatic fade-out, the
// events a state fires as its playhead passes them, mixing transforms, clips that change or go,
// and states that scripts hold beyond their component.
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Animation/Support/ClipTestSupport.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
const float kStateTestInfinity = std::numeric_limits<float>::infinity();

// The events delivered, in order, with the state and owner they came from.
struct FiredEvent
{
    float time;
    AnimationState* state;
    Animation* owner;
};
std::vector<FiredEvent> gFired;

bool RecordFiredEvent(AnimationEvent& event, AnimationState& state, Animation* owner)
{
    gFired.push_back({event.time, &state, owner});
    return true;
}

std::vector<float> FiredTimes()
{
    std::vector<float> times;
    for (const FiredEvent& fired : gFired)
        times.push_back(fired.time);
    return times;
}
} // namespace

class AnimationStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        static const AnimationEventHooks kRecordFiredEvent = {&RecordFiredEvent};
        SetAnimationEventHooks(&kRecordFiredEvent);
        gFired.clear();
    }
    void TearDown() override
    {
        SetAnimationEventHooks(nullptr);
        for (AnimationState* state : m_States)
            state->Release();
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    // A clip whose one curve spans [start, end], wrapping by the mode, with events at the times.
    AnimationClip& Clip(float start, float end, std::vector<float> events = {}, int curveWrap = kWrapStopAtEnd)
    {
        AnimationClip* clip = ClipTest::NewClip("Clip");
        m_Objects.push_back(clip);
        AnimationCurve curve;
        curve.AddKey(KeyframeTpl<float>(start, 0.0f));
        curve.AddKey(KeyframeTpl<float>(end, 1.0f));
        curve.SetPreInfinity(curveWrap);
        curve.SetPostInfinity(curveWrap);
        clip->SetCurve("", ClassID(Light), PPtr<MonoScript>(), "m_Intensity", &curve);
        for (float time : events)
        {
            AnimationEvent event;
            event.time = time;
            clip->AddEvent(event);
        }
        return *clip;
    }

    // A state of the clip playing at full weight from global time 0.
    AnimationState& Playing(AnimationClip* clip, int wrapMode)
    {
        AnimationState* state = new AnimationState();
        state->Retain();
        m_States.push_back(state);
        state->Init("State", clip, 0.0, wrapMode);
        state->SetEnabled(true);
        state->SetWeightTargetImmediate(1.0f, false);
        return *state;
    }

    Transform& NewTransform(const std::string& name, Transform* parent)
    {
        Halvo::GameObject* gameObject = NewGameObject(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        // Children go with their root.
        if (parent != nullptr)
            transform->SetParent(parent, 0);
        else
            m_Objects.insert(m_Objects.begin(), gameObject);
        return *transform;
    }

    std::vector<AnimationState*> m_States;
    std::vector<Object*> m_Objects;
};

TEST_F(AnimationStateTest, TimesWrapAndStatesStopByTheirWrapMode)
{
    const std::pair<float, float> range(0.0f, 2.0f);
    const struct
    {
        int mode;
        float time;
        float wrapped;
    } wraps[] = {
        {kWrapRepeat, 2.5f, 0.5f},
        {kWrapRepeat, -0.5f, 1.5f},
        {kWrapStopAtEnd, 2.5f, 2.0f},
        {kWrapStopAtEnd, -1.0f, 0.0f},
        {kWrapHoldLast, 7.0f, 2.0f},
        {kWrapBounce, 2.5f, 1.5f},
        {kWrapBounce, -0.5f, 0.5f},
        {kWrapBounce, 4.5f, 0.5f},
        {kWrapInherit, 2.5f, 2.5f},
        {kWrapInherit, -3.0f, -3.0f},
        {3, 2.5f, 2.5f},
        {kWrapRepeat, 1.0f, 1.0f},
    };
    for (const auto& w : wraps)
        EXPECT_FLOAT_EQ(WrapTime(w.time, range, w.mode), w.wrapped) << w.mode << " " << w.time;

    AnimationClip& held = Clip(0.0f, 2.0f);
    AnimationClip& looping = Clip(0.0f, 2.0f, {}, kWrapRepeat);
    const struct
    {
        AnimationClip* clip;
        int mode;
        float stopTime;
    } stops[] = {
        {&held, kWrapStopAtEnd, 2.0f},
        {&held, kWrapInherit, 2.0f},
        // The playable range of a clip whose curve repeats has no end.
        {&looping, kWrapInherit, kStateTestInfinity},
        {&looping, kWrapStopAtEnd, 2.0f},
        {&held, kWrapRepeat, kStateTestInfinity},
        {&held, kWrapBounce, kStateTestInfinity},
        {&held, kWrapHoldLast, kStateTestInfinity},
        {&held, 5, kStateTestInfinity},
    };
    for (const auto& s : stops)
    {
        AnimationState& state = Playing(s.clip, s.mode);
        EXPECT_EQ(state.GetStopTime(), s.stopTime) << s.mode;
        state.SetWrapMode(kWrapRepeat);
        EXPECT_EQ(state.GetStopTime(), kStateTestInfinity);
        state.SetWrapMode(s.mode);
        EXPECT_EQ(state.GetStopTime(), s.stopTime) << s.mode;
    }
}

TEST_F(AnimationStateTest, StopAtEndHoldsTheEndAndStopsInTheUpdateThatPassesIt)
{
    AnimationState& state = Playing(&Clip(0.0f, 2.0f), kWrapStopAtEnd);
    for (double time : {0.5, 1.0, 1.5, 1.9})
    {
        EXPECT_FALSE(state.UpdateAnimationState(time, nullptr)) << time;
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), float(time));
    }
    EXPECT_TRUE(state.ShouldUse());
    // Past 2: the wrapped time holds at 2, a fade to 0 at 1000 a second starts and ends at once.
    EXPECT_TRUE(state.UpdateAnimationState(2.1, nullptr));
    EXPECT_EQ(state.GetStoppedWrappedTime(), 2.0f);
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_FALSE(state.ShouldUse());
}

TEST_F(AnimationStateTest, InheritRunsPastTheRangeAndHoldLastAndTheLoopsNeverStop)
{
    AnimationClip& clip = Clip(0.0f, 2.0f);
    AnimationState& inherit = Playing(&clip, kWrapInherit);
    EXPECT_FALSE(inherit.UpdateAnimationState(1.5, nullptr));
    // Unclamped past the end, and ended there by the playable range.
    EXPECT_TRUE(inherit.UpdateAnimationState(2.5, nullptr));
    EXPECT_FLOAT_EQ(inherit.GetStoppedWrappedTime(), 2.5f);

    const struct
    {
        int mode;
        float wrapped;
    } endless[] = {{kWrapHoldLast, 2.0f}, {kWrapRepeat, 2.0f}, {kWrapBounce, 0.0f}};
    for (const auto& e : endless)
    {
        AnimationState& state = Playing(&clip, e.mode);
        for (double time = 0.25; time <= 100.0; time += 0.25)
            EXPECT_FALSE(state.UpdateAnimationState(time, nullptr)) << e.mode << " " << time;
        EXPECT_TRUE(state.GetEnabled());
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), e.wrapped) << e.mode;
        EXPECT_DOUBLE_EQ(state.GetTime(), 100.0);
    }
}

TEST_F(AnimationStateTest, WeightFadesRunInRealTime)
{
    AnimationClip& clip = Clip(0.0f, 2.0f);
    const struct
    {
        const char* what;
        float from;
        float target;
        float length;
        float rate;
    } fades[] = {
        {"over a second", 0.0f, 1.0f, 1.0f, 1.0f},
        {"over two milliseconds", 0.0f, 1.0f, 0.002f, 500.0f},
        {"of a millisecond", 0.0f, 1.0f, 0.001f, 1000.0f},
        {"of no length", 1.0f, 0.5f, 0.0f, -500.0f},
        // Too slow to notice: it ends at the next update.
        {"too slow", 0.5f, 0.50005f, 1.0f, 1000.0f},
    };
    for (const auto& f : fades)
    {
        AnimationState& state = Playing(&clip, kWrapRepeat);
        state.SetWeightTargetImmediate(f.from, false);
        state.SetWeightTarget(f.target, f.length, false);
        EXPECT_FLOAT_EQ(state.GetWeightDelta(), f.rate) << f.what;
        EXPECT_TRUE(state.IsFading());
    }

    // Twice the speed, the same fade: the weight follows real time.
    AnimationState& fast = Playing(&clip, kWrapRepeat);
    fast.SetSpeed(2.0f);
    fast.SetWeightTargetImmediate(0.0f, false);
    fast.SetWeightTarget(1.0f, 1.0f, false);
    fast.UpdateAnimationState(0.25, nullptr);
    EXPECT_FLOAT_EQ(fast.GetWeight(), 0.25f);
    EXPECT_FLOAT_EQ(fast.GetWrappedTime(), 0.5f);
    // Towards the same target a slower fade does not slow the running one; a faster one or
    // another target takes over.
    fast.SetWeightTarget(1.0f, 10.0f, false);
    EXPECT_FLOAT_EQ(fast.GetWeightDelta(), 1.0f);
    fast.SetWeightTarget(1.0f, 0.25f, false);
    EXPECT_FLOAT_EQ(fast.GetWeightDelta(), 3.0f);
    fast.SetWeightTarget(0.0f, 10.0f, false);
    EXPECT_FLOAT_EQ(fast.GetWeightDelta(), -0.025f);
    fast.SetWeightTarget(1.0f, 1.0f, false);
    // A millisecond-long fade is over after any update of at least two.
    AnimationState& quick = Playing(&clip, kWrapRepeat);
    quick.SetWeightTargetImmediate(0.0f, false);
    quick.SetWeightTarget(0.75f, 0.0005f, false);
    EXPECT_FALSE(quick.UpdateAnimationState(0.002, nullptr));
    EXPECT_EQ(quick.GetWeight(), 0.75f);
    EXPECT_FALSE(quick.IsFading());

    // A fade that stops the state when it ends.
    AnimationState& out = Playing(&clip, kWrapRepeat);
    out.SetWeightTarget(0.0f, 0.5f, true);
    EXPECT_FALSE(out.UpdateAnimationState(0.25, nullptr));
    EXPECT_FLOAT_EQ(out.GetWeight(), 0.5f);
    EXPECT_TRUE(out.UpdateAnimationState(0.6, nullptr));
    EXPECT_FLOAT_EQ(out.GetStoppedWrappedTime(), 0.6f);
    EXPECT_FALSE(out.GetEnabled());
    EXPECT_EQ(out.GetWeight(), 0.0f);
}

TEST_F(AnimationStateTest, TheAutomaticFadeOutStartsItsLengthBeforeTheStopTime)
{
    AnimationState& state = Playing(&Clip(0.0f, 2.0f), kWrapStopAtEnd);
    state.SetupFadeout(0.5f);
    EXPECT_FALSE(state.UpdateAnimationState(1.5, nullptr));
    EXPECT_FALSE(state.IsFading());
    EXPECT_FALSE(state.UpdateAnimationState(1.6, nullptr));
    EXPECT_TRUE(state.IsFading());
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), -2.0f);
    EXPECT_NEAR(state.GetWeight(), 0.8f, 1e-5f);
    EXPECT_TRUE(state.GetStopWhenFaded());
    // Started once: the pace stays while it runs.
    EXPECT_FALSE(state.UpdateAnimationState(1.9, nullptr));
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), -2.0f);
    EXPECT_NEAR(state.GetWeight(), 0.2f, 1e-5f);
    EXPECT_TRUE(state.UpdateAnimationState(2.05, nullptr));
    EXPECT_FALSE(state.GetEnabled());
}

TEST_F(AnimationStateTest, EventsFireOncePerPassOfThePlayheadInItsDirection)
{
    const std::vector<float> events = {0.0f, 0.1f, 0.2f, 0.5f, 0.95f, 1.0f};
    struct Step
    {
        double time;
        std::vector<float> fired;
    };
    const struct
    {
        const char* what;
        int mode;
        float speed;
        float start;
        std::vector<Step> steps;
    } cases[] = {
        // The cursor is searched from where the playhead lands, so the first update fires nothing
        // behind it.
        {"repeat over the end", kWrapRepeat, 1.0f, 0.0f, {{0.9, {}}, {1.2, {0.95f, 1.0f, 0.0f, 0.1f, 0.2f}}, {1.4, {}}}},
        {"stop at the end", kWrapStopAtEnd, 1.0f, 0.0f, {{0.3, {}}, {0.6, {0.5f}}, {1.5, {0.95f, 1.0f}}}},
        {"backward", kWrapRepeat, -1.0f, 0.6f, {{0.1, {0.5f}}, {0.55, {0.2f, 0.1f}}, {0.7, {0.0f, 1.0f, 0.95f}}}},
        // Turning at either end passes the events there twice, once each way.
        {"ping-pong", kWrapBounce, 1.0f, 0.0f,
            {{0.9, {}}, {1.2, {0.95f, 1.0f, 1.0f, 0.95f}}, {2.15, {0.5f, 0.2f, 0.1f, 0.0f, 0.0f, 0.1f}}}},
        {"hold last", kWrapHoldLast, 1.0f, 0.0f, {{0.4, {}}, {1.3, {0.5f, 0.95f, 1.0f}}, {2.0, {}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationState& state = Playing(&Clip(0.0f, 1.0f, events), c.mode);
        state.SetSpeed(c.speed);
        state.SetTime(c.start);
        for (const Step& step : c.steps)
        {
            gFired.clear();
            state.UpdateAnimationState(step.time, reinterpret_cast<Animation*>(&state));
            EXPECT_EQ(FiredTimes(), step.fired) << "at " << step.time;
            for (const FiredEvent& fired : gFired)
            {
                EXPECT_EQ(fired.state, &state);
                EXPECT_EQ(fired.owner, reinterpret_cast<Animation*>(&state));
            }
        }
    }
    // Over the end of a repeat the wrapped time lands where the playhead is.
    AnimationState& repeat = Playing(&Clip(0.0f, 1.0f, events), kWrapRepeat);
    repeat.UpdateAnimationState(0.9, nullptr);
    repeat.UpdateAnimationState(1.2, nullptr);
    EXPECT_NEAR(repeat.GetWrappedTime(), 0.2f, 1e-6f);
}

// An event at the very end of a clip: its time is the clip's last key, a float, while the playhead
// is a double summed from the frames' float steps, as the player's frames advance it. Whatever the
// clip's length in frames and the frame rate, the end is reached and the event delivered: once
// for the modes that stop or hold there, once each pass for a loop and once each way for a
// ping-pong turning there.
TEST_F(AnimationStateTest, AnEventAtTheEndIsDeliveredAtEveryArrivalWhateverTheLengthAndTheFrameRate)
{
    const struct
    {
        const char* what;
        int mode;
    } modes[] = {{"once", kWrapStopAtEnd}, {"default", kWrapInherit}, {"clamp forever", kWrapHoldLast}, {"loop", kWrapRepeat},
        {"ping-pong", kWrapBounce}};
    for (int rate : {60, 30})
    {
        // Frame steps and clip lengths in sixtieths of a second.
        const int step = 60 / rate;
        for (int length = 1; length <= 300; ++length)
        {
            const float end = float(double(length) / 60.0);
            AnimationClip& clip = Clip(0.0f, end, {end});
            // Three and a half lengths, or just past them, so that the last frame lands on no end.
            int frames = (7 * length + 2 * step - 1) / (2 * step);
            if ((frames * step) % length == 0 && length > step)
                ++frames;
            for (const auto& m : modes)
            {
                SCOPED_TRACE(testing::Message() << m.what << ", " << length << " sixtieths at " << rate << " a second");
                AnimationState& state = Playing(&clip, m.mode);
                gFired.clear();
                int stoppedAt = 0, expected = 0, lastFired = 0;
                for (int frame = 1; frame <= frames && stoppedAt == 0; ++frame)
                {
                    const size_t before = gFired.size();
                    if (state.UpdateAnimationState(double(frame) / double(rate), nullptr))
                        stoppedAt = frame;
                    if (gFired.size() > before)
                        lastFired = frame;
                    // Ends the playhead reaches in this frame: whole lengths passed.
                    const int passed = (frame * step) / length - ((frame - 1) * step) / length;
                    if (m.mode == kWrapRepeat)
                        expected += passed > 0 ? 1 : 0;
                    // Turns at the end are the odd multiples of the length.
                    else if (m.mode == kWrapBounce && passed > 0 && ((frame * step) / length) % 2 == 1)
                        expected += 2;
                }
                switch (m.mode)
                {
                case kWrapStopAtEnd:
                case kWrapInherit:
                    EXPECT_NE(stoppedAt, 0);
                    EXPECT_EQ(gFired.size(), 1u);
                    EXPECT_LE(lastFired, stoppedAt);
                    break;
                case kWrapHoldLast:
                    EXPECT_EQ(gFired.size(), 1u);
                    break;
                default:
                    // A frame longer than the whole clip passes several ends at once: a loop then
                    // delivers the end's event in every frame, and a ping-pong, turning at both
                    // ends in one frame, cannot tell its one direction apart.
                    if (step <= length)
                    {
                        EXPECT_EQ(int(gFired.size()), expected);
                    }
                    else if (m.mode == kWrapRepeat)
                    {
                        EXPECT_GE(int(gFired.size()), frames);
                    }
                    break;
                }
            }
        }
    }
}

TEST_F(AnimationStateTest, TurningAroundOrSettingTheTimeSearchesTheCursorAgain)
{
    const std::vector<float> events = {0.0f, 0.1f, 0.2f, 0.5f, 0.95f, 1.0f};
    AnimationState& state = Playing(&Clip(0.0f, 1.0f, events), kWrapRepeat);
    state.UpdateAnimationState(0.3, nullptr);
    EXPECT_EQ(state.GetNextEventIndex(), 3);
    // The same direction keeps the cursor.
    state.SetSpeed(2.0f);
    EXPECT_EQ(state.GetNextEventIndex(), 3);
    state.SetSpeed(1.0f);
    // The other way: searched again from the playhead, so only what it then passes fires.
    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetNextEventIndex(), -1);
    gFired.clear();
    state.UpdateAnimationState(0.35, nullptr);
    EXPECT_TRUE(gFired.empty());
    state.UpdateAnimationState(0.55, nullptr);
    EXPECT_EQ(FiredTimes(), (std::vector<float>{0.2f, 0.1f}));

    // A time set by hand skips the events between.
    state.SetSpeed(1.0f);
    state.SetTime(0.7f);
    EXPECT_EQ(state.GetNextEventIndex(), -1);
    gFired.clear();
    state.UpdateAnimationState(0.65, nullptr);
    EXPECT_TRUE(gFired.empty());
    state.UpdateAnimationState(0.82, nullptr);
    EXPECT_EQ(FiredTimes(), (std::vector<float>{0.95f}));
}

TEST_F(AnimationStateTest, AStateWithMixingTransformsAnimatesOnlyThemOrTheirChildren)
{
    AnimationState& state = Playing(&Clip(0.0f, 1.0f), kWrapRepeat);
    Transform& root = NewTransform("Root", nullptr);
    Transform& arm = NewTransform("Arm", &root);
    Transform& hand = NewTransform("Hand", &arm);
    Transform& leg = NewTransform("Leg", &root);
    for (Transform* transform : {&root, &arm, &hand, &leg})
        EXPECT_TRUE(state.ShouldMixTransform(*transform));

    state.ClearDirtyMask();
    state.AddMixingTransform(arm, false);
    EXPECT_EQ(state.GetDirtyMask(), AnimationState::kRebindDirtyMask);
    EXPECT_TRUE(state.ShouldMixTransform(arm));
    EXPECT_FALSE(state.ShouldMixTransform(hand));
    EXPECT_FALSE(state.ShouldMixTransform(root));
    // An entry keeps its flag; another transform may take its descendants.
    state.AddMixingTransform(arm, true);
    EXPECT_FALSE(state.ShouldMixTransform(hand));
    state.AddMixingTransform(leg, true);
    EXPECT_TRUE(state.ShouldMixTransform(leg));
    EXPECT_FALSE(state.ShouldMixTransform(root));

    // A layer change still waiting for its re-sort is kept.
    state.ClearDirtyMask();
    state.SetLayer(3);
    state.AddMixingTransform(hand, false);
    EXPECT_EQ(state.GetDirtyMask(), AnimationState::kRebindDirtyMask | AnimationState::kLayersDirtyMask);

    AnimationState& recursive = Playing(&Clip(0.0f, 1.0f), kWrapRepeat);
    recursive.AddMixingTransform(arm, true);
    EXPECT_TRUE(recursive.ShouldMixTransform(hand));
    EXPECT_TRUE(recursive.ShouldMixTransform(arm));
    EXPECT_FALSE(recursive.ShouldMixTransform(leg));
}

TEST_F(AnimationStateTest, ClipChangesReachTheStatesAndADeletedClipLeavesThemUnused)
{
    AnimationClip* clip = ClipTest::NewClip("Going");
    AnimationState& state = Playing(clip, kWrapRepeat);
    AnimationState& other = Playing(clip, kWrapHoldLast);
    EXPECT_EQ(clip->GetStateList().size_slow(), 2u);
    EXPECT_EQ(state.GetRange(), std::make_pair(kStateTestInfinity, -kStateTestInfinity));
    state.ClearDirtyMask();
    AnimationEvent event;
    event.time = 1.5f;
    clip->AddEvent(event);
    EXPECT_EQ(state.GetRange(), std::make_pair(1.5f, 1.5f));
    EXPECT_EQ(other.GetLength(), 1.5f);
    EXPECT_EQ(state.GetDirtyMask(), AnimationState::kRebindDirtyMask);

    DestroyObject(clip);
    for (AnimationState* s : {&state, &other})
    {
        EXPECT_EQ(s->GetClip(), nullptr);
        EXPECT_FALSE(s->ShouldUse());
        EXPECT_TRUE(s->GetEnabled());
        // It runs on with nothing to fire.
        gFired.clear();
        EXPECT_FALSE(s->UpdateAnimationState(1.0, nullptr));
        EXPECT_TRUE(gFired.empty());
    }
}

TEST_F(AnimationStateTest, AStateAScriptHoldsOutlivesTheComponentsReference)
{
    AnimationClip& clip = Clip(0.0f, 2.0f, {1.0f});
    AnimationState* held = new AnimationState();
    held->Retain();
    held->RetainScriptReference();
    held->Init("Held", &clip, 0.0, kWrapRepeat);
    held->AllocateCurves(3);
    EXPECT_TRUE(held->OwnsCurves());
    held->Release();
    // Detached, but alive for the script.
    EXPECT_EQ(held->GetClip(), nullptr);
    EXPECT_EQ(held->GetName(), "");
    EXPECT_EQ(held->GetCurves(), nullptr);
    EXPECT_TRUE(clip.GetStateList().empty());
    held->SetTime(0.5f);
    held->SetSpeed(-1.0f);
    EXPECT_FALSE(held->UpdateAnimationState(0.25, nullptr));
    held->ReleaseScriptReference();

    // Cloned curves belong to the state they came from.
    AnimationState& owner = Playing(&clip, kWrapRepeat);
    owner.AllocateCurves(4);
    AnimationState& clone = Playing(&clip, kWrapRepeat);
    clone.SetClonedCurves(owner);
    EXPECT_FALSE(clone.OwnsCurves());
    EXPECT_EQ(clone.GetCurves(), owner.GetCurves());
    EXPECT_EQ(clone.GetCurveCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(owner.GetCurves()[i], nullptr);
}

TEST_F(AnimationStateTest, StoppingAndEnablingAfterTimeSpentDisabled)
{
    ScopedTimeManager time;
    AnimationClip& clip = Clip(0.0f, 2.0f);
    AnimationState& state = Playing(&clip, kWrapRepeat);
    state.SetAutoCleanup();
    state.UpdateAnimationState(0.75, nullptr);
    state.Stop();
    EXPECT_TRUE(state.IsMarkedForDestroy());
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(state.GetWeight(), 1.0f);
    EXPECT_EQ(state.GetNextEventIndex(), -1);

    // Enabled again at 5 s: the update at 5.5 s plays half a second, not five and a half.
    time->SetTime(5.0);
    state.SetEnabled(true);
    state.UpdateAnimationState(5.5, nullptr);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.5);
    // A second enable while enabled changes nothing.
    time->SetTime(9.0);
    state.SetEnabled(true);
    state.UpdateAnimationState(6.0, nullptr);
    EXPECT_DOUBLE_EQ(state.GetTime(), 1.0);
    // A state that is stopped while disabled is not marked.
    AnimationState& plain = Playing(&clip, kWrapRepeat);
    plain.SetAutoCleanup();
    plain.SetEnabled(false);
    plain.Stop();
    EXPECT_FALSE(plain.IsMarkedForDestroy());
}

// A clip that is a single instant (one event, no curves): every mode folds the playhead onto it,
// and ping-pong counts its turns without dividing by the range's length.
TEST_F(AnimationStateTest, AClipOfNoLengthHoldsThePlayheadOnItsInstant)
{
    for (int mode : {kWrapRepeat, kWrapBounce, kWrapHoldLast})
    {
        SCOPED_TRACE(mode);
        AnimationClip* clip = ClipTest::NewClip("Instant");
        m_Objects.push_back(clip);
        AnimationEvent event;
        event.time = 2.5f;
        clip->AddEvent(event);
        AnimationState& state = Playing(clip, mode);
        for (double time : {1.0, 2.0, 3.5, 1e6})
        {
            EXPECT_FALSE(state.UpdateAnimationState(time, nullptr)) << time;
            EXPECT_EQ(state.GetWrappedTime(), 2.5f) << time;
        }
    }
}

namespace
{
AnimationClip* gClipToChange = nullptr;
bool gDestroyTheClip = false;

// A script reached by the event adds events to the clip, or destroys it, while it is delivered.
bool ChangeTheClipFromTheEvent(AnimationEvent& event, AnimationState& state, Animation* owner)
{
    RecordFiredEvent(event, state, owner);
    if (gClipToChange == nullptr)
        return true;
    if (gDestroyTheClip)
    {
        AnimationClip* going = gClipToChange;
        gClipToChange = nullptr;
        DestroyObject(going);
        return true;
    }
    for (int i = 0; i < 16; ++i)
    {
        AnimationEvent added;
        added.time = 5.0f + float(i);
        gClipToChange->AddEvent(added);
    }
    return true;
}
} // namespace

TEST_F(AnimationStateTest, EventsChangingOrDestroyingTheirClipWhileDeliveredAreSafe)
{
    static const AnimationEventHooks kChangeTheClipFromTheEvent = {&ChangeTheClipFromTheEvent};
    SetAnimationEventHooks(&kChangeTheClipFromTheEvent);
    // The clip's events grow under the delivery of the first: the rest still fire, once each.
    AnimationClip& growing = Clip(0.0f, 1.0f, {0.2f, 0.4f});
    gClipToChange = &growing;
    gDestroyTheClip = false;
    AnimationState& state = Playing(&growing, kWrapStopAtEnd);
    state.UpdateAnimationState(0.1, nullptr);
    gFired.clear();
    state.UpdateAnimationState(0.5, nullptr);
    EXPECT_EQ(FiredTimes(), (std::vector<float>{0.2f, 0.4f}));
    EXPECT_EQ(growing.GetEvents().size(), 34u);

    // The clip goes while its first event is delivered: nothing more fires, the state lives on.
    AnimationClip* going = ClipTest::NewClip("Going");
    for (float time : {0.0f, 0.2f, 0.4f})
    {
        AnimationEvent event;
        event.time = time;
        going->AddEvent(event);
    }
    gClipToChange = going;
    gDestroyTheClip = true;
    AnimationState& orphan = Playing(going, kWrapStopAtEnd);
    orphan.UpdateAnimationState(0.1, nullptr);
    gFired.clear();
    orphan.UpdateAnimationState(0.5, nullptr);
    EXPECT_EQ(FiredTimes(), (std::vector<float>{0.2f}));
    EXPECT_EQ(orphan.GetClip(), nullptr);
    gClipToChange = nullptr;
}
