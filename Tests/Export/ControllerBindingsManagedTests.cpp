// Scripts driving character controllers and mesh colliders through their internal calls, on
// Bullet, and the hit record a controller hands its scripts.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/PhysicsKit/KitController.h"
#include "Runtime/Export/DynamicsBindings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Runs methods of the managed class ControllerApi against a character controller and a mesh
// collider in a Bullet world and checks the native objects afterwards. The fixture builds the same
// scene for each test, a walker above a square floor whose mesh also serves as the mesh to assign
// and as the source of texture coordinates. The hit record is tested in both directions: the
// engine fills it, a script may set its push, and the engine reads that push back.
const char* const kNullReference = "System.NullReferenceException: ";

// Makes a square of 4 by 4 units at y = 0, with both triangles wound so that the cross product of
// their first two edges points up. The picture is stretched once across it, so u = (x + 2) / 4 and
// v = (z + 2) / 4. The caller owns the mesh and must destroy it.
Mesh* NewFloorMesh(const std::string& name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->Reset();
    mesh->SetName(name);
    const Vector3f vertices[] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    const Vector2f uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const UInt16 triangles[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(vertices, 4);
    mesh->SetUV(uv, 4);
    mesh->SetTriangles(triangles, 6, 0, false);
    return mesh;
}

// A floor of a mesh collider and a controller standing on it.
class ControllerBindings : public testing::Test, protected TestScriptCalls
{
protected:
    ControllerBindings() : TestScriptCalls("ControllerApi"), physics(&CreateBulletSDK), time(0.02f) {}

    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        mesh = NewFloorMesh("Floor Mesh");
        Transform* ground = physics.NewTransform("Floor", Vector3f(0, 0, 0));
        floor = AddComponentTo<MeshCollider>(*ground);
        floor->SetSharedMesh(mesh);
        Transform* walker = physics.NewTransform("Walker", Vector3f(0, 1.1f, 0));
        controller = AddComponentTo<CharacterController>(*walker);
        time.Time().SetTime(1.0 / 60.0);
    }

    // The mesh is produced apart from the physics scope, so the fixture destroys it itself. This
    // runs before the members go, which are destroyed in reverse order, time before physics.
    void TearDown() override { DestroyObject(mesh); }

    ScopedPhysics physics;
    ScopedPhysicsTime time;
    Mesh* mesh = nullptr;
    MeshCollider* floor = nullptr;
    CharacterController* controller = nullptr;
};
}

TEST_F(ControllerBindings, TheControllersCallsReachItsSettingsAndMoveIt)
{
    Call("SetController", {Twin(controller)});
    EXPECT_EQ(Text("ReadController", {Twin(controller)}), "0.4|1.5|0,0.25,0|50|0.2|False");
    EXPECT_FLOAT_EQ(controller->GetKitController()->GetDesc().radius, 0.4f);
    EXPECT_FALSE(controller->GetKitController()->GetCollision());
    // The walker stands at y = 1.1 and the centre was set to 0.25 above that, so the kit's
    // controller must sit at 1.35.
    EXPECT_NEAR(controller->GetKitController()->GetDesc().position.y, 1.35f, 1e-6f);

    // Down onto the floor: grounded, flags below, the velocity of the little it moved.
    float x = 0, y = -1, z = 0;
    const std::string landed = Text("Move", {Twin(controller), &x, &y, &z});
    // Only the first 11 characters are compared, up to the comma after the velocity's x; what
    // follows depends on how far the controller really moved.
    EXPECT_EQ(landed.substr(0, 11), "4|True|4|0,") << landed;
    y = 0;
    x = 0.5f;
    EXPECT_EQ(Text("SimpleMove", {Twin(controller), &x, &y, &z}), "True|True");
    // The 0.5 handed to SimpleMove comes back as the velocity along x, within a thousandth.
    EXPECT_NEAR(controller->GetVelocity().x, 0.5f, 1e-3f);
}

TEST_F(ControllerBindings, TheMeshCollidersCallsNameTheMeshByIdentifierAndSetTheFlags)
{
    // A second collider, ten units away, so that the fixture's floor keeps its mesh and flags.
    MeshCollider* other = AddComponentTo<MeshCollider>(*physics.NewTransform("Other", Vector3f(10, 0, 0)));
    bool yes = true, no = false;
    Call("SetMeshCollider", {Twin(other), Twin(mesh), &yes, &yes});
    EXPECT_EQ(Text("ReadMeshCollider", {Twin(other)}), "Floor Mesh|True|True");
    ASSERT_NE(other->GetShape(), nullptr);
    EXPECT_EQ(other->GetShape()->GetType(), kKitShapeConvex);
    // Compared for equality, so no other mesh flag may be set beside the smooth sphere one.
    EXPECT_EQ(other->GetShape()->GetMeshFlags(), uint32_t(kKitMeshSmoothSphereCollisions));
    // No mesh: no shape, and nothing raised.
    Call("SetMeshCollider", {Twin(other), nullptr, &no, &no});
    EXPECT_EQ(Text("ReadMeshCollider", {Twin(other)}), "null|False|False");
    EXPECT_EQ(other->GetShape(), nullptr);
}

TEST_F(ControllerBindings, ADestroyedControllerOrMeshColliderRaisesAtEveryCall)
{
    // Both twins are fetched while their components exist; afterwards they are the managed objects
    // whose native side is gone.
    MonoObject* controllerTwin = Twin(controller);
    MonoObject* colliderTwin = Twin(floor);
    Halvo::GameObject* walker = controller->GetGameObjectPtr();
    // Each component is taken off its game object before it is destroyed, so the object keeps no
    // pointer to it.
    walker->RemoveComponent(controller);
    DestroyObject(controller);
    floor->GetGameObject().RemoveComponent(floor);
    DestroyObject(floor);
    for (int what = 0; what < 23; ++what)
    {
        SCOPED_TRACE(what);
        // Calls 0 to 16 belong to the controller and 17 to 22 to the mesh collider, so a new call
        // needs both this border and the loop's end adjusted.
        MonoObject* twin = what < 17 ? controllerTwin : colliderTwin;
        EXPECT_EQ(Text("ComponentOutcome", {twin, &what}).compare(0, std::strlen(kNullReference), kNullReference), 0);
    }
}

TEST_F(ControllerBindings, TheHitRecordCarriesTheMoveAndHandsBackThePush)
{
    MonoManager* manager = GetMonoManager();
    ASSERT_NE(manager->GetCommonClasses().controllerColliderHit, nullptr);
    ControllerColliderHit hit;
    hit.controller = controller;
    hit.collider = floor;
    hit.point = Vector3f(1, 0, 2);
    hit.normal = Vector3f(0, 1, 0);
    hit.moveDirection = Vector3f(0, -1, 0);
    hit.moveLength = 0.5f;
    // A new record is made for each round, so a push set in one cannot show in the next. The text
    // ends in False both times because a record starts without a push; what the script sets shows
    // in the reading after it.
    for (bool push : {false, true})
    {
        SCOPED_TRACE(push);
        MonoObject* record = ConvertControllerColliderHitToMono(hit);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Text("ReadHit", {record, &push}), "Walker|Floor|Floor|Floor|1,0,2|0,1,0|0,-1,0|0.5|False");
        EXPECT_EQ(ReadControllerColliderHitPush(record), push ? 1 : 0);
    }
    // The record's fields lie in the order the engine fills them.
    MonoClass* klass = manager->GetCommonClasses().controllerColliderHit;
    // Starts below zero so that the first field passes at any offset; from then on each offset
    // must be greater than the last, and a swapped pair of fields fails at the second of them.
    int previous = -1;
    for (const char* field : {"m_Controller", "m_Collider", "m_Point", "m_Normal", "m_MoveDirection", "m_MoveLength", "m_Push"})
    {
        MonoClassField* found = mono_class_get_field_from_name(klass, field);
        ASSERT_NE(found, nullptr) << field;
        EXPECT_GT(int(mono_field_get_offset(found)), previous) << field;
        previous = int(mono_field_get_offset(found));
    }
    // Something else is no record: it pushes nothing.
    EXPECT_EQ(ReadControllerColliderHitPush(Twin(floor)), 0);
}

TEST_F(ControllerBindings, ARayHitOnAMeshColliderReadsItsTextureCoordinate)
{
    // Here u = (1 + 2) / 4 = 0.75 and v = (-1 + 2) / 4 = 0.25. As x is greater than z, the point
    // lies in the first triangle of the floor.
    float x = 1.0f, z = -1.0f;
    // (1, -1) lies a quarter of the way along u and three quarters along v of the floor's picture.
    EXPECT_EQ(Text("TexCoordBelow", {&x, &z}), "0.75,0.25");
    // With z greater than x the ray meets the second triangle: u = (-1.5 + 2) / 4 = 0.125 and v =
    // (1.5 + 2) / 4 = 0.875.
    x = -1.5f;
    z = 1.5f;
    EXPECT_EQ(Text("TexCoordBelow", {&x, &z}), "0.125,0.875");
}
