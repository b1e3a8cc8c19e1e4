#pragma once
// Turns the catalogue into source text: the registration table of every binding unit, the table of
// units, the engine assembly's declarations, its own and those of its test flavour (which declares
// every call and is compiled in place of the first), and the test scripts' table of record calls
// (RecordCallCases.h). How each call is declared comes from DeclaredCall.h.
#include "Tools/BindingGenerator/InternalCallCatalogue.h"

#include <string>
#include <vector>

namespace bindings
{

struct GeneratedFile
{
    std::string path; // relative to the output folder
    std::string text;
};

// Expects a catalogue that passed CheckCatalogue.
std::vector<GeneratedFile> GenerateBindingFiles(const std::vector<InternalCall>& calls);

} // namespace bindings
