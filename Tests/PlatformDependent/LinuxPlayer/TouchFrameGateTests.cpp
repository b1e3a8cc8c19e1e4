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
// of that finger; "|" for an input step; "p" for the application leaving the foreground (a pause)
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
        if (word == "|")
        {
            // The reports that go through after a step belong to the next one.
            ++gFrame;
            gate.InputStepTaken();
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
}

// Every press is seen down at one input step and lifted at a later one, whatever came between
// two steps; fingers that live across steps pass at once.
TEST(TouchFrameGateTest, EveryPressIsDownAtOneInputStepAndUpAtALaterOne)
{
    const struct
    {
        const char* what;
        const char* script;
        const char* delivered;
    } cases[] = {
        {"a finger held across steps passes at once", "b1 | m1 | e1 |", "1:b1 2:m1 3:e1"},
        {"a tap within one frame lifts after the step", "b1 e1 | |", "1:b1 2:e1"},
        {"a finger that moves and lifts in its first frame", "b1 m1 e1 |", "1:b1 1:m1 2:e1"},
        {"a cancel in the first frame waits as a lift does", "b1 c1 |", "1:b1 2:c1"},
        {"a double tap within one frame: a step sees each press and each lift", "b1 e1 b1 e1 | | | |", "1:b1 2:e1 3:b1x2 4:e1"},
        {"taps in consecutive frames wait for the step to see the lift", "b1 e1 | b1 e1 | | |", "1:b1 2:e1 3:b1x2 4:e1"},
        {"a quick tap of a second finger while the first is held", "b1 | b2 e2 | | e1", "1:b1 2:b2 3:e2 4:e1"},
        {"a new first finger waits while the step has not seen the last lift", "b1 | e1 b2 | |", "1:b1 2:e1 3:b2x2"},
        {"leaving the foreground cancels what is down and drops what waits", "b1 e1 b1 p r | |", "1:b1 1:c1"},
        {"a finger held through a pause is cancelled at it, and its later reports are dropped", "b1 | m1 p m1 r m1 e1 | |", "1:b1 2:m1 2:c1"},
        {"fingers that come and go while paused never arrive", "p b1 e1 b2 m2 r | |", ""},
        {"a finger that comes down while paused stays unknown after the return", "p b1 r m1 | e1 | b2 | e2 |", "3:b2 4:e2"},
        {"after the return a new press waits for a step to see the cancel", "b1 | p r b2 | e2 | |", "1:b1 2:c1 3:b2 4:e2"},
    };
    for (const auto& c : cases)
    {
        size_t held = 0;
        EXPECT_EQ(Play(c.script, held), c.delivered) << c.what;
        EXPECT_EQ(held, 0u) << c.what;
    }
}
