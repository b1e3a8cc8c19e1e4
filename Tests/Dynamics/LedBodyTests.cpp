// A body that a kinematic body leads through a joint, as a script moves the leader: it follows as a
// hand carries what it holds. The Bullet library alone (BulletReferenceWorld) runs each scene of
// the first table beside the kit, with the library's own joint, as the yardstick of what a joint
// may make of its leader's jumps.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const float kLedStep = 0.02f;

enum LedJoint
{
    kLedWeld,
    kLedHinge,
    kLedBall,
};
const char* const kLedJointNames[] = {"weld", "hinge", "ball joint"};

// One scene: a 1 kg unit box without gravity joined to a kinematic leader at an anchor at its
// centre or half a unit above it, by a joint of the kind on the box (or, `onLeader`, on the
// leader, as the game's finger handle holds its piece); the leader put `jump` along x once, or
// moved by it at each of `drags` steps, then left standing.
struct LedScene
{
    LedJoint kind;
    bool offCentre;
    float jump;
    int drags;
    bool onLeader = false;

    std::string Name() const
    {
        return std::string(kLedJointNames[kind]) + (offCentre ? " half a unit off the centre" : " at the centre") +
               (onLeader ? " on the leader" : "") + (drags > 0 ? ", dragged " : ", put ") + Number(jump) +
               (drags > 0 ? " a step for " + std::to_string(drags) + " steps" : " away");
    }
};

// How the led body went: the fastest its centre moved from the third step after the leader's last
// move on, and its speed and its anchor's distance from the leader's at the end.
struct LedRun
{
    float fastestAfter = 0.0f, endSpeed = 0.0f, endGap = 0.0f;
    // Its speed at the third step after the leader's last move.
    float firstAfter = 0.0f;
};

const int kLedStillSteps = 5;
const int kLedSettleSteps = 300;

template <class Place, class Step, class Speed>
LedRun RunLed(const LedScene& scene, const Vector3f& at, Place place, Step step, Speed speed)
{
    for (int i = 0; i < kLedStillSteps; ++i)
        step();
    LedRun run;
    const int moves = std::max(1, scene.drags);
    for (int i = 1; i <= moves + kLedSettleSteps; ++i)
    {
        if (i <= moves)
            place(at + Vector3f(scene.jump * float(i), 0, 0));
        step();
        if (i == moves + 3)
            run.firstAfter = speed();
        if (i >= moves + 3)
            run.fastestAfter = std::max(run.fastestAfter, speed());
    }
    run.endSpeed = speed();
    return run;
}

LedRun RunKit(const LedScene& scene)
{
    ScopedPhysics physics(&CreateBulletSDK);
    ScopedPhysicsTime time(kLedStep);
    const Vector3f centre(0, 5, 0), anchor(0, scene.offCentre ? 0.5f : 0.0f, 0);
    Rigidbody* led = physics.NewBoxBody("Led", centre);
    led->SetUseGravity(false);
    Transform* leaderTransform = physics.NewTransform("Leader", centre + anchor);
    Rigidbody* leader = ScopedPhysics::AddBody(*leaderTransform);
    leader->SetIsKinematic(true);
    leader->SetUseGravity(false);
    Transform& ledTransform = *led->QueryComponent<Transform>();
    Transform& holder = scene.onLeader ? *leaderTransform : ledTransform;
    Halvo::Joint* joint = nullptr;
    switch (scene.kind)
    {
        case kLedWeld:
            joint = AddComponentTo<Halvo::FixedJoint>(holder);
            break;
        case kLedHinge:
        {
            Halvo::HingeJoint* hinge = AddComponentTo<Halvo::HingeJoint>(holder);
            hinge->SetAxis(Vector3f(0, 0, 1));
            joint = hinge;
            break;
        }
        case kLedBall:
        {
            Halvo::ConfigurableJoint* ball = AddComponentTo<Halvo::ConfigurableJoint>(holder);
            ball->SetXMotion(0);
            ball->SetYMotion(0);
            ball->SetZMotion(0);
            for (void (Halvo::ConfigurableJoint::*free)(int) :
                {&Halvo::ConfigurableJoint::SetAngularXMotion, &Halvo::ConfigurableJoint::SetAngularYMotion, &Halvo::ConfigurableJoint::SetAngularZMotion})
                (ball->*free)(2);
            joint = ball;
            break;
        }
    }
    if (!scene.onLeader)
        joint->SetAnchor(anchor);
    joint->SetConnectedBody(scene.onLeader ? led : leader);
    LedRun run = RunLed(
        scene, centre + anchor, [&](const Vector3f& to) { leaderTransform->SetPosition(to); }, [&]() { physics.Manager().FixedUpdate(); },
        [&]() { return Magnitude(led->GetVelocity()); });
    run.endGap = Magnitude(ledTransform.TransformPoint(anchor) - leaderTransform->GetPosition());
    return run;
}

// The library's own joint, its leader put where the script puts it (a teleport) or moved there
// over the step by the library's own path for a kinematic body.
LedRun RunLibrary(const LedScene& scene, bool moves = false)
{
    BulletReferenceWorld::Settings settings;
    settings.gravity = Vector3f(0, 0, 0);
    BulletReferenceWorld world(settings);
    const Vector3f centre(0, 5, 0), anchor(0, scene.offCentre ? 0.5f : 0.0f, 0);
    const int led = world.AddBody(centre, Vector3f(0.5f, 0.5f, 0.5f), 1.0f);
    const int leader = world.AddKinematicBox(centre + anchor, Vector3f(0.05f, 0.05f, 0.05f));
    switch (scene.kind)
    {
        case kLedWeld:
            world.AddWeld(led, leader, centre + anchor);
            break;
        case kLedHinge:
            world.AddFreeHinge(led, leader, centre + anchor, Vector3f(0, 0, 1));
            break;
        case kLedBall:
            world.AddBall(led, leader, centre + anchor);
            break;
    }
    return RunLed(
        scene, centre + anchor,
        [&](const Vector3f& to) {
            if (moves)
                world.MovePose(leader, to, Quaternionf::identity());
            else
                world.SetPose(leader, to, Quaternionf::identity());
        },
        [&]() { world.Step(kLedStep); }, [&]() { return Magnitude(world.GetVelocity(led)); });
}
}

// A leader put 0.05 to 500 units away at once, or dragged 0.05 or 0.5 a step, by a weld, a hinge
// or a ball joint anchored at the led body's centre or off it. Welded, or held at its centre, the
// led body is carried along with its leader, arrives with it and stops with it: from the third
// step after the leader's last move it is never faster than the library's own joint makes it, and
// it ends at rest where the joint holds it. Held off its centre by a hinge or a ball joint, it is
// swung round its anchor by its leader's moves, as the library's own joint swings it (at up to 42
// units a second after a jump of 5), and goes on turning there once its leader stops: set going at
// the leader's speed, it swings round its anchor at no more than that speed beside it, so it is
// never flung faster than twice its leader's speed; from the third step after the leader's last
// move it never goes faster than it went then, but for the step's wobble round the circle at the
// body's spin limit (0.8%); and its anchor stays on its leader's. Either way it gains no energy its
// leader did not give it.
TEST(LedBodyTest, NoBodyGainsEnergyFromItsLeadersMoves)
{
    std::vector<LedScene> scenes;
    for (LedJoint kind : {kLedWeld, kLedHinge, kLedBall})
        for (bool offCentre : {false, true})
        {
            for (float jump : {0.05f, 0.5f, 5.0f, 50.0f, 500.0f})
                scenes.push_back({kind, offCentre, jump, 0});
            for (float drag : {0.05f, 0.5f})
                scenes.push_back({kind, offCentre, drag, 50});
        }
    scenes.push_back({kLedWeld, false, 5.0f, 0, true});
    scenes.push_back({kLedWeld, false, 0.05f, 50, true});
    for (const LedScene& scene : scenes)
    {
        SCOPED_TRACE(scene.Name());
        const LedRun ours = RunKit(scene), library = RunLibrary(scene), moved = RunLibrary(scene, true);
        std::printf("[ led body ] %-60s fastest from the third step: ours %9.3f, the library's %9.3f, moved %9.3f; at the end ours %9.3f\n",
            scene.Name().c_str(), double(ours.fastestAfter), double(library.fastestAfter), double(moved.fastestAfter), double(ours.endSpeed));
        if (scene.kind != kLedWeld && scene.offCentre)
        {
            EXPECT_LE(ours.fastestAfter, 2.0f * scene.jump / kLedStep);
            EXPECT_LE(ours.fastestAfter, ours.firstAfter * 1.02f + 1e-3f);
            EXPECT_LT(ours.endGap, 0.01f);
            continue;
        }
        EXPECT_LE(ours.fastestAfter, library.fastestAfter + 1e-3f);
        EXPECT_LT(ours.endSpeed, 1e-3f);
        EXPECT_LT(ours.endGap, 1e-3f * std::max(1.0f, scene.jump));
    }
}

// The game's finger: a piece without gravity or turn, welded to a kinematic handle, which a finger
// drags at 3 to 60 units a second into a ball lying a unit from a wall and on 2 units past the
// wall's face, frame by frame (60 a second) between the steps (50 a second); the piece ignores the
// wall and the ground, as the game's pieces do, and everything bounces as the game's turf does.
namespace
{
struct PressRun
{
    // How much faster than it moved over a step the ball read after it; the highest and lowest the
    // piece's centre stood; how far the piece got past the ball's centre; the ball's speed at the end.
    float overspeed = 0.0f, pieceHigh = -1e9f, pieceLow = 1e9f, pieceThrough = -1e9f, endSpeed = 0.0f;
};

PressRun PressIntoAWall(float speed)
{
    ScopedPhysics physics(&CreateBulletSDK);
    ScopedPhysicsTime time(kLedStep);
    physics.Manager().SetSolverIterationCount(8);
    physics.Manager().SetBounceThreshold(2.0f);
    physics.Manager().SetMinPenetrationForPenalty(0.01f);
    PhysicMaterial* turf = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    turf->Reset();
    turf->SetDynamicFriction(0.5f);
    turf->SetStaticFriction(0.6f);
    turf->SetBouncyness(0.3f);
    physics.Manager().SetDefaultMaterialReference(turf);
    const float radius = 0.25f, wallFace = 5.0f, start = 3.0f, past = 2.0f;
    Transform* ground = physics.NewTransform("Ground", Vector3f(0, -0.5f, 0));
    BoxCollider* groundBox = AddComponentTo<BoxCollider>(*ground);
    groundBox->SetSize(Vector3f(40, 1, 40));
    Transform* wall = physics.NewTransform("Wall", Vector3f(wallFace + 0.15f, 2.0f * radius, 0));
    BoxCollider* wallBox = AddComponentTo<BoxCollider>(*wall);
    wallBox->SetSize(Vector3f(0.3f, 4.0f * radius, 40));
    Rigidbody* ball = physics.NewBody("Ball", Vector3f(wallFace - 1.0f, radius, 0));
    ball->SetAngularDrag(3.0f);
    AddComponentTo<SphereCollider>(*ball->QueryComponent<Transform>())->SetRadius(radius);
    Rigidbody* piece = physics.NewBody("Piece", Vector3f(start, radius, 0));
    SphereCollider* shell = AddComponentTo<SphereCollider>(*piece->QueryComponent<Transform>());
    shell->SetRadius(0.3f);
    piece->SetUseGravity(false);
    piece->SetFreezeRotation(true);
    physics.Manager().IgnoreCollision(*shell, *groundBox, true);
    physics.Manager().IgnoreCollision(*shell, *wallBox, true);
    Transform* handle = physics.NewTransform("Handle", Vector3f(start, radius, 0));
    Rigidbody* handleBody = ScopedPhysics::AddBody(*handle);
    handleBody->SetIsKinematic(true);
    handleBody->SetUseGravity(false);
    handleBody->SetFreezeRotation(true);
    AddComponentTo<Halvo::FixedJoint>(*handle)->SetConnectedBody(piece);
    for (int i = 0; i < 10; ++i)
        physics.Manager().FixedUpdate();

    PressRun run;
    Transform& ballTransform = *ball->QueryComponent<Transform>();
    Transform& pieceTransform = *piece->QueryComponent<Transform>();
    float x = start;
    Vector3f last = ballTransform.GetPosition();
    for (int frame = 0, steps = 0; steps < 200; ++frame)
    {
        x = std::min(wallFace + past, x + speed / 60.0f);
        handle->SetPosition(Vector3f(x, radius, 0));
        if ((frame + 1) * 50 / 60 == frame * 50 / 60)
            continue;
        ++steps;
        physics.Manager().FixedUpdate();
        const Vector3f at = ballTransform.GetPosition();
        run.overspeed = std::max(run.overspeed, Magnitude(ball->GetVelocity()) - Magnitude(at - last) / kLedStep);
        last = at;
        const Vector3f p = pieceTransform.GetPosition();
        run.pieceHigh = std::max(run.pieceHigh, p.y);
        run.pieceLow = std::min(run.pieceLow, p.y);
        run.pieceThrough = std::max(run.pieceThrough, p.x - at.x);
    }
    run.endSpeed = Magnitude(ball->GetVelocity()) + Magnitude(piece->GetVelocity());
    DestroyObject(turf);
    return run;
}
}

// The piece stops where the ball, pinned at the wall, holds it back: it never gets past the ball's
// centre, nor rises over it or dips under it, while its finger goes on past the wall; the ball
// reads no speed it does not have beyond what the finger's push gives it within a step (the most a
// finger moves in a step is two frames' worth, when two frames fall between steps), and both come
// to rest once the finger stops. Driven on to close its whole gap whatever held it, the piece read
// the ball at 160 to 330 units a second while it hardly moved, and threw it up over the wall. The
// speeds are a finger's press, up to 27 units a second (10 points a frame); a faster one strikes
// the ball, which leaves the wall at its bounce rather than being pinned.
TEST(LedBodyTest, APieceHeldBackByAPinnedBallGivesWay)
{
    for (float speed : {3.0f, 10.0f, 27.0f})
    {
        SCOPED_TRACE(speed);
        const PressRun run = PressIntoAWall(speed);
        EXPECT_LE(run.overspeed, 2.0f * speed / 60.0f / kLedStep);
        EXPECT_LT(run.pieceThrough, 0.0f);
        EXPECT_LT(run.pieceHigh, 0.25f + 0.02f);
        EXPECT_GT(run.pieceLow, 0.25f - 0.02f);
        EXPECT_LT(run.endSpeed, 0.05f);
    }
}
