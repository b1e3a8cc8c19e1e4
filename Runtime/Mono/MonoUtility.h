#pragma once
// The script host's services that the object model, loading and the player loop call: invoking
// managed methods, making managed strings and arrays, raising script exceptions, and destroying
// objects on behalf of scripts. They do their real work once the managed runtime is embedded.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoTypes.h"

#include <string>

class MonoBehaviour;
class RefCounted;

// Invokes a managed method; an exception it throws is logged and yields null.
MonoObject* CallMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument, Object* context);

// Starts the managed runtime; the player passes the data folder twice.
bool InitializeMonoFromMain(const std::string& assemblyFolder, const std::string& dataFolder, int argc, const char** argv);
void CleanupMono();

// A new managed array of value-type elements copied from native memory.
MonoArray* CreateStructArray(const void* data, int count, MonoClass* elementClass);
// A new managed string; the empty string when the text cannot be converted.
MonoString* MonoStringNew(const char* text);
MonoString* MonoStringNewLength(const char* bytes, int length);
// The native text of a managed string; empty for null.
std::string MonoStringToCpp(MonoString* string);

// The engine object's managed wrapper, created on first use; null for null.
MonoObject* ObjectToMonoObjectImpl(Object* object);
// A new script object of the class holding the record; raises the record's script count.
MonoObject* RefCountedToMonoObjectImpl(RefCounted* record, MonoClass* klass);
// Links a script object and an engine object; returns the script object.
MonoObject* SetWrappedPtr(MonoObject* object, Object* engineObject);

// Raise in the calling script: "HalvoException" and the null-reference exception.
void RaiseMonoException(const char* message);
void RaiseNullException(const char* message);

// Script-side destruction, delayed or immediate.
void DelayedDestroyComponentCallback(Object* component, void* userData);
void DestroyObjectMono(PPtr<Object> object, float delay);
void DestroyObjectMonoImmediate(PPtr<Object> object, bool allowDestroyingAssets);

// Queues a script method call after a delay, repeating at the rate when it is above 0.
void InvokeDelayed(MonoBehaviour& behaviour, MonoString* methodName, float delay, float repeatRate);
