#pragma once
// SHA-256, for keys that must change whenever the bytes they stand for change.
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256
{
public:
    Sha256();
    void Append(const void* data, size_t size);
    // The digest of everything appended, as 64 lower-case hexadecimal digits; ends the hash.
    std::string FinishHex();

private:
    void Compress(const uint8_t* block);

    uint32_t m_State[8];
    uint64_t m_Length;
    uint8_t m_Block[64];
    size_t m_Filled;
};

// The digest of the bytes, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const void* data, size_t size);
