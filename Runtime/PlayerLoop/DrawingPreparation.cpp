#include "Runtime/PlayerLoop/DrawingPreparation.h"

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptRecordRegistry.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace
{
bool gDrawingPreparationAsked = false;

// What the driver's code for drawing a picture depends on: its format, whether its size is a power
// of two (one that is not is padded, and drawn through a texture matrix), mip maps, filtering,
// wrapping, anisotropy and mip bias. Pictures alike in all of it share that code.
typedef std::tuple<int, bool, bool, int, int, int, float> PictureKind;

PictureKind KindOf(const Texture2D& texture)
{
    const TextureSettings& settings = texture.GetSettings();
    const bool powerOfTwo = IsPowerOfTwo(UInt32(texture.GetDataWidth())) && IsPowerOfTwo(UInt32(texture.GetDataHeight()));
    return PictureKind(int(texture.GetTextureFormat()), powerOfTwo, texture.HasMipMap(), settings.m_FilterMode, settings.m_WrapMode,
        settings.GetAppliedAnisoLevel(false), settings.m_MipBias);
}

void AddPicture(Object* object, std::set<PictureKind>& kinds)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(object);
    // The GUI draws nothing for a texture without pixels.
    if (texture != nullptr && texture->GetDimension() == kTexDim2D && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
        kinds.insert(KindOf(*texture));
}

// The smallest texture of a kind: 4 x 4, or 3 x 3 where the kind's size is no power of two, which
// pads it as such pictures are padded. Hidden and never saved; destroyed with its holder.
class StandIn
{
public:
    explicit StandIn(const PictureKind& kind)
        : m_Texture(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))))
    {
        if (m_Texture == nullptr)
            return;
        m_Texture->Reset();
        m_Texture->SetHideFlags(kHideFlagsStandIn);
        const int side = std::get<1>(kind) ? 4 : 3;
        if (!m_Texture->InitTexture(side, side, TextureFormat(std::get<0>(kind)), std::get<2>(kind), 1))
        {
            DestroyObject(m_Texture);
            m_Texture = nullptr;
            return;
        }
        TextureSettings& settings = m_Texture->GetSettings();
        settings.m_FilterMode = std::get<3>(kind);
        settings.m_WrapMode = std::get<4>(kind);
        settings.m_Aniso = std::get<5>(kind);
        settings.m_MipBias = std::get<6>(kind);
        m_Texture->UpdateImageData();
        m_Texture->ApplySettings();
    }
    ~StandIn()
    {
        if (m_Texture != nullptr)
            DestroyObject(m_Texture);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    Texture2D* Get() const { return m_Texture; }

private:
    // Hidden, not saved and not unloaded, like the engine's own textures.
    static const int kHideFlagsStandIn = 13;
    Texture2D* m_Texture;
};

// The backgrounds of every state of the styles the level's first frame drew (a button's pressed
// look, a text field's focused one), and whether one of them can show the keyboard's focus, as a
// text field does, and with it the text cursor and selection.
std::set<PictureKind> DrawnStyleKinds(bool& focusable)
{
    std::vector<int> backgrounds;
    focusable = false;
    ScriptRecordRegistry<GUIStyle>::Get().ForEach([&](const GUIStyle& style) {
        if (!style.m_Drawn)
            return;
        for (const GUIStyleState& state : style.m_States)
            if (state.background.GetInstanceID() != 0)
                backgrounds.push_back(state.background.GetInstanceID());
        focusable = focusable || style.m_States[GUIStyle::kFocused].background.GetInstanceID() != 0
            || style.m_States[GUIStyle::kOnFocused].background.GetInstanceID() != 0;
    });
    std::set<PictureKind> kinds;
    for (int id : std::set<int>(backgrounds.begin(), backgrounds.end()))
        AddPicture(InstanceIDToObjectLoading(id), kinds);
    return kinds;
}

// What the level's script objects (script behaviours and skins) hold in their fields: the pictures
// they may hand to GUI.DrawTexture, those set in the scene and those their Awake and Start made, and
// the backgrounds of every state of the GUI styles they hold, the skins' among them, which their
// controls may first draw at any time in play.
struct ScriptHeldDrawing
{
    std::set<PictureKind> pictures;
    std::set<PictureKind> backgrounds;
    // A held style can show the keyboard's focus, as a text field does, and with it the text
    // cursor and selection.
    bool focusable = false;
};

class ScriptFieldWalk
{
public:
    explicit ScriptFieldWalk(MonoManager& manager)
        : m_Texture(manager.GetMonoClass("Texture", kEngineNameSpace))
        , m_Style(manager.GetMonoClass("GUIStyle", kEngineNameSpace))
        , m_StyleState(manager.GetMonoClass("GUIStyleState", kEngineNameSpace))
    {
        static const char* const kStateFields[GUIStyle::kStateCount] = {
            "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            m_States[i] = m_Style != nullptr ? mono_class_get_field_from_name(m_Style, kStateFields[i]) : nullptr;
        m_Background = m_StyleState != nullptr ? mono_class_get_field_from_name(m_StyleState, "m_Background") : nullptr;
    }

    bool CanWalk() const { return m_Texture != nullptr; }

    void AddInstance(MonoObject* instance, ScriptHeldDrawing& held)
    {
        for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass))
        {
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            {
                if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0)
                    AddField(instance, field, held);
            }
        }
    }

private:
    enum Held
    {
        kNothing,
        kPicture,
        kStyle
    };

    Held KindOfClass(MonoClass* klass) const
    {
        if (klass == nullptr)
            return kNothing;
        if (mono_class_is_subclass_of(klass, m_Texture, false))
            return kPicture;
        if (m_Style != nullptr && klass == m_Style)
            return kStyle;
        return kNothing;
    }

    void AddValue(Held kind, MonoObject* value, ScriptHeldDrawing& held)
    {
        if (value == nullptr)
            return;
        if (kind == kPicture)
            AddPicture(ResolveScriptObject(value, ClassID(Texture2D)), held.pictures);
        else if (kind == kStyle)
            AddStyle(value, held);
    }

    void AddStyle(MonoObject* style, ScriptHeldDrawing& held)
    {
        if (m_Background == nullptr)
            return;
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
        {
            MonoObject* state = nullptr;
            if (m_States[i] != nullptr)
                mono_field_get_value(style, m_States[i], &state);
            MonoObject* background = nullptr;
            if (state != nullptr)
                mono_field_get_value(state, m_Background, &background);
            if (background == nullptr)
                continue;
            AddPicture(ResolveScriptObject(background, ClassID(Texture2D)), held.backgrounds);
            held.focusable = held.focusable || i == GUIStyle::kFocused || i == GUIStyle::kOnFocused;
        }
    }

    void AddField(MonoObject* instance, MonoClassField* field, ScriptHeldDrawing& held)
    {
        MonoType* type = mono_field_get_type(field);
        const int typeCode = mono_type_get_type(type);
        MonoClass* fieldClass = mono_class_from_mono_type(type);
        if (fieldClass == nullptr)
            return;
        if (typeCode == MONO_TYPE_CLASS)
        {
            const Held kind = KindOfClass(fieldClass);
            if (kind == kNothing)
                return;
            MonoObject* value = nullptr;
            mono_field_get_value(instance, field, &value);
            AddValue(kind, value, held);
        }
        else if (typeCode == MONO_TYPE_SZARRAY)
        {
            const Held kind = KindOfClass(mono_class_get_element_class(fieldClass));
            if (kind == kNothing)
                return;
            MonoArray* array = nullptr;
            mono_field_get_value(instance, field, &array);
            const uintptr_t length = array != nullptr ? mono_array_length(array) : 0;
            for (uintptr_t i = 0; i < length; ++i)
                AddValue(kind, mono_array_get(array, MonoObject*, i), held);
        }
    }

    MonoClass* m_Texture;
    MonoClass* m_Style;
    MonoClass* m_StyleState;
    MonoClassField* m_States[GUIStyle::kStateCount];
    MonoClassField* m_Background;
};

ScriptHeldDrawing ScriptHeldDrawingOfLevel()
{
    ScriptHeldDrawing held;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return held;
    ScriptFieldWalk walk(*manager);
    if (!walk.CanWalk())
        return held;
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
    for (Object* object : behaviours)
    {
        if (MonoObject* instance = static_cast<MonoBehaviour*>(object)->GetInstance())
            walk.AddInstance(instance, held);
    }
    return held;
}

// The material GUI.DrawTexture blends with, made by the engine assembly on first use (so that
// the scripts' drawing later finds it); null when the assembly offers none.
Halvo::Material* DrawTextureBlendMaterial()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* gui = manager != nullptr ? manager->GetMonoClass("GUI", kEngineNameSpace) : nullptr;
    MonoMethod* make = gui != nullptr ? mono_class_get_method_from_name(gui, "GetBlendMaterial", 0) : nullptr;
    MonoObject* material = make != nullptr ? CallStaticMonoMethod(make, nullptr) : nullptr;
    if (material == nullptr)
        return nullptr;
    return static_cast<Halvo::Material*>(ResolveScriptObject(material, ClassID(Material)));
}

// Loads the skin GUI controls draw with where their script sets none, as the GUI's first pass
// would: its styles are then among those script objects hold, readied before a control first
// draws with them.
void LoadBuiltinSkin()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* utility = manager != nullptr ? manager->GetMonoClass("GUIUtility", kEngineNameSpace) : nullptr;
    MonoMethod* load = utility != nullptr ? mono_class_get_method_from_name(utility, "BuiltinSkin", 1) : nullptr;
    if (load == nullptr)
        return;
    int skinMode = 0;
    void* arguments[] = {&skinMode};
    CallStaticMonoMethod(load, arguments);
}

// A character the font has, of the ones text is mostly made of; 0 when it has none of them.
UTF16 SomeCharacterOf(const Font& font)
{
    for (const char* c = "Aa0.*"; *c != 0; ++c)
        if (font.HasCharacter(*c))
            return UTF16(*c);
    return 0;
}

// The GUI's drawing as the GUI pass does it, through a style of its own: a background (the text
// cursor and selection are drawn as backgrounds of the white texture are), and a text in a font.
class GUIDrawing
{
public:
    GUIDrawing()
        : m_SavedClip(GUIStyle::GetGUIClipRect())
        , m_SavedEnabled(GUIStyle::GetEnabled())
    {
        // Text draws only the glyphs its clip rectangle reaches.
        ScreenManager* screen = GetScreenManagerPtr();
        GUIStyle::SetGUIClipRect(Rectf(0.0f, 0.0f, screen != nullptr ? float(screen->GetWidth()) : 320.0f,
            screen != nullptr ? float(screen->GetHeight()) : 480.0f));
        GUIStyle::SetEnabled(true);
    }
    ~GUIDrawing()
    {
        GUIStyle::SetGUIClipRect(m_SavedClip);
        GUIStyle::SetEnabled(m_SavedEnabled);
    }
    GUIDrawing(const GUIDrawing&) = delete;
    GUIDrawing& operator=(const GUIDrawing&) = delete;

    void DrawBackground(Texture2D* background)
    {
        GUIStyle style;
        style.m_States[GUIStyle::kNormal].background = background;
        style.Draw(kRect, UTF16String(), nullptr, false, false, false, false);
    }

    void DrawText(Font* font)
    {
        UTF16 character = font != nullptr ? SomeCharacterOf(*font) : 0;
        if (character == 0)
            return;
        UTF16String text;
        text.text = &character;
        text.length = 1;
        GUIStyle style;
        style.m_Font = font;
        style.Draw(kRect, text, nullptr, false, false, false, false);
    }

private:
    static const Rectf kRect;
    Rectf m_SavedClip;
    bool m_SavedEnabled;
};

const Rectf GUIDrawing::kRect(0.0f, 0.0f, 16.0f, 16.0f);

// Whether a script behaviour in memory, enabled or not, draws a GUI.
bool HasGUIScripts()
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
    for (Object* object : behaviours)
        if (static_cast<MonoBehaviour*>(object)->GetMethod(MonoScript::kGUI) != nullptr)
            return true;
    return false;
}

void PrepareGUI()
{
    if (!HasGUIScripts())
        return;
    LoadBuiltinSkin();
    GUIDrawing gui;
    bool focusable = false;
    std::set<PictureKind> styleKinds = DrawnStyleKinds(focusable);
    const ScriptHeldDrawing held = ScriptHeldDrawingOfLevel();
    styleKinds.insert(held.backgrounds.begin(), held.backgrounds.end());
    // The text cursor and selection bars are drawn as backgrounds of the white texture.
    if (focusable || held.focusable)
        AddPicture(builtintex::GetWhiteTexture(), styleKinds);
    for (const PictureKind& kind : styleKinds)
    {
        StandIn standIn(kind);
        if (standIn.Get() != nullptr)
            gui.DrawBackground(standIn.Get());
    }

    std::vector<Object*> fonts;
    Object::FindObjectsOfType(ClassID(Font), &fonts);
    std::set<PictureKind> fontKinds;
    for (Object* object : fonts)
    {
        Font* font = static_cast<Font*>(object);
        Texture2D* texture = dynamic_cast<Texture2D*>(font->GetTexture());
        if (texture != nullptr && fontKinds.insert(KindOf(*texture)).second)
            gui.DrawText(font);
    }

    Halvo::Material* blend = DrawTextureBlendMaterial();
    if (blend == nullptr)
        return;
    for (const PictureKind& kind : held.pictures)
    {
        StandIn standIn(kind);
        if (standIn.Get() != nullptr)
            DrawGUITexture(Rectf(0.0f, 0.0f, 4.0f, 4.0f), standIn.Get(), ColorRGBA32(255, 255, 255, 255), blend);
    }
}
}

void PrepareDrawingAtLoad()
{
    gDrawingPreparationAsked = true;
    // What the level's first frame draws is told apart from what earlier levels drew.
    ScriptRecordRegistry<GUIStyle>::Get().ForEach([](GUIStyle& style) { style.m_Drawn = false; });
    // Before the level's first frame, which then finds the code for what the level holds built.
    PrepareLoadedLevelForDrawing();
}

void PrepareDrawingIfAsked()
{
    if (!gDrawingPreparationAsked)
        return;
    gDrawingPreparationAsked = false;
    PrepareLoadedLevelForDrawing();
}

void PrepareLoadedLevelForDrawing()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    device->BeginDiscardedDrawing();

    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(MeshRenderer), &objects);
    std::vector<Renderer*> renderers;
    for (Object* object : objects)
        renderers.push_back(static_cast<Renderer*>(object));
    DrawRenderersOnce(renderers);
    PrepareGUI();

    device->EndDiscardedDrawing();
    // The lights went to GL under these draws' matrices, and the device remembers them as sent:
    // the frames must send their own again.
    device->InvalidateState();
}
