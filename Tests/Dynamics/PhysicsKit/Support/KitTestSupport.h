#pragma once
// Helpers for tests of the physics kit layer: an error stream that keeps what it is told, an
// SDK with one scene set up the way the physics manager sets up its active scene, and meshes
// cooked through a stream of the tests' own.
#include "Runtime/Dynamics/PhysicsKit/KitMeshes.h"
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

// A kit stream over a byte vector: stores append, reads take what was stored and give 0 past it.
class VectorStream : public KitStream
{
public:
    std::vector<uint8_t> bytes;
    size_t readPosition = 0;

    uint8_t readByte() override { return Read<uint8_t>(); }
    uint16_t readWord() override { return Read<uint16_t>(); }
    uint32_t readDword() override { return Read<uint32_t>(); }
    float readFloat() override { return Read<float>(); }
    double readDouble() override { return Read<double>(); }
    void readBuffer(void* destination, unsigned int size) override;
    KitStream& storeByte(uint8_t value) override { return storeBuffer(&value, 1); }
    KitStream& storeWord(uint16_t value) override { return storeBuffer(&value, 2); }
    KitStream& storeDword(uint32_t value) override { return storeBuffer(&value, 4); }
    KitStream& storeFloat(float value) override { return storeBuffer(&value, 4); }
    KitStream& storeDouble(double value) override { return storeBuffer(&value, 8); }
    KitStream& storeBuffer(const void* source, unsigned int size) override;

private:
    template <class T>
    T Read()
    {
        T value = T();
        readBuffer(&value, sizeof(T));
        return value;
    }
};

// The points and triangles of a mesh to cook.
struct KitMeshData
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
};
// A flat square of two triangles facing up, `size` across and centred on the origin at height 0.
KitMeshData FlatSquare(float size);
// A closed box of twelve triangles facing out, between the corners.
KitMeshData ClosedBox(const Vector3f& low, const Vector3f& high);
// Cooked and created by the SDK; null, with the reason in the SDK's error stream, when refused.
KitTriangleMesh* MakeTriangleMesh(KitSDK& sdk, const KitMeshData& data, uint32_t flags = 0);
KitConvexMesh* MakeConvexMesh(KitSDK& sdk, const KitMeshData& data, uint32_t flags = kKitMeshComputeConvex);
// A static actor of one shape made from the mesh.
KitActor* AddStaticMesh(KitScene& scene, KitTriangleMesh* mesh, const Vector3f& position = Vector3f(0, 0, 0));
KitActor* AddStaticHull(KitScene& scene, KitConvexMesh* mesh, const Vector3f& position = Vector3f(0, 0, 0));
