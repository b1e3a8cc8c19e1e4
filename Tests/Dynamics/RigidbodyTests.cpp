// Rigid bodies on the recording back end, which keeps exactly what it is given: the actor a body
// builds, its mass and settings, forces in every mode, teleports and kinematic moves, the move
// between the two scenes, and a body the kit never got.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>

namespace
{
// NaN and infinity are patched into stored images further down, to show that a body whose numbers
// are not finite gets no actor.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
// A quarter turn about y takes a body's x axis to the world's -z and its z axis to the world's x.
// The force tests rely on it: a relative torque of (0, 0, 1) has to arrive as (1, 0, 0), which an
// unrotated body could not tell apart from a world torque.
const Quaternionf kQuarterTurnY = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f);

// The tolerance holds for each axis on its own, not for the distance between the points. The
// checks are EXPECTs, so a wrong vector reports every axis that is off and the test goes on.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The stored mass: the first float of the body's fields, which end its stored image.
float StoredMass(Rigidbody& body)
{
    const std::vector<UInt8> bytes = WriteObjectToBytes(body);
    float mass;
    // The last 16 bytes are three floats and four one-byte fields: mass at -16, drag at -12,
    // angular drag at -8, and the gravity, kinematic, interpolation and freeze bytes from -4. A
    // field added after the mass moves this offset, and the same 16 is used by the tests that
    // patch or compare images. The copy goes through memcpy because a byte buffer need not be
    // aligned for a float.
    std::memcpy(&mass, bytes.data() + bytes.size() - 16, sizeof(mass));
    return mass;
}

class RigidbodyTest : public testing::Test
{
protected:
    // googletest builds a new fixture for each test, so bodies do not carry over from one test to
    // the next. The call list is reached through static functions instead, so tests clear it just
    // before the step whose calls they count.
    RigidbodyTest() : physics(&RecordingKit::Create) {}

    // The box goes on the body's own game object, after the body. With the default size it has a
    // volume of 1 and reaches 0.5 from the centre on each side, which the explosion and bounds
    // cases count on.
    Rigidbody* NewBodyWithBox(const std::string& name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1))
    {
        Rigidbody* body = physics.NewBody(name, position);
        BoxCollider* box = AddComponentTo<BoxCollider>(*body->QueryComponent<Transform>());
        box->SetSize(size);
        return body;
    }

    ScopedPhysics physics;
};
}

// The settings are given while the body belongs to no game object, so there is no actor to take
// them. AddComponent is the step that builds the actor, and the checks after it read the actor
// itself, not the body's getters.
TEST_F(RigidbodyTest, ANewBodysActorCarriesItsSettingsInTheActiveScene)
{
    // Set before the actor is built and never on the body, so the 9 found on the actor below can
    // only have come from the manager.
    physics.Manager().SetSolverIterationCount(9);
    Transform* transform = physics.NewTransform("Crate", Vector3f(1, 2, 3));
    transform->SetRotation(kQuarterTurnY);
    Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
    body->Reset();
    // Before it has an actor, the body keeps what it is given.
    body->SetMass(3);
    body->SetDrag(0.5f);
    body->SetAngularDrag(2);
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    body->SetFreezeRotation(true);
    EXPECT_EQ(body->GetMass(), 3.0f);
    EXPECT_FALSE(body->GetUseGravity());
    RecordingKit::Calls().clear();
    transform->GetGameObject().AddComponent(body);

    KitActor* actor = body->GetActor();
    ASSERT_NE(actor, nullptr);
    // Comparing the whole list also proves that just one actor was made.
    EXPECT_EQ(RecordingKit::CallsStartingWith("createActor"), std::vector<std::string>{"createActor dynamic"});
    EXPECT_EQ(&actor->GetScene(), &physics.Scene());
    EXPECT_TRUE(body->IsInActiveScene());
    EXPECT_EQ(actor->GetUserData(), body);
    EXPECT_EQ(actor->GetMass(), 3.0f);
    // The object has no collider, so there is no shape to work an inertia out from. The unit
    // tensor is expected even though the mass is 3.
    EXPECT_EQ(actor->GetMassSpaceInertiaTensor(), Vector3f(1, 1, 1));
    EXPECT_EQ(actor->GetLinearDamping(), 0.5f);
    EXPECT_EQ(actor->GetAngularDamping(), 2.0f);
    // The whole flag word is compared, so a flag that nobody asked for fails as well. Gravity is
    // stored the other way round: switching it off sets a flag.
    EXPECT_EQ(actor->GetBodyFlags(), uint32_t(kKitBodyDisableGravity | kKitBodyKinematic | kKitBodyFrozenRot));
    EXPECT_EQ(actor->GetSolverIterationCount(), 9);
    ExpectNear(actor->GetGlobalPosition(), Vector3f(1, 2, 3));
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; only
    // its size counts.
    EXPECT_NEAR(std::fabs(Dot(actor->GetGlobalOrientationQuat(), kQuarterTurnY)), 1.0f, 1e-6f);
    // A kinematic body put where its Transform is carries no velocity and follows the Transform.
    EXPECT_EQ(RecordingKit::CallsStartingWith("moveGlobalPose").size(), 1u);
    EXPECT_TRUE(body->IsTransformDriven());
    EXPECT_TRUE(body->GetDepthNode().IsInList());

    // Reset puts the settings back on the actor.
    body->Reset();
    EXPECT_EQ(actor->GetMass(), 1.0f);
    EXPECT_EQ(actor->GetLinearDamping(), 0.0f);
    EXPECT_EQ(actor->GetAngularDamping(), 0.05f);
    // No flags at all means gravity on, not kinematic and free to rotate.
    EXPECT_EQ(actor->GetBodyFlags(), 0u);
    EXPECT_FALSE(body->IsTransformDriven());
}

TEST_F(RigidbodyTest, TheStoredFormListsItsFieldsAndAnAwakeAppliesThem)
{
    Rigidbody* source = physics.NewBody("Source", Vector3f(0, 0, 0));
    ExpectStoredFields(*source, {{"m_GameObject", "PPtr<GameObject>", false}, {"m_Mass", "float", true}, {"m_Drag", "float", true},
                                    {"m_AngularDrag", "float", true}, {"m_UseGravity", "bool", true}, {"m_IsKinematic", "bool", false},
                                    {"m_Interpolate", "UInt8", false}, {"m_FreezeRotation", "bool", false}});
    source->SetMass(4);
    source->SetDrag(0.25f);
    source->SetAngularDrag(0.5f);
    source->SetUseGravity(false);
    source->SetFreezeRotation(true);
    source->SetInterpolation(kExtrapolate);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*source);
    EXPECT_EQ(StoredMass(*source), 4.0f);

    // Reading stores only; the awake of a body made at run time puts the values on its actor.
    Rigidbody* target = physics.NewBody("Target", Vector3f(0, 0, 0));
    Halvo::GameObject* home = target->GetGameObjectPtr();
    ReadObjectFromBytes(*target, bytes);
    // The image starts with the source's m_GameObject, so reading it overwrites the target's own
    // link. It is put back before the awake, which has to find the target's own object.
    target->SetGameObject(home);
    EXPECT_EQ(target->GetActor()->GetMass(), 1.0f);
    target->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(target->GetActor()->GetMass(), 4.0f);
    EXPECT_EQ(target->GetDrag(), 0.25f);
    EXPECT_EQ(target->GetAngularDrag(), 0.5f);
    EXPECT_FALSE(target->GetUseGravity());
    EXPECT_TRUE(target->GetFreezeRotation());
    EXPECT_EQ(target->GetInterpolation(), kExtrapolate);
    EXPECT_NE(target->GetInterpolationInfo(), nullptr);
    const std::vector<UInt8> written = WriteObjectToBytes(*target);
    ASSERT_EQ(written.size(), bytes.size());
    // Only the last 16 bytes are compared, because the m_GameObject in front of them differs
    // between the two bodies.
    EXPECT_TRUE(std::equal(written.end() - 16, written.end(), bytes.end() - 16));
}

// Each case takes the image of a good body, spoils one float in it, and loads it into a fresh
// body. The refusal is expected when that body is added to its game object, and it shows as one
// log line, no createActor call and no place in the depth list.
TEST_F(RigidbodyTest, StoredValuesThatCannotMakeABodyLeaveItOutWithALineNamingIt)
{
    Rigidbody* good = physics.NewBody("Good", Vector3f(0, 0, 0));
    const std::vector<UInt8> image = WriteObjectToBytes(*good);
    const struct
    {
        // Counts floats from the start of the body's own fields: 0 is the mass, 1 the drag, 2 the
        // angular drag.
        int field;
        // The masses 3e7 and 1e-21 are finite and positive and still refused, so the accepted
        // range has a limit at both ends. A drag of 0 is not among the cases, since it is the
        // default.
        float value;
        const char* says;
    } cases[] = {
        {0, 0.0f, "a mass of 0"}, {0, -1.0f, "a mass of -1"}, {0, kNaN, "a mass of nan"}, {0, kInfinity, "a mass of inf"},
        {0, 3e7f, "a mass of 3e+07"}, {0, 1e-21f, "a mass of 1e-21"},
        {1, kNaN, "a drag of nan"}, {1, -2.0f, "a drag of -2"}, {2, kInfinity, "an angular drag of inf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.says);
        std::vector<UInt8> bytes = image;
        // Field 2, for example, lands at size - 16 + 8, which is size - 8, the angular drag. Every
        // round starts from a new copy of the image, so just one value is bad at a time.
        std::memcpy(bytes.data() + bytes.size() - 16 + 4 * c.field, &c.value, sizeof(float));
        Transform* transform = physics.NewTransform("Crate", Vector3f(0, 0, 0));
        Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
        ReadObjectFromBytes(*body, bytes);
        // The image names the game object of 'Good'. The link is cleared so that AddComponent can
        // tie the body to 'Crate', whose name the message must carry.
        body->SetGameObject(nullptr);
        LogCapture log;
        RecordingKit::Calls().clear();
        transform->GetGameObject().AddComponent(body);
        // An ASSERT, because the lines below index the first report and must not run on an empty
        // list.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Reports()[0].message.find("'Crate'"), std::string::npos) << log.Reports()[0].message;
        EXPECT_NE(log.Reports()[0].message.find(c.says), std::string::npos) << log.Reports()[0].message;
        EXPECT_EQ(log.Reports()[0].context, body);
        EXPECT_EQ(body->GetActor(), nullptr);
        EXPECT_TRUE(RecordingKit::CallsStartingWith("createActor").empty());
        EXPECT_FALSE(body->GetDepthNode().IsInList());
    }
}

// Settings are split from motion here: what the body stores can be set and read back without an
// actor, while motion calls must do nothing, neither reaching the kit nor logging.
TEST_F(RigidbodyTest, WithoutAnActorEveryOperationAnswersFromWhatIsStored)
{
    Transform* transform = physics.NewTransform("Parked", Vector3f(1, 2, 3));
    Rigidbody* body = AddComponentTo<Rigidbody>(*transform);
    // A body the kit refused is one without an actor; so is one on a kit that did not start.
    body->Cleanup();
    ASSERT_EQ(body->GetActor(), nullptr);
    RecordingKit::Calls().clear();
    LogCapture log;

    body->SetMass(2.5f);
    body->SetDrag(0.3f);
    body->SetAngularDrag(0.7f);
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    body->SetFreezeRotation(true);
    body->SetUseConeFriction(true);
    body->SetDetectCollisions(false);
    EXPECT_EQ(body->GetMass(), 2.5f);
    EXPECT_EQ(body->GetDrag(), 0.3f);
    EXPECT_EQ(body->GetAngularDrag(), 0.7f);
    EXPECT_FALSE(body->GetUseGravity());
    EXPECT_TRUE(body->GetIsKinematic());
    EXPECT_TRUE(body->GetFreezeRotation());
    EXPECT_TRUE(body->GetUseConeFriction());
    // Still true after SetDetectCollisions(false): this setting is not kept without an actor,
    // unlike the cone friction set one line before it.
    EXPECT_TRUE(body->GetDetectCollisions());
    EXPECT_EQ(StoredMass(*body), 2.5f);

    // Motion has nothing to act on and reads as still, where the Transform is.
    const std::vector<std::function<void()>> operations = {
        [&] { body->SetVelocity(Vector3f(1, 0, 0)); }, [&] { body->SetAngularVelocity(Vector3f(1, 0, 0)); },
        [&] { body->AddForce(Vector3f(0, 1, 0), 1); }, [&] { body->AddRelativeForce(Vector3f(0, 1, 0)); },
        [&] { body->AddTorque(Vector3f(0, 1, 0)); }, [&] { body->AddRelativeTorque(Vector3f(0, 1, 0)); },
        [&] { body->AddForceAtPosition(Vector3f(0, 1, 0), Vector3f(1, 0, 0)); },
        [&] { body->AddExplosionForce(10, Vector3f(0, 0, 0), 5, 0); }, [&] { body->SetPosition(Vector3f(5, 5, 5)); },
        [&] { body->SetRotation(kQuarterTurnY); }, [&] { body->MovePosition(Vector3f(5, 5, 5)); },
        [&] { body->MoveRotation(kQuarterTurnY); }, [&] { body->Sleep(); }, [&] { body->WakeUp(); },
        [&] { body->SetDensity(2); }, [&] { body->SetCenterOfMass(Vector3f(0, 1, 0)); },
        [&] { body->SetInertiaTensor(Vector3f(1, 2, 3)); }, [&] { body->SetInertiaTensorRotation(kQuarterTurnY); },
        [&] { body->SetMaxAngularVelocity(3); }, [&] { body->SetSolverIterationCount(20); },
        [&] { body->SetSleepVelocity(1); }, [&] { body->SetSleepAngularVelocity(1); }, [&] { body->FetchPoseFromTransform(); },
        [&] { body->TransformChanged(Transform::kAllChanged); }, [&] { body->SupportedMessagesDidChange(Halvo::kHasCollisionStay); },
    };
    // The operations run one after another with a single check at the end, so a failure does not
    // say which of them reached the kit. The list was cleared before the setters above, so they
    // are covered by the same check.
    for (const auto& operation : operations)
        operation();
    EXPECT_TRUE(RecordingKit::Calls().empty());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(body->GetPointVelocity(Vector3f(4, 0, 0)), Vector3f(0, 0, 0));
    // The Transform's own place, although SetPosition and MovePosition were both sent (5, 5, 5):
    // without an actor neither of them moves the Transform.
    EXPECT_EQ(body->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(body->GetWorldCenterOfMass(), Vector3f(1, 2, 3));
    EXPECT_FALSE(body->IsSleeping());
    // The 20 passed to SetSolverIterationCount above was dropped, so the answer is the manager's
    // count.
    EXPECT_EQ(body->GetSolverIterationCount(), physics.Manager().GetSolverIterationCount());
    Vector3f closest;
    float sqrDistance;
    // With no bounds to search, the answer is the body's position. From (1, 2, 5) to (1, 2, 3) is
    // 2, so the squared distance is 4.
    body->ClosestPointOnBounds(Vector3f(1, 2, 5), closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(1, 2, 3));
    EXPECT_EQ(sqrDistance, 4.0f);
}

// The mass has two homes. While solid shapes supply the mass properties, SetMass changes the actor
// and leaves the stored value at 1; once the centre is set by hand, or when there is no solid
// shape, the stored value changes with it.
TEST_F(RigidbodyTest, MassFollowsTheSolidShapesUntilTheMassPropertiesAreSetByHand)
{
    Rigidbody* body = NewBodyWithBox("Crate", Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    body->SetMass(5);
    EXPECT_EQ(body->GetMass(), 5.0f);
    EXPECT_EQ(body->GetActor()->GetMass(), 5.0f);
    // The shapes take the mass; the stored mass is the one a new actor would start from.
    EXPECT_EQ(StoredMass(*body), 1.0f);
    // A 1 x 2 x 1 box of mass 5: inertia m(b² + c²)/12 about each axis.
    ExpectNear(body->GetInertiaTensor(), Vector3f(5 * 5 / 12.0f, 5 * 2 / 12.0f, 5 * 5 / 12.0f), 1e-4f);
    EXPECT_TRUE(body->HasAutomaticMassProperties());

    // The density gives the mass of the shapes' volume; the stored mass stays.
    body->SetDensity(3);
    // The box has a volume of 1 * 2 * 1 = 2, and a density of 3 makes that 6.
    EXPECT_NEAR(body->GetMass(), 6.0f, 1e-5f);
    EXPECT_EQ(StoredMass(*body), 1.0f);

    // Setting the centre by hand ends the automatic mass properties. From here a new mass must be
    // stored and must not work the centre out again from the shapes, or (0, 1, 0) would be lost.
    body->SetCenterOfMass(Vector3f(0, 1, 0));
    EXPECT_FALSE(body->HasAutomaticMassProperties());
    body->SetMass(7);
    EXPECT_EQ(body->GetMass(), 7.0f);
    EXPECT_EQ(StoredMass(*body), 7.0f);
    EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0, 1, 0));

    // A body whose only shape is a trigger stores the mass it is given.
    Rigidbody* ghost = NewBodyWithBox("Ghost", Vector3f(5, 0, 0));
    ghost->QueryComponent<BoxCollider>()->SetIsTrigger(true);
    ghost->SetMass(3);
    EXPECT_EQ(StoredMass(*ghost), 3.0f);
    EXPECT_EQ(ghost->GetMass(), 3.0f);

    // A mass the kit could not take is refused with the body's name.
    LogCapture log;
    // A refused mass changes nothing: the 3 from before must still be there afterwards.
    ghost->SetMass(-1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("'Ghost'"), std::string::npos);
    EXPECT_EQ(ghost->GetMass(), 3.0f);
}

TEST_F(RigidbodyTest, ForcesReachTheKitInTheirOwnModeAndAKinematicBodyIgnoresThem)
{
    Rigidbody* body = NewBodyWithBox("Crate", Vector3f(0, 0, 0));
    body->QueryComponent<Transform>()->SetRotation(kQuarterTurnY);
    const Vector3f f(1, 2, 3);
    // Modes 0 to 5 are the ones the kit takes; 6, tried after the loop, is the first it refuses.
    for (int mode = 0; mode <= 5; ++mode)
    {
        SCOPED_TRACE(mode);
        // Cleared in every round, so that indices 0 to 4 below match the five calls in the order
        // they are made.
        RecordingKit::Calls().clear();
        body->AddForce(f, mode);
        body->AddRelativeForce(Vector3f(1, 0, 0), mode);
        body->AddTorque(f, mode);
        body->AddRelativeTorque(Vector3f(0, 0, 1), mode);
        body->AddForceAtPosition(Vector3f(0, 0, 1), Vector3f(1, 0, 0), mode);
        const std::vector<RecordedForce> forces = RecordedForces();
        // AddForceAtPosition counts as one entry that holds both a force and a torque, so five
        // calls give five entries.
        ASSERT_EQ(forces.size(), 5u);
        for (const RecordedForce& force : forces)
            EXPECT_EQ(force.mode, mode);
        ExpectNear(forces[0].force, f);
        // The body's x axis points along the world's -z after a quarter turn about y.
        ExpectNear(forces[1].force, Vector3f(0, 0, -1));
        ExpectNear(forces[2].torque, f);
        ExpectNear(forces[3].torque, Vector3f(1, 0, 0));
        ExpectNear(forces[4].force, Vector3f(0, 0, 1));
        // The turning part is the offset from the centre of mass crossed with the force: (1, 0, 0)
        // x (0, 0, 1) = (0, -1, 0).
        ExpectNear(forces[4].torque, Vector3f(0, -1, 0));
    }
    // An unknown mode is the kit's to refuse.
    LogCapture log;
    RecordingKit::Calls().clear();
    // The body hands the mode on unchecked. The refusal shows as one log line and no recorded
    // force.
    body->AddForce(f, 6);
    EXPECT_TRUE(RecordedForces().empty());
    EXPECT_EQ(log.Count(), 1u);

    // The list is not cleared again after the refused call, so its emptiness at the end covers
    // that call and all the kinematic ones.
    body->SetIsKinematic(true);
    body->AddForce(f, 1);
    body->AddRelativeForce(f, 0);
    body->AddTorque(f, 2);
    body->AddRelativeTorque(f, 5);
    body->AddForceAtPosition(f, Vector3f(1, 0, 0), 0);
    body->AddExplosionForce(10, Vector3f(2, 0, 0), 5, 0);
    EXPECT_TRUE(RecordedForces().empty());
}

TEST_F(RigidbodyTest, AnExplosionFadesWithTheDistanceToTheBoundsAndPushesUpFromInside)
{
    // A unit box at the origin: its bounds run from -0.5 to 0.5.
    Rigidbody* body = NewBodyWithBox("Crate", Vector3f(0, 0, 0));
    const struct
    {
        const char* name;
        Vector3f position;
        // The force fades linearly with the distance to the nearest point of the bounds. From (3,
        // 0, 0) that point is (0.5, 0, 0), 2.5 away, so a radius of 4 leaves 10 * (1 - 2.5 / 4) =
        // 3.75. A radius of 0 switches the fading off, and a radius of 2 is shorter than 2.5 and
        // leaves nothing.
        float radius;
        // Lowers the point the push comes from, but not the one the fading is measured from. In
        // the lifted case the strength stays 3.75, while the direction runs from (3, -1, 0) to
        // (0.5, -0.5, 0), which is (-2.5, 0.5, 0) with a length of sqrt(6.5).
        float upwards;
        Vector3f force;
        // Where the force takes hold. The centre of mass is at the origin, so the expected torque
        // is simply this point crossed with the force: inside the bounds, (0.1, 0.2, 0) x (0, 10,
        // 0) gives 1 about z.
        Vector3f at;
    } cases[] = {
        {"2.5 away in a radius of 4", Vector3f(3, 0, 0), 4, 0, Vector3f(-3.75f, 0, 0), Vector3f(0.5f, 0, 0)},
        {"no radius: the whole force", Vector3f(3, 0, 0), 0, 0, Vector3f(-10, 0, 0), Vector3f(0.5f, 0, 0)},
        {"beyond the radius: nothing", Vector3f(3, 0, 0), 2, 0, Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0)},
        {"inside the bounds: straight up", Vector3f(0.1f, 0.2f, 0), 4, 0, Vector3f(0, 10, 0), Vector3f(0.1f, 0.2f, 0)},
        // Lowered by 1, the push comes from (3, -1, 0) towards the nearest point to it.
        {"lifted", Vector3f(3, 0, 0), 4, 1, Vector3f(-2.5f, 0.5f, 0) * (3.75f / std::sqrt(6.5f)), Vector3f(0.5f, -0.5f, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingKit::Calls().clear();
        body->AddExplosionForce(10, c.position, c.radius, c.upwards, 1);
        const std::vector<RecordedForce> forces = RecordedForces();
        // One entry is expected even beyond the radius, where the force handed to the kit is zero.
        ASSERT_EQ(forces.size(), 1u);
        EXPECT_EQ(forces[0].mode, 1);
        ExpectNear(forces[0].force, c.force, 1e-4f);
        ExpectNear(forces[0].torque, Cross(c.at, c.force), 1e-4f);
    }
}

// The table sets the body's kind against the way the pose is changed. A dynamic body is only ever
// given setGlobalPose; a kinematic one gets both calls when it is teleported, and moveGlobalPose
// alone when it is moved or driven by a fixed-step animation.
TEST_F(RigidbodyTest, TeleportsAndMovesCallTheKitAsTheBodysKindAsks)
{
    Rigidbody* body = NewBodyWithBox("Crate", Vector3f(0, 0, 0));
    Transform* transform = body->QueryComponent<Transform>();
    const Vector3f p(1, 2, 3);
    const struct
    {
        const char* name;
        bool kinematic;
        std::function<void()> act;
        // The pose calls in the order they must come. For a kinematic teleport the actor is placed
        // first and only then given its move target.
        std::vector<std::string> calls;
        // True just where a kinematic body was changed through its Transform. Moving or
        // teleporting the body itself leaves it false.
        bool transformDriven;
    } cases[] = {
        {"teleport", false, [&] { body->SetPosition(p); }, {"setGlobalPose"}, false},
        {"turn", false, [&] { body->SetRotation(kQuarterTurnY); }, {"setGlobalPose"}, false},
        {"move", false, [&] { body->MovePosition(p); }, {"setGlobalPose"}, false},
        {"kinematic teleport", true, [&] { body->SetPosition(p); }, {"setGlobalPose", "moveGlobalPose"}, false},
        {"kinematic turn", true, [&] { body->SetRotation(kQuarterTurnY); }, {"setGlobalPose", "moveGlobalPose"}, false},
        {"kinematic move", true, [&] { body->MovePosition(p); }, {"moveGlobalPose"}, false},
        {"kinematic move round", true, [&] { body->MoveRotation(kQuarterTurnY); }, {"moveGlobalPose"}, false},
        {"Transform moved", false, [&] { transform->SetPosition(p); }, {"setGlobalPose"}, false},
        {"kinematic Transform moved", true, [&] { transform->SetPosition(p); }, {"setGlobalPose", "moveGlobalPose"}, true},
        {"kinematic Transform turned", true, [&] { transform->SetRotation(kQuarterTurnY); }, {"setGlobalPose", "moveGlobalPose"}, true},
        {"kinematic Transform moved by a fixed-step animation", true,
            [&] { body->TransformChanged(Transform::kPositionChanged | Transform::kAnimatePhysics); }, {"moveGlobalPose"}, true},
        {"a change of nothing", true, [&] { body->TransformChanged(Transform::kAnimatePhysics); }, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the body back to the start while it still has the kind of the row before. The pose
        // calls this causes are thrown away by the clear below, which must therefore stay after
        // both setup lines.
        transform->SetPositionAndRotationSafe(Vector3f(0, 0, 0), Quaternionf::identity());
        body->SetIsKinematic(c.kinematic);
        RecordingKit::Calls().clear();
        c.act();
        std::vector<std::string> poses;
        // Anything else an operation sends to the kit is left out, so the rows speak for pose
        // calls only.
        for (const std::string& call : RecordingKit::Calls())
            if (call == "setGlobalPose" || call == "moveGlobalPose")
                poses.push_back(call);
        EXPECT_EQ(poses, c.calls);
        // The last row expects false right after one that ended true, so the flag must not survive
        // from one round into the next.
        EXPECT_EQ(body->IsTransformDriven(), c.transformDriven);
    }
    // A move lands where it was sent, with the rotation it had.
    body->SetIsKinematic(true);
    body->MovePosition(p);
    ExpectNear(body->GetPosition(), p);
}

TEST_F(RigidbodyTest, ATeleportedInterpolatedBodyIsNotInterpolatedFromItsOldPose)
{
    // Steps of 0.02 s, so a frame 0.01 s past the fixed time falls halfway between two steps,
    // where interpolation from an old pose would show most clearly.
    ScopedPhysicsTime time(0.02f);
    Rigidbody* body = NewBodyWithBox("Ball", Vector3f(0, 0, 0));
    Transform* transform = body->QueryComponent<Transform>();
    body->SetInterpolation(kInterpolate);
    physics.Manager().FixedUpdate();
    RecordingKit::SetSimulatedPose(*body->GetActor(), KitPose(Vector3f(0, 1, 0), Quaternionf::identity()));
    physics.Manager().FixedUpdate();
    time.SetFrameTime(time.Time().GetFixedTime() + 0.01);
    physics.Manager().DynamicUpdate();
    // The whole of 1 and not 0.5, though the frame is halfway through a step: after the second
    // step the body rests at this place, which gives the teleport below a steady start.
    ExpectNear(transform->GetPosition(), Vector3f(0, 1, 0));

    // Between steps the Transform keeps the old place instead of sliding from it.
    body->SetPosition(Vector3f(5, 0, 0));
    physics.Manager().DynamicUpdate();
    ExpectNear(transform->GetPosition(), Vector3f(0, 1, 0));
    // From the next step on it is at the new place at once, not halfway there.
    physics.Manager().FixedUpdate();
    time.SetFrameTime(time.Time().GetFixedTime() + 0.01);
    physics.Manager().DynamicUpdate();
    // Sliding from the old pose would give about (2.5, 0.5, 0) in this halfway frame.
    ExpectNear(transform->GetPosition(), Vector3f(5, 0, 0));
}

// Deactivation keeps an actor but moves it to the inactive scene, where it still answers for its
// velocity. Interpolation and the place in the depth list are given up meanwhile and come back on
// activation, together with the colliders.
TEST_F(RigidbodyTest, ADeactivatedBodyParksWithItsStateAndTakesItsCollidersBackWhenActivated)
{
    Rigidbody* body = NewBodyWithBox("Ball", Vector3f(0, 0, 0));
    Transform* child = physics.NewTransform("Child", Vector3f(0, 2, 0), body->QueryComponent<Transform>());
    BoxCollider* childBox = AddComponentTo<BoxCollider>(*child);
    // The child has no body of its own, so its box belongs to the parent's. Without this the later
    // checks on letting go and taking back would prove nothing.
    ASSERT_EQ(childBox->GetRigidbody(), body);
    body->SetMass(4);
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetAngularVelocity(Vector3f(0, 1, 0));
    body->SetDetectCollisions(false);
    body->SetInterpolation(kInterpolate);
    ASSERT_NE(body->GetInterpolationInfo(), nullptr);

    Halvo::GameObject& gameObject = body->GetGameObject();
    gameObject.Deactivate(Halvo::kNormalDeactivate);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_EQ(&body->GetActor()->GetScene(), GetInactiveDynamicsScene());
    EXPECT_FALSE(body->IsInActiveScene());
    EXPECT_EQ(body->GetInterpolationInfo(), nullptr);
    EXPECT_FALSE(body->GetDepthNode().IsInList());
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 2, 3));
    // The box of the still active child stands on its own meanwhile, where it was.
    ASSERT_NE(childBox->GetShape(), nullptr);
    EXPECT_EQ(childBox->GetRigidbody(), nullptr);
    ExpectNear(childBox->GetShape()->GetGlobalPose().position, Vector3f(0, 2, 0));

    gameObject.Activate();
    ASSERT_TRUE(body->IsInActiveScene());
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 1, 0));
    EXPECT_EQ(body->GetMass(), 4.0f);
    EXPECT_FALSE(body->GetDetectCollisions());
    EXPECT_NE(body->GetInterpolationInfo(), nullptr);
    EXPECT_TRUE(body->GetDepthNode().IsInList());
    EXPECT_EQ(childBox->GetRigidbody(), body);
    EXPECT_EQ(body->QueryComponent<BoxCollider>()->GetRigidbody(), body);
    EXPECT_EQ(body->GetActor()->GetNbShapes(), 2);
    // Together with the two shapes on the actor, this shows that the child's box has moved back
    // and left no static shape behind.
    EXPECT_EQ(physics.Scene().GetNbStaticShapes(), 0);
}

TEST_F(RigidbodyTest, FrozenRotationWakingAndCollisionDetectionAreActorFlags)
{
    Rigidbody* body = NewBodyWithBox("Crate", Vector3f(0, 0, 0));
    KitActor* actor = body->GetActor();
    body->SetFreezeRotation(true);
    EXPECT_EQ(actor->GetBodyFlags() & 0x7Fu, uint32_t(kKitBodyFrozenRot));
    EXPECT_TRUE(body->GetFreezeRotation());
    body->SetFreezeRotation(false);
    EXPECT_EQ(actor->GetBodyFlags(), 0u);

    // Gravity switched on, or a wake-up, keeps a body awake for 20 steps of 0.02 s, multiplied in
    // single precision.
    body->SetUseGravity(false);
    EXPECT_TRUE(actor->ReadBodyFlag(kKitBodyDisableGravity));
    RecordingKit::Calls().clear();
    body->SetUseGravity(true);
    body->WakeUp();
    // The first entry comes from SetUseGravity(true) and the second from WakeUp, so switching
    // gravity on wakes the body by itself.
    EXPECT_EQ(RecordingKit::CallsStartingWith("wakeUp"), (std::vector<std::string>{"wakeUp 0.39999998", "wakeUp 0.39999998"}));
    EXPECT_FALSE(actor->ReadBodyFlag(kKitBodyDisableGravity));
    body->Sleep();
    EXPECT_TRUE(body->IsSleeping());

    EXPECT_TRUE(body->GetDetectCollisions());
    body->SetDetectCollisions(false);
    // Another setting kept the other way round: the flag is set while collisions are not detected.
    EXPECT_TRUE(actor->ReadActorFlag(kKitActorDisableCollision));
    EXPECT_FALSE(body->GetDetectCollisions());
    body->SetDetectCollisions(true);
    EXPECT_FALSE(actor->ReadActorFlag(kKitActorDisableCollision));

    // Cone friction: true means cone friction on.
    EXPECT_FALSE(body->GetUseConeFriction());
    body->SetUseConeFriction(true);
    EXPECT_TRUE(body->GetUseConeFriction());
    EXPECT_TRUE(actor->ReadActorFlag(kKitActorForceConeFriction));
}

// The crate spans -0.5 to 0.5 on each axis; the arm spans 2.5 to 3.5 in x and -2 to 2 in y. Each
// shape's bounds are searched separately. One box round both would contain (2, 0, 0) and give 0,
// where the right answer is the arm's face, 0.5 away, squared 0.25.
TEST_F(RigidbodyTest, ClosestPointOnBoundsTakesTheNearestOfItsShapesBounds)
{
    Rigidbody* body = NewBodyWithBox("Crate", Vector3f(0, 0, 0));
    Transform* child = physics.NewTransform("Arm", Vector3f(3, 0, 0), body->QueryComponent<Transform>());
    AddComponentTo<BoxCollider>(*child)->SetSize(Vector3f(1, 4, 1));
    const struct
    {
        Vector3f point;
        Vector3f closest;
        // Squared, as the method returns it: (3, 5, 0) is 3 above the arm's top, which gives 9. A
        // point inside a shape's bounds is its own nearest point, at 0.
        float sqrDistance;
    } cases[] = {
        {Vector3f(-2, 0, 0), Vector3f(-0.5f, 0, 0), 2.25f},
        {Vector3f(3, 5, 0), Vector3f(3, 2, 0), 9.0f},
        {Vector3f(2, 0, 0), Vector3f(2.5f, 0, 0), 0.25f},
        {Vector3f(0.2f, 0.1f, 0), Vector3f(0.2f, 0.1f, 0), 0.0f},
    };
    for (const auto& c : cases)
    {
        Vector3f closest;
        float sqrDistance;
        body->ClosestPointOnBounds(c.point, closest, sqrDistance);
        ExpectNear(closest, c.closest);
        EXPECT_NEAR(sqrDistance, c.sqrDistance, 1e-5f);
    }
    // Without shapes: the centre of mass.
    Rigidbody* bare = physics.NewBody("Bare", Vector3f(0, 5, 0));
    Vector3f closest;
    float sqrDistance;
    // From (0, 8, 4) to (0, 5, 0) is 3 in y and 4 in z, so 9 + 16 = 25.
    bare->ClosestPointOnBounds(Vector3f(0, 8, 4), closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(0, 5, 0));
    EXPECT_EQ(sqrDistance, 25.0f);
}

TEST_F(RigidbodyTest, TheActorGroupFollowsTheCollisionMessagesTheGameObjectHandles)
{
    const struct
    {
        int supported;
        // Stay outranks enter and exit: an object that handles both is in group 2, not in a
        // mixture of the two.
        uint16_t group;
    } cases[] = {{0, 0}, {Halvo::kHasCollisionEnterExit, 1}, {Halvo::kHasCollisionStay, 2},
        {Halvo::kHasCollisionStay | Halvo::kHasCollisionEnterExit, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.supported);
        Rigidbody* body = physics.NewBody("Listener", Vector3f(0, 0, 0));
        RecordingComponent* listener = new RecordingComponent(kRecordingClassA, c.supported);
        // The listener joins after the actor exists, so the group has to change on a living actor.
        body->GetGameObject().AddComponent(listener);
        EXPECT_EQ(body->GetActor()->GetGroup(), c.group);
        // A body built later on such an object starts in that group too.
        body->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        body->GetGameObject().Activate();
        EXPECT_EQ(body->GetActor()->GetGroup(), c.group);
    }
}

TEST_F(RigidbodyTest, RemovingTheBodyLeavesItsCollidersStaticWhereTheyWere)
{
    Rigidbody* body = NewBodyWithBox("Crate", Vector3f(0, 3, 0));
    Transform* child = physics.NewTransform("Lid", Vector3f(1, 4, 0), body->QueryComponent<Transform>());
    BoxCollider* lid = AddComponentTo<BoxCollider>(*child);
    // Fetched while the body is still there to be asked; after DestroyObject its pointer must not
    // be used.
    BoxCollider* own = body->QueryComponent<BoxCollider>();
    ASSERT_EQ(lid->GetRigidbody(), body);
    body->GetGameObject().RemoveComponent(body);
    DestroyObject(body);
    ASSERT_NE(own->GetShape(), nullptr);
    ASSERT_NE(lid->GetShape(), nullptr);
    EXPECT_EQ(own->GetRigidbody(), nullptr);
    EXPECT_EQ(lid->GetRigidbody(), nullptr);
    ExpectNear(own->GetShape()->GetGlobalPose().position, Vector3f(0, 3, 0));
    ExpectNear(lid->GetShape()->GetGlobalPose().position, Vector3f(1, 4, 0));
    // Both boxes count as static and none as dynamic, so neither shape was lost or left behind on
    // the old actor.
    EXPECT_EQ(physics.Scene().GetNbStaticShapes(), 2);
    EXPECT_EQ(physics.Scene().GetNbDynamicShapes(), 0);
}

TEST_F(RigidbodyTest, AConstantForcePushesItsBodyOnceAFixedStepInOrder)
{
    FixedBehaviourManager* fixed = static_cast<FixedBehaviourManager*>(Object::Produce(ClassID(FixedBehaviourManager)));
    // The manager must be in its slot before the ConstantForce is added, since that is when the
    // behaviour registers with it.
    GetManagerContext().m_Managers[ManagerContext::kFixedBehaviourManager] = fixed;
    Rigidbody* body = NewBodyWithBox("Balloon", Vector3f(0, 0, 0));
    body->QueryComponent<Transform>()->SetRotation(kQuarterTurnY);
    ConstantForce* push = AddComponentTo<ConstantForce>(*body->QueryComponent<Transform>());
    push->SetForce(Vector3f(0, 9.81f, 0));
    push->SetRelativeForce(Vector3f(1, 0, 0));
    push->SetTorque(Vector3f(0, 0, 2));
    push->SetRelativeTorque(Vector3f(0, 0, 1));
    EXPECT_TRUE(push->IsAddedToManager());

    RecordingKit::Calls().clear();
    fixed->Update();
    std::vector<RecordedForce> forces = RecordedForces();
    // One Update gives four entries in a fixed order: force, relative force, torque, relative
    // torque. The relative ones arrive already turned into world axes.
    ASSERT_EQ(forces.size(), 4u);
    for (const RecordedForce& force : forces)
        EXPECT_EQ(force.mode, 0);
    ExpectNear(forces[0].force, Vector3f(0, 9.81f, 0));
    ExpectNear(forces[1].force, Vector3f(0, 0, -1));
    ExpectNear(forces[2].torque, Vector3f(0, 0, 2));
    ExpectNear(forces[3].torque, Vector3f(1, 0, 0));

    // Disabled, it is no fixed behaviour and pushes nothing.
    push->SetEnabled(false);
    EXPECT_FALSE(push->IsAddedToManager());
    RecordingKit::Calls().clear();
    fixed->Update();
    EXPECT_TRUE(RecordedForces().empty());

    // One that lost its body does nothing at all.
    Transform* lone = physics.NewTransform("Lone", Vector3f(0, 0, 0));
    ConstantForce* orphan = AddComponentTo<ConstantForce>(*lone);
    orphan->SetForce(Vector3f(1, 0, 0));
    RecordingKit::Calls().clear();
    // Called directly, so the result does not depend on whether the manager would have reached it.
    orphan->FixedUpdate();
    EXPECT_TRUE(RecordingKit::Calls().empty());

    // The slot is emptied before the manager is destroyed, so the context never holds a pointer to
    // a dead object while the fixture is torn down.
    GetManagerContext().m_Managers[ManagerContext::kFixedBehaviourManager] = nullptr;
    DestroyObject(fixed);
}
