/*
 * Moves fuzz inputs between disk and the targets: it reads kept corpora, writes seed files, and
 * runs targets on whole or damaged inputs. Replays report progress to the test program as they go.
 * Problems with a corpus become test failures, while a broken invariant in a target ends the
 * process.
 */
#include "Tests/Support/FuzzCorpus.h"

#include "Tests/Support/TestProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

std::string SourceTreePath(const std::string& relative)
{
    return std::string(HALVO_SOURCE_DIR) + "/" + relative;
}

std::vector<std::vector<uint8_t>> ReadFuzzCorpus(const std::string& folder)
{
    const std::string path = SourceTreePath("Fuzz/" + folder);
    std::vector<std::vector<uint8_t>> files;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
    {
        ADD_FAILURE() << "the kept corpus " << path << " cannot be read";
        return files;
    }
    while (dirent* entry = readdir(dir))
    {
        // Skips the "." and ".." entries along with hidden files, none of which are inputs.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(path + "/" + entry->d_name, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    closedir(dir);
    if (files.empty())
        ADD_FAILURE() << "the kept corpus " << path << " is empty";
    return files;
}

void ReplayFuzzInputs(const std::vector<std::vector<uint8_t>>& inputs, const std::function<void(const uint8_t*, size_t)>& target)
{
    for (const std::vector<uint8_t>& input : inputs)
    {
        target(input.data(), input.size());
        Halvo::NoteTestProgress();
    }
}

void ReplayFuzzCorpus(const std::string& folder, const std::function<void(const uint8_t*, size_t)>& target)
{
    ReplayFuzzInputs(ReadFuzzCorpus(folder), target);
}

int WriteFuzzSeedsMain(int argc, char** argv, const std::vector<std::vector<uint8_t>>& seeds)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    return WriteFuzzSeeds(argv[0], argv[1], seeds);
}

int WriteFuzzSeeds(const char* program, const std::string& folder, const std::vector<std::vector<uint8_t>>& seeds)
{
    // Makes the folder one level at a time, parents first. The search starts at index 1 so that a
    // leading slash does not yield an empty name: "/a/b" gives "/a" and then "/a/b". The last
    // round has no slash left, and substr with npos takes the whole path.
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        // A level that already exists is fine, so seeds can be written again into the same folder.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        {
            std::fprintf(stderr, "%s: cannot make %s: %s\n", program, part.c_str(), std::strerror(errno));
            return 1;
        }
        if (slash == std::string::npos)
            break;
    }
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = folder + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(seeds[i].data(), 1, seeds[i].size(), file) == seeds[i].size();
        // The file is closed even after a short write, because fclose is tested before the written
        // flag. Closing can itself fail when buffered data cannot be flushed, so its result counts
        // too.
        if (file == nullptr || std::fclose(file) != 0 || !written)
        {
            std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
            return 1;
        }
    }
    return 0;
}

void ReplayDamagedSeed(const std::vector<uint8_t>& seed, const std::function<void(const uint8_t*, size_t)>& target, size_t wholeBytes,
    size_t stride)
{
    target(seed.data(), seed.size());
    // The step grows with the seed: 400 bytes give a step of 11 and lengths 1, 12, 23 and so on,
    // while seeds under 40 bytes are cut at each length.
    for (size_t length = 1; length < seed.size(); length += 1 + seed.size() / 40)
        target(seed.data(), length);
    // Byte 0 keeps its value, so a target that reads its mode there stays on the same path. With
    // the defaults the index runs 1, 2, up to 256, then 353 and 450. The stride must be at least 1
    // for the loop to advance.
    for (size_t i = 1; i < seed.size(); i += i < wholeBytes ? 1 : stride)
    {
        // The cast wraps the successor, so 0xFF becomes 0.
        for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)})
        {
            std::vector<uint8_t> damaged = seed;
            damaged[i] = replacement;
            target(damaged.data(), damaged.size());
        }
    }
    Halvo::NoteTestProgress();
}

void FuzzCheckAt(bool condition, const char* target, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s fuzz target: %s\n", target, what);
    std::abort();
}
