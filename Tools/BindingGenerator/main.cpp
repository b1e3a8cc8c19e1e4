// halvo-bindgen <catalogue> <output folder>
// Writes, from the catalogue of internal calls, the registration table of every binding unit
// (Runtime/Export/Generated/<unit>.gen.cpp), the table of units, and the engine assembly's
// declarations: its own (InternalCalls.gen.cs) and those of its test flavour, which declares every
// call (InternalCallsTest.gen.cs, compiled in place of the first). A catalogue that fails its
// checks stops the build. Files whose text is unchanged are left alone, so an edit of one row
// recompiles what that row touches and nothing else.
#include "Tools/BindingGenerator/BindingWriter.h"
#include "Tools/BindingGenerator/InternalCallCatalogue.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace bindings;

namespace
{
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (in)
    {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
    {
        std::fprintf(stderr, "halvo-bindgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    mkdir(path.c_str(), 0777);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: halvo-bindgen <InternalCalls.tsv> <output folder>\n");
        return 2;
    }
    std::vector<InternalCall> calls;
    std::string error;
    if (!ReadCatalogue(argv[1], calls, error))
    {
        std::fprintf(stderr, "halvo-bindgen: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> problems = CheckCatalogue(calls);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s: %s\n", argv[1], problem.c_str());
    if (!problems.empty())
        return 1;

    bool ok = true;
    for (const GeneratedFile& file : GenerateBindingFiles(calls))
    {
        std::string path = std::string(argv[2]) + "/" + file.path;
        MakeFolders(path.substr(0, path.rfind('/')));
        ok = WriteIfChanged(path, file.text) && ok;
    }
    return ok ? 0 : 1;
}
