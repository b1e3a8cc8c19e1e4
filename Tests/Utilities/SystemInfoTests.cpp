/*
 * Expects exact constants from the systeminfo queries, so the results must not vary with the host
 * machine.
 */
#include "Runtime/Utilities/SystemInfo.h"

#include <gtest/gtest.h>

namespace
{
TEST(SystemInfo, ReportsTheTargetDevice)
{
    EXPECT_EQ(1, systeminfo::GetProcessorCount());
    EXPECT_EQ(64, systeminfo::GetPhysicalMemoryMB());
    EXPECT_EQ("ARMv6", systeminfo::GetProcessorType());
    EXPECT_EQ("OS X", systeminfo::GetOperatingSystem());
}
} // namespace
