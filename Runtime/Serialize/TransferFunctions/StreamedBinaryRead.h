#pragma once
// The fast reading kind: fields in code order from a flat stream, in the engine's byte order
// or (kSwap) the opposite one.
#include <algorithm>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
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

    bool IsReading() const { return true; }
    // The swapping reader's data is in the opposite byte order whatever the flags say.
    bool ConvertEndianess() const { return kSwap; }

    template <class T>
    void Transfer(T& data, const char* name, int = 0)
    {
        m_FieldName = name;
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, int = 0)
    {
        m_FieldName = name;
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(&data, (int)sizeof(T));
        if (kSwap)
            SwapEndianBytes(data);
    }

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
        if (SerializeTraits<Element>::AllowTransferOptimization() && (!kSwap || sizeof(Element) == 1))
            m_Cache.Read(&data[0], (int)(count * sizeof(Element)));
        else
        {
            const char* name = m_FieldName;
            for (typename Container::iterator i = data.begin(); i != data.end(); ++i)
                Transfer(*i, "data");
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
            Transfer(element, "data");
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
};

extern template class StreamedBinaryRead<false>;
extern template class StreamedBinaryRead<true>;
