#include "PlatformDependent/LinuxPlayer/HostCrashTest.h"

#include "Runtime/Audio/AudioTestSeams.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Late enough that every thread of a running player is up, the sound's among them.
const long kCrashFrame = 30;

// A write the compiler cannot prove goes nowhere, so it stays a real fault in native code rather
// than a trap the compiler puts in its place: into the first page, which is never mapped, and not
// through null, which the sanitizer build's undefined-behaviour checker catches before the write.
int* volatile gNowhere = reinterpret_cast<int*>(16);

void FaultOnPurpose()
{
    *gNowhere = 1;
}
}

bool HostCrashTest::Read(std::string& error)
{
    const char* where = std::getenv("HALVO_TEST_CRASH");
    if (where == nullptr || where[0] == '\0')
        m_Where = kNowhere;
    else if (std::strcmp(where, "main") == 0)
        m_Where = kMainThread;
    else if (std::strcmp(where, "sound") == 0)
        m_Where = kSoundThread;
    else
    {
        error = std::string("HALVO_TEST_CRASH='") + where + "' names no thread to crash (main, sound)";
        return false;
    }
    return true;
}

void HostCrashTest::EndTick(long frame)
{
    if (frame != kCrashFrame)
        return;
    if (m_Where == kMainThread)
        FaultOnPurpose();
    else if (m_Where == kSoundThread)
        TestSeams::SetStreamingThreadProbe(&FaultOnPurpose);
}
