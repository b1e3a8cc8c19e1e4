// Writes the seed inputs of the particle step fuzz program into a folder, normally
// Fuzz/Filters/corpus/particle_step.
#include "Tests/Filters/Support/ParticleFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeedsMain(argc, argv, ParticleFuzz::ParticleStepSeeds());
}
