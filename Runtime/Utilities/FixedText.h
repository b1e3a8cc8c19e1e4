#pragma once
// Text put together in a fixed buffer, for code that must take no memory: a crash report, or the
// way out of a hung program, where the stopped thread may hold the allocator's lock.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace Halvo
{
template <size_t kSize>
class FixedText
{
public:
    // Characters past the buffer's room are left out.
    FixedText& Text(const char* text)
    {
        for (; *text != '\0' && m_Length + 1 < kSize; ++text)
            m_Text[m_Length++] = *text;
        m_Text[m_Length] = '\0';
        return *this;
    }
    // In hexadecimal with "0x" before it when `base` is 16.
    FixedText& Number(unsigned long value, unsigned base = 10)
    {
        char digits[32];
        size_t count = 0;
        do
        {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < sizeof(digits));
        if (base == 16)
            Text("0x");
        char text[sizeof(digits) + 1];
        for (size_t i = 0; i < count; ++i)
            text[i] = digits[count - 1 - i];
        text[count] = '\0';
        return Text(text);
    }
    // Ends the text with a line break, in place of its last character when the buffer is full.
    FixedText& EndLine()
    {
        if (m_Length + 1 >= kSize && m_Length > 0)
            --m_Length;
        return Text("\n");
    }

    typedef ssize_t (*Writer)(int fd, const void* bytes, size_t count);

    // Ends the line and writes it in one call, so that lines of two writers never interleave
    // within a line. Tests put a writer of their own in write(2)'s place.
    void WriteLine(int fd, Writer writer = &write)
    {
        EndLine();
        for (size_t written = 0; written < m_Length;)
        {
            const ssize_t result = writer(fd, m_Text + written, m_Length - written);
            if (result > 0)
                written += size_t(result);
            // Only a failed call sets errno: a call that wrote nothing leaves an older error there.
            else if (result == 0 || errno != EINTR)
                return;
        }
    }

    const char* CString() const { return m_Text; }
    size_t Length() const { return m_Length; }

private:
    char m_Text[kSize] = {};
    size_t m_Length = 0;
};
}
