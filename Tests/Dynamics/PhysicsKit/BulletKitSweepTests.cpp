// Fast bodies swept over their steps on the Bullet back end: they keep their bounce, stay out of
// what they meet and fly their whole path, with raw Bullet's figures beside ours.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitTestSeams.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
const float kSweepStep = 0.02f;

enum SweepTarget
{
    kSweepWall,
    kSweepFloor,
    kSweepBody,
};
const char* const kSweepTargetNames[] = {"a wall", "the floor", "a body"};

enum SweepShape
{
    kSweepSphere,
    kSweepBox,
    kSweepCapsule,
};
const char* const kSweepShapeNames[] = {"sphere", "box", "capsule"};
// The shapes' sizes: a ball of 0.25 as the game's, a box 0.4 across, a capsule of radius 0.15
// standing 0.6 tall (its straight part 0.3).
const float kSweepBall = 0.25f, kSweepBoxHalf = 0.2f, kSweepCapsuleRadius = 0.15f, kSweepCapsuleLength = 0.3f;

KitShapeDesc SweptShape(SweepShape shape, uint16_t material)
{
    KitShapeDesc desc = shape == kSweepSphere ? KitShapeDesc::Sphere(kSweepBall)
        : shape == kSweepBox                  ? KitShapeDesc::Box(Vector3f(kSweepBoxHalf, kSweepBoxHalf, kSweepBoxHalf))
                                              : KitShapeDesc::Capsule(kSweepCapsuleRadius, kSweepCapsuleLength);
    desc.materialIndex = material;
    return desc;
}

// The radius of the largest ball inside the shape.
float SweptInner(SweepShape shape) { return shape == kSweepSphere ? kSweepBall : shape == kSweepBox ? kSweepBoxHalf : kSweepCapsuleRadius; }

// How far the shape reaches from its centre along x and down y.
float SweptReach(SweepShape shape, bool down)
{
    return shape == kSweepSphere ? kSweepBall
        : shape == kSweepBox     ? kSweepBoxHalf
                                 : kSweepCapsuleRadius + (down ? 0.5f * kSweepCapsuleLength : 0.0f);
}

// A row: a body flung along x at a wall or at a body at rest, both without gravity, or along -y
// onto the floor under gravity. The wall and the floor are 6 thick and the body it meets a 6 x 3
// x 3 box of 1 kg, so that a body unswept, as deep as a step carries it, still lies nearer the
// face it came through.
struct SweepRow
{
    SweepShape shape;
    SweepTarget target;
    float speed, bounce;
};

// The surface the body meets lies at 0 along its path; it starts this far before it, leading face
// to face, which no step of any speed in the table ends on.
const float kSweepApproach = 3.137f;

// What a run saw: the rebound (the speed the body leaves what it met with, relative to it, over
// the speed it came at) and how deep the body lay in the wall, floor or body at a step's end.
struct SweepRun
{
    float rebound = 0.0f;
    float deepest = 0.0f;
};

Vector3f SweepDirection(SweepTarget target) { return target == kSweepFloor ? Vector3f(0, -1, 0) : Vector3f(1, 0, 0); }

// The gravity of the kit's test world and of raw Bullet's.
const float kSweepGravity = 9.81f;

// The speed the body comes at what it meets with: the speed it was flung at, and onto the floor
// what its fall over the approach adds, by the law of a fall (v * v = v0 * v0 + 2 g d).
float SweepArrival(const SweepRow& row)
{
    return row.target == kSweepFloor ? std::sqrt(row.speed * row.speed + 2.0f * kSweepGravity * kSweepApproach) : row.speed;
}

// Steps enough for the body to reach what it meets and leave it.
int SweepSteps(float speed) { return int(std::ceil(kSweepApproach / (speed * kSweepStep))) + 12; }

SweepRun OursSwept(const SweepRow& row, bool sweeps)
{
    KitWorld world(&CreateBulletSDK);
    TestSeams::SetBulletSweeps(*world.scene, sweeps);
    KitMaterialDesc bouncy;
    bouncy.dynamicFriction = bouncy.staticFriction = 0.5f;
    bouncy.restitution = row.bounce;
    const uint16_t material = world.scene->CreateMaterial(bouncy)->GetMaterialIndex();
    const Vector3f along = SweepDirection(row.target);
    const float reach = SweptReach(row.shape, row.target == kSweepFloor);
    KitActor* body = world.AddBody(SweptShape(row.shape, material), along * -(kSweepApproach + reach));
    KitActor* other = nullptr;
    if (row.target == kSweepBody)
    {
        other = world.AddBody(BoxShape(Vector3f(3, 1.5f, 1.5f), 0, material), Vector3f(3, 0, 0));
        other->RaiseBodyFlag(kKitBodyDisableGravity);
    }
    else
        world.AddStaticBox(along * 3.0f, row.target == kSweepFloor ? Vector3f(8, 3, 8) : Vector3f(3, 8, 8), 0, material);
    if (row.target != kSweepFloor)
        body->RaiseBodyFlag(kKitBodyDisableGravity);
    body->SetLinearVelocity(along * row.speed);
    SweepRun run;
    for (int step = 0, steps = SweepSteps(row.speed); step < steps; ++step)
    {
        world.Step(1, kSweepStep);
        const float face = other != nullptr ? Dot(other->GetGlobalPosition(), along) - 3.0f : 0.0f;
        run.deepest = std::max(run.deepest, Dot(body->GetGlobalPosition(), along) + reach - face);
        const float leaving = other != nullptr ? Dot(other->GetLinearVelocity() - body->GetLinearVelocity(), along)
                                               : -Dot(body->GetLinearVelocity(), along);
        run.rebound = std::max(run.rebound, leaving / SweepArrival(row));
    }
    return run;
}

// The same on the library alone, as a user of it sets it up: without the sweeps, or with the
// sweeps the kit gives the body (a ball of its inner radius over a step longer than that).
SweepRun RawSwept(const SweepRow& row, bool sweeps)
{
    BulletReferenceWorld::Settings settings;
    settings.friction = 0.5f;
    settings.restitution = row.bounce;
    settings.keepAwake = true;
    BulletReferenceWorld world(settings);
    const Vector3f along = SweepDirection(row.target);
    const float reach = SweptReach(row.shape, row.target == kSweepFloor);
    const Vector3f start = along * -(kSweepApproach + reach);
    const int body = row.shape == kSweepSphere ? world.AddSphere(start, kSweepBall, 1.0f)
        : row.shape == kSweepBox ? world.AddBody(start, Vector3f(kSweepBoxHalf, kSweepBoxHalf, kSweepBoxHalf), 1.0f)
                                 : world.AddCapsule(start, kSweepCapsuleRadius, kSweepCapsuleLength, 1.0f, 0,
                                       AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f * 3.14159265f));
    if (sweeps)
    {
        world.SetSweep(body, SweptInner(row.shape), SweptInner(row.shape));
    }
    int other = -1;
    if (row.target == kSweepBody)
    {
        other = world.AddBody(Vector3f(3, 0, 0), Vector3f(3, 1.5f, 1.5f), 1.0f);
        world.SetUseGravity(other, false);
    }
    else
        world.AddStaticBox(along * 3.0f, row.target == kSweepFloor ? Vector3f(8, 3, 8) : Vector3f(3, 8, 8));
    if (row.target != kSweepFloor)
        world.SetUseGravity(body, false);
    world.SetVelocity(body, along * row.speed);
    SweepRun run;
    for (int step = 0, steps = SweepSteps(row.speed); step < steps; ++step)
    {
        world.Step(kSweepStep);
        const float face = other >= 0 ? Dot(world.GetPosition(other), along) - 3.0f : 0.0f;
        run.deepest = std::max(run.deepest, Dot(world.GetPosition(body), along) + reach - face);
        const float leaving = other >= 0 ? Dot(world.GetVelocity(other) - world.GetVelocity(body), along) : -Dot(world.GetVelocity(body), along);
        run.rebound = std::max(run.rebound, leaving / SweepArrival(row));
    }
    return run;
}
}

// A body fast enough to be swept leaves what it meets as the law of a bounce says: at the bounce
// of the two materials, e, times the speed it came at, relative to what it met. A sphere, a box and
// a capsule at 5 to 100 units a second, with bounces 0, 0.3 and 1, into a wall and into a body at
// rest (without gravity: it comes at the speed it was flung at) and onto the floor (under gravity:
// it comes at the speed its fall over the approach gives it). The rebound (the speed it leaves
// with over the speed it came at) is held within 0.03 of e; the same run unswept and raw Bullet's,
// unswept and with the sweeps it had (a ball of the inner radius over a step longer than that
// radius), are printed beside it. One kind of row has a reference of its own: with a bounce of 0,
// a body slower than its inner radius a step is not swept, and meets a body at rest as it does on
// the library alone, pushed back out at up to 0.07 of its speed: ours leaves no faster than raw
// Bullet's same run. No step leaves the swept body deeper in the wall or the floor than
// NoStepLeavesABodyDeepInTheWorld allows.
TEST(BulletKitSweep, ASweptBodyLeavesAtItsBounceTimesTheSpeedItCameAt)
{
    std::printf("  %-42s %5s %7s %9s %7s %9s\n", "rebound of", "e", "ours", "unswept", "raw", "raw swept");
    for (SweepShape shape : {kSweepSphere, kSweepBox, kSweepCapsule})
        for (SweepTarget target : {kSweepWall, kSweepFloor, kSweepBody})
            for (float bounce : {0.0f, 0.3f, 1.0f})
                for (float speed : {5.0f, 8.0f, 13.0f, 20.0f, 30.0f, 45.0f, 60.0f, 100.0f})
                {
                    const SweepRow row = {shape, target, speed, bounce};
                    char name[96];
                    std::snprintf(name, sizeof(name), "%s at %g into %s, bounce %g", kSweepShapeNames[shape], double(speed),
                        kSweepTargetNames[target], double(bounce));
                    SCOPED_TRACE(name);
                    const SweepRun ours = OursSwept(row, true), unswept = OursSwept(row, false);
                    const SweepRun raw = RawSwept(row, false), rawSwept = RawSwept(row, true);
                    std::printf("  %-42s %5.2f %7.3f %9.3f %7.3f %9.3f\n", name, double(bounce), double(ours.rebound), double(unswept.rebound),
                        double(raw.rebound), double(rawSwept.rebound));
                    if (bounce == 0.0f && target == kSweepBody && speed * kSweepStep < SweptInner(shape))
                        EXPECT_LE(ours.rebound, std::max(raw.rebound, 0.03f));
                    else
                        EXPECT_NEAR(ours.rebound, bounce, 0.03f);
                    if (target != kSweepBody)
                    {
                        EXPECT_LE(ours.deepest, 0.2f * SweptInner(shape) + KitWorld::kSkinWidth);
                    }
                }
}

// No step leaves a body deeper in a wall or the floor than a fifth of its inner radius, at any
// speed: a sphere, a box and a capsule flung at 1 to 100 units a second, across where the sweeps
// begin, from starts that leave it a step's distance short of the wall at every phase of a step;
// and the box turned to meet a wall with a corner. The skin width lies on top, as it does at rest.
// (The sweep takes a body's motion, not its turn: a box toppling from a corner onto the floor digs
// the edge that comes down in by what its turn carries that edge in a step, as it does unswept.)
TEST(BulletKitSweep, NoStepLeavesABodyDeepInTheWorld)
{
    for (SweepShape shape : {kSweepSphere, kSweepBox, kSweepCapsule})
        for (bool turned : {false, shape == kSweepBox})
            for (SweepTarget target : turned ? std::vector<SweepTarget>{kSweepWall} : std::vector<SweepTarget>{kSweepWall, kSweepFloor})
                for (float speed = 1.0f; speed <= 100.0f; speed *= 1.07f)
                    for (float phase : {0.0f, 0.25f, 0.5f, 0.75f})
                    {
                        SCOPED_TRACE(std::string(kSweepShapeNames[shape]) + (turned ? " turned" : "") + " at " + std::to_string(speed) + " into " +
                            kSweepTargetNames[target] + ", phase " + std::to_string(phase));
                        KitWorld world(&CreateBulletSDK);
                        const Vector3f along = SweepDirection(target);
                        // A box turned 45 degrees about two axes leads with a corner.
                        const Quaternionf turn = turned ? AxisAngleToQuaternion(Normalize(Vector3f(1, 0, 1)), 0.785398f) : Quaternionf::identity();
                        KitActorDesc desc;
                        KitBodyDesc body;
                        body.mass = 1.0f;
                        desc.body = &body;
                        desc.shapes.push_back(SweptShape(shape, 0));
                        desc.globalPose.rotation = turn;
                        desc.globalPose.position = along * -(1.0f + speed * kSweepStep * phase);
                        KitActor* flung = world.scene->CreateActor(desc);
                        if (target != kSweepFloor)
                            flung->RaiseBodyFlag(kKitBodyDisableGravity);
                        world.AddStaticBox(along * 3.0f, target == kSweepFloor ? Vector3f(8, 3, 8) : Vector3f(3, 8, 8));
                        flung->SetLinearVelocity(along * speed);
                        float deepest = -kSweepApproach;
                        for (int step = 0, steps = int(2.0f / (speed * kSweepStep)) + 6; step < steps; ++step)
                        {
                            world.Step(1, kSweepStep);
                            Vector3f low, high;
                            flung->GetShapes()[0]->GetWorldBounds(low, high);
                            deepest = std::max(deepest, target == kSweepFloor ? -low.y : high.x);
                        }
                        EXPECT_LE(deepest, 0.2f * SweptInner(shape) + KitWorld::kSkinWidth);
                    }
}

// A body in flight moves its whole path at every speed, swept or not: a sphere, a box and a capsule
// at 20 units a second up to 1e8 (two million units a step), along x over the floor, beside two
// other bodies flying alongside 3 units away, end 40 steps where their speed takes them.
TEST(BulletKitSweep, AFastBodyInFlightMovesItsWholePath)
{
    for (SweepShape shape : {kSweepSphere, kSweepBox, kSweepCapsule})
        for (float speed : {20.0f, 1e3f, 1e5f, 1e7f, 5e7f, 1e8f})
        for (float height : {5.0f, 0.3f})
        for (bool gravity : {false, height > 1.0f})
        {
            SCOPED_TRACE(std::string(kSweepShapeNames[shape]) + " at " + std::to_string(speed) + " h " + std::to_string(height) + (gravity ? " g" : ""));
            KitWorld world(&CreateBulletSDK);
            world.AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50));
            KitActor* bodies[3];
            for (int i = 0; i < 3; ++i)
            {
                bodies[i] = world.AddBody(SweptShape(shape, 0), Vector3f(0, height, 3.0f * float(i)));
                if (!gravity)
                    bodies[i]->RaiseBodyFlag(kKitBodyDisableGravity);
                bodies[i]->SetLinearVelocity(Vector3f(speed * (1.0f - 0.1f * float(i)), 0, 0));
            }
            for (int step = 1; step <= 40; ++step)
            {
                world.Step(1, kSweepStep);
                for (int i = 0; i < 3; ++i)
                {
                    const float path = speed * (1.0f - 0.1f * float(i)) * kSweepStep * float(step);
                    EXPECT_NEAR(bodies[i]->GetGlobalPosition().x, path, 1e-5f * path) << step << " body " << i;
                }
            }
        }
}

// A body of one shape turned on its body so that it stands as it did is swept as the shape alone
// is: an upright capsule, as the engine's capsule collider turns the kit's half round about x, and
// a sphere turned any way, flung at a wall at 1 to 100 units a second from every phase of a step,
// lie no deeper in it than the unturned shapes do (NoStepLeavesABodyDeepInTheWorld). Unswept, the
// capsule lay as deep as its step carried it: a player piece flicked through the ball passed it.
TEST(BulletKitSweep, AShapeTurnedOntoItselfIsSweptAsItIs)
{
    const struct
    {
        SweepShape shape;
        Quaternionf turn;
        const char* name;
    } turned[] = {
        {kSweepCapsule, AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.1415927f), "capsule turned half round about x"},
        {kSweepCapsule, AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f), "capsule turned about its own axis"},
        {kSweepSphere, AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f), "sphere turned"},
    };
    for (const auto& t : turned)
        for (float speed = 1.0f; speed <= 100.0f; speed *= 1.07f)
            for (float phase : {0.0f, 0.25f, 0.5f, 0.75f})
            {
                SCOPED_TRACE(std::string(t.name) + " at " + std::to_string(speed) + ", phase " + std::to_string(phase));
                KitWorld world(&CreateBulletSDK);
                KitActorDesc desc;
                KitBodyDesc body;
                body.mass = 1.0f;
                desc.body = &body;
                desc.shapes.push_back(SweptShape(t.shape, 0));
                desc.shapes.back().localPose.rotation = t.turn;
                desc.globalPose.position = Vector3f(-(1.0f + speed * kSweepStep * phase), 0, 0);
                KitActor* flung = world.scene->CreateActor(desc);
                flung->RaiseBodyFlag(kKitBodyDisableGravity);
                world.AddStaticBox(Vector3f(3, 0, 0), Vector3f(3, 8, 8));
                flung->SetLinearVelocity(Vector3f(speed, 0, 0));
                float deepest = -kSweepApproach;
                for (int step = 0, steps = int(2.0f / (speed * kSweepStep)) + 6; step < steps; ++step)
                {
                    world.Step(1, kSweepStep);
                    Vector3f low, high;
                    flung->GetShapes()[0]->GetWorldBounds(low, high);
                    deepest = std::max(deepest, high.x);
                }
                EXPECT_LE(deepest, 0.2f * SweptInner(t.shape) + KitWorld::kSkinWidth);
            }
}
