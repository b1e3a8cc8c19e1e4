// The stored forms of the hinge, spring, character and configurable joints: their fields in order,
// with the settings records' own fields, and what each reads back from either byte order.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Reads a stream whose byte order is already turned into the object, through the swapping reader
// that `true` selects. ReadObjectFromBytes serves for this machine's own order, so RoundTrip needs
// this second path. The cacher is set up over the vector's own data, from offset 0 to its full
// size, so `bytes` has to stay unchanged until the read ends.
void ReadSwappedJoint(Object& object, const std::vector<UInt8>& bytes)
{
    MemoryCacherRead cacher(bytes.data(), int(bytes.size()));
    StreamedBinaryRead<true> reader;
    reader.Init(0).InitRead(cacher, 0, int(bytes.size()));
    object.VirtualRedirectTransfer(reader);
    reader.GetCache().End();
}

// The names of a node's children, in order.
std::vector<std::string> ChildNames(const TypeTree& tree, const std::string& field)
{
    // A field the tree lacks leaves this empty, so a comparison with an expected list of names
    // fails rather than passing unnoticed.
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
    {
        // Only direct children of the root are matched, so a nested member that happens to share
        // the name is not picked up.
        if (child.m_Name != field)
            continue;
        // A trailing "*" marks a child that carries kDontAnimate, so one string checks both name
        // and flag: "force" is expected without the flag, "min*" with it.
        for (const TypeTree& grandchild : child.m_Children)
            names.push_back(grandchild.m_Name + (grandchild.m_MetaFlag & kDontAnimate ? "*" : ""));
    }
    return names;
}

// Shared by the four joint tests: each calls RoundTrip with its class ID, its own settings and its
// expected field list, then checks details that byte equality cannot show.
class JointStoredFormTest : public testing::Test
{
protected:
    JointStoredFormTest() : physics(&RecordingKit::Create) {}

    // A joint of the class on a body connected to another, its settings changed by `fill`;
    // written, and read back from this and the other byte order into fresh joints, each of which
    // must write the same bytes again.
    void RoundTrip(int classID, const std::function<void(Halvo::Joint&)>& fill, const std::vector<StoredField>& fields)
    {
        // Two separate bodies, so the stored connected body cannot be mistaken for the one the
        // joint sits on.
        Rigidbody* body = physics.NewBody("Stored", Vector3f(0, 1, 0));
        Rigidbody* other = physics.NewBody("Other", Vector3f(0, 3, 0));
        Halvo::Joint* joint = static_cast<Halvo::Joint*>(Object::Produce(classID));
        joint->Reset();
        // The owning GameObject is the first stored field, so the joint is attached before
        // anything is written.
        body->GetGameObject().AddComponent(joint);
        joint->SetConnectedBody(other);
        // These base settings are checked by value on every copy below, so `fill` must leave the
        // break force, break torque, anchor and connected body as they are set here.
        joint->SetBreakForce(100.0f);
        joint->SetBreakTorque(200.0f);
        joint->SetAnchor(Vector3f(1, 2, 3));
        fill(*joint);
        ExpectStoredFields(*joint, fields);

        // Written only after `fill`, because these bytes are the reference that both copies must
        // reproduce.
        const std::vector<UInt8> native = WriteObjectToBytes(*joint);
        // What a machine of the other byte order writes: this stream turned field by field as the
        // type tree lays it out, padding and all.
        std::vector<UInt8> swapped = native;
        TypeTree tree;
        GenerateTypeTree(*joint, tree);
        // The tree has to describe the stream exactly, or the fields after a mismatch would be
        // turned at the wrong offsets. A failed ASSERT returns from RoundTrip only; the calling
        // test carries on with its remaining checks.
        ASSERT_TRUE(SerializeTest::SwapStreamByTree(tree, swapped));
        // Guards against a swap that changes nothing, which would make the second pass of the loop
        // repeat the first.
        EXPECT_NE(swapped, native);

        for (bool otherOrder : {false, true})
        {
            // Names the pass in any failure message, since both passes run the same expectations.
            SCOPED_TRACE(otherOrder ? "other byte order" : "this byte order");
            Halvo::Joint* copy = static_cast<Halvo::Joint*>(Object::Produce(classID));
            if (otherOrder)
                ReadSwappedJoint(*copy, swapped);
            else
                ReadObjectFromBytes(*copy, native);
            // Writing the copy again covers every stored field at once, including those without a
            // getter check here. A value read into the wrong member shows up as a different dump.
            // It cannot show a setting that is never stored; the tests look for those themselves.
            EXPECT_EQ(SerializeTest::HexDump(WriteObjectToBytes(*copy)), SerializeTest::HexDump(native));
            EXPECT_EQ(copy->GetConnectedBody(), PPtr<Rigidbody>(other));
            EXPECT_EQ(copy->GetAnchor(), Vector3f(1, 2, 3));
            EXPECT_EQ(copy->GetBreakForce(), 100.0f);
            EXPECT_EQ(copy->GetBreakTorque(), 200.0f);
            DestroyObject(copy);
        }
    }

    // googletest builds a new fixture for each test, so bodies and joints from one test do not
    // carry over into the next.
    ScopedPhysics physics;
};

// m_Axis must stay last, because Fields leaves it out by stopping one entry early.
const StoredField kHead[] = {{"m_GameObject", "PPtr<GameObject>", false}, {"m_ConnectedBody", "PPtr<Rigidbody>", true},
    {"m_Anchor", "Vector3f", true}, {"m_Axis", "Vector3f", true}};
const StoredField kTail[] = {{"m_BreakForce", "float", false}, {"m_BreakTorque", "float", false}};

std::vector<StoredField> Fields(bool axis, std::initializer_list<StoredField> own)
{
    // With `axis` false the end moves back by one, so three of the four head entries are copied
    // and m_Axis is dropped. The class's own fields then go between head and tail, the order in
    // which ExpectStoredFields is given them.
    std::vector<StoredField> fields(std::begin(kHead), std::end(kHead) - (axis ? 0 : 1));
    fields.insert(fields.end(), own);
    fields.insert(fields.end(), std::begin(kTail), std::end(kTail));
    return fields;
}
}

TEST_F(JointStoredFormTest, TheHingeStoresItsSwitchesAndRecordsWithTheLimitsValuesFirst)
{
    RoundTrip(
        ClassID(HingeJoint),
        [](Halvo::Joint& joint) {
            // The cast holds because RoundTrip produced the joint from the class ID passed just
            // above.
            Halvo::HingeJoint& hinge = static_cast<Halvo::HingeJoint&>(joint);
            hinge.SetAxis(Vector3f(0, 0, 1));
            // The numbers differ across spring, motor and limits, so a value read back into
            // another member changes the rewritten bytes.
            JointSpring spring;
            spring.spring = 1;
            spring.damper = 2;
            spring.targetPosition = 3;
            hinge.SetSpring(spring);
            JointMotor motor;
            motor.targetVelocity = 4;
            motor.force = 5;
            motor.freeSpin = 1;
            hinge.SetMotor(motor);
            JointLimits limits;
            // Assigned in a different order from the stored one, in which both limit values come
            // before both bounces.
            limits.min = -6;
            limits.minBounce = 0.25f;
            limits.max = 7;
            limits.maxBounce = 0.5f;
            hinge.SetLimits(limits);
            hinge.SetUseSpring(true);
            hinge.SetUseLimits(true);
        },
        Fields(true, {{"m_UseSpring", "bool", false}, {"m_Spring", "JointSpring", false}, {"m_UseMotor", "bool", false},
                         {"m_Motor", "JointMotor", false}, {"m_UseLimits", "bool", false}, {"m_Limits", "JointLimits", false}}));
    // The list given to RoundTrip names each record only by its type, so the members inside the
    // records are checked here from a fresh hinge's tree.
    TypeTree tree;
    Halvo::HingeJoint* hinge = static_cast<Halvo::HingeJoint*>(Object::Produce(ClassID(HingeJoint)));
    GenerateTypeTree(*hinge, tree);
    EXPECT_EQ(ChildNames(tree, "m_Limits"), (std::vector<std::string>{"min*", "max*", "minBounce*", "maxBounce*"}));
    EXPECT_EQ(ChildNames(tree, "m_Spring"), (std::vector<std::string>{"spring*", "damper*", "targetPosition*"}));
    // Only the target velocity carries the flag; force and freeSpin are expected without it,
    // unlike the members of the other two records.
    EXPECT_EQ(ChildNames(tree, "m_Motor"), (std::vector<std::string>{"targetVelocity*", "force", "freeSpin"}));
    // Each switch is followed by padding to 4 bytes.
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Type == "bool")
        {
            EXPECT_NE(child.m_MetaFlag & kAlignBytesFlag, 0) << child.m_Name;
        }

    // The stored values come back as set, limits as min, max, minBounce, maxBounce in the stream.
    hinge->SetUseMotor(true);
    JointLimits limits;
    limits.min = 1;
    limits.minBounce = 2;
    // No hardness appears among the stored limit members, so this value is set only to show below
    // that it is lost.
    limits.minHardness = 0.5f;
    limits.max = 3;
    limits.maxBounce = 4;
    hinge->SetLimits(limits);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*hinge);
    // The stream ends with break force and break torque, two floats or 8 bytes. The four limit
    // floats take the 16 bytes before them, hence from 24 to 8 bytes before the end.
    const std::vector<UInt8> tail(bytes.end() - 24, bytes.end() - 8);
    // The floats 1, 3, 2, 4 with the low byte first: min and max, then the two bounces. The
    // expected bytes are those of a little-endian machine.
    EXPECT_EQ(SerializeTest::HexDump(tail), SerializeTest::HexDump(SerializeTest::Bytes({0, 0, 0x80, 0x3f, 0, 0, 0x40, 0x40, 0, 0, 0, 0x40, 0, 0, 0x80, 0x40})));
    Halvo::HingeJoint* copy = static_cast<Halvo::HingeJoint*>(Object::Produce(ClassID(HingeJoint)));
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_TRUE(copy->GetUseMotor());
    EXPECT_FALSE(copy->GetUseSpring());
    EXPECT_EQ(copy->GetLimits().max, 3.0f);
    EXPECT_EQ(copy->GetLimits().maxBounce, 4.0f);
    // The hinge had 0.5 here; the copy has 0 because the stream carries no hardness.
    EXPECT_EQ(copy->GetLimits().minHardness, 0.0f);
    DestroyObject(copy);
    DestroyObject(hinge);
}

TEST_F(JointStoredFormTest, TheSpringJointStoresNoAxis)
{
    RoundTrip(
        ClassID(SpringJoint),
        [](Halvo::Joint& joint) {
            Halvo::SpringJoint& spring = static_cast<Halvo::SpringJoint&>(joint);
            // Set although it is not stored. The byte comparison cannot notice the loss, so the
            // separate copy below checks it.
            spring.SetAxis(Vector3f(0, 1, 0));
            spring.SetSpring(8);
            spring.SetDamper(0.5f);
            spring.SetMinDistance(0.25f);
            spring.SetMaxDistance(2);
        },
        Fields(false, {{"m_Spring", "float", true}, {"m_Damper", "float", true}, {"m_MinDistance", "float", true},
                          {"m_MaxDistance", "float", true}}));
    Halvo::SpringJoint* spring = static_cast<Halvo::SpringJoint*>(Object::Produce(ClassID(SpringJoint)));
    spring->SetAxis(Vector3f(0, 1, 0));
    spring->SetMaxDistance(4);
    Halvo::SpringJoint* copy = static_cast<Halvo::SpringJoint*>(Object::Produce(ClassID(SpringJoint)));
    ReadObjectFromBytes(*copy, WriteObjectToBytes(*spring));
    // The copy keeps the axis it was produced with, not the (0, 1, 0) set on the source. The
    // maximum distance of 4 does arrive, which shows that the read itself took place.
    EXPECT_EQ(copy->GetAxis(), Vector3f(1, 0, 0));
    EXPECT_EQ(copy->GetMaxDistance(), 4.0f);
    DestroyObject(copy);
    DestroyObject(spring);
}

TEST_F(JointStoredFormTest, TheCharacterJointStoresItsSwingAxisAndFourLimits)
{
    RoundTrip(
        ClassID(CharacterJoint),
        [](Halvo::Joint& joint) {
            Halvo::CharacterJoint& limb = static_cast<Halvo::CharacterJoint&>(joint);
            limb.SetSwingAxis(Vector3f(0, 0, 1));
            // Each of the four limits gets its own numbers, so two limits exchanged on reading
            // would alter the bytes.
            limb.SetLowTwistLimit(MakeSoftJointLimit(-10, 0.1f, 2, 3));
            limb.SetHighTwistLimit(MakeSoftJointLimit(20, 0.2f, 4, 5));
            limb.SetSwing1Limit(MakeSoftJointLimit(30, 0.3f, 6, 7));
            limb.SetSwing2Limit(MakeSoftJointLimit(40, 0.4f, 8, 9));
        },
        Fields(true, {{"m_SwingAxis", "Vector3f", false}, {"m_LowTwistLimit", "SoftJointLimit", false},
                         {"m_HighTwistLimit", "SoftJointLimit", false}, {"m_Swing1Limit", "SoftJointLimit", false},
                         {"m_Swing2Limit", "SoftJointLimit", false}}));
    TypeTree tree;
    Halvo::CharacterJoint* limb = static_cast<Halvo::CharacterJoint*>(Object::Produce(ClassID(CharacterJoint)));
    GenerateTypeTree(*limb, tree);
    // One limit is enough to check the member names, as all four fields have the type
    // SoftJointLimit.
    EXPECT_EQ(ChildNames(tree, "m_Swing1Limit"), (std::vector<std::string>{"limit*", "bouncyness*", "spring*", "damper*"}));
    DestroyObject(limb);
}

TEST_F(JointStoredFormTest, TheConfigurableJointStoresEverySettingEndingWithTheWorldSpaceSwitch)
{
    RoundTrip(
        ClassID(ConfigurableJoint),
        [](Halvo::Joint& joint) {
            Halvo::ConfigurableJoint& c = static_cast<Halvo::ConfigurableJoint&>(joint);
            c.SetSecondaryAxis(Vector3f(0, 0, 1));
            // Three of the six motions are set; the others keep their values from Reset and are
            // still stored and compared.
            c.SetXMotion(0);
            c.SetYMotion(1);
            c.SetAngularZMotion(0);
            c.SetLinearLimit(MakeSoftJointLimit(1, 0.1f, 2, 3));
            c.SetLowAngularXLimit(MakeSoftJointLimit(-5, 0, 0, 0));
            c.SetHighAngularXLimit(MakeSoftJointLimit(5, 0, 0, 0));
            c.SetAngularYLimit(MakeSoftJointLimit(15, 0, 0, 0));
            c.SetAngularZLimit(MakeSoftJointLimit(25, 0, 0, 0));
            c.SetTargetPosition(Vector3f(1, 2, 3));
            c.SetTargetVelocity(Vector3f(4, 5, 6));
            // Across the six drives the last three arguments run from 10 to 27 without a repeat,
            // so a drive stored in another's place is noticed.
            c.SetXDrive(MakeJointDrive(1, 10, 11, 12));
            c.SetYDrive(MakeJointDrive(2, 13, 14, 15));
            c.SetZDrive(MakeJointDrive(3, 16, 17, 18));
            c.SetTargetRotation(Quaternionf(0, 1, 0, 1));
            c.SetTargetAngularVelocity(Vector3f(7, 8, 9));
            c.SetRotationDriveMode(0);
            c.SetAngularXDrive(MakeJointDrive(1, 19, 20, 21));
            c.SetAngularYZDrive(MakeJointDrive(2, 22, 23, 24));
            c.SetSlerpDrive(MakeJointDrive(3, 25, 26, 27));
            c.SetProjectionMode(2);
            c.SetProjectionDistance(0.2f);
            c.SetProjectionAngle(7);
            // This switch is the last of the class's own fields; break force and break torque
            // still follow it in the stream.
            c.SetConfiguredInWorldSpace(true);
        },
        Fields(true, {{"m_SecondaryAxis", "Vector3f", false}, {"m_XMotion", "int", false}, {"m_YMotion", "int", false},
                         {"m_ZMotion", "int", false}, {"m_AngularXMotion", "int", false}, {"m_AngularYMotion", "int", false},
                         {"m_AngularZMotion", "int", false}, {"m_LinearLimit", "SoftJointLimit", false},
                         {"m_LowAngularXLimit", "SoftJointLimit", false}, {"m_HighAngularXLimit", "SoftJointLimit", false},
                         {"m_AngularYLimit", "SoftJointLimit", false}, {"m_AngularZLimit", "SoftJointLimit", false},
                         {"m_TargetPosition", "Vector3f", false}, {"m_TargetVelocity", "Vector3f", false}, {"m_XDrive", "JointDrive", false},
                         {"m_YDrive", "JointDrive", false}, {"m_ZDrive", "JointDrive", false}, {"m_TargetRotation", "Quaternionf", false},
                         {"m_TargetAngularVelocity", "Vector3f", false}, {"m_RotationDriveMode", "int", false},
                         {"m_AngularXDrive", "JointDrive", false}, {"m_AngularYZDrive", "JointDrive", false},
                         {"m_SlerpDrive", "JointDrive", false}, {"m_ProjectionMode", "int", false}, {"m_ProjectionDistance", "float", false},
                         {"m_ProjectionAngle", "float", false}, {"m_ConfiguredInWorldSpace", "bool", false}}));
    TypeTree tree;
    Halvo::ConfigurableJoint* c = static_cast<Halvo::ConfigurableJoint*>(Object::Produce(ClassID(ConfigurableJoint)));
    GenerateTypeTree(*c, tree);
    EXPECT_EQ(ChildNames(tree, "m_XDrive"), (std::vector<std::string>{"mode*", "positionSpring*", "positionDamper*", "maximumForce*"}));
    Halvo::ConfigurableJoint* copy = static_cast<Halvo::ConfigurableJoint*>(Object::Produce(ClassID(ConfigurableJoint)));
    // A quaternion of length 3, chosen because normalising it in the setter, the write or the read
    // would turn it into (0, 0, 1, 0) and fail the check below.
    c->SetTargetRotation(Quaternionf(0, 0, 3, 0));
    ReadObjectFromBytes(*copy, WriteObjectToBytes(*c));
    // The switch was never set on this source, so this covers the false case, while RoundTrip
    // stored it as true.
    EXPECT_FALSE(copy->GetConfiguredInWorldSpace());
    EXPECT_EQ(copy->GetTargetRotation(), Quaternionf(0, 0, 3, 0));
    DestroyObject(copy);
    DestroyObject(c);
}
