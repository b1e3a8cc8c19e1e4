/*
 * Carries script GUI calls into the static state of GUIStyle, GUIManager and GUIClip, turning
 * ScriptingBool into bool on the way. Clip calls that take an event first find the native record
 * inside the script's object and pass it by reference, so changes the clip stack makes to it show
 * up in the script's event without a copy back. That works because both sides agree on the
 * record's layout, which the assertions pin down. The copy buffer is the one piece of state kept
 * here, and the gizmo calls do nothing.
 */
#include "Runtime/Export/GUIBindings.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <cstring>

// The build stops here if the record changes size, because scripts would then read the wrong
// bytes. The commandName offset of 96 leaves 8 bytes for the tail, giving 104.
static_assert(sizeof(InputEvent) == 104, "scripts hold the event record byte for byte");
// The two positions are 8 bytes apart, the room of two floats. A field inserted before either one
// would shift it away from where scripts look.
static_assert(offsetof(InputEvent, mousePosition) == 4 && offsetof(InputEvent, delta) == 12, "event record offsets");
static_assert(offsetof(InputEvent, modifiers) == 72 && offsetof(InputEvent, mouseCount) == 80, "event record offsets");
// The key words sit 2 bytes apart, so each has 16 bits; widening the first would move the second.
static_assert(offsetof(InputEvent, firstKeyWord) == 88 && offsetof(InputEvent, secondKeyWord) == 90, "event record offsets");
static_assert(offsetof(InputEvent, commandName) == 96, "event record offsets");

namespace
{
// Shared by the script property and the native reader GetGUICopyBuffer; it starts out empty.
std::string s_GUICopyBuffer;

// Returns null after raising, so callers test the result and leave the clip stack alone when there
// is no event.
InputEvent* ManagedEventRecordThrowing(MonoObject* event)
{
    InputEvent* record = GetManagedEventRecord(event);
    if (record == nullptr)
        RaiseNullException("The GUI event is null");
    return record;
}
} // namespace

// The three colours are static GUIStyle state, not part of one style, so they stay in force until
// the next update.
void GUI_CUSTOM_Internal_UpdateColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor)
{
    GUIStyle::SetColor(color);
    GUIStyle::SetBackgroundColor(backgroundColor);
    GUIStyle::SetContentColor(contentColor);
}

// ScriptingBool is compared with 0 here and in the setters below, so a nonzero value of any size
// counts as true.
void GUI_CUSTOM_Internal_SetEnabled(ScriptingBool enabled)
{
    GUIStyle::SetEnabled(enabled != 0);
}

int GUI_Get_Custom_PropDepth()
{
    return GUIManager::GetCurrentDepth();
}

void GUI_Set_Custom_PropDepth(int depth)
{
    GUIManager::SetCurrentDepth(depth);
}

// Builds a new script string from the buffer, so a string handed out earlier keeps its text when
// the buffer changes.
MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    return MonoStringNew(s_GUICopyBuffer);
}

void GUIUtility_Set_Custom_PropSystemCopyBuffer(MonoString* value)
{
    s_GUICopyBuffer = MonoStringToCpp(value);
}

// Returns a reference to the live buffer: a later set from a script changes the text seen through
// it, so copy it if the old text is still needed.
const std::string& GetGUICopyBuffer()
{
    return s_GUICopyBuffer;
}

// A nonzero number is logged and answered with null before any resource lookup takes place.
MonoObject* GUIUtility_CUSTOM_Internal_LoadSkin(int skinNumber)
{
    if (skinNumber != 0)
    {
        LogString("Asked for builtin editor skin in a player - This should NEVER happen");
        return nullptr;
    }
    // The skin is looked up as a MonoBehaviour, since it is a script-defined asset without a
    // native class of its own.
    Object* skin = GetBuiltinResourceManager().GetResource(ClassID(MonoBehaviour), "GameSkin/GameSkin.guiskin", 9);
    return skin != nullptr ? ObjectToMonoObjectImpl(skin) : nullptr;
}

void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(ScriptingBool value)
{
    GUIManager::SetDidGUIWindowsEatLastEvent(value != 0);
}

void GUIUtility_CUSTOM_SetHasKeyboardControl(ScriptingBool hasControl)
{
    GUIManager::SetHasKeyboardControl(hasControl != 0);
}

void GUIUtility_CUSTOM_SetKeyboardDirection(int direction)
{
    GUIManager::SetKeyboardDirection(direction);
}

int GUIUtility_CUSTOM_GetKeyboardDirection()
{
    return GUIManager::GetKeyboardDirection();
}

bool GUIUtility_CUSTOM_CurrentScriptHasKeyboardFocus()
{
    return GUIManager::CurrentScriptHasKeyboardFocus();
}

// A font that does not resolve answers false, the same as a font without the glyph, so the caller
// cannot tell the two apart.
bool Font_CUSTOM_HasCharacter(Reference<Font> self, UInt16 c)
{
    Font* font = GetReference(self);
    return font != nullptr && font->HasCharacter(c);
}

bool GUIUtility_CUSTOM_GetMouseUsed()
{
    return GUIManager::GetMouseUsed();
}

void GUIUtility_CUSTOM_SetMouseUsed(ScriptingBool used)
{
    GUIManager::SetMouseUsed(used != 0);
}

void GUIUtility_CUSTOM_SetKeyboardScriptInstanceID(int instanceID)
{
    GUIManager::SetKeyboardScriptInstanceID(instanceID);
}

float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    return kGUICursorFlashSpeed;
}

bool GUIClip_Get_Custom_PropEnabled()
{
    return GUIClip::GetEnabled();
}

void GUIClip_Set_Custom_PropEnabled(ScriptingBool value)
{
    GUIClip::SetEnabled(value != 0);
}

Vector2f GUIClip_CUSTOM_Unclip(const Vector2f& position)
{
    return GUIClip::Unclip(position);
}

Rectf GUIClip_CUSTOM_UnclipRect(const Rectf& rect)
{
    return GUIClip::Unclip(rect);
}

Vector2f GUIClip_CUSTOM_Clip(const Vector2f& absolutePosition)
{
    return GUIClip::Clip(absolutePosition);
}

Rectf GUIClip_CUSTOM_ClipRect(const Rectf& absoluteRect)
{
    return GUIClip::Clip(absoluteRect);
}

Matrix4x4f GUIClip_CUSTOM_GetMatrix()
{
    return GUIClip::GetMatrix();
}

Rectf GUIClip_Get_Custom_PropVisibleRect()
{
    return GUIClip::GetVisibleRect();
}

void GUIClip_CUSTOM_SetGUIClipRect(const Rectf& rect)
{
    GUIStyle::SetGUIClipRect(rect);
}

void GUIClip_CUSTOM_SetAbsoluteGUIScroll(const Vector2f& scroll)
{
    GUIClip::SetAbsoluteGUIScroll(scroll);
}

void GUIClip_CUSTOM_SetAbsoluteMousePosition(const Vector2f& position)
{
    GUIClip::SetAbsoluteMousePosition(position);
}

Vector2f GUIClip_CUSTOM_GetAbsoluteMousePosition()
{
    return GUIClip::GetAbsoluteMousePosition();
}

// The type is passed beside the record instead of being read from it, because the two can differ.
// Pop, Reapply, SetMatrix and Begin below follow the same pattern.
void GUIClip_CUSTOM_Push(MonoObject* event, int type, const Rectf& screenRect, const Vector2f& scrollOffset,
    const Vector2f& renderOffset, ScriptingBool resetOffset)
{
    if (InputEvent* record = ManagedEventRecordThrowing(event))
        GUIClip::Push(*record, type, screenRect, scrollOffset, renderOffset, resetOffset != 0);
}

void GUIClip_CUSTOM_Pop(MonoObject* event, int type)
{
    if (InputEvent* record = ManagedEventRecordThrowing(event))
        GUIClip::Pop(*record, type);
}

void GUIClip_CUSTOM_Reapply(MonoObject* event, int type)
{
    if (InputEvent* record = ManagedEventRecordThrowing(event))
        GUIClip::Reapply(*record, type);
}

void GUIClip_CUSTOM_SetMatrix(MonoObject* event, int type, const Matrix4x4f& matrix)
{
    if (InputEvent* record = ManagedEventRecordThrowing(event))
        GUIClip::SetMatrix(*record, type, matrix);
}

void GUIClip_CUSTOM_Begin(MonoObject* event, int type)
{
    if (InputEvent* record = ManagedEventRecordThrowing(event))
        GUIClip::Begin(*record, type);
}

// Takes no event, so unlike Begin it has no null case and cannot update a script's event.
void GUIClip_CUSTOM_End(int type)
{
    GUIClip::End(type);
}

void GUIClip_CUSTOM_EndThroughException()
{
    GUIClip::EndThroughException();
}

// Steps over the runtime's header to the first field. With a 16-byte header on a 64-bit runtime,
// mousePosition lies 16 + 4 = 20 bytes from the object's start. The result points into the script
// object itself, so it must not outlive that object.
InputEvent* GetManagedEventRecord(MonoObject* event)
{
    if (event == nullptr)
        return nullptr;
    return reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(event) + sizeof(MonoObject));
}

// Gives null when there is no manager yet or the event class was not found, so callers need a
// check.
MonoObject* CreateManagedEvent(const InputEvent& source)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* eventClass = manager != nullptr ? manager->GetCommonClasses().event : nullptr;
    if (eventClass == nullptr)
        return nullptr;
    // mono_object_new allocates without running a constructor, so the copy on the next line is
    // what gives the event its contents.
    MonoObject* event = mono_object_new(mono_domain_get(), eventClass);
    CopyEventIntoScriptRecord(*GetManagedEventRecord(event), source);
    return event;
}

// Both ends are checked before the copy, so a null on either side leaves the other event
// unchanged.
void Event_CUSTOM_CopyInternal(MonoObject* source, MonoObject* destination)
{
    if (source == nullptr || destination == nullptr)
    {
        RaiseNullException("The GUI event to copy from or to is null");
        return;
    }
    // The helper takes the destination first, the reverse of this function's own parameters;
    // swapping them would overwrite the source.
    CopyEventIntoScriptRecord(*GetManagedEventRecord(destination), *GetManagedEventRecord(source));
}

MonoString* Event_CUSTOM_ConvertCStringToString(const char* text)
{
    return MonoStringNew(text != nullptr ? text : "");
}

// This and the other drawing calls below have empty bodies, yet they must exist for the script
// calls to have something to bind to.
void Gizmos_CUSTOM_DrawLine(const Vector3f&, const Vector3f&)
{
}

void Gizmos_CUSTOM_DrawWireSphere(const Vector3f&, float)
{
}

void Gizmos_CUSTOM_DrawSphere(const Vector3f&, float)
{
}

void Gizmos_CUSTOM_DrawWireCube(const Vector3f&, const Vector3f&)
{
}

void Gizmos_CUSTOM_DrawCube(const Vector3f&, const Vector3f&)
{
}

void Gizmos_CUSTOM_DrawIcon(const Vector3f&, MonoString*)
{
}

void Gizmos_CUSTOM_DrawGUITexture(const Rectf&, Reference<Texture>, int, int, int, int, Reference<Halvo::Material>)
{
}

// The setter drops its value, so a script that sets red still reads back white (1, 1, 1, 1).
ColorRGBAf Gizmos_Get_Custom_PropColor()
{
    return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gizmos_Set_Custom_PropColor(ColorRGBAf)
{
}

// Scripts that save, change and restore the matrix multiply with a valid identity here, not with
// zeros.
Matrix4x4f Gizmos_Get_Custom_PropMatrix()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

void Gizmos_Set_Custom_PropMatrix(Matrix4x4f)
{
}

void Gizmos_CUSTOM_DrawFrustum(const Vector3f&, float, float, float, float)
{
}
