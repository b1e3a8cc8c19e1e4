// The game's small per-frame behaviours of the match: the camera gliding after the ball and the
// marker kept on the ground under it.
#include "Runtime/BaseClasses/Transform.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Runs follower scripts on bare scene objects and reads back the transforms, fields and log lines
// they leave. The movement tests place objects, attach a script, link its target by field name,
// then call Frame() and compare positions. Where logging matters, the capture starts after the
// scripts are attached and before the first frame, so it covers just the frames under test.
class GameFollowers : public GameScriptTest
{
};

// Absolute, per axis: float products such as 3 * 0.07 need not land exactly on 0.21.
const float kPositionTolerance = 1e-5f;

// The checks are non-fatal and one per axis, so a failure names the axis and the other axes are
// still reported.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kPositionTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kPositionTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kPositionTolerance) << what;
}
}

TEST_F(GameFollowers, NewBehavioursHoldTheirDefaultsAndReferenceNothing)
{
    const struct
    {
        const char* className;
        const char* field;
        float value;
    } floats[] = {
        {"CameraFollow", "smoothing", 3.5f},
        {"CameraFollow", "height", 10.0f},
        {"GroundMarkerFollow", "offsetX", 0.0f},
        {"GroundMarkerFollow", "offsetZ", 0.0f},
        {"GroundMarkerFollow", "height", 0.05f},
        {"SpeedLimit", "maxSpeed", 20.0f},
    };
    // No frame runs in this test, so the values read are those a new script starts with. Each row
    // adds another instance, so the holder ends up with several scripts of one class.
    Halvo::GameObject& holder = *GameObject("Holder");
    for (const auto& entry : floats)
        EXPECT_EQ(GetFloat(AddGameScript(holder, entry.className), entry.field), entry.value) << entry.className << "." << entry.field;
    // A new match counts from 0 to 0.
    MonoBehaviour& score = AddGameScript(holder, "ScoreBoard");
    EXPECT_EQ(GetInt(score, "bottomGoals"), 0);
    EXPECT_EQ(GetInt(score, "topGoals"), 0);

    const struct
    {
        const char* className;
        const char* field;
    } references[] = {
        {"CameraFollow", "target"},
        {"CameraFollow", "cachedTransform"},
        {"GroundMarkerFollow", "target"},
        {"GroundMarkerFollow", "cachedTransform"},
        {"SpeedLimit", "body"},
    };
    // cachedTransform is null here because the script has not run yet; the camera test sees it
    // filled after one frame.
    for (const auto& entry : references)
        EXPECT_EQ(GetObject(AddGameScript(holder, entry.className), entry.field), nullptr) << entry.className << "." << entry.field;
}

TEST_F(GameFollowers, CameraClosesItsShareOfTheDistanceAtItsHeightAndStandsOverAfterALongFrame)
{
    Halvo::GameObject& ball = NewObjectAt("Ball", Vector3f(3.0f, 0.25f, -4.0f));
    Halvo::GameObject& camera = NewObjectAt("Main Camera", Vector3f(0.0f, 5.0f, 0.0f));
    MonoBehaviour& follow = AddGameScript(camera, "CameraFollow");
    SetObject(follow, "target", ball.QueryComponent<Transform>());
    Frame();
    EXPECT_EQ(GetObject(follow, "cachedTransform"), camera.QueryComponent<Transform>());

    // The frame above has already let the camera follow, so it is put back for the share to be
    // measured from a known start.
    MoveTo(camera, Vector3f(0.0f, 5.0f, 0.0f));
    // The height is not eased: y goes from 5 to 10 in this one frame, where a 7 percent share
    // would give 5.35.
    Frame();
    // A share of smoothing times the frame's 0.02 s: 7 percent of the way in x and z.
    ExpectNear(PositionOf(camera), Vector3f(0.21f, 10.0f, -0.28f), "one short frame");
    const Vector3f before = PositionOf(camera);
    Frame();
    // The share is taken of what is left, not of the first distance: x goes from 0.21 to 0.21 +
    // 2.79 * 0.07 = 0.4053.
    ExpectNear(PositionOf(camera), before + (Vector3f(3.0f, 10.0f, -4.0f) - before) * 0.07f, "a second one");

    // Longer than 1 / 3.5 s: the share is clamped to all of it, whatever the frame's length.
    Frame(0.5);
    // Compared exactly, as a full share lands on the target. Unclamped, 3.5 * 0.5 = 1.75 would
    // carry x past it to about 4.95.
    EXPECT_EQ(PositionOf(camera).x, 3.0f);
    EXPECT_EQ(PositionOf(camera).y, 10.0f);
    EXPECT_EQ(PositionOf(camera).z, -4.0f);
    EXPECT_EQ(PositionOf(ball), Vector3f(3.0f, 0.25f, -4.0f));
}

TEST_F(GameFollowers, CameraWithoutTargetStaysWhereItIsAndEachFrameLogsWhy)
{
    Halvo::GameObject& camera = NewObjectAt("Main Camera", Vector3f(1.0f, 5.0f, 2.0f));
    Halvo::GameObject& other = NewObjectAt("Other", Vector3f(0.0f, 0.0f, 0.0f));
    AddGameScript(camera, "CameraFollow");
    // This one has no target either, but the marker accepts that silently, so both exceptions
    // counted below are the camera's.
    MonoBehaviour& laterOne = AddGameScript(other, "GroundMarkerFollow");
    LogCapture log;
    Frame();
    Frame();
    EXPECT_EQ(PositionOf(camera), Vector3f(1.0f, 5.0f, 2.0f));
    // One per frame: the first exception does not stop the script from being run again.
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 2);
    // The exception ends that script's step only: the other behaviour still ran.
    EXPECT_EQ(GetObject(laterOne, "cachedTransform"), other.QueryComponent<Transform>());
}

TEST_F(GameFollowers, MarkerKeepsToTheGroundUnderItsTargetWithItsOffsets)
{
    Halvo::GameObject& ball = NewObjectAt("Ball", Vector3f(2.0f, 1.5f, -3.0f));
    Halvo::GameObject& marker = NewObjectAt("Ground Marker", Vector3f(9.0f, 9.0f, 9.0f));
    MonoBehaviour& follow = AddGameScript(marker, "GroundMarkerFollow");
    SetObject(follow, "target", ball.QueryComponent<Transform>());
    SetFloat(follow, "offsetX", 0.5f);
    SetFloat(follow, "offsetZ", -0.25f);
    LogCapture log;
    Frame();
    // The offsets add to the target's x and z, 2 + 0.5 and -3 - 0.25, while y is the height field
    // alone, whatever the ball's 1.5.
    ExpectNear(PositionOf(marker), Vector3f(2.5f, 0.05f, -3.25f), "first frame");
    MoveTo(ball, Vector3f(-1.0f, 4.0f, 6.0f));
    Frame();
    ExpectNear(PositionOf(marker), Vector3f(-0.5f, 0.05f, 5.75f), "after the ball flew");

    // Without a target the marker stays where it was, and nothing is logged; a target destroyed
    // under it counts as none.
    SetObject(follow, "target", nullptr);
    // The ball moves so that a marker still following would show it, by going to (0.5, 0.05,
    // -0.25).
    MoveTo(ball, Vector3f(0.0f, 0.0f, 0.0f));
    Frame();
    ExpectNear(PositionOf(marker), Vector3f(-0.5f, 0.05f, 5.75f), "without target");
    Halvo::GameObject& gone = NewObjectAt("Gone", Vector3f(4.0f, 1.0f, 4.0f));
    SetObject(follow, "target", gone.QueryComponent<Transform>());
    // The fixture's list holds this object too; its entry goes first so that no dangling pointer
    // stays behind.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &gone));
    DestroyObject(&gone);
    Frame();
    ExpectNear(PositionOf(marker), Vector3f(-0.5f, 0.05f, 5.75f), "with a destroyed target");
    // The message is built only when the check fails, so indexing the first entry never touches an
    // empty list.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
}
