#pragma once
// Where the time of the engine's heavier one-off work goes (reading asset files, awakening
// objects, making script instances, the managed collection, texture uploads, checking script
// assemblies) and, around that work, the player's start-up stages, kept always so that
// benchmarks and the player can say where a level load or the start-up spent its time. Sections
// nest: the time of an inner section counts for that section alone, so the sections of one
// stretch of work never add up to more than its length.
#include <cstdint>

enum TimedSectionKind
{
    kSectionFileReading,
    kSectionAwakening,
    kSectionScriptInstances,
    kSectionManagedCollection,
    kSectionTextureUpload,
    // Checking script assemblies before the runtime runs any of their code.
    kSectionAssemblyCheck,
    // The start-up stages, each the rest of its stage once the work above done inside it is
    // counted for itself.
    kSectionManagedRuntimeStart,
    kSectionEngineStart,
    kSectionWindowAndGLContext,
    kSectionFirstLevelLoad,
    kSectionFirstFrame,
    kTimedSectionKindCount
};

// Totals since the last reset: host clock ticks spent in each kind outside its inner sections,
// and how many sections of each kind ended.
struct TimedSectionTotals
{
    uint64_t ticks[kTimedSectionKindCount];
    uint32_t entries[kTimedSectionKindCount];
};

TimedSectionTotals GetTimedSectionTotals();
void ResetTimedSectionTotals();
// A short lower-case name ("file reading", ...) for reports; "" for a kind out of range.
const char* GetTimedSectionName(int kind);

// Counts the time from its construction to its end for one kind. Each thread nests its own
// sections; the totals are shared.
class ScopedTimedSection
{
public:
    explicit ScopedTimedSection(TimedSectionKind kind);
    ~ScopedTimedSection();
    ScopedTimedSection(const ScopedTimedSection&) = delete;
    ScopedTimedSection& operator=(const ScopedTimedSection&) = delete;

private:
    ScopedTimedSection* m_Outer;
    uint64_t m_Start;
    // Ticks of the sections that ran inside this one.
    uint64_t m_InnerTicks;
    TimedSectionKind m_Kind;
};
