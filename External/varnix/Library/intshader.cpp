/*
 * Turns a parsed shader into one that can be drawn with, and answers value lookups for its passes.
 * Link appends copies of the fallback's subshaders, replaces passes that stand for others, builds
 * the default sheets and drops subshaders that are too long or unsupported. PostLoad works on what
 * is left: it picks the active subshader by level of detail and derives the queue, projector and
 * lighting traits from it. Value lookups go from the sheet in effect to the light sheet and then
 * the shared one. Subshaders hold references to their passes; the shader owns its subshaders,
 * programs and two declaration sheets.
 */
#include "External/varnix/Library/intshader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/programs.h"
#include "External/varnix/Library/propertyinfo.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
namespace
{
// The sheets a lookup searches, in order; absent ones are null.
struct LookupOrder
{
    const PropertySheet* sheets[3];
};

LookupOrder GetLookupOrder(const PropertySheet* inEffect)
{
    return LookupOrder{{inEffect, GetGlobalProperties(kGlobalSheetLight), GetGlobalProperties(kGlobalSheetShared)}};
}

// Needs static lifetime, since GetVector returns a reference to it.
const Vector4f kMissingVector(0.0f, 0.0f, 0.0f, 0.0f);

struct QueueName
{
    const char* name;
    int queue;
};
// The names are in upper case because ParseQueueAndOffset raises the tag's text before comparing.
const QueueName kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
// Used when the active subshader has no queue tag, and also when its tag cannot be parsed.
const int kDefaultQueue = 2000;

IntShader* FindNoShader(const std::string&)
{
    return nullptr;
}

// The initial hook table: a lookup through it finds nothing, so callers see a missing shader
// rather than a missing hook.
const ShaderLookupHooks kNoShaders = {&FindNoShader};
LayerHook<ShaderLookupHooks> gShaderLookup(kNoShaders);

// Names of the shaders whose fallbacks are being taken, and the names being looked up for them,
// outermost first. Looking a fallback up may parse and link another shader, whose own fallback
// may lead back here.
std::vector<std::string> s_FallbackChain;

// Works from the tag text alone, ignoring case, so Link can ask before PostLoad has run
// SetupPassOptions on the pass.
bool IsShadowPass(const Pass& pass)
{
    const TagMap& tags = pass.GetTags();
    TagMap::const_iterator lightMode = tags.find("LIGHTMODE");
    if (lightMode == tags.end())
        return false;
    return stricmp(lightMode->second.c_str(), kPassLightModeTypeNames[kPassLightShadowCaster]) == 0
        || stricmp(lightMode->second.c_str(), kPassLightModeTypeNames[kPassLightShadowCollector]) == 0;
}
}

void SetShaderLookupHooks(const ShaderLookupHooks* hooks)
{
    gShaderLookup.Install(hooks);
}

const ShaderLookupHooks& GetShaderLookupHooks()
{
    return gShaderLookup.Get();
}

IntShader* FindVarnixShader(const std::string& name)
{
    return gShaderLookup->findShader(name);
}

// ---- SubShader

SubShader::SubShader(const ShaderState& state)
    : ShaderState(state)
{
}

// Each pass is cloned, so the copy does not share the source's pass list and may outlive it.
// AddFallbackSubShaders depends on this.
SubShader::SubShader(const SubShader& other)
    : ShaderState(other)
{
    m_Passes.reserve(other.m_Passes.size());
    for (const Pass* pass : other.m_Passes)
        m_Passes.push_back(pass->Clone());
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// An unsupported shadow pass does not rule the subshader out, but any other unsupported pass does.
// A subshader without passes counts as supported.
bool SubShader::IsSubShaderSupported() const
{
    for (Pass* pass : m_Passes)
    {
        if (!pass->IsPassSupported() && !IsShadowPass(*pass))
            return false;
    }
    return true;
}

// The channels are rebuilt from nothing on each call, so bindings of passes since replaced do not
// linger. The subshader keeps its own set and also merges it into the caller's.
void SubShader::CollectChannels(ChannelAssigns& out, bool& hasGrabPass)
{
    m_Channels = ChannelAssigns();
    for (Pass* pass : m_Passes)
        pass->CollectChannels(m_Channels, hasGrabPass);
    out.MergeWith(m_Channels);
}

void SubShader::ResolveUsePasses()
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        std::vector<Pass*> resolved;
        const bool answered = m_Passes[i]->ResolveUsePasses(resolved);
        if (!answered || resolved.empty())
        {
            for (Pass* pass : resolved)
                pass->Release();
            continue;
        }
        Pass* standIn = m_Passes[i];
        m_Passes.erase(m_Passes.begin() + i);
        m_Passes.insert(m_Passes.begin() + i, resolved.begin(), resolved.end());
        standIn->Release();
    }
}

// Passes sharing a name are all returned, in list order. No references are added, so the pointers
// are good only while this subshader holds the passes.
void SubShader::FindNamedPasses(const std::string& name, std::vector<Pass*>& out) const
{
    out.clear();
    for (Pass* pass : m_Passes)
    {
        if (pass->m_Name == name)
            out.push_back(pass);
    }
}

// ---- IntShader

IntShader::IntShader()
    : m_DeclaredSheet(new PropertySheet())
    , m_StaticSheet(new PropertySheet())
    , m_InEffectSheet(m_DeclaredSheet)
    , m_DeclaredProperties(nullptr)
    , m_StaticProperties(nullptr)
    , m_MaximumLOD(-1)
    , m_ActiveSubShader(0)
    , m_SupportsShadows(0)
    , m_Queue(kDefaultQueue)
    , m_FallbackOff(false)
    , m_HasGrabPass(false)
    , m_IgnoreProjector(false)
    , m_TagIgnoresProjectors(false)
    , m_HasPixelLitPasses(false)
    , m_WantsVisibilityEvents(false)
{
}

// The sheet in effect gets no delete of its own: at first it is the declared sheet, which goes
// below.
IntShader::~IntShader()
{
    if (currentShader == this)
        currentShader = nullptr;
    delete m_DeclaredProperties;
    delete m_StaticProperties;
    delete m_DeclaredSheet;
    delete m_StaticSheet;
    for (SubShader* subShader : m_SubShaders)
        delete subShader;
    for (Program* program : m_Programs)
        delete program;
}

// The caller owns the returned copy, and changes to it leave the declared defaults alone.
PropertySheet* IntShader::MakeProperties() const
{
    return m_DeclaredSheet != nullptr ? new PropertySheet(*m_DeclaredSheet) : new PropertySheet();
}

void IntShader::AddProgram(Program* program)
{
    if (program != nullptr)
        m_Programs.push_back(program);
}

void IntShader::MergeProperties(const PropertyInfoSheet* ordinary, const PropertyInfoSheet* statics)
{
    if (m_DeclaredProperties == nullptr)
        m_DeclaredProperties = new PropertyInfoSheet();
    if (m_StaticProperties == nullptr)
        m_StaticProperties = new PropertyInfoSheet();
    m_DeclaredProperties->MergeProperties(ordinary);
    m_StaticProperties->MergeProperties(statics);
    // The declared sheet is about to be deleted, so the pointer must not keep it. Until a sheet is
    // put in effect again, lookups use the global sheets only; a different sheet in effect is left
    // alone.
    if (m_InEffectSheet == m_DeclaredSheet)
        m_InEffectSheet = nullptr;
    MakeSheetsFromDeclarations();
}

// Both declaration lists must exist already. Pointers to the old sheets dangle afterwards, so
// callers must see to m_InEffectSheet, as MergeProperties and Link do.
void IntShader::MakeSheetsFromDeclarations()
{
    delete m_DeclaredSheet;
    delete m_StaticSheet;
    m_DeclaredSheet = m_DeclaredProperties->MakeSheet();
    m_StaticSheet = m_StaticProperties->MakeSheet();
}

// The first sheet that has the name wins, even with a value of zero. If the sheet in effect lacks
// it, the light sheet has 2 and the shared sheet 5, the result is 2.
float IntShader::GetFloat(FastPropertyName name) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const float* value = sheet != nullptr ? sheet->FindFloat(name) : nullptr)
            return *value;
    }
    return 0.0f;
}

const Vector4f& IntShader::GetVector(FastPropertyName name) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const Vector4f* value = sheet != nullptr ? sheet->FindColor(name) : nullptr)
            return *value;
    }
    return kMissingVector;
}

const Matrix4x4f& IntShader::GetMatrix(FastPropertyName name) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const Matrix4x4f* value = sheet != nullptr ? sheet->FindMatrix(name) : nullptr)
            return *value;
    }
    // Built once and kept, so that a reference to it can be returned.
    static const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    return identity;
}

// An environment without a texture does not end the search: its declared default is tried in the
// shared sheet, then the name itself in the light and shared sheets. The result is a reference in
// every case, at worst to the shared default environment.
TexEnv& IntShader::GetTexEnv(FastPropertyName name) const
{
    const GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared);
    if (TexEnv* own = m_InEffectSheet != nullptr ? m_InEffectSheet->GetTexEnv(name) : nullptr)
    {
        if (own->GetTextureName() != 0)
            return *own;
        // No texture set: the global texture the declaration names stands in ("white", ...).
        if (TexEnv* standIn = shared != nullptr ? shared->GetTexEnv(own->GetDefaultTextureName()) : nullptr)
            return *standIn;
    }
    for (const PropertySheet* sheet : {static_cast<const PropertySheet*>(GetGlobalProperties(kGlobalSheetLight)), static_cast<const PropertySheet*>(shared)})
    {
        if (TexEnv* global = sheet != nullptr ? sheet->GetTexEnv(name) : nullptr)
            return *global;
    }
    return GetSharedDefaultTexEnv();
}

void IntShader::GetTexEnvInfo(FastPropertyName name, int& dimension, int& texGen) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const TexEnv* texEnv = sheet != nullptr ? sheet->GetTexEnv(name) : nullptr)
        {
            dimension = texEnv->GetTexDim();
            texGen = texEnv->GetTexGen();
            return;
        }
    }
    dimension = -1;
    texGen = -1;
}

// Searches the subshaders in order; with firstOnly, a tag missing from the first one gives the
// fallback value at once. Names are compared exactly, so case counts.
std::string IntShader::GetTag(const std::string& name, bool firstOnly, const std::string& fallbackValue) const
{
    for (const SubShader* subShader : m_SubShaders)
    {
        const TagMap& tags = subShader->GetTags();
        TagMap::const_iterator found = tags.find(name);
        if (found != tags.end())
            return found->second;
        if (firstOnly)
            break;
    }
    return fallbackValue;
}

// Suppose A falls back to B and B to A. Linking A puts A and B on the chain and looks B up; if
// that links B, B finds A on the chain and leaves its fallback out. A then still receives copies
// of B's own subshaders.
void IntShader::AddFallbackSubShaders()
{
    if (m_FallbackName.empty())
        return;
    const bool leadsBack = m_FallbackName == m_Name
        || std::find(s_FallbackChain.begin(), s_FallbackChain.end(), m_FallbackName) != s_FallbackChain.end();
    IntShader* fallback = nullptr;
    if (!leadsBack)
    {
        s_FallbackChain.push_back(m_Name);
        s_FallbackChain.push_back(m_FallbackName);
        fallback = FindVarnixShader(m_FallbackName);
        // Takes off just the two names pushed above; nested lookups have already removed theirs.
        s_FallbackChain.resize(s_FallbackChain.size() - 2);
    }
    // The lookup may also return this very shader under another name. Copying from it would grow
    // m_SubShaders while the loop below walks it.
    if (leadsBack || fallback == this)
    {
        // Taking it would parse and link the same shaders round and round.
        ErrorString(Format("Shader '%s': fallback shader '%s' leads back to a shader that is being linked; the fallback is left out",
            EscapeForLog(m_Name).c_str(), EscapeForLog(m_FallbackName).c_str()));
        return;
    }
    if (fallback == nullptr)
    {
        printf_console("Shader '%s': fallback shader '%s' not found\n", EscapeForLog(m_Name).c_str(), EscapeForLog(m_FallbackName).c_str());
        return;
    }
    // Appended after the shader's own subshaders, so PostLoad comes to them last.
    for (const SubShader* subShader : fallback->m_SubShaders)
        m_SubShaders.push_back(new SubShader(*subShader));
}

void IntShader::Link()
{
    AddFallbackSubShaders();

    for (SubShader* subShader : m_SubShaders)
        subShader->ResolveUsePasses();

    // Set only after the lookups above, because they may link other shaders, which set
    // currentShader to themselves.
    currentShader = this;
    if (m_DeclaredProperties == nullptr)
        m_DeclaredProperties = new PropertyInfoSheet();
    if (m_StaticProperties == nullptr)
        m_StaticProperties = new PropertyInfoSheet();
    MakeSheetsFromDeclarations();
    // The old declared sheet has just been deleted, so the sheet in effect must point at the new
    // one.
    m_InEffectSheet = m_DeclaredSheet;

    // Runs from the back so that erasing an entry does not shift those still to be visited.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        const int passCount = m_SubShaders[i]->GetPassCount();
        if (passCount > kMaxPassesPerSubShader)
            ErrorString(Format("Shader '%s': a subshader of %d passes is left out; a subshader may have at most %d",
                EscapeForLog(m_Name).c_str(), passCount, kMaxPassesPerSubShader));
        if (passCount > kMaxPassesPerSubShader || !m_SubShaders[i]->IsSubShaderSupported())
        {
            delete m_SubShaders[i];
            m_SubShaders.erase(m_SubShaders.begin() + i);
        }
    }

    // Collected last, so a grab pass in a dropped subshader does not count. The merged channels
    // are discarded; each subshader keeps its own.
    m_HasGrabPass = false;
    ChannelAssigns scratch;
    for (SubShader* subShader : m_SubShaders)
        subShader->CollectChannels(scratch, m_HasGrabPass);
}

// Everything derived is reset first, because SetMaximumShaderLOD runs this again and the active
// subshader may change. With no subshaders left, the defaults stay and the active index 0 refers
// to nothing.
void IntShader::PostLoad()
{
    m_Queue = kDefaultQueue;
    m_IgnoreProjector = false;
    // This asks all subshaders and takes the first that has the tag, whereas m_IgnoreProjector
    // below looks at the active one only.
    m_TagIgnoresProjectors = stricmp(GetTag("IGNOREPROJECTOR", false, "").c_str(), "true") == 0;
    m_WantsVisibilityEvents = false;
    m_HasPixelLitPasses = false;
    m_SupportsShadows = 0;
    if (m_SubShaders.empty())
    {
        m_ActiveSubShader = 0;
        return;
    }

    // A maximum of -1 means the shader sets none and follows the global one.
    const int limit = m_MaximumLOD == -1 ? g_GlobalMaximumShaderLOD : m_MaximumLOD;
    // The last subshader serves when none fits the limit. With levels 400, 200 and 100, a limit of
    // 250 picks index 1 and a limit of 50 picks index 2.
    m_ActiveSubShader = int(m_SubShaders.size()) - 1;
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
    {
        if (m_SubShaders[i]->m_LOD <= limit)
        {
            m_ActiveSubShader = int(i);
            break;
        }
    }
    SubShader& active = *m_SubShaders[m_ActiveSubShader];
    const TagMap& tags = active.GetTags();

    TagMap::const_iterator queue = tags.find("QUEUE");
    // A failed parse leaves m_Queue untouched, so the default set above still holds.
    if (queue != tags.end() && !ParseQueueAndOffset(queue->second, m_Queue))
        DebugStringToFile("Undefined Queue: '" + EscapeForLog(queue->second) + "'", 0, "External/varnix/Library/intshader", 175, kLogError);

    TagMap::const_iterator ignoreProjector = tags.find("IGNOREPROJECTOR");
    m_IgnoreProjector = ignoreProjector != tags.end() && stricmp(ignoreProjector->second.c_str(), "true") == 0;

    for (Pass* pass : active.GetPasses())
    {
        // Pass options are set up before the pass is asked for its traits below.
        pass->SetupPassOptions();
        m_WantsVisibilityEvents = m_WantsVisibilityEvents || pass->WantsVisibilityEvents();
        const int lightMode = pass->GetLightMode();
        m_HasPixelLitPasses = m_HasPixelLitPasses || lightMode == kPassLightPixelOnly || lightMode == kPassLightPixel;
        m_SupportsShadows |= pass->GetSupportsShadows();
    }
}

// Passing -1 returns the shader to the global maximum. An unchanged value does no work, so this
// does not pick up a change of the global maximum by itself.
void IntShader::SetMaximumShaderLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    PostLoad();
}

// Accepts a queue name in any case, alone or followed by a signed offset: "Geometry+10" gives 2000
// + 10 = 2010 and "Transparent-1" gives 2999. On failure the caller's queue is not changed.
bool IntShader::ParseQueueAndOffset(const std::string& text, int& queue)
{
    const std::string upper = ToUpper(text);
    for (const QueueName& name : kQueues)
    {
        if (!BeginsWith(upper, name.name))
            continue;
        const std::string rest = upper.substr(std::strlen(name.name));
        if (rest.empty())
        {
            queue = name.queue;
            return true;
        }
        const char* start = rest.c_str();
        char* end = nullptr;
        errno = 0;
        const long long offset = std::strtoll(start, &end, 10);
        // No number follows the name, as in "GeometryX", so this name does not match.
        if (end == start)
            continue;
        // A queue beyond int is no queue.
        if (errno == ERANGE || offset < INT_MIN || offset > INT_MAX)
            return false;
        // Added in the wider type, because the sum can leave int even when the offset fits:
        // "Background+2147483647" comes to 2147484647 and is refused.
        const long long value = offset + name.queue;
        if (value < INT_MIN || value > INT_MAX)
            return false;
        queue = int(value);
        return true;
    }
    return false;
}
}
