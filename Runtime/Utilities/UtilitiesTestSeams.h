#pragma once
// Where tests put a clock of their own in place of the host's. Not a layer hook: the player never
// sets it.
#include <cstdint>

namespace TestSeams
{
// Where timed sections read the time, in host clock ticks; null puts back the host's monotonic
// clock.
typedef uint64_t (*TimedSectionClock)();
void SetTimedSectionClock(TimedSectionClock clock);
}

namespace TestSeams
{
// Called by the crash handler on the crashing thread between the report's first line and its
// stack: a test faults, aborts or stalls there to see that the crash path still ends the process.
// Null for none.
void SetCrashReportProbe(void (*probe)());
}
