#pragma once
// The Linux host's command line: what halvo-player is asked to run and how.
#include <string>
#include <vector>

// Everything the command line chose; the defaults run the bundle in a window until it is closed.
struct HostOptions
{
    std::string bundleFolder;
    bool headless = false;
    // Frames to run before quitting cleanly; -1 runs until the window closes or a signal arrives.
    long frameLimit = -1;
    std::string inputFile;
    std::string prefsFile;
    bool fixedClock = false;
    // A PNG of the last frame drawn, written before quitting.
    std::string screenshotFile;
    // A wave file that takes the sound of a fixed-clock run, mixed in step with its frames.
    std::string soundFile;
    // Print how long start-up took, from the start of main to the first frame presented.
    bool timing = false;
    bool help = false;
};

// Exit statuses of the host besides the engine's own 0 (clean quit) and 1 (start-up failed).
enum
{
    kHostExitUsage = 2,
    // The run quit cleanly but the screenshot or the sound it was asked for could not be written.
    kHostExitScreenshot = 3,
};

// Reads the arguments after the program name. False with a message when they make no sense;
// "--help" succeeds with help set and nothing else checked.
bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions& options, std::string& error);

// The text "--help" prints.
const char* GetHostUsage();
