// Four cars of four wheel colliders each on a plane, driving with their motors on and their front
// wheels steered a little, stepped by the physics manager; against the same four bodies without
// wheels, resting on the plane on their own boxes. Each reports the mean and the 99th percentile of
// a step in microseconds of the thread's processor time. The cars' run also reports the whole step
// shared among the 16 wheels (a bound on what the wheels cost), and the wheels' share over the
// bodies' own step per wheel and step (the benchmarks run in this file's order), and the speed of a
// car or body when the timing stopped.
#include "Benchmarks/Support/PhysicsManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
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
            const float side = kCarSize.x * 0.5f - 0.1f, end = kCarSize.z * 0.5f - 0.5f;
            const Vector3f places[kWheelsPerCar] = {{-side, -kCarSize.y * 0.5f, end}, {side, -kCarSize.y * 0.5f, end},
                {-side, -kCarSize.y * 0.5f, -end}, {side, -kCarSize.y * 0.5f, -end}};
            for (int w = 0; w < kWheelsPerCar; ++w)
            {
                Halvo::GameObject& holder = Object(centre + places[w], car.QueryComponent<Transform>());
                WheelCollider* wheel = Add<WheelCollider>(holder);
                wheel->SetRadius(kWheelRadius);
                wheel->SetSuspensionDistance(kWheelTravel);
                JointSpring spring;
                spring.spring = kWheelSpring;
                spring.damper = kWheelDamper;
                wheel->SetSuspensionSpring(spring);
                wheel->SetMotorTorque(kMotorTorque);
                wheel->SetSteerAngle(w < 2 ? kSteerDegrees : 0.0f);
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
    void Step() { physics->FixedUpdate(); }

    std::vector<Halvo::GameObject*> roots;
    std::vector<Rigidbody*> bodies;
};

double ThreadMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

double gBodiesMeanMicroseconds = 0.0;

// Times every step; the scene is rebuilt, untimed, when a run has run its course.
double RunSteps(benchmark::State& state, bool wheels)
{
    std::unique_ptr<Cars> scene(new Cars(wheels));
    std::vector<double> samples;
    int steps = 0;
    for (auto _ : state)
    {
        if (steps == kStepsPerRun)
        {
            state.PauseTiming();
            scene.reset();
            scene.reset(new Cars(wheels));
            steps = 0;
            state.ResumeTiming();
        }
        const double start = ThreadMicroseconds();
        scene->Step();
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
    // That the cars were driving: the first one's speed where the timing stopped.
    state.counters["last_speed"] = Magnitude(scene->bodies[0]->GetVelocity());
    return mean;
}

void BM_BodiesWithoutWheels(benchmark::State& state)
{
    gBodiesMeanMicroseconds = RunSteps(state, false);
}

void BM_CarsOnWheels(benchmark::State& state)
{
    const double mean = RunSteps(state, true);
    const double wheels = double(kCars * kWheelsPerCar);
    state.counters["step_per_wheel_us"] = mean / wheels;
    if (gBodiesMeanMicroseconds > 0.0)
        state.counters["wheel_share_per_wheel_us"] = (mean - gBodiesMeanMicroseconds) / wheels;
}
}

BENCHMARK(BM_BodiesWithoutWheels)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsOnWheels)->Iterations(10000)->Unit(benchmark::kMicrosecond);
