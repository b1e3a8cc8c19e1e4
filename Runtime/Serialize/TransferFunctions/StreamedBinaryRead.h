#pragma once
// The fast reading kind: fields in code order from a flat stream, in the engine's byte order
// or (kSwap) the opposite one.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/StoredObjectFaults.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

template <bool kSwap>
class StreamedBinaryRead : public TransferBase
{
public:
    StreamedBinaryRead() : m_FieldName("") {}

    // Stores the flags; position the returned cursor with InitRead before transferring.
    CacheWrap& Init(int flags)
    {
        m_Flags = flags;
        return m_Cache;
    }
    CacheWrap& GetCache() { return m_Cache; }
    // The name of the field being read, for messages.
    const char* GetFieldName() const { return m_FieldName; }
    // The whole path of the field being read, as messages name it ("m_LocalPosition.x",
    // "m_Materials[1]", "m_Component[0].second"), ending in "..." past the depth that is kept.
    std::string GetFieldPath() const;
    // Whether the field being read lies inside an element of an array.
    bool IsReadingArrayElement() const;

    bool IsReading() const { return true; }
    // The swapping reader's data is in the opposite byte order whatever the flags say.
    bool ConvertEndianess() const { return kSwap; }

    template <class T>
    void Transfer(T& data, const char* name, int = 0)
    {
        TransferField(data, name, -1);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, int = 0)
    {
        TransferField(data, name, -1);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(&data, (int)sizeof(T));
        if (kSwap)
            SwapEndianBytes(data);
    }
    // A stored number that is no number is named with the object it belongs to.
    void TransferBasicData(float& data) { TransferStoredNumber(data); }
    void TransferBasicData(double& data) { TransferStoredNumber(data); }

    template <class Container>
    void TransferSTLStyleArray(Container& data, int = 0)
    {
        typedef typename ArrayElement<Container>::type Element;
        SInt32 count = ReadCount();
        // Every element occupies at least one byte, a block-copied one its full size.
        SInt64 minimumSize = SerializeTraits<Element>::AllowTransferOptimization() ? (SInt64)sizeof(Element) : 1;
        if (!CheckCount(count, minimumSize))
            count = 0;
        SerializeTraits<Container>::ResizeSTLStyleArray(data, count);
        if (count == 0)
            return;
        // Plain numbers of the other byte order are reversed in place, as the block is.
        const bool wordsToSwap = std::is_arithmetic<Element>::value && (sizeof(Element) == 2 || sizeof(Element) == 4);
        if (SerializeTraits<Element>::AllowTransferOptimization() && (!kSwap || sizeof(Element) == 1 || wordsToSwap))
        {
            const SInt64 start = m_Cache.GetPosition();
            m_Cache.Read(&data[0], (int)(count * sizeof(Element)));
            if (kSwap && wordsToSwap)
                SwapEndianArray(&data[0], int(sizeof(Element)), size_t(count));
            CheckBlockNumbers(&data[0], count, start);
        }
        else
        {
            const char* name = m_FieldName;
            // Elements that hold no reference and whose numbers are their own type's to judge
            // are read without keeping their path.
            if (!SerializeTraits<Element>::MightContainPPtr() && SerializeTraits<Element>::KeepsNonFiniteNumbers())
            {
                ++m_PlainElementDepth;
                for (typename Container::iterator i = data.begin(); i != data.end(); ++i)
                    SerializeTraits<Element>::Transfer(*i, *this);
                --m_PlainElementDepth;
            }
            else
            {
                SInt32 element = 0;
                for (typename Container::iterator i = data.begin(); i != data.end(); ++i)
                    TransferField(*i, "data", element++);
            }
            m_FieldName = name;
        }
    }

    template <class Container>
    void TransferSTLStyleMap(Container& data, int = 0)
    {
        typedef typename SerializeTraits<Container>::NonConstValue Element;
        SInt32 count = ReadCount();
        if (!CheckCount(count, 1))
            count = 0;
        data.clear();
        Element element{};
        for (SInt32 i = 0; i < count && !m_Cache.HasError(); ++i)
        {
            TransferField(element, "data", i);
            data.insert(element);
        }
    }

    void Align() { m_Cache.Align4Read(); }
    void ReadDirect(void* buffer, int byteCount) { m_Cache.Read(buffer, byteCount); }

    // Reads the byte count and skips the bytes; they are fetched later with TransferTypelessData.
    void TransferTypeless(UInt32* byteSize, SInt32* dataPosition, const char* name, int = 0)
    {
        m_FieldName = name;
        SInt32 count = ReadCount();
        if (!CheckCount(count, 1))
            count = 0;
        *byteSize = (UInt32)count;
        *dataPosition = m_Cache.GetPosition();
        m_Cache.SetPosition((SInt64)*dataPosition + count);
        m_Cache.Align4Read();
    }

    void TransferTypelessData(SInt32 dataPosition, SInt32 offset, UInt32 byteSize, void* buffer, int = 0)
    {
        if (byteSize == 0 || buffer == nullptr)
            return;
        int resume = m_Cache.GetPosition();
        m_Cache.SetPosition((SInt64)dataPosition + offset);
        m_Cache.Read(buffer, (int)std::min<UInt32>(byteSize, 0x7fffffff));
        m_Cache.SetPosition(resume);
    }

private:
    // Fields nest no deeper than this in any class; deeper ones are read, but not named.
    enum
    {
        kKeptPathDepth = 12
    };

    // element is the field's index in the array it belongs to, -1 for a field of its own.
    template <class T>
    void TransferField(T& data, const char* name, SInt32 element)
    {
        m_FieldName = name;
        if (m_PlainElementDepth != 0)
        {
            SerializeTraits<T>::Transfer(data, *this);
            return;
        }
        if (m_Depth < kKeptPathDepth)
        {
            m_Path[m_Depth] = name;
            m_PathElement[m_Depth] = element;
        }
        ++m_Depth;
        SerializeTraits<T>::Transfer(data, *this);
        --m_Depth;
    }

    // An element of a block just read that holds a number that is none is read again with its
    // path, from nothing, for the number to be named and read as 0.
    template <class Element>
    void CheckBlockNumbers(Element* elements, SInt32 count, SInt64 start)
    {
        typedef typename SerializeTraits<Element>::StoredNumber Number;
        if constexpr (!std::is_void<Number>::value)
        {
            if (!NeedsInstanceIDRemapping() || SerializeTraits<Element>::KeepsNonFiniteNumbers())
                return;
            const SInt64 end = m_Cache.GetPosition();
            for (SInt64 i = NextNonFiniteElement<Number>(elements, count, 0); i < count; i = NextNonFiniteElement<Number>(elements, count, i + 1))
            {
                std::memset(static_cast<void*>(&elements[i]), 0, sizeof(Element));
                m_Cache.SetPosition(start + i * SInt64(sizeof(Element)));
                TransferField(elements[i], "data", SInt32(i));
            }
            m_Cache.SetPosition(end);
        }
    }

    template <class T>
    void TransferStoredNumber(T& data)
    {
        const T before = data;
        m_Cache.Read(&data, (int)sizeof(T));
        if (kSwap)
            SwapEndianBytes(data);
        // Copies in memory are the engine's own; a stored infinity that the field holds anyway
        // (an unbreakable joint's force) is what it means.
        if (!std::isfinite(data) && m_PlainElementDepth == 0 && !IsSameStoredNumber(data, before) && NeedsInstanceIDRemapping())
            NoteNonFiniteStoredValue(data, before, GetFieldPath(), IsReadingArrayElement());
    }

    SInt32 ReadCount()
    {
        SInt32 count = 0;
        TransferBasicData(count);
        return count;
    }

    // A count read from the stream must fit in what is left of the object.
    bool CheckCount(SInt32 count, SInt64 minimumElementSize)
    {
        if (count >= 0 && (SInt64)count * minimumElementSize <= m_Cache.GetBytesLeft())
            return true;
        ReportBadCount(count);
        m_Cache.MarkDataInvalid();
        return false;
    }

    void ReportBadCount(SInt32 count);

    CacheWrap m_Cache;
    const char* m_FieldName;
    int m_Depth = 0;
    // Inside the elements of arrays whose numbers are their type's to judge, which keep no path.
    int m_PlainElementDepth = 0;
    const char* m_Path[kKeptPathDepth];
    SInt32 m_PathElement[kKeptPathDepth];
};

template <bool kSwap>
std::string StreamedBinaryRead<kSwap>::GetFieldPath() const
{
    return StoredFieldPath(m_Path, m_PathElement, std::min<int>(m_Depth, kKeptPathDepth), m_Depth > kKeptPathDepth);
}

template <bool kSwap>
bool StreamedBinaryRead<kSwap>::IsReadingArrayElement() const
{
    if (m_Depth > kKeptPathDepth)
        return true;
    for (int i = 0; i < m_Depth; ++i)
    {
        if (m_PathElement[i] >= 0)
            return true;
    }
    return false;
}

extern template class StreamedBinaryRead<false>;
extern template class StreamedBinaryRead<true>;
