/*
 * Holds the render state of one shader pass and sends it to the graphics device. ShaderState
 * gathers the fixed-function values, tags, vertex channels and programs, judges whether the device
 * can run them, and sends them out in ApplyShaderState. Pass adds texture stages, a reference
 * count and options packed from the tags. IsPassSupported must succeed before ApplyPass, because
 * it is the step that prepares the texture set ApplyPass hands to the device. Channel collection
 * looks textures up through the global currentShader, and ApplyPass publishes the pass in
 * currentPass.
 */
#include "External/varnix/Library/pass.h"

#include <cmath>

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/programs.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
// The position of a name is the light mode value SetupPassOptions stores, so the order here must
// match the kPassLight constants.
const char* const kPassLightModeTypeNames[kPassLightModeCount] = {"VERTEX", "VERTEXORNONE", "VERTEXONLY", "PIXELONLY", "PIXEL", "VERTEXORPIXEL",
    "VERTEXANDPIXEL", "PIXELORNONE", "NONE", "ALWAYS", "SHADOWCASTER", "SHADOWCOLLECTOR"};
const char* const kPassRenderOptionNames[1] = {"SOFTVEGETATION"};

namespace
{
const char* const kPassFile = "External/varnix/Library/pass";
const int kTexCoordSetCount = kVertexCompTexCoord7 - kVertexCompTexCoord0 + 1;

// The device's marker for "no program" on a stage.
const unsigned kNoDeviceProgram = ~0u;

// A missing subprogram and one without a GPU program give the same answer, type -1 with the
// no-program marker, so callers need no null check.
void GetStageProgram(const SubProgram* subProgram, int& type, unsigned& id)
{
    const GpuProgram* program = subProgram != nullptr ? subProgram->GetGpuProgram() : nullptr;
    type = program != nullptr ? program->GetType() : -1;
    id = program != nullptr ? program->GetDeviceProgram() : kNoDeviceProgram;
}

// A range test: it holds only while the constant-colour factors stay adjacent in the blend
// enumeration.
bool IsConstantColorFactor(int factor)
{
    return factor >= kBlendConstantColor && factor <= kBlendOneMinusConstantAlpha;
}

const std::string* FindTag(const TagMap& tags, const char* name)
{
    TagMap::const_iterator found = tags.find(name);
    return found != tags.end() ? &found->second : nullptr;
}
}

// Orders names without regard to case, so "LightMode" and "LIGHTMODE" are equivalent keys. Bytes
// compare as unsigned so that characters above 127 sort the same way whether or not char is
// signed. When one name is a prefix of the other the shorter comes first: "Light" before
// "LightMode".
bool TagNameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t length = std::min(a.size(), b.size());
    for (size_t i = 0; i < length; ++i)
    {
        const char ca = ToLower(a[i]), cb = ToLower(b[i]);
        if (ca != cb)
            return (unsigned char)ca < (unsigned char)cb;
    }
    return a.size() < b.size();
}

ShaderState::ShaderState()
    : m_HasUnsupportedProgram(false)
{
    Reset();
}

// Runs the default constructor first so that every member has a value before the assignment
// overwrites it.
ShaderState::ShaderState(const ShaderState& other)
    : ShaderState::ShaderState()
{
    *this = other;
    // A copy takes everything but the name, so it can't be found under the name of its source.
    m_Name.clear();
}

ShaderState::~ShaderState()
{
}

// Restores the defaults of the render values and drops both programs. The name, tags, channels and
// the unsupported-program flag are left as they are.
void ShaderState::Reset()
{
    m_ZTest = kFuncLEqual;
    m_AlphaTest = kFuncDisabled;
    m_AlphaRef = FloatVal(0.0f);
    m_Shininess = FloatVal(0.0f);
    m_Cull = kCullBack;
    m_ZWrite = kDepthWriteApp;
    m_Lighting = false;
    m_AlphaToMask = false;
    m_SrcBlend = kBlendOne;
    m_DstBlend = kBlendZero;
    m_ColorMask = 15;
    m_Color = vec4(0, 0, 0, 1);
    m_BlendColor = vec4(0, 0, 0, 1);
    m_Diffuse = vec4(0, 0, 0, 1);
    m_Ambient = vec4(0, 0, 0, 1);
    m_Specular = vec4(0, 0, 0, 1);
    m_Emission = vec4(0, 0, 0, 1);
    m_ShadeModel = 0;
    m_SeparateSpecular = false;
    m_FogStart = FloatVal(0.0f);
    m_FogEnd = FloatVal(1.0f);
    m_FogDensity = FloatVal(1.0f);
    m_FogColor = vec4(0, 0, 0, 0);
    m_FogMode = kFogDisabled;
    m_OffsetFactor = FloatVal(0.0f);
    m_OffsetUnits = FloatVal(0.0f);
    m_VertexProgram = nullptr;
    m_FragmentProgram = nullptr;
    m_ColorMaterial = kColorMatDisabled;
    m_LOD = 0;
}

void ShaderState::SetName(const std::string& name)
{
    m_Name = ToUpper(name);
}

// Inserting never replaces an existing key, so the first value given for a tag wins over later
// ones.
void ShaderState::AddTags(const TagMap& tags)
{
    for (const TagMap::value_type& tag : tags)
        m_Tags.insert(tag);
}

void ShaderState::AddChannels(const ChannelAssigns& channels)
{
    m_Channels.MergeWith(channels);
}

// Files a program under each stage it has code for; a later program replaces an earlier one for
// the same stage. Null is ignored.
void ShaderState::AddProgram(Program* program)
{
    if (program == nullptr)
        return;
    // This flag sticks: replacing the program later doesn't make the state supported again.
    if (!program->IsSupported())
        m_HasUnsupportedProgram = true;
    const int types = program->GetAllTypes();
    if (types & kShaderVertex)
        m_VertexProgram = program;
    if (types & kShaderFragment)
        m_FragmentProgram = program;
    if (types != 0)
        program->CollectChannelsAndShadows(m_Channels);
}

// Every stage named in the mask must have a program; an empty mask is therefore satisfied.
bool ShaderState::HasProgram(int mask) const
{
    if ((mask & kShaderVertex) && m_VertexProgram == nullptr)
        return false;
    if ((mask & kShaderFragment) && m_FragmentProgram == nullptr)
        return false;
    return true;
}

void ShaderState::CollectChannels(ChannelAssigns& out, bool&)
{
    out.MergeWith(m_Channels);
}

int ShaderState::GetSupportsShadows() const
{
    int shadows = 0;
    if (m_VertexProgram != nullptr)
        shadows |= m_VertexProgram->GetSupportsShadows();
    if (m_FragmentProgram != nullptr)
        shadows |= m_FragmentProgram->GetSupportsShadows();
    return shadows;
}

bool ShaderState::IsShaderStateSupported() const
{
    if (m_HasUnsupportedProgram)
        return false;
    // The flag records only the answer given when a program was added, so the programs in use are
    // asked again here.
    if ((m_VertexProgram != nullptr && !m_VertexProgram->IsSupported()) || (m_FragmentProgram != nullptr && !m_FragmentProgram->IsSupported()))
        return false;
    if ((IsConstantColorFactor(m_SrcBlend) || IsConstantColorFactor(m_DstBlend)) && !gGraphicsCaps.hasBlendColor)
        return false;
    // Covers a factor that multiplies a colour by itself: source colour on the source side, or
    // destination colour on the destination side. The usual pairing, such as destination colour on
    // the source side, needs no such capability.
    const bool colorAsSource = m_SrcBlend == kBlendSrcColor || m_SrcBlend == kBlendOneMinusSrcColor || m_DstBlend == kBlendDstColor
        || m_DstBlend == kBlendOneMinusDstColor;
    if (colorAsSource && !gGraphicsCaps.hasBlendSrcColorAsSource)
        return false;
    return true;
}

// A stored mode of -1 means the mode comes from m_FogModeValue, read at each call. Whatever falls
// outside the known modes ends up as disabled.
FogMode ShaderState::GetEffectiveFogMode() const
{
    int mode = m_FogMode;
    if (mode == -1)
    {
        // Truncating a value outside int is undefined: such values count as off.
        const float value = m_FogModeValue.ToFloat();
        // The upper bound is 2 to the 31st, which a float holds exactly; the largest int,
        // 2147483647, would round up to it. Hence the test is "greater or equal".
        if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f)
            return kFogDisabled;
        mode = int(value);
    }
    return mode >= kFogDisabled && mode < kFogModeCount ? FogMode(mode) : kFogDisabled;
}

// Sends the whole state, not just what changed since the last pass. Fog and colour mask go out
// only when the control flags allow, and otherwise keep what the device already has.
bool ShaderState::ApplyShaderState() const
{
    GfxDevice& device = GetGfxDevice();
    const int controlFlags = GetControlFlags();

    SubProgram* vertex = m_VertexProgram != nullptr ? m_VertexProgram->GetSubProgram(kShaderVertex) : nullptr;
    SubProgram* fragment = m_FragmentProgram != nullptr ? m_FragmentProgram->GetSubProgram(kShaderFragment) : nullptr;
    int vertexType, fragmentType;
    unsigned vertexID, fragmentID;
    GetStageProgram(vertex, vertexType, vertexID);
    GetStageProgram(fragment, fragmentType, fragmentID);
    // Both stages are set together, so a stage this state has no program for is passed explicitly
    // as having none. The subprograms are applied after that.
    device.SetShaders(vertexType, vertexID, fragmentType, fragmentID);
    if (vertex != nullptr)
        vertex->ApplySubProgram();
    if (fragment != nullptr)
        fragment->ApplySubProgram();

    if (controlFlags & kControlSetsFog)
    {
        const FogMode fog = GetEffectiveFogMode();
        if (fog == kFogDisabled)
            device.DisableFog();
        else
            device.EnableFog(fog, m_FogStart.ToFloat(), m_FogEnd.ToFloat(), m_FogDensity.ToFloat(), m_FogColor.Get().GetPtr());
    }
    device.SetDepthParams(DepthWriteMode(m_ZWrite), CompareFunction(m_ZTest));
    device.SetPolygonOffset(m_OffsetFactor.ToFloat(), m_OffsetUnits.ToFloat());
    if (controlFlags & kControlSetsColorMask)
        device.SetColorWriteMask(m_ColorMask);
    device.SetAlphaTest(CompareFunction(m_AlphaTest), m_AlphaRef.ToFloat(), m_AlphaToMask);
    device.SetCulling(CullMode(m_Cull));
    device.SetBlending(BlendMode(m_SrcBlend), BlendMode(m_DstBlend));
    // The separate specular colour stays in the state: this device has no such switch.
    device.SetLighting(m_Lighting);
    device.SetColorMaterial(ColorMaterialMode(m_ColorMaterial));
    // Material values are sent only where lighting or a vertex program may read them; in other
    // passes the device keeps its earlier material.
    if (m_Lighting || m_VertexProgram != nullptr)
        device.SetMaterial(m_Ambient.Get().GetPtr(), m_Diffuse.Get().GetPtr(), m_Specular.Get().GetPtr(), m_Emission.Get().GetPtr(),
            m_Shininess.ToFloat());
    device.SetColor(m_Color.Get().GetPtr());
    device.SetBlendColor(m_BlendColor.Get().GetPtr());
    return true;
}

void CopyMaterialVals(const ShaderState& from, ShaderState& to)
{
    to.m_Ambient = from.m_Ambient;
    to.m_Diffuse = from.m_Diffuse;
    to.m_Specular = from.m_Specular;
    to.m_Emission = from.m_Emission;
    to.m_Shininess = from.m_Shininess;
}

void CopyFogVals(const ShaderState& from, ShaderState& to)
{
    to.m_FogColor = from.m_FogColor;
    to.m_FogMode = from.m_FogMode;
    // Has to travel with m_FogMode: when that is -1, this value decides the mode.
    to.m_FogModeValue = from.m_FogModeValue;
    to.m_FogDensity = from.m_FogDensity;
    to.m_FogStart = from.m_FogStart;
    to.m_FogEnd = from.m_FogEnd;
}

Pass::Pass()
    : m_RefCount(1)
    , m_PassOptions(0)
{
}

Pass::Pass(const ShaderState& state)
    : ShaderState(state)
    , m_RefCount(1)
    , m_PassOptions(0)
{
}

// Clears currentPass if it points here, so the global never refers to a deleted pass.
Pass::~Pass()
{
    GfxDevice::DeleteSetTextures(m_SetTextures);
    if (currentPass == this)
        currentPass = nullptr;
}

// A new pass starts with one reference, held by its creator. With a count of 2 the first call
// lowers it to 1 and the second deletes the pass, after which the pointer is dead.
void Pass::Release()
{
    if (m_RefCount <= 1)
        delete this;
    else
        --m_RefCount;
}

// Takes ownership of the stages: each is copied by value and then deleted, so the caller's
// pointers are invalid afterwards. Null entries are skipped and later stages move up: A, null, B
// leaves B as stage 1.
void Pass::SetTexEnvs(const std::vector<TextureBinding*>& stages)
{
    // A prepared set points into the stages it was made from.
    GfxDevice::DeleteSetTextures(m_SetTextures);
    m_TexEnvs.clear();
    for (TextureBinding* stage : stages)
    {
        if (stage == nullptr)
            continue;
        m_TexEnvs.push_back(*stage);
        delete stage;
    }
}

// Packs three tags into m_PassOptions: render options in the low 16 bits, light mode from bit 16
// and light texture counts from bit 24.
void Pass::SetupPassOptions()
{
    const TagMap& tags = GetTags();

    int lightMode = kPassLightVertexOrNone;
    if (const std::string* value = FindTag(tags, "LIGHTMODE"))
    {
        lightMode = -1;
        for (int i = 0; i < kPassLightModeCount && lightMode == -1; ++i)
        {
            if (stricmp(value->c_str(), kPassLightModeTypeNames[i]) == 0)
                lightMode = i;
        }
        if (lightMode == -1)
        {
            // An unknown name falls back to vertex-only, unlike a missing tag, which means
            // vertex-or-none.
            DebugStringToFile("Invalid lightMode: " + EscapeForLog(*value), 0, kPassFile, 264, kLogError);
            lightMode = kPassLightVertexOnly;
        }
    }

    int renderOptions = 0;
    if (const std::string* value = FindTag(tags, "REQUIREOPTIONS"))
    {
        // A substring search, so the option is found anywhere in a longer list and in any case.
        if (ToUpper(*value).find(kPassRenderOptionNames[0]) != std::string::npos)
            renderOptions |= kPassOptionSoftVegetation;
    }

    // Bit n stands for a count of n; 7 accepts 0, 1 and 2 when the tag is absent.
    int lightTexCount = 7;
    if (const std::string* value = FindTag(tags, "LIGHTTEXCOUNT"))
    {
        // "02" sets bits 0 and 2, giving 5. Repeated digits change nothing, an empty value accepts
        // no count, and a bad character is logged and skipped.
        lightTexCount = 0;
        for (char c : *value)
        {
            if (c >= '0' && c <= '2')
                lightTexCount |= 1 << (c - '0');
            else
                DebugStringToFile("Invalid character in LightTexCount - must be 0, 1, or 2", 0, kPassFile, 293, kLogError);
        }
    }

    // Light mode "ALWAYS" is index 9, so with counts "02" and no render options the result is
    // 0x05090000.
    m_PassOptions = renderOptions + lightMode * 0x10000 + lightTexCount * 0x1000000;
}

// Settles the pass's own channels before merging them into the result, so m_Channels is changed by
// the call. currentShader should already be the shader being set up, since texture generation
// modes are looked up through it.
void Pass::CollectChannels(ChannelAssigns& out, bool&)
{
    if (m_Channels.GetTargetMap() != 0)
    {
        if (m_VertexProgram != nullptr)
            m_Channels.Unbind(kVertexCompTexCoord);
        else
        {
            const ShaderChannel source = m_Channels.GetSourceForTarget(kVertexCompTexCoord);
            if (source != kShaderChannelNone)
            {
                // "texcoord" feeds every stage that reads plain coordinates.
                const PropertySheet* sheet = currentShader != nullptr ? currentShader->GetInEffectSheet() : nullptr;
                for (size_t i = 0; i < m_TexEnvs.size() && int(i) < kTexCoordSetCount; ++i)
                {
                    const TexEnv* texEnv = sheet != nullptr ? sheet->GetTexEnv(m_TexEnvs[i].m_TextureName) : nullptr;
                    // Stages that generate their coordinates are left out, as they read none from
                    // the mesh.
                    if (texEnv != nullptr && texEnv->GetTexGen() == kTexGenNone)
                        m_Channels.Bind(source, VertexComponent(kVertexCompTexCoord0 + int(i)));
                }
                m_Channels.Unbind(kVertexCompTexCoord);
            }
        }
    }
    else
        BuildDefaultChannels();
    out.MergeWith(m_Channels);
}

// Works out bindings for a pass that declares none, from its lighting, colour material, texture
// stages and fragment program. Position is bound in every case.
void Pass::BuildDefaultChannels()
{
    m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (m_Lighting)
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (m_ColorMaterial != kColorMatDisabled)
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    for (size_t i = 0; i < m_TexEnvs.size(); ++i)
    {
        int dimension = -1, texGen = -1;
        if (currentShader != nullptr)
            currentShader->GetTexEnvInfo(m_TexEnvs[i].m_TextureName, dimension, texGen);
        switch (texGen)
        {
        // These modes derive coordinates from the normal, so it is needed even without lighting.
        case kTexGenSphereMap:
        case kTexGenCubeReflect:
        case kTexGenCubeNormal: m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal); break;
        case kTexGenObject: break;
        // Also taken when texGen stays -1 because there is no current shader: the stage then reads
        // the first coordinate set.
        default:
            if (int(i) < kTexCoordSetCount)
                m_Channels.Bind(kShaderChannelTexCoord0, VertexComponent(kVertexCompTexCoord0 + int(i)));
            break;
        }
    }
    if (m_FragmentProgram != nullptr)
        m_FragmentProgram->CollectFragmentChannels(m_Channels);
}

// Besides answering, this builds the texture set ApplyPass uses, so it has to run again after
// SetTexEnvs. The old set is released first, even if the state then proves unsupported.
bool Pass::IsPassSupported()
{
    GfxDevice::DeleteSetTextures(m_SetTextures);
    if (!IsShaderStateSupported())
        return false;
    const bool vertexPath = m_Lighting || m_VertexProgram != nullptr || m_Channels.GetSourceForTarget(kVertexCompColor) != kShaderChannelNone
        || m_ColorMaterial != kColorMatDisabled;
    // m_Stages is given a pointer into m_TexEnvs, so that vector must not change while the
    // prepared set is in use.
    m_Stages.SetBindings(m_TexEnvs.empty() ? nullptr : m_TexEnvs.data());
    m_SetTextures = GfxDevice::CreateSetTextures(int(m_TexEnvs.size()), m_TexEnvs.empty() ? nullptr : &m_Stages, vertexPath, m_SeparateSpecular);
    return m_SetTextures.IsValid();
}

bool Pass::ApplyPass()
{
    currentPass = this;
    // Reset before the programs are applied, because the count is read right after them to tell
    // the device how many textures they set. With no fragment shader active, 0 is passed instead.
    GpuProgram::s_NumTexturesApplied = 0;
    const bool result = ApplyShaderState();
    GfxDevice& device = GetGfxDevice();
    device.ApplySetTextures(m_SetTextures, device.IsShaderActive(kShaderFragment) ? GpuProgram::s_NumTexturesApplied : 0);
    return result;
}

bool Pass::ResolveUsePasses(std::vector<Pass*>&)
{
    return false;
}

// The caller owns the copy, which starts with one reference. The cast picks the ShaderState
// constructor, so the copy has no name, zero pass options and no prepared textures;
// SetupPassOptions and IsPassSupported must run on it before use.
Pass* Pass::Clone() const
{
    Pass* clone = new Pass(static_cast<const ShaderState&>(*this));
    clone->m_TexEnvs = m_TexEnvs;
    return clone;
}
}
