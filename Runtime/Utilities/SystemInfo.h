#pragma once
// The fixed device facts that the scripting interface's system information reports.
#include <string>

namespace systeminfo
{
int GetProcessorCount();
int GetPhysicalMemoryMB();
std::string GetProcessorType();
std::string GetOperatingSystem();
}
