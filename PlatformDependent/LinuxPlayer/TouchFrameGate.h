#pragma once
// Lets the host's finger reports through to the engine in frames the engine can see. The engine
// looks at the fingers once a frame, in its input step, and a finger that came down and lifted
// again between two steps would never be seen down: no press for the GUI, no simulated mouse
// button. The gate holds such a lift back until the frame after the next input step has run, and
// holds the mouse's new press back while the step has not yet seen its last one lift, so that
// every press is seen down in one frame and up in a later one; another finger that lands as one
// lifts goes through, to be seen in that frame as two fingers are on the phone. A finger's first
// move waits for the frame after the one that saw it land, so that the press is seen where it
// landed, not where the finger had got to by the step. And a lift waits while the physics has not
// yet stepped since the scripts saw its finger's last move: the scripts answer a move by moving
// what the finger holds, which the next step simulates, and the lift would take it away first
// (the physics steps 50 times a second, frames come 60). A held finger's later reports wait behind
// it, in order.
#include "PlatformDependent/LinuxPlayer/HostTouches.h"

#include <vector>

class TouchFrameGate
{
public:
    explicit TouchFrameGate(HostTouches& touches);

    // As HostTouches's, each passed on at once unless it must wait for a later frame.
    void Begin(const HostTouches::FingerKey& key, const Vector2f& location, double timestamp);
    void Move(const HostTouches::FingerKey& key, const Vector2f& location, double timestamp);
    void End(const HostTouches::FingerKey& key, const Vector2f& location, double timestamp);
    void End(const HostTouches::FingerKey& key, double timestamp);
    void Cancel(const HostTouches::FingerKey& key, double timestamp);
    // The application leaves the foreground (the window loses the focus, or an input file
    // pauses the player): every finger down is cancelled at once and the held reports are
    // dropped. Until Resume every report is dropped, as the phone sends none to an application
    // in the background; a finger that came down meanwhile stays unknown, so its later moves and
    // its lift are dropped too.
    void Pause(double timestamp);
    void Resume();

    // Called once the frame that followed an input step has run (the frame's scripts read the
    // touches as the step left them), saying whether the frame took a physics step (which runs
    // before its scripts): the held reports go through, in order, until one must wait again.
    void InputStepTaken(bool physicsStepped);

    size_t GetHeldCount() const { return m_Held.size(); }

private:
    struct Report
    {
        enum Kind
        {
            kBegin,
            kMove,
            kEnd,
            kEndInPlace,
            kCancel,
        };
        Kind kind;
        HostTouches::FingerKey key;
        Vector2f location;
        double timestamp;
    };

    void Apply(const Report& report);
    bool IsHeld(const HostTouches::FingerKey& key) const;
    static bool Holds(const std::vector<HostTouches::FingerKey>& keys, const HostTouches::FingerKey& key);

    HostTouches& m_Touches;
    std::vector<Report> m_Held;
    // Fingers that came down, moved, or lifted since the last input step.
    std::vector<HostTouches::FingerKey> m_BegunThisFrame;
    std::vector<HostTouches::FingerKey> m_MovedThisFrame;
    std::vector<HostTouches::FingerKey> m_LiftedThisFrame;
    // Fingers whose last move the scripts have seen and no physics step has taken in yet.
    std::vector<HostTouches::FingerKey> m_MovesToStep;
    bool m_Paused;
};
