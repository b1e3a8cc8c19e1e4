/*
 * Resolves shader and include-text names to objects through three name maps kept on one manager.
 * Each map stores names by object and derives from that a reverse index, which lookups by name
 * read. A shader lookup tries the given name first and a table of old names second; the runtime
 * lookup builds on it and parses the shader on demand. Include texts take two steps: from a
 * shader's text to its include names, then from each name to a text.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(ScriptMapper)

const BackwardsCompatShaderName kBackwardsCompatShaderNames[30] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Diffuse Fast"},
    {" Decal", "Decal"},
};

namespace
{
const int kNameMapMetaFlag = 0x20000;
const int kHiddenNameMapFlags = 1 | 4 | 8;

// Objects whose stored reference names an object of another class resolve to nothing.
template <class T>
T* ResolveNamedObject(const PPtr<T>& reference)
{
    // Going through a plain Object reference leaves the class check to dynamic_cast, which gives
    // null for the wrong class.
    return dynamic_cast<T*>(static_cast<Object*>(PPtr<Object>(reference)));
}
}

template <class T, class ObjectToName>
void NameToObjectMap<T, ObjectToName>::TransferContainer(RemapPPtrTransfer& transfer)
{
    for (const typename ObjectToName::value_type& entry : m_ObjectToName)
    {
        // The key inside a map entry is const and decides the entry's place, so it cannot be
        // rewritten there; the pass gets a mutable copy.
        std::pair<PPtr<T>, std::string> copy(entry.first, entry.second);
        transfer.Transfer(copy, "data");
    }
}

template <class T, class ObjectToName>
T* NameToObjectMap<T, ObjectToName>::Find(const std::string& name) const
{
    T* found = nullptr;
    typedef typename NameToObject::const_iterator Iterator;
    std::pair<Iterator, Iterator> range = m_NameToObject.equal_range(name);
    for (Iterator it = range.first; it != range.second; ++it)
    {
        T* object = ResolveNamedObject(it->second);
        if (object == nullptr)
            continue;
        // All three bits must be set: 13 counts as hidden, 12 does not. For the candidates hidden
        // H1, visible A, hidden H2, visible B, found goes H1, A, A, B. With H1 and H2 alone it
        // stays H1, because a hidden object is taken only while nothing has been found.
        const bool hidden = (object->GetHideFlags() & kHiddenNameMapFlags) == kHiddenNameMapFlags;
        if (!hidden || found == nullptr)
            found = object;
    }
    return found;
}

template <class T, class ObjectToName>
void NameToObjectMap<T, ObjectToName>::FindAll(PPtr<T> object, std::vector<std::string>& names) const
{
    typedef typename ObjectToName::const_iterator Iterator;
    std::pair<Iterator, Iterator> range = m_ObjectToName.equal_range(object);
    for (Iterator it = range.first; it != range.second; ++it)
        names.push_back(it->second);
}

template <class T, class ObjectToName>
bool NameToObjectMap<T, ObjectToName>::Remove(PPtr<T> object)
{
    const size_t before = m_NameToObject.size();
    for (typename NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        // This side is keyed by name, so finding an object means walking all of it. Taking the
        // iterator erase returns keeps the loop valid after a removal.
        if (it->second.GetInstanceID() == object.GetInstanceID())
            it = m_NameToObject.erase(it);
        else
            ++it;
    }
    m_ObjectToName.erase(object);
    if (m_Owner != nullptr)
        m_Owner->SetDirty();
    return m_NameToObject.size() != before;
}

template <class T, class ObjectToName>
void NameToObjectMap<T, ObjectToName>::Rebuild()
{
    m_NameToObject.clear();
    for (const typename ObjectToName::value_type& entry : m_ObjectToName)
        m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

template <class T, class ObjectToName>
void NameToObjectMap<T, ObjectToName>::Add(PPtr<T> object, const std::string& name)
{
    // In a std::map, insert leaves an existing entry alone, so an object already registered keeps
    // its first name; the include multimap takes several names for one object.
    m_ObjectToName.insert(std::make_pair(object, name));
    // Rebuilding everything, rather than inserting one entry, keeps objects of equal name in the
    // order of the stored map, on which Find's choice of first or last rests.
    Rebuild();
}

// The member functions are defined in this source file, so other files can link only against the
// instantiations listed here; a new object or container type needs its own line.
template class NameToObjectMap<Shader, std::map<PPtr<Shader>, std::string>>;
template class NameToObjectMap<TextAsset, std::map<PPtr<TextAsset>, std::string>>;
template class NameToObjectMap<TextAsset, std::multimap<PPtr<TextAsset>, std::string>>;

ScriptMapper::ScriptMapper(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    m_Shaders.SetOwner(this);
    m_TextScripts.SetOwner(this);
    m_ShaderIncludes.SetOwner(this);
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders", kNameMapMetaFlag);
    transfer.Transfer(m_TextScripts, "m_TextScripts", kNameMapMetaFlag);
    transfer.Transfer(m_ShaderIncludes, "m_ShaderIncludes", kNameMapMetaFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

Shader* ScriptMapper::GetShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    for (const BackwardsCompatShaderName& names : kBackwardsCompatShaderNames)
    {
        // The first matching old name decides, even when its current name is not registered: "
        // Glossy" gives the shader "Specular" or null. The leading space is part of the old name.
        if (name == names.oldName)
            return m_Shaders.Find(names.currentName);
    }
    return nullptr;
}

void ScriptMapper::AddShader(Shader& shader, const std::string& name)
{
    m_Shaders.Add(&shader, name);
}

void ScriptMapper::AddTextScript(TextAsset& text, const std::string& name)
{
    m_TextScripts.Add(&text, name);
}

void ScriptMapper::AddShaderInclude(TextAsset& shaderText, const std::string& includeName)
{
    m_ShaderIncludes.Add(&shaderText, includeName);
}

bool ScriptMapper::RemoveShader(Shader& shader)
{
    return m_Shaders.Remove(&shader);
}

void ScriptMapper::GetIncludedScripts(TextAsset& shaderText, std::vector<PPtr<TextAsset>>& out) const
{
    std::vector<std::string> names;
    m_ShaderIncludes.FindAll(&shaderText, names);
    out.reserve(out.size() + names.size());
    for (const std::string& name : names)
    {
        if (TextAsset* text = m_TextScripts.Find(name))
            out.push_back(text);
    }
}

ScriptMapper* GetScriptMapper()
{
    return static_cast<ScriptMapper*>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

Varnix::IntShader* FindVarnixShader(const std::string& name)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->GetShader(name) : nullptr;
    if (shader == nullptr)
        return nullptr;
    // DeleteAllShaders leaves this flag set. Parsing here lets another shader's lookup succeed
    // during a reload before this shader's own turn comes; PostLoad has to follow Parse to set up
    // properties and shadow passes.
    if (shader->GetNeedsParsing())
    {
        shader->Parse(shader->GetScript().c_str());
        shader->PostLoad();
    }
    return shader->GetRuntimeShader();
}
