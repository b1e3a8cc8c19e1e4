/*
 * Declares free functions that stand in for script methods, each taking the component's handle as
 * its first argument and leaving the state in the component. A property is a Get and Set pair
 * sharing one name. Engine objects go in as Reference handles and come back as MonoObject
 * pointers, while text crosses as MonoString. Numbers, colours and rectangles travel by value, but
 * the GUI text's pixel offset and the hit-test points travel by pointer, so a signature here has
 * to match what the script side passes.
 */
#pragma once
// The native side of the scripts' GUIText, GUITexture, GUIElement, GUILayer, Font (but for its
// character test), TextMesh, LensFlare, Projector and Skybox classes: field accessors and forwards,
// with the GUI text's material getter handing each GUI text its own copy of its material, or of the
// built-in font's when it has none. Each call resolves its component as a required argument.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

// Declarations are enough because the signatures below use these types just as template arguments
// of Reference. A source file that reaches into a component needs its full header.
class Camera;
class Flare;
class Font;
class GUIElement;
class GUILayer;
class GUIText;
class GUITexture;
class LensFlare;
class Projector;
class Skybox;
class TextMesh;
class Texture;
namespace Halvo
{
class Material;
}
// Both are opaque runtime types. Repeating the typedef is legal C++ as long as it names the same
// struct, so this header can sit beside the runtime's own.
typedef struct _MonoString MonoString;
typedef struct _MonoObject MonoObject;

// GUIText.
MonoString* GUIText_Get_Custom_PropText(Reference<GUIText> self);
void GUIText_Set_Custom_PropText(Reference<GUIText> self, MonoString* value);
MonoObject* GUIText_Get_Custom_PropMaterial(Reference<GUIText> self);
void GUIText_Set_Custom_PropMaterial(Reference<GUIText> self, Reference<Halvo::Material> value);
MonoObject* GUIText_Get_Custom_PropFont(Reference<GUIText> self);
void GUIText_Set_Custom_PropFont(Reference<GUIText> self, Reference<Font> value);
int GUIText_Get_Custom_PropAlignment(Reference<GUIText> self);
// Alignment and anchor cross as plain ints, so the signature itself keeps no value out of range.
void GUIText_Set_Custom_PropAlignment(Reference<GUIText> self, int value);
int GUIText_Get_Custom_PropAnchor(Reference<GUIText> self);
void GUIText_Set_Custom_PropAnchor(Reference<GUIText> self, int value);
float GUIText_Get_Custom_PropLineSpacing(Reference<GUIText> self);
void GUIText_Set_Custom_PropLineSpacing(Reference<GUIText> self, float value);
float GUIText_Get_Custom_PropTabSize(Reference<GUIText> self);
void GUIText_Set_Custom_PropTabSize(Reference<GUIText> self, float value);
// The offset comes back through the caller's storage instead of a return value, so the pointer has
// to be a writable Vector2f.
void GUIText_CUSTOM_Internal_GetPixelOffset(Reference<GUIText> self, Vector2f* offset);
void GUIText_CUSTOM_Internal_SetPixelOffset(Reference<GUIText> self, const Vector2f* offset);

// GUITexture.
ColorRGBAf GUITexture_Get_Custom_PropColor(Reference<GUITexture> self);
void GUITexture_Set_Custom_PropColor(Reference<GUITexture> self, ColorRGBAf value);
MonoObject* GUITexture_Get_Custom_PropTexture(Reference<GUITexture> self);
void GUITexture_Set_Custom_PropTexture(Reference<GUITexture> self, Reference<Texture> value);
Rectf GUITexture_Get_Custom_PropPixelInset(Reference<GUITexture> self);
void GUITexture_Set_Custom_PropPixelInset(Reference<GUITexture> self, Rectf value);

// GUIElement and GUILayer; a null camera measures against the window.
Rectf GUIElement_CUSTOM_GetScreenRect(Reference<GUIElement> self, Reference<Camera> camera);
// The position is read through a pointer to const, so a test cannot move the caller's point.
bool GUIElement_CUSTOM_HitTest(Reference<GUIElement> self, const Vector3f* screenPosition, Reference<Camera> camera);
// Unlike the element's test, this one takes no camera and answers with an object instead of a
// bool.
MonoObject* GUILayer_CUSTOM_HitTest(Reference<GUILayer> self, const Vector3f* screenPosition);

// Font.
MonoObject* Font_Get_Custom_PropMaterial(Reference<Font> self);
void Font_Set_Custom_PropMaterial(Reference<Font> self, Reference<Halvo::Material> value);
Vector2f Font_Get_Custom_PropHackedOffset(Reference<Font> self);
void Font_Set_Custom_PropHackedOffset(Reference<Font> self, Vector2f value);

// TextMesh.
MonoString* TextMesh_Get_Custom_PropText(Reference<TextMesh> self);
void TextMesh_Set_Custom_PropText(Reference<TextMesh> self, MonoString* value);
MonoObject* TextMesh_Get_Custom_PropFont(Reference<TextMesh> self);
void TextMesh_Set_Custom_PropFont(Reference<TextMesh> self, Reference<Font> value);

// LensFlare.
MonoObject* LensFlare_Get_Custom_PropFlare(Reference<LensFlare> self);
void LensFlare_Set_Custom_PropFlare(Reference<LensFlare> self, Reference<Flare> value);
float LensFlare_Get_Custom_PropBrightness(Reference<LensFlare> self);
void LensFlare_Set_Custom_PropBrightness(Reference<LensFlare> self, float value);
ColorRGBAf LensFlare_Get_Custom_PropColor(Reference<LensFlare> self);
void LensFlare_Set_Custom_PropColor(Reference<LensFlare> self, ColorRGBAf value);

// Projector.
#define HALVO_PROJECTOR_PROPERTY(Name, Type, SetType) \
    Type Projector_Get_Custom_Prop##Name(Reference<Projector> self); \
    void Projector_Set_Custom_Prop##Name(Reference<Projector> self, SetType value);
// The first use expands to Projector_Get_Custom_PropNearClipPlane, returning float, and
// Projector_Set_Custom_PropNearClipPlane, taking float. The macro body ends in its own semicolon,
// so the uses carry none. The third argument exists for Orthographic, which is returned as bool
// but received as ScriptingBool; for the others both types agree.
HALVO_PROJECTOR_PROPERTY(NearClipPlane, float, float)
HALVO_PROJECTOR_PROPERTY(FarClipPlane, float, float)
HALVO_PROJECTOR_PROPERTY(FieldOfView, float, float)
HALVO_PROJECTOR_PROPERTY(AspectRatio, float, float)
HALVO_PROJECTOR_PROPERTY(OrthographicSize, float, float)
HALVO_PROJECTOR_PROPERTY(Orthographic, bool, ScriptingBool)
HALVO_PROJECTOR_PROPERTY(IgnoreLayers, int, int)
#undef HALVO_PROJECTOR_PROPERTY
MonoObject* Projector_Get_Custom_PropMaterial(Reference<Projector> self);
void Projector_Set_Custom_PropMaterial(Reference<Projector> self, Reference<Halvo::Material> value);

// Skybox.
MonoObject* Skybox_Get_Custom_PropMaterial(Reference<Skybox> self);
void Skybox_Set_Custom_PropMaterial(Reference<Skybox> self, Reference<Halvo::Material> value);
