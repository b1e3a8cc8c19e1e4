/*
 * Checks the link between a native object and its managed twin from both ends: the handle and
 * pointer the native object reports, and the values left in the twin's own fields. The fixture
 * looks up the class and both fields before each test and goes through the Mono embedding API, so
 * a twin can be built by hand and read back without engine accessors. The tests then end the link
 * in two ways, by linking null and by destroying the object.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
// The engine object's script twin as the engine assembly declares it.
class ScriptTwin : public testing::Test
{
protected:
    void SetUp() override
    {
        MonoManager* manager = EnsureManagedRuntime();
        ASSERT_NE(manager, nullptr);
        m_Class = manager->ClassIDToMonoClass(ClassID(Transform));
        ASSERT_NE(m_Class, nullptr);
        m_InstanceID = mono_class_get_field_from_name(m_Class, "m_InstanceID");
        m_CachedPtr = mono_class_get_field_from_name(m_Class, "m_CachedPtr");
        ASSERT_NE(m_InstanceID, nullptr);
        ASSERT_NE(m_CachedPtr, nullptr);
    }

    // mono_object_new runs no constructor, so the twin's only contents are the two values written
    // here. Mono copies a value-type field from the address it is given, hence &cachedPtr and not
    // cachedPtr.
    MonoObject* NewTwin(int32_t instanceID, void* cachedPtr)
    {
        MonoObject* twin = mono_object_new(mono_domain_get(), m_Class);
        mono_field_set_value(twin, m_InstanceID, &instanceID);
        mono_field_set_value(twin, m_CachedPtr, &cachedPtr);
        return twin;
    }
    int32_t InstanceID(MonoObject* twin) const
    {
        int32_t value = 0;
        mono_field_get_value(twin, m_InstanceID, &value);
        return value;
    }
    void* CachedPtr(MonoObject* twin) const
    {
        void* value = nullptr;
        mono_field_get_value(twin, m_CachedPtr, &value);
        return value;
    }

    MonoClass* m_Class = nullptr;
    MonoClassField* m_InstanceID = nullptr;
    MonoClassField* m_CachedPtr = nullptr;
};
}

TEST_F(ScriptTwin, LinkingPinsTheTwinAndUnlinkingClearsItsNativePointer)
{
    Object* object = Object::Produce(ClassID(Transform));
    MonoObject* twin = NewTwin(object->GetInstanceID(), object);
    object->SetCachedMonoObject(twin);
    const uint32_t handle = object->GetCachedMonoGCHandle();
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(object->GetCachedMonoObject(), twin);
    EXPECT_EQ(mono_gchandle_get_target(handle), twin);

    object->SetCachedMonoObject(nullptr);
    EXPECT_EQ(object->GetCachedMonoGCHandle(), 0u);
    EXPECT_EQ(object->GetCachedMonoObject(), nullptr);
    // The ID outlives the link; only the pointer is cleared.
    EXPECT_EQ(InstanceID(twin), object->GetInstanceID());
    EXPECT_EQ(CachedPtr(twin), nullptr);

    // A second unlink finds no handle and leaves the twin alone.
    int marker = 0;
    // A non-null value that a second unlink would wipe if it still reached the twin.
    void* markerAddress = &marker;
    mono_field_set_value(twin, m_CachedPtr, &markerAddress);
    object->SetCachedMonoObject(nullptr);
    EXPECT_EQ(CachedPtr(twin), &marker);
    DestroyObject(object);
}

TEST_F(ScriptTwin, DestroyingTheObjectUnlinksItsTwin)
{
    Object* object = Object::Produce(ClassID(Transform));
    // Saved now, because the object cannot be asked after DestroyObject.
    const int instanceID = object->GetInstanceID();
    MonoObject* twin = NewTwin(instanceID, object);
    object->SetCachedMonoObject(twin);
    DestroyObject(object);
    EXPECT_EQ(InstanceID(twin), instanceID);
    EXPECT_EQ(CachedPtr(twin), nullptr);
}
