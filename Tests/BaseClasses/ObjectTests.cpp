/*
 * Exercises the life of an engine object from creation to destruction, then the two separate
 * counts kept by RefCounted records. The object tests make instances through Object::Produce or a
 * constructor, look them up by identifier with IDToPointer and end them with DestroyObject. The
 * identifier table and its counter are shared by the whole process, so expectations are mostly
 * relative to a value read inside the same test, and the tests destroy what they make. The record
 * tests hand in plain counters, which can still be read once the record is gone.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// The tests create objects by class ID, so registration has to precede every test body. SetUp runs
// once per test, so the call is repeated many times in one process.
class ObjectLifetime : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
};

// A fresh process, so that the run-time counter starts where the player's does.
class ObjectLifetimeDeathTest : public ObjectLifetime
{
};
}

// GoogleTest runs suites whose names end in DeathTest before the others, so even a forked child
// starts before the ordinary suites have drawn identifiers.
TEST_F(ObjectLifetimeDeathTest, RunTimeIdentifiersCountDownByTwoAndAreNeverReused)
{
    // The body runs in a child process, where a failed EXPECT would not reach the parent, so both
    // checks travel in the exit code. The identifiers go -2, -4, then -6: destroying the first
    // object does not hand -2 back to the third.
    EXPECT_EXIT(
        {
            Object* first = Object::Produce(ClassID(Transform));
            Object* second = Object::Produce(ClassID(Transform));
            const bool ordered = first->GetInstanceID() == -2 && second->GetInstanceID() == -4;
            DestroyObject(first);
            Object* third = Object::Produce(ClassID(Transform));
            const bool notReused = third->GetInstanceID() == -6;
            DestroyObject(second);
            DestroyObject(third);
            std::exit(ordered && notReused ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ObjectLifetime, ConstructionInModeZeroRegistersTheObject)
{
    EditorExtension* a = new EditorExtension(kCreateObjectDefault);
    EditorExtension* b = new EditorExtension(kCreateObjectDefault);
    // Direct construction draws from the same counter as Produce: if a gets -10, b gets -12.
    // Nothing may create a registered object between the two lines.
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() - 2);
    EXPECT_EQ(Object::IDToPointer(a->GetInstanceID()), a);
    // The constructor raises the dirty mark and then clears its first bit.
    EXPECT_EQ(a->GetDirtyBits(), 2);
    EXPECT_EQ(a->GetHideFlags(), 0);
    EXPECT_FALSE(a->IsPersistent());
    EXPECT_EQ(a->GetCachedMonoObject(), nullptr);
    EXPECT_EQ(a->GetCachedMonoGCHandle(), 0u);

    // In this mode the constructor leaves the object outside the table, with identifier 0 and no
    // dirty bits. DestroyObject still has to accept it below.
    EditorExtension* unregistered = new EditorExtension(kCreateObjectFromNonMainThread);
    EXPECT_EQ(unregistered->GetInstanceID(), 0);
    EXPECT_EQ(unregistered->GetDirtyBits(), 0);

    // Copied out because a may not be read after its destruction, while the lookup below still
    // needs the number.
    const int aID = a->GetInstanceID();
    DestroyObject(a);
    DestroyObject(b);
    DestroyObject(unregistered);
    EXPECT_EQ(Object::IDToPointer(aID), nullptr);
    // Zero stands for no object, even though an unregistered object carried it a moment ago.
    // Destroying null is allowed and does nothing visible.
    EXPECT_EQ(Object::IDToPointer(0), nullptr);
    DestroyObject(nullptr);
}

TEST_F(ObjectLifetime, ProduceTakesTheRequestedIdentifierInEachMode)
{
    // Requesting 0 means that a fresh identifier is drawn. These are negative and even; an odd
    // negative number would give a remainder of -1 in C++, so the comparison with 0 is enough.
    Object* fresh = Object::Produce(ClassID(Camera), 0, kCreateObjectDefault);
    ASSERT_NE(fresh, nullptr);
    EXPECT_LT(fresh->GetInstanceID(), 0);
    EXPECT_EQ(fresh->GetInstanceID() % 2, 0);

    // A nonzero identifier is taken as given and entered in the table, without regard to the
    // counter.
    Object* loaded = Object::Produce(ClassID(Camera), 42, kCreateObjectDefault);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 42);
    EXPECT_EQ(Object::IDToPointer(42), loaded);

    // The object carries 44, but the table does not know it, so a lookup finds nothing.
    Object* detached = Object::Produce(ClassID(Camera), 44, kCreateObjectFromNonMainThread);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->GetInstanceID(), 44);
    EXPECT_EQ(Object::IDToPointer(44), nullptr);

    // An unregistered object with the identifier of a live one must not take the live one's
    // table entry with it when it goes.
    Object* twin = Object::Produce(ClassID(Camera), 42, kCreateObjectFromNonMainThread);
    ASSERT_NE(twin, nullptr);
    DestroyObject(twin);
    EXPECT_EQ(Object::IDToPointer(42), loaded);

    DestroyObject(fresh);
    DestroyObject(loaded);
    DestroyObject(detached);
    EXPECT_EQ(Object::IDToPointer(42), nullptr);
}

TEST_F(ObjectLifetime, ProduceRefusesIdentifiersThatWouldBreakTheTable)
{
    Object* live = Object::Produce(ClassID(Transform), 46, kCreateObjectDefault);
    ASSERT_NE(live, nullptr);
    // Taken after the live object exists, so that the later comparison shows only what the refused
    // calls leave behind.
    const size_t before = Object::GetLiveObjectCount();

    LogCapture log;
    // Three refusals, each logged once: 46 is already in the table, 47 is odd, and -3 is odd too.
    // The last shows that parity is checked even for an object that would stay unregistered.
    EXPECT_EQ(Object::Produce(ClassID(Transform), 46, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(ClassID(Transform), 47, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(ClassID(Transform), -3, kCreateObjectFromNonMainThread), nullptr);
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_EQ(Object::GetLiveObjectCount(), before);
    EXPECT_EQ(Object::IDToPointer(46), live);
    DestroyObject(live);
}

TEST_F(ObjectLifetime, AFactoryThatYieldsNothingLeavesNoPendingIdentifier)
{
    // NamedObject is abstract, so its factory gives null after 48 was requested. Were that request
    // left waiting, the next object would pick up 48 instead of a fresh negative identifier.
    EXPECT_EQ(Object::Produce(ClassID(NamedObject), 48, kCreateObjectDefault), nullptr);
    Object* next = Object::Produce(ClassID(Transform), 0, kCreateObjectDefault);
    EXPECT_LT(next->GetInstanceID(), 0);
    EXPECT_EQ(Object::IDToPointer(48), nullptr);
    DestroyObject(next);
}

TEST_F(ObjectLifetime, FreshIdentifiersSkipOnesAlreadyForcedIntoTheTable)
{
    Object* probe = Object::Produce(ClassID(Transform));
    // The identifier the counter would give next. With the probe at -10, the forced object takes
    // -12 and the following fresh one has to land on -14; handing out -12 again would put two
    // objects under one key.
    const int next = probe->GetInstanceID() - 2;
    Object* forced = Object::Produce(ClassID(Transform), next, kCreateObjectDefault);
    ASSERT_NE(forced, nullptr);
    Object* after = Object::Produce(ClassID(Transform));
    EXPECT_EQ(after->GetInstanceID(), next - 2);
    EXPECT_EQ(Object::IDToPointer(next), forced);
    for (Object* o : {probe, forced, after})
        DestroyObject(o);
}

TEST_F(ObjectLifetime, FindObjectsOfTypeCountsDerivedLiveObjects)
{
    // A null list asks for the count alone. Objects from elsewhere may be alive, so later counts
    // are compared with this one.
    const int componentsBefore = Object::FindObjectsOfType(ClassID(Component), nullptr);
    Object* transform = Object::Produce(ClassID(Transform));
    Object* camera = Object::Produce(ClassID(Camera));
    Object* gameObject = Object::Produce(ClassID(GameObject));
    Object* unregistered = Object::Produce(ClassID(Transform), 50, kCreateObjectFromNonMainThread);

    std::vector<Object*> objects;
    // Two more: Transform derives from Component directly and Camera through Behaviour. The game
    // object is no Component, and the unregistered Transform is missing because the search covers
    // the table only.
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(Component), &objects), componentsBefore + 2);
    EXPECT_NE(std::find(objects.begin(), objects.end(), transform), objects.end());
    EXPECT_NE(std::find(objects.begin(), objects.end(), camera), objects.end());
    EXPECT_EQ(std::find(objects.begin(), objects.end(), gameObject), objects.end());
    EXPECT_EQ(std::find(objects.begin(), objects.end(), unregistered), objects.end());

    std::vector<int> ids;
    // This count is absolute, so it holds only if no other registered camera is alive.
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(Camera), &ids), 1);
    EXPECT_EQ(ids, std::vector<int>{camera->GetInstanceID()});

    for (Object* o : {transform, camera, gameObject, unregistered})
        DestroyObject(o);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(Component), nullptr), componentsBefore);
}

TEST_F(ObjectLifetime, HideFlagsKeepTheirLowFourBits)
{
    Object* object = Object::Produce(ClassID(EditorExtension));
    // 0x1D is binary 11101; keeping the low four bits leaves 1101, which is 13. The value 15 fills
    // all four and passes unchanged.
    object->SetHideFlags(0x1D);
    EXPECT_EQ(object->GetHideFlags(), 13);
    object->SetHideFlags(15);
    EXPECT_EQ(object->GetHideFlags(), 15);
    object->ClearPropertiesForCloning();
    EXPECT_EQ(object->GetHideFlags(), 0);
    // This class keeps no name: setting one is accepted and dropped, and reading gives an empty
    // string.
    EXPECT_EQ(object->GetName(), "");
    object->SetName("ignored");
    EXPECT_EQ(object->GetName(), "");
    EXPECT_EQ(object->GetClassName(), "EditorExtension");
    DestroyObject(object);
}

TEST_F(ObjectLifetime, DestroyingDetachesTheObjectFromItsFile)
{
    PathNamePersistentManager manager(0, 2);
    Object* object = Object::Produce(ClassID(Transform), 52, kCreateObjectDefault);
    object->SetIsPersistent(true);
    // Nothing holds 54, in memory or in a file, whereas 52 counts as available because its object
    // is alive.
    EXPECT_FALSE(IsObjectAvailable(54));
    EXPECT_TRUE(IsObjectAvailable(52));
    // Ends the link to the file but not the object, which must still be destroyed separately.
    manager.MakeObjectUnpersistent(52, kDontDestroyFromFile);
    EXPECT_FALSE(object->IsPersistent());
    DestroyObject(object);
    EXPECT_FALSE(IsObjectAvailable(52));
}

TEST_F(ObjectLifetime, UnlinkingWithoutATwinDoesNothing)
{
    Object* object = Object::Produce(ClassID(Transform));
    object->SetCachedMonoObject(nullptr);
    EXPECT_EQ(object->GetCachedMonoObject(), nullptr);
    EXPECT_EQ(object->GetCachedMonoGCHandle(), 0u);
    DestroyObject(object);
}

TEST(ImmediateDestruction, FlagStartsClearAndFollowsTheSetter)
{
    // The flag is shared by the process, so this relies on nobody having left it set, and the test
    // puts it back to false.
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

namespace
{
// The counters belong to the test and must outlive the record. Cleanup and deletion are counted
// apart because they can happen at different times.
struct CountedRecord : RefCounted
{
    CountedRecord(int* cleanups, int* deletions) : m_Cleanups(cleanups), m_Deletions(deletions) {}
    ~CountedRecord() override { ++*m_Deletions; }
    void Cleanup() override { ++*m_Cleanups; }
    int* m_Cleanups;
    int* m_Deletions;
};
}

TEST(RefCounted, EngineReleaseCleansUpAndScriptReleaseDeletes)
{
    int cleanups = 0, deletions = 0;
    CountedRecord* record = new CountedRecord(&cleanups, &deletions);
    record->Retain();
    record->RetainScriptReference();
    // The engine count drops from 1 to 0, which runs Cleanup, but the script reference keeps the
    // memory. Dropping that reference then deletes the record without a second Cleanup.
    record->Release();
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(record->GetEngineRefCount(), 0);
    record->ReleaseScriptReference();
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounted, LastEngineReleaseWithoutScriptsDeletes)
{
    int cleanups = 0, deletions = 0;
    CountedRecord* record = new CountedRecord(&cleanups, &deletions);
    record->Retain();
    record->Retain();
    // Takes the count from 2 to 1, so nothing happens yet. The next release reaches 0 with no
    // script reference left, and does both steps.
    record->Release();
    EXPECT_EQ(cleanups, 0);
    record->Release();
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounted, ScriptReleaseBeforeEngineReleaseKeepsTheRecord)
{
    int cleanups = 0, deletions = 0;
    CountedRecord* record = new CountedRecord(&cleanups, &deletions);
    record->Retain();
    record->RetainScriptReference();
    // The script count reaches 0 while the engine still holds one reference, so the record stays
    // whole until the engine lets go.
    record->ReleaseScriptReference();
    EXPECT_EQ(deletions, 0);
    record->Release();
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(deletions, 1);
}

// Once the managed runtime is gone no handle will let its records go: the shut-down drops every
// script reference left, queued releases among them. A husk no engine reference holds goes at
// once; a record the engine still holds goes with its last engine reference, once.
TEST(RefCounted, TheRuntimesShutDownDropsEveryScriptReferenceLeft)
{
    int cleanups = 0, deletions = 0;
    const size_t before = RefCounted::GetScriptHeldCount();
    CountedRecord* husk = new CountedRecord(&cleanups, &deletions);
    husk->Retain();
    husk->RetainScriptReference();
    // A second script reference on one record: the shut-down has to drop both, yet the held count
    // below rises by 3, since it counts records and not references.
    husk->RetainScriptReference();
    husk->Release();
    CountedRecord* queued = new CountedRecord(&cleanups, &deletions);
    queued->Retain();
    queued->RetainScriptReference();
    queued->Release();
    // Its handle was finalized after the last frame: the release waits in the queue.
    RefCounted::QueueScriptRelease(queued);
    CountedRecord* held = new CountedRecord(&cleanups, &deletions);
    held->Retain();
    held->RetainScriptReference();
    EXPECT_EQ(RefCounted::GetScriptHeldCount(), before + 3);
    EXPECT_EQ(deletions, 0);

    RefCounted::ReleaseScriptReferences();
    // Zero rather than the earlier count, because the shut-down covers records from outside this
    // test too. Both husk and queued are dangling from here on.
    EXPECT_EQ(RefCounted::GetScriptHeldCount(), 0u);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(held->GetScriptRefCount(), 0);
    // Nothing queued is left to release a record a second time.
    RefCounted::ProcessQueuedScriptReleases();
    EXPECT_EQ(deletions, 2);
    held->Release();
    // Two cleanups came from the releases before the shut-down, the third from this last one.
    EXPECT_EQ(cleanups, 3);
    EXPECT_EQ(deletions, 3);
}
