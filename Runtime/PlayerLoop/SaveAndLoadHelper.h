#pragma once
// Turning the asset files of the "Data" folder into the running world and taking the world down
// again: the engine's class-level start-up in its two halves, the manager context filled from
// "mainData", scene loading alone or added, and the destruction of the current scene.
//
// Start-up: InitializeEngineNoGraphics, PlayerLoadSettingsAndInput, (graphics device),
// InitializeEngineGraphics, PlayerLoadGlobalManagers, GameReleaseLoadLevel("mainData", ids, false).
// Level change: DestroyWorld, then GameReleaseLoadLevel(level file, ids, true).
// The loaders return an error text, empty on success.
#include "Runtime/Serialize/SerializeTypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class Object;

// Registers the classes, numbers the messages, looks up the manager slots' classes and sets the
// default tags and layers; only the first call does anything. Always true.
bool InitializeEngineNoGraphics();
// Starts the shader system, runs the classes' initialize callbacks, builds the message handlers,
// registers the built-in resources and fetches the default shader; only the first call does
// anything. The flag is not used. Always true.
bool InitializeEngineGraphics(bool flag = false);

// Preloads the player, input, build, render and quality settings from their file IDs in the file.
std::string PlayerLoadSettingsAndInput(const std::string& path);
// Loads every global manager from its file ID in the file, creating those the file lacks.
std::string PlayerLoadGlobalManagers(const std::string& path);
// Refills every slot from the live objects of its class; names the global managers missing or
// found more than once.
std::string ResetManagerContextFromLoaded();
// A fresh manager of the class with its default values, named after its class; not awoken.
Object* CreateManager(int classID);

// Loads every object of a scene file and fills the manager slots: global managers stay, scene
// managers come from the file's leading objects or are created. 0 on success, else non-zero.
// The map is not used; callers pass null.
int LoadSceneCompletely(const std::string& path, std::map<SInt32, SInt32>* map = nullptr);
// Loads a scene file as the new world and detaches its objects from the file; the file's
// instance IDs go into ids. cleanUp is set for level changes, clear for the first scene.
void GameReleaseLoadLevel(const std::string& path, std::set<SInt32>& ids, bool cleanUp);
// Loads a scene file's objects, without its managers, on top of the current world.
void GameReleaseLoadLevelAdditive(const std::string& path);
// Tidies caches and state after a level change.
void CleanupAfterLoad();

// Destroys the current scene: every object not tied to a file, not marked to survive level
// loads and not a manager, then the scene managers.
void DestroyWorld();
// The scene's ordinary objects. The path and number are not used.
void CollectOnDemandSceneObjects(std::vector<SInt32>& ids, const std::string& path = std::string(), int number = 0);
// The scene managers in the manager slots. The path and number are not used.
void CollectCoreSceneObjects(std::vector<SInt32>& ids, const std::string& path = std::string(), int number = 0);
