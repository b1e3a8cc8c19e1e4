// Scripts driving hinge, spring, character and configurable joints through their internal calls,
// on the recording back end: the values reach the joints and their kit joints, the settings
// records lie in memory alike on both sides, angle and speed are read from the kit, and a joint
// that is gone raises.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstddef>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Each test gets a physics world on the recording kit and calls the script class JointApi. A value
// is followed from the script to the engine's joint and on to the description its kit joint was
// given.
class JointBindings : public testing::Test, protected TestScriptCalls
{
protected:
    JointBindings() : TestScriptCalls("JointApi"), physics(&RecordingKit::Create) {}

    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // A joint is added to the game object of a body made for it, so each joint in a test has a
    // body of its own.
    template <class T>
    T* Joint(const std::string& name)
    {
        Rigidbody* body = physics.NewBody(name, Vector3f(0, 1, 0));
        return AddComponentTo<T>(*body->QueryComponent<Transform>());
    }

    // The cast is unchecked: Desc must be the description type that this kind of joint really
    // uses, and the joint must have a kit joint. Take the reference after the script's calls, as a
    // setting may replace the kit joint.
    template <class Desc>
    static const Desc& KitDesc(const Halvo::Joint& joint)
    {
        return static_cast<const Desc&>(joint.GetKitJoint()->GetDesc());
    }

    ScopedPhysics physics;
};
}

TEST_F(JointBindings, TheSettingsRecordsLieInMemoryAsTheEngineKeepsThem)
{
    MonoImage* engine = EnsureManagedRuntime()->GetAssemblyImage(0);
    // Each row pairs the name of a field on the script's side with its offset in the engine's
    // record. The names may differ, as m_FreeSpin and freeSpin do; the offsets may not.
    const struct
    {
        const char* type;
        size_t size;
        std::vector<std::pair<const char*, size_t>> fields;
    } records[] = {
        {"JointSpring", sizeof(JointSpring),
            {{"spring", offsetof(JointSpring, spring)}, {"damper", offsetof(JointSpring, damper)},
                {"targetPosition", offsetof(JointSpring, targetPosition)}}},
        {"JointMotor", sizeof(JointMotor),
            {{"targetVelocity", offsetof(JointMotor, targetVelocity)}, {"force", offsetof(JointMotor, force)},
                {"m_FreeSpin", offsetof(JointMotor, freeSpin)}}},
        {"JointLimits", sizeof(JointLimits),
            {{"min", offsetof(JointLimits, min)}, {"minBounce", offsetof(JointLimits, minBounce)},
                {"minHardness", offsetof(JointLimits, minHardness)}, {"max", offsetof(JointLimits, max)},
                {"maxBounce", offsetof(JointLimits, maxBounce)}, {"maxHardness", offsetof(JointLimits, maxHardness)}}},
        {"SoftJointLimit", sizeof(SoftJointLimit),
            {{"limit", offsetof(SoftJointLimit, limit)}, {"bouncyness", offsetof(SoftJointLimit, bouncyness)},
                {"spring", offsetof(SoftJointLimit, spring)}, {"damper", offsetof(SoftJointLimit, damper)}}},
        {"JointDrive", sizeof(JointDrive),
            {{"mode", offsetof(JointDrive, mode)}, {"positionSpring", offsetof(JointDrive, positionSpring)},
                {"positionDamper", offsetof(JointDrive, positionDamper)}, {"maximumForce", offsetof(JointDrive, maximumForce)}}},
    };
    for (const auto& r : records)
    {
        SCOPED_TRACE(r.type);
        MonoClass* klass = mono_class_from_name(engine, "HalvoEngine", r.type);
        ASSERT_NE(klass, nullptr);
        // The size is compared as well, since an extra field at the end would leave every listed
        // offset right.
        EXPECT_EQ(size_t(mono_class_value_size(klass, nullptr)), r.size);
        for (const auto& f : r.fields)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, f.first);
            ASSERT_NE(field, nullptr) << f.first;
            // Field offsets count the boxed object's header.
            EXPECT_EQ(size_t(mono_field_get_offset(field)) - sizeof(MonoObject), f.second) << f.first;
        }
    }
    // The motor's switch reads as a flag on the script's side.
    JointMotor motor;
    // 7 instead of 1 shows that a non-zero number other than 1 still reads as true. The engine's
    // record itself is passed as the object the getter runs on.
    motor.freeSpin = 7;
    EXPECT_TRUE(CallManaged("HalvoEngine.JointMotor:get_freeSpin()", &motor, {}).As<bool>());
}

TEST_F(JointBindings, HingeCallsReachTheHingeAndItsKitJointAndReadTheKitsAngleAndSpeed)
{
    Halvo::HingeJoint* hinge = Joint<Halvo::HingeJoint>("Hinge");
    Call("SetHinge", {Twin(hinge)});
    EXPECT_EQ(hinge->GetMotor().targetVelocity, 90.0f);
    EXPECT_EQ(hinge->GetMotor().freeSpin, 1);
    EXPECT_EQ(hinge->GetLimits().min, 30.0f);
    EXPECT_EQ(hinge->GetLimits().maxHardness, 1.0f);
    EXPECT_EQ(hinge->GetSpring().targetPosition, 45.0f);
    EXPECT_TRUE(hinge->GetUseMotor());
    EXPECT_FALSE(hinge->GetUseSpring());
    const KitRevoluteJointDesc& desc = KitDesc<KitRevoluteJointDesc>(*hinge);
    // The kit works in radians: 90 degrees per second become 1.5707964.
    EXPECT_EQ(desc.motor.velTarget, 1.5707964f);
    // The script gives the limits in reverse, min 30 and max -30. The joint keeps them so, but the
    // kit's low limit takes the max side: -30 degrees, or -0.5235988, with that side's hardness of
    // 1 and not the min side's 0.5.
    EXPECT_EQ(desc.limit.low.value, -0.52359879f);
    EXPECT_EQ(desc.limit.low.hardness, 1.0f);
    // Comparing the whole word also proves that the spring's bit is clear, in line with
    // GetUseSpring being false.
    EXPECT_EQ(desc.flags, uint32_t(kKitRevoluteMotorEnabled | kKitRevoluteLimitEnabled));
    // Angle and speed come from the kit, in degrees.
    RecordingKit::SetJointMotion(*hinge->GetKitJoint(), 1.5707964f, 3.1415927f);
    EXPECT_EQ(Text("ReadHinge", {Twin(hinge)}), "90,10,True|30,0.25,0.5,-30,0.75,1|3,0.5,45|True,True,False|90,180");
    RecordingKit::SetJointMotion(*hinge->GetKitJoint(), -0.5f, 0.0f);
    // The settings before the angle take 58 characters and have not changed, so the comparison
    // starts at the bar after them. -0.5 radians are -28.64789 degrees.
    EXPECT_EQ(Text("ReadHinge", {Twin(hinge)}).substr(58), "|-28.64789,0");
}

TEST_F(JointBindings, SpringAndCharacterJointCallsReachTheirJoints)
{
    Halvo::SpringJoint* spring = Joint<Halvo::SpringJoint>("Spring");
    EXPECT_EQ(Text("SpringJoint", {Twin(spring)}), "8|0.5|1|0.5");
    // The text shows what scripts read back; these lines show that the same numbers reached the
    // kit, 0.5 and 1 as distances and 8 as the spring.
    EXPECT_EQ(KitDesc<KitDistanceJointDesc>(*spring).minDistance, 0.5f);
    EXPECT_EQ(KitDesc<KitDistanceJointDesc>(*spring).maxDistance, 1.0f);
    EXPECT_EQ(KitDesc<KitDistanceJointDesc>(*spring).spring.spring, 8.0f);

    Halvo::CharacterJoint* limb = Joint<Halvo::CharacterJoint>("Limb");
    Call("SetCharacter", {Twin(limb)});
    // The target rotation is kept normalised while a kit joint exists.
    EXPECT_EQ(Text("ReadCharacter", {Twin(limb)}), "0,0,1|50,0.1,1,2|-10,0.2,3,4|30,0.3,5,6|15,0.4,7,8|1,2,3|3,9,10,11|0,0,1,0");
    const KitD6JointDesc& desc = KitDesc<KitD6JointDesc>(*limb);
    // The script reads the limit of 50 before the one of -10, yet in the kit the smaller is the
    // low limit and the larger the high one.
    EXPECT_EQ(desc.twistLimit.low.value, JointDegreesToRadians(-10.0f));
    EXPECT_EQ(desc.twistLimit.high.value, JointDegreesToRadians(50.0f));
    // The angular velocity reaches the kit as the script gave it, without a conversion from
    // degrees.
    EXPECT_EQ(desc.driveAngularVelocity, Vector3f(1, 2, 3));
    EXPECT_EQ(desc.slerpDrive.spring, 9.0f);
    EXPECT_EQ(limb->GetSwingAxis(), Vector3f(0, 0, 1));
}

TEST_F(JointBindings, ConfigurableJointCallsReachEverySettingAndTheWorldSpaceSwitchMakesANewKitJoint)
{
    Halvo::ConfigurableJoint* joint = Joint<Halvo::ConfigurableJoint>("Configurable");
    // Adding the joint may already have recorded calls. With the list emptied here, the count
    // below covers just what the script's setting and reading cause.
    RecordingKit::Calls().clear();
    Call("SetConfigurable", {Twin(joint)});
    // Most groups hold numbers of their own, such as 10,11,12 and 13,14,15 for two drives, so a
    // setter that wrote to its neighbour would show.
    EXPECT_EQ(Text("ReadConfigurable", {Twin(joint)}),
        "0,1,2,1,2,0|1,0.1,2,3|30,0,0,0|-30,0.5,0,0|10,0,0,0|20,0,0,0|1,2,3|4,5,6|7,8,9|0,2,0,0|1,10,11,12|2,13,14,15|3,16,17,18|"
        "1,19,20,21|2,22,23,24|3,25,26,27|0,1,0.5,5,True");
    EXPECT_TRUE(joint->GetConfiguredInWorldSpace());
    // One new kit joint is made for the whole run of settings, so the other setters change the
    // existing one in place.
    EXPECT_EQ(RecordingKit::CallsStartingWith("createJoint").size(), 1u);
    const KitD6JointDesc& desc = KitDesc<KitD6JointDesc>(*joint);
    EXPECT_EQ(desc.actors[1], joint->QueryComponent<Rigidbody>()->GetActor());
    // Unlike the character joint's target rotation, this one is passed on with its length of 2,
    // not normalised.
    EXPECT_EQ(desc.driveOrientation, Quaternionf(0, 2, 0, 0));
    // 5 degrees in radians.
    EXPECT_EQ(desc.projectionAngle, 0.08726647f);
    EXPECT_EQ(desc.twistLimit.low.value, JointDegreesToRadians(-30.0f));
    EXPECT_EQ(desc.zDrive.driveType, 3u);
    EXPECT_EQ(desc.xMotion, kKitD6MotionLocked);
}

TEST_F(JointBindings, AJointThatIsGoneRaisesANullReference)
{
    Halvo::HingeJoint* hinge = Joint<Halvo::HingeJoint>("Gone Hinge");
    Halvo::SpringJoint* spring = Joint<Halvo::SpringJoint>("Gone Spring");
    Halvo::CharacterJoint* character = Joint<Halvo::CharacterJoint>("Gone Limb");
    Halvo::ConfigurableJoint* configurable = Joint<Halvo::ConfigurableJoint>("Gone Configurable");
    // The script objects are fetched while the joints live and used again after these are
    // destroyed, so the second call meets objects whose engine side is gone.
    std::vector<void*> twins = {Twin(hinge), Twin(spring), Twin(character), Twin(configurable)};
    // Seven bars separate eight outcomes, all empty while the joints exist. This shows that the
    // exceptions below come from the destruction.
    EXPECT_EQ(Text("Gone", twins), "|||||||");
    for (Halvo::Joint* joint : std::initializer_list<Halvo::Joint*>{hinge, spring, character, configurable})
    {
        // The joint leaves its game object before it is destroyed, so the object does not keep a
        // pointer to a dead component.
        joint->GetGameObject().RemoveComponent(joint);
        DestroyObject(joint);
    }
    const std::string raised = "System.NullReferenceException: ";
    EXPECT_EQ(Text("Gone", twins), raised + "|" + raised + "|" + raised + "|" + raised + "|" + raised + "|" + raised + "|" + raised + "|" + raised);
}
