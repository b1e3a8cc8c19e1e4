// Writes the well-formed seed inputs of the mesh cooking fuzz program into a folder.
#include "Tests/Dynamics/Support/MeshCookFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, MeshCookFuzz::MeshCookSeeds());
}
