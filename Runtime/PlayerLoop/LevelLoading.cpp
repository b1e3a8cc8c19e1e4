/*
 * Takes level requests, swaps worlds and keeps the player's pause and quit state, all around one
 * global LevelLoading object. A request is checked against the file it needs and then held as a
 * build index or a late-bound path; LoadLevelIfWanted turns it into a path and either adds the
 * scene or replaces the world through LoadLevel. The free functions mostly forward to that object,
 * so scripts and the player loop share its pending request, loaded index and set of carried
 * objects. Pause and quit do their work through the managers and then broadcast a message, and the
 * quit reads its answer back afterwards.
 */
#include "Runtime/PlayerLoop/LevelLoading.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/PlayerLoop/DrawingPreparation.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Word.h"

#include <string>
#include <vector>

LevelLoading gLoadLevel;
bool gPlayerPause = false;

namespace
{

std::string LevelPathName(int index)
{
    BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetLevelPathName(index) : std::string();
}

const char* const kNotInBuildSettings =
    " couldn't be loaded because it is not added to the build settings.\n"
    "To add a level to the build settings use the menu File->Build Settings...";

// A level the build lists whose file cannot be loaded: which file, and why.
void ReportUnloadableLevelFile(const std::string& level, const std::string& path)
{
    const std::string why = DescribeUnreadableFile(path);
    ErrorString("Level " + level + " couldn't be loaded: its file '" + EscapeForLog(PathToAbsolutePath(path)) + "' "
        + (why.empty() ? std::string("cannot be read") : why));
}

std::string LateBoundFileName(const std::string& name)
{
    return "BuildPlayer-" + name;
}

// False as well when there is no persistent manager. The manager stays locked while the file is
// looked up.
bool LateBoundFileExists(const std::string& name)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return false;
    ScopedLock lock(*persistent);
    return persistent->GetSerializedFileInternal(LateBoundFileName(name)) != nullptr;
}

// The value travels with the class name the message declares, so T has to be the type that message
// expects: an int for the level message, a bool for the pause.
template <class T>
void SendToEveryone(const MessageIdentifier& message, T value)
{
    MessageData data;
    data.SetData(value, message.parameterClassName);
    SendMessageToEveryone(message, data);
}

// Applies the screen manager's cursor settings again after a change of their inputs.
void ReleaseCursor(ScreenManager& screen)
{
    screen.SetCursorInWindow(false);
    screen.SetShowCursor(screen.GetShowCursor());
    screen.SetAllowCursorLock(false);
    screen.SetLockCursor(false);
}
}

LevelLoading::LevelLoading()
    : m_LevelIndex(-1)
    , m_Additive(false)
    , m_LoadedLevel(-1)
{
}

void LevelLoading::SetDelayLoadLevel(int index, bool additive)
{
    const std::string path = LevelPathName(index);
    if (IsFileCreated(path))
    {
        // Index and path describe one request between them, so taking an index drops a late-bound
        // path asked for earlier. The last accepted request wins.
        m_LevelPath.clear();
        m_LevelIndex = index;
        m_Additive = additive;
        return;
    }
    if (!path.empty())
    {
        ReportUnloadableLevelFile(std::to_string(index), path);
        return;
    }
    ErrorString("Level " + std::to_string(index) + kNotInBuildSettings);
}

void LevelLoading::SetDelayLoadLevel(const std::string& name, bool additive)
{
    BuildSettings* settings = GetBuildSettings();
    const int index = settings != nullptr ? settings->GetLevelIndex(name) : -1;
    const std::string path = LevelPathName(index);
    if (IsFileCreated(path))
    {
        m_LevelPath.clear();
        m_LevelIndex = index;
        m_Additive = additive;
        return;
    }
    // A path without a file means the build lists the level, so the error names the file and no
    // late-bound level of that name is tried.
    if (!path.empty())
    {
        ReportUnloadableLevelFile(name, path);
        return;
    }
    if (SetDelayLoadLateBoundLevel(name, additive))
        return;
    ErrorString("Level " + name + kNotInBuildSettings);
}

bool LevelLoading::SetDelayLoadLateBoundLevel(const std::string& name, bool additive)
{
    if (!LateBoundFileExists(name))
        return false;
    m_LevelPath = LateBoundFileName(name);
    // With the index at -1, LoadLevelIfWanted reads the path instead, and an earlier request by
    // index is replaced.
    m_LevelIndex = -1;
    m_Additive = additive;
    return true;
}

void LevelLoading::LoadLevelIfWanted()
{
    if (!HasPendingRequest())
        return;
    // The request is copied and cleared before loading starts. A script that asks for another
    // level while this one loads, for instance on hearing that the level was loaded, thus leaves a
    // new request that stands until the next call; clearing afterwards would wipe it.
    const std::string path = m_LevelIndex == -1 ? m_LevelPath : LevelPathName(m_LevelIndex);
    const int index = m_LevelIndex;
    m_LevelIndex = -1;
    m_LevelPath.clear();
    // An additive load leaves the loaded index and the carried objects as they are; the level
    // message is sent only from LoadLevel.
    if (m_Additive)
        GameReleaseLoadLevelAdditive(path);
    else
        LoadLevel(index, path);
}

void LevelLoading::LoadLevel(int index, const std::string& path)
{
    InstanceIDSet keep;
    // The set of objects to keep is built afresh at each change, from what the marked objects
    // refer to at that moment.
    for (const PPtr<Object>& reference : m_DontDestroyOnLoad)
    {
        if (Object* object = reference)
            CollectPPtrs(*object, keep);
    }

    // Objects are remembered by identifier: the world's destruction may still take some of them.
    std::vector<SInt32> flagged;
    std::vector<SInt32> deactivated;
    for (SInt32 id : keep)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            continue;
        // Only objects that lacked the flag are noted, so one that already had it for another
        // reason still has it after the change.
        if ((object->GetHideFlags() & kDontDestroyOnLevelLoad) == 0)
        {
            flagged.push_back(id);
            object->SetHideFlags(object->GetHideFlags() | kDontDestroyOnLevelLoad);
        }
        if (object->IsDerivedFrom(ClassID(GameObject)))
        {
            Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(object);
            // Only active game objects are noted, so those that were inactive before the change
            // are not switched on after it.
            if (gameObject->IsActive())
            {
                deactivated.push_back(id);
                gameObject->Deactivate(Halvo::kDeactivateForLevelLoad);
            }
        }
    }

    DestroyWorld();

    // The flag was needed only to get through DestroyWorld; the lasting record is
    // m_DontDestroyOnLoad.
    for (SInt32 id : flagged)
    {
        if (Object* object = Object::IDToPointer(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontDestroyOnLevelLoad);
    }

    // Set before the scene is read, so code that asks for the loaded level during the load gets
    // the new index. A late-bound level leaves -1 here.
    m_LoadedLevel = index;
    std::set<SInt32> ids;
    GameReleaseLoadLevel(path, ids, true);

    for (SInt32 id : deactivated)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom(ClassID(GameObject)))
            continue;
        Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(object);
        // Carried objects come back only once the new scene is in; one that is active again by now
        // is left alone.
        if (!gameObject->IsActive())
            gameObject->Activate();
    }

    // Sent after the reactivation, so that carried objects are active when it goes out, and before
    // the drawing preparation, which then also finds renderers that scripts create in response.
    SendToEveryone(kLevelWasLoaded, int(index));
    PrepareDrawingAtLoad();

    if (TimeManager* time = GetTimeManager())
        time->DidFinishLoadingLevel();
}

void LevelLoading::ResetLoadLevel(int loadedLevel)
{
    m_LevelIndex = -1;
    m_Additive = false;
    m_DontDestroyOnLoad.clear();
    m_LevelPath.clear();
    m_LoadedLevel = loadedLevel;
}

void PlayerLoadLevel(int index, bool additive)
{
    gLoadLevel.SetDelayLoadLevel(index, additive);
}

void PlayerLoadLevel(const std::string& name, bool additive)
{
    gLoadLevel.SetDelayLoadLevel(name, additive);
}

bool GetHasDelayLoadLateBoundLevel(const std::string& name)
{
    return LateBoundFileExists(name);
}

std::string PlayerLoadFirstLevel()
{
    gLoadLevel.ResetLoadLevel(0);
    std::set<SInt32> ids;
    GameReleaseLoadLevel("mainData", ids, false);
    PrepareDrawingAtLoad();
    if (TimeManager* time = GetTimeManager())
        time->ResetTime();
    // A script asset that is there but whose class is not (its assembly missing or damaged) is
    // named when the assembly is; such a player runs on without those scripts.
    for (SInt32 id : ids)
    {
        MonoBehaviour* behaviour = dynamic_instanceID_cast<MonoBehaviour*>(id);
        // A null script pointer means the asset itself is missing. The first such behaviour ends
        // the search and gives the returned text.
        if (behaviour == nullptr || static_cast<MonoScript*>(behaviour->GetScript()) != nullptr)
            continue;
        Halvo::GameObject* gameObject = behaviour->GetGameObjectPtr();
        return "the start-up scene's behaviour " + (gameObject != nullptr ? "on game object '" + EscapeForLog(gameObject->GetName()) + "'" : std::string("of no game object"))
            + " has no script asset, and the game cannot start without it";
    }
    return std::string();
}

void DontDestroyOnLoad(Object* object)
{
    // Only records the reference; flags are set when LoadLevel next runs. Marking an object twice
    // changes nothing, as this is a set.
    gLoadLevel.m_DontDestroyOnLoad.insert(PPtr<Object>(object));
}

int PlayerGetLoadedLevel()
{
    return gLoadLevel.m_LoadedLevel;
}

std::string PlayerGetLoadedLevelName()
{
    BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetLevelName(gLoadLevel.m_LoadedLevel) : std::string();
}

int PlayerGetLevelCount()
{
    BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    return gLoadLevel.m_LevelIndex != -1;
}

bool GetPlayerPause()
{
    return gPlayerPause;
}

void SetPlayerPause(bool pause)
{
    if (pause == gPlayerPause)
        return;
    if (AudioManager* audio = GetAudioManager())
        audio->SetPause(pause);
    if (TimeManager* time = GetTimeManager())
        time->SetPause(pause);
    if (pause)
        ReleaseCursor(GetScreenManager());
    else
        ResetInputAfterPause();
    // Stored before the message goes out, so a script that asks in its handler sees the new state,
    // and a handler setting the same state again returns at once instead of sending another
    // message.
    gPlayerPause = pause;
    SendToEveryone(kPlayerPause, pause);
}

bool NotifyPlayerQuit()
{
    if (GetManagerFromContext(ManagerContext::kPlayerSettings) == nullptr)
        return true;
    InputManager* input = GetInputManager();
    // Raised before the message, so that a script clearing it in its handler has the last word.
    if (input != nullptr)
        input->SetShouldQuit(true);
    MessageData none;
    SendMessageToEveryone(kPlayerQuit, none);
    // A script may have cancelled the quit while it heard the message.
    input = GetInputManager();
    // Without an input manager nothing can hold a cancellation, so the quit goes ahead.
    const bool quit = input == nullptr || input->GetShouldQuit();
    if (quit)
    {
        // The cursor is shown and freed only when the quit goes ahead; a cancelled one leaves its
        // settings as they were.
        ScreenManager& screen = GetScreenManager();
        screen.SetShowCursor(true);
        screen.SetCursorInWindow(false);
        screen.SetShowCursor(screen.GetShowCursor());
        screen.SetLockCursor(false);
        screen.SetAllowCursorLock(false);
        screen.SetLockCursor(false);
    }
    return quit;
}
