// Parsing shader texts as a level load does: each built-in text and each test shader parsed and
// linked (a fallback found by name is parsed once, on first use, as the shader name map does),
// and the scanner alone over the same texts. No graphics device: parses then use the renderer
// kind of this device, and linking asks only the capability record.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/lexer.h"
#include "External/varnix/Library/parser.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Shaders/Support/TestShaderTexts.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace
{
Varnix::IntShader* FindTestShader(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<Varnix::IntShader>> parsed;
    std::unique_ptr<Varnix::IntShader>& shader = parsed[name];
    if (shader == nullptr)
    {
        for (const TestShaderText& text : TestShaderTexts())
        {
            if (name == text.name)
                shader.reset(Varnix::ParseShader(text.text));
        }
    }
    return shader.get();
}

void Start()
{
    static bool started = false;
    if (!started)
    {
        gGraphicsCaps.InitGLES();
        Varnix::InitVarnix();
        static const Varnix::ShaderLookupHooks kFindTestShader = {&FindTestShader};
        Varnix::SetShaderLookupHooks(&kFindTestShader);
        started = true;
    }
}

void ParseAndLink(benchmark::State& state, const char* text)
{
    Start();
    for (auto _ : state)
    {
        std::unique_ptr<Varnix::IntShader> shader(Varnix::ParseShader(text));
        benchmark::DoNotOptimize(shader.get());
    }
}

void ScanOnly(benchmark::State& state, const char* text)
{
    Start();
    for (auto _ : state)
    {
        Varnix::SetupLexer(text, false);
        Varnix::Token token;
        int tokens = 0;
        while (Varnix::ScanToken(token) != Varnix::kTokenEnd)
            ++tokens;
        Varnix::TearDownLexer();
        benchmark::DoNotOptimize(tokens);
    }
}

const int kRegistered = [] {
    for (const TestShaderText& shader : TestShaderTexts())
    {
        benchmark::RegisterBenchmark((std::string("ParseShader/") + shader.name).c_str(), ParseAndLink, shader.text)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Scan/") + shader.name).c_str(), ScanOnly, shader.text)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();
}
