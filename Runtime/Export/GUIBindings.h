#pragma once
// The native side of the scripts' GUI, GUI utility and gizmo classes. A player draws no gizmos:
// their calls are accepted so that scripts written for an editor run, and change nothing.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <string>

namespace Halvo
{
class Material;
}
class Texture;
class Font;
class InputEvent;
typedef struct _MonoString MonoString;
typedef struct _MonoObject MonoObject;

void GUI_CUSTOM_Internal_UpdateColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor);
void GUI_CUSTOM_Internal_SetEnabled(ScriptingBool enabled);
int GUI_Get_Custom_PropDepth();
void GUI_Set_Custom_PropDepth(int depth);

// The copy buffer text fields cut to and paste from; it belongs to the process and never reaches
// the system's clipboard.
MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer();
// Null empties the buffer.
void GUIUtility_Set_Custom_PropSystemCopyBuffer(MonoString* value);
const std::string& GetGUICopyBuffer();

// Skin 0 is the game's built-in skin, null when the bundle lacks it; a player has no other.
MonoObject* GUIUtility_CUSTOM_Internal_LoadSkin(int skinNumber);

void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(ScriptingBool value);
void GUIUtility_CUSTOM_SetHasKeyboardControl(ScriptingBool hasControl);
void GUIUtility_CUSTOM_SetKeyboardDirection(int direction);
int GUIUtility_CUSTOM_GetKeyboardDirection();
bool GUIUtility_CUSTOM_CurrentScriptHasKeyboardFocus();
bool GUIUtility_CUSTOM_GetMouseUsed();
void GUIUtility_CUSTOM_SetMouseUsed(ScriptingBool used);
void GUIUtility_CUSTOM_SetKeyboardScriptInstanceID(int instanceID);

// Whether the font has a glyph for the whole character (not only its low byte): text fields drop
// what it lacks.
bool Font_CUSTOM_HasCharacter(Reference<Font> self, UInt16 c);

// Seconds between the text cursor's flashes where a skin asks for the platform's speed.
constexpr float kGUICursorFlashSpeed = 1.0f;
float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed();

// The clip stack's members that need no event.
bool GUIClip_Get_Custom_PropEnabled();
void GUIClip_Set_Custom_PropEnabled(ScriptingBool value);
Vector2f GUIClip_CUSTOM_Unclip(const Vector2f& position);
Rectf GUIClip_CUSTOM_UnclipRect(const Rectf& rect);
Vector2f GUIClip_CUSTOM_Clip(const Vector2f& absolutePosition);
Rectf GUIClip_CUSTOM_ClipRect(const Rectf& absoluteRect);
Matrix4x4f GUIClip_CUSTOM_GetMatrix();
Rectf GUIClip_Get_Custom_PropVisibleRect();
void GUIClip_CUSTOM_SetGUIClipRect(const Rectf& rect);
void GUIClip_CUSTOM_SetAbsoluteGUIScroll(const Vector2f& scroll);
void GUIClip_CUSTOM_SetAbsoluteMousePosition(const Vector2f& position);
Vector2f GUIClip_CUSTOM_GetAbsoluteMousePosition();

// The clip stack's members that read and update a script's event (mouse position and delta); the
// type is the one the script's event reports, which may differ from its record's own. A null
// event raises the null-reference exception.
void GUIClip_CUSTOM_Push(MonoObject* event, int type, const Rectf& screenRect, const Vector2f& scrollOffset,
    const Vector2f& renderOffset, ScriptingBool resetOffset);
void GUIClip_CUSTOM_Pop(MonoObject* event, int type);
void GUIClip_CUSTOM_Reapply(MonoObject* event, int type);
void GUIClip_CUSTOM_SetMatrix(MonoObject* event, int type, const Matrix4x4f& matrix);
void GUIClip_CUSTOM_Begin(MonoObject* event, int type);
void GUIClip_CUSTOM_End(int type);
void GUIClip_CUSTOM_EndThroughException();

// A script's GUI event holds the input event record itself, right after the runtime's object
// header; the record's offsets are fixed on both sides.
InputEvent* GetManagedEventRecord(MonoObject* event);
// A new script event holding a copy of the record; null without an engine assembly.
MonoObject* CreateManagedEvent(const InputEvent& source);

void Event_CUSTOM_CopyInternal(MonoObject* source, MonoObject* destination);
// Null gives the empty string.
MonoString* Event_CUSTOM_ConvertCStringToString(const char* text);

void Gizmos_CUSTOM_DrawLine(const Vector3f& from, const Vector3f& to);
void Gizmos_CUSTOM_DrawWireSphere(const Vector3f& center, float radius);
void Gizmos_CUSTOM_DrawSphere(const Vector3f& center, float radius);
void Gizmos_CUSTOM_DrawWireCube(const Vector3f& center, const Vector3f& size);
void Gizmos_CUSTOM_DrawCube(const Vector3f& center, const Vector3f& size);
void Gizmos_CUSTOM_DrawIcon(const Vector3f& center, MonoString* name);
void Gizmos_CUSTOM_DrawGUITexture(const Rectf& screenRect, Reference<Texture> texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Reference<Halvo::Material> material);
// White and the identity whatever a script set.
ColorRGBAf Gizmos_Get_Custom_PropColor();
void Gizmos_Set_Custom_PropColor(ColorRGBAf value);
Matrix4x4f Gizmos_Get_Custom_PropMatrix();
void Gizmos_Set_Custom_PropMatrix(Matrix4x4f value);
void Gizmos_CUSTOM_DrawFrustum(const Vector3f& center, float fov, float maxRange, float minRange, float aspect);
