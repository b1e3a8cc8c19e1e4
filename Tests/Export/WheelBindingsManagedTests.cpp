// Scripts driving raycast and wheel colliders through their internal calls, on the recording back
// end: the values reach the colliders and their kit shapes, the wheel's records lie in memory alike
// on both sides, its ground reaches the script with the collider's script object, and every call
// of the collider unit raises on a collider that is gone.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Export/DynamicsBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
// Sends values through the WheelApi script class and checks them on the native collider, on its
// kit shape and in the text the script reads back. ScopedPhysics is built on RecordingKit, so a
// wheel's contact is set by hand with SetWheelState and the kit calls can be looked up as text.
// OnBody makes a collider on a rigidbody of its own, and Twin gives a native object's script
// object, which can outlive it. Ground records are also fetched as raw bytes, which holds only
// while both sides lay them out alike, and one test pins that layout.
class WheelBindings : public testing::Test, protected TestScriptCalls
{
protected:
    WheelBindings() : TestScriptCalls("WheelApi"), physics(&RecordingKit::Create) {}

    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // The component is added to the body's own game object, so the collider belongs to that
    // rigidbody and its setters have a body to wake.
    template <class T>
    T* OnBody(const std::string& name)
    {
        Rigidbody* body = physics.NewBody(name, Vector3f(0, 1, 0));
        return AddComponentTo<T>(*body->QueryComponent<Transform>());
    }

    // The script's last ground record, as the native side sees its bytes.
    ScriptWheelHit LastHit()
    {
        MonoObject* boxed = Call("LastHit", {});
        ScriptWheelHit hit;
        // Unboxing gives the address of the value behind the object header. Copying the bytes
        // straight into the native struct relies on equal size and offsets on both sides.
        std::memcpy(&hit, mono_object_unbox(boxed), sizeof(hit));
        return hit;
    }

    ScopedPhysics physics;
};

// The directions and slips all differ from one another, so a swapped pair shows in the result: the
// longitudal values must arrive as the forward ones and the lateral values as the sideways ones.
KitWheelContactData Contact()
{
    KitWheelContactData contact;
    contact.contactPoint = Vector3f(1, 0, 2);
    contact.contactNormal = Vector3f(0, 1, 0);
    contact.longitudalDirection = Vector3f(0, 0, 1);
    contact.lateralDirection = Vector3f(1, 0, 0);
    contact.contactForce = 2500;
    contact.longitudalSlip = 0.5f;
    contact.lateralSlip = -0.25f;
    return contact;
}
}

TEST_F(WheelBindings, TheWheelsRecordsLieInMemoryAsTheEngineKeepsThem)
{
    MonoImage* engine = EnsureManagedRuntime()->GetAssemblyImage(0);
    const struct
    {
        const char* type;
        size_t size;
        // The script's field name beside the offset of its native counterpart; the two names need
        // not match, as with m_Point and point.
        std::vector<std::pair<const char*, size_t>> fields;
    } records[] = {
        {"WheelFrictionCurve", sizeof(WheelFrictionCurve),
            {{"extremumSlip", offsetof(WheelFrictionCurve, extremumSlip)}, {"extremumValue", offsetof(WheelFrictionCurve, extremumValue)},
                {"asymptoteSlip", offsetof(WheelFrictionCurve, asymptoteSlip)},
                {"asymptoteValue", offsetof(WheelFrictionCurve, asymptoteValue)},
                {"stiffnessFactor", offsetof(WheelFrictionCurve, stiffnessFactor)}}},
        {"WheelHit", sizeof(ScriptWheelHit),
            {{"m_Point", offsetof(ScriptWheelHit, point)}, {"m_Normal", offsetof(ScriptWheelHit, normal)},
                {"m_ForwardDir", offsetof(ScriptWheelHit, forwardDir)}, {"m_SidewaysDir", offsetof(ScriptWheelHit, sidewaysDir)},
                {"m_Force", offsetof(ScriptWheelHit, force)}, {"m_ForwardSlip", offsetof(ScriptWheelHit, forwardSlip)},
                {"m_SidewaysSlip", offsetof(ScriptWheelHit, sidewaysSlip)}, {"m_Collider", offsetof(ScriptWheelHit, collider)}}},
    };
    for (const auto& r : records)
    {
        SCOPED_TRACE(r.type);
        MonoClass* klass = mono_class_from_name(engine, "HalvoEngine", r.type);
        ASSERT_NE(klass, nullptr);
        // This is the size of the bare value, without the header a boxed one carries, so it
        // compares directly with sizeof.
        EXPECT_EQ(size_t(mono_class_value_size(klass, nullptr)), r.size);
        for (const auto& f : r.fields)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, f.first);
            ASSERT_NE(field, nullptr) << f.first;
            // Field offsets count the boxed object's header.
            EXPECT_EQ(size_t(mono_field_get_offset(field)) - sizeof(MonoObject), f.second) << f.first;
        }
    }
    // Five floats of four bytes each.
    EXPECT_EQ(sizeof(WheelFrictionCurve), 20u);
    // Four vectors of 12 bytes and three floats make 60; the pointer needs an 8-byte boundary, so
    // it starts at 64 and ends at 72. This holds for 64-bit pointers.
    EXPECT_EQ(sizeof(ScriptWheelHit), 72u);
    EXPECT_EQ(offsetof(ScriptWheelHit, collider), 64u);
}

TEST_F(WheelBindings, RayAndWheelCallsReachTheirCollidersAndTheirKitShapes)
{
    RaycastCollider* ray = OnBody<RaycastCollider>("Stilt");
    Call("SetRay", {Twin(ray)});
    EXPECT_EQ(ray->GetCenter(), Vector3f(0, 0.5f, 0));
    EXPECT_EQ(ray->GetShape()->GetHeight(), 1.5f);
    EXPECT_EQ(Text("ReadRay", {Twin(ray)}), "0,0.5,0|1.5");

    WheelCollider* wheel = OnBody<WheelCollider>("Wheel");
    // Making the wheel may have recorded calls of its own. Clearing them here leaves only what
    // SetWheel causes for the count of wake-ups.
    RecordingKit::Calls().clear();
    Call("SetWheel", {Twin(wheel)});
    EXPECT_EQ(wheel->GetCenter(), Vector3f(0, -0.25f, 0.5f));
    EXPECT_EQ(wheel->GetSuspensionSpring().targetPosition, 0.5f);
    EXPECT_EQ(wheel->GetSidewaysFriction().stiffnessFactor, 2.0f);
    const KitShape& shape = *wheel->GetShape();
    EXPECT_EQ(shape.GetRadius(), 0.35f);
    EXPECT_EQ(shape.GetSuspensionTravel(), 0.2f);
    EXPECT_EQ(shape.GetSuspension().damper, 30.0f);
    // The kit keeps the inverse: the script's mass of 2 becomes 1 / 2.
    EXPECT_EQ(shape.GetInverseWheelMass(), 0.5f);
    EXPECT_EQ(shape.GetLongitudalTireForceFunction().extremumValue, 40.0f);
    EXPECT_EQ(shape.GetLateralTireForceFunction().asymptoteSlip, 0.75f);
    EXPECT_EQ(shape.GetMotorTorque(), 10.0f);
    EXPECT_EQ(shape.GetBrakeTorque(), 2.5f);
    // The script's 30 degrees, held by the shape in radians: 30 * pi / 180.
    EXPECT_EQ(shape.GetSteerAngle(), 0.52359879f);
    // Every setter woke the body.
    EXPECT_EQ(RecordingKit::CallsStartingWith("wakeUp 0.39999998").size(), 10u);
    // The speed is read as radians per second: pi is half a turn a second, so the last number the
    // script reads is 30 turns a minute. The 30 before "False" is the steer angle, and "False"
    // comes from there being no shape under the wheel.
    RecordingKit::SetWheelState(*wheel->GetShape(), 3.1415927f, nullptr, KitWheelContactData());
    EXPECT_EQ(Text("ReadWheel", {Twin(wheel)}), "0,-0.25,0.5|0.35|0.2|300,30,0.5|2|0.5,40,1.5,20,1|0.25,60,0.75,30,2|10|2.5|30|False|30");
}

TEST_F(WheelBindings, TheGroundHitReachesTheScriptWithTheCollidersScriptObjectOrNothingInTheAir)
{
    WheelCollider* wheel = OnBody<WheelCollider>("Wheel");
    // The ground is a collider on a plain transform, without a rigidbody.
    BoxCollider* ground = AddComponentTo<BoxCollider>(*physics.NewTransform("Ground", Vector3f(0, -1, 0)));
    RecordingKit::SetWheelState(*wheel->GetShape(), 0.0f, ground->GetShape(), Contact());
    ASSERT_TRUE(Bool("GroundHitInto", {Twin(wheel)}));
    EXPECT_EQ(Text("ReadLastHit", {}), "1,0,2|0,1,0|0,0,1|1,0,0|2500|0.5|-0.25|Ground");
    const ScriptWheelHit before = LastHit();
    // The reference in the raw record must be the collider's one script object, not merely one of
    // the same name.
    EXPECT_EQ(before.collider, Twin(ground));

    // In the air: false, and the record as it was.
    RecordingKit::SetWheelState(*wheel->GetShape(), 0.0f, nullptr, KitWheelContactData());
    EXPECT_FALSE(Bool("GroundHitInto", {Twin(wheel)}));
    const ScriptWheelHit after = LastHit();
    // LastHit copies all 72 bytes, the four of padding included, so a record nobody wrote to
    // compares equal byte for byte.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);

    // A record inside an object the collector has moved on takes a script object made just now,
    // which later collections leave in place.
    BoxCollider* fresh = AddComponentTo<BoxCollider>(*physics.NewTransform("Fresh Ground", Vector3f(0, -1, 0)));
    // Twin is not called on the new ground until the end, so its script object is first made while
    // the hit is being filled in, after the holder has grown old.
    Call("MakeHolder", {});
    mono_gc_collect(mono_gc_max_generation());
    RecordingKit::SetWheelState(*wheel->GetShape(), 0.0f, fresh->GetShape(), Contact());
    ASSERT_TRUE(Bool("GroundHitIntoHolder", {Twin(wheel)}));
    // A collection of the youngest generation does not scan old objects in full. It finds the new
    // script object through the holder only if the store into the record was announced to the
    // collector.
    mono_gc_collect(0);
    EXPECT_EQ(Call("HolderCollider", {}), Twin(fresh));
}

TEST_F(WheelBindings, EveryCallOfTheColliderUnitIsBuiltAndRaisesOnAColliderThatIsGone)
{
    // Class by class, the calls the catalogue gives the unit's colliders and materials.
    std::map<std::string, std::vector<std::string>> members;
    // Read from the source tree, so the test follows the catalogue as it stands and not a list of
    // calls kept here.
    std::ifstream catalogue(SourceTreePath("Runtime/Export/InternalCalls.tsv"));
    std::string line;
    while (std::getline(catalogue, line))
    {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        // The length is tested first, since columns 6 and 7 are read next. Rows of other units are
        // passed over.
        if (fields.size() < 8 || fields[6] != "physics-colliders")
            continue;
        EXPECT_NE(fields[7], "-") << fields[1] << " is not built";
        const size_t colons = fields[1].find("::");
        // Splits the name at the colons. In
        // "HalvoEngine.PhysicMaterial::INTERNAL_CALL_Internal_CreateDynamicsMaterial" the prefix
        // is 12 long and the colons stand at 26, so the class is the 14 characters from 12 and the
        // member starts at 28.
        members[fields[1].substr(std::strlen("HalvoEngine."), colons - std::strlen("HalvoEngine."))].push_back(fields[1].substr(colons + 2));
    }
    // A call added to or dropped from the unit in the catalogue has to be matched here, and in the
    // total at the end.
    const std::map<std::string, size_t> counts = {{"Collider", 10}, {"BoxCollider", 4}, {"SphereCollider", 4}, {"CapsuleCollider", 8},
        {"MeshCollider", 6}, {"RaycastCollider", 4}, {"WheelCollider", 23}, {"CharacterController", 17}, {"PhysicMaterial", 17}};
    ASSERT_EQ(members.size(), counts.size());
    for (const auto& c : counts)
        EXPECT_EQ(members[c.first].size(), c.second) << c.first;

    // One of each, whose script object outlives it.
    std::map<std::string, Object*> gone = {
        {"Collider", OnBody<BoxCollider>("Gone Collider")},
        {"BoxCollider", OnBody<BoxCollider>("Gone Box")},
        {"SphereCollider", OnBody<SphereCollider>("Gone Sphere")},
        {"CapsuleCollider", OnBody<CapsuleCollider>("Gone Capsule")},
        {"MeshCollider", OnBody<MeshCollider>("Gone Mesh")},
        {"RaycastCollider", OnBody<RaycastCollider>("Gone Ray")},
        {"WheelCollider", OnBody<WheelCollider>("Gone Wheel")},
        {"CharacterController", AddComponentTo<CharacterController>(*physics.NewTransform("Gone Walker", Vector3f(0, 0, 0)))},
        {"PhysicMaterial", Object::Produce(ClassID(PhysicMaterial))},
    };
    // The script objects are filed under the class whose calls they will take; the base Collider's
    // calls are tried on a box.
    std::map<std::string, MonoObject*> twins;
    for (const auto& g : gone)
    {
        // The script object has to be fetched while its native one is still alive.
        twins[g.first] = Twin(g.second);
        // A component is taken off its game object before it is destroyed, so the object keeps no
        // pointer to it. The material is no component and skips this step.
        if (Halvo::Component* component = dynamic_cast<Halvo::Component*>(g.second))
            component->GetGameObject().RemoveComponent(component);
        DestroyObject(g.second);
    }
    size_t raised = 0;
    for (const auto& c : members)
    {
        for (const std::string& member : c.second)
        {
            // The material's constructor call makes what its script object stands for.
            if (member == "INTERNAL_CALL_Internal_CreateDynamicsMaterial")
                continue;
            // All the calls are checked by the same statement, so the trace is what tells which of
            // them failed.
            SCOPED_TRACE(c.first + "::" + member);
            EXPECT_EQ(Text("CallOnGone", {twins[c.first], ManagedString(c.first), ManagedString(member)}), "System.NullReferenceException");
            ++raised;
        }
    }
    // The counts above add up to 93, less the one constructor call that is passed over. The total
    // also catches a loop that tried too few calls.
    EXPECT_EQ(raised, 92u);
}
