/*
 * Turns a shader's text into a runtime shader and keeps the saved properties, the shadow passes
 * and the materials using it in step with that. Loading, a new text and a reload all go through
 * Parse, which replaces the runtime shader, and then PostLoad, which reads from the new one. When
 * a text yields nothing usable, the shader points at one shared fallback that it does not own, and
 * ownership is decided throughout by comparing with that pointer. Static values are written to the
 * saved properties, to the runtime shader's static sheet and to the sheets of the linked
 * materials. Clean-up resets the shared state so that the next shader made can start it again.
 */
#include "Runtime/Shaders/Shader.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/pass.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <memory>
#include <strings.h>

IMPLEMENT_CLASS(Shader)

const char* const gBaseString =
    "Shader \"__BaseState__\" { \nSubShader { \n  Fog { \nMode [_FogMode] range [_FogStart], [_FogEnd] density [_FogDensity] "
    "Color [_FogColor] \n} \n  Cull Back ZTest Lequal Lighting Off \n  Pass {}}}";
// The second pass culls front faces, so back faces are drawn with a red diffuse material.
const char* const gDefaultString =
    "Shader \"Default\" {\t\tSubShader {\t\t\t\tLighting on\t\t\tMaterial {\t\t\t\t\tAmbient (.5,.5,.5,1)\t\t\t"
    "Diffuse (.5,.5,.5,1)\t\t\tSpecular (.1,.1,.1)\t\t}\t\tPass {}\t\tPass { Material {Diffuse (.5,0,0)} Cull Front "
    "ZWrite On }}}";

// Set by Shader::SetPass. It is separate from Halvo::s_CurrentShader, which records passes set up
// through a material, so the destructor has to clear both.
Shader* Shader::s_CurrentShader = nullptr;
int Shader::s_CurrentSubshaderIndex = 0;

namespace
{
// Shared by the shaders that have no usable runtime shader of their own. It is freed only in
// CleanupShaders.
Varnix::IntShader* gDefaultVarnixShader = nullptr;
Varnix::PropertySheet* gDefaultProps = nullptr;

// Checked by instance ID too: tearing the world down deletes every object, this one included, and the
// next request must then make a new one rather than hand out a deleted shader.
Shader* gDefaultShader = nullptr;
int gDefaultShaderID = 0;

Shader* FindDefaultShader()
{
    return gDefaultShader != nullptr && Object::IDToPointer(gDefaultShaderID) == gDefaultShader ? gDefaultShader : nullptr;
}

// Starts the language, installs the base state and parses the shared fallback; the first shader
// made does it, and again the first one after a clean-up.
void StartShaderLanguage()
{
    Varnix::InitVarnix();
    std::unique_ptr<Varnix::IntShader> base(Varnix::ParseShader(gBaseString));
    if (base != nullptr && base->GetSubShaderCount() > 0)
        Varnix::SetBaseState(&base->GetSubShader(0));
    base.reset();
    // If this parse fails the pointer stays null, and the next shader constructed runs the whole
    // start again.
    gDefaultVarnixShader = Varnix::ParseShader(gDefaultString);
    if (gDefaultVarnixShader != nullptr)
        gDefaultProps = gDefaultVarnixShader->MakeProperties();
}

Varnix::Pass* FindLightModePass(const Varnix::IntShader* shader, int passType)
{
    if (shader == nullptr)
        return nullptr;
    // passType indexes the name table directly, so it must be one of the language's pass type
    // constants.
    const char* wanted = Varnix::kPassLightModeTypeNames[passType];
    for (const Varnix::SubShader* subShader : shader->GetSubShaders())
    {
        for (Varnix::Pass* pass : subShader->GetPasses())
        {
            const Varnix::TagMap& tags = pass->GetTags();
            // The tag's value is compared without regard to case. The first match in subshader
            // order, then pass order, is the one returned.
            Varnix::TagMap::const_iterator mode = tags.find("LIGHTMODE");
            if (mode != tags.end() && strcasecmp(mode->second.c_str(), wanted) == 0)
                return pass;
        }
    }
    return nullptr;
}

int GetBuildVersion2_1()
{
    // The function-local static converts the version text once, on first use; GetName needs the
    // number on every call.
    static const int kBuildVersion2_1 = GetNumericVersion("2.1a1");
    return kBuildVersion2_1;
}

void DestroyOwnRuntimeShader(Varnix::IntShader*& shader)
{
    // Comparing addresses keeps one shader's teardown from freeing the fallback others still use.
    // The caller's pointer is cleared in both cases, so a second call does nothing.
    if (shader != gDefaultVarnixShader)
        delete shader;
    shader = nullptr;
}
}

Varnix::IntShader* GetDefaultVarnixShader()
{
    return gDefaultVarnixShader;
}

Shader::Shader(ObjectCreationMode mode)
    : TextAsset(mode)
    , m_NeedsParsing(false)
    , m_RuntimeShader(nullptr)
    , m_ShadowCasterPass(nullptr)
    , m_ShadowCollectorPass(nullptr)
{
    if (gDefaultVarnixShader == nullptr)
        StartShaderLanguage();
    // A new shader starts on the fallback, so it can draw before any text is loaded. The default
    // shader stays in this state, as GetDefault never parses a text for it.
    m_RuntimeShader = gDefaultVarnixShader;
    PostLoad();
}

Shader::~Shader()
{
    if (s_CurrentShader == this)
    {
        s_CurrentShader = nullptr;
        s_CurrentSubshaderIndex = 0;
    }
    // A camera saves the drawing state and puts it back later; it must not find this shader.
    if (Halvo::s_CurrentShader == this)
        Halvo::s_CurrentShader = nullptr;
    DestroyOwnRuntimeShader(m_RuntimeShader);
    // A persistent shader keeps its entry in the name map. Removing one also marks the mapper
    // dirty.
    if (!IsPersistent())
    {
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            mapper->RemoveShader(*this);
    }
    // The nodes are members of the materials, so this drops links and not the materials
    // themselves.
    m_MaterialUsers.clear();
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_DefaultProperties);
    TRANSFER(m_StaticProperties);
    TransferUnstoredReferences(transfer);
}

// Not stored: the remapping pass reports the include texts and the fallback as references.
void Shader::TransferUnstoredReferences(RemapPPtrTransfer& transfer)
{
    std::vector<PPtr<TextAsset>> usedScripts;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        mapper->GetIncludedScripts(*this, usedScripts);
    transfer.Transfer(usedScripts, "usedScriptsPPtrHack", kHideInEditorMask);
    if (m_RuntimeShader != nullptr && !m_RuntimeShader->GetFallbackName().empty())
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        // The fallback is known only by name, so it is looked up afresh on each pass; without a
        // mapper or a registered shader of that name a null reference is reported.
        PPtr<Shader> fallback(mapper != nullptr ? mapper->GetShader(m_RuntimeShader->GetFallbackName()) : nullptr);
        transfer.Transfer(fallback, "m_Fallback", kHideInEditorMask);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Shader)

Shader* Shader::GetDefault()
{
    Shader* shader = FindDefaultShader();
    if (shader == nullptr)
    {
        shader = new Shader(kCreateObjectDefault);
        // 13 is 1 + 4 + 8, the full combination the name maps treat as hidden.
        shader->SetHideFlags(13);
        gDefaultShader = shader;
        gDefaultShaderID = shader->GetInstanceID();
    }
    return shader;
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Parsing waits until the base class has finished loading. PostLoad comes last because it
    // writes the saved static values, read by then, into the new runtime shader.
    Parse(m_Script.c_str());
    PostLoad();
}

const std::string& Shader::GetName() const
{
    BuildSettings* settings = GetBuildSettings();
    // Without build settings the version counts as 0, so the object's stored name is used. From
    // 2.1a1 on, the name comes from the shader text, and a shader on the fallback reports the
    // fallback's name. That reference may point into the runtime shader, so copy it if it must
    // outlive a parse or a reload.
    const int version = settings != nullptr ? GetNumericVersion(settings->GetVersion()) : 0;
    if (version < GetBuildVersion2_1() || m_RuntimeShader == nullptr)
        return Super::GetName();
    return m_RuntimeShader->GetName();
}

std::string Shader::GetScriptClassName() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetName() : std::string();
}

bool Shader::SetScript(const std::string& text)
{
    SetScriptDontDirty(text);
    Parse(m_Script.c_str());
    PostLoad();
    // False when the text did not parse and also when it parsed but had no subshader, since
    // AdoptRuntimeShader turns both into the fallback.
    return m_RuntimeShader != gDefaultVarnixShader;
}

void Shader::Parse(const char* text)
{
    // Cleared before parsing: a lookup through FindVarnixShader that comes back to this shader, as
    // with two shaders falling back to each other, then does not start parsing it again.
    m_NeedsParsing = false;
    // A runtime shader of our own still here (a reload's on-demand parse, a new text, a second
    // load) is replaced, not leaked.
    DestroyOwnRuntimeShader(m_RuntimeShader);
    AdoptRuntimeShader(Varnix::ParseShader(text));
}

// Takes ownership of the runtime shader, which may be null. The previous one must already be
// destroyed, because its pointer is simply overwritten, and PostLoad must follow.
void Shader::AdoptRuntimeShader(Varnix::IntShader* runtime)
{
    m_RuntimeShader = runtime;
    // These point at passes inside the previous runtime shader. Clearing them ahead of the early
    // return leaves no path on which they outlive it; PostLoad looks them up again.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    if (m_RuntimeShader == nullptr)
    {
        m_RuntimeShader = gDefaultVarnixShader;
        return;
    }
    if (m_RuntimeShader->GetSubShaderCount() == 0)
    {
        // The message is built first because it needs the name held by the runtime shader deleted
        // below.
        std::string message = Format("No valid subshaders in '%s'.shader", EscapeForLog(m_RuntimeShader->GetName()).c_str());
        if (message.size() > 254)
            message.resize(254);
        DebugStringToFile(message, 0, "Runtime/Shaders/Shader", __LINE__, kLogError, this);
        delete m_RuntimeShader;
        m_RuntimeShader = gDefaultVarnixShader;
    }
}

void Shader::PostLoad()
{
    if (m_RuntimeShader == nullptr)
        return;
    m_RuntimeShader->PostLoad();
    if (const Varnix::PropertySheet* declared = m_RuntimeShader->GetDeclaredSheet())
        m_DefaultProperties.AddProperties(*declared);
    if (Varnix::PropertySheet* statics = m_RuntimeShader->GetStaticSheet())
    {
        // Declared static names are brought in and names no longer declared are dropped before
        // anything is written back, so the saved set matches the shader's declarations by then.
        m_StaticProperties.AddProperties(*statics);
        m_StaticProperties.CullUnusedProperties(*statics);
        // Materials take the static values from the runtime sheet: without the saved values there,
        // a loaded shader would draw with the declared defaults and lose what was saved. The shared
        // fallback is nobody's to change.
        if (m_RuntimeShader != gDefaultVarnixShader)
            m_StaticProperties.AssignDefinedPropertiesTo(*statics);
    }
    // Looked up after every change of runtime shader, since the results point into it. Either is
    // null when no pass carries the tag.
    m_ShadowCasterPass = FindLightModePass(m_RuntimeShader, Varnix::kPassLightShadowCaster);
    m_ShadowCollectorPass = FindLightModePass(m_RuntimeShader, Varnix::kPassLightShadowCollector);
}

bool Shader::CheckPassIndex(int subshader, int pass, const char* operation) const
{
    // The order of the tests matters: the subshader index is checked before it is used to get the
    // pass count. With one subshader of two passes, (0, 1) is valid, while (0, 2) and (1, 0) are
    // logged and refused.
    const bool valid = m_RuntimeShader != nullptr && subshader >= 0 && subshader < m_RuntimeShader->GetSubShaderCount() && pass >= 0
        && pass < m_RuntimeShader->GetSubShader(subshader).GetPassCount();
    if (!valid)
    {
        // The object's own name is logged, because GetName would give the fallback's name for a
        // shader that failed to parse.
        DebugStringToFile(Format("%s: shader '%s' has no pass %d of subshader %d", operation, EscapeForLog(Super::GetName()).c_str(),
                              pass, subshader),
            0, "Runtime/Shaders/Shader", __LINE__, kLogError, const_cast<Shader*>(this));
    }
    return valid;
}

bool Shader::SetPass(int subshader, int pass)
{
    // Recorded before the check, so a refused pass still leaves this shader and subshader as the
    // current ones.
    s_CurrentShader = this;
    s_CurrentSubshaderIndex = subshader;
    if (!CheckPassIndex(subshader, pass, "SetPass"))
        return false;
    // Only the fallback gets its sheet here. For any other runtime shader the caller must have put
    // the sheet to draw with in effect beforehand, as materials do.
    if (m_RuntimeShader == gDefaultVarnixShader)
        m_RuntimeShader->SetInEffectSheet(gDefaultProps != nullptr ? gDefaultProps : m_RuntimeShader->GetDeclaredSheet());
    Varnix::currentShader = m_RuntimeShader;
    // Pending clean-up runs before ApplyPass, so that it cannot undo what the new pass sets.
    Varnix::RunPendingCleanupFunction();
    return m_RuntimeShader->GetSubShader(subshader).GetPass(pass)->ApplyPass();
}

void Shader::SetRuntimeShader(Varnix::IntShader* runtime)
{
    // The old runtime shader goes first, so the argument must not be the one this shader already
    // holds. Ownership passes to this shader, null selects the fallback, and the stored text is
    // unchanged, so a reload returns to what the text says.
    DestroyOwnRuntimeShader(m_RuntimeShader);
    m_NeedsParsing = false;
    AdoptRuntimeShader(runtime);
    PostLoad();
}

bool Shader::IsSupported() const
{
    return m_RuntimeShader != gDefaultVarnixShader;
}

Varnix::PropertySheet* Shader::MakeProperties() const
{
    // The caller owns the new sheet. It is empty while there is no runtime shader, as between the
    // two halves of a reload.
    return m_RuntimeShader != nullptr ? m_RuntimeShader->MakeProperties() : new Varnix::PropertySheet();
}

void Shader::AddMaterialUser(Halvo::Material& material, ListNode_<Halvo::Material>& node)
{
    if (material.GetRuntimeSheet() == nullptr)
        material.BuildProperties();
    // Read again because BuildProperties may just have made it. The shader's static values are
    // merged in so that the material starts from the current ones; later changes reach it through
    // the list it joins below.
    Varnix::PropertySheet* sheet = material.GetRuntimeSheet();
    if (sheet != nullptr && m_RuntimeShader != nullptr && m_RuntimeShader->GetStaticSheet() != nullptr)
        sheet->AddSheet(*m_RuntimeShader->GetStaticSheet(), true);
    m_MaterialUsers.push_back(node);
}

const Varnix::ChannelAssigns& Shader::GetChannels() const
{
    static const Varnix::ChannelAssigns kNoChannels;
    // The channels belong to the pass the language has current, which need not be one of this
    // shader's. The static empty value gives the returned reference something lasting to refer to.
    return Varnix::currentPass != nullptr ? Varnix::currentPass->GetChannels() : kNoChannels;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShaderIndex() : 0;
}

int Shader::GetSubShaderCount() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetSubShaderCount() : 0;
}

int Shader::GetPassCount(int subshader) const
{
    if (m_RuntimeShader == nullptr || subshader < 0 || subshader >= m_RuntimeShader->GetSubShaderCount())
        return 0;
    return m_RuntimeShader->GetSubShader(subshader).GetPassCount();
}

int Shader::GetPassOptions(int subshader, int pass) const
{
    // GetPassCount gives 0 without a runtime shader or for a bad subshader, so even pass 0 fails
    // here (0 >= 0) and the line below never dereferences null.
    if (pass < 0 || pass >= GetPassCount(subshader))
        return 0;
    return m_RuntimeShader->GetSubShader(subshader).GetPass(pass)->GetPassOptions();
}

bool Shader::HasPixelLitPasses() const
{
    return m_RuntimeShader != nullptr && m_RuntimeShader->HasPixelLitPasses();
}

int Shader::GetQueue() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetQueue() : 2000;
}

const Varnix::ChannelAssigns& Shader::GetChannels(int subshader) const
{
    static const Varnix::ChannelAssigns kNoChannels;
    if (m_RuntimeShader == nullptr || subshader < 0 || subshader >= m_RuntimeShader->GetSubShaderCount())
        return kNoChannels;
    return m_RuntimeShader->GetSubShader(subshader).GetChannels();
}

UInt32 Shader::GetSourceChannelsMask(int subshader) const
{
    if (m_RuntimeShader == nullptr || subshader < 0 || subshader >= m_RuntimeShader->GetSubShaderCount())
    {
        DebugStringToFile(Format("GetSourceChannelsMask: shader '%s' has no subshader %d", EscapeForLog(Super::GetName()).c_str(), subshader),
            0, "Runtime/Shaders/Shader", __LINE__, kLogError, const_cast<Shader*>(this));
        return 0;
    }
    return m_RuntimeShader->GetSubShader(subshader).GetChannels().GetSourceMap();
}

std::string Shader::GetTag(const std::string& name, bool firstSubshaderOnly, const std::string& defaultValue) const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetTag(name, firstSubshaderOnly, defaultValue) : defaultValue;
}

int Shader::GetSubShaderWithTagValue(const std::string& name, const std::string& value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        const Varnix::TagMap& tags = m_RuntimeShader->GetSubShader(i).GetTags();
        Varnix::TagMap::const_iterator found = tags.find(name);
        // Values are compared exactly, unlike in FindLightModePass: "opaque" does not find
        // "Opaque". The lowest matching index is returned.
        if (found != tags.end() && found->second == value)
            return i;
    }
    return -1;
}

void Shader::BecameVisible()
{
    if (m_RuntimeShader == nullptr || m_RuntimeShader->GetSubShaderCount() == 0)
        return;
    // Only the passes of subshader 0 are told, whichever subshader is active; BecameInvisible
    // matches this so that the two calls reach the same passes.
    for (Varnix::Pass* pass : m_RuntimeShader->GetSubShader(0).GetPasses())
        pass->BecameVisible();
}

void Shader::BecameInvisible()
{
    if (m_RuntimeShader == nullptr || m_RuntimeShader->GetSubShaderCount() == 0)
        return;
    for (Varnix::Pass* pass : m_RuntimeShader->GetSubShader(0).GetPasses())
        pass->BecameInvisible();
}

// A material built after a static value was set must start from that value too.
Varnix::PropertySheet* Shader::OwnStaticSheet() const
{
    // Null for a shader on the fallback: that sheet is shared, and writing to it would hand one
    // shader's value to the others.
    return m_RuntimeShader != nullptr && m_RuntimeShader != gDefaultVarnixShader ? m_RuntimeShader->GetStaticSheet() : nullptr;
}

template <class Setter>
void Shader::PushToMaterialUsers(Setter setter)
{
    // Only the materials' runtime sheets change here, not their stored values. A missing sheet is
    // built first so that the new value has somewhere to go.
    for (List<Halvo::Material>::iterator it = m_MaterialUsers.begin(); it != m_MaterialUsers.end(); ++it)
    {
        Halvo::Material& material = **it;
        if (material.GetRuntimeSheet() == nullptr)
            material.BuildProperties();
        if (Varnix::PropertySheet* sheet = material.GetRuntimeSheet())
            setter(*sheet);
    }
}

void Shader::SetStaticColor(Varnix::FastPropertyName name, const ColorRGBAf& color)
{
    HalvoPropertySheet::ColorMap::iterator stored = m_StaticProperties.m_Colors.find(name);
    // An unknown color is ignored altogether, whereas SetStaticFloat and SetStaticTexture still
    // pass unknown names on to the materials.
    if (stored == m_StaticProperties.m_Colors.end())
        return;
    stored->second = color;
    SetDirty();
    if (Varnix::PropertySheet* statics = OwnStaticSheet())
        statics->SetVector(name, color.r, color.g, color.b, color.a);
    PushToMaterialUsers([&](Varnix::PropertySheet& sheet) { sheet.SetVector(name, color.r, color.g, color.b, color.a); });
}

void Shader::SetStaticFloat(Varnix::FastPropertyName name, float value)
{
    HalvoPropertySheet::FloatMap::iterator stored = m_StaticProperties.m_Floats.find(name);
    if (stored != m_StaticProperties.m_Floats.end())
    {
        stored->second = value;
        SetDirty();
        if (Varnix::PropertySheet* statics = OwnStaticSheet())
            statics->SetFloat(name, value);
    }
    // For a name that is not saved this is the only effect: the value is not stored, and materials
    // built later do not start from it.
    PushToMaterialUsers([&](Varnix::PropertySheet& sheet) { sheet.SetFloat(name, value); });
}

void Shader::SetStaticTexture(Varnix::FastPropertyName name, Texture* texture)
{
    HalvoPropertySheet::TexEnvMap::iterator stored = m_StaticProperties.m_TexEnvs.find(name);
    if (stored != m_StaticProperties.m_TexEnvs.end())
    {
        stored->second.m_Texture = texture;
        SetDirty();
        if (Varnix::PropertySheet* statics = OwnStaticSheet())
            statics->SetTexture(name, texture);
    }
    PushToMaterialUsers([&](Varnix::PropertySheet& sheet) { sheet.SetTexture(name, texture); });
}

// The saved value answers first, so that a value just set reads back; the runtime shader's
// static declarations answer for names never saved.
ColorRGBAf Shader::GetStaticColor(Varnix::FastPropertyName name) const
{
    HalvoPropertySheet::ColorMap::const_iterator stored = m_StaticProperties.m_Colors.find(name);
    if (stored != m_StaticProperties.m_Colors.end())
        return stored->second;
    const Varnix::PropertySheet* statics = m_RuntimeShader != nullptr ? m_RuntimeShader->GetStaticSheet() : nullptr;
    const Vector4f* color = statics != nullptr ? statics->FindColor(name) : nullptr;
    return color != nullptr ? ColorRGBAf(color->x, color->y, color->z, color->w) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

float Shader::GetStaticFloat(Varnix::FastPropertyName name) const
{
    HalvoPropertySheet::FloatMap::const_iterator stored = m_StaticProperties.m_Floats.find(name);
    if (stored != m_StaticProperties.m_Floats.end())
        return stored->second;
    const Varnix::PropertySheet* statics = m_RuntimeShader != nullptr ? m_RuntimeShader->GetStaticSheet() : nullptr;
    const float* value = statics != nullptr ? statics->FindFloat(name) : nullptr;
    return value != nullptr ? *value : 0.0f;
}

Texture* Shader::GetStaticTexture(Varnix::FastPropertyName name) const
{
    HalvoPropertySheet::TexEnvMap::const_iterator stored = m_StaticProperties.m_TexEnvs.find(name);
    // Only the saved value answers here; the runtime shader's static sheet is not consulted as it
    // is for colors and floats.
    return stored != m_StaticProperties.m_TexEnvs.end() ? static_cast<Texture*>(stored->second.m_Texture) : nullptr;
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return Varnix::g_GlobalMaximumShaderLOD;
}

void Shader::SetGLobalMaximumShaderLOD(int lod)
{
    // An unchanged limit returns early, sparing the walk over all shaders.
    if (lod == Varnix::g_GlobalMaximumShaderLOD)
        return;
    Varnix::g_GlobalMaximumShaderLOD = lod;
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ClassID(Shader), &ids);
    for (int id : ids)
    {
        Shader* shader = static_cast<Shader*>(Object::IDToPointer(id));
        // Only the runtime shader's own PostLoad runs again, with the new limit already in place;
        // saved properties and shadow passes are left as they are.
        if (shader != nullptr && shader->m_RuntimeShader != nullptr)
            shader->m_RuntimeShader->PostLoad();
    }
}

void Shader::ReloadAllShaders()
{
    std::vector<int> ids;
    // All own runtime shaders are dropped before any text is parsed, so a lookup of a fallback
    // during the second step cannot return one from before the reload.
    DeleteAllShaders(ids);
    RecreateAllShaders(ids);
}

void Shader::DeleteAllShaders(std::vector<int>& ids)
{
    ids.clear();
    Object::FindAllDerivedObjects(ClassID(Shader), &ids);
    // Cleared before the deletions, which would otherwise leave the language pointing at a freed
    // shader or pass.
    Varnix::currentShader = nullptr;
    Varnix::currentPass = nullptr;
    for (int id : ids)
    {
        Shader* shader = static_cast<Shader*>(Object::IDToPointer(id));
        // A shader on the fallback has nothing of its own to delete. Its ID stays in the list, so
        // RecreateAllShaders still gives its text another try.
        if (shader == nullptr || shader->m_RuntimeShader == gDefaultVarnixShader)
            continue;
        DestroyOwnRuntimeShader(shader->m_RuntimeShader);
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCollectorPass = nullptr;
        shader->m_NeedsParsing = true;
    }
}

void Shader::RecreateAllShaders(const std::vector<int>& ids)
{
    for (int id : ids)
    {
        PPtr<Shader> reference;
        reference.SetInstanceID(id);
        Shader* shader = reference;
        // Objects gone since the IDs were collected are skipped. So is the default shader, which
        // lives on the fallback and has no text of its own to parse.
        if (shader == nullptr || shader == FindDefaultShader())
            continue;
        shader->Parse(shader->m_Script.c_str());
        shader->PostLoad();
    }
}

void CleanupShaders()
{
    // Must come while gDefaultVarnixShader is still set: the destructor compares against it, and
    // with the pointer already cleared it would delete the shared fallback as its own.
    DestroyObject(FindDefaultShader());
    gDefaultShader = nullptr;
    gDefaultShaderID = 0;
    Shader::s_CurrentShader = nullptr;
    Shader::s_CurrentSubshaderIndex = 0;
    // No other shader may still be on the fallback at this point, as it would keep the freed
    // address.
    delete gDefaultVarnixShader;
    // Reset so that the next shader made starts the language and parses the fallback again.
    gDefaultVarnixShader = nullptr;
    delete gDefaultProps;
    gDefaultProps = nullptr;
    // Last, after the runtime shader and sheet made through the language are gone.
    Varnix::CleanupVarnix();
}
