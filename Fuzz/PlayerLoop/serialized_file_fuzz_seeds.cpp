// Writes the well-formed seed inputs of the asset-file fuzz program into a folder, normally
// Fuzz/PlayerLoop/corpus/serialized_file.
#include "Tests/PlayerLoop/Support/SerializedFileFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, SerializedFileFuzz::AssetFileSeeds());
}
