// Writes the well-formed seed inputs of the audio clip fuzz program into a folder.
#include "Tests/Audio/Support/AudioClipFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, AudioClipFuzz::AudioClipSeeds());
}
