#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <iterator>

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
