// Writes the well-formed seed inputs of the texture fuzz program into a folder.
#include "Tests/Graphics/Support/TextureFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, TextureFuzz::TextureSeeds());
}
