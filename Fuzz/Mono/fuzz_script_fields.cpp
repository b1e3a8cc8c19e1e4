// libFuzzer entry: script data read into a stored behaviour of a kept script, with the managed
// runtime running.
#include "Tests/Mono/Support/ScriptFieldsFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptFieldsFuzz::ReadScriptFieldsInput(data, size);
    return 0;
}
