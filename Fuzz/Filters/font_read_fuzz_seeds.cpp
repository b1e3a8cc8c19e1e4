// Writes the seed inputs of the font read fuzz program into a folder, the fonts of the asset
// files named after it among them.
#include "Tests/Filters/Support/FontReadFuzzTarget.h"

#include "Tests/Support/StoredObjectFuzz.h"

int main(int argc, char** argv)
{
    return StoredObjectFuzz::WriteSeedsMain(argc, argv, &FontReadFuzz::FontSeeds);
}
