#pragma once
// The converting reading kind: reads an object under the type tree its data was stored with,
// finding every field by name, skipping what the code no longer has, leaving what the data
// lacks at its default and converting what changed type.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <set>
#include <vector>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StoredObjectFaults.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class SafeBinaryRead;

// Fills the field at the given address from the field the reader has open.
typedef bool ConversionFunction(void* inData, SafeBinaryRead& transfer);

struct smaller_cstring
{
    bool operator()(const char* lhs, const char* rhs) const { return std::strcmp(lhs, rhs) < 0; }
};

struct smaller_cstring_pair
{
    typedef std::pair<const char*, const char*> Pair;
    bool operator()(const Pair& lhs, const Pair& rhs) const
    {
        int c = std::strcmp(lhs.first, rhs.first);
        if (c != 0)
            return c < 0;
        return std::strcmp(lhs.second, rhs.second) < 0;
    }
};

typedef std::map<std::pair<const char*, const char*>, ConversionFunction*, smaller_cstring_pair> ConverterFunctions;
typedef std::multimap<const char*, const char*, smaller_cstring> AllowTypeNameConversions;
typedef std::map<std::pair<const char*, const char*>, std::set<const char*, smaller_cstring>, smaller_cstring_pair> AllowNameConversion;

// Process-wide registries, filled at start-up; they keep the string pointers they are given.
extern ConverterFunctions gConverterFunctions;
extern AllowTypeNameConversions gAllowTypeNameConversions;
extern AllowNameConversion gAllowNameConversion;

class SafeBinaryRead : public TransferBase
{
public:
    // Answers of BeginTransfer.
    enum
    {
        kNotFound = 0,
        kMatchesType = 1,
        kFastPathMatchesType = 2,
        kNeedConversion = -1,
    };

    struct StackedInfo
    {
        const TypeTree* type;
        const char* currentTypeName;
        SInt64 bytePosition;
        int version;
        SInt64 cachedBytePosition;
        TypeTree::const_iterator cachedIterator;
    };

    struct ArrayPositionInfo
    {
        SInt32 arrayPosition;
        SInt64 cachedBytePosition;
        SInt32 cachedArrayPosition;
        // Depth of the field stack at which the array's own field sits.
        size_t fieldDepth;
    };

    SafeBinaryRead();

    // Reads data stored under oldBase in [byteStart, byteStart + byteSize); position the
    // returned cursor with InitRead(cache, byteStart, byteSize) before transferring.
    CacheWrap& Init(const TypeTree& oldBase, int byteStart, int byteSize, int flags);
    // Becomes a reader of the field that other has open (used by converters).
    void Init(SafeBinaryRead& other);
    CacheWrap& GetCache() { return m_Cache; }

    bool IsReading() const { return true; }
    // True once the stored data was found corrupt; the remaining fields keep their values.
    bool HasFailed() const { return m_Failed; }

    template <class T>
    void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data), metaFlags);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int = 0)
    {
        ConversionFunction* converter;
        int conversion = BeginTransfer(name, typeName, &converter);
        if (conversion == kNotFound)
            return;
        if (conversion > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data, m_CurrentStackInfo->bytePosition);
        if (ConvertEndianess())
            SwapEndianBytes(data);
    }
    // A stored number that is no number is named with the object it belongs to.
    void TransferBasicData(float& data) { TransferStoredNumber(data); }
    void TransferBasicData(double& data) { TransferStoredNumber(data); }

    template <class Container>
    void TransferSTLStyleArray(Container& data, int metaFlags = 0);
    template <class Container>
    void TransferSTLStyleMap(Container& data, int metaFlags = 0);

    void TransferTypeless(UInt32* byteSize, SInt32* dataPosition, const char* name, int metaFlags = 0);
    void TransferTypelessData(SInt32 dataPosition, SInt32 offset, UInt32 byteSize, void* buffer, int metaFlags = 0);

    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, SInt32& size);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool CompareVersion(int version) const { return IsOldVersion(version); }

    // A stored element count must fit in what is left of the data from the array's start: checked
    // inside BeginArrayTransfer before anything is made for the elements. False, with the object
    // failed and a line naming the field, when it does not.
    bool CheckArrayCount(SInt32 count, SInt64 minimumElementSize);

    const StackedInfo* GetCurrentStackInfo() const { return m_CurrentStackInfo; }
    // The stored name of the field being read, for messages.
    const char* GetFieldName() const { return m_CurrentStackInfo != nullptr ? m_CurrentStackInfo->type->m_Name.c_str() : ""; }
    // The whole path of the field being read, as messages name it ("m_LocalPosition.x",
    // "m_Materials[1]").
    std::string GetFieldPath() const;
    bool IsReadingArrayElement() const { return !m_PositionInArray.empty(); }

private:
    template <class T>
    void TransferStoredNumber(T& data)
    {
        const T before = data;
        m_Cache.Read(data, m_CurrentStackInfo->bytePosition);
        if (ConvertEndianess())
            SwapEndianBytes(data);
        if (!std::isfinite(data) && m_KeptNumbersDepth == 0 && !IsSameStoredNumber(data, before) && NeedsInstanceIDRemapping())
            NoteNonFiniteStoredValue(data, before, GetFieldPath(), IsReadingArrayElement());
    }

    // Refuses the rest of the object once its data is found corrupt.
    void Fail(const std::string& fieldName, const char* reason, SInt64 position);
    // Walks one stored node for a search, failing the object with the offending field named.
    bool WalkField(const TypeTree& node, SInt64& position, SInt64 end, bool swap);
    void SetElementPosition(SInt64 position);
    template <class Element>
    bool ReadElementBlock(Element* elements, SInt32 count, SInt64 position, SInt32 storedElementSize);

    CacheWrap m_Cache;
    SInt64 m_BaseBytePosition;
    SInt64 m_BaseByteSize;
    const TypeTree* m_OldBaseType;
    StackedInfo* m_CurrentStackInfo;
    ArrayPositionInfo* m_CurrentPositionInArray;
    std::vector<StackedInfo> m_StackInfo;
    std::vector<ArrayPositionInfo> m_PositionInArray;
    // Nodes the searches of this object may still walk; proportional to the object's size.
    SInt64 m_WalkBudget;
    bool m_Failed;
    // Inside the elements of arrays whose numbers are their type's to judge.
    int m_KeptNumbersDepth = 0;
    struct KeptNumbers
    {
        KeptNumbers(int& depth, bool keep) : m_Depth(keep ? &depth : nullptr)
        {
            if (m_Depth != nullptr)
                ++*m_Depth;
        }
        ~KeptNumbers()
        {
            if (m_Depth != nullptr)
                --*m_Depth;
        }
        int* m_Depth;
    };
};

// Advances position over the stored data of one node, reading array counts from the cache.
// Fails (and names the offending node in failedNode) when the data cannot be what the node
// claims inside [.., end].
// budget, when given, is the number of nodes the walk may still visit; stored trees can claim
// far more empty fields than their data holds, and the walk fails rather than crawl through them.
bool Walk(const TypeTree& node, CacheWrap& cache, SInt64& position, SInt64 end, bool swap, const TypeTree** failedNode = nullptr,
    SInt64* budget = nullptr);

void RegisterConverter(const char* oldTypeName, const char* newTypeName, ConversionFunction* converter);
void RegisterAllowTypeNameConversion(const char* oldTypeName, const char* newTypeName);
void RegisterAllowNameConversion(const char* className, const char* oldName, const char* newName);

template <class Element>
bool SafeBinaryRead::ReadElementBlock(Element* elements, SInt32 count, SInt64 position, SInt32 storedElementSize)
{
    // Same image in the stream and in memory, and nothing to reverse: one block read.
    if (!SerializeTraits<Element>::AllowTransferOptimization() || storedElementSize != (SInt32)sizeof(Element)
        || (ConvertEndianess() && sizeof(Element) != 1))
        return false;
    m_Cache.SetPosition(position);
    m_Cache.Read(static_cast<void*>(elements), (int)(count * sizeof(Element)));
    // An element holding a number that is none is read again by its fields, from nothing, for
    // the number to be named with its path and read as 0.
    typedef typename SerializeTraits<Element>::StoredNumber Number;
    if constexpr (!std::is_void<Number>::value)
    {
        if (NeedsInstanceIDRemapping() && !SerializeTraits<Element>::KeepsNonFiniteNumbers())
        {
            for (SInt64 i = NextNonFiniteElement<Number>(elements, count, 0); i < count; i = NextNonFiniteElement<Number>(elements, count, i + 1))
            {
                std::memset(static_cast<void*>(&elements[i]), 0, sizeof(Element));
                SetElementPosition(position + i * storedElementSize);
                m_CurrentPositionInArray->arrayPosition = SInt32(i + 1);
                SerializeTraits<Element>::Transfer(elements[i], *this);
            }
        }
    }
    return true;
}

template <class Container>
void SafeBinaryRead::TransferSTLStyleArray(Container& data, int)
{
    typedef typename ArrayElement<Container>::type Element;
    KeptNumbers kept(m_KeptNumbersDepth, SerializeTraits<Element>::KeepsNonFiniteNumbers());
    SInt32 count = (SInt32)data.size();
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    if (!CheckArrayCount(count, 1))
    {
        EndArrayTransfer();
        return;
    }
    SerializeTraits<Container>::ResizeSTLStyleArray(data, count);
    if (count != 0)
    {
        Element* elements = &data[0];
        const char* elementTypeName = SerializeTraits<Element>::GetTypeString(elements);
        int conversion = BeginTransfer("data", elementTypeName, nullptr);
        m_CurrentPositionInArray->arrayPosition = 0;
        if (conversion == kFastPathMatchesType)
        {
            // Fixed-size elements of the same type: positions are computed, not searched.
            SInt32 elementSize = m_CurrentStackInfo->type->m_ByteSize;
            SInt64 start = m_CurrentStackInfo->bytePosition;
            if (!CheckArrayCount(count, elementSize))
            {
                EndTransfer();
                EndArrayTransfer();
                return;
            }
            if (!ReadElementBlock(elements, count, start, elementSize))
            {
                for (SInt32 i = 0; i < count; ++i)
                {
                    SetElementPosition(start + (SInt64)i * elementSize);
                    m_CurrentPositionInArray->arrayPosition++;
                    SerializeTraits<Element>::Transfer(elements[i], *this);
                }
            }
            EndTransfer();
        }
        else
        {
            if (conversion != kNotFound)
                EndTransfer();
            if (conversion != kNotFound)
            {
                for (SInt32 i = 0; i < count && !m_Failed; ++i)
                    TransferWithTypeString(elements[i], "data", elementTypeName);
            }
        }
    }
    EndArrayTransfer();
}

template <class Container>
void SafeBinaryRead::TransferSTLStyleMap(Container& data, int)
{
    typedef typename SerializeTraits<Container>::NonConstValue Element;
    SInt32 count = (SInt32)data.size();
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    if (CheckArrayCount(count, 1))
    {
        data.clear();
        // One temporary serves every element in turn.
        Element element{};
        const char* elementTypeName = SerializeTraits<Element>::GetTypeString(&element);
        for (SInt32 i = 0; i < count && !m_Failed; ++i)
        {
            TransferWithTypeString(element, "data", elementTypeName);
            data.insert(element);
        }
    }
    EndArrayTransfer();
}
