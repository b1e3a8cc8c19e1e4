#include "PlatformDependent/LinuxPlayer/StartupReport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
const uint64_t kMillisecond = 1000000;

TimedSectionTotals Totals(const std::vector<uint64_t>& ticks)
{
    TimedSectionTotals totals = {};
    for (size_t kind = 0; kind < ticks.size() && kind < size_t(kTimedSectionKindCount); ++kind)
        totals.ticks[kind] = ticks[kind];
    return totals;
}

// The figures of a line in tenths of a millisecond: the total first, then every part.
std::vector<long> FiguresInTenths(const std::string& line)
{
    std::vector<long> figures;
    const std::regex figure("([0-9]+)\\.([0-9]) ms");
    for (std::sregex_iterator it(line.begin(), line.end(), figure), end; it != end; ++it)
        figures.push_back(std::stol((*it)[1]) * 10 + std::stol((*it)[2]));
    return figures;
}

TEST(StartupReport, NamesEverySectionInOrderThenWhatNoneCounted)
{
    std::vector<uint64_t> ticks;
    for (int kind = 0; kind < kTimedSectionKindCount; ++kind)
        ticks.push_back(uint64_t(kind + 1) * kMillisecond);
    // 1 + 2 + ... + 11 ms of sections.
    const std::string line = FormatStartupReport(100 * kMillisecond, Totals(ticks));
    EXPECT_EQ(line,
        "start-up: 100.0 ms to the first frame presented (file reading 1.0 ms, awakening 2.0 ms, script instances 3.0 ms, "
        "managed collection 4.0 ms, texture upload 5.0 ms, assembly check 6.0 ms, managed runtime start 7.0 ms, engine start 8.0 ms, "
        "window and GL context 9.0 ms, first level load 10.0 ms, first frame 11.0 ms, other 34.0 ms)\n");
}

TEST(StartupReport, ThePrintedPartsAddUpToThePrintedTotal)
{
    struct Case
    {
        const char* name;
        uint64_t elapsed;
        std::vector<uint64_t> sections;
        long otherTenths;
        // False when the sections counted more than the wall clock.
        bool partsAddUp;
    };
    const Case cases[] = {
        {"nothing timed", 12340000, {}, 123, true},
        // Every part rounds up, or down, to 0.1 ms: the rest of the unrounded figures, printed,
        // would not make the line add up to 10.0 ms.
        {"parts that round up", 10 * kMillisecond, std::vector<uint64_t>(kTimedSectionKindCount, 50000), 100 - kTimedSectionKindCount, true},
        {"parts that round down", 10 * kMillisecond, std::vector<uint64_t>(kTimedSectionKindCount, 149999), 100 - kTimedSectionKindCount,
            true},
        {"a total that rounds up", 20 * kMillisecond + 50000, {5 * kMillisecond, 5 * kMillisecond}, 101, true},
        // Sections on other threads at the same time: nothing is left over.
        {"sections beyond the total", 3 * kMillisecond, {2 * kMillisecond, 0, 0, 0, 0, 0, 0, 0, 0, 2 * kMillisecond}, 0, false},
        {"a start-up of no time", 0, {}, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string line = FormatStartupReport(c.elapsed, Totals(c.sections));
        const std::vector<long> figures = FiguresInTenths(line);
        // The total, one figure for each kind and the rest.
        ASSERT_EQ(figures.size(), size_t(kTimedSectionKindCount) + 2) << line;
        EXPECT_EQ(figures.back(), c.otherTenths) << line;
        long parts = 0;
        for (size_t i = 1; i < figures.size(); ++i)
            parts += figures[i];
        if (c.partsAddUp)
            EXPECT_EQ(parts, figures[0]) << line;
        else
            EXPECT_GT(parts, figures[0]) << line;
    }
}
}
