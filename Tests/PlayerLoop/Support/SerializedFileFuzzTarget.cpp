#include "Tests/PlayerLoop/Support/SerializedFileFuzzTarget.h"

#include <climits>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Serialize/Support/AssetTestClasses.h"
#include "Tests/Shaders/Support/SheetedTestClass.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/EveryEngineClass.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

namespace SerializedFileFuzz
{
namespace
{
const char* const kPath = "fuzz/input";

std::set<SInt32> LoadedObjects(PathNamePersistentManager& manager)
{
    std::set<SInt32> loaded;
    for (int pathID = 0; pathID < manager.GetPathCount(); ++pathID)
        manager.GetRemapper().GetAllLoadedObjectsAtPath(pathID, loaded);
    return loaded;
}

// As the engine unloads a scene: game objects first, each taking its components along (a
// component destroyed on its own would leave its game object's list pointing at nothing), then
// whatever is left. Destroying one object may take others with it.
void DestroyObjects(const std::set<SInt32>& loaded)
{
    for (bool gameObjects : {true, false})
    {
        for (SInt32 instanceID : loaded)
        {
            Object* object = Object::IDToPointer(instanceID);
            if (object != nullptr && (!gameObjects || object->IsDerivedFrom(ClassID(GameObject))))
                DestroyObject(object);
        }
    }
}

void DestroyLoadedObjects(PathNamePersistentManager& manager)
{
    DestroyObjects(LoadedObjects(manager));
}

// What the first frame does with a loaded level's renderers: the renderer step files them in the
// stored tree, then a camera inside the visibility tree and one outside it cull them twice each,
// the second cull finding the slots of the first.
void FileAndCullRenderers()
{
    Renderer::UpdateAllRenderers();
    // The culler clears the list it filled when it goes: the list must outlive it.
    Halvo::Culler::VisibleSlots visible;
    Halvo::Culler culler;
    for (const Vector3f& position : {Vector3f(0, 0, -4), Vector3f(0, 0, -40), Vector3f(0, 0, -4), Vector3f(0, 0, -40)})
    {
        Matrix4x4f projection, flip, translation;
        projection.SetPerspective(90.0f, 1.0f, 0.3f, 1000.0f);
        flip.SetScale(Vector3f(1, 1, -1));
        translation.SetTranslate(-position);
        // The last layer is culled 10 units out, the others at the far plane.
        float offsets[32] = {};
        offsets[31] = -990.0f;
        visible.clear();
        culler.Cull(position, projection * flip * translation, ~0u, offsets, nullptr, &visible, true);
    }
}

// The bytes as a level change loads a scene: the file's leading managers take their slots (a
// fresh manager fills a slot the file leaves empty), then every object is read and awoken.
void LoadAsLevel(const UInt8* data, size_t size)
{
    static const bool engine = InitializeEngineNoGraphics();
    (void)engine;
    const char* const kLevelPath = "fuzz/level1";
    {
        PathNamePersistentManager manager(0, 2);
        if (size <= (size_t)INT_MAX && manager.LoadMemoryStream(kLevelPath, data, (int)size))
        {
            LoadSceneCompletely(kLevelPath);
            FileAndCullRenderers();
        }
        ManagerContext& context = GetManagerContext();
        std::vector<SInt32> managers;
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            if (context.m_Managers[slot] != nullptr)
                managers.push_back(context.m_Managers[slot]->GetInstanceID());
            context.m_Managers[slot] = nullptr;
        }
        // The scene's objects are run-time objects once it has loaded, as in a level change:
        // a game object then takes its components along when it goes.
        const std::set<SInt32> loaded = LoadedObjects(manager);
        for (SInt32 instanceID : loaded)
            manager.MakeObjectUnpersistent(instanceID, kDontDestroyFromFile);
        DestroyObjects(loaded);
        for (SInt32 instanceID : managers)
        {
            if (Object* object = Object::IDToPointer(instanceID))
                DestroyObject(object);
        }
    }
}
}

void ReadAssetFileInput(const UInt8* data, size_t size)
{
    ReadObjects(data, size);
    LoadAsLevel(data, size);
}

void ReadObjects(const UInt8* data, size_t size)
{
    // Stored class IDs may name any engine class, and each is read and awoken like the others.
    // Inputs may name any class: the classes the player keeps are kept here too.
    SetEngineClassPreparation(&KeepEveryEngineClass);
    EnsureEngineClassesRegistered();
    AssetTest::RegisterSheetedClass();
    PathNamePersistentManager manager(0, 2);
    if (size <= (size_t)INT_MAX && manager.LoadMemoryStream(kPath, data, (int)size))
    {
        manager.LoadFileCompletely(kPath, nullptr, -1);
        // Every record, creatable or not, the way references would reach it.
        std::vector<SInt32> fileIDs;
        if (SerializedFile* file = manager.GetSerializedFileInternal(kPath))
        {
            for (const auto& record : file->GetObjects())
                fileIDs.push_back(record.first);
        }
        RemapFunctor::InstanceIDMap none;
        for (SInt32 fileID : fileIDs)
        {
            const int instanceID = manager.GetInstanceIDFromPathAndFileID(kPath, fileID);
            manager.IsObjectAvailable(instanceID);
            manager.GetSerializedClassID(instanceID);
            Object* object = PPtr<Object>::FromInstanceID(instanceID);
            if (object == nullptr)
                continue;
            std::set<SInt32> owned;
            IDCollectorFunctor collector(owned);
            RemapPPtrTransfer collect(0);
            collect.SetGenerateIDFunctor(&collector);
            object->VirtualRedirectTransfer(collect);
            RemapFunctor functor(none, kRemapOnlyPersistentReferences);
            RemapPPtrTransfer remap(0);
            remap.SetGenerateIDFunctor(&functor);
            object->VirtualRedirectTransfer(remap);
        }
    }

    DestroyLoadedObjects(manager);
}

std::vector<std::vector<UInt8>> AssetFileSeeds()
{
    using namespace AssetTest;
    // Engine classes too: the seeds include the physics settings.
    // Inputs may name any class: the classes the player keeps are kept here too.
    SetEngineClassPreparation(&KeepEveryEngineClass);
    EnsureEngineClassesRegistered();
    RegisterSheetedClass();
    std::vector<std::vector<UInt8>> seeds;
    PathNamePersistentManager manager(0, 2);

    // A stored object of another file, for references across files.
    Item* elsewhere = MakeItem(9, "elsewhere");
    {
        AssetFileWriter other("fuzz/other");
        other.AddObject(*elsewhere, 3);
        other.Build();
    }

    const struct
    {
        SInt32 version;
        bool big;
    } formats[] = {{6, false}, {6, true}, {5, false}, {4, true}, {3, false}, {2, true}};
    for (const auto& format : formats)
    {
        Item* first = MakeItem(1, "first");
        Item* second = MakeItem(2, "second");
        first->m_Floats = {1.0f, 2.0f};
        first->m_Color = ColorRGBA32(9, 8, 7, 6);
        first->m_Position = Vector3f(1, 2, 3);
        first->m_Precise = 0.5;
        first->m_Link = second;
        first->m_Immediate = elsewhere;
        first->m_Owned = {PPtr<Object>(second), PPtr<Object>(elsewhere)};
        second->m_Link = first;
        OldItem* old = static_cast<OldItem*>(Object::Produce(kOldItemClassID));
        old->m_Label = "old";
        old->m_Count = 5;
        old->m_Link = first;
        Blob* blob = static_cast<Blob*>(Object::Produce(kBlobClassID));
        blob->m_Bytes = {1, 2, 3, 4, 5};

        AssetFileWriter writer(kPath, format.version, format.big);
        writer.AddObject(*first, 1);
        writer.AddObject(*second, 2);
        writer.AddObject(*old, 3, kItemClassID);
        writer.AddObject(*blob, 4);
        if (format.version == 6 && !format.big)
        {
            const std::vector<UInt8> zeros(8, 0);
            writer.AddRawObject(5, 999, kBlobClassID, zeros);
            writer.AddRawObject(6, (SInt16)kBlobClassID, 4321, zeros);
            writer.AddRawObject(7, (SInt16)kBlobClassID, kBlobClassID, zeros, true);
            writer.AddRawObject(8, (SInt16)kAbstractClassID, kBlobClassID, zeros);
        }
        writer.SetTrailingString("seed");
        seeds.push_back(writer.Build());
        for (Object* o : {(Object*)first, (Object*)second, (Object*)old, (Object*)blob})
            DestroyObject(o);
    }
    DestroyObject(elsewhere);

    // The physics settings and their default material, the one referring to the other.
    {
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
        material->Reset();
        material->SetName("Turf");
        material->SetBouncyness(0.3f);
        material->SetFrictionDirection2(Vector3f(0.0f, 0.0f, 2.0f));
        physics->SetDefaultMaterialReference(material);
        physics->SetSolverIterationCount(8);
        AssetFileWriter writer(kPath);
        writer.AddObject(*physics, 1);
        writer.AddObject(*material, 2);
        seeds.push_back(writer.Build());
        physics->SetDefaultMaterialReference(PPtr<PhysicMaterial>());
        DestroyObject(physics);
        DestroyObject(material);
    }

    // Sound clips, whose sizes and formats come from the file: 16-bit samples (swapped on the way
    // in from the other byte order) and a native-codec clip with its packet table.
    for (bool big : {false, true})
    {
        AudioClip* pcm = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
        pcm->SetName("pcm");
        const SInt16 samples[8] = {0, 1000, -1000, 32767, -32768, 7, -7, 0};
        pcm->SetData(AudioClip::kFormatStereo16, 22050, int(sizeof(samples)), 0.0001f, samples);
        AudioClip* native = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
        native->SetName("native");
        native->SetAppleNative(true);
        native->GetAudioStreamDescription().mSampleRate = 44100.0;
        native->GetAudioStreamDescription().mFramesPerPacket = 1024;
        native->GetPacketDescriptions().resize(2);
        native->GetPacketDescriptions()[1].mStartOffset = 4;
        native->GetPacketDescriptions()[0].mDataByteSize = 4;
        native->GetPacketDescriptions()[1].mDataByteSize = 4;
        native->SetMaxPacketSize(4);
        native->GetMagicCookie().assign(3, 1);
        native->GetCompressedAudioData().assign(8, 2);
        AssetFileWriter writer(kPath, 6, big);
        writer.AddObject(*pcm, 1);
        writer.AddObject(*native, 2);
        seeds.push_back(writer.Build());
        DestroyObject(pcm);
        DestroyObject(native);
    }

    // A scene's spatial tree with a visibility tree, and a drawn game object with its material
    // list (its transform left out for size): child indices, runs of visible data and list lengths
    // all come from the file.
    {
        Halvo::Scene* scene = static_cast<Halvo::Scene*>(Object::Produce(ClassID(Scene)));
        scene->Reset();
        const AABB all(Vector3f::zero, Vector3f(8, 8, 8));
        const AABB left(Vector3f(-4, 0, 0), Vector3f(4, 8, 8));
        const AABB right(Vector3f(4, 0, 0), Vector3f(4, 8, 8));
        const AABB leftLow(Vector3f(-4, -4, 0), Vector3f(4, 4, 8));
        const AABB leftHigh(Vector3f(-4, 4, 0), Vector3f(4, 4, 8));
        scene->SetTrees({KDTreeNode(all, 1, 2), KDTreeNode(left, 3, 4), KDTreeNode(right, -1, -1), KDTreeNode(leftLow, -1, -1),
                            KDTreeNode(leftHigh, -1, -1)},
            {KDTreeVisibilityNode(all, 1, 2, 0, 1), KDTreeVisibilityNode(left, -1, -1, 1, 2), KDTreeVisibilityNode(right, -1, -1, 3, 1)},
            VisibleDataArray{0, 1, 3, 2});
        Halvo::GameObject* ball = static_cast<Halvo::GameObject*>(Object::Produce(ClassID(GameObject)));
        ball->Reset();
        ball->SetName("Ball");
        MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(ClassID(MeshRenderer)));
        renderer->Reset();
        Halvo::Material* material = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
        material->Reset();
        material->SetName("Ball");
        renderer->SetMaterialArray({PPtr<Halvo::Material>(material), PPtr<Halvo::Material>()});
        renderer->SetLightmapIndexInt(2);
        ball->AddComponent(renderer);
        AssetFileWriter writer(kPath);
        writer.AddObject(*scene, 1);
        writer.AddObject(*ball, 2);
        writer.AddObject(*renderer, 3);
        writer.AddObject(*material, 4);
        seeds.push_back(writer.Build());
        DestroyObject(ball);
        DestroyObject(material);
        DestroyObject(scene);
    }

    // A body with a collider of every primitive kind, a constant force and a fixed joint with
    // break limits, over a static box stored in the box's first layout: sizes, masses, centres
    // and limits come from the file.
    {
        Halvo::GameObject& floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
        Halvo::GameObject& body = CreateGameObject("Body", "Transform", "Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider",
            "ConstantForce", "FixedJoint", nullptr);
        if (ConstantForce* force = body.QueryComponent<ConstantForce>())
            force->SetForce(Vector3f(0.0f, 9.81f, 0.0f));
        if (Halvo::FixedJoint* joint = body.QueryComponent<Halvo::FixedJoint>())
        {
            joint->SetBreakForce(1000.0f);
            joint->SetBreakTorque(50.0f);
        }
        if (CapsuleCollider* capsule = body.QueryComponent<CapsuleCollider>())
            capsule->SetDirection(2);
        if (Transform* transform = body.QueryComponent<Transform>())
            transform->SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
        AssetFileWriter writer(kPath);
        SInt32 fileID = 1;
        for (Halvo::GameObject* gameObject : {&floor, &body})
        {
            writer.AddObject(*gameObject, fileID++);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                writer.AddObject(*gameObject->GetComponentAtIndex(i), fileID++);
        }
        TypeTree firstBoxLayout;
        GenerateTypeTree(*floor.QueryComponent<BoxCollider>(), firstBoxLayout);
        firstBoxLayout.m_Version = 1;
        FindAttributeInTypeTree(firstBoxLayout, "m_Size")->m_Name = "m_Extents";
        writer.SetType(ClassID(BoxCollider), firstBoxLayout);
        seeds.push_back(writer.Build());
        DestroyObject(&floor);
        DestroyObject(&body);
    }

    // Stored property values, as materials and shaders keep them, in both byte orders: texture
    // slots naming a texture of the declared dimension, of another one, of a dimension no texture
    // has, and an object that is no texture; names of odd text; values the shader does not declare.
    for (bool big : {false, true})
    {
        using Varnix::FastPropertyName;
        TestTextures textures;
        TestTexture& flat = textures.Make(kTexDim2D);
        TestTexture& cube = textures.Make(kTexDimCube);
        TestTexture& odd = textures.Make(9);
        Sheeted* first = static_cast<Sheeted*>(Object::Produce(kSheetedClassID));
        Sheeted* second = static_cast<Sheeted*>(Object::Produce(kSheetedClassID));
        HalvoPropertySheet& a = first->m_SavedProperties;
        a.m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = &cube;
        // The other sheet's holder is no texture.
        a.m_TexEnvs[FastPropertyName("_AnyTex")].m_Texture = PPtr<Texture>::FromInstanceID(second->GetInstanceID());
        a.m_TexEnvs[FastPropertyName("_Unused")].m_Offset = Vector2f(0.5f, 0.25f);
        a.m_Floats[FastPropertyName("_Shininess")] = 0.25f;
        a.m_Floats[FastPropertyName("")] = 1;
        a.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(0.5f, 0.25f, 1, 1);
        a.m_Colors[FastPropertyName("with space and \xff byte")] = ColorRGBAf(1, 0, 0, 1);
        HalvoPropertySheet& b = second->m_SavedProperties;
        b.m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = &flat;
        b.m_TexEnvs[FastPropertyName("_MainTex")].m_Scale = Vector2f(2, 3);
        b.m_TexEnvs[FastPropertyName("_AnyTex")].m_Texture = &odd;
        AssetFileWriter writer(kPath, 6, big);
        writer.AddObject(flat, 1);
        writer.AddObject(cube, 2);
        writer.AddObject(odd, 3);
        writer.AddObject(*first, 4);
        writer.AddObject(*second, 5);
        seeds.push_back(writer.Build());
        for (Object* o : {(Object*)first, (Object*)second})
            DestroyObject(o);
    }

    // A camera and a spot light on one game object (no transform, for size), with a stored clear
    // mask, an empty viewport and out-of-range light values that waking repairs.
    {
        Halvo::GameObject* view = static_cast<Halvo::GameObject*>(Object::Produce(ClassID(GameObject)));
        view->Reset();
        view->SetName("View");
        Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera)));
        camera->Reset();
        camera->SetClearFlags(0x4100);
        camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.0f, 1.0f));
        camera->SetDepth(-1.0f);
        Light* light = static_cast<Light*>(Object::Produce(ClassID(Light)));
        light->Reset();
        light->SetType(Light::kLightSpot);
        light->SetRange(-2.0f);
        light->SetSpotAngle(500.0f);
        light->SetDrawHalo(true);
        view->AddComponent(camera);
        view->AddComponent(light);
        AssetFileWriter writer(kPath);
        writer.AddObject(*view, 1);
        writer.AddObject(*camera, 2);
        writer.AddObject(*light, 3);
        seeds.push_back(writer.Build());
        DestroyObject(view);
    }

    // Fonts, whose glyph indices, grid and references come from the file: a rectangle font with
    // its glyph texture, small and large glyphs and both kinds of kerning, and a grid font that
    // finds its texture through its material.
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        texture->SetName("glyphs");
        texture->InitTexture(8, 4, kTexFormatAlpha8, false, 1);
        Font* rects = static_cast<Font*>(Object::Produce(ClassID(Font)));
        rects->Reset();
        rects->SetName("rects");
        rects->SetGridFont(false);
        rects->SetAsciiStartOffset(32);
        rects->SetLineSpacing(12.0f);
        Font::CharacterInfo glyph;
        glyph.width = 5.0f;
        glyph.vert = Rectf(0.0f, -1.0f, 4.0f, -8.0f);
        glyph.uv = Rectf(0.0f, 0.0f, 0.5f, 1.0f);
        rects->GetCharacterRects().push_back(glyph);
        glyph.index = 33;
        rects->GetCharacterRects().push_back(glyph);
        glyph.index = 300;
        rects->GetCharacterRects().push_back(glyph);
        rects->GetKerningValues()[Font::KerningPair('A', 'V')] = -1.5f;
        rects->GetKerningValues()[Font::KerningPair(0xE9, 'x')] = 0.5f;
        rects->SetTexture(texture);
        Halvo::Material* material = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
        material->Reset();
        Font* grid = static_cast<Font*>(Object::Produce(ClassID(Font)));
        grid->Reset();
        grid->SetName("grid");
        grid->SetFontCount(4, 2);
        grid->GetPerCharacterKerning() = {{'i', 0.5f}, {'W', 1.5f}};
        grid->SetMaterial(material);
        AssetFileWriter writer(kPath);
        writer.AddObject(*texture, 1);
        writer.AddObject(*rects, 2);
        writer.AddObject(*material, 3);
        writer.AddObject(*grid, 4);
        seeds.push_back(writer.Build());
        DestroyObject(rects);
        DestroyObject(grid);
        DestroyObject(material);
        DestroyObject(texture);
    }

    // The scene's render and lightmap settings, leading the file as a level's managers do: fog,
    // ambient and strengths that waking checks, a skybox and cookie by reference, and lightmap
    // entries naming a texture, nothing and an object that is no texture.
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        texture->SetName("lightmap");
        texture->InitTexture(4, 4, kTexFormatRGB24, false, 1);
        Halvo::Material* skybox = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
        skybox->Reset();
        skybox->SetName("sky");
        RenderSettings* render = static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings)));
        render->Reset();
        render->SetUseFog(true);
        render->SetFogDensity(0.5f);
        render->SetFogColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        render->SetAmbientLight(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
        render->SetHaloStrength(0.75f);
        render->SetSkyboxMaterial(skybox);
        render->SetSpotCookie(texture);
        LightmapSettings* lightmaps = static_cast<LightmapSettings*>(Object::Produce(ClassID(LightmapSettings)));
        lightmaps->Reset();
        std::vector<LightmapData> entries(3);
        entries[0].m_Lightmap = texture;
        entries[2].m_Lightmap = PPtr<Texture2D>::FromInstanceID(skybox->GetInstanceID());
        lightmaps->SetLightmaps(entries);
        AssetFileWriter writer(kPath);
        writer.AddObject(*render, 1);
        writer.AddObject(*lightmaps, 2);
        writer.AddObject(*texture, 3);
        writer.AddObject(*skybox, 4);
        seeds.push_back(writer.Build());
        DestroyObject(render);
        DestroyObject(lightmaps);
        DestroyObject(skybox);
        DestroyObject(texture);
    }

    // A shader whose text the file holds (with a static property and a fallback name), a
    // material of it storing a cube where a 2D texture is declared and a value it does not
    // declare, and a name map listing the shader twice and an include text.
    {
        gGraphicsCaps.InitGLES();
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
        shader->SetName("S");
        // Kept short: every byte of it is damaged four ways by the sweep, and each reading parses.
        shader->SetScript("Shader \"S\" { Properties { _MainTex (\"T\", 2D) = \"\" {} _R (\"R\", static Float) = 0.5 }\n"
                          "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { SetTexture [_MainTex] { combine texture } } }\n"
                          "Fallback \"V\" }");
        TestTextures textures;
        TestTexture& cube = textures.Make(kTexDimCube, 1, 1);
        Halvo::Material* material = Halvo::Material::CreateMaterial(*shader, 0);
        material->SetName("M");
        material->GetSavedProperties().m_TexEnvs[Varnix::FastPropertyName("_MainTex")].m_Texture = &cube;
        material->GetSavedProperties().m_Floats[Varnix::FastPropertyName("_X")] = 2.0f;
        TextAsset* include = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
        include->SetName("I");
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper)));
        mapper->AddShader(*shader, "S");
        mapper->AddTextScript(*include, "I");
        mapper->AddShaderInclude(*shader, "I");
        mapper->AddShaderInclude(*shader, "J");
        AssetFileWriter writer(kPath);
        writer.AddObject(*shader, 1);
        writer.AddObject(*material, 2);
        writer.AddObject(cube, 3);
        writer.AddObject(*include, 4);
        writer.AddObject(*mapper, 5);
        seeds.push_back(writer.Build());
        for (Object* o : {(Object*)mapper, (Object*)material, (Object*)include, (Object*)shader})
            DestroyObject(o);
    }

    // Render textures, whose sizes, formats and flags come from the file: a square power-of-two
    // one, a cube map of unequal sides and a non-power-of-two one of an unknown colour format.
    {
        AssetFileWriter writer(kPath);
        std::vector<RenderTexture*> textures;
        const struct
        {
            int width, height, format;
            bool cube, powerOfTwo, mipMap;
        } kinds[] = {{64, 64, 0, false, false, true}, {32, 16, 1, true, false, false}, {300, 200, 9, false, true, false}};
        for (const auto& kind : kinds)
        {
            RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
            texture->Reset();
            texture->SetWidth(kind.width);
            texture->SetHeight(kind.height);
            texture->SetColorFormat(kind.format);
            texture->SetIsCubemap(kind.cube);
            texture->SetIsPowerOfTwo(kind.powerOfTwo);
            texture->SetMipMap(kind.mipMap);
            writer.AddObject(*texture, SInt32(textures.size() + 1));
            textures.push_back(texture);
        }
        seeds.push_back(writer.Build());
        for (RenderTexture* texture : textures)
            DestroyObject(texture);
    }
    return seeds;
}
}
