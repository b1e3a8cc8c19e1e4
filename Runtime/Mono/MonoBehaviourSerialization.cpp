// The stored form of a script behaviour: the engine's fields, then the fields of the script
// instance, found by reflection over its class at every transfer.
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StoredObjectFaults.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/TimedSections.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// A reference held in a script field: stored as a PPtr under the type name "PPtr<$" class ">",
// which the converting reader matches to any stored reference type.
struct MonoPPtr
{
    // A script field without an object is held here as instance ID 0, the value
    // InstanceIDOfMonoObject gives for null.
    PPtr<Object> reference;
    // Borrowed, not owned: TransferPPtr and TransferArrayPPtr point it at a local string that must
    // outlive the transfer. Elements that a read adds to a vector keep this default with its empty
    // class name.
    const char* typeString = "PPtr<$>";
};

// The type name comes from the value itself instead of being fixed for the C++ type, so this one
// struct can stand for references to any script class.
template <>
class SerializeTraits<MonoPPtr> : public SerializeTraitsBase<MonoPPtr>
{
public:
    static const char* GetTypeString(void* data) { return static_cast<MonoPPtr*>(data)->typeString; }
    static bool MightContainPPtr() { return true; }
    template <class TransferFunction>
    static void Transfer(MonoPPtr& data, TransferFunction& transfer) { PPtrTransfer::Transfer(data.reference, transfer); }
};

namespace
{
// Meta flags of the stored form.
const int kScriptReferenceMetaFlags = 0x22;
const int kBehaviourNameMetaFlags = 1;
const int kScriptFieldMetaFlags = 0x800;
// This is 0x800 with 0x100 added, used for single bool and byte fields. Byte arrays take
// kScriptFieldMetaFlags like the other arrays.
const int kScriptByteFieldMetaFlags = 0x900;

// Field attributes.
const int kFieldStatic = 0x10;
// Set on readonly fields. A C# const needs no test of its own, because metadata marks it static as
// well.
const int kFieldInitOnly = 0x20;
// The metadata bit behind the [NonSerialized] attribute.
const int kFieldNotSerialized = 0x80;
// The low three bits hold one number, not separate flags, so access is compared for equality. The
// value 5 shares bits with both 1 and 4, and a bit test would mix them up.
const int kFieldAccessMask = 0x7;
const int kFieldPrivate = 1;
const int kFieldFamilyAndAssembly = 2;
const int kFieldAssembly = 3;
const int kFieldFamily = 4;
const int kFieldFamilyOrAssembly = 5;

// Serializable classes that contain themselves through other classes would nest without end:
// the walk stops descending at this depth.
const int kMaxEmbeddedDepth = 8;

// Compile-time facts about a transfer class, which let one template serve all the passes. Here
// everything is false; each specialization inherits these values and hides the ones that differ,
// so a transfer class without a specialization counts as none of the kinds.
template <class TransferFunction>
struct TransferKind
{
    static const bool reading = false;
    static const bool writing = false;
    static const bool proxy = false;
    static const bool safe = false;
    static const bool remap = false;
    static const bool streamedRead = false;
};
template <>
struct TransferKind<ProxyTransfer> : TransferKind<void>
{
    // This pass describes types only: the walks do not load field values for it and write none
    // back.
    static const bool proxy = true;
};
template <>
struct TransferKind<SafeBinaryRead> : TransferKind<void>
{
    static const bool reading = true;
    // This reader looks fields up by name and type, so a field can be absent from the data. The
    // walks therefore load the present value first and write the same value back when the read
    // leaves it alone.
    static const bool safe = true;
};
template <bool kSwap>
struct TransferKind<StreamedBinaryRead<kSwap>> : TransferKind<void>
{
    static const bool reading = true;
    // A streamed read replaces each value whatever it was. The array and reference transfers rely
    // on this: they skip loading the old contents and make new arrays.
    static const bool streamedRead = true;
};
template <>
struct TransferKind<StreamedBinaryWrite<false>> : TransferKind<void>
{
    static const bool writing = true;
};
template <>
struct TransferKind<RemapPPtrTransfer> : TransferKind<void>
{
    // Remapping counts as reading because it changes instance IDs, and the objects they now name
    // have to be put back into the managed fields. Transfers of data without references return
    // early for it.
    static const bool reading = true;
    static const bool remap = true;
};

// What one walk over a class's declared fields works on.
struct TransferScriptInstance
{
    // May be null, in which case the walk follows the class alone and no field is read or set.
    MonoObject* instance;
    // The class whose declared fields are walked. It can be a base of the instance's own class,
    // since each class of the chain gets its own walk.
    MonoClass* klass;
    // Belongs to klass, not to the instance, so a base class and its subclass can differ.
    bool transferPrivate;
    const CommonMonoClasses* common;
    // The number of embedded objects around this one: 0 for the behaviour itself and one more for
    // each class or array element entered. Walking a base class does not add to it.
    int depth;
};

// Tells whether the class carries the attribute that makes its non-public fields stored. It looks
// up the attributes on each call, which is why the array walks ask once per array and not once per
// element.
bool CalculateTransferPrivateVariables(MonoClass* klass, const CommonMonoClasses& common)
{
    if (klass == nullptr || common.serializePrivateVariables == nullptr)
        return false;
    // Mono returns null for a class without custom attributes, which is the usual case and not an
    // error.
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    const bool found = mono_custom_attrs_has_attr(attributes, common.serializePrivateVariables) != 0;
    // The attribute info belongs to the caller, so it is released before the result is returned.
    mono_custom_attrs_free(attributes);
    return found;
}

// The final false leaves interfaces out of the test: only the class itself and its base classes
// count. A null on either side gives false.
bool IsDerivedClass(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, false));
}

// A serializable class of a loaded script assembly: the only classes stored inline.
bool IsEmbeddableClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & MONO_TYPE_ATTR_SERIALIZABLE) == 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    // Framework classes can be marked serializable too, System.Version for one. They are left out
    // here, so a field of such a type is not stored.
    if (image == mono_get_corlib())
        return false;
    // Without a manager no image can be matched to a script assembly, so nothing is embeddable.
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) >= 0;
}

// Reads a field of a reference type. Mono copies the field's raw contents to the given address, so
// a value-type field would overwrite this pointer with its own bytes; callers use it for classes,
// strings and arrays only.
MonoObject* GetFieldObject(MonoObject* owner, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (owner != nullptr)
        mono_field_get_value(owner, field, &value);
    return value;
}

// For reference fields Mono takes the object pointer itself as the value, whereas value-type
// fields take the address of the data. That is why the value is passed on here without an address
// operator.
void SetFieldObject(MonoObject* owner, MonoClassField* field, void* value)
{
    if (owner != nullptr)
        mono_field_set_value(owner, field, value);
}

// A new object of the class with its constructor run; an exception is reported and the object
// used anyway.
MonoObject* NewConstructedObject(MonoClass* klass)
{
    // This only allocates zeroed memory. The constructor has to run separately, or the field
    // initializers of the script class would have no effect.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    RunOwnConstructor(object, exception);
    if (exception != nullptr)
        LogException(exception, nullptr);
    return object;
}

// The object a stored reference names, as the field's class sees it: null when there is none or
// when it is not of that class.
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* fieldClass)
{
    // An ID of 0 means no reference, so nothing is looked up.
    if (instanceID == 0)
        return nullptr;
    Object* object = PPtr<Object>::FromInstanceID(instanceID);
    // The stored reference may name an object of another type, for example after the field's class
    // was changed in the script. Mono does not check types when a field is set natively, so a
    // mismatch is turned into null here.
    MonoObject* twin = ObjectToMonoObjectImpl(object);
    if (twin == nullptr || !IsDerivedClass(mono_object_get_class(twin), fieldClass))
        return nullptr;
    return twin;
}

// Reads the ID straight from the memory layout of an engine object's managed twin. The object's
// class must therefore be one that GetClassIDFromMonoClass knows, which TransferField and
// TransferArrayField test before they take the reference path.
int InstanceIDOfMonoObject(MonoObject* object)
{
    return object != nullptr ? GetScriptObjectLayout(object)->instanceID : 0;
}

// Uses the bare class name without its namespace: a Transform field gives "PPtr<$Transform>".
std::string CalculateMonoPPtrTypeString(MonoClass* klass)
{
    return std::string("PPtr<$") + mono_class_get_name(klass) + ">";
}

// The width in bytes of an enum's underlying type.
int EnumWidth(MonoClass* enumClass)
{
    // For "enum Team : byte" the base type is U1 and the width 1. Int and uint enums, and an enum
    // whose base type is not found, fall to the default of 4.
    MonoType* base = mono_class_enum_basetype(enumClass);
    switch (base != nullptr ? mono_type_get_type(base) : MONO_TYPE_I4)
    {
    case MONO_TYPE_I1:
    case MONO_TYPE_U1:
    case MONO_TYPE_BOOLEAN: return 1;
    case MONO_TYPE_I2:
    case MONO_TYPE_U2:
    case MONO_TYPE_CHAR: return 2;
    case MONO_TYPE_I8:
    case MONO_TYPE_U8: return 8;
    default: return 4;
    }
}

// Tells ReadEnumValue how to widen. An enum without a known base type is taken as a signed int, in
// line with the width of 4 that EnumWidth gives it.
bool IsSignedEnum(MonoClass* enumClass)
{
    MonoType* base = mono_class_enum_basetype(enumClass);
    const int code = base != nullptr ? mono_type_get_type(base) : MONO_TYPE_I4;
    return code == MONO_TYPE_I1 || code == MONO_TYPE_I2 || code == MONO_TYPE_I4 || code == MONO_TYPE_I8;
}

// An enum value of the given width as the 32-bit int of the stored form, and back at its own
// width, never past it.
int ReadEnumValue(const void* data, int width, bool isSigned)
{
    switch (width)
    {
    // Signedness matters as soon as the top bit is set: the byte 200 widens to 200 for a byte enum
    // but to -56 for an sbyte enum. Written back at width 1, both values give the same byte again.
    case 1: return isSigned ? int(*static_cast<const SInt8*>(data)) : int(*static_cast<const UInt8*>(data));
    case 2: return isSigned ? int(*static_cast<const SInt16*>(data)) : int(*static_cast<const UInt16*>(data));
    case 8: return int(*static_cast<const SInt64*>(data));
    default: return *static_cast<const int*>(data);
    }
}

// Signedness is not needed on the way back, since narrowing keeps the low bits: -56 and 200 both
// become the byte 0xC8.
void WriteEnumValue(void* data, int width, int value)
{
    switch (width)
    {
    case 1: *static_cast<UInt8*>(data) = UInt8(value); break;
    case 2: *static_cast<UInt16*>(data) = UInt16(value); break;
    case 8: *static_cast<SInt64*>(data) = SInt64(value); break;
    default: *static_cast<int*>(data) = value; break;
    }
}

// The native element types of the stored arrays, by the managed element class; 0 for an element
// type whose arrays are not stored.
enum BuiltinElement
{
    kNoBuiltin = 0,
    kIntElement,
    kFloatElement,
    kByteElement,
    kEnumElement,
    kVector2Element,
    kVector3Element,
    kVector4Element,
    kRectElement,
    kQuaternionElement,
    kMatrixElement,
    kColorElement,
    kLayerMaskElement,
};

// Sorts a class into one of the native element types. TransferArrayField uses it for array
// elements and TransferField for single struct fields. Types without a case, such as double, short
// and long, give kNoBuiltin, so a double is stored as a field of its own but not as an array.
BuiltinElement GetBuiltinElement(MonoClass* klass, const CommonMonoClasses& common)
{
    MonoType* type = mono_class_get_type(klass);
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_I4: return kIntElement;
    case MONO_TYPE_R4: return kFloatElement;
    case MONO_TYPE_U1:
    case MONO_TYPE_BOOLEAN: return kByteElement;
    case MONO_TYPE_VALUETYPE:
        // Tested before the engine structs because enums are value types as well, and their width
        // varies with the base type.
        if (mono_class_is_enum(klass))
            return kEnumElement;
        // Engine structs are recognized by class identity and not by name, so a script's own
        // struct called Vector3 is not taken for the engine's.
        if (klass == common.vector2) return kVector2Element;
        if (klass == common.vector3) return kVector3Element;
        if (klass == common.vector4) return kVector4Element;
        if (klass == common.rect) return kRectElement;
        if (klass == common.quaternion) return kQuaternionElement;
        if (klass == common.matrix4x4) return kMatrixElement;
        if (klass == common.color) return kColorElement;
        if (klass == common.layerMask) return kLayerMaskElement;
        return kNoBuiltin;
    default: return kNoBuiltin;
    }
}

// Nodes around an embedded class, by kind: the type-tree pass and the converting reader see a
// node of the class's name, the streamed kinds store the fields inline, and the remapping pass
// only carries the meta flags.
template <class TransferFunction>
bool BeginEmbedded(TransferFunction&, const char*, const char*)
{
    return true;
}
// Called only after BeginEmbedded returned true. When it returned false there is no open node left
// to close.
template <class TransferFunction>
void EndEmbedded(TransferFunction&)
{
}
// The node opened here stays open until EndEmbedded, so the fields walked in between become its
// children in the type tree.
template <>
bool BeginEmbedded(ProxyTransfer& transfer, const char* name, const char* typeName)
{
    transfer.BeginTransfer(name, typeName, nullptr, kScriptFieldMetaFlags);
    return true;
}
template <>
void EndEmbedded(ProxyTransfer& transfer)
{
    transfer.EndTransfer();
}
// Returns false when the stored data has no usable node for the field. The caller then skips the
// walk and the object keeps the values it has.
template <>
bool BeginEmbedded(SafeBinaryRead& transfer, const char* name, const char* typeName)
{
    ConversionFunction* converter = nullptr;
    const int found = transfer.BeginTransfer(name, typeName, &converter);
    // No node was opened in this case, so EndTransfer must not be called.
    if (found == SafeBinaryRead::kNotFound)
        return false;
    if (found < 0)
    {
        // A class stored under another name has no converter: the field keeps its values.
        transfer.EndTransfer();
        return false;
    }
    return true;
}
template <>
void EndEmbedded(SafeBinaryRead& transfer)
{
    transfer.EndTransfer();
}
// The remapping pass has no nodes. The pushed flag covers the fields walked until EndEmbedded pops
// it, so the two have to stay paired.
template <>
bool BeginEmbedded(RemapPPtrTransfer& transfer, const char*, const char*)
{
    transfer.PushMetaFlag(kScriptFieldMetaFlags);
    return true;
}
template <>
void EndEmbedded(RemapPPtrTransfer& transfer)
{
    transfer.PopMetaFlag();
}

// Declared ahead because the walk is recursive: a class's fields lead to embedded classes and
// arrays, which call this again for their own fields.
template <class TransferFunction>
void TransferScriptData(TransferScriptInstance& info, TransferFunction& transfer);

// Reports once per class that its nesting was cut.
void ReportEmbeddedDepth(MonoClass* klass)
{
    // Each save, load or type-tree pass meets the same nesting again. The set keeps the message to
    // one per class for as long as the program runs.
    static std::set<MonoClass*> reported;
    if (reported.insert(klass).second)
        ErrorString(Format("The serialized fields of class %s nest deeper than %d levels (a class that contains itself through "
                           "other classes); the deeper levels are not stored.",
            mono_class_get_name(klass), kMaxEmbeddedDepth));
}

// Stores an object held in a field as part of its owner. The fields are those of the declared
// class, so what a subclass instance adds is not stored. A shared object is written once for each
// field that holds it and comes back as separate objects.
template <class TransferFunction>
void TransferEmbeddedClass(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* fieldClass,
    const TransferScriptInstance& outer, TransferFunction& transfer)
{
    if (!IsEmbeddableClass(fieldClass))
        return;
    // A behaviour starts at depth 0, so eight objects can nest inside each other; the ninth is
    // refused. Both tests come before BeginEmbedded, so a refused field leaves no half-open node.
    if (outer.depth >= kMaxEmbeddedDepth)
    {
        ReportEmbeddedDepth(fieldClass);
        return;
    }
    MonoObject* value = nullptr;
    if (owner != nullptr)
    {
        value = GetFieldObject(owner, field);
        // A null field gets a constructed object in every pass, writing included. The streamed
        // form has no mark for null, so the fields must be there for the reader to stay in step.
        // The object is set before the data is looked up and stays when nothing is found.
        if (value == nullptr)
        {
            value = NewConstructedObject(fieldClass);
            SetFieldObject(owner, field, value);
        }
    }
    else
        value = mono_object_new(mono_domain_get(), fieldClass);
    if (value == nullptr)
        return;
    // The private-field rule is worked out again for the embedded class; the owner's attribute
    // does not carry over to it.
    TransferScriptInstance inner = {value, fieldClass, CalculateTransferPrivateVariables(fieldClass, *outer.common), outer.common, outer.depth + 1};
    if (!BeginEmbedded(transfer, name, mono_class_get_name(fieldClass)))
        return;
    TransferScriptData(inner, transfer);
    EndEmbedded(transfer);
}

// Arrays of embedded classes, by kind.
MonoArray* ResizeEmbeddedArray(MonoObject* owner, MonoClassField* field, MonoClass* elementClass, MonoArray* current, SInt32 count)
{
    // An array of the right length is kept together with its elements, so values that the data
    // lacks survive. With any other length a new array of nulls takes its place: going from 3 to 5
    // elements, the 3 old objects are not carried over.
    if (current != nullptr && SInt32(mono_array_length(current)) == count)
        return current;
    MonoArray* created = mono_array_new(mono_domain_get(), elementClass, uintptr_t(count));
    // The array goes into its owner before it is filled, so the owner already holds it while
    // element constructors run.
    SetFieldObject(owner, field, created);
    return created;
}

MonoObject* EmbeddedArrayElement(MonoArray* array, MonoClass* elementClass, SInt32 index)
{
    MonoObject* element = mono_array_get(array, MonoObject*, index);
    // Holes are filled in place, also when writing. The stored count is the array's length, so
    // each slot needs a record or the reader would run out of step.
    if (element == nullptr)
    {
        element = NewConstructedObject(elementClass);
        mono_array_setref(array, index, element);
    }
    return element;
}

// The loop shared by the streamed and remapping passes. It is not a template: the transfer travels
// as a void pointer and the walk function knows its real type.
void WalkEmbeddedArrayElements(MonoArray* array, MonoClass* elementClass, const TransferScriptInstance& outer, SInt32 count,
    void (*walk)(TransferScriptInstance&, void*), void* transfer)
{
    // One answer serves the whole array, because all elements are walked as the declared element
    // class, whatever their own class is.
    const bool transferPrivate = CalculateTransferPrivateVariables(elementClass, *outer.common);
    for (SInt32 i = 0; i < count; ++i)
    {
        MonoObject* element = EmbeddedArrayElement(array, elementClass, i);
        if (element == nullptr)
            continue;
        TransferScriptInstance inner = {element, elementClass, transferPrivate, outer.common, outer.depth + 1};
        walk(inner, transfer);
    }
}

// Turns the void pointer back into its transfer. The template argument must be the exact type of
// the object whose address was given to WalkEmbeddedArrayElements.
template <class TransferFunction>
void WalkElement(TransferScriptInstance& inner, void* transfer)
{
    TransferScriptData(inner, *static_cast<TransferFunction*>(transfer));
}

// There is no general body: each kind of transfer supplies its own form below, because they differ
// in how they mark the array and where the count comes from.
template <class TransferFunction>
void TransferEmbeddedArray(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* elementClass,
    const TransferScriptInstance& outer, TransferFunction& transfer);

template <>
void TransferEmbeddedArray(MonoObject*, MonoClassField*, const char* name, MonoClass* elementClass,
    const TransferScriptInstance& outer, ProxyTransfer& transfer)
{
    // Builds three nested nodes: the field under its class name, "Array", and one "data" element
    // of type "Generic Mono" that describes all elements. The converting reader asks for these
    // same names, so a change here has to be made there too.
    transfer.BeginTransfer(name, mono_class_get_name(elementClass), nullptr, kScriptFieldMetaFlags);
    SInt32 size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, 0);
    transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
    // The object only carries the walk over the element class. It is not constructed and is
    // dropped afterwards.
    TransferScriptInstance inner = {mono_object_new(mono_domain_get(), elementClass), elementClass,
        CalculateTransferPrivateVariables(elementClass, *outer.common), outer.common, outer.depth + 1};
    if (inner.instance != nullptr)
        TransferScriptData(inner, transfer);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

template <bool kSwap>
void TransferEmbeddedArray(MonoObject* owner, MonoClassField* field, const char*, MonoClass* elementClass,
    const TransferScriptInstance& outer, StreamedBinaryRead<kSwap>& transfer)
{
    // The stream holds a 32-bit count followed directly by the elements, the layout that the
    // streamed write below produces.
    SInt32 count = 0;
    transfer.TransferBasicData(count);
    // Every element takes at least nothing, but a count beyond the data is refused all the same.
    if (count < 0 || SInt64(count) > transfer.GetCache().GetBytesLeft())
    {
        ErrorString(Format("A stored array of %s claims %d elements, more than its data holds; it is read as empty.",
            mono_class_get_name(elementClass), int(count)));
        // With 40 bytes left, a count of 5000 ends up here and the field gets an empty array
        // instead of 5000 new objects.
        count = 0;
    }
    // Null is passed as the current array, so a streamed read makes a new array even when the
    // length already fits.
    MonoArray* array = ResizeEmbeddedArray(owner, field, elementClass, nullptr, count);
    if (array != nullptr)
        WalkEmbeddedArrayElements(array, elementClass, outer, count, &WalkElement<StreamedBinaryRead<kSwap>>, &transfer);
}

template <>
void TransferEmbeddedArray(MonoObject* owner, MonoClassField* field, const char*, MonoClass* elementClass,
    const TransferScriptInstance& outer, StreamedBinaryWrite<false>& transfer)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(GetFieldObject(owner, field));
    // A null array is written as count 0 and therefore comes back as an empty array, not as null.
    SInt32 count = array != nullptr ? SInt32(mono_array_length(array)) : 0;
    transfer.TransferBasicData(count);
    if (array != nullptr)
        WalkEmbeddedArrayElements(array, elementClass, outer, count, &WalkElement<StreamedBinaryWrite<false>>, &transfer);
}

template <>
void TransferEmbeddedArray(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* elementClass,
    const TransferScriptInstance& outer, SafeBinaryRead& transfer)
{
    // When the field is missing or stored under another class name, the script keeps the array it
    // has.
    if (!BeginEmbedded(transfer, name, mono_class_get_name(elementClass)))
        return;
    MonoArray* current = reinterpret_cast<MonoArray*>(GetFieldObject(owner, field));
    // The present length is only the starting value; BeginArrayTransfer puts the stored count in
    // its place.
    SInt32 count = current != nullptr ? SInt32(mono_array_length(current)) : 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        // A count beyond the data would make as many script objects before the read fails.
        MonoArray* array = transfer.CheckArrayCount(count, 1) ? ResizeEmbeddedArray(owner, field, elementClass, current, count) : nullptr;
        const bool transferPrivate = CalculateTransferPrivateVariables(elementClass, *outer.common);
        // The loop stops at the first failure, so broken data does not go on making objects for
        // the remaining slots.
        for (SInt32 i = 0; array != nullptr && i < count && !transfer.HasFailed(); ++i)
        {
            MonoObject* element = EmbeddedArrayElement(array, elementClass, i);
            if (element == nullptr)
                continue;
            ConversionFunction* converter = nullptr;
            const int found = transfer.BeginTransfer("data", "Generic Mono", &converter);
            if (found == SafeBinaryRead::kNotFound)
                continue;
            if (found > 0)
            {
                TransferScriptInstance inner = {element, elementClass, transferPrivate, outer.common, outer.depth + 1};
                TransferScriptData(inner, transfer);
            }
            // Reached for matching and for mismatched elements alike, since both opened a node. A
            // missing one left the loop body earlier.
            transfer.EndTransfer();
        }
        transfer.EndArrayTransfer();
    }
    EndEmbedded(transfer);
}

template <>
void TransferEmbeddedArray(MonoObject* owner, MonoClassField* field, const char*, MonoClass* elementClass,
    const TransferScriptInstance& outer, RemapPPtrTransfer& transfer)
{
    // Only the references inside the elements change here, so the array keeps its length and a
    // null array stays null.
    MonoArray* array = reinterpret_cast<MonoArray*>(GetFieldObject(owner, field));
    if (array == nullptr)
        return;
    transfer.PushMetaFlag(kScriptFieldMetaFlags);
    WalkEmbeddedArrayElements(array, elementClass, outer, SInt32(mono_array_length(array)), &WalkElement<RemapPPtrTransfer>, &transfer);
    transfer.PopMetaFlag();
}

// A plain value or engine struct stored directly from the field.
template <class Native, class TransferFunction>
void TransferValueField(MonoObject* owner, MonoClassField* field, const char* name, const char* typeName, int metaFlags, bool align,
    TransferFunction& transfer)
{
    typedef TransferKind<TransferFunction> Kind;
    // Plain values hold no references, so the remapping pass has nothing to do with them.
    if (Kind::remap)
        return;
    // Starts from zero and then takes the field's present value. If the transfer leaves the value
    // alone, the write-back below stores what was there before.
    Native value{};
    if (owner != nullptr && !Kind::proxy)
        mono_field_get_value(owner, field, &value);
    transfer.TransferWithTypeString(value, name, typeName, metaFlags);
    // Used for the one-byte fields: padding follows them so that the next field starts on an
    // aligned position. Reading and writing both come through here, which keeps the two in step.
    if (align)
        transfer.Align();
    if (Kind::reading && owner != nullptr)
        mono_field_set_value(owner, field, &value);
}

template <class TransferFunction>
void TransferEnumField(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* enumClass, TransferFunction& transfer)
{
    typedef TransferKind<TransferFunction> Kind;
    if (Kind::remap)
        return;
    const int width = EnumWidth(enumClass);
    // Eight zeroed bytes are enough for the widest enum. Mono copies just the field's own width to
    // the start of this buffer, and ReadEnumValue reads the same width from the same place.
    SInt64 raw = 0;
    if (owner != nullptr && !Kind::proxy)
        mono_field_get_value(owner, field, &raw);
    int value = ReadEnumValue(&raw, width, IsSignedEnum(enumClass));
    transfer.TransferWithTypeString(value, name, "int", kScriptFieldMetaFlags);
    if (Kind::reading && owner != nullptr)
    {
        // Cleared so that no bytes of the old value stay behind a narrower new one.
        raw = 0;
        WriteEnumValue(&raw, width, value);
        mono_field_set_value(owner, field, &raw);
    }
}

template <class TransferFunction>
void TransferString(MonoObject* owner, MonoClassField* field, const char* name, TransferFunction& transfer, int metaFlags)
{
    typedef TransferKind<TransferFunction> Kind;
    if (Kind::remap)
        return;
    // Strings go through a native copy. After a read the field gets a new managed string, even
    // when the text is the same.
    std::string text;
    if (owner != nullptr && !Kind::proxy)
        text = MonoStringToCpp(reinterpret_cast<MonoString*>(GetFieldObject(owner, field)));
    transfer.Transfer(text, name, metaFlags);
    if (Kind::reading && owner != nullptr)
        SetFieldObject(owner, field, MonoStringNew(text));
}

// Stores a field of an engine class as a reference to the object and not as its contents. The
// managed object is turned into an instance ID, the ID is transferred, and a reading pass looks up
// the managed object for the ID that came back.
template <class TransferFunction>
void TransferPPtr(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* fieldClass, int, TransferFunction& transfer, int flags)
{
    typedef TransferKind<TransferFunction> Kind;
    const std::string typeString = CalculateMonoPPtrTypeString(fieldClass);
    MonoPPtr reference;
    // Points into the local string above, which lives until the function returns.
    reference.typeString = typeString.c_str();
    if (owner != nullptr && !Kind::proxy && !Kind::streamedRead)
        reference.reference.SetInstanceID(InstanceIDOfMonoObject(GetFieldObject(owner, field)));
    transfer.TransferWithTypeString(reference, name, typeString.c_str(), Kind::safe ? 0 : flags);
    // An ID that names no object, or one of a class that does not fit the field, sets the field to
    // null.
    if (Kind::reading && owner != nullptr)
        SetFieldObject(owner, field, TransferPPtrToMonoObject(reference.reference.GetInstanceID(), fieldClass));
}

// The array form of TransferPPtr: IDs are gathered into a native vector, transferred together and
// turned back into managed objects one by one.
template <class TransferFunction>
void TransferArrayPPtr(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* elementClass, int, TransferFunction& transfer,
    int flags)
{
    typedef TransferKind<TransferFunction> Kind;
    const std::string typeString = CalculateMonoPPtrTypeString(elementClass);
    MonoArray* current = reinterpret_cast<MonoArray*>(GetFieldObject(owner, field));
    // The type tree needs the element's real type name. The vector transfer would describe a
    // default element named "PPtr<$>", so the nodes are built by hand around one typed element.
    if constexpr (Kind::proxy)
    {
        transfer.BeginTransfer(name, "vector", nullptr, flags);
        SInt32 size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        MonoPPtr element;
        element.typeString = typeString.c_str();
        transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        return;
    }
    std::vector<MonoPPtr> references;
    // The remapping pass comes through here as well: it needs the present IDs as its input.
    if (current != nullptr && !Kind::streamedRead)
    {
        references.resize(mono_array_length(current));
        for (size_t i = 0; i < references.size(); ++i)
        {
            references[i].typeString = typeString.c_str();
            references[i].reference.SetInstanceID(InstanceIDOfMonoObject(mono_array_get(current, MonoObject*, i)));
        }
    }
    transfer.Transfer(references, name, flags);
    if (!Kind::reading || owner == nullptr)
        return;
    MonoArray* array = current;
    // An array of the right length is filled in place, so other holders of it see the new
    // references. A null field gets an array here even when the data holds no elements, so reading
    // leaves an empty array instead of null.
    if (array == nullptr || Kind::streamedRead || mono_array_length(array) != references.size())
    {
        array = mono_array_new(mono_domain_get(), elementClass, references.size());
        SetFieldObject(owner, field, array);
    }
    // References go in through mono_array_setref, which tells the garbage collector about the
    // store; a plain memory copy would not.
    for (size_t i = 0; i < references.size(); ++i)
        mono_array_setref(array, i, TransferPPtrToMonoObject(references[i].reference.GetInstanceID(), elementClass));
}

template <class TransferFunction>
void TransferArrayString(MonoObject* owner, MonoClassField* field, const char* name, MonoClass*, TransferFunction& transfer, int flags)
{
    typedef TransferKind<TransferFunction> Kind;
    if (Kind::remap)
        return;
    // For the type tree this stays empty: the vector's type is all that pass needs.
    std::vector<std::string> texts;
    MonoArray* current = reinterpret_cast<MonoArray*>(GetFieldObject(owner, field));
    if (current != nullptr && !Kind::proxy && !Kind::streamedRead)
    {
        texts.resize(mono_array_length(current));
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = MonoStringToCpp(mono_array_get(current, MonoString*, i));
    }
    transfer.Transfer(texts, name, flags);
    if (!Kind::reading || owner == nullptr)
        return;
    MonoArray* array = current;
    // The same rule as for reference arrays: reuse when the length fits, a new array for a
    // streamed read or another length.
    if (array == nullptr || Kind::streamedRead || mono_array_length(array) != texts.size())
    {
        array = mono_array_new(mono_domain_get(), mono_get_string_class(), texts.size());
        SetFieldObject(owner, field, array);
    }
    for (size_t i = 0; i < texts.size(); ++i)
        mono_array_setref(array, i, MonoStringNew(texts[i]));
}

// Arrays of plain values and engine structs, copied element by element so that each element is
// read and written at the managed element's own width.
template <class Native, class TransferFunction>
void TransferArrayBuiltins(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* elementClass, TransferFunction& transfer,
    int flags)
{
    typedef TransferKind<TransferFunction> Kind;
    if (Kind::remap)
        return;
    // Enum arrays arrive with int as the native type, while the managed elements may be 1, 2, 4 or
    // 8 bytes wide. They need a conversion for each element; the other types are copied as raw
    // bytes.
    const bool isEnum = mono_class_is_enum(elementClass);
    const int enumWidth = isEnum ? EnumWidth(elementClass) : 0;
    const bool enumSigned = isEnum && IsSignedEnum(elementClass);
    MonoArray* current = reinterpret_cast<MonoArray*>(GetFieldObject(owner, field));
    std::vector<Native> values;
    if (current != nullptr && !Kind::proxy && !Kind::streamedRead)
    {
        // The distance between managed elements comes from Mono and not from the native type: it
        // is 1 for an array of byte enums although each value is held as a 4-byte int here.
        const int stride = mono_class_array_element_size(elementClass);
        values.resize(mono_array_length(current));
        for (size_t i = 0; i < values.size(); ++i)
        {
            const char* element = mono_array_addr_with_size(current, stride, i);
            if (isEnum)
            {
                const int value = ReadEnumValue(element, enumWidth, enumSigned);
                // The smaller size matters only to the compiler. This branch is built for one-byte
                // native types too, although enums reach it with int, where all 4 bytes are
                // copied.
                std::memcpy(static_cast<void*>(&values[i]), &value, sizeof(Native) < sizeof(int) ? sizeof(Native) : sizeof(int));
            }
            else
                std::memcpy(&values[i], element, std::min<size_t>(size_t(stride), sizeof(Native)));
        }
    }
    transfer.Transfer(values, name, flags);
    if (!Kind::reading || owner == nullptr)
        return;
    MonoArray* array = current;
    if (array == nullptr || Kind::streamedRead || mono_array_length(array) != values.size())
    {
        array = mono_array_new(mono_domain_get(), elementClass, values.size());
        SetFieldObject(owner, field, array);
    }
    const int stride = mono_class_array_element_size(elementClass);
    for (size_t i = 0; i < values.size(); ++i)
    {
        char* element = mono_array_addr_with_size(array, stride, i);
        if (isEnum)
        {
            int value = 0;
            std::memcpy(&value, &values[i], sizeof(Native) < sizeof(int) ? sizeof(Native) : sizeof(int));
            // Writes at the element's own width. In an array of two byte enums the last element
            // sits at offset 1 of 2 bytes; storing a whole int there would run 3 bytes past the
            // end.
            WriteEnumValue(element, enumWidth, value);
        }
        else
            std::memcpy(element, &values[i], std::min<size_t>(size_t(stride), sizeof(Native)));
    }
}

// Chooses the stored form of an array by its element class: native values first, then strings,
// engine references and embedded classes. A class that fits none of these leaves the field out of
// the stored form.
template <class TransferFunction>
void TransferArrayField(MonoObject* owner, MonoClassField* field, const char* name, MonoClass* arrayClass, const TransferScriptInstance& info,
    TransferFunction& transfer)
{
    if (mono_class_get_rank(arrayClass) != 1)
        return;
    MonoClass* elementClass = mono_class_get_element_class(arrayClass);
    const CommonMonoClasses& common = *info.common;
    const int flags = kScriptFieldMetaFlags;
    switch (GetBuiltinElement(elementClass, common))
    {
    case kIntElement:
    case kEnumElement: TransferArrayBuiltins<int>(owner, field, name, elementClass, transfer, flags); return;
    case kFloatElement: TransferArrayBuiltins<float>(owner, field, name, elementClass, transfer, flags); return;
    case kByteElement: TransferArrayBuiltins<UInt8>(owner, field, name, elementClass, transfer, flags); return;
    case kVector2Element: TransferArrayBuiltins<Vector2f>(owner, field, name, elementClass, transfer, flags); return;
    case kVector3Element: TransferArrayBuiltins<Vector3f>(owner, field, name, elementClass, transfer, flags); return;
    case kVector4Element: TransferArrayBuiltins<Vector4f>(owner, field, name, elementClass, transfer, flags); return;
    case kRectElement: TransferArrayBuiltins<Rectf>(owner, field, name, elementClass, transfer, flags); return;
    case kQuaternionElement: TransferArrayBuiltins<Quaternionf>(owner, field, name, elementClass, transfer, flags); return;
    case kMatrixElement: TransferArrayBuiltins<Matrix4x4f>(owner, field, name, elementClass, transfer, flags); return;
    case kColorElement: TransferArrayBuiltins<ColorRGBAf>(owner, field, name, elementClass, transfer, flags); return;
    case kLayerMaskElement: TransferArrayBuiltins<BitField>(owner, field, name, elementClass, transfer, flags); return;
    case kNoBuiltin: break;
    }
    if (elementClass == mono_get_string_class())
    {
        TransferArrayString(owner, field, name, elementClass, transfer, flags);
        return;
    }
    // Tested before embedding, so a class with an engine class ID is stored as references even if
    // it is marked serializable too.
    const int classID = GetClassIDFromMonoClass(elementClass);
    if (classID != -1)
    {
        TransferArrayPPtr(owner, field, name, elementClass, classID, transfer, flags);
        return;
    }
    // Structs of the script's own are not stored, in arrays as in single fields.
    if (!mono_class_is_valuetype(elementClass) && IsEmbeddableClass(elementClass))
    {
        if (info.depth >= kMaxEmbeddedDepth)
        {
            ReportEmbeddedDepth(elementClass);
            return;
        }
        TransferEmbeddedArray(owner, field, name, elementClass, info, transfer);
    }
}

// A stored curve is outside input: one that cannot be evaluated loses its keys, keys out of order
// are sorted.
void CheckStoredCurveField(AnimationCurve& curve, MonoClass* klass, const char* name)
{
    // Tested before the order of the keys, because a NaN time compares false with every number and
    // could not be sorted into place.
    const std::string problem = FindNonFiniteKey(curve);
    if (!problem.empty())
    {
        ErrorString(Format("The curve field '%s.%s' is refused and left without keys: %s.", mono_class_get_name(klass), name, problem.c_str()));
        curve.RemoveKeys(curve.GetKeys().begin(), curve.GetKeys().end());
    }
    else if (!AreKeysSorted(curve))
    {
        ErrorString(Format("The keys of the curve field '%s.%s' are out of time order; they are sorted.", mono_class_get_name(klass), name));
        curve.Sort();
    }
}

// A curve field is stored as its curve record; a field without a curve gets a new one first.
template <class TransferFunction>
void TransferCurveField(MonoObject* owner, MonoClassField* field, const char* name, const TransferScriptInstance& info,
    TransferFunction& transfer)
{
    typedef TransferKind<TransferFunction> Kind;
    if (Kind::remap)
        return;
    // Stands in when there is no curve to fill, such as in the type-tree pass, so the transfer
    // still has an object to describe or to read into.
    AnimationCurve temporary;
    AnimationCurve* curve = &temporary;
    if (owner != nullptr && !Kind::proxy)
    {
        // The curve reached here belongs to the managed field's object. Reading fills it directly,
        // so unlike the other transfers no write-back follows.
        if (AnimationCurve* own = PrepareAnimationCurveTransfer(field, owner))
            curve = own;
    }
    transfer.Transfer(*curve, name, kScriptFieldMetaFlags);
    if (Kind::reading && curve != &temporary)
        CheckStoredCurveField(*curve, info.klass, name);
}

// Picks the stored form of one field by its declared type. Types without a case are skipped in all
// passes alike, which keeps the streamed layout the same for reading and writing.
template <class TransferFunction>
void TransferField(const TransferScriptInstance& info, MonoClassField* field, TransferFunction& transfer)
{
    MonoObject* owner = info.instance;
    const char* name = mono_field_get_name(field);
    MonoType* type = mono_field_get_type(field);
    MonoClass* fieldClass = mono_class_from_mono_type(type);
    const CommonMonoClasses& common = *info.common;
    switch (mono_type_get_type(type))
    {
    // Both types take one byte and share the type name "UInt8", so stored data still matches after
    // a field changes between bool and byte.
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_U1:
        TransferValueField<UInt8>(owner, field, name, "UInt8", kScriptByteFieldMetaFlags, true, transfer);
        return;
    case MONO_TYPE_I4: TransferValueField<int>(owner, field, name, "int", kScriptFieldMetaFlags, false, transfer); return;
    case MONO_TYPE_R4: TransferValueField<float>(owner, field, name, "float", kScriptFieldMetaFlags, false, transfer); return;
    case MONO_TYPE_R8: TransferValueField<double>(owner, field, name, "double", kScriptFieldMetaFlags, false, transfer); return;
    case MONO_TYPE_STRING: TransferString(owner, field, name, transfer, kScriptFieldMetaFlags); return;
    case MONO_TYPE_VALUETYPE:
    {
        // Comes before the struct cases because an enum has its own stored form, a 32-bit int.
        if (mono_class_is_enum(fieldClass))
        {
            TransferEnumField(owner, field, name, fieldClass, transfer);
            return;
        }
        switch (GetBuiltinElement(fieldClass, common))
        {
        case kVector2Element: TransferValueField<Vector2f>(owner, field, name, "Vector2f", kScriptFieldMetaFlags, false, transfer); return;
        case kVector3Element: TransferValueField<Vector3f>(owner, field, name, "Vector3f", kScriptFieldMetaFlags, false, transfer); return;
        // The engine's type name of its four-float vector.
        case kVector4Element: TransferValueField<Vector4f>(owner, field, name, "Vector3f", kScriptFieldMetaFlags, false, transfer); return;
        case kRectElement: TransferValueField<Rectf>(owner, field, name, "Rectf", kScriptFieldMetaFlags, false, transfer); return;
        case kQuaternionElement:
            TransferValueField<Quaternionf>(owner, field, name, "Quaternionf", kScriptFieldMetaFlags, false, transfer);
            return;
        case kMatrixElement: TransferValueField<Matrix4x4f>(owner, field, name, "Matrix4x4f", kScriptFieldMetaFlags, false, transfer); return;
        case kColorElement: TransferValueField<ColorRGBAf>(owner, field, name, "ColorRGBA", kScriptFieldMetaFlags, false, transfer); return;
        case kLayerMaskElement: TransferValueField<BitField>(owner, field, name, "BitField", kScriptFieldMetaFlags, false, transfer); return;
        // A struct that is neither an enum nor one of the engine's types is left out.
        default: return;
        }
    }
    case MONO_TYPE_CLASS:
    {
        // A field of the walked class's own type is never stored.
        if (fieldClass == info.klass)
            return;
        const int classID = GetClassIDFromMonoClass(fieldClass);
        if (classID != -1)
        {
            TransferPPtr(owner, field, name, fieldClass, classID, transfer, kScriptFieldMetaFlags);
            return;
        }
        // Curves are stored as native curve records, so they are caught before the general path
        // for embedded classes.
        if (fieldClass == common.animationCurve)
        {
            TransferCurveField(owner, field, name, info, transfer);
            return;
        }
        TransferEmbeddedClass(owner, field, name, fieldClass, info, transfer);
        return;
    }
    case MONO_TYPE_SZARRAY: TransferArrayField(owner, field, name, fieldClass, info, transfer); return;
    default: return;
    }
}

// Walks the class chain from the base down, then the class's own fields in the order Mono lists
// them. Streamed data has no field names, so reading and writing depend on this one order and on
// the same fields being skipped.
template <class TransferFunction>
void TransferScriptData(TransferScriptInstance& info, TransferFunction& transfer)
{
    const CommonMonoClasses& common = *info.common;
    MonoClass* parent = mono_class_get_parent(info.klass);
    // Stops below the engine's base classes, whose data TransferEngineData handles. For Enemy
    // derived from Unit derived from MonoBehaviour, the fields of Unit come first and then those
    // of Enemy.
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject)
    {
        // Same instance and same depth, since a base class is part of the object and not nested in
        // it. The private-field rule is asked anew for the parent.
        TransferScriptInstance base = {info.instance, parent, CalculateTransferPrivateVariables(parent, common), info.common, info.depth};
        TransferScriptData(base, transfer);
    }
    // Mono keeps its place in this pointer. Null starts at the first field, and the loop sees only
    // fields declared by this class.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(info.klass, &iterator))
    {
        const int flags = mono_field_get_flags(field);
        if ((flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
            continue;
        const int access = flags & kFieldAccessMask;
        const bool hidden = access == kFieldPrivate || access == kFieldAssembly || access == kFieldFamily || access == kFieldFamilyOrAssembly;
        // A private field has access 1 and is stored only if its class carries the attribute; a
        // public one has access 6 and passes without it.
        if (hidden && !info.transferPrivate)
            continue;
        (void)kFieldFamilyAndAssembly;
        TransferField(info, field, transfer);
    }
    // A style read from data rebuilds its native state.
    if (TransferKind<TransferFunction>::reading && info.instance != nullptr && common.guiStyle != nullptr && info.klass == common.guiStyle)
        CallMethodChecked(info.instance, "Apply", nullptr, nullptr);
}

// The names of a behaviour's script fields in its tree: the root's fields after the engine's.
std::vector<std::string> ScriptFieldNames(const TypeTree& root)
{
    std::vector<std::string> names;
    // Turns true after "m_Name", the last field that TransferEngineData writes, so what follows
    // belongs to the script. A tree without that field gives an empty list.
    bool script = false;
    for (const TypeTree& field : root.m_Children)
    {
        // Tested before the flag is updated, so "m_Name" itself is not listed. From m_Script,
        // m_Name, speed, target the result is speed and target.
        if (script)
            names.push_back(field.m_Name);
        script = script || field.m_Name == "m_Name";
    }
    return names;
}

// The stored fields of a behaviour that none of its script class's fields reads: empty when the
// class reads at least one of them, or when either side has no fields. A class whose fields
// were renamed since keeps some of them; one that shares none is another class.
std::string StoredFieldsOfAnotherClass(const TypeTree& stored, Object& behaviour)
{
    TypeTree own;
    // Describes the behaviour as it is now, so its script must already be bound: without an
    // instance the tree has no script fields and the comparison ends without a complaint.
    GenerateTypeTree(behaviour, own, kBuildingCodeTypeTree);
    const std::vector<std::string> storedNames = ScriptFieldNames(stored);
    const std::vector<std::string> ownNames = ScriptFieldNames(own);
    if (storedNames.empty() || ownNames.empty())
        return std::string();
    std::string listed;
    for (const std::string& name : storedNames)
    {
        // One shared name is enough. Stored speed and target against own target and health gives
        // an empty result; against health and armor it gives "'speed', 'target'".
        if (std::find(ownNames.begin(), ownNames.end(), name) != ownNames.end())
            return std::string();
        // The limit only keeps the log line short. The loop goes on past it, because a later name
        // may still match.
        if (listed.size() < 200)
            listed += (listed.empty() ? "'" : ", '") + EscapeForLog(name) + "'";
    }
    return listed;
}

// A behaviour without an instance reads only its engine part; the script fields stored after it
// are skipped, so the reader ends where the object's data ends.
template <class TransferFunction>
void SkipScriptData(TransferFunction&)
{
}
// At position 120 with 36 bytes left the reader moves to 156, the end of the object's data. The
// other kinds need no skipping and take the empty version above.
template <bool kSwap>
void SkipScriptData(StreamedBinaryRead<kSwap>& transfer)
{
    CacheWrap& cache = transfer.GetCache();
    cache.SetPosition(SInt64(cache.GetPosition()) + cache.GetBytesLeft());
}
}

// These member templates are declared in the header but defined here, so other source files can
// use them only for transfer classes instantiated in this one.
template <class TransferFunction>
PPtr<MonoScript> MonoBehaviour::TransferEngineData(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // The reference is read into a copy. SetScript compares the new script with m_Script to decide
    // whether to build an instance, and reading straight into the member would hide the change.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script", kScriptReferenceMetaFlags);
    // Has to stay the last engine field: ScriptFieldNames takes everything after it for the
    // script's own.
    transfer.Transfer(m_Name, "m_Name", kBehaviourNameMetaFlags);
    return script;
}

template <class TransferFunction>
void MonoBehaviour::TransferEngineAndInstance(TransferFunction& transfer)
{
    PPtr<MonoScript> script = TransferEngineData(transfer);
    if (TransferKind<TransferFunction>::reading)
    {
        // Making the instance and filling its fields is what loading a scene of scripts costs
        // beyond the engine's own objects.
        ScopedTimedSection section(kSectionScriptInstances);
        // A stored behaviour always names its script: without one it is a behaviour of nothing,
        // which would otherwise sit in its scene doing nothing, unnamed.
        if (script.GetInstanceID() == 0)
            NoteStoredFieldFault("m_Script", "names no script; the script cannot be attached and the behaviour runs nothing");
        // Must come before the script's fields are read, since it makes the instance that receives
        // them.
        SetScript(script, nullptr);
        // Data stored for another class would run this one with none of its fields read: the
        // behaviour is refused as one naming no script is.
        if constexpr (TransferKind<TransferFunction>::safe)
        {
            // Only the converting reader has the stored type tree to compare with, and the
            // behaviour needs an instance so that its own fields can be listed.
            if (m_Instance != nullptr && transfer.GetCurrentStackInfo() != nullptr)
            {
                const std::string stored = StoredFieldsOfAnotherClass(*transfer.GetCurrentStackInfo()->type, *this);
                if (!stored.empty())
                {
                    // The reference may resolve to nothing, so the script's name is taken only
                    // from an object that exists.
                    MonoScript* named = script;
                    NoteStoredFieldFault("m_Script", "names the script '" + EscapeForLog(named != nullptr ? named->GetScriptClassName() : std::string())
                            + "', whose class reads none of the fields stored for the behaviour (" + stored
                            + "); the script cannot be attached and the behaviour runs nothing");
                    // Leaves the refused behaviour bound to no script, as if none had been stored.
                    SetScript(PPtr<MonoScript>(), nullptr);
                }
            }
        }
        if (m_Instance != nullptr)
            TransferWithInstance(transfer);
        else
            SkipScriptData(transfer);
        return;
    }
    // The passes that do not read leave the script binding alone. Without an instance they cover
    // the engine's fields only.
    if (m_Instance != nullptr)
        TransferWithInstance(transfer);
}

template <class TransferFunction>
void MonoBehaviour::TransferWithInstance(TransferFunction& transfer)
{
    const CommonMonoClasses* common = GetMonoManagerPtr() != nullptr ? &GetMonoManagerPtr()->GetCommonClasses() : nullptr;
    // Without the table of common classes or a class to walk, the script part is left out as a
    // whole.
    if (common == nullptr || m_Class == nullptr)
        return;
    // The root of the walk: depth 0 and the script's own class, from which TransferScriptData
    // climbs to the base classes.
    TransferScriptInstance info = {m_Instance, m_Class, CalculateTransferPrivateVariables(m_Class, *common), common, 0};
    TransferScriptData(info, transfer);
}

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    TransferEngineAndInstance(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)
