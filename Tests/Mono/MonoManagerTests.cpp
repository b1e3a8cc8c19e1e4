// The script host's manager without the managed runtime: its stored form and its registries.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Produces a manager and resets it before use, so each test starts with empty registries and no
// assembly slots. The caller owns the result and ends its life with DestroyObject.
MonoManager* NewManager()
{
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    manager->Reset();
    return manager;
}

// Builds a script whose class name is the only thing that varies, since that is the key
// FindRuntimeScript looks up. The caller destroys it: a manager's registry holds references, and
// destroying the manager leaves the scripts alive.
MonoScript* NewScript(const std::string& className)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->Init("", 0, className, "GameScripts.dll", false);
    return script;
}
}

// Pins the stored layout three ways: the type tree as text, the exact bytes, and a round trip
// through both readers. A change in field order, type or alignment has to show up here, because
// data already stored depends on it.
TEST(MonoManagerStoredForm, StoresTheScriptRegistryAndTheAssemblySlots)
{
    MonoManager* manager = NewManager();
    MonoScript* first = NewScript("First");
    MonoScript* second = NewScript("Second");
    // Inserted in the opposite order to their creation, and the assembly names below in reverse
    // alphabetical order, so the stored order can only come from the sets' own sorting.
    manager->GetScripts().insert(PPtr<MonoScript>(second));
    manager->GetScripts().insert(PPtr<MonoScript>(first));
    manager->GetCustomDlls().insert("b.dll");
    manager->GetCustomDlls().insert("a.dll");
    // Naming slot 2 of an empty manager also creates slots 0 and 1 with an empty path and
    // identifier, which is why three entries are expected in both vectors below.
    manager->SetAssemblyName(2, "GameScripts.dll", "Game");

    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ(TypeTreeToString(tree),
        "MonoManager Base size:-1 index:0 array:0 version:1 meta:0x8000\n"
        "  set m_Scripts size:-1 index:1 array:0 version:1 meta:0x20000\n"
        "    Array Array size:-1 index:2 array:1 version:1 meta:0x20000\n"
        "      SInt32 size size:4 index:3 array:0 version:1 meta:0x20000\n"
        "      PPtr<MonoScript> data size:8 index:4 array:0 version:1 meta:0x20000\n"
        "        SInt32 m_FileID size:4 index:5 array:0 version:1 meta:0x20001\n"
        "        SInt32 m_PathID size:4 index:6 array:0 version:1 meta:0x20001\n"
        "  bool m_HasCompileErrors size:1 index:7 array:0 version:1 meta:0x4000\n"
        "  DateTime m_EngineDllModDate size:8 index:8 array:0 version:1 meta:0x0\n"
        "    UInt16 highSeconds size:2 index:9 array:0 version:1 meta:0x0\n"
        "    UInt16 fraction size:2 index:10 array:0 version:1 meta:0x0\n"
        "    UInt32 lowSeconds size:4 index:11 array:0 version:1 meta:0x0\n"
        "  set m_CustomDlls size:-1 index:12 array:0 version:1 meta:0x8000\n"
        "    Array Array size:-1 index:13 array:1 version:1 meta:0x8000\n"
        "      SInt32 size size:4 index:14 array:0 version:1 meta:0x0\n"
        "      string data size:-1 index:15 array:0 version:1 meta:0x8000\n"
        "        Array Array size:-1 index:16 array:1 version:1 meta:0x4001\n"
        "          SInt32 size size:4 index:17 array:0 version:1 meta:0x1\n"
        "          char data size:1 index:18 array:0 version:1 meta:0x1\n"
        "  vector m_AssemblyNames size:-1 index:19 array:0 version:1 meta:0x8000\n"
        "    Array Array size:-1 index:20 array:1 version:1 meta:0x8000\n"
        "      SInt32 size size:4 index:21 array:0 version:1 meta:0x0\n"
        "      string data size:-1 index:22 array:0 version:1 meta:0x8000\n"
        "        Array Array size:-1 index:23 array:1 version:1 meta:0x4001\n"
        "          SInt32 size size:4 index:24 array:0 version:1 meta:0x1\n"
        "          char data size:1 index:25 array:0 version:1 meta:0x1\n"
        "  vector m_AssemblyIdentifiers size:-1 index:26 array:0 version:1 meta:0x8000\n"
        "    Array Array size:-1 index:27 array:1 version:1 meta:0x8000\n"
        "      SInt32 size size:4 index:28 array:0 version:1 meta:0x0\n"
        "      string data size:-1 index:29 array:0 version:1 meta:0x8000\n"
        "        Array Array size:-1 index:30 array:1 version:1 meta:0x4001\n"
        "          SInt32 size size:4 index:31 array:0 version:1 meta:0x1\n"
        "          char data size:1 index:32 array:0 version:1 meta:0x1\n");

    // The set in ascending order of its references, the flag padded, the empty timestamp, the
    // custom assemblies sorted, then the three slots' paths and identifiers.
    const std::vector<UInt8> bytes = WriteObjectToBytes(*manager);
    StreamBuilder expected;
    expected.Int(2).Reference(first->GetInstanceID()).Reference(second->GetInstanceID());
    // Which script sorts first depends on the instance identifiers handed out at run time, so the
    // expected order is chosen from them instead of being assumed.
    if (first->GetInstanceID() > second->GetInstanceID())
    {
        // The builder already holds the count and both references in the other order, so it starts
        // over rather than appending.
        expected = StreamBuilder();
        expected.Int(2).Reference(second->GetInstanceID()).Reference(first->GetInstanceID());
    }
    // One byte for the false flag and three of padding, which brings the timestamp to a four-byte
    // boundary.
    expected.Byte(0).Byte(0).Byte(0).Byte(0);
    expected.Short(0).Short(0).Int(0);
    expected.Int(2).String("a.dll").String("b.dll");
    // Paths and identifiers are two parallel vectors matched by slot index, so unused slots must
    // be written in both to keep "GameScripts.dll" and "Game" together at index 2.
    expected.Int(3).String("").String("").String("GameScripts.dll");
    expected.Int(3).String("").String("").String("Game");
    EXPECT_EQ(SerializeTest::HexDump(bytes), SerializeTest::HexDump(expected.bytes));

    // The streamed reader takes the bytes in the current layout, while the converting reader is
    // guided by the type tree. Both must give the same manager.
    for (bool safe : {false, true})
    {
        SCOPED_TRACE(safe ? "converting reader" : "streamed reader");
        MonoManager* copy = NewManager();
        if (safe)
            SafeReadObjectFromBytes(*copy, tree, bytes);
        else
            EXPECT_EQ(ReadObjectFromBytes(*copy, bytes), int(bytes.size()));
        EXPECT_EQ(copy->GetScripts(), manager->GetScripts());
        EXPECT_EQ(copy->GetCustomDlls(), manager->GetCustomDlls());
        EXPECT_EQ(copy->GetAssemblyCount(), 3);
        EXPECT_EQ(copy->GetAssemblyPath(2), "GameScripts.dll");
        EXPECT_EQ(copy->GetAssemblyIndexFromIdentifier("Game"), 2);
        // Writing the copy again also covers the fields not compared one by one above, such as the
        // compile error flag and the timestamp.
        EXPECT_EQ(SerializeTest::HexDump(WriteObjectToBytes(*copy)), SerializeTest::HexDump(bytes));
        DestroyObject(copy);
    }
    DestroyObject(manager);
    DestroyObject(first);
    DestroyObject(second);
}

// The assemblies a stored manager names are opened from the Data folder, the current one: a name
// that reaches elsewhere on the machine is dropped as it is read, with a line, and its slot loads
// nothing; an unused slot (no name, no identifier) stays quiet.
TEST(MonoManagerStoredForm, AssemblyNamesThatLeaveTheDataFolderAreDroppedAsRead)
{
    const std::string inside = AppendPathName(File::GetCurrentDirectory(), "Inside.dll");
    // Each row is a stored slot and the reason its name is refused. An absolute path is kept when
    // it lies inside the current directory, whereas "Sub/../Scripts.dll" is refused for its '..'
    // although it would resolve to a place inside the folder.
    const struct
    {
        std::string name;
        std::string identifier;
        // Why it is dropped; empty when it is kept.
        std::string why;
    } slots[] = {
        {"GameScripts.dll", "Game", ""},
        {"/elsewhere/GameScripts.dll", "Elsewhere", "is an absolute path outside its folder"},
        {"../../../../elsewhere/GameScripts.dll", "Climbing", "climbs out of its folder with '..'"},
        {"", "Nameless", "is empty"},
        {"", "", ""},
        {inside, "Inside", ""},
        {"Sub/../Scripts.dll", "Sub", "climbs out of its folder with '..'"},
    };
    MonoManager* manager = NewManager();
    // The seven rows fill slots 2 to 8. Slots 0 and 1 come into being unused and must stay as
    // quiet as the row without name and identifier.
    int slot = 2;
    for (const auto& s : slots)
        manager->SetAssemblyName(slot++, s.name, s.identifier);
    manager->GetCustomDlls().insert("Custom.dll");
    manager->GetCustomDlls().insert("/elsewhere/Custom.dll");
    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    // Setting a name does not filter it, so these bytes still carry the refused names and the
    // check is exercised by the readers alone.
    const std::vector<UInt8> bytes = WriteObjectToBytes(*manager);

    for (bool safe : {false, true})
    {
        SCOPED_TRACE(safe ? "converting reader" : "streamed reader");
        MonoManager* copy = NewManager();
        // Capturing starts before the read, because the lines are logged while the manager is
        // being read.
        LogCapture log;
        if (safe)
            SafeReadObjectFromBytes(*copy, tree, bytes);
        else
            EXPECT_EQ(ReadObjectFromBytes(*copy, bytes), int(bytes.size()));
        std::vector<std::string> lines;
        // The setup loop left the counter at 9, and every reader pass has to count from the first
        // row's slot again.
        slot = 2;
        for (const auto& s : slots)
        {
            // A refused name becomes empty but its slot stays, so the later assemblies keep their
            // indices.
            EXPECT_EQ(copy->GetAssemblyPath(slot), s.why.empty() ? s.name : std::string()) << slot;
            // The identifier outlives a refused path: "Elsewhere" still answers 3. The empty
            // identifier of the unused row in slot 6 answers 0, since slot 0 is the first one with
            // an empty identifier.
            EXPECT_EQ(copy->GetAssemblyIndexFromIdentifier(s.identifier), s.identifier.empty() ? 0 : slot) << slot;
            if (!s.why.empty())
                lines.push_back("The field 'm_AssemblyNames[" + std::to_string(slot) + "]' of the MonoManager names the assembly '" + s.name
                    + "', which " + s.why + ": the player opens assemblies only inside its Data folder, and loads none for it");
            ++slot;
        }
        // This line comes last although m_CustomDlls is stored ahead of m_AssemblyNames: the slots
        // are reported first, in index order.
        lines.push_back("The field 'm_CustomDlls' of the MonoManager names the assembly '/elsewhere/Custom.dll', which is an absolute path "
                        "outside its folder: the player opens assemblies only inside its Data folder, and loads none for it");
        // Comparing the whole list also proves that nothing else was logged: four lines for slots
        // 3, 4, 5 and 8, and one for the custom assembly.
        EXPECT_EQ(log.Messages(), lines);
        // A set has no positions to preserve, so the refused entry is removed altogether instead
        // of being left as an empty name.
        EXPECT_EQ(copy->GetCustomDlls(), std::set<std::string>{"Custom.dll"});
        DestroyObject(copy);
    }
    DestroyObject(manager);
}

TEST(MonoManagerStoredForm, TheTimestampKeepsItsThreeFieldsInOrder)
{
    // Every byte of the value is different, so a swapped field or a wrong byte order cannot go
    // unnoticed.
    DateTime stamp;
    stamp.highSeconds = 0x0102;
    stamp.fraction = 0x0304;
    stamp.lowSeconds = 0x05060708;
    const std::vector<UInt8> bytes = SerializeTest::WriteToBytes(stamp);
    // Each field is written low byte first on its own: 0x0102 gives 2, 1, and 0x05060708 gives 8,
    // 7, 6, 5. The timestamp is not treated as one eight-byte number.
    EXPECT_EQ(SerializeTest::HexDump(bytes), SerializeTest::HexDump(SerializeTest::Bytes({2, 1, 4, 3, 8, 7, 6, 5})));
    DateTime swapped;
    // The swapping read takes the same fields high byte first, so the bytes 1, 2 become 0x0102.
    SerializeTest::ReadFromBytes<true>(swapped, SerializeTest::Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(swapped.highSeconds, 0x0102);
    EXPECT_EQ(swapped.fraction, 0x0304);
    EXPECT_EQ(swapped.lowSeconds, 0x05060708u);
}

// Covers the slot rules: setting a name grows the list up to its index, and reading outside the
// list gives an empty path instead of failing.
TEST(MonoManagerSlots, NamesGrowSlotByslotAndUnknownOnesAreEmpty)
{
    MonoManager* manager = NewManager();
    EXPECT_EQ(manager->GetAssemblyCount(), 0);
    EXPECT_EQ(manager->GetAssemblyPath(0), "");
    manager->SetAssemblyName(3, "Late.dll", "late");
    EXPECT_EQ(manager->GetAssemblyCount(), 4);
    EXPECT_EQ(manager->GetAssemblyPath(1), "");
    EXPECT_EQ(manager->GetAssemblyPath(3), "Late.dll");
    // Index 4 equals the count and is the first one past the end; together with -1 it checks both
    // edges of the range.
    EXPECT_EQ(manager->GetAssemblyPath(4), "");
    EXPECT_EQ(manager->GetAssemblyPath(-1), "");
    // Empty identifiers of the grown slots match the empty identifier: the first one wins.
    EXPECT_EQ(manager->GetAssemblyIndexFromIdentifier(""), 0);
    EXPECT_EQ(manager->GetAssemblyIndexFromIdentifier("late"), 3);
    EXPECT_EQ(manager->GetAssemblyIndexFromIdentifier("other"), -1);
    // Slots 1 and 3 now share an identifier. The search runs from the lowest index, so the answer
    // moves from 3 to 1, and filling an existing slot leaves the count at 4.
    manager->SetAssemblyName(1, "Early.dll", "late");
    EXPECT_EQ(manager->GetAssemblyIndexFromIdentifier("late"), 1);
    EXPECT_EQ(manager->GetAssemblyCount(), 4);
    // A negative slot is ignored: nothing is stored, so its identifier cannot be found afterwards.
    manager->SetAssemblyName(-2, "Nothing.dll", "nothing");
    EXPECT_EQ(manager->GetAssemblyIndexFromIdentifier("nothing"), -1);

    // Without loaded images nothing is found in them.
    EXPECT_EQ(manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(manager->GetMonoClass("Object", "HalvoEngine"), nullptr);
    // The identifier "late" does name a slot here, but a known slot without a loaded image still
    // yields no class.
    EXPECT_EQ(manager->GetMonoClassWithAssemblyIdentifier("A", "", "late"), nullptr);
    EXPECT_EQ(manager->CreateInstance("Object", "HalvoEngine"), nullptr);
    DestroyObject(manager);
}

// The map is a global table indexed directly by class ID. It exists once a manager has been
// created and goes away with it, so it may be read only during the manager's life.
TEST(MonoManagerSlots, TheClassMapCoversEveryRegisteredClassAndNothingElse)
{
    MonoManager* manager = NewManager();
    std::vector<int> classes;
    Object::FindAllDerivedClasses(ClassID(Object), &classes, false);
    const int largest = *std::max_element(classes.begin(), classes.end());
    // An assertion rather than an expectation, because the loop below indexes the table and must
    // not run on a null pointer.
    ASSERT_NE(gClassIDToClass, nullptr);
    // Direct indexing needs room for the largest ID itself, hence one more than that, whatever
    // gaps lie between the registered IDs.
    EXPECT_EQ(gClassIDToClassCount, largest + 1);
    // The first entry, one known class and the last valid entry. All are in range, and null only
    // because no runtime has supplied classes.
    for (int classID : {0, int(ClassID(Transform)), largest})
    {
        EXPECT_EQ(manager->ClassIDToMonoClass(classID), nullptr) << classID;
        EXPECT_EQ(gClassIDToClass[classID], nullptr) << classID;
    }
    // Class IDs from files or scripts may lie anywhere.
    for (int classID : {-1, largest + 1, 1 << 30})
    {
        // The value largest + 1 is the first index past the table, so a bounds check that is off
        // by one would be caught here.
        EXPECT_EQ(manager->ClassIDToMonoClass(classID), nullptr) << classID;
        EXPECT_EQ(manager->ClassIDToVTable(classID), nullptr) << classID;
    }
    DestroyObject(manager);
    EXPECT_EQ(gClassIDToClass, nullptr);
    EXPECT_EQ(gClassIDToClassCount, 0);
}

TEST(MonoManagerScripts, FindingAScriptDropsTheRegistryEntriesThatNoLongerResolve)
{
    // Newer objects have lower instance identifiers and sort first in the registry: the walk
    // meets the destroyed script, then the live one, the other script, and last the transform.
    Object* notAScript = Object::Produce(ClassID(Transform));
    // The creation order of these objects decides the order of the walk, so rearranging these
    // lines changes which entries each lookup reaches.
    MonoScript* other = NewScript("Keeper");
    MonoScript* live = NewScript("Mover");
    MonoScript* gone = NewScript("Mover");
    MonoManager* manager = NewManager();
    manager->GetScripts().insert(PPtr<MonoScript>(gone));
    manager->GetScripts().insert(PPtr<MonoScript>(live));
    manager->GetScripts().insert(PPtr<MonoScript>(other));
    PPtr<MonoScript> wrongClass;
    // The reference is set through the identifier, as a typed reference to a script cannot be made
    // from a transform pointer. Stored data can name an object of the wrong class in the same way.
    wrongClass.SetInstanceID(notAScript->GetInstanceID());
    manager->GetScripts().insert(wrongClass);
    // The identifier is taken before the script is destroyed, since the pointer must not be used
    // afterwards.
    const int goneID = gone->GetInstanceID();
    DestroyObject(gone);
    // Cleared so that the dirty bits checked below can come only from the lookup.
    manager->ClearDirty();

    // The walk drops the destroyed entry, finds the live "Mover" next and stops. Four entries
    // become three, and the transform's entry stays because the walk never got to it.
    EXPECT_EQ(manager->FindRuntimeScript("Mover"), live);
    EXPECT_EQ(manager->GetScripts().size(), 3u);
    // The stale entry is erased, not turned into a null reference left in the set.
    EXPECT_EQ(manager->GetScripts().count(PPtr<MonoScript>()), 0u);
    // Dropping an entry changes what the manager would store, so a lookup that prunes must also
    // mark the manager dirty.
    EXPECT_EQ(manager->GetDirtyBits(), 3);
    for (const PPtr<MonoScript>& entry : manager->GetScripts())
        EXPECT_NE(entry.GetInstanceID(), goneID);

    // A walk to the end drops an entry that names an object of another class, too.
    manager->ClearDirty();
    // No script matches, so the walk passes both live scripts and reaches the transform's entry
    // last. Three entries become two, and both scripts remain.
    EXPECT_EQ(manager->FindRuntimeScript("Missing"), nullptr);
    EXPECT_EQ(manager->GetScripts().size(), 2u);
    EXPECT_EQ(manager->GetDirtyBits(), 3);
    EXPECT_EQ(manager->FindRuntimeScript("Keeper"), other);
    // Without the runtime no script has a class: asking for none finds the first live script.
    EXPECT_EQ(manager->FindRuntimeScript(static_cast<MonoClass*>(nullptr)), live);
    DestroyObject(manager);
    DestroyObject(live);
    DestroyObject(other);
    DestroyObject(notAScript);
}
