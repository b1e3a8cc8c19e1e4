/*
 * Creates the process's headless context on the first call and gives later callers the same
 * pointer.
 */
#include "Tests/PlatformDependent/LinuxPlayer/Support/SharedGLContext.h"

#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"

#include <gtest/gtest.h>

HeadlessGLContext* GetSharedHeadlessGLContext()
{
    static HeadlessGLContext* s_Context = nullptr;
    static bool s_Tried = false;
    if (!s_Tried)
    {
        // Set before the attempt, so a failure is reported once and later calls just return null.
        s_Tried = true;
        std::string error;
        // Released from its owner, so no destructor runs for it at exit.
        s_Context = HeadlessGLContext::Create(error).release();
        if (s_Context == nullptr)
            ADD_FAILURE() << error;
    }
    return s_Context;
}
