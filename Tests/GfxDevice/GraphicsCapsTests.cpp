// The capability record, the frame statistics and the device's creation.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <gtest/gtest.h>

TEST(GraphicsCaps, InitGLESFillsTheRecordWithTheFixedValuesOfTheDevice)
{
    GraphicsCaps caps;
    // A new record is empty, which shows that the values checked further down come from InitGLES
    // and not from the constructor.
    EXPECT_EQ(caps.rendererString, "");
    EXPECT_EQ(caps.maxTexUnits, 0);
    caps.InitGLES();
    EXPECT_EQ(caps.rendererString, "OpenGLES");
    EXPECT_EQ(caps.vendorString, "POWERVR");
    EXPECT_EQ(caps.versionString, "MBXlite");
    EXPECT_EQ(caps.maxTexUnits, 2);
    EXPECT_EQ(caps.maxTextureSize, 1024);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxRenderTextureSize, 0);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_EQ(caps.graphicsMemoryMB, 24.0f);
    EXPECT_EQ(caps.rgbaEncodeBias, 0.0f);
    // The table copies the flags at this point, so it has to be built after InitGLES. The name is
    // carried along because a bare true or false in a failure would not tell which flag is wrong.
    const struct
    {
        const char* name;
        bool value;
        bool expected;
    } flags[] = {
        {"hasVertexPrograms", caps.hasVertexPrograms, false},
        {"hasFragmentPrograms", caps.hasFragmentPrograms, false},
        {"hasAnisoFilter", caps.hasAnisoFilter, true},
        {"clearBeforeSkybox", caps.clearBeforeSkybox, true},
        {"hasAlphaToCoverage", caps.hasAlphaToCoverage, false},
        {"hasBlendColor", caps.hasBlendColor, false},
        {"hasBlendSrcColorAsSource", caps.hasBlendSrcColorAsSource, true},
        {"hasLightTextures", caps.hasLightTextures, true},
        {"hasMipMappedRenderTargets", caps.hasMipMappedRenderTargets, false},
        {"renderTextureFormats[0]", caps.renderTextureFormats[0], false},
        {"renderTextureFormats[1]", caps.renderTextureFormats[1], false},
        {"hasCubeMaps", caps.hasCubeMaps, false},
        {"has3DTextures", caps.has3DTextures, false},
        {"hasRectTextures", caps.hasRectTextures, false},
        {"hasRenderToTexture", caps.hasRenderToTexture, true},
        {"hasScreenCopyTargets", caps.hasScreenCopyTargets, true},
        {"hasRenderToCubemap", caps.hasRenderToCubemap, false},
        {"needsSwappedVertexColors", caps.needsSwappedVertexColors, false},
        {"lightAttenuationFlag", caps.lightAttenuationFlag, false},
        {"needsRenderTargetClearWorkaround", caps.needsRenderTargetClearWorkaround, false},
        {"screenFlag", caps.screenFlag, false},
        {"cubemapRenderFlag", caps.cubemapRenderFlag, true},
        {"clearColorFlag", caps.clearColorFlag, false},
    };
    for (const auto& flag : flags)
        EXPECT_EQ(flag.value, flag.expected) << flag.name;
}

TEST(GfxDeviceStats, EachFrameStartsFromZeroAndTheSettingsStay)
{
    // The per-frame block is 25 32-bit words, the draw time among them.
    EXPECT_EQ(offsetof(GfxDeviceStats, settings), size_t(GfxDeviceStats::kFrameCounterCount) * 4);
    GfxDeviceStats stats;
    // What a new object holds in its settings. The same list is compared after each frame to show
    // that neither ResetFrame nor drawing touches them.
    const std::vector<int32_t> settings = {64, 64, 0, 49152, 0};
    EXPECT_EQ(std::vector<int32_t>(stats.settings, stats.settings + 5), settings);

    gGraphicsCaps.InitGLES();
    // Declared before the device, so the device is destroyed first, while the recorder still
    // exists.
    GLESRecorder recorder;
    GfxDevice device;
    GfxDeviceStats& counted = device.GetStats();
    // One frame's work: a texture bound twice, a light switched on twice, a strip drawn.
    auto frame = [&device] {
        // Without this the second frame would find texture 3 and light 0 already cached from the
        // first, and would count no change and two skips for each.
        device.InvalidateState();
        device.SetTexture(0, 3);
        device.SetTexture(0, 3);
        device.EnableLight(0);
        device.EnableLight(0);
        DynamicVBO& chunks = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        // A fatal assertion only returns from the lambda, which therefore has to return nothing;
        // the checks after the call still run.
        ASSERT_TRUE(chunks.GetChunk(1, 5, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
        // The chunk is given back with the counts used, five vertices and no indices, before
        // DrawChunk draws it.
        chunks.ReleaseChunk(5, 0);
        Varnix::ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        chunks.DrawChunk(channels);
    };
    // The second round is the real check: counters that were not reset would show twice these
    // numbers.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        counted.ResetFrame();
        for (int32_t& spare : counted.spareFrameCounters)
            EXPECT_EQ(spare, 0);
        frame();
        EXPECT_EQ(counted.textureChanges, 1);
        EXPECT_EQ(counted.skippedTextureChanges, 1);
        EXPECT_EQ(counted.lightChanges, 1);
        EXPECT_EQ(counted.skippedLightChanges, 1);
        EXPECT_EQ(counted.drawCalls, 1);
        // A strip makes a triangle with each vertex after the second, so five vertices give 5 - 2
        // = 3.
        EXPECT_EQ(counted.triangles, 3);
        EXPECT_EQ(counted.vertices, 5);
        EXPECT_EQ(std::vector<int32_t>(counted.settings, counted.settings + 5), settings);
        device.PresentFrame();
    }
}

namespace
{
// The device is handed over to the caller; the tests never delete it themselves.
GfxDevice* CreateDevice()
{
    return new GfxDevice();
}
}

TEST(GfxDeviceCreation, ThereIsNoDeviceUntilThePlatformMakesOneAndANewOneReplacesIt)
{
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    // With no factory, initializing fails and leaves no device, even if one was there before this
    // test.
    TestSeams::SetGfxDeviceFactory(nullptr);
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);

    TestSeams::SetGfxDeviceFactory(&CreateDevice);
    ASSERT_TRUE(InitializeGfxDevice());
    GfxDevice* first = GetGfxDevicePtr();
    EXPECT_EQ(&GetGfxDevice(), first);
    // The replaced device leaves nothing behind: its chunk memory, the blocks waiting for the
    // present and the quad indices go with it (the sanitizer build checks for leaks).
    void* vertices = nullptr;
    void* indices = nullptr;
    DynamicVBO& chunks = first->GetDynamicVBO();
    // This quad chunk is neither released nor drawn. The next request follows directly, so the
    // device is later replaced after an abandoned chunk as well as a drawn one.
    ASSERT_TRUE(chunks.GetChunk(1, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    ASSERT_TRUE(chunks.GetChunk(1, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    chunks.ReleaseChunk(4, 6);
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    chunks.DrawChunk(channels);
    // No PresentFrame has run, so the block of the one drawn chunk is still held when the device
    // is replaced. The cast is unchecked and relies on the device's dynamic buffer being a
    // DynamicGLESVBO.
    EXPECT_EQ(static_cast<DynamicGLESVBO&>(chunks).GetFrameBlockCount(), 1u);
    ASSERT_TRUE(InitializeGfxDevice());
    // The first device is gone by now, and first and chunks must not be used any more. The new
    // pointer is only compared with null, since the allocator may return the same address again.
    EXPECT_NE(GetGfxDevicePtr(), nullptr);

    // Removes the second device as well, while the local recorder is still alive, and leaves no
    // global device to later tests.
    TestSeams::SetGfxDeviceFactory(nullptr);
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);
}

TEST(GfxDeviceCreation, TheDeviceDescribesItselfAndMakesNoRenderTargets)
{
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    GfxDevice device;
    EXPECT_EQ(device.GetRenderer(), 3);
    EXPECT_TRUE(device.GetRenderTexturesUpright());
    EXPECT_FALSE(device.UsesHalfTexelOffset());
    EXPECT_TRUE(device.UsesPixelCoordsForNPOTRenderTextures());
    EXPECT_EQ(device.GetScaleOffsetParams().count, 0);
    // Forgets the calls made so far, so the count of 0 at the end covers everything from here on.
    recorder.Clear();
    // Starts at a value other than 0, so that the reset by the refused request is visible.
    int face = 3;
    RenderSurfaceHandle handle = device.CreateRenderTexture(5, 64, 64, 2, true, false, false, 0, face);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(face, 0);
    // Activating an invalid handle selects the window, which reads back as an invalid target and
    // face -1.
    device.SetActiveRenderTexture(handle, 0);
    EXPECT_FALSE(device.GetActiveRenderTexture().IsValid());
    EXPECT_EQ(device.GetActiveRenderFace(), -1);
    EXPECT_TRUE(device.BeginFrame());
    device.EndFrame();
    device.ImmediateBegin(2);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    EXPECT_FALSE(device.ReadbackImage(0, 0, 4, 4, nullptr));
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST(ScaleOffsetShaderParams, EveryEntryOfTheNameTakesTheValue)
{
    ScaleOffsetShaderParams params;
    params.count = 3;
    // Name 4 appears twice, so a SetValue that stopped at the first match would leave entry 2 at
    // 0.
    const int names[] = {4, 7, 4};
    for (int i = 0; i < 3; ++i)
    {
        params.entries[i].name = names[i];
        // Gives every entry a known start; the check that entry 1 is still 0 depends on it.
        std::fill(params.entries[i].value, params.entries[i].value + 4, 0.0f);
    }
    const float value[4] = {1, 2, 3, 4};
    params.SetValue(4, value);
    // No entry has the name -1, so this call must change nothing.
    params.SetValue(-1, value);
    EXPECT_EQ(params.entries[0].value[3], 4.0f);
    EXPECT_EQ(params.entries[1].value[3], 0.0f);
    EXPECT_EQ(params.entries[2].value[0], 1.0f);
}
