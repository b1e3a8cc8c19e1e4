#pragma once
// Scripted input for repeatable runs: a text file saying which touches, keys, typed text,
// accelerometer samples and focus changes happen before which frame. One event a line:
//
//   # a comment; blank lines are skipped
//   frame 10 touch-begin id=1 x=160 y=240
//   frame 12 touch-move id=1 x=170 y=250
//   frame 20 touch-end id=1
//   frame 20 touch-cancel id=2
//   frame 30 accel 0.0 -1.0 0.0
//   frame 40 pause
//   frame 45 resume
//   frame 50 wheel dx=0 dy=1
//   frame 60 key backspace
//   frame 61 key left shift control
//   frame 62 text "Say \"hi\" #1"
//
// Frames count from 1 (the first frame the player runs) and never go back; the events of a
// frame arrive, in file order, before that frame's input step. Positions are window points with
// the origin at the top left, as the mouse gives them; touch-end takes an optional last
// position. A touch id names one finger from its touch-begin to its touch-end or touch-cancel.
// A wheel turns a mouse wheel by steps where the GUI's mouse is (dy grows as the content should
// move up); a missing dx= or dy= is 0.
// A key is pressed and released within its frame, with the modifiers named after it (shift,
// control, alt, command, each at most once); its name is the input manager's, the shortest run of
// words that names a key ("page down", "left" with shift rather than "left shift"). A text is
// typed one character after another; inside its quotes \" is a quote, \\ a backslash and # is
// text, and it must be UTF-8. A line holds at most kMaxLineLength characters.
#include <string>
#include <vector>

struct ScriptedEvent
{
    enum Kind
    {
        kTouchBegin,
        kTouchMove,
        kTouchEnd,
        kTouchCancel,
        kAccelerate,
        kPause,
        kResume,
        kWheel,
        kKey,
        kText,
    };

    long frame;
    Kind kind;
    // Touches: the finger and its position (hasPosition is false for a touch-end without one
    // and for touch-cancel).
    long touchID;
    bool hasPosition;
    float x;
    float y;
    // Accelerometer samples, in g.
    float acceleration[3];
    // Wheel steps, x then y.
    float wheel[2];
    // Keys: the key code and the modifier bits of key events.
    int keyCode;
    int modifiers;
    // Texts, in UTF-8.
    std::string text;
    // Where the event was written, for messages.
    int line;
};

// The events of one file, in the order they happen.
class ScriptedInput
{
public:
    // A larger file is refused unread: an input file is written by hand or by a small script.
    static const long kMaxFileBytes = 16 * 1024 * 1024;
    // Longer lines are bad lines.
    static const size_t kMaxLineLength = 1024;
    // Bad lines described one by one; a file of garbage would otherwise flood the terminal.
    static const size_t kMaxListedErrors = 50;

    // Reads the whole text; each of the first kMaxListedErrors bad lines is described in errors
    // as "FILE:LINE: what", followed by one line saying the listing gave up when there are more,
    // and a text with any bad line is refused as a whole (false, no events kept).
    bool Parse(const std::string& text, const std::string& fileName, std::vector<std::string>& errors);
    // Parse of a file's contents; a file that cannot be read or is too large is one error.
    bool Load(const std::string& path, std::vector<std::string>& errors);

    const std::vector<ScriptedEvent>& GetEvents() const { return m_Events; }

    // The events of a frame, each returned once; frames must be asked for in increasing order.
    std::vector<ScriptedEvent> TakeEventsUpTo(long frame);
    // Events not yet taken (those beyond the last frame run).
    size_t GetPendingCount() const { return m_Events.size() - m_Next; }

private:
    std::vector<ScriptedEvent> m_Events;
    size_t m_Next = 0;
};
