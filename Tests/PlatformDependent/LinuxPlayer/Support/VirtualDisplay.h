#pragma once
// An X server of the test's own (Xvfb) for the tests that run the player in a real window, with
// xdotool to focus, click and drag, and the window manager's close request.
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <cstdint>
#include <string>
#include <vector>

class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts the server on a free display; false when Xvfb or xdotool is missing or it did not come up.
    bool Start();
    // "DISPLAY=:N", for the programs run on it.
    std::string Environment() const { return "DISPLAY=" + m_Display; }

    // Runs xdotool on this display: the first line it printed, or empty when it failed.
    std::string Xdotool(const std::vector<std::string>& arguments) const;
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW); false when the
    // request could not be sent.
    bool AskWindowToClose(const std::string& window) const;
    // The window's pixels as the server holds them, red, green and blue, top row first; empty
    // when they cannot be read.
    std::vector<uint8_t> ReadWindowPixels(const std::string& window, int width, int height) const;
    // Shows a white window over the whole screen and takes it away again: the windows it covered
    // are asked to redraw what it hid. False when that could not be done.
    bool PassWindowOverScreen() const;

private:
    ChildProcess m_Server;
    std::string m_Display;
};
