// Engine objects and their managed twins, reference-counted records, and strings, arrays and
// values crossing between the engine and scripts.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each test starts from the manager that EnsureManagedRuntime hands back. The fixture keeps no
// list of engine objects, so a test that makes one with NewThing destroys it itself before it
// ends.
class Marshalling : public testing::Test
{
public:
    void SetUp() override
    {
        m_Manager = EnsureManagedRuntime();
        // A fatal failure in SetUp keeps the test body from running, which is why the bodies use
        // m_Manager without checking it.
        ASSERT_NE(m_Manager, nullptr);
    }

    static MonoDomain* Domain() { return mono_domain_get(); }
    const CommonMonoClasses& Common() const { return m_Manager->GetCommonClasses(); }

    static Halvo::GameObject& NewThing(const char* name) { return CreateGameObject(name, "Transform", nullptr); }

    MonoManager* m_Manager = nullptr;
};

// Kept outside the record because it is read after the record has been deleted.
int gRecordsDeleted = 0;

struct ScriptHeldRecord : RefCounted
{
    ~ScriptHeldRecord() override { ++gRecordsDeleted; }
    void Cleanup() override {}
};

// The length is passed as a count of UTF-16 units, so zero units inside the text survive and a
// character outside the basic plane counts as two.
MonoString* Utf16(const std::u16string& text)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(text.data()), int(text.size()));
}

// Gives -1 when the class or the field is missing. No real offset is negative, so a renamed field
// shows up as a failed comparison instead of a crash.
int32_t FieldOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr;
    return found != nullptr ? int32_t(mono_field_get_offset(found)) : -1;
}
}

TEST_F(Marshalling, TheManagedFieldsSitWhereTheEngineReadsThem)
{
    // With 64-bit pointers a Mono object starts with a header of two pointers, 16 bytes. The
    // identifier follows at 16 and ends at 20, and the pointer after it is aligned up to 24.
    EXPECT_EQ(kScriptObjectInstanceIDOffset, 16u);
    EXPECT_EQ(kScriptObjectCachedPtrOffset, 24u);
    // The lines above pin the engine's constants; these two pin the loaded script class to them. A
    // field added or moved on the managed side fails here before the engine reads the wrong bytes.
    EXPECT_EQ(FieldOffset(Common().engineObject, "m_InstanceID"), int32_t(kScriptObjectInstanceIDOffset));
    EXPECT_EQ(FieldOffset(Common().engineObject, "m_CachedPtr"), int32_t(kScriptObjectCachedPtrOffset));
    // One constant serves all three wrapper classes, so m_Ptr has to sit at the same place in
    // each. The class name in the failure tells which one moved.
    for (MonoClass* wrapper : {Common().refCounted, Common().animationCurve, Common().animationEvent})
        EXPECT_EQ(FieldOffset(wrapper, "m_Ptr"), int32_t(kValueWrapperPtrOffset)) << mono_class_get_name(wrapper);
}

TEST_F(Marshalling, AnEngineObjectHasOneTwinMadeWithoutAConstructor)
{
    Halvo::GameObject& thing = NewThing("Twinned");
    Transform* transform = thing.QueryComponent<Transform>();
    MonoObject* twin = ObjectToMonoObjectImpl(transform);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(mono_object_get_class(twin), m_Manager->ClassIDToMonoClass(ClassID(Transform)));
    EXPECT_EQ(GetScriptObjectLayout(twin)->instanceID, transform->GetInstanceID());
    EXPECT_EQ(GetScriptObjectLayout(twin)->cachedPtr, transform);
    EXPECT_EQ(transform->GetCachedMonoObject(), twin);
    EXPECT_NE(transform->GetCachedMonoGCHandle(), 0u);
    // The second call has to find the twin cached by the first. If it made another, two references
    // to one component would differ in scripts.
    EXPECT_EQ(ObjectToMonoObjectImpl(transform), twin);
    EXPECT_EQ(ObjectToMonoObjectImpl(nullptr), nullptr);

    // A script component's twin is its script instance: none is made for it here.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    behaviour->Reset();
    EXPECT_EQ(ObjectToMonoObjectImpl(behaviour), nullptr);
    EXPECT_EQ(behaviour->GetCachedMonoObject(), nullptr);
    DestroyObject(behaviour);

    // A destroyed object's twin keeps its identifier and counts as null.
    const int instanceID = transform->GetInstanceID();
    // Both this twin and the identifier above are taken before the destroy, because the engine
    // pointers may not be used after it.
    MonoObject* gameObjectTwin = ObjectToMonoObjectImpl(&thing);
    // Destroying the game object takes its transform along, so the transform's twin is the one
    // checked for a cleared pointer.
    DestroyObject(&thing);
    EXPECT_EQ(GetScriptObjectLayout(twin)->instanceID, instanceID);
    EXPECT_EQ(GetScriptObjectLayout(twin)->cachedPtr, nullptr);
    EXPECT_TRUE(CompareBaseObjects(twin, nullptr));
    EXPECT_TRUE(CompareBaseObjects(nullptr, gameObjectTwin));
    // The two twins carry different identifiers, yet both stand for destroyed objects. Counting as
    // null therefore has to be settled before identifiers are compared.
    EXPECT_TRUE(CompareBaseObjects(twin, gameObjectTwin));
}

TEST_F(Marshalling, TwinsCompareByTheObjectTheyStandFor)
{
    Halvo::GameObject& first = NewThing("First");
    Halvo::GameObject& second = NewThing("Second");
    MonoObject* firstTwin = ObjectToMonoObjectImpl(&first);
    // A second script object naming the same object, as a script constructor's might.
    MonoObject* sameObject = mono_object_new(Domain(), m_Manager->ClassIDToMonoClass(ClassID(GameObject)));
    // mono_object_new runs no constructor and leaves the fields zero, so the cached pointer here
    // stays null. The match below has to come from the identifier.
    GetScriptObjectLayout(sameObject)->instanceID = first.GetInstanceID();
    EXPECT_TRUE(CompareBaseObjects(firstTwin, sameObject));
    EXPECT_FALSE(CompareBaseObjects(firstTwin, ObjectToMonoObjectImpl(&second)));
    EXPECT_FALSE(CompareBaseObjects(firstTwin, nullptr));
    EXPECT_TRUE(CompareBaseObjects(nullptr, nullptr));
    DestroyObject(&first);
    DestroyObject(&second);
}

TEST_F(Marshalling, AScriptConstructedTwinIsLinkedAndReplacesTheOneBefore)
{
    Halvo::GameObject& thing = NewThing("Constructed");
    MonoObject* first = ObjectToMonoObjectImpl(&thing);
    // Read before the new twin is linked, since linking gives the object another handle.
    const uint32_t firstHandle = thing.GetCachedMonoGCHandle();
    // Allocated but not yet linked: its fields are zero until SetWrappedPtr writes the pointer and
    // the identifier.
    MonoObject* second = mono_object_new(Domain(), m_Manager->ClassIDToMonoClass(ClassID(GameObject)));
    EXPECT_EQ(SetWrappedPtr(second, &thing), second);
    EXPECT_EQ(GetScriptObjectLayout(second)->cachedPtr, &thing);
    EXPECT_EQ(GetScriptObjectLayout(second)->instanceID, thing.GetInstanceID());
    EXPECT_EQ(ObjectToMonoObjectImpl(&thing), second);
    // The old twin no longer reaches the object and its handle is gone (its slot may already hold
    // the new twin's).
    EXPECT_EQ(GetScriptObjectLayout(first)->cachedPtr, nullptr);
    EXPECT_NE(mono_gchandle_get_target(firstHandle), first);
    // Linking the same twin again keeps it linked.
    SetWrappedPtr(second, &thing);
    // Here the twin being replaced and the new one are the same object. Clearing the old twin
    // after filling in the new one would leave this pointer null.
    EXPECT_EQ(GetScriptObjectLayout(second)->cachedPtr, &thing);
    EXPECT_EQ(mono_gchandle_get_target(thing.GetCachedMonoGCHandle()), second);
    DestroyObject(&thing);
    // Destroying the object also reaches a twin that was linked from outside, not just one the
    // engine made.
    EXPECT_EQ(GetScriptObjectLayout(second)->cachedPtr, nullptr);
}

// Unlike engine objects, these records have no cached twin: two calls give two script objects
// around one native pointer, and the count held for scripts goes from 0 to 2.
TEST_F(Marshalling, ReferenceCountedRecordsGetANewTwinPerCallEachHoldingOneScriptCount)
{
    // The counter is shared by the whole process, so an earlier run of this test would otherwise
    // be counted too.
    gRecordsDeleted = 0;
    ScriptHeldRecord* record = new ScriptHeldRecord;
    // This stands for the engine's own reference, counted apart from those of the scripts.
    record->Retain();
    // The class passed in decides the type of the twin. The record itself is not asked what it is.
    MonoClass* stateClass = Common().animationState;
    MonoObject* first = RefCountedToMonoObjectImpl(record, stateClass);
    MonoObject* second = RefCountedToMonoObjectImpl(record, stateClass);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(mono_object_get_class(first), stateClass);
    EXPECT_EQ(GetValueWrapperPtr(first), record);
    EXPECT_EQ(GetValueWrapperPtr(second), record);
    EXPECT_EQ(record->GetScriptRefCount(), 2);
    EXPECT_EQ(RefCountedToMonoObjectImpl(nullptr, stateClass), nullptr);

    // The record outlives the engine's reference while scripts hold it. The test lets go of the
    // twins' counts itself: the twins must then not reach the record when the collector
    // finalizes them later, or their releases would write into freed memory.
    record->Release();
    EXPECT_EQ(gRecordsDeleted, 0);
    SetValueWrapperPtr(first, nullptr);
    SetValueWrapperPtr(second, nullptr);
    // The first release takes the script count from 2 to 1, the second from 1 to 0. With the
    // engine's reference already gone, the second deletes the record, so nothing may touch it
    // afterwards.
    record->ReleaseScriptReference();
    record->ReleaseScriptReference();
    EXPECT_EQ(gRecordsDeleted, 1);
}

TEST_F(Marshalling, StringsGiveTheSameTextOnEitherPath)
{
    const struct
    {
        std::u16string managed;
        std::string native;
    } cases[] = {
        {u"", ""},
        {u"Player", "Player"},
        {std::u16string(256, u'a'), std::string(256, 'a')},
        {std::u16string(257, u'b'), std::string(257, 'b')},
        {u"Gr\u00fc\u00dfe", "Gr\xc3\xbc\xc3\x9f" "e"},
        {u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
        {std::u16string(255, u'c') + u"\u00e9", std::string(255, 'c') + "\xc3\xa9"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MonoStringToCpp(Utf16(c.managed)), c.native) << c.native;
        MonoString* back = MonoStringNew(c.native.c_str());
        ASSERT_NE(back, nullptr);
        // The two strings are separate managed objects, so their contents are compared rather than
        // their addresses.
        EXPECT_TRUE(mono_string_equal(back, Utf16(c.managed))) << c.native;
        EXPECT_TRUE(mono_string_equal(MonoStringNew(c.native), Utf16(c.managed))) << c.native;
    }
    EXPECT_EQ(MonoStringToCpp(nullptr), "");

    // Text that is not UTF-8 becomes an empty string, never null.
    for (const char* invalid : {"\xff\xfe", "ab\xc3", "\xed\xa0\x80"})
    {
        // The first text holds bytes that UTF-8 does not use, the second ends in the middle of a
        // two-byte character, and the third encodes the surrogate D800. The valid "ab" before the
        // cut character is dropped as well.
        EXPECT_EQ(mono_string_length(MonoStringNew(invalid)), 0) << invalid;
        EXPECT_EQ(mono_string_length(MonoStringNewLength(invalid, int(std::strlen(invalid)))), 0) << invalid;
    }
    EXPECT_EQ(mono_string_length(MonoStringNew(static_cast<const char*>(nullptr))), 0);

    // A byte range keeps its zero bytes.
    MonoString* withZero = MonoStringNewLength("a\0b", 3);
    ASSERT_EQ(mono_string_length(withZero), 3);
    // Index 2 lies behind the zero, so a conversion that stopped at the terminator would have lost
    // it.
    EXPECT_EQ(mono_string_chars(withZero)[2], u'b');
    EXPECT_EQ(mono_string_length(MonoStringNewLength("abc", 0)), 0);
}

TEST_F(Marshalling, AUTF16StringBorrowsTheScriptStringsCharacters)
{
    MonoString* text = Utf16(u"Gr\u00fc\u00dfe");
    UTF16String borrowed(text);
    // The pointer leads into the managed string itself, so it is good only while that string lives
    // and stays in place.
    EXPECT_EQ(borrowed.text, mono_string_chars(text));
    // The length is in UTF-16 units: five here, although the same text takes seven bytes as UTF-8.
    EXPECT_EQ(borrowed.length, 5);
    EXPECT_FALSE(borrowed.owns);
    // What is kept is copied.
    UTF16String kept(borrowed);
    EXPECT_TRUE(kept.owns);
    EXPECT_NE(kept.text, borrowed.text);
    // memcmp counts bytes, hence the five units times the size of one.
    EXPECT_EQ(std::memcmp(kept.text, borrowed.text, 5 * sizeof(UTF16)), 0);

    // The cast gives both entries of the list one type; a bare nullptr beside a MonoString* would
    // not compile.
    for (MonoString* nothing : {static_cast<MonoString*>(nullptr), Utf16(u"")})
    {
        UTF16String empty(nothing);
        // An empty script string gives no pointer either, so null text with length 0 stands for
        // both null and empty.
        EXPECT_EQ(empty.text, nullptr);
        EXPECT_EQ(empty.length, 0);
        EXPECT_FALSE(empty.owns);
    }
}

TEST_F(Marshalling, StructArraysCopyTheirElements)
{
    MonoClass* vector3 = Common().vector3;
    const Vector3f packed[] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    MonoArray* array = CreateStructArray(packed, 2, vector3);
    ASSERT_EQ(MonoArrayLengthOrZero(array), 2);
    // Comparing both elements in one go also shows that they lie next to each other with no gap.
    EXPECT_EQ(std::memcmp(mono_array_addr_with_size(array, sizeof(Vector3f), 0), packed, sizeof(packed)), 0);

    // Every other element, from records that hold more than the vector.
    struct Vertex
    {
        Vector3f position;
        int colour;
    };
    const Vertex spaced[] = {{Vector3f(7, 8, 9), 1}, {Vector3f(10, 11, 12), 2}};
    // The source advances by sizeof(Vertex) while the result is packed. If the stride were
    // ignored, the second vector would begin with the first vertex's colour instead of 10.
    MonoArray* strided = CreateStructArrayStride(spaced, 2, vector3, sizeof(Vertex));
    ASSERT_EQ(MonoArrayLengthOrZero(strided), 2);
    const Vector3f* read = reinterpret_cast<const Vector3f*>(mono_array_addr_with_size(strided, sizeof(Vector3f), 0));
    EXPECT_EQ(read[0], Vector3f(7, 8, 9));
    EXPECT_EQ(read[1], Vector3f(10, 11, 12));

    // A null source outweighs the count of 5: the result is an array of length 0, not null, so a
    // script can read its length without a check.
    for (MonoArray* empty : {CreateStructArray(nullptr, 5, vector3), CreateStructArrayStride(nullptr, 5, vector3, 16)})
    {
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(MonoArrayLengthOrZero(empty), 0);
    }
    EXPECT_EQ(MonoArrayLengthOrZero(nullptr), 0);
}

TEST_F(Marshalling, ObjectContainersBecomeArraysOfTwins)
{
    Halvo::GameObject& live = NewThing("Live");
    Halvo::GameObject& gone = NewThing("Gone");
    // Taken while the object still lives. The reference outlasts it and finds nothing once it is
    // destroyed.
    const PPtr<Object> goneReference(&gone);
    DestroyObject(&gone);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    behaviour->Reset();

    // Each element keeps its index. The null pointer and the behaviour without a script instance
    // become null entries rather than being skipped, so three pointers give a length of 3.
    MonoArray* objects = ContainerToMonoObjectArray(std::vector<Object*>{&live, nullptr, behaviour}, ClassID(Object));
    ASSERT_EQ(MonoArrayLengthOrZero(objects), 3);
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(objects))), Common().engineObject);
    EXPECT_EQ(mono_array_get(objects, MonoObject*, 0), ObjectToMonoObjectImpl(&live));
    EXPECT_EQ(mono_array_get(objects, MonoObject*, 1), nullptr);
    EXPECT_EQ(mono_array_get(objects, MonoObject*, 2), nullptr);

    // The element class comes from the class identifier passed in, not from the container's type:
    // references to Object become an array of GameObject.
    MonoArray* references = ContainerToMonoObjectArray(std::vector<PPtr<Object> >{PPtr<Object>(&live), goneReference}, ClassID(GameObject));
    ASSERT_EQ(MonoArrayLengthOrZero(references), 2);
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(references))),
        m_Manager->ClassIDToMonoClass(ClassID(GameObject)));
    EXPECT_EQ(mono_array_get(references, MonoObject*, 0), ObjectToMonoObjectImpl(&live));
    EXPECT_EQ(mono_array_get(references, MonoObject*, 1), nullptr);
    DestroyObject(behaviour);
    DestroyObject(&live);
}

TEST_F(Marshalling, OnlyABoxedTrueIsTrue)
{
    // A managed boolean is one byte, and boxing copies as many bytes as the class has. The int
    // below is separate because its class needs four.
    uint8_t yes = 1, no = 0;
    int one = 1;
    EXPECT_TRUE(MonoObjectToBool(mono_value_box(Domain(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(MonoObjectToBool(mono_value_box(Domain(), mono_get_boolean_class(), &no)));
    // On a little-endian machine the first byte of this box is 1 too, just as in a boxed true. The
    // class has to be checked before the value is read.
    EXPECT_FALSE(MonoObjectToBool(mono_value_box(Domain(), mono_get_int32_class(), &one)));
    EXPECT_FALSE(MonoObjectToBool(reinterpret_cast<MonoObject*>(MonoStringNew("true"))));
    EXPECT_FALSE(MonoObjectToBool(nullptr));
}

TEST_F(Marshalling, TheDefaultConstructorRunnerLooksOnlyAtTheDeclaredClass)
{
    MonoClass* counted = GetTestScriptClass("CountedConstruction");
    MonoClass* derived = GetTestScriptClass("DerivedWithoutDefaultConstructor");
    MonoClass* throwing = GetTestScriptClass("ThrowingConstruction");
    ASSERT_TRUE(counted != nullptr && derived != nullptr && throwing != nullptr);
    MonoClassField* constructions = mono_class_get_field_from_name(counted, "constructions");
    // Reads the script's static counter anew on each call, through the class's vtable in the
    // current domain.
    auto Constructions = [&] {
        int value = 0;
        mono_field_static_get_value(mono_class_vtable(Domain(), counted), constructions, &value);
        return value;
    };

    // The counter lives as long as the domain, so the checks compare with this value instead of
    // zero.
    const int before = Constructions();
    // A non-null marker that is never followed. It shows that a successful run writes null instead
    // of leaving the argument alone.
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    RunOwnConstructor(mono_object_new(Domain(), counted), exception);
    EXPECT_EQ(exception, nullptr);
    // Allocation runs no constructor, so the one step comes from RunOwnConstructor.
    EXPECT_EQ(Constructions(), before + 1);

    // The base class's constructor is not looked for.
    exception = reinterpret_cast<MonoObject*>(1);
    RunOwnConstructor(mono_object_new(Domain(), derived), exception);
    EXPECT_EQ(exception, nullptr);
    // Nothing ran and nothing was reported: a class without a default constructor of its own is
    // not an error.
    EXPECT_EQ(Constructions(), before + 1);

    // The call before left exception null, so a value found afterwards was set by this one.
    RunOwnConstructor(mono_object_new(Domain(), throwing), exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "InvalidOperationException");
}

TEST_F(Marshalling, TypeObjectsGiveTheirClass)
{
    MonoClass* transform = m_Manager->ClassIDToMonoClass(ClassID(Transform));
    // Builds the type object that a script would get from typeof, and MonoTypeObjectToClass has to
    // lead back to the same class.
    MonoReflectionType* type = mono_type_get_object(Domain(), mono_class_get_type(transform));
    EXPECT_EQ(MonoTypeObjectToClass(type), transform);
    EXPECT_EQ(MonoTypeObjectToClass(nullptr), nullptr);
}
