// Writes the build's small assemblies, the seed inputs of the assembly check's fuzz program, into
// a folder.
#include "Tests/Mono/Support/AssemblyCheckFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, AssemblyCheckFuzz::AssemblySeeds());
}
