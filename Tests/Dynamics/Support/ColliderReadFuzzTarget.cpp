/*
 * Turns a byte string into one stored collider or physic material, puts it in a small Bullet world
 * and checks what that world answers. ReadColliderInput splits off the first byte and hands the
 * rest to ReadCollider, which builds the scene, reads the object, wakes it, runs Exercise on it
 * and checks that it survives a round trip. ColliderSeeds goes the other way, storing live objects
 * behind a first byte of the same layout, so the shift, bits and class order here must stay in
 * step between the two. The world is made anew for each input, while the kept mesh and material
 * are shared between inputs.
 */
#include "Tests/Dynamics/Support/ColliderReadFuzzTarget.h"

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/StoredObjectFuzz.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <cmath>

namespace ColliderReadFuzz
{
namespace
{
const char* const kTarget = "fuzz_collider_read";
const int kClassShift = 2;
const int kBodyBit = 32;
const int kKeptAssetBit = 64;
const int kPhysicMaterialKind = 7;
const int kSteps = 4;

#define ColliderCheck(condition) FuzzCheckAt(condition, kTarget, #condition)

int ClassOfKind(int kind)
{
    // The order is part of the input format: the first byte's class bits index this table and the
    // seeds name their classes by the same numbers, so moving an entry changes what kept inputs
    // mean. Eight entries cover each value three bits can hold.
    static const int classes[] = {ClassID(BoxCollider), ClassID(SphereCollider), ClassID(CapsuleCollider), ClassID(MeshCollider),
        ClassID(WheelCollider), ClassID(RaycastCollider), ClassID(CharacterController), ClassID(PhysicMaterial)};
    return classes[kind];
}

// The mesh and material live as long as the process; checked by identifier, as a test may have
// torn the world down in between, and held by pointer too, which keeps them reachable for the leak
// checker at exit.
Mesh* KeptMesh()
{
    static int id = 0;
    static Mesh* mesh = nullptr;
    if (Mesh* alive = dynamic_instanceID_cast<Mesh*>(id))
        return alive;
    mesh = NewPrimitiveMesh(kCapsuleShape, "Kept");
    id = mesh->GetInstanceID();
    return mesh;
}

PhysicMaterial* KeptMaterial()
{
    static int id = 0;
    static PhysicMaterial* material = nullptr;
    if (PhysicMaterial* alive = dynamic_instanceID_cast<PhysicMaterial*>(id))
        return alive;
    // Defaults first, then the bounce, then the awakening, so that the material wakes with its
    // final values.
    material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    material->Reset();
    material->SetBouncyness(0.5f);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    id = material->GetInstanceID();
    return material;
}

// The world answers about the collider with finite values, through steps, rays and moves.
void Exercise(ScopedPhysics& physics, ScopedPhysicsTime& time, Collider& collider)
{
    for (int step = 1; step <= kSteps; ++step)
    {
        // The time handed over is a running total, 0.02, 0.04, 0.06 and 0.08, so each round moves
        // on by the fixed step of 0.02 that ReadCollider sets up.
        time.SetFrameTime(0.02 * step);
        physics.Manager().FixedUpdate();
        physics.Manager().DynamicUpdate();
        if (CharacterController* controller = dynamic_cast<CharacterController*>(&collider))
            controller->Move(Vector3f(0.3f, -0.5f, 0.1f));
    }
    // The bounds and the closest point are asked for to run their code; their values are not
    // checked, as a damaged size may make them anything.
    const AABB bounds = collider.GetBounds();
    Vector3f closest;
    float sqrDistance = 0.0f;
    collider.ClosestPointOnBounds(Vector3f(5, 5, 5), closest, sqrDistance);
    RaycastHit hit;
    // One ray falls through the origin and one runs along x at the height the object starts from.
    // A miss is a fair answer, so the values are checked on a hit alone.
    for (const Ray& ray : {Ray(Vector3f(0, 10, 0), Vector3f(0, -1, 0)), Ray(Vector3f(-10, 0.5f, 0.2f), Vector3f(1, 0, 0))})
    {
        if (collider.Raycast(ray, 100.0f, hit))
            ColliderCheck(std::isfinite(hit.distance) && IsFinite(hit.point) && IsFinite(hit.normal));
        // The same ray against the whole world may meet the ground instead of the collider under
        // test.
        if (physics.Manager().Raycast(ray, 100.0f, hit, ~0))
            ColliderCheck(std::isfinite(hit.distance) && IsFinite(hit.point) && IsFinite(hit.normal));
    }
    physics.Manager().SphereTest(Vector3f(0, 0, 0), 1.0f, ~0);
    physics.Manager().CapsuleTest(Vector3f(0, -1, 0), Vector3f(0, 1, 0), 0.5f, ~0);
    (void)bounds;
}

void ReadCollider(int mode, int kind, const std::vector<uint8_t>& bytes)
{
    ScopedPhysics physics(&CreateBulletSDK);
    ScopedPhysicsTime time(0.02f);
    // Ground to land on.
    Transform* ground = physics.NewTransform("Ground", Vector3f(0, -2, 0));
    // One thick and centred at -2, the ground has its top at -1.5, two below where the fuzzed
    // object starts.
    AddComponentTo<BoxCollider>(*ground)->SetSize(Vector3f(20, 1, 20));

    Transform* transform = physics.NewTransform("Fuzzed", Vector3f(0, 0.5f, 0));
    if (mode & kBodyBit)
        ScopedPhysics::AddBody(*transform);
    Collider* collider = nullptr;
    if (kind == kPhysicMaterialKind)
    {
        // A material is no component, so it is read by itself and reaches the world through a
        // plain box collider that uses it.
        PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
        material->Reset();
        StoredObjectFuzz::Read(*material, mode, bytes);
        material->AwakeFromLoad(kDidLoadFromDisk);
        collider = AddComponentTo<BoxCollider>(*transform);
        collider->SetMaterial(material);
        Exercise(physics, time, *collider);
        ColliderCheck(StoredObjectFuzz::RoundTrips(*material));
        // The box's game object goes before the material it refers to. The material belongs to no
        // game object, so it needs a call of its own.
        DestroyObject(&transform->GetGameObject());
        DestroyObject(material);
        return;
    }
    // The material's kind has returned above, so the kind is 0 to 6 here and the class is a
    // collider, as the cast needs.
    collider = static_cast<Collider*>(Object::Produce(ClassOfKind(kind)));
    // Defaults go in before the read, so that a field the stream does not supply still holds a
    // value.
    collider->Reset();
    Halvo::GameObject& gameObject = transform->GetGameObject();
    gameObject.AddComponent(collider);
    // Read as a level reads it: into the component its game object lists, the stored link to the
    // game object put back, since a damaged one is the file's business, not the collider's.
    StoredObjectFuzz::Read(*collider, mode, bytes);
    collider->SetGameObject(&gameObject);
    // Done between the read and the awakening: the kept asset replaces whatever reference the
    // stream held, and the collider wakes with it in place.
    if (mode & kKeptAssetBit)
    {
        if (MeshCollider* meshCollider = dynamic_cast<MeshCollider*>(collider))
            meshCollider->SetSharedMesh(KeptMesh());
        else
            collider->SetMaterial(KeptMaterial());
    }
    collider->AwakeFromLoad(kDidLoadFromDisk);
    Exercise(physics, time, *collider);
    // Checked after the steps and queries, so it also covers a collider that has been in use.
    ColliderCheck(StoredObjectFuzz::RoundTrips(*collider));
}

void AddCollider(std::vector<std::vector<uint8_t>>& seeds, Collider& collider, int kind, int bits)
{
    // The shift binds before the or, so a sphere with the kept asset gives 4 | 64 = 68. The low
    // two bits stay clear, as they belong to the reader.
    StoredObjectFuzz::AddSeeds(seeds, collider, kind << kClassShift | bits);
}
}

void ReadColliderInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    EnsureEngineClassesRegistered();
    const int mode = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // Refusals log; nothing else is checked of them.
    LogCapture quiet;
    // The mask drops the two flag bits above the class. A first byte of 76 is 64 + 12: shifted it
    // is 19, masked it is 3, a mesh collider, with the kept mesh and no body.
    ReadCollider(mode, (mode >> kClassShift) & 7, bytes);
}

std::vector<std::vector<uint8_t>> ColliderSeeds(const std::vector<std::vector<uint8_t>>& assetFiles)
{
    EnsureEngineClassesRegistered();
    std::vector<std::vector<uint8_t>> seeds;
    {
        ScopedPhysics physics(&CreateBulletSDK);
        Transform* transform = physics.NewTransform("Seed", Vector3f(0, 0, 0));
        Rigidbody* body = ScopedPhysics::AddBody(*transform);
        (void)body;
        BoxCollider* box = AddComponentTo<BoxCollider>(*transform);
        box->SetSize(Vector3f(1, 2, 3));
        box->SetCenter(Vector3f(0.5f, 0, 0));
        AddCollider(seeds, *box, 0, kBodyBit);
        SphereCollider* sphere = AddComponentTo<SphereCollider>(*transform);
        sphere->SetRadius(0.75f);
        AddCollider(seeds, *sphere, 1, kKeptAssetBit);
        CapsuleCollider* capsule = AddComponentTo<CapsuleCollider>(*transform);
        capsule->SetHeight(3.0f);
        capsule->SetDirection(2);
        AddCollider(seeds, *capsule, 2, kBodyBit);
        MeshCollider* meshCollider = AddComponentTo<MeshCollider>(*transform);
        // No mesh is set on this collider, so the kept-asset bit supplies one when the seed is
        // replayed, once without a body and once with one.
        AddCollider(seeds, *meshCollider, 3, kKeptAssetBit);
        AddCollider(seeds, *meshCollider, 3, kKeptAssetBit | kBodyBit);
        WheelCollider* wheel = AddComponentTo<WheelCollider>(*transform);
        wheel->SetSuspensionDistance(0.4f);
        wheel->SetMotorTorque(2.0f);
        AddCollider(seeds, *wheel, 4, kBodyBit);
        RaycastCollider* ray = AddComponentTo<RaycastCollider>(*transform);
        ray->SetLength(2.5f);
        AddCollider(seeds, *ray, 5, kBodyBit);
        // The controller gets a game object of its own, apart from the body the other colliders
        // share, and its seed asks for no body either.
        Transform* walker = physics.NewTransform("Walker", Vector3f(0, 0, 0));
        CharacterController* controller = AddComponentTo<CharacterController>(*walker);
        controller->SetHeight(1.8f);
        controller->SetStepOffset(0.3f);
        AddCollider(seeds, *controller, 6, 0);
    }
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    material->Reset();
    material->SetDynamicFriction(0.2f);
    material->SetBouncyness(0.9f);
    material->SetFrictionCombine(2);
    material->SetFrictionDirection2(Vector3f(0, 0, 1));
    material->SetStaticFriction2(0.7f);
    // The body bit makes the box that uses the material fall when the seed is replayed: 7 << 2 |
    // 32 is 60.
    StoredObjectFuzz::AddSeeds(seeds, *material, kPhysicMaterialKind << kClassShift | kBodyBit);
    DestroyObject(material);
    for (const std::vector<uint8_t>& file : assetFiles)
    {
        // The bound is inclusive so that the material's class is searched for too, eight passes
        // over each file.
        for (int kind = 0; kind <= kPhysicMaterialKind; ++kind)
            StoredObjectFuzz::AddSeedsFromAssetFile(seeds, file, ClassOfKind(kind), kind << kClassShift | kBodyBit);
    }
    return seeds;
}
}

#undef ColliderCheck
