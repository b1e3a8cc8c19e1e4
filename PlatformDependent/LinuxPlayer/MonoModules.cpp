#include "PlatformDependent/LinuxPlayer/MonoModules.h"

const char* const kGameScriptModule = "GameScripts";

namespace
{
std::vector<std::string>& Modules()
{
    static std::vector<std::string> modules;
    return modules;
}
}

void RegisterMonoModules()
{
    // The script languages' runtime libraries, the class library, the engine's interface and
    // then the game, each loaded after everything it refers to.
    static const char* const kModules[] = {"Boo.Lang", "HalvoScript.Lang", "mscorlib", "HalvoEngine", kGameScriptModule};
    std::vector<std::string>& modules = Modules();
    modules.assign(std::begin(kModules), std::end(kModules));
}

const std::vector<std::string>& GetRegisteredMonoModules()
{
    return Modules();
}
