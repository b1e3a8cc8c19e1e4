/*
 * Checks the registry that maps class IDs to names, bases, factories and derivation by comparing
 * its answers with a table of expected classes. The table is the independent side: derivation is
 * walked through its base IDs and set against what the registry says. The registry and its
 * callback table are shared by the whole process, so the callback tests use IDs far above the
 * engine's classes, and the test that frees the callback table runs in a child process. The
 * fixture registers the engine classes before a test asks anything.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ClassTable.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class ClassRegistry : public testing::Test
{
protected:
    // Runs before each test, so the call has to bear being repeated within one process.
    void SetUp() override { EnsureEngineClassesRegistered(); }
};

// Derivation as the class table states it, walked the slow way.
bool TableDerives(int classID, int baseID)
{
    // The walk starts at the class itself, so a class counts as derived from itself, as the
    // registry has it. Transform goes from 4 to 2 and on up to 0; the root's base is -1, which the
    // table must not contain or the loop would not end there.
    for (const ExpectedClass* c = FindExpectedClass(classID); c != nullptr; c = FindExpectedClass(c->baseClassID))
        if (c->classID == baseID)
            return true;
    return false;
}
}

TEST_F(ClassRegistry, EveryClassIsRegisteredWithItsNameBaseAndAbstractFlag)
{
    int registered = 0;
    // The range begins below zero and runs far past the 158 slots, so an entry wrongly answered
    // for an ID outside the registry would raise the count. 102 classes in 158 slots also means
    // that the ID space has gaps.
    for (int id = -2; id < 400; ++id)
        if (Object::ClassIDToRTTI(id) != nullptr)
            ++registered;
    EXPECT_EQ(registered, 102);
    EXPECT_EQ(Object::GetClassIDCount(), 158);

    for (const ExpectedClass& expected : ExpectedClasses())
    {
        SCOPED_TRACE(expected.name);
        Object::RTTI* rtti = Object::ClassIDToRTTI(expected.classID);
        // Ends the whole test on a null entry, because the checks below read through the pointer.
        ASSERT_NE(rtti, nullptr);
        EXPECT_EQ(rtti->classID, expected.classID);
        EXPECT_EQ(rtti->className, expected.name);
        EXPECT_EQ(rtti->isAbstract, expected.isAbstract);
        // The root has no base pointer; -1 stands for that in the table.
        EXPECT_EQ(rtti->base ? rtti->base->classID : -1, expected.baseClassID);
        EXPECT_GT(rtti->size, 0);
        EXPECT_TRUE(Object::IsClassRegistered(expected.classID));
        EXPECT_EQ(Object::ClassIDToString(expected.classID), expected.name);
        EXPECT_EQ(Object::StringToClassID(expected.name), expected.classID);
        EXPECT_EQ(Object::TypeIDToClassID(rtti->typeName.c_str()), expected.classID);
        // Class 0 alone has no factory. Abstract classes such as 8 do carry one, so the null that
        // Produce returns for them has to come from the abstract flag, not from a missing
        // function.
        EXPECT_EQ(rtti->factory == nullptr, expected.classID == 0);
    }
}

// The message forwarders of game objects are sized by it.
TEST_F(ClassRegistry, TheHighestComponentClassIsTheLastComponentOfTheTable)
{
    EXPECT_EQ(Halvo::GetHighestGOComponentClassID(), 153);
}

TEST_F(ClassRegistry, ProduceMakesAnObjectOfEveryConcreteClassAndNothingForAbstractOnes)
{
    for (const ExpectedClass& expected : ExpectedClasses())
    {
        SCOPED_TRACE(expected.name);
        // Instance ID 0 leaves the choice of an ID to the engine, which hands out a negative one,
        // as checked below.
        Object* object = Object::Produce(expected.classID, 0, kCreateObjectDefault);
        if (expected.isAbstract)
        {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), expected.classID);
        EXPECT_EQ(object->GetClassName(), expected.name);
        EXPECT_LT(object->GetInstanceID(), 0);
        EXPECT_EQ(Object::IDToPointer(object->GetInstanceID()), object);
        // Kept in a local because the object can no longer be asked after it is destroyed; the ID
        // must then lead to nothing.
        const int id = object->GetInstanceID();
        DestroyObject(object);
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    }
}

TEST_F(ClassRegistry, DerivationMatrixMatchesTheBaseChains)
{
    // Each class is paired with each other and with itself, so the diagonal has to be true and
    // siblings have to be false.
    for (const ExpectedClass& derived : ExpectedClasses())
        for (const ExpectedClass& base : ExpectedClasses())
            EXPECT_EQ(Object::IsDerivedFromClassID(derived.classID, base.classID), TableDerives(derived.classID, base.classID))
                << derived.name << " / " << base.name;
    // Rows and columns of unregistered IDs stay clear.
    EXPECT_FALSE(Object::IsDerivedFromClassID(10, 0));
    // ID 10 is a gap inside the 158 slots. It is tried once as the derived class and once as the
    // base, even against the root 0.
    EXPECT_FALSE(Object::IsDerivedFromClassID(4, 10));
}

TEST_F(ClassRegistry, ObjectsAnswerDerivationThroughTheirClass)
{
    // These three go through the virtual class ID of a live object, whereas the matrix test passes
    // bare IDs.
    Object* transform = Object::Produce(ClassID(Transform));
    Object* script = Object::Produce(ClassID(MonoBehaviour));
    Object* gameObject = Object::Produce(ClassID(GameObject));
    EXPECT_TRUE(transform->IsDerivedFrom(ClassID(Component)));
    EXPECT_TRUE(script->IsDerivedFrom(ClassID(Component)));
    EXPECT_FALSE(gameObject->IsDerivedFrom(ClassID(Component)));
    for (Object* o : {transform, script, gameObject})
    {
        EXPECT_TRUE(o->IsDerivedFrom(ClassID(Object)));
        EXPECT_TRUE(o->IsDerivedFrom(o->GetClassID()));
        DestroyObject(o);
    }
}

TEST_F(ClassRegistry, FindAllDerivedClassesListsAscendingAndCanSkipAbstractOnes)
{
    std::vector<int> concrete;
    // The starting class belongs to its own result: 8 leads the full list below. With abstract
    // classes skipped, 8, 67 and 133 drop out, which leaves 16 of the 19.
    Object::FindAllDerivedClasses(ClassID(Behaviour), &concrete, true);
    EXPECT_EQ(concrete, (std::vector<int>{20, 45, 75, 81, 82, 92, 108, 111, 114, 119, 122, 123, 124, 125, 131, 132}));

    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(Behaviour), &all, false);
    EXPECT_EQ(all, (std::vector<int>{8, 20, 45, 67, 75, 81, 82, 92, 108, 111, 114, 119, 122, 123, 124, 125, 131, 132, 133}));

    // The vector is appended to, not replaced.
    std::vector<int> appended{-7};
    // Nothing derives from Transform, so the call adds just its own ID 4 behind the -7 that was
    // there.
    Object::FindAllDerivedClasses(ClassID(Transform), &appended, false);
    EXPECT_EQ(appended, (std::vector<int>{-7, 4}));
}

TEST_F(ClassRegistry, SuperClassIDs)
{
    // The root answers with its own ID 0, although its registry entry has no base. A loop that
    // climbs by this call must therefore stop at 0 and not wait for a negative value.
    EXPECT_EQ(Object::GetSuperCassID(0), 0);
    EXPECT_EQ(Object::GetSuperCassID(18), 0);
    EXPECT_EQ(Object::GetSuperCassID(114), 8);
    EXPECT_EQ(Object::GetSuperCassID(4), 2);
}

TEST_F(ClassRegistry, ClassNameLookupIsExactAndCaseSensitive)
{
    struct Case
    {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"GameObject", 1},
        {"gameobject", -1},
        {"GAMEOBJECT", -1},
        {"GameObject ", -1},
        {"", -1},
        {"NetworkView", -1},
        {"MonoBehaviour", 114},
    };
    for (const Case& c : cases)
    {
        // The name goes in as a character pointer and as a std::string, and both overloads must
        // agree: no case folding, no trimming of the trailing space.
        EXPECT_EQ(Object::StringToClassID(c.name), c.expected) << c.name;
        EXPECT_EQ(Object::StringToClassID(std::string(c.name)), c.expected) << c.name;
    }
    // The cast selects the pointer overload, which has to accept null; a std::string must not be
    // built from a null pointer.
    EXPECT_EQ(Object::StringToClassID(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(Object::TypeIDToClassID("no such type"), -1);
    EXPECT_EQ(Object::TypeIDToClassID(nullptr), -1);
}

// Class IDs can come from files; none of these may index a table.
TEST_F(ClassRegistry, IDsOutsideTheRegistryAreRefused)
{
    // IDs below zero, gaps inside the range (10 and 14), the first ID past the end (158) and the
    // extremes of int. The smallest int is written as a subtraction because 2147483648 does not
    // fit an int literal.
    const int badIDs[] = {-1, -2, 10, 14, 157 + 1, 158, 1000, 1 << 30, -2147483647 - 1};
    for (int id : badIDs)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Object::ClassIDToRTTI(id), nullptr);
        EXPECT_EQ(Object::ClassIDToString(id), "");
        EXPECT_FALSE(Object::IsClassRegistered(id));
        EXPECT_EQ(Object::Produce(id, 0, kCreateObjectDefault), nullptr);
        EXPECT_EQ(Object::Produce(id, 0, kCreateObjectFromNonMainThread), nullptr);
        // The root is a base of all registered classes, so a true here would mean that the ID was
        // accepted.
        EXPECT_FALSE(Object::IsDerivedFromClassID(id, 0));
        EXPECT_FALSE(Object::IsDerivedFromClassID(4, id));
        std::vector<int> classes;
        Object::FindAllDerivedClasses(id, &classes, false);
        EXPECT_TRUE(classes.empty());
        std::vector<Object*> objects;
        EXPECT_EQ(Object::FindObjectsOfType(id, &objects), 0);
        // With nothing to collect, a null vector is accepted as well and the count is 0.
        EXPECT_EQ(Object::FindAllDerivedObjects(id, nullptr), 0);
    }

    // Opened after the loop, so that it counts the two calls below and nothing that the loop may
    // have logged. The result 0 looks the same as for a child of the root; the report is what
    // tells an unregistered ID apart.
    LogCapture log;
    EXPECT_EQ(Object::GetSuperCassID(10), 0);
    EXPECT_EQ(Object::GetSuperCassID(-4), 0);
    EXPECT_EQ(log.Count(), 2u);
}

namespace
{
// The callbacks are plain function pointers and cannot carry state, so they count in globals.
int gFirstRegisterCalls = 0;
int gSecondRegisterCalls = 0;
void FirstRegister() { ++gFirstRegisterCalls; }
void SecondRegister() { ++gSecondRegisterCalls; }
}

TEST_F(ClassRegistry, RegisteringTwoCallbackSetsUnderOneIDReportsAndKeepsTheLater)
{
    // An ID far above every class, so that the registry's own entries stay untouched.
    const int id = 3000;
    LogCapture log;
    RegisterInitializeClassCallback(id, &FirstRegister, nullptr, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    RegisterInitializeClassCallback(id, &SecondRegister, nullptr, nullptr);
    // The second registration is reported with the fatal mode, yet the call returns and its set
    // replaces the first. ASSERT guards the indexing of the reports below.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "ClassID: 3000 is already registered. ClassID's have to be unique");
    EXPECT_EQ(log.Reports()[0].mode, kLogFatalError);

    // Only the later register function runs; neither registers a class, so the registry stays.
    gFirstRegisterCalls = gSecondRegisterCalls = 0;
    // Runs the register functions of the callback table again, the engine's own among them, so the
    // class count has to stand a repeated run.
    Object::InitializeAllClasses();
    EXPECT_EQ(gFirstRegisterCalls, 0);
    EXPECT_EQ(gSecondRegisterCalls, 1);
    EXPECT_EQ(Object::GetClassIDCount(), 158);

    // Clearing the entry again is itself a second registration.
    RegisterInitializeClassCallback(id, nullptr, nullptr, nullptr);
    // The null set takes the place of SecondRegister, so later runs of InitializeAllClasses in
    // this process no longer call into this test. That costs one more report, the second.
    EXPECT_EQ(log.Count(), 2u);
    // A negative ID cannot index the callback table.
    RegisterInitializeClassCallback(-5, &FirstRegister, nullptr, nullptr);
    EXPECT_EQ(log.Count(), 3u);
}

namespace
{
int gInitializeCalls = 0;
int gCleanupCalls = 0;
void RegisterNoClass() {}
void InitializeCounted() { ++gInitializeCalls; }
void CleanupCounted() { ++gCleanupCalls; }

// GoogleTest runs suites whose name ends in DeathTest before the others, so the suffix is part of
// the behaviour and must stay.
class ClassRegistryDeathTest : public ClassRegistry
{
};
}

// Runs in a fresh process: cleaning up frees the callback table for the rest of the run.
TEST_F(ClassRegistryDeathTest, InitializeAndCleanupCallbacksRunOnceEach)
{
    // Counters changed in the child are lost to the parent, so the three stages are folded into
    // the exit status: 0 if all hold, otherwise 2. The counts go from 1 and 0 after set-up to 1
    // and 1 after clean-up, and stay there through the second round.
    EXPECT_EXIT(
        {
            RegisterInitializeClassCallback(3001, &RegisterNoClass, &InitializeCounted, &CleanupCounted);
            Object::CallInitializeClass();
            const bool initialized = gInitializeCalls == 1 && gCleanupCalls == 0;
            Object::CleanupAllClasses();
            const bool cleaned = gCleanupCalls == 1 && gInitializeCalls == 1;
            // With the table gone, set-up has nothing left to run, and the registry stays.
            Object::CallInitializeClass();
            Object::CleanupAllClasses();
            Object::InitializeAllClasses();
            const bool stable = gInitializeCalls == 1 && gCleanupCalls == 1 && Object::GetClassIDCount() == 158;
            std::exit(initialized && cleaned && stable ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}
