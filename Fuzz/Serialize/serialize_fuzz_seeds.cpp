// Writes the well-formed seed inputs of both fuzz programs into <folder>/read_type_tree and
// <folder>/safe_binary_read; with asset files after the folder (the files halvo-databuilder
// writes), their stored trees and objects are written as "<file>-tree<n>" and "<file>-object<n>"
// instead.
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "Tests/Serialize/Support/SerializeFuzzTargets.h"

// Numbers the seeds from 0 within the folder. The parent must already exist, as mkdir makes only
// the last part of a path; main makes the root first.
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

// A file that cannot be opened gives the same empty result as an empty file, so main leaves it to
// SeedsFromAssetFile to refuse either.
static std::vector<UInt8> ReadFile(const std::string& path)
{
    std::vector<UInt8> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    UInt8 buffer[65536];
    size_t got;
    // A read may fill only part of the buffer, so just the bytes got are appended: a file of 70000
    // bytes comes as 65536 and then 4464.
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    return bytes;
}

// The prefix keeps the seeds of several asset files apart in one folder, where plain numbers would
// overwrite each other.
static void WriteNamed(const std::string& folder, const std::string& prefix, const std::vector<std::vector<UInt8>>& seeds)
{
    mkdir(folder.c_str(), 0755);
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        FILE* f = std::fopen((folder + "/" + prefix + std::to_string(i)).c_str(), "wb");
        if (f == nullptr)
            continue;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder> [asset file...]\n", argv[0]);
        return 1;
    }
    std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    if (argc == 2)
    {
        WriteAll(root + "/read_type_tree", SerializeFuzz::TypeTreeSeeds());
        WriteAll(root + "/safe_binary_read", SerializeFuzz::SafeReadSeeds());
        return 0;
    }
    for (int i = 2; i < argc; ++i)
    {
        // Fresh for each asset file, so its numbering restarts at 0. What earlier files gave is
        // already on disk if a later one is refused.
        std::vector<std::vector<UInt8>> trees, objects;
        if (!SerializeFuzz::SeedsFromAssetFile(ReadFile(argv[i]), trees, objects))
        {
            std::fprintf(stderr, "%s: not a readable asset file\n", argv[i]);
            return 1;
        }
        std::string name = argv[i];
        // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
        // "Data/level 0" ends as "level_0", so its first tree is "level_0-tree0".
        name = name.substr(name.rfind('/') + 1);
        for (char& c : name)
            if (c == ' ')
                c = '_';
        WriteNamed(root + "/read_type_tree", name + "-tree", trees);
        WriteNamed(root + "/safe_binary_read", name + "-object", objects);
    }
    return 0;
}
