/*
 * Writes a sample bundle with the data builder, starts the engine in this process and opens a
 * persistent manager for the bundle's resources. The constructor notes the ids of the objects
 * alive once the engine is up, and Close compares against them to find what came later.
 * LoadFirstLevel works on a bundle that opened, and moves the process's working folder, which
 * Close puts back.
 */
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/EngineClasses.h"

#include <vector>

OpenedSampleBundle::OpenedSampleBundle(const std::vector<std::string>& builderOptions) : m_Path(m_Folder.Join("bundle"))
{
    std::vector<std::string> arguments = builderOptions;
    arguments.push_back(m_Path);
    std::string output, errors;
    const int status = RunProgram(HALVO_DATABUILDER_PATH, arguments, &output, &errors);
    m_BuilderOutput = output + errors;
    // m_Open is still false here, so LoadFirstLevel reports the failure and Close, also when run
    // by the destructor, does nothing.
    if (status != 0)
        return;
    EnsureEngineClassesRegistered();
    InitializeEngineNoGraphics();
    gGraphicsCaps.InitGLES();
    InitializeEngineGraphics(false);
    // What the engine made at its start stays: later tests of the process use it.
    std::vector<int> live;
    Object::FindAllDerivedObjects(ClassID(Object), &live);
    m_ObjectsBefore.insert(live.begin(), live.end());
    m_OldDirectory = File::GetCurrentDirectory();
    m_Manager.reset(new PathNamePersistentManager(0, 2));
    m_Manager->SetPathRemap(kResourcePath, AppendPathName(m_Path, kDefaultResourcePath));
    m_Open = true;
}

OpenedSampleBundle::~OpenedSampleBundle()
{
    Close();
}

void OpenedSampleBundle::Close()
{
    if (!m_Open)
        return;
    // Cleared first, so that the destructor after an explicit Close returns at once.
    m_Open = false;
    ManagerContext& context = GetManagerContext();
    // Slots whose manager is not in the starting set are emptied before the objects are destroyed,
    // or the context would keep pointers to dead managers.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* manager = context.m_Managers[slot];
        if (manager != nullptr && m_ObjectsBefore.count(manager->GetInstanceID()) == 0)
            context.m_Managers[slot] = nullptr;
    }
    std::vector<int> live;
    Object::FindAllDerivedObjects(ClassID(Object), &live);
    // Two passes over one list of ids: game objects, then the rest. Each id is looked up again,
    // because destroying one object can take others on the list with it; those give null and are
    // skipped.
    for (bool gameObjects : {true, false})
    {
        for (int id : live)
        {
            Object* object = m_ObjectsBefore.count(id) == 0 ? Object::IDToPointer(id) : nullptr;
            if (object != nullptr && (!gameObjects || object->IsDerivedFrom(ClassID(GameObject))))
                DestroyObject(object);
        }
    }
    // What the test loaded goes before the manager does.
    m_Manager.reset();
    File::SetCurrentDirectory(m_OldDirectory);
}

std::string OpenedSampleBundle::LoadFirstLevel()
{
    if (!m_Open)
        return "the bundle is not open";
    // The loaders below get the bare name "mainData", which is relative to this folder.
    File::SetCurrentDirectory(AppendPathName(m_Path, "Data"));
    std::string error = PlayerLoadSettingsAndInput("mainData");
    if (error.empty())
        error = PlayerLoadGlobalManagers("mainData");
    if (!error.empty())
        return error;
    if (GetRenderManager() == nullptr)
        return "no render manager";
    // The size is set before the first level loads, so that its objects start with a 320 by 480
    // window.
    GetRenderManager()->SetWindowRect(Rectf(0, 0, 320, 480), nullptr);
    return PlayerLoadFirstLevel();
}
