/*
 * Checks how object references are described, stored, read back and remapped, for the lazy PPtr
 * and for ImmediatePtr, which can also hold a resolved pointer. A reference is stored as two
 * 32-bit numbers: an instance ID and zero, or, with kFileRelativeReferences, a file index and a
 * file ID that the persistent manager translates. Most tests fill a Holder, build its type tree,
 * write it and compare the streamed and the tree-guided reader. File-relative reads need an active
 * namespace on the manager, since the index counts from the file being read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Serialize/Support/AssetTestClasses.h"
#include "Tools/AssetWriter/AssetFileWriter.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializeTestUtility.h"

using namespace SerializeTest;

namespace
{
// References of both kinds, alone and in an array.
struct Holder
{
    PPtr<TextAsset> m_Text;
    ImmediatePtr<Object> m_Immediate;
    std::vector<PPtr<Object>> m_List;
    DECLARE_SERIALIZE(Holder)
};

template <class TransferFunction>
void Holder::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Text);
    TRANSFER(m_Immediate);
    // Written out instead of using TRANSFER because the array needs a meta flag; the flag tests
    // below rely on its elements inheriting kStrongReference.
    transfer.Transfer(m_List, "m_List", kStrongReference);
}

// Maps through a table and records what it was asked.
class TableFunctor : public GenerateIDFunctor
{
public:
    std::map<SInt32, SInt32> table;
    std::vector<std::pair<SInt32, int>> asked;

    SInt32 GenerateInstanceID(SInt32 id, int metaFlags) override
    {
        // The question is recorded before the lookup, so IDs that the table lacks appear in the
        // list too; those are returned unchanged.
        asked.push_back(std::make_pair(id, metaFlags));
        std::map<SInt32, SInt32>::const_iterator found = table.find(id);
        return found != table.end() ? found->second : id;
    }
};

// A live text asset under a fixed instance ID, destroyed with the guard.
struct LiveObject
{
    Object* object;
    explicit LiveObject(int instanceID) { object = Object::Produce(ClassID(TextAsset), instanceID); }
    // Runs when the test's scope ends, even after a failed ASSERT, so that the next test can use
    // the same fixed ID.
    ~LiveObject() { DestroyObject(object); }
};
}

TEST(PPtrTransfer, TypeNamesUseTheClassNameWithoutNamespace)
{
    EXPECT_STREQ(PPtr<Halvo::Component>::GetTypeString().c_str(), "PPtr<Component>");
    // Compares addresses, not text: repeated calls must hand out the same string object.
    EXPECT_EQ(&PPtr<Halvo::Component>::GetTypeString(), &PPtr<Halvo::Component>::GetTypeString());
    EXPECT_STREQ(SerializeTraits<PPtr<TextAsset>>::GetTypeString(nullptr), "PPtr<TextAsset>");
    // An ImmediatePtr names itself PPtr as well, which lets stored data of one kind be read as the
    // other.
    EXPECT_STREQ(SerializeTraits<ImmediatePtr<Halvo::GameObject>>::GetTypeString(nullptr), "PPtr<GameObject>");
    EXPECT_STREQ(SerializeTraits<ImmediatePtr<Halvo::Component>>::GetTypeString(nullptr), "PPtr<Component>");
}

TEST(PPtrTransfer, BothKindsBuildTheSameNode)
{
    Holder holder;
    TypeTree tree = BuildTree(holder);
    const TypeTree* text = FindAttributeInTypeTree(tree, "m_Text");
    const TypeTree* immediate = FindAttributeInTypeTree(tree, "m_Immediate");
    ASSERT_TRUE(text && immediate);
    EXPECT_EQ(text->m_Type, "PPtr<TextAsset>");
    // Two SInt32 children of 4 bytes each make the 8.
    EXPECT_EQ(text->m_ByteSize, 8);
    EXPECT_EQ(text->m_Version, 1);
    // An ASSERT, because front and back below need a list that is not empty.
    ASSERT_EQ(text->m_Children.size(), 2u);
    EXPECT_EQ(text->m_Children.front().m_Name, "m_FileID");
    EXPECT_EQ(text->m_Children.back().m_Name, "m_PathID");
    for (const TypeTree& child : text->m_Children)
    {
        EXPECT_EQ(child.m_Type, "SInt32");
        EXPECT_EQ(child.m_ByteSize, 4);
        EXPECT_EQ(child.m_MetaFlag, kHideInEditorMask);
    }
    EXPECT_EQ(immediate->m_Type, "PPtr<Object>");
    EXPECT_EQ(immediate->m_ByteSize, 8);

    // An immediate reference stored where a PPtr is read (and back) is the same stored data.
    TypeTree immediateAsPPtr = *immediate;
    // Both copies get one name, so that a difference in field names cannot decide the comparison.
    immediateAsPPtr.m_Name = "m_Link";
    TypeTree plain = *FindAttributeInTypeTree(tree, "m_List.Array.data");
    plain.m_Name = "m_Link";
    EXPECT_TRUE(IsStreamedBinaryCompatbile(immediateAsPPtr, plain));
    // Meta flags given to the array reach the references inside it.
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_List.Array.data.m_PathID")->m_MetaFlag, kStrongReference | kHideInEditorMask);
}

TEST(PPtrTransfer, InstanceFormStoresTheIDAndZeroInEitherByteOrder)
{
    Holder holder;
    holder.m_Text.SetInstanceID(-8);
    holder.m_List = {PPtr<Object>::FromInstanceID(-2), PPtr<Object>::FromInstanceID(0)};
    std::vector<UInt8> bytes = WriteToBytes(holder);
    std::vector<UInt8> expected;
    // In order: -8 and 0 for m_Text, two zeros for the null m_Immediate, the count 2, then the
    // pairs -2, 0 and 0, 0. Without file-relative references the first number is the instance ID
    // itself.
    for (SInt32 v : {-8, 0, 0, 0, 2, -2, 0, 0, 0})
        AppendInt(expected, v);
    EXPECT_EQ(HexDump(bytes), HexDump(expected));

    Holder streamed;
    EXPECT_EQ(ReadFromBytes<false>(streamed, bytes), (int)bytes.size());
    EXPECT_EQ(streamed.m_Text.GetInstanceID(), -8);
    ASSERT_EQ(streamed.m_List.size(), 2u);
    EXPECT_EQ(streamed.m_List[0].GetInstanceID(), -2);

    TypeTree tree = BuildTree(holder);
    std::vector<UInt8> swapped = bytes;
    // The swap follows the tree to find the width of each value, so the stream keeps its length
    // and only its byte order changes.
    ASSERT_TRUE(SwapStreamByTree(tree, swapped));
    Holder big;
    // The streamed reader picks its byte order by template argument, and the flag has to agree
    // with it; the tree-guided reader below is told by the flag alone.
    EXPECT_EQ(ReadFromBytes<true>(big, swapped, kSwapEndianess), (int)bytes.size());
    EXPECT_EQ(big.m_Text.GetInstanceID(), -8);
    EXPECT_EQ(big.m_List[0].GetInstanceID(), -2);

    Holder safe;
    SafeReadFromBytes(safe, tree, bytes);
    EXPECT_EQ(safe.m_Text.GetInstanceID(), -8);
    EXPECT_EQ(safe.m_List[0].GetInstanceID(), -2);
    Holder safeBig;
    SafeReadFromBytes(safeBig, tree, swapped, kSwapEndianess);
    EXPECT_EQ(safeBig.m_Text.GetInstanceID(), -8);
}

TEST(PPtrTransfer, ImmediateReferenceReadsBackUnresolved)
{
    EnsureEngineClassesRegistered();
    LiveObject target(10);
    ASSERT_NE(target.object, nullptr);
    Holder holder;
    holder.m_Immediate = target.object;
    std::vector<UInt8> bytes = WriteToBytes(holder);
    SInt32 stored[2];
    // m_Text takes the first 8 bytes, so the immediate reference starts at offset 8. Copying
    // avoids reading integers through a byte pointer.
    std::memcpy(stored, bytes.data() + 8, 8);
    EXPECT_EQ(stored[0], 10);
    EXPECT_EQ(stored[1], 0);

    TypeTree tree = BuildTree(holder);
    Holder streamed, safe;
    ReadFromBytes<false>(streamed, bytes);
    SafeReadFromBytes(safe, tree, bytes);
    for (Holder* read : {&streamed, &safe})
    {
        // The order of these checks matters: asking for the instance ID leaves the reference
        // unresolved, while the conversion to a pointer resolves it.
        EXPECT_FALSE(read->m_Immediate.IsResolved());
        EXPECT_EQ(read->m_Immediate.GetInstanceID(), 10);
        EXPECT_EQ((Object*)read->m_Immediate, target.object);
        EXPECT_TRUE(read->m_Immediate.IsResolved());
    }

    // A null reference reads back unresolved too, holding 1.
    Holder empty;
    bytes = WriteToBytes(empty);
    // streamed still holds the pointer resolved in the loop above, so this read also shows that a
    // null replaces an earlier target.
    ReadFromBytes<false>(streamed, bytes);
    EXPECT_FALSE(streamed.m_Immediate.IsResolved());
    EXPECT_EQ(streamed.m_Immediate.GetInstanceID(), 0);
    EXPECT_EQ((Object*)streamed.m_Immediate, nullptr);
}

TEST(PPtrTransfer, ConvertingReadOfANodeWithoutFileIDKeepsAPPtrButClearsAnImmediate)
{
    EnsureEngineClassesRegistered();
    LiveObject target(12);
    // Stored as an older build wrote it: both references lack "m_FileID".
    Holder holder;
    TypeTree tree = BuildTree(holder);
    for (const char* path : {"m_Text", "m_Immediate"})
    {
        TypeTree* node = FindAttributeInTypeTree(tree, path);
        // The first child is m_FileID. With it gone the node describes a single SInt32, so its
        // size has to drop from 8 to 4 to match the bytes below.
        node->m_Children.pop_front();
        node->m_ByteSize = 4;
    }
    std::vector<UInt8> bytes;
    // 77 and 78 are the numbers left for m_Text and m_Immediate, and 0 is the element count of
    // m_List. Neither 77 nor 78 may turn up as an instance ID.
    for (SInt32 v : {77, 78, 0})
        AppendInt(bytes, v);

    Holder read;
    // Both references start with a value, so that keeping one and clearing the other can be told
    // apart: -6 survives, the pointer to the live object does not.
    read.m_Text.SetInstanceID(-6);
    read.m_Immediate = target.object;
    SafeReadFromBytes(read, tree, bytes);
    EXPECT_EQ(read.m_Text.GetInstanceID(), -6);
    EXPECT_FALSE(read.m_Immediate.IsResolved());
    EXPECT_EQ(read.m_Immediate.GetInstanceID(), 0);
}

TEST(PPtrTransfer, RemappingPassesEveryReferenceThroughTheFunctor)
{
    EnsureEngineClassesRegistered();
    LiveObject target(10);
    Holder holder;
    holder.m_Text.SetInstanceID(12);
    holder.m_Immediate = target.object;
    holder.m_List = {PPtr<Object>::FromInstanceID(0), PPtr<Object>::FromInstanceID(14)};

    TableFunctor functor;
    functor.table = {{12, 40}, {10, 20}, {0, 0}, {14, 16}};
    RemapPPtrTransfer remap(0);
    remap.SetGenerateIDFunctor(&functor);
    remap.Transfer(holder, "Base");

    EXPECT_EQ(holder.m_Text.GetInstanceID(), 40);
    // The new ID replaces the resolved pointer. Had the pointer stayed, the reference would still
    // answer 10 instead of 20.
    EXPECT_FALSE(holder.m_Immediate.IsResolved());
    EXPECT_EQ(holder.m_Immediate.GetInstanceID(), 20);
    EXPECT_EQ(holder.m_List[1].GetInstanceID(), 16);
    // The array's flags reach each element; the stack is as it was afterwards.
    std::vector<std::pair<SInt32, int>> expected = {{12, 0}, {10, 0}, {0, kStrongReference}, {14, kStrongReference}};
    // The order is that of Holder::Transfer, and the null element is asked about like the others.
    // The two single fields carry no flags.
    EXPECT_EQ(functor.asked, expected);
    EXPECT_EQ(remap.GetCurrentMetaFlags(), 0);
}

TEST(PPtrTransfer, RemapFunctorRules)
{
    // A row gives an ID, the meta flags of its field and the flags of the functor. Together the
    // rows fix which rule wins: ID 5 maps to 50, yet it stays 5 with kKeepReferenceOnRemap, and
    // becomes 0 when it is clearable and clearing was asked for.
    struct Case
    {
        const char* what;
        SInt32 id;
        int metaFlags;
        int remapFlags;
        SInt32 expected;
    };
    // 5 is in the map (to 50); 7 is not; no file knows either.
    const Case cases[] = {
        {"mapped", 5, 0, 0, 50},
        {"unmapped kept", 7, 0, 0, 7},
        {"clearable cleared when asked", 5, kClearableReference, kRemapClearClearableReferences, 0},
        {"clearable kept otherwise", 5, kClearableReference, 0, 50},
        {"keep-on-remap wins over the map", 5, kKeepReferenceOnRemap, 0, 5},
        {"clear-if-not-remapped, unmapped", 7, kClearIfNotRemapped, 0, 0},
        {"clear-if-not-remapped, mapped", 5, kClearIfNotRemapped, 0, 50},
        {"run-time object, only persistent", 7, 0, kRemapOnlyPersistentReferences, 0},
        {"mapped, only persistent", 5, 0, kRemapOnlyPersistentReferences, 50},
        {"null stays null", 0, 0, kRemapOnlyPersistentReferences, 0},
    };
    RemapFunctor::InstanceIDMap map = {{5, 50}};
    for (const Case& c : cases)
    {
        // The flags are fixed at construction, hence a functor per row. Under
        // kRemapOnlyPersistentReferences the map still counts: 5 becomes 50 although no file holds
        // it, while the unmapped 7 becomes 0.
        RemapFunctor functor(map, c.remapFlags);
        EXPECT_EQ(functor.GenerateInstanceID(c.id, c.metaFlags), c.expected) << c.what;
    }
}

TEST(PPtrTransfer, CollectorFollowsStrongReferencesOnceThroughACycle)
{
    AssetTest::RegisterClasses();
    AssetTest::Item* a = AssetTest::MakeItem(1, "a");
    AssetTest::Item* b = AssetTest::MakeItem(2, "b");
    AssetTest::Item* c = AssetTest::MakeItem(3, "c");
    AssetTest::Item* weak = AssetTest::MakeItem(4, "weak");
    a->m_Owned = {PPtr<Object>(b)};
    // The references form loops, a to b to a and b to c to b, so the walk ends only if the
    // collector does not enter an object a second time.
    b->m_Owned = {PPtr<Object>(c), PPtr<Object>(a)};
    c->m_Owned = {PPtr<Object>(b)};
    // Not strong: not collected.
    a->m_Link = weak;

    std::set<SInt32> collected;
    // The collector fills the set it is given, which therefore has to outlive the walk.
    IDCollectorFunctor collector(collected);
    RemapPPtrTransfer remap(0);
    remap.SetGenerateIDFunctor(&collector);
    a->VirtualRedirectTransfer(remap);
    EXPECT_EQ(collected, (std::set<SInt32>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}));
    // Collecting reuses the remapping pass, so the functor has to return the IDs as they were;
    // otherwise gathering would alter the objects.
    EXPECT_EQ(a->m_Owned[0].GetInstanceID(), b->GetInstanceID());
    for (Object* o : {(Object*)a, (Object*)b, (Object*)c, (Object*)weak})
        DestroyObject(o);
}

// The shape of a game object's component list: class IDs paired with immediate references.
struct ComponentList
{
    std::vector<std::pair<int, ImmediatePtr<Object>>> m_Component;
    DECLARE_SERIALIZE(ComponentList)
};

template <class TransferFunction>
void ComponentList::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Component);
}

TEST(PPtrTransfer, PairsWithImmediateReferencesGoThroughEveryKind)
{
    LiveObject target(10);
    ComponentList list;
    list.m_Component.push_back(std::make_pair(4, ImmediatePtr<Object>(target.object)));
    list.m_Component.push_back(std::make_pair(5, ImmediatePtr<Object>()));
    TypeTree tree = BuildTree(list);
    // The path goes through the array's element, data, to the pair's second half, which must be an
    // ordinary reference node.
    EXPECT_EQ(FindAttributeInTypeTree(tree, "m_Component.Array.data.second")->m_Type, "PPtr<Object>");
    std::vector<UInt8> bytes = WriteToBytes(list);

    ComponentList streamed, safe;
    ReadFromBytes<false>(streamed, bytes);
    SafeReadFromBytes(safe, tree, bytes);
    for (ComponentList* read : {&streamed, &safe})
    {
        ASSERT_EQ(read->m_Component.size(), 2u);
        EXPECT_EQ(read->m_Component[0].first, 4);
        EXPECT_EQ(read->m_Component[0].second.GetInstanceID(), 10);
        EXPECT_EQ((Object*)read->m_Component[0].second, target.object);
        EXPECT_EQ(read->m_Component[1].second.GetInstanceID(), 0);
    }

    TableFunctor functor;
    // The table holds only the reference's ID. The null component passes through unchanged, and
    // the class ID 4 is a plain int that the functor must not alter.
    functor.table = {{10, 30}};
    RemapPPtrTransfer remap(0);
    remap.SetGenerateIDFunctor(&functor);
    remap.Transfer(streamed, "Base");
    EXPECT_EQ(streamed.m_Component[0].second.GetInstanceID(), 30);
    EXPECT_EQ(streamed.m_Component[0].first, 4);
}

// File-relative references, translated against a file with two external references.
class FileRelativePPtr : public AssetFileFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the manager is used, and TearDown mirrors it by popping the
        // namespace before the base tears down.
        AssetFileFixture::SetUp();
        FileIdentifier a, b;
        a.pathName = "Library/A";
        b.pathName = "level2";
        AssetFileWriter writer("reading");
        // The order of these calls sets the indexes: 0 means the file itself, 1 is Library/A and 2
        // is level2.
        writer.AddExternal(a);
        writer.AddExternal(b);
        m_Image = writer.Build();
        ASSERT_TRUE(Manager().LoadMemoryStream("reading", m_Image.data(), (int)m_Image.size()));
        // From here on the manager resolves file indexes against "reading". The false asks for a
        // lookup only, as the path is already registered by the load.
        Manager().PushActiveNameSpace(Manager().InsertPathName("reading", false));
    }
    void TearDown() override
    {
        Manager().PopActiveNameSpace();
        AssetFileFixture::TearDown();
    }

    // Streams of one reference of each kind and an array of one, all given the same pair.
    static std::vector<UInt8> Pairs(SInt32 fileIndex, SInt32 fileID)
    {
        // Seven numbers in Holder's field order: the pair for m_Text, the pair for m_Immediate,
        // the element count 1 and the pair for that element.
        std::vector<UInt8> bytes;
        for (SInt32 v : {fileIndex, fileID, fileIndex, fileID, 1, fileIndex, fileID})
            AppendInt(bytes, v);
        return bytes;
    }

    // A member, so the image's bytes outlast TearDown.
    std::vector<UInt8> m_Image;
};

TEST_F(FileRelativePPtr, StoredPairsBecomeInstanceIDs)
{
    const int seven = Manager().GetInstanceIDFromPathAndFileID("reading", 7);
    // The spelling differs from the stored "level2" on purpose: paths are matched ignoring case,
    // so this is the ID that index 2 must give.
    const int elsewhere = Manager().GetInstanceIDFromPathAndFileID("LEVEL2", 7);
    struct Case
    {
        SInt32 fileIndex, fileID;
        int expected;
    };
    // File ID 0 is null whatever the index. Index 2 leads to level2, while 3 lies past the two
    // external references and -1 before the first, so both read as null.
    const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {0, 7, seven}, {2, 7, elsewhere}, {3, 7, 0}, {-1, 7, 0}};
    Holder holder;
    TypeTree tree = BuildTree(holder);
    for (const Case& c : cases)
    {
        std::vector<UInt8> bytes = Pairs(c.fileIndex, c.fileID);
        Holder streamed, safe;
        ReadFromBytes<false>(streamed, bytes, kFileRelativeReferences);
        SafeReadFromBytes(safe, tree, bytes, kFileRelativeReferences);
        for (Holder* read : {&streamed, &safe})
        {
            EXPECT_EQ(read->m_Text.GetInstanceID(), c.expected) << c.fileIndex << ", " << c.fileID;
            EXPECT_EQ(read->m_Immediate.GetInstanceID(), c.expected);
            EXPECT_FALSE(read->m_Immediate.IsResolved());
            ASSERT_EQ(read->m_List.size(), 1u);
            EXPECT_EQ(read->m_List[0].GetInstanceID(), c.expected);
        }
    }
    // A pair not asked about before gets its ID on first read, the same on every later read.
    Holder first, second;
    ReadFromBytes<false>(first, Pairs(0, 8), kFileRelativeReferences);
    ReadFromBytes<false>(second, Pairs(0, 8), kFileRelativeReferences);
    EXPECT_NE(first.m_Text.GetInstanceID(), 0);
    EXPECT_EQ(first.m_Text.GetInstanceID(), second.m_Text.GetInstanceID());
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("reading", 8), first.m_Text.GetInstanceID());
}

TEST_F(FileRelativePPtr, StoredNodeWithoutPathIDReadsAsNull)
{
    Holder holder;
    TypeTree tree = BuildTree(holder);
    for (const char* path : {"m_Text", "m_Immediate"})
    {
        TypeTree* node = FindAttributeInTypeTree(tree, path);
        // The last child is m_PathID, so only the file index remains in the stored node.
        node->m_Children.pop_back();
        node->m_ByteSize = 4;
    }
    std::vector<UInt8> bytes;
    // One file index for each of the two references, then the element count of m_List.
    for (SInt32 v : {0, 0, 0})
        AppendInt(bytes, v);
    Holder read;
    // Unlike the instance-ID read of a node without m_FileID, which keeps the old value, this read
    // has to overwrite -6 with null.
    read.m_Text.SetInstanceID(-6);
    SafeReadFromBytes(read, tree, bytes, kFileRelativeReferences);
    EXPECT_EQ(read.m_Text.GetInstanceID(), 0);
    EXPECT_EQ(read.m_Immediate.GetInstanceID(), 0);
}

TEST_F(FileRelativePPtr, WrittenReferencesNameTheirFileAndObject)
{
    Holder holder;
    holder.m_Text.SetInstanceID(Manager().GetInstanceIDFromPathAndFileID("level2", 4));
    Object* runTime = Object::Produce(AssetTest::kBlobClassID);
    holder.m_Immediate = runTime;
    holder.m_List = {PPtr<Object>::FromInstanceID(Manager().GetInstanceIDFromPathAndFileID("reading", 9))};
    std::vector<UInt8> bytes = WriteToBytes(holder, kFileRelativeReferences);
    std::vector<UInt8> expected;
    // level2 is external reference 2, giving 2, 4. The run-time object belongs to no file and
    // becomes 0, 0. After the count 1, the element lies in "reading" itself, giving 0, 9.
    for (SInt32 v : {2, 4, 0, 0, 1, 0, 9})
        AppendInt(expected, v);
    EXPECT_EQ(HexDump(bytes), HexDump(expected));
    DestroyObject(runTime);
}

// The class of a stored reference's target is known before the target loads: a reference to an
// object of another class reads as missing, whether the target is stored or already live.
TEST_F(FileRelativePPtr, AReferenceToAnObjectOfAnotherClassReadsAsMissing)
{
    Object* storedGameObject = Object::Produce(ClassID(GameObject));
    Object* storedText = Object::Produce(ClassID(TextAsset));
    storedGameObject->Reset();
    storedText->Reset();
    AssetFileWriter writer("typed");
    writer.AddObject(*storedGameObject, 1);
    writer.AddObject(*storedText, 2);
    const std::vector<UInt8> image = writer.Build();
    // The image already holds both records, so destroying the objects leaves file IDs 1 and 2
    // known only from the file.
    DestroyObject(storedGameObject);
    DestroyObject(storedText);
    ASSERT_TRUE(Manager().LoadMemoryStream("typed", image.data(), (int)image.size()));
    // Pushed above "reading", so index 0 now means "typed". It has to be popped again at the end
    // of the test, before TearDown pops the other.
    Manager().PushActiveNameSpace(Manager().InsertPathName("typed", false));
    // File IDs 5 and 6 have no record in the image, so the class of these targets can come only
    // from the live objects.
    Object* liveGameObject = Object::Produce(ClassID(GameObject), Manager().GetInstanceIDFromPathAndFileID("typed", 5));
    Object* liveText = Object::Produce(ClassID(TextAsset), Manager().GetInstanceIDFromPathAndFileID("typed", 6));

    struct Case
    {
        SInt32 fileID;
        bool kept;
    };
    // File ID 7 holds nothing yet: its class is unknown and it is left to load when used.
    const Case cases[] = {{1, false}, {2, true}, {5, false}, {6, true}, {7, true}};
    Holder holder;
    TypeTree tree = BuildTree(holder);
    for (const Case& c : cases)
    {
        const int target = Manager().GetInstanceIDFromPathAndFileID("typed", c.fileID);
        const std::vector<UInt8> bytes = Pairs(0, c.fileID);
        Holder streamed, swapped, safe;
        LogCapture log;
        {
            const std::string readerPath = "reader";
            // Names the object being read for the message. It covers only the first of the three
            // reads, and 12 is the file ID that the message must repeat.
            ScopedObjectBeingRead beingRead(*liveText, readerPath, 12);
            ReadFromBytes<false>(streamed, bytes, kFileRelativeReferences);
        }
        std::vector<UInt8> big = bytes;
        ASSERT_TRUE(SwapStreamByTree(tree, big));
        ReadFromBytes<true>(swapped, big, kFileRelativeReferences | kSwapEndianess);
        SafeReadFromBytes(safe, tree, bytes, kFileRelativeReferences);
        for (Holder* read : {&streamed, &swapped, &safe})
        {
            // m_Text takes a TextAsset, so the GameObjects at file IDs 1 and 5 read as 0. ID 7 has
            // no known class and is kept.
            EXPECT_EQ(read->m_Text.GetInstanceID(), c.kept ? target : 0) << c.fileID;
            // References to any object keep every target.
            EXPECT_EQ(read->m_Immediate.GetInstanceID(), target) << c.fileID;
            ASSERT_EQ(read->m_List.size(), 1u);
            EXPECT_EQ(read->m_List[0].GetInstanceID(), target) << c.fileID;
        }
        if (c.kept)
            EXPECT_EQ(log.Count(), 0u) << c.fileID;
        else
        {
            // One line for each of the three readers. m_Immediate and m_List hold the same target
            // but accept any Object, so they add none.
            EXPECT_EQ(log.CountContaining("The field 'm_Text' of "), 3) << c.fileID;
            EXPECT_EQ(log.CountContaining("refers to a GameObject where a TextAsset belongs; it reads as missing"), 3);
            EXPECT_TRUE(log.Contains("of the TextAsset with file ID 12 in 'reader'"));
        }
    }
    DestroyObject(liveGameObject);
    DestroyObject(liveText);
    Manager().PopActiveNameSpace();
}
