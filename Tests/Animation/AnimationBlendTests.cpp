// Blending and sampling: layer weights, the two blends, rotations of either sign, curves of one
// key, the final pose of a state a fade stopped, the additive pass, the transform-changed
// notification, field targets that hear of their writes, synchronised layers, sampling after a
// clip changed, and the one-off sample of a clip.
#include "Runtime/Camera/Light.h"
#include "Tests/Animation/Support/AnimationTestSupport.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

namespace
{
// Makes kRecordingClassC components record the transform-changed message. The type name belongs to
// the message's parameter: an int, the mask of what changed. It is passed as a function to
// ScopedTestMessageHandlers by the test that listens.
void ListenToTransformChanges()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassC, kTransformChanged, &RecordMessage, typeid(int).name());
}
} // namespace

// Most tests here set states up by hand and call Sample, which writes the pose for the current
// times without advancing them; those that need time to pass use Play and StepTo instead. Expected
// values are worked out from linear clips, and transforms are often placed somewhere odd
// beforehand, so that "not written" can be told from "written with the default".
class AnimationBlend : public AnimationTest
{
protected:
    // A component on a root with clips named after the axes: clip "x" holds the root at (1, 0, 0),
    // "y" at (0, 1, 0), "z" at (0, 0, 1), so that the blended position is the three weights.
    Animation& Axes()
    {
        Animation& animation = AddAnimation(NewTransform("Axes"));
        // Start and end are equal in each clip, so the sampled position depends on the weights and
        // not on the time.
        SetClips(animation, {&MoveClip("x", "", Vector3f(1, 0, 0), Vector3f(1, 0, 0)), &MoveClip("y", "", Vector3f(0, 1, 0), Vector3f(0, 1, 0)),
                                &MoveClip("z", "", Vector3f(0, 0, 1), Vector3f(0, 0, 1))});
        return animation;
    }
    // Enables the state directly instead of through Play, so the weight holds at once and the
    // other states stay as they are. The name must belong to a clip already set, since the state
    // is dereferenced unchecked.
    static void Use(Animation& animation, const char* name, int layer, float weight)
    {
        AnimationState& state = *animation.GetState(name);
        state.SetLayer(layer);
        state.SetEnabled(true);
        state.SetWeight(weight);
    }
    static Transform& TransformOf(Animation& animation) { return *animation.GetGameObject().QueryComponent<Transform>(); }
};

TEST_F(AnimationBlend, HigherLayersTakeTheirWeightsFirstAndTheRestGoesBelow)
{
    // The highest layer takes its weights first, scaled down if they sum to more than 1, and the
    // layers below share what is left. 0.3 and 0.2 leave 0.5 for z. 1 and 1 shrink to 0.5 each and
    // leave nothing. After a 0.5, two equal states below split the other half into 0.25 each. In a
    // single layer 1 and 3 become 0.25 and 0.75, and a lone 0.2 still gives the whole pose.
    const struct
    {
        const char* what;
        int layers[3];
        float weights[3];
        Vector3f blended;
    } cases[] = {
        {"0.3 and 0.2 over 1", {1, 1, 0}, {0.3f, 0.2f, 1.0f}, Vector3f(0.3f, 0.2f, 0.5f)},
        {"1 and 1 over 1", {1, 1, 0}, {1.0f, 1.0f, 1.0f}, Vector3f(0.5f, 0.5f, 0.0f)},
        {"0.5 over two 0.5s", {1, 0, 0}, {0.5f, 0.5f, 0.5f}, Vector3f(0.5f, 0.25f, 0.25f)},
        {"one layer shares by weight", {0, 0, 0}, {1.0f, 3.0f, 0.0f}, Vector3f(0.25f, 0.75f, 0.0f)},
        {"one state at any weight", {2, 0, 0}, {0.2f, 0.0f, 0.0f}, Vector3f(1.0f, 0.0f, 0.0f)},
        {"below the smallest weight", {0, 0, 0}, {0.00005f, 0.0f, 0.0f}, Vector3f(7.0f, 7.0f, 7.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Animation& animation = Axes();
        // No mixture of the three unit positions gives this point, so finding it afterwards means
        // that nothing was written, as the last case expects.
        TransformOf(animation).SetLocalPosition(Vector3f(7.0f, 7.0f, 7.0f));
        const char* names[] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i)
        {
            // States of weight 0 stay disabled, so a case with fewer states really has fewer
            // taking part.
            if (c.weights[i] > 0.0f)
                Use(animation, names[i], c.layers[i], c.weights[i]);
        }
        animation.Sample();
        EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), c.blended));
    }
}

// Up to 31 states are blended one way and 32 or more another. The same playing states are run
// through both, and the poses must agree.
TEST_F(AnimationBlend, ThirtyOneAndThirtyTwoStatesBlendAlike)
{
    // Each clip moves the root and turns a child; weights and layers vary from clip to clip.
    Animation& animation = AddAnimation(NewTransform("Crowd"));
    Transform& child = NewTransform("Head", &TransformOf(animation));
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 32; ++i)
    {
        AnimationClip& clip = NewClip("clip" + std::to_string(i));
        AddMove(clip, "", Vector3f(float(i), 0.0f, float(i % 3)), Vector3f(float(i), 1.0f, float(i % 5)), 1.0f);
        // Half of the clips leave the head alone, so its rotation is blended from fewer states
        // than the root's position, and the weights have to be worked out for each target.
        if (i % 2 == 0)
            AddTurn(clip, "Head", float(i * 7), float(i * 11), 1.0f);
        clips.push_back(&clip);
    }
    // All 32 clips exist by now, but the last one is held back so that the first sample stays
    // within the limit.
    SetClips(animation, std::vector<AnimationClip*>(clips.begin(), clips.begin() + 31));
    for (int i = 0; i < 31; ++i)
    {
        // The remainders spread the states over three layers, leave every fourth one disabled and
        // vary weight and time. State 9, for example, is enabled in layer 0 with weight 0.2 at
        // time 0.9.
        AnimationState& state = *animation.GetState("clip" + std::to_string(i));
        state.SetLayer(i % 3);
        state.SetEnabled(i % 4 != 3);
        state.SetWeight(0.1f + 0.05f * float(i % 7));
        state.SetTime(0.1f * float(i % 10));
    }
    animation.Sample();
    // Copied by value, because the transform is reset and written again before the comparison.
    const Vector3f optimized = TransformOf(animation).GetLocalPosition();
    const Quaternionf optimizedTurn = child.GetLocalRotation();

    // A 32nd state that does not play switches to the generic blend.
    animation.AddClip(*clips[31]);
    ASSERT_EQ(animation.GetAnimationStateCount(), 32);
    // Without this reset a second sample that wrote nothing would still show the first one's pose
    // and pass.
    TransformOf(animation).SetLocalPosition(Vector3f::zero);
    child.SetLocalRotationSafe(Quaternionf::identity());
    animation.Sample();
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), optimized));
    EXPECT_TRUE(SameRotation(child.GetLocalRotation(), optimizedTurn));
    // Guards the comparison itself: had both blends produced nothing, the two zero positions would
    // have matched.
    EXPECT_FALSE(NearVector(optimized, Vector3f::zero));
}

// A quaternion and its negative describe the same rotation. Added up at equal weights they cancel
// to zero, which is no rotation at all, so the blend has to bring them to one sign first. For the
// 60 degree turn, y is 0.5 in one clip and -0.5 in the other.
TEST_F(AnimationBlend, RotationsOfOppositeSignBlendToTheRotationTheyShare)
{
    Animation& animation = AddAnimation(NewTransform("Turner"));
    AnimationClip& plus = NewClip("plus");
    AnimationClip& minus = NewClip("minus");
    const Quaternionf turn = TurnY(60.0f);
    // The order matches turn[i], so each component curve gets its own value; four separate float
    // curves let the second clip store the negated quaternion exactly.
    const char* axes[] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
    for (int i = 0; i < 4; ++i)
    {
        AddFloat(plus, "", ClassID(Transform), axes[i], turn[i], turn[i], 1.0f);
        AddFloat(minus, "", ClassID(Transform), axes[i], -turn[i], -turn[i], 1.0f);
    }
    SetClips(animation, {&plus, &minus});
    Use(animation, "plus", 0, 0.5f);
    Use(animation, "minus", 0, 0.5f);
    animation.Sample();
    EXPECT_TRUE(SameRotation(TransformOf(animation).GetLocalRotation(), turn));
}

TEST_F(AnimationBlend, ACurveOfOneKeyIsNeverApplied)
{
    Animation& animation = AddAnimation(NewTransform("Still"));
    AnimationClip& clip = NewClip("still");
    // Its single key holds 5, so applying the curve would move the root to x = 5.
    AnimationCurve one;
    one.AddKey(KeyframeTpl<float>(0.0f, 5.0f));
    clip.SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "m_LocalPosition.x", &one);
    // A control with an ordinary curve: the scale of 2 proves that the clip was sampled, so the
    // unmoved position is due to the single key.
    AddScale(clip, "", Vector3f(2, 2, 2), Vector3f(2, 2, 2), 1.0f);
    SetClips(animation, {&clip});
    animation.Play("still", Animation::kPlayStopLayer);
    StepTo(animation, 0.5);
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f::zero));
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalScale(), Vector3f(2, 2, 2)));
    // The one-off sample has to leave the curve out as well, not just the component's own
    // sampling.
    SampleAnimation(animation.GetGameObject(), clip, 0.5f, kWrapRepeat);
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f::zero));
}

TEST_F(AnimationBlend, AStateAFadeStopsIsShownOnceMoreWhereItStopped)
{
    Animation& animation = AddAnimation(NewTransform("Walker"));
    // Two units in two seconds, so the x position equals the time in seconds until the end.
    SetClips(animation, {&MoveClip("walk", "", Vector3f::zero, Vector3f(2, 0, 0), 2.0f)});
    animation.GetState("walk")->SetWrapMode(kWrapStopAtEnd);
    animation.Play("walk", Animation::kPlayStopLayer);
    StepTo(animation, 1.5);
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f(1.5f, 0, 0)));
    // The update that passes the end stops the state and still shows its end, at full weight.
    StepTo(animation, 2.2);
    AnimationState& walk = *animation.GetState("walk");
    // The state has already been switched off and rewound when the pose is checked. Weight 0 at
    // time 0 would not give (2, 0, 0), so the end pose cannot come from these values.
    EXPECT_FALSE(walk.GetEnabled());
    EXPECT_EQ(walk.GetWeight(), 0.0f);
    EXPECT_EQ(walk.GetWrappedTime(), 0.0f);
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f(2, 0, 0)));
    // Not again.
    TransformOf(animation).SetLocalPosition(Vector3f(5, 5, 5));
    // The odd position set just before would be overwritten if the stopped state were shown a
    // second time.
    StepTo(animation, 2.4);
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f(5, 5, 5)));
}

TEST_F(AnimationBlend, AnAdditiveStateAddsItsDifferenceToTheFirstKeyByItsWeightUpToOne)
{
    // The weight is held between 0 and 1 before it scales the difference. At 0.5 the root goes
    // from x = 10 to 11 and from 30 to 75 degrees; a weight of 2 counts as 1 and gives 12 and 120
    // degrees; -1 counts as 0 and changes nothing.
    const struct
    {
        float weight;
        float added;
    } cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        Animation& animation = AddAnimation(NewTransform("Nodder"));
        AnimationClip& nod = NewClip("nod");
        // From its first key the clip moves 2 along x and turns 90 degrees by its end.
        AddMove(nod, "", Vector3f(1, 0, 0), Vector3f(3, 0, 0), 1.0f);
        AddTurn(nod, "", 0.0f, 90.0f, 1.0f);
        SetClips(animation, {&nod});
        // No mixing state plays, so the difference is added to the pose the transform holds at
        // that moment.
        TransformOf(animation).SetLocalPosition(Vector3f(10, 0, 0));
        TransformOf(animation).SetLocalRotationSafe(TurnY(30.0f));
        AnimationState& state = *animation.GetState("nod");
        state.SetBlendMode(kStateBlendAdd);
        state.SetEnabled(true);
        state.SetWeight(c.weight);
        // The clip's end, where the difference to the first key is largest: 3 - 1 = 2 along x, not
        // the 3 that the curve itself holds.
        state.SetTime(1.0f);
        animation.Sample();
        EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f(10.0f + 2.0f * c.added, 0, 0)));
        EXPECT_TRUE(SameRotation(TransformOf(animation).GetLocalRotation(), TurnY(30.0f + 90.0f * c.added), 1e-4f));
    }
}

TEST_F(AnimationBlend, MovedTransformsHearOnceFromTheTopmostAnimatedTransform)
{
    // The handlers are tied to this object's scope and must be in place before the listeners get
    // their messages.
    ScopedTestMessageHandlers handlers(&ListenToTransformChanges);
    Transform& root = NewTransform("Body");
    Transform& arm = NewTransform("Arm", &root);
    Transform& hand = NewTransform("Hand", &arm);
    Transform& leg = NewTransform("Leg", &root);
    Transform& tail = NewTransform("Tail", &root);
    std::vector<RecordingComponent*> listeners;
    // The root and the tail listen too, though neither is animated: a message sent too high in the
    // hierarchy would appear in the record. The order of this list fixes the indices used below: 1
    // is the arm, 2 the hand, 3 the leg.
    for (Transform* transform : {&root, &arm, &hand, &leg, &tail})
    {
        listeners.push_back(new RecordingComponent(kRecordingClassC, Halvo::kTransformChangedSupported));
        transform->GetGameObject().AddComponent(listeners.back());
    }
    Animation& animation = AddAnimation(root);
    AnimationClip& clip = NewClip("pose");
    AddMove(clip, "Arm", Vector3f::zero, Vector3f(1, 0, 0), 1.0f);
    AddTurn(clip, "Arm/Hand", 0.0f, 90.0f, 1.0f);
    AddScale(clip, "Leg", Vector3f(1, 1, 1), Vector3f(2, 2, 2), 1.0f);
    SetClips(animation, {&clip});
    animation.Play("pose", Animation::kPlayStopLayer);

    // With physics animation on, the message carries one more bit, 16. The component's own mask
    // stays the same in both cases, so the bit is added when the message is sent.
    const struct
    {
        bool physics;
        int mask;
    } cases[] = {{false, 1 | 2 | 8}, {true, 1 | 2 | 8 | 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.physics);
        animation.SetAnimatePhysics(c.physics);
        // Leaves the calls of this one sample in the record; those from building the scene or from
        // the previous case would break the exact comparison.
        RecordedCalls().clear();
        animation.Sample();
        // The hand is animated but lies below the arm, so it is no root and hears through the
        // arm's message, once.
        EXPECT_EQ(animation.GetAffectedRootTransforms(), (AffectedRootTransforms{&arm, &leg}));
        EXPECT_EQ(animation.GetTransformChangedMask(), 1 | 2 | 8);
        // Calls come root by root, parent before child. The mask is common to the whole component:
        // the leg is merely scaled, yet it hears the bits of the arm's move and the hand's turn as
        // well.
        std::vector<ComponentCall> expected = {{listeners[1], "OnTransformChanged", c.mask},
            {listeners[2], "OnTransformChanged", c.mask | 1}, {listeners[3], "OnTransformChanged", c.mask}};
        EXPECT_EQ(RecordedCallsOf("OnTransformChanged"), expected);
    }
    (void)tail;
}

TEST_F(AnimationBlend, AFieldTargetHearsOnceForEachRunOfCurvesThatWriteIt)
{
    Transform& root = NewTransform("Stage");
    Light& lamp = static_cast<Light&>(AddComponentOf(NewTransform("Lamp", &root), ClassID(Light)));
    Light& spot = static_cast<Light&>(AddComponentOf(NewTransform("Spot", &root), ClassID(Light)));
    Animation& animation = AddAnimation(root);
    AnimationClip& clip = NewClip("show");
    // Three curves in a row write the lamp and one writes the spot. That makes two runs, hence one
    // notification for each light and not one for each curve.
    AddFloat(clip, "Lamp", ClassID(Light), "m_Intensity", 0.0f, 2.0f, 1.0f);
    AddFloat(clip, "Lamp", ClassID(Light), "m_Attenuate", 0.0f, 0.0f, 1.0f);
    AddFloat(clip, "Lamp", ClassID(Light), "m_Shadows.m_Strength", 0.0f, 0.5f, 1.0f);
    AddFloat(clip, "Spot", ClassID(Light), "m_Intensity", 1.0f, 1.0f, 1.0f);
    SetClips(animation, {&clip});
    animation.Play("show", Animation::kPlayStopLayer);
    lamp.SetIntensity(5.0f);
    // Read after SetIntensity, so a change counted by that call is not mistaken for one made by
    // the sample.
    const int lampBefore = lamp.GetChangeCount();
    const int spotBefore = spot.GetChangeCount();
    StepTo(animation, 0.5);
    // Halfway from 0 to 2; the 5 set by hand is replaced, not blended with.
    EXPECT_FLOAT_EQ(lamp.GetIntensity(), 1.0f);
    EXPECT_FALSE(lamp.GetAttenuate());
    EXPECT_FLOAT_EQ(spot.GetIntensity(), 1.0f);
    EXPECT_EQ(lamp.GetChangeCount(), lampBefore + 1);
    EXPECT_EQ(spot.GetChangeCount(), spotBefore + 1);
    EXPECT_EQ(animation.GetBoundCurves().size(), 4u);
}

TEST_F(AnimationBlend, ASynchronisedLayerRunsItsStatesAtOneNormalizedTime)
{
    Animation& animation = AddAnimation(NewTransform("Runner"));
    SetClips(animation, {&MoveClip("short", "", Vector3f::zero, Vector3f(1, 0, 0), 1.0f),
                            &MoveClip("long", "", Vector3f::zero, Vector3f(2, 0, 0), 2.0f)});
    animation.SyncLayer(0);
    // Repeated on purpose: asking for the same layer again must not enter it twice.
    animation.SyncLayer(0);
    EXPECT_EQ(animation.GetSyncLayers(), (Animation::SyncLayers{0}));
    AnimationState& shorter = *animation.GetState("short");
    AnimationState& longer = *animation.GetState("long");
    for (AnimationState* state : {&shorter, &longer})
    {
        state->SetWrapMode(kWrapRepeat);
        state->SetEnabled(true);
        // Equal weights make the shared speed a plain average of the two.
        state->SetWeight(1.0f);
    }
    StepTo(animation, 0.4);
    // Normalized speed 1 and 0.5 average to 0.75: a second per 0.75 and 1.5 seconds of clip.
    EXPECT_FLOAT_EQ(shorter.GetSyncedSpeed(), 0.75f);
    EXPECT_FLOAT_EQ(longer.GetSyncedSpeed(), 1.5f);
    // After 0.4 seconds the short clip is at 0.4 * 0.75 = 0.3 of 1 second and the long one at 0.4
    // * 1.5 = 0.6 of 2 seconds, both 0.3 of their length.
    EXPECT_NEAR(shorter.GetTime(), 0.3, 1e-6);
    EXPECT_NEAR(longer.GetTime(), 0.6, 1e-6);
    EXPECT_EQ(shorter.GetSpeed(), 1.0f) << "the scripts' speed stays";
}

// A clip that changes only marks its states; a sample asked for before the next update must
// bind again rather than read curve tables into the clip's old curve lists.
TEST_F(AnimationBlend, ASampleAfterAClipChangedBindsAgainFirst)
{
    Transform& root = NewTransform("Puppet");
    Transform& arm = NewTransform("Arm", &root);
    Animation& animation = AddAnimation(root);
    AnimationClip& clip = MoveClip("pose", "", Vector3f::zero, Vector3f(1, 0, 0), 1.0f);
    SetClips(animation, {&clip});
    animation.Play("pose", Animation::kPlayStopLayer);
    StepTo(animation, 0.5);
    ASSERT_TRUE(NearVector(root.GetLocalPosition(), Vector3f(0.5f, 0, 0)));

    // The clip is edited in place and the component is not told by the test. The number of curves
    // changes as well as their target, so the old bindings fit neither.
    clip.ClearCurves();
    AddMove(clip, "Arm", Vector3f::zero, Vector3f(0, 4, 0), 1.0f);
    AddScale(clip, "Arm", Vector3f(1, 1, 1), Vector3f(3, 3, 3), 1.0f);
    animation.Sample();
    // The state's time is still 0.5, so the new curves are read halfway: 0 to 4 gives 2, and 1 to
    // 3 gives 2.
    EXPECT_TRUE(NearVector(arm.GetLocalPosition(), Vector3f(0, 2, 0)));
    EXPECT_TRUE(NearVector(arm.GetLocalScale(), Vector3f(2, 2, 2)));
    // The root is no longer animated and keeps the last position written to it; binding again does
    // not restore an earlier pose.
    EXPECT_TRUE(NearVector(root.GetLocalPosition(), Vector3f(0.5f, 0, 0)));
    EXPECT_EQ(animation.GetAffectedRootTransforms(), (AffectedRootTransforms{&arm}));
}

TEST_F(AnimationBlend, SamplingAClipWrapsItsTimeAndWritesItsHierarchyOnce)
{
    Transform& root = NewTransform("Model");
    Transform& arm = NewTransform("Arm", &root);
    Light& lamp = static_cast<Light&>(AddComponentOf(arm, ClassID(Light)));
    AnimationClip& clip = MoveClip("swing", "Arm", Vector3f::zero, Vector3f(4, 0, 0), 1.0f);
    AddTurn(clip, "", 0.0f, 90.0f, 1.0f);
    AddFloat(clip, "Arm", ClassID(Light), "m_Intensity", 0.0f, 1.0f, 1.0f);
    AddFloat(clip, "Arm", ClassID(Light), "m_Attenuate", 1.0f, 0.0f, 1.0f);
    // No such child exists. The curve has to be passed over without keeping the others from being
    // written.
    AddFloat(clip, "Missing", ClassID(Light), "m_Intensity", 0.0f, 1.0f, 1.0f);
    // For a clip of one second, repeating turns 2.25 into 0.25, stopping at the end holds 2.25 at
    // 1 and -3 at 0, and bouncing runs back from the end, so 1.25 becomes 0.75.
    const struct
    {
        int wrap;
        float time;
        float sampled;
    } cases[] = {{kWrapRepeat, 2.25f, 0.25f}, {kWrapStopAtEnd, 2.25f, 1.0f}, {kWrapBounce, 1.25f, 0.75f}, {kWrapStopAtEnd, -3.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wrap);
        SampleAnimation(root.GetGameObject(), clip, c.time, c.wrap);
        EXPECT_TRUE(NearVector(arm.GetLocalPosition(), Vector3f(4.0f * c.sampled, 0, 0)));
        // The curve interpolates the quaternion's components, so the expected turn is a normalised
        // lerp and not an even change of angle: at 0.25 it is about 21.6 degrees, not 22.5.
        EXPECT_TRUE(SameRotation(root.GetLocalRotation(), NormalizeSafe(Lerp(TurnY(0.0f), TurnY(90.0f), c.sampled)), 1e-3f));
        EXPECT_FLOAT_EQ(lamp.GetIntensity(), c.sampled);
        // The curve falls from 1 to 0, and a bool counts as set while the value is not zero: at
        // 0.75 the curve gives 0.25 and the light still attenuates. It switches off at the very
        // end.
        EXPECT_EQ(lamp.GetAttenuate(), c.sampled < 0.999f);
    }
}

// Faults a stored or scripted clip could otherwise reach: a float curve that names a transform's
// whole position is never read as the position's vector curve, an additive state that no longer
// plays adds nothing, and a state of no length in a synchronised layer keeps its own time.
TEST_F(AnimationBlend, CurvesAndStatesThatCannotTakePartAreLeftOut)
{
    Animation& animation = AddAnimation(NewTransform("Guarded"));
    AnimationClip& odd = NewClip("odd");
    // As a damaged or hand-made file may hold it: the whole position in one float curve.
    AnimationClip::FloatCurve whole;
    whole.classID = ClassID(Transform);
    whole.attribute = "m_LocalPosition";
    // Two keys, so the curve cannot be left out merely for having a single one, and the value 3
    // differs from the 5 where the root is placed.
    whole.curve.AddKey(KeyframeTpl<float>(0.0f, 3.0f));
    whole.curve.AddKey(KeyframeTpl<float>(1.0f, 3.0f));
    // Put straight into the clip's list, the way loaded data would arrive, without passing through
    // SetCurve.
    odd.GetFloatCurves().push_back(whole);
    AnimationClip& nod = MoveClip("nod", "", Vector3f::zero, Vector3f(2, 0, 0), 1.0f);
    AnimationClip& instant = NewClip("instant");
    // An event at time 0 and no curves make a clip of length zero.
    AddEvent(instant, 0.0f, "Tick");
    SetClips(animation, {&odd, &nod, &instant});
    TransformOf(animation).SetLocalPosition(Vector3f(5, 0, 0));

    animation.Play("odd", Animation::kPlayStopLayer);
    StepTo(animation, 0.5);
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f(5, 0, 0)));
    EXPECT_EQ(animation.GetBoundCurves().size(), 1u) << "bound, but fed by no curve of its kind";

    // Stopped, an additive state keeps its weight and adds nothing.
    AnimationState& additive = *animation.GetState("nod");
    additive.SetBlendMode(kStateBlendAdd);
    additive.SetEnabled(true);
    additive.SetWeight(1.0f);
    additive.SetTime(1.0f);
    animation.Sample();
    // 5 plus the full difference of 2. The "odd" state still plays alongside and contributes
    // nothing.
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f(7, 0, 0)));
    TransformOf(animation).SetLocalPosition(Vector3f(5, 0, 0));
    additive.Stop();
    // Set again after Stop, so that being disabled, and not a weight of 0, is what keeps the state
    // out.
    additive.SetWeight(1.0f);
    animation.Sample();
    EXPECT_TRUE(NearVector(TransformOf(animation).GetLocalPosition(), Vector3f(5, 0, 0)));

    // A synchronised layer shares the time of the states that have a length.
    animation.Stop("odd");
    // "odd" has been stopped just before, which leaves "nod" and the clip of no length as the
    // layer's enabled states.
    animation.SyncLayer(0);
    AnimationState& still = *animation.GetState("instant");
    still.SetEnabled(true);
    still.SetWeight(1.0f);
    additive.SetBlendMode(kStateBlendMix);
    additive.SetWrapMode(kWrapRepeat);
    additive.SetEnabled(true);
    StepTo(animation, 1.0);
    // A state of length zero has no normalized speed, as that would divide by zero. Leaving it out
    // of the average keeps "nod" at its own speed of 1.
    EXPECT_EQ(additive.GetSyncedSpeed(), 1.0f);
    // Stop put the time back to 0, and stepping from 0.5 to 1.0 adds half a second at speed 1.
    EXPECT_DOUBLE_EQ(additive.GetTime(), 0.5);
}
