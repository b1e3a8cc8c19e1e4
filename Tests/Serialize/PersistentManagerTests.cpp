/*
 * Checks the persistent manager, which ties instance IDs to pairs of file path and file ID and
 * loads objects from asset files when a reference is first followed. Most tests build items, write
 * them with AssetFileWriter, restart the manager so that nothing written is still live, and then
 * load by ID or by whole file. The items log their awakening, and LogCapture holds what was
 * reported. Writing must precede the restart, and IDs have to be asked for again after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Serialize/Support/StoredFileEditor.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

using namespace AssetTest;

namespace
{
// Looks only among live objects and never causes a load. The class ID is compared before the cast,
// so an object of another class gives null instead of a wrong pointer.
Item* LiveItem(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->GetClassID() == kItemClassID ? static_cast<Item*>(object) : nullptr;
}

// Converting the PPtr to a pointer loads the object if it is not live yet, which is the difference
// from LiveItem. A failed load gives null.
Item* Load(int instanceID)
{
    Object* object = PPtr<Object>::FromInstanceID(instanceID);
    return object != nullptr && object->GetClassID() == kItemClassID ? static_cast<Item*>(object) : nullptr;
}

// The test's object of an ID, if it is live.
bool IsLive(int instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}
}

class PersistentManagerTest : public AssetFileFixture
{
protected:
    // Writes items with the given labels under file IDs 1, 2, ...; links are set by the caller
    // through the returned items before Build.
    std::vector<Item*> MakeItems(std::initializer_list<const char*> labels)
    {
        std::vector<Item*> items;
        int value = 1;
        for (const char* label : labels)
            items.push_back(MakeItem(value++, label));
        return items;
    }

    // File IDs follow the order of the vector, starting at 1. A failed ASSERT in here ends only
    // this helper, not the calling test.
    void Write(const std::string& path, const std::vector<Item*>& items, SInt32 version = 6, bool big = false)
    {
        AssetFileWriter writer(path, version, big);
        SInt32 fileID = 1;
        for (Item* item : items)
            writer.AddObject(*item, fileID++);
        ASSERT_TRUE(writer.WriteFile(path));
    }
};

TEST_F(PersistentManagerTest, PathIDsByFirstMentionIgnoringCase)
{
    // With false the call only looks a path up and answers -1 if it is unknown; with true it
    // registers the path under the next number, here 0 and then 1.
    EXPECT_EQ(Manager().InsertPathName("unknown", false), -1);
    EXPECT_EQ(Manager().InsertPathName("Library/halvo default resources", true), 0);
    EXPECT_EQ(Manager().InsertPathName("library/HALVO default resources", true), 0);
    EXPECT_EQ(Manager().InsertPathName("level1", false), -1);
    EXPECT_EQ(Manager().InsertPathName("level1", true), 1);
    // The spelling of the first registration is kept, whatever the case of later requests.
    EXPECT_EQ(Manager().PathIDToPathName(0), "Library/halvo default resources");
    EXPECT_EQ(Manager().PathIDToPathName(7), "");
    FileIdentifier identifier = Manager().PathIDToFileIdentifier(1);
    EXPECT_EQ(identifier.pathName, "level1");
    EXPECT_EQ(identifier.type, 0);
    EXPECT_EQ(identifier.guid[0] | identifier.guid[1] | identifier.guid[2] | identifier.guid[3], 0u);
    EXPECT_EQ(identifier.extraName, "");
    FileIdentifier other;
    // Only the path decides the match here: the case and the type both differ from the registered
    // entry.
    other.pathName = "LEVEL1";
    other.type = 3;
    EXPECT_EQ(Manager().InsertFileIdentifier(other, false), 1);
    // Path ID 5 was never given out, so it has no namespace. Path ID 1 has one, but its stream
    // stays null because nothing has opened the file.
    EXPECT_EQ(Manager().GetStreamNameSpace(5), nullptr);
    ASSERT_NE(Manager().GetStreamNameSpace(1), nullptr);
    EXPECT_EQ(Manager().GetStreamNameSpace(1)->stream, nullptr);
}

TEST_F(PersistentManagerTest, InstanceIDsAreHandedOutOnFirstQuestionAndKept)
{
    const int first = Manager().GetInstanceIDFromPathAndFileID("a", 5);
    const int second = Manager().GetInstanceIDFromPathAndFileID("b", 5);
    // IDs from files are even and positive, handed out in steps of two: 2, then 4. The ID 6 asked
    // about below is therefore still free.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("A", 5), 2);
    EXPECT_EQ(Manager().GetPathName(4), "b");
    EXPECT_EQ(Manager().GetPathName(6), "");
    EXPECT_EQ(Manager().GetPathName(-2), "");
    // An instance ID is only a reservation. No file "a" was read, so there is no object and no
    // class behind it.
    EXPECT_FALSE(Manager().IsObjectAvailable(2));
    EXPECT_EQ(Manager().GetSerializedClassID(2), -1);

    Remapper& remapper = Manager().GetRemapper();
    EXPECT_EQ(remapper.GetPathID(4), 1);
    EXPECT_EQ(remapper.GetPathID(8), -1);
    // Remapping an ID moves it; the pair it takes over loses its old ID.
    remapper.SetupRemapping(-10, 1, 5);
    // Pair (1, 5) belonged to ID 4 until -10 took it over, so 4 now leads nowhere.
    EXPECT_EQ(remapper.GetPathID(4), -1);
    EXPECT_EQ(remapper.GetOrGenerateMemoryID(1, 5), -10);
    // Moving -10 on to (0, 9) frees pair (1, 5) again. It then gets the next unused ID, 6, and not
    // its former 4.
    remapper.SetupRemapping(-10, 0, 9);
    EXPECT_EQ(remapper.GetOrGenerateMemoryID(1, 5), 6);
    remapper.Remove(-10);
    // Removing an ID that is no longer mapped does nothing.
    remapper.Remove(-10);
    EXPECT_EQ(remapper.GetPathID(-10), -1);
    // An ID handed out for an object never loaded stays reserved for it.
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("a", 5), 2);
}

TEST_F(PersistentManagerTest, ReferencesLoadOnFirstDereferenceAcrossFiles)
{
    const std::string main = Path("main"), other = Path("other");
    std::vector<Item*> others = MakeItems({"elsewhere"});
    // Written before main, so that the item already has a place in a file when main's reference to
    // it is stored.
    Write(other, others);
    std::vector<Item*> items = MakeItems({"first", "second"});
    items[0]->m_Link = items[1];
    items[0]->m_Immediate = items[1];
    items[0]->m_Owned = {PPtr<Object>(others[0]), PPtr<Object>()};
    Object* runTime = Object::Produce(kBlobClassID);
    items[1]->m_Link = runTime;
    Write(main, items);
    DestroyObject(runTime);
    RestartManager();
    // Otherwise awakening the first item would follow its link and load the second, hiding that
    // references load lazily.
    FollowLinksOnAwake() = false;

    const int firstID = Manager().GetInstanceIDFromPathAndFileID(main, 1);
    EXPECT_FALSE(IsLive(firstID));
    Item* first = Load(firstID);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first->m_AwakeMode, kDidLoadFromDisk);
    EXPECT_EQ(first->m_Label, "first");

    // Read references name objects that are not loaded yet.
    const int secondID = first->m_Link.GetInstanceID();
    // The link was translated to an instance ID while reading, and that ID is the one that the
    // manager gives for main's file ID 2.
    EXPECT_EQ(secondID, Manager().GetInstanceIDFromPathAndFileID(main, 2));
    EXPECT_FALSE(IsLive(secondID));
    EXPECT_FALSE(first->m_Immediate.IsResolved());
    EXPECT_EQ(first->m_Immediate.GetInstanceID(), secondID);
    // Checked again because asking the reference for its ID must not load the target.
    EXPECT_FALSE(IsLive(secondID));
    Item* second = Load(secondID);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Label, "second");
    EXPECT_EQ((Object*)first->m_Immediate, second);
    // A reference to an object that belonged to no file was stored as null.
    EXPECT_EQ(second->m_Link.GetInstanceID(), 0);

    ASSERT_EQ(first->m_Owned.size(), 2u);
    EXPECT_EQ(first->m_Owned[1].GetInstanceID(), 0);
    const int elsewhereID = first->m_Owned[0].GetInstanceID();
    EXPECT_EQ(Manager().GetPathName(elsewhereID), other);
    Item* elsewhere = Load(elsewhereID);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(elsewhere->m_Label, "elsewhere");
    // other is the first external reference of main, and index 0 is left for main itself.
    EXPECT_EQ(Manager().GetFileIndex(Manager().InsertPathName(main, false), Manager().InsertPathName(other, false)), 1);
}

TEST_F(PersistentManagerTest, FileIndexesResolveThroughTheFilesExternalReferences)
{
    // Two external references: indexes 1 and 2 name files, 3 names nothing.
    FileIdentifier a, b;
    a.pathName = "Library/A";
    b.pathName = "level2";
    AssetFileWriter writer("refs");
    writer.AddExternal(a);
    writer.AddExternal(b);
    std::vector<UInt8> bytes = writer.Build();
    ASSERT_TRUE(Manager().LoadMemoryStream("refs", bytes.data(), (int)bytes.size()));
    const int refs = Manager().InsertPathName("refs", false);
    Manager().PushActiveNameSpace(refs);
    // Starts at a value no lookup below returns, so a zero shows that the call wrote its result.
    int id = -1;
    Manager().FileIDToMemoryID(3, 7, &id);
    EXPECT_EQ(id, 0);
    // File ID 0 means null even when the index names a known file.
    Manager().FileIDToMemoryID(2, 0, &id);
    EXPECT_EQ(id, 0);
    Manager().FileIDToMemoryID(2, 7, &id);
    EXPECT_EQ(Manager().GetPathName(id), "level2");
    int again = 0;
    Manager().FileIDToMemoryID(2, 7, &again);
    EXPECT_EQ(again, id);
    Manager().FileIDToMemoryID(0, 7, &id);
    EXPECT_EQ(Manager().GetPathName(id), "refs");

    // Writing: the named files map back; a new one is appended to the file's list.
    int fileIndex = -1, fileID = -1;
    // The upper-case path finds the stored "level2", the second external reference.
    EXPECT_TRUE(Manager().MemoryIDToFileID(Manager().GetInstanceIDFromPathAndFileID("LEVEL2", 4), &fileIndex, &fileID));
    EXPECT_EQ(fileIndex, 2);
    EXPECT_EQ(fileID, 4);
    // level3 is not in the list yet, so translating this ID extends the open file's external
    // references and returns the new index 3.
    EXPECT_TRUE(Manager().MemoryIDToFileID(Manager().GetInstanceIDFromPathAndFileID("level3", 9), &fileIndex, &fileID));
    EXPECT_EQ(fileIndex, 3);
    EXPECT_EQ(fileID, 9);
    EXPECT_EQ(Manager().GetSerializedFileInternal("refs")->GetExternalRefs().back().pathName, "level3");
    // An object of no file reports failure and is stored as 0, 0, so a caller may write the pair
    // without checking. A null ID counts as success.
    EXPECT_FALSE(Manager().MemoryIDToFileID(-2, &fileIndex, &fileID));
    EXPECT_EQ(fileIndex, 0);
    EXPECT_EQ(fileID, 0);
    EXPECT_TRUE(Manager().MemoryIDToFileID(0, &fileIndex, &fileID));
    Manager().PopActiveNameSpace();

    // With no file being read, nothing translates.
    Manager().FileIDToMemoryID(0, 7, &id);
    // id still held the ID from "refs", so this zero was written by the call.
    EXPECT_EQ(id, 0);
}

// A file names the files it refers to by path, relative to the current folder (the player's Data
// folder) or by their place in the file's own folder. A name that would reach elsewhere on the
// machine is never opened, even when a readable file is there: it is named once as the file opens,
// and the references into it read as missing without a line each.
TEST_F(PersistentManagerTest, ExternalFilesOutsideTheFoldersAreNeverOpened)
{
    TemporaryFolder elsewhere("elsewhere");
    const std::string outside = elsewhere.Join("other");
    // A valid, readable asset file, so that a refusal below cannot be mistaken for a file that
    // failed to load.
    Write(outside, MakeItems({"outside"}));
    ASSERT_EQ(mkdir(Path("scene").c_str(), 0700), 0);
    const std::string main = Path("scene/main"), inside = Path("scene/inside");
    Write(inside, MakeItems({"inside"}));
    // From the current folder up to the root, whatever it is, and down to the file outside.
    std::string climbing;
    // Going up from the root stays at the root, so more steps than the folder is deep do no harm.
    for (int i = 0; i < 32; ++i)
        climbing += "../";
    // The leading slash is dropped, since the climb already ends in one.
    climbing += outside.substr(1);
    const struct
    {
        std::string name;
        // The label of what the reference loads, or the reason its name is refused.
        std::string loads;
        std::string refused;
    } cases[] = {
        {inside, "inside", ""},
        {outside, "", "is an absolute path outside its folder"},
        {climbing, "", "climbs out of its folder with '..'"},
        {"", "", "is empty"},
    };

    // Written with stand-in names, then given the names of the cases as a damaged file holds them.
    AssetFileWriter writer(main);
    Item* item = MakeItem(1, "main");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        FileIdentifier external;
        external.pathName = "stand-in " + std::to_string(i);
        writer.AddExternal(external);
        // Element i of m_Owned points to file ID 1 in external reference i, so reading that
        // element exercises exactly that case.
        item->m_Owned.push_back(PPtr<Object>::FromInstanceID(Manager().GetInstanceIDFromPathAndFileID(external.pathName, 1)));
    }
    writer.AddObject(*item, 1);
    StoredFileEditor editor(writer.Build());
    ASSERT_TRUE(editor.IsOpen());
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(editor.ReplaceExternalName(i, cases[i].name));
    // The indexes stored in the object depend on the position of each name, so replacing names
    // must not change their number.
    ASSERT_EQ(editor.GetExternalNames().size(), std::size(cases));
    ASSERT_TRUE(editor.WriteFile(main));
    RestartManager();
    FollowLinksOnAwake() = false;

    LogCapture log;
    Item* read = Load(Manager().GetInstanceIDFromPathAndFileID(main, 1));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Owned.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        Item* owned = Load(read->m_Owned[i].GetInstanceID());
        // An empty label stands for "nothing loaded", which matches the empty loads field of the
        // refused cases.
        EXPECT_EQ(owned != nullptr ? owned->m_Label : std::string(), c.loads);
        if (c.refused.empty())
            continue;
        // Into no file at all.
        EXPECT_EQ(Manager().GetPathName(read->m_Owned[i].GetInstanceID()), "");
        // The message counts references from 1, as the stored indexes do, so case i appears as i +
        // 1.
        EXPECT_EQ(log.CountContaining("The asset file '" + main + "' names '" + c.name + "' as the file of its external reference "
                      + std::to_string(i + 1) + ", which " + c.refused
                      + ": the player opens only files inside its Data folder, so its objects' references into that file read as missing"),
            1)
            << testing::PrintToString(log.Messages());
    }
    // The refused path was not even registered, which a lookup without insertion shows.
    EXPECT_EQ(Manager().InsertPathName(outside, false), -1);
    // Three names are refused and one is accepted, so three lines in total: following the
    // references added none.
    EXPECT_EQ(log.Messages().size(), 3u) << testing::PrintToString(log.Messages());
}

TEST_F(PersistentManagerTest, LoadingAFileAwakesEachObjectInOrder)
{
    const std::string path = Path("scene");
    std::vector<Item*> items = MakeItems({"one", "two", "three"});
    // The first object's awakening follows its link to the last, which loads it on the way.
    items[0]->m_Link = items[2];
    items[1]->m_Link = items[0];
    Write(path, items);
    RestartManager();

    // The result is 0 for success and 1 for a file that cannot be opened. A null list with the
    // count -1 asks for the whole file.
    EXPECT_EQ(Manager().LoadFileCompletely(Path("missing"), nullptr, -1), 1);
    EXPECT_EQ(Manager().LoadFileCompletely(path, nullptr, -1), 0);
    const int one = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    const int two = Manager().GetInstanceIDFromPathAndFileID(path, 2);
    const int three = Manager().GetInstanceIDFromPathAndFileID(path, 3);
    // The first object is logged, then its link pulls in the third, which is logged before the
    // load gets to the second. When the load reaches the third it is already live and is not
    // awakened again.
    EXPECT_EQ(AwakeLog(), (std::vector<int>{one, three, two}));
    ASSERT_TRUE(LiveItem(one) && LiveItem(two) && LiveItem(three));
    EXPECT_EQ(LiveItem(one)->m_LinkSeenOnAwake, "three");
    EXPECT_EQ(LiveItem(two)->m_LinkSeenOnAwake, "one");
    EXPECT_TRUE(LiveItem(three)->IsPersistent());

    // Everything is live: a second load reads nothing.
    EXPECT_EQ(Manager().LoadFileCompletely(path, nullptr, -1), 0);
    // The log still holds the three entries of the first load.
    EXPECT_EQ(AwakeLog().size(), 3u);

    std::set<SInt32> loaded;
    Manager().GetLoadedObjectIDsAtPath(path, loaded);
    EXPECT_EQ(loaded, (std::set<SInt32>{one, two, three}));
    EXPECT_EQ(Manager().CountObjectIDsAtPath(path), 3);
}

TEST_F(PersistentManagerTest, LoadingListedObjectsAndCheckingConsistency)
{
    const std::string path = Path("listed");
    Write(path, MakeItems({"a", "b", "c"}));
    RestartManager();
    // Deliberately not in file order: objects are loaded in the order of the list, so c awakes
    // before a.
    const SInt32 wanted[] = {3, 1};
    EXPECT_EQ(Manager().LoadFileCompletely(path, wanted, 2), 0);
    const int a = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    const int b = Manager().GetInstanceIDFromPathAndFileID(path, 2);
    const int c = Manager().GetInstanceIDFromPathAndFileID(path, 3);
    EXPECT_EQ(AwakeLog(), (std::vector<int>{c, a}));
    // Nothing links to the second item, so an unlisted object stays unloaded.
    EXPECT_FALSE(IsLive(b));
    EXPECT_EQ(ConsistencyChecks(), 0);

    // The consistency check runs only when its flag is passed, which the file load above did not
    // do.
    PersistentManager::AwakeObject(*LiveItem(a), kDidLoadFromDisk, kPersistentManagerCheckConsistency);
    EXPECT_EQ(ConsistencyChecks(), 1);
}

TEST_F(PersistentManagerTest, LoadingAFileSkipsWhatCannotBeReadAndTellsTheConsole)
{
    const std::string path = Path("partly");
    std::vector<Item*> items = MakeItems({"before", "after"});
    AssetFileWriter writer(path);
    writer.AddObject(*items[0], 1);
    // No class is registered under 999, so this record can be listed but not turned into an
    // object.
    writer.AddRawObject(2, 999, kItemClassID, std::vector<UInt8>(8, 0));
    // The last argument marks the record as destroyed.
    writer.AddRawObject(3, (SInt16)kItemClassID, kItemClassID, std::vector<UInt8>(8, 0), true);
    writer.AddObject(*items[1], 4);
    ASSERT_TRUE(writer.WriteFile(path));
    RestartManager();

    // Listed: a class nobody can produce, a destroyed record and a file ID the file lacks.
    const SInt32 wanted[] = {1, 2, 3, 5, 4};
    LogCapture log;
    testing::internal::CaptureStdout();
    // Unreadable entries are skipped without failing the load, so the result is still 0 and the
    // objects around them awake.
    const int result = Manager().LoadFileCompletely(path, wanted, 5);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log.CountContaining("Could not produce class with ID 999"), 1);
    EXPECT_EQ(log.CountContaining("as destroyed: the player never reads it"), 1);
    // File ID 5, which the file lacks, is passed over silently: one line for the class and one for
    // the destroyed record make two.
    EXPECT_EQ(log.Count(), 2u);
    const int before = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    const int after = Manager().GetInstanceIDFromPathAndFileID(path, 4);
    EXPECT_EQ(AwakeLog(), (std::vector<int>{before, after}));
    for (SInt32 fileID : {2, 3, 5})
        EXPECT_FALSE(IsLive(Manager().GetInstanceIDFromPathAndFileID(path, fileID))) << fileID;

    // The load's line closes the output, after the report that the console shows too.
    const std::string prefix = "\n\nEnd Load File completely ";
    const size_t at = console.find(prefix);
    ASSERT_NE(at, std::string::npos) << console;
    // Makes sure that the prefix and the two closing newlines both fit, since the unsigned lengths
    // below would wrap around otherwise.
    ASSERT_GE(console.size(), at + prefix.size() + 2);
    EXPECT_EQ(console.substr(console.size() - 2), "\n\n");
    char* end = nullptr;
    const std::string figure = console.substr(at + prefix.size(), console.size() - at - prefix.size() - 2);
    const double milliseconds = std::strtod(figure.c_str(), &end);
    // strtod stops at the first character that is not part of a number, so reaching the terminator
    // means that nothing follows the figure.
    EXPECT_EQ(*end, '\0') << figure;
    EXPECT_GE(milliseconds, 0.0);
}

TEST_F(PersistentManagerTest, RemappingForPersistentReferencesKeepsOnlyObjectsOfFiles)
{
    // Asking for the ID is enough to tie it to a file: neither the file nor the object has to
    // exist for the remapping rule to keep it.
    const int stored = Manager().GetInstanceIDFromPathAndFileID("level0", 3);
    Object* runTime = Object::Produce(kBlobClassID);
    struct Case
    {
        const char* what;
        int id;
        int remapFlags;
        int expected;
    };
    const Case cases[] = {
        {"object of a file", stored, kRemapOnlyPersistentReferences, stored},
        {"run-time object", runTime->GetInstanceID(), kRemapOnlyPersistentReferences, 0},
        {"run-time object, all kept", runTime->GetInstanceID(), 0, runTime->GetInstanceID()},
    };
    // With an empty map only the flags decide what happens to an ID.
    RemapFunctor::InstanceIDMap none;
    for (const Case& c : cases)
    {
        RemapFunctor functor(none, c.remapFlags);
        EXPECT_EQ(functor.GenerateInstanceID(c.id, 0), c.expected) << c.what;
    }
    // Detached, the object no longer belongs to a file.
    Manager().GetRemapper().Remove(stored);
    RemapFunctor functor(none, kRemapOnlyPersistentReferences);
    EXPECT_EQ(functor.GenerateInstanceID(stored, 0), 0);
    DestroyObject(runTime);
}

TEST_F(PersistentManagerTest, QueriesAboutStoredObjects)
{
    const std::string path = Path("queries");
    Blob* blob = static_cast<Blob*>(Object::Produce(kBlobClassID));
    AssetFileWriter writer(path);
    writer.AddObject(*blob, 1);
    // A record of a class that cannot be instantiated: its class ID can be asked for, but the
    // object does not count as available.
    writer.AddRawObject(2, (SInt16)kAbstractClassID, kBlobClassID, std::vector<UInt8>(8, 0));
    writer.AddRawObject(3, (SInt16)kBlobClassID, kBlobClassID, std::vector<UInt8>(8, 0), true);
    ASSERT_TRUE(writer.WriteFile(path));
    RestartManager();

    const int stored = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    const int abstract = Manager().GetInstanceIDFromPathAndFileID(path, 2);
    const int destroyed = Manager().GetInstanceIDFromPathAndFileID(path, 3);
    const int absent = Manager().GetInstanceIDFromPathAndFileID(path, 4);
    EXPECT_TRUE(Manager().IsObjectAvailable(stored));
    EXPECT_TRUE(IsObjectAvailable(stored));
    EXPECT_EQ(Manager().GetSerializedClassID(stored), kBlobClassID);
    EXPECT_FALSE(Manager().IsObjectAvailable(abstract));
    EXPECT_EQ(Manager().GetSerializedClassID(abstract), kAbstractClassID);
    EXPECT_FALSE(Manager().IsObjectAvailable(destroyed));
    // A destroyed record answers like one that is absent, although its class is stored in the
    // file.
    EXPECT_EQ(Manager().GetSerializedClassID(destroyed), -1);
    EXPECT_FALSE(Manager().IsObjectAvailable(absent));

    // The leftover 99 shows that the call replaces the list instead of appending to it. For a
    // missing file it leaves the list empty.
    std::vector<SInt32> fileIDs = {99};
    Manager().GetAllFileIDs(path, fileIDs);
    EXPECT_EQ(fileIDs, std::vector<SInt32>{1});
    Manager().GetAllFileIDs(Path("missing"), fileIDs);
    EXPECT_TRUE(fileIDs.empty());

    // The creatable objects of the file, then the live objects mapped to the path.
    Object* extra = Object::Produce(kBlobClassID);
    // Gives the object a place at file ID 20 without writing anything, so the file on disk still
    // holds just its three records.
    Manager().MakeObjectPersistentAtFileID(extra->GetInstanceID(), 20, path);
    std::set<SInt32> ids;
    Manager().GetObjectIDsAtPath(path, ids);
    // The stored blob counts although it is not loaded; the abstract and the destroyed record do
    // not. The query for loaded objects below returns only the live one.
    EXPECT_EQ(ids, (std::set<SInt32>{stored, extra->GetInstanceID()}));
    std::set<SInt32> loaded;
    Manager().GetLoadedObjectIDsAtPath(path, loaded);
    EXPECT_EQ(loaded, std::set<SInt32>{extra->GetInstanceID()});
}

TEST_F(PersistentManagerTest, MakingObjectsPersistentChoosesFileIDsAboveEverythingInUse)
{
    const std::string path = Path("persist");
    std::vector<Item*> items = MakeItems({"1", "2", "3", "4", "5", "6", "7"});
    Write(path, items);
    RestartManager();
    ASSERT_NE(Manager().GetSerializedFileInternal(path), nullptr);
    EXPECT_EQ(Manager().GetSerializedFileInternal(path)->GetHighestID(), 7);

    Object* at9 = Object::Produce(kBlobClassID);
    // Claims a file ID above the 7 stored ones, so that the next choice has to consider assigned
    // IDs as well as those in the file.
    Manager().MakeObjectPersistentAtFileID(at9->GetInstanceID(), 9, path);
    EXPECT_TRUE(at9->IsPersistent());
    Object* a = Object::Produce(kBlobClassID);
    Object* b = Object::Produce(kBlobClassID);
    // The middle ID names no live object. It is skipped with its file ID left at 0, and it uses up
    // no number: the neighbours get 10 and 11.
    int ids[] = {a->GetInstanceID(), -12345678, b->GetInstanceID()};
    // Zero asks the manager to choose the file ID.
    SInt32 fileIDs[] = {0, 0, 0};
    Manager().MakeObjectsPersistent(ids, fileIDs, 3, path);
    EXPECT_EQ(fileIDs[0], 10);
    EXPECT_EQ(fileIDs[1], 0);
    EXPECT_EQ(fileIDs[2], 11);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(path, 11), b->GetInstanceID());
    EXPECT_EQ(Manager().GetPathName(a->GetInstanceID()), path);

    // Already there: left alone. Elsewhere: moved.
    SInt32 same = 0;
    // A count of 1 passes only the first object. It is already in this file, so the call merely
    // reports its existing file ID.
    Manager().MakeObjectsPersistent(ids, &same, 1, path);
    EXPECT_EQ(same, 10);
    Manager().MakeObjectPersistentAtFileID(a->GetInstanceID(), 3, Path("moved"));
    EXPECT_EQ(Manager().GetPathName(a->GetInstanceID()), Path("moved"));
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID(Path("moved"), 3), a->GetInstanceID());
    // The place that the object left is free, so asking for it yields a different instance ID.
    EXPECT_NE(Manager().GetInstanceIDFromPathAndFileID(path, 10), a->GetInstanceID());
    for (Object* o : {at9, a, b})
        DestroyObject(o);
}

TEST_F(PersistentManagerTest, RefusedFilesAreTriedAgainOnEveryRequest)
{
    const std::string path = Path("broken");
    std::vector<Item*> items = MakeItems({"fixed"});
    AssetFileWriter writer(path);
    writer.AddObject(*items[0], 1);
    std::vector<UInt8> good = writer.Build();
    RestartManager();
    std::vector<UInt8> bad = good;
    // Byte 11 is the low byte of the big-endian format version, so the header now claims version
    // 9, which the loader refuses.
    bad[11] = 9;
    ASSERT_TRUE(WriteBytes(path, bad));

    const int id = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    EXPECT_EQ(Load(id), nullptr);
    EXPECT_EQ(Manager().LoadFileCompletely(path, nullptr, -1), 1);
    // The path stays registered after the refusal; just its stream is missing, which is what
    // allows another attempt.
    EXPECT_EQ(Manager().GetStreamNameSpace(Manager().InsertPathName(path, false))->stream, nullptr);

    ASSERT_TRUE(WriteBytes(path, good));
    // The ID given out while the file was bad still names the same object and loads it now.
    Item* item = Load(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_Label, "fixed");
}

// A file that is there but cannot be read is reported once, by its path and the reason; a missing
// file is no error, since paths are also looked up to see what exists.
TEST_F(PersistentManagerTest, FilesThatCannotBeReadAreReportedOnceByPathAndReason)
{
    std::vector<Item*> items = MakeItems({"only"});
    AssetFileWriter writer(Path("good"));
    writer.AddObject(*items[0], 1);
    const std::vector<UInt8> good = writer.Build();
    RestartManager();

    // The root field of the stored tree, with a raw byte in its name and too many fields below it.
    std::vector<UInt8> damagedTree = good;
    // The explicit length keeps the terminating zero in the search text, so a longer name that
    // begins with "Base" does not match.
    const std::string root("Base\0", 5);
    auto found = std::search(damagedTree.begin() + 12, damagedTree.end(), root.begin(), root.end());
    ASSERT_NE(found, damagedTree.end());
    // Overwrites the "e", which the message then has to print as an escape instead of a raw byte.
    found[3] = 0xFF;
    const SInt32 fields = 6000;
    // The field count lies 20 bytes past the 5 bytes of the name and its terminator. It is copied
    // in because that spot need not be aligned for an integer.
    std::memcpy(&*(found + 5 + 20), &fields, 4);
    std::vector<UInt8> version9 = good;
    version9[11] = 9;

    const std::string pipe = Path("pipe");
    // Opening a pipe for reading normally waits for a writer, so the loader has to recognise it
    // before opening or the test would hang.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_TRUE(WriteBytes(Path("empty"), {}));
    ASSERT_TRUE(WriteBytes(Path("version9"), version9));
    ASSERT_TRUE(WriteBytes(Path("tree"), damagedTree));
    // Forty bytes leave the start of the header intact, so its recorded length can be compared
    // with the real one.
    ASSERT_TRUE(WriteBytes(Path("short"), std::vector<UInt8>(good.begin(), good.begin() + 40)));
    struct Case
    {
        std::string name;
        std::vector<std::string> lines;
    };
    // The damaged tree's message gives the start of the metadata, which fills the end of the file:
    // the file size less the big-endian length in the first four bytes. For example, 300 bytes
    // with a length of 200 would give byte 100.
    const Case cases[] = {
        {"missing", {}},
        {"folder", {"The asset file '" + Path("folder") + "' is a folder, not a file"}},
        {"pipe", {"The asset file '" + Path("pipe") + "' is a named pipe (FIFO), not a regular file"}},
        {"empty", {"The asset file '" + Path("empty") + "' cannot be read: it is empty"}},
        {"short", {"The asset file '" + Path("short") + "' cannot be read: it is truncated: 40 bytes where its header says "
                      + std::to_string(good.size())}},
        {"version9", {"The asset file '" + Path("version9") + "' cannot be read: its header is invalid: format version 9 is not one this player reads"}},
        {"tree", {"The header of '" + Path("tree") + "' is damaged: field 'Bas\\xff' of type 'AssetTestItem' claims 6000 fields (0 to 5000 are possible)",
                     "Fatal error while reading file. Header is invalid!",
                     "The asset file '" + Path("tree") + "' cannot be read: its header is invalid: the metadata block at byte "
                         + std::to_string(good.size() - ((good[0] << 24) | (good[1] << 16) | (good[2] << 8) | good[3])) + " is damaged"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reports are made once per manager, so each case starts with a new one.
        RestartManager();
        LogCapture log;
        const std::string path = Path(c.name);
        const int id = Manager().GetInstanceIDFromPathAndFileID(path, 1);
        EXPECT_EQ(Load(id), nullptr);
        // The whole list is compared, so an extra line fails the case as much as a missing one;
        // the missing file must leave it empty.
        EXPECT_EQ(log.Messages(), c.lines);
        // Later requests say nothing more: the same file is not read again.
        EXPECT_EQ(Manager().LoadFileCompletely(path, nullptr, -1), 1);
        EXPECT_EQ(Load(id), nullptr);
        EXPECT_EQ(log.Messages(), c.lines);
    }

    // Once the file changes it is tried again.
    RestartManager();
    LogCapture log;
    const int id = Manager().GetInstanceIDFromPathAndFileID(Path("short"), 1);
    EXPECT_EQ(Load(id), nullptr);
    ASSERT_TRUE(WriteBytes(Path("short"), good));
    EXPECT_NE(Load(id), nullptr);
    // The line comes from the first attempt. The second attempt succeeds and adds nothing.
    EXPECT_EQ(log.CountContaining("The asset file"), 1);
}

TEST_F(PersistentManagerTest, UnloadedStreamsKeepTheirInstanceIDs)
{
    const std::string disk = Path("disk");
    Write(disk, MakeItems({"on disk"}));
    std::vector<Item*> memoryItems = MakeItems({"in memory"});
    AssetFileWriter writer("memory file");
    writer.AddObject(*memoryItems[0], 1);
    std::vector<UInt8> memory = writer.Build();
    RestartManager();

    // This file exists only in memory, under a name that has no counterpart on disk.
    ASSERT_TRUE(Manager().LoadMemoryStream("memory file", memory.data(), (int)memory.size()));
    const int diskID = Manager().GetInstanceIDFromPathAndFileID(disk, 1);
    const int memoryID = Manager().GetInstanceIDFromPathAndFileID("memory file", 1);
    ASSERT_NE(Load(diskID), nullptr);
    ASSERT_NE(Load(memoryID), nullptr);

    Manager().UnloadStream(disk);
    Manager().UnloadStream("memory file");
    // Unloading a path that the manager never saw must be harmless.
    Manager().UnloadStream("never registered");
    // Closing the stream does not cut the tie between the ID and its path.
    EXPECT_EQ(Manager().GetPathName(diskID), disk);
    // Objects already loaded stay live; destroyed, they load again only from disk.
    EXPECT_TRUE(IsLive(diskID));
    DestroyObject(Object::IDToPointer(diskID));
    DestroyObject(Object::IDToPointer(memoryID));
    const int diskAgain = Manager().GetInstanceIDFromPathAndFileID(disk, 1);
    // The file was closed when the object was destroyed. Unlike in DetachingAnObject, the stored
    // record therefore loads again once the file is reopened.
    Item* reloaded = Load(diskAgain);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->m_Label, "on disk");
    // With its stream gone, the memory file has nothing to load from, though its path still gives
    // an ID.
    EXPECT_EQ(Load(Manager().GetInstanceIDFromPathAndFileID("memory file", 1)), nullptr);

    // A memory file replaces the file open under its path.
    EXPECT_FALSE(Manager().LoadMemoryStream(disk, memory.data(), 11));
    // The 11 bytes tried before are too short to be accepted; the full image is.
    ASSERT_TRUE(Manager().LoadMemoryStream(disk, memory.data(), (int)memory.size()));
    Item* replaced = Load(Manager().GetInstanceIDFromPathAndFileID(disk, 1));
    ASSERT_NE(replaced, nullptr);
    // Swapping the file under a path does not touch live objects: the ID still leads to the item
    // loaded from disk.
    EXPECT_EQ(replaced, reloaded);
}

TEST_F(PersistentManagerTest, DetachingAnObject)
{
    const std::string path = Path("detach");
    Write(path, MakeItems({"kept", "destroyed"}));
    RestartManager();
    ASSERT_EQ(Manager().LoadFileCompletely(path, nullptr, -1), 0);
    const int kept = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    const int destroyed = Manager().GetInstanceIDFromPathAndFileID(path, 2);

    // Not persistent: nothing happens.
    Object* runTime = Object::Produce(kBlobClassID);
    Manager().MakeObjectUnpersistent(runTime->GetInstanceID(), kDestroyFromFile);
    EXPECT_FALSE(runTime->IsPersistent());

    // Mode 0: the record stays readable, so the stored object loads again under a new ID.
    Manager().MakeObjectUnpersistent(kept, kDontDestroyFromFile);
    // Detaching leaves the object alive under its old ID; it only stops belonging to the file.
    EXPECT_FALSE(Object::IDToPointer(kept)->IsPersistent());
    EXPECT_EQ(Manager().GetPathName(kept), "");
    const int keptAgain = Manager().GetInstanceIDFromPathAndFileID(path, 1);
    EXPECT_NE(keptAgain, kept);
    // A second object made from the same record, beside the detached one that is still live.
    Item* copy = Load(keptAgain);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Label, "kept");

    // Destruction marks the record destroyed: nothing loads it again.
    DestroyObject(Object::IDToPointer(destroyed));
    const int destroyedAgain = Manager().GetInstanceIDFromPathAndFileID(path, 2);
    // The place can still be given an ID, but its record is marked destroyed, so there is nothing
    // to load.
    EXPECT_FALSE(Manager().IsObjectAvailable(destroyedAgain));
    EXPECT_EQ(Load(destroyedAgain), nullptr);
    DestroyObject(runTime);
}

TEST_F(PersistentManagerTest, RemappedPathOpensAnotherFile)
{
    const std::string real = Path("halvo default resources");
    Write(real, MakeItems({"builtin"}));
    RestartManager();
    Manager().SetPathRemap("library/halvo default resources", real);
    // The rule was registered in lower case, so remapped paths are matched ignoring case too. A
    // path without a rule comes back unchanged.
    EXPECT_EQ(Manager().RemapToAbsolutePath("Library/Halvo Default Resources"), real);
    EXPECT_EQ(Manager().RemapToAbsolutePath(real), real);
    const int id = Manager().GetInstanceIDFromPathAndFileID("Library/Halvo Default Resources", 1);
    Item* item = Load(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_Label, "builtin");
    // The remap affects only which file is opened; the ID stays filed under the path that was
    // asked for.
    EXPECT_EQ(Manager().GetPathName(id), "Library/Halvo Default Resources");
}

TEST_F(PersistentManagerTest, TheManagerIsGlobalWhileItLives)
{
    EXPECT_EQ(GetPersistentManagerPtr(), &Manager());
    EXPECT_EQ(&GetPersistentManager(), &Manager());
    // ID 0 is null, so nothing is looked up or loaded.
    EXPECT_EQ(ReadObjectFromPersistentManager(0), nullptr);
}

// The parameter is a format version paired with a byte order, where true means big-endian.
class PersistentManagerFormats : public PersistentManagerTest, public testing::WithParamInterface<std::pair<SInt32, bool>>
{
};

TEST_P(PersistentManagerFormats, ReferencesSurviveEveryVersionAndByteOrder)
{
    const int version = GetParam().first;
    const bool big = GetParam().second;
    const std::string main = Path("main"), other = Path("other");
    std::vector<Item*> others = MakeItems({"target"});
    // The target's file comes first, so that the source's references to it can be stored as file
    // index and file ID.
    Write(other, others, version, big);
    std::vector<Item*> items = MakeItems({"source", "sibling"});
    items[0]->m_Link = others[0];
    items[0]->m_Owned = {PPtr<Object>(items[1]), PPtr<Object>(others[0])};
    items[0]->m_Floats = {0.25f, 8.0f};
    // The two bytes differ, so a value read in the wrong byte order would show up as 0x3412.
    items[0]->m_Small = 0x1234;
    items[0]->m_Color = ColorRGBA32(1, 2, 3, 4);
    items[0]->m_Position = Vector3f(1.5f, -2.0f, 3.25f);
    // One third has no exact binary form, so a detour through float would lose digits and fail the
    // exact comparison. The floats above are exact and can be compared directly.
    items[0]->m_Precise = 1.0 / 3.0;
    Write(main, items, version, big);
    RestartManager();

    ASSERT_EQ(Manager().LoadFileCompletely(main, nullptr, -1), 0);
    Item* source = LiveItem(Manager().GetInstanceIDFromPathAndFileID(main, 1));
    ASSERT_NE(source, nullptr);
    // The label can be known only if awakening the source loaded the target from the other file.
    EXPECT_EQ(source->m_LinkSeenOnAwake, "target");
    EXPECT_EQ(source->m_Floats, (std::vector<float>{0.25f, 8.0f}));
    EXPECT_EQ(source->m_Small, 0x1234);
    EXPECT_TRUE(source->m_Color == ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(source->m_Position.x, 1.5f);
    EXPECT_EQ(source->m_Position.z, 3.25f);
    EXPECT_EQ(source->m_Precise, 1.0 / 3.0);
    ASSERT_EQ(source->m_Owned.size(), 2u);
    EXPECT_EQ(source->m_Owned[0].GetInstanceID(), Manager().GetInstanceIDFromPathAndFileID(main, 2));
    // Two stored references to one object must come back as the same instance ID.
    EXPECT_EQ(source->m_Owned[1].GetInstanceID(), source->m_Link.GetInstanceID());
}

// Runs the test once for each version and byte order that StoredFormats lists, named by
// StoredFormatName.
INSTANTIATE_TEST_SUITE_P(Formats, PersistentManagerFormats, testing::ValuesIn(StoredFormats()), &StoredFormatName);
