#pragma once
// Finds shaders and shader include texts by name: the project-wide name maps stored in "mainData".
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <map>
#include <string>
#include <vector>

class Shader;
class TextAsset;
class RemapPPtrTransfer;
namespace Varnix
{
class IntShader;
}

// Objects by name, and names by object. The object-to-name side is what is stored; the
// name-to-object side is rebuilt from it after every read, in ascending instance ID order.
template <class T, class ObjectToName>
class NameToObjectMap
{
public:
    DECLARE_SERIALIZE(NameToObjectMap)
    typedef std::multimap<std::string, PPtr<T>> NameToObject;

    explicit NameToObjectMap(Object* owner = nullptr) : m_Owner(owner) {}
    void SetOwner(Object* owner) { m_Owner = owner; }

    // A visible object wins over hidden ones (hide flags holding all of 1, 4 and 8); among
    // visible ones the last entry, among hidden ones the first. Unresolvable entries are skipped.
    T* Find(const std::string& name) const;
    void FindAll(PPtr<T> object, std::vector<std::string>& names) const;
    // Removes the object under every name; marks the owner dirty in any case.
    bool Remove(PPtr<T> object);
    void Rebuild();

    void Add(PPtr<T> object, const std::string& name);
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

private:
    template <class TransferFunction>
    void TransferContainer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        if (transfer.IsReading())
            Rebuild();
    }
    // The reference pass visits copies: it reports the objects, it never rewrites the maps.
    void TransferContainer(RemapPPtrTransfer& transfer);

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
    Object* m_Owner;
};

template <class T, class ObjectToName>
template <class TransferFunction>
void NameToObjectMap<T, ObjectToName>::Transfer(TransferFunction& transfer)
{
    TransferContainer(transfer);
}

class ScriptMapper : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef NameToObjectMap<Shader, std::map<PPtr<Shader>, std::string>> Shaders;
    typedef NameToObjectMap<TextAsset, std::map<PPtr<TextAsset>, std::string>> TextScripts;
    typedef NameToObjectMap<TextAsset, std::multimap<PPtr<TextAsset>, std::string>> ShaderIncludes;

    explicit ScriptMapper(ObjectCreationMode mode);

    // The shader registered under the name; old names of built-in shaders are tried only when the
    // name itself is not registered.
    Shader* GetShader(const std::string& name) const;
    bool RemoveShader(Shader& shader);
    // Appends the include texts the shader's source uses.
    void GetIncludedScripts(TextAsset& shaderText, std::vector<PPtr<TextAsset>>& out) const;

    // For the tools that write "mainData" and for tests.
    void AddShader(Shader& shader, const std::string& name);
    void AddTextScript(TextAsset& text, const std::string& name);
    void AddShaderInclude(TextAsset& shaderText, const std::string& includeName);
    const Shaders& GetShaders() const { return m_Shaders; }
    const TextScripts& GetTextScripts() const { return m_TextScripts; }
    const ShaderIncludes& GetShaderIncludes() const { return m_ShaderIncludes; }

private:
    Shaders m_Shaders;
    TextScripts m_TextScripts;
    ShaderIncludes m_ShaderIncludes;
};

// The old names of built-in shaders and their current names.
struct BackwardsCompatShaderName
{
    const char* oldName;
    const char* currentName;
};
extern const BackwardsCompatShaderName kBackwardsCompatShaderNames[30];

// The name map of the manager context; null when "mainData" gave none.
ScriptMapper* GetScriptMapper();
ScriptMapper* GetScriptMapperPtr();

// The runtime shader of the shader of that name, parsed first when a reload left it unparsed;
// null without a name map or such a shader. Installed as the shader language's lookup of
// fallbacks and passes taken from other shaders.
Varnix::IntShader* FindVarnixShader(const std::string& name);
