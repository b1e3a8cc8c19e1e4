// Writes the well-formed seed inputs of the clip fuzz program into a folder.
#include "Tests/Animation/Support/ClipFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, ClipFuzz::ClipSeeds());
}
