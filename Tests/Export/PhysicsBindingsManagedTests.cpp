// Scripts driving rigid bodies, constant forces, joints, colliders, physic materials and the
// world queries through their internal calls, on Bullet, and the collision record a script's
// collision handler receives.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/DynamicsBindings.h"
#include "Runtime/Export/ExportTestSeams.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Mono/ContactMessageConverter.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Drives small Bullet scenes through static methods of a managed test class and compares what the
// script reports with what the native components hold. Components go to the script as their
// managed twins, and answers come back as text, a bool, an array or a hit record kept on the
// script side. That record is overwritten by the next cast into it, so LastHit has to be read
// before another one runs. Pushes show in a body's velocity only after the physics manager's
// FixedUpdate. The last test fills a native collision by hand and passes it to the conversion hook
// directly, once for each side.
const std::string kNullReferenceText = "System.NullReferenceException: ";

// Three unit boxes along x at 0, 3 and 6 (the middle one a body without gravity), read by scripts.
class PhysicsBindings : public testing::Test, protected TestScriptCalls
{
protected:
    PhysicsBindings() : TestScriptCalls("PhysicsApi"), physics(&CreateBulletSDK), time(0.02f) {}

    void SetUp() override
    {
        // The runtime has to be up before the script class can be looked up. A failed ASSERT here
        // makes gtest skip the test body, so the tests use both pointers unchecked.
        m_Manager = EnsureManagedRuntime();
        ASSERT_NE(m_Manager, nullptr);
        m_Class = GetTestScriptClass("PhysicsApi");
        ASSERT_NE(m_Class, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            // With half a unit to each side, the faces towards negative x lie at -0.5, 2.5 and
            // 5.5. The distances expected from rays along x are counted from these.
            Transform* transform = physics.NewTransform("Box" + std::to_string(i), Vector3f(3.0f * i, 0, 0));
            if (i == 1)
            {
                body = ScopedPhysics::AddBody(*transform);
                // Without this a physics step would add falling speed, and the tests that expect a
                // zero or purely pushed velocity after FixedUpdate would fail.
                body->SetUseGravity(false);
            }
            boxes[i] = AddComponentTo<BoxCollider>(*transform);
        }
    }

    // The script's last hit record, as the native side sees its bytes.
    ScriptRaycastHit LastHit()
    {
        MonoObject* boxed = Call("LastHit", {});
        ScriptRaycastHit hit;
        // Unboxing gives the address of the value behind the object header. The bytes are copied
        // out, so a later cast by the script doesn't change a record already returned.
        std::memcpy(&hit, mono_object_unbox(boxed), sizeof(hit));
        return hit;
    }

    // Declared before time, so it is built first and, as members go in reverse order, destroyed
    // after it.
    ScopedPhysics physics;
    ScopedPhysicsTime time;
    MonoManager* m_Manager = nullptr;
    MonoClass* m_Class = nullptr;
    BoxCollider* boxes[3] = {};
    Rigidbody* body = nullptr;
};

// Gives -1 for a name the class doesn't have. No offsetof yields that, so a renamed managed field
// fails its comparison instead of passing a null field to Mono.
int FieldOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    // Fields of a value type count from the end of the object header of its boxed form.
    return found != nullptr ? int(mono_field_get_offset(found)) - int(sizeof(MonoObject)) : -1;
}
} // namespace

// LastHit copies hit records byte for byte and the array checks read elements in place as native
// structs, so a field that moved on one side alone would be read as garbage without any error.
TEST_F(PhysicsBindings, HitAndContactRecordsHaveTheLayoutBothSidesAgreeOn)
{
    const CommonMonoClasses& classes = m_Manager->GetCommonClasses();
    ASSERT_NE(classes.raycastHit, nullptr);
    ASSERT_NE(classes.contactPoint, nullptr);
    // The size matters as much as the offsets: mono_array_addr steps by the native sizeof, so a
    // difference would shift every element after the first. The null argument declines the
    // alignment.
    EXPECT_EQ(mono_class_value_size(classes.raycastHit, nullptr), int(sizeof(ScriptRaycastHit)));
    EXPECT_EQ(FieldOffset(classes.raycastHit, "m_Collider"), int(offsetof(ScriptRaycastHit, collider)));
    EXPECT_EQ(FieldOffset(classes.raycastHit, "m_Distance"), int(offsetof(ScriptRaycastHit, distance)));
    EXPECT_EQ(FieldOffset(classes.raycastHit, "m_UV"), int(offsetof(ScriptRaycastHit, uv)));
    EXPECT_EQ(mono_class_value_size(classes.contactPoint, nullptr), int(sizeof(ScriptContactPoint)));
    // 24 is the room two vectors of three floats take. The second reference follows 8 bytes later,
    // so these numbers hold for 64-bit pointers only.
    EXPECT_EQ(FieldOffset(classes.contactPoint, "m_ThisCollider"), 24);
    EXPECT_EQ(FieldOffset(classes.contactPoint, "m_OtherCollider"), 32);
}

TEST_F(PhysicsBindings, RigidbodyCallsReachTheBodyAndActFromTheNextStep)
{
    Call("SetBody", {Twin(body)});
    // SetBody writes through the script's setters and ReadBody reads back through its getters. The
    // native checks after it show that the values reached the component itself, which a matching
    // pair of script calls alone wouldn't prove.
    EXPECT_EQ(Text("ReadBody", {Twin(body)}), "1,2,3|0.25|0.75|2|False|False|True|False|True|2|9|0.3|0.4|11");
    EXPECT_TRUE(body->GetFreezeRotation());
    EXPECT_EQ(body->GetInterpolation(), kExtrapolate);
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.25f);

    // Pushes reach the body in the next step, each by its kind.
    const struct
    {
        int what;
        const char* name;
        bool moves;
        // An int and not a bool because it has three states: false and true in the table become 0
        // and 1, and -1 skips the check.
        int turns; // -1: not asked
    } pushes[] = {
        {0, "AddForce", true, false},
        {1, "AddRelativeForce", true, false},
        {2, "AddTorque", false, true},
        {3, "AddRelativeTorque", false, true},
        {4, "AddForceAtPosition", true, true},
        {5, "AddExplosionForce", true, -1},
    };
    // Each round starts from the same pose at rest. Otherwise the speed left by one push would
    // count as the result of the next.
    for (const auto& p : pushes)
    {
        SCOPED_TRACE(p.name);
        // SetBody left the rotation frozen, and a frozen body wouldn't turn under the torque rows.
        body->SetFreezeRotation(false);
        body->SetVelocity(Vector3f());
        body->SetAngularVelocity(Vector3f());
        body->SetPosition(Vector3f(3, 0, 0));
        body->SetRotation(Quaternionf(0, 0, 0, 1));
        // Value arguments are passed by address, and the table is const, so a local copy supplies
        // an address that can be handed over.
        int what = p.what;
        // The outcome is the text of the exception the script caught; empty means that the call
        // went through.
        EXPECT_EQ(Text("PushOutcome", {Twin(body), &what}), "");
        // Nothing moves before the step.
        EXPECT_EQ(body->GetVelocity(), Vector3f());
        physics.Manager().FixedUpdate();
        // Checked both ways: a force has to bring the speed above 0.1, and a pure torque has to
        // leave it at or below that.
        EXPECT_EQ(Magnitude(body->GetVelocity()) > 0.1f, p.moves);
        if (p.turns >= 0)
        {
            EXPECT_EQ(Magnitude(body->GetAngularVelocity()) > 0.1f, p.turns != 0);
        }
    }
}

TEST_F(PhysicsBindings, ConstantForceSettersStoreTheirVectorsAsGiven)
{
    ConstantForce* force = AddComponentTo<ConstantForce>(*body->QueryComponent<Transform>());
    // The rows cover a negative zero, magnitudes far apart within one vector, and a value near the
    // top of the float range, so a setter that clamps, rounds or normalises would show.
    const float cases[][3] = {{1, 2, 3}, {-0.0f, 1e30f, -1e-30f}, {1e38f, -7, 0.5f}};
    for (const auto& c : cases)
    {
        float x = c[0], y = c[1], z = c[2];
        Call("SetConstantForce", {Twin(force), &x, &y, &z});
        EXPECT_EQ(force->GetForce(), Vector3f(x, y, z));
        // The script hands each property a different arrangement. For 1, 2, 3 they are (1,2,3),
        // (2,3,1), (3,1,2) and (-1,-2,-3), so two setters wired to each other's property can't
        // pass.
        EXPECT_EQ(force->GetRelativeForce(), Vector3f(y, z, x));
        EXPECT_EQ(force->GetTorque(), Vector3f(z, x, y));
        EXPECT_EQ(force->GetRelativeTorque(), Vector3f(-x, -y, -z));
        // Comparing floats treats -0 and 0 as equal, so the sign needs its own check for the
        // second row.
        EXPECT_EQ(std::signbit(force->GetForce().x), std::signbit(x));
    }
    // Reads what the last row left behind, which ties this text to the order of the table.
    EXPECT_EQ(Text("ReadConstantForce", {Twin(force)}), "1E+38,-7,0.5|-7,0.5,1E+38|0.5,1E+38,-7|-1E+38,7,-0.5");
}

TEST_F(PhysicsBindings, ADestroyedComponentRaisesBeforeAnyEffect)
{
    Transform* holder = physics.NewTransform("Holder", Vector3f(0, 5, 0));
    Rigidbody* doomedBody = ScopedPhysics::AddBody(*holder);
    ConstantForce* force = AddComponentTo<ConstantForce>(*holder);
    Halvo::FixedJoint* joint = AddComponentTo<Halvo::FixedJoint>(*holder);
    BoxCollider* box = AddComponentTo<BoxCollider>(*holder);
    const struct
    {
        Object* component;
        int what;
    } cases[] = {{doomedBody, 0}, {force, 1}, {force, 2}, {joint, 3}, {joint, 4}, {box, 5}, {box, 6}, {box, 7}};
    // Twins are collected while the components still live. After the DestroyObject below, the
    // component pointers in the table dangle, and only the what of each row may still be read.
    std::vector<MonoObject*> twins;
    for (const auto& c : cases)
        twins.push_back(Twin(c.component));
    // Destroying the game object takes its four components along, so every row then holds a twin
    // whose native side is gone.
    DestroyObject(&holder->GetGameObject());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        int what = cases[i].what;
        EXPECT_EQ(Text("ComponentOutcome", {twins[i], &what}), kNullReferenceText) << what;
    }
    // A live body is untouched by the failed calls beside it.
    int push = 0;
    // A null reference in place of a body raises the same exception as a destroyed one.
    EXPECT_EQ(Text("PushOutcome", {nullptr, &push}), kNullReferenceText);
    physics.Manager().FixedUpdate();
    // Gravity is off for this body, so speed after the step could only have come from a push that
    // got through despite the exception.
    EXPECT_EQ(body->GetVelocity(), Vector3f());
}

TEST_F(PhysicsBindings, RaysFromScriptsFollowTheDirectionRules)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        float direction[3];
        float origin[3];
        bool hits;
    } cases[] = {
        {"unit", {1, 0, 0}, {-5, 0.25f, 0}, true},
        {"length 5", {5, 0, 0}, {-5, 0.25f, 0}, true},
        {"zero", {0, 0, 0}, {-5, 0.25f, 0}, false},
        {"length 0.00001", {0.00001f, 0, 0}, {-5, 0.25f, 0}, false},
        {"length 0.000001", {0.000001f, 0, 0}, {-5, 0.25f, 0}, false},
        {"not a number", {nan, 0, 0}, {-5, 0.25f, 0}, false},
        {"infinite", {inf, 0, 0}, {-5, 0.25f, 0}, false},
        {"origin not finite", {1, 0, 0}, {nan, 0.25f, 0}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        float ox = c.origin[0], oy = c.origin[1], oz = c.origin[2];
        float dx = c.direction[0], dy = c.direction[1], dz = c.direction[2];
        // An unlimited reach, so a miss in this table comes from the direction or the origin and
        // not from the distance.
        float distance = inf;
        // The three forms of the query have to agree on each row. The one that returns all hits
        // answers a refused ray with an empty array, not with null.
        EXPECT_EQ(Bool("RaycastInto", {&ox, &oy, &oz, &dx, &dy, &dz, &distance}), c.hits);
        EXPECT_EQ(Bool("RaycastTest", {&ox, &oy, &oz, &dx, &dy, &dz, &distance}), c.hits);
        MonoArray* all = reinterpret_cast<MonoArray*>(Call("RaycastAll", {&ox, &oy, &oz, &dx, &dy, &dz, &distance}));
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(mono_array_length(all), c.hits ? 3u : 0u);
        if (c.hits)
        {
            // Measured along the normalised direction, carrying the collider's twin.
            const ScriptRaycastHit hit = LastHit();
            // From x = -5 to the first face at -0.5 is 4.5. The direction of length 5 has to give
            // the same number; left unnormalised it would come out as 0.9.
            EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
            EXPECT_EQ(hit.collider, Twin(boxes[0]));
            EXPECT_EQ(hit.normal, Vector3f(-1, 0, 0));
            // The hits run from near to far, so the third is the box whose face lies at 5.5, and
            // 5.5 + 5 is 10.5.
            EXPECT_EQ(mono_array_addr(all, ScriptRaycastHit, 2)->collider, Twin(boxes[2]));
            EXPECT_NEAR(mono_array_addr(all, ScriptRaycastHit, 2)->distance, 10.5f, 1e-4f);
        }
    }

    // A miss clears the collider and leaves the rest of the record as it was.
    float ox = -5, oy = 0.25f, oz = 0, dx = 1, dy = 0, dz = 0, distance = inf, shortDistance = 1;
    // The hit at 4.5 fills the record first, so the miss that follows, with a reach of 1, has
    // something to leave in place.
    ASSERT_TRUE(Bool("RaycastInto", {&ox, &oy, &oz, &dx, &dy, &dz, &distance}));
    const ScriptRaycastHit before = LastHit();
    EXPECT_FALSE(Bool("RaycastInto", {&ox, &oy, &oz, &dx, &dy, &dz, &shortDistance}));
    const ScriptRaycastHit after = LastHit();
    EXPECT_EQ(after.collider, nullptr);
    EXPECT_EQ(after.point, before.point);
    EXPECT_EQ(after.distance, before.distance);
}

TEST_F(PhysicsBindings, OverlapsChecksAndIgnoredPairsWorkOnTheShapes)
{
    // The sphere reaches from x = 0.4 to 2.6. The first box ends at 0.5 and the second begins at
    // 2.5, so it cuts 0.1 into each and stays clear of the third.
    float x = 1.5f, y = 0, z = 0, radius = 1.1f;
    // A mask has one bit per layer: -1 has them all set, and 1 << 8 picks layer 8, to which only
    // the first box is moved.
    int all = -1, firstLayer = 1 << 8;
    boxes[0]->GetGameObject().SetLayer(8);
    MonoArray* both = reinterpret_cast<MonoArray*>(Call("OverlapSphere", {&x, &y, &z, &radius, &all}));
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(mono_array_length(both), 2u);
    EXPECT_EQ(mono_array_get(both, MonoObject*, 0), Twin(boxes[0]));
    EXPECT_EQ(mono_array_get(both, MonoObject*, 1), Twin(boxes[1]));
    EXPECT_EQ(mono_array_length(reinterpret_cast<MonoArray*>(Call("OverlapSphere", {&x, &y, &z, &radius, &firstLayer}))), 1u);
    float far = 50, small = 0.2f;
    EXPECT_EQ(mono_array_length(reinterpret_cast<MonoArray*>(Call("OverlapSphere", {&far, &y, &z, &small, &all}))), 0u);
    EXPECT_TRUE(Bool("CheckSphere", {&x, &y, &z, &radius}));
    EXPECT_FALSE(Bool("CheckSphere", {&far, &y, &z, &small}));
    // The first box ends at x = 0.5. A capsule at 0.9 with radius 0.45 comes down to 0.45 and
    // touches it; at 1.0 it stops at 0.55 and misses.
    float nearX = 0.9f, farX = 1.0f, capsuleRadius = 0.45f;
    EXPECT_TRUE(Bool("CheckCapsule", {&nearX, &capsuleRadius}));
    EXPECT_FALSE(Bool("CheckCapsule", {&farX, &capsuleRadius}));

    // Both colliders are required, the first resolved before the second.
    bool yes = true;
    EXPECT_EQ(Text("IgnoreOutcome", {Twin(boxes[0]), Twin(boxes[1]), &yes}), "");
    EXPECT_EQ(Text("IgnoreOutcome", {Twin(boxes[0]), nullptr, &yes}), kNullReferenceText);
    EXPECT_EQ(Text("IgnoreOutcome", {nullptr, Twin(boxes[1]), &yes}), kNullReferenceText);

    EXPECT_EQ(Text("Settings", {}), "0,-20,0|3|0.2|0.3|9|0.04|12|0");
    // Two of the settings are read natively as well, to show that the script's writes arrived in
    // the manager and weren't just echoed back.
    EXPECT_EQ(physics.Manager().GetGravity(), Vector3f(0, -20, 0));
    EXPECT_EQ(physics.Manager().GetSolverIterationCount(), 12);
}

TEST_F(PhysicsBindings, ATexCoordComesFromAMeshCollidersTriangleOnly)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->Reset();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The hit's two coordinates weigh the second and third vertex, and the first gets the rest.
    // For 0.25 and 0.5 that is 0.25*(0,0) + 0.25*(1,0) + 0.5*(0,1) = (0.25, 0.5), so this set
    // returns the coordinates unchanged.
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}};
    const Vector2f uv1[] = {{0.5f, 0.5f}, {1, 1}, {0, 0}};
    // A single triangle, so face 0 is the only valid index and 1 is the first one past the end.
    const UInt16 triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetVertices(vertices, 3));
    ASSERT_TRUE(mesh->SetUV(uv, 3));
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0, false));
    Transform* holder = physics.NewTransform("MeshHolder", Vector3f(0, 0, 20));
    MeshCollider* meshCollider = AddComponentTo<MeshCollider>(*holder);
    meshCollider->SetSharedMesh(mesh);
    MeshCollider* withoutMesh = AddComponentTo<MeshCollider>(*physics.NewTransform("Bare", Vector3f(0, 0, 30)));

    // Where no coordinate can be had, the script gets zeros and no exception. The one fallback is
    // the second set, which yields to the first when the mesh doesn't have it.
    const struct
    {
        const char* what;
        Object* collider;
        float u, v;
        int face, channel;
        const char* expected;
    } cases[] = {
        {"first set", meshCollider, 0.25f, 0.5f, 0, 0, "0.25,0.5"},
        {"second set asked, only the first there", meshCollider, 0.25f, 0.5f, 0, 1, "0.25,0.5"},
        {"past the faces", meshCollider, 0.25f, 0.5f, 1, 0, "0,0"},
        {"negative face", meshCollider, 0.25f, 0.5f, -1, 0, "0,0"},
        {"a box", boxes[0], 0.25f, 0.5f, 0, 0, "0,0"},
        {"a mesh collider without a mesh", withoutMesh, 0.25f, 0.5f, 0, 0, "0,0"},
        {"no collider", nullptr, 0.25f, 0.5f, 0, 0, "0,0"},
    };
    for (const auto& c : cases)
    {
        float u = c.u, v = c.v;
        int face = c.face, channel = c.channel;
        EXPECT_EQ(Text("TexCoord", {c.collider != nullptr ? Twin(c.collider) : nullptr, &u, &v, &face, &channel}), c.expected) << c.what;
    }
    // Added only after the table, because its second row needs a mesh that has no second set.
    ASSERT_TRUE(mesh->SetUV1(uv1, 3));
    float u = 0.25f, v = 0.5f;
    int face = 0, second = 1, first = 0;
    // With the same weights the second set gives 0.25*0.5 + 0.25*1 + 0.5*0 = 0.375 on both axes, a
    // value the first set can't produce here.
    EXPECT_EQ(Text("TexCoord", {Twin(meshCollider), &u, &v, &face, &second}), "0.375,0.375");
    EXPECT_EQ(Text("TexCoord", {Twin(meshCollider), &u, &v, &face, &first}), "0.25,0.5");
    // The mesh was produced by this test and belongs to no game object, so it is destroyed here,
    // after the last lookup that reads it.
    DestroyObject(mesh);
}

namespace
{
// Collecting the oldest generation takes the younger ones with it, so an object that nothing
// refers to at that moment is gone. The unnamed argument is there to fit the hook's signature.
void CollectEverything(int)
{
    mono_gc_collect(mono_gc_max_generation());
}
} // namespace

TEST_F(PhysicsBindings, RaycastAllSurvivesCollectionsWhileItMakesTheTwins)
{
    std::vector<SphereCollider*> spheres;
    for (int i = 0; i < 50; ++i)
    {
        // The row runs along z at a height of 10, well clear of the fixture's boxes at height 0,
        // so the ray meets these spheres alone.
        Transform* transform = physics.NewTransform("Row" + std::to_string(i), Vector3f(0, 10, 2.0f * i));
        spheres.push_back(AddComponentTo<SphereCollider>(*transform));
        spheres.back()->SetRadius(0.5f);
    }
    // The hook is global state. It is removed right after the one call it is meant for, ahead of
    // the assertions, since a failing one returns early and would leave it set for later tests.
    TestSeams::SetRaycastAllElementHook(&CollectEverything);
    float ox = 0, oy = 10, oz = -5, dx = 0, dy = 0, dz = 1, distance = std::numeric_limits<float>::infinity();
    MonoArray* hits = reinterpret_cast<MonoArray*>(Call("RaycastAll", {&ox, &oy, &oz, &dx, &dy, &dz, &distance}));
    TestSeams::SetRaycastAllElementHook(nullptr);
    ASSERT_NE(hits, nullptr);
    ASSERT_EQ(mono_array_length(hits), 50u);
    // One more collection after the array is complete: the references inside its elements have to
    // keep their twins alive, or move with them, without the help of the call that made them.
    mono_gc_collect(mono_gc_max_generation());
    for (int i = 0; i < 50; ++i)
    {
        const ScriptRaycastHit* hit = mono_array_addr(hits, ScriptRaycastHit, i);
        // Compares identity, so a twin lost in a collection and made anew would fail even though
        // it stands for the same sphere.
        ASSERT_EQ(hit->collider, Twin(spheres[size_t(i)])) << i;
        // The ray starts at z = -5 and meets each sphere half a unit before its centre: 4.5 for
        // the first, 6.5 for the second, 102.5 for the last.
        EXPECT_NEAR(hit->distance, 5.0f + 2.0f * i - 0.5f, 1e-3f) << i;
    }
}

TEST_F(PhysicsBindings, ColliderMaterialsJointsAndShapesThroughScripts)
{
    // The collider's own material: made once, named after the shared one, the shared left alone.
    MonoObject* sharedTwin = Call("NewMaterial", {MonoStringNew("Turf")});
    // The managed object carries the pointer to its native counterpart, which is how the test gets
    // from a material made by the script to the native one.
    PhysicMaterial* shared = static_cast<PhysicMaterial*>(GetScriptObjectLayout(sharedTwin)->cachedPtr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetName(), std::string("Turf"));
    EXPECT_EQ(Text("ReadMaterial", {sharedTwin}), "0.1|0.2|0.3|3|2");
    Call("SetSharedMaterial", {Twin(boxes[0]), sharedTwin});
    MonoObject* own = Call("MaterialTwice", {Twin(boxes[0])});
    ASSERT_NE(own, nullptr);
    PhysicMaterial* instance = static_cast<PhysicMaterial*>(GetScriptObjectLayout(own)->cachedPtr);
    EXPECT_EQ(instance->GetName(), std::string("Turf (Instance)"));
    // The script changes the bounciness on the collider's own material. The shared one keeps its
    // 0.3 while the instance shows 0.75, so the two are separate objects.
    EXPECT_FLOAT_EQ(shared->GetBouncyness(), 0.3f);
    EXPECT_FLOAT_EQ(instance->GetBouncyness(), 0.75f);
    // Without a material the instance starts from the defaults.
    Call("SetSharedMaterial", {Twin(boxes[2]), nullptr});
    EXPECT_EQ(boxes[2]->GetMaterial().GetInstanceID(), 0);
    MonoObject* fresh = Call("MaterialTwice", {Twin(boxes[2])});
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(static_cast<PhysicMaterial*>(GetScriptObjectLayout(fresh)->cachedPtr)->GetName(), std::string("Default (Instance)"));

    // A collider's own cast names the collider the script asked.
    float ox = -5, oy = 0.25f, oz = 0, dx = 1, dy = 0, dz = 0, distance = std::numeric_limits<float>::infinity();
    // The ray passes through the first box on its way, but a collider's own cast tests that
    // collider alone. From -5 to the second box's face at 2.5 is 7.5.
    ASSERT_TRUE(Bool("ColliderRaycastInto", {Twin(boxes[1]), &ox, &oy, &oz, &dx, &dy, &dz, &distance}));
    EXPECT_EQ(LastHit().collider, Twin(boxes[1]));
    EXPECT_NEAR(LastHit().distance, 7.5f, 1e-4f);
    // Raised to a height of 5, the same ray passes over the box, whose top is at 0.5. As with the
    // world's rays, the miss clears the collider in the record.
    float up = 5;
    EXPECT_FALSE(Bool("ColliderRaycastInto", {Twin(boxes[1]), &ox, &up, &oz, &dx, &dy, &dz, &distance}));
    EXPECT_EQ(LastHit().collider, nullptr);

    // Joints: the connected body by identifier, null disconnects, a destroyed body is kept by id.
    Transform* jointHolder = physics.NewTransform("Jointed", Vector3f(0, 3, 0));
    ScopedPhysics::AddBody(*jointHolder);
    Halvo::FixedJoint* joint = AddComponentTo<Halvo::FixedJoint>(*jointHolder);
    Call("Connect", {Twin(joint), Twin(body)});
    // The connection is compared by instance identifier, where 0 stands for no body, as the check
    // after disconnecting shows.
    EXPECT_EQ(joint->GetConnectedBody().GetInstanceID(), body->GetInstanceID());
    EXPECT_EQ(Call("Connected", {Twin(joint)}), Twin(body));
    Call("Connect", {Twin(joint), nullptr});
    EXPECT_EQ(joint->GetConnectedBody().GetInstanceID(), 0);
    EXPECT_EQ(Call("Connected", {Twin(joint)}), nullptr);
    EXPECT_EQ(Text("Joint", {Twin(joint)}), "40|50|0,1,0|0,0,1");

    BoxCollider* box = boxes[2];
    SphereCollider* sphere = AddComponentTo<SphereCollider>(*physics.NewTransform("Ball", Vector3f(0, 0, 40)));
    CapsuleCollider* capsule = AddComponentTo<CapsuleCollider>(*physics.NewTransform("Pill", Vector3f(0, 0, 50)));
    EXPECT_EQ(Text("ColliderShapes", {Twin(box), Twin(sphere), Twin(capsule)}), "0,1,0|2,3,4|0.75|3|0.5|2");
    // The native side confirms two of the values in the text: the box size, written as 2,3,4, and
    // the capsule's direction, the final 2.
    EXPECT_EQ(box->GetSize(), Vector3f(2, 3, 4));
    EXPECT_EQ(capsule->GetDirection(), 2);
}

// A collider's own ray, from a script, meets its sphere or box at the same place whatever its reach,
// from just past the shape to infinity, along an axis and aslant; a reach short of the shape misses.
TEST_F(PhysicsBindings, AColliderMeetsItsOwnRayAtEveryReachPastIt)
{
    SphereCollider* sphere = AddComponentTo<SphereCollider>(*physics.NewTransform("Ball", Vector3f(0, 0, 40)));
    const struct
    {
        Collider* collider;
        const char* name;
    } shapes[] = {{sphere, "sphere"}, {boxes[2], "box"}};
    const float largest = std::numeric_limits<float>::max();
    for (const auto& shape : shapes)
    {
        // Five units from the shape's surface, straight at it and at 45 degrees.
        const Vector3f centre = shape.collider->QueryComponent<Transform>()->GetPosition();
        for (const Vector3f& direction : {Vector3f(0, 0, 1), Vector3f(0.70710677f, 0, 0.70710677f)})
        {
            // The ray starts 5.5 units before the centre, so it always points at the middle of the
            // shape.
            const Vector3f origin = centre - direction * 5.5f;
            // A sphere's surface is half a unit from its centre in every direction. A box met
            // aslant is entered sooner: 0.5 / 0.7071 is about 0.7071, which leaves about 4.793,
            // while straight on it is 5.5 - 0.5 = 5.
            const float expected = shape.collider == sphere ? 5.0f : 5.5f - 0.5f / direction.z;
            // The reaches straddle the point where squaring one overflows a float: 1e19 squared is
            // 1e38 and still fits, 1e20 squared doesn't. The distance must not depend on it.
            for (float reach : {10.0f, 1e3f, 1e19f, 1e20f, 1e30f, largest, std::numeric_limits<float>::infinity()})
            {
                SCOPED_TRACE(testing::Message() << shape.name << " along " << direction.x << "," << direction.z << " reaching " << reach);
                float ox = origin.x, oy = origin.y, oz = origin.z, dx = direction.x, dy = direction.y, dz = direction.z;
                ASSERT_TRUE(Bool("ColliderRaycastInto", {Twin(shape.collider), &ox, &oy, &oz, &dx, &dy, &dz, &reach}));
                EXPECT_EQ(LastHit().collider, Twin(shape.collider));
                EXPECT_NEAR(LastHit().distance, expected, 1e-4f);
            }
            // Only 0.01 short of the surface, yet a hundred times the tolerance used above, so the
            // miss can't be put down to rounding.
            float short_ = expected - 0.01f;
            float ox = origin.x, oy = origin.y, oz = origin.z, dx = direction.x, dy = direction.y, dz = direction.z;
            EXPECT_FALSE(Bool("ColliderRaycastInto", {Twin(shape.collider), &ox, &oy, &oz, &dx, &dy, &dz, &short_}));
        }
    }
}

// A script's place for a body beyond the kit's reach, set on the body or on its transform, and a
// box size wider than it, are refused with a line naming the object; what the script reads back
// is what the body and the box have. Within reach, they are taken.
TEST_F(PhysicsBindings, RefusedPlacesAndSizesNameTheirObjectAndReadBackWhatItHas)
{
    // The rows run on one body and box and build on each other. A refused row leaves the state as
    // it was, while the size taken in the fourth row is still there in what the fifth reads.
    // Reordering them changes the expected texts.
    const struct
    {
        int what;
        float value;
        const char* line;
        const char* reads;
    } cases[] = {
        {0, 2e9f, "The rigid body of 'Box1' cannot take a position of (2e+09, 0, 0): places lie within 1e9 units of the origin; it stays as it was",
            "3,0,0|3,0,0|1,1,1"},
        {1, 2e9f, "The rigid body of 'Box1' cannot follow its transform to a position of (2e+09, 0, 0): places lie within 1e9 units of the "
                  "origin; the transform goes back to the body",
            "3,0,0|3,0,0|1,1,1"},
        {2, 2e9f, "The BoxCollider of 'Box1' cannot take a size of (2e+09, 1, 1): a collider spans at most 1e9 units; it stays as it was",
            "3,0,0|3,0,0|1,1,1"},
        {2, 1e9f, nullptr, "3,0,0|3,0,0|1E+09,1,1"},
        {1, 5e8f, nullptr, "5E+08,0,0|5E+08,0,0|1E+09,1,1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.what << " to " << c.value);
        // A new capture for each row, so the count covers that row's messages only.
        LogCapture log;
        int what = c.what;
        float value = c.value;
        EXPECT_EQ(Text("SetFar", {Twin(body), Twin(boxes[1]), &what, &value}), c.reads);
        if (c.line == nullptr)
        {
            // An accepted value logs nothing, and the checks below read the first report, so the
            // row has to end here.
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
            continue;
        }
        ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
        EXPECT_EQ(log.Reports()[0].message, c.line);
        // A refused size is reported against the collider, a refused place against the body, even
        // when the script moved the transform. The cast gives both arms of the conditional one
        // type.
        EXPECT_EQ(log.Reports()[0].context, c.what == 2 ? static_cast<Object*>(boxes[1]) : body);
    }
}

TEST_F(PhysicsBindings, TheCollisionRecordShowsEachSideTheOther)
{
    // In place from the program's start: nothing here installed it.
    EXPECT_EQ(GetContactMessageHooks().convertContact, &ConvertContactToMono);
    Transform* other = physics.NewTransform("Other", Vector3f(0, 0, 10));
    Rigidbody* otherBody = ScopedPhysics::AddBody(*other);
    BoxCollider* otherBox = AddComponentTo<BoxCollider>(*other);

    // Filled by hand, with no simulation step, so every value in the record can be traced to an
    // input here.
    Collision collision;
    collision.rigidbodies[0] = body;
    collision.rigidbodies[1] = otherBody;
    collision.colliders[0] = boxes[1];
    collision.colliders[1] = otherBox;
    collision.relativeVelocity = Vector3f(1, 2, 3);
    ContactPoint point;
    point.colliders[0] = boxes[1];
    point.colliders[1] = otherBox;
    point.point = Vector3f(4, 5, 6);
    point.normal = Vector3f(0, 1, 0);
    collision.contacts.push_back(point);

    const CommonMonoClasses& classes = m_Manager->GetCommonClasses();
    // Fits reference fields only: Mono writes the field's reference into value. The velocity is a
    // struct and is read into a Vector3f of its own below.
    auto field = [&](MonoObject* record, const char* name) {
        MonoObject* value = nullptr;
        mono_field_get_value(record, mono_class_get_field_from_name(classes.collision, name), &value);
        return value;
    };
    for (bool side : {false, true})
    {
        SCOPED_TRACE(side ? "to the second body" : "to the first body");
        collision.side = side;
        MonoObject* record = GetContactMessageHooks().convertContact(&collision);
        ASSERT_NE(record, nullptr);
        Vector3f velocity;
        mono_field_get_value(record, mono_class_get_field_from_name(classes.collision, "m_RelativeVelocity"), &velocity);
        // The stored velocity is passed on unchanged to the second body and negated for the first,
        // so each sees the motion from its own side.
        EXPECT_EQ(velocity, side ? Vector3f(1, 2, 3) : Vector3f(-1, -2, -3));
        // The record names the other party: the second body when the first receives the message,
        // and the reverse.
        EXPECT_EQ(field(record, "m_Rigidbody"), Twin(side ? static_cast<Object*>(body) : otherBody));
        EXPECT_EQ(field(record, "m_Collider"), Twin(side ? static_cast<Object*>(boxes[1]) : otherBox));
        MonoArray* contacts = reinterpret_cast<MonoArray*>(field(record, "m_Contacts"));
        ASSERT_NE(contacts, nullptr);
        ASSERT_EQ(mono_array_length(contacts), 1u);
        const ScriptContactPoint* contact = mono_array_addr(contacts, ScriptContactPoint, 0);
        EXPECT_EQ(contact->point, Vector3f(4, 5, 6));
        // The normal turns the opposite way from the velocity: as stored for the first body,
        // negated for the second.
        EXPECT_EQ(contact->normal, side ? Vector3f(0, -1, 0) : Vector3f(0, 1, 0));
        // Within a contact point, this is the receiver's own collider and other is the opposite
        // one, whereas the record's collider field above holds the opposite one.
        EXPECT_EQ(contact->thisCollider, Twin(side ? static_cast<Object*>(otherBox) : boxes[1]));
        EXPECT_EQ(contact->otherCollider, Twin(side ? static_cast<Object*>(boxes[1]) : otherBox));
    }
    // A static other side and no points: no body, and an empty (not null) contact list.
    collision.rigidbodies[1] = nullptr;
    collision.contacts.clear();
    // The message goes to the first body again, so the missing second one is what the record has
    // to report.
    collision.side = false;
    MonoObject* record = GetContactMessageHooks().convertContact(&collision);
    EXPECT_EQ(field(record, "m_Rigidbody"), nullptr);
    MonoArray* contacts = reinterpret_cast<MonoArray*>(field(record, "m_Contacts"));
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(mono_array_length(contacts), 0u);
}
