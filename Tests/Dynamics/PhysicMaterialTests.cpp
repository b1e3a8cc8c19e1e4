// Physic materials: their values in the kit, the second friction direction, the default
// material's mirror in scene material 0, private copies, and the stored form.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace SerializeTest;

namespace
{
// Fixture for the tests below. Materials live on a recording kit, so a test can read what each one
// holds in the kit as well as what its getters return. A material noted in made is destroyed by
// the fixture, even when a test stops early at an ASSERT.
class PhysicMaterialTest : public testing::Test
{
protected:
    PhysicMaterialTest() : physics(&RecordingKit::Create) {}
    // The destructor body runs before the members go, so the manager still exists while the
    // materials are destroyed.
    ~PhysicMaterialTest() override
    {
        // The default reference is cleared first, so that no material is destroyed while it is
        // still the scene's default.
        physics.Manager().SetDefaultMaterialReference(PPtr<PhysicMaterial>());
        for (PhysicMaterial* material : made)
            DestroyObject(material);
    }

    // Gives a material after Reset, so both its frictions start at 0.4. The fixture destroys it; a
    // test that destroys one itself must take it out of made first, or it would be destroyed
    // twice.
    PhysicMaterial* Make(const std::string& name = "Rubber")
    {
        PhysicMaterial* material = new PhysicMaterial(kCreateObjectDefault);
        material->Reset();
        material->SetName(name);
        made.push_back(material);
        return material;
    }

    // Returns a reference, so a test that compares with earlier values has to copy them before it
    // makes its change.
    const KitMaterialDesc& SceneMaterial0() { return GetDynamicsScene()->GetMaterialFromIndex(0)->GetDesc(); }

    ScopedPhysics physics;
    std::vector<PhysicMaterial*> made;
};

// One property of a material with a setter and two checks. The checks are separate because kit and
// material can hold different values: a second direction set to (0, 0, 3) reads back whole but is
// (0, 0, 1) in the kit.
struct SetterCase
{
    const char* name;
    std::function<void(PhysicMaterial&)> set;
    // Takes only a description, so the same check serves for the material's own kit material and
    // for scene material 0.
    std::function<bool(const KitMaterialDesc&)> inKit;
    std::function<bool(const PhysicMaterial&)> readBack;
};

// The friction and bounce values differ from the 0.4 and 0 that Reset gives, so a setter that did
// nothing would be caught. Some tests run all rows on one material, so a row must not disturb what
// another row set.
const SetterCase kSetters[] = {
    {"dynamic friction", [](PhysicMaterial& m) { m.SetDynamicFriction(0.7f); }, [](const KitMaterialDesc& d) { return d.dynamicFriction == 0.7f; },
        [](const PhysicMaterial& m) { return m.GetDynamicFriction() == 0.7f; }},
    {"static friction", [](PhysicMaterial& m) { m.SetStaticFriction(0.8f); }, [](const KitMaterialDesc& d) { return d.staticFriction == 0.8f; },
        [](const PhysicMaterial& m) { return m.GetStaticFriction() == 0.8f; }},
    {"bouncyness", [](PhysicMaterial& m) { m.SetBouncyness(0.35f); }, [](const KitMaterialDesc& d) { return d.restitution == 0.35f; },
        [](const PhysicMaterial& m) { return m.GetBouncyness() == 0.35f; }},
    {"friction combine", [](PhysicMaterial& m) { m.SetFrictionCombine(kKitCombineMultiply); },
        [](const KitMaterialDesc& d) { return d.frictionCombineMode == kKitCombineMultiply; },
        [](const PhysicMaterial& m) { return m.GetFrictionCombine() == kKitCombineMultiply; }},
    {"bounce combine", [](PhysicMaterial& m) { m.SetBounceCombine(kKitCombineMinimum); },
        [](const KitMaterialDesc& d) { return d.restitutionCombineMode == kKitCombineMinimum; },
        [](const PhysicMaterial& m) { return m.GetBounceCombine() == kKitCombineMinimum; }},
    {"dynamic friction 2", [](PhysicMaterial& m) { m.SetDynamicFriction2(0.25f); }, [](const KitMaterialDesc& d) { return d.dynamicFrictionV == 0.25f; },
        [](const PhysicMaterial& m) { return m.GetDynamicFriction2() == 0.25f; }},
    {"static friction 2", [](PhysicMaterial& m) { m.SetStaticFriction2(0.45f); }, [](const KitMaterialDesc& d) { return d.staticFrictionV == 0.45f; },
        [](const PhysicMaterial& m) { return m.GetStaticFriction2() == 0.45f; }},
    {"friction direction 2", [](PhysicMaterial& m) { m.SetFrictionDirection2(Vector3f(0, 0, 3)); },
        [](const KitMaterialDesc& d) { return (d.flags & kKitMaterialAnisotropic) != 0 && d.dirOfAnisotropy == Vector3f(0, 0, 1); },
        [](const PhysicMaterial& m) { return m.GetFrictionDirection2() == Vector3f(0, 0, 3); }},
};
}

TEST_F(PhysicMaterialTest, ANewMaterialHasTheKitsDefaultsAndResetGivesFriction04)
{
    // Made without the helper, because Make calls Reset and would hide the values a material has
    // before it.
    PhysicMaterial* material = new PhysicMaterial(kCreateObjectDefault);
    // Noted before the first ASSERT, which would otherwise leave the test with the material never
    // destroyed.
    made.push_back(material);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_GE(material->GetMaterialIndex(), 3);
    EXPECT_TRUE(material->GetKitMaterial()->GetDesc() == KitMaterialDesc());
    material->Reset();
    const KitMaterialDesc& desc = material->GetKitMaterial()->GetDesc();
    EXPECT_EQ(desc.dynamicFriction, 0.4f);
    EXPECT_EQ(desc.staticFriction, 0.4f);
    EXPECT_EQ(desc.restitution, 0.0f);
    EXPECT_EQ(desc.flags & kKitMaterialAnisotropic, 0u);
    EXPECT_EQ(material->GetFrictionDirection2(), Vector3f(0, 0, 0));
    EXPECT_EQ(physics.Manager().GetRegisteredMaterials().count(PPtr<PhysicMaterial>(material)), 1u);
}

TEST_F(PhysicMaterialTest, EachSetterChangesItsKitValueAndMarksTheMaterialDirty)
{
    for (const SetterCase& c : kSetters)
    {
        SCOPED_TRACE(c.name);
        // A fresh material for each row, so a value or a dirty bit left by an earlier setter
        // cannot make this one pass.
        PhysicMaterial* material = Make();
        // Creating and naming the material may already have marked it; without clearing, the last
        // check would prove nothing about the setter.
        material->ClearDirty();
        c.set(*material);
        EXPECT_TRUE(c.inKit(material->GetKitMaterial()->GetDesc()));
        EXPECT_TRUE(c.readBack(*material));
        EXPECT_NE(material->GetDirtyBits(), 0);
    }
}

TEST_F(PhysicMaterialTest, TheSecondDirectionTurnsAnisotropyOnFromALengthOf01)
{
    // The length decides: 0.05 is too short and leaves anisotropy off, 0.1 is just enough. The kit
    // gets the direction at unit length, so (3, 0, 4) of length 5 becomes (0.6, 0, 0.8).
    const struct
    {
        Vector3f direction;
        bool on;
        Vector3f inKit;
    } cases[] = {
        {Vector3f(0.05f, 0, 0), false, Vector3f(0, 0, 0)},
        {Vector3f(0, 0.1f, 0), true, Vector3f(0, 1, 0)},
        {Vector3f(3, 0, 4), true, Vector3f(0.6f, 0, 0.8f)},
        {Vector3f(0, 0, 0), false, Vector3f(0, 0, 0)},
    };
    // One material goes through all cases in order, so the last one, a zero vector, also shows
    // that anisotropy is turned off again after being on.
    PhysicMaterial* material = Make();
    // Flags other than anisotropy stay as they are.
    material->GetKitMaterial()->SetFlags(kKitMaterialDisableStrongFriction);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.direction.x + c.direction.y + c.direction.z);
        material->SetFrictionDirection2(c.direction);
        const KitMaterialDesc& desc = material->GetKitMaterial()->GetDesc();
        EXPECT_EQ((desc.flags & kKitMaterialAnisotropic) != 0, c.on);
        // Scaling to unit length rounds, so this needs a tolerance; the getter below returns the
        // vector as it was set and is compared exactly.
        EXPECT_NEAR(Magnitude(desc.dirOfAnisotropy - c.inKit), 0.0f, 1e-6f);
        EXPECT_NE(desc.flags & kKitMaterialDisableStrongFriction, 0u);
        EXPECT_EQ(material->GetFrictionDirection2(), c.direction);
    }
}

TEST_F(PhysicMaterialTest, TheDefaultMaterialsEveryChangeReachesSceneMaterial0AtOnce)
{
    PhysicMaterial* fallback = Make("Default");
    PhysicMaterial* other = Make("Other");
    physics.Manager().SetDefaultMaterialReference(fallback);
    EXPECT_EQ(physics.Manager().GetDefaultMaterial(), fallback);
    // The 0.4 from Reset arrives with the reference alone, before any setter has run on the
    // default material.
    EXPECT_EQ(SceneMaterial0().dynamicFriction, 0.4f);
    // No physics step runs between the setter and the check, so the setter itself has to pass the
    // change on.
    for (const SetterCase& c : kSetters)
    {
        SCOPED_TRACE(c.name);
        c.set(*fallback);
        EXPECT_TRUE(c.inKit(SceneMaterial0()));
    }
    // Another material leaves material 0 alone.
    const KitMaterialDesc before = SceneMaterial0();
    other->SetBouncyness(0.9f);
    other->SetDynamicFriction(0.05f);
    EXPECT_TRUE(SceneMaterial0() == before);

    // Without a default material, material 0 goes back to friction 0.6.
    physics.Manager().SetDefaultMaterialReference(PPtr<PhysicMaterial>());
    EXPECT_EQ(physics.Manager().GetDefaultMaterial(), nullptr);
    // 0.6 is neither the 0.4 of Reset nor the 0.7 the setters left, so it can only come from
    // clearing the reference.
    EXPECT_EQ(SceneMaterial0().dynamicFriction, 0.6f);
    EXPECT_EQ(SceneMaterial0().restitution, 0.0f);
}

TEST_F(PhysicMaterialTest, ADestroyedDefaultMaterialLeavesItsValuesInMaterial0)
{
    PhysicMaterial* fallback = Make("Default");
    fallback->SetBouncyness(0.5f);
    physics.Manager().SetDefaultMaterialReference(fallback);
    // The fixture must not destroy the material a second time; it is the only entry so far, so the
    // whole list can go.
    made.clear();
    DestroyObject(fallback);
    EXPECT_EQ(physics.Manager().GetDefaultMaterial(), nullptr);
    EXPECT_EQ(SceneMaterial0().restitution, 0.5f);
    // A material made afterwards is not taken for the default, whatever its address.
    PhysicMaterial* next = Make("Next");
    // Were this material taken for the default, its 0.1 would replace the 0.5 in material 0.
    next->SetBouncyness(0.1f);
    EXPECT_EQ(SceneMaterial0().restitution, 0.5f);
}

TEST_F(PhysicMaterialTest, InstantiatedMaterialsArePrivateCopiesMadeOnce)
{
    Halvo::GameObject* owner = NewGameObject("owner");
    Halvo::GameObject* otherOwner = NewGameObject("other owner");

    PhysicMaterial* none = PhysicMaterial::GetInstantiatedMaterial(nullptr, *owner);
    made.push_back(none);
    EXPECT_EQ(none->GetName(), "Default (Instance)");
    EXPECT_EQ(none->GetDynamicFriction(), 0.4f);
    EXPECT_EQ(none->GetStaticFriction(), 0.4f);
    // The copy records its owner by instance ID. That is how the next call can tell it already
    // belongs to this object and hand it back instead of copying it.
    EXPECT_EQ(none->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(none, *owner), none);

    PhysicMaterial* shared = Make("Ice");
    shared->SetDynamicFriction(0.02f);
    shared->SetBouncyness(0.1f);
    shared->SetFrictionDirection2(Vector3f(2, 0, 0));
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(shared, *owner);
    made.push_back(copy);
    ASSERT_NE(copy, shared);
    EXPECT_EQ(copy->GetName(), "Ice (Instance)");
    EXPECT_EQ(copy->GetDynamicFriction(), 0.02f);
    EXPECT_EQ(copy->GetBouncyness(), 0.1f);
    EXPECT_EQ(copy->GetFrictionDirection2(), Vector3f(2, 0, 0));
    // The direction alone would not be enough: the copy's own kit material needs the flag too.
    EXPECT_NE(copy->GetKitMaterial()->GetFlags() & kKitMaterialAnisotropic, 0u);
    EXPECT_NE(copy->GetMaterialIndex(), shared->GetMaterialIndex());
    EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(copy, *owner), copy);
    // Someone else's copy is copied again.
    PhysicMaterial* again = PhysicMaterial::GetInstantiatedMaterial(copy, *otherOwner);
    made.push_back(again);
    EXPECT_NE(again, copy);
    // The suffix is added to the name of the material copied, so a copy of a copy carries it
    // twice.
    EXPECT_EQ(again->GetName(), "Ice (Instance) (Instance)");
    // The fixture tracks only materials, so the test destroys its game objects. The copies stay in
    // made and are destroyed after their owners.
    DestroyObject(owner);
    DestroyObject(otherOwner);
}

TEST_F(PhysicMaterialTest, TheStoredFormListsItsFieldsAndRoundTrips)
{
    PhysicMaterial* material = Make("Stored");
    ExpectStoredFields(*material, {{"m_Name", "string", false}, {"dynamicFriction", "float", true}, {"staticFriction", "float", true},
                                      {"bouncyness", "float", true}, {"frictionCombine", "int", false}, {"bounceCombine", "int", false},
                                      {"frictionDirection2", "Vector3f", false}, {"dynamicFriction2", "float", false},
                                      {"staticFriction2", "float", false}});

    for (const SetterCase& c : kSetters)
        c.set(*material);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*material);
    PhysicMaterial* read = Make("Read");
    // Gives the kit a known direction that differs from the stored (0, 0, 3), so the checks below
    // can tell whether reading or waking changes it.
    read->SetFrictionDirection2(Vector3f(1, 0, 0));
    ReadObjectFromBytes(*read, bytes);
    for (const SetterCase& c : kSetters)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.readBack(*read));
    }
    // The direction reaches the kit when the material wakes; until then the kit keeps its own.
    EXPECT_EQ(read->GetKitMaterial()->GetDirOfAnisotropy(), Vector3f(1, 0, 0));
    read->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(read->GetKitMaterial()->GetDirOfAnisotropy(), Vector3f(0, 0, 1));
}

TEST_F(PhysicMaterialTest, StoredValuesTheKitRefusesAreLoggedWithTheMaterialsName)
{
    PhysicMaterial* good = Make("Good");
    good->SetBouncyness(0.5f);
    const std::vector<UInt8> goodBytes = WriteObjectToBytes(*good);
    // The restitution is the third float after the name; make it 2, then NaN.
    for (float bad : {2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        StreamBuilder stream;
        // Follows the stored order: name, two frictions, bouncyness, two combine modes, three
        // floats of direction, two second frictions.
        stream.String("Bad").Float(0.4f).Float(0.4f).Float(bad).Int(0).Int(0).Float(0).Float(0).Float(0).Float(0).Float(0);
        PhysicMaterial* target = Make("Target");
        // 0.25 is neither the refused value nor the 0 from Reset, so finding it afterwards shows
        // that the old value was kept.
        target->SetBouncyness(0.25f);
        LogCapture log;
        ReadObjectFromBytes(*target, stream.bytes);
        ASSERT_EQ(log.Count(), 1u);
        // The object was called Target before the read; the message has the name from the stream,
        // which comes before the refused value.
        EXPECT_NE(log.Reports()[0].message.find("'Bad'"), std::string::npos);
        EXPECT_EQ(log.Reports()[0].context, target);
        EXPECT_EQ(target->GetBouncyness(), 0.25f);
    }
    // Ten values of four bytes follow the name, as in the stream built by hand above, so a change
    // in the stored layout shows up here.
    EXPECT_EQ(goodBytes.size(), StreamBuilder().String("Good").bytes.size() + 10 * 4);
}

TEST_F(PhysicMaterialTest, AMaterialMadeBeforeTheManagerKeepsItsValuesAndJoinsItLater)
{
    // The manager leaves its slot, as in a tool that makes materials before any settings exist.
    PhysicsManager* manager = &physics.Manager();
    // The test keeps its own pointer to the manager, to look into it while the slot is empty and
    // to put it back.
    GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = nullptr;
    PhysicMaterial* early = new PhysicMaterial(kCreateObjectDefault);
    made.push_back(early);
    early->SetDynamicFriction(0.3f);
    early->SetBouncyness(0.6f);
    // The getter has to answer with the set value although the material has not joined a manager.
    EXPECT_EQ(early->GetDynamicFriction(), 0.3f);
    EXPECT_EQ(manager->GetRegisteredMaterials().count(PPtr<PhysicMaterial>(early)), 0u);

    GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = manager;
    // Waking the manager is what takes in materials made earlier; the checks below expect the
    // material registered and its values carried into its kit material.
    manager->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(manager->GetRegisteredMaterials().count(PPtr<PhysicMaterial>(early)), 1u);
    ASSERT_NE(early->GetKitMaterial(), nullptr);
    EXPECT_EQ(early->GetKitMaterial()->GetDynamicFriction(), 0.3f);
    EXPECT_EQ(early->GetKitMaterial()->GetRestitution(), 0.6f);
}
