// The pool of temporary render textures: sizes relative to the camera's viewport, reuse by exact
// match with the oldest returned first, the five-frame grace period and the clean-up of a level.
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace renderbuffertests
{
// Stands in for a camera whose viewport is 320 wide and 480 high. The two sides differ, so a width
// worked out from the height, or the other way round, shows up: -2 must give 160 across and 240
// down.
bool PortraitViewport(float& width, float& height)
{
    width = 320.0f;
    height = 480.0f;
    return true;
}

// Leaves both outputs unwritten and reports that there is no viewport, so a size given as a
// fraction has nothing to be a fraction of.
bool NoCamera(float&, float&)
{
    return false;
}

// The pool and the viewport hooks are static state shared by the whole process, so each test
// starts and ends with an empty pool, and the hooks are taken out again afterwards.
class TemporaryBuffers : public testing::Test
{
protected:
    void SetUp() override
    {
        RenderBufferManager::Cleanup();
        // Static, because the hooks are registered by address and have to outlive SetUp.
        static const CurrentViewportHooks kPortraitViewport = {&PortraitViewport};
        SetCurrentViewportHooks(&kPortraitViewport);
    }
    void TearDown() override
    {
        RenderBufferManager::Cleanup();
        SetCurrentViewportHooks(nullptr);
    }

    // Two calls with the same arguments ask for interchangeable textures; changing any one of them
    // asks for a texture of another kind.
    static RenderTexture* Take(int width = 64, int height = 64, int depth = kDepthFormat24)
    {
        return RenderBufferManager::GetTempBuffer(width, height, depth, kRTFormatARGB32, false, false);
    }
    // Searches the returned textures by instance ID. The texture passed in must still be alive,
    // since its own ID is read from it.
    static bool IsFree(RenderTexture* texture)
    {
        for (const auto& entry : RenderBufferManager::GetFreeTextures())
            if (entry.second.GetInstanceID() == texture->GetInstanceID())
                return true;
        return false;
    }
};
}

using namespace renderbuffertests;

TEST(TemporaryBufferSizes, NegativeSidesAreFractionsOfTheScreen)
{
    // Sizes -1 to -4 divide the screen side and round to the nearest whole number: 320 / 3 =
    // 106.67 gives 107, while the tie 321 / 2 = 160.5 gives 160. Other values come back unchanged,
    // even 0 and -5.
    const struct
    {
        int size, screen, expected;
    } cases[] = {{-1, 320, 320}, {-2, 480, 240}, {-2, 321, 160}, {-3, 320, 107}, {-3, 480, 160}, {-4, 480, 120}, {0, 320, 0}, {-5, 320, -5},
        {77, 320, 77}};
    for (const auto& c : cases)
        EXPECT_EQ(RenderBufferManager::CalcSize(c.size, c.screen), c.expected) << c.size << " of " << c.screen;
}

TEST_F(TemporaryBuffers, ANewTextureIsNamedHiddenAndSetUpAsAsked)
{
    RenderTexture* half = RenderBufferManager::GetTempBuffer(-2, -2, kDepthFormatNone, kRTFormatARGB32, false, false);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetDataWidth(), 160);
    EXPECT_EQ(half->GetDataHeight(), 240);
    EXPECT_EQ(half->GetDepthFormat(), kDepthFormatNone);
    EXPECT_EQ(half->GetHideFlags(), 4);
    EXPECT_EQ(half->GetName().compare(0, 11, "TempBuffer "), 0) << half->GetName();
    // The pool hands out a description only; nothing has been made on the device yet.
    EXPECT_FALSE(half->IsCreated());

    RenderTexture* cube = RenderBufferManager::GetTempBuffer(32, 32, kDepthFormat16, kRTFormatARGB32, true, true);
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->GetIsCubemap());
    EXPECT_TRUE(cube->GetIsPowerOfTwo());
    // The number behind the 11-character prefix is read back rather than assumed, so the test
    // doesn't depend on where the counter stands when it runs.
    const int first = std::stoi(half->GetName().substr(11));
    EXPECT_EQ(cube->GetName(), "TempBuffer " + std::to_string(first + 1));
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 2u);

    // Cube maps need a size of their own; screen fractions need a camera.
    EXPECT_EQ(RenderBufferManager::GetTempBuffer(-1, -1, 0, 0, true, true), nullptr);
    // 48 is square but no power of two, and 64 x 32 has powers of two but is not square; either is
    // enough for a refusal.
    EXPECT_EQ(RenderBufferManager::GetTempBuffer(48, 48, 0, 0, true, true), nullptr);
    EXPECT_EQ(RenderBufferManager::GetTempBuffer(64, 32, 0, 0, true, true), nullptr);
    static const CurrentViewportHooks kNoCamera = {&NoCamera};
    SetCurrentViewportHooks(&kNoCamera);
    EXPECT_EQ(RenderBufferManager::GetTempBuffer(-1, -1, 0, 0, false, false), nullptr);
    // Still the two from above: a refused request leaves no entry behind.
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 2u);
}

TEST_F(TemporaryBuffers, ReturnedTexturesAreReusedByExactMatchOldestFirst)
{
    RenderTexture* older = Take();
    RenderTexture* newer = Take();
    RenderTexture* other = Take(64, 64, kDepthFormatNone);
    RenderBufferManager::ReleaseTempBuffer(older);
    // Moves the pool on by one frame, so that the two matching textures carry different return
    // times and their order can be told.
    RenderBufferManager::GarbageCollect();
    RenderBufferManager::ReleaseTempBuffer(newer);
    RenderBufferManager::ReleaseTempBuffer(other);
    EXPECT_TRUE(IsFree(older));
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 0u);

    EXPECT_EQ(Take(), older);
    EXPECT_EQ(Take(), newer);
    // Both matches are taken by now. The one still free differs in its depth format, so a new
    // texture has to be made.
    RenderTexture* fresh = Take();
    EXPECT_NE(fresh, older);
    EXPECT_NE(fresh, newer);
    EXPECT_NE(fresh, other);
    EXPECT_EQ(Take(64, 64, kDepthFormatNone), other);
    // Every setting counts.
    RenderBufferManager::ReleaseTempBuffer(other);
    EXPECT_NE(Take(64, 32, kDepthFormatNone), other);
    EXPECT_NE(RenderBufferManager::GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32, false, true), other);
    EXPECT_TRUE(IsFree(other));
}

TEST_F(TemporaryBuffers, AReturnedTextureLastsFiveFramesAfterItsReturn)
{
    RenderTexture* kept = Take();
    RenderTexture* dropped = Take(64, 64, kDepthFormatNone);
    // The IDs are noted while both textures live. Afterwards a lookup by ID tells whether an
    // object still exists without touching a pointer that may be dead.
    const int keptID = kept->GetInstanceID();
    const int droppedID = dropped->GetInstanceID();
    RenderBufferManager::ReleaseTempBuffer(kept);
    RenderBufferManager::ReleaseTempBuffer(dropped);
    for (int frame = 1; frame <= 5; ++frame)
        RenderBufferManager::GarbageCollect();
    // Five frames on, still there to be taken again.
    ASSERT_NE(Object::IDToPointer(keptID), nullptr);
    ASSERT_NE(Object::IDToPointer(droppedID), nullptr);
    EXPECT_EQ(Take(), kept);
    // The sixth collection since the return passes the limit. The texture taken again just before
    // is no longer in the free list and survives.
    RenderBufferManager::GarbageCollect();
    EXPECT_EQ(Object::IDToPointer(droppedID), nullptr);
    EXPECT_TRUE(RenderBufferManager::GetFreeTextures().empty());
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
}

TEST_F(TemporaryBuffers, OnlyTexturesOfThePoolCanBeReturned)
{
    // Made directly as an object, so the pool has never seen it.
    RenderTexture* own = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    RenderTexture* taken = Take();
    RenderBufferManager::ReleaseTempBuffer(taken);
    LogCapture log;
    RenderBufferManager::ReleaseTempBuffer(own);
    // Twice returned is not taken either.
    RenderBufferManager::ReleaseTempBuffer(taken);
    // Null is ignored without a message: three calls give only two reports.
    RenderBufferManager::ReleaseTempBuffer(nullptr);
    ASSERT_EQ(log.Count(), 2u);
    for (const LoggedReport& report : log.Reports())
    {
        EXPECT_EQ(report.message, "Attempting to release RenderTexture that were not gotten as a temp buffer");
        EXPECT_EQ(report.file, "Runtime/Graphics/RenderBufferManager");
        EXPECT_EQ(report.line, 201);
    }
    EXPECT_EQ(log.Reports()[0].context, own);
    EXPECT_EQ(log.Reports()[1].context, taken);
    // The second return of the same texture has not added a second entry.
    EXPECT_EQ(RenderBufferManager::GetFreeTextures().size(), 1u);
    EXPECT_TRUE(RenderBufferManager::GetTakenTextures().empty());
    DestroyObject(own);
}

TEST_F(TemporaryBuffers, CleanupDestroysTakenAndReturnedTextures)
{
    const int taken = Take()->GetInstanceID();
    RenderTexture* returned = Take();
    const int returnedID = returned->GetInstanceID();
    RenderBufferManager::ReleaseTempBuffer(returned);
    // One the level took down itself is no trouble.
    RenderTexture* gone = Take();
    DestroyObject(gone);
    RenderBufferManager::Cleanup();
    // The lookups by ID show that the objects themselves are gone, not merely dropped from the
    // pool's lists.
    EXPECT_EQ(Object::IDToPointer(taken), nullptr);
    EXPECT_EQ(Object::IDToPointer(returnedID), nullptr);
    EXPECT_TRUE(RenderBufferManager::GetTakenTextures().empty());
    EXPECT_TRUE(RenderBufferManager::GetFreeTextures().empty());
}
