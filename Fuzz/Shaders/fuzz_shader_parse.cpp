// libFuzzer entry: shader text scanned and parsed, unlinked and linked. Run it with the keyword
// dictionary beside it: -dict=Fuzz/Shaders/shader_parse.dict
#include "Tests/Shaders/Support/ShaderParseFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused text logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShaderParseFuzz::ParseShaderInput(data, size);
    return 0;
}
