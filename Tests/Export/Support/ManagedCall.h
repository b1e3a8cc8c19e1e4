#pragma once
// Calls managed members from a test as a script would call them: found by their description
// ("HalvoEngine.Mathf:Round(single)", "ScriptCases:Outcome()") in the engine assembly or the test
// scripts, arguments as the runtime takes them (a pointer to each value, script objects and
// strings as they are), the thrown exception's class and message kept as text.
#include <string>
#include <vector>

typedef struct _MonoObject MonoObject;

struct ManagedResult
{
    MonoObject* value = nullptr;
    // "Namespace.Class: message", empty when nothing was thrown.
    std::string exception;
    bool found = false;

    template <class T>
    T As() const;
    std::string Text() const;
};

// self points at the value for an instance member of a value type, is the object for a class's,
// and null for a static member.
ManagedResult CallManaged(const char* description, void* self, std::vector<void*> arguments);

MonoObject* ManagedString(const std::string& text);

void* UnboxManaged(MonoObject* value);

template <class T>
T ManagedResult::As() const
{
    return value != nullptr ? *static_cast<T*>(UnboxManaged(value)) : T();
}
