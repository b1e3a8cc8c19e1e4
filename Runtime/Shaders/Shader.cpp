#include "Runtime/Shaders/Shader.h"

#include "External/varnix/Library/properties.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Varnix.h"

IMPLEMENT_CLASS(Shader)

const char* const gBaseString =
    "Shader \"__BaseState__\" { \nSubShader { \n  Fog { \nMode [_FogMode] range [_FogStart], [_FogEnd] density [_FogDensity] "
    "Color [_FogColor] \n} \n  Cull Back ZTest Lequal Lighting Off \n  Pass {}}}";
const char* const gDefaultString =
    "Shader \"Default\" {\t\tSubShader {\t\t\t\tLighting on\t\t\tMaterial {\t\t\t\t\tAmbient (.5,.5,.5,1)\t\t\t"
    "Diffuse (.5,.5,.5,1)\t\t\tSpecular (.1,.1,.1)\t\t}\t\tPass {}\t\tPass { Material {Diffuse (.5,0,0)} Cull Front "
    "ZWrite On }}}";
Shader* Shader::s_CurrentShader = nullptr;
int Shader::s_CurrentSubshaderIndex = 0;

namespace
{
// Checked by instance ID too: tearing the world down deletes every object, this one included, and the
// next request must then make a new one rather than hand out a deleted shader.
Shader* gDefaultShader = nullptr;
int gDefaultShaderID = 0;

Shader* FindDefaultShader()
{
    return gDefaultShader != nullptr && Object::IDToPointer(gDefaultShaderID) == gDefaultShader ? gDefaultShader : nullptr;
}

const int kPlaceholderLightModeAlways = 9;
const int kPlaceholderLightModePixelOnly = 3;
const int kPlaceholderLightModePixel = 4;
const UInt32 kPlaceholderDefaultChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);

Varnix::ChannelAssigns MakePlaceholderChannels(UInt32 sources)
{
    Varnix::ChannelAssigns channels;
    if (sources & (1u << kShaderChannelVertex))
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (sources & (1u << kShaderChannelNormal))
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (sources & (1u << kShaderChannelColor))
        channels.Bind(kShaderChannelColor, kVertexCompColor);
    if (sources & (1u << kShaderChannelTexCoord0))
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    if (sources & (1u << kShaderChannelTexCoord1))
        channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    return channels;
}

// Lit by the fixed-function lights, the material colour as ambient and diffuse colour.
bool ApplyPlaceholderDefaultPass(const Halvo::Material* material)
{
    GfxDevice& device = GetGfxDevice();
    const ColorRGBAf color = material != nullptr ? material->GetColor("_Color") : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    const float diffuse[4] = {color.r, color.g, color.b, color.a};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The application modes let the render queue add later lights on top of the first.
    device.SetDepthParams(kDepthWriteApp, kFuncLEqual);
    device.SetCulling(kCullBack);
    device.SetBlending(kBlendAppSrc, kBlendAppDst);
    device.SetAlphaTest(kFuncDisabled, 0.0f, false);
    device.SetColorMaterial(kColorMatDisabled);
    device.SetMaterial(diffuse, diffuse, black, black, 0.0f);
    device.SetLighting(true);
    device.DisableFog();
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits; ++unit)
        device.ClearTexture(unit);
    return true;
}
}

Shader::Shader(ObjectCreationMode mode)
    : TextAsset(mode)
    , m_Queue(2000)
{
    SetPlaceholderSubShaders(std::vector<PlaceholderSubShader>(1, MakeDefaultSubShader()), 2000);
}

Shader::~Shader()
{
    if (s_CurrentShader == this)
        s_CurrentShader = nullptr;
}

Shader::PlaceholderSubShader Shader::MakeDefaultSubShader()
{
    PlaceholderSubShader subShader;
    subShader.sourceChannels = kPlaceholderDefaultChannels;
    subShader.passes.push_back(PlaceholderPass{kPlaceholderLightModeAlways << 16, &ApplyPlaceholderDefaultPass});
    return subShader;
}

void Shader::SetPlaceholderSubShaders(const std::vector<PlaceholderSubShader>& subShaders, int queue)
{
    m_SubShaders = subShaders;
    m_Queue = queue;
    m_Channels.clear();
    for (const PlaceholderSubShader& subShader : m_SubShaders)
        m_Channels.push_back(MakePlaceholderChannels(subShader.sourceChannels));
}

int Shader::GetPassCount(int subShader) const
{
    return subShader >= 0 && subShader < GetSubShaderCount() ? int(m_SubShaders[size_t(subShader)].passes.size()) : 0;
}

int Shader::GetPassOptions(int subShader, int pass) const
{
    if (pass < 0 || pass >= GetPassCount(subShader))
        return 0;
    return m_SubShaders[size_t(subShader)].passes[size_t(pass)].options;
}

bool Shader::HasPixelLitPasses() const
{
    const int active = GetActiveSubShaderIndex();
    for (int pass = 0; pass < GetPassCount(active); ++pass)
    {
        const int mode = (GetPassOptions(active, pass) >> 16) & 0xFF;
        if (mode == kPlaceholderLightModePixelOnly || mode == kPlaceholderLightModePixel)
            return true;
    }
    return false;
}

std::string Shader::GetTag(const std::string& name, bool firstOnly, const std::string& fallbackValue) const
{
    for (const PlaceholderSubShader& subShader : m_SubShaders)
    {
        std::map<std::string, std::string>::const_iterator found = subShader.tags.find(name);
        if (found != subShader.tags.end())
            return found->second;
        if (firstOnly)
            break;
    }
    return fallbackValue;
}

int Shader::GetSubShaderWithTagValue(const std::string& name, const std::string& value) const
{
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
    {
        std::map<std::string, std::string>::const_iterator found = m_SubShaders[i].tags.find(name);
        if (found != m_SubShaders[i].tags.end() && found->second == value)
            return int(i);
    }
    return -1;
}

UInt32 Shader::GetSourceChannelsMask(int subShader) const
{
    return subShader >= 0 && subShader < GetSubShaderCount() ? m_SubShaders[size_t(subShader)].sourceChannels : 0;
}

const Varnix::ChannelAssigns& Shader::GetChannels(int subShader) const
{
    static const Varnix::ChannelAssigns kNone;
    return subShader >= 0 && subShader < int(m_Channels.size()) ? m_Channels[size_t(subShader)] : kNone;
}

bool Shader::ApplyPass(int subShader, int pass, const Halvo::Material* material)
{
    if (pass < 0 || pass >= GetPassCount(subShader))
        return false;
    const PlaceholderApply& apply = m_SubShaders[size_t(subShader)].passes[size_t(pass)].apply;
    s_CurrentShader = this;
    s_CurrentSubshaderIndex = subShader;
    return apply ? apply(material) : true;
}

Varnix::PropertySheet* Shader::MakeProperties() const
{
    return new Varnix::PropertySheet();
}

Shader* Shader::GetDefault()
{
    Shader* shader = FindDefaultShader();
    if (shader == nullptr)
    {
        shader = new Shader(kCreateObjectDefault);
        shader->SetHideFlags(13);
        gDefaultShader = shader;
        gDefaultShaderID = shader->GetInstanceID();
    }
    return shader;
}

void CleanupShaders()
{
    DestroyObject(FindDefaultShader());
    gDefaultShader = nullptr;
    gDefaultShaderID = 0;
    Shader::s_CurrentShader = nullptr;
    Varnix::CleanupVarnix();
}
