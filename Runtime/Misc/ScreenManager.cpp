/*
 * Models a fixed 320 by 480 screen that can only be upright or on its side, so the orientation
 * flag alone decides the reported width and height. SetResolution changes that flag, passes the
 * new rectangle to the layout hook, re-applies the cursor setting and saves the result in the
 * player preferences. The manager is created by the first GetScreenManager call.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

const char* const kResolutionWidth = "Screenmanager Resolution Width";
const char* const kResolutionHeight = "Screenmanager Resolution Height";
const char* const kIsFullScreen = "Screenmanager Is Fullscreen mode";

namespace
{
const int kShortSide = 320;
const int kLongSide = 480;
const int kRefreshRate = 60;
// The graphics device can never switch into or out of full screen on this platform.
const bool kCanSwitchFullScreen = false;

// Does nothing, so that SetResolution can call the hook without checking whether one is installed.
void NobodyLaysOut(const Rectf&, const Rectf&)
{
}

const ScreenResizeHooks kNobodyLaysOut = {&NobodyLaysOut};
LayerHook<ScreenResizeHooks> gScreenResize(kNobodyLaysOut);

// Never destroyed: code running at exit may still ask for the screen size.
ScreenManager* gScreenManager = nullptr;
}

ScreenManager::ScreenManager()
    : m_VerticalOrientation(true)
    , m_ShowCursor(true)
    , m_InvertProjectionOnScreen(false)
    , m_CursorInWindow(false)
    , m_CursorShown(true)
    , m_CursorLocked(false)
    , m_AllowCursorLock(false)
{
}

int ScreenManager::GetWidth() const
{
    return m_VerticalOrientation ? kShortSide : kLongSide;
}

int ScreenManager::GetHeight() const
{
    return m_VerticalOrientation ? kLongSide : kShortSide;
}

// Describes the screen held upright, whatever the present orientation; GetWidth and GetHeight
// follow the orientation.
ScreenManager::Resolution ScreenManager::GetCurrentResolution() const
{
    return Resolution{kShortSide, kLongSide, kRefreshRate};
}

std::vector<ScreenManager::Resolution> ScreenManager::GetResolutions() const
{
    return std::vector<Resolution>();
}

bool ScreenManager::SetResolution(int width, int height, bool, int)
{
    const bool upright = width == kShortSide && height == kLongSide;
    const bool sideways = width == kLongSide && height == kShortSide;
    if (!upright && !sideways)
        ErrorString("Resolution not supported on iPhone");
    m_VerticalOrientation = width < height;

    // GetWidth and GetHeight depend on m_VerticalOrientation, so it has to be set before this.
    // Sideways, the rectangle is 480 by 320, while laidOutFor stays 320 by 480 as the reference.
    const Rectf screen(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
    const Rectf laidOutFor(0.0f, 0.0f, float(kShortSide), float(kLongSide));
    gScreenResize->screenResized(screen, laidOutFor);
    SetShowCursor(m_ShowCursor);

    PlayerPrefs::SetInt(kResolutionWidth, GetWidth());
    PlayerPrefs::SetInt(kResolutionHeight, GetHeight());
    PlayerPrefs::SetInt(kIsFullScreen, 1);
    return true;
}

void ScreenManager::SetIsFullScreen(bool fullScreen)
{
    if (!kCanSwitchFullScreen && fullScreen)
        return;
    SetResolution(GetWidth(), GetHeight(), false, 0);
}

void ScreenManager::SetShowCursor(bool show)
{
    m_ShowCursor = show;
    if (m_CursorShown != show)
        m_CursorShown = show;
}

void ScreenManager::SetLockCursor(bool lock)
{
    // A lock request takes effect only while m_AllowCursorLock is set, and it starts out false.
    const bool locked = m_AllowCursorLock && lock;
    if (m_CursorLocked != locked)
        m_CursorLocked = locked;
}

void SetScreenResizeHooks(const ScreenResizeHooks* hooks)
{
    gScreenResize.Install(hooks);
}

ScreenManager& GetScreenManager()
{
    if (gScreenManager == nullptr)
        gScreenManager = new ScreenManager();
    return *gScreenManager;
}

// Unlike GetScreenManager this creates nothing, so it returns null until that has been called
// once.
ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}
