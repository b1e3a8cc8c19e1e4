/*
 * Finds a managed method by its textual description, invokes it through the Mono embedding API and
 * turns the outcome into plain C++ values. CallManaged does the work: it picks the image to
 * search, looks the method up, invokes it and keeps the returned object and, if something was
 * thrown, the exception as text. Call, Text and Bool of TestScriptCalls put their script class in
 * front of the method name and go through it, failing the test on an exception.
 */
#include "Tests/Export/Support/ManagedCall.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

namespace
{
MonoImage* ImageOfDescription(MonoManager& manager, const char* description)
{
    if (std::strncmp(description, "HalvoEngine.", 12) == 0)
        return manager.GetAssemblyImage(0);
    // The class itself does not matter; it only leads to the image that holds the test scripts.
    MonoClass* any = GetTestScriptClass("FrameProbes");
    return any != nullptr ? mono_class_get_image(any) : nullptr;
}

std::string ExceptionText(MonoObject* exception)
{
    MonoClass* klass = mono_object_get_class(exception);
    MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* message = mono_property_get_value(property, exception, nullptr, nullptr);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) + ": "
        + MonoStringToCpp(reinterpret_cast<MonoString*>(message));
}
}

ManagedResult CallManaged(const char* description, void* self, std::vector<void*> arguments)
{
    ManagedResult result;
    MonoManager* manager = EnsureManagedRuntime();
    if (manager == nullptr)
        return result;
    MonoMethodDesc* desc = mono_method_desc_new(description, true);
    MonoImage* image = ImageOfDescription(*manager, description);
    MonoMethod* method = desc != nullptr && image != nullptr ? mono_method_desc_search_in_image(desc, image) : nullptr;
    // The method belongs to its image and not to the description, so the description can go before
    // the call.
    if (desc != nullptr)
        mono_method_desc_free(desc);
    EXPECT_NE(method, nullptr) << "no managed member " << description;
    if (method == nullptr)
        return result;
    // Set before the invoke, so that a method that throws still counts as found.
    result.found = true;
    MonoObject* exception = nullptr;
    // Given this slot, Mono hands a thrown exception back in it instead of unwinding through the
    // native caller.
    result.value = mono_runtime_invoke(method, self, arguments.data(), &exception);
    if (exception != nullptr)
        result.exception = ExceptionText(exception);
    return result;
}

std::string ManagedResult::Text() const
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(value));
}

MonoObject* ManagedString(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(MonoStringNew(text));
}

void* UnboxManaged(MonoObject* value)
{
    return mono_object_unbox(value);
}

MonoObject* TestScriptCalls::Call(const char* method, std::vector<void*> arguments)
{
    const ManagedResult result = CallManaged((m_ScriptClass + ":" + method).c_str(), nullptr, std::move(arguments));
    EXPECT_EQ(result.exception, "") << method;
    return result.value;
}

std::string TestScriptCalls::Text(const char* method, std::vector<void*> arguments)
{
    ManagedResult result;
    result.value = Call(method, std::move(arguments));
    return result.Text();
}

// A call that returned no object reads as false, so a false answer alone does not prove that the
// script ran.
bool TestScriptCalls::Bool(const char* method, std::vector<void*> arguments)
{
    MonoObject* result = Call(method, std::move(arguments));
    return result != nullptr && *static_cast<uint8_t*>(mono_object_unbox(result)) != 0;
}

MonoObject* TestScriptCalls::Twin(Object* object)
{
    return ObjectToMonoObjectImpl(object);
}
