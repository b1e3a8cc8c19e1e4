#include "Tests/Support/EngineClasses.h"

#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Tests/Support/LoopbackAudio.h"

#include <gtest/gtest.h>

void EnsureEngineClassesRegistered()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A test program never opens the machine's sound device: audio starts on the loopback device.
    InstallLoopbackAudioDevice();
    // The keep-alive lines have their own test; here they would only clutter the output.
    testing::internal::CaptureStdout();
    CallClassKeepAliveFunctions();
    testing::internal::GetCapturedStdout();
    Object::InitializeAllClasses();
}

namespace
{
class EngineClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override { EnsureEngineClassesRegistered(); }
};

testing::Environment* const gEngineClassesEnvironment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
}
