#pragma once
// Level changes as scripts ask for them: a request is only recorded, and the player loop carries
// it out at the start of the next frame. Also the first scene at start-up, the objects carried
// across level changes, the player's pause state and the quit notification.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <set>
#include <string>

// The pending level request and what the last level change left behind.
class LevelLoading
{
public:
    LevelLoading();

    // Requests the level of a build index; a level whose file is missing is refused with an
    // error and leaves any earlier request in place.
    void SetDelayLoadLevel(int index, bool additive);
    // Requests a level of the build by name, else a late-bound level of that name.
    void SetDelayLoadLevel(const std::string& name, bool additive);
    // True when the late-bound scene file "BuildPlayer-<name>" exists; it is then requested.
    bool SetDelayLoadLateBoundLevel(const std::string& name, bool additive);

    // Carries out the pending request, if there is one.
    void LoadLevelIfWanted();
    // Replaces the current world by the scene in the file: the objects marked to survive go
    // along, and every game object hears "OnLevelWasLoaded" with the index.
    void LoadLevel(int index, const std::string& path);
    // No request, nothing carried across, and the given level counts as loaded.
    void ResetLoadLevel(int loadedLevel);

    bool HasPendingRequest() const { return m_LevelIndex != -1 || !m_LevelPath.empty(); }

    // -1 for none or for a late-bound request.
    SInt32 m_LevelIndex;
    // The file of a late-bound request; empty otherwise.
    std::string m_LevelPath;
    bool m_Additive;
    SInt32 m_LoadedLevel;
    // Never trimmed: references to destroyed objects simply resolve to nothing.
    std::set<PPtr<Object>> m_DontDestroyOnLoad;
};

extern LevelLoading gLoadLevel;

// The scripts' level requests, carried out at the start of the next frame.
void PlayerLoadLevel(int index, bool additive);
void PlayerLoadLevel(const std::string& name, bool additive);
// Whether a late-bound level of that name can be loaded.
bool GetHasDelayLoadLateBoundLevel(const std::string& name);

// Start-up: the scene of "mainData" becomes the running scene and time starts again. Empty, or
// why the game cannot start from it: the start-up scene's scripts are what start the game, and a
// behaviour of it whose script asset is missing would leave the player showing nothing for ever.
std::string PlayerLoadFirstLevel();

// Marks the object to survive level changes, with everything it owns.
void DontDestroyOnLoad(Object* object);

int PlayerGetLoadedLevel();
// The loaded level's scene name in the build; empty when it is not in the build.
std::string PlayerGetLoadedLevelName();
int PlayerGetLevelCount();
// True while a request by build index is pending.
bool IsLoadingLevel();

// The player's pause state: the host pauses while the application is in the background.
// Switching pauses or resumes audio and time and sends "OnApplicationPause" to every game
// object; asking for the state it already has does nothing.
bool GetPlayerPause();
void SetPlayerPause(bool pause);
// The state itself; the quit sets it without telling anybody.
extern bool gPlayerPause;

// Sends "OnApplicationQuit" to every game object; false when a script cancelled the quit.
// True at once when the engine never started.
bool NotifyPlayerQuit();
