// Animation meeting scripts (Tests/Mono/Scripts/AnimationScripts.cs): clip events reach the
// scripts of the animated game object in the frame (a method that is a coroutine runs as one, an
// event nobody handles is dropped), the script event is the engine's for the call only and cannot
// be changed, it names the state that fires it, and clips animate the float and bool fields at
// the top of a script.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
void StepAnimations()
{
    if (AnimationManager* manager = GetAnimationManager())
        manager->Update();
}

AnimationCurve StraightLine(float from, float to, float length)
{
    AnimationCurve curve;
    const float slope = (to - from) / length;
    curve.AddKey(KeyframeTpl<float>(0.0f, from, slope, slope));
    curve.AddKey(KeyframeTpl<float>(length, to, slope, slope));
    return curve;
}
} // namespace

class AnimationScripts : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        for (int slot : {int(ManagerContext::kAnimationManager), int(ManagerContext::kNotificationManager)})
        {
            GetManagerContext().m_Managers[slot] = Object::Produce(slot == ManagerContext::kAnimationManager ? ClassID(AnimationManager)
                                                                                                             : ClassID(NotificationManager));
            m_Slots.push_back(slot);
        }
        TestSeams::GetPlayerLoopServices().animationUpdate = &StepAnimations;
    }

    // A game object with a transform and an animation component listing the clip.
    Animation& Animated(const std::string& name, AnimationClip& clip)
    {
        Halvo::GameObject* gameObject = GameObject(name);
        std::string error;
        AddComponent(*gameObject, ClassID(Transform), nullptr, &error);
        Animation* animation = static_cast<Animation*>(AddComponent(*gameObject, ClassID(Animation), nullptr, &error));
        EXPECT_EQ(error, "");
        animation->SetClips({PPtr<AnimationClip>(&clip)});
        return *animation;
    }
    AnimationClip& Clip(const std::string& name)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
        clip->SetName(name);
        m_Objects.insert(m_Objects.begin(), clip);
        const AnimationCurve curve = StraightLine(0.0f, 1.0f, 1.0f);
        clip->SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition.x", &curve);
        return *clip;
    }
    static void Event(AnimationClip& clip, float time, const char* function, const char* data = "")
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        event.data = data;
        clip.AddEvent(event);
    }
    // The frames that take the clock to the time.
    std::string FramesTo(double time)
    {
        std::string trace;
        while (GetTimeManager()->GetCurTime() + 0.5 * kBehaviourTestFrame < time)
        {
            const std::string frame = Frame();
            trace += (trace.empty() || frame.empty() ? "" : " ") + frame;
        }
        return trace;
    }
};

TEST_F(AnimationScripts, EventsReachTheScriptsOfTheAnimatedGameObjectForTheCallOnly)
{
    AnimationClip& drum = Clip("drum");
    Event(drum, 0.1f, "Beat", "one");
    Event(drum, 0.3f, "Roll");
    Event(drum, 0.5f, "NobodyListens");
    Animation& animation = Animated("Drummer", drum);
    AddScript(animation.GetGameObject(), "HearsBeats");
    AddScript(animation.GetGameObject(), "AlsoHearsBeats");
    Frame();
    ASSERT_TRUE(animation.Play("drum", Animation::kPlayStopLayer));

    LogCapture log;
    EXPECT_EQ(FramesTo(0.2),
        "Beat(0.1,Beat,one,drum) set:HalvoEngine.HalvoException: AnimationEvents sent by an Animation Event callback may not modify "
        "the AnimationEvent data Also.Beat");
    // The coroutine's first part runs in the frame of the event, the rest in the next frame.
    EXPECT_EQ(Frame(0.14), "Roll.start");
    EXPECT_EQ(Frame(), "Roll.resumed");
    EXPECT_EQ(FramesTo(0.7), "");
    EXPECT_EQ(log.Count(), 0u);
    // Kept beyond its call, the event is out of scope.
    EXPECT_EQ(CallManaged("HearsBeats:UseKept()", nullptr, {}).Text(),
        "System.NullReferenceException: Animation Event is out of scope|HalvoEngine.HalvoException: AnimationEvents sent by an Animation "
        "Event callback may not modify the AnimationEvent data");
}

TEST_F(AnimationScripts, AQueuedPlaysEventsComeFromItsClone)
{
    AnimationClip& drum = Clip("drum");
    Event(drum, 0.25f, "Beat", "queued");
    Animation& animation = Animated("Drummer", drum);
    AddScript(animation.GetGameObject(), "HearsBeats");
    Frame();
    ASSERT_TRUE(animation.Play("drum", Animation::kPlayEnqueue));
    const std::string trace = FramesTo(0.5);
    EXPECT_EQ(trace.substr(0, trace.find(" set:")), "Beat(0.25,Beat,queued,drum - Queued Clone)");
}

TEST_F(AnimationScripts, ClipsAnimateTheFloatAndBoolFieldsAtTheTopOfAScript)
{
    MonoScript* fields = Script("AnimatedFields");
    AnimationClip& clip = Clip("fields");
    const struct
    {
        const char* attribute;
        float to;
    } curves[] = {{"speed", 4.0f}, {"count", 10.0f}, {"lit", 1.0f}, {"nested.inner", 5.0f}, {"hidden", 3.0f}, {"m_Enabled", 0.0f}};
    for (const auto& c : curves)
    {
        const AnimationCurve curve = StraightLine(c.to, c.to, 1.0f);
        clip.SetCurve("", ClassID(MonoBehaviour), PPtr<MonoScript>(fields), c.attribute, &curve);
    }
    const AnimationCurve unscripted = StraightLine(1.0f, 1.0f, 1.0f);
    clip.SetCurve("", ClassID(MonoBehaviour), PPtr<MonoScript>(), "speed", &unscripted);

    // A script of a class derived from the curve's script class is animated too.
    for (const char* className : {"AnimatedFields", "AnimatedFieldsChild"})
    {
        SCOPED_TRACE(className);
        Animation& animation = Animated(className, clip);
        MonoBehaviour* script = AddScript(animation.GetGameObject(), className);
        AnimationState& state = *animation.GetState("fields");
        state.SetEnabled(true);
        state.SetWeight(1.0f);
        state.SetTime(0.5f);
        animation.Sample();
        EXPECT_EQ(CallManaged("AnimatedFields:Of(AnimatedFields)", nullptr, {script->GetInstance()}).Text(),
            "speed=4 count=0 lit=False inner=0 hidden=0");
        // Its own enabled flag is a bool of the engine's component, and it was written too.
        EXPECT_FALSE(script->GetEnabled());
        // The clip's position, the speed and the enabled flag. Not the int, the nested field, the
        // private field, the curve without a script, nor the script's bool, which scripts store as
        // a byte.
        EXPECT_EQ(animation.GetBoundCurves().size(), 3u);
    }
}

TEST_F(AnimationScripts, AScriptBehaviourThatGoesIsLeftOutOfTheNextSample)
{
    MonoScript* fields = Script("AnimatedFields");
    AnimationClip& clip = Clip("fields");
    const AnimationCurve curve = StraightLine(2.0f, 2.0f, 1.0f);
    clip.SetCurve("", ClassID(MonoBehaviour), PPtr<MonoScript>(fields), "speed", &curve);
    Animation& animation = Animated("Fielded", clip);
    MonoBehaviour* script = AddScript(animation.GetGameObject(), "AnimatedFields");
    animation.Play("fields", Animation::kPlayStopLayer);
    animation.Sample();
    ASSERT_EQ(animation.GetBoundCurves().size(), 2u);
    std::string error;
    ASSERT_TRUE(RemoveComponent(*script, &error));
    DestroyObject(script);
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    animation.Sample();
    EXPECT_EQ(animation.GetBoundCurves().size(), 1u);
}

// A clip that switches a behaviour on has its script called once the sample is done; a script that
// then destroys the component at once ends the sample there (the sanitizer build watches).
TEST_F(AnimationScripts, AScriptSwitchedOnByAClipMayDestroyTheComponentThatSampled)
{
    MonoScript* destroyer = Script("DestroysAnimationWhenEnabled");
    AnimationClip& clip = Clip("switch");
    const AnimationCurve on = StraightLine(1.0f, 1.0f, 1.0f);
    clip.SetCurve("", ClassID(MonoBehaviour), PPtr<MonoScript>(destroyer), "m_Enabled", &on);
    Animation& animation = Animated("Switched", clip);
    MonoBehaviour* script = AddScript(animation.GetGameObject(), "DestroysAnimationWhenEnabled");
    script->SetEnabled(false);
    CallManaged("DestroysAnimationWhenEnabled:Arm()", nullptr, {});
    TakeTrace();
    const int animationID = animation.GetInstanceID();
    animation.Play("switch", Animation::kPlayStopLayer);
    EXPECT_EQ(Frame(), "OnEnable");
    EXPECT_EQ(Object::IDToPointer(animationID), nullptr);
    EXPECT_TRUE(script->GetEnabled());
    EXPECT_EQ(Frame(), "");
}
