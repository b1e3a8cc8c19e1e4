#pragma once
// Small byte-string helpers for names, paths, messages and settings keys. Case handling is
// ASCII only: UTF-8 bytes and every other byte pass through unchanged.
#include <cstdarg>
#include <string>

inline char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c;
}

inline char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c;
}

std::string ToLower(const std::string& s);
std::string ToUpper(const std::string& s);
void ToUpperInplace(std::string& s);

// Difference of the first differing lowered bytes as signed 8-bit values; 0 when equal.
// A null text compares as the empty text.
int stricmp(const char* a, const char* b);

bool BeginsWith(const char* s, const char* prefix);
bool BeginsWith(const std::string& s, const std::string& prefix);

// The leading decimal value (blanks skipped, optional sign); 0 when there is none.
// Values beyond 32 bits stop at the nearest limit.
int StringToInt(const std::string& s);
std::string IntToString(int value);

// printf-style formatting; output beyond 10,239 bytes is cut off.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);

// Stored text made safe to print: control bytes, bytes of broken UTF-8 and the backslash are
// written as \xNN (\\ for the backslash); well-formed UTF-8 passes unchanged.
std::string EscapeForLog(const std::string& text);
