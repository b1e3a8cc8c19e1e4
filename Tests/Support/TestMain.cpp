// The main of every test program: tests never read or write the user's own preferences.
#include "Runtime/Misc/UserDefaults.h"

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
    return RUN_ALL_TESTS();
}
