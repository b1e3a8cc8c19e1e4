#include "Runtime/Mono/ScriptPasses.h"

#include "External/varnix/Library/specialpasses.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <vector>

namespace
{
// Script objects of script passes are hidden and never saved.
const int kScriptPassHideFlags = 13;

// The first instance fields the script's own classes declare, from its base-most class of the
// scripts down: the engine's classes above them hold the twin's own fields.
std::vector<MonoClassField*> FirstScriptFields(MonoClass* klass, size_t count)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    std::vector<MonoClass*> classes;
    for (MonoClass* at = klass; at != nullptr && mono_class_get_image(at) != engine; at = mono_class_get_parent(at))
        classes.push_back(at);
    std::vector<MonoClassField*> fields;
    for (auto it = classes.rbegin(); it != classes.rend() && fields.size() < count; ++it)
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(*it, &iterator))
        {
            if (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC)
                continue;
            fields.push_back(field);
            if (fields.size() == count)
                break;
        }
    }
    return fields;
}

// Sets an object field only to what its type can hold: any other field is left as it is.
void SetObjectField(MonoObject* instance, MonoClassField* field, MonoObject* value)
{
    MonoType* type = mono_field_get_type(field);
    const int kind = mono_type_get_type(type);
    if (kind != MONO_TYPE_CLASS && kind != MONO_TYPE_OBJECT)
        return;
    MonoClass* fieldClass = mono_class_from_mono_type(type);
    if (value != nullptr && (fieldClass == nullptr || !mono_class_is_assignable_from(fieldClass, mono_object_get_class(value))))
        return;
    mono_field_set_value(instance, field, value);
}

// Without a running runtime there are no script objects, as without the script host.
Object* CreateScriptPassObject(const std::string& className)
{
    if (!IsMonoRuntimeRunning())
        return nullptr;
    MonoBehaviour* script = className.empty() ? nullptr : CreateScriptableObject(className);
    if (script != nullptr)
        script->SetHideFlags(kScriptPassHideFlags);
    return script;
}

bool CallScriptPass(Object& object, const char* method, bool defaultResult, bool withRenderer)
{
    if (!IsMonoRuntimeRunning())
        return false;
    MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&object);
    MonoObject* instance = script != nullptr ? script->GetInstance() : nullptr;
    if (instance == nullptr)
        return false;
    Halvo::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = 0, pass = 0;
    Halvo::Material::GetCurrentState(material, shader, subShader, pass);
    Renderer* renderer = withRenderer ? dynamic_cast<Renderer*>(renderqueue::GetCurrentRenderer()) : nullptr;
    const std::vector<MonoClassField*> fields = FirstScriptFields(mono_object_get_class(instance), 2);
    MonoObject* const values[2] = {ObjectToMonoObjectImpl(material), ObjectToMonoObjectImpl(renderer)};
    for (size_t i = 0; i < fields.size(); ++i)
        SetObjectField(instance, fields[i], values[i]);
    MonoMethod* found = script->FindMethod(method);
    if (found == nullptr)
        return defaultResult;
    return MonoObjectToBool(CallMethodChecked(nullptr, instance, found, nullptr, script));
}

}

const Varnix::ScriptPassHooks kScriptHostPassHooks = {&CreateScriptPassObject, &CallScriptPass};
