#include "Tools/DataBuilder/BuiltinSkin.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/BuiltinSkinPictures.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
// Picture indices, file ID less 11001.
enum
{
    kStyleUsesBox = 0, kStyleUsesButtonActive, kStyleUsesButtonHover, kStyleUsesButtonOnHover, kStyleUsesButtonOn, kStyleUsesButton, kStyleUsesHScrollThumb,
    kStyleUsesHScroll, kStyleUsesHSlider, kStyleUsesThumbActive, kStyleUsesThumb, kStyleUsesThumbHover, kStyleUsesToggleActive, kStyleUsesToggleHover,
    kStyleUsesToggleOnHover, kStyleUsesToggleOn, kStyleUsesToggleOnActive, kStyleUsesToggle, kStyleUsesVScrollThumb, kStyleUsesVScroll, kStyleUsesVSlider,
    kStyleUsesWindowOn, kStyleUsesWindow, kStyleUsesTextField, kStyleUsesTextFieldOn, kStyleUsesTextFieldHover,
    kStyleUsesNone = -1
};

// One style: its slot field, pictures for normal, hover, active, focused and the four "on" states,
// border, padding (left, right, top, bottom), text anchor, word wrap and text colour.
struct SkinStyleSpec
{
    const char* field;
    int pictures[8];
    int border[4];
    int padding[4];
    int alignment;
    bool wordWrap;
    float textColor[4];
};

const int kStyleUpperLeft = 0, kStyleUpperCenter = 1, kStyleMiddleLeft = 3, kStyleMiddleCenter = 4;
#define SKIN_NO_PICTURES {kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}
#define SKIN_WHITE {1.0f, 1.0f, 1.0f, 1.0f}
// The scrollbars' arrows are small buttons.
#define SKIN_ARROW_PICTURES {kStyleUsesButton, kStyleUsesButtonHover, kStyleUsesButtonActive, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}

// A line of the baked font is 19 pixels from its top to the foot of its lowest letters: the one-line
// controls (buttons and toolbars, toggles, labels and text fields) leave that much of their 22
// pixels inside their padding, or the padding would cut their letters' tails.
const SkinStyleSpec kSkinStyles[] = {
    {"m_Box", {kStyleUsesBox, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesBox, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}, {4, 4, 4, 4}, {4, 4, 4, 4},
        kStyleUpperCenter, false, SKIN_WHITE},
    {"m_Button", {kStyleUsesButton, kStyleUsesButtonHover, kStyleUsesButtonActive, kStyleUsesNone, kStyleUsesButtonOn, kStyleUsesButtonOnHover, kStyleUsesButtonActive, kStyleUsesNone},
        {5, 5, 5, 5}, {6, 6, 1, 2}, kStyleMiddleCenter, false, SKIN_WHITE},
    // The check box keeps its size at the left edge: its picture lies wholly in the left and top
    // borders, and only the picture's clear strips stretch under the label beside it.
    {"m_Toggle", {kStyleUsesToggle, kStyleUsesToggleHover, kStyleUsesToggleActive, kStyleUsesNone, kStyleUsesToggleOn, kStyleUsesToggleOnHover, kStyleUsesToggleOnActive, kStyleUsesNone},
        {18, 0, 18, 0}, {21, 2, 1, 2}, kStyleMiddleLeft, false, SKIN_WHITE},
    {"m_Label", SKIN_NO_PICTURES, {0, 0, 0, 0}, {3, 3, 3, 0}, kStyleUpperLeft, true, SKIN_WHITE},
    {"m_TextField", {kStyleUsesTextField, kStyleUsesTextFieldHover, kStyleUsesNone, kStyleUsesTextFieldOn, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone},
        {3, 3, 3, 3}, {3, 3, 2, 1}, kStyleUpperLeft, false, {0.0f, 0.0f, 0.0f, 1.0f}},
    {"m_TextArea", {kStyleUsesTextField, kStyleUsesTextFieldHover, kStyleUsesNone, kStyleUsesTextFieldOn, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone},
        {3, 3, 3, 3}, {3, 3, 2, 1}, kStyleUpperLeft, true, {0.0f, 0.0f, 0.0f, 1.0f}},
    {"m_Window", {kStyleUsesWindow, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesWindowOn, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}, {8, 8, 18, 8},
        {8, 8, 20, 8}, kStyleUpperCenter, false, SKIN_WHITE},
    {"m_HorizontalSlider", {kStyleUsesHSlider, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}, {3, 3, 0, 0},
        {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_HorizontalSliderThumb", {kStyleUsesThumb, kStyleUsesThumbHover, kStyleUsesThumbActive, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone},
        {4, 4, 4, 4}, {6, 6, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_VerticalSlider", {kStyleUsesVSlider, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}, {0, 0, 3, 3},
        {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_VerticalSliderThumb", {kStyleUsesThumb, kStyleUsesThumbHover, kStyleUsesThumbActive, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone},
        {4, 4, 4, 4}, {0, 0, 6, 6}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_HorizontalScrollbar", {kStyleUsesHScroll, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}, {4, 4, 4, 4},
        {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_HorizontalScrollbarThumb", {kStyleUsesHScrollThumb, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone},
        {4, 4, 4, 4}, {6, 6, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_HorizontalScrollbarLeftButton", SKIN_ARROW_PICTURES, {4, 4, 4, 4}, {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_HorizontalScrollbarRightButton", SKIN_ARROW_PICTURES, {4, 4, 4, 4}, {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_VerticalScrollbar", {kStyleUsesVScroll, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone}, {4, 4, 4, 4},
        {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_VerticalScrollbarThumb", {kStyleUsesVScrollThumb, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone, kStyleUsesNone},
        {4, 4, 4, 4}, {0, 0, 6, 6}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_VerticalScrollbarUpButton", SKIN_ARROW_PICTURES, {4, 4, 4, 4}, {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_VerticalScrollbarDownButton", SKIN_ARROW_PICTURES, {4, 4, 4, 4}, {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
    {"m_ScrollView", SKIN_NO_PICTURES, {0, 0, 0, 0}, {0, 0, 0, 0}, kStyleUpperLeft, false, SKIN_WHITE},
};
#undef SKIN_NO_PICTURES
#undef SKIN_WHITE
#undef SKIN_ARROW_PICTURES

// The sizes that are fixed whatever the control's rectangle: the scrollbars' thickness, the arrows
// at their ends and the vertical slider's thumb, as their pictures are drawn (the horizontal
// slider's thumb is 12 wide in any skin); the content offset that lifts a window's title out of
// its padding into the frame's top edge; the overflow (left, right, top, bottom) that sets a
// toggle's check box 3 pixels down, in the middle of a toggle of the skin's own height; and the
// clipping (0 none, 1 to the padded rectangle). The window style does not clip its title: it stands
// in the frame's top edge, above the padded rectangle its contents are laid out in, which in a low
// window is lower than a line and would cut the title's tails; the window layer cuts a title wider
// than its window at the window's sides instead.
const struct
{
    const char* field;
    float fixedWidth, fixedHeight;
    float contentOffset[2];
    int overflow[4];
    int clipping;
} kSkinMeasures[] = {
    {"m_Window", 0.0f, 0.0f, {0.0f, -18.0f}, {0, 0, 0, 0}, 0},
    {"m_Toggle", 0.0f, 0.0f, {0.0f, 0.0f}, {0, 0, -3, 0}, 1},
    {"m_HorizontalScrollbar", 0.0f, 12.0f, {0.0f, 0.0f}, {0, 0, 0, 0}, 1},
    {"m_HorizontalScrollbarLeftButton", 12.0f, 0.0f, {0.0f, 0.0f}, {0, 0, 0, 0}, 1},
    {"m_HorizontalScrollbarRightButton", 12.0f, 0.0f, {0.0f, 0.0f}, {0, 0, 0, 0}, 1},
    {"m_VerticalScrollbar", 12.0f, 0.0f, {0.0f, 0.0f}, {0, 0, 0, 0}, 1},
    {"m_VerticalScrollbarUpButton", 0.0f, 12.0f, {0.0f, 0.0f}, {0, 0, 0, 0}, 1},
    {"m_VerticalScrollbarDownButton", 0.0f, 12.0f, {0.0f, 0.0f}, {0, 0, 0, 0}, 1},
    {"m_VerticalSliderThumb", 0.0f, 12.0f, {0.0f, 0.0f}, {0, 0, 0, 0}, 1},
};

// A toolbar's first, middle and last buttons look up the skin's button style's name followed by
// these; here they look like buttons.
const char* const kToolbarButtonStyles[3] = {"buttonleft", "buttonmid", "buttonright"};

// The text fields' cursor and selection. Every field picture is near white inside its rim, so the
// cursor is a dark blue, deeper than the focused field's rim, which stands out there and beside the
// black text; the amber selection lies under that text.
const float kSkinCursorColor[4] = {0.1f, 0.25f, 0.7f, 1.0f};
const float kSkinSelectionColor[4] = {1.0f, 0.85f, 0.35f, 1.0f};

const char* const kSkinStateFields[8] = {"m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive",
    "m_OnFocused"};

MonoClassField* SkinField(MonoObject* target, const char* name, std::string& error)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(target), name);
    if (field == nullptr)
        error = std::string("the built-in skin's ") + mono_class_get_name(mono_object_get_class(target)) + " has no field " + name;
    return field;
}

bool SetSkinValue(MonoObject* target, const char* name, void* value, std::string& error)
{
    MonoClassField* field = SkinField(target, name, error);
    if (field != nullptr)
        mono_field_set_value(target, field, value);
    return field != nullptr;
}

MonoObject* GetSkinObject(MonoObject* target, const char* name, std::string& error)
{
    MonoClassField* field = SkinField(target, name, error);
    MonoObject* value = nullptr;
    if (field != nullptr)
        mono_field_get_value(target, field, &value);
    if (field != nullptr && value == nullptr)
        error = std::string("the built-in skin's ") + name + " is empty";
    return value;
}

bool SetOffset(MonoObject* style, const char* name, const int values[4], std::string& error)
{
    MonoObject* offset = GetSkinObject(style, name, error);
    if (offset == nullptr)
        return false;
    int copy[4] = {values[0], values[1], values[2], values[3]};
    return SetSkinValue(offset, "m_Left", &copy[0], error) && SetSkinValue(offset, "m_Right", &copy[1], error) &&
        SetSkinValue(offset, "m_Top", &copy[2], error) && SetSkinValue(offset, "m_Bottom", &copy[3], error);
}

bool FillSkinStyle(MonoObject* style, const SkinStyleSpec& spec, Texture2D* const* pictures, std::string& error)
{
    for (int state = 0; state < 8; ++state)
    {
        MonoObject* managedState = GetSkinObject(style, kSkinStateFields[state], error);
        if (managedState == nullptr)
            return false;
        const int picture = spec.pictures[state];
        MonoObject* background = picture >= 0 ? ObjectToMonoObjectImpl(pictures[picture]) : nullptr;
        float color[4] = {spec.textColor[0], spec.textColor[1], spec.textColor[2], spec.textColor[3]};
        if (!SetSkinValue(managedState, "m_Background", background, error) || !SetSkinValue(managedState, "m_TextColor", color, error))
            return false;
    }
    int alignment = spec.alignment;
    MonoBoolean wordWrap = spec.wordWrap ? 1 : 0;
    if (!SetOffset(style, "m_Border", spec.border, error) || !SetOffset(style, "m_Padding", spec.padding, error) ||
        !SetSkinValue(style, "m_Alignment", &alignment, error) || !SetSkinValue(style, "m_WordWrap", &wordWrap, error))
        return false;
    for (const auto& measures : kSkinMeasures)
    {
        if (std::strcmp(measures.field, spec.field) != 0)
            continue;
        float width = measures.fixedWidth, height = measures.fixedHeight;
        float offset[2] = {measures.contentOffset[0], measures.contentOffset[1]};
        int clipping = measures.clipping;
        return SetSkinValue(style, "m_FixedWidth", &width, error) && SetSkinValue(style, "m_FixedHeight", &height, error) &&
            SetSkinValue(style, "m_ContentOffset", offset, error) && SetOffset(style, "m_Overflow", measures.overflow, error) &&
            SetSkinValue(style, "m_Clipping", &clipping, error);
    }
    return true;
}
} // namespace

bool AddBuiltinSkin(DataFolderBuilder& builder, Font* font, Texture2D* const* pictures, std::string& error)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    MonoClass* skinClass = engine != nullptr ? mono_class_from_name(engine, kEngineNameSpace, "GUISkin") : nullptr;
    MonoClass* styleClass = engine != nullptr ? mono_class_from_name(engine, kEngineNameSpace, "GUIStyle") : nullptr;
    if (skinClass == nullptr || styleClass == nullptr)
    {
        error = "the engine's assembly has no GUISkin or GUIStyle class";
        return false;
    }
    // The player makes its own live script at this file ID; the stored one only gives the skin's
    // reference its target.
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->SetName("GUISkin");
    script->Init("", 0, "GUISkin", kEngineAssemblyIdentifier, false);
    script->Rebuild(skinClass, mono_domain_get(), manager);
    builder.AddBuiltinResource(*script, kBuiltinGUISkinScriptFileID);

    MonoBehaviour* skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    skin->Reset();
    skin->SetName("GameSkin/GameSkin.guiskin");
    skin->SetScript(PPtr<MonoScript>(script), nullptr);
    MonoObject* instance = skin->GetInstance();
    if (instance == nullptr)
    {
        error = "cannot make the built-in skin's GUISkin";
        return false;
    }
    if (!SetSkinValue(instance, "m_Font", font != nullptr ? ObjectToMonoObjectImpl(font) : nullptr, error))
        return false;
    for (const SkinStyleSpec& spec : kSkinStyles)
    {
        MonoObject* style = mono_object_new(mono_domain_get(), styleClass);
        mono_runtime_object_init(style);
        if (!FillSkinStyle(style, spec, pictures, error) || !SetSkinValue(instance, spec.field, style, error))
            return false;
    }
    const SkinStyleSpec* button = nullptr;
    for (const SkinStyleSpec& spec : kSkinStyles)
        if (std::strcmp(spec.field, "m_Button") == 0)
            button = &spec;
    MonoArray* custom = mono_array_new(mono_domain_get(), styleClass, 3);
    for (int i = 0; i < 3; ++i)
    {
        MonoObject* style = mono_object_new(mono_domain_get(), styleClass);
        mono_runtime_object_init(style);
        if (!FillSkinStyle(style, *button, pictures, error) ||
            !SetSkinValue(style, "m_Name", mono_string_new(mono_domain_get(), kToolbarButtonStyles[i]), error))
            return false;
        mono_array_setref(custom, i, style);
    }
    if (!SetSkinValue(instance, "m_CustomStyles", custom, error))
        return false;
    MonoObject* settings = GetSkinObject(instance, "m_Settings", error);
    float cursor[4] = {kSkinCursorColor[0], kSkinCursorColor[1], kSkinCursorColor[2], kSkinCursorColor[3]};
    float selection[4] = {kSkinSelectionColor[0], kSkinSelectionColor[1], kSkinSelectionColor[2], kSkinSelectionColor[3]};
    if (settings == nullptr || !SetSkinValue(settings, "m_CursorColor", cursor, error) ||
        !SetSkinValue(settings, "m_SelectionColor", selection, error))
        return false;
    builder.AddBuiltinResource(*skin, kBuiltinSkinFileID);
    return true;
}
