#pragma once
// The script host's services that the object model, loading and the player loop call: starting
// the managed runtime, invoking managed methods with their exceptions logged at the script line
// that threw, making managed strings and arrays, raising script exceptions, and destroying
// objects on behalf of scripts.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/UTF8.h"

#include <cstddef>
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
// Whether an object argument can go to a parameter of the given type code and class without a
// conversion (same value type, a subclass, a string, any object), with what the call passes in
// passed. Primitive parameters are the caller's to match or convert.
bool MatchObjectArgument(int parameterCode, MonoClass* parameterClass, MonoObject* argument, void*& passed);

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

// Strings crossing to and from scripts.
// The native text of a managed string, UTF-8; empty for null.
std::string MonoStringToCpp(MonoString* string);
// A new managed string from UTF-8 text; the empty string when the text is not valid UTF-8.
MonoString* MonoStringNew(const char* text);
MonoString* MonoStringNew(const std::string& text);
// The same for a byte range, which may hold zero bytes.
MonoString* MonoStringNewLength(const char* bytes, int length);
// Narrows UTF-16 units to bytes; false at the first unit of 128 or more, with the units before
// it copied. Writes no terminating zero.
bool FastTestAndConvertUtf16ToAscii(char* destination, const UTF16* source, int count);

// Arrays crossing to and from scripts.
// The element count; 0 for null.
int MonoArrayLengthOrZero(MonoArray* array);
// A new array of the value type holding count elements copied from source; empty for a null
// source.
MonoArray* CreateStructArray(const void* source, int count, MonoClass* elementClass);
// The same, reading one element every stride bytes.
MonoArray* CreateStructArrayStride(const void* source, int count, MonoClass* elementClass, size_t stride);
// An array of the managed class of the class ID holding the twins of the objects; null elements
// where an object has none.
MonoArray* ContainerToMonoObjectArray(const std::vector<Object*>& objects, int classID);
MonoArray* ContainerToMonoObjectArray(const std::vector<PPtr<Object> >& objects, int classID);

// True only for a boxed Boolean that is not zero.
bool MonoObjectToBool(MonoObject* object);
// Runs the parameterless constructor the object's own class declares (base classes are not
// searched); a thrown exception is stored, null when none ran or none was thrown.
void RunOwnConstructor(MonoObject* object, MonoObject*& exception);
// The class of a managed System.Type object; null for null.
MonoClass* MonoTypeObjectToClass(MonoReflectionType* type);

// Twins: the managed objects that stand for engine objects.
// The engine object's twin, created without a constructor on first use and kept; null for null,
// for a script component without a script instance and for a class no managed class stands for.
MonoObject* ObjectToMonoObjectImpl(Object* object);
// Links a script object made by a managed constructor with a new engine object; returns it.
MonoObject* SetWrappedPtr(MonoObject* object, Object* engineObject);
// A new script object of the class holding the record (no constructor runs); each holds one
// script count on the record. Null for a null record.
MonoObject* RefCountedToMonoObjectImpl(RefCounted* record, MonoClass* klass);
// Script-side equality of engine objects: a null script object or one whose identifier no longer
// resolves counts as null.
bool CompareBaseObjects(MonoObject* left, MonoObject* right);

// Raise in the calling script. The exception is left pending and shows when the internal call
// returns, so the caller returns at once and its temporaries are destroyed on the way out.
// "HalvoException" of the engine assembly.
void RaiseMonoException(const char* message);
void RaiseMonoException(const std::string& message);
// "NullReferenceException" with an empty message (the script object is not looked at) or with a
// message.
void RaiseNullException(MonoObject* object);
void RaiseNullException(const char* message);
void RaiseNullException(const std::string& message);
// "IndexOutOfRangeException".
void RaiseOutOfRangeException(const char* message);

// Script-side destruction, delayed or immediate.
void DelayedDestroyComponentCallback(Object* component, void* userData);
void DestroyObjectMono(PPtr<Object> object, float delay);
void DestroyObjectMonoImmediate(PPtr<Object> object, bool allowDestroyingAssets);

// Queues a script method call after a delay, repeating at the rate when it is above 0.
void InvokeDelayed(MonoBehaviour& behaviour, MonoString* methodName, float delay, float repeatRate);
