#pragma once
// The Linux application host: owns the process in place of the phone's application object. It
// registers the classes and managed modules, starts the player on the bundle folder, drives one
// input step and one frame per 1/60 s tick, pauses and resumes with the window's focus, feeds
// touches from SDL or the input script, and quits through the player's clean-up on a closed
// window, SIGINT, SIGTERM or the frame limit. It also defines the two host callbacks, which
// InstallLinuxPlayerIntoLowerLayers installs for the player's entry points.
#include "Runtime/Serialize/SerializeTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The whole program: returns the process's exit status (0 after a clean quit, 1 when the player
// could not start, 2 for a bad command line or input file). mainStartTicks, on the host clock, is
// where the start-up that "--timing" reports began.
int HalvoHostMain(int argc, char** argv, uint64_t mainStartTicks);

// For programs that run the frames themselves (the game benchmark): the host started as
// halvo-player starts it on these arguments (the command line without the program name), up to
// its frame loop. False, after printing why, for a bad command line or a second host; a player
// that cannot start ends the process as it does in halvo-player.
bool StartLinuxHostWithoutLoop(const std::vector<std::string>& arguments);
// A tick of the loop is BeginLinuxHostTick (the tick's scripted events and the input step),
// HalvoPlayerLoop, then EndLinuxHostTick (the accelerometer watchdog, the window's orientation).
void BeginLinuxHostTick();
void EndLinuxHostTick();

struct HalvoFrameStats;
// The host callbacks: the window surface (or the headless context's) and its present.
bool OpenEAGL_HalvoCallback(SInt32* width, SInt32* height);
void PresentContext_HalvoCallback(const HalvoFrameStats* stats);
// Where scripts' web addresses go: the run's log when the host runs headless, with no desktop to
// open them on; the desktop's opener otherwise.
void OpenURLFromHost(const std::string& url);
