// Writes the seed inputs of the web data file fuzz programs into a folder: the small files of the
// tests and any web data files named after the folder (such as the data builder's
// Web/Showcase.halvoweb). fuzz_web_stream's inputs start with two bytes of chunk size: its seeds
// are these with "\x00\x01" (a chunk of 257 bytes) in front.
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Misc/Support/WebStreamFuzzTarget.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"

#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    EnsureEngineClassesRegistered();
    PathNamePersistentManager manager(0, 2);
    std::vector<std::vector<uint8_t>> seeds = WebStreamFuzz::WebStreamSeeds();
    for (int i = 2; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return WriteFuzzSeedsMain(argc > 2 ? 2 : argc, argv, seeds);
}
