/*
 * Lets C++ tests create scene objects, attach the game's managed scripts and reach the scripts'
 * fields by name through Mono's reflection. Typed accessors share two templates, which find the
 * field on the instance's class and then copy its raw value in or out. A name that is not found
 * fails the test, yet the accessor carries on: a read gives zero or null, and a write does
 * nothing. Object fields are converted between engine objects and their managed counterparts on
 * the way.
 */
#include "Tests/Game/Scripts/Support/GameScriptTest.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// The search ignores access levels and goes on into parent classes, so private and inherited
// fields are found. A behaviour without an instance counts as a missing field.
MonoClassField* FieldOf(MonoBehaviour& behaviour, const char* name)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoClassField* field = instance != nullptr ? mono_class_get_field_from_name(mono_object_get_class(instance), name) : nullptr;
    EXPECT_NE(field, nullptr) << "no field " << name;
    return field;
}

// T must have the managed field's exact size, since Mono copies bytes without converting.
template <class T>
T GetValue(MonoBehaviour& behaviour, const char* name)
{
    T value = T();
    if (MonoClassField* field = FieldOf(behaviour, name))
        mono_field_get_value(behaviour.GetInstance(), field, &value);
    return value;
}

// For value types only: Mono takes their address, but takes an object reference itself, so
// SetObject and SetObjects make the call directly.
template <class T>
void SetValue(MonoBehaviour& behaviour, const char* name, T value)
{
    if (MonoClassField* field = FieldOf(behaviour, name))
        mono_field_set_value(behaviour.GetInstance(), field, &value);
}
}

Halvo::GameObject& GameScriptTest::NewObjectAt(const std::string& name, const Vector3f& position)
{
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
    // Recorded in the fixture's own list of objects.
    m_Objects.push_back(&gameObject);
    gameObject.QueryComponent<Transform>()->SetPosition(position);
    return gameObject;
}

MonoBehaviour& GameScriptTest::AddGameScript(Halvo::GameObject& gameObject, const std::string& className)
{
    MonoBehaviour* behaviour = AddScript(gameObject, className, kGameScriptsAssembly);
    EXPECT_NE(behaviour, nullptr) << className;
    EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
    return *behaviour;
}

float GameScriptTest::GetFloat(MonoBehaviour& behaviour, const char* field)
{
    return GetValue<float>(behaviour, field);
}

int GameScriptTest::GetInt(MonoBehaviour& behaviour, const char* field)
{
    return GetValue<int>(behaviour, field);
}

// Read as the one-byte managed boolean, then turned into a C++ bool.
bool GameScriptTest::GetBool(MonoBehaviour& behaviour, const char* field)
{
    return GetValue<MonoBoolean>(behaviour, field) != 0;
}

void GameScriptTest::SetFloat(MonoBehaviour& behaviour, const char* field, float value)
{
    SetValue(behaviour, field, value);
}

void GameScriptTest::SetBool(MonoBehaviour& behaviour, const char* field, bool value)
{
    SetValue<MonoBoolean>(behaviour, field, value ? 1 : 0);
}

void GameScriptTest::SetInt(MonoBehaviour& behaviour, const char* field, int value)
{
    SetValue(behaviour, field, value);
}

// Returns the engine object behind the managed reference, so tests can compare it with their own
// pointers.
Object* GameScriptTest::GetObject(MonoBehaviour& behaviour, const char* field)
{
    return ResolveScriptObject(GetValue<MonoObject*>(behaviour, field), ClassID(Object));
}

void GameScriptTest::SetObject(MonoBehaviour& behaviour, const char* field, Object* object)
{
    if (MonoClassField* found = FieldOf(behaviour, field))
        mono_field_set_value(behaviour.GetInstance(), found, object != nullptr ? ObjectToMonoObjectImpl(object) : nullptr);
}

// Replaces the whole array; an empty list stores an array of length zero, not null.
void GameScriptTest::SetObjects(MonoBehaviour& behaviour, const char* field, const std::vector<Object*>& objects)
{
    MonoClassField* found = FieldOf(behaviour, field);
    if (found == nullptr)
        return;
    // The element type comes from the field's declaration, so an AudioClip[] field receives an
    // AudioClip array.
    MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(found)));
    MonoArray* array = mono_array_new(mono_domain_get(), element, objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, objects[i] != nullptr ? ObjectToMonoObjectImpl(objects[i]) : nullptr);
    mono_field_set_value(behaviour.GetInstance(), found, array);
}

// The object must have a Transform, as those from NewObjectAt do.
Vector3f PositionOf(Halvo::GameObject& gameObject)
{
    return gameObject.QueryComponent<Transform>()->GetPosition();
}

void MoveTo(Halvo::GameObject& gameObject, const Vector3f& position)
{
    gameObject.QueryComponent<Transform>()->SetPosition(position);
}
