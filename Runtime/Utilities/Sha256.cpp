/*
 * Computes SHA-256 over data that may arrive in pieces of any size. Append cuts the stream into
 * 64-byte blocks, holding an unfinished one in m_Block, and Compress folds each full block into
 * m_State. FinishHex sends the padding through Append as well, then prints the state. The padding
 * stays in the state, so an object gives one digest and takes no more data after it.
 */
#include "Runtime/Utilities/Sha256.h"

#include <cstring>

namespace
{
const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be,
    0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa,
    0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
    0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
    0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f,
    0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Rotates right. bits must lie between 1 and 31, because a shift by 32 is undefined; the callers
// here use 2 to 25.
inline uint32_t Rotate(uint32_t value, int bits)
{
    return (value >> bits) | (value << (32 - bits));
}
}

Sha256::Sha256()
    : m_State{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
    , m_Length(0)
    , m_Block{}
    , m_Filled(0)
{
}

// One round, with the eight working words named in their order for this round: eight rounds
// in turn name them all, so no word is moved from one variable to another.
#define HALVO_SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                                                            \
    do                                                                                                                           \
    {                                                                                                                            \
        const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + (g ^ (e & (f ^ g))) + kRoundConstants[i] + w[i]; \
        const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) | (c & (a | b)));                           \
        d += t1;                                                                                                                 \
        h = t1 + t2;                                                                                                             \
    } while (false)

void Sha256::Compress(const uint8_t* block)
{
    uint32_t w[64];
    // Words are read most significant byte first, whatever the host's byte order: 61 62 63 80
    // becomes 0x61626380. Byte access also lets block have any alignment.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
    // Each further word mixes four earlier ones; w[16] draws on w[0], w[1], w[9] and w[14].
    for (int i = 16; i < 64; ++i)
    {
        const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3], e = m_State[4], f = m_State[5], g = m_State[6], h = m_State[7];
    // The names shift by one place a round and are back in their first order after eight, so the
    // next pass and the final additions find each word under its own name.
    for (int i = 0; i < 64; i += 8)
    {
        HALVO_SHA256_ROUND(a, b, c, d, e, f, g, h, i);
        HALVO_SHA256_ROUND(h, a, b, c, d, e, f, g, i + 1);
        HALVO_SHA256_ROUND(g, h, a, b, c, d, e, f, i + 2);
        HALVO_SHA256_ROUND(f, g, h, a, b, c, d, e, i + 3);
        HALVO_SHA256_ROUND(e, f, g, h, a, b, c, d, i + 4);
        HALVO_SHA256_ROUND(d, e, f, g, h, a, b, c, i + 5);
        HALVO_SHA256_ROUND(c, d, e, f, g, h, a, b, i + 6);
        HALVO_SHA256_ROUND(b, c, d, e, f, g, h, a, i + 7);
    }
    // The block's result is added to the previous state, modulo 2^32, so every block depends on
    // those before it.
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
    m_State[4] += e;
    m_State[5] += f;
    m_State[6] += g;
    m_State[7] += h;
}

#undef HALVO_SHA256_ROUND

void Sha256::Append(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Length += size;
    if (m_Filled > 0)
    {
        // With 60 bytes held and 10 arriving, 4 complete the block, which is compressed, and the
        // other 6 start the next one.
        const size_t taken = size < 64 - m_Filled ? size : 64 - m_Filled;
        std::memcpy(m_Block + m_Filled, bytes, taken);
        m_Filled += taken;
        bytes += taken;
        size -= taken;
        if (m_Filled < 64)
            return;
        Compress(m_Block);
        m_Filled = 0;
    }
    for (; size >= 64; bytes += 64, size -= 64)
        Compress(bytes);
    if (size > 0)
        std::memcpy(m_Block, bytes, size);
    // Fewer than 64 bytes are left here, so between calls m_Block always has room for at least one
    // more.
    m_Filled = size;
}

std::string Sha256::FinishHex()
{
    // Taken before the padding, since Append counts those bytes in m_Length too.
    const uint64_t bits = m_Length * 8;
    const uint8_t one = 0x80;
    Append(&one, 1);
    const uint8_t zero = 0;
    // Stops with 8 bytes free for the length. If 60 bytes were held, the 0x80 and three zeros fill
    // that block, and 56 more zeros go into a new one.
    while (m_Filled != 56)
        Append(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (56 - 8 * i));
    // These 8 bytes fill the block exactly, so Append runs the last Compress and m_State is final.
    Append(length, 8);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (uint32_t word : m_State)
    {
        for (int shift = 28; shift >= 0; shift -= 4)
            hex += kDigits[(word >> shift) & 0xF];
    }
    return hex;
}

std::string Sha256Hex(const void* data, size_t size)
{
    Sha256 hash;
    hash.Append(data, size);
    return hash.FinishHex();
}
