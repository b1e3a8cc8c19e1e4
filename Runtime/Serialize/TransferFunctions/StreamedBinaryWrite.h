#pragma once
// The writing kind: fields in code order as a flat stream in the engine's own byte order.
// Writing in the opposite byte order does not exist: that instantiation is never defined.
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

template <bool kSwap>
class StreamedBinaryWrite;

template <>
class StreamedBinaryWrite<false> : public TransferBase
{
public:
    // Stores the flags; position the returned cursor with InitWrite before transferring.
    CacheWrap& Init(int flags)
    {
        m_Flags = flags;
        return m_Cache;
    }
    CacheWrap& GetCache() { return m_Cache; }

    bool IsWriting() const { return true; }

    template <class T>
    void Transfer(T& data, const char*, int = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char*, const char*, int = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(&data, (int)sizeof(T));
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, int = 0)
    {
        typedef typename ArrayElement<Container>::type Element;
        SInt32 count = (SInt32)data.size();
        TransferBasicData(count);
        if (count == 0)
            return;
        if (SerializeTraits<Element>::AllowTransferOptimization())
            m_Cache.Write(&data[0], (int)(count * sizeof(Element)));
        else
        {
            for (typename Container::iterator i = data.begin(); i != data.end(); ++i)
                Transfer(*i, "data");
        }
    }

    // Elements go out in the container's order; writing leaves keys untouched.
    template <class Container>
    void TransferSTLStyleMap(Container& data, int = 0)
    {
        SInt32 count = (SInt32)data.size();
        TransferBasicData(count);
        for (typename Container::iterator i = data.begin(); i != data.end(); ++i)
            WriteElement(*i);
    }

    void Align() { m_Cache.Align4Write(); }

    // Writes the byte count; the bytes themselves follow at once with TransferTypelessData.
    void TransferTypeless(UInt32* byteSize, SInt32* dataPosition, const char*, int = 0)
    {
        SInt32 count = (SInt32)*byteSize;
        TransferBasicData(count);
        *dataPosition = m_Cache.GetPosition();
    }

    void TransferTypelessData(SInt32 dataPosition, SInt32 offset, UInt32 byteSize, const void* buffer, int = 0)
    {
        m_Cache.SetPosition((SInt64)dataPosition + offset);
        if (byteSize != 0 && buffer != nullptr)
            m_Cache.Write(buffer, (int)byteSize);
        m_Cache.Align4Write();
    }

private:
    template <class First, class Second>
    void WriteElement(std::pair<const First, Second>& element)
    {
        Transfer(const_cast<First&>(element.first), "first");
        Transfer(element.second, "second");
    }

    template <class Key>
    void WriteElement(const Key& element)
    {
        Transfer(const_cast<Key&>(element), "data");
    }

    CacheWrap m_Cache;
};
