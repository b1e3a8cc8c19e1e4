/*
 * Deep-copies text into an array the new object owns and frees only owned text, so a borrowed
 * script string is left alone.
 */
#include "Runtime/Utilities/UTF16String.h"

#include <cstring>

UTF16String::UTF16String(const UTF16String& other)
    : text(nullptr), length(0), owns(false)
{
    if (other.length > 0 && other.text != nullptr)
    {
        text = new UTF16[other.length];
        std::memcpy(text, other.text, sizeof(UTF16) * other.length);
        length = other.length;
        owns = true;
    }
}

UTF16String::~UTF16String()
{
    if (owns)
        delete[] text;
}
