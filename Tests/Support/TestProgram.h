// What every test program sets up before its cases run, whatever it links: death tests that are
// safe in a process with threads, whose children die with the program; a watchdog that ends a
// case that never ends; and the run folder that holds every temporary folder of its tests
// (Tests/Support/TemporaryFolder.h).
#pragma once

namespace Halvo
{
// A case (or a suite's set-up, or the exit after the last case) that runs longer than this is
// taken as hung, unless it says it makes progress (NoteTestProgress). Far above any normal case,
// even a sanitized one on a loaded two-core machine; HALVO_TEST_CASE_LIMIT (seconds) sets another
// bound for one run.
constexpr int kTestCaseLimitSeconds = 300;

// A case that says it makes progress is hung only when it stops: from its first word on, the
// bound runs from its last word, up to this many times the bound from its start.
constexpr int kProgressingCaseLimitFactor = 2;

// Call after testing::InitGoogleTest and before RUN_ALL_TESTS.
void PrepareTestProgram();

// Says that the running case (or set-up) has moved on, as a case working through many inputs does
// after each: a busy machine makes it slow, not hung. Without a watchdog, nothing.
void NoteTestProgress();

// How long the running case may still wait for a helper (a server, a child process, a display) to
// do what it needs: a busy machine makes any fixed wait too short, so a wait lasts until the case
// is nearly out of time, leaving it a tenth of its bound to report the failed wait and tidy up
// before the watchdog takes it as hung. Without a watchdog (or in a program of other tests, such
// as a benchmark), without end.
double SecondsLeftToWait();
}
