#pragma once
// Test tooling, not a feature of the player: HALVO_TEST_CRASH=main or HALVO_TEST_CRASH=sound in the
// environment makes the player fault in native code on purpose once its frames run, on the main
// thread or on the sound streaming thread, so that tests see how a crash there ends the process.
#include <string>

class HostCrashTest
{
public:
    // Reads the environment. False, with the reason, for a value that names no thread.
    bool Read(std::string& error);
    // Called at the end of every tick.
    void EndTick(long frame);

private:
    enum Where
    {
        kNowhere,
        kMainThread,
        kSoundThread,
    };
    Where m_Where = kNowhere;
};
