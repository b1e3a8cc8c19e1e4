/*
 * Copies built managed assemblies, with their ".mdb" symbol files, from the build's output folder
 * or a given path into a player's data folder. The three copy functions differ in how they choose
 * source and target names, and all go through CopyFileContents, which reports the first failure
 * through the optional error string. Files copied before a failure stay where they are.
 */
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

const char* const kDomainLoadAssembly = "HalvoDomainLoad.exe";
const char* const kEngineAssembly = "HalvoEngine.dll";
const char* const kGameScriptsAssembly = "GameScripts.dll";
const char* const kEngineTestFlavourAssembly = "TestFlavour/HalvoEngine.dll";

namespace
{
bool CopyFileContents(const std::string& from, const std::string& to, std::string* error)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
    {
        if (error != nullptr)
            *error = "cannot read the assembly " + from + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << bytes.str();
    // Closing flushes the buffered bytes, so a write that fails only then, as on a full disk,
    // still shows in the check below.
    out.close();
    if (!out)
    {
        if (error != nullptr)
            *error = "cannot write " + to;
        return false;
    }
    return true;
}
}

const std::string& GetBuiltManagedFolder()
{
    static const std::string folder = HALVO_MANAGED_DIR;
    return folder;
}

std::string GetBuiltAssemblyPath(const std::string& fileName)
{
    return AppendPathName(GetBuiltManagedFolder(), fileName);
}

const std::vector<std::string>& GetPlayerAssemblies()
{
    static const std::vector<std::string> assemblies = {kDomainLoadAssembly, kEngineAssembly, kGameScriptsAssembly};
    return assemblies;
}

bool CopyManagedAssemblies(const std::string& dataFolder, const std::vector<std::string>& fileNames, std::string* error)
{
    for (const std::string& name : fileNames)
    {
        // Here the symbol file is required: for "GameScripts.dll" a missing "GameScripts.dll.mdb"
        // fails the call. A folder within the name is kept in the target path.
        for (const std::string& file : {name, name + ".mdb"})
        {
            if (!CopyFileContents(GetBuiltAssemblyPath(file), AppendPathName(dataFolder, file), error))
                return false;
        }
    }
    return true;
}

// Lets a built file take another's name: kEngineTestFlavourAssembly copied as kEngineAssembly
// lands directly in the data folder, replacing any engine assembly there. The symbols are renamed
// to match, and are not tried if the assembly itself fails.
bool CopyManagedAssemblyAs(const std::string& dataFolder, const std::string& builtName, const std::string& fileName,
                           std::string* error)
{
    return CopyFileContents(GetBuiltAssemblyPath(builtName), AppendPathName(dataFolder, fileName), error) &&
           CopyFileContents(GetBuiltAssemblyPath(builtName + ".mdb"), AppendPathName(dataFolder, fileName + ".mdb"), error);
}

bool CopyAssemblyFile(const std::string& assemblyPath, const std::string& dataFolder, std::string* error)
{
    // Folders in the source path are dropped, so the assembly lands directly in the data folder.
    const std::string fileName = GetLastPathNameComponent(assemblyPath);
    if (!CopyFileContents(assemblyPath, AppendPathName(dataFolder, fileName), error))
        return false;
    // Without its symbol file an assembly still runs; its exceptions only lose their line numbers.
    const std::string symbols = assemblyPath + ".mdb";
    if (!std::ifstream(symbols, std::ios::binary))
        return true;
    return CopyFileContents(symbols, AppendPathName(dataFolder, fileName + ".mdb"), error);
}
