#pragma once
// Helpers for tests of the physics kit layer: an error stream that keeps what it is told, and
// an SDK with one scene set up the way the physics manager sets up its active scene.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

#include <memory>
#include <string>
#include <vector>

struct KitReport
{
    int code;
    std::string message;
};

class CapturingErrorStream : public KitErrorStream
{
public:
    void ReportError(int code, const char* message, const char*, int) override { reports.push_back({code, message}); }
    bool ReportAssertViolation(const char* message, const char*, int) override
    {
        reports.push_back({kKitErrorAssertion, message});
        return true;
    }
    void Print(const char* message) override { reports.push_back({kKitDebugPrint, message}); }

    bool Contains(const std::string& text) const;
    std::vector<KitReport> reports;
};

// An SDK of the back end and its one scene with gravity (0, -9.81, 0), whole steps of up to a
// second, the skin width and the actor-group reports the engine asks for.
struct KitWorld
{
    static constexpr float kSkinWidth = 0.01f;

    explicit KitWorld(KitBackEndFactory* backEnd);
    ~KitWorld();

    // A box standing still on nothing, its bottom face at the height.
    KitActor* AddStaticBox(const Vector3f& centre, const Vector3f& halfExtents, uint16_t group = 0, uint16_t material = 0);
    // A body of one shape with the mass, at the position.
    KitActor* AddBody(const KitShapeDesc& shape, const Vector3f& position, float mass = 1.0f);
    void Step(int count = 1, float dt = 0.02f);

    CapturingErrorStream errors;
    KitSDK* sdk;
    KitScene* scene;
};

// A box shape of the half extents.
KitShapeDesc BoxShape(const Vector3f& halfExtents, uint16_t group = 0, uint16_t material = 0);
