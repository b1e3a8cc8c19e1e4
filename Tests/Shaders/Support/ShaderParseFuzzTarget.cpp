#include "Tests/Shaders/Support/ShaderParseFuzzTarget.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/lexer.h"
#include "External/varnix/Library/parser.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Shaders/Support/TestShaderTexts.h"
#include "Tests/Support/FuzzCorpus.h"

#include <memory>
#include <string>

namespace
{
#define Check(condition) FuzzCheckAt(condition, "shader parse", #condition)

void ScanAll(const char* text)
{
    Varnix::SetupLexer(text, false);
    Varnix::Token token;
    while (Varnix::ScanToken(token) != Varnix::kTokenEnd)
    {
        Check(token.kind > 0 && token.kind <= Varnix::kTokenPropertyRef);
        Check(Varnix::GetLexerState() >= Varnix::kLexInitial && Varnix::GetLexerState() < Varnix::kLexStateCount);
        // A "#line" directive sets 0 or more, and counting stops at the largest int.
        Check(Varnix::GetLexerLine() >= 0);
    }
    Varnix::TearDownLexer();
    Check(Varnix::GetLexerDepth() == 0);
}

// The shader use passes are taken from: a lit pass named as the built-in one's, parsed once.
const char* const kUsedShaderText = "Shader \"VertexLit\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) "
                                    "_MainTex (\"Base (RGB)\", 2D) = \"white\" {} } SubShader { Pass { Name \"BASE\" "
                                    "Tags { \"LightMode\" = \"Vertex\" } Material { Diffuse [_Color] } Lighting On "
                                    "SetTexture [_MainTex] { combine texture * primary } } } }";

Varnix::IntShader* FindUsedShader(const std::string& name)
{
    if (name != "VertexLit")
        return nullptr;
    static Varnix::IntShader* const used = Varnix::ParseShader(kUsedShaderText);
    return used;
}

void CheckLinked(const Varnix::IntShader& shader)
{
    // A linked shader has something that can run, and every subshader has passes.
    Check(shader.GetSubShaderCount() > 0);
    for (const Varnix::SubShader* subShader : shader.GetSubShaders())
        Check(subShader->GetPassCount() > 0);
    Check(shader.GetDeclaredProperties() != nullptr && shader.GetDeclaredSheet() != nullptr);
}
}

namespace ShaderParseFuzz
{
void ParseShaderInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        gGraphicsCaps.InitGLES();
        Varnix::InitVarnix();
        started = true;
    }
    // Shaders taken from by name are the one used shader, for this input only.
    const Varnix::ShaderLookupHooks& installed = Varnix::GetShaderLookupHooks();
    static const Varnix::ShaderLookupHooks kFindUsedShader = {&FindUsedShader};
    Varnix::SetShaderLookupHooks(&kFindUsedShader);
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScanAll(text.c_str());
    // A parse leaves the shader being applied as it found it (drawing may have set one).
    Varnix::IntShader* const applied = Varnix::currentShader;

    std::unique_ptr<Varnix::IntShader> unlinked(Varnix::ParseShaderWithoutLink(text.c_str()));
    Check(Varnix::GetLexerDepth() == 0);
    Check(Varnix::currentShader == applied);
    if (unlinked)
    {
        for (const Varnix::SubShader* subShader : unlinked->GetSubShaders())
            Check(subShader->GetPassCount() > 0);
    }

    std::unique_ptr<Varnix::IntShader> linked(Varnix::ParseShader(text.c_str()));
    Check(Varnix::GetLexerDepth() == 0);
    Check(Varnix::currentShader == applied);
    if (linked)
        CheckLinked(*linked);
    Varnix::SetShaderLookupHooks(&installed);
}

std::vector<std::vector<uint8_t>> ShaderSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const TestShaderText& shader : TestShaderTexts())
    {
        const std::string text = shader.text;
        seeds.emplace_back(text.begin(), text.end());
    }
    // Special passes: a pass taken from another shader beside one of the shader's own, a shader
    // name of 300 characters, names without a shader part, and grab, off-screen and script passes.
    const std::string longName(300, 'N');
    for (const std::string& text : {std::string("Shader \"Borrower\" { SubShader { UsePass \"VertexLit/BASE\" "
                                                "Pass { Blend DstColor Zero Color (1, 0.5, 0.2, 1) } } }"),
             "Shader \"Long\" { SubShader { UsePass \"" + longName + "/BASE\" } SubShader { UsePass \"VertexLit/BASE\" } }",
             std::string("Shader \"Special\" { SubShader { GrabPass { TextureSize 64 TextureName \"_Grab\" } "
                         "OffScreenPass { TextureScale 0.25 ClearColor (1, 0, 0, 1) ClearDepth SetTexture [_GrabTexture] } "
                         "ScriptPass { ScriptName \"Glow\" } UsePass \"/BASE\" UsePass \"NoSlash\" UsePass \"VertexLit/base\" } "
                         "SubShader { UsePass \"VertexLit/BASE\" } }")})
        seeds.emplace_back(text.begin(), text.end());
    return seeds;
}
}
