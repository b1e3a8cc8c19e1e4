// libFuzzer entry: stored particle settings and a written particle array, stepped and drawn.
#include "Tests/Filters/Support/ParticleFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParticleFuzz::StepParticleInput(data, size);
    return 0;
}
