#include "Runtime/Mono/MonoScript.h"

IMPLEMENT_CLASS(MonoScript)

void MonoScript::Reset()
{
    m_ClassName.clear();
    m_AssemblyIdentifier.clear();
    m_IsEditorScript = false;
    m_ScriptType = -1;
    m_Class = nullptr;
}

void MonoScript::Init(const char* script, int length, const std::string& className, const std::string& assemblyIdentifier, bool isEditorScript)
{
    if (script != nullptr && length > 0)
        m_Script.assign(script, size_t(length));
    else
        m_Script.clear();
    m_ClassName = className;
    m_AssemblyIdentifier = assemblyIdentifier;
    m_IsEditorScript = isEditorScript;
}
