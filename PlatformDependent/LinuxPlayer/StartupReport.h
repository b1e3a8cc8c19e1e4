#pragma once
// The line "--timing" prints: how long the start-up took to the first frame presented, and where
// that time went.
#include "Runtime/Utilities/TimedSections.h"

#include <cstdint>
#include <string>

// "start-up: T ms to the first frame presented (file reading N ms, ..., other N ms)\n", with
// elapsedTicks (host clock ticks) as T and one part for each timed section kind, in their order.
// The sections count each tick once, so they are disjoint; "other" is what none of them counted.
// Every figure is printed to 0.1 ms, and the printed parts add up to the printed T.
std::string FormatStartupReport(uint64_t elapsedTicks, const TimedSectionTotals& sections);

// "level N \"NAME\": T ms to its first frame presented\n": a level loaded after the start-up's,
// with elapsedTicks (host clock ticks from the start of the program) as T, to 0.1 ms.
std::string FormatLevelReport(int level, const std::string& name, uint64_t elapsedTicks);
