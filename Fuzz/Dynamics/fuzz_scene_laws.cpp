// libFuzzer entry: a scene's text, or any bytes as a seed, run on the components beside the
// Bullet library alone and held to the laws every scene keeps.
#include <cstdio>
#include <cstdlib>

#include "Tests/Dynamics/Support/SceneLaws.h"
#include "Tests/Support/FuzzCorpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheckAt(SceneLaws::FuzzOne(data, size), "fuzz_scene_laws", "the scene keeps every law");
    return 0;
}
