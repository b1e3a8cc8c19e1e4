/*
 * Implements case conversion, comparison, number conversion, formatting and log escaping for byte
 * strings. Case changes go through the single-character helpers, so the string forms and stricmp
 * agree on which letters are folded. Format only gathers its arguments and leaves the work to
 * VFormat, while EscapeForLog copies multi-byte text only after a separate check finds it well
 * formed.
 */
#include "Runtime/Utilities/Word.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string ToLower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = ToLower(c);
    return out;
}

std::string ToUpper(const std::string& s)
{
    std::string out(s);
    ToUpperInplace(out);
    return out;
}

void ToUpperInplace(std::string& s)
{
    for (char& c : s)
        c = ToUpper(c);
}

int stricmp(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (;; ++a, ++b)
    {
        // Signed bytes make non-ASCII text sort before ASCII: 0xC3 counts as -61, so it precedes
        // 'a' at 97. Lists ordered by this function depend on that.
        const signed char la = (signed char)ToLower(*a);
        const signed char lb = (signed char)ToLower(*b);
        if (la != lb)
            return (int)la - (int)lb;
        if (la == 0)
            return 0;
    }
}

// A null prefix, like an empty one, matches everything, while a null s matches only an empty or
// null prefix.
bool BeginsWith(const char* s, const char* prefix)
{
    if (prefix == nullptr)
        return true;
    if (s == nullptr)
        s = "";
    // strncmp stops at the terminator of s, so a shorter s is never read past.
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool BeginsWith(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

int StringToInt(const std::string& s)
{
    // strtol rather than atol: it is defined for out-of-range text, which files may hold.
    long value = std::strtol(s.c_str(), nullptr, 10);
    // Where long is wider than int, a plain cast would lose the high bits; clamping keeps the sign
    // and the nearest limit.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

std::string IntToString(int value)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%li", (long)value);
    return buffer;
}

std::string VFormat(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    char buffer[10240];
    buffer[0] = 0;
    // vsnprintf reports cut-off output with a large positive result, so only a negative one is an
    // error. The call uses up args, which the caller must not read again.
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0)
        return std::string();
    return buffer;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

namespace
{
// The length of the well-formed UTF-8 sequence at text[i] (overlong forms, surrogates and values
// past U+10FFFF are not), or 0.
size_t UTF8SequenceLength(const std::string& text, size_t i)
{
    const unsigned char lead = (unsigned char)text[i];
    size_t length;
    unsigned int value;
    // Leads 0xC0 and 0xC1 could only begin overlong forms and those above 0xF4 would exceed
    // U+10FFFF, so both are left out.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07u;
    }
    else
        return 0;
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        const unsigned char next = (unsigned char)text[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    // The smallest value that needs this many bytes. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    const unsigned int smallest = length == 3 ? 0x800u : length == 4 ? 0x10000u : 0x80u;
    if (value < smallest || value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu))
        return 0;
    return length;
}
}

std::string EscapeForLog(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = (unsigned char)text[i];
        if (c >= 0x20 && c < 0x7F && c != '\\')
        {
            out += char(c);
            ++i;
            continue;
        }
        if (c == '\\')
        {
            // Doubling the backslash keeps a literal \x0a in the text distinct from an escaped
            // newline byte.
            out += "\\\\";
            ++i;
            continue;
        }
        if (const size_t length = c >= 0x80 ? UTF8SequenceLength(text, i) : 0)
        {
            out.append(text, i, length);
            i += length;
            continue;
        }
        // Escapes one byte and resumes at the next, so a broken lead does not swallow valid text
        // after it.
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        ++i;
    }
    return out;
}
