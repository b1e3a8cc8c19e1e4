#pragma once
// The phone's one screen, 320 x 480 upright or 480 x 320 sideways: the size every part of the
// engine asks for, the resolution choice kept in the player preferences, and the cursor flags
// that scripts see (they change nothing on a touch screen).
#include "Runtime/Utilities/Rect.h"

#include <vector>

// Player preference keys written by SetResolution.
extern const char* const kResolutionWidth;
extern const char* const kResolutionHeight;
extern const char* const kIsFullScreen;

class ScreenManager
{
public:
    struct Resolution
    {
        int width;
        int height;
        int refreshRate;
    };

    ScreenManager();

    int GetWidth() const;
    int GetHeight() const;
    // The device's own resolution, which does not turn with the screen.
    Resolution GetCurrentResolution() const;
    // The player offers no list of resolutions to choose from.
    std::vector<Resolution> GetResolutions() const;

    // Turns the screen upright when width < height and sideways otherwise, and remembers the
    // choice in the preferences; other sizes are reported and then treated by their aspect.
    // The full screen and refresh rate arguments mean nothing here. Always true.
    bool SetResolution(int width, int height, bool fullScreen, int refreshRate);
    void SetIsFullScreen(bool fullScreen);

    bool IsVerticalOrientation() const { return m_VerticalOrientation; }

    bool GetShowCursor() const { return m_ShowCursor; }
    void SetShowCursor(bool show);
    bool GetCursorShown() const { return m_CursorShown; }
    bool GetLockCursor() const { return m_CursorLocked; }
    void SetLockCursor(bool lock);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void SetAllowCursorLock(bool allow) { m_AllowCursorLock = allow; }
    bool GetCursorInWindow() const { return m_CursorInWindow; }
    void SetCursorInWindow(bool inWindow) { m_CursorInWindow = inWindow; }
    bool GetInvertProjectionOnScreen() const { return m_InvertProjectionOnScreen; }

private:
    bool m_VerticalOrientation;
    bool m_ShowCursor;
    bool m_InvertProjectionOnScreen;
    bool m_CursorInWindow;
    bool m_CursorShown;
    bool m_CursorLocked;
    bool m_AllowCursorLock;
};

// What lays itself out for the screen hears of every new resolution: the screen's rectangle and
// the upright one the layout was made for. The renderers' layer installs it; by default nothing
// hears.
struct ScreenResizeHooks
{
    void (*screenResized)(const Rectf& screen, const Rectf& laidOutFor);
};
// Null puts the default back.
void SetScreenResizeHooks(const ScreenResizeHooks* hooks);

// The single screen manager, made on first use.
ScreenManager& GetScreenManager();
// Null until the first use made it.
ScreenManager* GetScreenManagerPtr();
