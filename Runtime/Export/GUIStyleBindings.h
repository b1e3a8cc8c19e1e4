#pragma once
// The native side of the scripts' GUI styles. A script style holds a pointer to its native record
// in its first field; most calls receive that pointer itself. A zero pointer (a style whose record
// is gone) raises the null-reference exception; textures and fonts resolve optionally.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <cstddef>

class Font;
class GUIStyle;
class Texture;

// The script objects the settings copy reads, after the runtime's object header.
struct ScriptGUIStyleState
{
    MonoObject* background;
    ColorRGBAf textColor;
};
struct ScriptRectOffset
{
    int left, right, top, bottom;
};

// The records of script styles not yet finalized.
size_t GetLiveScriptStyleRecordCount();
// Called once the runtime is down and no script can reach a record any more.
void ReleaseScriptStyleRecords();

void GUIStyle_CUSTOM_Init(MonoObject* self);
void GUIStyle_CUSTOM_Cleanup(MonoObject* self);
float GUIStyle_CUSTOM_Internal_GetLineHeight(GUIStyle* target);
void GUIStyle_CUSTOM_Internal_ApplyToCache(GUIStyle* target, Reference<Font> font, MonoObject* normal, MonoObject* hover,
    MonoObject* active, MonoObject* focused, MonoObject* onNormal, MonoObject* onHover, MonoObject* onActive,
    MonoObject* onFocused, MonoObject* border, MonoObject* padding, MonoObject* margin, MonoObject* overflow,
    ScriptingBool wordWrap, int alignment, int clipping, const Vector2f& contentOffset, int imagePosition, float fixedWidth,
    float fixedHeight);
void GUIStyle_CUSTOM_Internal_Draw(GUIStyle* target, const Rectf& position, MonoString* text, Reference<Texture> image,
    ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus);
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset();
void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(GUIStyle* target, const Rectf& position, MonoString* text,
    Reference<Texture> image, ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus,
    int firstPos, int lastPos, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
// Null loads the built-in font.
void GUIStyle_CUSTOM_SetDefaultFont(Reference<Font> font);
void GUIStyle_CUSTOM_Internal_GetCursorPixelPosition(GUIStyle* target, const Rectf& position, MonoString* text,
    Reference<Texture> image, int cursorStringIndex, Vector2f* result);
int GUIStyle_CUSTOM_Internal_GetCursorStringIndex(GUIStyle* target, const Rectf& position, MonoString* text,
    Reference<Texture> image, const Vector2f& cursorPixelPosition);
void GUIStyle_CUSTOM_Internal_CalcSize(GUIStyle* target, MonoString* text, Reference<Texture> image, Vector2f* result);
float GUIStyle_CUSTOM_Internal_CalcHeight(GUIStyle* target, MonoString* text, Reference<Texture> image, float width);
void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(GUIStyle* target, MonoString* text, Reference<Texture> image, float* minWidth,
    float* maxWidth);
