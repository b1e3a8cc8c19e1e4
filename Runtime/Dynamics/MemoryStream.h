#pragma once
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <cstdint>

// A growable byte buffer in memory that the physics kit cooks meshes into and creates its meshes
// from: stores append at the write position, reads take bytes up to it. Values are the machine's
// raw bytes.
class MemoryStream : public KitStream
{
public:
    // With data: a stream holding the caller's `size` bytes, which it reads in place and never
    // frees. With null: an empty stream with a buffer of its own of `size` bytes.
    MemoryStream(unsigned char* data, unsigned int size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // A read that would pass what was written copies nothing and keeps the read position; the
    // typed reads then give 0.
    uint8_t readByte() override;
    uint16_t readWord() override;
    uint32_t readDword() override;
    float readFloat() override;
    double readDouble() override;
    void readBuffer(void* destination, unsigned int size) override;
    MemoryStream& storeByte(uint8_t value) override;
    MemoryStream& storeWord(uint16_t value) override;
    MemoryStream& storeDword(uint32_t value) override;
    MemoryStream& storeFloat(float value) override;
    MemoryStream& storeDouble(double value) override;
    // Grows the buffer first when the bytes would reach its end: by 4096 bytes for up to 4096
    // bytes, else by twice their size. A store past 4 GiB stores nothing.
    MemoryStream& storeBuffer(const void* source, unsigned int size) override;

    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const unsigned char* GetBuffer() const { return m_Buffer; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    template <class T>
    T Read();

    bool m_OwnsBuffer;
    uint32_t m_ReadPosition;
    uint32_t m_WritePosition;
    uint32_t m_Capacity;
    unsigned char* m_Buffer;
};
