/*
 * Checks which components a class needs beside it and which classes may occur several times on one
 * game object. Required classes pass down the class tree, while permission for several is a matter
 * of the single class. The answers depend on the class registry, so the fixture fills it first,
 * and one test shows in a child process that a class registered after the first question is not
 * covered by the inherited rules.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class ComponentRequirements : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
};
}

TEST_F(ComponentRequirements, RulesApplyToTheClassAndItsDescendants)
{
    struct Case
    {
        int classID;
        RequiredClasses expected;
    };
    // MeshRenderer gets the {4} of Renderer, where 4 is Transform. An empty set means that no rule
    // reaches the class, as for Transform itself, and one particle emitter having a rule says
    // nothing about the other.
    const Case cases[] = {
        {ClassID(Renderer), {4}},
        {ClassID(MeshRenderer), {4}},
        {ClassID(SkinnedMeshRenderer), {4}},
        {ClassID(HingeJoint), {54}},
        {ClassID(ConfigurableJoint), {54}},
        {ClassID(Transform), {}},
        {ClassID(GameObject), {}},
        {ClassID(Skybox), {20}},
        {ClassID(GUILayer), {20}},
        {ClassID(GUIText), {4}},
        {ClassID(CharacterController), {4}},
        {ClassID(ConstantForce), {54}},
        {ClassID(MonoBehaviour), {}},
        {ClassID(EllipsoidParticleEmitter), {4}},
        {ClassID(MeshParticleEmitter), {}},
        {ClassID(Halo), {4}},
        {ClassID(AudioSource), {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRequiredComponentsForComponent(c.classID), c.expected) << Object::ClassIDToString(c.classID);
}

TEST_F(ComponentRequirements, OnlyTheListedClassesAllowSeveralOnOneGameObject)
{
    struct Case
    {
        int classID;
        bool allowed;
    };
    // Permission is not inherited: Joint and SpringJoint refuse although four other joints allow
    // it. IDs without a class, inside the range or far beyond it, count as not allowed.
    const Case cases[] = {
        {ClassID(HingeJoint), true},
        {ClassID(FixedJoint), true},
        {ClassID(CharacterJoint), true},
        {ClassID(ConfigurableJoint), true},
        {ClassID(AudioSource), true},
        {ClassID(Skybox), true},
        {ClassID(MonoBehaviour), true},
        {ClassID(SpringJoint), false},
        {ClassID(Joint), false},
        {ClassID(BoxCollider), false},
        {ClassID(Transform), false},
        {10, false},
        {100000, false},
    };
    // The number is printed rather than the name, because unregistered IDs have an empty name.
    for (const Case& c : cases)
        EXPECT_EQ(DoesComponentAllowMultipleInclusion(c.classID), c.allowed) << c.classID;
}

TEST_F(ComponentRequirements, UnknownClassIDsGetAnEmptySet)
{
    // Below the range, a gap in it, the first ID past its end, and a very large one.
    for (int id : {-1, 10, 158, 1 << 30})
        EXPECT_TRUE(FindRequiredComponentsForComponent(id).empty()) << id;
}

namespace
{
// Derives from Component in C++ but is registered below Renderer, so its place in the tree comes
// from the registration alone. The 200 it returns must equal the ID it is registered under.
struct LateRenderer : Halvo::Component
{
    explicit LateRenderer(ObjectCreationMode mode) : Halvo::Component(mode) {}
    int GetClassID() const override { return 200; }
    static Object* Produce(ObjectCreationMode mode) { return new LateRenderer(mode); }
};

class ComponentRequirementsDeathTest : public ComponentRequirements
{
};
}

// Runs in a fresh process: it grows the class registry for the rest of the run.
TEST_F(ComponentRequirementsDeathTest, AClassRegisteredAfterTheFirstQuestionGetsNoInheritedRules)
{
    // The order is the point. The first question, whose result is dropped, comes before class 200
    // exists; afterwards the registry knows that 200 derives from Renderer, but the set for 200 is
    // still empty instead of {4}. Status 0 needs both.
    EXPECT_EXIT(
        {
            FindRequiredComponentsForComponent(ClassID(Renderer));
            Object::RegisterClass(200, ClassID(Renderer), "LateRenderer", typeid(LateRenderer*).name(),
                int(sizeof(LateRenderer)), &LateRenderer::Produce, false);
            Object::InitializeAllClasses();
            const bool derives = Object::IsDerivedFromClassID(200, ClassID(Renderer));
            const bool empty = FindRequiredComponentsForComponent(200).empty();
            std::exit(derives && empty ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
