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

// Reads the arguments after the program name. False with a message when they make no sense (an
// option given twice among them); "--help" succeeds with help set and nothing else checked.
bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions& options, std::string& error);

// How the run writes a file it is asked to: in place (the sound recording, which a device can
// take too), removed when its writing fails (the screenshot), or written beside it and renamed
// over it (the preferences). The last two would remove or replace whatever stands there, so only
// a regular file may.
enum OutputFileWriting
{
    kWrittenInPlace,
    kRemovedOnFailure,
    kReplacedFromBeside,
};

// Whether a file the run will write, named by an absolute path, can be written, found out before
// the run: empty when it can, else why not, as the end of a sentence ("the folder '/x' does not
// exist"). Its folder must be there, and the file either there and writable (no folder, no named
// pipe that nothing reads, and for the writings that remove or replace it nothing but a regular
// file) or one the system will make. Nothing is left behind or changed.
std::string CheckOutputFile(const std::string& path, OutputFileWriting writing);

// The text "--help" prints.
const char* GetHostUsage();
