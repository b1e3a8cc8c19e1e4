// The world particle collider over a floor built in code: one ray a particle along the way it has
// just come, the bounce, the lift off the surface, the energy charged, the kills, local-space
// systems, the layer mask and the "OnParticleCollision" messages to both game objects.
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/ShowcaseEffects.h"
#include "Tools/DataBuilder/ShowcaseFountain.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ParticleTest;

namespace
{
// Who heard "OnParticleCollision", and of which game object.
struct Heard
{
    Object* receiver;
    Halvo::GameObject* other;
};
std::vector<Heard>& HeardCollisions()
{
    static std::vector<Heard> heard;
    return heard;
}

void ListenToParticleCollisions()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, kParticleCollisionEvent,
        [](void* receiver, int, MessageData& data) {
            HeardCollisions().push_back({static_cast<Object*>(receiver), data.GetData<Halvo::GameObject*>()});
        },
        kParticleCollisionEvent.parameterClassName);
}

// The kit's ray meets a box at its face, its normal as near.
const float kPhysicsTolerance = 1e-3f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kPhysicsTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kPhysicsTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kPhysicsTolerance) << what;
}
}

class ParticleCollision : public testing::Test, protected ParticleFrames
{
protected:
    ParticleCollision() : m_Physics(&CreateBulletSDK), m_Listening(&ListenToParticleCollisions) {}

    void SetUp() override
    {
        HeardCollisions().clear();
        // A floor whose top face is the plane y = 0, on layer 8.
        m_Floor = m_Physics.NewTransform("Floor", Vector3f(0.0f, -0.5f, 0.0f));
        BoxCollider* box = AddComponentTo<BoxCollider>(*m_Floor);
        box->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        m_Floor->GetGameObject().SetLayer(8);
    }

    // A still system with a collider and the particles written: nothing else emits or moves them.
    ParticleSystem NewColliding(const std::string& name, const std::vector<SimpleParticle>& particles,
        const Vector3f& position = Vector3f::zero)
    {
        ParticleSystem system = NewSystem(name, kWithCollider, position);
        system.emitter->SetMinEmission(0.0f);
        system.emitter->SetMaxEmission(0.0f);
        system.emitter->WriteParticles(particles.data(), int(particles.size()));
        return system;
    }

    ScopedPhysics m_Physics;
    ScopedTestMessageHandlers m_Listening;
    Transform* m_Floor = nullptr;
};

TEST_F(ParticleCollision, ABounceReflectsDampsLiftsAndCharges)
{
    struct Case
    {
        const char* what;
        float bounce;
        float energyLoss;
        float minKillVelocity;
        UInt32 mask;
        Vector3f velocity;
        float energy;
        // What is left: no particle, or this velocity, height and life.
        bool survives;
        Vector3f newVelocity;
        float height;
        float newEnergy;
    };
    const UInt32 all = 0xFFFFFFFFu;
    // Each particle sits 0.05 below the floor after a frame at 6 units a second: its ray from
    // 0.05 above meets the floor halfway.
    const Case cases[] = {
        {"bounce 1", 1.0f, 0.0f, 0.0f, all, Vector3f(0, -6, 0), 1.0f, true, Vector3f(0, 6, 0), 0.01f, 1.0f},
        {"bounce 1 at a slant", 1.0f, 0.0f, 0.0f, all, Vector3f(3, -6, 0), 1.0f, true, Vector3f(3, 6, 0), 0.01f, 1.0f},
        {"bounce 0.5", 0.5f, 0.0f, 0.0f, all, Vector3f(0, -6, 0), 1.0f, true, Vector3f(0, 3, 0), 0.01f, 1.0f},
        {"bounce 0 stops on the surface", 0.0f, 0.0f, 0.0f, all, Vector3f(0, -6, 0), 1.0f, true, Vector3f(0, 0, 0), 0.01f, 1.0f},
        {"bounce 0 with a kill velocity", 0.0f, 0.0f, 0.1f, all, Vector3f(0, -6, 0), 1.0f, false, Vector3f(), 0.0f, 0.0f},
        {"slower than the kill velocity", 0.5f, 0.0f, 4.0f, all, Vector3f(0, -6, 0), 1.0f, false, Vector3f(), 0.0f, 0.0f},
        {"faster than the kill velocity", 0.5f, 0.0f, 2.9f, all, Vector3f(0, -6, 0), 1.0f, true, Vector3f(0, 3, 0), 0.01f, 1.0f},
        {"energy loss 1, half a second left", 1.0f, 1.0f, 0.0f, all, Vector3f(0, -6, 0), 0.5f, false, Vector3f(), 0.0f, 0.0f},
        {"energy loss 0.25, half a second left", 1.0f, 0.25f, 0.0f, all, Vector3f(0, -6, 0), 0.5f, true, Vector3f(0, 6, 0), 0.01f, 0.25f},
        {"the floor's layer left out", 1.0f, 0.0f, 0.0f, all & ~(1u << 8), Vector3f(0, -6, 0), 1.0f, true, Vector3f(0, -6, 0), -0.05f, 1.0f},
        {"hardly moving", 1.0f, 0.0f, 0.0f, all, Vector3f(0, -0.0005f, 0), 1.0f, true, Vector3f(0, -0.0005f, 0), -0.05f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewColliding(c.what, {MakeParticle(Vector3f(1.0f, -0.05f, 2.0f), c.energy, 1.0f, c.velocity)});
        system.collider->SetBounceFactor(c.bounce);
        system.collider->SetCollisionEnergyLoss(c.energyLoss);
        system.collider->SetMinKillVelocity(c.minKillVelocity);
        system.collider->SetCollidesWith(c.mask);
        Step();
        ASSERT_EQ(system.emitter->GetParticleCount(), c.survives ? 1 : 0);
        if (c.survives)
        {
            const SimpleParticle particle = ReadAll(*system.emitter)[0];
            ExpectNear(particle.velocity, c.newVelocity, "velocity");
            EXPECT_NEAR(particle.position.y, c.height, kPhysicsTolerance);
            EXPECT_NEAR(particle.energy, c.newEnergy, 0.002f);
        }
        system.emitter->ClearParticles();
    }
}

TEST_F(ParticleCollision, KilledParticlesLeaveTheirPlaceToTheLastAndEveryOneIsExamined)
{
    // Three fall through the floor and die at once; the two above it are left.
    ParticleSystem system = NewColliding("Rain", {
        MakeParticle(Vector3f(0, -0.05f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
        MakeParticle(Vector3f(1, 2.0f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
        MakeParticle(Vector3f(2, -0.05f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
        MakeParticle(Vector3f(3, 2.0f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
        MakeParticle(Vector3f(4, -0.05f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
    });
    system.collider->SetMinKillVelocity(100.0f);
    Step();
    ASSERT_EQ(system.emitter->GetParticleCount(), 2);
    EXPECT_EQ(system.emitter->GetParticlePositions()[0].x, 3.0f);
    EXPECT_EQ(system.emitter->GetParticlePositions()[1].x, 1.0f);
}

TEST_F(ParticleCollision, LocalSystemsCollideThroughTheirUnscaledFrame)
{
    // Upside down one unit above the floor, scaled (which the collider leaves out): the
    // particle's local (0, 1.05, 0) is the world's (0, -0.05, 0), its local upward speed the
    // world's downward one.
    ParticleSystem system = NewColliding("Upside down", {}, Vector3f(0.0f, 1.0f, 0.0f));
    Transform& transform = *system.gameObject->QueryComponent<Transform>();
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::zAxis, kPI));
    transform.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    system.emitter->SetUseWorldSpace(false);
    const SimpleParticle written = MakeParticle(Vector3f(0.0f, 1.05f, 0.0f), 1.0f, 1.0f, Vector3f(0.0f, 6.0f, 0.0f));
    system.emitter->WriteParticles(&written, 1);
    system.collider->SetBounceFactor(1.0f);
    Step();
    ASSERT_EQ(system.emitter->GetParticleCount(), 1);
    const SimpleParticle particle = ReadAll(*system.emitter)[0];
    ExpectNear(particle.velocity, Vector3f(0.0f, -6.0f, 0.0f), "local velocity");
    ExpectNear(particle.position, Vector3f(0.0f, 0.99f, 0.0f), "local position");
}

TEST_F(ParticleCollision, BothGameObjectsHearOfEachBounceWhenAsked)
{
    RecordingComponent* onFloor = new RecordingComponent(kRecordingClassB);
    m_Floor->GetGameObject().AddComponent(onFloor);
    ParticleSystem system = NewColliding("Told", {
        MakeParticle(Vector3f(0, -0.05f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
        MakeParticle(Vector3f(1, -0.05f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
        MakeParticle(Vector3f(2, 3.0f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
    });
    RecordingComponent* onSystem = new RecordingComponent(kRecordingClassB);
    system.gameObject->AddComponent(onSystem);

    // Not asked: silent.
    Step();
    EXPECT_TRUE(HeardCollisions().empty());

    system.collider->SetSendCollisionMessage(true);
    system.emitter->WriteParticles(nullptr, 0);
    const SimpleParticle again[] = {MakeParticle(Vector3f(0, -0.05f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)),
        MakeParticle(Vector3f(1, -0.05f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0)), MakeParticle(Vector3f(2, 3.0f, 0), 1.0f, 1.0f, Vector3f(0, -6, 0))};
    system.emitter->WriteParticles(again, 3);
    Step();
    // The system first, with the floor; then the floor, with the system; once per bounce.
    ASSERT_EQ(HeardCollisions().size(), 4u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(HeardCollisions()[size_t(2 * i)].receiver, onSystem);
        EXPECT_EQ(HeardCollisions()[size_t(2 * i)].other, &m_Floor->GetGameObject());
        EXPECT_EQ(HeardCollisions()[size_t(2 * i + 1)].receiver, onFloor);
        EXPECT_EQ(HeardCollisions()[size_t(2 * i + 1)].other, system.gameObject);
    }
}

// The showcase's fountain over a pitch built as the showcase builds its own (a box under a
// scaled transform, its top face at y = 0): four seconds of drops bounce on it, come to rest on
// it and die there, and not one is ever below it.
TEST_F(ParticleCollision, TheFountainsDropsNeverFallThroughThePitch)
{
    Transform* pitch = m_Physics.NewTransform("Pitch", Vector3f(0.0f, 0.0f, 30.0f));
    pitch->SetLocalScale(Vector3f(kSamplePitchWidth / 10.0f, 1.0f, kSamplePitchLength / 10.0f));
    BoxCollider* turf = AddComponentTo<BoxCollider>(*pitch);
    turf->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    turf->SetCenter(Vector3f(0.0f, -0.5f, 0.0f));
    ParticleSystem fountain = NewSystem("Fountain", kWithAnimator | kWithRenderer | kWithCollider, Vector3f(kSampleFountainX, 0.0f, 30.0f + kSampleFountainZ));
    SetUpFountain(*fountain.emitter, *fountain.animator, *fountain.renderer);
    SetUpFountainCollider(*fountain.collider);
    int bounced = 0;
    float lowest = 0.0f;
    for (int frame = 0; frame < 240; ++frame)
    {
        Step();
        for (const SimpleParticle& particle : ReadAll(*fountain.emitter))
        {
            lowest = std::min(lowest, particle.position.y);
            bounced += particle.velocity.y > 0.0f && particle.position.y < 0.05f ? 1 : 0;
        }
    }
    EXPECT_GT(bounced, 0) << "the drops reach the pitch";
    EXPECT_GT(lowest, -1e-4f) << "a drop went below the pitch";
}
