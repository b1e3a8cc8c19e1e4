/*
 * Turns a plain StoredStyle into a managed GUIStyle object and puts it in a named field of a live
 * script instance, through Mono's reflection calls. SetScriptStyleField checks the field's type,
 * creates the style, fills it through the small helpers, applies the settings and only then stores
 * it. The helpers share one error string: the first failure writes it, prefixed with the script
 * and field, and the chained conditions stop there. PanelStyle and SetSides work on the plain
 * settings alone and touch no managed object.
 */
#include "Tools/DataBuilder/GameStyles.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tools/DataBuilder/GameAssets.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Mono takes a pointer to the data for a value field but the object itself for a reference field,
// so callers pass &alignment yet plain font. A null value clears a reference field.
bool SetStyleValue(MonoObject* target, const char* name, void* value, const std::string& owner, std::string& error)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(target), name);
    if (field == nullptr)
    {
        error = owner + ": " + mono_class_get_name(mono_object_get_class(target)) + " has no field " + name;
        return false;
    }
    mono_field_set_value(target, field, value);
    return true;
}

// Fetches an object the style already holds and creates none, so the style's constructor has to
// run first. An unknown field and a null one give the same error.
MonoObject* GetStyleObject(MonoObject* target, const char* name, const std::string& owner, std::string& error)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(target), name);
    MonoObject* value = nullptr;
    if (field != nullptr)
        mono_field_get_value(target, field, &value);
    if (value == nullptr)
        error = owner + ": the style's " + name + " is missing";
    return value;
}

bool SetStyleOffset(MonoObject* style, const char* name, const int values[4], const std::string& owner, std::string& error)
{
    MonoObject* offset = GetStyleObject(style, name, owner, error);
    if (offset == nullptr)
        return false;
    // Mono's setter wants a non-const pointer, hence the copy. Padding of {0, 0, 0, 8} ends as
    // m_Bottom = 8.
    int copy[4] = {values[0], values[1], values[2], values[3]};
    return SetStyleValue(offset, "m_Left", &copy[0], owner, error) && SetStyleValue(offset, "m_Right", &copy[1], owner, error) &&
        SetStyleValue(offset, "m_Top", &copy[2], owner, error) && SetStyleValue(offset, "m_Bottom", &copy[3], owner, error);
}

bool SetStyleLook(MonoObject* style, const char* name, const StoredStyleLook& look, const std::string& owner, std::string& error)
{
    MonoObject* state = GetStyleObject(style, name, owner, error);
    if (state == nullptr)
        return false;
    // This is an object reference, so it is passed on without an address; the colour below is a
    // value and goes by its address.
    MonoObject* background = look.background != nullptr ? ObjectToMonoObjectImpl(look.background) : nullptr;
    ColorRGBAf color = look.textColor;
    return SetStyleValue(state, "m_Background", background, owner, error) && SetStyleValue(state, "m_TextColor", &color, owner, error);
}
}

StoredStyle PanelStyle(const StoredStyleLook& normal, int alignment, Font* font)
{
    // Hover and active keep the defaults, no picture and black text, and padding and overflow stay
    // 0 until the caller sets them.
    StoredStyle style;
    style.normal = normal;
    SetSides(style.border, kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
    style.alignment = alignment;
    style.font = font;
    return style;
}

void SetSides(int (&offset)[4], int left, int right, int top, int bottom)
{
    offset[0] = left;
    offset[1] = right;
    offset[2] = top;
    offset[3] = bottom;
}

bool SetScriptStyleField(MonoBehaviour& behaviour, const std::string& field, const StoredStyle& spec, std::string& error)
{
    MonoObject* instance = behaviour.GetInstance();
    const MonoScript* script = behaviour.GetScript();
    const std::string owner = (script != nullptr ? script->GetScriptClassName() : std::string("a script")) + "." + field;
    // A missing instance, an unknown field and a field of another class all fall through to the
    // one error below.
    MonoClassField* found = instance != nullptr ? mono_class_get_field_from_name(mono_object_get_class(instance), field.c_str()) : nullptr;
    MonoClass* styleClass = found != nullptr ? mono_class_from_mono_type(mono_field_get_type(found)) : nullptr;
    if (styleClass == nullptr || std::string(mono_class_get_name(styleClass)) != "GUIStyle")
    {
        error = owner + ": no GUIStyle field of that name";
        return false;
    }
    MonoObject* style = mono_object_new(mono_domain_get(), styleClass);
    mono_runtime_object_init(style);
    // The locals match the managed fields' widths: word wrap is a MonoBoolean, while clipping is
    // an int, 1 for clipped.
    int alignment = spec.alignment;
    int clipping = spec.clipped ? 1 : 0;
    MonoBoolean wordWrap = spec.wordWrap ? 1 : 0;
    MonoObject* font = spec.font != nullptr ? ObjectToMonoObjectImpl(spec.font) : nullptr;
    if (!SetStyleLook(style, "m_Normal", spec.normal, owner, error) || !SetStyleLook(style, "m_Hover", spec.hover, owner, error) ||
        !SetStyleLook(style, "m_Active", spec.active, owner, error) || !SetStyleOffset(style, "m_Border", spec.border, owner, error) ||
        !SetStyleOffset(style, "m_Padding", spec.padding, owner, error) || !SetStyleOffset(style, "m_Overflow", spec.overflow, owner, error) ||
        !SetStyleValue(style, "m_Alignment", &alignment, owner, error) || !SetStyleValue(style, "m_WordWrap", &wordWrap, owner, error) ||
        !SetStyleValue(style, "m_Clipping", &clipping, owner, error) || !SetStyleValue(style, "m_Font", font, owner, error))
        return false;
    // The native record takes the settings now, as it does when the stored style is read back,
    // so that the style also draws in the process that made it.
    if (MonoMethod* apply = mono_class_get_method_from_name(styleClass, "ApplySettings", 0))
    {
        // A managed exception comes back through this slot, so a throw becomes an ordinary false
        // with a message.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(apply, style, nullptr, &exception);
        if (exception != nullptr)
        {
            error = owner + ": the style's settings do not apply";
            return false;
        }
    }
    // Stored last, so that a failure above leaves the behaviour's field as it was.
    mono_field_set_value(instance, found, style);
    return true;
}
