/*
 * Answers questions about the device from small system files, gethostname and uname.
 * GetPlatformDeviceProperty picks a helper for the property, and a source that fails ends as an
 * empty string rather than an error. The unique identifier takes a longer path: the first machine
 * identifier found is hashed together with a fixed key. The idle flag is separate process-wide
 * state that only its two accessors touch.
 */
#include "Runtime/Misc/PlatformDevice.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
bool gIdleTimerDisabled = false;

// The first line of a small system file, without surrounding blanks; empty when unreadable.
std::string ReadFirstLine(const char* path)
{
    // System files report sizes they do not have, so the line is read as it comes.
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return std::string();
    char buffer[512];
    // Reads at most 511 characters, so a longer line is cut there.
    const bool got = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    if (!got)
        return std::string();
    std::string contents(buffer);
    const size_t end = contents.find('\n');
    if (end != std::string::npos)
        contents.resize(end);
    const size_t first = contents.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = contents.find_last_not_of(" \t\r");
    return contents.substr(first, last - first + 1);
}

// SHA-1, only to turn the machine's identifier into one that cannot be traced back to it.
class Sha1
{
public:
    // The starting state that SHA-1 prescribes; another value would change every identifier.
    Sha1() : m_Length(0), m_BufferSize(0)
    {
        m_State[0] = 0x67452301u;
        m_State[1] = 0xEFCDAB89u;
        m_State[2] = 0x98BADCFEu;
        m_State[3] = 0x10325476u;
        m_State[4] = 0xC3D2E1F0u;
    }

    // Collects input in m_Buffer and hashes each time 64 bytes are full, so how the input is split
    // between calls does not matter. For example, the 33-byte key and a 32-byte identifier make 65
    // bytes: one block is hashed and one byte stays buffered.
    void Update(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Length += uint64_t(size);
        while (size > 0)
        {
            const size_t take = size < 64 - m_BufferSize ? size : 64 - m_BufferSize;
            std::memcpy(m_Buffer + m_BufferSize, bytes, take);
            m_BufferSize += take;
            bytes += take;
            size -= take;
            if (m_BufferSize == 64)
            {
                Block(m_Buffer);
                m_BufferSize = 0;
            }
        }
    }

    // Pads and finishes the hash in place, so it must be the last call on the object, and made
    // once.
    std::string HexDigest()
    {
        // Taken before padding, because Update counts the padding bytes into m_Length too.
        const uint64_t bits = m_Length * 8;
        const uint8_t one = 0x80;
        Update(&one, 1);
        const uint8_t zero = 0;
        // Stops at 56 to leave 8 bytes for the length. With 60 bytes buffered, the marker makes
        // 61, three zeros complete that block, and 56 more fill the next one.
        while (m_BufferSize != 56)
            Update(&zero, 1);
        uint8_t length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = uint8_t(bits >> (56 - 8 * i));
        Update(length, 8);

        static const char kHex[] = "0123456789abcdef";
        std::string out;
        for (uint32_t word : m_State)
        {
            // Highest digit first: five words of eight digits give 40 characters.
            for (int shift = 28; shift >= 0; shift -= 4)
                out.push_back(kHex[(word >> shift) & 0xF]);
        }
        return out;
    }

private:
    // count must stay within 1 to 31, since a shift by 32 is undefined; the callers use 1, 5 and
    // 30.
    static uint32_t Rotate(uint32_t value, int count) { return (value << count) | (value >> (32 - count)); }

    void Block(const uint8_t* block)
    {
        uint32_t w[80];
        // Words are built from bytes, highest first, so the result does not depend on the host's
        // byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
        for (int i = 16; i < 80; ++i)
            w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3], e = m_State[4];
        for (int i = 0; i < 80; ++i)
        {
            uint32_t f, k;
            if (i < 20)
            {
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            }
            else if (i < 40)
            {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            }
            else if (i < 60)
            {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            }
            else
            {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            // Relies on unsigned arithmetic wrapping at 32 bits.
            const uint32_t next = Rotate(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rotate(b, 30);
            b = a;
            a = next;
        }
        // Added to the old state, not stored over it, so that each block depends on those before
        // it.
        m_State[0] += a;
        m_State[1] += b;
        m_State[2] += c;
        m_State[3] += d;
        m_State[4] += e;
    }

    uint32_t m_State[5];
    uint64_t m_Length;
    uint8_t m_Buffer[64];
    size_t m_BufferSize;
};

std::string HostName()
{
    char buffer[256];
    if (gethostname(buffer, sizeof buffer) != 0)
        return std::string();
    // A name that was cut to fit may come without its terminating zero.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::string UniqueIdentifier()
{
    // The machine identifier must not leave the machine as it is; containers may lack it, and
    // then the host name is the most stable thing left.
    std::string machine = ReadFirstLine("/etc/machine-id");
    if (machine.empty())
        machine = ReadFirstLine("/var/lib/dbus/machine-id");
    if (machine.empty())
        machine = HostName();
    return MakeDeviceUniqueIdentifier(machine);
}

std::string Model()
{
    std::string model = ReadFirstLine("/sys/class/dmi/id/product_name");
    if (!model.empty())
        return model;
    struct utsname names;
    if (uname(&names) != 0)
        return std::string();
    // Without a firmware name, the kernel's hardware name, such as x86_64, stands in.
    return names.machine;
}

std::string UnameField(DeviceProperty property)
{
    struct utsname names;
    if (uname(&names) != 0)
        return std::string();
    return property == kDeviceSystemName ? names.sysname : names.release;
}
}

std::string MakeDeviceUniqueIdentifier(const std::string& machineIdentifier)
{
    // Hashing the key alone would give all machines without an identifier the same result.
    if (machineIdentifier.empty())
        return std::string();
    static const char kApplicationKey[] = "halvo player device identifier 1:";
    Sha1 hash;
    // The size leaves out the terminating zero. Changing the key or this order changes the
    // identifier of every device.
    hash.Update(kApplicationKey, sizeof kApplicationKey - 1);
    hash.Update(machineIdentifier.data(), machineIdentifier.size());
    return hash.HexDigest();
}

std::string GetPlatformDeviceProperty(DeviceProperty property)
{
    switch (property)
    {
    case kDeviceUniqueIdentifier: return UniqueIdentifier();
    case kDeviceName: return HostName();
    case kDeviceModel: return Model();
    case kDeviceSystemName:
    case kDeviceSystemVersion: return UnameField(property);
    case kDevicePropertyCount: break;
    }
    return std::string();
}

bool IsPlatformIdleTimerDisabled()
{
    return gIdleTimerDisabled;
}

void SetPlatformIdleTimerDisabled(bool disabled)
{
    gIdleTimerDisabled = disabled;
}
