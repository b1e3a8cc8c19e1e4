/*
 * Charges clock ticks to kinds of work through scoped objects that form a stack on each thread. A
 * section links itself to the thread's innermost one when it starts; when it ends, it adds its own
 * time to the shared totals and reports its whole length to the section around it.
 */
#include "Runtime/Utilities/TimedSections.h"

#include "Runtime/Utilities/Time.h"
#include "Runtime/Utilities/UtilitiesTestSeams.h"

#include <atomic>

namespace
{
// Relaxed atomics: a section that ends on a loading thread must not tear a total, and nothing
// orders one total against another.
std::atomic<uint64_t> gSectionTicks[kTimedSectionKindCount];
std::atomic<uint32_t> gSectionEntries[kTimedSectionKindCount];
std::atomic<TestSeams::TimedSectionClock> gSectionClock(nullptr);
thread_local ScopedTimedSection* tInnermostSection = nullptr;

// Indexed by TimedSectionKind, so the names must keep the order of the enum.
const char* const kSectionNames[kTimedSectionKindCount] = {
    "file reading",
    "awakening",
    "script instances",
    "managed collection",
    "texture upload",
    "assembly check",
    "managed runtime start",
    "engine start",
    "window and GL context",
    "first level load",
    "first frame",
};

uint64_t ReadSectionClock()
{
    const TestSeams::TimedSectionClock clock = gSectionClock.load(std::memory_order_relaxed);
    // Setting a null clock brings the host clock back.
    return clock != nullptr ? clock() : GetHostTicks();
}
}

TimedSectionTotals GetTimedSectionTotals()
{
    // Each total is loaded separately, so sections ending meanwhile may show in some totals and
    // not in others.
    TimedSectionTotals totals;
    for (int i = 0; i < kTimedSectionKindCount; ++i)
    {
        totals.ticks[i] = gSectionTicks[i].load(std::memory_order_relaxed);
        totals.entries[i] = gSectionEntries[i].load(std::memory_order_relaxed);
    }
    return totals;
}

void ResetTimedSectionTotals()
{
    for (int i = 0; i < kTimedSectionKindCount; ++i)
    {
        gSectionTicks[i].store(0, std::memory_order_relaxed);
        gSectionEntries[i].store(0, std::memory_order_relaxed);
    }
}

const char* GetTimedSectionName(int kind)
{
    return kind >= 0 && kind < kTimedSectionKindCount ? kSectionNames[kind] : "";
}

void TestSeams::SetTimedSectionClock(TimedSectionClock clock)
{
    gSectionClock.store(clock, std::memory_order_relaxed);
}

ScopedTimedSection::ScopedTimedSection(TimedSectionKind kind)
    : m_Outer(tInnermostSection)
    , m_Start(ReadSectionClock())
    , m_InnerTicks(0)
    , m_Kind(kind)
{
    tInnermostSection = this;
}

ScopedTimedSection::~ScopedTimedSection()
{
    const uint64_t end = ReadSectionClock();
    // A clock that failed or stepped back must not wrap a total around.
    const uint64_t elapsed = end > m_Start ? end - m_Start : 0;
    // An outer section of 100 ticks around an inner one of 30 adds 70 here; the inner one has
    // already added its 30.
    const uint64_t own = elapsed > m_InnerTicks ? elapsed - m_InnerTicks : 0;
    gSectionTicks[m_Kind].fetch_add(own, std::memory_order_relaxed);
    gSectionEntries[m_Kind].fetch_add(1, std::memory_order_relaxed);
    if (m_Outer != nullptr)
        m_Outer->m_InnerTicks += elapsed;
    // Correct only if sections end in reverse order on the thread that started them, as local
    // variables do.
    tInnermostSection = m_Outer;
}
