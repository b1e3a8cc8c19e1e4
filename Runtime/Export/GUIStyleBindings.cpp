/*
 * Creates and deletes the native GUIStyle record behind a script style, copies script settings
 * into it, and forwards drawing and measuring to it. Init makes the record through a registry and
 * stores its address in the script object; the script then passes that address back as the target
 * of later calls. ApplyToCache fills the record, so it has to run before a draw or measurement can
 * reflect changed settings. Cleanup clears the address, and the registry deletes whatever is left
 * at shut-down.
 */
#include "Runtime/Export/GUIStyleBindings.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptRecordRegistry.h"
#include "Runtime/Utilities/UTF16String.h"

#include <mono/metadata/object.h>

namespace
{
// The records script styles made and have not let go of.
typedef ScriptRecordRegistry<GUIStyle> ScriptStyleRecords;

// Views the memory after the runtime's header as T. It checks neither null nor type, so callers
// rule out null first, and T has to list its fields in the script class's order.
template <class T>
T* ScriptObjectFields(MonoObject* object)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + sizeof(MonoObject));
}

// The pointer slot of a script style, right after the runtime's header.
GUIStyle*& ScriptStyleRecord(MonoObject* style)
{
    // Returned by reference, so Init and Cleanup can replace the pointer in the script object
    // itself.
    return *ScriptObjectFields<GUIStyle*>(style);
}

// Gives false after raising, which lets callers skip the work or return a zero.
bool StyleRecordOrRaise(GUIStyle* target)
{
    // The typed null picks the overload that takes an object over the one that takes a message.
    if (target == nullptr)
        RaiseNullException(static_cast<MonoObject*>(nullptr));
    return target != nullptr;
}

// An instance ID of 0 stands for no object, so a missing font or texture becomes an empty
// reference in the record.
int OptionalInstanceID(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The record keeps the background as an instance ID, not as a pointer to the script's object, so
// it does not depend on that object staying alive.
void ApplyStyleState(MonoObject* script, GUIStyleState& state)
{
    const ScriptGUIStyleState& fields = *ScriptObjectFields<ScriptGUIStyleState>(script);
    state.background = PPtr<Texture2D>::FromInstanceID(OptionalInstanceID(GetReferenceOptional(Reference<Texture2D>{fields.background})));
    state.textColor = fields.textColor;
}

// The fields are matched by name, so the native struct may order its sides differently from the
// script's left, right, top, bottom.
void ApplyRectOffset(MonoObject* script, RectOffset& offset)
{
    const ScriptRectOffset& fields = *ScriptObjectFields<ScriptRectOffset>(script);
    offset.left = fields.left;
    offset.right = fields.right;
    offset.top = fields.top;
    offset.bottom = fields.bottom;
}
} // namespace

void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    if (self == nullptr)
    {
        RaiseNullException(self);
        return;
    }
    // A second Init must not leak the first record.
    GUIStyle*& record = ScriptStyleRecord(self);
    // On a first Init the slot is still zero, since the runtime clears new objects, so Delete is
    // handed null.
    ScriptStyleRecords::Get().Delete(record);
    record = ScriptStyleRecords::Get().Make();
}

void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
    {
        RaiseNullException(self);
        return;
    }
    GUIStyle*& record = ScriptStyleRecord(self);
    ScriptStyleRecords::Get().Delete(record);
    // Clearing the slot makes a second Cleanup hand over null instead of a deleted record, and
    // makes later calls through this style raise instead of using freed memory.
    record = nullptr;
}

size_t GetLiveScriptStyleRecordCount()
{
    return ScriptStyleRecords::Get().Count();
}

// Script objects keep their old addresses after this, because the slots are not cleared. That is
// why it has to wait until scripts can no longer run.
void ReleaseScriptStyleRecords()
{
    ScriptStyleRecords::Get().DeleteAll();
}

float GUIStyle_CUSTOM_Internal_GetLineHeight(GUIStyle* target)
{
    return StyleRecordOrRaise(target) ? target->GetLineHeight() : 0.0f;
}

void GUIStyle_CUSTOM_Internal_ApplyToCache(GUIStyle* target, Reference<Font> font, MonoObject* normal, MonoObject* hover,
    MonoObject* active, MonoObject* focused, MonoObject* onNormal, MonoObject* onHover, MonoObject* onActive,
    MonoObject* onFocused, MonoObject* border, MonoObject* padding, MonoObject* margin, MonoObject* overflow,
    ScriptingBool wordWrap, int alignment, int clipping, const Vector2f& contentOffset, int imagePosition, float fixedWidth,
    float fixedHeight)
{
    if (!StyleRecordOrRaise(target))
        return;
    // The order has to match m_States, as the loop below pairs them by index: states[2], active,
    // goes to m_States[2]. If kStateCount grew to 9 without a new entry here, the ninth would be
    // null and each copy would be refused.
    MonoObject* states[GUIStyle::kStateCount] = {normal, hover, active, focused, onNormal, onHover, onActive, onFocused};
    // This list serves the null check alone; the offsets are written by name further down.
    MonoObject* offsets[] = {border, padding, margin, overflow};
    // Checked before anything is written, so a refused copy leaves the record as it was.
    for (MonoObject* part : states)
        if (part == nullptr)
            return RaiseNullException(part);
    for (MonoObject* part : offsets)
        if (part == nullptr)
            return RaiseNullException(part);

    // A null font is allowed, unlike a null state or offset, and is stored as ID 0.
    target->m_Font = PPtr<Font>::FromInstanceID(OptionalInstanceID(GetReferenceOptional(font)));
    target->m_WordWrap = wordWrap != 0;
    target->m_Alignment = alignment;
    target->m_Clipping = clipping;
    target->m_ContentOffset = contentOffset;
    target->m_ImagePosition = imagePosition;
    target->m_FixedWidth = fixedWidth;
    target->m_FixedHeight = fixedHeight;
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        ApplyStyleState(states[i], target->m_States[i]);
    // Scripts pass border, padding, margin, overflow; the record keeps margin before padding.
    ApplyRectOffset(border, target->m_Border);
    ApplyRectOffset(padding, target->m_Padding);
    ApplyRectOffset(margin, target->m_Margin);
    ApplyRectOffset(overflow, target->m_Overflow);
}

// The text is converted to UTF-16 for the call, and a null image means the style draws without
// one.
void GUIStyle_CUSTOM_Internal_Draw(GUIStyle* target, const Rectf& position, MonoString* text, Reference<Texture> image,
    ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus)
{
    if (StyleRecordOrRaise(target))
        target->Draw(position, UTF16String(text), GetReferenceOptional(image), isHover != 0, isActive != 0, on != 0,
            hasKeyboardFocus != 0);
}

float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    return GUIManager::GetCursorFlashTime();
}

void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(GUIStyle* target, const Rectf& position, MonoString* text,
    Reference<Texture> image, ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus,
    int firstPos, int lastPos, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    if (StyleRecordOrRaise(target))
        target->DrawWithTextSelection(position, UTF16String(text), GetReferenceOptional(image), isHover != 0, isActive != 0,
            on != 0, hasKeyboardFocus != 0, firstPos, lastPos, cursorColor, selectionColor);
}

void GUIStyle_CUSTOM_SetDefaultFont(Reference<Font> font)
{
    GUIStyle::SetDefaultFont(GetReferenceOptional(font));
}

// With a null target the result is not written, so the caller sees whatever it held before.
void GUIStyle_CUSTOM_Internal_GetCursorPixelPosition(GUIStyle* target, const Rectf& position, MonoString* text,
    Reference<Texture> image, int cursorStringIndex, Vector2f* result)
{
    if (StyleRecordOrRaise(target))
        *result = target->GetCursorPixelPosition(position, UTF16String(text), GetReferenceOptional(image), cursorStringIndex);
}

// The 0 after a raise is a placeholder; it is also a valid index, the start of the text.
int GUIStyle_CUSTOM_Internal_GetCursorStringIndex(GUIStyle* target, const Rectf& position, MonoString* text,
    Reference<Texture> image, const Vector2f& cursorPixelPosition)
{
    if (!StyleRecordOrRaise(target))
        return 0;
    return target->GetCursorStringIndex(position, UTF16String(text), GetReferenceOptional(image), cursorPixelPosition);
}

void GUIStyle_CUSTOM_Internal_CalcSize(GUIStyle* target, MonoString* text, Reference<Texture> image, Vector2f* result)
{
    if (StyleRecordOrRaise(target))
        *result = target->CalcSize(UTF16String(text), GetReferenceOptional(image));
}

// The target is tested before the text is converted, so a style without a record costs no
// conversion and yields 0.
float GUIStyle_CUSTOM_Internal_CalcHeight(GUIStyle* target, MonoString* text, Reference<Texture> image, float width)
{
    return StyleRecordOrRaise(target) ? target->CalcHeight(UTF16String(text), GetReferenceOptional(image), width) : 0.0f;
}

// Both widths are written by the style itself, and neither is touched when the target is null.
void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(GUIStyle* target, MonoString* text, Reference<Texture> image, float* minWidth,
    float* maxWidth)
{
    if (StyleRecordOrRaise(target))
        target->CalcMinMaxWidth(UTF16String(text), GetReferenceOptional(image), minWidth, maxWidth);
}
