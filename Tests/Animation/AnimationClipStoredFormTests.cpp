// The stored form of clips and their curves: the tree, the stream laid out by hand in both byte
// orders, fixture files written by the asset writer and read back through the persistent
// manager, and stored clips that must be refused or mended.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Animation/Support/ClipTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>

namespace
{
// These tests pin down how a clip is laid out in bytes and what loading does with data it cannot
// use as it stands. Clips built in memory are written to bytes, checked against a stream laid out
// by hand or damaged at a computed offset, and read back through four readers: streamed and
// converting, each in both byte orders. The tree from ClipTree drives both the byte swap and the
// converting reader, so a change of the stored fields shows in several tests at once. Clips are
// compared through ClipTest::Describe and messages through LogCapture. The infinity below marks a
// stepped slope in float and vector curves.
const float kStoredStep = std::numeric_limits<float>::infinity();

// A stream laid out by hand in either byte order: numbers turned over, strings as they are.
struct OrderedStream
{
    // Read by Word alone; every number passes through Word, so this one flag settles the order of
    // the whole stream.
    bool bigEndian;
    std::vector<UInt8> bytes;

    // Appends four bytes, highest first for big-endian and lowest first otherwise: 1000 (0x3E8)
    // becomes 00 00 03 E8 or E8 03 00 00. The shifts make the result independent of the machine
    // running the test.
    OrderedStream& Word(UInt32 word)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UInt8(bigEndian ? word >> (24 - 8 * i) : word >> (8 * i)));
        return *this;
    }
    OrderedStream& Int(SInt32 value) { return Word(UInt32(value)); }
    // The bits are copied, not converted, so an infinite slope reaches the stream exactly and
    // takes the same byte turning as an integer.
    OrderedStream& Float(float value)
    {
        UInt32 word;
        std::memcpy(&word, &value, 4);
        return Word(word);
    }
    OrderedStream& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Float(value);
        return *this;
    }
    // A length, the characters, then zeros up to a multiple of four. The padding is measured on
    // the whole stream, which works because everything before the string already ends on such a
    // boundary: "Bc" takes 4 + 2 + 2 bytes, while "Hand" takes 4 + 4 and needs no zeros.
    OrderedStream& String(const std::string& text)
    {
        Int(SInt32(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// The clip of the hand-laid stream: one key in each kind of curve, each with its own wrap codes.
AnimationClip* NewHandClip()
{
    // The caller owns the clip. What is set here must match HandStream number for number, so
    // change the two together.
    AnimationClip* clip = ClipTest::NewClip("Hand");
    clip->SetSampleRate(24.0f);
    AnimationClip::QuaternionCurve rotation;
    rotation.path = "A";
    // Time, value, in-slope and out-slope count on from 0.5 through 1 to 12 without a repeat, so
    // two fields written in the wrong order cannot pass for each other.
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(1, 2, 3, 4), Quaternionf(5, 6, 7, 8), Quaternionf(9, 10, 11, 12)));
    rotation.curve.SetPreInfinity(kWrapRepeat);
    rotation.curve.SetPostInfinity(kWrapBounce);
    clip->GetRotationCurves().push_back(rotation);
    AnimationClip::Vector3Curve position;
    position.path = "Bc";
    // The last out-slope component is the step marker, which has to survive writing and reading
    // instead of being refused as a bad number.
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.5f, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, kStoredStep)));
    // Only the code before the first key is set; the one after the last key keeps its default,
    // which HandStream expects as kCurveWrapClamp.
    position.curve.SetPreInfinity(kWrapBounce);
    clip->GetPositionCurves().push_back(position);
    AnimationClip::FloatCurve value;
    value.path = "Def";
    value.attribute = "speed";
    value.classID = 114;
    // The reference is made from a bare instance ID and appears in the stream as two words, 6 and
    // then 0.
    value.script = PPtr<MonoScript>::FromInstanceID(6);
    value.curve.AddKey(KeyframeTpl<float>(2.5f, -1.0f, 0.25f, 0.125f));
    clip->GetFloatCurves().push_back(value);
    AnimationEvent event;
    event.time = 0.75f;
    event.functionName = "Hop";
    event.data = "high";
    event.messageOptions = 3;
    clip->AddEvent(event);
    return clip;
}

// Builds the bytes NewHandClip should give without using the engine's writer, so an error in the
// writer cannot hide in the expected result. The sections add up to 8 (name) + 76 (rotation) + 64
// (position) + 4 (scale) + 64 (float) + 4 (rate) + 28 (events) = 248 bytes in either order.
std::vector<UInt8> HandStream(bool bigEndian)
{
    OrderedStream s{bigEndian, {}};
    s.String("Hand");
    // Rotation curves: the curve (keys, codes), then the path.
    s.Int(1).Int(1).Floats({0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).Int(kCurveWrapRepeat).Int(kCurveWrapBounce).String("A");
    // The first 1 counts the curves and the second the keys of this curve. Ten floats follow: one
    // time and three vectors of three.
    s.Int(1).Int(1).Floats({1.5f, 1, 2, 3, 4, 5, 6, 7, 8, kStoredStep}).Int(kCurveWrapBounce).Int(kCurveWrapClamp).String("Bc");
    // No scale curves.
    s.Int(0);
    // Float curves: curve, attribute, path, class, script.
    s.Int(1).Int(1).Floats({2.5f, -1.0f, 0.25f, 0.125f}).Int(kCurveWrapClamp).Int(kCurveWrapClamp);
    // The attribute is stored before the path, although NewHandClip fills the path first; the
    // stored order is what counts here.
    s.String("speed").String("Def").Int(114).Int(6).Int(0);
    s.Float(24.0f);
    s.Int(1).Float(0.75f).String("Hop").String("high").Int(3);
    return s.bytes;
}

// Builds the tree from a temporary clip on the first call and returns the same tree afterwards. It
// is static because callers keep references into it and the temporary clip is gone once the block
// ends.
const TypeTree& ClipTree()
{
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        AnimationClip clip(kCreateObjectFromNonMainThread);
        GenerateTypeTree(clip, tree);
        built = true;
    }
    return tree;
}

// Finds a direct child by name and returns a reference into the given tree. A missing name records
// a failure that does not stop the test, and an empty static node is returned so that there is
// still something to refer to.
const TypeTree& Child(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.m_Children)
    {
        if (child.m_Name == name)
            return child;
    }
    static TypeTree missing;
    ADD_FAILURE() << "no " << name << " under " << node.m_Name;
    return missing;
}

// Gives each child as "name:type" in tree order, so one comparison covers names, types, order and
// the number of fields.
std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    return names;
}

// The values are indexes into kStoredReaderNames, so a reader added here needs its name at the
// same position there.
enum StoredReader
{
    kReadStreamed,
    kReadStreamedSwapped,
    kReadConverting,
    kReadConvertingSwapped,
};
const char* const kStoredReaderNames[] = {"streamed", "streamed, other byte order", "converting", "converting, other byte order"};

// True for the readers that must be given big-endian bytes; ReadStored and the key count test
// choose their input by it.
bool ReadsOtherByteOrder(StoredReader reader)
{
    return reader == kReadStreamedSwapped || reader == kReadConvertingSwapped;
}

// Reads a stream, already in the reader's byte order, into the clip by one of the readers.
void ReadStoredAsIs(AnimationClip& clip, StoredReader reader, const std::vector<UInt8>& bytes)
{
    const int length = int(bytes.size());
    // The cacher is built over the caller's bytes, which have to stay alive and unchanged until
    // the transfer has ended.
    MemoryCacherRead cacher(bytes.data(), length);
    if (reader == kReadStreamed)
    {
        // This reader has the byte order fixed by its template argument and follows the clip's own
        // fields without a tree.
        StreamedBinaryRead<false> read;
        read.Init(0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else if (reader == kReadStreamedSwapped)
    {
        StreamedBinaryRead<true> read;
        read.Init(0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else
    {
        SafeBinaryRead read;
        // The converting reader is also given a tree describing the stored fields. Here it is the
        // clip's current tree, so stored and expected layouts agree. The byte order is a flag at
        // run time, not a template argument.
        read.Init(ClipTree(), 0, length, reader == kReadConvertingSwapped ? kSwapEndianess : 0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
}

// Reads a native stream, turned over first for the readers of the other byte order.
void ReadStored(AnimationClip& clip, StoredReader reader, std::vector<UInt8> bytes)
{
    if (ReadsOtherByteOrder(reader))
    {
        // The swap needs the tree to tell numbers, which are turned over, from string characters,
        // which are not. It works on this function's own copy, so a test can pass one native
        // stream to all four readers. If it fails, the assertion leaves only this helper, and the
        // clip stays unread.
        ASSERT_TRUE(SwapStreamToBigEndian(ClipTree(), bytes, 0, &clip));
    }
    ReadStoredAsIs(clip, reader, bytes);
}

// Puts all captured messages into one text, one to a line, so that a failed expectation can print
// them.
std::string Joined(const LogCapture& log)
{
    std::string text;
    for (const std::string& message : log.Messages())
        text += message + "\n";
    return text;
}
} // namespace

// Objects handed to Keep are destroyed in TearDown, which also runs when an assertion leaves a
// test early. Keep returns its argument with its own type, so creating and registering an object
// fit in one expression.
class AnimationClipStoredForm : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    // Destroyed in the order they were added. An object that a test destroys itself must not be
    // put here.
    std::vector<Object*> m_Objects;
};

TEST_F(AnimationClipStoredForm, TheTreeListsTheFieldsAndTheCurveRecordsInStoredOrder)
{
    const TypeTree& tree = ClipTree();
    EXPECT_EQ(tree.m_Type, "AnimationClip");
    EXPECT_EQ(tree.m_Version, 2);
    // The whole list is compared, so adding, renaming, retyping or moving a field fails here; each
    // of these changes the layout of stored clips.
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Name:string", "m_RotationCurves:vector", "m_PositionCurves:vector",
                                    "m_ScaleCurves:vector", "m_FloatCurves:vector", "m_SampleRate:float", "m_Events:vector"}));
    // Only the low byte of the flags is compared; higher bits may differ without failing. The
    // sample rate is the contrast, with 0 there.
    for (const char* field : {"m_RotationCurves", "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves", "m_Events"})
        EXPECT_EQ(Child(tree, field).m_MetaFlag & 0xFF, 1) << field;
    EXPECT_EQ(Child(tree, "m_SampleRate").m_MetaFlag & 0xFF, 0);

    // One row for each kind of curve. The position and scale rows share the record type
    // Vector3Curve, and only the float row has more than a curve and a path.
    const struct
    {
        const char* field;
        const char* element;
        std::vector<std::string> children;
        const char* valueType;
    } records[] = {
        {"m_RotationCurves", "QuaternionCurve", {"curve:AnimationCurve", "path:string"}, "Quaternionf"},
        {"m_PositionCurves", "Vector3Curve", {"curve:AnimationCurve", "path:string"}, "Vector3f"},
        {"m_ScaleCurves", "Vector3Curve", {"curve:AnimationCurve", "path:string"}, "Vector3f"},
        {"m_FloatCurves", "FloatCurve",
            {"curve:AnimationCurve", "attribute:string", "path:string", "classID:int", "script:PPtr<MonoScript>"}, "float"},
    };
    for (const auto& r : records)
    {
        SCOPED_TRACE(r.field);
        // A vector node holds one Array node, and the last child of that array describes an
        // element. The steps down from m_Curve and m_Events below take the same way.
        const TypeTree& array = Child(tree, r.field).m_Children.front();
        ASSERT_EQ(array.m_Name, "Array");
        const TypeTree& element = array.m_Children.back();
        EXPECT_EQ(element.m_Name, "data");
        EXPECT_EQ(element.m_Type, r.element);
        EXPECT_EQ(ChildNames(element), r.children);
        const TypeTree& curve = Child(element, "curve");
        EXPECT_EQ(curve.m_Version, 2);
        EXPECT_EQ(ChildNames(curve), (std::vector<std::string>{"m_Curve:set", "m_PreInfinity:int", "m_PostInfinity:int"}));
        for (const TypeTree& field : curve.m_Children)
            EXPECT_EQ(field.m_MetaFlag & 0xFF, 1) << field.m_Name;
        const TypeTree& keyArray = Child(curve, "m_Curve").m_Children.front();
        EXPECT_EQ(keyArray.m_Type, "Array");
        const TypeTree& key = keyArray.m_Children.back();
        EXPECT_EQ(key.m_Name, "data");
        EXPECT_EQ(key.m_Type, "Keyframe");
        // A std::string is needed here because the expectation joins it to literals, and two C
        // strings cannot be added.
        const std::string value = r.valueType;
        EXPECT_EQ(ChildNames(key),
            (std::vector<std::string>{"time:float", "value:" + value, "inSlope:" + value, "outSlope:" + value}));
    }
    const TypeTree& event = Child(tree, "m_Events").m_Children.front().m_Children.back();
    EXPECT_EQ(event.m_Type, "AnimationEvent");
    EXPECT_EQ(ChildNames(event),
        (std::vector<std::string>{"time:float", "functionName:string", "data:string", "messageOptions:int"}));
}

// 13 floats a rotation key, 10 a vector key, 4 a float key; the wrap codes and every other number
// in the file's byte order.
TEST_F(AnimationClipStoredForm, AClipWritesTheHandLaidStreamInBothByteOrders)
{
    // The clip is checked in two steps: its bytes against the hand-laid stream, then those bytes
    // through each reader. A mistake shared by writer and readers would pass the second step but
    // not the first.
    AnimationClip* clip = Keep(NewHandClip());
    const std::vector<UInt8> written = WriteObjectToBytes(*clip);
    EXPECT_EQ(written, HandStream(false));
    std::vector<UInt8> swapped = written;
    ASSERT_TRUE(SwapStreamToBigEndian(ClipTree(), swapped, 0, clip));
    EXPECT_EQ(swapped, HandStream(true));

    const std::string expected = ClipTest::Describe(*clip);
    for (StoredReader reader : {kReadStreamed, kReadStreamedSwapped, kReadConverting, kReadConvertingSwapped})
    {
        SCOPED_TRACE(kStoredReaderNames[reader]);
        // The target starts with another name and no curves, so an equal description can only come
        // from what was read.
        AnimationClip* read = Keep(ClipTest::NewClip("Empty"));
        LogCapture log;
        ReadStored(*read, reader, written);
        EXPECT_EQ(ClipTest::Describe(*read), expected);
        // A sound stream has to load silently; a warning fails the test even when the clip comes
        // out right.
        EXPECT_EQ(log.Count(), 0u);
    }
}

// Codes are kept as stored: one no mode maps to behaves as repeat, and reads back as hold-last.
TEST_F(AnimationClipStoredForm, StoredWrapCodesAreKeptAsTheyStand)
{
    // The name is five letters long, so with its length word and padding it fills the 12 bytes
    // counted in the offset below. Another name length could move the code.
    AnimationClip* clip = Keep(ClipTest::NewClip("Codes"));
    AnimationClip::FloatCurve record;
    record.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    record.curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
    clip->GetFloatCurves().push_back(record);
    std::vector<UInt8> bytes = WriteObjectToBytes(*clip);
    // The post code follows the float curve's two keys: name (12 bytes), three empty lists, the
    // count, the key count, 8 floats and the pre code.
    const size_t postCode = 12 + 12 + 4 + 4 + 32 + 4;
    // Checks that the computed offset, 68, really holds the post code before it is overwritten. If
    // the layout changes, the test stops here instead of damaging some other field.
    ASSERT_EQ(bytes[postCode], kCurveWrapClamp);
    bytes[postCode] = 7;
    AnimationClip* read = Keep(ClipTest::NewClip("Read"));
    ReadStored(*read, kReadStreamed, bytes);
    const AnimationCurve& curve = read->GetFloatCurves().at(0).curve;
    EXPECT_EQ(curve.GetPostInfinityCode(), 7);
    EXPECT_EQ(curve.GetPostInfinity(), kWrapHoldLast);
    // The keys span 0 to 1, so a repeating curve takes 1.25 back to 0.25. Holding the last key
    // would give that key's value, 1, instead.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.25f), curve.Evaluate(0.25f));
}

// The fixture clip with every curve kind and events, written to files by the asset writer in
// either byte order and loaded back the way a scene's assets are.
TEST_F(AnimationClipStoredForm, FixtureFilesOfBothByteOrdersLoadBackWhole)
{
    TemporaryFolder folder("clips");
    ASSERT_FALSE(folder.GetPath().empty());
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string path = folder.Join(bigEndian ? "big" : "little");
        // One manager is in place while the objects are made and written, and a second one does
        // the loading, so the lookups by path and file ID rest on the file alone.
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        std::string expected;
        {
            TextAsset* walker = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
            walker->SetName("Walker");
            TextAsset* runner = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
            runner->SetName("Runner");
            // The fixture clip refers to both text assets. All three go into the same file, so the
            // references can be found again when it is loaded.
            AnimationClip* clip = ClipTest::NewFixtureClip("Fixture", PPtr<Object>(walker), PPtr<Object>(runner));
            // Taken before the originals are destroyed, since the loaded clip has nothing else
            // left to be compared with.
            expected = ClipTest::Describe(*clip);
            AssetFileWriter writer(path, SerializedFile::kCurrentFormatVersion, bigEndian);
            // The number is the object's file ID; the loaded clip is looked up by the same 1
            // further down, and the text assets by 2 and 3.
            writer.AddObject(*clip, 1);
            writer.AddObject(*walker, 2);
            writer.AddObject(*runner, 3);
            ASSERT_TRUE(writer.WriteFile(path));
            // With the originals gone, the lookup after loading cannot return one of them by
            // accident.
            for (Object* object : {static_cast<Object*>(clip), static_cast<Object*>(walker), static_cast<Object*>(runner)})
                DestroyObject(object);
        }
        manager.reset(new PathNamePersistentManager(0, 2));
        LogCapture log;
        ASSERT_EQ(manager->LoadFileCompletely(path, nullptr, -1), 0);
        Object* loaded = Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, 1));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetClassID(), ClassID(AnimationClip));
        EXPECT_EQ(ClipTest::Describe(*static_cast<AnimationClip*>(loaded)), expected);
        EXPECT_EQ(log.Count(), 0u) << Joined(log);
        // The file IDs are turned into instance IDs by the manager, so the loaded objects have to
        // be destroyed before it is reset.
        for (SInt32 fileID : {1, 2, 3})
            DestroyObject(Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, fileID)));
        manager.reset();
    }
}

// Keys that are no numbers cannot be evaluated: the clip is refused, by any reader, with a line
// naming it and what is wrong. The step marker of float and vector curves is a number here.
TEST_F(AnimationClipStoredForm, StoredKeysThatAreNoNumbersRefuseTheClip)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row damages one number of one key. Plus infinity is refused in a rotation slope, though
    // NewHandClip stores it in a position slope and it is accepted; the float slope therefore has
    // to use minus infinity to be refused. The lambdas capture nothing, as a plain function
    // pointer requires, so the number is passed in.
    const struct
    {
        const char* what;
        void (*damage)(AnimationClip&, float);
        float number;
        const char* problem;
    } cases[] = {
        {"rotation time", [](AnimationClip& c, float n) { c.GetRotationCurves()[0].curve.GetKey(1).time = n; }, nan,
            "the rotation curve of '' key 1 has a time that is not a finite number"},
        {"rotation slope", [](AnimationClip& c, float n) { c.GetRotationCurves()[0].curve.GetKey(0).outSlope.y = n; }, kStoredStep,
            "the rotation curve of '' key 0 has an out-slope that is not a finite number"},
        {"position value", [](AnimationClip& c, float n) { c.GetPositionCurves()[0].curve.GetKey(2).value.z = n; }, -kStoredStep,
            "the position curve of 'Body' key 2 has a value that is not a finite number"},
        {"scale in-slope", [](AnimationClip& c, float n) { c.GetScaleCurves()[0].curve.GetKey(0).inSlope.x = n; }, nan,
            "the scale curve of 'Body' key 0 has an in-slope that is not a finite number"},
        {"float out-slope", [](AnimationClip& c, float n) { c.GetFloatCurves()[1].curve.GetKey(0).outSlope = n; }, -kStoredStep,
            "the curve of 'm_Intensity' on 'Lamp' key 0 has an out-slope that is not a finite number"},
    };
    for (const auto& c : cases)
    {
        AnimationClip* source = Keep(ClipTest::NewFixtureClip("Broken"));
        c.damage(*source, c.number);
        // The damage is done in memory and then written normally, so the stream is well formed and
        // only the number itself is bad.
        const std::vector<UInt8> bytes = WriteObjectToBytes(*source);
        for (StoredReader reader : {kReadStreamed, kReadStreamedSwapped, kReadConverting, kReadConvertingSwapped})
        {
            SCOPED_TRACE(std::string(c.what) + ", " + kStoredReaderNames[reader]);
            AnimationClip* read = Keep(ClipTest::NewClip("Empty"));
            LogCapture log;
            ReadStored(*read, reader, bytes);
            // One line for one bad number. The assertion also guards the reports read by index
            // below.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Reports()[0].message, std::string("The animation clip 'Broken' is refused and left empty: ") + c.problem + ".");
            EXPECT_EQ(log.Reports()[0].context, read);
            // The name was read before the refusal and is kept, which lets the message identify
            // the clip; curves and events are gone.
            EXPECT_EQ(ClipTest::Describe(*read), "clip 'Broken' at 30 per second\n");
            // With nothing left in the clip its range is the empty one, which ends at minus
            // infinity. The constant is used here only as infinity, not as a step.
            EXPECT_EQ(read->GetRange().second, -kStoredStep);
        }
    }
}

// A count the data cannot hold: the reader says where, and the clip says it is refused.
TEST_F(AnimationClipStoredForm, AKeyCountBeyondTheDataRefusesTheClip)
{
    AnimationClip* source = Keep(ClipTest::NewClip("Short"));
    AnimationClip::FloatCurve record;
    record.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    record.curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
    source->GetFloatCurves().push_back(record);
    AnimationEvent event;
    // The event is stored after the curves. It must be dropped as well, since everything behind a
    // false count would be read from the wrong place.
    source->AddEvent(event);
    const std::vector<UInt8> native = WriteObjectToBytes(*source);
    std::vector<UInt8> swapped = native;
    // The swap runs on the sound stream, and each copy is damaged afterwards, so the swap never
    // meets the false count. This is also why the test reads through ReadStoredAsIs.
    ASSERT_TRUE(SwapStreamToBigEndian(ClipTree(), swapped, 0, source));
    // The key count, 1000 in place of 2, follows the name (12 bytes), three empty lists and the
    // float curves' count.
    const size_t keyCount = 12 + 12 + 4;
    std::vector<UInt8> little = native, big = swapped;
    ASSERT_EQ(little[keyCount], 2);
    little[keyCount] = 0xE8;
    little[keyCount + 1] = 0x03;
    ASSERT_EQ(big[keyCount + 3], 2);
    // In big-endian order the low byte of the word comes last, so 0x3E8 is written at offsets 3
    // and 2 of the word, not at 0 and 1. A thousand float keys of 16 bytes would need 16000 bytes,
    // far more than this stream has.
    big[keyCount + 3] = 0xE8;
    big[keyCount + 2] = 0x03;
    for (StoredReader reader : {kReadStreamed, kReadStreamedSwapped, kReadConverting, kReadConvertingSwapped})
    {
        SCOPED_TRACE(kStoredReaderNames[reader]);
        AnimationClip* read = Keep(ClipTest::NewClip("Empty"));
        LogCapture log;
        ReadStoredAsIs(*read, reader, ReadsOtherByteOrder(reader) ? big : little);
        // Looks for the line among the others instead of counting, because the reader reports the
        // false count as well.
        EXPECT_TRUE(log.Contains("The animation clip 'Short' is refused and left empty: its stored data does not hold what its counts "
                                 "claim."))
            << Joined(log);
        EXPECT_TRUE(read->GetFloatCurves().empty());
        EXPECT_TRUE(read->GetEvents().empty());
    }
}

// Keys out of time order would break the search: they are sorted, keys of one time keeping their
// order, with one line for the clip however many curves needed it.
TEST_F(AnimationClipStoredForm, StoredKeysOutOfOrderAreSortedWithOneLine)
{
    AnimationClip* source = Keep(ClipTest::NewFixtureClip("Shuffled"));
    // Values 3, 1, 2, 0 at times 2, 1, 1, 0 have to come out as 0, 1, 2, 3. The two keys at time 1
    // show the stability: an unstable sort could swap their values 1 and 2.
    const KeyframeTpl<float> shuffled[] = {KeyframeTpl<float>(2.0f, 3.0f), KeyframeTpl<float>(1.0f, 1.0f),
        KeyframeTpl<float>(1.0f, 2.0f), KeyframeTpl<float>(0.0f, 0.0f)};
    source->GetFloatCurves()[0].curve.Assign(shuffled, shuffled + 4);
    // The second disordered curve is a position curve, so the count of 2 in the message spans
    // curve kinds.
    std::reverse(source->GetPositionCurves()[0].curve.GetKeys().begin(), source->GetPositionCurves()[0].curve.GetKeys().end());
    const std::vector<UInt8> bytes = WriteObjectToBytes(*source);
    for (StoredReader reader : {kReadStreamed, kReadStreamedSwapped, kReadConverting, kReadConvertingSwapped})
    {
        SCOPED_TRACE(kStoredReaderNames[reader]);
        AnimationClip* read = Keep(ClipTest::NewClip("Empty"));
        LogCapture log;
        ReadStored(*read, reader, bytes);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message,
            "The animation clip 'Shuffled' holds 2 curves whose keys are out of time order; their keys are sorted.");
        const AnimationCurve& sorted = read->GetFloatCurves()[0].curve;
        ASSERT_EQ(sorted.GetKeyCount(), 4);
        const float values[] = {0.0f, 1.0f, 2.0f, 3.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sorted.GetKey(i).value, values[i]) << i;
        EXPECT_TRUE(AreKeysSorted(read->GetPositionCurves()[0].curve));
        // The pair at 1 s makes a jump.
        EXPECT_EQ(sorted.Evaluate(1.5f), 2.0f + (3.0f - 2.0f) * 0.5f);
    }
}
