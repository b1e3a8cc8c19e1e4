#include "Runtime/BaseClasses/BaseObject.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <cstring>

namespace
{
// The managed runtime starts once per process and is never shut down.
MonoDomain* SharedDomain()
{
    static MonoDomain* domain = nullptr;
    if (domain == nullptr)
    {
        setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
        mono_config_parse(nullptr);
        domain = mono_jit_init_version("HalvoObjectTests", "v4.0.30319");
    }
    return domain;
}

// A boxed Guid stands in for a script object: its 16 data bytes cover the instance identifier
// and the cached native pointer of an engine object's twin, so unlinking writes inside it.
MonoObject* NewStandInTwin(unsigned char fill)
{
    MonoClass* guidClass = mono_class_from_name(mono_get_corlib(), "System", "Guid");
    unsigned char bytes[16];
    std::memset(bytes, fill, sizeof(bytes));
    return mono_value_box(SharedDomain(), guidClass, bytes);
}

const unsigned char* TwinBytes(MonoObject* twin)
{
    return static_cast<const unsigned char*>(mono_object_unbox(twin));
}

class ScriptTwin : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        ASSERT_NE(SharedDomain(), nullptr);
    }
};
}

TEST_F(ScriptTwin, LinkingPinsTheTwinAndUnlinkingClearsItsNativePointer)
{
    MonoObject* twin = NewStandInTwin(0xAB);
    Object* object = Object::Produce(ClassID(Transform));
    object->SetCachedMonoObject(twin);
    const uint32_t handle = object->GetCachedMonoGCHandle();
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(object->GetCachedMonoObject(), twin);
    EXPECT_EQ(mono_gchandle_get_target(handle), twin);

    object->SetCachedMonoObject(nullptr);
    EXPECT_EQ(object->GetCachedMonoGCHandle(), 0u);
    EXPECT_EQ(object->GetCachedMonoObject(), nullptr);
    const unsigned char* bytes = TwinBytes(twin);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], 0xAB) << i;
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    // A second unlink finds no handle and leaves the twin alone.
    std::memset(mono_object_unbox(twin), 0xCD, 16);
    object->SetCachedMonoObject(nullptr);
    EXPECT_EQ(TwinBytes(twin)[12], 0xCD);
    DestroyObject(object);
}

TEST_F(ScriptTwin, DestroyingTheObjectUnlinksItsTwin)
{
    MonoObject* twin = NewStandInTwin(0x11);
    Object* object = Object::Produce(ClassID(Transform));
    object->SetCachedMonoObject(twin);
    DestroyObject(object);
    const unsigned char* bytes = TwinBytes(twin);
    EXPECT_EQ(bytes[0], 0x11);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}
