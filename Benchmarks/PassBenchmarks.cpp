// Applying one pass over and over, as a material does for every object it draws: after the first
// application only what the device must always send should reach GL (the vertex colour, each
// stage's unit and constant colour, unit 0 at the end, and with lighting the colours colour
// material may have overwritten). Counted on the recording backend, timed there too.
#include "Benchmarks/Support/RecordingDevice.h"
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"

#include <benchmark/benchmark.h>

namespace
{
GfxDevice* MakeNoDevice()
{
    return nullptr;
}

void BM_RecordedCallsPerRepeatedPass(benchmark::State& state)
{
    using namespace Varnix;
    const bool lit = state.range(0) != 0;
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    TestSeams::SetGfxDeviceFactory(&MakeDevice);
    InitializeGfxDevice();
    {
        PropertySheet sheet;
        IntShader shader;
        shader.SetInEffectSheet(&sheet);
        currentShader = &shader;
        const FastPropertyName base("_BenchBase"), detail("_BenchDetail"), tint("_BenchTint");
        sheet.GetOrCreateTexEnvProperty(base).texEnv->SetTextureInfo(0, 1, kTexDim2D);
        sheet.GetOrCreateTexEnvProperty(detail).texEnv->SetTextureInfo(0, 2, kTexDim2D);
        sheet.SetVector(tint, 1, 0.5f, 0.5f, 1);

        ShaderState pass;
        pass.m_Lighting = lit;
        pass.m_SrcBlend = kBlendSrcAlpha;
        pass.m_DstBlend = kBlendOneMinusSrcAlpha;
        pass.m_FogMode = kFogLinear;
        pass.m_Diffuse.SetVar(tint.GetName());
        Pass* applied = new Pass(pass);
        std::vector<TextureBinding*> stages = {new TextureBinding(), new TextureBinding()};
        stages[0]->m_TextureName = base;
        stages[1]->m_TextureName = detail;
        stages[1]->m_CombColor = 0x02010100;
        applied->SetTexEnvs(stages);
        applied->IsPassSupported();
        applied->ApplyPass();

        const int kApplications = 1000;
        for (auto _ : state)
        {
            recorder.Clear();
            for (int i = 0; i < kApplications; ++i)
                applied->ApplyPass();
        }
        const double applications = double(kApplications);
        state.counters["calls/apply"] = double(recorder.Count()) / applications;
        state.counters["units/apply"] = double(recorder.CountOf("glActiveTexture")) / applications;
        state.counters["constant/apply"] = double(recorder.CountOf("glTexEnvfv")) / applications;
        state.counters["colour/apply"] = double(recorder.CountOf("glColor4f")) / applications;
        state.counters["material/apply"] = double(recorder.CountOf("glMaterialfv")) / applications;
        applied->Release();
        currentShader = nullptr;
    }
    TestSeams::SetGfxDeviceFactory(&MakeNoDevice);
    InitializeGfxDevice();
    TestSeams::SetGfxDeviceFactory(nullptr);
}
BENCHMARK(BM_RecordedCallsPerRepeatedPass)->Arg(0)->Arg(1)->ArgNames({"lit"})->Unit(benchmark::kMicrosecond);
}
