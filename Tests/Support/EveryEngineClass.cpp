#include "Tests/Support/EveryEngineClass.h"

#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Tests/Support/LoopbackAudio.h"
#include "Tools/AssetWriter/ByteArraySwappers.h"

#include <gtest/gtest.h>

void KeepEveryEngineClass()
{
    InstallEngineLayers();
    InstallLoopbackAudioDevice();
    // The keep-alive lines have their own test; here they would only clutter the output.
    testing::internal::CaptureStdout();
    CallClassKeepAliveFunctions();
    // Files are written in both byte orders with the engine classes' own rules.
    InstallEngineByteArraySwappers();
    testing::internal::GetCapturedStdout();
}
