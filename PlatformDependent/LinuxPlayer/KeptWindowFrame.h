#pragma once
// The picture a paused player's window shows. While the player is paused no frame is drawn, yet
// the system still asks the window to redraw itself (a window moved over it and away, the window
// mapped again), and a double-buffered window's back buffer is undefined once it has been shown.
// So the frame drawn last is copied into a texture when the player pauses, and drawn again at each
// such request. The copy and the drawing use a context of their own on the same window, which
// leaves the engine's context and the state its device caches as they were.
#include <string>

class SDLWindowGLContext;

class KeptWindowFrame
{
public:
    explicit KeptWindowFrame(SDLWindowGLContext& window);
    ~KeptWindowFrame();
    KeptWindowFrame(const KeptWindowFrame&) = delete;
    KeptWindowFrame& operator=(const KeptWindowFrame&) = delete;

    // Copies the window's back buffer. When the player pauses it holds the frame drawn last, which
    // would have been shown at the start of the next frame. False, with the reason in error, when
    // the copy cannot be made; nothing is kept then.
    bool Keep(std::string& error);
    // Shows the kept frame, and leaves it in the back buffer as well, where the first frame after
    // the resume presents it. False when nothing is kept.
    bool Show();
    // Frames are drawn again: the copy is stale.
    void Forget() { m_Kept = false; }
    bool IsKept() const { return m_Kept; }

private:
    // Makes the own context current on the window, made on first use; false with the reason.
    bool SwitchToOwnContext(std::string& error);
    void RestorePrevious();
    void DrawKept() const;

    SDLWindowGLContext& m_Window;
    void* m_Context = nullptr;
    unsigned m_Texture = 0;
    // The texture's size, powers of two, and the part of it the frame covers.
    int m_TextureWidth = 0;
    int m_TextureHeight = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_Kept = false;
    void* m_PreviousWindow = nullptr;
    void* m_PreviousContext = nullptr;
};
