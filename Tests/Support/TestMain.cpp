// The main of the test programs above the lower libraries: tests never read or write the user's
// own preferences, every engine class is kept and sound goes to the loopback device.
#include "Runtime/Misc/UserDefaults.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/EveryEngineClass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string gTestPrefsPath;
// Registered before anything can use the store, so it runs after the store's own exit save.
void RemoveTestPrefs() { unlink(gTestPrefsPath.c_str()); }
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* tmp = getenv("TMPDIR");
    gTestPrefsPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvo-test-prefs-" + std::to_string(getpid());
    atexit(RemoveTestPrefs);
    SetUserDefaultsFilePath(gTestPrefsPath);
    SetEngineClassPreparation(&KeepEveryEngineClass);
    return RUN_ALL_TESTS();
}
