// Writes the well-formed seed inputs of the mesh fuzz program into a folder.
#include "Tests/Filters/Support/MeshFuzzTarget.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    // The result is ignored because a folder that already exists also makes mkdir fail; one that
    // could not be made shows at the first fopen, which ends the run with 1.
    mkdir(folder.c_str(), 0755);
    const std::vector<std::vector<uint8_t>> seeds = MeshFuzz::MeshSeeds();
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = folder + "/seed" + std::to_string(i);
        // "wb" empties an existing file, so a second run replaces seed0 onwards.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
    }
    return 0;
}
