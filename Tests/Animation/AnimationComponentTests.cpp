// The animation component: states built on first use, plays and cross-fades by layer, blends,
// the queue of clones, clips added and removed, the messages of bad requests, automatic play,
// deactivation and the manager lists it joins.
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/Animation/Support/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// The tests drive one Animation component from outside: a fixture helper builds it with known
// clips, a request such as Play, CrossFade or QueueCrossFade changes its states at once or fills
// its queue, and StepTo runs an update at an absolute time. The checks then read the states, the
// queue and the manager lists. States exist only after a first lookup or count, so several tests
// make such a call for its effect alone. Pointers to queued clones are good only while the clone
// is in the component, so no test reads one after the update that removes it.
const char kQueuedSuffix[] = " - Queued Clone";

// Reads the list through GetStates, which builds nothing, so states must already exist. The names
// keep the component's own order, and the comparisons therefore check order too: clip order with
// clones at the end until an update sorts them.
std::vector<std::string> StateNames(const Animation& animation)
{
    std::vector<std::string> names;
    for (const AnimationState* state : animation.GetStates())
        names.push_back(state->GetName());
    return names;
}
} // namespace

// Adds named clips of chosen lengths to the base fixture. The clips it makes are found again in
// m_Objects, which DestroyClip relies on.
class AnimationComponent : public AnimationTest
{
protected:
    // A walker with the clips walk (2 s), run (1 s) and wave (1 s), none of them playing.
    Animation& Walker(const std::string& name = "Walker")
    {
        // Each call makes a new transform and component, even under a name used before, so loops
        // over cases start with fresh states. SetClips only lists the clips; no state is built
        // here.
        Animation& animation = AddAnimation(NewTransform(name));
        SetClips(animation, {&Clip("walk", 2.0f), &Clip("run", 1.0f), &Clip("wave", 1.0f)});
        return animation;
    }
    AnimationClip& Clip(const std::string& name, float length)
    {
        // The end position equals the length, so the clip moves one unit along x per second and
        // the local x reads as the clip's time: 1 s into walk is x = 1.
        return MoveClip(name, "", Vector3f::zero, Vector3f(length, 0.0f, 0.0f), length);
    }
    void DestroyClip(AnimationClip& clip)
    {
        // The pointer leaves the fixture's list before the object is destroyed, so no dangling
        // entry stays there. The clip must be in the list, as erasing the end iterator is
        // undefined.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &clip));
        DestroyObject(&clip);
    }
};

TEST_F(AnimationComponent, StatesAreBuiltOnFirstUseFromTheClipsThatResolve)
{
    Animation& animation = AddAnimation(NewTransform("Walker"));
    AnimationClip& gone = Clip("gone", 1.0f);
    // Four entries, of which two resolve: one clip is destroyed after being listed, one entry is
    // null. Neither may produce a state or stop the entries behind it.
    SetClips(animation, {&Clip("walk", 2.0f), &gone, nullptr, &Clip("run", 1.0f)});
    DestroyClip(gone);
    // This must come before any count or lookup. GetStates only shows what exists, while
    // GetAnimationStateCount and GetState build the states and thereby bring the component into
    // the manager list.
    EXPECT_TRUE(animation.GetStates().empty());
    EXPECT_FALSE(animation.IsInManagerList()) << "nothing to play yet";

    EXPECT_EQ(animation.GetAnimationStateCount(), 2);
    EXPECT_EQ(StateNames(animation), (std::vector<std::string>{"walk", "run"}));
    EXPECT_TRUE(animation.IsInManagerList());
    // Asking again builds nothing more.
    AnimationState* walk = animation.GetState("walk");
    EXPECT_EQ(animation.GetAnimationStateCount(), 2);
    // The three lookups, by state, by clip and by name, must all lead to the same object.
    EXPECT_EQ(animation.GetState(walk), walk);
    EXPECT_EQ(animation.GetState(walk->GetClip()), walk);
    EXPECT_EQ(animation.GetState("Walk"), nullptr) << "names are exact";

    // No clips, no states: such a component never runs.
    Animation& empty = AddAnimation(NewTransform("Empty"));
    EXPECT_EQ(empty.GetAnimationStateCount(), 0);
    EXPECT_EQ(empty.GetState("walk"), nullptr);
    EXPECT_FALSE(empty.IsInManagerList());
}

TEST_F(AnimationComponent, PlayingAStateStopsTheOthersOfItsLayerInTheSameCall)
{
    Animation& animation = Walker();
    AnimationState& walk = *animation.GetState("walk");
    AnimationState& run = *animation.GetState("run");
    AnimationState& wave = *animation.GetState("wave");
    // Wave moves to its own layer before anything plays; on a shared layer, playing it would stop
    // walk and leave nothing to compare.
    wave.SetLayer(1);
    EXPECT_TRUE(animation.Play("walk", Animation::kPlayStopLayer));
    EXPECT_TRUE(animation.Play("wave", Animation::kPlayStopLayer));
    // The step gives walk a time above zero, so the later check for time 0 proves that stopping
    // also rewinds.
    StepTo(animation, 0.5);

    EXPECT_TRUE(animation.Play("run", Animation::kPlayStopLayer));
    EXPECT_FALSE(walk.GetEnabled());
    EXPECT_EQ(walk.GetWeight(), 0.0f);
    EXPECT_EQ(walk.GetTime(), 0.0);
    EXPECT_TRUE(run.GetEnabled());
    EXPECT_EQ(run.GetWeight(), 1.0f);
    EXPECT_FALSE(run.IsFading());
    // Another layer is not touched; stopping everything reaches it.
    EXPECT_TRUE(wave.GetEnabled());
    EXPECT_EQ(wave.GetWeight(), 1.0f);
    EXPECT_TRUE(animation.Play("walk", Animation::kPlayStopEverything));
    EXPECT_FALSE(wave.GetEnabled());
    EXPECT_FALSE(run.GetEnabled());
    EXPECT_TRUE(walk.GetEnabled());
}

TEST_F(AnimationComponent, CrossFadesFadeOnlyAboveAMillisecond)
{
    // The two middle cases sit on either side of the limit: 0.001 s still switches at once, 0.0011
    // s is the first to fade.
    const struct
    {
        float fade;
        bool fades;
    } cases[] = {{0.0f, false}, {0.001f, false}, {0.0011f, true}, {0.25f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fade);
        Animation& animation = Walker();
        AnimationState& walk = *animation.GetState("walk");
        AnimationState& run = *animation.GetState("run");
        animation.Play("walk", Animation::kPlayStopLayer);
        animation.CrossFade("run", c.fade, Animation::kPlayStopLayer);
        EXPECT_TRUE(run.GetEnabled());
        EXPECT_EQ(run.IsFading(), c.fades);
        // No update runs between the request and the checks, so a fade is seen at its very start:
        // run at weight 0 and walk still at 1. Without a fade the weights are already swapped.
        EXPECT_EQ(run.GetWeight(), c.fades ? 0.0f : 1.0f);
        EXPECT_EQ(walk.GetEnabled(), c.fades) << "fades out, or stops at once";
        EXPECT_EQ(walk.IsFading(), c.fades);
        EXPECT_EQ(walk.GetStopWhenFaded(), c.fades);
        EXPECT_EQ(walk.GetWeight(), c.fades ? 1.0f : 0.0f);
    }
}

TEST_F(AnimationComponent, CrossFadingWithModeFourFadesEveryLayerUntilEachStops)
{
    Animation& animation = Walker();
    AnimationState& walk = *animation.GetState("walk");
    AnimationState& wave = *animation.GetState("wave");
    AnimationState& run = *animation.GetState("run");
    wave.SetLayer(1);
    // Repeating clips don't end by themselves, so the fade alone can be what disables these two.
    walk.SetWrapMode(kWrapRepeat);
    wave.SetWrapMode(kWrapRepeat);
    animation.Play("walk", Animation::kPlayStopLayer);
    animation.Play("wave", Animation::kPlayStopLayer);

    animation.CrossFade("run", 0.3f, Animation::kPlayStopEverything);
    for (AnimationState* state : {&walk, &wave})
    {
        EXPECT_TRUE(state->GetEnabled());
        EXPECT_TRUE(state->GetStopWhenFaded());
        // The weight falls by about 3.33 per second, so at 0.15 s it has lost half. The step to
        // 0.31 lies just past the end of the fade, where the weight must be exactly 0 and the
        // state stopped.
        EXPECT_FLOAT_EQ(state->GetWeightDelta(), -1.0f / 0.3f);
    }
    StepTo(animation, 0.15);
    EXPECT_NEAR(walk.GetWeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(run.GetWeight(), 0.5f, 1e-5f);
    StepTo(animation, 0.31);
    EXPECT_FALSE(walk.GetEnabled());
    EXPECT_FALSE(wave.GetEnabled());
    EXPECT_EQ(walk.GetWeight(), 0.0f);
    EXPECT_EQ(run.GetWeight(), 1.0f);
}

TEST_F(AnimationComponent, BlendChangesOneStateOnly)
{
    Animation& animation = Walker();
    AnimationState& walk = *animation.GetState("walk");
    AnimationState& run = *animation.GetState("run");
    animation.Play("walk", Animation::kPlayStopLayer);
    // The second argument is the weight to reach and the third the time to reach it. Unlike a
    // cross-fade, walk keeps its full weight and no stop is set for run.
    animation.Blend("run", 0.5f, 0.2f);
    EXPECT_TRUE(run.GetEnabled());
    EXPECT_TRUE(run.IsFading());
    EXPECT_EQ(run.GetWeightTarget(), 0.5f);
    EXPECT_FALSE(run.GetStopWhenFaded());
    EXPECT_TRUE(walk.GetEnabled());
    EXPECT_EQ(walk.GetWeight(), 1.0f);
    EXPECT_FALSE(walk.IsFading());
    // 0.3 s is past the 0.2 s fade: the weight lands exactly on its target, and the state goes on
    // playing there.
    StepTo(animation, 0.3);
    EXPECT_EQ(run.GetWeight(), 0.5f);
    EXPECT_TRUE(run.GetEnabled());
}

TEST_F(AnimationComponent, QueuedClonesWaitForTheirLayerAndStartInOrderOnePerLayerAFrame)
{
    Animation& animation = Walker();
    AnimationState& idle = *animation.GetState("wave");
    // A repeating wave holds layer 0 until it is stopped by name, so the test decides when the
    // queue may move.
    idle.SetWrapMode(kWrapRepeat);
    animation.Play("wave", Animation::kPlayStopLayer);

    // Play answers true although nothing starts yet. It returns no state, so the clone is read
    // from the first queue entry below.
    EXPECT_TRUE(animation.Play("walk", Animation::kPlayEnqueue));
    AnimationState* run = animation.QueueCrossFade("run", 0.0f, Animation::kQueueAfterCurrent, Animation::kPlayStopLayer);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(animation.GetQueued().size(), 2u);
    AnimationState* walk = animation.GetQueued()[0].state;
    EXPECT_EQ(walk->GetName(), std::string("walk") + kQueuedSuffix);
    EXPECT_EQ(run->GetName(), std::string("run") + kQueuedSuffix);
    EXPECT_EQ(walk->GetClip(), animation.GetState("walk")->GetClip());
    EXPECT_FALSE(walk->GetEnabled());
    // Three states from the clips and two clones; the clones count as states while they wait.
    EXPECT_EQ(animation.GetAnimationStateCount(), 5);

    StepTo(animation, 0.5);
    EXPECT_FALSE(walk->GetEnabled()) << "the layer still plays";
    animation.Stop("wave");
    // The layer is free for both entries now, but the first one takes it, so the second has to
    // wait for a later update.
    StepTo(animation, 0.6);
    EXPECT_TRUE(walk->GetEnabled());
    EXPECT_EQ(walk->GetWeight(), 1.0f);
    EXPECT_FALSE(run->GetEnabled()) << "one entry per layer a frame";
    ASSERT_EQ(animation.GetQueued().size(), 1u);

    // The walk clone plays its two seconds; in the update that ends it, it goes and the run
    // clone starts.
    StepTo(animation, 2.5);
    EXPECT_TRUE(walk->GetEnabled());
    StepTo(animation, 2.7);
    EXPECT_TRUE(run->GetEnabled());
    EXPECT_TRUE(animation.GetQueued().empty());
    // Sorted by layer, then by name from the greatest.
    EXPECT_EQ(StateNames(animation), (std::vector<std::string>{"wave", "walk", "run - Queued Clone", "run"}));
}

TEST_F(AnimationComponent, AnEntryWithModeFourWaitsUntilNoStateAtAllPlays)
{
    Animation& animation = Walker();
    AnimationState& wave = *animation.GetState("wave");
    wave.SetLayer(1);
    wave.SetWrapMode(kWrapRepeat);
    animation.Play("wave", Animation::kPlayStopLayer);
    // Both entries are for layer 0, which is free, and differ only in their play mode. The
    // stricter one is queued first to show that it doesn't block the one behind it.
    AnimationState* walk = animation.QueueCrossFade("walk", 0.0f, Animation::kQueueAfterCurrent, Animation::kPlayStopEverything);
    AnimationState* run = animation.QueueCrossFade("run", 0.0f, Animation::kQueueAfterCurrent, Animation::kPlayStopLayer);
    StepTo(animation, 0.2);
    EXPECT_FALSE(walk->GetEnabled()) << "layer 0 is free, but a state plays";
    EXPECT_TRUE(run->GetEnabled()) << "an entry behind a waiting one starts when its layer is free";
    // Stopping without a name ends wave and the run clone alike, the only way here to leave no
    // state playing.
    animation.Stop();
    StepTo(animation, 0.3);
    EXPECT_TRUE(walk->GetEnabled());
    EXPECT_TRUE(animation.GetQueued().empty());
}

TEST_F(AnimationComponent, AQueueModeOtherThanZeroStartsTheCloneAtOnce)
{
    Animation& animation = Walker();
    animation.Play("walk", Animation::kPlayStopLayer);
    AnimationState* clone = animation.QueueCrossFade("run", 0.0f, Animation::kQueueStartNow, Animation::kPlayStopLayer);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->GetEnabled());
    EXPECT_EQ(clone->GetWeight(), 1.0f);
    // This flag is what makes the clone temporary: once it stops, an update removes it. The
    // one-second clip started at 0, so the step to 1.5 brings four states back to three.
    EXPECT_TRUE(clone->GetAutoCleanup());
    EXPECT_TRUE(animation.GetQueued().empty());
    EXPECT_FALSE(animation.GetState("walk")->GetEnabled());
    // Played out, the clone leaves the component at the next update.
    StepTo(animation, 1.5);
    EXPECT_EQ(animation.GetAnimationStateCount(), 3);
}

TEST_F(AnimationComponent, AddingAClipUnderItsOwnNameAddsItAnotherNameACopyAndAListedNameReplaces)
{
    Animation& animation = AddAnimation(NewTransform("Walker"));
    AnimationClip& walk = Clip("walk", 2.0f);
    AnimationClip& run = Clip("run", 1.0f);
    animation.AddClip(walk);
    ASSERT_EQ(animation.GetClipCount(), 1);
    EXPECT_EQ(static_cast<AnimationClip*>(animation.GetClips()[0]), &walk);

    // The name differs from the clip's own, so a copy is listed and walk keeps its name. The two
    // no-cut values leave the range whole.
    animation.AddClip(walk, "stroll", Animation::kNoCutFrom, Animation::kNoCutTo, false);
    ASSERT_EQ(animation.GetClipCount(), 2);
    AnimationClip* stroll = animation.GetClips()[1];
    ASSERT_NE(stroll, nullptr);
    EXPECT_NE(stroll, &walk);
    EXPECT_EQ(stroll->GetName(), "stroll");
    EXPECT_EQ(stroll->GetRange(), walk.GetRange());

    // States exist now: a listed name swaps the entry and its state.
    ASSERT_EQ(animation.GetState("stroll")->GetClip(), stroll);
    animation.AddClip(run, "stroll", Animation::kNoCutFrom, Animation::kNoCutTo, false);
    ASSERT_EQ(animation.GetClipCount(), 2);
    AnimationClip* replaced = animation.GetClips()[1];
    EXPECT_EQ(replaced->GetRange(), run.GetRange());
    AnimationState* after = animation.GetState("stroll");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetClip(), replaced);
    EXPECT_EQ(animation.GetAnimationStateCount(), 2);

    // A cut always copies: frames 0 to 30 of the 60-frame clip are its first half second.
    animation.AddClip(walk, "walk", 0, 30, false);
    AnimationClip* cut = animation.GetClips()[0];
    EXPECT_NE(cut, &walk);
    EXPECT_FLOAT_EQ(cut->GetRange().second, 0.5f);
}

TEST_F(AnimationComponent, RemovingByNameLeavesTheQueuedClonesAndRemovingByClipTakesThem)
{
    Animation& animation = Walker();
    animation.Play("run", Animation::kPlayStopLayer);
    animation.Play("walk", Animation::kPlayEnqueue);
    // The name matches the clip's own state only. The clone has the suffix in its name and so
    // keeps its state and its queue entry.
    animation.RemoveClip("walk");
    EXPECT_EQ(animation.GetClipCount(), 2);
    // No update has run yet, so the states stand in clip order with the clone last. The list
    // checked further down has been sorted by an update, with wave and the walk clone in front.
    EXPECT_EQ(StateNames(animation), (std::vector<std::string>{"run", "wave", "walk - Queued Clone"}));
    EXPECT_EQ(animation.GetQueued().size(), 1u);
    // The clone still plays once its turn comes.
    animation.Stop();
    StepTo(animation, 0.1);
    EXPECT_TRUE(animation.GetState("walk - Queued Clone")->GetEnabled());

    // By clip, the clones of the clip and their places in the queue go with the clip's state.
    AnimationClip* run = animation.GetState("run")->GetClip();
    animation.Play("run", Animation::kPlayEnqueue);
    animation.Play("run", Animation::kPlayEnqueue);
    ASSERT_EQ(animation.GetQueued().size(), 2u);
    animation.RemoveClip(*run);
    EXPECT_TRUE(animation.GetQueued().empty());
    EXPECT_EQ(StateNames(animation), (std::vector<std::string>{"wave", "walk - Queued Clone"}));
    // With the layer free, an entry left behind would start in these updates and reach a removed
    // clone.
    animation.Stop();
    StepTo(animation, 0.2);
    StepTo(animation, 0.3);
}

// A queued clone can go before its entry starts; the entry goes with it and nothing later reaches
// the clone (the sanitizer build watches for that).
TEST_F(AnimationComponent, QueuedEntriesNeverOutliveTheirClones)
{
    {
        SCOPED_TRACE("enabled by hand, then stopped");
        Animation& animation = Walker("Hand");
        animation.Play("run", Animation::kPlayStopLayer);
        AnimationState* clone = animation.QueueCrossFade("walk", 0.0f, Animation::kQueueAfterCurrent, Animation::kPlayStopLayer);
        // The clone starts and stops outside the queue while run still holds the layer, so its
        // entry never got its turn. The next update has to drop the entry along with the clone.
        clone->SetEnabled(true);
        clone->Stop();
        StepTo(animation, 0.1);
        EXPECT_TRUE(animation.GetQueued().empty());
        animation.Stop();
        StepTo(animation, 0.2);
    }
    {
        SCOPED_TRACE("deactivated");
        Animation& animation = Walker("Deactivated");
        animation.Play("run", Animation::kPlayStopLayer);
        animation.Play("walk", Animation::kPlayEnqueue);
        // The queue must be empty right after this call, without an update. Activating and
        // stepping afterwards would reach any entry that was left.
        animation.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        EXPECT_TRUE(animation.GetQueued().empty());
        animation.GetGameObject().Activate();
        StepTo(animation, 0.5);
    }
    {
        SCOPED_TRACE("destroyed");
        Animation& animation = Walker("Destroyed");
        animation.Play("run", Animation::kPlayStopLayer);
        animation.Play("walk", Animation::kPlayEnqueue);
        // Nothing is expected here in words: the component goes while an entry still waits, and
        // the case passes if its destruction touches no freed memory.
        DestroyComponent(animation);
    }
}

TEST_F(AnimationComponent, BadRequestsSayWhatWentWrong)
{
    Animation& animation = Walker();
    Animation& other = Walker("Other");
    AnimationState& foreign = *other.GetState("walk");
    animation.Play("run", Animation::kPlayStopLayer);
    // The text is compared whole, so wording, line break and the requested name must match to the
    // character.
    const std::string notFound =
        "The animation state jump could not be played because it couldn't be found!\nPlease attach the an animation clip with name jump "
        "or call this function only for existing animations.";
    const std::string wrongState =
        "The animation state walk could not be played because it is not attached to the animation component!\nYou have to provide an "
        "animation state that is attached to the same animation component.";
    {
        // Each block has its own capture, so its count starts from zero. Four requests must give
        // four reports, one each, with the asked component as context.
        LogCapture log;
        EXPECT_FALSE(animation.Play("jump", Animation::kPlayStopLayer));
        animation.CrossFade("jump", 0.2f, Animation::kPlayStopLayer);
        animation.Blend("jump", 1.0f, 0.2f);
        EXPECT_EQ(animation.QueueCrossFade("jump", 0.2f, 0, 0), nullptr);
        ASSERT_EQ(log.Count(), 4u);
        for (const LoggedReport& report : log.Reports())
        {
            EXPECT_EQ(report.message, notFound);
            EXPECT_EQ(report.mode, kLogError);
            EXPECT_EQ(report.context, &animation);
        }
    }
    {
        LogCapture log;
        // A cross-fade with another's state still stops this layer's states.
        animation.CrossFade(foreign, 0.0f, Animation::kPlayStopLayer);
        // The fade of 0 lies below the fading limit, so run stops at once even though the
        // requested state is refused.
        EXPECT_FALSE(animation.GetState("run")->GetEnabled());
        animation.Blend(foreign, 1.0f, 0.0f);
        EXPECT_EQ(animation.QueueCrossFade(foreign, 0.0f, 0, 0), nullptr);
        EXPECT_FALSE(foreign.GetEnabled());
        ASSERT_EQ(log.Count(), 3u);
        for (const LoggedReport& report : log.Reports())
        {
            EXPECT_EQ(report.message, wrongState);
            EXPECT_EQ(report.mode, kLogError);
        }
    }
    {
        LogCapture log;
        // No default clip: false, and nothing to say. A default clip that is not listed: a line.
        EXPECT_FALSE(animation.Play(Animation::kPlayStopEverything));
        EXPECT_EQ(log.Count(), 0u);
        // SetClip names the default clip but doesn't list it, so Play without a name finds no
        // state for it. This is reported as a plain log line, not as an error.
        animation.SetClip(&NewClip("unlisted"));
        EXPECT_FALSE(animation.Play(Animation::kPlayStopEverything));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, "Default clip could not be found in attached animations list.");
        EXPECT_EQ(log.Reports()[0].mode, kLogLog);
        animation.SetClip(animation.GetState("walk")->GetClip());
        EXPECT_TRUE(animation.Play(Animation::kPlayStopEverything));
    }
    // Names with no state do nothing.
    LogCapture log;
    animation.Stop("jump");
    animation.Rewind("jump");
    EXPECT_FALSE(animation.IsPlaying("jump"));
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(AnimationComponent, TheDefaultClipPlaysOnLoadingAndOnActivation)
{
    const struct
    {
        const char* what;
        bool automatically;
        int awakeMode;
        bool plays;
    } cases[] = {
        {"loaded", true, kDidLoadFromDisk, true},
        {"made", true, kDefaultAwakeFromLoad, false},
        {"loaded, not automatic", false, kDidLoadFromDisk, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Animation& animation = Walker(c.what);
        // The default clip and the automatic flag must be set before AwakeFromLoad, which decides
        // there and then whether to play. Entry 1 is run, the name checked below.
        animation.SetClip(animation.GetClips()[1]);
        animation.SetPlayAutomatically(c.automatically);
        animation.AwakeFromLoad(AwakeFromLoadMode(c.awakeMode));
        EXPECT_EQ(animation.IsPlaying("run"), c.plays);
        EXPECT_EQ(animation.IsPlaying(), c.plays);
    }

    Animation& animation = Walker();
    animation.SetClip(animation.GetClips()[0]);
    Halvo::GameObject& gameObject = animation.GetGameObject();
    // Deactivating drops the states, so activation has to build them again before it can play. The
    // automatic flag is not set here: the component's initial setting applies.
    gameObject.Deactivate(Halvo::kNormalDeactivate);
    gameObject.Activate();
    EXPECT_TRUE(animation.IsPlaying("walk"));
    EXPECT_EQ(animation.GetState("walk")->GetWeight(), 1.0f);
}

TEST_F(AnimationComponent, DeactivationForALevelLoadKeepsTheStatesAndAnyOtherDropsThemAndTheBindings)
{
    Animation& animation = Walker();
    animation.Play("walk", Animation::kPlayStopLayer);
    // The update binds the curves, so there are bindings to keep or drop in the rest of the test.
    StepTo(animation, 0.5);
    AnimationState* walk = animation.GetState("walk");
    ASSERT_FALSE(animation.GetBoundCurves().empty());

    // This calls the component directly, with the reason for a level load; the game object stays
    // active. The later deactivation goes through the game object, and after it the walk pointer
    // must not be used.
    animation.Deactivate(Halvo::kDeactivateForLevelLoad);
    EXPECT_EQ(animation.GetState("walk"), walk);
    EXPECT_TRUE(walk->GetEnabled());
    EXPECT_FALSE(animation.GetBoundCurves().empty());
    EXPECT_TRUE(animation.IsInManagerList());

    animation.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_TRUE(animation.GetStates().empty());
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    EXPECT_FALSE(animation.IsInManagerList());
    // Made again on first use, from the listed clips.
    EXPECT_EQ(animation.GetAnimationStateCount(), 3);
}

TEST_F(AnimationComponent, TheComponentRunsWhileEnabledActiveSeenAndHoldingStates)
{
    Animation& animation = Walker();
    // Called for its effect: building the states is what lets the component join the manager list.
    animation.GetAnimationStateCount();
    ASSERT_TRUE(animation.IsInManagerList());
    EXPECT_EQ(m_Animations->GetUpdateList().size_slow(), 1u);
    animation.SetEnabled(false);
    EXPECT_FALSE(animation.IsInManagerList());
    animation.SetEnabled(true);
    EXPECT_TRUE(animation.IsInManagerList());

    // Culled by a renderer: out until the renderer is seen, then brought up to date at once.
    animation.SetUseVisibilityCulling();
    EXPECT_EQ(animation.GetVisibleRendererCount(), 0);
    EXPECT_FALSE(animation.IsInManagerList());
    animation.Play("walk", Animation::kPlayStopLayer);
    // Only the clock moves; no update runs. Becoming visible must therefore sample walk itself,
    // which puts x at 1 after one second.
    m_Time->SetTime(1.0);
    animation.SetVisible(true);
    EXPECT_TRUE(animation.IsInManagerList());
    EXPECT_TRUE(NearVector(animation.GetGameObject().QueryComponent<Transform>()->GetLocalPosition(), Vector3f(1.0f, 0.0f, 0.0f)));
    animation.SetVisible(false);
    EXPECT_FALSE(animation.IsInManagerList());
    // An unpaired "unseen" keeps culling on.
    animation.SetVisible(false);
    EXPECT_EQ(animation.GetVisibleRendererCount(), 0);
    EXPECT_FALSE(animation.IsInManagerList());

    // While the world is not playing every active component runs in the frame, states or not.
    gIsWorldPlaying = false;
    Animation& idle = AddAnimation(NewTransform("Idle"));
    // Physics animation would normally put the component in the fixed list; outside play it must
    // still go into the frame list, and without clips or states.
    idle.SetAnimatePhysics(true);
    idle.AddToManager();
    // The answer is stored so that the global flag is restored before the check is made, and later
    // tests find the world playing.
    const bool linked = idle.IsInManagerList() && !idle.IsInFixedUpdateList();
    gIsWorldPlaying = true;
    EXPECT_TRUE(linked);
}

TEST_F(AnimationComponent, AnimatingPhysicsMovesTheComponentBetweenTheListsAtOnce)
{
    Animation& animation = Walker();
    animation.GetAnimationStateCount();
    ASSERT_TRUE(animation.IsInManagerList());
    EXPECT_FALSE(animation.IsInFixedUpdateList());
    // The lists are checked with no update in between: the component has to leave one list and
    // join the other within the setter.
    animation.SetAnimatePhysics(true);
    EXPECT_TRUE(animation.IsInFixedUpdateList());
    EXPECT_EQ(m_Animations->GetFixedUpdateList().size_slow(), 1u);
    EXPECT_EQ(m_Animations->GetUpdateList().size_slow(), 0u);
    animation.SetAnimatePhysics(false);
    EXPECT_EQ(m_Animations->GetFixedUpdateList().size_slow(), 0u);
    EXPECT_EQ(m_Animations->GetUpdateList().size_slow(), 1u);
    // A component not running stays out of both.
    animation.SetEnabled(false);
    // The setter may only move a component that is already running; for a disabled one it changes
    // the choice of list but must not link it.
    animation.SetAnimatePhysics(true);
    EXPECT_FALSE(animation.IsInManagerList());
}
