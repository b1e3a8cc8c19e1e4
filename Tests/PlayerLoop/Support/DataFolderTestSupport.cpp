/*
 * Gives engine-loading tests a complete data folder to start from and a world to clean up
 * afterwards. The helpers make live objects by class ID, Standard::Fill hands them to a builder
 * scene by scene, and the fixture writes them out and destroys them, so what a test finds later
 * was read back from the files. SetUp must come first, since it makes the folders and the
 * persistent manager that writing and StartUp depend on. TearDown compares the live instance IDs
 * with those SetUp recorded and destroys the difference.
 */
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace LoadingTest
{
template <class TransferFunction>
void Holder::Transfer(TransferFunction& transfer)
{
    // The base class goes first, so its stored fields precede the references in the holder's
    // record.
    Super::Transfer(transfer);
    TRANSFER(m_References);
}

IMPLEMENT_OBJECT_SERIALIZE(Holder)

namespace
{
Object* ProduceHolder(ObjectCreationMode mode)
{
    return new Holder(mode);
}

void RegisterHolderClass()
{
    // The holder names NamedObject as its parent, so the parent is registered first if nothing has
    // done so yet.
    if (Object::ClassIDToRTTI(ClassID(NamedObject)) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kHolderClassID, ClassID(NamedObject), Holder::GetClassStringStatic(), typeid(Holder*).name(),
        int(sizeof(Holder)), &ProduceHolder, false);
}

// Registered like every engine class, so the registry knows the holder from program start.
ClassRegistrationHook s_HolderRegistration(kHolderClassID, &RegisterHolderClass);
}

Object* NewObject(int classID, const std::string& name)
{
    Object* object = Object::Produce(classID);
    if (object == nullptr)
        return nullptr;
    // The name is set after the reset, so nothing the reset writes can replace it.
    object->Reset();
    object->SetName(name);
    return object;
}

Holder* NewHolder(const std::string& name, const std::vector<Object*>& references)
{
    // References keep the order given, and duplicates stay: {ball, ball} gives two entries.
    Holder* holder = New<Holder>(name);
    for (Object* reference : references)
        holder->m_References.push_back(PPtr<Object>(reference));
    return holder;
}

Halvo::GameObject* NewSceneGameObject(const std::string& name, Halvo::GameObject* parent)
{
    Halvo::GameObject* gameObject = NewGameObject(name);
    Transform* transform = static_cast<Transform*>(NewObject(ClassID(Transform), std::string()));
    gameObject->AddComponent(transform);
    // The parent needs a transform of its own, as game objects made here have; the new transform
    // is already attached when it is linked.
    if (parent != nullptr)
        transform->SetParent(parent->QueryComponent<Transform>());
    return gameObject;
}

Object* FindLiveNamed(int classID, const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(classID, &objects);
    for (Object* object : objects)
    {
        if (object->GetName() == name)
            return object;
    }
    return nullptr;
}

int CountLiveNamed(int classID, const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(classID, &objects);
    // Counts exact name matches, so with "Ball", "Ball" and "Ground" live, "Ball" gives 2. It
    // tells a duplicate load from a single one, which FindLiveNamed cannot.
    int count = 0;
    for (Object* object : objects)
        count += object->GetName() == name ? 1 : 0;
    return count;
}

namespace Standard
{
void Fill(DataFolderBuilder& builder)
{
    using namespace Halvo;
    builder.AddBuiltinResource(*New<Material>("Arial Rounded Bold.ttf"), kFontMaterial);
    builder.AddBuiltinResource(*New<Font>("Arial Rounded Bold.ttf"), kFont);
    Texture2D* fontTexture = New<Texture2D>("Arial Rounded Bold.ttf");
    builder.AddBuiltinResource(*fontTexture, kFontTexture);
    Mesh* cube = New<Mesh>("Cube.mb");
    builder.AddBuiltinResource(*cube, kCubeMesh);
    Shader* vertexLit = New<Shader>("Normal-VertexLit.shader");
    vertexLit->SetScript("Shader \"VertexLit\" { SubShader { Pass { Lighting On } } }");
    builder.AddBuiltinResource(*vertexLit, kVertexLitShader);
    builder.AddBuiltinResource(*New<Mesh>("Soft.psd"), kSoftTextureSlot);

    // Scenes are added before their content, because the calls below address them by index: 0, 1
    // and 2 in the order of kSceneNames.
    for (const char* name : kSceneNames)
        builder.AddScene(name);

    Texture2D* ball = New<Texture2D>("Ball");
    builder.AddSceneManager(0, *NewObject(ClassID(BehaviourManager), std::string()));
    GameObject* camera = NewSceneGameObject("Main Camera");
    camera->AddComponent(static_cast<Component*>(NewObject(ClassID(Camera), std::string())));
    builder.AddSceneObject(0, *camera);
    GameObject* ground = NewSceneGameObject("Ground");
    // The child is not added to the scene by itself; it belongs to it through its parent,
    // "Ground".
    NewSceneGameObject("Marker", ground);
    builder.AddSceneObject(0, *ground);
    builder.AddSceneObject(0, *ball);
    builder.AddSceneObject(0, *NewHolder("MainHolder", {ball, fontTexture}));

    ResourceManager* resources = builder.GetGlobalManager<ResourceManager>(ManagerContext::kResourceManager);
    // Both keys lead to the same texture, so a lookup that treats upper case differently shows up
    // as a difference between them.
    resources->AddResource("textures/ball", PPtr<Object>(ball));
    resources->AddResource("Textures/Upper", PPtr<Object>(ball));

    builder.AddSceneManager(1, *NewObject(ClassID(RenderSettings), std::string()));
    builder.AddSceneManager(1, *NewObject(ClassID(BehaviourManager), std::string()));
    builder.AddSceneObject(1, *NewSceneGameObject("Level1 Root"));
    Mesh* levelMesh = New<Mesh>("LevelMesh");
    builder.AddSceneObject(1, *levelMesh);
    // The three references reach three places: this level's own mesh, the built-in resources and
    // scene 0, where "Ball" is stored.
    builder.AddSceneObject(1, *NewHolder("Level1Holder", {levelMesh, cube, ball}));

    builder.AddSceneObject(2, *NewSceneGameObject("Level2 Root"));
    builder.AddSceneObject(2, *NewHolder("Level2Holder", {}));
}
}

void DataFolderTest::SetUp()
{
    EnsureMessageHandlersBuilt();
    InitializeEngineNoGraphics();

    // Recorded after the engine is initialized, so objects that initialization made count as
    // existing before the test and survive TearDown.
    std::vector<int> live;
    Object::FindAllDerivedObjects(ClassID(Object), &live);
    m_ObjectsBefore.insert(live.begin(), live.end());

    m_BundleFolder = MakeTestFolder("data");
    ASSERT_FALSE(m_BundleFolder.empty());
    m_DataFolder = AppendPathName(m_BundleFolder, "Data");
    ASSERT_EQ(mkdir(m_DataFolder.c_str(), 0700), 0);

    m_OldCurrentDirectory = File::GetCurrentDirectory();
    File::SetCurrentDirectory(m_DataFolder);
    m_Manager.reset(new PathNamePersistentManager(0, 2));
    // Stored references name the built-in resources by this path, while the file lies in the
    // bundle folder, outside "Data".
    m_Manager->SetPathRemap("library/halvo default resources", AppendPathName(m_BundleFolder, kDefaultResourcePath));
}

void DataFolderTest::TearDown()
{
    // What the test made or loaded goes, game objects first; the destructors of the managers
    // empty their slots.
    std::vector<int> live;
    Object::FindAllDerivedObjects(ClassID(Object), &live);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int id : live)
        {
            if (m_ObjectsBefore.count(id) != 0)
                continue;
            // Looked up again by ID for each object, because destroying a game object takes its
            // components along and a pointer collected earlier could dangle. Pass 0 takes game
            // objects, pass 1 whatever is left.
            Object* object = Object::IDToPointer(id);
            if (object != nullptr && (pass == 1 || object->IsDerivedFrom(ClassID(GameObject))))
                DestroyObject(object);
        }
    }
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        context.m_Managers[slot] = nullptr;

    m_Manager.reset();
    File::SetCurrentDirectory(m_OldCurrentDirectory);
    std::error_code ignored;
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the folder name may be
    // empty. The error code overload keeps a failed removal from throwing.
    if (!m_BundleFolder.empty())
        std::filesystem::remove_all(m_BundleFolder, ignored);
}

void DataFolderTest::WriteDataFolder(DataFolderBuilder& builder)
{
    std::string error;
    // An expectation rather than an assertion, so the builder's objects are destroyed even when
    // writing fails.
    EXPECT_TRUE(builder.Write(&error)) << error;
    builder.DestroyObjects();
}

void DataFolderTest::WriteStandardDataFolder()
{
    DataFolderBuilder builder(m_DataFolder);
    Standard::Fill(builder);
    WriteDataFolder(builder);
}

std::string DataFolderTest::StartUp()
{
    // Settings come first, then capabilities and graphics, then the global managers, and the first
    // scene last. The path is relative and resolves against the "Data" folder that SetUp made
    // current.
    std::string error = PlayerLoadSettingsAndInput("mainData");
    if (!error.empty())
        return error;
    // The player's device fills the capabilities before anything loads; shaders parse against them.
    gGraphicsCaps.InitGLES();
    InitializeEngineGraphics(false);
    GetBuiltinResourceManager().RegisterBuiltinScripts();
    error = PlayerLoadGlobalManagers("mainData");
    if (!error.empty())
        return error;
    std::set<SInt32> ids;
    GameReleaseLoadLevel("mainData", ids, false);
    return std::string();
}
}
