#pragma once
// The engine without graphics, as the player brings it up before the first scene, without the
// line per class the class-keeping calls print. Include it from the one source file of a
// benchmark program.
#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Tools/AssetWriter/ByteArraySwappers.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

inline void RegisterClassesQuietly()
{
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    InstallEngineLayers();
    CallClassKeepAliveFunctions();
    // Files are written in both byte orders with the engine classes' own rules.
    InstallEngineByteArraySwappers();
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    close(null);
    InitializeEngineNoGraphics();
}
