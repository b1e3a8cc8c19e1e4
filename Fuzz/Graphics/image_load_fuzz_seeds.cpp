// Writes the well-formed seed inputs of the image loading fuzz program into a folder.
#include "Tests/Graphics/Support/ImageFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, ImageFuzz::ImageSeeds());
}
