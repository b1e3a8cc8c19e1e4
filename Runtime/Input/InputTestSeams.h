#pragma once
// Where tests, and the host's repeatable runs, put a clock of their own in place of the host's.
// Not a layer hook: the player never sets it.
class TimeManager;

namespace TestSeams
{
// Seconds of real time as the time manager reads them; null restores the host clock. Takes
// effect from the next reading; call ResetTime after.
void SetRealtimeClock(TimeManager& time, double (*clock)());
}
