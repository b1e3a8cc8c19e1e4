#include "Runtime/Mono/MonoUtility.h"

MonoObject* CallMethodChecked(MonoClass*, MonoObject*, MonoMethod*, MonoObject*, Object*)
{
    return nullptr;
}

bool InitializeMonoFromMain(const std::string&, const std::string&, int, const char**)
{
    return true;
}

void CleanupMono()
{
}

MonoArray* CreateStructArray(const void*, int, MonoClass*)
{
    return nullptr;
}

MonoString* MonoStringNew(const char*)
{
    return nullptr;
}

MonoString* MonoStringNewLength(const char*, int)
{
    return nullptr;
}

std::string MonoStringToCpp(MonoString*)
{
    return std::string();
}

MonoObject* ObjectToMonoObjectImpl(Object*)
{
    return nullptr;
}

MonoObject* RefCountedToMonoObjectImpl(RefCounted*, MonoClass*)
{
    return nullptr;
}

MonoObject* SetWrappedPtr(MonoObject* object, Object*)
{
    return object;
}

void RaiseMonoException(const char*)
{
}

void RaiseNullException(const char*)
{
}

void DelayedDestroyComponentCallback(Object*, void*)
{
}

void DestroyObjectMono(PPtr<Object>, float)
{
}

void DestroyObjectMonoImmediate(PPtr<Object>, bool)
{
}

void InvokeDelayed(MonoBehaviour&, MonoString*, float, float)
{
}
