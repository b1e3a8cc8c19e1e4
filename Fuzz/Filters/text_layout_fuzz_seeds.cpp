// Writes the seed inputs of the text layout fuzz program into a folder.
#include "Tests/Filters/Support/TextLayoutFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, TextLayoutFuzz::TextLayoutSeeds());
}
