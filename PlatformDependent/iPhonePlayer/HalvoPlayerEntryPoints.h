#pragma once
// The player's entry points: the plain functions through which the application host drives the
// engine (start-up, one input step and one frame per tick, pause, quit, touches and the
// accelerometer), and the two functions that the host installs for the engine to call back.
// Everything here runs on the host's main thread, one call at a time.
#include "PlatformDependent/iPhonePlayer/HalvoInputEntryPoints.h"
#include "Runtime/Serialize/SerializeTypes.h"

// Starts the engine on the bundle folder (UTF-8): its "Data" folder holds "mainData" and the
// levels. Returns only when every step succeeded; otherwise prints the stage that failed and
// ends the process with exit status 1. Called once per process.
void HalvoInitApplication(const char* bundlePath);
// One frame; does nothing while the player is paused. The host calls HalvoInputProcess first.
void HalvoPlayerLoop();
// The application lost (true) or regained (false) the foreground.
void HalvoPause(bool pause);
// Quits: the scripts hear "OnApplicationQuit", the preferences are written out. The quit cannot
// be cancelled and the engine's objects stay; the host calls nothing afterwards.
void HalvoCleanup();

// What the frame just presented cost, handed to the host with it. The section times are host
// clock ticks; the last four figures come from the graphics device.
struct HalvoFrameStats
{
    UInt64 fixedBehaviourTime;
    UInt64 physicsTime;
    UInt64 behaviourTime;
    UInt64 delayedCallTime;
    UInt64 skinningTime;
    UInt64 animationTime;
    UInt64 renderTime;
    SInt32 fixedStepCount;
    UInt64 drawTime;
    SInt32 drawCalls;
    SInt32 triangles;
    SInt32 vertices;
};

// The two functions every host defines for the engine to call back (the Linux host's are
// OpenEAGL_HalvoCallback and PresentContext_HalvoCallback); the host installs them. The default
// host opens no surface.
struct PlayerHostHooks
{
    // Opens the window surface: a window, an OpenGL ES 1.1 context made current and a
    // framebuffer with colour and depth buffers bound. On success writes the surface size in
    // pixels and returns true; on failure returns false and writes nothing.
    bool (*openSurface)(SInt32* width, SInt32* height);
    // Shows the frame just drawn; the host may ignore the statistics.
    void (*presentContext)(const HalvoFrameStats* stats);
};
// Null puts the default back.
void SetPlayerHostHooks(const PlayerHostHooks* hooks);
