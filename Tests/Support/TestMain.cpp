// The main of the test programs above the core: tests never read or write the user's own
// preferences, sound goes to the loopback device and asset files are written with the engine
// classes' byte-order rules. Before the classes register, the libraries the program links install
// into the layers below them, from the top down, as the player's start-up has them do.
// HALVO_TEST_TIER 1 programs link the libraries below the physics kit, 2 those below the script
// host, and 3 the whole engine, which also keeps every engine class, as the player does.
#include "PlatformDependent/LinuxPlayer/GLDriverThreads.h"
#include "Runtime/Misc/UserDefaults.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestProgram.h"
#if HALVO_TEST_TIER >= 3
#include "Tests/Support/EveryEngineClass.h"
#else
#include "External/varnix/Library/VarnixInstalls.h"
#include "Runtime/Camera/CameraInstalls.h"
#if HALVO_TEST_TIER >= 2
#include "Runtime/Dynamics/DynamicsInstalls.h"
#endif
#include "Runtime/Input/InputInstalls.h"
#include "Runtime/Misc/MiscInstalls.h"
#include "Runtime/Shaders/ShadersInstalls.h"
#include "Tests/Support/LoopbackAudio.h"
#include "Tools/AssetWriter/ByteArraySwappers.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
#if HALVO_TEST_TIER < 3
void PrepareLinkedClasses()
{
#if HALVO_TEST_TIER >= 2
    InstallDynamicsIntoLowerLayers();
#endif
    InstallCameraIntoLowerLayers();
    InstallShadersIntoLowerLayers();
    InstallVarnixIntoLowerLayers();
    InstallMiscIntoLowerLayers();
    InstallInputIntoLowerLayers();
    InstallLoopbackAudioDevice();
    InstallEngineByteArraySwappers();
}
#endif
}

int main(int argc, char** argv)
{
    // The tests' GL contexts draw as the player's do, chosen before the program starts a thread.
    ChooseGLDriverThreads();
    testing::InitGoogleTest(&argc, argv);
    Halvo::PrepareTestProgram();
    // In the run folder, which goes after the store's own save at exit: the program made it first.
    SetUserDefaultsFilePath(GetTestRunFolder() + "/prefs-" + std::to_string(getpid()));
#if HALVO_TEST_TIER >= 3
    SetEngineClassPreparation(&KeepEveryEngineClass);
#else
    SetEngineClassPreparation(&PrepareLinkedClasses);
#endif
    return RUN_ALL_TESTS();
}
