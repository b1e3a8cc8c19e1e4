/*
 * Connects engine code to the managed runtime: it finds and calls script methods, logs what they
 * throw, converts strings and arrays, links engine objects to their script objects, and raises
 * exceptions in scripts. The checked calls test the target and the argument first, pass the
 * argument directly when it fits and through a managed converter when it does not, and send a
 * thrown exception to LogException, which also finds the source line for the log entry. Objects
 * get their script object on first request, and both sides then remember each other. Many
 * functions depend on classes and methods cached by the MonoManager and fall back or give null
 * without it.
 */
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Time.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <climits>
#include <set>
#include <cstring>

namespace
{
// Strings of up to this many ASCII units are narrowed without the runtime's conversion.
const int kFastStringUnits = 256;

// Gives null for an identifier outside the table and while the table has not been set up.
MonoClass* GetMonoClassOfClassID(int classID)
{
    if (classID < 0 || classID >= gClassIDToClassCount || gClassIDToClass == nullptr)
        return nullptr;
    return gClassIDToClass[classID];
}

// The runtime throws a pending exception when the internal call returns to managed code, so native
// code goes on running after this and has to return by itself. The false argument keeps an
// exception that is already pending instead of replacing it.
void RaisePending(MonoException* exception)
{
    if (exception != nullptr)
        mono_runtime_set_pending_exception(exception, false);
}

// A script exception: a log line that skips the log preprocessor, printed as the script made it.
const int kScriptExceptionMode = kLogScriptingError | kLogDontPreprocess | kLogLog;

// Walks the class and its base classes, each class's own methods in the runtime's order.
template <class Matches>
MonoMethod* FindMethodIf(MonoClass* klass, Matches matches)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        // Starts over for each class, since the runtime lists only the methods the class declares
        // itself. Derived classes are searched first, so an override is found before the method it
        // replaces.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (matches(method))
                return method;
        }
    }
    return nullptr;
}

bool IsStaticMethod(MonoMethod* method)
{
    return (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
}

bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    // The length test comes first, so the offset cannot go below the start of the text. For
    // "get_name" and "name" it compares the 4 characters from offset 8 - 4 = 4.
    return length >= suffixLength && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

MonoMethod* ConverterMethod(bool instanceMethod)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The two converters differ in their first argument: one takes the object to call on, the
    // other the type that declares the static method.
    return instanceMethod ? manager->GetCommonClasses().invokeMember : manager->GetCommonClasses().invokeStatic;
}

// The argument as the direct call passes it, or false when the parameter cannot take it.
bool MatchArgument(MonoType* parameter, MonoObject* argument, void*& passed)
{
    const int code = mono_type_get_type(parameter);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    // The primitive types, from boolean to double. The runtime expects a pointer to the value for
    // these and the object itself for reference types, hence the unboxing. The code has to be
    // equal: a boxed int for a float parameter gives false, and the caller then turns to the
    // converter.
    if (code >= MONO_TYPE_BOOLEAN && code <= MONO_TYPE_R8)
    {
        passed = mono_object_unbox(argument);
        return mono_type_get_type(mono_class_get_type(argumentClass)) == code;
    }
    return MatchObjectArgument(code, parameterClass, argument, passed);
}

// An exception's class and message, read without the engine assembly's formatter.
std::string ExceptionSummary(MonoObject* exception)
{
    MonoClass* klass = mono_object_get_class(exception);
    std::string summary = klass != nullptr ? mono_class_get_name(klass) : "";
    MonoClass* exceptionClass = mono_get_exception_class();
    // Only objects derived from the base exception class have the message property; for anything
    // else the class name has to do.
    if (mono_object_isinst(exception, exceptionClass) == nullptr)
        return summary;
    MonoProperty* property = mono_class_get_property_from_name(exceptionClass, "Message");
    MonoObject* thrown = nullptr;
    MonoObject* message = property != nullptr ? mono_property_get_value(property, exception, nullptr, &thrown) : nullptr;
    // A getter that throws counts as an empty message. The result then is the class name alone,
    // otherwise a form such as "InvalidOperationException: text".
    const std::string text = thrown == nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(message)) : std::string();
    if (!text.empty())
        summary += ": " + text;
    return summary;
}

// A decimal line number read like atoi, held to the range of int.
int ReadLineNumber(const std::string& text, size_t position)
{
    // Skips leading blanks, takes one optional sign, then reads digits up to the first other
    // character. "12)" gives 12, and text without digits gives 0.
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+'))
        negative = text[position++] == '-';
    long long value = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position)
    {
        value = value * 10 + (text[position] - '0');
        // Stopping here keeps the next multiplication from overflowing, however many digits
        // follow. 2147483648 becomes 2147483647, and with a minus sign -2147483647.
        if (value > INT_MAX)
        {
            value = INT_MAX;
            break;
        }
    }
    return int(negative ? -value : value);
}
}

// Looks at the name and at static or instance only. Among overloads the first one listed by the
// most derived class is taken, whatever its parameters.
MonoMethod* FindMethod(MonoClass* klass, const char* name, bool isStatic)
{
    if (name == nullptr)
        return nullptr;
    return FindMethodIf(klass, [&](MonoMethod* method) {
        return IsStaticMethod(method) == isStatic && std::strcmp(mono_method_get_name(method), name) == 0;
    });
}

// Asks for an instance method without parameters; the return type is not looked at, so a coroutine
// is found as well.
MonoMethod* FindVoidMethod(MonoClass* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    return FindMethodIf(klass, [&](MonoMethod* method) {
        return !IsStaticMethod(method) && GetMethodParameterCount(method) == 0 && std::strcmp(mono_method_get_name(method), name) == 0;
    });
}

// Comparing only the end of the name also finds explicit interface implementations, whose names
// carry the interface in front, such as "System.IDisposable.Dispose" for "Dispose".
MonoMethod* FindGetMethodSubstringEndsWith(MonoClass* klass, const char* suffix)
{
    if (suffix == nullptr)
        return nullptr;
    return FindMethodIf(klass, [&](MonoMethod* method) {
        return !IsStaticMethod(method) && EndsWith(mono_method_get_name(method), suffix);
    });
}

// Calls a method with at most one argument. Null comes back for a failure, for a void method and
// for a method that returned null, so the result alone does not tell whether the call worked.
// Failures and exceptions are logged here and do not reach the caller.
MonoObject* CallMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument, Object* context)
{
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return nullptr;
    }
    const char* name = mono_method_get_name(method);
    const bool instanceMethod = mono_signature_is_instance(mono_method_signature(method));
    if (instanceMethod)
    {
        if (instance == nullptr)
        {
            ErrorStringObject(Format("Failed to call function %s because the instance was null", name), context);
            return nullptr;
        }
        // The object's real class replaces the one passed in, so callers with an instance may pass
        // null for the class.
        klass = mono_object_get_class(instance);
    }
    else
    {
        if (klass == nullptr)
        {
            ErrorStringObject(Format("Failed to call function %s because the class was null", name), context);
            return nullptr;
        }
        // An instance passed along with a static method is dropped, since a static call has no
        // target.
        instance = nullptr;
    }

    const int parameters = GetMethodParameterCount(method);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    // A method without parameters is called even when an argument was given; the argument is left
    // out.
    if (parameters == 0)
    {
        result = mono_runtime_invoke(method, instance, nullptr, &exception);
    }
    else if (parameters == 1 && argument != nullptr)
    {
        // A null iterator makes the runtime return the first parameter, which is the only one
        // here.
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(mono_method_signature(method), &iterator);
        void* passed = nullptr;
        if (MatchArgument(parameter, argument, passed))
        {
            void* arguments[] = {passed};
            result = mono_runtime_invoke(method, instance, arguments, &exception);
        }
        else
        {
            // The managed converters call the method by name, converting the argument as
            // reflection does.
            MonoMethod* converter = ConverterMethod(instanceMethod);
            if (converter == nullptr)
            {
                ErrorStringObject(Format("Failed to call function %s of class %s\n"
                                         "The argument does not match the parameter, and the engine's converter is missing.",
                                      name, mono_class_get_name(klass)),
                    context);
                return nullptr;
            }
            MonoDomain* domain = mono_domain_get();
            MonoString* methodName = mono_string_new(domain, name);
            // An instance call passes the object, a static call the managed type object of the
            // class, to match the converter chosen above.
            void* target = instanceMethod ? static_cast<void*>(instance)
                                          : static_cast<void*>(mono_type_get_object(domain, mono_class_get_type(klass)));
            void* arguments[] = {target, methodName, argument};
            // The converter is static, so its own target is null and the real target travels as
            // the first argument.
            result = mono_runtime_invoke(converter, nullptr, arguments, &exception);
        }
    }
    else
    {
        // Reached with two or more parameters, or with one parameter and no argument. A null
        // argument counts as none, so null cannot be passed to a method with one parameter through
        // this function.
        std::string message = Format("Failed to call function %s of class %s\n", name, mono_class_get_name(klass));
        if (argument == nullptr)
            message += Format("Calling function %s with no parameters but the function requires %d.", name, parameters);
        else
            message += Format("Calling function %s with 1 parameter but the function requires %d.", name, parameters);
        ErrorStringObject(message, context);
        return nullptr;
    }
    if (exception != nullptr)
    {
        // After an exception the result means nothing, so it is replaced by null once the
        // exception is logged.
        LogException(exception, context);
        return nullptr;
    }
    return result;
}

MonoObject* CallMethodChecked(MonoObject* instance, const char* methodName, MonoObject* argument, Object* context)
{
    if (instance == nullptr)
    {
        ErrorStringObject(Format("Failed to call function %s because the instance was null", methodName != nullptr ? methodName : ""), context);
        return nullptr;
    }
    // A null name finds no method, and the call below then reports that the function was null.
    MonoMethod* method = FindMethod(mono_object_get_class(instance), methodName, false);
    // The class can be null here, because the search returns instance methods only and the class
    // is then read from the instance.
    return CallMethodChecked(nullptr, instance, method, argument, context);
}

// The argument array goes to the runtime unchecked, so the caller has to match the method's
// parameters in number and type, with pointers to values for value types and the objects
// themselves for reference types.
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments)
{
    if (method == nullptr)
    {
        LogString("Couldn't call method  because it wasn't found.");
        return nullptr;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        LogException(exception, nullptr);
        return nullptr;
    }
    return result;
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = nullptr;
    if (manager != nullptr)
    {
        // The engine namespace is tried first, so a class name found there hides one of the same
        // name in the editor namespace.
        klass = manager->GetMonoClass(className, kEngineNameSpace);
        if (klass == nullptr)
            klass = manager->GetMonoClass(className, kEditorNameSpace);
    }
    if (klass == nullptr)
    {
        LogString(Format("Couldn't call method %s because the class %s couldn't be found.", methodName, className));
        return nullptr;
    }
    // The -1 accepts any number of parameters. With overloads the caller cannot choose between
    // them, so the argument array has to suit the one that is found.
    MonoMethod* method = mono_class_get_method_from_name(klass, methodName, -1);
    if (method == nullptr)
    {
        LogString(Format("Couldn't call method %s in class %s because it wasn't found.", methodName, className));
        return nullptr;
    }
    return CallStaticMonoMethod(method, arguments);
}

// Calls an instance method without parameters through its thunk. False covers both a call that was
// not made and one that threw; an exception is logged here.
bool CallMethodThunk(MonoObject* instance, void* thunk, Object* context)
{
    // A thunk takes the instance, the parameters and last a place for the exception. This type has
    // no parameters and no result, so only thunks of such methods may be passed.
    typedef void (*MethodThunk)(MonoObject* instance, MonoException** exception);
    if (instance == nullptr || thunk == nullptr)
        return false;
    MonoException* exception = nullptr;
    reinterpret_cast<MethodThunk>(thunk)(instance, &exception);
    if (exception != nullptr)
    {
        LogException(reinterpret_cast<MonoObject*>(exception), context);
        return false;
    }
    return true;
}

namespace
{
// A type or member that a script's assemblies do not hold fails the method that needs it each
// time it is called, frame after frame. Such a failure is named once per script class and kind of
// failure, with the class and its assembly in front (prefix); false for a failure named before.
bool NameLoadFailure(MonoObject* exception, Object* context, std::string& prefix)
{
    // Kept for the life of the process and keyed by script class and exception kind, so many
    // instances of one script share a single entry for each kind.
    static std::set<std::pair<MonoClass*, MonoClass*>> s_Named;
    // Without a script behaviour as context there is no class to count by, so such exceptions are
    // logged each time and without the prefix.
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(context);
    MonoClass* script = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    if (script == nullptr)
        return true;
    MonoImage* corlib = mono_get_corlib();
    MonoClass* kinds[] = {mono_class_from_name(corlib, "System", "TypeLoadException"), mono_class_from_name(corlib, "System", "MissingMemberException")};
    for (MonoClass* kind : kinds)
    {
        // The test also accepts derived exceptions, so a missing method or a missing field counts
        // as a missing member.
        if (kind == nullptr || mono_object_isinst(exception, kind) == nullptr)
            continue;
        // An insert that finds the pair already present means this failure was named before, and
        // the caller then logs nothing.
        if (!s_Named.insert(std::make_pair(script, kind)).second)
            return false;
        const char* image = mono_image_get_filename(mono_class_get_image(script));
        prefix = "The script class '" + EscapeForLog(mono_class_get_name(script)) + "' of the assembly '"
            + EscapeForLog(image != nullptr ? GetLastPathNameComponent(image) : std::string()) + "' uses a type or member its assemblies do not "
            + "hold: each call that needs it fails, and only the first is logged. ";
        return true;
    }
    return true;
}
}

void LogException(MonoObject* exception, Object* context, const char* prefix)
{
    if (exception == nullptr)
        return;
    std::string loadFailure;
    // Comes before the formatter runs, so that a repeated load failure does not cost a managed
    // call each frame.
    if (!NameLoadFailure(exception, context, loadFailure))
        return;
    std::string message;
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* extract = manager != nullptr ? manager->GetCommonClasses().extractStringFromException : nullptr;
    if (extract != nullptr)
    {
        void* arguments[] = {exception};
        MonoObject* thrown = nullptr;
        MonoObject* text = mono_runtime_invoke(extract, nullptr, arguments, &thrown);
        // An exception thrown by the formatter is not passed back into this function, which could
        // go on without end; a fixed line is logged instead.
        if (thrown != nullptr)
        {
            LogStringObject("Couldn't extract exception string from exception", context);
            return;
        }
        message = MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }
    else
    {
        // Without the engine's formatter the entry still says what was thrown.
        message = ExceptionSummary(exception);
    }
    if (prefix != nullptr && *prefix != '\0')
        message = prefix + message;
    // The load failure text goes in front of everything, followed by the caller's prefix and then
    // the exception itself.
    message = loadFailure + message;

    // The defaults stay in place when the text names no source position, so the entry is logged
    // with line -1 and an empty path.
    int line = -1;
    std::string path;
    ExceptionToLineAndPath(message, line, path);
    DebugStringToFile(message, 0, path.c_str(), line, kScriptExceptionMode, context, 0);
}

// Reads the next "(at path:line)" from the given position. For "(at Assets/Foo.cs:12)" the path is
// "Assets/Foo.cs" and the line is 12. When it succeeds, the position moves to the colon, so that a
// repeated call finds the following frame.
bool ExtractLineAndPath(const std::string& text, size_t& position, int& line, std::string& path)
{
    const size_t at = text.find("(at ", position);
    if (at == std::string::npos)
        return false;
    // Skips the four characters of "(at ".
    const size_t start = at + 4;
    // A frame is one line: a colon on a later line belongs to another frame.
    const size_t colon = text.find(':', start);
    const size_t lineEnd = text.find('\n', start);
    if (colon == std::string::npos || (lineEnd != std::string::npos && colon > lineEnd))
    {
        // The line and the path keep their old values here; only the position moves on.
        position = start;
        return false;
    }
    path = text.substr(start, colon - start);
    line = ReadLineNumber(text, colon + 1);
    position = colon;
    return true;
}

bool IsScriptAssetPath(const std::string& path)
{
    const std::string& current = File::GetCurrentDirectory();
    if (!current.empty() && path.compare(0, current.size(), current) == 0)
        return true;
    // Relative paths count as script assets; an empty path does not.
    return !path.empty() && path[0] != '/';
}

// Chooses the frame a log entry should point to. Frames are listed innermost first. With
// "/lib/List.cs:633" followed by "Assets/Foo.cs:12", the first frame is no script asset, so the
// result becomes "Assets/Foo.cs" and 12. False means there was no frame or the first one was kept
// at once; the line and path are still set in the second case.
bool ExceptionToLineAndPath(const std::string& text, int& line, std::string& path)
{
    size_t position = 0;
    if (!ExtractLineAndPath(text, position, line, path) || IsScriptAssetPath(path))
        return false;
    // The innermost frame lies outside the project: point at the innermost one inside it.
    int frameLine = -1;
    std::string framePath;
    // Reads into separate variables, so that the first frame stays the result when no later one
    // has a relative path.
    while (ExtractLineAndPath(text, position, frameLine, framePath))
    {
        if (framePath.empty() || framePath[0] != '/')
        {
            line = frameLine;
            path = framePath;
            break;
        }
    }
    return true;
}

int GetMethodParameterCount(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    // A method whose signature cannot be read counts as having no parameters.
    return signature != nullptr ? int(mono_signature_get_param_count(signature)) : 0;
}

// Climbs to the nearest base that the engine knows. A script's own class outside the engine
// namespace is passed over, so a script derived from MonoBehaviour ends with the class ID of
// MonoBehaviour. Null, or a class without such a base, gives -1.
int GetClassIDFromMonoClass(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (std::strcmp(mono_class_get_namespace(klass), kEngineNameSpace) != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        // Scriptable objects are carried by the script component class.
        if (std::strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::StringToClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

std::vector<MonoClass*> GetScriptRequiredComponentClasses(MonoClass* scriptClass)
{
    std::vector<MonoClass*> required;
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager != nullptr ? manager->GetCommonClasses().getRequiredComponents : nullptr;
    if (method == nullptr || scriptClass == nullptr)
        return required;
    void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(scriptClass))};
    MonoArray* types = reinterpret_cast<MonoArray*>(CallStaticMonoMethod(method, arguments));
    if (types == nullptr)
        return required;
    const size_t count = mono_array_length(types);
    for (size_t i = 0; i < count; ++i)
    {
        MonoReflectionType* type = mono_array_get(types, MonoReflectionType*, i);
        // A null entry in the managed array stays null in the result, so positions and count are
        // kept and callers must expect null classes.
        required.push_back(type != nullptr ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr);
    }
    return required;
}

std::string MonoStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    // Names and tags are short and ASCII: narrowed on the stack, without the runtime's buffer.
    const int length = mono_string_length(string);
    if (length <= kFastStringUnits)
    {
        char narrowed[kFastStringUnits];
        // Fails at the first unit that is not ASCII, and the whole string then goes through the
        // runtime's conversion below.
        if (FastTestAndConvertUtf16ToAscii(narrowed, mono_string_chars(string), length))
            return std::string(narrowed, length);
    }
    char* text = mono_string_to_utf8(string);
    if (text == nullptr)
        return std::string();
    std::string converted(text);
    // The UTF-8 buffer belongs to the caller, so it is released with the runtime's own function
    // once it has been copied.
    mono_free(text);
    return converted;
}

MonoString* MonoStringNew(const char* text)
{
    // Tools and plain tests run the bindings without a runtime.
    if (mono_get_root_domain() == nullptr)
        return nullptr;
    MonoString* string = text != nullptr ? mono_string_new_wrapper(text) : nullptr;
    // Null text and text that could not be converted both become an empty string, so a script gets
    // null only when there is no runtime.
    return string != nullptr ? string : mono_string_new(mono_domain_get(), "");
}

MonoString* MonoStringNew(const std::string& text)
{
    // Passes the size along instead of relying on the terminating zero, which would cut the text
    // at a zero byte inside it.
    return MonoStringNewLength(text.data(), int(text.size()));
}

MonoString* MonoStringNewLength(const char* bytes, int length)
{
    if (mono_get_root_domain() == nullptr)
        return nullptr;
    // Converted by length, so a zero byte inside the range stays part of the text.
    MonoString* string = bytes != nullptr && length > 0 ? mono_string_new_len(mono_domain_get(), bytes, unsigned(length)) : nullptr;
    return string != nullptr ? string : mono_string_new(mono_domain_get(), "");
}

// Borrows the characters of the managed string instead of copying them, so the string has to stay
// alive while this object is in use. Null and empty strings both leave a null text with length 0.
UTF16String::UTF16String(MonoString* string)
    : text(nullptr), length(0), owns(false)
{
    if (string == nullptr || mono_string_length(string) <= 0)
        return;
    text = mono_string_chars(string);
    length = mono_string_length(string);
}

// Tests and copies in one pass. On false the destination already holds the units before the
// failing one, so its content must not be used. No terminating zero is written; the caller keeps
// the count.
bool FastTestAndConvertUtf16ToAscii(char* destination, const UTF16* source, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (source[i] >= 128)
            return false;
        destination[i] = char(source[i]);
    }
    return true;
}

int MonoArrayLengthOrZero(MonoArray* array)
{
    return array != nullptr ? int(mono_array_length(array)) : 0;
}

MonoArray* CreateStructArray(const void* source, int count, MonoClass* elementClass)
{
    // Uses the managed element size as the stride, so the source has to be packed exactly like the
    // managed array. A null class gives stride 0 here and a null array from the call.
    return CreateStructArrayStride(source, count, elementClass, elementClass != nullptr ? size_t(mono_class_array_element_size(elementClass)) : 0);
}

// Copies raw bytes, without the collector's write barrier, so the element class has to be a value
// type without references to managed objects. Its layout must match the start of each source
// element.
MonoArray* CreateStructArrayStride(const void* source, int count, MonoClass* elementClass, size_t stride)
{
    if (elementClass == nullptr)
        return nullptr;
    // A missing source or a negative count gives an empty array rather than null.
    if (source == nullptr || count < 0)
        count = 0;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, count);
    if (array == nullptr || count == 0)
        return array;
    const size_t elementSize = size_t(mono_class_array_element_size(elementClass));
    char* target = mono_array_addr_with_size(array, int(elementSize), 0);
    if (stride == elementSize)
    {
        std::memcpy(target, source, elementSize * count);
        return array;
    }
    // Source elements lie further apart than the managed ones when they carry extra bytes. With
    // stride 16 and element size 12, element 2 is read from byte 32 and written to byte 24. The
    // stride must not be smaller than the element size, or the last copy reads past the source.
    const char* from = static_cast<const char*>(source);
    for (int i = 0; i < count; ++i)
        std::memcpy(target + elementSize * i, from + stride * i, elementSize);
    return array;
}

namespace
{
// Pointers and references alike: a reference is dereferenced (loading it) on the way.
template <class Container>
MonoArray* TwinArrayOf(const Container& objects, int classID)
{
    MonoClass* klass = GetMonoClassOfClassID(classID);
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, objects.size());
    // Stored through the runtime's macro, which tells the collector about the reference. An entry
    // without a script object is stored as null, so indexes still match the container.
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, ObjectToMonoObjectImpl(objects[i]));
    return array;
}
}

MonoArray* ContainerToMonoObjectArray(const std::vector<Object*>& objects, int classID)
{
    return TwinArrayOf(objects, classID);
}

MonoArray* ContainerToMonoObjectArray(const std::vector<PPtr<Object> >& objects, int classID)
{
    return TwinArrayOf(objects, classID);
}

bool MonoObjectToBool(MonoObject* object)
{
    if (object == nullptr)
        return false;
    MonoClass* klass = mono_object_get_class(object);
    // Only a boxed boolean can be true. Other values, such as a boxed int 1, count as false and
    // are not converted.
    if (mono_type_get_type(mono_class_get_type(klass)) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(object)) != 0;
}

// Runs the constructor without parameters that the object's own class declares; base classes are
// not searched, and a class without such a constructor is left as allocated. The exception is
// always reset first, so null afterwards means that nothing was thrown.
void RunOwnConstructor(MonoObject* object, MonoObject*& exception)
{
    exception = nullptr;
    if (object == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (std::strcmp(mono_method_get_name(method), ".ctor") == 0 && GetMethodParameterCount(method) == 0)
        {
            mono_runtime_invoke(method, object, nullptr, &exception);
            return;
        }
    }
}

MonoClass* MonoTypeObjectToClass(MonoReflectionType* type)
{
    return type != nullptr ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}

MonoObject* ObjectToMonoObjectImpl(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // An engine object has one script object for as long as the link lasts: later requests return
    // the same one, so scripts can compare references.
    if (MonoObject* twin = object->GetCachedMonoObject())
        return twin;
    const int classID = object->GetClassID();
    // A script component's twin is its script instance, which only the component makes.
    if (classID == ClassID(MonoBehaviour))
        return nullptr;
    if (classID < 0 || classID >= gClassIDToClassCount || gClassIDToVTable == nullptr || gClassIDToVTable[classID] == nullptr)
        return nullptr;
    // Allocates without running a constructor. The vtable was looked up beforehand, which saves
    // the class lookup for each new object.
    MonoObject* twin = mono_object_new_alloc_specific(gClassIDToVTable[classID]);
    return twin != nullptr ? SetWrappedPtr(twin, object) : nullptr;
}

MonoObject* SetWrappedPtr(MonoObject* object, Object* engineObject)
{
    if (object == nullptr || engineObject == nullptr)
        return object;
    ScriptObjectLayout* layout = GetScriptObjectLayout(object);
    // Both directions are set together: the script object gets the pointer and the identifier, and
    // the engine object remembers the script object. The identifier remains of use when the
    // pointer is cleared, because CompareBaseObjects looks objects up by it.
    layout->cachedPtr = engineObject;
    layout->instanceID = engineObject->GetInstanceID();
    engineObject->SetCachedMonoObject(object);
    return object;
}

MonoObject* RefCountedToMonoObjectImpl(RefCounted* record, MonoClass* klass)
{
    if (record == nullptr || klass == nullptr)
        return nullptr;
    // Only allocated: no constructor runs, so the record pointer written below is not overwritten
    // by one.
    MonoObject* twin = mono_object_new(mono_domain_get(), klass);
    if (twin == nullptr)
        return nullptr;
    SetValueWrapperPtr(twin, record);
    // The new script object holds a reference of its own, taken here, besides any the caller has.
    // Each call makes another script object with another reference.
    record->RetainScriptReference();
    return twin;
}

// Equality as scripts see it: a script object whose engine object cannot be found counts as null.
// If identifier 42 no longer resolves, comparing its script object with null gives true, and so
// does comparing two such objects with different identifiers.
bool CompareBaseObjects(MonoObject* left, MonoObject* right)
{
    const bool leftNull = left == nullptr || InstanceIDToObjectLoading(GetScriptObjectLayout(left)->instanceID) == nullptr;
    const bool rightNull = right == nullptr || InstanceIDToObjectLoading(GetScriptObjectLayout(right)->instanceID) == nullptr;
    if (leftNull || rightNull)
        return leftNull && rightNull;
    // Identifiers are compared rather than references, so two script objects for the same engine
    // object are equal.
    return GetScriptObjectLayout(left)->instanceID == GetScriptObjectLayout(right)->instanceID;
}

void RaiseMonoException(const char* message)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    // The class is looked up first to make sure that it exists, since the exception is then
    // created by name from the same image.
    MonoClass* klass = engine != nullptr ? mono_class_from_name(engine, kEngineNameSpace, "HalvoException") : nullptr;
    // Without the engine assembly the script still sees a failure with the message.
    MonoException* exception = klass != nullptr
        ? mono_exception_from_name_msg(engine, kEngineNameSpace, "HalvoException", message != nullptr ? message : "")
        : mono_get_exception_invalid_operation(message != nullptr ? message : "");
    RaisePending(exception);
}

void RaiseMonoException(const std::string& message)
{
    RaiseMonoException(message.c_str());
}

void RaiseNullException(MonoObject*)
{
    // The string literal selects the overload for plain text, which does the work.
    RaiseNullException("");
}

void RaiseNullException(const char* message)
{
    // Taken from the core library, so it needs neither the manager nor the engine assembly.
    RaisePending(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", message != nullptr ? message : ""));
}

void RaiseNullException(const std::string& message)
{
    RaiseNullException(message.c_str());
}

void RaiseOutOfRangeException(const char* message)
{
    RaisePending(mono_exception_from_name_msg(mono_get_corlib(), "System", "IndexOutOfRangeException", message != nullptr ? message : ""));
}

// Removes a component from its object before destroying it. When the removal is refused the
// component stays alive, and the reason is logged if there is one. The immediate path calls this
// directly and the delayed path through the call manager.
void DelayedDestroyComponentCallback(Object* object, void*)
{
    if (object == nullptr || !object->IsDerivedFrom(ClassID(Component)))
        return;
    Halvo::Component* component = static_cast<Halvo::Component*>(object);
    std::string error;
    if (RemoveComponent(*component, &error))
        DestroyObject(component);
    else if (!error.empty())
        LogStringObject("Can't remove component.\n" + error, component);
}

void DestroyObjectMono(PPtr<Object> reference, float delay)
{
    // Checked before the reference is resolved, so a refused call does not load the object.
    if (!IsWorldPlaying())
    {
        ErrorStringObject("Destroy may not be called from edit mode! Use DestroyImmediate instead.\n"
                          "Also think twice if you really want to destroy something in edit mode. Since this will destroy objects permanently.",
            reference);
        return;
    }
    Object* object = reference;
    if (object == nullptr)
        return;
    // Components wait in the delayed call manager, because they must first be taken off their
    // object and that can be refused when the time comes. Other objects go straight to the delayed
    // destruction.
    if (object->IsDerivedFrom(ClassID(Component)))
        CallDelayed(&DelayedDestroyComponentCallback, object, delay, nullptr, 0.0f, nullptr, kRunFixedFrameRate | kRunDynamicFrameRate);
    else
        DestroyObjectDelayed(object, delay);
}

void DestroyObjectMonoImmediate(PPtr<Object> reference, bool)
{
    // Comes first, so that nothing is loaded or removed while destruction is locked.
    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead.",
            reference);
        return;
    }
    Object* object = reference;
    if (object == nullptr)
        return;
    // Runs the same removal as the delayed path, but at once, so a refused removal is logged in
    // the same way.
    if (object->IsDerivedFrom(ClassID(Component)))
        DelayedDestroyComponentCallback(object, nullptr);
    else
        DestroyObject(object);
}

bool MatchObjectArgument(int parameterCode, MonoClass* parameterClass, MonoObject* argument, void*& passed)
{
    MonoClass* argumentClass = mono_object_get_class(argument);
    switch (parameterCode)
    {
    // Structs and enums are passed as a pointer to the value inside the box, and the class must be
    // exactly the same.
    case MONO_TYPE_VALUETYPE:
        passed = mono_object_unbox(argument);
        return argumentClass == parameterClass;
    // The argument's class may derive from the parameter's. Interfaces are left out by the false
    // argument, so an interface parameter gives no match and the caller uses the converter.
    case MONO_TYPE_CLASS:
        passed = argument;
        return mono_class_is_subclass_of(argumentClass, parameterClass, false);
    case MONO_TYPE_STRING:
        passed = argument;
        return argumentClass == mono_get_string_class();
    case MONO_TYPE_OBJECT:
        passed = argument;
        return true;
    // Arrays, generic types and the other kinds are not matched here and leave the passed value
    // unset, so the caller must not use it after false.
    default:
        return false;
    }
}
