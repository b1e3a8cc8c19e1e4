#pragma once
// The managed runtime trusts the files it opens: a damaged header, stream or table row makes it
// assert or read past its buffers. Every assembly is checked here before the runtime sees it:
// the image's headers and sections, the metadata root and its streams, and every row of every
// table, each index within the table or heap it names, each method body's header within its
// section. What lies within those bounds (instructions, signature contents, resource data) can
// still be damaged; the runtime reads those later, method by method.
#include <cstddef>
#include <string>
#include <vector>

// Empty when the image is whole, else what is wrong with it, as a phrase ("its metadata table
// MethodDef row 12 names string 90000 beyond its string heap of 4100 bytes"). The names of the
// assemblies a whole image refers to go into references when it is given.
std::string CheckManagedAssemblyImage(const void* data, size_t size, std::vector<std::string>* references = nullptr);

// The runtime's symbol files ("X.dll.mdb") give an assembly's exceptions their files and lines.
// Empty when the bytes are a whole symbol file of the module whose 16-byte identity is given, else
// why not, as what continues "The symbol file '...' " ("is cut short: it holds 7107 of the 11845
// bytes its header gives").
std::string CheckSymbolFile(const std::string& bytes, const unsigned char* moduleGuid);
// An empty symbol file for that module: a table of no methods, which the runtime takes in place of
// one that cannot be used, and then does not look for the file itself.
std::string MakeEmptySymbolFile(const unsigned char* moduleGuid);
