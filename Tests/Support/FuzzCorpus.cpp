#include "Tests/Support/FuzzCorpus.h"

#include <dirent.h>
#include <fstream>
#include <iterator>

std::vector<std::vector<uint8_t>> ReadFuzzCorpus(const std::string& folder)
{
    const std::string source = __FILE__;
    const std::string path = source.substr(0, source.rfind("/Tests/")) + "/Fuzz/" + folder;
    std::vector<std::vector<uint8_t>> files;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return files;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(path + "/" + entry->d_name, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    closedir(dir);
    return files;
}
