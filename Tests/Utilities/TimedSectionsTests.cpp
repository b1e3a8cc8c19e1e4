/*
 * Checks how scoped timed sections turn clock readings into tick totals and entry counts for each
 * kind. The fixture puts a hand-moved clock in place of the real one, so a test opens a section,
 * advances the clock and compares exact numbers. The clock and the totals are shared by all the
 * tests here, which is why the fixture clears both around each test. Nesting, a clock that goes
 * back, a second thread and the name table are covered in turn.
 */
#include "Runtime/Utilities/TimedSections.h"
#include "Runtime/Utilities/UtilitiesTestSeams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace
{
// A clock the test moves by hand, shared by every thread.
std::atomic<uint64_t> gFakeTicks(0);

uint64_t FakeClock()
{
    return gFakeTicks.load();
}

class TimedSections : public testing::Test
{
protected:
    void SetUp() override
    {
        // Starting at 1000 rather than 0 leaves room below for the test that moves the clock back
        // to 10.
        gFakeTicks = 1000;
        TestSeams::SetTimedSectionClock(&FakeClock);
        ResetTimedSectionTotals();
    }
    void TearDown() override
    {
        TestSeams::SetTimedSectionClock(nullptr);
        ResetTimedSectionTotals();
    }
    // Static, so that the loader thread's captureless lambda can call it too. The addition is
    // atomic.
    static void Advance(uint64_t ticks) { gFakeTicks += ticks; }
    static uint64_t Ticks(TimedSectionKind kind) { return GetTimedSectionTotals().ticks[kind]; }
    static uint32_t Entries(TimedSectionKind kind) { return GetTimedSectionTotals().entries[kind]; }
};

TEST_F(TimedSections, AddUpAcrossSectionsOfOneKindUntilReset)
{
    for (int i = 0; i < 3; ++i)
    {
        ScopedTimedSection section(kSectionTextureUpload);
        Advance(7);
    }
    // No section is open during these 100 ticks, so they must not appear in any total: 3 sections
    // of 7 ticks give 21.
    Advance(100);
    EXPECT_EQ(21u, Ticks(kSectionTextureUpload));
    EXPECT_EQ(3u, Entries(kSectionTextureUpload));
    EXPECT_EQ(0u, Ticks(kSectionFileReading));
    EXPECT_EQ(0u, Entries(kSectionFileReading));

    ResetTimedSectionTotals();
    EXPECT_EQ(0u, Ticks(kSectionTextureUpload));
    EXPECT_EQ(0u, Entries(kSectionTextureUpload));
}

// Reading an object awakens it, and awakening may read others: each tick counts once, for the
// innermost section, so the kinds add up to the whole stretch.
TEST_F(TimedSections, InnerSectionsCountForThemselvesAlone)
{
    {
        ScopedTimedSection reading(kSectionFileReading);
        Advance(10);
        {
            ScopedTimedSection awakening(kSectionAwakening);
            Advance(4);
            {
                ScopedTimedSection script(kSectionScriptInstances);
                Advance(5);
            }
            {
                ScopedTimedSection nestedReading(kSectionFileReading);
                Advance(2);
            }
            Advance(1);
        }
        Advance(3);
    }
    // The outer reading section gets 10 before and 3 after the awakening, and the nested one adds
    // its own 2. Both are entries of the same kind, hence two entries.
    EXPECT_EQ(10u + 2u + 3u, Ticks(kSectionFileReading));
    EXPECT_EQ(4u + 1u, Ticks(kSectionAwakening));
    EXPECT_EQ(5u, Ticks(kSectionScriptInstances));
    EXPECT_EQ(2u, Entries(kSectionFileReading));

    uint64_t sum = 0;
    for (int kind = 0; kind < kTimedSectionKindCount; ++kind)
        sum += GetTimedSectionTotals().ticks[kind];
    EXPECT_EQ(25u, sum);

    // With the stack unwound, a new section stands alone again.
    {
        ScopedTimedSection collection(kSectionManagedCollection);
        Advance(6);
    }
    // The 6 ticks go to the new kind alone. Reading stays at 15, so the section closed earlier is
    // no longer charged.
    EXPECT_EQ(6u, Ticks(kSectionManagedCollection));
    EXPECT_EQ(15u, Ticks(kSectionFileReading));
}

TEST_F(TimedSections, ClockGoingBackCountsNothing)
{
    {
        ScopedTimedSection outer(kSectionAwakening);
        {
            ScopedTimedSection inner(kSectionTextureUpload);
            // The clock falls from 1000 to 10 while both sections are open. Unsigned subtraction
            // would wrap to a huge count, so the difference has to be taken as zero, though the
            // entry still counts.
            gFakeTicks = 10;
        }
    }
    EXPECT_EQ(0u, Ticks(kSectionAwakening));
    EXPECT_EQ(0u, Ticks(kSectionTextureUpload));
    EXPECT_EQ(1u, Entries(kSectionTextureUpload));
}

// A section on a loading thread is no inner section of whatever the main thread has open.
TEST_F(TimedSections, ThreadsNestTheirOwnSections)
{
    {
        ScopedTimedSection mainReading(kSectionFileReading);
        std::thread loader([] {
            ScopedTimedSection upload(kSectionTextureUpload);
            Advance(8);
        });
        // Joining before the next advance fixes the order of the steps. The clock is common to
        // both threads, so the main section sees 8 + 2 = 10 ticks while the loader's section has 8
        // of its own.
        loader.join();
        Advance(2);
    }
    EXPECT_EQ(8u, Ticks(kSectionTextureUpload));
    EXPECT_EQ(10u, Ticks(kSectionFileReading));
}

TEST(TimedSectionNames, EveryKindHasItsOwnName)
{
    std::set<std::string> names;
    for (int kind = 0; kind < kTimedSectionKindCount; ++kind)
    {
        const std::string name = GetTimedSectionName(kind);
        EXPECT_FALSE(name.empty()) << kind;
        names.insert(name);
    }
    // A set drops duplicates, so the sizes match only if no two kinds share a name.
    EXPECT_EQ(size_t(kTimedSectionKindCount), names.size());
    EXPECT_STREQ("", GetTimedSectionName(-1));
    EXPECT_STREQ("", GetTimedSectionName(kTimedSectionKindCount));
}
} // namespace
