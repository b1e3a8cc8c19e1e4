// Writes the well-formed seed inputs of the mesh fuzz program into a folder.
#include "Tests/Graphics/Support/MeshFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, MeshFuzz::MeshSeeds());
}
