#include "Runtime/Utilities/SystemInfo.h"

// The game was tuned for one device class; scripts see its facts whatever the host is.
namespace systeminfo
{
int GetProcessorCount()
{
    return 1;
}

int GetPhysicalMemoryMB()
{
    return 64;
}

std::string GetProcessorType()
{
    return "ARMv6";
}

std::string GetOperatingSystem()
{
    return "OS X";
}
}
