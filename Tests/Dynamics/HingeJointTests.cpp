// The hinge joint on the recording back end: what reaches the kit's revolute joint, exactly, and
// what its setters change of a live one.
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
const KitRevoluteJointDesc& HingeDescOf(const Halvo::HingeJoint& joint) { return KitJointDescOf<KitRevoluteJointDesc>(joint); }

class HingeJointTest : public testing::Test
{
protected:
    // The recording kit writes down the calls it gets as text, so these tests compare exact
    // strings and descriptions rather than motion.
    HingeJointTest() : physics(&RecordingKit::Create) {}

    // Makes a new body at (0, 2, 0) and adds the hinge to its object. The kit joint is there as
    // soon as this returns, with no step in between; the tests read it straight away.
    Halvo::HingeJoint* Hinge(const std::string& name)
    {
        Rigidbody* body = physics.NewBody(name, Vector3f(0, 2, 0));
        return AddComponentTo<Halvo::HingeJoint>(*body->QueryComponent<Transform>());
    }

    // Counts the joints recorded so far, those made by Hinge() included, so it has meaning only
    // against a count taken earlier.
    static int HingesMade() { return int(RecordingKit::CallsStartingWith("createJoint").size()); }

    ScopedPhysics physics;
};
}

TEST_F(HingeJointTest, SettingsReachTheKitInRadiansWithTheLimitsInOrderAndTheStoredValuesAsGiven)
{
    Halvo::HingeJoint* hinge = Hinge("Door");
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    EXPECT_EQ(hinge->GetKitJoint()->GetType(), kKitJointRevolute);
    // Nothing switched on at first, and everything at 0.
    EXPECT_EQ(HingeDescOf(*hinge).flags, 0u);
    EXPECT_EQ(HingeDescOf(*hinge).motor.maxForce, 0.0f);

    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 10.0f;
    motor.freeSpin = 1;
    JointLimits limits;
    // The angles are given the wrong way round, and the two stops differ in bounce and hardness.
    // Swapping the angles alone, without the rest of each stop, would therefore fail below. The
    // max stop's hardness is left at its default, which arrives as 0.
    limits.min = 30.0f;
    limits.minBounce = 0.25f;
    limits.minHardness = 0.5f;
    limits.max = -30.0f;
    limits.maxBounce = 0.75f;
    JointSpring spring;
    spring.spring = 3.0f;
    spring.damper = 0.5f;
    spring.targetPosition = 45.0f;
    // Set while inactive, taken by the next build.
    hinge->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    hinge->SetMotor(motor);
    hinge->SetLimits(limits);
    hinge->SetSpring(spring);
    hinge->SetUseMotor(true);
    hinge->SetUseLimits(true);
    hinge->GetGameObject().Activate();
    const KitRevoluteJointDesc& desc = HingeDescOf(*hinge);
    // 90 degrees is pi / 2. The comparison is exact, so the conversion has to round to this very
    // float, not merely come close.
    EXPECT_EQ(desc.motor.velTarget, 1.5707964f);
    EXPECT_EQ(desc.motor.maxForce, 10.0f);
    EXPECT_TRUE(desc.motor.freeSpin);
    // Min 30 and max -30 come to the kit as low -30 and high 30, each stop whole.
    EXPECT_EQ(desc.limit.low.value, -0.52359879f);
    EXPECT_EQ(desc.limit.low.restitution, 0.75f);
    EXPECT_EQ(desc.limit.low.hardness, 0.0f);
    EXPECT_EQ(desc.limit.high.value, 0.52359879f);
    EXPECT_EQ(desc.limit.high.restitution, 0.25f);
    EXPECT_EQ(desc.limit.high.hardness, 0.5f);
    // The spring's values are handed over although its use flag was never set; the flags below
    // hold just the motor and limit bits.
    EXPECT_EQ(desc.spring.targetValue, 0.78539819f);
    EXPECT_EQ(desc.spring.spring, 3.0f);
    EXPECT_EQ(desc.spring.damper, 0.5f);
    EXPECT_EQ(desc.flags, uint32_t(kKitRevoluteMotorEnabled | kKitRevoluteLimitEnabled));
    // Compared as void*, so the stored address must be that of the HingeJoint itself.
    EXPECT_EQ(desc.userData, static_cast<void*>(hinge));
    // The projection keeps the kit's defaults.
    EXPECT_EQ(desc.projectionDistance, 1.0f);
    EXPECT_EQ(desc.projectionAngle, 0.0872f);
    // The sorting is done for the kit alone: the getters still give degrees in the order they were
    // set.
    EXPECT_EQ(hinge->GetLimits().min, 30.0f);
    EXPECT_EQ(hinge->GetLimits().max, -30.0f);
    EXPECT_EQ(hinge->GetMotor().targetVelocity, 90.0f);

    // On the live hinge each setter changes its part in place, never making a joint.
    KitJoint* live = hinge->GetKitJoint();
    // Empties the record of the build above, so the list compared below holds what the three
    // setters cause and nothing else.
    RecordingKit::Calls().clear();
    motor.targetVelocity = -180.0f;
    hinge->SetMotor(motor);
    // Max is still -30, so the pair stays reversed: -30 goes out as the low stop with the max's
    // bounce 0.75 and hardness 0, and -10 as the high stop with 0.25 and 0.5.
    limits.min = -10.0f;
    hinge->SetLimits(limits);
    spring.targetPosition = -90.0f;
    hinge->SetSpring(spring);
    // The whole list is compared, in order, so a second call from a setter or a createJoint among
    // them would fail here.
    EXPECT_EQ(RecordingKit::Calls(), (std::vector<std::string>{"revoluteMotor -3.1415927 10 freeSpin",
                                         "revoluteLimits -0.52359879 0.75 0 -0.17453294 0.25 0.5", "revoluteSpring 3 0.5 -1.5707964"}));
    EXPECT_EQ(hinge->GetKitJoint(), live);
}

TEST_F(HingeJointTest, AUseFlagOfALiveHingeChangesOnlyItsOwnBitAndCreateReplacesTheKitsFlags)
{
    const struct
    {
        const char* what;
        void (Halvo::HingeJoint::*set)(bool);
        // Given as plain numbers, not by the kit's flag names, so the test also pins the values:
        // 1, 2 and 4, with 7 for all three.
        uint32_t bit;
    } flags[] = {
        {"limits", &Halvo::HingeJoint::SetUseLimits, 1},
        {"motor", &Halvo::HingeJoint::SetUseMotor, 2},
        {"spring", &Halvo::HingeJoint::SetUseSpring, 4},
    };
    Halvo::HingeJoint* hinge = Hinge("Lid");
    KitJoint* kit = hinge->GetKitJoint();
    ASSERT_NE(kit, nullptr);
    for (const auto& f : flags)
    {
        SCOPED_TRACE(f.what);
        // The kit's other bits stay as the kit has them, whatever the hinge stores.
        for (uint32_t others : {0u, 7u & ~f.bit})
        {
            // Sets the kit's flags behind the hinge's back, so the two disagree. For the motor,
            // with bit 2, the others are 0 and then 5: switching on must give 7 and switching off
            // 5. A setter that sent the hinge's stored flags would give 2 and 0 instead.
            ASSERT_TRUE(kit->SetFlags(others));
            RecordingKit::Calls().clear();
            (hinge->*f.set)(true);
            EXPECT_EQ(kit->GetFlags(), others | f.bit);
            (hinge->*f.set)(false);
            EXPECT_EQ(kit->GetFlags(), others);
            EXPECT_EQ(RecordingKit::Calls(),
                (std::vector<std::string>{"revoluteFlags " + std::to_string(others | f.bit), "revoluteFlags " + std::to_string(others)}));
        }
    }
    // A rebuild of the live joint hands the kit the hinge's own flags, not a merge.
    hinge->SetUseLimits(true);
    // The loop left each of the hinge's own flags off and the limits were then switched on, so the
    // hinge stores 1 while the kit is made to hold 7.
    ASSERT_TRUE(kit->SetFlags(7));
    // Setting the connected body, here to none, is what starts the rebuild. It keeps the same kit
    // joint object, so the pointer taken at the start can still be read.
    hinge->SetConnectedBody(PPtr<Rigidbody>());
    EXPECT_EQ(hinge->GetKitJoint(), kit);
    EXPECT_EQ(kit->GetFlags(), 1u);
}

TEST_F(HingeJointTest, AngleAndSpeedAreTheKitsInDegreesAndZeroWithoutAKitJoint)
{
    Halvo::HingeJoint* hinge = Hinge("Wheel");
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    // No step is run: the angle and then the speed are put straight into the recording joint, in
    // radians, for the getters to convert.
    RecordingKit::SetJointMotion(*hinge->GetKitJoint(), 1.5707964f, -3.1415927f);
    EXPECT_FLOAT_EQ(hinge->GetAngle(), 90.0f);
    EXPECT_FLOAT_EQ(hinge->GetVelocity(), -180.0f);
    hinge->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    // With the kit joint gone the getters give 0, not the last 90 and -180 they read.
    EXPECT_EQ(hinge->GetAngle(), 0.0f);
    EXPECT_EQ(hinge->GetVelocity(), 0.0f);
    // Without a kit joint the setters only store; the next build takes what they stored.
    JointMotor motor;
    motor.force = 4.0f;
    RecordingKit::Calls().clear();
    hinge->SetMotor(motor);
    hinge->SetUseSpring(true);
    EXPECT_TRUE(RecordingKit::Calls().empty());
    hinge->GetGameObject().Activate();
    // The motor's force arrives although the motor is not switched on; only the spring's bit is
    // set.
    EXPECT_EQ(HingeDescOf(*hinge).motor.maxForce, 4.0f);
    EXPECT_EQ(HingeDescOf(*hinge).flags, uint32_t(kKitRevoluteSpringEnabled));
}

TEST_F(HingeJointTest, ValuesOutsideTheKitsRulesMakeNoKitJointEvenWithEverythingSwitchedOff)
{
    // Static, so that the lambdas below can use it without capturing it.
    static const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        std::function<void(JointLimits&, JointMotor&, JointSpring&)> change;
        // A part of the expected log line, searched for and not compared whole.
        const char* rule;
    } cases[] = {
        {"minBounce 1.5", [](JointLimits& l, JointMotor&, JointSpring&) { l.minBounce = 1.5f; }, "restitution must lie between 0 and 1"},
        {"a negative maxBounce", [](JointLimits& l, JointMotor&, JointSpring&) { l.maxBounce = -0.5f; }, "restitution must lie between 0 and 1"},
        {"a hardness of 2", [](JointLimits& l, JointMotor&, JointSpring&) { l.maxHardness = 2.0f; }, "hardness must lie between 0 and 1"},
        {"a limit that is no number", [](JointLimits& l, JointMotor&, JointSpring&) { l.min = nan; }, "limit is not finite"},
        {"a negative motor force", [](JointLimits&, JointMotor& m, JointSpring&) { m.force = -1.0f; }, "force must be finite and not negative"},
        {"a negative spring", [](JointLimits&, JointMotor&, JointSpring& s) { s.spring = -2.0f; }, "must be finite and not negative"},
        {"a negative damper", [](JointLimits&, JointMotor&, JointSpring& s) { s.damper = -0.1f; }, "must be finite and not negative"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Halvo::HingeJoint* hinge = Hinge(c.what);
        // The setters then act on an inactive hinge, and the values are first judged when
        // activation tries to build the joint.
        hinge->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        JointLimits limits;
        JointMotor motor;
        JointSpring spring;
        // Spoils a single field and leaves the rest at their defaults. No use flag is set, so the
        // refusal cannot depend on a part being switched on.
        c.change(limits, motor, spring);
        hinge->SetLimits(limits);
        hinge->SetMotor(motor);
        hinge->SetSpring(spring);
        // Taken after Hinge() has built a joint from the default values, so that one does not
        // count as made by the attempts.
        const int made = HingesMade();
        LogCapture log;
        // Each refused creation says so once, naming the hinge and the rule.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            hinge->GetGameObject().Activate();
            EXPECT_EQ(hinge->GetKitJoint(), nullptr);
            hinge->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        }
        EXPECT_EQ(HingesMade(), made);
        // Two attempts with one line each. This must be an ASSERT, as the message further down
        // reads the first log line, which an empty log would not have.
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.CountContaining(std::string("The HingeJoint of '") + c.what + "' gets no physics joint: "), 2);
        EXPECT_EQ(log.CountContaining(c.rule), 2) << log.Messages()[0];
        // The values stay stored as given.
        EXPECT_EQ(hinge->GetLimits().minBounce, limits.minBounce);
        // Neither field compared here is the one set to NaN, which would be unequal even to
        // itself.
        EXPECT_EQ(hinge->GetMotor().force, motor.force);
    }
}

// Writes one hinge to bytes and reads them into another, then looks at what the second hands the
// kit. Angles, bounce and the use flag come through; hardness does not.
TEST_F(HingeJointTest, AHingeLoadedFromAFileHandsTheKitNoHardness)
{
    Halvo::HingeJoint* stored = Hinge("Stored");
    JointLimits limits;
    limits.min = -45.0f;
    limits.max = 60.0f;
    limits.minBounce = 0.5f;
    limits.minHardness = 0.25f;
    limits.maxHardness = 0.75f;
    stored->SetLimits(limits);
    stored->SetUseLimits(true);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*stored);

    Halvo::HingeJoint* loaded = Hinge("Loaded");
    // Kept from before the read, because the bytes were written from a hinge on another object.
    // The owner is set again afterwards, and activation goes through it.
    Halvo::GameObject* home = loaded->GetGameObjectPtr();
    // Takes the kit joint away before the read, so the joint examined below is built wholly from
    // the values read.
    loaded->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    ReadObjectFromBytes(*loaded, bytes);
    loaded->SetGameObject(home);
    loaded->GetGameObject().Activate();
    ASSERT_NE(loaded->GetKitJoint(), nullptr);
    const KitRevoluteJointDesc& desc = HingeDescOf(*loaded);
    EXPECT_EQ(desc.limit.low.value, JointDegreesToRadians(-45.0f));
    EXPECT_EQ(desc.limit.low.restitution, 0.5f);
    // 0.25 and 0.75 were stored, yet both stops arrive with 0, while the bounce of 0.5 beside them
    // is kept.
    EXPECT_EQ(desc.limit.low.hardness, 0.0f);
    EXPECT_EQ(desc.limit.high.hardness, 0.0f);
    EXPECT_EQ(desc.flags, uint32_t(kKitRevoluteLimitEnabled));
}
