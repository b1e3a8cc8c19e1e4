// Animation clips: where SetCurve puts a curve, what it refuses, events in time order, the clip's
// range, cutting a clip to frames with a loop key, and the users told of each change.
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Animation/Support/ClipTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>

namespace
{
// These tests edit clips through their public calls and check the resulting curves, events and
// ranges, and whether a playing state hears of the edit. SetCurve both adds and removes, a null
// curve meaning removal; ClipAnimation rewrites the key times of the curves in place. ClipUser
// stands for a playing state: the clip marks it for rebinding, and each question clears the mark,
// so one answer covers only what happened since the last. Most clips come from the fixture, which
// destroys them after the test.
const float kClipTestInfinity = std::numeric_limits<float>::infinity();

// Adds the keys one by one with their times and values only; slopes and wrap modes are left at
// their defaults.
AnimationCurve LineCurve(std::initializer_list<KeyframeTpl<float>> keys)
{
    AnimationCurve curve;
    for (const KeyframeTpl<float>& key : keys)
        curve.AddKey(key);
    return curve;
}

template <class T>
std::vector<float> KeyTimes(const AnimationCurveTpl<T>& curve)
{
    std::vector<float> times;
    for (const KeyframeTpl<T>& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}

// Compares with a small tolerance, because times such as 20/30 come out of float arithmetic in the
// cut. A wrong number of keys ends this helper before the loop can index past either list; the
// calling test goes on.
template <class T>
void ExpectKeyTimes(const AnimationCurveTpl<T>& curve, const std::vector<float>& expected)
{
    const std::vector<float> times = KeyTimes(curve);
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-6f) << i;
}

// A state playing a clip, which hears of the clip's changes as an animation component's states do.
class ClipUser
{
public:
    // The state is counted by references: Retain takes the one that the destructor releases. Init
    // may leave marks of its own, so the mask is cleared last and the first question reports only
    // later changes.
    explicit ClipUser(AnimationClip& clip) : m_State(new AnimationState())
    {
        m_State->Retain();
        m_State->Init("User", &clip, 0.0, 0);
        m_State->ClearDirtyMask();
    }
    ~ClipUser() { m_State->Release(); }
    // A copy would release the same reference a second time, so copying is ruled out.
    ClipUser(const ClipUser&) = delete;
    ClipUser& operator=(const ClipUser&) = delete;

    // Whether the clip told the state of a change since the last question.
    bool Told()
    {
        // The answer is read before the mask is cleared; asking twice without a change in between
        // gives false the second time.
        const bool told = (m_State->GetDirtyMask() & AnimationState::kRebindDirtyMask) != 0;
        m_State->ClearDirtyMask();
        return told;
    }
    const AnimationState& State() const { return *m_State; }

private:
    AnimationState* m_State;
};
} // namespace

class AnimationClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
    }
    void TearDown() override
    {
        for (AnimationClip* clip : m_Clips)
            DestroyObject(clip);
    }

    // The vector holds pointers, so a reference returned earlier stays valid while a test asks for
    // more clips.
    AnimationClip& Clip(const std::string& name = "Clip")
    {
        m_Clips.push_back(ClipTest::NewClip(name));
        return *m_Clips.back();
    }

    // Everything listed here is destroyed in TearDown, after the test's local ClipUser objects
    // have gone. A clip that a test destroys itself must stay out of it.
    std::vector<AnimationClip*> m_Clips;
};

TEST_F(AnimationClipTest, TransformCurvesGoToTheirFamilyByPrefixAndEverythingElseIsAFloatCurve)
{
    const PPtr<MonoScript> none;
    const AnimationCurve curve = LineCurve({{0.0f, 1.0f}, {1.0f, 2.0f}});
    // Each row gives the property and the number of curves expected in each of the four lists;
    // exactly one of them is 1. The match is sensitive to case, so "LocalPosition.x" is no
    // position.
    const struct
    {
        int classID;
        const char* attribute;
        size_t rotations, positions, scales, floats;
    } cases[] = {
        {ClassID(Transform), "m_LocalRotation.x", 1, 0, 0, 0},
        {ClassID(Transform), "localRotation.w", 1, 0, 0, 0},
        {ClassID(Transform), "m_LocalPosition.y", 0, 1, 0, 0},
        {ClassID(Transform), "localPosition.z", 0, 1, 0, 0},
        {ClassID(Transform), "m_LocalScale.x", 0, 0, 1, 0},
        {ClassID(Transform), "localScale.y", 0, 0, 1, 0},
        // A longer name that begins with a family's name still belongs to it.
        {ClassID(Transform), "m_LocalPositionOffset.x", 0, 1, 0, 0},
        // No family's name: any other property of a transform.
        {ClassID(Transform), "m_LocalEulerAngles.x", 0, 0, 0, 1},
        {ClassID(Transform), "LocalPosition.x", 0, 0, 0, 1},
        // The families are the transform's alone.
        {ClassID(Light), "m_LocalPosition.x", 0, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        // A new clip for each row, so the sizes count only the curve set by that row.
        AnimationClip& clip = Clip();
        clip.SetCurve("Path", c.classID, none, c.attribute, &curve);
        EXPECT_EQ(clip.GetRotationCurves().size(), c.rotations);
        EXPECT_EQ(clip.GetPositionCurves().size(), c.positions);
        EXPECT_EQ(clip.GetScaleCurves().size(), c.scales);
        // A failed assertion stops the test before index 0 of a list without entries is read.
        ASSERT_EQ(clip.GetFloatCurves().size(), c.floats);
        if (c.floats == 1)
        {
            // A float curve keeps the whole attribute, suffix included, unlike the families, whose
            // suffix only selects a component.
            EXPECT_EQ(clip.GetFloatCurves()[0].attribute, c.attribute);
            EXPECT_EQ(clip.GetFloatCurves()[0].classID, c.classID);
            EXPECT_EQ(clip.GetFloatCurves()[0].path, "Path");
        }
    }
}

TEST_F(AnimationClipTest, ComponentCurvesOfOnePathMakeOneCurveOverBothKeySets)
{
    AnimationClip& clip = Clip();
    const PPtr<MonoScript> none;
    AnimationCurve x = LineCurve({{0.0f, 1.0f}, {1.0f, 2.0f}});
    // Given to the first curve only. The second has the default modes, so the checks at the end
    // show whose modes the common record took.
    x.SetPostInfinity(kWrapRepeat);
    const AnimationCurve y = LineCurve({{0.5f, 5.0f}, {2.0f, 6.0f}});
    clip.SetCurve("Arm", ClassID(Transform), none, "m_LocalPosition.x", &x);
    clip.SetCurve("Arm", ClassID(Transform), none, "localPosition.y", &y);
    ASSERT_EQ(clip.GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& position = clip.GetPositionCurves()[0].curve;
    // The times 0 and 1 come from x, 0.5 and 2 from y. The merged curve has a key at each of them,
    // for all components.
    EXPECT_EQ(KeyTimes(position), (std::vector<float>{0.0f, 0.5f, 1.0f, 2.0f}));
    for (float t : {0.0f, 0.5f, 1.0f, 2.0f})
    {
        const Vector3f value = position.Evaluate(t);
        // x repeats after its last key at 1, so asking it for time 2 would wrap round. The merged
        // curve is expected to hold x at its value from time 1, hence the limit on the time.
        EXPECT_NEAR(value.x, x.Evaluate(std::min(t, 1.0f)), 1e-4f) << t;
        EXPECT_NEAR(value.y, y.Evaluate(t), 1e-4f) << t;
        // No curve was ever set for z, so it stays 0 at each merged key.
        EXPECT_EQ(value.z, 0.0f) << t;
    }
    // The record took the first curve's wrap modes and keeps them.
    EXPECT_EQ(position.GetPostInfinity(), kWrapRepeat);
    EXPECT_EQ(position.GetPreInfinity(), kWrapHoldLast);

    // Another path is another record; the same component again replaces its numbers.
    const AnimationCurve z = LineCurve({{0.0f, 9.0f}});
    clip.SetCurve("Leg", ClassID(Transform), none, "m_LocalPosition.z", &z);
    // Replaces y under the other spelling's successor: it was set as "localPosition.y" and is now
    // addressed as "m_LocalPosition.y", and both reach the same record. The new curve has one key
    // of 9, which has to hold at time 2 as well.
    clip.SetCurve("Arm", ClassID(Transform), none, "m_LocalPosition.y", &z);
    ASSERT_EQ(clip.GetPositionCurves().size(), 2u);
    EXPECT_EQ(clip.GetPositionCurves()[0].curve.Evaluate(2.0f).y, 9.0f);
}

TEST_F(AnimationClipTest, WholeCurveNamesAndStrangeComponentsAreRefusedWithTheirMessages)
{
    AnimationClip& clip = Clip();
    const PPtr<MonoScript> none;
    const AnimationCurve curve = LineCurve({{0.0f, 1.0f}});
    LogCapture log;
    // With a curve given, a name without a component is refused, since one float curve cannot fill
    // a whole rotation. The same kind of name with a null curve removes the record, as shown at
    // the end of the test.
    clip.SetCurve("Root", ClassID(Transform), none, "m_LocalRotation", &curve);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Can't assign curve because m_LocalRotation is not a valid Transform property.");
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
    EXPECT_EQ(log.Reports()[0].context, nullptr);
    // The record it appended stays, without keys.
    ASSERT_EQ(clip.GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip.GetRotationCurves()[0].path, "Root");
    EXPECT_TRUE(clip.GetRotationCurves()[0].curve.IsEmpty());
    // Positions have no w.
    clip.SetCurve("Root", ClassID(Transform), none, "m_LocalPosition.w", &curve);
    EXPECT_TRUE(log.Contains("Can't assign curve because m_LocalPosition.w is not a valid Transform property."));

    // Fills all three families under "Root", so that each refused removal below has a curve it
    // could have taken away. The keyless records from the refused calls are used again, which is
    // why each list still has one entry.
    const AnimationCurve keyed = LineCurve({{0.0f, 1.0f}, {1.0f, 2.0f}});
    for (const char* attribute : {"m_LocalRotation.x", "m_LocalPosition.x", "m_LocalScale.x"})
        clip.SetCurve("Root", ClassID(Transform), none, attribute, &keyed);
    // Drops the earlier messages, so the count of 3 below is one for each refused removal.
    log.Clear();
    const struct
    {
        const char* attribute;
        const char* message;
    } removals[] = {
        {"m_LocalRotation.y", "Can't remove individual animation rotation curve m_LocalRotation.y you must remove the entire animation "
                              "curve with m_LocalRotation."},
        {"m_LocalPosition.z", "Can't remove individual position animation curve m_LocalPosition.z you must remove the entire animation "
                              "curve with m_LocalPosition."},
        {"m_LocalScale.z", "Can't remove individual scale animation curve m_LocalScale.z you must remove the entire animation curve "
                           "with m_LocalScale."},
    };
    // Made after the curves are set, so it has heard of none of them when the refused removals
    // begin.
    ClipUser user(clip);
    for (const auto& r : removals)
    {
        clip.SetCurve("Root", ClassID(Transform), none, r.attribute, nullptr);
        EXPECT_TRUE(log.Contains(r.message)) << r.attribute;
        // A refused removal changes nothing, so the state must not be made to rebind. A refused
        // addition is different, because it leaves a record behind.
        EXPECT_FALSE(user.Told()) << r.attribute;
    }
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_EQ(clip.GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip.GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip.GetScaleCurves().size(), 1u);

    // The whole names remove, in either form; a path without a curve changes nothing.
    clip.SetCurve("Root", ClassID(Transform), none, "localScale", nullptr);
    EXPECT_TRUE(user.Told());
    clip.SetCurve("Root", ClassID(Transform), none, "m_LocalPosition", nullptr);
    EXPECT_TRUE(user.Told());
    clip.SetCurve("Elsewhere", ClassID(Transform), none, "m_LocalRotation", nullptr);
    EXPECT_FALSE(user.Told());
    EXPECT_TRUE(clip.GetScaleCurves().empty());
    EXPECT_TRUE(clip.GetPositionCurves().empty());
    EXPECT_EQ(clip.GetRotationCurves().size(), 1u);
    // Neither the two removals nor the one that found no curve added a message: an unknown path is
    // passed over in silence.
    EXPECT_EQ(log.Count(), 3u);
}

TEST_F(AnimationClipTest, FloatCurvesAreOnePerPathAttributeClassAndScript)
{
    AnimationClip& clip = Clip();
    const AnimationCurve first = LineCurve({{0.0f, 1.0f}});
    const AnimationCurve second = LineCurve({{0.0f, 2.0f}});
    // Only the IDs matter to this test: they are what tells the two scripts apart, so any two
    // different ones would do.
    const PPtr<MonoScript> walker = PPtr<MonoScript>::FromInstanceID(2);
    const PPtr<MonoScript> runner = PPtr<MonoScript>::FromInstanceID(4);
    clip.SetCurve("Body", ClassID(MonoBehaviour), walker, "speed", &first);
    clip.SetCurve("Body", ClassID(MonoBehaviour), runner, "speed", &first);
    ASSERT_EQ(clip.GetFloatCurves().size(), 2u);
    // All four parts of the key match the second record, so its curve is replaced and no third is
    // added. The first record still gives 1 afterwards, although it differs only in its script.
    clip.SetCurve("Body", ClassID(MonoBehaviour), runner, "speed", &second);
    ASSERT_EQ(clip.GetFloatCurves().size(), 2u);
    EXPECT_EQ(clip.GetFloatCurves()[0].curve.Evaluate(0.0f), 1.0f);
    EXPECT_EQ(clip.GetFloatCurves()[1].curve.Evaluate(0.0f), 2.0f);
    EXPECT_EQ(clip.GetFloatCurves()[1].script.GetInstanceID(), runner.GetInstanceID());
    // Removes just the record of this script; the other one moves to index 0.
    clip.SetCurve("Body", ClassID(MonoBehaviour), walker, "speed", nullptr);
    ASSERT_EQ(clip.GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip.GetFloatCurves()[0].script.GetInstanceID(), runner.GetInstanceID());
    // Removing what is not there tells nobody.
    ClipUser user(clip);
    clip.SetCurve("Body", ClassID(MonoBehaviour), walker, "speed", nullptr);
    EXPECT_FALSE(user.Told());
}

TEST_F(AnimationClipTest, EventsStayInTimeOrderAndANewOneGoesBeforeAnEqualOne)
{
    AnimationClip& clip = Clip();
    // The order grows as B, then AB, then ACB, because C has B's time of 2 and goes in front of
    // it, and at last ACBD.
    for (const auto& e : {std::make_pair(2.0f, "B"), std::make_pair(1.0f, "A"), std::make_pair(2.0f, "C"), std::make_pair(3.0f, "D")})
    {
        AnimationEvent event;
        event.time = e.first;
        event.functionName = e.second;
        clip.AddEvent(event);
    }
    std::string order;
    for (const AnimationEvent& event : clip.GetEvents())
        order += event.functionName;
    EXPECT_EQ(order, "ACBD");
}

TEST_F(AnimationClipTest, TheRangeSpansCurvesAndEvents)
{
    AnimationClip& empty = Clip();
    // The empty range is turned round, from plus to minus infinity, so any time taken in by
    // minimum and maximum replaces both ends. Code using the range has to expect this for a clip
    // without keys or events.
    EXPECT_EQ(empty.GetRange(), std::make_pair(kClipTestInfinity, -kClipTestInfinity));
    EXPECT_EQ(empty.GetPlayableRange(), std::make_pair(kClipTestInfinity, -kClipTestInfinity));

    AnimationClip& events = Clip();
    AnimationEvent event;
    event.time = 2.5f;
    events.AddEvent(event);
    // A single event gives a range of no length, with both ends at its time.
    EXPECT_EQ(events.GetRange(), std::make_pair(2.5f, 2.5f));

    // Curves without keys count for nothing; a repeating curve makes the playable range endless.
    AnimationClip& clip = *ClipTest::NewFixtureClip("Fixture");
    // The fixture clip is not made by Clip, so it has to be listed here by hand to be destroyed.
    m_Clips.push_back(&clip);
    EXPECT_EQ(clip.GetRange(), std::make_pair(-0.5f, 3.0f));
    EXPECT_EQ(clip.GetPlayableRange(), std::make_pair(-kClipTestInfinity, kClipTestInfinity));
    AnimationClip& held = Clip();
    const AnimationCurve curve = LineCurve({{0.5f, 1.0f}, {1.5f, 1.0f}});
    held.SetCurve("", ClassID(Light), PPtr<MonoScript>(), "m_Range", &curve);
    // The whole name is refused, but it leaves a rotation record without keys. That is the aim
    // here: the record must not widen the range of 0.5 to 1.5 set by the light's curve.
    held.SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "m_LocalRotation", &curve);
    EXPECT_EQ(held.GetPlayableRange(), std::make_pair(0.5f, 1.5f));
}

TEST_F(AnimationClipTest, CuttingAClipTakesItsFramesInEitherOrderAndLoopsAfterTheCut)
{
    AnimationClip& clip = Clip();
    clip.SetSampleRate(30.0f);
    const PPtr<MonoScript> none;
    // At 30 frames a second the keys lie on frames 0, 30 and 60. The cut from frame 10 to 30
    // therefore keeps only the middle one and needs a new key at its start.
    AnimationCurve rise = LineCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}});
    rise.SetPostInfinity(kWrapRepeat);
    for (const char* attribute : {"m_LocalRotation.w", "m_LocalPosition.x", "m_LocalScale.y"})
        clip.SetCurve("Bone", ClassID(Transform), none, attribute, &rise);
    clip.SetCurve("Bone", ClassID(Light), none, "m_Intensity", &rise);
    AnimationEvent event;
    event.time = 1.9f;
    clip.AddEvent(event);
    // A short curve is emptied by the cut and takes no loop key.
    const AnimationCurve lone = LineCurve({{0.0f, 1.0f}});
    // Its only key is on frame 0, before the cut begins at frame 10.
    clip.SetCurve("Lone", ClassID(Light), none, "m_Range", &lone);
    ClipUser user(clip);

    // The frames are given last first on purpose. The cut with 10 and 30 at the end of the test
    // leads to the same times.
    ClipAnimation(clip, 30, 10, true);
    // Frames 10 to 30 from time 0, and the loop key at frame 21: one after the last frame.
    const std::vector<float> cut = {0.0f, 20.0f / 30.0f, 21.0f / 30.0f};
    ExpectKeyTimes(clip.GetRotationCurves()[0].curve, cut);
    ExpectKeyTimes(clip.GetPositionCurves()[0].curve, cut);
    ExpectKeyTimes(clip.GetScaleCurves()[0].curve, cut);
    ExpectKeyTimes(clip.GetFloatCurves()[0].curve, cut);
    EXPECT_TRUE(clip.GetFloatCurves()[1].curve.IsEmpty());
    // The loop key repeats the first; every cut curve is held at both ends.
    EXPECT_EQ(clip.GetFloatCurves()[0].curve.GetKey(2).value, clip.GetFloatCurves()[0].curve.GetKey(0).value);
    // The curve repeated before the cut, so hold-last shows that the cut sets the modes itself.
    EXPECT_EQ(clip.GetFloatCurves()[0].curve.GetPostInfinity(), kWrapHoldLast);
    EXPECT_EQ(clip.GetPositionCurves()[0].curve.GetPreInfinity(), kWrapHoldLast);
    // Events, the rate and the users are left alone.
    EXPECT_EQ(clip.GetEvents()[0].time, 1.9f);
    EXPECT_EQ(clip.GetSampleRate(), 30.0f);
    // ClipAnimation does not mark the states playing the clip, so a caller that cuts a clip in use
    // cannot count on them to rebind.
    EXPECT_FALSE(user.Told());

    // Without a loop no key is added.
    AnimationClip& plain = Clip();
    plain.SetSampleRate(30.0f);
    plain.SetCurve("", ClassID(Light), none, "m_Intensity", &rise);
    ClipAnimation(plain, 10, 30, false);
    ExpectKeyTimes(plain.GetFloatCurves()[0].curve, {0.0f, 20.0f / 30.0f});
}

// The widest range cuts nothing; the loop key then goes one frame after each curve's own last
// key instead of wrapping round to time 0.
TEST_F(AnimationClipTest, TheUncutRangeLoopsEachCurveOneFrameAfterItsLastKey)
{
    AnimationClip& clip = Clip();
    clip.SetSampleRate(30.0f);
    const PPtr<MonoScript> none;
    const AnimationCurve shorter = LineCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    // Starts and ends at other times than the shorter curve, so a loop key placed by a common end
    // would miss on at least one of the two.
    const AnimationCurve longer = LineCurve({{0.5f, 0.0f}, {2.0f, 1.0f}});
    clip.SetCurve("", ClassID(Light), none, "m_Intensity", &shorter);
    clip.SetCurve("", ClassID(Light), none, "m_Range", &longer);
    clip.SetCurve("", ClassID(Transform), none, "m_LocalRotation.w", &longer);
    // With the extreme frame numbers each curve is treated on its own. The shorter keeps its keys
    // at 0 and 1 and gets the loop key at 1 + 1/30 = 31/30.
    ClipAnimation(clip, INT_MIN, INT_MAX, true);
    ExpectKeyTimes(clip.GetFloatCurves()[0].curve, {0.0f, 1.0f, 31.0f / 30.0f});
    // Cut to start at its own first key, half a second in.
    ExpectKeyTimes(clip.GetFloatCurves()[1].curve, {0.0f, 1.5f, 46.0f / 30.0f});
    // The keys at 0.5 and 2 move to 0 and 1.5, which is 45/30, so the loop key is at 46/30, as in
    // the float curve with the same keys.
    ExpectKeyTimes(clip.GetRotationCurves()[0].curve, {0.0f, 1.5f, 46.0f / 30.0f});
    // The loop key takes w from the first key, 0, and not from the key before it, which has 1.
    EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKey(2).value.w, 0.0f);
}

TEST_F(AnimationClipTest, UsersAreToldOfEveryChangeAndOfTheClipGoing)
{
    // Not registered with the fixture, because the test destroys this clip itself and TearDown
    // would destroy it again.
    AnimationClip* clip = ClipTest::NewClip("Told");
    ClipUser user(*clip);
    const AnimationCurve curve = LineCurve({{0.0f, 1.0f}, {1.0f, 2.0f}});
    const PPtr<MonoScript> none;
    AnimationEvent event;
    // The rows run in order on one clip, so the rotation curve set by the second is there when
    // continuity is ensured, and clearing comes after it.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a float curve", [&] { clip->SetCurve("", ClassID(Light), none, "m_Intensity", &curve); }},
        {"a rotation curve", [&] { clip->SetCurve("", ClassID(Transform), none, "m_LocalRotation.x", &curve); }},
        // A refused component still tells: its record was made.
        {"a refused scale component", [&] { clip->SetCurve("", ClassID(Transform), none, "m_LocalScale.q", &curve); }},
        {"an event", [&] { clip->AddEvent(event); }},
        {"quaternion continuity", [&] { clip->EnsureQuaternionContinuity(); }},
        {"clearing the curves", [&] { clip->ClearCurves(); }},
        {"loading", [&] { clip->AwakeFromLoad(kDidLoadFromDisk); }},
    };
    for (const auto& c : changes)
    {
        c.change();
        // Asking also clears the mark, so each row has to earn its own answer and cannot pass on
        // the change before it.
        EXPECT_TRUE(user.Told()) << c.what;
        EXPECT_EQ(user.State().GetClip(), clip) << c.what;
    }
    DestroyObject(clip);
    EXPECT_TRUE(user.Told());
    // The state outlives the clip here. Its pointer has to be emptied, or it would go on pointing
    // to a destroyed object.
    EXPECT_EQ(user.State().GetClip(), nullptr);
}
