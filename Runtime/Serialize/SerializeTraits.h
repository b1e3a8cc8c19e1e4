#pragma once
// How each transferable type appears to the transfer kinds: its type name and what a visit
// does. Classes declare themselves with DECLARE_SERIALIZE and one templated Transfer.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

// Declares a plain class's type name and its templated Transfer.
#define DECLARE_SERIALIZE(TypeName)                           \
public:                                                       \
    static const char* GetTypeString() { return #TypeName; }  \
    template <class TransferFunction>                         \
    void Transfer(TransferFunction& transfer);

// Shorthand for the common field visit: the field's own name is its serialized name.
#define TRANSFER(x) transfer.Transfer(x, #x)

template <class T>
class SerializeTraitsBase
{
public:
    typedef T value_type;
    // The streamed image of the value equals its image in memory, so arrays of it can be
    // read and written as one block.
    static bool AllowTransferOptimization() { return false; }
    // The value may hold object references, so reference remapping must visit it.
    static bool MightContainPPtr() { return true; }
    // The plain number a block-read value is made of and nothing else (float for a vector or a
    // colour), so that a block of them can be searched for numbers that are none; void otherwise.
    typedef typename std::conditional<std::is_floating_point<T>::value, T, void>::type StoredNumber;
    // The value's numbers may be infinite by meaning (a curve's step): readers name none of them.
    static bool KeepsNonFiniteNumbers() { return false; }
};

// Structured types: the class's static GetTypeString and member Transfer.
template <class T>
class SerializeTraits : public SerializeTraitsBase<T>
{
public:
    static const char* GetTypeString(void*) { return T::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

#define DEFINE_BASIC_SERIALIZE_TRAITS(CppType, TypeName)                                  \
    template <>                                                                           \
    class SerializeTraits<CppType> : public SerializeTraitsBase<CppType>                  \
    {                                                                                     \
    public:                                                                               \
        static const char* GetTypeString(void*) { return TypeName; }                      \
        static bool AllowTransferOptimization() { return true; }                          \
        static bool MightContainPPtr() { return false; }                                  \
        template <class TransferFunction>                                                 \
        static void Transfer(CppType& data, TransferFunction& transfer) { transfer.TransferBasicData(data); } \
    };

// On this platform SInt32 and UInt32 are the same C++ types as int and unsigned int; a field
// whose node must read "SInt32" or "UInt32" is visited with TransferWithTypeString.
DEFINE_BASIC_SERIALIZE_TRAITS(char, "char")
DEFINE_BASIC_SERIALIZE_TRAITS(SInt8, "SInt8")
DEFINE_BASIC_SERIALIZE_TRAITS(UInt8, "UInt8")
DEFINE_BASIC_SERIALIZE_TRAITS(SInt16, "SInt16")
DEFINE_BASIC_SERIALIZE_TRAITS(UInt16, "UInt16")
DEFINE_BASIC_SERIALIZE_TRAITS(int, "int")
DEFINE_BASIC_SERIALIZE_TRAITS(unsigned int, "unsigned int")
DEFINE_BASIC_SERIALIZE_TRAITS(float, "float")
DEFINE_BASIC_SERIALIZE_TRAITS(double, "double")
DEFINE_BASIC_SERIALIZE_TRAITS(SInt64, "SInt64")

// A stored boolean byte is taken as true when nonzero: a bool never receives another bit pattern.
template <>
class SerializeTraits<bool> : public SerializeTraitsBase<bool>
{
public:
    static const char* GetTypeString(void*) { return "bool"; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(bool& data, TransferFunction& transfer)
    {
        UInt8 value;
        std::memcpy(&value, &data, 1);
        transfer.TransferBasicData(value);
        data = value != 0;
    }
};

static_assert(std::is_same<SInt32, int>::value && std::is_same<UInt32, unsigned int>::value,
    "the type names of 32-bit fields assume SInt32 and UInt32 are int and unsigned int");

// Resizes to exactly count elements; whenever the storage changes, its capacity becomes count.
template <class Vector>
void resize_trimmed(Vector& v, size_t count)
{
    if (count > v.size())
    {
        if (count == v.capacity())
            v.resize(count);
        else
        {
            Vector grown;
            grown.reserve(count);
            grown.assign(v.begin(), v.end());
            grown.resize(count);
            grown.swap(v);
        }
    }
    else if (count < v.size())
    {
        Vector trimmed(v.begin(), v.begin() + count);
        trimmed.swap(v);
    }
}

template <>
class SerializeTraits<std::string> : public SerializeTraitsBase<std::string>
{
public:
    typedef char value_type;
    static const char* GetTypeString(void*) { return "string"; }
    static bool MightContainPPtr() { return false; }
    template <class TransferFunction>
    static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
    // New characters hold the byte value 1 until they are read.
    static void ResizeSTLStyleArray(std::string& data, SInt32 count) { data.resize(count, (char)1); }
};

template <class T, class Allocator>
class SerializeTraits<std::vector<T, Allocator>> : public SerializeTraitsBase<std::vector<T, Allocator>>
{
public:
    typedef std::vector<T, Allocator> Vector;
    typedef T value_type;
    static_assert(!std::is_same<T, bool>::value, "vectors of bool have no serialized form");
    static const char* GetTypeString(void*) { return "vector"; }
    static bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    template <class TransferFunction>
    static void Transfer(Vector& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
        // Only byte vectors end with padding.
        if (std::is_same<T, UInt8>::value)
            transfer.Align();
    }
    static void ResizeSTLStyleArray(Vector& data, SInt32 count) { resize_trimmed(data, (size_t)count); }
};

template <class First, class Second>
class SerializeTraits<std::pair<First, Second>> : public SerializeTraitsBase<std::pair<First, Second>>
{
public:
    static const char* GetTypeString(void*) { return "pair"; }
    static bool MightContainPPtr() { return SerializeTraits<First>::MightContainPPtr() || SerializeTraits<Second>::MightContainPPtr(); }
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// The ordered containers share the map form of the array protocol; NonConstValue is the
// element a reader fills before inserting it.
template <class Key, class Value, class Compare, class Allocator>
class SerializeTraits<std::map<Key, Value, Compare, Allocator>> : public SerializeTraitsBase<std::map<Key, Value, Compare, Allocator>>
{
public:
    typedef std::map<Key, Value, Compare, Allocator> Container;
    typedef std::pair<Key, Value> NonConstValue;
    static const char* GetTypeString(void*) { return "map"; }
    static bool MightContainPPtr() { return SerializeTraits<NonConstValue>::MightContainPPtr(); }
    template <class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data, kNoTransferMetaFlags); }
};

template <class Key, class Value, class Compare, class Allocator>
class SerializeTraits<std::multimap<Key, Value, Compare, Allocator>> : public SerializeTraitsBase<std::multimap<Key, Value, Compare, Allocator>>
{
public:
    typedef std::multimap<Key, Value, Compare, Allocator> Container;
    typedef std::pair<Key, Value> NonConstValue;
    static const char* GetTypeString(void*) { return "map"; }
    static bool MightContainPPtr() { return SerializeTraits<NonConstValue>::MightContainPPtr(); }
    template <class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data, kNoTransferMetaFlags); }
};

template <class Key, class Compare, class Allocator>
class SerializeTraits<std::set<Key, Compare, Allocator>> : public SerializeTraitsBase<std::set<Key, Compare, Allocator>>
{
public:
    typedef std::set<Key, Compare, Allocator> Container;
    typedef Key NonConstValue;
    static const char* GetTypeString(void*) { return "set"; }
    static bool MightContainPPtr() { return SerializeTraits<Key>::MightContainPPtr(); }
    template <class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data, kNoTransferMetaFlags); }
};

class ProxyTransfer;

// Transfers a vector of 32-bit integers whose stored element type has a name of its own ("SInt32"
// or "UInt32" where this platform says "int" or "unsigned int"): the layout describes each element
// under that name, and every other transfer moves the array as it is.
template <class Vector, class TransferFunction>
void TransferArrayOfNamedElements(Vector& data, TransferFunction& transfer, const char* elementTypeName)
{
    if constexpr (std::is_same<TransferFunction, ProxyTransfer>::value)
    {
        SInt32 size = 0;
        typename Vector::value_type element = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
        transfer.TransferWithTypeString(element, "data", elementTypeName);
        transfer.EndArrayTransfer();
    }
    else
        transfer.TransferSTLStyleArray(data);
}

// Element type of the array protocol's containers.
template <class Container>
struct ArrayElement
{
    typedef typename std::remove_const<typename Container::value_type>::type type;
};
