/*
 * Holds bytes in one block with two positions: stores append at the write position and enlarge the
 * block as needed, while reads advance the read position and stop at what was written. The typed
 * reads and stores all go through readBuffer and storeBuffer, so bounds and growth are decided in
 * those two places. The read position never passes the write position, nor the write position the
 * capacity.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <cstring>
#include <limits>

MemoryStream::MemoryStream(unsigned char* data, unsigned int size)
    : m_OwnsBuffer(data == nullptr), m_ReadPosition(0), m_WritePosition(0), m_Capacity(size), m_Buffer(data)
{
    if (data == nullptr)
        m_Buffer = size > 0 ? new unsigned char[size] : nullptr;
    else
        // The caller's bytes are what the stream holds: reads reach them, stores go after them.
        m_WritePosition = size;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        delete[] m_Buffer;
}

void MemoryStream::readBuffer(void* destination, unsigned int size)
{
    // Bounded by what was written, not by the buffer's size: the bytes beyond were never stored.
    if (uint64_t(m_ReadPosition) + size > m_WritePosition)
        return;
    // The buffer may be null in an empty stream, and memcpy must not be given null even for no
    // bytes.
    if (size > 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
}

template <class T>
T MemoryStream::Read()
{
    // Zeroed first, because a refused readBuffer leaves it untouched.
    T value = T();
    readBuffer(&value, sizeof(T));
    return value;
}

uint8_t MemoryStream::readByte() { return Read<uint8_t>(); }
uint16_t MemoryStream::readWord() { return Read<uint16_t>(); }
uint32_t MemoryStream::readDword() { return Read<uint32_t>(); }
float MemoryStream::readFloat() { return Read<float>(); }
double MemoryStream::readDouble() { return Read<double>(); }

MemoryStream& MemoryStream::storeBuffer(const void* source, unsigned int size)
{
    // Summed in 64 bits so that it cannot wrap. An exact fit grows too: 12 bytes written plus 4
    // more in a buffer of 16 give a capacity of 4112. A stream over the caller's bytes starts
    // full, so a store moves to a buffer of its own before it writes.
    if (uint64_t(m_WritePosition) + size >= m_Capacity)
    {
        const uint64_t increment = size <= 4096 ? 4096u : uint64_t(size) * 2u;
        const uint64_t capacity = uint64_t(m_Capacity) + increment;
        if (capacity > std::numeric_limits<uint32_t>::max())
            return *this;
        unsigned char* grown = new unsigned char[size_t(capacity)];
        if (m_WritePosition > 0)
            std::memcpy(grown, m_Buffer, m_WritePosition);
        if (m_OwnsBuffer)
            delete[] m_Buffer;
        m_Buffer = grown;
        m_Capacity = uint32_t(capacity);
        m_OwnsBuffer = true;
    }
    if (size > 0)
        std::memcpy(m_Buffer + m_WritePosition, source, size);
    m_WritePosition += size;
    return *this;
}

MemoryStream& MemoryStream::storeByte(uint8_t value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeWord(uint16_t value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeDword(uint32_t value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeFloat(float value) { return storeBuffer(&value, sizeof(value)); }
MemoryStream& MemoryStream::storeDouble(double value) { return storeBuffer(&value, sizeof(value)); }
