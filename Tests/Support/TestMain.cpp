// The main of the test programs above the core: tests never read or write the user's own
// preferences, sound goes to the loopback device and asset files are written with the engine
// classes' byte-order rules. HALVO_TEST_TIER 2 (the programs that link the whole engine) also keeps
// every engine class, as the player does.
#include "Runtime/Misc/UserDefaults.h"
#include "Tests/Support/EngineClasses.h"
#if HALVO_TEST_TIER >= 2
#include "Tests/Support/EveryEngineClass.h"
#else
#include "Tests/Support/LoopbackAudio.h"
#include "Tools/AssetWriter/ByteArraySwappers.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string gTestPrefsPath;
// Registered before anything can use the store, so it runs after the store's own exit save.
void RemoveTestPrefs() { unlink(gTestPrefsPath.c_str()); }

#if HALVO_TEST_TIER < 2
void PrepareLinkedClasses()
{
    InstallLoopbackAudioDevice();
    InstallEngineByteArraySwappers();
}
#endif
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* tmp = getenv("TMPDIR");
    gTestPrefsPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvo-test-prefs-" + std::to_string(getpid());
    atexit(RemoveTestPrefs);
    SetUserDefaultsFilePath(gTestPrefsPath);
#if HALVO_TEST_TIER >= 2
    SetEngineClassPreparation(&KeepEveryEngineClass);
#else
    SetEngineClassPreparation(&PrepareLinkedClasses);
#endif
    return RUN_ALL_TESTS();
}
