#pragma once
// The managed modules of the player, in their load order. On the phone they are ahead-of-time
// modules registered with the runtime before it starts; here the code is compiled just in time,
// so registering only records the names: the script host loads the assemblies its manager
// names, in the same order.
#include <string>
#include <vector>

// The game's script assembly, named after its module.
extern const char* const kGameScriptModule;

// Records the five module names in their load order. Calling it again does not add them twice.
void RegisterMonoModules();
const std::vector<std::string>& GetRegisteredMonoModules();
