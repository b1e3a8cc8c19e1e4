// Script fields in the stored form of a behaviour: which fields are stored and how they are
// described, the streamed and converting round trips, reading data of another version of a
// script, and behaviours whose script is missing or whose data is damaged.
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeConversion.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/PlayerLoop/Support/SerializedFileFuzzTarget.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace
{
// The alias makes ScriptFields the suite name of these tests while they run on the shared fixture,
// whose m_Objects takes the objects a test makes by hand and whose m_Manager is given to Rebuild.
typedef ScriptBehaviourTest ScriptFields;

// Writes one line a node, parent before children, indented two spaces a level, so a node at depth
// 2 starts after four spaces. The result is compared with a checked-in text character by
// character: a change to this format means writing that text again.
void DumpTree(const TypeTree& node, int depth, std::ostringstream& out)
{
    // Sixteen characters are enough for the widest 32-bit flag: "0x", eight digits and the
    // terminator take eleven.
    char meta[16];
    std::snprintf(meta, sizeof(meta), "0x%x", unsigned(node.m_MetaFlag));
    out << std::string(size_t(depth) * 2, ' ') << node.m_Type << ' ' << node.m_Name << " size " << node.m_ByteSize << " meta " << meta
        << (node.m_IsArray ? " array" : "") << '\n';
    for (const TypeTree& child : node.m_Children)
        DumpTree(child, depth + 1, out);
}

// The tree is generated from the live object and not from its class ID alone, so it includes the
// fields of the script the behaviour has now.
std::string TreeText(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    std::ostringstream out;
    DumpTree(tree, 0, out);
    return out.str();
}

// The names of the script fields: the root's children after the engine part.
std::vector<std::string> ScriptFieldNames(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    std::vector<std::string> names;
    bool afterName = false;
    for (const TypeTree& child : tree.m_Children)
    {
        // The flag is tested before this child can set it, so m_Name itself is left out: children
        // m_Name, a, b give a, b. A tree without m_Name gives an empty list.
        if (afterName)
            names.push_back(child.m_Name);
        if (child.m_Name == "m_Name")
            afterName = true;
    }
    return names;
}

// Runs the script's own Describe method, which takes no arguments, and gives its text. The tests
// compare field values through this one string. A missing method or an exception comes back as a
// marker in angle brackets, so the comparison fails with a readable reason.
std::string Describe(MonoBehaviour& behaviour)
{
    MonoMethod* describe = mono_class_get_method_from_name(behaviour.GetClass(), "Describe", 0);
    if (describe == nullptr)
        return "<no Describe>";
    // With a place to put it, a managed exception is handed back here instead of being treated as
    // unhandled. It is looked at before the returned object, which means nothing after a throw.
    MonoObject* exception = nullptr;
    MonoObject* text = mono_runtime_invoke(describe, behaviour.GetInstance(), nullptr, &exception);
    return exception != nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
}

// A new behaviour read from the stored bytes, streamed (kind 0, which must read them all) or
// converting under the stored tree (kind 1), and listed among the objects the test destroys.
MonoBehaviour* ReadStoredBehaviour(int kind, const std::vector<UInt8>& bytes, const TypeTree& stored, std::vector<Object*>& made)
{
    MonoBehaviour* read = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    made.push_back(read);
    read->Reset();
    // The streamed reader gets no description of the data and relies on the layout of the present
    // script, so the count of bytes used is its check. The converting reader is given the stored
    // tree to match fields against and has no such count to compare.
    if (kind == 0)
        EXPECT_EQ(ReadObjectFromBytes(*read, bytes), int(bytes.size()));
    else
        SafeReadObjectFromBytes(*read, stored, bytes);
    return read;
}

// A file that cannot be opened gives an empty string, not an error. The callers notice it
// themselves, by comparing with a text that is not empty or by asserting that something was read.
std::string ReadGolden(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}

TEST_F(ScriptFields, TheTreeOfAScriptWithEveryKindOfFieldEqualsTheCheckedInText)
{
    MonoBehaviour* behaviour = AddScript(*GameObject("Fields"), "AllFieldKinds");
    // Script fields are part of the tree, so two behaviours of the same engine class can have
    // different trees, and one tree for the class would not describe them both.
    EXPECT_TRUE(behaviour->GetNeedsPerObjectTypeTree());
    // The capture has to begin before the tree is built, because building it is what can report
    // the cut cycle.
    LogCapture log;
    const std::string text = TreeText(*behaviour);
    const std::string golden = GetSourceFolder() + "/Tests/Mono/Goldens/AllFieldKinds.typetree.txt";
    // Only the exact value 1 rewrites the text. The temporary stream is closed at the end of its
    // statement, so the comparison below already reads the new file; an updating run therefore
    // compares the text with itself and proves nothing about the change.
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    if (update != nullptr && std::strcmp(update, "1") == 0)
        std::ofstream(golden.c_str()) << text;
    EXPECT_EQ(text, ReadGolden(golden)) << "run with HALVO_UPDATE_GOLDENS=1, read it, commit it";
    // The cycle of serializable classes is cut (the tree above ends it) and said at most once a
    // process, whichever test meets it first.
    EXPECT_LE(log.CountContaining("nest deeper than"), 1);
}

TEST_F(ScriptFields, EachClassOfTheChainStoresItsPrivateFieldsByItsOwnAttribute)
{
    const struct
    {
        const char* className;
        // Compared as a list, so the order of the fields counts as well as their names.
        std::vector<std::string> fields;
    } cases[] = {
        {"PrivateWithout", {"a"}},
        {"PrivateWith", {"a", "b"}},
        // The base's attribute covers the base's fields only; the base's come first.
        {"DerivedWithoutAttribute", {"a", "b", "d"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* behaviour = AddScript(*GameObject(c.className), c.className);
        EXPECT_EQ(ScriptFieldNames(*behaviour), c.fields);
    }
}

TEST_F(ScriptFields, EveryStoredFieldSurvivesTheStreamedAndTheConvertingRoundTrip)
{
    // The qualified name is needed because plain GameObject means the helper function that makes
    // one here.
    Halvo::GameObject* source = GameObject("Source");
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    source->AddComponent(transform);
    MonoBehaviour* written = AddScript(*source, "AllFieldKinds");
    // The last argument is the number of parameters, which picks the Fill that takes a transform
    // and a game object.
    MonoMethod* fill = mono_class_get_method_from_name(written->GetClass(), "Fill", 2);
    ASSERT_NE(fill, nullptr);
    // Arguments of reference types are passed to the runtime as the object pointers themselves,
    // not as addresses of variables holding them.
    void* arguments[] = {ObjectToMonoObjectImpl(transform), ObjectToMonoObjectImpl(source)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(fill, written->GetInstance(), arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    LogCapture log;
    const std::vector<UInt8> bytes = WriteObjectToBytes(*written);
    TypeTree stored;
    GenerateTypeTree(*written, stored);
    // Writing and generating the tree may report the cut cycle. Clearing here leaves the zero
    // counts in the loop to speak for the reads alone.
    log.Clear();
    // Writing replaced the null element of the embedded array by a new object.
    std::string expected = Describe(*written);
    EXPECT_NE(expected.find("inners=[1/a,5/in,3/c]"), std::string::npos);
    // Neither the not-serialized field nor the short is stored: they come back at their defaults.
    const struct
    {
        const char* written;
        const char* read;
    } unstored[] = {{"skipped=99", "skipped=0"}, {"sh=5", "sh=0"}};
    for (const auto& u : unstored)
    {
        // The text must be there before it is replaced: with nothing found, the position would be
        // npos and replace would throw. It also proves that the written object held a value other
        // than the default, without which the read could not show that the field was skipped.
        ASSERT_NE(expected.find(u.written), std::string::npos);
        expected.replace(expected.find(u.written), std::strlen(u.written), u.read);
    }

    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind == 0 ? "streamed" : "converting");
        MonoBehaviour* read = ReadStoredBehaviour(kind, bytes, stored, m_Objects);
        // Describe runs on the managed instance, so there is no point in going on without one.
        ASSERT_NE(read->GetInstance(), nullptr);
        EXPECT_EQ(Describe(*read), expected);
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(ScriptFields, DataOfAnotherVersionOfTheScriptIsReadByNameAndConverted)
{
    Halvo::GameObject* source = GameObject("Source");
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    source->AddComponent(transform);
    // The script is kept in a variable because the stored behaviour refers to this very asset.
    // Giving the asset another class later changes what the same stored reference leads to, as an
    // edited script would.
    MonoScript* script = Script("VersionOne");
    std::string error;
    MonoBehaviour* written = static_cast<MonoBehaviour*>(AddComponent(*source, ClassID(MonoBehaviour), script, &error));
    MonoClassField* reference = mono_class_get_field_from_name(written->GetClass(), "reference");
    // For a field of a reference type the runtime takes the object itself as the value, not the
    // address of a pointer to it.
    mono_field_set_value(written->GetInstance(), reference, ObjectToMonoObjectImpl(transform));
    // The bytes and their tree are both taken while the script still names VersionOne. They must
    // describe the same layout, since the tree is all the converting reader knows about the bytes.
    const std::vector<UInt8> bytes = WriteObjectToBytes(*written);
    TypeTree stored;
    GenerateTypeTree(*written, stored);

    // The player registers the converters when its persistent manager starts.
    InitializeStdConverters();
    // The script asset now names the second version of the class.
    script->Init("", 0, "VersionTwo", kTestScriptsAssembly, false);
    // Init is given names only; Rebuild hands the asset the class found under them. Without this
    // step the behaviour made below would not get an instance of VersionTwo.
    ASSERT_TRUE(script->Rebuild(GetTestScriptClass("VersionTwo"), mono_domain_get(), m_Manager));
    MonoBehaviour* read = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    m_Objects.push_back(read);
    read->Reset();
    LogCapture log;
    SafeReadObjectFromBytes(*read, stored, bytes);
    ASSERT_NE(read->GetInstance(), nullptr);
    // "added" is absent and keeps its value; the int becomes a byte; the reference stored as
    // a Transform is taken by a Component field; a null array comes back empty.
    EXPECT_EQ(Describe(*read), "added=kept a=1 changed=2 reference=C" + std::to_string(transform->GetInstanceID()) + " counts=0");
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ScriptFields, ABehaviourWhoseScriptIsMissingSkipsItsStoredFields)
{
    MonoScript* script = Script("AllFieldKinds");
    std::string error;
    MonoBehaviour* written = static_cast<MonoBehaviour*>(AddComponent(*GameObject("Source"), ClassID(MonoBehaviour), script, &error));
    const std::vector<UInt8> bytes = WriteObjectToBytes(*written);
    TypeTree stored;
    GenerateTypeTree(*written, stored);
    script->Init("", 0, "NoLongerThere", kTestScriptsAssembly, false);
    // A null class stands for a script whose class is gone. The behaviour that wrote the bytes was
    // made before this, so the data still has every script field in it.
    script->Rebuild(nullptr, mono_domain_get(), m_Manager);

    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind == 0 ? "streamed" : "converting");
        LogCapture log;
        // For the streamed kind the helper still expects every byte to be used, so the script
        // fields have to be passed over up to the end although there is no instance to put them
        // in.
        MonoBehaviour* read = ReadStoredBehaviour(kind, bytes, stored, m_Objects);
        EXPECT_EQ(read->GetInstance(), nullptr);
        // The reference to the script survives the missing class, so the behaviour still knows
        // which script it belongs to.
        EXPECT_EQ(read->GetScript(), PPtr<MonoScript>(script));
        EXPECT_EQ(log.Count(), 0u);
    }
}

// A style only sends its settings to its native record when asked: after the reads the behaviour's
// stored style has done so, in both kinds of reading.
TEST_F(ScriptFields, AStoredStyleSendsItsReadSettingsToItsNativeRecord)
{
    MonoBehaviour* written = AddScript(*GameObject("Source"), "StyledBehaviour");
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(written->GetClass(), "Fill", 0), written->GetInstance(), nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*written);
    TypeTree stored;
    GenerateTypeTree(*written, stored);

    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind == 0 ? "streamed" : "converting");
        LogCapture log;
        MonoBehaviour* read = ReadStoredBehaviour(kind, bytes, stored, m_Objects);
        ASSERT_NE(read->GetInstance(), nullptr);
        MonoObject* style = nullptr;
        mono_field_get_value(read->GetInstance(), mono_class_get_field_from_name(read->GetClass(), "style"), &style);
        ASSERT_NE(style, nullptr);
        GUIStyle* record = nullptr;
        // The managed style holds the address of its native record in this field. The checks below
        // read that record directly, so a style whose managed fields were read but never sent on
        // would fail them.
        mono_field_get_value(style, mono_class_get_field_from_name(mono_object_get_class(style), "m_Ptr"), &record);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_FixedWidth, 33.0f);
        EXPECT_TRUE(record->m_WordWrap);
        EXPECT_EQ(record->m_Padding.left, 4);
        EXPECT_EQ(record->m_Border.bottom, 7);
        EXPECT_EQ(record->m_Alignment, 4);
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(ScriptFields, AnArrayCountBeyondTheDataIsRefused)
{
    MonoBehaviour* written = AddScript(*GameObject("Source"), "VersionOne");
    MonoClassField* counts = mono_class_get_field_from_name(written->GetClass(), "counts");
    // All eight bytes are alike, so the elements can be found in the stored bytes whatever the
    // byte order.
    const int values[] = {0x5a5a5a5a, 0x5a5a5a5a};
    MonoArray* array = CreateStructArray(values, 2, mono_get_int32_class());
    mono_field_set_value(written->GetInstance(), counts, array);
    std::vector<UInt8> bytes = WriteObjectToBytes(*written);
    // The array's count sits right before its elements.
    const UInt8 marker[] = {0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a};
    std::vector<UInt8>::iterator found = std::search(bytes.begin(), bytes.end(), marker, marker + 8);
    ASSERT_NE(found, bytes.end());
    // The largest positive count passes a test for negative numbers, and four bytes an element
    // make 8589934588 bytes, which as a 32-bit product wraps to -4. A check has to hold the count
    // against the eight bytes that are really there without that wrap.
    const SInt32 huge = 0x7fffffff;
    std::memcpy(&*(found - 4), &huge, 4);

    MonoBehaviour* read = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    m_Objects.push_back(read);
    read->Reset();
    LogCapture log;
    // The number of bytes used is not checked here: after a refused count the reader need not end
    // where the data does.
    ReadObjectFromBytes(*read, bytes);
    ASSERT_NE(read->GetInstance(), nullptr);
    MonoArray* readArray = nullptr;
    mono_field_get_value(read->GetInstance(), counts, &readArray);
    EXPECT_EQ(MonoArrayLengthOrZero(readArray), 0);
    EXPECT_GE(log.Count(), 1u);
}

TEST_F(ScriptFields, TheKeptAssetFilesReplayWithTheScriptsLoaded)
{
    // The corpus keeps a scene with a behaviour of every field kind; the asset-file fuzz target
    // reads it without the runtime, where the behaviour has no instance and skips its fields.
    const std::string kept = SourceTreePath("Fuzz/PlayerLoop/corpus/serialized_file/behaviour-all-field-kinds");
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        Halvo::GameObject* gameObject = GameObject("Fields");
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(transform);
        MonoScript* script = Script("AllFieldKinds");
        std::string error;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*gameObject, ClassID(MonoBehaviour), script, &error));
        MonoMethod* fill = mono_class_get_method_from_name(behaviour->GetClass(), "Fill", 2);
        void* arguments[] = {ObjectToMonoObjectImpl(transform), ObjectToMonoObjectImpl(gameObject)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(fill, behaviour->GetInstance(), arguments, &exception);
        // This manager ends with the block, before the one that loads the file is made, so nothing
        // it registered for the path can stand in for what is read back.
        PathNamePersistentManager manager(0, 2);
        AssetFileWriter writer("fuzz/input");
        // The file IDs 1 to 4 are relied on below: 4 finds the behaviour, 3 its transform and 1
        // the script to destroy.
        writer.AddObject(*script, 1);
        writer.AddObject(*gameObject, 2);
        writer.AddObject(*transform, 3);
        writer.AddObject(*behaviour, 4);
        const std::vector<UInt8> bytes = writer.Build();
        std::ofstream(kept.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string text = ReadGolden(kept);
    ASSERT_FALSE(text.empty()) << "run with HALVO_UPDATE_GOLDENS=1 to write " << kept;
    const std::vector<UInt8> bytes(text.begin(), text.end());

    {
        PathNamePersistentManager manager(0, 2);
        ASSERT_TRUE(manager.LoadMemoryStream("fuzz/input", bytes.data(), int(bytes.size())));
        LogCapture log;
        ASSERT_EQ(manager.LoadFileCompletely("fuzz/input", nullptr, -1), 0);
        // The cast gives null both when the ID leads to no object and when the object is of
        // another class, so the next line catches either.
        MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID("fuzz/input", 4)));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetInstance(), nullptr);
        const std::string description = Describe(*loaded);
        // Instance IDs are handed out while loading, so the one expected in the text is looked up
        // from the file ID and not written down.
        const int transformID = manager.GetInstanceIDFromPathAndFileID("fuzz/input", 3);
        // The space after each part ends its value, so "number=-7 " does not match a number such
        // as -70. The escapes spell two accented letters in UTF-8; each stops where it should
        // because the letters after them, l and r, are not hexadecimal digits.
        for (const std::string& part : {std::string("number=-7 "), std::string("text=h\xC3\xA9llo w\xC3\xB6rld "),
                 std::string("inners=[1/a,5/in,3/c] "), std::string("tinies=[B,A] "), "targets=[T" + std::to_string(transformID) + ",null] "})
            EXPECT_NE(description.find(part), std::string::npos) << part << " in " << description;
        // The cut cycle is said once per process, here when this test runs first.
        EXPECT_EQ(log.Count(), size_t(log.CountContaining("nest deeper than")));
        // The script is an asset and not a component of the game object, so it is destroyed on its
        // own. Both must go while the manager still exists to turn file ID 1 into an object.
        DestroyObject(loaded->GetGameObjectPtr());
        DestroyObject(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID("fuzz/input", 1)));
    }

    std::vector<std::vector<UInt8>> inputs = ReadFuzzCorpus("PlayerLoop/corpus/serialized_file");
    // Proves that the file checked above is among the inputs replayed next; a wrong folder would
    // otherwise leave the replay without it unnoticed.
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), bytes), inputs.end());
    LogCapture quiet;
    // Keeps what the inputs print out of the test's output. Only one capture of stdout can be open
    // at a time, so it is ended right after the replay.
    testing::internal::CaptureStdout();
    ReplayFuzzInputs(inputs, &SerializedFileFuzz::ReadObjects);
    testing::internal::GetCapturedStdout();
    // Script-host managers among the inputs load assemblies and map classes of their own: the
    // shared runtime comes back as the other tests know it.
    ReloadManagedRuntime();
}

TEST_F(ScriptFields, TheRemappingPassRewritesTheReferencesOfScriptFields)
{
    Halvo::GameObject* source = GameObject("Source");
    Transform* first = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    first->Reset();
    source->AddComponent(first);
    Halvo::GameObject* elsewhere = GameObject("Elsewhere");
    Transform* second = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    second->Reset();
    elsewhere->AddComponent(second);
    MonoBehaviour* behaviour = AddScript(*source, "AllFieldKinds");
    MonoMethod* fill = mono_class_get_method_from_name(behaviour->GetClass(), "Fill", 2);
    void* arguments[] = {ObjectToMonoObjectImpl(first), ObjectToMonoObjectImpl(source)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(fill, behaviour->GetInstance(), arguments, &exception);
    ASSERT_EQ(exception, nullptr);

    // Every reference is visited: the script, the game object and the script's own fields.
    std::set<SInt32> collected;
    // The first pass changes nothing: the same walk over the references is given a functor that
    // only gathers the IDs it meets. The functor is handed over by address and must live until the
    // walk is done.
    IDCollectorFunctor collector(collected);
    RemapPPtrTransfer collect(0);
    collect.SetGenerateIDFunctor(&collector);
    behaviour->VirtualRedirectTransfer(collect);
    EXPECT_EQ(collected.count(first->GetInstanceID()), 1u);
    EXPECT_EQ(collected.count(source->GetInstanceID()), 1u);

    // Only the transform moves: the behaviour's own game object reference is remapped too, and
    // the behaviour must stay on the game object that owns it.
    RemapFunctor::InstanceIDMap remap = {{first->GetInstanceID(), second->GetInstanceID()}};
    RemapFunctor functor(remap, 0);
    RemapPPtrTransfer transfer(0);
    transfer.SetGenerateIDFunctor(&functor);
    LogCapture log;
    behaviour->VirtualRedirectTransfer(transfer);
    const std::string description = Describe(*behaviour);
    const std::string secondID = std::to_string(second->GetInstanceID());
    // An ID that is not in the map stays as it was: "other" still names the source game object,
    // the null element stays null, and plain numbers are not touched.
    for (const std::string& part : {"target=T" + secondID + " ", "other=G" + std::to_string(source->GetInstanceID()) + " ",
             "targets=[T" + secondID + ",null] ", std::string("number=-7 ")})
        EXPECT_NE(description.find(part), std::string::npos) << part << " in " << description;
    EXPECT_EQ(log.Count(), 0u);
}

namespace
{
// Gives the managed curve object, or null when the script has left the field unset. The class must
// have a field of that name, as the result of the lookup is used directly.
MonoObject* CurveFieldObject(MonoBehaviour& behaviour, const char* field)
{
    MonoObject* curve = nullptr;
    mono_field_get_value(behaviour.GetInstance(), mono_class_get_field_from_name(behaviour.GetClass(), field), &curve);
    return curve;
}

// Runs the Fill without parameters. It returns nothing because a failing ASSERT leaves a function
// by a plain return; that ends this helper, not the test that called it.
void RunFill(MonoBehaviour& behaviour)
{
    MonoMethod* fill = mono_class_get_method_from_name(behaviour.GetClass(), "Fill", 0);
    ASSERT_NE(fill, nullptr);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(fill, behaviour.GetInstance(), nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
}
}

// A curve field is stored as the curve record itself, keys and wrap codes, in every reader; a
// field left null is written and read as a new curve without keys.
TEST_F(ScriptFields, AnimationCurveFieldsKeepTheirKeysAndWrapModes)
{
    MonoBehaviour* written = AddScript(*GameObject("Curves"), "CurveFields");
    EXPECT_EQ(Describe(*written), "curve null; unset null; after 3");
    RunFill(*written);
    TypeTree stored;
    GenerateTypeTree(*written, stored);
    const TypeTree* field = nullptr;
    for (const TypeTree& child : stored.m_Children)
    {
        if (child.m_Name == "curve")
            field = &child;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_Type, "AnimationCurve");
    // The mask keeps the low twelve bits. Of these only 0x800 may be set; higher bits are not
    // looked at.
    EXPECT_EQ(field->m_MetaFlag & 0xFFF, 0x800);
    EXPECT_EQ(field->m_Version, 2);

    // Begins before the write and is checked after the loop, so neither the write nor any of the
    // four reads may report anything.
    LogCapture log;
    const std::vector<UInt8> bytes = WriteObjectToBytes(*written);
    const std::string expected = "curve [0:1:0:2 1.5:-2:0.5:0.25] wrap 4/2; unset []; after 9";
    // The written behaviour itself now says "unset []" where it said "unset null" before: the new
    // curve was put into the live object, not just into the bytes.
    EXPECT_EQ(Describe(*written), expected);
    // The swap works in place, so it gets a copy; kinds 0 and 1 still need the bytes in native
    // order.
    std::vector<UInt8> swapped = bytes;
    ASSERT_TRUE(SwapStreamToBigEndian(stored, swapped, 0, written));
    // Four readers take the same data: 0 streamed and 1 converting in native order, 2 converting
    // and 3 streamed in swapped order.
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        MonoBehaviour* read = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        m_Objects.push_back(read);
        read->Reset();
        if (kind == 0)
            EXPECT_EQ(ReadObjectFromBytes(*read, bytes), int(bytes.size()));
        else if (kind == 1)
            SafeReadObjectFromBytes(*read, stored, bytes);
        else if (kind == 2)
            SafeReadObjectFromBytes(*read, stored, swapped, kSwapEndianess);
        else
        {
            // The streamed read of swapped data is set up by hand. Like kind 0 it has no tree to
            // follow, so ending exactly at the size of the data is its proof that the curves took
            // neither too many bytes nor too few.
            MemoryCacherRead cacher(swapped.data(), int(swapped.size()));
            StreamedBinaryRead<true> reader;
            reader.Init(0).InitRead(cacher, 0, int(swapped.size()));
            read->VirtualRedirectTransfer(reader);
            EXPECT_EQ(reader.GetCache().End(), int(swapped.size()));
        }
        EXPECT_EQ(Describe(*read), expected);
        // Each read curve has its own record.
        EXPECT_NE(GetScriptCurveRecord(CurveFieldObject(*read, "curve")), GetScriptCurveRecord(CurveFieldObject(*written, "curve")));
    }
    EXPECT_EQ(log.Count(), 0u);
}

// A stored curve that cannot be evaluated loses its keys; keys out of order are sorted.
TEST_F(ScriptFields, StoredCurveFieldsAreCheckedLikeStoredClips)
{
    MonoBehaviour* written = AddScript(*GameObject("Curves"), "CurveFields");
    RunFill(*written);
    // This is the native record behind the managed curve, so the keys can be spoiled directly and
    // the next write stores them as they are.
    AnimationCurve* curve = GetScriptCurveRecord(CurveFieldObject(*written, "curve"));
    ASSERT_NE(curve, nullptr);
    const struct
    {
        float time0;
        float value1;
        const char* message;
        // A refused curve loses its keys but keeps its wrap codes, and the fields beside it are
        // still read: "wrap 4/2" and "after 9" stand in both results.
        const char* read;
    } cases[] = {
        {0.0f, std::numeric_limits<float>::quiet_NaN(),
            "The curve field 'CurveFields.curve' is refused and left without keys: key 1 has a value that is not a finite number.",
            "curve [] wrap 4/2; unset []; after 9"},
        {2.0f, -2.0f, "The keys of the curve field 'CurveFields.curve' are out of time order; they are sorted.",
            "curve [1.5:-2:0.5:0.25 2:1:0:2] wrap 4/2; unset []; after 9"},
    };
    for (const auto& c : cases)
    {
        // Both cases change the same record, so each sets both values. The second puts -2 back
        // over the NaN of the first, and moves key 0 from time 0 to 2, behind key 1 at 1.5;
        // sorted, the key at 1.5 comes first.
        curve->GetKey(0).time = c.time0;
        curve->GetKey(1).value = c.value1;
        const std::vector<UInt8> bytes = WriteObjectToBytes(*written);
        MonoBehaviour* read = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        m_Objects.push_back(read);
        read->Reset();
        // Begins after the write, so the single message counted comes from the read.
        LogCapture log;
        ReadObjectFromBytes(*read, bytes);
        // Has to stop the test when it fails, because the next line takes the first report without
        // asking whether there is one.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, c.message);
        EXPECT_EQ(Describe(*read), c.read);
    }
}
