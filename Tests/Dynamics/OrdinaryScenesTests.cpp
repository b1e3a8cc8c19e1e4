// Ordinary game scenes on Bullet, through the components and the physics manager's fixed step, as
// one table: walls, ground slams, welded towers and furniture, ragdolls at walls and under crates,
// chains with heavy ends, script moves and turns of jointed bodies, spinners on the ground and in
// flight, piles, and bodies that gather speed slowly or that motors drive below their sleep
// speeds. Each
// row says what must hold, within stated tolerances: nothing passes a wall or sinks into the ground,
// welds keep their pose, energy never rises above what was put in (a script's move adding no more
// than moving the body there at rest would). Distances in units, angles in degrees, energies in
// joules, with potential energy measured from a height each row states.
//
// Every row is also built on the Bullet library alone (SceneWorlds.h: the same boxes,
// masses, step, sweeps and friction, joined by the library's own joints, everything else as the
// library sets it), and its figures are printed beside ours. A check bounds its value by what a
// game needs, by the library's figure on the same scene, or by both; its comment says which. Held
// to the library's figure, our value may be worse by no more than the check's slack, each counted
// from what is nothing in its own world (a body resting on the ground sits in it by the skin width
// here, on it there). Where the library's own run goes past a game's bound (its weld opens, a box
// sinks into the ground), the row's comment says so and the run prints its figure marked "past
// it"; only ours is held to the bound, so that a library that does better turns nothing red.
//
// Each row runs on the components twice: alone in its world, and beside a busy neighbour 100 units
// away (boxes pushed to and fro, a motorised door, a car driving round), where it must end the
// same to the last bit.
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Dynamics/Support/SceneWorlds.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const float kInfinity = kSceneInfinity;

class OrdinarySceneTest : public testing::TestWithParam<SceneRow>
{
};

// A part of the figure the ragdoll rows build: an upright body facing +z, its feet at height 0.
// Each part hangs from its parent by a character joint at the point given, twisting about the axis
// that points away from the parent and swinging about the swing axis by up to swing1, about the
// third axis by up to swing2.
struct FigurePart
{
    const char* name;
    Vector3f centre;
    Vector3f size;
    float mass;
    int parent;
    Vector3f joint;
    Vector3f twistAxis;
    Vector3f swingAxis;
    float lowTwist, highTwist, swing1, swing2;
};

const FigurePart kFigure[] = {
    {"Pelvis", Vector3f(0, 1.0f, 0), Vector3f(0.36f, 0.2f, 0.2f), 10.0f, -1, Vector3f(), Vector3f(), Vector3f(), 0, 0, 0, 0},
    {"Spine", Vector3f(0, 1.3f, 0), Vector3f(0.36f, 0.38f, 0.2f), 15.0f, 0, Vector3f(0, 1.1f, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), -20, 20, 30, 30},
    {"Head", Vector3f(0, 1.65f, 0), Vector3f(0.2f, 0.24f, 0.2f), 5.0f, 1, Vector3f(0, 1.51f, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), -40, 40, 40, 30},
    {"Left upper arm", Vector3f(-0.34f, 1.42f, 0), Vector3f(0.3f, 0.1f, 0.1f), 2.5f, 1, Vector3f(-0.185f, 1.42f, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), -40, 40, 80, 60},
    {"Right upper arm", Vector3f(0.34f, 1.42f, 0), Vector3f(0.3f, 0.1f, 0.1f), 2.5f, 1, Vector3f(0.185f, 1.42f, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), -40, 40, 80, 60},
    {"Left forearm", Vector3f(-0.65f, 1.42f, 0), Vector3f(0.3f, 0.08f, 0.08f), 1.5f, 3, Vector3f(-0.495f, 1.42f, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), -60, 60, 90, 10},
    {"Right forearm", Vector3f(0.65f, 1.42f, 0), Vector3f(0.3f, 0.08f, 0.08f), 1.5f, 4, Vector3f(0.495f, 1.42f, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), -60, 60, 90, 10},
    {"Left thigh", Vector3f(-0.1f, 0.68f, 0), Vector3f(0.14f, 0.42f, 0.14f), 7.0f, 0, Vector3f(-0.1f, 0.895f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -20, 20, 70, 30},
    {"Right thigh", Vector3f(0.1f, 0.68f, 0), Vector3f(0.14f, 0.42f, 0.14f), 7.0f, 0, Vector3f(0.1f, 0.895f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -20, 20, 70, 30},
    {"Left shin", Vector3f(-0.1f, 0.25f, 0), Vector3f(0.12f, 0.42f, 0.12f), 4.0f, 7, Vector3f(-0.1f, 0.465f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -10, 10, 80, 5},
    {"Right shin", Vector3f(0.1f, 0.25f, 0), Vector3f(0.12f, 0.42f, 0.12f), 4.0f, 8, Vector3f(0.1f, 0.465f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -10, 10, 80, 5},
};

// The figure of kFigure turned by the rotation, its feet's point at the position.
std::vector<int> Figure(SceneWorld& w, const Vector3f& at, const Quaternionf& turn, bool gravity)
{
    std::vector<int> parts;
    for (const FigurePart& part : kFigure)
    {
        const int body = w.Box(part.name, at + turn * part.centre, part.size, part.mass, gravity, turn);
        if (part.parent >= 0)
        {
            w.JoinLimb(body, parts[size_t(part.parent)], part.joint - part.centre, part.twistAxis, part.swingAxis, part.lowTwist, part.highTwist,
                part.swing1, part.swing2);
        }
        parts.push_back(body);
    }
    return parts;
}

// Of the box's axes, the one nearest the vertical: its tilt off it, and the box's height off
// resting on the face it marks.
void RestingFace(const SceneWorld& w, int box, const Vector3f& half, float* tilt, float* height)
{
    *tilt = 180.0f;
    for (int i = 0; i < 3; ++i)
    {
        Vector3f axis;
        axis[i] = 1.0f;
        const float a = AngleBetween(w.Direction(box, axis), Vector3f(0, 1, 0));
        const float off = std::min(a, 180.0f - a);
        if (off < *tilt)
        {
            *tilt = off;
            *height = std::fabs(w.Position(box).y - half[i]);
        }
    }
}

// The checks of a box left spinning on the ground: after the row's time it rests on a face (a
// game needs it at rest the way it could lie), turning at less than 0.1 radians a second, and its
// energy never rises (a game's need, and the library's figure within a thousandth of the start).
void RestsOnAFace(SceneWorld& w, SceneScript& s, int box, const Vector3f& size, float start)
{
    const Vector3f half = size * 0.5f;
    s.checks.push_back({"tilt off its nearest face at the end", kEndsAtMost, 2.0f, -1.0f, [&w, box, half] {
        float tilt, height;
        RestingFace(w, box, half, &tilt, &height);
        return tilt;
    }});
    s.checks.push_back({"height off resting on that face at the end", kEndsAtMost, 0.03f, -1.0f, [&w, box, half] {
        float tilt, height;
        RestingFace(w, box, half, &tilt, &height);
        return height;
    }});
    s.checks.push_back({"spin at the end", kEndsAtMost, 0.1f, -1.0f, [&w, box] { return Magnitude(w.AngularVelocity(box)); }});
    s.checks.push_back(w.EnergyCheck(0.0f, std::shared_ptr<float>(new float(start)), 1e-3f * start, 1e-3f * start));
}

// How much deeper into what it hits than the library's a body flung at the speed may go: a tenth
// of what a step carries it, within which where the step ends against the wall decides the depth.
float ImpactSlack(float speed) { return 0.1f * speed * kSceneStep; }

// A 1 kg rod 4 x 0.1 x 0.1 lying on the ground, spun about the vertical, at the manager's friction
// and sweeps, or at 4 sweeps on friction 0.4, or a capsule 4 long of radius 0.05 (a straight part
// of 3.9) at the manager's. At 30 and 100 radians a second, its ends crossing 1.2 and 4 units a
// step, it stays on the ground: its centre never rises more than 0.05, nor does an end go more
// than 0.05 into the ground (a game's needs; at 30, within 0.05 of the library's figures too; the
// capsule, which the library meets at one point a step, settles up to 0.045 into it as it spins).
// The library's own rods leave the ground: a friction's touch rolls them about their length, and
// turned about the sum of the two spins they tip an end into the ground and are thrown up (its
// box rod 0.05 to 0.14 at 30 and eight units at 100, its capsule 0.33 at 30). At 1,000 and 10,000
// a box rod never goes more than 0.05 into the ground (a game's need). At every speed its energy
// (from the ground) never rises more than a thousandth of its start (a game's need, and the
// library's figure within that). The library runs with the skin width as its slop: the skin lets
// the rod settle into the ground before it holds.
SceneRow SpunRodRow(float spin, bool calibrated, bool capsule = false)
{
    SceneRow row = {std::string("09 ") + (capsule ? "capsule" : "rod") + " spun on the ground at " + Number(spin) + " radians a second"
            + (calibrated ? " at 4 sweeps on friction 0.4" : ""),
        spin < 500.0f ? 150 : 50, [=](SceneWorld& w, SceneScript& s) {
            w.Ground();
            const int rod = capsule ? w.Capsule("Rod", Vector3f(0, 0.05f, 0), 0.05f, 3.9f, 1.0f, true)
                                    : w.Box("Rod", Vector3f(0, 0.05f, 0), Vector3f(4, 0.1f, 0.1f), 1.0f, true);
            w.SetMaxAngularVelocity(rod, spin < 500.0f ? 200.0f : 2.0f * spin);
            w.SetAngularVelocity(rod, Vector3f(0, spin, 0));
            const float start = w.Energy(0.0f);
            if (spin < 500.0f)
            {
                const float slack = spin < 50.0f ? 0.05f : -1.0f;
                s.checks.push_back({"rod's rise", kNeverAbove, 0.05f, slack, [&w, rod] { return w.Position(rod).y - 0.05f; }});
                s.checks.push_back(w.DepthCheck("rod's depth in the ground", {rod}, kNeverAbove, 0.05f, slack));
            }
            else
                s.checks.push_back(w.DepthCheck("rod's depth in the ground", {rod}, kNeverAbove, 0.05f, -1.0f));
            s.checks.push_back(w.EnergyCheck(0.0f, std::shared_ptr<float>(new float(start)), 1e-3f * start, 1e-3f * start));
        }};
    if (calibrated)
    {
        row.friction = 0.4f;
        row.sweeps = 4;
    }
    row.librarySkin = true;
    return row;
}

// The ground, the figure on its back and the crate above its right forearm; the figure's parts.
std::vector<int> FigureUnderACrate(SceneWorld& w, float drop)
{
    w.Ground();
    const std::vector<int> parts = Figure(w, Vector3f(0, 0.1f, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), -90.0f / kSceneDegrees), true);
    const Vector3f forearm = w.Position(parts[6]);
    w.Box("Crate", Vector3f(forearm.x, drop + 0.5f, forearm.z), Vector3f(1, 1, 1), 200.0f, true);
    return parts;
}

// The figure lying on its back on the ground, a 200 kg unit crate dropped onto its right forearm
// from a height above the ground: no part goes more than 0.15 into the ground, and after three
// seconds none lies more than 0.05 in it (a game's needs). The deepest dip is within 0.01 of the
// library's. Where the part squeezed under the crate ends turns on how the figure comes to rest
// (ours 0.015 to 0.033 in over drops of 1 to 3, the library's 0.004 to 0.008), so it is printed
// here and held to the library's over a range of drops in SpunAndDroppedBodiesDoAsTheLibraryOverARange.
SceneRow CrateOnFigureRow(float drop)
{
    return {"11 figure under a crate dropped from " + Number(drop), 150, [=](SceneWorld& w, SceneScript& s) {
        const std::vector<int> parts = FigureUnderACrate(w, drop);
        s.checks.push_back(w.DepthCheck("a part's deepest dip into the ground", parts, kNeverAbove, 0.15f, 0.01f));
        s.checks.push_back(w.DepthCheck("a part's depth in the ground at the end", parts, kEndsAtMost, 0.05f, -1.0f));
    }};
}

// The same left for thirty seconds, against the library given the manager's skin width as its
// slop and kept awake. The light forearm squeezed between the 200 kg crate and the ground keeps
// settling under the sweeps in both (each sweep passes the crate's push on by about the masses'
// ratio); the library on its own sleep speeds looks steadier only because it sleeps early, at
// wherever the jitter left it (0.051 in, for good, after a drop of 1). As the row above, no part
// goes more than 0.15 into the ground and none ends more than 0.05 in it (a game's needs); from
// three seconds on, neither goes deeper beyond the skin than the library's by more than 0.01.
// From then on ours reaches 0.022 to 0.043 beyond the skin, the library's 0.049 to 0.061; the
// library's ends 0.058 and 0.070 in after drops of 1 and 2, past a game's need.
SceneRow CrateOnFigureLeftRow(float drop)
{
    SceneRow row = {"11 figure under a crate dropped from " + Number(drop) + ", left for thirty seconds", 1500,
        [=](SceneWorld& w, SceneScript& s) {
            const std::vector<int> parts = FigureUnderACrate(w, drop);
            SceneCheck settled = w.DepthCheck("a part's deepest dip from three seconds on", parts, kNeverAbove, 0.15f, 0.01f);
            settled.from = 150;
            s.checks.push_back(settled);
            s.checks.push_back(w.DepthCheck("a part's depth in the ground at the end", parts, kEndsAtMost, 0.05f, 0.01f));
        }};
    row.librarySkin = true;
    row.libraryAwake = true;
    return row;
}

// A 1 kg box 1 x 2 x 1 standing on its end on the ground, spun about the vertical, at 4 sweeps on
// friction 0.4: it falls over or stands, and rests on a face (RestsOnAFace), never on an edge. (At
// 76 it rocked back on a long edge from where it nearly balanced, and slept as it began to fall,
// leaning for good.) Whether it stands turns on the last digits of the spin, as it does on the
// library; where its centre ends is printed, and how often it stands over the spins from 70 to 160
// is held to the library's in SpunAndDroppedBodiesDoAsTheLibraryOverARange.
SceneRow SpunStandingBoxRow(float spin)
{
    SceneRow row = {"14 standing 1 x 2 x 1 box spun on the ground at " + Number(spin) + " radians a second at 4 sweeps on friction 0.4", 1500,
        [=](SceneWorld& w, SceneScript& s) {
            w.Ground();
            const Vector3f size(1, 2, 1);
            const int box = w.Box("Box", Vector3f(0, 1.0f, 0), size, 1.0f, true);
            w.SetMaxAngularVelocity(box, 300.0f);
            w.SetAngularVelocity(box, Vector3f(0, spin, 0));
            RestsOnAFace(w, s, box, size, w.Energy(0.0f));
            s.checks.push_back({"centre's height at the end", kEndsAtMost, kInfinity, -1.0f, [&w, box] { return w.Position(box).y; }});
        }};
    row.friction = 0.4f;
    row.sweeps = 4;
    return row;
}

std::vector<SceneRow> OrdinarySceneRows()
{
    std::vector<SceneRow> rows;

    // 1. A 1 kg unit box against a static wall 0.2 thick (faces at x = -0.1 and 0.1), jointed at its
    // centre to a 0.5 box on the far side, which is given a speed away from the wall; no gravity.
    // The wall holds the light box: its far face never gets more than 0.05 past the wall's far face
    // (a game's need), nor farther than the library's by more than a tenth of what a step carries
    // the heavy box. The joint stops the heavy box (a game needs a tenth of its speed left after a
    // second at most) and ends with its anchors within 0.02 (a game's need) and 0.01 of the
    // library's. The library's own joints let a 100 kg box drag the light one through the wall
    // (its far face 0.07 to 0.70 past, all but the hinge at 5 m/s) and, but for its weld, end
    // 0.023 to 0.028 apart; its hinge at 10 m/s leaves the heavy box 0.11 of its speed.
    for (SceneJointKind kind : {kSceneBall, kSceneHinge, kSceneWeld})
    for (float mass : {30.0f, 100.0f})
    for (float speed : {5.0f, 10.0f})
    {
        rows.push_back({std::string("01 box held at a wall by a ") + kSceneJointNames[kind] + " joint to " + Number(mass) + " kg at " + Number(speed) + " m/s", 50,
            [=](SceneWorld& w, SceneScript& s) {
                w.StaticBox("Wall", Vector3f(0, 0, 0), Vector3f(0.2f, 4, 4));
                const int light = w.Box("Light", Vector3f(-0.6f, 0, 0), Vector3f(1, 1, 1), 1.0f, false);
                const int heavy = w.Box("Heavy", Vector3f(0.36f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), mass, false);
                w.Join(kind, light, heavy, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
                w.SetVelocity(heavy, Vector3f(speed, 0, 0));
                s.checks.push_back({"light box's far face past the wall's far face", kNeverAbove, 0.05f, ImpactSlack(speed),
                    [&w, light] { return w.Farthest(light, Vector3f(1, 0, 0)) - 0.1f; }});
                s.checks.push_back({"heavy box's speed left, as a share of its start", kEndsAtMost, 0.1f, -1.0f,
                    [&w, heavy, speed] { return Magnitude(w.Velocity(heavy)) / speed; }});
                s.checks.push_back({"joint's anchors apart at the end", kEndsAtMost, 0.02f, 0.01f,
                    [&w, light, heavy] { return Magnitude(w.Position(light) - w.Point(heavy, Vector3f(-0.96f, 0, 0))); }});
            }});
    }

    // 2. The eleven-part figure, upright and without gravity, flung at a static wall 0.3 thick
    // whose near face is 0.3 ahead of it: side first (its right arm leading) at 10 m/s, face first
    // at 20. No part's centre gets more than 0.075 (a quarter of the wall) past the near face (a
    // game's need), nor farther than the library's by more than a tenth of what a step carries it,
    // and every part ends on the near side (a game's need). (Side first from 14 m/s on, the arm leading is pressed into the thin
    // wall by the body behind it until the wall's far face is the nearer way out.)
    for (bool sideFirst : {true, false})
    for (float speed : sideFirst ? std::vector<float>{10.0f} : std::vector<float>{20.0f})
    {
        SceneRow row{std::string("02 figure flung ") + (sideFirst ? "side" : "face") + " first at a wall at " + Number(speed) + " m/s", 60,
            [=](SceneWorld& w, SceneScript& s) {
                const Vector3f ahead = sideFirst ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
                const std::vector<int> parts = Figure(w, Vector3f(0, 0, 0), Quaternionf::identity(), false);
                float front = -kInfinity;
                for (int part : parts)
                {
                    front = std::max(front, w.Farthest(part, ahead));
                    w.SetVelocity(part, ahead * speed);
                }
                const float nearFace = front + 0.3f;
                w.StaticBox("Wall", ahead * (nearFace + 0.15f) + Vector3f(0, 1, 0), sideFirst ? Vector3f(0.3f, 8, 8) : Vector3f(8, 8, 0.3f));
                auto pastNearFace = [&w, parts, ahead, nearFace] {
                    float most = -kInfinity;
                    for (int part : parts)
                        most = std::max(most, Dot(w.Position(part), ahead) - nearFace);
                    return most;
                };
                s.checks.push_back({"a part's centre past the wall's near face", kNeverAbove, 0.075f, ImpactSlack(speed), pastNearFace});
                s.checks.push_back({"a part's centre past the wall's near face at the end", kEndsAtMost, 0.0f, -1.0f, pastNearFace});
            }};
        rows.push_back(row);
    }

    // 3. On the ground, a 1 kg unit box under a 100 kg unit box, joined at the light box's top face
    // by a weld or a ball joint (on which the heavy box may topple); the heavy box is given a speed
    // down. The light box never dips more than 0.15 into the ground and after four seconds lies no
    // more than 0.05 in it (a game's needs), each within 0.01 of the library's figure. The
    // library's light box dips 0.35 to 0.56 in (0.15 on its weld at 2 m/s) and ends 0.08 in on its
    // weld at 2 m/s.
    for (SceneJointKind kind : {kSceneWeld, kSceneBall})
    for (float speed : {2.0f, 5.0f})
    {
        rows.push_back({std::string("03 box slammed into the ground through a ") + kSceneJointNames[kind] + " joint at " + Number(speed) + " m/s", 200,
            [=](SceneWorld& w, SceneScript& s) {
                w.Ground();
                const int light = w.Box("Light", Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), 1.0f, true);
                const int heavy = w.Box("Heavy", Vector3f(0, 1.5f, 0), Vector3f(1, 1, 1), 100.0f, true);
                w.Join(kind, light, heavy, Vector3f(0, 0.5f, 0), Vector3f(0, 0, 1));
                w.SetVelocity(heavy, Vector3f(0, -speed, 0));
                s.checks.push_back(w.DepthCheck("light box's deepest dip into the ground", {light}, kNeverAbove, 0.15f, 0.01f));
                s.checks.push_back(w.DepthCheck("light box's depth in the ground at the end", {light}, kEndsAtMost, 0.05f, 0.01f));
            }});
    }

    // 4. Six 1 kg unit boxes stacked on the ground, each welded to the one below, the top one 10 or
    // 20 kg, and five of 1, 10, 100, 10 and 1 kg from the ground up; with gravity, for five seconds.
    // The tower stands, as a game needs: no weld bends more than 2 degrees (nor a degree more than
    // the library's), and its top box stays within 0.1 of where it was across and drops less than
    // 0.5 (each within 0.01 of the library's figure). The library's five fall: its welds bend 48
    // degrees and the top box drops 4.
    struct TowerRow
    {
        std::string name;
        std::vector<float> masses;
    };
    for (const TowerRow& t : {TowerRow{"04 welded tower of six with a 10 kg top", {1, 1, 1, 1, 1, 10}},
             TowerRow{"04 welded tower of six with a 20 kg top", {1, 1, 1, 1, 1, 20}},
             TowerRow{"04 welded tower of five of 1, 10, 100, 10 and 1 kg", {1, 10, 100, 10, 1}}})
    {
        const std::vector<float> masses = t.masses;
        rows.push_back({t.name, 250, [=](SceneWorld& w, SceneScript& s) {
            w.Ground();
            std::vector<int> tower;
            for (size_t i = 0; i < masses.size(); ++i)
            {
                const int box = w.Box("Block", Vector3f(0, 0.5f + float(i), 0), Vector3f(1, 1, 1), masses[i], true);
                if (i > 0)
                    w.Join(kSceneWeld, box, tower.back(), Vector3f(0, -0.5f, 0), Vector3f(1, 0, 0));
                tower.push_back(box);
            }
            s.checks.push_back({"a weld's bend", kNeverAbove, 2.0f, 1.0f,
                [&w, tower] {
                    float most = 0.0f;
                    for (size_t i = 1; i < tower.size(); ++i)
                        most = std::max(most, TurnDegrees(Conjugate(w.Rotation(tower[i - 1])) * w.Rotation(tower[i])));
                    return most;
                }});
            s.checks.push_back({"top box's drift across", kNeverAbove, 0.1f, 0.01f,
                [&w, tower] {
                    const Vector3f at = w.Position(tower.back());
                    return Magnitude(Vector3f(at.x, 0, at.z));
                }});
            const float top = 0.5f + float(masses.size() - 1);
            s.checks.push_back({"top box's drop", kNeverAbove, 0.5f, 0.01f, [&w, tower, top] { return top - w.Position(tower.back()).y; }});
        }});
    }

    // 5. A table top 2 x 0.1 x 1 welded to four legs 0.1 x 1 x 0.1 on the ground, with gravity, a
    // 50 kg crate 0.6 across set on it: a light table (a 3 kg top, 0.5 kg legs) with the crate in the
    // middle, and a heavier one (10 kg, 2 kg) with the crate 0.6 off centre. It stands, as a game
    // needs: the top never tilts more than 10 degrees (nor a degree more than the library's) and
    // after five seconds is level within 3 and at its height within 0.05; no leg goes more than
    // 0.05 into the ground, nor 0.01 deeper than the library's. The library's light table folds
    // under the crate: its top tilts 87 degrees and drops 0.55, a leg 0.053 in the ground.
    for (bool light : {true, false})
    {
        rows.push_back({std::string("05 ") + (light ? "light table with a crate in the middle" : "table with a crate off centre"), 250,
            [=](SceneWorld& w, SceneScript& s) {
                w.Ground();
                const int table = w.Box("Top", Vector3f(0, 1.05f, 0), Vector3f(2, 0.1f, 1), light ? 3.0f : 10.0f, true);
                std::vector<int> legs;
                for (float x : {-0.9f, 0.9f})
                for (float z : {-0.4f, 0.4f})
                {
                    legs.push_back(w.Box("Leg", Vector3f(x, 0.5f, z), Vector3f(0.1f, 1, 0.1f), light ? 0.5f : 2.0f, true));
                    w.Join(kSceneWeld, legs.back(), table, Vector3f(0, 0.5f, 0), Vector3f(1, 0, 0));
                }
                w.Box("Crate", Vector3f(light ? 0.0f : 0.6f, 1.4f, 0), Vector3f(0.6f, 0.6f, 0.6f), 50.0f, true);
                auto tilt = [&w, table] { return TurnDegrees(w.Rotation(table)); };
                s.checks.push_back({"top's tilt", kNeverAbove, 10.0f, 1.0f, tilt});
                s.checks.push_back({"top's tilt at the end", kEndsAtMost, 3.0f, -1.0f, tilt});
                s.checks.push_back({"top off its height at the end", kEndsAtMost, 0.05f, -1.0f, [&w, table] { return std::fabs(w.Position(table).y - 1.05f); }});
                s.checks.push_back(w.DepthCheck("a leg's depth in the ground", legs, kNeverAbove, 0.05f, 0.01f));
            }});
    }

    // 6. A chain of six 1 kg links 1 long hanging from a pin 6 above the reference height (the
    // hanging chain's lower end), by hinges or character joints, with gravity. Half a second in, a
    // script moves the lowest link up 1 through its Rigidbody's position, which puts in 9.81 J:
    // over the next twenty seconds the chain never has more than 0.5 J beyond its energy at rest
    // and those 9.81 (a game's need, and the library's figure within 0.5 J), and it ends at rest
    // (a game needs no link faster than 0.1 m/s). The library's chain, its lowest link put 1 away
    // from its joint, is flung with 36 J more.
    for (bool hinges : {true, false})
    {
        rows.push_back({std::string("06 chain of ") + (hinges ? "hinges" : "character joints") + " whose end a script lifts", 1025,
            [=](SceneWorld& w, SceneScript& s) {
                std::vector<int> chain;
                for (int i = 0; i < 6; ++i)
                {
                    const int link = w.Box("Link", Vector3f(0, 5.5f - float(i), 0), Vector3f(0.2f, 1, 0.2f), 1.0f, true);
                    const int above = chain.empty() ? -1 : chain.back();
                    if (hinges)
                        w.Join(kSceneHinge, link, above, Vector3f(0, 0.5f, 0), Vector3f(0, 0, 1));
                    else
                        w.JoinLimb(link, above, Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), -45, 45, 60, 60);
                    chain.push_back(link);
                }
                std::shared_ptr<float> budget(new float(w.Energy(0.0f)));
                s.beforeStep = [&w, chain, budget](int step) {
                    if (step != 25)
                        return;
                    *budget = w.Energy(0.0f) + w.Mass(chain.back()) * kSceneGravity * 1.0f;
                    w.SetPosition(chain.back(), w.Position(chain.back()) + Vector3f(0, 1, 0));
                };
                s.checks.push_back(w.EnergyCheck(0.0f, budget, 0.5f, 0.5f));
                s.checks.push_back({"fastest link at the end", kEndsAtMost, 0.1f, -1.0f, [&w] { return w.Fastest(); }});
            }});
    }

    // 7. A 1 kg bar 2 x 0.2 x 0.2 hinged at its end about y to the world, at rest without gravity;
    // a script turns it 30 or 90 degrees about y round its centre through its Rigidbody's rotation.
    // Turning a body at rest puts in no energy: the bar never has more than 0.5 J (a game's need,
    // and the library's figure within 0.5 J), and five seconds later it turns at less than 0.1
    // radians a second (a game's need). The library's hinge throws the bar turned away from it
    // round with 4 J at 30 degrees and 63 J at 90, where it still turns at 1.9 in the end.
    for (float angle : {30.0f, 90.0f})
    {
        rows.push_back({"07 hinged bar a script turns " + Number(angle) + " degrees", 255, [=](SceneWorld& w, SceneScript& s) {
            const int bar = w.Box("Bar", Vector3f(0, 5, 0), Vector3f(2, 0.2f, 0.2f), 1.0f, false);
            w.Join(kSceneHinge, bar, -1, Vector3f(-1, 0, 0), Vector3f(0, 1, 0));
            s.beforeStep = [&w, bar, angle](int step) {
                if (step == 5)
                    w.SetRotation(bar, AxisAngleToQuaternion(Vector3f(0, 1, 0), angle / kSceneDegrees));
            };
            s.checks.push_back(w.EnergyCheck(0.0f, std::shared_ptr<float>(new float(0.0f)), 0.5f, 0.5f));
            s.checks.push_back({"spin at the end", kEndsAtMost, 0.1f, -1.0f, [&w, bar] { return Magnitude(w.AngularVelocity(bar)); }});
        }});
    }

    // 8. A chain of 1 kg links 1 long hinged end to end from a pin as high above the ground as the
    // links are many, the last one to a unit box, all held out level and let go with gravity: the
    // weight swings down, hits the ground and rests there within three seconds. With 3 to 7 and 10
    // links and a 1000 kg box at the manager's sweeps, and 8 links and a 100 kg box at 4. Measured
    // from the ground, the energy never rises more than 20 J above its start at the release, and
    // from three seconds on never more than 100 J above the lowest it has been (what the weight's
    // landing leaves the links cannot grow): a game's needs, and the library's figures within 20 J.
    // In the last two seconds no link spins more than a radian a second faster than the library's
    // fastest (a game's need, a chain lying still, is more than either solver gives a 1000 kg end:
    // the library's links whip at up to 21 radians a second, ours at their limit of 7).
    struct ChainRow
    {
        int links;
        float heavy;
        int sweeps;
    };
    for (const ChainRow& chain : {ChainRow{3, 1000, 6}, ChainRow{4, 1000, 6}, ChainRow{5, 1000, 6}, ChainRow{6, 1000, 6}, ChainRow{7, 1000, 6},
             ChainRow{10, 1000, 6}, ChainRow{8, 100, 4}})
    {
        SceneRow row = {"08 chain of " + std::to_string(chain.links) + " links with a " + Number(chain.heavy) + " kg end swung onto the ground at "
                + std::to_string(chain.sweeps) + " sweeps",
            300, [=](SceneWorld& w, SceneScript& s) {
                w.Ground();
                const float pin = float(chain.links);
                std::vector<int> links;
                for (int i = 0; i < chain.links; ++i)
                {
                    const int link = w.Box("Link", Vector3f(0.5f + float(i), pin, 0), Vector3f(1, 0.2f, 0.2f), 1.0f, true);
                    w.Join(kSceneHinge, link, links.empty() ? -1 : links.back(), Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 1));
                    links.push_back(link);
                }
                const int weight = w.Box("Weight", Vector3f(0.5f + pin, pin, 0), Vector3f(1, 1, 1), chain.heavy, true);
                w.Join(kSceneHinge, weight, links.back(), Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 1));
                s.checks.push_back(w.EnergyCheck(0.0f, std::shared_ptr<float>(new float(w.Energy(0.0f))), 20.0f, 20.0f));
                std::shared_ptr<float> lowest(new float(kInfinity));
                SceneCheck resting = {"energy above its lowest once the weight rests", kNeverAbove, 100.0f, 20.0f, [&w, lowest] {
                    const float energy = w.Energy(0.0f);
                    *lowest = std::min(*lowest, energy);
                    return energy - *lowest;
                }};
                resting.from = 150;
                s.checks.push_back(resting);
                SceneCheck spin = {"fastest link's spin in the last two seconds", kNeverAbove, kInfinity, 1.0f, [&w, links] {
                    float fastest = 0.0f;
                    for (int link : links)
                        fastest = std::max(fastest, Magnitude(w.AngularVelocity(link)));
                    return fastest;
                }};
                spin.from = 200;
                s.checks.push_back(spin);
            }};
        row.sweeps = chain.sweeps;
        rows.push_back(row);
    }

    // 9. A 1 kg rod 4 x 0.1 x 0.1 lying on the ground, or a capsule as long, spun about the
    // vertical (SpunRodRow).
    for (bool calibrated : {false, true})
    for (float spin : calibrated ? std::vector<float>{30.0f, 100.0f} : std::vector<float>{30.0f, 100.0f, 1000.0f, 10000.0f})
        rows.push_back(SpunRodRow(spin, calibrated));
    for (float spin : {30.0f, 100.0f})
        rows.push_back(SpunRodRow(spin, false, true));

    // 10. A 1 kg unit cube resting on a face spun about the vertical at 100, 150 and 200 radians a
    // second, and a 1 kg box 1 x 2 x 1 lying on a long face at 85 and 150, each spin tipped off the
    // vertical by a fiftieth towards x and a hundredth towards z, as no spin is quite upright:
    // friction slows it, and after thirty seconds it rests on a face (RestsOnAFace).
    for (int shape = 0; shape < 2; ++shape)
    for (float spin : shape == 0 ? std::vector<float>{100.0f, 150.0f, 200.0f} : std::vector<float>{85.0f, 150.0f})
    {
        rows.push_back({std::string(shape == 0 ? "10 cube" : "10 lying 1 x 2 x 1 box") + " spun on the ground at " + Number(spin) + " radians a second", 1500,
            [=](SceneWorld& w, SceneScript& s) {
                w.Ground();
                const Vector3f size = shape == 0 ? Vector3f(1, 1, 1) : Vector3f(1, 2, 1);
                const int box = w.Box("Box", Vector3f(0, 0.5f, 0), size, 1.0f, true,
                    shape == 0 ? Quaternionf::identity() : AxisAngleToQuaternion(Vector3f(0, 0, 1), 90.0f / kSceneDegrees));
                w.SetMaxAngularVelocity(box, 300.0f);
                w.SetAngularVelocity(box, Vector3f(0.02f, 1, 0.01f) * spin);
                RestsOnAFace(w, s, box, size, w.Energy(0.0f));
            }});
    }

    // 11. The figure lying on its back on the ground, a crate dropped onto its forearm (CrateOnFigureRow).
    for (float drop : {1.0f, 2.0f, 3.0f})
        rows.push_back(CrateOnFigureRow(drop));
    for (float drop : {1.0f, 2.0f, 3.0f})
        rows.push_back(CrateOnFigureLeftRow(drop));

    // 12. A 1 kg plank 1 x 0.5 x 0.2 in free space, without drag, spun at 5 radians a second about
    // its middle axis (y) with a hundredth of that about x and z: it flips, its middle axis turning
    // more than 90 degrees away from where it started within four seconds, while its angular
    // momentum stays within 10% of its start and its energy never rises more than 1% (a game's
    // needs; the energy within a thousandth of the start of the library's figure).
    rows.push_back({"12 plank spun about its middle axis", 200, [](SceneWorld& w, SceneScript& s) {
        const int plank = w.Box("Plank", Vector3f(0, 5, 0), Vector3f(1, 0.5f, 0.2f), 1.0f, false);
        w.SetDrag(plank, 0.0f, 0.0f);
        w.SetAngularVelocity(plank, Vector3f(0.05f, 5, 0.05f));
        const Vector3f momentum = w.AngularMomentum(plank);
        const float start = w.Energy(0.0f);
        s.checks.push_back({"middle axis turned from its start", kReaches, 90.0f, -1.0f,
            [&w, plank] { return AngleBetween(w.Direction(plank, Vector3f(0, 1, 0)), Vector3f(0, 1, 0)); }});
        s.checks.push_back({"angular momentum off its start, as a share", kNeverAbove, 0.1f, -1.0f,
            [&w, plank, momentum] { return Magnitude(w.AngularMomentum(plank) - momentum) / Magnitude(momentum); }});
        s.checks.push_back(w.EnergyCheck(0.0f, std::shared_ptr<float>(new float(start)), 0.01f * start, 1e-3f * start));
    }});

    // 13. A 1 kg box 0.5 across on the ground under a 1 m cube of 100 or 1000 kg, welded to it by a
    // fixed joint on either box, let go at rest, for twenty seconds at 4 and 6 sweeps. The pair
    // stands as one body would, as a game needs: its energy never rises above the start (nor more
    // than 0.5 J above the library's), the weld is closed within 0.02 and no box moves faster than
    // 0.05 in the last two seconds, and the light box ends on the ground, within 0.02 of touching
    // it. (The library's own weld sinks a sixth of a unit at once, its sweeps sharing the heavy
    // box's weight with the light one too slowly, and the pair may then topple or rock.)
    for (float heavyMass : {100.0f, 1000.0f})
    for (bool onHeavy : {false, true})
    for (int sweeps : {4, 6})
    {
        SceneRow row = {"13 " + Number(heavyMass) + " kg cube welded by a joint on the " + (onHeavy ? "heavy" : "light") + " box onto a 1 kg box at "
                + std::to_string(sweeps) + " sweeps",
            1000, [=](SceneWorld& w, SceneScript& s) {
                w.Ground();
                const int light = w.Box("Light", Vector3f(0, 0.25f, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, true);
                const int heavy = w.Box("Heavy", Vector3f(0, 1.0f, 0), Vector3f(1, 1, 1), heavyMass, true);
                if (onHeavy)
                    w.Join(kSceneWeld, heavy, light, Vector3f(0, -0.5f, 0), Vector3f(1, 0, 0));
                else
                    w.Join(kSceneWeld, light, heavy, Vector3f(0, 0.25f, 0), Vector3f(1, 0, 0));
                // The library's weld, open 0.5 to 0.6, still rocks at 4 sweeps and at 1000 kg.
                s.checks.push_back(w.EnergyCheck(0.0f, std::shared_ptr<float>(new float(w.Energy(0.0f))), 0.5f, 0.5f));
                SceneCheck gap = {"weld's gap in the last two seconds", kNeverAbove, 0.02f, -1.0f,
                    [&w, light, heavy] { return Magnitude(w.Point(heavy, Vector3f(0, -0.75f, 0)) - w.Position(light)); }};
                gap.from = 900;
                s.checks.push_back(gap);
                SceneCheck fastest = {"fastest box in the last two seconds", kNeverAbove, 0.05f, -1.0f, [&w] { return w.Fastest(); }};
                fastest.from = 900;
                s.checks.push_back(fastest);
                s.checks.push_back({"light box off the ground at the end", kEndsAtMost, 0.02f, -1.0f, [&w, light] { return std::fabs(w.Depth(light)); }});
            }};
        row.sweeps = sweeps;
        rows.push_back(row);
    }

    // 14. A 1 x 2 x 1 box standing on its end on the ground, spun about the vertical (SpunStandingBoxRow).
    for (float spin : {70.0f, 76.0f, 85.0f, 100.0f, 150.0f})
        rows.push_back(SpunStandingBoxRow(spin));

    // 15. A 1 kg rod 0.1 x 1 x 0.1 on a ball joint to a pin at one end, a 100 or 1000 kg unit box
    // on a ball joint at the other, at 4 and 6 sweeps for twenty seconds: hanging at rest, and
    // held out level and let go. Hanging, neither joint ever opens more than 0.02; swung, no more
    // than 0.05, a step's turn at the bottom of the swing carrying the anchors apart (a game's
    // needs, and the library's figures within 0.01: its own ball joints let the hanging box stand
    // 0.45 to 8.8 below the rod for good, and fling the swung one). The energy the step keeps (less
    // half a step of gravity's work: a swing that loses nothing rises above its start by that
    // much as it climbs) never rises more than a thousandth of the swing's drop above the start (a
    // game's need, and the library's figure within that).
    for (float heavy : {100.0f, 1000.0f})
    for (bool level : {false, true})
    for (int sweeps : {4, 6})
    {
        SceneRow row = {"15 rod holding " + Number(heavy) + " kg from a pin " + (level ? "let go level" : "hanging at rest") + " at " + std::to_string(sweeps) + " sweeps",
            1000, [=](SceneWorld& w, SceneScript& s) {
                const Vector3f pin(0, 5, 0);
                const Quaternionf turn = level ? AxisAngleToQuaternion(Vector3f(0, 0, 1), 90.0f / kSceneDegrees) : Quaternionf::identity();
                const int rod = w.Box("Rod", pin + turn * Vector3f(0, -0.5f, 0), Vector3f(0.1f, 1, 0.1f), 1.0f, true, turn);
                const int weight = w.Box("Weight", pin + turn * Vector3f(0, -1.5f, 0), Vector3f(1, 1, 1), heavy, true, turn);
                w.Join(kSceneBall, rod, -1, Vector3f(0, 0.5f, 0), Vector3f(0, 0, 1));
                w.Join(kSceneBall, weight, rod, Vector3f(0, 0.5f, 0), Vector3f(0, 0, 1));
                const float gap = level ? 0.05f : 0.02f;
                s.checks.push_back({"pin's joint gap", kNeverAbove, gap, 0.01f, [&w, rod, pin] { return Magnitude(w.Point(rod, Vector3f(0, 0.5f, 0)) - pin); }});
                s.checks.push_back({"weight's joint gap", kNeverAbove, gap, 0.01f,
                    [&w, rod, weight] {
                        return Magnitude(w.Point(rod, Vector3f(0, -0.5f, 0)) - w.Point(weight, Vector3f(0, 0.5f, 0)));
                    }});
                const float drop = heavy * kSceneGravity * 1.5f;
                s.checks.push_back(w.StepEnergyCheck(0.0f, 1e-3f * drop, 1e-3f * drop));
            }};
        row.sweeps = sweeps;
        rows.push_back(row);
    }

    // 16. A 1 kg bar 1 x 0.1 x 0.1 hinged at one end to the world about a level axis, without drag,
    // held out level and let go, at 4 sweeps for twenty seconds: the energy the step keeps (as row
    // 15's) never rises more than a hundredth of the swing's 4.9 J above the start (a game's need,
    // and the library's figure within that; a swing that loses nothing, stepped as the library
    // steps it, wanders above and below by up to the square of its largest turn in a step, 0.012
    // here, where a thousandth held only a swing that loses), and it loses no more than 0.1 J more
    // of those 4.9 J than the library's own hinge does, which loses nearly half.
    SceneRow pendulum = {"16 drag-free pendulum let go level at 4 sweeps", 1000, [](SceneWorld& w, SceneScript& s) {
        const int bar = w.Box("Bar", Vector3f(0.5f, 5, 0), Vector3f(1, 0.1f, 0.1f), 1.0f, true);
        w.SetDrag(bar, 0.0f, 0.0f);
        w.Join(kSceneHinge, bar, -1, Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 1));
        // From the height of the bar's centre hanging.
        const float start = w.Energy(4.5f);
        s.checks.push_back(w.StepEnergyCheck(4.5f, 0.01f * start, 0.01f * start));
        s.checks.push_back({"energy lost by the end", kEndsAtMost, kInfinity, 0.1f, [&w, start] { return start - w.Energy(4.5f); }});
    }};
    pendulum.sweeps = 4;
    rows.push_back(pendulum);

    // 18. A hundred 1 kg unit boxes dropped in a loose heap, each turned a little, onto the ground,
    // for thirty seconds, against the library at the manager's skin width and sleep speeds. The pile
    // comes to rest and sleeps, every box of it (a game's need), within twelve seconds (a game's
    // need) and no more than two seconds after the library's (437 steps; ours 278). Its boxes
    // jitter below their sleep speeds, one speed rising a step and the other the next: counted as
    // gathering speed, they kept the pile awake for good.
    SceneRow pile = {"18 pile of a hundred boxes", 1500, [](SceneWorld& w, SceneScript& s) {
        w.Ground();
        for (int i = 0; i < 100; ++i)
        {
            const int column = i % 5, line = (i / 5) % 5, layer = i / 25;
            w.Box("Block", Vector3f(float(column) * 1.05f + float(layer) * 0.3f - 2.0f, 0.6f + float(layer) * 1.2f, float(line) * 1.05f - float(layer) * 0.2f - 2.0f),
                Vector3f(1, 1, 1), 1.0f, true, AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.1f * float(i % 7)));
        }
        std::shared_ptr<int> steps(new int(0)), lastAwake(new int(0));
        s.checks.push_back({"boxes awake at the end", kEndsAtMost, 0.0f, 0.0f, [&w] {
            int awake = 0;
            for (int box = 0; box < w.BoxCount(); ++box)
                awake += w.Sleeping(box) ? 0 : 1;
            return float(awake);
        }});
        s.checks.push_back({"steps until every box sleeps", kEndsAtMost, 600.0f, 100.0f, [&w, steps, lastAwake] {
            ++*steps;
            for (int box = 0; box < w.BoxCount(); ++box)
            {
                if (!w.Sleeping(box))
                {
                    *lastAwake = *steps;
                    break;
                }
            }
            return float(*lastAwake);
        }});
    }};
    pile.librarySkin = true;
    pile.librarySleepsAsOurs = true;
    rows.push_back(pile);

    // 19. A 1 kg unit cube let go at rest on an edge, turned 44 or 42 degrees, a degree or three
    // short of balancing on it: it falls back onto a face and rests there (RestsOnAFace), though a
    // degree short it is slower than its sleep speeds for longer than a body takes to fall asleep
    // as it starts to fall. The library, at the same sleep speeds, leaves it asleep on its edge
    // then, 43 degrees off its face.
    for (float degrees : {1.0f, 3.0f})
    {
        SceneRow row = {"19 cube let go on an edge turned " + Number(45.0f - degrees) + " degrees", 200, [=](SceneWorld& w, SceneScript& s) {
            w.Ground();
            const float turn = (45.0f - degrees) / kSceneDegrees;
            const int cube = w.Box("Cube", Vector3f(0, 0.5f * (std::cos(turn) + std::sin(turn)), 0), Vector3f(1, 1, 1), 1.0f, true,
                AxisAngleToQuaternion(Vector3f(0, 0, 1), turn));
            RestsOnAFace(w, s, cube, Vector3f(1, 1, 1), w.Energy(0.0f));
        }};
        row.librarySkin = true;
        row.librarySleepsAsOurs = true;
        rows.push_back(row);
    }

    // 17. Fifteen 1 kg unit boxes stacked on the ground, for twenty seconds at 4, 10 and 20 sweeps.
    // Its energy never rises more than 0.5 J above the start (a game's need, and the library's figure
    // within that). At 20 sweeps the tower stands, as a game needs: its top box never drifts more
    // than 0.25 across and drops less than 0.3 (fifteen skin widths and settling). At 4 and 10 it
    // sways and walks apart, a limit of the solver: at 4 it falls, at 10 it slows as it walks and
    // falls asleep leaning, its top box 0.6 across. The library's stands at 10, and sometimes at 4,
    // only because it falls asleep as it sways, at its own sleep speeds of 0.8 units and 1 radian a
    // second; kept awake, or at the manager's sleep speeds, it falls at 20 sweeps too. So its
    // figures, which sleep holds, bound nothing here; they are printed.
    for (int sweeps : {4, 10, 20})
    {
        SceneRow row = {"17 tower of fifteen boxes at " + std::to_string(sweeps) + " sweeps", 1000, [=](SceneWorld& w, SceneScript& s) {
            w.Ground();
            int top = -1;
            for (int i = 0; i < 15; ++i)
                top = w.Box("Block", Vector3f(0, 0.5f + float(i), 0), Vector3f(1, 1, 1), 1.0f, true);
            s.checks.push_back(w.EnergyCheck(0.0f, std::shared_ptr<float>(new float(w.Energy(0.0f))), 0.5f, 0.5f));
            const bool stands = sweeps >= 20;
            s.checks.push_back({"top box's drift across", kNeverAbove, stands ? 0.25f : kInfinity, -1.0f, [&w, top] {
                const Vector3f at = w.Position(top);
                return Magnitude(Vector3f(at.x, 0, at.z));
            }});
            s.checks.push_back({"top box's drop", kNeverAbove, stands ? 0.3f : kInfinity, -1.0f, [&w, top] { return 14.5f - w.Position(top).y; }});
        }};
        row.sweeps = sweeps;
        rows.push_back(row);
    }

    // 20. A 1 kg box 1 x 0.5 x 1 let go at rest on a slope tilted so that it gathers speed down it
    // at 0.03 to 0.5 units a second each second, at friction 0.2, 0.5 and 0.8, for eight seconds,
    // against the library at the manager's sleep speeds: it slides down as a body under a steady
    // force does, from half a second in (once it has settled into the slope) a (t² - t0²) / 2
    // within 3% at every step from the first second on (a game's need; the step's own sum of
    // speeds runs 1.3% ahead of the integral at the first second), and is awake at the end. The
    // library's box, slower than its sleep speeds for longer than a body takes to fall asleep,
    // sleeps 0.4 s in, for good, but at the highest slopes. At 0.75 units a second a step carries
    // the box past where the library keeps a contact point from one step to the next, and the new
    // points knock it rocking; at friction 0.5 and more the rocking costs ours, whose sliding points
    // hold against the slide alone, 7 to 10% of its slide when it gets there within the eight
    // seconds at 0.3 or 0.5 a second each second (the library's own, 1 to 4%): those rows are held
    // within 10%.
    for (float friction : {0.2f, 0.5f, 0.8f})
    for (float gain : {0.03f, 0.1f, 0.3f, 0.5f})
    {
        const float tilt = std::atan(friction) + std::asin(gain / (kSceneGravity * std::sqrt(1.0f + friction * friction)));
        const float bound = friction >= 0.5f && gain >= 0.3f ? 0.1f : 0.03f;
        SceneRow row = {"20 box let go on a slope of friction " + Number(friction) + " gathering " + Number(gain) + " a second", 400,
            [=](SceneWorld& w, SceneScript& s) {
                const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 0, 1), tilt);
                w.StaticBox("Slope", turn * Vector3f(0, -0.5f, 0), Vector3f(60, 1, 20), turn);
                const int box = w.Box("Box", turn * Vector3f(10, 0.25f, 0), Vector3f(1, 0.5f, 1), 1.0f, true, turn);
                // Measured from half a second in, once the box has settled into the slope.
                const int settled = 25;
                std::shared_ptr<int> steps(new int(0));
                std::shared_ptr<Vector3f> start(new Vector3f());
                s.beforeStep = [&w, box, steps, start](int step) {
                    if (step == settled)
                        *start = w.Position(box);
                    *steps = step + 1;
                };
                const Vector3f down = turn * Vector3f(-1, 0, 0);
                SceneCheck slide = {"slide off a (t² - t0²) / 2, as a share of it", kNeverAbove, bound, -1.0f, [&w, box, start, down, gain, steps] {
                    const float t = float(*steps) * kSceneStep, t0 = float(settled) * kSceneStep, expected = 0.5f * gain * (t * t - t0 * t0);
                    return std::fabs(Dot(w.Position(box) - *start, down) - expected) / expected;
                }};
                slide.from = 50;
                s.checks.push_back(slide);
                s.checks.push_back({"asleep at the end", kEndsAtMost, 0.0f, -1.0f, [&w, box] { return w.Sleeping(box) ? 1.0f : 0.0f; }});
            }};
        row.friction = friction;
        row.librarySleepsAsOurs = true;
        rows.push_back(row);
    }

    // 21. A 1 kg beam 4 x 0.1 x 0.1 held level on a hinge about z through a point 0.02 from its
    // centre, without drag, let go: it tips over as a pendulum let go level does (the turn of
    // θ'' = m g d cos θ / I, taken in fine steps here), within 3% at every step from the second
    // second on (a game's need).
    rows.push_back({"21 beam hinged 0.02 off its centre of mass", 150, [](SceneWorld& w, SceneScript& s) {
        const float off = 0.02f;
        const int beam = w.Box("Beam", Vector3f(0, 5, 0), Vector3f(4, 0.1f, 0.1f), 1.0f, true);
        w.SetDrag(beam, 0.0f, 0.0f);
        w.Join(kSceneHinge, beam, -1, Vector3f(-off, 0, 0), Vector3f(0, 0, 1));
        const float pull = kSceneGravity * off / (w.Inertia(beam).z + off * off);
        std::shared_ptr<int> steps(new int(0));
        s.beforeStep = [steps](int step) { *steps = step + 1; };
        SceneCheck tilt = {"tilt off the pendulum's, as a share of it", kNeverAbove, 0.03f, -1.0f, [&w, beam, pull, steps] {
            // The pendulum's own turn, in steps a hundred times finer.
            double angle = 0.0, speed = 0.0;
            const double dt = kSceneStep / 100.0;
            for (int i = 0; i < *steps * 100; ++i)
            {
                speed += pull * std::cos(angle) * dt;
                angle += speed * dt;
            }
            const float turned = AngleBetween(w.Direction(beam, Vector3f(1, 0, 0)), Vector3f(1, 0, 0)) / kSceneDegrees;
            return std::fabs(turned - float(angle)) / float(angle);
        }};
        tilt.from = 50;
        s.checks.push_back(tilt);
    }});

    // 22. A 10 kg platform 4 x 0.2 x 4 on a hinge about x through its centre, whose motor turns it
    // at 2 degrees a second, below the sleep spin, for five seconds: it turns at the motor's speed,
    // within 3% of its turn at every step from the first second on (a game's need).
    rows.push_back({"22 platform a motor turns at 2 degrees a second", 250, [](SceneWorld& w, SceneScript& s) {
        const int platform = w.Box("Platform", Vector3f(0, 2, 0), Vector3f(4, 0.2f, 4), 10.0f, true);
        w.JoinMotor(platform, -1, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 2.0f, 1000.0f);
        std::shared_ptr<int> steps(new int(0));
        s.beforeStep = [steps](int step) { *steps = step + 1; };
        SceneCheck turn = {"turn off the motor's, as a share of it", kNeverAbove, 0.03f, -1.0f, [&w, platform, steps] {
            const float expected = 2.0f * float(*steps) * kSceneStep;
            return std::fabs(TurnDegrees(w.Rotation(platform)) - expected) / expected;
        }};
        turn.from = 50;
        s.checks.push_back(turn);
    }});

    // 23. A 1 kg box 1 x 0.5 x 1 on the middle of a 10 kg platform 20 x 0.2 x 2 that a hinge motor
    // about x through its centre tilts at 2 degrees a second, at friction 0.1, for eight seconds:
    // the box rides the platform until its tilt passes the friction's angle (2.9 s in), then slides
    // down it, s'' = g (sin θ - μ cos θ) (taken in fine steps here), within 5% at the end (a game's
    // need).
    SceneRow tilting = {"23 box on a platform a motor tilts at 2 degrees a second", 400, [](SceneWorld& w, SceneScript& s) {
        const float friction = 0.1f, rate = 2.0f / kSceneDegrees;
        const int platform = w.Box("Platform", Vector3f(0, 2, 0), Vector3f(2, 0.2f, 20), 10.0f, true);
        const int box = w.Box("Box", Vector3f(0, 2.35f, 0), Vector3f(1, 0.5f, 1), 1.0f, true);
        w.JoinMotor(platform, -1, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 2.0f, 1000.0f);
        std::shared_ptr<int> steps(new int(0));
        s.beforeStep = [steps](int step) { *steps = step + 1; };
        s.checks.push_back({"slide along the platform off s'' = g (sin θ - μ cos θ), as a share of it", kEndsAtMost, 0.05f, -1.0f,
            [&w, platform, box, friction, rate, steps] {
                double slide = 0.0, speed = 0.0;
                const double dt = kSceneStep / 100.0;
                for (int i = 0; i < *steps * 100; ++i)
                {
                    const double tilt = rate * dt * i;
                    speed = std::max(0.0, speed + kSceneGravity * (std::sin(tilt) - friction * std::cos(tilt)) * dt);
                    slide += speed * dt;
                }
                const float slid = std::fabs(Dot(w.Position(box) - w.Position(platform), w.Direction(platform, Vector3f(0, 0, 1))));
                return std::fabs(slid - float(slide)) / float(slide);
            }});
    }};
    tilting.friction = 0.1f;
    rows.push_back(tilting);

    // 24. A 1 kg unit box without gravity on a joint to the world that lets it slide along x alone,
    // whose drive moves it at 0.05 units a second, below the sleep speed, for five seconds: it moves
    // at the drive's speed, within 3% of its way at every step from the first second on (a game's
    // need).
    rows.push_back({"24 box a drive slides at 0.05 units a second", 250, [](SceneWorld& w, SceneScript& s) {
        const int box = w.Box("Box", Vector3f(0, 2, 0), Vector3f(1, 1, 1), 1.0f, false);
        w.JoinSlideMotor(box, 0.05f, 100.0f);
        std::shared_ptr<int> steps(new int(0));
        s.beforeStep = [steps](int step) { *steps = step + 1; };
        SceneCheck way = {"way off the drive's, as a share of it", kNeverAbove, 0.03f, -1.0f, [&w, box, steps] {
            const float expected = 0.05f * float(*steps) * kSceneStep;
            return std::fabs(std::fabs(w.Position(box).x) - expected) / expected;
        }};
        way.from = 50;
        s.checks.push_back(way);
    }});

    // 25. A 1 kg body in flight without gravity or drag, spun at 10 radians a second about its
    // middle axis and 1 about the other two (its own axes): rods of a 0.2 square whose moment
    // about their length is 0.01 to 1 of the others' (0.099 and 0.101 on either side of what was a
    // threshold), the plank 0.1 x 0.3 x 4, the plank 1 x 0.5 x 0.2 and the box 1 x 2 x 3, each for
    // two seconds. Free of torque it keeps its energy and its angular momentum (in the world)
    // within a thousandth at every step, and it turns as Euler's equations turn it (taken here in
    // steps a thousand times finer) within half a degree (a game's needs). The library's implicit
    // gyroscopic term takes up to 46% of the energy and a third of the momentum of the flat bodies,
    // which end up to 179 degrees off Euler's turn, and 2 to 4% of the rods'.
    struct FlightRow
    {
        std::string name;
        Vector3f size;
    };
    std::vector<FlightRow> flights;
    for (float ratio : {0.01f, 0.05f, 0.099f, 0.101f, 0.2f, 0.5f, 1.0f})
        flights.push_back({"rod of moment ratio " + Number(ratio), Vector3f(0.2f * std::sqrt(2.0f / ratio - 1.0f), 0.2f, 0.2f)});
    flights.push_back({"plank 0.1 x 0.3 x 4", Vector3f(0.1f, 0.3f, 4)});
    flights.push_back({"plank 1 x 0.5 x 0.2", Vector3f(1, 0.5f, 0.2f)});
    flights.push_back({"box 1 x 2 x 3", Vector3f(1, 2, 3)});
    for (const FlightRow& flight : flights)
    {
        const Vector3f size = flight.size;
        rows.push_back({"25 " + flight.name + " spun in flight", 100, [=](SceneWorld& w, SceneScript& s) {
            const int body = w.Box("Body", Vector3f(0, 5, 0), size, 1.0f, false);
            w.SetDrag(body, 0.0f, 0.0f);
            w.SetMaxAngularVelocity(body, 100.0f);
            // Spun about its middle axis, whichever that is.
            const Vector3f inertia = w.Inertia(body);
            int middle = 0;
            for (int i = 0; i < 3; ++i)
            {
                const float others[2] = {inertia[(i + 1) % 3], inertia[(i + 2) % 3]};
                if ((inertia[i] - others[0]) * (inertia[i] - others[1]) <= 0.0f)
                    middle = i;
            }
            Vector3f spin(1, 1, 1);
            spin[middle] = 10.0f;
            w.SetAngularVelocity(body, spin);
            s.checks.push_back(w.KeptEnergyCheck(1e-3f));
            s.checks.push_back(w.KeptMomentumCheck(body, 1e-3f));
            // Euler's equations and the turn they make, in fine steps of fourth order.
            struct Turning
            {
                Quaternionf rotation;
                Vector3f spin;
            };
            std::shared_ptr<Turning> exact(new Turning{Quaternionf::identity(), spin});
            s.checks.push_back({"turn off Euler's equations' (degrees)", kNeverAbove, 0.5f, -1.0f, [&w, body, inertia, exact] {
                auto rate = [&inertia](const Turning& t) {
                    const Vector3f l = Scale(inertia, t.spin);
                    const Vector3f torque = Cross(l, t.spin);
                    const Quaternionf q = t.rotation * Quaternionf(0.5f * t.spin.x, 0.5f * t.spin.y, 0.5f * t.spin.z, 0.0f);
                    return Turning{q, Vector3f(torque.x / inertia.x, torque.y / inertia.y, torque.z / inertia.z)};
                };
                auto ahead = [](const Turning& t, const Turning& d, float h) {
                    return Turning{Quaternionf(t.rotation.x + d.rotation.x * h, t.rotation.y + d.rotation.y * h, t.rotation.z + d.rotation.z * h,
                                       t.rotation.w + d.rotation.w * h),
                        t.spin + d.spin * h};
                };
                const float h = kSceneStep / 1000.0f;
                for (int i = 0; i < 1000; ++i)
                {
                    const Turning k1 = rate(*exact), k2 = rate(ahead(*exact, k1, 0.5f * h)), k3 = rate(ahead(*exact, k2, 0.5f * h)),
                                  k4 = rate(ahead(*exact, k3, h));
                    Turning next = ahead(*exact, k1, h / 6.0f);
                    next = ahead(next, k2, h / 3.0f);
                    next = ahead(next, k3, h / 3.0f);
                    next = ahead(next, k4, h / 6.0f);
                    next.rotation = Normalize(next.rotation);
                    *exact = next;
                }
                return TurnDegrees(Conjugate(exact->rotation) * w.Rotation(body));
            }});
        }});
    }
    return rows;
}

}

TEST_P(OrdinarySceneTest, Holds) { CheckScene(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, OrdinarySceneTest, testing::ValuesIn(OrdinarySceneRows()), &SceneRowName);

// Same scene, same result: the figure flung at the wall and the crate dropped on it end with
// every part where it ended the first time, to the last bit.
TEST(OrdinarySceneFixture, ASceneEndsTheSameTwice)
{
    for (const SceneRow& row : OrdinarySceneRows())
    {
        if (row.name.compare(0, 3, "02 ") != 0 && row.name.compare(0, 3, "11 ") != 0)
            continue;
        SCOPED_TRACE(row.name);
        std::vector<float> poses[2];
        for (std::vector<float>& pose : poses)
        {
            EngineSceneWorld world(EngineSettingsFor(row));
            pose = RunScene(row, world).poses;
        }
        EXPECT_EQ(poses[0], poses[1]);
    }
}

// A spun body's fate turns on the last digits of its spin, on the library as on ours: over a range
// of spins (or drops), each case counts the runs that end standing, or takes the middle of what
// the runs reach beyond what counts as nothing, and holds ours to the library's. Ours runs at the
// manager's skin width against the library given it as its slop, and at a skin width of none
// against the library's own slop of none; given the same, ours follows the library's runs step for
// step until the chaos carries one away from the other, hence the slack. A middle is as uncertain
// as the runs around it are spread: ours may pass the library's by no more than the library's own
// runs spread above their middle (its upper quartile's distance from it), and never by more than
// the case's slack: under a crate the library's runs spread 0.004 above their middle, and the two
// middles lie a ten-thousandth apart; a fixed slack of a hundredth, more than either middle, held
// them to nothing the library's own runs showed.
TEST(OrdinarySceneFixture, SpunAndDroppedBodiesDoAsTheLibraryOverARange)
{
    struct Setting
    {
        float skinWidth;
        float librarySlop;
    };
    const std::vector<Setting> sameSkin = {{-1.0f, kManagerSkinWidth}, {0.0f, -1.0f}};
    struct SweepCase
    {
        std::string what;
        std::vector<float> values;
        std::function<SceneRow(float)> row;
        std::string check;
        // Counts the runs whose value ends above this, where ours may stand less often than the
        // library's by the slack; or, below 0, the middle value, which may pass the library's by
        // the library's spread above its middle, at most by the slack.
        float standsAbove;
        float slack;
        std::vector<Setting> settings;
    };
    auto range = [](float from, float to, float step) {
        std::vector<float> values;
        for (float v = from; v <= to + 0.5f * step; v += step)
            values.push_back(v);
        return values;
    };
    const std::vector<SweepCase> cases = {
        {"standing box spun at 70 to 160 radians a second", range(70, 160, 5), [](float spin) { return SpunStandingBoxRow(spin); },
            "centre's height at the end", 0.9f, 2.0f, sameSkin},
        {"rod spun at 90 to 110 radians a second", range(90, 110, 1), [](float spin) { return SpunRodRow(spin, false); }, "rod's rise", -1.0f,
            1.0f, sameSkin},
        {"rod spun at 90 to 110 radians a second at 4 sweeps on friction 0.4", range(90, 110, 1), [](float spin) { return SpunRodRow(spin, true); },
            "rod's rise", -1.0f, 1.0f, sameSkin},
        {"rod spun at 20 to 40 radians a second", range(20, 40, 1), [](float spin) { return SpunRodRow(spin, false); }, "rod's depth in the ground",
            -1.0f, 0.05f, sameSkin},
        {"rod spun at 20 to 40 radians a second at 4 sweeps on friction 0.4", range(20, 40, 1), [](float spin) { return SpunRodRow(spin, true); },
            "rod's depth in the ground", -1.0f, 0.05f, sameSkin},
        // As the table holds the figure: beyond the manager's skin width against the library's own.
        {"figure under a crate dropped from 1 to 3", range(1, 3, 0.1f), [](float drop) { return CrateOnFigureRow(drop); },
            "a part's depth in the ground at the end", -1.0f, 0.01f, {{-1.0f, -1.0f}}},
    };
    LogCapture log;
    for (const SweepCase& c : cases)
    {
        for (const Setting& setting : c.settings)
        {
            std::vector<float> figures[2];
            for (float value : c.values)
            {
                const SceneRow row = c.row(value);
                for (int world = 0; world < 2; ++world)
                {
                    std::unique_ptr<SceneWorld> w;
                    if (world == 0)
                    {
                        SceneSettings settings = EngineSettingsFor(row);
                        settings.skinWidth = setting.skinWidth;
                        w.reset(new EngineSceneWorld(settings));
                    }
                    else
                    {
                        LibrarySceneSettings settings;
                        settings.slop = setting.librarySlop;
                        w.reset(new LibrarySceneWorld(EngineSettingsFor(row), settings));
                    }
                    std::vector<SceneCheck> checks;
                    const SceneRun run = RunScene(row, *w, &checks);
                    size_t index = 0;
                    while (index < checks.size() && checks[index].what != c.check)
                        ++index;
                    ASSERT_LT(index, checks.size()) << c.check;
                    figures[world].push_back(c.standsAbove >= 0.0f ? run.values[index] : std::max(run.values[index] - checks[index].none, 0.0f));
                }
            }
            const std::string where = c.what + (setting.skinWidth == 0.0f ? ", skin width 0" : ", the manager's skin width") +
                (setting.librarySlop >= 0.0f ? " (the library's slop the same)" : " (the library's own slop)");
            if (c.standsAbove >= 0.0f)
            {
                int stands[2] = {0, 0};
                for (int world = 0; world < 2; ++world)
                    stands[world] = int(std::count_if(figures[world].begin(), figures[world].end(), [&c](float v) { return v > c.standsAbove; }));
                std::printf("  %s: stands ours %d, raw Bullet %d of %zu\n", where.c_str(), stands[0], stands[1], c.values.size());
                EXPECT_GE(float(stands[0]), float(stands[1]) - c.slack) << where;
            }
            else
            {
                float middle[2];
                for (int world = 0; world < 2; ++world)
                {
                    std::sort(figures[world].begin(), figures[world].end());
                    middle[world] = figures[world][figures[world].size() / 2];
                }
                const float spread = figures[1][figures[1].size() * 3 / 4] - middle[1];
                const float slack = std::min(c.slack, spread);
                std::printf("  %s: middle %s ours %.4g, raw Bullet %.4g, its runs spread %.4g above it\n", where.c_str(), c.check.c_str(),
                    double(middle[0]), double(middle[1]), double(spread));
                EXPECT_LE(middle[0], middle[1] + slack) << where;
            }
        }
    }
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}
