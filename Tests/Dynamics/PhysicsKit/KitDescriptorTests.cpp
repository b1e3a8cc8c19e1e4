// The kit layer's own rules, on the recording back end: which descriptors and values it refuses,
// how it reports a refusal, and the bookkeeping every back end shares.
#include "Runtime/Dynamics/PhysicsKit/KitMassProperties.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"
#include "Tests/Support/RecordingPhysicsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
// These two stand in for values that are not finite. NaN compares false with everything, so a
// range check written as "value < 0" would let it pass; the cases below use it to show that the
// kit tests for finiteness as well as for range.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Moments of inertia at density 1 of a capsule along y (radius r, cylinder h), by summing the
// cells of a grid that fall inside it.
Vector3f IntegratedCapsuleMoments(float r, float h)
{
    // The grid has 64 cells across the diameter in x and z and 128 along the whole length in y.
    // For r = 1 and h = 2 half is 2, so cell = 2 / 64 and cellY = 4 / 128 are both 0.03125 and the
    // cells are cubes.
    const int n = 64;
    const double half = h * 0.5 + r, cell = 2.0 * r / n, cellY = 2.0 * half / (2 * n);
    double ixx = 0.0, iyy = 0.0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < 2 * n; ++j)
            {
                // Cells are sampled at their centres, hence the 0.5: with r = 1 the first x is -1
                // + 0.5 * 0.03125 = -0.984375. Sampling at the corners would shift the sum to one
                // side.
                const double x = -r + (i + 0.5) * cell, z = -r + (k + 0.5) * cell, y = -half + (j + 0.5) * cellY;
                // The nearest point on the capsule's axis segment to this height. For h = 2, y =
                // 1.5 clamps to 1, which tests against the round cap, while y = 0.5 stays 0.5, so
                // its y term drops out and the test is that of the cylinder.
                const double along = std::max(-h * 0.5, std::min(h * 0.5, y));
                if (x * x + z * z + (y - along) * (y - along) > double(r) * r)
                    continue;
                const double v = cell * cell * cellY;
                ixx += (y * y + z * z) * v;
                iyy += (x * x + z * z) * v;
            }
    // The capsule is round about y, so the moment about z equals the one about x and is not summed
    // separately.
    return Vector3f(float(ixx), float(iyy), float(ixx));
}

// GoogleTest builds a new fixture for each test, so every test starts with its own world. The
// recorded calls are reached through a static function instead of this object, so tests clear that
// list just before the calls they mean to check.
class KitDescriptorTest : public testing::Test
{
protected:
    KitDescriptorTest() : world(&RecordingKit::Create) {}

    // Makes a dynamic body without shapes. That is accepted because the inertia is given outright;
    // with zero inertia and no shapes the scene would refuse it. Later tests rely on the starting
    // inertia of (1, 1, 1), which stays the same whatever mass is asked for. The result is not
    // checked for null here.
    KitActor* Body(float mass = 1.0f)
    {
        KitBodyDesc body;
        body.mass = mass;
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        KitActorDesc desc;
        desc.body = &body;
        return world.scene->CreateActor(desc);
    }

    KitWorld world;
};

// One row of the shape table. The change receives a valid box and either spoils one field of it or
// replaces the whole descriptor, so a refusal can only come from what the row did.
struct ShapeCase
{
    const char* name;
    std::function<void(KitShapeDesc&)> change;
    bool valid;
};

// One row of the actor table. The change is handed the body descriptor next to the actor
// descriptor that points at it, so a row can edit the mass, the shapes or both.
struct ActorCase
{
    const char* name;
    std::function<void(KitActorDesc&, KitBodyDesc&)> change;
    bool valid;
};
}

TEST_F(KitDescriptorTest, ShapesNeedFiniteSizesAndPosesWithinTheKitsRanges)
{
    // The limits differ by kind: a box may have a zero half extent and be flat, but a sphere needs
    // a radius above 0 and a capsule a height above 0. Groups run up to 31, so the last two rows
    // sit on either side of that edge.
    const ShapeCase cases[] = {
        {"box", [](KitShapeDesc& d) { d = KitShapeDesc::Box(Vector3f(1, 2, 3)); }, true},
        {"flat box", [](KitShapeDesc& d) { d = KitShapeDesc::Box(Vector3f(1, 0, 1)); }, true},
        {"negative box", [](KitShapeDesc& d) { d = KitShapeDesc::Box(Vector3f(1, -0.5f, 1)); }, false},
        {"box of NaN", [](KitShapeDesc& d) { d = KitShapeDesc::Box(Vector3f(kNaN, 1, 1)); }, false},
        {"sphere", [](KitShapeDesc& d) { d = KitShapeDesc::Sphere(0.5f); }, true},
        {"sphere of 0", [](KitShapeDesc& d) { d = KitShapeDesc::Sphere(0.0f); }, false},
        {"infinite sphere", [](KitShapeDesc& d) { d = KitShapeDesc::Sphere(kInf); }, false},
        {"capsule", [](KitShapeDesc& d) { d = KitShapeDesc::Capsule(0.5f, 1.0f); }, true},
        {"capsule of no height", [](KitShapeDesc& d) { d = KitShapeDesc::Capsule(0.5f, 0.0f); }, false},
        {"capsule of NaN radius", [](KitShapeDesc& d) { d = KitShapeDesc::Capsule(kNaN, 1.0f); }, false},
        {"pose at NaN", [](KitShapeDesc& d) { d.localPose.position.y = kNaN; }, false},
        {"rotation of zero length", [](KitShapeDesc& d) { d.localPose.rotation = Quaternionf(0, 0, 0, 0); }, false},
        {"group 31", [](KitShapeDesc& d) { d.group = 31; }, true},
        {"group 32", [](KitShapeDesc& d) { d.group = 32; }, false},
    };
    // All the cases share this body, and accepted shapes stay on it. The shape count therefore
    // grows through the loop and has to be read again before each creation instead of being
    // compared with a fixed number.
    KitActor* body = Body();
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitShapeDesc desc = KitShapeDesc::Box(Vector3f(0.5f, 0.5f, 0.5f));
        c.change(desc);
        EXPECT_EQ(desc.IsValid(), c.valid);
        // Cleared after IsValid and before CreateShape, so that the count below covers the reports
        // of the creation alone.
        world.errors.reports.clear();
        const int before = body->GetNbShapes();
        KitShape* shape = body->CreateShape(desc);
        EXPECT_EQ(shape != nullptr, c.valid);
        EXPECT_EQ(body->GetNbShapes(), before + (c.valid ? 1 : 0));
        // A refusal is one report on the stream, naming the operation.
        ASSERT_EQ(world.errors.reports.size(), c.valid ? 0u : 1u);
        if (!c.valid)
        {
            // The report count was asserted just above, so a missing report ends the test there
            // instead of reading past the end of an empty list here.
            EXPECT_EQ(world.errors.reports[0].code, kKitErrorInvalidParameter);
            EXPECT_NE(world.errors.reports[0].message.find("KitActor::CreateShape: "), std::string::npos);
        }
    }
}

TEST_F(KitDescriptorTest, BodiesNeedAMassFromTheirDescriptorOrTheirSolidShapes)
{
    // Mass comes from one of two sources: a positive mass in the body descriptor, or mass 0 with a
    // density applied to solid shapes. A mass without inertia also needs a solid shape to take the
    // inertia from. The rows start from mass 1 and inertia (1, 1, 1), so the first one changes
    // nothing.
    const ActorCase cases[] = {
        {"mass with inertia, no shapes", [](KitActorDesc&, KitBodyDesc&) {}, true},
        {"no mass", [](KitActorDesc&, KitBodyDesc& b) { b.mass = 0.0f; }, false},
        {"negative mass", [](KitActorDesc&, KitBodyDesc& b) { b.mass = -1.0f; }, false},
        {"mass of NaN", [](KitActorDesc&, KitBodyDesc& b) { b.mass = kNaN; }, false},
        {"mass without inertia or shapes", [](KitActorDesc&, KitBodyDesc& b) { b.massSpaceInertia = Vector3f(0, 0, 0); }, false},
        {"mass without inertia, a solid box", [](KitActorDesc& a, KitBodyDesc& b) {
             b.massSpaceInertia = Vector3f(0, 0, 0);
             a.shapes.push_back(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)));
         }, true},
        {"density and a solid box", [](KitActorDesc& a, KitBodyDesc& b) {
             b.mass = 0.0f;
             a.density = 2.0f;
             a.shapes.push_back(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)));
         }, true},
        {"density and only a trigger", [](KitActorDesc& a, KitBodyDesc& b) {
             b.mass = 0.0f;
             a.density = 2.0f;
             a.shapes.push_back(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)));
             // The box is the same as in the accepted row before, but as a trigger it has no
             // weight. Density 2 then has no volume to act on, and the body is left without a
             // mass.
             a.shapes.back().shapeFlags = kKitTriggerEnable;
         }, false},
        {"mass and density", [](KitActorDesc& a, KitBodyDesc&) {
             // The mass stays at the 1 every row starts with, so this gives the body a mass and a
             // density at once. The solid box is there so that a lack of shapes cannot be the
             // reason for the refusal.
             a.density = 1.0f;
             a.shapes.push_back(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)));
         }, false},
        {"negative damping", [](KitActorDesc&, KitBodyDesc& b) { b.linearDamping = -0.1f; }, false},
        {"no solver iterations", [](KitActorDesc&, KitBodyDesc& b) { b.solverIterationCount = 0; }, false},
        {"velocity of NaN", [](KitActorDesc&, KitBodyDesc& b) { b.angularVelocity.z = kNaN; }, false},
        {"infinite pose", [](KitActorDesc& a, KitBodyDesc&) { a.globalPose.position.x = kInf; }, false},
        {"a bad shape", [](KitActorDesc& a, KitBodyDesc&) { a.shapes.push_back(KitShapeDesc::Sphere(-1.0f)); }, false},
    };
    for (const ActorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitBodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        KitActorDesc desc;
        desc.body = &body;
        // The actor descriptor already points at the body descriptor here, so edits made through
        // either reference are seen by CreateActor without linking the two again.
        c.change(desc, body);
        world.errors.reports.clear();
        // Accepted actors are left in the scene, so the count is taken afresh for each row.
        // Comparing it afterwards shows that a refused actor was not left half registered.
        const int before = world.scene->GetNbActors();
        KitActor* actor = world.scene->CreateActor(desc);
        EXPECT_EQ(actor != nullptr, c.valid);
        EXPECT_EQ(world.scene->GetNbActors(), before + (c.valid ? 1 : 0));
        EXPECT_EQ(world.errors.Contains("KitScene::CreateActor"), !c.valid);
    }
}

TEST_F(KitDescriptorTest, JointsNeedTwoDynamicActorsOrthonormalFramesAndPositiveLimits)
{
    // The same two bodies serve every row, and accepted joints are not released, so several joints
    // end up between one pair. The actors must outlive the loop because each row's descriptor
    // points at them again.
    KitActor* a = Body();
    KitActor* b = Body();
    KitActor* ground = world.AddStaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct JointCase
    {
        const char* name;
        std::function<void(KitD6JointDesc&)> change;
        bool valid;
    };
    // A null actor stands for the world and may be on either side, but not on both. The rows
    // isolate one rule each: the short axis gets a normal along y so that the frame stays
    // perpendicular and only the length of 0.9 is wrong, while the slanted normal is of unit
    // length and is refused for its direction.
    const JointCase cases[] = {
        {"two bodies", [](KitD6JointDesc&) {}, true},
        {"a body and the world", [](KitD6JointDesc& d) { d.actors[1] = nullptr; }, true},
        {"the world first", [](KitD6JointDesc& d) { d.actors[0] = nullptr; }, true},
        {"one body twice", [&](KitD6JointDesc& d) { d.actors[1] = a; }, false},
        {"only the world", [](KitD6JointDesc& d) { d.actors[0] = d.actors[1] = nullptr; }, false},
        {"a static actor", [&](KitD6JointDesc& d) { d.actors[1] = ground; }, false},
        {"a short axis", [](KitD6JointDesc& d) { d.localAxis[0] = Vector3f(0.9f, 0, 0); d.localNormal[0] = Vector3f(0, 1, 0); }, false},
        {"a slanted normal", [](KitD6JointDesc& d) { d.localNormal[1] = Normalize(Vector3f(0.2f, 0, 1)); }, false},
        {"an anchor at NaN", [](KitD6JointDesc& d) { d.localAnchor[1].x = kNaN; }, false},
        {"break force 0", [](KitD6JointDesc& d) { d.maxForce = 0.0f; }, false},
        {"negative break torque", [](KitD6JointDesc& d) { d.maxTorque = -1.0f; }, false},
        {"slerp drive with a locked twist", [](KitD6JointDesc& d) {
             // The slerp drive needs its angles free to turn. The row after this one sets the same
             // flag and leaves the motions at their defaults, which shows that the locked twist is
             // what gets refused here.
             d.flags = kKitD6SlerpDrive;
             d.twistMotion = kKitD6MotionLocked;
         }, false},
        {"slerp drive, all angles free", [](KitD6JointDesc& d) { d.flags = kKitD6SlerpDrive; }, true},
        {"swing limit above pi", [](KitD6JointDesc& d) {
             // Both swings are limited, so the stricter rule for a limit beside a free swing does
             // not apply. What remains is the outer bound: 4.0 lies above pi, about 3.14.
             d.swing1Motion = d.swing2Motion = kKitD6MotionLimited;
             d.swing1Limit.value = 4.0f;
         }, false},
        {"swing limit above pi/2 beside a free swing", [](KitD6JointDesc& d) {
             // The second swing keeps its default of free motion. Beside a free swing a limit may
             // not pass pi/2, about 1.57, so 2.0 is refused here and accepted in the next row,
             // where both swings are limited.
             d.swing1Motion = kKitD6MotionLimited;
             d.swing1Limit.value = 2.0f;
         }, false},
        {"swing limit above pi/2 beside a limited swing", [](KitD6JointDesc& d) {
             d.swing1Motion = d.swing2Motion = kKitD6MotionLimited;
             d.swing1Limit.value = 2.0f;
         }, true},
        {"twist low above high", [](KitD6JointDesc& d) {
             d.twistMotion = kKitD6MotionLimited;
             d.twistLimit.low.value = 0.5f;
             d.twistLimit.high.value = -0.5f;
         }, false},
        {"limit restitution above 1", [](KitD6JointDesc& d) { d.linearLimit.restitution = 1.5f; }, false},
        {"gear with a locked twist", [](KitD6JointDesc& d) {
             d.flags = kKitD6GearEnabled;
             d.twistMotion = kKitD6MotionLocked;
         }, false},
    };
    for (const JointCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitD6JointDesc desc;
        desc.actors[0] = a;
        desc.actors[1] = b;
        c.change(desc);
        world.errors.reports.clear();
        const int before = world.scene->GetNbJoints();
        KitJoint* joint = world.scene->CreateJoint(desc);
        EXPECT_EQ(joint != nullptr, c.valid);
        EXPECT_EQ(world.scene->GetNbJoints(), before + (c.valid ? 1 : 0));
        EXPECT_EQ(world.errors.Contains("KitScene::CreateJoint"), !c.valid);
    }
}

// Which angle a joint measures second, whether it measures twist and swing apart, and which stops
// it holds narrower than asked, for motions (locked L, limited at the degrees given, free F) of
// twist, first swing and second swing.
TEST(KitTurnMeasure, TheNarrowestHeldAngleIsMeasuredSecondAndOnlyWhatItCannotReadIsNarrowed)
{
    // Motions are written in the table as the upper limit in degrees, with -1 and 0 reserved for
    // free and locked. A limited row can therefore not use -1 or 0 as its upper value without
    // being taken for one of those.
    const float kFree = -1.0f;
    const float kLocked = 0.0f;
    const struct
    {
        const char* what;
        // Twist low and high, first and second swing: kFree, kLocked, or a limit in degrees.
        float twistLow, twistHigh, swing1, swing2;
        // The axis measured second, whether twist and swing are measured apart, the axis held
        // narrower (-1 for none) and its stops as held.
        int second;
        bool swingAndTwist;
        // Narrowing is the last resort in these rows. Swings of 85 beside a free twist are held at
        // 80.2141 degrees, which is 1.4 radians, while a twist of 60 between free swings is
        // already narrower and stays as asked. Where twist and swing are measured apart, even a
        // twist of 100 is left alone.
        int narrowed;
        float heldLow, heldHigh;
    } cases[] = {
        {"a weld", kLocked, kLocked, kLocked, kLocked, 1, false, -1, 0, 0},
        {"a hinge", kFree, kFree, kLocked, kLocked, 1, false, -1, 0, 0},
        {"free about y alone", kLocked, kLocked, kFree, kLocked, 2, false, -1, 0, 0},
        {"free about z alone", kLocked, kLocked, kLocked, kFree, 1, false, -1, 0, 0},
        {"both swings free", kLocked, kLocked, kFree, kFree, 0, false, -1, 0, 0},
        {"a new character joint", -20, 70, 40, kLocked, 2, false, -1, 0, 0},
        {"swings wider than the twist", -20, 70, 120, 120, 0, true, -1, 0, 0},
        {"every limit wider than can be read second", -100, 100, 110, 120, 0, true, -1, 0, 0},
        {"a wide swing between locked angles", kLocked, kLocked, 170, kLocked, 2, false, -1, 0, 0},
        {"two wide swings beside a free twist", kFree, kFree, 85, 85, 1, false, 1, -80.2141f, 80.2141f},
        {"a twist of a third of a turn between free swings", -120, 120, kFree, kFree, 0, false, 0, -80.2141f, 80.2141f},
        {"a twist of 60 degrees between free swings", -60, 60, kFree, kFree, 0, false, -1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Twist has its own low and high, while a swing is given by one angle and mirrored: 40
        // becomes -40 to 40. For a free swing the mirrored marker gives 1 and -1, which are no
        // real stops but are still expected back unchanged.
        const float values[3][2] = {{c.twistLow, c.twistHigh}, {-c.swing1, c.swing1}, {-c.swing2, c.swing2}};
        KitD6Motion motions[3];
        float low[3], high[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            const float value = values[axis][1];
            // The motion is read from the upper value alone. The comparison with the markers is
            // exact and must come before the conversion to radians below.
            motions[axis] = value == kFree ? kKitD6MotionFree : value == kLocked ? kKitD6MotionLocked : kKitD6MotionLimited;
            low[axis] = values[axis][0] * kPI / 180.0f;
            high[axis] = values[axis][1] * kPI / 180.0f;
        }
        const KitTurnMeasure measure = KitMeasureTurn(motions, low, high);
        EXPECT_EQ(measure.second, c.second);
        EXPECT_EQ(measure.swingAndTwist, c.swingAndTwist);
        EXPECT_EQ(measure.narrowed, c.narrowed);
        for (int axis = 0; axis < 3; ++axis)
        {
            SCOPED_TRACE(axis);
            const bool narrowed = axis == c.narrowed;
            // Axes that are not narrowed must come back as they went in, so this checks the
            // untouched stops as well as the held ones. The tolerance of a thousandth of a degree
            // covers the trip through float radians and the rounded 80.2141 in the table.
            EXPECT_NEAR(measure.low[axis] * 180.0f / kPI, narrowed ? c.heldLow : values[axis][0], 1e-3f);
            EXPECT_NEAR(measure.high[axis] * 180.0f / kPI, narrowed ? c.heldHigh : values[axis][1], 1e-3f);
        }
    }
}

TEST_F(KitDescriptorTest, MaterialsKeepTheirValuesWhenGivenOnesTheKitRefuses)
{
    struct MaterialCase
    {
        const char* name;
        std::function<void(KitMaterial&)> set;
    };
    // Every row is a refusal, so there is no flag for a valid one. The setters return no result
    // that is looked at here; the refusal shows in the material's unchanged values and in the
    // report.
    const MaterialCase cases[] = {
        {"negative friction", [](KitMaterial& m) { m.SetDynamicFriction(-0.1f); }},
        {"static friction of NaN", [](KitMaterial& m) { m.SetStaticFriction(kNaN); }},
        {"restitution above 1", [](KitMaterial& m) { m.SetRestitution(1.5f); }},
        {"negative restitution", [](KitMaterial& m) { m.SetRestitution(-0.5f); }},
        {"combine mode 4", [](KitMaterial& m) { m.SetFrictionCombineMode(4); }},
        {"negative combine mode", [](KitMaterial& m) { m.SetRestitutionCombineMode(-1); }},
        {"anisotropy along no unit direction", [](KitMaterial& m) { m.SetFlags(kKitMaterialAnisotropic); }},
        {"infinite second friction", [](KitMaterial& m) { m.SetDynamicFrictionV(kInf); }},
    };
    KitMaterialDesc start;
    start.dynamicFriction = 0.5f;
    start.staticFriction = 0.6f;
    start.restitution = 0.3f;
    // The direction has length 2 on purpose. It is accepted while the anisotropic flag is off, and
    // turning the flag on is refused because the direction is then needed and is not a unit
    // vector. Without this line that row would not test what its name says.
    start.dirOfAnisotropy = Vector3f(0, 0, 2);
    KitMaterial* material = world.scene->CreateMaterial(start);
    ASSERT_NE(material, nullptr);
    for (const MaterialCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.errors.reports.clear();
        c.set(*material);
        // The whole descriptor is compared instead of the field that was set, so a setter that
        // changed something else before refusing would be caught too. As nothing changes, the rows
        // can share one material.
        EXPECT_TRUE(material->GetDesc() == start);
        EXPECT_EQ(world.errors.reports.size(), 1u);
    }
    KitMaterialDesc invalid = start;
    // The same rule through the two ways that take a whole descriptor: creation gives null, and
    // loading into a live material returns false and leaves it at its old values.
    invalid.restitution = 2.0f;
    EXPECT_EQ(world.scene->CreateMaterial(invalid), nullptr);
    EXPECT_FALSE(material->LoadFromDesc(invalid));
    EXPECT_TRUE(material->GetDesc() == start);
}

TEST_F(KitDescriptorTest, MaterialsCountUpFromOneAndFillTheLowestFreeIndex)
{
    KitScene& scene = *world.scene;
    // Index 0 is taken before the test creates anything. That is why the first material made here
    // gets index 1, and why the total further down is one more than the number made and still
    // held.
    ASSERT_NE(scene.GetMaterialFromIndex(0), nullptr);
    KitMaterial* one = scene.CreateMaterial(KitMaterialDesc());
    KitMaterial* two = scene.CreateMaterial(KitMaterialDesc());
    KitMaterial* three = scene.CreateMaterial(KitMaterialDesc());
    EXPECT_EQ(one->GetMaterialIndex(), 1);
    EXPECT_EQ(two->GetMaterialIndex(), 2);
    EXPECT_EQ(three->GetMaterialIndex(), 3);
    // This leaves a gap between 1 and 3. The next material must fill index 2 instead of taking 4,
    // so an index can come to mean another material once its first owner has been released. The
    // count of 4 is then made up of indices 0 to 3.
    scene.ReleaseMaterial(*two);
    EXPECT_EQ(scene.GetMaterialFromIndex(2), nullptr);
    EXPECT_EQ(scene.CreateMaterial(KitMaterialDesc())->GetMaterialIndex(), 2);
    EXPECT_EQ(scene.GetNbMaterials(), 4);

    // A shape whose index names no material uses material 0.
    KitMaterialDesc zero;
    // The friction is set to a value of its own so that the fallback can be recognised.
    // GetMaterialFromIndex answers null for the unknown index 99, while MaterialForIndex falls
    // back to material 0 and gives 0.75.
    zero.dynamicFriction = 0.75f;
    scene.GetMaterialFromIndex(0)->LoadFromDesc(zero);
    EXPECT_EQ(scene.GetMaterialFromIndex(99), nullptr);
    EXPECT_EQ(scene.MaterialForIndex(99).dynamicFriction, 0.75f);

    world.errors.reports.clear();
    // Material 0 cannot be released, since shapes with an unknown index depend on it. The attempt
    // is reported as an invalid operation, and the material stays.
    scene.ReleaseMaterial(*scene.GetMaterialFromIndex(0));
    EXPECT_NE(scene.GetMaterialFromIndex(0), nullptr);
    ASSERT_EQ(world.errors.reports.size(), 1u);
    EXPECT_EQ(world.errors.reports[0].code, kKitErrorInvalidOperation);
}

TEST_F(KitDescriptorTest, SdkParametersReadBackAsSetAndRefuseWhatTheKitDoesNotKnow)
{
    // A separate SDK, so that the defaults are read before anything has set them. It reports into
    // the world's stream, and as a local it is destroyed before the fixture's world, so the stream
    // is still there when it goes.
    std::unique_ptr<KitSDK> fresh(RecordingKit::Create(world.errors));
    KitSDK& sdk = *fresh;
    // The squared thresholds are written as float products, such as 0.15f * 0.15f, because they
    // are compared exactly; a decimal of 0.0225 might round to a neighbouring float.
    const struct
    {
        KitParameter parameter;
        float kitDefault;
    } defaults[] = {
        {kKitSkinWidth, 0.025f},
        {kKitDefaultSleepLinearVelocitySquared, 0.15f * 0.15f},
        {kKitDefaultSleepAngularVelocitySquared, 0.14f * 0.14f},
        {kKitBounceThreshold, -2.0f},
        {kKitMaxAngularVelocity, 7.0f},
    };
    for (const auto& d : defaults)
    {
        SCOPED_TRACE(int(d.parameter));
        EXPECT_EQ(sdk.GetParameter(d.parameter), d.kitDefault);
        EXPECT_TRUE(sdk.SetParameter(d.parameter, 0.123f));
        EXPECT_EQ(sdk.GetParameter(d.parameter), 0.123f);
        // NaN has to be refused outright. Had it been stored, the exact comparison on the next
        // line would fail, since NaN equals nothing.
        EXPECT_FALSE(sdk.SetParameter(d.parameter, kNaN));
        EXPECT_EQ(sdk.GetParameter(d.parameter), 0.123f);
    }
    // Clears what the refused NaN values in the loop may have reported, so that the count below
    // belongs to the unknown parameter alone.
    world.errors.reports.clear();
    EXPECT_FALSE(sdk.SetParameter(KitParameter(5), 1.0f));
    EXPECT_EQ(sdk.GetParameter(KitParameter(5)), 0.0f);
    // One report for the two calls above: of the set and the get, just one speaks up. The get
    // answers 0 for a parameter the kit does not know.
    ASSERT_EQ(world.errors.reports.size(), 1u);
    EXPECT_NE(world.errors.reports[0].message.find("unknown parameter 5"), std::string::npos);
}

TEST_F(KitDescriptorTest, ShapesCollideByGroupTableIgnoredPairsTriggersAndActorFlags)
{
    KitScene& scene = *world.scene;
    // Two shapes in group 3 and one in group 0. The boxes are 2 high and stand 3 apart, so they do
    // not touch; ShapesCollide answers from groups, pairs and flags and not from where the shapes
    // are.
    KitActor* a = world.AddBody(BoxShape(Vector3f(1, 1, 1), 3), Vector3f(0, 0, 0));
    KitActor* b = world.AddBody(BoxShape(Vector3f(1, 1, 1), 3), Vector3f(0, 3, 0));
    KitActor* c = world.AddBody(BoxShape(Vector3f(1, 1, 1), 0), Vector3f(0, 6, 0));
    KitShape& sa = *a->GetShapes()[0];
    KitShape& sb = *b->GetShapes()[0];
    KitShape& sc = *c->GetShapes()[0];

    EXPECT_TRUE(scene.ShapesCollide(sa, sb));
    // A group can be set against itself. This entry stays off for the rest of the test, which is
    // why the later steps use the pair from groups 3 and 0.
    scene.SetGroupCollisionFlag(3, 3, false);
    EXPECT_FALSE(scene.GetGroupCollisionFlag(3, 3));
    EXPECT_FALSE(scene.ShapesCollide(sa, sb));
    EXPECT_TRUE(scene.ShapesCollide(sa, sc));
    // The table is symmetric.
    scene.SetGroupCollisionFlag(0, 3, false);
    EXPECT_FALSE(scene.GetGroupCollisionFlag(3, 0));
    EXPECT_FALSE(scene.ShapesCollide(sc, sa));
    scene.SetGroupCollisionFlag(3, 0, true);
    EXPECT_TRUE(scene.ShapesCollide(sa, sc));

    // The flags are set in one order of the two shapes and read in the other: a pair has no first
    // or second shape. Clearing them further down uses the swapped order for the same reason.
    scene.SetShapePairFlags(sc, sa, kKitIgnorePair);
    EXPECT_EQ(scene.GetShapePairFlags(sa, sc), uint32_t(kKitIgnorePair));
    EXPECT_FALSE(scene.ShapesCollide(sa, sc));
    scene.SetShapePairFlags(sa, sc, 0);
    EXPECT_TRUE(scene.ShapesCollide(sa, sc));

    // One trigger event is enough to make the shape a trigger, and a trigger does not collide.
    // Clearing kKitTriggerEnable below must clear this event as well, or the last check, after the
    // actor flag has gone, would still find no collision.
    sc.SetFlag(kKitTriggerOnEnter, true);
    EXPECT_TRUE(sc.IsTrigger());
    EXPECT_FALSE(scene.ShapesCollide(sa, sc));
    sc.SetFlag(kKitTriggerEnable, false);
    c->RaiseActorFlag(kKitActorDisableCollision);
    EXPECT_FALSE(scene.ShapesCollide(sa, sc));
    c->ClearActorFlag(kKitActorDisableCollision);
    EXPECT_TRUE(scene.ShapesCollide(sa, sc));

    // A released shape leaves no pair flags behind.
    scene.SetShapePairFlags(sa, sc, kKitIgnorePair);
    // The reference sc must not be used after this. The new shape may be placed at the same
    // address, so flags kept under the old shape's address would turn up on a shape that nobody
    // has set flags for.
    c->ReleaseShape(sc);
    KitShape& again = *c->CreateShape(BoxShape(Vector3f(1, 1, 1)));
    EXPECT_EQ(scene.GetShapePairFlags(sa, again), 0u);
}

TEST_F(KitDescriptorTest, ActorGroupPairsAskForTheUnionOfTheirGroupsEvents)
{
    KitScene& scene = *world.scene;
    // The diagonal shows what each group asks for by itself: 0, 6 and 14. The other entries are
    // the bitwise union of the two, as in 0 | 6 = 6 and 6 | 14 = 14, and so the table is the same
    // both ways round. Groups 7 and 9 ask for nothing.
    const uint32_t expected[3][3] = {{0, 6, 14}, {6, 6, 14}, {14, 14, 14}};
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            EXPECT_EQ(scene.GetActorGroupPairFlags(i, j), expected[i][j]) << i << " " << j;
    EXPECT_EQ(scene.GetActorGroupPairFlags(7, 9), 0u);
}

TEST_F(KitDescriptorTest, StaticActorsAndKinematicBodiesRefuseWhatTheyCannotDo)
{
    KitActor* ground = world.AddStaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    world.errors.reports.clear();
    ground->SetLinearVelocity(Vector3f(1, 0, 0));
    ground->AddForce(Vector3f(1, 0, 0));
    ground->SetMass(2.0f);
    // Three calls, three reports: every refused call speaks for itself. The loop then expects the
    // same code and reason in each, and the reads below show a static actor answering with zero
    // velocity and zero mass.
    EXPECT_EQ(world.errors.reports.size(), 3u);
    for (const KitReport& report : world.errors.reports)
    {
        EXPECT_EQ(report.code, kKitErrorInvalidOperation);
        EXPECT_NE(report.message.find("the actor is static"), std::string::npos);
    }
    EXPECT_EQ(ground->GetLinearVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(ground->GetMass(), 0.0f);

    KitActor* body = Body();
    world.errors.reports.clear();
    // Moving by target pose belongs to kinematic bodies, so it is refused while the body is still
    // dynamic. The same call succeeds below once the flag has been raised.
    body->MoveGlobalPose(KitPose(Vector3f(1, 0, 0), Quaternionf::identity()));
    EXPECT_TRUE(world.errors.Contains("not a kinematic body"));
    body->RaiseBodyFlag(kKitBodyKinematic);
    EXPECT_TRUE(body->IsKinematic());
    // Drops the calls made by creating the body and raising its flag. After that the impulse must
    // leave no trace, because forces do not move a kinematic body, and the move is the single call
    // that reaches the back end.
    RecordingKit::Calls().clear();
    body->AddForce(Vector3f(0, 100, 0), kKitImpulse);
    body->MoveGlobalPose(KitPose(Vector3f(1, 0, 0), Quaternionf::identity()));
    EXPECT_EQ(RecordingKit::Calls(), std::vector<std::string>{"moveGlobalPose"});

    // Values that are not finite never reach the back end.
    world.errors.reports.clear();
    RecordingKit::Calls().clear();
    body->SetGlobalPose(KitPose(Vector3f(kNaN, 0, 0), Quaternionf::identity()));
    // The body is still kinematic, and a finite force was dropped above before reaching the back
    // end. This one must be reported all the same, since four reports are expected from the four
    // calls, so the check of the value cannot be skipped for kinematic bodies. The -1 given to
    // WakeUp is finite but refused as well.
    body->AddForce(Vector3f(0, kInf, 0));
    body->WakeUp(-1.0f);
    body->SetAngularDamping(kNaN);
    EXPECT_EQ(world.errors.reports.size(), 4u);
    EXPECT_TRUE(RecordingKit::Calls().empty());
}

TEST_F(KitDescriptorTest, ShapePosesAreKeptRelativeToTheirActorAndBoundTheirGeometry)
{
    const Quaternionf quarter = AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f);
    KitActor* body = Body();
    // The actor is moved and turned before the shape is added, so the bounds must include both its
    // pose and the shape's own. The capsule's half length is 2 / 2 + 0.5 = 1.5, which gives 8.5 to
    // 11.5 in x, while y and z reach only the radius of 0.5.
    body->SetGlobalPose(KitPose(Vector3f(10, 0, 0), quarter));
    KitShapeDesc capsule = KitShapeDesc::Capsule(0.5f, 2.0f);
    KitShape* shape = body->CreateShape(capsule);
    // The capsule runs along the actor's y axis, which the quarter turn lays along -x.
    Vector3f min, max;
    shape->GetWorldBounds(min, max);
    EXPECT_NEAR(min.x, 8.5f, 1e-4f);
    EXPECT_NEAR(max.x, 11.5f, 1e-4f);
    EXPECT_NEAR(min.y, -0.5f, 1e-4f);
    EXPECT_NEAR(max.z, 0.5f, 1e-4f);

    // Setting the world pose must store the pose relative to the actor. The offset in the world is
    // (0, 3, 0); turned back by the quarter turn it becomes (3, 0, 0), and as both rotations are
    // equal the local one is the identity.
    shape->SetGlobalPose(KitPose(Vector3f(10, 3, 0), quarter));
    EXPECT_NEAR(shape->GetLocalPose().position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(shape->GetLocalPose().position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(shape->GetLocalPose().rotation, Quaternionf::identity()), 1.0f, 1e-6f);

    // Half extents of 1, 2 and 3 make a box of 2 by 4 by 6. The quarter turn about z swaps x and
    // y, so the bounds measure 4 by 2 by 6.
    KitShape* box = body->CreateShape(BoxShape(Vector3f(1, 2, 3)));
    box->GetWorldBounds(min, max);
    EXPECT_NEAR(max.x - min.x, 4.0f, 1e-4f);
    EXPECT_NEAR(max.y - min.y, 2.0f, 1e-4f);
    EXPECT_NEAR(max.z - min.z, 6.0f, 1e-4f);

    // Size setters keep to the shape's kind.
    world.errors.reports.clear();
    box->SetRadius(1.0f);
    shape->SetDimensions(Vector3f(1, 1, 1));
    EXPECT_EQ(world.errors.reports.size(), 2u);
    // Zero extents are accepted by the setter too, in line with the flat box that a descriptor may
    // describe.
    box->SetDimensions(Vector3f(0, 0, 0));
    EXPECT_EQ(box->GetDimensions(), Vector3f(0, 0, 0));
}

TEST_F(KitDescriptorTest, MassFromShapesSumsVolumesCentresAndInertia)
{
    struct MassCase
    {
        const char* name;
        std::vector<KitShapeDesc> shapes;
        // A row gives a density or a total mass and leaves the other at 0. With a density the mass
        // follows from the volume; with a total mass the shapes decide only how that mass is
        // spread.
        float density, totalMass;
        float mass;
        Vector3f centre, inertia;
    };
    KitShapeDesc left = KitShapeDesc::Sphere(1.0f), right = KitShapeDesc::Sphere(1.0f);
    left.localPose.position = Vector3f(-2, 0, 0);
    right.localPose.position = Vector3f(2, 0, 0);
    KitShapeDesc trigger = BoxShape(Vector3f(5, 5, 5));
    trigger.shapeFlags = kKitTriggerEnable;
    // The volume of a sphere of radius 1, about 4.18879, which is also its mass at density 1. Two
    // of them have 2 * 0.4 = 0.8 of this about x, and their distance of 2 from the centre adds 2 *
    // 4 = 8 of it about y and z.
    const float sphere = 4.0f / 3.0f * 3.14159265f;
    // Box sizes are half extents. The flat box is 4 by 2 by 1, so at mass 3 its moments are 3 / 12
    // * (4 + 1) = 1.25, 3 / 12 * (16 + 1) = 4.25 and 3 / 12 * (16 + 4) = 5. The cube of side 2 has
    // mass 8 and 8 / 12 * (4 + 4) = 16 / 3 about each axis.
    const MassCase cases[] = {
        {"a 2 x 2 x 2 box at density 1", {BoxShape(Vector3f(1, 1, 1))}, 1.0f, 0.0f, 8.0f, Vector3f(0, 0, 0),
            Vector3f(16.0f / 3.0f, 16.0f / 3.0f, 16.0f / 3.0f)},
        {"a flat box scaled to mass 3", {BoxShape(Vector3f(2, 1, 0.5f))}, 0.0f, 3.0f, 3.0f, Vector3f(0, 0, 0),
            Vector3f(1.25f, 4.25f, 5.0f)},
        {"two spheres apart", {left, right}, 1.0f, 0.0f, 2.0f * sphere, Vector3f(0, 0, 0),
            Vector3f(0.8f * sphere, 0.8f * sphere + 8.0f * sphere, 0.8f * sphere + 8.0f * sphere)},
        {"a trigger weighs nothing", {BoxShape(Vector3f(1, 1, 1)), trigger}, 1.0f, 0.0f, 8.0f, Vector3f(0, 0, 0),
            Vector3f(16.0f / 3.0f, 16.0f / 3.0f, 16.0f / 3.0f)},
        // A capsule's moments, summed cell by cell over its volume.
        {"a capsule", {KitShapeDesc::Capsule(1.0f, 2.0f)}, 1.0f, 0.0f, 2.0f * 3.14159265f + sphere, Vector3f(0, 0, 0),
            IntegratedCapsuleMoments(1.0f, 2.0f)},
    };
    for (const MassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new body for each row, since shapes left from the row before would add their mass. It
        // starts with mass 1 and inertia (1, 1, 1), which none of the rows expects, so an update
        // that did nothing would be noticed.
        KitActor* body = Body();
        for (const KitShapeDesc& shape : c.shapes)
            body->CreateShape(shape);
        ASSERT_TRUE(body->UpdateMassFromShapes(c.density, c.totalMass));
        EXPECT_NEAR(body->GetMass(), c.mass, c.mass * 1e-5f);
        const Vector3f centre = body->GetCMassLocalPose().position;
        EXPECT_NEAR(Magnitude(centre - c.centre), 0.0f, 1e-5f);
        // Principal moments come in any order; compare them sorted.
        Vector3f got = body->GetMassSpaceInertiaTensor(), want = c.inertia;
        std::sort(&got.x, &got.x + 3);
        std::sort(&want.x, &want.x + 3);
        // The moments get a tolerance of one percent, wider than that of the mass, because the
        // capsule's expected values come from a sum over grid cells and only come close to the
        // true ones.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((&got.x)[i], (&want.x)[i], (&want.x)[i] * 1e-2f);
    }

    // An offset shape moves the centre; a turned box turns the principal frame with it.
    KitActor* body = Body();
    KitShapeDesc offset = BoxShape(Vector3f(2, 1, 1));
    offset.localPose = KitPose(Vector3f(0, 1, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f));
    body->CreateShape(offset);
    ASSERT_TRUE(body->UpdateMassFromShapes(1.0f, 0.0f));
    EXPECT_NEAR(Magnitude(body->GetCMassLocalPose().position - Vector3f(0, 1, 0)), 0.0f, 1e-5f);
    // The long axis of the box is the axis of least inertia.
    const Vector3f moments = body->GetMassSpaceInertiaTensor();
    // Picks the principal axis by its moment because the kit may list them in any order. The box
    // is 4 by 2 by 2 with mass 16, so about its long axis the moment is 16 / 12 * (4 + 4), about
    // 10.7, against 26.7 about the other two.
    const int least = moments.x <= moments.y && moments.x <= moments.z ? 0 : (moments.y <= moments.z ? 1 : 2);
    Vector3f axis(0, 0, 0);
    (&axis.x)[least] = 1.0f;
    const Vector3f worldAxis = body->GetCMassLocalPose().rotation * axis;
    // The centre of mass pose turns the principal axis into the actor's frame, where it must lie
    // along the box's own turned x axis. An axis may point either way along its line, so the sign
    // of the dot product is dropped.
    EXPECT_NEAR(std::fabs(Dot(worldAxis, offset.localPose.rotation * Vector3f(1, 0, 0))), 1.0f, 1e-4f);

    // Without solid shapes nothing changes.
    KitActor* empty = Body(2.0f);
    EXPECT_FALSE(empty->UpdateMassFromShapes(1.0f, 0.0f));
    EXPECT_EQ(empty->GetMass(), 2.0f);
}

// A body turns no more easily than a fiftieth of its mass at its solid shapes' reach from its
// centre, a sphere reaching only as far as its centre: solid shapes of uniform density turn at
// least ten times as hard, and a mass, inertia or centre of mass set on the body that would
// turn it more easily is refused with a report, the body keeping what it had. Triggers reach
// nothing.
TEST_F(KitDescriptorTest, BodiesTurnNoMoreEasilyThanTheirShapesReachAllows)
{
    KitShapeDesc left = KitShapeDesc::Sphere(1.0f), right = KitShapeDesc::Sphere(1.0f);
    left.localPose.position = Vector3f(-2, 0, 0);
    right.localPose.position = Vector3f(2, 0, 0);
    KitShapeDesc turned = BoxShape(Vector3f(2, 0.1f, 0.5f));
    turned.localPose = KitPose(Vector3f(0, 1, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f));
    const struct
    {
        const char* name;
        std::vector<KitShapeDesc> shapes;
    } solids[] = {
        {"a cube", {BoxShape(Vector3f(1, 1, 1))}},
        {"a thin rod", {BoxShape(Vector3f(5, 0.05f, 0.05f))}},
        {"a turned plank off the origin", {turned}},
        {"a sphere", {KitShapeDesc::Sphere(0.5f)}},
        {"two spheres apart", {left, right}},
        {"a capsule", {KitShapeDesc::Capsule(0.5f, 3.0f)}},
    };
    for (const auto& solid : solids)
    {
        SCOPED_TRACE(solid.name);
        KitActor* body = Body();
        for (const KitShapeDesc& shape : solid.shapes)
            body->CreateShape(shape);
        // Density 0 and total mass 3, so the shapes are scaled to one common mass. For the cube of
        // half extent 1 this gives an inertia of 2 about each axis, against a least of 3 * (1 + 1)
        // / 50 = 0.12, well above the tenfold 1.2 asked for below.
        ASSERT_TRUE(body->UpdateMassFromShapes(0.0f, 3.0f));
        const Vector3f inertia = body->GetMassSpaceInertiaTensor();
        // Asked for with the body's own mass and centre, as the least inertia depends on both. It
        // is given along the axes of that pose, so it can be compared with the inertia axis by
        // axis. The factor 0.999 below leaves room for rounding.
        const Vector3f least = body->LeastInertia(body->GetMass(), body->GetCMassLocalPose());
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(inertia[i], 10.0f * least[i] * 0.999f) << "axis " << i;
    }

    // A unit box of mass 1 reaches half a unit along each axis: at least 0.01 about each. A sphere
    // at the centre asks for nothing, one 2 along x for 0.08 about y and z.
    KitActor* sphere = Body();
    sphere->CreateShape(KitShapeDesc::Sphere(0.5f));
    EXPECT_EQ(sphere->LeastInertia(1.0f, KitPose()), Vector3f(0, 0, 0));
    // Moving the centre of mass to -2 puts the sphere's centre 2 away along x. About y and z that
    // asks for 1 * 2 * 2 / 50 = 0.08, and about x for nothing. The body accepts the move because
    // its inertia of 1 lies above both.
    sphere->SetCMassOffsetLocalPose(KitPose(Vector3f(-2, 0, 0), Quaternionf::identity()));
    EXPECT_EQ(sphere->LeastInertia(1.0f, sphere->GetCMassLocalPose()), Vector3f(0, 0.08f, 0.08f));
    KitActor* body = Body();
    body->CreateShape(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(body->LeastInertia(1.0f, KitPose()), Vector3f(0.01f, 0.01f, 0.01f));
    // Each row breaks the rule from another side, starting from mass 1, inertia 1 and a centre at
    // the origin. 0.0096 lies below the least of 0.01; mass 101 would need 1.01; a centre 8 away
    // along z makes the reach 8.5, needing (0.25 + 72.25) / 50 = 1.45 about x.
    const struct
    {
        const char* name;
        std::function<void(KitActor&)> set;
    } refused[] = {
        {"an inertia", [](KitActor& a) { a.SetMassSpaceInertiaTensor(Vector3f(0.0096f, 1, 1)); }},
        {"a mass", [](KitActor& a) { a.SetMass(101.0f); }},
        {"a centre of mass", [](KitActor& a) { a.SetCMassOffsetLocalPose(KitPose(Vector3f(0, 0, 8), Quaternionf::identity())); }},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        world.errors.reports.clear();
        r.set(*body);
        EXPECT_TRUE(world.errors.Contains("the body would turn too easily for its shapes' reach from its centre of mass"));
        EXPECT_EQ(body->GetMass(), 1.0f);
        EXPECT_EQ(body->GetMassSpaceInertiaTensor(), Vector3f(1, 1, 1));
        EXPECT_EQ(body->GetCMassLocalPose().position, Vector3f(0, 0, 0));
    }
    // Exactly the least, or 0 about an axis it does not turn about, it takes.
    world.errors.reports.clear();
    body->SetMassSpaceInertiaTensor(Vector3f(0.01f, 0.01f, 0));
    EXPECT_EQ(body->GetMassSpaceInertiaTensor(), Vector3f(0.01f, 0.01f, 0));
    // The inertia must go back to 1 before the mass is raised. Mass 100 needs 100 * 0.01 = 1 about
    // each axis, just what the body then has, whereas with the 0.01 set above it would be refused.
    body->SetMassSpaceInertiaTensor(Vector3f(1, 1, 1));
    body->SetMass(100.0f);
    EXPECT_EQ(body->GetMass(), 100.0f);
    EXPECT_TRUE(world.errors.reports.empty());

    // A trigger is never stood on.
    KitActor* ghost = Body();
    KitShapeDesc trigger = BoxShape(Vector3f(50, 50, 50));
    trigger.shapeFlags = kKitTriggerEnable;
    ghost->CreateShape(trigger);
    EXPECT_EQ(ghost->LeastInertia(1.0f, KitPose()), Vector3f(0, 0, 0));
    world.errors.reports.clear();
    // Inertia this small is accepted because the large box is a trigger and asks for none. Were
    // triggers counted, a reach of 50 would demand far more and the call would be reported.
    ghost->SetMassSpaceInertiaTensor(Vector3f(1e-20f, 1e-20f, 1e-20f));
    EXPECT_TRUE(world.errors.reports.empty());
}

TEST(KitCombine, TheHigherOfTwoCombineModesRulesAContact)
{
    // Friction values 0.2 and 0.6 give a different result in each mode: 0.4 as the average, 0.2 as
    // the minimum, 0.12 as the product and 0.6 as the maximum. The result therefore tells which
    // mode ruled in the mixed rows.
    const struct
    {
        int modeA;
        int modeB;
        float expected;
    } cases[] = {
        {kKitCombineAverage, kKitCombineAverage, 0.4f},
        {kKitCombineMinimum, kKitCombineMinimum, 0.2f},
        {kKitCombineMultiply, kKitCombineMultiply, 0.12f},
        {kKitCombineMaximum, kKitCombineMaximum, 0.6f},
        {kKitCombineAverage, kKitCombineMinimum, 0.2f},
        {kKitCombineMaximum, kKitCombineMinimum, 0.6f},
        {kKitCombineMultiply, kKitCombineAverage, 0.12f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(KitCombine(c.modeA, 0.2f, c.modeB, 0.6f), c.expected) << c.modeA << " " << c.modeB;
        // The same pair with its sides swapped. A contact has no first or second material, so the
        // result must not depend on the order they are passed in.
        EXPECT_FLOAT_EQ(KitCombine(c.modeB, 0.6f, c.modeA, 0.2f), c.expected) << c.modeB << " " << c.modeA;
    }
}

TEST_F(KitDescriptorTest, JointsReadBackTheirDescriptorAndNeverOutliveTheirActors)
{
    KitActor* a = Body();
    KitActor* b = Body();
    KitD6JointDesc desc;
    desc.actors[0] = a;
    desc.actors[1] = b;
    desc.xMotion = desc.yMotion = desc.zMotion = kKitD6MotionLocked;
    desc.localAnchor[1] = Vector3f(0, 2, 0);
    desc.maxForce = 1000.0f;
    desc.userData = this;
    KitJoint* joint = world.scene->CreateJoint(desc);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetState(), kKitJointSimulating);
    EXPECT_EQ(joint->GetUserData(), this);

    KitD6JointDesc read;
    ASSERT_TRUE(joint->SaveToDesc(read));
    EXPECT_EQ(read.actors[0], a);
    EXPECT_EQ(read.localAnchor[1], Vector3f(0, 2, 0));
    EXPECT_EQ(read.maxForce, 1000.0f);
    EXPECT_EQ(read.xMotion, kKitD6MotionLocked);
    EXPECT_EQ(read.twistMotion, kKitD6MotionFree);

    // A refused change leaves the joint as it was.
    read.maxTorque = 0.0f;
    EXPECT_FALSE(joint->LoadFromDesc(read));
    float force, torque;
    joint->GetBreakable(force, torque);
    EXPECT_EQ(torque, 3.40282347e+38f);
    // One bad value refuses the pair: the force stays at 1000, although the torque of 5 passed
    // with it would be acceptable.
    joint->SetBreakable(-1.0f, 5.0f);
    joint->GetBreakable(force, torque);
    EXPECT_EQ(force, 1000.0f);
    joint->SetBreakable(10.0f, 20.0f);
    joint->GetBreakable(force, torque);
    EXPECT_EQ(force, 10.0f);
    EXPECT_EQ(torque, 20.0f);

    // The actor goes: the joint breaks off it and forgets it, and refuses changes from then on.
    RecordingKit::Calls().clear();
    world.scene->ReleaseActor(*b);
    // The order matters. The joint is detached first, so the back end takes it off while the actor
    // still exists; the other way round it would have a joint tied to an actor already gone.
    EXPECT_EQ(RecordingKit::Calls(), (std::vector<std::string>{"jointDetached", "releaseActor"}));
    EXPECT_EQ(joint->GetState(), kKitJointBroken);
    EXPECT_EQ(joint->GetActor(1), nullptr);
    EXPECT_EQ(joint->GetActor(0), a);
    world.errors.reports.clear();
    // Saving still works on a broken joint, but what it gives cannot be loaded back: the report
    // names the broken state as the reason.
    KitD6JointDesc again;
    joint->SaveToDesc(again);
    EXPECT_FALSE(joint->LoadFromDesc(again));
    EXPECT_TRUE(world.errors.Contains("the joint is broken"));
    // Losing an actor breaks the joint but does not release it. The joint object stays in the
    // scene and can still be read until it is released here, which brings the count to 0.
    world.scene->ReleaseJoint(*joint);
    EXPECT_EQ(world.scene->GetNbJoints(), 0);
}

TEST_F(KitDescriptorTest, RevoluteAndDistanceJointsObeyTheirOwnRulesWhateverTheirSwitches)
{
    KitActor* a = Body();
    KitActor* b = Body();
    struct RevoluteCase
    {
        const char* name;
        std::function<void(KitRevoluteJointDesc&)> change;
        // Part of the message expected in the report, or null when the joint must be accepted.
        // Checking the text keeps a row from passing because the descriptor was refused under
        // another rule.
        const char* refusal;
    };
    // Each with every switch off and again with every switch on: the rules hold either way.
    const RevoluteCase revolutes[] = {
        {"the defaults", [](KitRevoluteJointDesc&) {}, nullptr},
        {"restitutions and hardnesses of 0 and 1", [](KitRevoluteJointDesc& d) {
             d.limit.low.restitution = 1.0f;
             d.limit.high.hardness = 0.0f;
         }, nullptr},
        {"a low restitution of 1.5", [](KitRevoluteJointDesc& d) { d.limit.low.restitution = 1.5f; }, "restitution must lie between 0 and 1"},
        {"a negative high restitution", [](KitRevoluteJointDesc& d) { d.limit.high.restitution = -0.1f; }, "restitution must lie between 0 and 1"},
        {"a low hardness above 1", [](KitRevoluteJointDesc& d) { d.limit.low.hardness = 1.01f; }, "hardness must lie between 0 and 1"},
        {"a negative high hardness", [](KitRevoluteJointDesc& d) { d.limit.high.hardness = -1.0f; }, "hardness must lie between 0 and 1"},
        {"low above high", [](KitRevoluteJointDesc& d) {
             d.limit.low.value = 0.5f;
             d.limit.high.value = 0.4f;
         }, "low limit must not lie above its high limit"},
        {"low and high equal", [](KitRevoluteJointDesc& d) { d.limit.low.value = d.limit.high.value = 0.4f; }, nullptr},
        {"a limit at NaN", [](KitRevoluteJointDesc& d) { d.limit.high.value = kNaN; }, "limit is not finite"},
        {"a negative motor force", [](KitRevoluteJointDesc& d) { d.motor.maxForce = -1.0f; }, "force must be finite and not negative"},
        {"an infinite motor target", [](KitRevoluteJointDesc& d) { d.motor.velTarget = kInf; }, "target velocity is not finite"},
        {"a negative spring", [](KitRevoluteJointDesc& d) { d.spring.spring = -2.0f; }, "must be finite and not negative"},
        {"a negative damper", [](KitRevoluteJointDesc& d) { d.spring.damper = -0.1f; }, "must be finite and not negative"},
        {"a spring target at NaN", [](KitRevoluteJointDesc& d) { d.spring.targetValue = kNaN; }, "target is not finite"},
    };
    // Zero turns the limit, motor and spring off, and the known flags turn all of them on. A bad
    // value behind a switch that is off must still be refused, otherwise turning the switch on
    // later would bring it into force unchecked.
    for (uint32_t flags : {0u, uint32_t(kKitRevoluteKnownFlags)})
    {
        for (const RevoluteCase& c : revolutes)
        {
            SCOPED_TRACE(std::string(c.name) + (flags != 0 ? ", switched on" : ", switched off"));
            KitRevoluteJointDesc desc;
            desc.actors[0] = a;
            desc.actors[1] = b;
            desc.flags = flags;
            c.change(desc);
            world.errors.reports.clear();
            KitJoint* joint = world.scene->CreateJoint(desc);
            EXPECT_EQ(joint != nullptr, c.refusal == nullptr);
            EXPECT_EQ(world.errors.Contains("KitScene::CreateJoint: "), c.refusal != nullptr);
            if (c.refusal != nullptr)
            {
                EXPECT_TRUE(world.errors.Contains(c.refusal)) << c.refusal;
            }
            // Accepted joints are released at once, so the rows do not pile up joints between the
            // two bodies that the whole test shares.
            if (joint != nullptr)
                world.scene->ReleaseJoint(*joint);
        }
    }

    struct DistanceCase
    {
        const char* name;
        std::function<void(KitDistanceJointDesc&)> change;
        bool valid;
    };
    const DistanceCase distances[] = {
        {"the defaults", [](KitDistanceJointDesc&) {}, true},
        {"a band the wrong way round", [](KitDistanceJointDesc& d) {
             // A minimum above the maximum is accepted here, unlike a revolute joint's low limit
             // above its high one. The two distances are checked one by one for being finite and
             // not negative, and not against each other.
             d.minDistance = 2.0f;
             d.maxDistance = 1.0f;
         }, true},
        {"a negative minimum", [](KitDistanceJointDesc& d) { d.minDistance = -0.1f; }, false},
        {"a negative maximum", [](KitDistanceJointDesc& d) { d.maxDistance = -1.0f; }, false},
        {"an infinite maximum", [](KitDistanceJointDesc& d) { d.maxDistance = kInf; }, false},
        {"a negative spring", [](KitDistanceJointDesc& d) { d.spring.spring = -1.0f; }, false},
        {"a negative damper", [](KitDistanceJointDesc& d) { d.spring.damper = -1.0f; }, false},
        {"an unknown flag", [](KitDistanceJointDesc& d) { d.flags = 8; }, false},
    };
    for (const DistanceCase& c : distances)
    {
        SCOPED_TRACE(c.name);
        KitDistanceJointDesc desc;
        desc.actors[0] = a;
        // All known flags are on by default and the second actor is left null, which joins the
        // body to the world. The row with the unknown flag replaces these flags by 8, since the
        // change runs after this line.
        desc.flags = kKitDistanceKnownFlags;
        c.change(desc);
        world.errors.reports.clear();
        KitJoint* joint = world.scene->CreateJoint(desc);
        EXPECT_EQ(joint != nullptr, c.valid);
        EXPECT_EQ(world.errors.Contains("KitScene::CreateJoint"), !c.valid);
        if (joint != nullptr)
            world.scene->ReleaseJoint(*joint);
    }
}

TEST_F(KitDescriptorTest, LiveJointSettingsChangeInPlaceAndTheRefusedOnesChangeNothing)
{
    // Both joints hang on this one body, with the world at the other end. Releasing it later
    // breaks the two of them at once, which the checks on broken joints depend on.
    KitActor* a = Body();
    KitRevoluteJointDesc hingeDesc;
    hingeDesc.actors[0] = a;
    hingeDesc.flags = kKitRevoluteLimitEnabled;
    KitJoint* hinge = world.scene->CreateJoint(hingeDesc);
    KitD6JointDesc sixDesc;
    sixDesc.actors[0] = a;
    KitJoint* six = world.scene->CreateJoint(sixDesc);
    ASSERT_TRUE(hinge != nullptr && six != nullptr);

    // Each change reaches the back end as a change of settings, with the values the kit keeps.
    RecordingKit::Calls().clear();
    KitJointLimitPairDesc limits;
    limits.low.value = -0.5f;
    limits.high.value = 0.25f;
    limits.high.restitution = 0.5f;
    EXPECT_TRUE(hinge->SetLimits(limits));
    KitMotorDesc motor;
    motor.velTarget = 1.5f;
    motor.maxForce = 10.0f;
    motor.freeSpin = true;
    EXPECT_TRUE(hinge->SetMotor(motor));
    KitSpringDesc spring;
    spring.spring = 2.0f;
    spring.damper = 0.5f;
    spring.targetValue = 0.75f;
    EXPECT_TRUE(hinge->SetSpring(spring));
    // Changing the flags leaves limits, motor and spring values alone. The motor was given values
    // above but is not switched on here, and the back end records the new flags as 5.
    EXPECT_TRUE(hinge->SetFlags(kKitRevoluteLimitEnabled | kKitRevoluteSpringEnabled));
    EXPECT_EQ(hinge->GetFlags(), uint32_t(kKitRevoluteLimitEnabled | kKitRevoluteSpringEnabled));
    EXPECT_TRUE(six->SetDrivePosition(Vector3f(1, 2, 3)));
    // The orientation is not of unit length and is still accepted: it reaches the back end as (0,
    // 0, 2, 0), neither refused nor normalised. Only values that are not finite are turned away,
    // as the refused cases below show.
    EXPECT_TRUE(six->SetDriveOrientation(Quaternionf(0, 0, 2, 0)));
    EXPECT_TRUE(six->SetDriveLinearVelocity(Vector3f(0, 1, 0)));
    EXPECT_TRUE(six->SetDriveAngularVelocity(Vector3f(0, 0, 4)));
    // Every drive setter sends all four targets, so each line repeats what earlier calls set and
    // changes one part. The joint keeps the targets between calls. In the limits line each side is
    // written as value, restitution and hardness, with 0 and 1 as the untouched defaults.
    EXPECT_EQ(RecordingKit::Calls(), (std::vector<std::string>{"revoluteLimits -0.5 0 1 0.25 0.5 1", "revoluteMotor 1.5 10 freeSpin",
                                         "revoluteSpring 2 0.5 0.75", "revoluteFlags 5",
                                         "driveTargets (1, 2, 3) (0, 0, 0, 1) (0, 0, 0) (0, 0, 0)",
                                         "driveTargets (1, 2, 3) (0, 0, 2, 0) (0, 0, 0) (0, 0, 0)",
                                         "driveTargets (1, 2, 3) (0, 0, 2, 0) (0, 1, 0) (0, 0, 0)",
                                         "driveTargets (1, 2, 3) (0, 0, 2, 0) (0, 1, 0) (0, 0, 4)"}));
    EXPECT_TRUE(world.errors.reports.empty());

    // What the joint's rules refuse, a setting of another kind of joint, and any change of a
    // broken joint: reported by name, nothing changed, nothing reaches the back end.
    const struct
    {
        const char* what;
        std::function<bool()> change;
        const char* report;
    } refused[] = {
        {"limits low above high", [&] {
             KitJointLimitPairDesc l;
             // Only the low side is set. The high side keeps its default, which lies below 1, and
             // so the pair is the wrong way round.
             l.low.value = 1.0f;
             return hinge->SetLimits(l);
         }, "KitJoint::SetLimits: a joint's low limit must not lie above its high limit"},
        {"a negative motor force", [&] {
             KitMotorDesc m;
             m.maxForce = -1.0f;
             return hinge->SetMotor(m);
         }, "KitJoint::SetMotor: a motor's force"},
        {"a negative spring", [&] {
             KitSpringDesc s;
             s.spring = -1.0f;
             return hinge->SetSpring(s);
         }, "KitJoint::SetSpring: a spring and its damper"},
        {"an unknown flag", [&] { return hinge->SetFlags(8); }, "KitJoint::SetFlags: unknown revolute joint flags"},
        {"a drive target that is not finite", [&] { return six->SetDrivePosition(Vector3f(kNaN, 0, 0)); },
            "KitJoint::SetDrivePosition: the drive target is not finite"},
        {"an orientation that is not finite", [&] { return six->SetDriveOrientation(Quaternionf(0, kInf, 0, 1)); },
            "KitJoint::SetDriveOrientation: the drive target is not finite"},
        {"a revolute setting of a six-degree joint", [&] { return six->SetFlags(1); }, "KitJoint::SetFlags: the joint is of another type"},
        {"a drive target of a revolute joint", [&] { return hinge->SetDriveLinearVelocity(Vector3f(1, 0, 0)); },
            "KitJoint::SetDriveLinearVelocity: the joint is of another type"},
    };
    // This has to be a copy. A reference would follow the joint's own descriptor, and the
    // comparison after the loop would hold a value against itself. The cast is valid because the
    // joint was created from a revolute descriptor.
    const KitRevoluteJointDesc hingeBefore = static_cast<const KitRevoluteJointDesc&>(hinge->GetDesc());
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.what);
        RecordingKit::Calls().clear();
        world.errors.reports.clear();
        EXPECT_FALSE(r.change());
        EXPECT_TRUE(RecordingKit::Calls().empty());
        ASSERT_EQ(world.errors.reports.size(), 1u);
        // Found at position 0 means that the message begins with the text, so the operation's name
        // must come first. The assertion before it makes sure there is a message to read.
        EXPECT_EQ(world.errors.reports[0].message.find(r.report), 0u) << world.errors.reports[0].message;
    }
    const KitRevoluteJointDesc& hingeAfter = static_cast<const KitRevoluteJointDesc&>(hinge->GetDesc());
    EXPECT_EQ(hingeAfter.limit.low.value, hingeBefore.limit.low.value);
    EXPECT_EQ(hingeAfter.motor.maxForce, hingeBefore.motor.maxForce);
    EXPECT_EQ(hingeAfter.spring.spring, hingeBefore.spring.spring);
    EXPECT_EQ(hingeAfter.flags, hingeBefore.flags);

    // The angle and speed are the back end's while the joint simulates, 0 once it is broken; a
    // broken joint takes no settings.
    RecordingKit::SetJointMotion(*hinge, 0.5f, -2.0f);
    EXPECT_EQ(hinge->GetAngle(), 0.5f);
    EXPECT_EQ(hinge->GetVelocity(), -2.0f);
    world.errors.reports.clear();
    EXPECT_EQ(six->GetAngle(), 0.0f);
    EXPECT_TRUE(world.errors.Contains("KitJoint::GetAngle: the joint is of another type"));
    world.scene->ReleaseActor(*a);
    EXPECT_EQ(hinge->GetAngle(), 0.0f);
    EXPECT_EQ(hinge->GetVelocity(), 0.0f);
    world.errors.reports.clear();
    EXPECT_FALSE(hinge->SetFlags(1));
    EXPECT_FALSE(six->SetDrivePosition(Vector3f(0, 0, 0)));
    EXPECT_TRUE(world.errors.Contains("KitJoint::SetFlags: the joint is broken"));
    EXPECT_TRUE(world.errors.Contains("KitJoint::SetDrivePosition: the joint is broken"));

    // Descriptors of every type read back whole into their own type and refuse another's.
    KitActor* c = Body();
    KitDistanceJointDesc distance;
    distance.actors[0] = c;
    distance.minDistance = 0.25f;
    distance.maxDistance = 2.0f;
    distance.spring.targetValue = 1.0f;
    distance.flags = kKitDistanceMaxEnabled;
    KitJoint* rope = world.scene->CreateJoint(distance);
    ASSERT_NE(rope, nullptr);
    KitDistanceJointDesc read;
    ASSERT_TRUE(rope->SaveToDesc(read));
    EXPECT_EQ(read.minDistance, 0.25f);
    EXPECT_EQ(read.maxDistance, 2.0f);
    EXPECT_EQ(read.spring.targetValue, 1.0f);
    EXPECT_EQ(read.flags, uint32_t(kKitDistanceMaxEnabled));
    // The type of the descriptor decides, not its contents: a revolute descriptor is refused both
    // as the target of a save and as the source of a load on a distance joint.
    KitRevoluteJointDesc wrong;
    EXPECT_FALSE(rope->SaveToDesc(wrong));
    EXPECT_FALSE(rope->LoadFromDesc(wrong));
}
