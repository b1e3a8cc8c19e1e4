#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"

#include "Tools/AssetWriter/ManagedAssemblies.h"

std::vector<std::string> ProbeArguments(const std::vector<std::string>& behaviours)
{
    std::vector<std::string> arguments = {"--test-scripts", GetBuiltAssemblyPath("PlayerTestScripts.dll")};
    for (const std::string& behaviour : behaviours)
    {
        arguments.push_back("--test-behaviour");
        arguments.push_back(behaviour);
    }
    return arguments;
}
