// Writes the seed inputs of the material read fuzz program into a folder, the materials and
// shaders of the asset files named after it among them.
#include "Tests/Shaders/Support/MaterialReadFuzzTarget.h"

#include "Tests/Support/StoredObjectFuzz.h"

int main(int argc, char** argv)
{
    return StoredObjectFuzz::WriteSeedsMain(argc, argv, &MaterialReadFuzz::MaterialSeeds);
}
