// Writes the well-formed seed inputs of both fuzz programs into <folder>/read_type_tree and
// <folder>/safe_binary_read.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "Tests/Serialize/Support/SerializeFuzzTargets.h"

static void WriteAll(const std::string& folder, const std::vector<std::vector<UInt8>>& seeds)
{
    mkdir(folder.c_str(), 0755);
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        std::string path = folder + "/seed" + std::to_string(i);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            continue;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    WriteAll(root + "/read_type_tree", SerializeFuzz::TypeTreeSeeds());
    WriteAll(root + "/safe_binary_read", SerializeFuzz::SafeReadSeeds());
    return 0;
}
