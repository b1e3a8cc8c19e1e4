// Asking the application to end itself: modes 0 and 2 end the process at once.
#include "Runtime/Export/ApplicationBindings.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(ApplicationBindingsDeathTest, CommitSuicideModesZeroAndTwoAbort)
{
    for (int mode : {0, 2})
        EXPECT_EXIT(Application_CUSTOM_CommitSuicide(mode), testing::KilledBySignal(SIGABRT), "") << mode;
}
