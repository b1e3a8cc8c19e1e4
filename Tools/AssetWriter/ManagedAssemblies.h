#pragma once
// The managed assemblies a Data folder needs, as the build compiled them (each with its ".mdb"
// symbol file beside it), and their copying into a Data folder.
#include <string>
#include <vector>

// The folder the build wrote the assemblies to.
const std::string& GetBuiltManagedFolder();
// The assembly of that file name in the build folder.
std::string GetBuiltAssemblyPath(const std::string& fileName);

// What the player loads from every Data folder: the domain-load assembly, the engine's
// scripting interface and the game's scripts.
extern const char* const kDomainLoadAssembly;
extern const char* const kEngineAssembly;
extern const char* const kGameScriptsAssembly;
const std::vector<std::string>& GetPlayerAssemblies();

// Copies the assemblies of those file names and their symbol files into the folder. False with a
// message naming the file when one cannot be read or written.
bool CopyManagedAssemblies(const std::string& dataFolder, const std::vector<std::string>& fileNames, std::string* error = nullptr);

// The engine assembly's test flavour, which declares every internal call; test programs load it in
// place of the engine assembly, under the engine assembly's file name.
extern const char* const kEngineTestFlavourAssembly;
// Copies the built assembly (and its symbol file) into the folder under another file name.
bool CopyManagedAssemblyAs(const std::string& dataFolder, const std::string& builtName, const std::string& fileName,
                           std::string* error = nullptr);

// Copies an assembly from anywhere into the folder under its own file name, with its symbol file
// when one lies beside it. False with a message naming the file when it cannot be read or written.
bool CopyAssemblyFile(const std::string& assemblyPath, const std::string& dataFolder, std::string* error = nullptr);
