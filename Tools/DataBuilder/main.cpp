// halvo-databuilder: writes the sample game's bundle folder for halvo-player.
#include "Runtime/Mono/ManagedSanitizerOptions.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// The builder starts the managed runtime to store the script components' fields.
extern "C" const char* __lsan_default_suppressions()
{
    return HALVO_MANAGED_LSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::printf("Usage: halvo-databuilder BUNDLE_DIR\n"
                    "Writes the sample game into BUNDLE_DIR/Data (\"mainData\", \"level0\", \"level1\" and\n"
                    "the built-in resources), making the folders when missing. Run it with\n"
                    "halvo-player BUNDLE_DIR.\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-')
    {
        std::fprintf(stderr, "Usage: halvo-databuilder BUNDLE_DIR\n");
        return 2;
    }
    std::string error;
    if (!WriteSampleBundle(argv[1], error))
    {
        std::fprintf(stderr, "halvo-databuilder: %s\n", error.c_str());
        return 1;
    }
    std::printf("halvo-databuilder: wrote %s/Data\n", argv[1]);
    return 0;
}
