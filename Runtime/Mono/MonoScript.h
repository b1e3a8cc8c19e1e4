#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoTypes.h"

// Names a script class and keeps its source text.
class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
public:
    explicit MonoScript(ObjectCreationMode mode) : TextAsset(mode) {}

    void Reset() override;
    std::string GetScriptClassName() const override { return m_ClassName; }

    // Sets up a script reference built at run time, such as those of the built-in resources.
    void Init(const char* script, int length, const std::string& className, const std::string& assemblyIdentifier, bool isEditorScript);

    // 0 a behaviour script, 1 a script of the other script base class, 2 neither, 3 an editor
    // script of kind 1, 4 the class of the file's name was not found, -1 not compiled yet.
    int GetScriptType() const { return m_ScriptType; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    MonoClass* GetClass() const { return m_Class; }
    const std::string& GetAssemblyIdentifier() const { return m_AssemblyIdentifier; }

private:
    std::string m_ClassName;
    std::string m_AssemblyIdentifier;
    int m_ScriptType = -1;
    bool m_IsEditorScript = false;
    MonoClass* m_Class = nullptr;
};
