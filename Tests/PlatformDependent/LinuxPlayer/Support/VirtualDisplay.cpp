/*
 * Runs an Xvfb server as a child process and acts on its windows in two ways: through the xdotool
 * program, and through short-lived Xlib connections opened for a single call. Start has to succeed
 * first, because it learns the display's name, which the other methods pass on. Windows are named
 * by the decimal text that xdotool prints, turned into a number before Xlib sees it.
 */
#include "Tests/PlatformDependent/LinuxPlayer/Support/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

// Last: Xlib defines plain words such as Bool and None as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
const char* const kXvfb = "/usr/bin/Xvfb";
const char* const kXdotool = "/usr/bin/xdotool";

// xdotool's decimal window id; 0 when the text is none.
unsigned long WindowID(const std::string& window)
{
    char* end = nullptr;
    // The whole text has to be a number: "4194305" gives that id, while "12ab" stops at the "a"
    // and gives 0.
    const unsigned long id = std::strtoul(window.c_str(), &end, 10);
    return window.empty() || end == nullptr || *end != '\0' ? 0 : id;
}

// A connection to the display through Xlib, looked up at run time: the tests link no X library of
// their own.
struct XConnection
{
    explicit XConnection(const std::string& name)
    {
        library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        Find(openDisplay, "XOpenDisplay");
        Find(closeDisplay, "XCloseDisplay");
        Find(internAtom, "XInternAtom");
        Find(sendEvent, "XSendEvent");
        Find(sync, "XSync");
        Find(getImage, "XGetImage");
        Find(createSimpleWindow, "XCreateSimpleWindow");
        Find(mapRaised, "XMapRaised");
        Find(destroyWindow, "XDestroyWindow");
        // Opened when each lookup succeeded, so IsOpen also means that the function pointers can
        // be called.
        if (allFound)
            display = openDisplay(name.c_str());
    }
    ~XConnection()
    {
        // The display is closed before the library is unloaded, since closeDisplay points into
        // that library.
        if (display != nullptr)
            closeDisplay(display);
        if (library != nullptr)
            dlclose(library);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool IsOpen() const { return display != nullptr; }

    template <typename Function>
    void Find(Function*& function, const char* name)
    {
        // dlsym knows no types: the pointers declared below must match Xlib's own signatures, as
        // the compiler cannot check them here.
        function = reinterpret_cast<Function*>(dlsym(library, name));
        allFound = allFound && function != nullptr;
    }

    void* library = nullptr;
    bool allFound = true;
    Display* display = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    Window (*createSimpleWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long) = nullptr;
    int (*mapRaised)(Display*, Window) = nullptr;
    int (*destroyWindow)(Display*, Window) = nullptr;
};
}

VirtualDisplay::~VirtualDisplay()
{
    // Ended politely, so that it takes its lock file and socket away.
    m_Server.Signal(SIGTERM);
    // Waits for the server to finish its own cleanup and collects its remaining output.
    m_Server.Wait();
}

bool VirtualDisplay::Start()
{
    if (access(kXvfb, X_OK) != 0 || access(kXdotool, X_OK) != 0)
        return false;
    // Xvfb picks a free display and writes its number once it accepts clients.
    if (!m_Server.Start(kXvfb, {"-displayfd", "1", "-screen", "0", "640x640x24", "-nolisten", "tcp"}))
        return false;
    // The newline shows that the number has arrived in full; without it a part of the digits could
    // be taken for the display.
    if (!m_Server.WaitForOutput("\n"))
        return false;
    const std::string& output = m_Server.GetStdout();
    // Output "99\n" gives "99" and the display name ":99"; empty text or anything but digits is
    // refused.
    const std::string number = output.substr(0, output.find('\n'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    m_Display = ":" + number;
    return true;
}

std::string VirtualDisplay::Xdotool(const std::vector<std::string>& arguments) const
{
    std::string output;
    // The added DISPLAY entry replaces the test's own, so xdotool acts on this server and not on
    // the desktop of whoever runs the tests.
    if (RunProgram(kXdotool, arguments, &output, nullptr, {Environment()}) != 0)
        return std::string();
    return output.substr(0, output.find('\n'));
}

bool VirtualDisplay::AskWindowToClose(const std::string& window) const
{
    const unsigned long id = WindowID(window);
    XConnection x(m_Display);
    if (id == 0 || !x.IsOpen())
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(id);
    event.xclient.message_type = x.internAtom(x.display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib take the data as longs, which is why the atom and the time go into
    // data.l.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(x.internAtom(x.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    const bool sent = x.sendEvent(x.display, Window(id), False, NoEventMask, &event) != 0;
    // Flushes the request and waits until the server has processed it, before the connection
    // closes on return.
    x.sync(x.display, False);
    return sent;
}

std::vector<uint8_t> VirtualDisplay::ReadWindowPixels(const std::string& window, int width, int height) const
{
    std::vector<uint8_t> pixels;
    const unsigned long id = WindowID(window);
    XConnection x(m_Display);
    if (id == 0 || !x.IsOpen() || width <= 0 || height <= 0)
        return pixels;
    // The window must be mapped and the rectangle must lie inside it and on the screen, as
    // XGetImage requires.
    XImage* image = x.getImage(x.display, Window(id), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    // Each channel where the visual's mask puts it, scaled to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // A mask without a set bit would give the loop below nothing to stop at.
        if (mask == 0)
            return uint8_t(0);
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        // The channel's largest value. Mask 0xF800 gives shift 11 and maximum 31, so a channel
        // value of 16 becomes 16 * 255 / 31 = 131; for 8-bit channels the maximum is 255 and the
        // value stays as it is.
        const unsigned long maximum = mask >> shift;
        return uint8_t(((pixel & mask) >> shift) * 255 / maximum);
    };
    pixels.reserve(size_t(width) * size_t(height) * 3);
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            // XGetPixel and XDestroyImage are macros that call through pointers in the image, so
            // they need no linked library, but the connection x must still hold libX11 loaded.
            const unsigned long pixel = XGetPixel(image, column, row);
            pixels.push_back(channel(pixel, image->red_mask));
            pixels.push_back(channel(pixel, image->green_mask));
            pixels.push_back(channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool VirtualDisplay::PassWindowOverScreen() const
{
    XConnection x(m_Display);
    if (!x.IsOpen())
        return false;
    const int screen = DefaultScreen(x.display);
    const Window root = RootWindow(x.display, screen);
    const unsigned long white = WhitePixel(x.display, screen);
    // Created at the origin with the screen's size and no border, so it covers the screen exactly.
    const Window cover = x.createSimpleWindow(x.display, root, 0, 0, unsigned(DisplayWidth(x.display, screen)),
        unsigned(DisplayHeight(x.display, screen)), 0, white, white);
    if (cover == 0)
        return false;
    x.mapRaised(x.display, cover);
    // Mapped and painted by the server before it goes.
    x.sync(x.display, False);
    x.destroyWindow(x.display, cover);
    // Waits until the server has removed the window, so the covered windows' expose events are
    // generated before this returns.
    x.sync(x.display, False);
    return true;
}
