#pragma once
// The script host's services that the object model, loading and the player loop call: starting
// the managed runtime, invoking managed methods with their exceptions logged at the script line
// that threw, making managed strings and arrays, raising script exceptions, and destroying
// objects on behalf of scripts.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoTypes.h"

#include <string>
#include <vector>

class MonoBehaviour;
class RefCounted;

// Starts the managed runtime on "HalvoDomainLoad.exe" of the first folder and registers every
// internal call; false when the runtime cannot start on it. The player passes its data folder
// twice; argc and argv are not used. Once per process.
bool InitializeMonoFromMain(const std::string& assemblyFolder, const std::string& dataFolder, int argc, const char** argv);
// Shuts the runtime down at the player's quit; it cannot be started again.
void CleanupMono();

// Method lookup through the class and its base classes, the class's own methods first in the
// runtime's order; null when none matches.
// An instance method (isStatic false) or a static method (true) of that name.
MonoMethod* FindMethod(MonoClass* klass, const char* name, bool isStatic);
// An instance method of that name without parameters.
MonoMethod* FindVoidMethod(MonoClass* klass, const char* name);
// An instance method whose name ends with the suffix.
MonoMethod* FindGetMethodSubstringEndsWith(MonoClass* klass, const char* suffix);
// The number of parameters a method takes; 0 when the runtime cannot tell.
int GetMethodParameterCount(MonoMethod* method);

// Calls an instance or static method with no argument or one; an argument the parameter cannot
// take directly goes through the managed converters. Failures and script exceptions are logged
// against the context object (which may be null) and give null.
MonoObject* CallMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument, Object* context);
MonoObject* CallMethodChecked(MonoObject* instance, const char* methodName, MonoObject* argument, Object* context);
// Invokes a static method with prepared arguments; an exception is logged and gives null.
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments);
// Calls a method without parameters through its slot's thunk; false after a logged exception.
bool CallMethodThunk(MonoObject* instance, void* thunk, Object* context);

// Logs a managed exception with its stack trace, pointing the entry at the innermost frame that
// lies in the project's scripts.
void LogException(MonoObject* exception, Object* context, const char* prefix = "");
// The location extraction of LogException. A frame ends in "(at path:line)".
bool ExceptionToLineAndPath(const std::string& text, int& line, std::string& path);
bool ExtractLineAndPath(const std::string& text, size_t& position, int& line, std::string& path);
// Paths inside the current directory and relative paths belong to the project.
bool IsScriptAssetPath(const std::string& path);

// The engine class ID a managed class stands for: the first class of the engine namespace along
// its base classes that names an engine class; -1 for a class unrelated to the engine.
int GetClassIDFromMonoClass(MonoClass* klass);

// The component classes a script class asks for with its requirement attributes, null entries
// included; empty when it asks for none or the runtime cannot answer.
std::vector<MonoClass*> GetScriptRequiredComponentClasses(MonoClass* scriptClass);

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
