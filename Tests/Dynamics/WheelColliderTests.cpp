// Wheel colliders on the recording back end: their kit wheels under every kind of scale, the
// steer, spin and drive they keep, the body they wake, their defaults, the ground they report and
// their stored form, damaged ones included.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
// NaN and infinity go in by two ways below: through the setters, which must refuse them, and
// through stored bytes, which get past the setters.
const float kWheelTestNaN = std::numeric_limits<float>::quiet_NaN();
const float kWheelTestInf = std::numeric_limits<float>::infinity();
// The recorded text of the call that wakes a body. Numbers are recorded to eight significant
// digits, and this one is the float just below 0.4f, so "wakeUp 0.4" would not match. It serves
// both as a prefix to search for and as a whole call to compare with.
const char* const kWoken = "wakeUp 0.39999998";

// The arguments stand in the order the curve is stored and recorded in: both slip and value pairs,
// then the stiffness.
WheelFrictionCurve Curve(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue, float stiffness)
{
    WheelFrictionCurve curve;
    curve.extremumSlip = extremumSlip;
    curve.extremumValue = extremumValue;
    curve.asymptoteSlip = asymptoteSlip;
    curve.asymptoteValue = asymptoteValue;
    curve.stiffnessFactor = stiffness;
    return curve;
}

// Compares exactly, with no tolerance, because the curves are copied and not computed on their way
// through the wheel.
void ExpectCurve(const WheelFrictionCurve& curve, const WheelFrictionCurve& expected)
{
    EXPECT_EQ(curve.extremumSlip, expected.extremumSlip);
    EXPECT_EQ(curve.extremumValue, expected.extremumValue);
    EXPECT_EQ(curve.asymptoteSlip, expected.asymptoteSlip);
    EXPECT_EQ(curve.asymptoteValue, expected.asymptoteValue);
    EXPECT_EQ(curve.stiffnessFactor, expected.stiffnessFactor);
}

// Puts wheels on a back end that writes down each kit call as text and lets a test set the wheel's
// simulated state by hand. The list of calls is shared by everything in the scene, so a test
// clears it just before the step it listens to.
class WheelColliderTest : public testing::Test
{
protected:
    WheelColliderTest() : physics(&RecordingKit::Create) {}

    // A wheel set up by `prepare` before it joins a game object scaled so, under the parent.
    WheelCollider* Make(const Vector3f& scale, const std::function<void(WheelCollider&)>& prepare, Transform* parent = nullptr)
    {
        // The scale, the defaults and the caller's values are all in place before the component
        // joins its game object, so the first shape is made from them rather than corrected by
        // setters afterwards.
        Transform* transform = physics.NewTransform("Wheel", Vector3f(0, 0, 0), parent);
        transform->SetLocalScale(scale);
        WheelCollider* wheel = static_cast<WheelCollider*>(Object::Produce(ClassID(WheelCollider)));
        // Reset comes before prepare: it overwrites the sizes, mass, spring and curves, and would
        // undo what the caller set.
        wheel->Reset();
        prepare(*wheel);
        transform->GetGameObject().AddComponent(wheel);
        return wheel;
    }

    // A wheel on a child of a body.
    WheelCollider* OnBody(const std::function<void(WheelCollider&)>& prepare = [](WheelCollider&) {})
    {
        // Each call makes another car and points body at it, so after several calls body is the
        // car of the last wheel.
        body = physics.NewBody("Car", Vector3f(0, 0, 0));
        return Make(Vector3f(1, 1, 1), prepare, body->QueryComponent<Transform>());
    }

    ScopedPhysics physics;
    // Null until OnBody is called; a wheel made by Make alone leaves it so.
    Rigidbody* body = nullptr;
};
}

TEST_F(WheelColliderTest, TheKitWheelTakesTheSizesUnderTheYScaleTheFrictionlessMaterialAndNoTrigger)
{
    // The expected sizes are 0.4 and 0.2 times the size of the y scale, whatever its sign: 2 and
    // -2 both give 0.8 and 0.4. The x and z scales do not count, so 5 on both changes nothing. A y
    // scale of 0 would give sizes of 0, and both are held at 0.00001 instead.
    const struct
    {
        const char* name;
        Vector3f scale;
        float radius, travel;
    } cases[] = {
        {"stretched", Vector3f(1, 2, 1), 0.8f, 0.4f},
        {"widened", Vector3f(5, 1, 5), 0.4f, 0.2f},
        {"mirrored", Vector3f(1, -2, 1), 0.8f, 0.4f},
        {"flat", Vector3f(1, 0, 1), 0.00001f, 0.00001f},
    };
    PhysicMaterial* rubber = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    rubber->Reset();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WheelCollider* wheel = Make(c.scale, [&](WheelCollider& w) {
            w.SetRadius(0.4f);
            w.SetSuspensionDistance(0.2f);
            w.SetMass(4.0f);
            // The material and the trigger flag are set so that the checks below can show the
            // wheel takes neither.
            w.SetMaterial(rubber);
            w.SetIsTrigger(true);
        });
        EXPECT_EQ(wheel->GetGlobalRadius(), c.radius);
        EXPECT_EQ(wheel->GetGlobalSuspensionDistance(), c.travel);
        ASSERT_NE(wheel->GetShape(), nullptr);
        const KitShapeDesc& desc = wheel->GetShape()->GetDesc();
        EXPECT_EQ(desc.type, kKitShapeWheel);
        EXPECT_EQ(desc.radius, c.radius);
        EXPECT_EQ(desc.wheel.suspensionTravel, c.travel);
        // The kit takes the inverse of the mass: 1 / 4 = 0.25.
        EXPECT_EQ(desc.wheel.inverseWheelMass, 0.25f);
        EXPECT_EQ(desc.wheel.wheelFlags, 6u);
        // The index is the same for each scale, although the wheel was handed a material of its
        // own.
        EXPECT_EQ(desc.materialIndex, 2);
        EXPECT_FALSE(wheel->GetShape()->IsTrigger());
        // The flag set above does not stick on the component either, so scripts read back what the
        // shape really is.
        EXPECT_FALSE(wheel->GetIsTrigger());
    }
    // The material belongs to no game object, so the test destroys it itself.
    DestroyObject(rubber);

    // A scale change refits a live wheel and wakes its body.
    WheelCollider* wheel = OnBody([](WheelCollider& w) {
        w.SetRadius(0.4f);
        w.SetSuspensionDistance(0.2f);
    });
    RecordingKit::Calls().clear();
    wheel->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 2, 1));
    // The list is compared whole: the new scale sends the radius (0.4 * 2) and the travel (0.2 *
    // 2), in that order, and no other wheel value is sent again.
    EXPECT_EQ(RecordingKit::CallsStartingWith("wheel"), (std::vector<std::string>{"wheelRadius 0.80000001", "wheelTravel 0.40000001"}));
    EXPECT_FALSE(RecordingKit::CallsStartingWith(kWoken).empty());
}

TEST_F(WheelColliderTest, SteerSpinAndDriveAreKeptByTheWheelForEveryShapeItMakes)
{
    WheelCollider* wheel = OnBody();
    wheel->SetSteerAngle(30.0f);
    EXPECT_EQ(wheel->GetSteerAngle(), 30.0f);
    // The component keeps degrees and the shape radians: 30 * pi / 180 = 0.5236.
    EXPECT_EQ(wheel->GetShape()->GetSteerAngle(), 0.52359879f);
    // A spin of 2 pi radians a second is one turn a second, which the wheel reports as 60 turns a
    // minute. The null shape means the wheel touches nothing.
    RecordingKit::SetWheelState(*wheel->GetShape(), 2.0f * 3.1415927f, nullptr, KitWheelContactData());
    EXPECT_NEAR(wheel->GetRpm(), 60.0f, 1e-4f);

    // Set on an inactive wheel, the drive waits for its shape; a new shape starts from it.
    Halvo::GameObject& holder = wheel->GetGameObject();
    // Deactivating the game object takes the shape away. The spin lives in the shape, so the rpm
    // reads 0 without one, while the drive lives in the component and can still be set and read.
    holder.Deactivate(Halvo::kNormalDeactivate);
    ASSERT_EQ(wheel->GetShape(), nullptr);
    EXPECT_EQ(wheel->GetRpm(), 0.0f);
    wheel->SetMotorTorque(-12.5f);
    wheel->SetBrakeTorque(3.0f);
    wheel->SetSteerAngle(-10.0f);
    EXPECT_EQ(wheel->GetMotorTorque(), -12.5f);
    EXPECT_EQ(wheel->GetBrakeTorque(), 3.0f);
    EXPECT_EQ(wheel->GetSteerAngle(), -10.0f);
    holder.Activate();
    // The first round checks the shape that activation made, the second the one that
    // RecreateCollider made at the end of the first. Both must start from the drive set while
    // there was no shape.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_NE(wheel->GetShape(), nullptr);
        EXPECT_EQ(wheel->GetShape()->GetMotorTorque(), -12.5f);
        EXPECT_EQ(wheel->GetShape()->GetBrakeTorque(), 3.0f);
        // The same conversion the joints use gives the expected value, so the comparison can be
        // exact.
        EXPECT_EQ(wheel->GetShape()->GetSteerAngle(), JointDegreesToRadians(-10.0f));
        // The body's activation rebuilds its colliders.
        wheel->RecreateCollider();
    }

    // Drives the kit would refuse are refused here, with a line naming the wheel.
    holder.SetName("Front Wheel");
    // The name is also the text looked for in the log line. A negative value is refused for the
    // brake alone: the motor took -12.5 above, which drives the wheel the other way. The other
    // rows use values that are not finite.
    const struct
    {
        const char* name;
        std::function<void()> set;
    } refused[] = {
        {"motor torque", [&] { wheel->SetMotorTorque(kWheelTestNaN); }},
        {"brake torque", [&] { wheel->SetBrakeTorque(-1.0f); }},
        {"brake torque", [&] { wheel->SetBrakeTorque(kWheelTestInf); }},
        {"steer angle", [&] { wheel->SetSteerAngle(-kWheelTestInf); }},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        // A capture for each case, so the count of one belongs to this setter call.
        LogCapture log;
        RecordingKit::Calls().clear();
        c.set();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Reports()[0].message.find("'Front Wheel'"), std::string::npos) << log.Reports()[0].message;
        EXPECT_NE(log.Reports()[0].message.find(c.name), std::string::npos) << log.Reports()[0].message;
        // The value is refused before anything reaches the kit, so the body is not woken either.
        EXPECT_TRUE(RecordingKit::Calls().empty());
    }
    // A refused value leaves the last good one in place.
    EXPECT_EQ(wheel->GetMotorTorque(), -12.5f);
    EXPECT_EQ(wheel->GetBrakeTorque(), 3.0f);
    EXPECT_EQ(wheel->GetSteerAngle(), -10.0f);
}

TEST_F(WheelColliderTest, EverySetterAndEveryTransformChangeWakesTheBody)
{
    WheelCollider* wheel = OnBody();
    // The three values differ, so a spring passed on in the wrong order would show in the recorded
    // text.
    JointSpring spring;
    spring.spring = 35000.0f;
    spring.damper = 4500.0f;
    spring.targetPosition = 0.5f;
    const WheelFrictionCurve curve = Curve(0.5f, 1.5f, 1.0f, 0.75f, 100.0f);
    // The cases run in order on one wheel, and their changes add up. The scaling stands last for
    // that reason: under a y scale of 1.5 the radius of 0.35 would be recorded as 0.525. The mass
    // of 20 is heard as its inverse, 0.05, and the steer of 30 degrees in radians.
    const struct
    {
        const char* name;
        std::function<void()> change;
        const char* heard;
    } cases[] = {
        {"centre", [&] { wheel->SetCenter(Vector3f(0, -0.5f, 0)); }, "shapeGeometry"},
        {"radius", [&] { wheel->SetRadius(0.35f); }, "wheelRadius 0.34999999"},
        {"suspension distance", [&] { wheel->SetSuspensionDistance(0.25f); }, "wheelTravel 0.25"},
        {"spring", [&] { wheel->SetSuspensionSpring(spring); }, "wheelSuspension 35000 4500 0.5"},
        {"mass", [&] { wheel->SetMass(20.0f); }, "wheelInverseMass 0.050000001"},
        {"forward friction", [&] { wheel->SetForwardFriction(curve); }, "wheelLongitudal 0.5 1.5 1 0.75 100"},
        {"sideways friction", [&] { wheel->SetSidewaysFriction(curve); }, "wheelLateral 0.5 1.5 1 0.75 100"},
        {"motor torque", [&] { wheel->SetMotorTorque(50.0f); }, "wheelMotorTorque 50"},
        {"brake torque", [&] { wheel->SetBrakeTorque(25.0f); }, "wheelBrakeTorque 25"},
        {"steer angle", [&] { wheel->SetSteerAngle(30.0f); }, "wheelSteer 0.52359879"},
        {"moved", [&] { wheel->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, 1)); }, kWoken},
        {"turned", [&] { wheel->QueryComponent<Transform>()->SetLocalRotationSafe(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f)); }, kWoken},
        {"scaled", [&] { wheel->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 1.5f, 1)); }, kWoken},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The body is put to sleep first, so that finding it awake afterwards proves the change
        // woke it. The calls are cleared after that, leaving just those of the change.
        RecordingKit::SetSleeping(*body->GetActor(), true);
        RecordingKit::Calls().clear();
        c.change();
        const std::vector<std::string>& calls = RecordingKit::Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.heard), calls.end());
        // The wake comes last, after the shape has taken its new value.
        EXPECT_EQ(calls.back(), kWoken);
        EXPECT_FALSE(body->GetActor()->IsSleeping());
    }
    EXPECT_EQ(wheel->GetSuspensionSpring().damper, 4500.0f);
    ExpectCurve(wheel->GetSidewaysFriction(), curve);

    // A wheel of its own has no body to wake, and asks nothing of its static actor.
    WheelCollider* alone = Make(Vector3f(1, 1, 1), [](WheelCollider&) {});
    LogCapture log;
    // Cleared after the wheel is made, so that what is listened to is the torque and the move.
    RecordingKit::Calls().clear();
    alone->SetMotorTorque(1.0f);
    alone->QueryComponent<Transform>()->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(RecordingKit::CallsStartingWith("wakeUp").empty());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(WheelColliderTest, ResetFitsTheBoundsAndOtherwiseTakesTheWheelDefaults)
{
    // The constructor's curves are the kit's own; the mass is never stored below 0.00001.
    WheelCollider* fresh = static_cast<WheelCollider*>(Object::Produce(ClassID(WheelCollider)));
    // No Reset has run yet, so these are the constructor's values. They differ from the curves
    // Reset gives further down, but value times stiffness comes to the same: 0.02 * 1000000 =
    // 20000 and 0.01 * 1000000 = 10000.
    ExpectCurve(fresh->GetForwardFriction(), Curve(1, 0.02f, 2, 0.01f, 1000000));
    ExpectCurve(fresh->GetSidewaysFriction(), Curve(1, 0.02f, 2, 0.01f, 1000000));
    // Zero, a negative mass and one that is too small all end at the same floor, which keeps the
    // inverse mass finite: 1 / 0.00001 = 100000.
    for (float mass : {0.0f, -3.0f, 0.000001f})
    {
        fresh->SetMass(mass);
        EXPECT_EQ(fresh->GetMass(), 0.00001f);
    }
    DestroyObject(fresh);

    Transform* empty = physics.NewTransform("Empty", Vector3f(0, 0, 0));
    WheelCollider* wheel = AddComponentTo<WheelCollider>(*empty);
    // These values are moved off their defaults first, so that Reset has something to put back.
    wheel->SetCenter(Vector3f(1, 2, 3));
    wheel->SetMass(7.0f);
    wheel->SetForwardFriction(Curve(0.5f, 1, 1, 0.5f, 2));
    JointSpring stiff;
    stiff.spring = 9.0f;
    wheel->SetSuspensionSpring(stiff);
    // This game object has no mesh to fit, so the centre, radius and travel fall back to 0, 1 and
    // 0.1.
    wheel->Reset();
    EXPECT_EQ(wheel->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(wheel->GetRadius(), 1.0f);
    EXPECT_EQ(wheel->GetSuspensionDistance(), 0.1f);
    EXPECT_EQ(wheel->GetSuspensionSpring().spring, 1.0f);
    EXPECT_EQ(wheel->GetSuspensionSpring().damper, 0.0f);
    EXPECT_EQ(wheel->GetSuspensionSpring().targetPosition, 0.0f);
    EXPECT_EQ(wheel->GetMass(), 1.0f);
    ExpectCurve(wheel->GetForwardFriction(), Curve(1, 20000, 2, 10000, 1));
    ExpectCurve(wheel->GetSidewaysFriction(), Curve(1, 20000, 2, 10000, 1));
    // The live wheel was refitted, spring included.
    EXPECT_EQ(wheel->GetShape()->GetSuspension().spring, 1.0f);
    EXPECT_EQ(wheel->GetShape()->GetInverseWheelMass(), 1.0f);
    EXPECT_EQ(wheel->GetShape()->GetLongitudalTireForceFunction().extremumValue, 20000.0f);

    // A mesh 0.8 tall: its centre, its half height as the radius and a tenth of that as travel.
    Mesh* mesh = NewPrimitiveMesh(kCubeShape, "Tire");
    std::vector<Vector3f> vertices(mesh->GetVertices().begin(), mesh->GetVertices().end());
    for (Vector3f& v : vertices)
        v = Vector3f(v.x, v.y * 0.8f + 0.2f, v.z);
    mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
    // Reset reads the mesh's bounds, not its vertices, so the bounds must follow the moved
    // vertices before the wheel is fitted.
    mesh->RecalculateBounds();
    Transform* tire = physics.NewTransform("Tire", Vector3f(0, 0, 0));
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    tire->GetGameObject().AddComponent(filter);
    // The filter must hold the mesh before Reset is called on the wheel, which looks for it on the
    // same game object.
    filter->SetSharedMesh(mesh);
    WheelCollider* fitted = AddComponentTo<WheelCollider>(*tire);
    fitted->Reset();
    const AABB bounds = mesh->GetBounds();
    EXPECT_EQ(fitted->GetCenter(), bounds.GetCenter());
    // Half of the height of 0.8 gives a radius of 0.4, and a tenth of that a travel of 0.04. The
    // exact checks compare with the mesh's own bounds; the one with a tolerance pins the number
    // itself, in case the bounds were off.
    EXPECT_EQ(fitted->GetRadius(), bounds.GetExtent().y);
    EXPECT_EQ(fitted->GetSuspensionDistance(), bounds.GetExtent().y * 0.1f);
    EXPECT_NEAR(fitted->GetRadius(), 0.4f, 1e-6f);
    DestroyObject(mesh);
}

TEST_F(WheelColliderTest, TheGroundHitIsTheKitsContactWithTheColliderStoodOn)
{
    WheelCollider* wheel = OnBody();
    BoxCollider* ground = AddComponentTo<BoxCollider>(*physics.NewTransform("Ground", Vector3f(0, -1, 0)));
    WheelHit hit;
    // A marker value: when there is no ground, GetGroundHit returns false and must leave the
    // caller's hit as it was.
    hit.force = -7.0f;
    EXPECT_FALSE(wheel->GetGroundHit(hit));
    EXPECT_FALSE(wheel->IsGrounded());
    EXPECT_EQ(hit.force, -7.0f);

    KitWheelContactData contact;
    // Each field gets a value of its own, so two fields swapped on the way to the hit would be
    // noticed.
    contact.contactPoint = Vector3f(0.5f, -0.5f, 1);
    contact.contactNormal = Vector3f(0, 1, 0);
    contact.longitudalDirection = Vector3f(0, 0, 1);
    contact.lateralDirection = Vector3f(1, 0, 0);
    contact.contactForce = 2500.0f;
    contact.longitudalSlip = 0.125f;
    contact.lateralSlip = -0.25f;
    // The contact names the ground by its shape; the wheel has to find its way back from that
    // shape to the collider, which the hit reports.
    RecordingKit::SetWheelState(*wheel->GetShape(), 1.0f, ground->GetShape(), contact);
    EXPECT_TRUE(wheel->IsGrounded());
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_EQ(hit.point, contact.contactPoint);
    EXPECT_EQ(hit.normal, contact.contactNormal);
    EXPECT_EQ(hit.forwardDir, contact.longitudalDirection);
    EXPECT_EQ(hit.sidewaysDir, contact.lateralDirection);
    EXPECT_EQ(hit.force, 2500.0f);
    EXPECT_EQ(hit.forwardSlip, 0.125f);
    EXPECT_EQ(hit.sidewaysSlip, -0.25f);
    EXPECT_EQ(hit.collider, ground);

    // The ground going takes the hit with it.
    ground->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // The marker is set again, as the hit before wrote 2500 here. The wheel still has its shape,
    // so the miss comes from the ground's shape being gone.
    hit.force = -7.0f;
    EXPECT_FALSE(wheel->GetGroundHit(hit));
    EXPECT_EQ(hit.force, -7.0f);
}

TEST_F(WheelColliderTest, TheStoredFormStartsWithTheComponentAndKeepsEveryValue)
{
    WheelCollider* wheel = OnBody([](WheelCollider& w) {
        w.SetCenter(Vector3f(0.25f, -0.5f, 1));
        w.SetRadius(0.35f);
        w.SetSuspensionDistance(0.15f);
        JointSpring spring;
        spring.spring = 300;
        spring.damper = 30;
        spring.targetPosition = 0.25f;
        w.SetSuspensionSpring(spring);
        w.SetMass(2);
        w.SetForwardFriction(Curve(0.5f, 40, 1.5f, 20, 1));
        w.SetSidewaysFriction(Curve(0.25f, 60, 0.75f, 30, 2));
    });
    ExpectStoredFields(*wheel, {{"m_GameObject", "PPtr<GameObject>", false}, {"m_Center", "Vector3f", false}, {"m_Radius", "float", true},
                                   {"m_SuspensionDistance", "float", true}, {"m_SuspensionSpring", "JointSpring", true},
                                   {"m_Mass", "float", true}, {"m_ForwardFriction", "WheelFrictionCurve", false},
                                   {"m_SidewaysFriction", "WheelFrictionCurve", false}});
    TypeTree tree;
    GenerateTypeTree(*wheel, tree);
    EXPECT_EQ(tree.m_Version, 1);
    const std::vector<const char*> curveFields = {"extremumSlip", "extremumValue", "asymptoteSlip", "asymptoteValue", "stiffnessFactor"};
    // The last child is the sideways friction, the last field stored.
    const TypeTree& curve = tree.m_Children.back();
    // Stops the test on a different count, since the loop below indexes the expected names by
    // position.
    ASSERT_EQ(curve.m_Children.size(), curveFields.size());
    size_t i = 0;
    for (const TypeTree& field : curve.m_Children)
    {
        EXPECT_EQ(field.m_Name, curveFields[i++]);
        EXPECT_EQ(field.m_Type, std::string("float"));
        EXPECT_NE(field.m_MetaFlag & kDontAnimate, 0);
    }
    // Eighty bytes after the game object's reference: no material, no trigger flag, no padding.
    const std::vector<UInt8> bytes = WriteObjectToBytes(*wheel);
    EXPECT_EQ(bytes.size(), 4u + 80u);

    // The copy starts from the defaults, so the values checked below can have come just from the
    // bytes.
    WheelCollider* copy = Make(Vector3f(1, 1, 1), [](WheelCollider&) {});
    // The bytes begin with the reference to a game object, and reading them replaces the copy's
    // own. The real one is kept here and put back after the read.
    Halvo::GameObject* home = copy->GetGameObjectPtr();
    ReadObjectFromBytes(*copy, bytes);
    copy->SetGameObject(home);
    EXPECT_EQ(copy->GetCenter(), Vector3f(0.25f, -0.5f, 1));
    EXPECT_EQ(copy->GetRadius(), 0.35f);
    EXPECT_EQ(copy->GetSuspensionDistance(), 0.15f);
    EXPECT_EQ(copy->GetSuspensionSpring().targetPosition, 0.25f);
    EXPECT_EQ(copy->GetMass(), 2.0f);
    ExpectCurve(copy->GetForwardFriction(), Curve(0.5f, 40, 1.5f, 20, 1));
    ExpectCurve(copy->GetSidewaysFriction(), Curve(0.25f, 60, 0.75f, 30, 2));
}

TEST_F(WheelColliderTest, StoredValuesTheKitRefusesLeaveTheWheelWithoutAShapeAndSayWhich)
{
    // The offsets count back from the end of the stored form, where each curve takes 20 bytes. The
    // mass is therefore at 20 + 20 + 4 = 44, the three spring values at 48 to 56, the radius at 64
    // and the centre, three floats, at 76. A change to the stored fields moves them all. The
    // forward asymptote slip of 0.5 is a positive number like any good one, but lies below the
    // default extremum slip of 1.
    const struct
    {
        const char* name;
        size_t offsetFromEnd;
        float value;
        const char* says;
    } cases[] = {
        {"radius", 64, kWheelTestNaN, "a radius of nan"},
        {"travel", 60, kWheelTestInf, "a suspension distance of inf"},
        {"spring", 56, -1.0f, "a suspension spring of -1"},
        {"damper", 52, kWheelTestNaN, "a suspension damper of nan"},
        {"target", 48, 1.5f, "a suspension target position of 1.5"},
        {"mass", 44, kWheelTestInf, "a mass of inf"},
        {"forward extremum slip", 40, 0.0f, "a forward friction extremum slip of 0"},
        {"forward asymptote slip", 32, 0.5f, "a forward friction asymptote slip of 0.5"},
        {"sideways extremum value", 16, 0.0f, "a sideways friction extremum value of 0"},
        {"sideways stiffness", 4, -2.0f, "a sideways friction stiffness factor of -2"},
        {"centre", 76, kWheelTestNaN, "a centre that is not finite"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new car for each case, because the wheel of the case before has lost its shape.
        WheelCollider* wheel = OnBody();
        wheel->GetGameObject().SetName("Stored");
        // The wheel must have a shape to begin with, or finding none at the end would prove
        // nothing.
        ASSERT_NE(wheel->GetShape(), nullptr);
        std::vector<UInt8> bytes = WriteObjectToBytes(*wheel);
        // Overwrites one float in place. The setters would not let most of these values through,
        // so the bytes are the way to get them into the fields.
        std::memcpy(bytes.data() + bytes.size() - c.offsetFromEnd, &c.value, sizeof(float));
        Halvo::GameObject* home = wheel->GetGameObjectPtr();
        ReadObjectFromBytes(*wheel, bytes);
        wheel->SetGameObject(home);
        // Opened after the read, so the one line counted comes from AwakeFromLoad, where the
        // stored values are checked as the shape is about to be made.
        LogCapture log;
        RecordingKit::Calls().clear();
        wheel->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(wheel->GetShape(), nullptr);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Reports()[0].message.find("'Stored'"), std::string::npos) << log.Reports()[0].message;
        EXPECT_NE(log.Reports()[0].message.find(c.says), std::string::npos) << log.Reports()[0].message;
        EXPECT_EQ(log.Reports()[0].context, wheel);
        // The values are checked before the kit is asked, so not even a failed attempt to create a
        // shape is recorded.
        EXPECT_TRUE(RecordingKit::CallsStartingWith("createShape").empty());
    }
    // A negative mass is only a light wheel.
    WheelCollider* light = OnBody();
    std::vector<UInt8> bytes = WriteObjectToBytes(*light);
    // A negative mass is raised to the floor of 0.00001 and not refused as an infinite one is, so
    // the wheel gets a shape with an inverse mass of 1 / 0.00001 = 100000.
    const float negative = -5.0f;
    std::memcpy(bytes.data() + bytes.size() - 44, &negative, sizeof(float));
    Halvo::GameObject* home = light->GetGameObjectPtr();
    ReadObjectFromBytes(*light, bytes);
    light->SetGameObject(home);
    light->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_NE(light->GetShape(), nullptr);
    EXPECT_EQ(light->GetShape()->GetInverseWheelMass(), 100000.0f);
}
