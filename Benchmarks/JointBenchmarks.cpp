// A chain of 20 hinged links with motors and limits, 10 weights on spring joints and 10 blocks
// whose configurable joints drive them along x, their targets flipped every 50 steps; and 10, 100
// and 1,000 chains of five such links hanging side by side; and a busy scene (ten boxes pushed to
// and fro, a door a motor swings, a car driving round) with and without a 100 kg cube welded onto
// a 1 kg box beside it, which the solver solves exactly. Each as game objects with joint
// components stepped by the physics manager, against the same constraints built on Bullet
// directly with the springs' forces applied by hand; the chains of each size are stepped in turn
// with Bullet's, in one loop. Each reports the mean (and for the one chain the 99th percentile) of
// a step in microseconds of the thread's processor time, and the components' mean as a ratio to
// Bullet's.
#include "Benchmarks/Support/PhysicsManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tests/Dynamics/Support/BusyNeighbour.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
const int kLinks = 20;
const int kSprings = 10;
const int kSliders = 10;
const float kStep = 0.02f;
// The scene starts again after this many steps; the sliders' targets flip every kFlipSteps.
const int kStepsPerRun = 250;
const int kFlipSteps = 50;
const int kSolverIterations = 6;

const Vector3f kLinkSize(1.0f, 0.2f, 0.2f);
const float kLimitDegrees = 30.0f;
const float kMotorDegrees = 45.0f;
const float kMotorForce = 5.0f;
const float kSpringMax = 1.0f;
const float kSpring = 30.0f;
const float kSpringDamper = 0.5f;
const float kSliderTarget = 1.0f;
const float kDriveSpring = 100.0f;
const float kDriveDamper = 5.0f;

Vector3f LinkCentre(int i) { return Vector3f(0.5f + float(i), 20.0f, 0.0f); }
Vector3f WeightCentre(int i) { return Vector3f(30.0f + 2.0f * float(i), 20.0f, 0.0f); }
Vector3f BlockCentre(int i) { return Vector3f(60.0f + 2.0f * float(i), 20.0f, 0.0f); }
float Target(int step) { return (step / kFlipSteps) % 2 == 0 ? kSliderTarget : -kSliderTarget; }

// Scenes as game objects: each body a Rigidbody and a BoxCollider, kept awake.
struct ComponentScene : PhysicsManagers
{
    ComponentScene()
        : PhysicsManagers([](TimeManager& time) { time.SetFixedDeltaTime(kStep); })
    {
        physics->SetSolverIterationCount(kSolverIterations);
    }
    ~ComponentScene()
    {
        for (Halvo::GameObject* gameObject : objects)
            DestroyObject(gameObject);
    }
    Halvo::GameObject& Body(const Vector3f& position, const Vector3f& size)
    {
        Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
        gameObject->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        transform->SetPosition(position);
        Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
        body->Reset();
        gameObject->AddComponent(body);
        body->SetSleepVelocity(0.0f);
        body->SetSleepAngularVelocity(0.0f);
        BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
        box->Reset();
        box->SetSize(size);
        gameObject->AddComponent(box);
        objects.push_back(gameObject);
        return *gameObject;
    }
    // Set up while its game object is inactive, so that its first kit joint is its only one.
    template <class T>
    T* Joint(Halvo::GameObject& gameObject, const Vector3f& anchor, const Vector3f& axis, Rigidbody* connected)
    {
        gameObject.Deactivate(Halvo::kNormalDeactivate);
        T* joint = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        joint->Reset();
        joint->SetAnchor(anchor);
        joint->SetAxis(axis);
        gameObject.AddComponent(joint);
        if (connected != nullptr)
            joint->SetConnectedBody(connected);
        gameObject.Activate();
        return joint;
    }
    // A link hinged at its left end about z to the one before (the world for none), turning by
    // its motor within its limits.
    Rigidbody* Link(const Vector3f& centre, Rigidbody* previous)
    {
        Halvo::GameObject& link = Body(centre, kLinkSize);
        Halvo::HingeJoint* hinge = Joint<Halvo::HingeJoint>(link, Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 1), previous);
        JointLimits limits;
        limits.min = -kLimitDegrees;
        limits.max = kLimitDegrees;
        hinge->SetLimits(limits);
        JointMotor motor;
        motor.targetVelocity = kMotorDegrees;
        motor.force = kMotorForce;
        hinge->SetMotor(motor);
        hinge->SetUseLimits(true);
        hinge->SetUseMotor(true);
        return link.QueryComponent<Rigidbody>();
    }

    std::vector<Halvo::GameObject*> objects;
};

struct ComponentJoints : ComponentScene
{
    ComponentJoints()
    {

        Rigidbody* previous = nullptr;
        for (int i = 0; i < kLinks; ++i)
            previous = Link(LinkCentre(i), previous);
        for (int i = 0; i < kSprings; ++i)
        {
            Halvo::GameObject& weight = Body(WeightCentre(i), Vector3f(0.5f, 0.5f, 0.5f));
            Halvo::SpringJoint* spring = Joint<Halvo::SpringJoint>(weight, Vector3f(0, 0, 0), Vector3f(1, 0, 0), nullptr);
            spring->SetMinDistance(0.0f);
            spring->SetMaxDistance(kSpringMax);
            spring->SetSpring(kSpring);
            spring->SetDamper(kSpringDamper);
        }
        for (int i = 0; i < kSliders; ++i)
        {
            Halvo::GameObject& block = Body(BlockCentre(i), Vector3f(0.5f, 0.5f, 0.5f));
            Halvo::ConfigurableJoint* slider = Joint<Halvo::ConfigurableJoint>(block, Vector3f(0, 0, 0), Vector3f(1, 0, 0), nullptr);
            slider->SetYMotion(0);
            slider->SetZMotion(0);
            slider->SetAngularXMotion(0);
            slider->SetAngularYMotion(0);
            slider->SetAngularZMotion(0);
            JointDrive drive;
            drive.mode = 1;
            drive.positionSpring = kDriveSpring;
            drive.positionDamper = kDriveDamper;
            drive.maximumForce = 1000.0f;
            slider->SetXDrive(drive);
            slider->SetTargetPosition(Vector3f(kSliderTarget, 0, 0));
            sliders.push_back(slider);
        }
    }
    void Step(int step)
    {
        if (step % kFlipSteps == 0)
        {
            for (Halvo::ConfigurableJoint* slider : sliders)
                slider->SetTargetPosition(Vector3f(Target(step), 0, 0));
        }
        physics->FixedUpdate();
    }

    std::vector<Halvo::ConfigurableJoint*> sliders;
};

// Chains of five links side by side along z, far enough apart never to touch, each hanging from
// the world by its first link.
const int kChainLinks = 5;
Vector3f ChainLinkCentre(int chain, int link) { return Vector3f(0.5f + float(link), 20.0f, 2.0f * float(chain)); }

struct ComponentChains : ComponentScene
{
    explicit ComponentChains(int chains)
    {
        for (int chain = 0; chain < chains; ++chain)
        {
            Rigidbody* previous = nullptr;
            for (int link = 0; link < kChainLinks; ++link)
                previous = Link(ChainLinkCentre(chain, link), previous);
        }
    }
    void Step(int) { physics->FixedUpdate(); }
};

// Ten boxes pushed to and fro on a yard, a door its motor swings one way and back, a car driving
// round; with the welded pair, a 100 kg cube on a 1 kg box, on a ground of its own 100 units away.
struct BusyScene : ComponentScene
{
    explicit BusyScene(bool weld) : neighbour(Vector3f(0, 0, 0))
    {
        if (!weld)
            return;
        Ground(Vector3f(100, -0.5f, 0));
        Halvo::GameObject& light = Body(Vector3f(100, 0.25f, 0), Vector3f(0.5f, 0.5f, 0.5f));
        Halvo::GameObject& heavy = Body(Vector3f(100, 1.0f, 0), Vector3f(1, 1, 1));
        heavy.QueryComponent<Rigidbody>()->SetMass(100.0f);
        Joint<Halvo::FixedJoint>(light, Vector3f(0, 0.25f, 0), Vector3f(1, 0, 0), heavy.QueryComponent<Rigidbody>());
    }
    // A static box 60 x 1 x 60.
    void Ground(const Vector3f& centre)
    {
        Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
        gameObject->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        transform->SetPosition(centre);
        BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
        box->Reset();
        box->SetSize(Vector3f(60, 1, 60));
        gameObject->AddComponent(box);
        objects.push_back(gameObject);
    }
    void Step(int step)
    {
        neighbour.Drive(step);
        physics->FixedUpdate();
    }

    BusyNeighbour neighbour;
};

// The same bodies and constraints on Bullet directly: no ground anywhere near.
struct RawJoints
{
    static BulletReferenceWorld::Settings Settings()
    {
        BulletReferenceWorld::Settings settings;
        settings.solverIterations = kSolverIterations;
        return settings;
    }
    RawJoints() : world(Settings(), Vector3f(0, -100, 0), Vector3f(1, 1, 1), {}, Vector3f(0.5f, 0.5f, 0.5f))
    {
        const float radians = 3.14159265f / 180.0f;
        int previous = -1;
        for (int i = 0; i < kLinks; ++i)
        {
            const int link = world.AddBody(LinkCentre(i), kLinkSize * 0.5f, 1.0f);
            world.AddHinge(link, previous, LinkCentre(i) - Vector3f(0.5f, 0, 0), Vector3f(0, 0, 1), -kLimitDegrees * radians,
                kLimitDegrees * radians, kMotorDegrees * radians, kMotorForce);
            previous = link;
        }
        for (int i = 0; i < kSprings; ++i)
        {
            const int weight = world.AddBody(WeightCentre(i), Vector3f(0.5f, 0.5f, 0.5f) * 0.5f, 1.0f);
            world.AddSpring(weight, WeightCentre(i), 0.0f, kSpringMax, kSpring, kSpringDamper);
        }
        for (int i = 0; i < kSliders; ++i)
        {
            const int block = world.AddBody(BlockCentre(i), Vector3f(0.5f, 0.5f, 0.5f) * 0.5f, 1.0f);
            world.AddSlider(block, kSliderTarget, kDriveSpring, kDriveDamper);
        }
    }
    void Step(int step)
    {
        if (step % kFlipSteps == 0)
        {
            for (int i = 0; i < kSliders; ++i)
                world.SetSliderTarget(i, Target(step));
        }
        world.Step(kStep);
    }

    BulletReferenceWorld world;
};

struct RawChains
{
    explicit RawChains(int chains) : world(RawJoints::Settings(), Vector3f(0, -100, 0), Vector3f(1, 1, 1), {}, Vector3f(0.5f, 0.5f, 0.5f))
    {
        const float radians = 3.14159265f / 180.0f;
        for (int chain = 0; chain < chains; ++chain)
        {
            int previous = -1;
            for (int link = 0; link < kChainLinks; ++link)
            {
                const Vector3f centre = ChainLinkCentre(chain, link);
                const int body = world.AddBody(centre, kLinkSize * 0.5f, 1.0f);
                world.AddHinge(body, previous, centre - Vector3f(0.5f, 0, 0), Vector3f(0, 0, 1), -kLimitDegrees * radians, kLimitDegrees * radians,
                    kMotorDegrees * radians, kMotorForce);
                previous = body;
            }
        }
    }
    void Step(int) { world.Step(kStep); }

    BulletReferenceWorld world;
};

double ThreadMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

double gRawMeanMicroseconds = 0.0;

// Times every step; the scene is rebuilt, untimed, when a run has run its course.
template <class Scene, class Make>
double RunSteps(benchmark::State& state, const Make& make)
{
    std::unique_ptr<Scene> scene(make());
    std::vector<double> samples;
    int steps = 0;
    for (auto _ : state)
    {
        if (steps == kStepsPerRun)
        {
            state.PauseTiming();
            scene.reset();
            scene.reset(make());
            steps = 0;
            state.ResumeTiming();
        }
        const double start = ThreadMicroseconds();
        scene->Step(steps);
        samples.push_back(ThreadMicroseconds() - start);
        ++steps;
    }
    double sum = 0.0;
    for (double sample : samples)
        sum += sample;
    const double mean = samples.empty() ? 0.0 : sum / double(samples.size());
    std::sort(samples.begin(), samples.end());
    const double p99 = samples.empty() ? 0.0 : samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.99))];
    state.counters["mean_us"] = mean;
    state.counters["p99_us"] = p99;
    return mean;
}

void BM_RawJoints(benchmark::State& state)
{
    gRawMeanMicroseconds = RunSteps<RawJoints>(state, []() { return new RawJoints(); });
}

void BM_ComponentJoints(benchmark::State& state)
{
    const double mean = RunSteps<ComponentJoints>(state, []() { return new ComponentJoints(); });
    if (gRawMeanMicroseconds > 0.0)
        state.counters["ratio_to_raw"] = mean / gRawMeanMicroseconds;
}

// Both scenes of the count of chains side by side, a step of each in turn, so that the two are
// timed under the same load: Bullet's step, then the components'; each scene starts again,
// untimed, when a run has run its course.
void BM_Chains(benchmark::State& state)
{
    const int chains = int(state.range(0));
    std::unique_ptr<RawChains> raw(new RawChains(chains));
    std::unique_ptr<ComponentChains> components(new ComponentChains(chains));
    std::vector<double> rawSamples, componentSamples;
    int steps = 0;
    for (auto _ : state)
    {
        if (steps == kStepsPerRun)
        {
            state.PauseTiming();
            raw.reset(new RawChains(chains));
            components.reset();
            components.reset(new ComponentChains(chains));
            steps = 0;
            state.ResumeTiming();
        }
        double start = ThreadMicroseconds();
        raw->Step(steps);
        rawSamples.push_back(ThreadMicroseconds() - start);
        start = ThreadMicroseconds();
        components->Step(steps);
        componentSamples.push_back(ThreadMicroseconds() - start);
        ++steps;
    }
    double rawSum = 0.0, componentSum = 0.0;
    for (size_t i = 0; i < rawSamples.size(); ++i)
    {
        rawSum += rawSamples[i];
        componentSum += componentSamples[i];
    }
    const double count = double(std::max<size_t>(1, rawSamples.size()));
    state.counters["raw_mean_us"] = rawSum / count;
    state.counters["components_mean_us"] = componentSum / count;
    if (rawSum > 0.0)
        state.counters["ratio_to_raw"] = componentSum / rawSum;
}

double gBusyMeanMicroseconds = 0.0;

void BM_BusyScene(benchmark::State& state)
{
    gBusyMeanMicroseconds = RunSteps<BusyScene>(state, []() { return new BusyScene(false); });
}

// What the welded pair adds to a step of the busy scene, as a ratio to the scene without it.
void BM_WeldBesideABusyScene(benchmark::State& state)
{
    const double mean = RunSteps<BusyScene>(state, []() { return new BusyScene(true); });
    if (gBusyMeanMicroseconds > 0.0)
        state.counters["ratio_to_busy"] = mean / gBusyMeanMicroseconds;
}
}

BENCHMARK(BM_RawJoints)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComponentJoints)->Iterations(5000)->Unit(benchmark::kMicrosecond);
// As many steps of each size as keep the runs short.
BENCHMARK(BM_Chains)->Arg(10)->Iterations(2500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chains)->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chains)->Arg(1000)->Iterations(250)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyScene)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeldBesideABusyScene)->Iterations(5000)->Unit(benchmark::kMicrosecond);
