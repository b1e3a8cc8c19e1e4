#pragma once
// Scenes drawn at random from a seed, run through the engine's components and on the Bullet
// library alone (SceneWorlds.h, the library with its own continuous collision for every body and
// kinematic bodies moved by its own velocity path), and held to laws that hold for every scene,
// whatever it is made of: no energy gained beyond the library's twin and a stated tolerance; a
// scene let go at rest on flat ground stays at rest; a kinematic body that never moves answers as
// the world does; nothing passes a static wall; no pair ends deeper in each other than in the
// library's twin and a stated tolerance; and the same scene gives the same bits. The families of
// ordinary scenes were drawn around what each rule of the kit is for; these are drawn from
// nothing, so that a rule's reach beyond its scene is found by a run, not by a review.
//
// A scene has a text form (WriteScene, ReadScene) in which a failing one, shrunk, is kept in
// Fuzz/Dynamics/corpus/scene_laws; the tests replay the kept ones and a fixed range of seeds, and
// the fuzz program fuzz_scene_laws runs whatever libFuzzer hands it (a scene's text, or any bytes
// as a seed).
#include "Tests/Dynamics/Support/SceneWorlds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SceneLaws
{
enum Law
{
    kEnergy,
    kStaysAtRest,
    kStillKinematic,
    kPassesWall,
    kEndsDeeper,
    kSameBits,
    kLawCount,
};
extern const char* const kLawNames[kLawCount];

// A moving body: its shape, pose and mass, and the speed and spin it is let go with.
struct Body
{
    SceneShape shape;
    Vector3f position;
    Quaternionf rotation = Quaternionf::identity();
    float mass = 1.0f;
    Vector3f velocity;
    Vector3f spin;
};

// A static box: a wall, thin or thick, turned about the upright by the yaw (radians).
struct Wall
{
    Vector3f position;
    Vector3f size;
    float yaw = 0.0f;
};

// A kinematic box and what its script does with it each step: nothing; puts it `way` farther on
// every `period` steps; moves it at the velocity `way` over each step; or turns it about the axis
// at the spin (radians a second) where it stands.
struct Mover
{
    enum Script
    {
        kStill,
        kPut,
        kMoved,
        kTurned,
    };
    Vector3f position;
    Vector3f size;
    Script script = kStill;
    Vector3f way;
    Vector3f axis = Vector3f(0, 1, 0);
    float spin = 0.0f;
    int period = 10;
};

// A joint of the body to a body, the world or a mover, its anchor and axis in the body's own
// space, and its kind's settings.
struct Link
{
    enum Kind
    {
        kBall,
        kHinge,
        kWeld,
        kConfigurableHinge,
        kLimb,
        kSpring,
        kMotor,
        kSpringHinge,
        kSlider,
        kKindCount,
    };
    enum To
    {
        kToBody,
        kToWorld,
        kToMover,
    };
    Kind kind = kBall;
    int body = 0;
    To to = kToWorld;
    // The body or mover joined to, by its number; unused for the world.
    int other = 0;
    Vector3f anchor;
    Vector3f axis = Vector3f(1, 0, 0);
    // A limb's twist limits and swings (degrees); a spring's or a spring hinge's spring and damper;
    // a motor's speed (degrees a second, or units for a slider) and force.
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

struct Scene
{
    // Let go at rest on flat ground: every body resting on the ground or on a box, nothing moving.
    bool atRest = false;
    bool ground = true;
    int steps = 100;
    float friction = kDefaultFriction;
    float bounce = 0.0f;
    std::vector<Body> bodies;
    std::vector<Wall> walls;
    std::vector<Mover> movers;
    std::vector<Link> links;
    // A kept scene that still breaks a law, for a fault not mended yet: the fault's number, which
    // its note names.
    int known = 0;
    // What the kept scene is, as lines of its text form's comments.
    std::string note;
};

// The scene of the seed: 1 to 40 bodies of every shape (one box, a sphere, a capsule along any of
// its axes, two boxes as one body), of 0.1 to 100 kg, under one bounce and friction of 0 to 1;
// joints of every kind between them, to the world and to kinematic bodies; kinematic bodies still,
// put, moved or turned by their scripts; the ground, walls and thin walls; speeds up to 200 units
// a second and spins up to 30 radians a second; bodies apart by gaps from touching to a unit,
// side by side, stacked and aimed at each other. About a third of the seeds draw a scene at rest.
Scene DrawScene(uint64_t seed);

std::string WriteScene(const Scene& scene);
// False for text that is no scene, or whose numbers, counts or references are out of range.
bool ReadScene(const std::string& text, Scene& scene);

struct Verdict
{
    // The laws the scene breaks, each with a line of figures: ours, raw Bullet's, the bound.
    bool broken[kLawCount] = {};
    std::string lines[kLawCount];
    // The first step at which the law was seen broken, where a step says it.
    int step[kLawCount] = {};

    bool Any() const;
    std::string Report() const;
};

// Runs the scene on the components twice and on the library (and, where it holds a still
// kinematic body, each again with that body made a wall), and judges it by every law.
Verdict JudgeScene(const Scene& scene);

// The smallest scene found, taking out one part at a time (kinematic bodies, joints, walls,
// bodies) and shortening it, that still breaks the law.
Scene ShrinkScene(const Scene& scene, Law law);

// The fuzz target: the input read as a scene's text, or else taken as a seed; false, with the
// scene and what it breaks on stderr, where it breaks a law and is not a known fault's.
bool FuzzOne(const uint8_t* data, size_t size);
}
