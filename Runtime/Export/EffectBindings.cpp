/*
 * Carries script property reads and writes to GUI texts and textures, fonts, text meshes, lens
 * flares, projectors and skyboxes. Each call first resolves self; if that gives null, a getter
 * answers with an empty value such as null, zero or a transparent colour, and a setter does
 * nothing. Object arguments travel in one of two ways, matching what the component's setter
 * accepts: as a stored identifier, or as a resolved pointer that may be null. Some setters also
 * mark the component dirty here, and where they do, the new value is written first.
 */
#include "Runtime/Export/EffectBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Turns a script reference into a stored one by copying its identifier. The object is not looked
// up, so neither its existence nor its type is checked at this point.
template <class T>
PPtr<T> StoredReference(Reference<T> reference)
{
    return PPtr<T>::FromInstanceID(GetInstanceIDOnly(reference).GetInstanceID());
}

// The way back from StoredReference: looks the identifier up as a T and returns the script object
// for it. The lookup can give null, and that null is handed on to ObjectToMonoObjectImpl
// unchecked.
template <class T>
MonoObject* Wrap(PPtr<T> reference)
{
    return ObjectToMonoObjectImpl(dynamic_instanceID_cast<T*>(reference.GetInstanceID()));
}
}

// ---- GUIText

MonoString* GUIText_Get_Custom_PropText(Reference<GUIText> self)
{
    GUIText* text = GetReference(self);
    // An unresolved self gives a null string, which a script can tell apart from a text that is
    // merely empty.
    return text != nullptr ? MonoStringNew(text->GetText()) : nullptr;
}

void GUIText_Set_Custom_PropText(Reference<GUIText> self, MonoString* value)
{
    // The managed string is converted to a native one before it is handed over, so the component
    // does not hold on to the script's object.
    if (GUIText* text = GetReference(self))
        text->SetText(MonoStringToCpp(value));
}

// Reading this property can change the component: it may create a copy of the material and store
// it on the text. Code that merely wants to inspect the material should bear that in mind.
MonoObject* GUIText_Get_Custom_PropMaterial(Reference<GUIText> self)
{
    GUIText* text = GetReference(self);
    // Has to come before the rest, because text is dereferenced below, both to reach its material
    // and to name it as the owner of the copy.
    if (text == nullptr)
        return nullptr;
    // Each GUI text changes only its own copy: of its material, else of the built-in font's.
    Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(text->GetMaterialReference().GetInstanceID());
    // No usable material of its own, so start from the built-in font's. If that font or its
    // material is missing too, material stays null and goes into the next call as null.
    if (material == nullptr)
    {
        if (Font* builtin = LoadBuiltinFont())
            material = dynamic_instanceID_cast<Halvo::Material*>(builtin->GetMaterial().GetInstanceID());
    }
    // Can return the material it was given or a different one; the comparison that follows tells
    // the two cases apart.
    Halvo::Material* copy = Halvo::Material::GetInstantiatedMaterial(material, *text);
    // Stores the result only when it is new. If the text had material A and copy B comes back, B
    // is assigned; if A comes back, the component is left untouched. A copy made from the built-in
    // font's material is stored as well, so the text then has a material of its own.
    if (copy != material)
        text->SetMaterial(copy);
    return ObjectToMonoObjectImpl(copy);
}

void GUIText_Set_Custom_PropMaterial(Reference<GUIText> self, Reference<Halvo::Material> value)
{
    // The material is optional, so null is passed on as a null pointer. A text without a material
    // falls back to the built-in font's at the next read of this property.
    if (GUIText* text = GetReference(self))
        text->SetMaterial(GetReferenceOptional(value));
}

MonoObject* GUIText_Get_Custom_PropFont(Reference<GUIText> self)
{
    GUIText* text = GetReference(self);
    return text != nullptr ? ObjectToMonoObjectImpl(text->GetFont()) : nullptr;
}

void GUIText_Set_Custom_PropFont(Reference<GUIText> self, Reference<Font> value)
{
    // Unlike the material, the font is kept by identifier and is not resolved here.
    if (GUIText* text = GetReference(self))
        text->SetFont(StoredReference(value));
}

int GUIText_Get_Custom_PropAlignment(Reference<GUIText> self)
{
    GUIText* text = GetReference(self);
    // Zero is also an ordinary value of the property, so a caller cannot tell an unresolved self
    // from it by the result alone.
    return text != nullptr ? text->GetAlignment() : 0;
}

void GUIText_Set_Custom_PropAlignment(Reference<GUIText> self, int value)
{
    if (GUIText* text = GetReference(self))
    {
        // The integer goes in as the script gave it, with no range check at this level. The
        // component is marked dirty after the value is in place.
        text->SetAlignment(value);
        text->SetDirty();
    }
}

int GUIText_Get_Custom_PropAnchor(Reference<GUIText> self)
{
    GUIText* text = GetReference(self);
    return text != nullptr ? text->GetAnchor() : 0;
}

void GUIText_Set_Custom_PropAnchor(Reference<GUIText> self, int value)
{
    if (GUIText* text = GetReference(self))
    {
        // Follows the same order as the alignment: value first, then the dirty mark.
        text->SetAnchor(value);
        text->SetDirty();
    }
}

float GUIText_Get_Custom_PropLineSpacing(Reference<GUIText> self)
{
    GUIText* text = GetReference(self);
    return text != nullptr ? text->GetLineSpacing() : 0.0f;
}

void GUIText_Set_Custom_PropLineSpacing(Reference<GUIText> self, float value)
{
    if (GUIText* text = GetReference(self))
    {
        // Negative and zero spacings are not filtered here; whatever arrives is stored and the
        // text is marked dirty.
        text->SetLineSpacing(value);
        text->SetDirty();
    }
}

float GUIText_Get_Custom_PropTabSize(Reference<GUIText> self)
{
    GUIText* text = GetReference(self);
    // The tab size is a float, so fractional sizes pass through unrounded in both directions.
    return text != nullptr ? text->GetTabSize() : 0.0f;
}

void GUIText_Set_Custom_PropTabSize(Reference<GUIText> self, float value)
{
    if (GUIText* text = GetReference(self))
    {
        text->SetTabSize(value);
        text->SetDirty();
    }
}

void GUIText_CUSTOM_Internal_GetPixelOffset(Reference<GUIText> self, Vector2f* offset)
{
    // When self does not resolve, nothing is written through offset and the caller's variable
    // keeps its earlier contents. The caller should therefore initialise it first.
    if (GUIText* text = GetReference(self))
        *offset = text->GetPixelOffset();
}

void GUIText_CUSTOM_Internal_SetPixelOffset(Reference<GUIText> self, const Vector2f* offset)
{
    if (GUIText* text = GetReference(self))
    {
        // The offset arrives by pointer and is read without a null check, so the caller must
        // supply a valid one.
        text->SetPixelOffset(*offset);
        text->SetDirty();
    }
}

// ---- GUITexture

ColorRGBAf GUITexture_Get_Custom_PropColor(Reference<GUITexture> self)
{
    GUITexture* texture = GetReference(self);
    // The fallback has zero alpha as well as zero colour, so it is fully transparent and not
    // opaque black.
    return texture != nullptr ? texture->GetColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUITexture_Set_Custom_PropColor(Reference<GUITexture> self, ColorRGBAf value)
{
    if (GUITexture* texture = GetReference(self))
        texture->SetColor(value);
}

MonoObject* GUITexture_Get_Custom_PropTexture(Reference<GUITexture> self)
{
    GUITexture* texture = GetReference(self);
    return texture != nullptr ? ObjectToMonoObjectImpl(texture->GetTexture()) : nullptr;
}

void GUITexture_Set_Custom_PropTexture(Reference<GUITexture> self, Reference<Texture> value)
{
    // Null is allowed and reaches the component as a null texture.
    if (GUITexture* texture = GetReference(self))
        texture->SetTexture(GetReferenceOptional(value));
}

Rectf GUITexture_Get_Custom_PropPixelInset(Reference<GUITexture> self)
{
    GUITexture* texture = GetReference(self);
    // An unresolved self gives a default-constructed rectangle.
    return texture != nullptr ? texture->GetPixelInset() : Rectf();
}

void GUITexture_Set_Custom_PropPixelInset(Reference<GUITexture> self, Rectf value)
{
    // Read afresh at every draw: nothing to mark.
    if (GUITexture* texture = GetReference(self))
        texture->SetPixelInset(value);
}

// ---- GUIElement and GUILayer

Rectf GUIElement_CUSTOM_GetScreenRect(Reference<GUIElement> self, Reference<Camera> camera)
{
    GUIElement* element = GetReference(self);
    // The camera is optional: null is handed on, and GetScreenRect has to deal with it. Only self
    // decides whether the element is asked at all.
    return element != nullptr ? element->GetScreenRect(GetReferenceOptional(camera)) : Rectf();
}

bool GUIElement_CUSTOM_HitTest(Reference<GUIElement> self, const Vector3f* screenPosition, Reference<Camera> camera)
{
    GUIElement* element = GetReference(self);
    // Only x and y are used, so a position of (120, 45, 7) is tested as (120, 45). The null test
    // stands first, so HitTest is not called on a missing element.
    return element != nullptr && element->HitTest(Vector2f(screenPosition->x, screenPosition->y), GetReferenceOptional(camera));
}

MonoObject* GUILayer_CUSTOM_HitTest(Reference<GUILayer> self, const Vector3f* screenPosition)
{
    GUILayer* layer = GetReference(self);
    // Returns the element that was hit, not a bool, and null serves both for no hit and for an
    // unresolved layer. No camera is passed, unlike the test on a single element.
    return layer != nullptr ? ObjectToMonoObjectImpl(layer->HitTest(Vector2f(screenPosition->x, screenPosition->y))) : nullptr;
}

// ---- Font

MonoObject* Font_Get_Custom_PropMaterial(Reference<Font> self)
{
    Font* font = GetReference(self);
    // Hands out the font's own material without making a copy, in contrast to GUIText. A script
    // that alters it alters what other users of the font's material see.
    return font != nullptr ? Wrap(font->GetMaterial()) : nullptr;
}

void Font_Set_Custom_PropMaterial(Reference<Font> self, Reference<Halvo::Material> value)
{
    // The font holds its material by identifier, which is why this uses StoredReference and the
    // getter uses Wrap.
    if (Font* font = GetReference(self))
        font->SetMaterial(StoredReference(value));
}

Vector2f Font_Get_Custom_PropHackedOffset(Reference<Font> self)
{
    Font* font = GetReference(self);
    return font != nullptr ? font->GetHackedOffset() : Vector2f(0.0f, 0.0f);
}

void Font_Set_Custom_PropHackedOffset(Reference<Font> self, Vector2f value)
{
    // The offset comes by value here, not by pointer as the pixel offset of GUIText does.
    if (Font* font = GetReference(self))
        font->SetHackedOffset(value);
}

// ---- TextMesh

MonoString* TextMesh_Get_Custom_PropText(Reference<TextMesh> self)
{
    TextMesh* mesh = GetReference(self);
    return mesh != nullptr ? MonoStringNew(mesh->GetText()) : nullptr;
}

void TextMesh_Set_Custom_PropText(Reference<TextMesh> self, MonoString* value)
{
    // The text is handed over without a dirty mark at this level, while the font setter below adds
    // one.
    if (TextMesh* mesh = GetReference(self))
        mesh->SetText(MonoStringToCpp(value));
}

MonoObject* TextMesh_Get_Custom_PropFont(Reference<TextMesh> self)
{
    TextMesh* mesh = GetReference(self);
    return mesh != nullptr ? ObjectToMonoObjectImpl(mesh->GetFont()) : nullptr;
}

void TextMesh_Set_Custom_PropFont(Reference<TextMesh> self, Reference<Font> value)
{
    if (TextMesh* mesh = GetReference(self))
    {
        // The font is stored by identifier before the mesh is marked dirty. The font setter of
        // GUIText has no such mark here, so the two are not interchangeable.
        mesh->SetFont(StoredReference(value));
        mesh->SetDirty();
    }
}

// ---- LensFlare

MonoObject* LensFlare_Get_Custom_PropFlare(Reference<LensFlare> self)
{
    LensFlare* flare = GetReference(self);
    return flare != nullptr ? ObjectToMonoObjectImpl(flare->GetFlare()) : nullptr;
}

void LensFlare_Set_Custom_PropFlare(Reference<LensFlare> self, Reference<Flare> value)
{
    // The flare is resolved to a pointer that may be null, so a script can take the flare away by
    // assigning null.
    if (LensFlare* flare = GetReference(self))
        flare->SetFlare(GetReferenceOptional(value));
}

float LensFlare_Get_Custom_PropBrightness(Reference<LensFlare> self)
{
    LensFlare* flare = GetReference(self);
    // Zero also stands for an unresolved self, so it does not prove that the flare was set to no
    // brightness.
    return flare != nullptr ? flare->GetBrightness() : 0.0f;
}

void LensFlare_Set_Custom_PropBrightness(Reference<LensFlare> self, float value)
{
    if (LensFlare* flare = GetReference(self))
        flare->SetBrightness(value);
}

ColorRGBAf LensFlare_Get_Custom_PropColor(Reference<LensFlare> self)
{
    LensFlare* flare = GetReference(self);
    return flare != nullptr ? flare->GetColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void LensFlare_Set_Custom_PropColor(Reference<LensFlare> self, ColorRGBAf value)
{
    if (LensFlare* flare = GetReference(self))
        flare->SetColor(value);
}

// ---- Projector: the setters mark the projector dirty.

#define HALVO_PROJECTOR_PROPERTY(Name, Type, SetType, Read, Write) \
    Type Projector_Get_Custom_Prop##Name(Reference<Projector> self) \
    { \
        Projector* projector = GetReference(self); \
        return projector != nullptr ? Type(projector->Read()) : Type(); \
    } \
    void Projector_Set_Custom_Prop##Name(Reference<Projector> self, SetType value) \
    { \
        if (Projector* projector = GetReference(self)) \
            projector->Write(value); \
    }
// Each line makes one getter and one setter, with the last two arguments naming the Projector
// methods they call. Type() is the answer for an unresolved self: 0.0f, false or 0. The setter's
// type is given separately for the sake of Orthographic, which returns bool but takes
// ScriptingBool.
HALVO_PROJECTOR_PROPERTY(NearClipPlane, float, float, GetNearClipPlane, SetNearClipPlane)
HALVO_PROJECTOR_PROPERTY(FarClipPlane, float, float, GetFarClipPlane, SetFarClipPlane)
HALVO_PROJECTOR_PROPERTY(FieldOfView, float, float, GetFieldOfView, SetFieldOfView)
HALVO_PROJECTOR_PROPERTY(AspectRatio, float, float, GetAspectRatio, SetAspectRatio)
HALVO_PROJECTOR_PROPERTY(OrthographicSize, float, float, GetOrthographicSize, SetOrthographicSize)
HALVO_PROJECTOR_PROPERTY(Orthographic, bool, ScriptingBool, GetOrthographic, SetOrthographic)
HALVO_PROJECTOR_PROPERTY(IgnoreLayers, int, int, GetIgnoreLayers, SetIgnoreLayers)
#undef HALVO_PROJECTOR_PROPERTY

MonoObject* Projector_Get_Custom_PropMaterial(Reference<Projector> self)
{
    Projector* projector = GetReference(self);
    // The projector stores an identifier, so the material has to be looked up through Wrap before
    // a script can hold it. No copy is made on reading.
    return projector != nullptr ? Wrap(projector->GetMaterialReference()) : nullptr;
}

void Projector_Set_Custom_PropMaterial(Reference<Projector> self, Reference<Halvo::Material> value)
{
    if (Projector* projector = GetReference(self))
        projector->SetMaterialReference(StoredReference(value));
}

// ---- Skybox

MonoObject* Skybox_Get_Custom_PropMaterial(Reference<Skybox> self)
{
    Skybox* skybox = GetReference(self);
    // The skybox returns a resolved material, so no Wrap is needed, unlike the projector.
    return skybox != nullptr ? ObjectToMonoObjectImpl(skybox->GetMaterial()) : nullptr;
}

void Skybox_Set_Custom_PropMaterial(Reference<Skybox> self, Reference<Halvo::Material> value)
{
    // Resolves the material before storing it, where the projector keeps the bare identifier. Null
    // passes through and leaves the skybox without a material.
    if (Skybox* skybox = GetReference(self))
        skybox->SetMaterial(GetReferenceOptional(value));
}
