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
        const signed char la = (signed char)ToLower(*a);
        const signed char lb = (signed char)ToLower(*b);
        if (la != lb)
            return (int)la - (int)lb;
        if (la == 0)
            return 0;
    }
}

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
