// Scripts reaching GUI texts, GUI textures, GUI elements and layers, fonts, text meshes, lens flares,
// projectors and skyboxes through their calls: the fields read back as written (an alignment kept
// in 16 bits), a GUI text's material copied for it alone, the built-in font's when it has none,
// a pixel inset that needs no dirty mark, a layer's hit test over nothing, a lens flare's colour in
// its manager entry at once, cleared references, and every class raising on a component gone.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Fixture for script calls on components and assets that the test creates natively. A method of
// EffectApi writes fields, reads them back and joins them with bars into one string, and the test
// then compares that string and the native object's own state. Checking both sides shows that a
// value reached the engine and wasn't just remembered by the script.
class EffectBindings : public CameraTest::CameraFixture, protected TestScriptCalls
{
protected:
    EffectBindings() : TestScriptCalls("EffectApi") {}

    // The runtime is checked first, so without it the camera scene is not even set up.
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        CameraFixture::SetUp();
    }

    // The string decides which component is created and T which one is looked up, so the two must
    // name the same class.
    template <class T>
    T* Add(const std::string& name, const char* component)
    {
        return NewGameObject(name, component).QueryComponent<T>();
    }

    // The name is set after Reset, so that resetting can't take it away again. T has to match the
    // class its static class ID stands for, because the cast is unchecked.
    template <class T>
    T* NewAsset(const std::string& name)
    {
        T* asset = Keep(static_cast<T*>(Object::Produce(T::GetClassIDStatic())));
        asset->Reset();
        asset->SetName(name);
        return asset;
    }

    // Creating a material from source text also creates its shader, a separate object, so both are
    // handed to Keep.
    Halvo::Material* NewMaterial(const std::string& name)
    {
        Halvo::Material* material = Keep(Halvo::Material::CreateMaterial("Shader \"Test/Plain\" { SubShader { Pass { } } }", 0));
        material->SetName(name);
        Keep(material->GetShader());
        return material;
    }
};
}

TEST_F(EffectBindings, AGUITextsFieldsReadBackWithTheAlignmentKeptIn16Bits)
{
    GUIText* text = Add<GUIText>("Score", "GUIText");
    Font* font = Keep(FontTest::NewGridFont("Grid"));
    // Creating the component and its object may leave dirty bits, and these are wiped so that the
    // value checked at the end comes from the script's writes alone.
    text->ClearDirty();
    // 70000 is 4464 once cut to 16 bits.
    EXPECT_EQ(Text("GUITextFields", {Twin(text), Twin(font)}), "Score|Grid|4464|4|1.5|6|(3.0, -4.0)");
    EXPECT_EQ(text->GetText(), "Score");
    EXPECT_EQ(text->GetFontReference().GetInstanceID(), font->GetInstanceID());
    EXPECT_EQ(text->GetPixelOffset(), Vector2f(3.0f, -4.0f));
    EXPECT_EQ(text->GetDirtyBits(), 3);
}

TEST_F(EffectBindings, AGUITextWithoutMaterialGetsItsOwnCopyOfTheBuiltInFontsMaterial)
{
    // The built-in font gets a material with a name of its own, so the copies made below can be
    // traced back to it by name.
    Font* builtin = Keep(FontTest::NewGridFont("Arial Rounded Bold.ttf"));
    Halvo::Material* fontMaterial = NewMaterial("Font Material");
    builtin->SetMaterial(fontMaterial);
    FontTest::ScopedBuiltinFont installed(builtin, nullptr);
    GUIText* first = Add<GUIText>("First", "GUIText");
    GUIText* second = Add<GUIText>("Second", "GUIText");

    // Reading the material is what creates the copy: nothing was assigned to this GUI text before.
    MonoObject* copy = Call("GUITextMaterial", {Twin(first)});
    ASSERT_NE(copy, nullptr);
    Halvo::Material* native = static_cast<Halvo::Material*>(ResolveScriptObject(copy, ClassID(Material)));
    ASSERT_NE(native, nullptr);
    Keep(native);
    EXPECT_NE(native, fontMaterial);
    EXPECT_EQ(native->GetName(), "Font Material (Instance)");
    // The copy is stored in the GUI text's own reference. That is why a second read finds it and
    // returns the same object rather than copying again.
    EXPECT_EQ(first->GetMaterialReference().GetInstanceID(), native->GetInstanceID());
    // The same copy the next time; another for another GUI text.
    EXPECT_EQ(Call("GUITextMaterial", {Twin(first)}), copy);
    // The second GUI text must not share the first one's copy, or a script changing one text's
    // material would change both.
    MonoObject* other = Call("GUITextMaterial", {Twin(second)});
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, copy);
    Keep(static_cast<Halvo::Material*>(ResolveScriptObject(other, ClassID(Material))));

    // A GUI text with a material of its own gets a copy of that one.
    GUIText* third = Add<GUIText>("Third", "GUIText");
    Halvo::Material* own = NewMaterial("Own");
    Call("SetGUITextMaterial", {Twin(third), Twin(own)});
    // The name proves the source: a copy of the built-in font's material would be called "Font
    // Material (Instance)".
    MonoObject* ownCopy = Call("GUITextMaterial", {Twin(third)});
    Halvo::Material* ownNative = static_cast<Halvo::Material*>(ResolveScriptObject(ownCopy, ClassID(Material)));
    ASSERT_NE(ownNative, nullptr);
    Keep(ownNative);
    EXPECT_EQ(ownNative->GetName(), "Own (Instance)");
}

TEST_F(EffectBindings, AGUITexturesFieldsAndAPixelInsetThatNeedsNoDirtyMark)
{
    GUITexture* picture = Add<GUITexture>("Picture", "GUITexture");
    Texture2D* texture = NewAsset<Texture2D>("Badge");
    texture->InitTexture(4, 4, kTexFormatRGBA32, false, 1);
    // The last field is read after the script has set the texture back to null, so one call covers
    // setting and clearing.
    EXPECT_EQ(Text("GUITextureFields", {Twin(picture), Twin(texture)}), "RGBA(0.250, 0.500, 0.750, 1.000)|Badge|null");
    EXPECT_EQ(picture->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));

    // With the bits at zero, the later check shows that writing the inset marks nothing, although
    // the new value is in place.
    picture->ClearDirty();
    float x = 10, y = 20, width = 30, height = 40;
    Call("SetPixelInset", {Twin(picture), &x, &y, &width, &height});
    EXPECT_EQ(picture->GetPixelInset(), Rectf(10, 20, 30, 40));
    EXPECT_EQ(picture->GetDirtyBits(), 0);
    EXPECT_EQ(Text("PixelInset", {Twin(picture)}), "(x:10.00, y:20.00, width:30.00, height:40.00)");
    // The next measure (and so the next draw) uses it.
    picture->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
    // With no scale in x and y and a position at the origin, the transform adds nothing, so the
    // measured rectangle is the pixel inset itself.
    picture->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(Text("ElementRect", {Twin(picture), nullptr}), "(x:10.00, y:20.00, width:30.00, height:40.00)");
    // The rectangle spans x from 10 to 40 and y from 20 to 60. The point (15, 25) lies in it,
    // while (100, 25) misses on x alone.
    float inside = 15, below = 25, outside = 100;
    EXPECT_TRUE(Bool("ElementHit", {Twin(picture), &inside, &below, nullptr}));
    EXPECT_FALSE(Bool("ElementHit", {Twin(picture), &outside, &below, nullptr}));
}

TEST_F(EffectBindings, AGUILayersHitTestOverEmptyScreenGivesNull)
{
    GUILayer* layer = Add<GUILayer>("Eye", "GUILayer");
    float x = 160, y = 240;
    // The test creates no GUI element, so there is nothing under the point, and the script must
    // get a null reference rather than an exception.
    EXPECT_EQ(Text("LayerHit", {Twin(layer), &x, &y}), "null");
}

TEST_F(EffectBindings, FontsAndTextMeshesKeepWhatScriptsGiveThem)
{
    Font* font = Keep(FontTest::NewGridFont("Grid"));
    Halvo::Material* material = NewMaterial("Glyphs");
    font->ClearDirty();
    EXPECT_EQ(Text("FontFields", {Twin(font), Twin(material)}), "Glyphs|(1.5, -2.0)");
    EXPECT_EQ(font->GetHackedOffset(), Vector2f(1.5f, -2.0f));
    // Unlike the text mesh below, the font stays unmarked after a script changes its material and
    // offset.
    EXPECT_EQ(font->GetDirtyBits(), 0);

    TextMesh* mesh = Add<TextMesh>("Sign", "TextMesh");
    mesh->ClearDirty();
    EXPECT_EQ(Text("TextMeshFields", {Twin(mesh), Twin(font)}), "Hi|Grid");
    EXPECT_EQ(mesh->GetFontReference().GetInstanceID(), font->GetInstanceID());
    EXPECT_NE(mesh->GetDirtyBits(), 0);
}

TEST_F(EffectBindings, ALensFlaresColourReachesItsManagerEntryAtOnce)
{
    LensFlare* lensFlare = Add<LensFlare>("Lamp", "LensFlare");
    Flare* flare = NewAsset<Flare>("Glow");
    EXPECT_EQ(Text("LensFlareFields", {Twin(lensFlare), Twin(flare)}), "Glow|2.5|RGBA(1.000, 0.500, 0.000, 1.000)|null");
    // The newest entry is taken to be this flare's, which the handle comparison confirms. The
    // entry is looked up after the script's writes, with no update or frame in between, so the
    // values must have been passed on by the setters.
    const FlareManager::FlareEntry& entry = FlareManager::Get().GetEntries().back();
    EXPECT_EQ(entry.handle, lensFlare->GetHandle());
    EXPECT_EQ(entry.color, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(entry.brightness, 2.5f);
    // The script ends by clearing the flare, and the manager's entry has to follow that too, not
    // just the colour and brightness.
    EXPECT_EQ(entry.flare.GetInstanceID(), 0);
}

TEST_F(EffectBindings, AProjectorsFieldsAndAClearedMaterial)
{
    Projector* projector = Add<Projector>("Caster", "Projector");
    Halvo::Material* material = NewMaterial("Shadow");
    projector->ClearDirty();
    EXPECT_EQ(Text("ProjectorFields", {Twin(projector), Twin(material)}), "0.5|40|30|2|True|3|48|Shadow|null");
    EXPECT_EQ(projector->GetMaterialReference().GetInstanceID(), 0);
    // The script prints the mask in decimal as 48, which is 0x30: bits 4 and 5.
    EXPECT_EQ(projector->GetIgnoreLayers(), 0x30u);
    EXPECT_EQ(projector->GetDirtyBits(), 3);
}

TEST_F(EffectBindings, ASkyboxsMaterialIsSetAndCleared)
{
    Skybox* skybox = Add<Skybox>("Eye", "Skybox");
    Halvo::Material* material = NewMaterial("Sky");
    // The script reads the material twice, once after setting it and once after clearing it.
    EXPECT_EQ(Text("SkyboxFields", {Twin(skybox), Twin(material)}), "Sky|null");
}

TEST_F(EffectBindings, EveryClassRaisesOnAComponentThatIsGone)
{
    GUIText* text = Add<GUIText>("Text", "GUIText");
    GUITexture* picture = Add<GUITexture>("Picture", "GUITexture");
    TextMesh* mesh = Add<TextMesh>("Mesh", "TextMesh");
    LensFlare* flare = Add<LensFlare>("Flare", "LensFlare");
    Projector* projector = Add<Projector>("Projector", "Projector");
    Skybox* skybox = Add<Skybox>("Sky", "Skybox");
    // The managed twins are fetched while the components still exist, because the test needs
    // script objects that outlive their native side.
    std::vector<void*> twins;
    for (Object* component : std::vector<Object*>{text, picture, mesh, flare, projector, skybox})
        twins.push_back(Twin(component));
    for (Halvo::Component* component : std::vector<Halvo::Component*>{text, picture, mesh, flare, projector, skybox})
    {
        // The component is taken off its game object before it is destroyed, so the object isn't
        // left holding a pointer to it.
        component->GetGameObject().RemoveComponent(component);
        DestroyObject(component);
    }
    const std::string raised = "System.NullReferenceException";
    // There are seven outcomes for six twins, so the string has one more entry than the list of
    // components.
    EXPECT_EQ(Text("OnGone", twins), raised + "|" + raised + "|" + raised + "|" + raised + "|" + raised + "|" + raised + "|" + raised);
}

// Compares the rows of the internal call table with a fixed count per class. It works on the file
// alone, so it uses neither the fixture nor the managed runtime.
TEST(EffectBindingCatalogue, EveryCallOfTheNineClassesIsBuilt)
{
    std::map<std::string, size_t> members;
    // If the table can't be opened the loop reads nothing, and the comparison with the counts at
    // the end fails on the empty map.
    std::ifstream catalogue(SourceTreePath("Runtime/Export/InternalCalls.tsv"));
    std::string line;
    while (std::getline(catalogue, line))
    {
        std::vector<std::string> fields;
        std::stringstream row(line);
        // Splitting this way drops an empty last field: "a", tab, "b", tab gives two fields, not
        // three. The size check that follows keeps such short rows from being indexed out of
        // range.
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 8 || fields[6] != "gui-elements")
            continue;
        EXPECT_NE(fields[7], "-") << fields[1] << " is not built";
        EXPECT_EQ(fields[4].find('?'), std::string::npos) << fields[1] << " has no signature";
        const size_t colons = fields[1].find("::");
        // Takes the class name between the prefix and the "::". For "HalvoEngine.GUIText::" the
        // prefix is 12 characters and the colons are at 19, leaving the 7 of "GUIText".
        ++members[fields[1].substr(std::strlen("HalvoEngine."), colons - std::strlen("HalvoEngine."))];
    }
    const std::map<std::string, size_t> counts = {{"GUIText", 16}, {"GUITexture", 6}, {"GUIElement", 2}, {"GUILayer", 1}, {"Font", 5},
        {"TextMesh", 4}, {"LensFlare", 6}, {"Projector", 16}, {"Skybox", 2}};
    // Whole maps are compared, so a row too many or a class not listed fails just as a missing one
    // does. Adding a call to the table means raising its count here.
    EXPECT_EQ(members, counts);
}
