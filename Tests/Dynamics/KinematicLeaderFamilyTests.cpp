// Bodies joined to kinematic bodies that scripts move, over a generated family of scenes held to
// the law and printed beside raw Bullet's same scene with the kinematic body moved by the library's
// own path (over the step, at the velocity that takes it there): a ball hung from a trolley that a
// script sets going and stops, by MovePosition or by its Transform a step at a time; a ball on a
// hinge under a hub that a script spins. A joint is a joint whatever kind of body is on its other
// side: what hangs from a moving body swings as a pendulum does.
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Dynamics/Support/SceneWorlds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
class KinematicLeaderFamilyTest : public testing::TestWithParam<SceneRow>
{
};

const float kBallRadius = 0.1f;

enum Hanger
{
    kHangerHinge,
    kHangerConfigurableHinge,
    kHangerBall,
    kHangerLimb,
};
const char* const kHangerNames[] = {"hinge", "configurable hinge", "ball joint", "character joint"};

// A 1 kg ball of radius 0.1 hung the arm below the kinematic body by the joint, free to swing about
// z (a character joint's twist, held within its stops' reach of 170 degrees either way).
int HangBall(SceneWorld& w, Hanger kind, int holder, const Vector3f& pivot, float arm)
{
    const int ball = w.Sphere("Ball", pivot - Vector3f(0, arm, 0), kBallRadius, 1.0f, true);
    w.SetDrag(ball, 0.0f, 0.0f);
    const Vector3f anchor(0, arm, 0), axis(0, 0, 1);
    if (kind == kHangerLimb)
        w.JoinLimb(ball, holder, anchor, axis, Vector3f(1, 0, 0), -170.0f, 170.0f, 60.0f, 60.0f);
    else
        w.Join(kind == kHangerHinge ? kSceneHinge : kind == kHangerBall ? kSceneBall : kSceneConfigurableHinge, ball, holder, anchor, axis);
    return ball;
}

// How far the ball hangs off plumb below the point, in degrees, whichever way.
float OffPlumb(const SceneWorld& w, int ball, const Vector3f& pivot)
{
    const Vector3f off = w.Position(ball) - pivot;
    return std::atan2(std::sqrt(off.x * off.x + off.z * off.z), -off.y) * kSceneDegrees;
}

// The law's swings of a pendulum of the arm whose pivot sets off at the speed along x and stops
// dead after the time: in the pivot's frame, moving steadily, it swings from hanging at the speed
// it is left behind at; at the stop its swing along its arc takes the pivot's speed on, what goes
// along the arm being taken by the joint. Its moment about the pivot per unit of mass is the arm's
// square and its own ball's.
struct CraneLaw
{
    float moving, stopped;
};

CraneLaw CraneSwings(float arm, float speed, float seconds)
{
    const double L = arm, I = L * L + 0.4 * double(kBallRadius) * double(kBallRadius), g = double(kSceneGravity);
    const double k = g * L / I;
    // The swing's height at its turning points, from its angle and spin there.
    auto amplitude = [&](double angle, double spin) { return std::acos(std::max(-1.0, std::cos(angle) - I * spin * spin / (2.0 * g * L))); };
    double angle = 0.0, spin = -double(speed) * L / I;
    const double start = amplitude(angle, spin);
    // Its state at the stop, by fourth-order steps far finer than the scene's.
    const int steps = 20000;
    const double h = double(seconds) / steps;
    for (int i = 0; i < steps; ++i)
    {
        const double a1 = spin, b1 = -k * std::sin(angle);
        const double a2 = spin + 0.5 * h * b1, b2 = -k * std::sin(angle + 0.5 * h * a1);
        const double a3 = spin + 0.5 * h * b2, b3 = -k * std::sin(angle + 0.5 * h * a2);
        const double a4 = spin + h * b3, b4 = -k * std::sin(angle + h * a3);
        angle += h * (a1 + 2.0 * a2 + 2.0 * a3 + a4) / 6.0;
        spin += h * (b1 + 2.0 * b2 + 2.0 * b3 + b4) / 6.0;
    }
    spin += L * double(speed) * std::cos(angle) / I;
    return {float(start * kSceneDegrees), float(amplitude(angle, spin) * kSceneDegrees)};
}

// A ball hung by each joint that leaves it free to swing from a small kinematic trolley, the
// trolley set going along x at 1 or 3 units a second for a second by MovePosition, or by its
// Transform put a step at a time, then stopped dead and held for three seconds. While it moves,
// and after it stops, the ball swings out as far as the law says (CraneSwings), within a tenth and
// a degree: the stepped swing's own error, which the library's moved twin shows too. Carried with
// its leader as one body, it never swung at all.
std::vector<SceneRow> CraneRows()
{
    std::vector<SceneRow> rows;
    const int start = 5, moving = 50, after = 150;
    for (Hanger kind : {kHangerHinge, kHangerConfigurableHinge, kHangerBall, kHangerLimb})
        for (float arm : {1.0f, 2.0f})
            for (float speed : {1.0f, 3.0f})
                for (bool put : {false, true})
                {
                    const CraneLaw law = CraneSwings(arm, speed, float(moving) * kSceneStep);
                    SceneRow row = {std::string("ball on a ") + kHangerNames[kind] + " of arm " + Number(arm) + " under a trolley " +
                            (put ? "put along" : "moved") + " at " + Number(speed) + " then stopped",
                        start + moving + after, [=](SceneWorld& w, SceneScript& s) {
                            const Vector3f from(0, 5, 0);
                            const int trolley = w.KinematicBox("Trolley", from, Vector3f(0.1f, 0.1f, 0.1f));
                            const int ball = HangBall(w, kind, trolley, from, arm);
                            std::shared_ptr<int> steps(new int(0));
                            s.beforeStep = [&w, trolley, from, speed, put, steps](int step) {
                                *steps = step;
                                if (step < start || step >= start + moving)
                                    return;
                                const Vector3f to = from + Vector3f(speed * kSceneStep * float(step - start + 1), 0, 0);
                                if (put)
                                    w.PutKinematic(trolley, to, Quaternionf::identity(), false);
                                else
                                    w.MoveKinematicPose(trolley, to, Quaternionf::identity());
                            };
                            auto swing = [&w, trolley, ball, steps](bool stopped) {
                                const bool now = stopped ? *steps >= start + moving : *steps < start + moving;
                                return now ? OffPlumb(w, ball, w.Position(trolley)) : 0.0f;
                            };
                            const float margin = 1.0f;
                            s.checks.push_back({"swing while it moves (degrees), the law " + Number(law.moving), kReaches,
                                0.9f * law.moving - margin, -1.0f, [swing] { return swing(false); }});
                            s.checks.push_back({"swing while it moves (degrees), the law " + Number(law.moving), kNeverAbove,
                                1.1f * law.moving + margin, -1.0f, [swing] { return swing(false); }});
                            s.checks.push_back({"swing after the stop (degrees), the law " + Number(law.stopped), kReaches,
                                0.9f * law.stopped - margin, -1.0f, [swing] { return swing(true); }});
                            s.checks.push_back({"swing after the stop (degrees), the law " + Number(law.stopped), kNeverAbove,
                                1.1f * law.stopped + margin, -1.0f, [swing] { return swing(true); }});
                        }};
                    row.besideBusy = false;
                    rows.push_back(row);
                }
    return rows;
}

// A ball on a ball joint an arm below the rim of a kinematic hub (half a unit from its upright
// axis) that a script spins at a steady 2 to 20 radians a second by MoveRotation, set going with
// the hub where a conical pendulum goes round steadily: leaning out at tan θ = ω² (R + L sin θ) / g.
// It goes round at that angle within 3 degrees for three seconds (the law). Carried round with its
// hub as one body, it fell back to hanging under the rim.
std::vector<SceneRow> HubRows()
{
    std::vector<SceneRow> rows;
    const float rim = 0.5f;
    for (float arm : {1.0f, 2.0f})
        for (float spin : {2.0f, 5.0f, 10.0f, 20.0f})
        {
            const double g = double(kSceneGravity), L = double(arm), w2 = double(spin) * double(spin), R = double(rim);
            double low = 0.0, high = 1.5707963;
            for (int i = 0; i < 60; ++i)
            {
                const double mid = 0.5 * (low + high);
                (std::tan(mid) < w2 * (R + L * std::sin(mid)) / g ? low : high) = mid;
            }
            const float lean = float(low);
            const float leanDegrees = lean * kSceneDegrees;
            SceneRow row = {"ball on a ball joint of arm " + Number(arm) + " under a hub's rim spun at " + Number(spin), 150,
                [=](SceneWorld& w, SceneScript& s) {
                    const Vector3f axis(0, 5, 0), anchor = axis + Vector3f(rim, 0, 0);
                    const int hub = w.KinematicBox("Hub", axis, Vector3f(2.0f * rim, 0.1f, 0.1f));
                    const Vector3f at = anchor + Vector3f(std::sin(lean), -std::cos(lean), 0) * arm;
                    const int ball = w.Sphere("Ball", at, kBallRadius, 1.0f, true);
                    w.SetDrag(ball, 0.0f, 0.0f);
                    w.Join(kSceneBall, ball, hub, anchor - at, Vector3f(0, 0, 1));
                    w.SetVelocity(ball, Cross(Vector3f(0, spin, 0), at - axis));
                    std::shared_ptr<int> steps(new int(0));
                    s.beforeStep = [&w, hub, axis, spin, steps](int step) {
                        *steps = step + 1;
                        w.MoveKinematicPose(hub, axis, AxisAngleToQuaternion(Vector3f(0, 1, 0), spin * kSceneStep * float(step + 1)));
                    };
                    s.checks.push_back({"off the law's lean of " + Number(std::round(leanDegrees * 10.0f) / 10.0f) + " (degrees)", kNeverAbove, 3.0f, -1.0f,
                        [&w, ball, hub, rim, leanDegrees] {
                            const Vector3f from = w.Point(hub, Vector3f(rim, 0, 0));
                            return std::fabs(OffPlumb(w, ball, from) - leanDegrees);
                        }});
                }};
            row.besideBusy = false;
            rows.push_back(row);
        }
    return rows;
}

// A box resting on a kinematic platform 4 across, the platform put 0.1 up or turned 10 degrees
// about its middle by its Transform in one step, with a box welded or hinged under it, or nothing:
// a put moves the platform there as a teleport does, and a box resting on it rises no more than the
// platform's face under it does (0.1, or 1.5 sin 10 degrees = 0.26 where the box rests), within a
// tenth and 0.02 (the law; raw Bullet's twin with its platform teleported beside it). Moved over
// the step at the velocity that takes it there because it led a body, the platform threw the
// resting box up 1.35 to 1.76, or 8.3 to 10.9 turned.
std::vector<SceneRow> PutPlatformRows()
{
    std::vector<SceneRow> rows;
    const char* const unders[] = {"nothing", "a box welded", "a box hinged"};
    for (int under = 0; under < 3; ++under)
        for (bool turned : {false, true})
        {
            const float law = turned ? 1.5f * std::sin(10.0f / kSceneDegrees) : 0.1f;
            SceneRow row = {std::string("box resting on a kinematic platform ") + (turned ? "turned 10 degrees" : "put 0.1 up") + " with " + unders[under] +
                    " under it",
                80, [=](SceneWorld& w, SceneScript& s) {
                    const Vector3f middle(0, 1, 0);
                    const int platform = w.KinematicBox("Platform", middle, Vector3f(4, 0.2f, 4));
                    const Vector3f restsAt(1.5f, 1.1f + 0.25f, 0);
                    const int box = w.Box("Resting", restsAt, Vector3f(0.5f, 0.5f, 0.5f), 1.0f, true);
                    if (under > 0)
                    {
                        const int hung = w.Box("Under", Vector3f(0, 0.6f, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, true);
                        w.Join(under == 1 ? kSceneWeld : kSceneHinge, hung, platform, Vector3f(0, 0.25f, 0), Vector3f(0, 0, 1));
                    }
                    const int put = 20;
                    s.beforeStep = [&w, platform, middle, turned](int step) {
                        if (step != put)
                            return;
                        if (turned)
                            w.PutKinematic(platform, middle, AxisAngleToQuaternion(Vector3f(0, 0, 1), 10.0f / kSceneDegrees), true);
                        else
                            w.PutKinematic(platform, middle + Vector3f(0, 0.1f, 0), Quaternionf::identity(), true);
                    };
                    std::shared_ptr<float> before(new float(0.0f));
                    std::shared_ptr<int> steps(new int(0));
                    s.afterStep = [&w, box, before, steps](int step) {
                        *steps = step;
                        if (step == put - 1)
                            *before = w.Position(box).y;
                    };
                    SceneCheck rise = {"rise of the resting box, the law " + Number(std::round(law * 1000.0f) / 1000.0f), kNeverAbove, 1.1f * law + 0.02f, -1.0f,
                        [&w, box, before, steps] { return *steps >= put ? w.Position(box).y - *before : 0.0f; }};
                    s.checks.push_back(rise);
                }};
            row.besideBusy = false;
            rows.push_back(row);
        }
    return rows;
}

// A 1 kg box welded to a kinematic hand just clear of the ground, the hand moved by MovePosition at
// 1 or 3 units a second for two units into a row of one to five boxes of 1 or 10 kg resting on the
// ground of friction 0.6, then held still for two seconds: the welded box keeps with its hand while
// it pushes the row (no farther behind where the weld holds it than raw Bullet's moved twin and
// 0.05) and stands where the weld holds it once the hand stops (within raw's and 0.05). Its pull
// held to what brings it and its load to the hand's speed, friction on the row left out, it
// trailed 0.38 behind at 1 unit a second against five 10 kg boxes, and stood 0.24 off two seconds
// after the hand stopped.
std::vector<SceneRow> WeldedPileRows()
{
    std::vector<SceneRow> rows;
    for (float speed : {1.0f, 3.0f})
        for (int boxes : {1, 3, 5})
            for (float mass : {1.0f, 10.0f})
            {
                const int start = 5, moving = int(std::ceil(2.0f / (speed * kSceneStep))), after = 100;
                SceneRow row = {"box welded to a hand moved at " + Number(speed) + " pushing " + std::to_string(boxes) + " boxes of " + Number(mass) + " kg",
                    start + moving + after, [=](SceneWorld& w, SceneScript& s) {
                        w.Ground();
                        const Vector3f from(-1.0f, 0.26f, 0);
                        const int hand = w.KinematicBox("Hand", from, Vector3f(0.05f, 0.05f, 0.05f));
                        const int pusher = w.Box("Pusher", from, Vector3f(0.5f, 0.5f, 0.5f), 1.0f, true);
                        w.Join(kSceneWeld, pusher, hand, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
                        for (int i = 0; i < boxes; ++i)
                            w.Box("Pile", Vector3f(-0.5f + 0.51f * float(i), 0.25f, 0), Vector3f(0.5f, 0.5f, 0.5f), mass, true);
                        std::shared_ptr<int> steps(new int(0));
                        s.beforeStep = [&w, hand, from, speed, steps, moving](int step) {
                            *steps = step;
                            if (step < start || step >= start + moving)
                                return;
                            w.MoveKinematic(hand, from + Vector3f(std::min(2.0f, speed * kSceneStep * float(step - start + 1)), 0, 0));
                        };
                        auto off = [&w, hand, pusher, steps, moving](bool stopped) {
                            const bool now = stopped ? *steps >= start + moving + 50 : *steps >= start + 10 && *steps < start + moving;
                            return now ? Magnitude(w.Position(pusher) - w.Position(hand)) : 0.0f;
                        };
                        s.checks.push_back({"behind its hand while it pushes", kNeverAbove, kSceneInfinity, 0.05f, [off] { return off(false); }});
                        s.checks.push_back({"off its still hand a second after it stops", kNeverAbove, kSceneInfinity, 0.05f, [off] { return off(true); }});
                    }};
                row.besideBusy = false;
                rows.push_back(row);
            }
    return rows;
}

TEST_P(KinematicLeaderFamilyTest, Holds) { CheckScene(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cranes, KinematicLeaderFamilyTest, testing::ValuesIn(CraneRows()), &SceneRowName);
INSTANTIATE_TEST_SUITE_P(Hubs, KinematicLeaderFamilyTest, testing::ValuesIn(HubRows()), &SceneRowName);
INSTANTIATE_TEST_SUITE_P(PutPlatforms, KinematicLeaderFamilyTest, testing::ValuesIn(PutPlatformRows()), &SceneRowName);
INSTANTIATE_TEST_SUITE_P(WeldedPiles, KinematicLeaderFamilyTest, testing::ValuesIn(WeldedPileRows()), &SceneRowName);
}
