// The spring joint on the recording back end: the kit's distance joint it makes and changes.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Builds spring joints on a kit that records calls, and checks what reaches that kit instead of
// any simulated motion. The tests change a joint through its setters, then compare the joint's own
// getters or saved bytes with the descriptor of its kit joint, since the two may differ on
// purpose. Deactivating the game object takes the kit joint away and activating it builds one from
// the stored values, which is how the tests reach the creation path a second time.
const KitDistanceJointDesc& DistanceDescOf(const Halvo::SpringJoint& joint) { return KitJointDescOf<KitDistanceJointDesc>(joint); }

class SpringJointTest : public testing::Test
{
protected:
    SpringJointTest() : physics(&RecordingKit::Create) {}

    // The body stands off the origin and is turned about z, so a world point and its local form
    // differ, and an anchor left unconverted would show up in the checks.
    Halvo::SpringJoint* Spring(const std::string& name, const Vector3f& position = Vector3f(1, 2, 3))
    {
        Rigidbody* body = physics.NewBody(name, position);
        body->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f));
        return AddComponentTo<Halvo::SpringJoint>(*body->QueryComponent<Transform>());
    }

    ScopedPhysics physics;
};
}

TEST_F(SpringJointTest, ANewSpringJointHandsTheKitItsDefaultBandWithBothAnchorsAtOnePoint)
{
    // Made by the factory alone, without Reset, it already has the values Reset gives.
    Halvo::SpringJoint* bare = static_cast<Halvo::SpringJoint*>(Object::Produce(ClassID(SpringJoint)));
    EXPECT_EQ(bare->GetMinDistance(), 0.0f);
    EXPECT_EQ(bare->GetMaxDistance(), 0.5f);
    EXPECT_EQ(bare->GetSpring(), 2.0f);
    EXPECT_EQ(bare->GetDamper(), 0.2f);
    // This joint was produced on its own, without a game object, so the test has to destroy it
    // itself.
    DestroyObject(bare);

    Halvo::SpringJoint* joint = Spring("Weight");
    Rigidbody* other = physics.NewBody("Other", Vector3f(-2, 0, 1));
    joint->SetAnchor(Vector3f(0.5f, 1, 0));
    joint->SetConnectedBody(other);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    const KitDistanceJointDesc& desc = DistanceDescOf(*joint);
    EXPECT_EQ(desc.type, kKitJointDistance);
    EXPECT_EQ(desc.minDistance, 0.0f);
    EXPECT_EQ(desc.maxDistance, 0.5f);
    EXPECT_EQ(desc.spring.spring, 2.0f);
    EXPECT_EQ(desc.spring.damper, 0.2f);
    EXPECT_EQ(desc.spring.targetValue, 0.0f);
    // Only the low three bits are compared, and all three must be set; other flags may take any
    // value without failing the test.
    EXPECT_EQ(desc.flags & 7u, 7u);
    // Both anchors are the one world point the anchor names.
    const Vector3f world = joint->QueryComponent<Transform>()->TransformPoint(Vector3f(0.5f, 1, 0));
    for (int i = 0; i < 2; ++i)
    {
        // Each local anchor is in its own actor's frame, so it goes through that actor's pose
        // before the two can be compared in world space.
        const Vector3f point = desc.actors[i]->GetGlobalPose().Transform(desc.localAnchor[i]);
        EXPECT_NEAR(Magnitude(point - world), 0.0f, 1e-5f) << i;
    }
}

TEST_F(SpringJointTest, TheKitTakesTheBandInOrderWhileTheJointKeepsItAsSet)
{
    Halvo::SpringJoint* joint = Spring("Band");
    KitJoint* live = joint->GetKitJoint();
    ASSERT_NE(live, nullptr);
    // Forgets the calls that built the joint, so a createJoint found below could only come from
    // the setters.
    RecordingKit::Calls().clear();
    // The minimum now lies above the default maximum of 0.5, so the kit must get the band as 0.5
    // to 1.0 while the getters still return 1.0 and 0.5.
    joint->SetMinDistance(1.0f);
    joint->SetSpring(5.0f);
    joint->SetDamper(0.5f);
    // The same pointer, with no createJoint recorded, shows the live kit joint was changed in
    // place.
    EXPECT_EQ(joint->GetKitJoint(), live);
    EXPECT_TRUE(RecordingKit::CallsStartingWith("createJoint").empty());
    EXPECT_EQ(DistanceDescOf(*joint).minDistance, 0.5f);
    EXPECT_EQ(DistanceDescOf(*joint).maxDistance, 1.0f);
    EXPECT_EQ(DistanceDescOf(*joint).spring.spring, 5.0f);
    EXPECT_EQ(DistanceDescOf(*joint).spring.damper, 0.5f);
    EXPECT_EQ(joint->GetMinDistance(), 1.0f);
    EXPECT_EQ(joint->GetMaxDistance(), 0.5f);

    // Without a kit joint the setters only store; the next build takes the values.
    joint->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // Cleared after the deactivation, so that any calls it made do not count against the setters.
    RecordingKit::Calls().clear();
    joint->SetSpring(9.0f);
    joint->SetMaxDistance(3.0f);
    EXPECT_TRUE(RecordingKit::Calls().empty());
    joint->GetGameObject().Activate();
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(DistanceDescOf(*joint).spring.spring, 9.0f);
    // With the maximum raised to 3.0 the stored band is already in order, so 1.0 and 3.0 arrive
    // unswapped.
    EXPECT_EQ(DistanceDescOf(*joint).minDistance, 1.0f);
    EXPECT_EQ(DistanceDescOf(*joint).maxDistance, 3.0f);
}

TEST_F(SpringJointTest, NegativeValuesAreRefusedAtTheNextCreationWithALineNamingTheJoint)
{
    const struct
    {
        // Also names the body, so the log line expected below must contain this text.
        const char* what;
        void (Halvo::SpringJoint::*set)(float);
        const char* rule;
    } cases[] = {
        {"a negative spring", &Halvo::SpringJoint::SetSpring, "spring and its damper must be finite and not negative"},
        {"a negative damper", &Halvo::SpringJoint::SetDamper, "spring and its damper must be finite and not negative"},
        {"a negative minimum", &Halvo::SpringJoint::SetMinDistance, "distances must be finite and not negative"},
        {"a negative maximum", &Halvo::SpringJoint::SetMaxDistance, "distances must be finite and not negative"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new joint for each case, because the previous one ends with a negative value stored
        // and no kit joint.
        Halvo::SpringJoint* joint = Spring(c.what);
        KitJoint* live = joint->GetKitJoint();
        ASSERT_NE(live, nullptr);
        // Refused for the live kit joint, which keeps what it had, with a line naming the joint;
        // the joint reads back what it keeps.
        const std::vector<UInt8> before = WriteObjectToBytes(*joint);
        LogCapture log;
        (joint->*c.set)(-1.0f);
        EXPECT_EQ(joint->GetKitJoint(), live);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining(std::string("The SpringJoint of '") + c.what + "' keeps its physics joint's settings: "), 1);
        EXPECT_EQ(log.CountContaining(c.rule), 1) << log.Messages()[0];
        // Comparing all the saved bytes also catches a change to a value other than the one being
        // set.
        EXPECT_EQ(WriteObjectToBytes(*joint), before);
        // Set while the joint has no kit joint, it is stored, and refused at the next creation: no
        // kit joint.
        log.Clear();
        joint->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        (joint->*c.set)(-1.0f);
        joint->GetGameObject().Activate();
        EXPECT_EQ(joint->GetKitJoint(), nullptr);
        // The log was cleared before the deactivation, so this single line covers the whole
        // sequence: the setter stores -1 silently and only the creation reports it.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining(std::string("The SpringJoint of '") + c.what + "' gets no physics joint: "), 1);
        EXPECT_EQ(log.CountContaining(c.rule), 1) << log.Messages()[0];
    }
}
