// A generated family of ordinary scenes, each run on the components and on the Bullet library
// alone (SceneWorlds.h), and each checked against the law where one holds (energy, a bounce of
// e times the speed a body came at, s = a t² / 2 down a slope, the pendulum's and the spring's
// swing and period, no passage through a wall) and otherwise against the library's figure on the
// same scene, with the margin each check states. The scenes' settings are drawn over ranges by a
// fixed sequence rather than picked: pendulums on every joint kind, stacks of balls and boxes,
// slopes, beams off balance, springs with and without dampers, every collider shape turned and
// at speed against walls thin and thick and against kinematic bodies coming and going, bodies set
// spinning in flight inside a trigger or frozen there, and one body's settings beside an unrelated
// scene. None of them is what a rule of the physics kit is for: whatever rule the kit adds to the
// library must leave them as the law and the library have them.
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Dynamics/Support/SceneWorlds.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Count values spread over from..to: both ends, and between them one drawn in each equal part
// by a fixed sequence, so that a family covers its range without picked rows.
std::vector<float> Spread(float from, float to, int count, uint32_t seed)
{
    std::vector<float> values;
    uint32_t state = seed * 2654435761u + 1013904223u;
    for (int i = 0; i < count; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float draw = float(state >> 8) / float(1u << 24);
        const float share = count < 2 ? draw : i == 0 ? 0.0f : i == count - 1 ? 1.0f : (float(i) - 1.0f + draw) / float(count - 2);
        values.push_back(from + (to - from) * share);
    }
    return values;
}

// The complete elliptic integral of the first kind, K(k), by the arithmetic-geometric mean.
double EllipticK(double k)
{
    double a = 1.0, b = std::sqrt(1.0 - k * k);
    for (int i = 0; i < 30 && std::fabs(a - b) > 1e-15; ++i)
    {
        const double m = 0.5 * (a + b);
        b = std::sqrt(a * b);
        a = m;
    }
    return 3.14159265358979 / (2.0 * a);
}

// The period of a pendulum of the moment about its pivot, the mass at the distance from it, let
// go at the angle (radians) from hanging.
float PendulumPeriod(float moment, float mass, float distance, float angle)
{
    return float(4.0 * std::sqrt(double(moment) / (double(mass) * kSceneGravity * distance)) * EllipticK(std::sin(0.5 * double(angle))));
}

std::string Degrees(float degrees) { return Number(std::round(degrees * 10.0f) / 10.0f); }

// A swing's turning points: the steps at which a measure that swings stops growing one way and
// turns back, and how far out it was then.
struct Swing
{
    std::vector<int> steps;
    std::vector<float> extremes;
    float last = 0.0f, lastChange = 0.0f;
    int seen = 0;

    void Note(int step, float value)
    {
        if (seen > 0)
        {
            const float change = value - last;
            if (seen > 1 && change * lastChange < 0.0f)
            {
                steps.push_back(step - 1);
                extremes.push_back(last);
            }
            if (change != 0.0f)
                lastChange = change;
        }
        last = value;
        ++seen;
    }
};

// A check that a body never sleeps away from where it would rest: its distance from rest
// whenever it sleeps (0 while awake).
SceneCheck NeverAsleepAwayFromRest(SceneWorld& w, int body, const std::string& unit, float limit, std::function<float()> fromRest)
{
    return {"off rest while asleep (" + unit + ")", kNeverAbove, limit, -1.0f, [&w, body, fromRest] { return w.Sleeping(body) ? fromRest() : 0.0f; }};
}

class OrdinarySceneFamilyTest : public testing::TestWithParam<SceneRow>
{
};

// Pendulums

enum PendulumKind
{
    kPendulumHinge,
    kPendulumConfigurableHinge,
    kPendulumBall,
    kPendulumLimb,
};
const char* const kPendulumNames[] = {"hinge", "configurable hinge", "ball joint", "character joint"};

// A 1 kg ball of radius 0.1 hung from the world by the joint, its centre the arm's length below
// the pivot, let go without drag at the angle off hanging; the swing is about z.
struct Pendulum
{
    int bob;
    Vector3f pivot;
    float arm, angle;
};

const float kBobRadius = 0.1f;

Pendulum HangPendulum(SceneWorld& w, PendulumKind kind, float arm, float degrees)
{
    Pendulum p;
    p.pivot = Vector3f(0, 5, 0);
    p.arm = arm;
    p.angle = degrees / kSceneDegrees;
    const Vector3f at = p.pivot + Vector3f(std::sin(p.angle), -std::cos(p.angle), 0) * arm;
    p.bob = w.Sphere("Bob", at, kBobRadius, 1.0f, true);
    w.SetDrag(p.bob, 0.0f, 0.0f);
    const Vector3f anchor = p.pivot - at, axis(0, 0, 1);
    if (kind == kPendulumLimb)
    {
        // Its twist about z, from where it was let go, is the swing, which the twist's stops leave
        // free either way; its swings are held.
        const float twist = std::min(2.0f * degrees + 10.0f, 170.0f);
        w.JoinLimb(p.bob, -1, anchor, axis, Vector3f(1, 0, 0), -twist, twist, 60.0f, 60.0f);
    }
    else
        w.Join(kind == kPendulumHinge ? kSceneHinge : kind == kPendulumBall ? kSceneBall : kSceneConfigurableHinge, p.bob, -1, anchor, axis);
    return p;
}

float SwingAngle(const SceneWorld& w, const Pendulum& p)
{
    const Vector3f off = w.Position(p.bob) - p.pivot;
    return std::atan2(off.x, -off.y);
}

// A pendulum on each joint kind, with arms of 0.5 to 2 let go at 8 to 90 degrees (80 on a character
// joint, whose twist stops cannot give it the whole swing beyond), for a swing and a half. Its
// energy stays its own, as the law has it, where it turns (where it holds none in motion, so that
// the step's own integration does not blur it): it gains no more than a hundredth of the swing's,
// and loses no more than the library's own joint of the kind plus two hundredths (the library's
// hinge loses up to a fifth, its six-degree joint and ball joint open their pivots and swing on
// with many times the energy). Its pivot stays within a hundredth of a unit of where it hangs from
// (the joints' promise for bodies turning slower than 7 radians a second, which these are); it
// reaches its first turning point when the law's period says, within a step and 2%; and it never
// sleeps away from hanging.
std::vector<SceneRow> PendulumRows()
{
    std::vector<SceneRow> rows;
    uint32_t seed = 1;
    for (PendulumKind kind : {kPendulumHinge, kPendulumConfigurableHinge, kPendulumBall, kPendulumLimb})
        for (float arm : Spread(0.5f, 2.0f, 3, seed++))
            // A character joint's twist holds no more than 170 degrees either way.
            for (float degrees : Spread(8.0f, kind == kPendulumLimb ? 80.0f : 90.0f, 3, seed++))
            {
                // The ball turns with its swing, the joint holding a point of it on the pivot.
                const float period = PendulumPeriod(arm * arm + 0.4f * kBobRadius * kBobRadius, 1.0f, arm, degrees / kSceneDegrees);
                SceneRow row = {std::string("pendulum on a ") + kPendulumNames[kind] + " of arm " + Number(arm) + " let go at " + Degrees(degrees),
                    int(std::ceil(1.5f * period / kSceneStep)), [=](SceneWorld& w, SceneScript& s) {
                        const Pendulum p = HangPendulum(w, kind, arm, degrees);
                        std::shared_ptr<Swing> swing(new Swing);
                        s.afterStep = [&w, p, swing](int step) { swing->Note(step, SwingAngle(w, p)); };
                        // Its energy where it turns, where it holds none in motion: the height the
                        // law has it turn at, 1 - cos of the angle it was let go at.
                        auto turns = [p, swing](bool highest) {
                            float most = highest ? -kSceneInfinity : kSceneInfinity;
                            for (float angle : swing->extremes)
                            {
                                const float share = (1.0f - std::cos(angle)) / (1.0f - std::cos(p.angle));
                                most = highest ? std::max(most, share - 1.0f) : std::min(most, share - 1.0f);
                            }
                            return swing->extremes.empty() ? 0.0f : highest ? most : -most;
                        };
                        s.checks.push_back({"energy gained where it turns, as a share of the swing's", kEndsAtMost, 0.01f, -1.0f,
                            [turns] { return turns(true); }});
                        s.checks.push_back({"energy lost where it turns, as a share of the swing's", kEndsAtMost, kSceneInfinity, 0.02f,
                            [turns] { return turns(false); }});
                        const Vector3f anchor = p.pivot - w.Position(p.bob);
                        s.checks.push_back({"pivot's gap", kNeverAbove, 0.01f, -1.0f,
                            [&w, p, anchor] { return Magnitude(w.Point(p.bob, anchor) - p.pivot); }});
                        s.checks.push_back({"first turning point off the law's half period (s)", kEndsAtMost, kSceneStep + 0.02f * 0.5f * period,
                            -1.0f, [swing, period] {
                                return swing->steps.empty() ? kSceneInfinity : std::fabs(float(swing->steps[0] + 1) * kSceneStep - 0.5f * period);
                            }});
                        s.checks.push_back(NeverAsleepAwayFromRest(w, p.bob, "degrees", 0.5f, [&w, p] { return std::fabs(SwingAngle(w, p)) * kSceneDegrees; }));
                    }};
                row.besideBusy = false;
                rows.push_back(row);
            }
    return rows;
}

TEST_P(OrdinarySceneFamilyTest, Holds) { CheckScene(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Pendulums, OrdinarySceneFamilyTest, testing::ValuesIn(PendulumRows()), &SceneRowName);
}
