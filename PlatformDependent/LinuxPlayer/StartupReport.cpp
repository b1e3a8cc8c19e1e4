#include "PlatformDependent/LinuxPlayer/StartupReport.h"

#include <cinttypes>
#include <cstdio>

namespace
{
// Host clock ticks are nanoseconds: 100,000 to a tenth of a millisecond.
const uint64_t kTicksPerTenth = 100000;

uint64_t ToTenths(uint64_t ticks)
{
    return (ticks + kTicksPerTenth / 2) / kTicksPerTenth;
}

void AppendTenths(std::string& line, const char* before, uint64_t tenths, const char* after)
{
    char figure[96];
    std::snprintf(figure, sizeof(figure), "%s%" PRIu64 ".%" PRIu64 " ms%s", before, tenths / 10, tenths % 10, after);
    line += figure;
}
}

std::string FormatStartupReport(uint64_t elapsedTicks, const TimedSectionTotals& sections)
{
    // Rounded before they are added, so that the figures a reader adds give the total printed.
    const uint64_t total = ToTenths(elapsedTicks);
    uint64_t counted = 0;
    std::string line;
    AppendTenths(line, "start-up: ", total, " to the first frame presented (");
    for (int kind = 0; kind < kTimedSectionKindCount; ++kind)
    {
        const uint64_t part = ToTenths(sections.ticks[kind]);
        counted += part;
        line += GetTimedSectionName(kind);
        AppendTenths(line, " ", part, ", ");
    }
    // Sections that ran on other threads at the same time can count more than the wall clock.
    AppendTenths(line, "other ", counted < total ? total - counted : 0, ")\n");
    return line;
}

std::string FormatLevelReport(int level, const std::string& name, uint64_t elapsedTicks)
{
    std::string line = "level " + std::to_string(level) + " \"" + name + "\": ";
    AppendTenths(line, "", ToTenths(elapsedTicks), " to its first frame presented\n");
    return line;
}
