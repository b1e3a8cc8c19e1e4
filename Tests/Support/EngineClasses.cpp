/*
 * Runs the optional preparation and then the class registration, at most once per process. A test
 * environment triggers it before the tests, and code that runs without one calls it directly.
 */
#include "Tests/Support/EngineClasses.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <gtest/gtest.h>

namespace
{
// Constant initialisation sets this to null before any dynamic initialiser runs, so another source
// file may set the preparation from a static initialiser.
void (*gPrepare)() = nullptr;

class EngineClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override { EnsureEngineClassesRegistered(); }
};

testing::Environment* const gEngineClassesEnvironment = testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);
}

void SetEngineClassPreparation(void (*prepare)())
{
    gPrepare = prepare;
}

void EnsureEngineClassesRegistered()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a nested call from the preparation returns at once instead of
    // recursing.
    done = true;
    if (gPrepare != nullptr)
        gPrepare();
    Object::InitializeAllClasses();
}
