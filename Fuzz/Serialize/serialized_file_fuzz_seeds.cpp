// Writes the well-formed seed inputs of the asset-file fuzz program into a folder, normally
// Fuzz/Serialize/corpus/serialized_file.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "Tests/Serialize/Support/SerializedFileFuzzTarget.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    std::string folder = argv[1];
    // Makes only the last part of the path, so its parents must exist; failure because the folder
    // is already there does no harm.
    mkdir(folder.c_str(), 0755);
    std::vector<std::vector<UInt8>> seeds = SerializedFileFuzz::AssetFileSeeds();
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        std::string path = folder + "/seed" + std::to_string(i);
        // Opening with "wb" cuts an older seed to nothing first, so no tail of a longer one is
        // left behind.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            continue;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
    }
    return 0;
}
