// Uploading 1024 x 1024 mip-mapped textures: RGBA32 goes to GL as it is, DXT1 is decoded in
// software, and so is PVRTC 4-bit, which Mesa cannot take. On Mesa (the whole upload) and on the
// recording backend (the engine's own share: conversions, no driver).
#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"
#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/AssetWriter/ByteArraySwappers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

namespace
{
const int kSize = 1024;

GfxDevice* CreateDevice()
{
    return new GfxDevice();
}

HeadlessGLContext* SharedContext()
{
    static std::unique_ptr<HeadlessGLContext> context;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        std::string error;
        InstallHostGLIntoLowerLayers();
        context = HeadlessGLContext::Create(error);
        if (context == nullptr)
            std::fprintf(stderr, "no GL context: %s\n", error.c_str());
    }
    if (context != nullptr)
        context->MakeCurrent();
    return context.get();
}

Texture2D* NewTexture(TextureFormat format)
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        InstallEngineLayers();
        CallClassKeepAliveFunctions();
        // Files are written in both byte orders with the engine classes' own rules.
        InstallEngineByteArraySwappers();
        Object::InitializeAllClasses();
    }
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->InitTexture(kSize, kSize, format, true, 1);
    // Something other than zeros for the decoders to chew on.
    UInt8* data = texture->GetRawImageData();
    for (SInt64 i = 0; i < texture->GetCompleteImageSize(); ++i)
        data[i] = UInt8(i * 2654435761u >> 13);
    return texture;
}

void Upload(benchmark::State& state, TextureFormat format, bool recording)
{
    // The class registry's lines and the decoder's line per level would drown the report.
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    std::unique_ptr<GLESRecorder> recorder;
    if (recording)
    {
        recorder.reset(new GLESRecorder());
        recorder->SetCountOnly(true);
    }
    else if (SharedContext() == nullptr)
        state.SkipWithError("no GL context");
    if (!state.error_occurred())
    {
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(&CreateDevice);
        InitializeGfxDevice();
        Texture2D* texture = NewTexture(format);
        for (auto _ : state)
        {
            texture->UploadTexture(0, false);
            if (!recording)
                GetGfxDevice().DeleteTexture(texture->GetGLTextureName());
            if (recorder)
                recorder->Clear();
        }
        DestroyObject(texture);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
    }
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    close(null);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4 * 4 / 3);
}
}

BENCHMARK_CAPTURE(Upload, RGBA32_Mesa, TextureFormat(kTexFormatRGBA32), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, DXT1_Mesa, TextureFormat(kTexFormatDXT1), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, PVRTC4_Mesa, TextureFormat(kTexFormatPVRTC_RGB4), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, RGBA32_Recorded, TextureFormat(kTexFormatRGBA32), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, DXT1_Recorded, TextureFormat(kTexFormatDXT1), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, PVRTC4_Recorded, TextureFormat(kTexFormatPVRTC_RGB4), true)->Unit(benchmark::kMillisecond);
