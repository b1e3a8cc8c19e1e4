// 200 awake boxes falling onto a plane, one step per iteration: through the physics kit layer
// (per-contact material combining, engine-side drag, the angular speed limit, contact
// bookkeeping), through game objects with Rigidbody and BoxCollider components stepped by the
// physics manager (which also writes every pose back to its Transform), and through Bullet's own
// stepSimulation on the same world. The same again with 10 of the bodies reporting their contacts
// and two triggers among the boxes, the manager delivering what they report, against Bullet on
// that world. Each reports the mean and the 99th percentile of a step in microseconds of the
// thread's processor time, which a busy machine disturbs less than the clock, and its mean's
// ratio to Bullet's. The kit's friction works in two directions across each contact at rest where
// Bullet's default works in one: the headline ratio, held to its bound, is against Bullet solving
// two directions too (ratio_to_raw), so that it tells the layer's own cost; the one against
// Bullet's default (ratio_to_raw_1d) adds the cost of the friction the kit asks for.
#include "Benchmarks/Support/PhysicsManagers.h"
#include "Benchmarks/Support/PhysicsSteps.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
const int kBoxes = 200;
// The world starts again after this many steps, so that the boxes keep falling and landing.
const int kStepsPerDrop = 250;
const float kStep = 0.02f;
const Vector3f kHalf(0.5f, 0.5f, 0.5f);

double gRawMeanMicroseconds = 0.0;
double gRawReportingMeanMicroseconds = 0.0;
double gRawOneDirectionMeanMicroseconds = 0.0;
double gRawReportingOneDirectionMeanMicroseconds = 0.0;
const int kReportingBodies = 10;
// Two trigger boxes, each over about 16 of the boxes.
const Vector3f kTriggerCentres[2] = {Vector3f(-9, 2, -3), Vector3f(6, 2, 3)};
const Vector3f kTriggerHalf(3, 3, 3);

// Asks for every collision message, as a script with the collision methods does. It claims the
// class ID of a component without message handlers, so the messages are sent and nobody acts on
// them: what is measured is the engine's bookkeeping and sending.
class ContactListener : public Halvo::Component
{
public:
    ContactListener() : Halvo::Component(kCreateObjectDefault) {}
    int GetClassID() const override { return 12; }
    int CalculateSupportedMessages() override { return Halvo::kHasCollisionStay | Halvo::kHasCollisionEnterExit; }
};

std::vector<Vector3f> BoxPositions()
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < kBoxes; ++i)
        positions.push_back(Vector3f(float(i % 20) * 1.5f - 15.0f, 1.0f + float(i % 7) * 0.6f, float(i / 20) * 1.5f - 7.5f));
    return positions;
}

class SilentStream : public KitErrorStream
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    bool ReportAssertViolation(const char*, const char*, int) override { return true; }
    void Print(const char*) override {}
};

// The same world through the kit layer, set up as the physics manager sets up its scene.
struct KitHeap
{
    KitHeap() : sdk(CreateBulletSDK(stream))
    {
        sdk->SetParameter(kKitSkinWidth, 0.01f);
        KitSceneDesc desc;
        desc.flags = 0x40;
        scene = sdk->CreateScene(desc);
        scene->SetGravity(Vector3f(0, -9.81f, 0));
        scene->SetTiming(1.0f, 8, kKitTimeStepVariable);
        KitMaterialDesc fallback;
        fallback.dynamicFriction = fallback.staticFriction = 0.6f;
        scene->GetMaterialFromIndex(0)->LoadFromDesc(fallback);
        KitActorDesc ground;
        ground.globalPose.position = Vector3f(0, -0.5f, 0);
        ground.shapes.push_back(KitShapeDesc::Box(Vector3f(50, 0.5f, 50)));
        scene->CreateActor(ground);
        KitBodyDesc body;
        body.mass = 1.0f;
        body.solverIterationCount = 6;
        body.sleepLinearVelocity = 0.0f;
        body.sleepAngularVelocity = 0.0f;
        for (const Vector3f& position : BoxPositions())
        {
            KitActorDesc box;
            box.body = &body;
            box.globalPose.position = position;
            box.shapes.push_back(KitShapeDesc::Box(kHalf));
            scene->CreateActor(box);
        }
    }
    void Step(int)
    {
        scene->Simulate(kStep);
        scene->FetchResults(true);
    }

    SilentStream stream;
    std::unique_ptr<KitSDK> sdk;
    KitScene* scene;
};

// The same world as game objects: a static box collider for the ground, and a Rigidbody with a
// BoxCollider on each box, stepped by the physics manager.
struct ComponentHeap : PhysicsManagers
{
    ComponentHeap()
        : PhysicsManagers([](TimeManager& time) { time.SetFixedDeltaTime(kStep); })
    {
        physics->SetSolverIterationCount(6);

        Halvo::GameObject& ground = NewObject("Ground", Vector3f(0, -0.5f, 0));
        AddBox(ground, Vector3f(100, 1, 100));
        for (const Vector3f& position : BoxPositions())
        {
            Halvo::GameObject& box = NewObject("Box", position);
            Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
            body->Reset();
            box.AddComponent(body);
            AddBox(box, kHalf * 2.0f);
            body->SetSleepVelocity(0.0f);
            body->SetSleepAngularVelocity(0.0f);
        }
    }
    ~ComponentHeap()
    {
        for (Halvo::GameObject* gameObject : objects)
            DestroyObject(gameObject);
    }
    Halvo::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        transform->SetPosition(position);
        objects.push_back(gameObject);
        return *gameObject;
    }
    static void AddBox(Halvo::GameObject& gameObject, const Vector3f& size)
    {
        BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
        box->Reset();
        box->SetSize(size);
        gameObject.AddComponent(box);
    }
    void Step(int) { physics->FixedUpdate(); }

    std::vector<Halvo::GameObject*> objects;
};

// The component world with contact listeners on the first bodies and two trigger colliders.
struct ReportingComponentHeap : ComponentHeap
{
    ReportingComponentHeap()
    {
        for (int i = 0; i < kReportingBodies; ++i)
            objects[size_t(i) + 1]->AddComponent(new ContactListener());
        for (const Vector3f& centre : kTriggerCentres)
        {
            Halvo::GameObject& trigger = NewObject("Trigger", centre);
            AddBox(trigger, kTriggerHalf * 2.0f);
            trigger.QueryComponent<BoxCollider>()->SetIsTrigger(true);
        }
    }
};

BulletReferenceWorld::Settings RawSettings(bool twoFrictionDirections)
{
    BulletReferenceWorld::Settings settings;
    settings.twoFrictionDirections = twoFrictionDirections;
    return settings;
}

template <bool TwoFrictionDirections>
struct RawHeap
{
    RawHeap() : world(RawSettings(TwoFrictionDirections), Vector3f(0, -0.5f, 0), Vector3f(50, 0.5f, 50), BoxPositions(), kHalf) {}
    void Step(int) { world.Step(kStep); }
    BulletReferenceWorld world;
};

// The same world with the two triggers as objects without contact response.
template <bool TwoFrictionDirections>
struct RawReportingHeap : RawHeap<TwoFrictionDirections>
{
    RawReportingHeap()
    {
        for (const Vector3f& centre : kTriggerCentres)
            this->world.AddTrigger(centre, kTriggerHalf);
    }
};

// The mean against Bullet with two friction directions, held to the bound, and with its default one.
void Ratios(benchmark::State& state, double mean, double raw, double rawOneDirection)
{
    ReportBoundedRatio(state, mean, raw);
    ReportRatio(state, "ratio_to_raw_1d", mean, rawOneDirection);
}

// The world starts again when a drop has run its course.
template <class Heap>
double Drop(benchmark::State& state)
{
    return RunSteps<Heap>(state, kStepsPerDrop, []() { return new Heap(); });
}

void BM_Raw200Boxes(benchmark::State& state)
{
    gRawMeanMicroseconds = Drop<RawHeap<true>>(state);
}

void BM_RawOneFrictionDirection200Boxes(benchmark::State& state)
{
    gRawOneDirectionMeanMicroseconds = Drop<RawHeap<false>>(state);
}

void BM_KitLayer200Boxes(benchmark::State& state)
{
    Ratios(state, Drop<KitHeap>(state), gRawMeanMicroseconds, gRawOneDirectionMeanMicroseconds);
}

void BM_Components200Boxes(benchmark::State& state)
{
    Ratios(state, Drop<ComponentHeap>(state), gRawMeanMicroseconds, gRawOneDirectionMeanMicroseconds);
}

void BM_RawWithTriggers200Boxes(benchmark::State& state)
{
    gRawReportingMeanMicroseconds = Drop<RawReportingHeap<true>>(state);
}

void BM_RawWithTriggersOneFrictionDirection200Boxes(benchmark::State& state)
{
    gRawReportingOneDirectionMeanMicroseconds = Drop<RawReportingHeap<false>>(state);
}

void BM_ComponentsReporting200Boxes(benchmark::State& state)
{
    Ratios(state, Drop<ReportingComponentHeap>(state), gRawReportingMeanMicroseconds, gRawReportingOneDirectionMeanMicroseconds);
}
}

BENCHMARK(BM_Raw200Boxes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawOneFrictionDirection200Boxes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitLayer200Boxes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Components200Boxes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWithTriggers200Boxes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWithTriggersOneFrictionDirection200Boxes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComponentsReporting200Boxes)->Iterations(2000)->Unit(benchmark::kMicrosecond);
