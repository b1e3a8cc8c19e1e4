#pragma once
// UTF-16 text handed between script strings and the engine's text layout.
#include "Runtime/Utilities/UTF8.h"

typedef struct _MonoString MonoString;

// Text as 16-bit units that either borrows a script string's characters or owns a copy.
struct UTF16String
{
    UTF16String() : text(nullptr), length(0), owns(false) {}
    // Borrows the script string's characters: valid only during the internal call that received
    // the string, since the collector moves strings; copy what is kept. Null or empty gives null
    // text. Defined by the script host, which alone sees the runtime.
    explicit UTF16String(MonoString* string);
    // Always an owned copy, so it outlives the text it was copied from.
    UTF16String(const UTF16String& other);
    ~UTF16String();
    // Copies are made only by construction; assigning would need to decide whose text is freed.
    UTF16String& operator=(const UTF16String&) = delete;

    UTF16* text;
    int length;
    bool owns;
};
