#include "Tests/PlatformDependent/LinuxPlayer/Support/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

// Last: Xlib defines plain words such as Bool and None as macros.
#include <X11/Xlib.h>

namespace
{
const char* const kXvfb = "/usr/bin/Xvfb";
const char* const kXdotool = "/usr/bin/xdotool";
}

VirtualDisplay::~VirtualDisplay()
{
    // Ended politely, so that it takes its lock file and socket away.
    m_Server.Signal(SIGTERM);
    m_Server.Wait(30.0);
}

bool VirtualDisplay::Start()
{
    if (access(kXvfb, X_OK) != 0 || access(kXdotool, X_OK) != 0)
        return false;
    // Xvfb picks a free display and writes its number once it accepts clients.
    if (!m_Server.Start(kXvfb, {"-displayfd", "1", "-screen", "0", "640x640x24", "-nolisten", "tcp"}))
        return false;
    if (!m_Server.WaitForOutput("\n", 30.0))
        return false;
    const std::string& output = m_Server.GetStdout();
    const std::string number = output.substr(0, output.find('\n'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    m_Display = ":" + number;
    return true;
}

std::string VirtualDisplay::Xdotool(const std::vector<std::string>& arguments) const
{
    std::string output;
    if (RunProgram(kXdotool, arguments, &output, nullptr, {Environment()}, 60.0) != 0)
        return std::string();
    return output.substr(0, output.find('\n'));
}

bool VirtualDisplay::AskWindowToClose(const std::string& window) const
{
    char* end = nullptr;
    const unsigned long id = std::strtoul(window.c_str(), &end, 10);
    if (window.empty() || end == nullptr || *end != '\0' || id == 0)
        return false;
    // Looked up at run time: the tests link no X library of their own.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    if (openDisplay != nullptr && internAtom != nullptr && sendEvent != nullptr && sync != nullptr && closeDisplay != nullptr)
    {
        if (Display* display = openDisplay(m_Display.c_str()))
        {
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = Window(id);
            event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(internAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            sent = sendEvent(display, Window(id), False, NoEventMask, &event) != 0;
            sync(display, False);
            closeDisplay(display);
        }
    }
    dlclose(x11);
    return sent;
}
