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

class Object;

// The static methods of one test script class ("CameraApi", "AudioApi", ...), each of which must
// not throw: a fixture mixes this in and its tests call the script by method name alone.
class TestScriptCalls
{
public:
    explicit TestScriptCalls(const char* scriptClass) : m_ScriptClass(scriptClass) {}

    MonoObject* Call(const char* method, std::vector<void*> arguments);
    std::string Text(const char* method, std::vector<void*> arguments);
    bool Bool(const char* method, std::vector<void*> arguments);
    template <class T>
    T Value(const char* method, std::vector<void*> arguments)
    {
        ManagedResult result;
        result.value = Call(method, std::move(arguments));
        return result.As<T>();
    }
    // The script object of an engine object.
    static MonoObject* Twin(Object* object);

private:
    std::string m_ScriptClass;
};
