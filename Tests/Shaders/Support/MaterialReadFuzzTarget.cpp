/*
 * Turns one fuzz input into a Material or a Shader, wakes it as if loaded from disk, draws with it
 * and checks that it survives a round trip through storage. The first byte picks the path and its
 * options, and the remaining bytes are the stored stream. Both paths meet in UseMaterial, so a
 * shader that was read is exercised through a material made for it. Kept shaders and textures are
 * reused between inputs, while the graphics device is set up before each input and replaced after
 * it.
 */
#include "Tests/Shaders/Support/MaterialReadFuzzTarget.h"

#include "External/varnix/Library/intshader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Shaders/Support/TestShaderTexts.h"
#include "Tests/Shaders/Support/TestTextures.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/StoredObjectFuzz.h"

#include <cmath>

using Halvo::Material;

namespace MaterialReadFuzz
{
namespace
{
const char* const kTarget = "fuzz_material_read";
const int kShaderShift = 2;
const int kShaderAssetBit = 16;
const int kTextureShift = 5;
// The kept shaders: of the test texts, a lit one, a cut-out one and a particle one.
const char* const kKeptShaderNames[] = {"VertexLit", "Transparent/Cutout", "Particles/Additive"};

#define MaterialCheck(condition) FuzzCheckAt(condition, kTarget, #condition)

GfxDevice* CreateDevice()
{
    return new GfxDevice();
}

const char* ShaderTextNamed(const char* name)
{
    for (const TestShaderText& text : TestShaderTexts())
    {
        if (std::string(text.name) == name)
            return text.text;
    }
    return nullptr;
}

// The shaders and textures live as long as the process; checked by identifier, as a test may have
// torn the world down in between, and held by pointer too, which keeps them reachable for the leak
// checker at exit.
template <class T>
T* Kept(int& id, T*& pointer, T* (*make)(int), int which)
{
    // An id whose object was destroyed no longer resolves, so a new object is made and both id and
    // pointer are overwritten. The old pointer is not dereferenced.
    if (T* alive = dynamic_instanceID_cast<T*>(id))
        return alive;
    pointer = make(which);
    id = pointer->GetInstanceID();
    return pointer;
}

Shader* MakeShader(int which)
{
    // Each call makes a new shader. MaterialSeeds destroys the ones it asks for, while KeptShader
    // holds on to its own.
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->SetScript(ShaderTextNamed(kKeptShaderNames[which]));
    return shader;
}

Texture2D* MakeTexture(int which)
{
    return new TestTexture(which == 0 ? kTexDim2D : kTexDimCube);
}

Shader* KeptShader(int which)
{
    static int ids[3];
    static Shader* shaders[3];
    return Kept(ids[which], shaders[which], &MakeShader, which);
}

Texture2D* KeptTexture(int which)
{
    static int ids[2];
    static Texture2D* textures[2];
    return Kept(ids[which], textures[which], &MakeTexture, which);
}

// Every pass of every subshader drawn with the material, then the fallback's through it.
void DrawEveryPass(Material& material, Shader& shader)
{
    const int subshaders = shader.GetSubShaderCount();
    for (int subshader = 0; subshader < subshaders; ++subshader)
    {
        const int passes = shader.GetPassCount(subshader);
        MaterialCheck(passes >= 0 && passes <= Varnix::kMaxPassesPerSubShader);
        // The loop goes one past the last pass on purpose: with two passes the calls must return
        // true, true and then false, so an index equal to the count has to be refused.
        for (int pass = 0; pass <= passes; ++pass)
            MaterialCheck(material.SetPassWithShader(pass, &shader, subshader) == (pass < passes));
    }
    material.SetPass(0);
}

void UseMaterial(Material& material)
{
    // The sheet is fetched before the getters run, so that its address can be compared afterwards.
    Varnix::PropertySheet& sheet = material.GetProperties();
    const HalvoPropertySheet& saved = material.GetSavedProperties();
    for (const auto& entry : saved.m_Floats)
        material.GetFloat(entry.first);
    for (const auto& entry : saved.m_Colors)
        material.GetColor(entry.first);
    for (const auto& entry : saved.m_TexEnvs)
    {
        material.GetTexture(entry.first);
        const Vector2f scale = material.GetTextureScale(entry.first);
        const Vector2f offset = material.GetTextureOffset(entry.first);
        (void)scale;
        (void)offset;
    }
    // Reading values by name must not rebuild or replace the runtime sheet. The reference taken
    // above would no longer be the material's sheet if it did.
    MaterialCheck(&sheet == material.GetRuntimeSheet());
    DrawEveryPass(material, *material.GetShader());
}

void ReadMaterial(int mode, const std::vector<uint8_t>& bytes)
{
    Material* material = static_cast<Material*>(Object::Produce(ClassID(Material)));
    // The stream is read first because it carries its own shader reference and texture slots; the
    // choices below then replace what it stored.
    StoredObjectFuzz::Read(*material, mode, bytes);
    const int shader = (mode >> kShaderShift) & 3;
    if (shader != 0)
        material->SetShader(KeptShader(shader - 1));
    const int texture = (mode >> kTextureShift) & 3;
    // The two bits can also hold 3, which is treated like 0 and leaves the stored textures as they
    // were read.
    if (texture == 1 || texture == 2)
    {
        // This writes straight into the saved map, so it has to come before AwakeFromLoad, which
        // then sees the replaced textures.
        for (auto& slot : material->GetSavedProperties().m_TexEnvs)
            slot.second.m_Texture = KeptTexture(texture - 1);
    }
    material->AwakeFromLoad(kDidLoadFromDisk);
    UseMaterial(*material);
    MaterialCheck(StoredObjectFuzz::RoundTrips(*material));
    DestroyObject(material);
}

void ReadShader(int mode, const std::vector<uint8_t>& bytes)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    StoredObjectFuzz::Read(*shader, mode, bytes);
    shader->AwakeFromLoad(kDidLoadFromDisk);
    // This must hold whatever script text the stream carried, since the material made next is
    // drawn with this shader.
    MaterialCheck(shader->GetRuntimeShader() != nullptr);
    Material* material = Material::CreateMaterial(*shader, 0);
    UseMaterial(*material);
    // The material refers to the shader, so it goes first. The shader is still needed for the
    // round trip.
    DestroyObject(material);
    MaterialCheck(StoredObjectFuzz::RoundTrips(*shader));
    DestroyObject(shader);
}
}

void ReadMaterialInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    EnsureEngineClassesRegistered();
    // Worked example: 40 is 32 + 8, so bit 4 is clear and a material is read; (40 >> 2) & 3 is 2,
    // the second kept shader, and (40 >> 5) & 3 is 1, the 2D texture. A one-byte input is valid
    // and gives an empty stream.
    const int mode = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // Refusals log; nothing else is checked of them.
    LogCapture quiet;

    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(&CreateDevice);
    InitializeGfxDevice();
    if (mode & kShaderAssetBit)
        ReadShader(mode, bytes);
    else
        ReadMaterial(mode, bytes);
    // The device is started again without the factory while the recorder is still in scope,
    // because locals are destroyed only on return.
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

std::vector<std::vector<uint8_t>> MaterialSeeds(const std::vector<std::vector<uint8_t>>& assetFiles)
{
    EnsureEngineClassesRegistered();
    std::vector<std::vector<uint8_t>> seeds;
    for (int which = 0; which < 3; ++which)
    {
        Shader* shader = MakeShader(which);
        StoredObjectFuzz::AddSeeds(seeds, *shader, kShaderAssetBit);
        Material* material = Material::CreateMaterial(*shader, 0);
        material->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        material->SetFloat(Varnix::FastPropertyName("_Shininess"), 0.3f);
        material->SetFloat(Varnix::FastPropertyName("_Undeclared"), 2.0f);
        material->SetTextureScale(Varnix::FastPropertyName("_MainTex"), Vector2f(2.0f, 3.0f));
        // The shift binds tighter than the bitwise or, so the three rounds give 4 | 32 = 36, 8 |
        // 64 = 72 and 12 | 32 = 44. The shader field is one more than the index because 0 means
        // the stored reference.
        StoredObjectFuzz::AddSeeds(seeds, *material, (which + 1) << kShaderShift | (which % 2 + 1) << kTextureShift);
        DestroyObject(material);
        DestroyObject(shader);
    }
    for (const std::vector<uint8_t>& file : assetFiles)
    {
        StoredObjectFuzz::AddSeedsFromAssetFile(seeds, file, ClassID(Material), 1 << kShaderShift | 1 << kTextureShift);
        StoredObjectFuzz::AddSeedsFromAssetFile(seeds, file, ClassID(Shader), kShaderAssetBit);
    }
    return seeds;
}
}

#undef MaterialCheck
