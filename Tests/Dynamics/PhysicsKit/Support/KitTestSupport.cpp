/*
 * Builds small physics worlds for tests: an SDK with one scene, boxes and bodies placed in it, and
 * meshes cooked from plain points and triangles. KitWorld's constructor creates the scene that
 * later calls add actors to, and Step then advances them. Mesh data is described in place, cooked
 * into a VectorStream, and read back from that same stream by the SDK. Reports made to the world's
 * error stream are kept there for Contains to search.
 */
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <cstring>

bool CapturingErrorStream::Contains(const std::string& text) const
{
    for (const KitReport& report : reports)
    {
        // Part of a message is enough, so an empty text matches as soon as there is one report.
        if (report.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// The back end receives errors while sdk is being initialised; errors must stay declared before
// sdk so that it is already constructed.
KitWorld::KitWorld(KitBackEndFactory* backEnd) : sdk(backEnd(errors)), scene(nullptr)
{
    sdk->SetParameter(kKitSkinWidth, kSkinWidth);
    KitSceneDesc desc;
    desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    desc.timeStepMethod = kKitTimeStepVariable;
    desc.maxTimestep = 1.0f;
    scene = sdk->CreateScene(desc);
    const uint32_t flags[3] = {0, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch};
    // A pair reports what either group asks for: 0 with 0 nothing, 0 with 1 start and end, 1 with
    // 2 the continuing touch as well.
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            scene->SetActorGroupPairFlags(i, j, flags[i] | flags[j]);
}

// Runs before the members are destroyed, so errors is still alive while the SDK shuts down.
KitWorld::~KitWorld() { delete sdk; }

KitShapeDesc BoxShape(const Vector3f& halfExtents, uint16_t group, uint16_t material)
{
    KitShapeDesc shape = KitShapeDesc::Box(halfExtents);
    shape.group = group;
    shape.materialIndex = material;
    return shape;
}

KitActor* KitWorld::AddStaticBox(const Vector3f& centre, const Vector3f& halfExtents, uint16_t group, uint16_t material)
{
    KitActorDesc desc;
    desc.globalPose.position = centre;
    desc.shapes.push_back(BoxShape(halfExtents, group, material));
    return scene->CreateActor(desc);
}

KitActor* KitWorld::AddBody(const KitShapeDesc& shape, const Vector3f& position, float mass)
{
    KitBodyDesc body;
    body.mass = mass;
    body.angularDamping = 0.0f;
    KitActorDesc desc;
    // Only a pointer is stored here, so body has to stay in scope until CreateActor returns.
    desc.body = &body;
    desc.globalPose.position = position;
    desc.shapes.push_back(shape);
    return scene->CreateActor(desc);
}

void KitWorld::Step(int count, float dt)
{
    for (int i = 0; i < count; ++i)
    {
        scene->Simulate(dt);
        scene->FetchResults(true);
    }
}

void VectorStream::readBuffer(void* destination, unsigned int size)
{
    // A read that does not fit takes nothing and leaves the position alone. With 3 bytes left,
    // readDword gives the 0 that Read started from, and a following readWord still gets 2 of those
    // bytes.
    if (readPosition + size > bytes.size())
        return;
    std::memcpy(destination, bytes.data() + readPosition, size);
    readPosition += size;
}

KitStream& VectorStream::storeBuffer(const void* source, unsigned int size)
{
    const uint8_t* from = static_cast<const uint8_t*>(source);
    bytes.insert(bytes.end(), from, from + size);
    return *this;
}

KitMeshData FlatSquare(float size)
{
    const float h = size * 0.5f;
    KitMeshData data;
    data.points = {Vector3f(-h, 0, -h), Vector3f(h, 0, -h), Vector3f(h, 0, h), Vector3f(-h, 0, h)};
    // Counter-clockwise seen from above: both face up.
    data.triangles = {0, 2, 1, 0, 3, 2};
    return data;
}

KitMeshData ClosedBox(const Vector3f& low, const Vector3f& high)
{
    KitMeshData data;
    // The index bits choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // (high.x, low.y, high.z).
    for (int i = 0; i < 8; ++i)
        data.points.push_back(Vector3f((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z));
    // Each face as two triangles wound to face out.
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Splits each quad along its first and third corners: {0, 2, 3, 1} becomes 0, 2, 3 and 0, 3,
    // 1.
    for (const auto& f : faces)
        data.triangles.insert(data.triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return data;
}

namespace
{
// Both kinds of kit mesh are described alike: tightly packed points and 32-bit triangles.
template <class Desc>
Desc DescribeMesh(const KitMeshData& data, uint32_t flags)
{
    Desc desc;
    desc.numVertices = uint32_t(data.points.size());
    desc.numTriangles = uint32_t(data.triangles.size() / 3);
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 12;
    // The descriptor points into data's vectors, so data must stay unchanged until cooking is
    // done.
    desc.points = data.points.data();
    desc.triangles = data.triangles.data();
    desc.flags = flags;
    return desc;
}
} // namespace

KitTriangleMesh* MakeTriangleMesh(KitSDK& sdk, const KitMeshData& data, uint32_t flags)
{
    const KitTriangleMeshDesc desc = DescribeMesh<KitTriangleMeshDesc>(data, flags);
    VectorStream stream;
    if (!KitCookTriangleMesh(desc, stream))
        return nullptr;
    return sdk.CreateTriangleMesh(stream);
}

KitConvexMesh* MakeConvexMesh(KitSDK& sdk, const KitMeshData& data, uint32_t flags)
{
    const KitConvexMeshDesc desc = DescribeMesh<KitConvexMeshDesc>(data, flags);
    VectorStream stream;
    if (!KitCookConvexMesh(desc, stream))
        return nullptr;
    return sdk.CreateConvexMesh(stream);
}

KitActor* AddStaticMesh(KitScene& scene, KitTriangleMesh* mesh, const Vector3f& position)
{
    KitActorDesc desc;
    desc.globalPose.position = position;
    desc.shapes.push_back(KitShapeDesc::TriangleMesh(mesh));
    return scene.CreateActor(desc);
}

KitActor* AddStaticHull(KitScene& scene, KitConvexMesh* mesh, const Vector3f& position)
{
    KitActorDesc desc;
    desc.globalPose.position = position;
    desc.shapes.push_back(KitShapeDesc::Convex(mesh));
    return scene.CreateActor(desc);
}
