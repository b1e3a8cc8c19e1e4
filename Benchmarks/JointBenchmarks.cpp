// A chain of 20 hinged links with motors and limits, 10 weights on spring joints and 10 blocks
// whose configurable joints drive them along x, their targets flipped every 50 steps; and 10, 100
// and 1,000 chains of five such links hanging side by side; and a busy scene (ten boxes pushed to
// and fro, a door a motor swings, a car driving round) with and without a 100 kg cube welded onto
// a 1 kg box beside it, which the solver solves exactly; and 10, 100 and 1,000 boxes each welded
// to a kinematic handle that a script puts a little farther along every step, as the game's
// fingers lead their pieces (raw Bullet's handles moved by the library's own path for a kinematic
// body, over the step), and those handles' puts alone against the library's move. Each as game
// objects with joint components stepped by the physics manager; the joints and the chains against the same
// constraints built on Bullet directly with the springs' forces applied by hand, a step of each in
// turn in one loop, so that both are timed under the same load. Each reports the mean of a step in
// microseconds of the thread's processor time, and the components' mean as a ratio to Bullet's.
//
// The kit asks the solver for sweeps of its own: a joint resting on a stop, or stopped at full
// speed there, asks for more than the scene's (ten chains got 12.5 a step where Bullet, asked for
// the scene's 6, made 6). Bullet's figure is given as declared (ratio_to_raw_declared), and with
// each of its joints swept as often as the kit's joint in its place was in the step just taken
// (ratio_to_raw_same_sweeps). Bullet's world also looks for each simulation island's constraints
// by searching its whole list once per island, which a thousand chains make the bulk of its step
// and which the kit's world replaced with a table: that search's share of Bullet's step is given
// apart (raw_dispatch_share), and the like-for-like ratio (ratio_to_raw, against its bound) is
// against Bullet with the same sweeps and its islands' constraints found by a table.
#include "Benchmarks/Support/PhysicsManagers.h"
#include "Benchmarks/Support/PhysicsSteps.h"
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
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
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
            SlideAlongAxisOnly(*slider);
            slider->SetXDrive(MakeJointDrive(1, kDriveSpring, kDriveDamper, 1000.0f));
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

// Boxes side by side along z, far enough apart never to touch, each welded at its centre to a
// kinematic handle, as a piece to its finger's handle; every step each handle is put a little
// farther along x, to and fro.
Vector3f LedBoxCentre(int box) { return Vector3f(0.0f, 20.0f, 2.0f * float(box)); }
Vector3f LedHandleAt(int box, int step) { return LedBoxCentre(box) + Vector3f(0.5f * std::sin(0.1f * float(step)), 0, 0); }

struct ComponentLedBodies : ComponentScene
{
    explicit ComponentLedBodies(int boxes)
    {
        for (int box = 0; box < boxes; ++box)
        {
            Halvo::GameObject& led = Body(LedBoxCentre(box), Vector3f(1, 1, 1));
            Halvo::GameObject* handle = new Halvo::GameObject(kCreateObjectDefault);
            handle->Reset();
            Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
            transform->Reset();
            handle->AddComponent(transform);
            transform->SetPosition(LedBoxCentre(box));
            Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
            body->Reset();
            handle->AddComponent(body);
            body->SetIsKinematic(true);
            objects.push_back(handle);
            Joint<Halvo::FixedJoint>(*handle, Vector3f(0, 0, 0), Vector3f(1, 0, 0), led.QueryComponent<Rigidbody>());
            handles.push_back(transform);
        }
    }
    void Step(int step)
    {
        for (size_t box = 0; box < handles.size(); ++box)
            handles[box]->SetPosition(LedHandleAt(int(box), step + 1));
        physics->FixedUpdate();
    }

    std::vector<Transform*> handles;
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
    explicit RawJoints(const BulletReferenceWorld::Settings& settings)
        : world(settings, Vector3f(0, -100, 0), Vector3f(1, 1, 1), {}, Vector3f(0.5f, 0.5f, 0.5f))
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
    RawChains(int chains, const BulletReferenceWorld::Settings& settings)
        : world(settings, Vector3f(0, -100, 0), Vector3f(1, 1, 1), {}, Vector3f(0.5f, 0.5f, 0.5f))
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

struct RawLedBodies
{
    RawLedBodies(int boxes, const BulletReferenceWorld::Settings& settings)
        : world(settings, Vector3f(0, -100, 0), Vector3f(1, 1, 1), {}, Vector3f(0.5f, 0.5f, 0.5f))
    {
        for (int box = 0; box < boxes; ++box)
        {
            const int led = world.AddBody(LedBoxCentre(box), Vector3f(0.5f, 0.5f, 0.5f), 1.0f);
            const int handle = world.AddKinematicBox(LedBoxCentre(box), Vector3f(0.05f, 0.05f, 0.05f));
            world.AddWeld(handle, led, LedBoxCentre(box));
            handles.push_back(handle);
        }
    }
    void Step(int step)
    {
        for (size_t box = 0; box < handles.size(); ++box)
            world.MovePose(handles[box], LedHandleAt(int(box), step + 1), Quaternionf::identity());
        world.Step(kStep);
    }

    BulletReferenceWorld world;
    std::vector<int> handles;
};

// What raw Bullet is asked to do beside the kit: the sweeps the scene declares, the sweeps the
// kit's joints asked for, and those with each island's constraints found in a table.
enum RawWork
{
    kDeclaredSweeps,
    kSameSweeps,
    kSameSweepsByTable
};

// A raw scene doing the work; a kind of its own, so that its steps are counted apart.
template <class Raw, RawWork Work>
struct RawSide
{
    template <class... Arguments>
    explicit RawSide(Arguments... arguments) : raw(arguments..., Settings())
    {
    }
    static BulletReferenceWorld::Settings Settings()
    {
        BulletReferenceWorld::Settings settings = RawJoints::Settings();
        settings.islandTable = Work == kSameSweepsByTable;
        return settings;
    }
    // Before the step, untimed: the kit's sweeps of the step it has just taken.
    bool Prepare()
    {
        KitScene* kit = GetDynamicsScene();
        return Work == kDeclaredSweeps || (kit != nullptr && raw.world.FollowSweeps(*kit));
    }
    void Step(int step) { raw.Step(step); }

    Raw raw;
};

// The components' scene and raw Bullet's three, a step of each in turn: the components' first,
// whose joints' sweeps the raw ones then follow. Each scene starts again, untimed, when a run has
// run its course.
template <class Components, class Raw, class... Arguments>
void RunBeside(benchmark::State& state, int stepsPerRun, Arguments... arguments)
{
    typedef RawSide<Raw, kDeclaredSweeps> Declared;
    typedef RawSide<Raw, kSameSweeps> SameSweeps;
    typedef RawSide<Raw, kSameSweepsByTable> ByTable;
    std::unique_ptr<Components> components;
    std::unique_ptr<Declared> declared;
    std::unique_ptr<SameSweeps> sameSweeps;
    std::unique_ptr<ByTable> byTable;
    auto make = [&]() {
        components.reset();
        components.reset(new Components(arguments...));
        declared.reset(new Declared(arguments...));
        sameSweeps.reset(new SameSweeps(arguments...));
        byTable.reset(new ByTable(arguments...));
    };
    make();
    StepTimes componentTimes, declaredTimes, sameSweepsTimes, byTableTimes;
    int steps = 0;
    for (auto _ : state)
    {
        if (steps == stepsPerRun)
        {
            state.PauseTiming();
            make();
            steps = 0;
            state.ResumeTiming();
        }
        componentTimes.Step(*components, steps);
        declaredTimes.Step(*declared, steps);
        state.PauseTiming();
        const bool followed = sameSweeps->Prepare() && byTable->Prepare();
        state.ResumeTiming();
        if (!followed)
        {
            state.SkipWithError("raw Bullet's joints could not follow the kit's sweeps");
            return;
        }
        sameSweepsTimes.Step(*sameSweeps, steps);
        byTableTimes.Step(*byTable, steps);
        ++steps;
    }
    const double mean = componentTimes.Mean();
    state.counters["components_mean_us"] = mean;
    state.counters["raw_mean_us"] = declaredTimes.Mean();
    state.counters["raw_same_sweeps_mean_us"] = sameSweepsTimes.Mean();
    state.counters["raw_by_table_mean_us"] = byTableTimes.Mean();
    ReportRatio(state, "ratio_to_raw_declared", mean, declaredTimes.Mean());
    ReportRatio(state, "ratio_to_raw_same_sweeps", mean, sameSweepsTimes.Mean());
    if (sameSweepsTimes.Mean() > 0.0)
        state.counters["raw_dispatch_share"] = 1.0 - byTableTimes.Mean() / sameSweepsTimes.Mean();
    ReportBoundedRatio(state, mean, byTableTimes.Mean());
}

void BM_Joints(benchmark::State& state)
{
    RunBeside<ComponentJoints, RawJoints>(state, kStepsPerRun);
}

void BM_Chains(benchmark::State& state)
{
    RunBeside<ComponentChains, RawChains>(state, kStepsPerRun, int(state.range(0)));
}

void BM_LedBodies(benchmark::State& state)
{
    RunBeside<ComponentLedBodies, RawLedBodies>(state, kStepsPerRun, int(state.range(0)));
}

// The handles of the led boxes put somewhere new, as a script puts a finger's handle: the kit's put
// (the actor's, which a kinematic Rigidbody's Transform calls) against the library's move of a
// kinematic body, each world stepped untimed between the puts. Both leave the handle's box in the
// broadphase to the step, whose cost the led rows count; a put costs at most twice the library's
// move, however many bodies the scene holds.
const double kPutBound = 2.0;

struct KitPuts
{
    explicit KitPuts(int boxes) : scene(boxes)
    {
        for (Transform* handle : scene.handles)
            actors.push_back(handle->QueryComponent<Rigidbody>()->GetActor());
    }
    void Step(int step)
    {
        for (size_t box = 0; box < actors.size(); ++box)
            actors[box]->SetGlobalPose(KitPose(LedHandleAt(int(box), step + 1), Quaternionf::identity()));
    }

    ComponentLedBodies scene;
    std::vector<KitActor*> actors;
};

struct RawPuts
{
    explicit RawPuts(int boxes) : raw(boxes, RawJoints::Settings()) {}
    void Step(int step)
    {
        for (size_t box = 0; box < raw.handles.size(); ++box)
            raw.world.MovePose(raw.handles[box], LedHandleAt(int(box), step + 1), Quaternionf::identity());
    }

    RawLedBodies raw;
};

void BM_KinematicPuts(benchmark::State& state)
{
    const int boxes = int(state.range(0));
    std::unique_ptr<KitPuts> kit;
    std::unique_ptr<RawPuts> raw;
    StepTimes kitTimes, rawTimes;
    int steps = kStepsPerRun;
    for (auto _ : state)
    {
        if (steps == kStepsPerRun)
        {
            state.PauseTiming();
            kit.reset();
            kit.reset(new KitPuts(boxes));
            raw.reset(new RawPuts(boxes));
            steps = 0;
            state.ResumeTiming();
        }
        kitTimes.Step(*kit, steps);
        rawTimes.Step(*raw, steps);
        state.PauseTiming();
        kit->scene.physics->FixedUpdate();
        raw->raw.world.Step(kStep);
        state.ResumeTiming();
        ++steps;
    }
    state.counters["puts_mean_us"] = kitTimes.Mean() / double(boxes);
    state.counters["raw_moves_mean_us"] = rawTimes.Mean() / double(boxes);
    ReportBoundedRatio(state, kitTimes.Mean(), rawTimes.Mean(), kPutBound);
}

double gBusyMeanMicroseconds = 0.0;

void BM_BusyScene(benchmark::State& state)
{
    gBusyMeanMicroseconds = RunSteps<BusyScene>(state, kStepsPerRun, []() { return new BusyScene(false); });
}

// What the welded pair adds to a step of the busy scene, as a ratio to the scene without it.
void BM_WeldBesideABusyScene(benchmark::State& state)
{
    ReportRatio(state, "ratio_to_busy", RunSteps<BusyScene>(state, kStepsPerRun, []() { return new BusyScene(true); }), gBusyMeanMicroseconds);
}
}

BENCHMARK(BM_Joints)->Iterations(5000)->Unit(benchmark::kMicrosecond);
// As many steps of each size as keep the runs short.
BENCHMARK(BM_Chains)->Arg(10)->Iterations(2500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chains)->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chains)->Arg(1000)->Iterations(250)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LedBodies)->Arg(10)->Iterations(2500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LedBodies)->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LedBodies)->Arg(1000)->Iterations(250)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KinematicPuts)->Arg(10)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KinematicPuts)->Arg(1000)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyScene)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeldBesideABusyScene)->Iterations(5000)->Unit(benchmark::kMicrosecond);
