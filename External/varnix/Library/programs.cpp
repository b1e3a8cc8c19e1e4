/*
 * Turns program texts into shared GPU programs, keeps the variants of a pass's program and picks
 * the one to apply. SubProgram::SetString passes its text to CreateGpuProgram, which looks in a
 * cache keyed by the text alone and otherwise records a refusal. Program::AddSubProgram files a
 * variant by the stages its program covers, or deletes it, so the program has to be set first.
 * GetSubProgram scores the filed variants against the enabled keywords, and the collecting methods
 * add the vertex inputs that the variants read.
 */
#include "External/varnix/Library/programs.h"

#include <cstring>

#include "External/varnix/Library/VarnixErrors.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
namespace
{
// Every text examined, with the program it gave (null for none): a text is examined once.
std::map<std::string, GpuProgram*>& ProgramCache()
{
    static std::map<std::string, GpuProgram*> cache;
    return cache;
}
int s_CacheHits = 0;
int s_CacheMisses = 0;

// Program kinds of other devices: refused here without a word.
const char* const kForeignProgramPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL", "!!ATIfs1.0", "vs_1_1",
    "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "!!TS1.0", "!!RC1.0"};

bool IsForeignProgram(const std::string& text)
{
    for (const char* prefix : kForeignProgramPrefixes)
    {
        if (BeginsWith(text, prefix))
            return true;
    }
    return false;
}

// The score of a variant: how many of its keywords are enabled.
int KeywordScore(const SubProgram& variant, const ShaderKeywordSet& enabled)
{
    // Keywords that are not enabled cost nothing: with only A enabled, the variants {A} and {A, B}
    // both score 1 and the first one examined wins.
    int score = 0;
    for (int bit : variant.GetKeywords())
        score += enabled.IsEnabled(bit) ? 1 : 0;
    return score;
}

void PickBest(const std::vector<SubProgram*>& variants, const ShaderKeywordSet& enabled, SubProgram*& best, int& bestScore)
{
    for (SubProgram* variant : variants)
    {
        const int score = KeywordScore(*variant, enabled);
        // Only a higher score replaces the choice, so the first of equals stays, also across two
        // calls that share best and bestScore.
        if (score > bestScore)
        {
            best = variant;
            bestScore = score;
        }
    }
}

void DeleteVariants(std::vector<SubProgram*>& variants)
{
    for (SubProgram* variant : variants)
        delete variant;
    variants.clear();
}

// The coordinate components are taken to be consecutive: set i is this one plus i.
const int kFirstTexCoordComponent = kVertexCompTexCoord0;
const int kTexCoordSets = kVertexCompTexCoord7 - kVertexCompTexCoord0 + 1;
}

int GpuProgram::s_NumTexturesApplied = 0;

void GpuProgramParameters::AddVectorParam(int index, int dimension, const std::string& name, const vec4& value)
{
    VectorParameter parameter;
    parameter.index = index;
    parameter.value = value;
    parameter.dimension = dimension;
    static const char kScaleOffsetSuffix[] = "_ST";
    // sizeof counts the closing zero, so the length is 3. The name must be longer than that:
    // "_MainTex_ST" gives "_MainTex", while a bare "_ST" names no texture.
    const size_t suffixLength = sizeof(kScaleOffsetSuffix) - 1;
    if (dimension == 4 && name.size() > suffixLength && name.compare(name.size() - suffixLength, suffixLength, kScaleOffsetSuffix) == 0)
        parameter.scaleOffsetName.SetName(name.substr(0, name.size() - suffixLength).c_str());
    m_VectorParams.push_back(parameter);
}

void GpuProgramParameters::AddMatrixParam(int index, FastPropertyName name)
{
    m_MatrixParams.push_back(MatrixParameter{index, name});
}

void GpuProgramParameters::AddTextureParam(FastPropertyName name, int, int unit)
{
    m_TextureParams.push_back(TextureParameter{name, unit});
}

// The creator holds the first reference.
GpuProgram::GpuProgram(int type, unsigned deviceProgram)
    : m_RefCount(1)
    , m_Type(type)
    , m_DeviceProgram(deviceProgram)
    , m_NotSupported(false)
{
}

GpuProgram::~GpuProgram()
{
}

void GpuProgram::Release()
{
    // No cache entry can be left pointing at the deleted program, since CreateGpuProgram stores
    // only null.
    if (--m_RefCount > 0)
        return;
    delete this;
}

// The results are bits, so Program can join the masks of several variants with a bitwise or.
int GpuProgram::GetShaderTypesMask(int type)
{
    switch (type)
    {
    case 0:
    case 4: return kShaderVertex;
    case 1:
    case 2:
    case 5: return kShaderFragment;
    case 3: return kShaderVertex | kShaderFragment;
    default: return 0;
    }
}

void GpuProgram::ApplyGpuProgram(const GpuProgramParameters&)
{
    // A device with programmable stages would bind the program and send its parameters here.
}

GpuProgram* CreateGpuProgram(const std::string& text, const GpuProgramParameters&, const ChannelAssigns&)
{
    std::map<std::string, GpuProgram*>& cache = ProgramCache();
    std::map<std::string, GpuProgram*>::iterator cached = cache.find(text);
    if (cached != cache.end())
    {
        ++s_CacheHits;
        // Each caller gets a reference of its own, which SubProgram::SetGpuProgram takes over and
        // later releases.
        if (cached->second != nullptr)
            cached->second->AddRef();
        return cached->second;
    }

    if (!IsForeignProgram(text))
    {
        // The "!!error" marker gives a console message and no parse error.
        if (text == "!!error")
            printf_console("Shader had programs with errors, disabling subshader\n");
        else if (text.empty())
            AddParseError("Empty program string", -1);
        else
            AddParseError(Format("Unrecognized program string: %s ...", EscapeForLog(text.substr(0, 10)).c_str()), -1);
    }
    // The refusal is cached too, so a text shared by many variants is reported once and then
    // answered from the cache.
    cache[text] = nullptr;
    ++s_CacheMisses;
    return nullptr;
}

int GetGpuProgramCacheHits()
{
    return s_CacheHits;
}

int GetGpuProgramCacheMisses()
{
    return s_CacheMisses;
}

SubProgram::SubProgram()
    : m_GpuProgram(nullptr)
{
}

SubProgram::~SubProgram()
{
    SetGpuProgram(nullptr);
}

bool SubProgram::SetString(const std::string& text)
{
    // The result replaces the program held even when it is null, so a refused text leaves the
    // variant without a program.
    SetGpuProgram(CreateGpuProgram(text, m_Parameters, m_Channels));
    return m_GpuProgram != nullptr;
}

// The reference held is dropped before the new pointer is stored, so handing in the program
// already held takes a second reference to it.
void SubProgram::SetGpuProgram(GpuProgram* program)
{
    if (m_GpuProgram != nullptr)
        m_GpuProgram->Release();
    m_GpuProgram = program;
}

// Names are added to those already there, and a name given twice counts twice in KeywordScore.
void SubProgram::SetKeywords(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        m_Keywords.push_back(keywords::Create(name));
}

bool SubProgram::AddBinding(ShaderChannel source, VertexComponent target)
{
    return m_Channels.Bind(source, target);
}

void SubProgram::ApplySubProgram()
{
    if (m_GpuProgram != nullptr)
        m_GpuProgram->ApplyGpuProgram(m_Parameters);
}

void SubProgram::CollectFragmentChannels(ChannelAssigns& assigns) const
{
    const std::vector<GpuProgramParameters::TextureParameter>& textures = m_Parameters.GetTextureParams();
    // The position in the list, not the texture's unit, picks the coordinate set: the third
    // texture (i = 2), if it falls to the default case, has the first mesh coordinates bound to
    // set 2.
    for (size_t i = 0; i < textures.size(); ++i)
    {
        int dimension = -1, texGen = -1;
        GetTexEnvInfoFromName(textures[i].name, dimension, texGen);
        switch (texGen)
        {
        case kTexGenSphereMap:
        case kTexGenCubeReflect:
        case kTexGenCubeNormal: assigns.Bind(kShaderChannelNormal, kVertexCompNormal); break;
        case kTexGenObject: break;
        default:
            // Past the eighth set there is no coordinate input to feed.
            if (int(i) < kTexCoordSets)
                assigns.Bind(kShaderChannelTexCoord0, VertexComponent(kFirstTexCoordComponent + int(i)));
            break;
        }
    }
}

Program::Program()
    : m_Selected{nullptr, nullptr, nullptr}
    , m_SupportedTypes(0)
    , m_AllTypes(0)
    , m_ShadowFlags(0)
{
}

Program::~Program()
{
    // AddSubProgram files a variant in one list only, so none is deleted twice.
    DeleteVariants(m_Both);
    DeleteVariants(m_Vertex);
    DeleteVariants(m_Fragment);
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    GpuProgram* program = subProgram->GetGpuProgram();
    // A refused variant still marks its stages in m_AllTypes. After an accepted vertex variant
    // (both masks 1), a refused fragment program leaves m_AllTypes at 3 and m_SupportedTypes at 1,
    // so IsSupported answers false. A null program has no type to mark.
    if (program == nullptr || !program->IsSupported())
    {
        m_AllTypes |= program != nullptr ? program->GetShaderTypesMask() : 0;
        delete subProgram;
        return;
    }
    const int mask = program->GetShaderTypesMask();
    switch (mask)
    {
    case kShaderFragment: m_Fragment.push_back(subProgram); break;
    case kShaderVertex | kShaderFragment: m_Both.push_back(subProgram); break;
    case kShaderVertex: m_Vertex.push_back(subProgram); break;
    // A type outside the table gives mask 0: the variant belongs to no stage and marks nothing.
    default: delete subProgram; return;
    }
    m_AllTypes |= mask;
    m_SupportedTypes |= mask;
}

SubProgram* Program::GetSubProgram(ShaderType type)
{
    if (type < 0 || type >= kShaderTypeCount)
        return nullptr;
    const ShaderKeywordSet& enabled = keywords::GetCurrentKeywords();
    // A null choice is not remembered, so a stage without variants is searched again on each call.
    if (m_Selected[type] != nullptr && enabled == m_SelectedFor)
        return m_Selected[type];

    SubProgram* best = nullptr;
    // Starting below zero lets a variant with no enabled keyword, or with no keywords at all, be
    // chosen.
    int bestScore = -1;
    // Variants for both stages are examined first and so win ties against those for a single
    // stage.
    PickBest(m_Both, enabled, best, bestScore);
    PickBest(type == kShaderVertex ? m_Vertex : m_Fragment, enabled, best, bestScore);

    // One keyword set stands for all the slots, so the others are cleared: a choice made for an
    // older set must not pass as current.
    m_SelectedFor = enabled;
    for (SubProgram*& selected : m_Selected)
        selected = nullptr;
    m_Selected[type] = best;
    return best;
}

void Program::ComputeSupportsShadows()
{
    // Found anew on each call. Variants with the screen and cube keywords but no native one first
    // give 2 | 4 = 6; the screen bit is then cleared, which leaves 4.
    m_ShadowFlags = 0;
    for (const std::vector<SubProgram*>* variants : {&m_Both, &m_Fragment})
    {
        for (const SubProgram* variant : *variants)
        {
            for (int bit : variant->GetKeywords())
            {
                if (bit == keywords::kShadowsNative)
                    m_ShadowFlags |= kShadowsNativeFlag;
                else if (bit == keywords::kShadowsScreen)
                    m_ShadowFlags |= kShadowsScreenFlag;
                else if (bit == keywords::kShadowsCube)
                    m_ShadowFlags |= kShadowsCubeFlag;
            }
        }
    }
    // Screen-space shadows are made from native ones.
    if ((m_ShadowFlags & kShadowsNativeFlag) == 0)
        m_ShadowFlags &= ~kShadowsScreenFlag;
}

void Program::CollectChannelsAndShadows(ChannelAssigns& assigns)
{
    ComputeSupportsShadows();
    // The bindings of all these variants are joined, not just those of the selected one, so the
    // channels serve whichever variant the keywords pick later.
    for (const std::vector<SubProgram*>* variants : {&m_Both, &m_Vertex})
    {
        for (const SubProgram* variant : *variants)
            assigns.MergeWith(variant->GetChannels());
    }
}

void Program::CollectFragmentChannels(ChannelAssigns& assigns) const
{
    // Variants that run vertices bring their own bindings through CollectChannelsAndShadows;
    // deriving them from the textures is left to programs with fragment variants alone.
    if (!m_Both.empty() || !m_Vertex.empty())
        return;
    for (const SubProgram* variant : m_Fragment)
        variant->CollectFragmentChannels(assigns);
}
}
