// halvo-layercheck <source root> <layer table>
// Fails, naming file, line and both layers, when a file of the engine includes a file of a higher
// layer; naming file, line and the header when it includes a system header that the table keeps
// from its layer; and when a folder of the engine has no place in the table. Run by CTest on every
// build.
#include "Tools/LayerCheck/LayerTable.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: halvo-layercheck SOURCE_ROOT LAYER_TABLE\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in)
    {
        std::fprintf(stderr, "halvo-layercheck: cannot read the layer table %s\n", argv[2]);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    layers::LayerTable table;
    std::string error;
    if (!layers::ParseLayerTable(text.str(), table, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }

    const layers::CheckResult result = layers::CheckIncludes(argv[1], table);
    size_t headers = 0;
    for (const layers::Violation& violation : result.violations)
    {
        std::printf("%s\n", violation.Describe(table).c_str());
        headers += violation.header.empty() ? 0 : 1;
    }
    for (const std::string& unit : result.unplacedUnits)
        std::printf("%s: the folder %s has no layer; give it one\n", argv[2], unit.c_str());
    std::printf("halvo-layercheck: %d files, %d includes, %zu upward, %zu system headers out of place, %zu folders without a layer\n",
        result.filesRead, result.includesRead, result.violations.size() - headers, headers, result.unplacedUnits.size());
    return result.violations.empty() && result.unplacedUnits.empty() ? 0 : 1;
}
