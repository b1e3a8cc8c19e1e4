// Four cars of four wheel colliders each on a plane, driving with their motors on and their front
// wheels steered a little, stepped by the physics manager; against the same four bodies without
// wheels, resting on the plane on their own boxes; and against the same cars on Bullet's own
// raycast vehicle (btRaycastVehicle). Each reports the mean and the 99th percentile of a step in
// microseconds of the thread's processor time. The cars' run also reports the whole step shared
// among the 16 wheels (a bound on what the wheels cost), the wheels' share over the bodies' own
// step per wheel and step, its ratios to Bullet's cars (the benchmarks run in this file's order),
// and the speed of a car or body when the timing stopped.
//
// Bullet's raycast vehicle does the wheels' work as the kit's do, outside the solver: per wheel
// and step it casts one ray down the suspension into the world, pushes the body with the spring
// and damper on the compression, and pushes it along and across the ground with the tire's grip,
// all as impulses on the one body. Its tire differs (a grip limit where the kit has slip curves,
// and one pass always, where the kit's wheels share their pushes in a few passes while a wheel
// stands, as the cars do in their first steps from rest), which is the kit's own work;
// a car of jointed wheel bodies would put four bodies more and their contacts in the solver, work
// neither does. Bullet's own ray test closes in on the ground's box step by step, which costs its
// cars more than the rest of their step; the kit meets a box exactly. The like-for-like ratio,
// held to its bound (ratio_to_raw), is against Bullet's cars casting their rays as the kit's
// wheels do; ratio_to_raw_library_rays is against its cars as they come.
#include "Benchmarks/Support/PhysicsManagers.h"
#include "Benchmarks/Support/PhysicsSteps.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
const int kCars = 4;
const int kWheelsPerCar = 4;
const float kStep = 0.02f;
// The scene starts again after this many steps (4 s: each car goes some 20 units).
const int kStepsPerRun = 200;

const float kCarSpacing = 50.0f;
const Vector3f kCarSize(2.0f, 0.5f, 4.0f);
const float kCarMass = 10.0f;
const float kWheelRadius = 0.3f;
const float kWheelTravel = 0.3f;
const float kWheelSpring = 200.0f;
const float kWheelDamper = 20.0f;
const float kMotorTorque = 2.0f;
const float kSteerDegrees = 5.0f;

// Where a car's wheels sit on its body, from its centre: the front two first.
Vector3f WheelPlace(int wheel)
{
    const float side = kCarSize.x * 0.5f - 0.1f, end = kCarSize.z * 0.5f - 0.5f;
    return Vector3f(wheel % 2 == 0 ? -side : side, -kCarSize.y * 0.5f, wheel < 2 ? end : -end);
}
float SteerDegrees(int wheel) { return wheel < 2 ? kSteerDegrees : 0.0f; }

// Each car where its body rests on its springs, the cars side by side across x.
Vector3f CarCentre(int i)
{
    const float height = kCarSize.y * 0.5f + kWheelTravel + kWheelRadius - kCarMass * 9.81f / kWheelsPerCar / kWheelSpring;
    return Vector3f((float(i) - 1.5f) * kCarSpacing, height, 0.0f);
}

// The scene as game objects: a plane of a box collider and four car bodies, kept awake; with
// wheels, each body on four wheel colliders at its bottom corners, driving.
struct Cars : PhysicsManagers
{
    explicit Cars(bool wheels)
        : PhysicsManagers([](TimeManager& time) { time.SetFixedDeltaTime(kStep); })
    {
        Halvo::GameObject& plane = Object(Vector3f(0.0f, -0.5f, 0.0f), nullptr);
        Add<BoxCollider>(plane)->SetSize(Vector3f(400.0f, 1.0f, 400.0f));
        for (int i = 0; i < kCars; ++i)
        {
            // Without wheels the body lies on the plane.
            const Vector3f centre = wheels ? CarCentre(i) : Vector3f(CarCentre(i).x, kCarSize.y * 0.5f, 0.0f);
            Halvo::GameObject& car = Object(centre, nullptr);
            Rigidbody* body = Add<Rigidbody>(car);
            bodies.push_back(body);
            body->SetMass(kCarMass);
            body->SetSleepVelocity(0.0f);
            body->SetSleepAngularVelocity(0.0f);
            Add<BoxCollider>(car)->SetSize(kCarSize);
            if (!wheels)
                continue;
            for (int w = 0; w < kWheelsPerCar; ++w)
            {
                Halvo::GameObject& holder = Object(centre + WheelPlace(w), car.QueryComponent<Transform>());
                WheelCollider* wheel = Add<WheelCollider>(holder);
                wheel->SetRadius(kWheelRadius);
                wheel->SetSuspensionDistance(kWheelTravel);
                JointSpring spring;
                spring.spring = kWheelSpring;
                spring.damper = kWheelDamper;
                wheel->SetSuspensionSpring(spring);
                wheel->SetMotorTorque(kMotorTorque);
                wheel->SetSteerAngle(SteerDegrees(w));
            }
        }
    }
    ~Cars()
    {
        // Children go with their parents.
        for (Halvo::GameObject* gameObject : roots)
            DestroyObject(gameObject);
    }
    Halvo::GameObject& Object(const Vector3f& position, Transform* parent)
    {
        Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
        gameObject->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        if (parent != nullptr)
            transform->SetParent(parent);
        else
            roots.push_back(gameObject);
        transform->SetPosition(position);
        return *gameObject;
    }
    template <class T>
    T* Add(Halvo::GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        gameObject.AddComponent(component);
        return component;
    }
    void Step(int) { physics->FixedUpdate(); }

    std::vector<Halvo::GameObject*> roots;
    std::vector<Rigidbody*> bodies;
};

// The same plane and cars on Bullet directly, each car a raycast vehicle with the wheels' places,
// suspension and steering, driven by the force the motor's torque gives at the wheel's radius; its
// rays cast by the library's own test or exactly.
template <bool ExactRays>
struct RawCars
{
    static BulletReferenceWorld::Settings Settings()
    {
        BulletReferenceWorld::Settings settings;
        settings.solverIterations = 6;
        settings.exactCarRays = ExactRays;
        return settings;
    }
    RawCars() : world(Settings(), Vector3f(0.0f, -0.5f, 0.0f), Vector3f(200.0f, 0.5f, 200.0f), {}, kCarSize * 0.5f)
    {
        const float radians = 3.14159265f / 180.0f;
        for (int i = 0; i < kCars; ++i)
        {
            const int body = world.AddBody(CarCentre(i), kCarSize * 0.5f, kCarMass);
            for (int w = 0; w < kWheelsPerCar; ++w)
                world.AddRaycastWheel(body, WheelPlace(w), kWheelRadius, kWheelTravel, kWheelSpring, kWheelDamper, kMotorTorque / kWheelRadius,
                    SteerDegrees(w) * radians);
        }
    }
    void Step(int) { world.Step(kStep); }

    BulletReferenceWorld world;
};

double gBodiesMeanMicroseconds = 0.0;
double gRawCarsMeanMicroseconds = 0.0;
double gRawCarsLibraryRaysMeanMicroseconds = 0.0;

// The scene rebuilt when a run has run its course; reports the first car's speed where the timing
// stopped, which tells that the cars were driving.
double RunCars(benchmark::State& state, bool wheels)
{
    std::unique_ptr<Cars> scene;
    const double mean = RunSteps<Cars>(state, kStepsPerRun, [wheels]() { return new Cars(wheels); }, &scene);
    state.counters["last_speed"] = Magnitude(scene->bodies[0]->GetVelocity());
    return mean;
}

void BM_BodiesWithoutWheels(benchmark::State& state)
{
    gBodiesMeanMicroseconds = RunCars(state, false);
}

template <bool ExactRays>
double RunRawCars(benchmark::State& state)
{
    std::unique_ptr<RawCars<ExactRays>> scene;
    const double mean = RunSteps<RawCars<ExactRays>>(state, kStepsPerRun, []() { return new RawCars<ExactRays>(); }, &scene);
    state.counters["last_speed"] = Magnitude(scene->world.GetVelocity(0));
    return mean;
}

void BM_RawCarsOnWheels(benchmark::State& state)
{
    gRawCarsMeanMicroseconds = RunRawCars<true>(state);
}

void BM_RawCarsOnWheelsLibraryRays(benchmark::State& state)
{
    gRawCarsLibraryRaysMeanMicroseconds = RunRawCars<false>(state);
}

void BM_CarsOnWheels(benchmark::State& state)
{
    const double mean = RunCars(state, true);
    const double wheels = double(kCars * kWheelsPerCar);
    state.counters["step_per_wheel_us"] = mean / wheels;
    if (gBodiesMeanMicroseconds > 0.0)
        state.counters["wheel_share_per_wheel_us"] = (mean - gBodiesMeanMicroseconds) / wheels;
    ReportBoundedRatio(state, mean, gRawCarsMeanMicroseconds);
    ReportRatio(state, "ratio_to_raw_library_rays", mean, gRawCarsLibraryRaysMeanMicroseconds);
}
}

BENCHMARK(BM_BodiesWithoutWheels)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCarsOnWheels)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCarsOnWheelsLibraryRays)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsOnWheels)->Iterations(10000)->Unit(benchmark::kMicrosecond);
