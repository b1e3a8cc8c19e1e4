// Scripts driving renderers, materials, shaders and property blocks through their internal calls.
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/keywords.h"
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Export/MaterialBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <limits>

using Halvo::Material;
using Varnix::FastPropertyName;

namespace
{
// Drives renderers, materials, shaders, global properties and property blocks through the
// MaterialApi script and compares its answers with the native objects. Tests build their objects
// with the fixture's helpers and pass script twins; Engine() goes back from a twin to the native
// object, and a null there shows that a construction was refused. Objects that a call creates are
// unknown to the helpers, so the test hands them to Keep itself. Calls on a missing target or
// without a required argument are expected to give exactly this text, which ends after the colon
// because the exception has no message.
const std::string kMaterialNullReference = "System.NullReferenceException: ";

// Two subshaders: the first lacks the "Kind" tag, which only a search past it finds.
const char* const kTaggedShaderText =
    "Shader \"Tagged\" {\n"
    "Properties { _Color (\"Color\", Color) = (1,1,1,1) _Shininess (\"Shininess\", Float) = 0.5\n"
    "  _MainTex (\"Base\", 2D) = \"white\" {} _Static (\"Static\", static Float) = 0.25\n"
    "  _StaticColor (\"Static colour\", static Color) = (1,1,1,1) _StaticTex (\"Static texture\", static 2D) = \"white\" {} }\n"
    "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Color [_Color] } Pass { Color [_Color] } }\n"
    "SubShader { Tags { \"Kind\" = \"Shiny\" } Pass { Color [_Color] } } }";

// Built on the fixture with a recording device, because the test that draws by hand compares the
// graphics calls that were made.
class MaterialBindings : public CameraTest::RecordingDeviceCameraFixture, protected TestScriptCalls
{
public:
    MaterialBindings() : TestScriptCalls("MaterialApi") {}

protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        ASSERT_NE(GetTestScriptClass("MaterialApi"), nullptr);
    }

    // The engine object behind a script object.
    template <class T>
    T* Engine(MonoObject* twin)
    {
        // The cast is unchecked, so the caller has to name the right type. The result is null both
        // for a null twin and for a twin with no native object behind it.
        return twin != nullptr ? static_cast<T*>(GetScriptObjectLayout(twin)->cachedPtr) : nullptr;
    }

    // The flag says whether the text is expected to parse. A shader whose text fails is still
    // returned, so a test can ask about a broken one.
    Shader* NewShader(const char* text = kTaggedShaderText, bool parses = true)
    {
        Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
        EXPECT_EQ(shader->SetScript(text), parses);
        return shader;
    }
    // Without a shader given, each material gets a freshly made one, so changing one material's
    // shader does not touch another's.
    Material* NewMaterial(const char* name, Shader* shader = nullptr)
    {
        Material* material = Keep(Material::CreateMaterial(shader != nullptr ? *shader : *NewShader(), 0));
        material->SetName(name);
        return material;
    }
    // All slots get the same material; with null they exist but stay empty, and with a count of 0
    // there are none.
    MeshRenderer* NewRenderer(int slots, Material* material = nullptr)
    {
        MeshRenderer* renderer = NewGameObject("Drawn", "MeshFilter", "MeshRenderer").QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(slots);
        for (int i = 0; i < slots; ++i)
            renderer->SetMaterial(PPtr<Material>(material), i);
        return renderer;
    }
    // A script object of the class made without a constructor.
    MonoObject* Blank(Object& ofClass)
    {
        // The memory comes zeroed and no constructor runs, so Engine() gives null for it until a
        // create call attaches a material.
        return mono_object_new(mono_domain_get(), mono_object_get_class(Twin(&ofClass)));
    }
    // Gives 0 for an empty slot and also for an index past the last slot, which the slot table in
    // MaterialSettersFollowTheSlotCountRules relies on.
    int Slot(Renderer& renderer, int index) { return renderer.GetMaterial(index).GetInstanceID(); }
};
} // namespace

TEST_F(MaterialBindings, AScriptChangesTheRenderersOwnCopyMadeOnce)
{
    Material* shared = NewMaterial("Ball");
    shared->SetFloat(FastPropertyName("_Shininess"), 0.25f);
    MeshRenderer* renderer = NewRenderer(1, shared);
    // The script reads the material twice and answers null when the two reads differ, so a result
    // that is not null already proves that one copy was made.
    MonoObject* copy = Call("MaterialTwice", {Twin(renderer)});
    ASSERT_NE(copy, nullptr) << "two reads gave two copies";
    Material* instance = Keep(Engine<Material>(copy));
    EXPECT_NE(instance, shared);
    EXPECT_EQ(instance->GetName(), std::string("Ball (Instance)"));
    // The copy starts with the shared material's current values, here 0.25 where the shader's
    // default is 0.5.
    EXPECT_EQ(instance->GetFloat(FastPropertyName("_Shininess")), 0.25f);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(Slot(*renderer, 0), instance->GetInstanceID());
    // The copy has replaced the original in the slot, so even the shared read now gives the copy.
    EXPECT_EQ(Call("SharedMaterial", {Twin(renderer)}), copy);
    // The list form copies each slot once too: slot 0 is already the renderer's own.
    renderer->SetMaterialCount(2);
    // Slot 0 holds the renderer's own copy and slot 1 a material it does not own, so one list read
    // has to leave the first alone and copy the second.
    renderer->SetMaterial(PPtr<Material>(shared), 1);
    MonoArray* materials = reinterpret_cast<MonoArray*>(Call("Materials", {Twin(renderer)}));
    ASSERT_EQ(mono_array_length(materials), 2u);
    EXPECT_EQ(mono_array_get(materials, MonoObject*, 0), copy);
    Material* second = Keep(Engine<Material>(mono_array_get(materials, MonoObject*, 1)));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, shared);
    EXPECT_EQ(Slot(*renderer, 1), second->GetInstanceID());
    MonoArray* again = reinterpret_cast<MonoArray*>(Call("Materials", {Twin(renderer)}));
    // The second list read finds its own copy in slot 1 and makes no further one.
    EXPECT_EQ(mono_array_get(again, MonoObject*, 1), mono_array_get(materials, MonoObject*, 1));
}

TEST_F(MaterialBindings, AnEmptyRendererGetsACopyOfTheBuiltinDiffuseMaterialInANewSlot)
{
    // The built-in resources' file holds the default material at its fixed file ID.
    PathNamePersistentManager persistent(0, 2);
    Material* builtin = NewMaterial("Default-Diffuse");
    // The file ID here and the one registered under the name "Default-Diffuse.mat" must be the
    // same number, since that is how the name leads to this material.
    persistent.MakeObjectPersistentAtFileID(builtin->GetInstanceID(), 10302, kResourcePath);
    // The registration stays in the resource manager after the test, so it is made only if the
    // name is not there yet.
    if (GetBuiltinResourceManager().GetResources().count("Default-Diffuse.mat") == 0)
        GetBuiltinResourceManager().RegisterResource(10302, "Default-Diffuse.mat", "Material");

    MeshRenderer* renderer = NewRenderer(0);
    // Reading the shared material makes no copy and adds no slot, so the renderer is still empty
    // for the next call.
    EXPECT_EQ(Call("SharedMaterial", {Twin(renderer)}), nullptr);
    Material* copy = Keep(Engine<Material>(Call("MaterialTwice", {Twin(renderer)})));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, builtin);
    EXPECT_EQ(copy->GetName(), std::string("Default-Diffuse (Instance)"));
    // The copy records the renderer it was made for.
    EXPECT_EQ(copy->GetOwner(), renderer->GetInstanceID());
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(Slot(*renderer, 0), copy->GetInstanceID());
    // Destroyed while the local persistent manager that maps it to the resource file still exists.
    DestroyObject(builtin);
}

TEST_F(MaterialBindings, MaterialSettersFollowTheSlotCountRules)
{
    Material* first = NewMaterial("First");
    Material* second = NewMaterial("Second");
    Material* gone = NewMaterial("Gone");
    // The twin has to be fetched before the material is destroyed; afterwards it serves as a list
    // element with nothing behind it.
    MonoObject* goneTwin = Twin(gone);
    DestroyObject(gone);
    // Marks the rows in which a slot has to keep the material it started with; the loop replaces
    // it with the identifier of the second material.
    const int kUnchanged = -2;
    // The count is the length of the list handed over, with -1 asking for a null list. In the row
    // with two materials the list is the first material and null: three slots shrink to two, slot
    // 0 takes the material and slot 1 is emptied. A null list is different from an empty one,
    // which takes all slots away.
    const struct
    {
        const char* what;
        int slots;
        int setter; // 0 material, 1 sharedMaterial, 2 materials, 3 sharedMaterials
        MonoObject* a;
        MonoObject* b;
        int count;
        const char* thrown;
        int slotsAfter;
        int slot0;
        int slot1;
    } cases[] = {
        {"null material keeps three slots", 3, 0, nullptr, nullptr, 0, "", 3, 0, second->GetInstanceID()},
        {"shared material into slot 0", 3, 1, Twin(first), nullptr, 0, "", 3, first->GetInstanceID(), second->GetInstanceID()},
        {"a material gives an empty renderer its slot", 0, 0, Twin(first), nullptr, 0, "", 1, first->GetInstanceID(), 0},
        {"two materials leave two slots", 3, 2, Twin(first), nullptr, 2, "", 2, first->GetInstanceID(), 0},
        {"a longer list grows the slots", 1, 3, Twin(first), Twin(first), 2, "", 2, first->GetInstanceID(), first->GetInstanceID()},
        {"a gone element empties its slot", 3, 3, goneTwin, Twin(first), 2, "", 2, 0, first->GetInstanceID()},
        {"an empty list empties the renderer", 3, 2, nullptr, nullptr, 0, "", 0, 0, 0},
        {"a null list raises and changes nothing", 3, 3, nullptr, nullptr, -1, kMaterialNullReference.c_str(), 3, kUnchanged, kUnchanged},
    };
    for (const auto& c : cases)
    {
        // A new renderer for each row, with the second material in every slot, so a slot that was
        // not written is recognised by it.
        MeshRenderer* renderer = NewRenderer(c.slots, second);
        int setter = c.setter, count = c.count;
        EXPECT_EQ(Text("SetSlots", {Twin(renderer), &setter, c.a, c.b, &count}), c.thrown) << c.what;
        EXPECT_EQ(renderer->GetMaterialCount(), c.slotsAfter) << c.what;
        const int expected0 = c.slot0 == kUnchanged ? second->GetInstanceID() : c.slot0;
        const int expected1 = c.slot1 == kUnchanged ? second->GetInstanceID() : c.slot1;
        EXPECT_EQ(Slot(*renderer, 0), expected0) << c.what;
        // Also checked where fewer than two slots remain; reading past the end gives 0, which is
        // why those rows expect it.
        EXPECT_EQ(Slot(*renderer, 1), expected1) << c.what;
    }
    // The shared list has one entry per slot, null for an empty one.
    MeshRenderer* renderer = NewRenderer(2, first);
    renderer->SetMaterial(PPtr<Material>(), 1);
    MonoArray* shared = reinterpret_cast<MonoArray*>(Call("SharedMaterials", {Twin(renderer)}));
    ASSERT_EQ(mono_array_length(shared), 2u);
    EXPECT_EQ(mono_array_get(shared, MonoObject*, 0), Twin(first));
    EXPECT_EQ(mono_array_get(shared, MonoObject*, 1), nullptr);
}

TEST_F(MaterialBindings, RendererFlagsBoundsAndDrawingByHand)
{
    MeshRenderer* renderer = NewRenderer(1, NewMaterial("Drawn"));
    // Cleared first, so dirty bits found after the call must come from the flags being set.
    renderer->ClearDirty();
    ScriptingBool on = 1, off = 0;
    int lightmap = 3;
    float tiling = 0.25f;
    EXPECT_EQ(Text("SetFlags", {Twin(renderer), &on, &off, &off, &lightmap, &tiling}), "True|False|False|3|0.25,0.5,-0.25,0.5|False");
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetLightmapIndexInt(), 3);
    EXPECT_EQ(renderer->GetLightmapTilingOffset(), Vector4f(0.25f, 0.5f, -0.25f, 0.5f));
    EXPECT_NE(renderer->GetDirtyBits(), 0);
    // The opposite of each flag and an index of -1, so a setter that ignored its argument would
    // pass one of the two calls at most.
    lightmap = -1;
    EXPECT_EQ(Text("SetFlags", {Twin(renderer), &off, &on, &on, &lightmap, &tiling}), "False|True|True|-1|0.25,0.5,-0.25,0.5|False");
    EXPECT_FALSE(renderer->GetEnabled());
    // The script reads -1, while the stored index is 255, the same bits in a single byte.
    EXPECT_EQ(renderer->GetLightmapIndex(), 255);

    // Bounds are the game object's world box.
    Mesh* cube = Keep(NewPrimitiveMesh(kCubeShape, "Cube"));
    renderer->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(cube));
    renderer->QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    // The flags above left the renderer disabled.
    renderer->SetEnabled(true);
    const AABB bounds = Value<AABB>("RendererBounds", {Twin(renderer)});
    const AABB expected = CalculateWorldAABB(renderer->GetGameObject());
    EXPECT_EQ(bounds.GetCenter(), expected.GetCenter());
    EXPECT_EQ(bounds.GetExtent(), expected.GetExtent());
    // The cube is centred on its own origin, so the centre of the world box is the position the
    // object was moved to.
    EXPECT_EQ(bounds.GetCenter(), Vector3f(3, 0, 0));

    // Drawing by hand: the material's pass, the renderer's transform, the device's matrix put back.
    float before[16], after[16];
    GetGfxDevice().GetMatrix(before);
    // Drops what was recorded so far, so that the comparison sees the calls of this one draw.
    m_GL.Clear();
    Material* material = static_cast<Material*>(renderer->GetMaterial(0));
    int pass = 0, index = 0;
    EXPECT_TRUE(Value<bool>("Draw", {Twin(material), &pass, Twin(renderer), &index}));
    // The matrix is written column by column, which puts the move of 3 along x in the thirteenth
    // number. 36 indices are the cube's 6 faces of 2 triangles with 3 corners each.
    const std::vector<std::string> drawn = {"glPushMatrix()", "glMultMatrixf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1})",
        "glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, ", "glPopMatrix()"};
    std::vector<std::string> drawing = m_GL.CallsOf({"glPushMatrix", "glMultMatrixf", "glLoadMatrixf", "glDrawElements", "glPopMatrix"});
    // The last argument of the draw call is an address that can change from run to run, so the
    // text is cut after its last space. The expected entry ends in a space for the same reason.
    for (std::string& call : drawing)
        if (call.compare(0, 14, "glDrawElements") == 0)
            call = call.substr(0, call.rfind(' ') + 1);
    EXPECT_EQ(drawing, drawn);
    GetGfxDevice().GetMatrix(after);
    // Compared byte by byte: the matrix has to be restored exactly and not just within a
    // tolerance.
    EXPECT_EQ(std::memcmp(before, after, sizeof(before)), 0);
}

TEST_F(MaterialBindings, MaterialsAreMadeFromTextShadersAndOtherMaterials)
{
    Material* made = Engine<Material>(Call("FromText", {ManagedString(kTaggedShaderText)}));
    ASSERT_NE(made, nullptr);
    Keep(made);
    // Making a material from text also makes a shader, and neither came from a helper, so both are
    // kept here.
    Keep(made->GetShader());
    EXPECT_TRUE(made->GetShader()->IsSupported());
    EXPECT_EQ(Call("GetShader", {Twin(made)}), Twin(made->GetShader()));
    // The first subshader is the one in use and has two passes; the second subshader has one.
    EXPECT_EQ(Value<int>("PassCount", {Twin(made)}), 2);

    Shader* shader = NewShader();
    Material* source = NewMaterial("Source", shader);
    source->SetFloat(FastPropertyName("_Shininess"), 0.75f);
    // The first number picks the way of making: 0 from text, 1 from a shader, 2 from another
    // material. The first two give the declared default of 0.5 and the third takes 0.75 from its
    // source. The last value of the rows that raise is not looked at.
    const struct
    {
        int how;
        Shader* shader;
        Material* source;
        const char* thrown;
        float shininess;
    } cases[] = {
        {0, nullptr, nullptr, "", 0.5f},
        {1, shader, nullptr, "", 0.5f},
        {2, nullptr, source, "", 0.75f},
        {1, nullptr, nullptr, kMaterialNullReference.c_str(), 0},
        {2, nullptr, nullptr, kMaterialNullReference.c_str(), 0},
    };
    for (const auto& c : cases)
    {
        // Create fills in an existing script object, so each row needs a new one; a used one would
        // already have a material.
        MonoObject* blank = Blank(*source);
        int how = c.how;
        EXPECT_EQ(Text("Create", {blank, &how, ManagedString(kTaggedShaderText), c.shader != nullptr ? Twin(c.shader) : nullptr,
                      c.source != nullptr ? Twin(c.source) : nullptr}),
            c.thrown)
            << c.how;
        Material* material = Engine<Material>(blank);
        // A refused creation leaves the script object without a material, so there is nothing to
        // keep or compare.
        if (*c.thrown != '\0')
        {
            EXPECT_EQ(material, nullptr) << c.how;
            continue;
        }
        ASSERT_NE(material, nullptr) << c.how;
        Keep(material);
        // Only the text form makes a shader of its own. The other two end up with the shader made
        // above, because the source material was built on it as well.
        if (c.how == 0)
            Keep(material->GetShader());
        else
            EXPECT_EQ(material->GetShader(), shader) << c.how;
        // The link holds in both directions: the material's twin is the very object passed in, not
        // a second one.
        EXPECT_EQ(Twin(material), blank) << c.how;
        EXPECT_EQ(material->GetFloat(FastPropertyName("_Shininess")), c.shininess) << c.how;
    }

    // A shader set by script, and none: the default one draws.
    Call("SetShader", {Twin(made), Twin(shader)});
    EXPECT_EQ(made->GetShader(), shader);
}

TEST_F(MaterialBindings, PropertiesQueuesPassesAndTagsReachTheMaterial)
{
    TestTextures textures;
    Material* material = NewMaterial("Props");
    // One float crosses and the script makes the wider value from it: 3 becomes the texture scale
    // (3, 6) and 4 the vector that starts 4, -4, 1. The row with "_Undeclared" shows that a
    // property the shader does not declare can still be set and read.
    const struct
    {
        int kind;
        const char* name;
        float value;
        const char* read;
    } cases[] = {
        {0, "_Shininess", 0.125f, "0.125"},
        {0, "_Undeclared", 3, "3"},
        {1, "_Color", 0.5f, "RGBA(0.500, 0.250, 0.000, 1.000)"},
        {2, "_Placement", 4, "4,-4,1"},
        {3, "_MainTex", 3, "(3.0, 6.0)"},
        {4, "_MainTex", 0.5f, "(0.5, -0.5)"},
    };
    for (const auto& c : cases)
    {
        int kind = c.kind;
        float value = c.value;
        EXPECT_EQ(Text("RoundTrip", {Twin(material), &kind, ManagedString(c.name), &value}), c.read) << c.name;
    }
    EXPECT_EQ(material->GetFloat(FastPropertyName("_Shininess")), 0.125f);
    // The two rows for "_MainTex" write different things, and the later one must leave the scale
    // of the earlier one alone.
    EXPECT_EQ(material->GetTextureScale(FastPropertyName("_MainTex")), Vector2f(3, 6));
    EXPECT_TRUE(Value<bool>("Has", {Twin(material), ManagedString("_Color")}));
    EXPECT_FALSE(Value<bool>("Has", {Twin(material), ManagedString("_Nothing")}));

    // Textures, and null for none.
    TestTexture& texture = textures.Make();
    // The call answers with the texture the material holds after the change, not with the one it
    // held before.
    EXPECT_EQ(Call("SwapTexture", {Twin(material), ManagedString("_MainTex"), Twin(&texture)}), Twin(&texture));
    EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), &texture);
    EXPECT_EQ(Call("SwapTexture", {Twin(material), ManagedString("_MainTex"), nullptr}), nullptr);

    // A script's queue reads back as given and no longer follows the shader.
    int queue = 3000;
    EXPECT_EQ(Value<int>("RenderQueue", {Twin(material), &queue}), 3000);
    // Besides 3000 the stored value carries the top bit, giving 0x80000BB8; the script gets the
    // number without that bit.
    EXPECT_EQ(unsigned(material->GetCustomRenderQueue()), 3000u | 0x80000000u);

    int pass = 1, missing = 5;
    // The passes are numbered from 0, so 1 is the second and last pass of the subshader in use.
    EXPECT_TRUE(Value<bool>("SetPass", {Twin(material), &pass}));
    EXPECT_EQ(Halvo::s_CurrentPassIndex, 1);
    // Opened ahead of the call with pass 5, which does not exist, so that whatever is logged about
    // it is caught here.
    LogCapture log;
    EXPECT_FALSE(Value<bool>("SetPass", {Twin(material), &missing}));

    // Searching the fallbacks looks past the current subshader; not searching keeps to it.
    const struct
    {
        const char* tag;
        bool searchFallbacks;
        const char* found;
    } tags[] = {{"Kind", true, "Shiny"}, {"Kind", false, "none"}, {"Queue", false, "Transparent"}, {"Missing", true, "none"}};
    for (const auto& t : tags)
    {
        ScriptingBool search = t.searchFallbacks ? 1 : 0;
        EXPECT_EQ(Text("GetTag", {Twin(material), ManagedString(t.tag), &search}), t.found) << t.tag << " " << t.searchFallbacks;
    }
}

TEST_F(MaterialBindings, CopyingAndBlendingWorkOnTheRuntimeValues)
{
    const FastPropertyName shininess("_Shininess"), color("_Color");
    Material* target = NewMaterial("Target");
    Material* start = NewMaterial("Start");
    Material* end = NewMaterial("End");
    start->SetFloat(shininess, 0);
    end->SetFloat(shininess, 1);
    start->SetColor(color, ColorRGBAf(0, 0, 0, 0));
    end->SetColor(color, ColorRGBAf(1, 0.5f, 0.25f, 1));
    // The weight is held between 0 and 1, so 1.7 gives the end values and -3 the start values. At
    // 0.5 the green of 0.5 becomes 0.25 and the blue of 0.25 becomes 0.125. A weight that is not a
    // number fails every comparison, so a clamp can let it through; here it has to give the start
    // values.
    const struct
    {
        float t;
        float shininess;
        ColorRGBAf color;
    } cases[] = {
        {0.5f, 0.5f, ColorRGBAf(0.5f, 0.25f, 0.125f, 0.5f)},
        {1.7f, 1, ColorRGBAf(1, 0.5f, 0.25f, 1)},
        {1, 1, ColorRGBAf(1, 0.5f, 0.25f, 1)},
        {-3, 0, ColorRGBAf(0, 0, 0, 0)},
        {std::numeric_limits<float>::quiet_NaN(), 0, ColorRGBAf(0, 0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        float t = c.t;
        Call("Lerp", {Twin(target), Twin(start), Twin(end), &t});
        EXPECT_EQ(target->GetFloat(shininess), c.shininess) << c.t;
        EXPECT_EQ(target->GetColor(color), c.color) << c.t;
    }

    // The copy takes the other's runtime values; its own stored values stay.
    Material* other = NewMaterial("Other");
    other->SetFloat(shininess, 0.875f);
    // The target gets a stored value unlike the one to be copied, so the two layers can be told
    // apart afterwards.
    target->SetFloat(shininess, 0.125f);
    Call("CopyProperties", {Twin(target), Twin(other)});
    EXPECT_EQ(target->GetFloat(shininess), 0.875f);
    // The copy reached the values used for drawing but not the saved ones, which still hold 0.125.
    EXPECT_EQ(target->GetSavedProperties().m_Floats[shininess], 0.125f);
    // Rebuilds the runtime values from the saved ones, which undoes the copy: 0.875 goes back to
    // 0.125.
    target->BuildProperties();
    EXPECT_EQ(target->GetFloat(shininess), 0.125f);
}

TEST_F(MaterialBindings, ShadersAnswerForTheirParsedFormAndTheGlobalValues)
{
    TestTextures textures;
    Shader* shader = NewShader();
    // The last number is the render queue, which comes from the Transparent tag of the first
    // subshader.
    EXPECT_EQ(Text("ShaderFacts", {Twin(shader)}), "True|" + std::to_string(shader->GetRuntimeShader()->GetMaximumShaderLOD()) + "|3000");
    int lod = 150, global = 300;
    // The global limit is shared by all shaders. The text shows that 300 took effect, and the
    // check after it that the old limit was back when the call returned.
    const int globalBefore = Shader::GetGlobalMaximumShaderLOD();
    EXPECT_EQ(Text("LevelsOfDetail", {Twin(shader), &lod, &global}), "150|300");
    EXPECT_EQ(shader->GetRuntimeShader()->GetMaximumShaderLOD(), 150);
    EXPECT_EQ(Shader::GetGlobalMaximumShaderLOD(), globalBefore);
    // Parsing the broken text is expected to report errors, and they are caught here.
    LogCapture parseErrors;
    Shader* broken = NewShader("Shader \"Broken\" { SubShader { Pass { Nonsense } } }", false);
    // Only the answer about support is compared; the values after it are left open for a shader
    // that did not parse.
    EXPECT_EQ(Text("ShaderFacts", {Twin(broken)}).substr(0, 6), "False|");
    // No name map in this program: nothing is found.
    EXPECT_EQ(Call("Find", {ManagedString("Tagged")}), nullptr);

    TestTexture& texture = textures.Make();
    float value = 0.5f;
    EXPECT_EQ(Text("Statics", {Twin(shader), &value, Twin(&texture)}), "0.5|RGBA(0.000, 0.500, 1.000, 1.000)|True");
    // Static properties belong to the shader and not to a material: the declared 0.25 has become
    // 0.5 in the shader itself.
    EXPECT_EQ(shader->GetStaticFloat(FastPropertyName("_Static")), 0.5f);

    // Creating the keyword natively gives the bit to test, while the script works with the name
    // alone.
    const int bit = keywords::Create("HALVO_SCRIPT_KEYWORD");
    ScriptingBool on = 1, off = 0;
    Call("Keyword", {ManagedString("HALVO_SCRIPT_KEYWORD"), &on});
    EXPECT_TRUE(keywords::GetCurrentKeywords().IsEnabled(bit));
    // Keywords are global, so switching it off also keeps it from affecting later tests.
    Call("Keyword", {ManagedString("HALVO_SCRIPT_KEYWORD"), &off});
    EXPECT_FALSE(keywords::GetCurrentKeywords().IsEnabled(bit));

    // Global values live in one shared sheet, which is read directly here to see what the script's
    // calls stored.
    Varnix::GlobalPropertySheet& sheet = *Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
    // A property without a texture environment has nothing to change.
    int mode = kTexGenSphereMap;
    Call("GlobalTextureEnvironment", {ManagedString("_NoTexture"), &mode, ManagedString("_GlobalMatrix")});
    // The call must not create an entry for a name it does not know.
    EXPECT_EQ(sheet.GetTexEnv(FastPropertyName("_NoTexture")), nullptr);
    float global4 = 4;
    // One number is spread over several globals: the float is 4, the colour (4, 0, 0, 1) and the
    // matrix has 4 in row 1, column 3. The colour is not limited to 1.
    Call("Globals", {&global4, Twin(&texture)});
    EXPECT_EQ(sheet.GetFloat(FastPropertyName("_GlobalFloat")), 4.0f);
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_GlobalColor")), Vector4f(4, 0, 0, 1));
    ASSERT_NE(sheet.GetMatrix(FastPropertyName("_GlobalMatrix")), nullptr);
    EXPECT_EQ(sheet.GetMatrix(FastPropertyName("_GlobalMatrix"))->Get(1, 3), 4.0f);
    Varnix::TexEnv* environment = sheet.GetTexEnv(FastPropertyName("_GlobalTex"));
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->GetTextureID(), texture.GetInstanceID());
    // Noted before the change so that the rise can be checked; only the direction matters, not the
    // size of the step.
    const int version = environment->GetVersion();
    Call("GlobalTextureEnvironment", {ManagedString("_GlobalTex"), &mode, ManagedString("_GlobalMatrix")});
    EXPECT_EQ(environment->GetTexGen(), kTexGenSphereMap);
    EXPECT_EQ(environment->GetMatrixName(), FastPropertyName("_GlobalMatrix"));
    // Naming a matrix is enough to stop the environment from counting as having the identity
    // matrix.
    EXPECT_FALSE(environment->IsIdentityMatrix());
    EXPECT_GT(environment->GetVersion(), version);

    // Reloading every shader keeps them usable.
    Call("ClearAll", {});
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader()->GetQueue(), 3000);
}

TEST_F(MaterialBindings, PropertyNamesOfAnyLengthAndAlphabetGiveOneIdentifier)
{
    // 300 characters, so a conversion through a small fixed buffer would cut the name and give
    // another identifier.
    const std::string longName(300, 'p');
    // The last name holds a letter that takes two bytes in UTF-8. The script passes it as UTF-16,
    // so it has to be converted back to the same bytes to match the native name.
    const char* const names[] = {"_Color", "_MainTex", "", "_A_Long_Name_That_Outgrows_Short_Strings", longName.c_str(), "_Farbt\xC3\xB6ne"};
    for (const char* name : names)
    {
        Varnix::FastPropertyName direct;
        direct.SetName(name);
        EXPECT_EQ(Value<int>("PropertyToID", {ManagedString(name)}), direct.index) << name;
    }
    // A null name counts as the empty name and does not raise.
    EXPECT_EQ(Value<int>("PropertyToID", {nullptr}), FastPropertyName("").index);
}

TEST_F(MaterialBindings, BlocksTakeRecordsUntilFullAndSayOnceWhatTheyDrop)
{
    MonoObject* script = Call("NewBlock", {});
    ASSERT_NE(script, nullptr);
    MonoMaterialPropertyBlock* block = GetScriptPropertyBlock(script);
    ASSERT_NE(block, nullptr);
    // The script object holds the single reference to the new record.
    EXPECT_EQ(block->referenceCount, 1);
    const int id = FastPropertyName("_Tint").index;
    // The kind passed to the script is not the kind stored: 1 and 2 are both stored as 1, since
    // each is four floats. A record is an 8 byte header and its values: 8 + 4 = 12 for a float, 8
    // + 16 = 24 for four floats and 8 + 64 = 72 for a matrix. The 0 in the first row fills a place
    // that is not compared.
    const struct
    {
        int kind;
        int recordKind;
        int size;
        float payload[3]; // the first, second and last float of the record's values
    } cases[] = {
        {0, 0, 12, {1, 0, 1}},
        {1, 1, 24, {1, 2, 4}},
        {2, 1, 24, {1, 2, 4}},
        {3, 2, 72, {1, 2, 16}},
    };
    for (const auto& c : cases)
    {
        // Empties the buffer, so each record starts at its first byte and the used size is that of
        // one record.
        Call("ClearBlock", {script});
        int kind = c.kind, name = id;
        float value = 1;
        EXPECT_EQ(Text("Add", {script, &kind, &name, &value}), "") << c.kind;
        ASSERT_EQ(block->block.GetUsedBytes(), c.size) << c.kind;
        int header[2];
        float values[16];
        // The buffer is raw bytes, so the two header ints, the name's identifier and the stored
        // kind, are copied out instead of being read through a cast pointer.
        std::memcpy(header, block->block.GetBuffer(), sizeof(header));
        std::memcpy(values, block->block.GetBuffer() + 8, size_t(c.size - 8));
        EXPECT_EQ(header[0], id) << c.kind;
        EXPECT_EQ(header[1], c.recordKind) << c.kind;
        EXPECT_EQ(values[0], c.payload[0]) << c.kind;
        // A float record has one value, and the second place of the local array was then not
        // filled, so it must not be read.
        if (c.size > 12)
        {
            EXPECT_EQ(values[1], c.payload[1]) << c.kind;
        }
        // Gives the index of the last value: (24 - 8) / 4 - 1 = 3 for four floats, 15 for a matrix
        // and 0 for a single float.
        EXPECT_EQ(values[(c.size - 8) / 4 - 1], c.payload[2]) << c.kind;
    }

    // Two matrices fill the 144 bytes: what comes later is dropped, said once for the block.
    Call("ClearBlock", {script});
    LogCapture log;
    int matrix = 3, scalar = 0, name = id;
    float value = 1;
    // Two matrices of 72 bytes use all 144, and filling the block exactly is not reported.
    Call("Add", {script, &matrix, &name, &value});
    Call("Add", {script, &matrix, &name, &value});
    EXPECT_EQ(log.Count(), 0u);
    // Even the smallest record, 12 bytes, no longer fits. Two are refused, yet one report is
    // expected.
    Call("Add", {script, &scalar, &name, &value});
    Call("Add", {script, &scalar, &name, &value});
    // A refused record leaves nothing behind, not even its header.
    EXPECT_EQ(block->block.GetUsedBytes(), 144);
    ASSERT_EQ(log.Count(), 1u);
    // The block knows the property by its identifier, so the report has to turn that back into the
    // name.
    EXPECT_NE(log.Reports()[0].message.find("\"_Tint\""), std::string::npos) << log.Reports()[0].message;

    // A script block without its record raises; destroying it twice is harmless.
    MonoObject* empty = mono_object_new(mono_domain_get(), mono_object_get_class(script));
    EXPECT_EQ(Text("Add", {empty, &scalar, &name, &value}), kMaterialNullReference);
    EXPECT_EQ(Text("ClearBlock", {empty}), kMaterialNullReference);
    Call("DestroyBlock", {script});
    // Destroying clears the pointer in the script object, which is what makes the second call find
    // nothing to release.
    EXPECT_EQ(GetValueWrapperPtr(script), nullptr);
    Call("DestroyBlock", {script});
    // After destruction the script object behaves like one that did not get a record in the first
    // place.
    EXPECT_EQ(Text("Add", {script, &scalar, &name, &value}), kMaterialNullReference);
}

TEST_F(MaterialBindings, GoneTargetsAndMissingRequiredArgumentsRaiseBeforeAnyEffect)
{
    Material* live = NewMaterial("Live");
    live->SetFloat(FastPropertyName("_Shininess"), 0.5f);
    Shader* liveShader = NewShader();
    MeshRenderer* liveRenderer = NewRenderer(1, live);
    MeshRenderer* goneRenderer = NewRenderer(1, live);
    Material* goneMaterial = NewMaterial("Gone");
    Shader* goneShader = NewShader();
    // The twins are fetched before the objects are destroyed, so that the script can be given
    // objects whose native side is gone.
    MonoObject* renderer = Twin(goneRenderer);
    MonoObject* material = Twin(goneMaterial);
    MonoObject* shader = Twin(goneShader);
    // The renderer goes with its game object, while the live material it used is unaffected.
    DestroyObject(&goneRenderer->GetGameObject());
    DestroyObject(goneMaterial);
    DestroyObject(goneShader);
    const int lodBefore = liveShader->GetRuntimeShader()->GetMaximumShaderLOD();
    // The first number picks the wrong call the script makes, and each row passes just the objects
    // that call is meant to see. A live material next to a gone renderer gives the call something
    // valid to misapply, which the checks at the end would notice.
    const struct
    {
        int which;
        MonoObject* renderer;
        MonoObject* material;
        MonoObject* shader;
    } cases[] = {
        {0, renderer, Twin(live), nullptr},
        {1, renderer, Twin(live), nullptr},
        {2, nullptr, material, nullptr},
        {3, nullptr, material, nullptr},
        {4, nullptr, Twin(live), nullptr},
        {5, nullptr, Twin(live), nullptr},
        {6, nullptr, nullptr, shader},
        {7, nullptr, nullptr, shader},
        {8, nullptr, nullptr, nullptr},
        {9, nullptr, nullptr, nullptr},
        {10, nullptr, nullptr, nullptr},
        {11, renderer, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        int which = c.which;
        // New for each row, so that a constructor which attached a material before raising would
        // be found by the check below.
        MonoObject* blank = Blank(*live);
        EXPECT_EQ(Text("Misuse", {&which, c.renderer, c.material, c.shader, blank}), kMaterialNullReference) << c.which;
        EXPECT_EQ(Engine<Material>(blank), nullptr) << c.which;
    }
    // Nothing changed on the live objects the refused calls named.
    EXPECT_EQ(live->GetFloat(FastPropertyName("_Shininess")), 0.5f);
    // The live renderer was not passed to any call, so a change in its slot would mean that a
    // refused call reached the wrong object.
    EXPECT_EQ(Slot(*liveRenderer, 0), live->GetInstanceID());
    EXPECT_EQ(liveShader->GetRuntimeShader()->GetMaximumShaderLOD(), lodBefore);
}
