// Writes the seed inputs of the shader parse fuzz program into a folder.
#include "Tests/Shaders/Support/ShaderParseFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, ShaderParseFuzz::ShaderSeeds());
}
