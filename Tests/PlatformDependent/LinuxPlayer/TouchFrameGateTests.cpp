#include "PlatformDependent/LinuxPlayer/TouchFrameGate.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// What reached the engine: "frame:phase finger", the finger told by its x, phases b, m, e, c, a
// begin with a tap count above one followed by "x" and the count.
std::vector<std::string> gDelivered;
int gFrame = 1;

template <char Phase>
void Record(const iphone::PlatformTouch* touches, size_t touchCount, const iphone::TouchIdentity*, size_t)
{
    for (size_t i = 0; i < touchCount; ++i)
    {
        std::string report = std::to_string(gFrame) + ":" + Phase + std::to_string(int(touches[i].location.x));
        if (Phase == 'b' && touches[i].tapCount > 1)
            report += "x" + std::to_string(touches[i].tapCount);
        gDelivered.push_back(report);
    }
}

// Plays a script of words: b, m, e, c and a finger number (1-9) for a begin, move, end or cancel
// of that finger; "|" for an input step whose frame took a physics step, "/" for one whose frame
// took none; "p" for the application leaving the foreground (a pause)
// and "r" for its return, between which the host takes no input step. Gives what was delivered,
// space-separated, and how many reports are still held.
std::string Play(const std::string& script, size_t& held)
{
    gDelivered.clear();
    gFrame = 1;
    iphone::SetMultiTouchEnabled(true);
    HostTouches touches;
    touches.SetSendFunctions(&Record<'b'>, &Record<'m'>, &Record<'e'>, &Record<'c'>);
    TouchFrameGate gate(touches);
    std::istringstream words(script);
    std::string word;
    double time = 0.0;
    while (words >> word)
    {
        time += 0.01;
        if (word == "|" || word == "/")
        {
            // The reports that go through after a step belong to the next one.
            ++gFrame;
            gate.InputStepTaken(word == "|");
            continue;
        }
        if (word == "p" || word == "r")
        {
            if (word == "p")
                gate.Pause(time);
            else
                gate.Resume();
            continue;
        }
        const int finger = word[1] - '0';
        const HostTouches::FingerKey key = {1, finger};
        const Vector2f place = Vector2f(float(finger), float(finger));
        switch (word[0])
        {
        case 'b': gate.Begin(key, place, time); break;
        case 'm': gate.Move(key, place + Vector2f(0.0f, 1.0f), time); break;
        case 'e': gate.End(key, time); break;
        case 'c': gate.Cancel(key, time); break;
        }
    }
    held = gate.GetHeldCount();
    std::string delivered;
    for (const std::string& report : gDelivered)
        delivered += (delivered.empty() ? "" : " ") + report;
    return delivered;
}

// Plays each case's script: what reached the engine is what the case says, and nothing is held.
struct GateCase
{
    const char* what;
    const char* script;
    const char* delivered;
};

void ExpectDelivered(const std::vector<GateCase>& cases)
{
    for (const GateCase& c : cases)
    {
        size_t held = 0;
        EXPECT_EQ(Play(c.script, held), c.delivered) << c.what;
        EXPECT_EQ(held, 0u) << c.what;
    }
}
}

// Every press is seen down at one input step and lifted at a later one, where it landed, whatever
// came between two steps; fingers that live across steps pass at once; the mouse's presses stay
// apart, while another finger that lands as one lifts is seen in that frame.
TEST(TouchFrameGateTest, EveryPressIsDownAtOneInputStepAndUpAtALaterOne)
{
    ExpectDelivered({
        {"a finger held across steps passes at once", "b1 | m1 | | e1 |", "1:b1 2:m1 4:e1"},
        {"a tap within one frame lifts after the step", "b1 e1 | |", "1:b1 2:e1"},
        {"a finger that moves and lifts in its first frame is seen landed, then moved, then lifted once a physics step took the move in",
            "b1 m1 e1 | | | |", "1:b1 2:m1 4:e1"},
        {"a cancel in the first frame waits as a lift does", "b1 c1 |", "1:b1 2:c1"},
        {"a double tap within one frame: a step sees each press and each lift", "b1 e1 b1 e1 | | | |", "1:b1 2:e1 3:b1x2 4:e1"},
        {"taps in consecutive frames wait for the step to see the lift", "b1 e1 | b1 e1 | | |", "1:b1 2:e1 3:b1x2 4:e1"},
        {"a quick tap of a second finger while the first is held", "b1 | b2 e2 | | e1", "1:b1 2:b2 3:e2 4:e1"},
        {"the mouse's new press waits while the step has not seen its last lift", "b1 | e1 b1 | |", "1:b1 2:e1 3:b1x2"},
        {"another finger that lands as the last one lifts is seen in that frame", "b1 | e1 b2 | |", "1:b1 2:e1 2:b2x2"},
        {"leaving the foreground cancels what is down and drops what waits", "b1 e1 b1 p r | |", "1:b1 1:c1"},
        {"a finger held through a pause is cancelled at it, and its later reports are dropped", "b1 | m1 p m1 r m1 e1 | |", "1:b1 2:m1 2:c1"},
        {"fingers that come and go while paused never arrive", "p b1 e1 b2 m2 r | |", ""},
        {"a finger that comes down while paused stays unknown after the return", "p b1 r m1 | e1 | b2 | e2 |", "3:b2 4:e2"},
        {"after the return the mouse's new press waits for a step to see the cancel", "b1 | p r b1 | e1 | |", "1:b1 2:c1 3:b1 4:e1"},
        {"after the return another finger's press is seen at once", "b1 | p r b2 | e2 | |", "1:b1 2:c1 2:b2 3:e2"},
    });
}

// Every move a finger makes reaches the scripts, and the physics steps after it before the finger's
// lift reaches the scripts: a press is seen where it landed, its first move in the next frame, and
// a lift waits until a frame that took a physics step has run since the scripts saw the move.
TEST(TouchFrameGateTest, EveryMoveIsSeenAndSteppedBeforeItsFingerLifts)
{
    ExpectDelivered({
        {"a finger's first move waits for the frame after its landing", "b1 m1 | |", "1:b1 2:m1"},
        {"a finger's first move in the frame another lands waits for the next", "b1 | e1 b2 m2 | |", "1:b1 2:e1 2:b2x2 3:m2"},
        {"later moves pass at once", "b1 | m1 | m1 m1 |", "1:b1 2:m1 3:m1 3:m1"},
        {"a lift right after a move waits for a frame that took a physics step", "b1 | m1 | e1 | |", "1:b1 2:m1 4:e1"},
        {"a frame without a physics step takes no move in", "b1 | m1 | e1 / | |", "1:b1 2:m1 5:e1"},
        {"nor do two", "b1 | m1 / e1 / / | |", "1:b1 2:m1 6:e1"},
        {"a cancel right after a move waits as a lift does", "b1 | m1 | c1 | |", "1:b1 2:m1 4:c1"},
        {"a move and a lift in one frame: the move is seen, the lift once it was stepped", "b1 | m1 e1 | | |", "1:b1 2:m1 4:e1"},
        {"a resting finger lifts at once", "b1 | m1 | | e1 |", "1:b1 2:m1 4:e1"},
        {"a finger lifted while another waits for its step is not held back", "b1 b2 | m1 | e2 e1 | |", "1:b1 1:b2 2:m1 3:e2 4:e1"},
        {"the same finger down again waits behind its held lift", "b1 | m1 | e1 b1 | | |", "1:b1 2:m1 4:e1 5:b1x2"},
    });
}
