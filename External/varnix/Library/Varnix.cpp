#include "External/varnix/Library/Varnix.h"

#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/keywords.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/specialpasses.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"

#include <cstring>

namespace Varnix
{
IntShader* currentShader = nullptr;
Pass* currentPass = nullptr;
ShaderState* baseState = nullptr;
int g_GlobalMaximumShaderLOD = 2147483647;
CleanupFunction* g_CleanupFunction = nullptr;

namespace
{
bool s_Initialized = false;
float s_LightmapST[4] = {1.0f, 1.0f, 0.0f, 0.0f};
unsigned s_CurrentLightmap = 0;
const int s_ControlFlags = ~0;

}

void PublishBuiltinTexture(const char* name, Texture2D* texture)
{
    // Until the language starts there is no shared sheet of its own to publish in.
    GlobalPropertySheet* shared = s_Initialized ? GetGlobalProperties(kGlobalSheetShared) : nullptr;
    if (shared == nullptr)
        return;
    const FastPropertyName property(name);
    shared->SetTexture(property, texture);
    // The environment lightmapped shaders bind is the current lightmap's.
    if (std::strcmp(name, "lightmap") == 0)
    {
        if (TexEnv* lightmap = shared->GetTexEnv(property))
            lightmap->SetLightmapMode(true);
    }
}

void InitVarnix()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    g_GlobalMaximumShaderLOD = 2147483647;
    SetBaseState(nullptr);

    GlobalPropertySheet* shared = new GlobalPropertySheet();
    static const CommonColorProperty kSharedColors[] = {
        kCommonColorSceneAmbient,
        kCommonColorMultiModelAmbient,
        kCommonColorPPLAmbient,
        kCommonColorModelAmbient,
        kCommonColorMultiAmbient,
        kCommonColorAddFog,
        kCommonColorMultiplyFog,
    };
    for (CommonColorProperty color : kSharedColors)
        shared->AddCommonColor(color);
    shared->AddCommonMatrix(kCommonMatrixObject2World);
    shared->AddCommonMatrix(kCommonMatrixWorld2Object);
    shared->AddCommonColor(kCommonColorObjectSpaceCameraPos);

    // Packs a value into the four bytes of a colour and back. The fourth factor is the float
    // nearest 255^3 + 255^2 + 255 + 1 = 160581376, not 255^3; the decode factor is the float of
    // its reciprocal.
    shared->SetVector(FastPropertyName("_RGBAEncodeDot"), 1.0f, 255.0f, 65025.0f, 160581376.0f);
    shared->SetVector(FastPropertyName("_RGBADecodeDot"), 1.0f, 1.0f / 255.0f, 1.0f / 65025.0f, (float)(1.0 / 160581375.0));
    const float bias = gGraphicsCaps.rgbaEncodeBias;
    shared->SetVector(FastPropertyName("_RGBAEncodeBias"), bias, bias, bias, bias);

    SetGlobalProperties(kGlobalSheetShared, shared);
    ClearCurrentLightmap();
}

void CleanupVarnix()
{
    CleanupSpecialPasses();
    delete GetGlobalProperties(kGlobalSheetShared);
    SetGlobalProperties(kGlobalSheetShared, nullptr);
    // The light sheet belongs to the light that installed it: only let go of it.
    SetGlobalProperties(kGlobalSheetLight, nullptr);
    delete baseState;
    baseState = nullptr;
    CleanupFastPropertyNames();
    keywords::Cleanup();
    s_Initialized = false;
}

void SetBaseState(const ShaderState* state)
{
    // Copied before the old one goes: the state given may be the current base state.
    ShaderState* copy = state != nullptr ? new ShaderState(*state) : new ShaderState();
    copy->m_Channels = ChannelAssigns();
    delete baseState;
    baseState = copy;
}

int GetControlFlags()
{
    return s_ControlFlags;
}

void RunPendingCleanupFunction()
{
    CleanupFunction* cleanup = g_CleanupFunction;
    // Cleared first: the function may leave a new one.
    g_CleanupFunction = nullptr;
    if (cleanup != nullptr)
        cleanup();
}

void ClearBuffers(bool clearColor, bool clearDepth, const float color[4], float depth)
{
    if (!clearColor && !clearDepth)
        return;
    GetGfxDevice().Clear(clearColor, clearDepth, color, depth);
}

void SetCurrentLightmap(const float scaleOffset[4], unsigned texture)
{
    for (int i = 0; i < 4; ++i)
        s_LightmapST[i] = scaleOffset[i];
    s_CurrentLightmap = texture;
}

void ClearCurrentLightmap()
{
    static const float kNone[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    SetCurrentLightmap(kNone, 0);
}

const float* GetCurrentLightmapST()
{
    return s_LightmapST;
}

unsigned GetCurrentLightmapTexture()
{
    return s_CurrentLightmap;
}

unsigned FindGlobalTexture(FastPropertyName name)
{
    const GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared);
    const TexEnv* texEnv = shared != nullptr ? shared->GetTexEnv(name) : nullptr;
    return texEnv != nullptr ? texEnv->GetTextureName() : 0;
}
}

namespace Varnix
{
void SetGlobalTexture(FastPropertyName name, Texture* texture)
{
    GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared);
    if (shared == nullptr)
        return;
    shared->SetTexture(name, texture);
    if (TexEnv* texEnv = shared->GetTexEnv(name))
        texEnv->ClearMatrix();
}
}
