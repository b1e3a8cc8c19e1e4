#pragma once
// An asset holding a text and the path it came from; shaders, GPU programs and script
// references keep their source text in it.
#include "Runtime/BaseClasses/NamedObject.h"

#include <string>

class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit TextAsset(ObjectCreationMode mode) : NamedObject(mode) {}

    void AwakeFromLoad(AwakeFromLoadMode) override {}

    virtual bool SetScript(const std::string& text);
    virtual std::string GetScriptClassName() const { return std::string(); }

    void SetScriptDontDirty(const std::string& text) { m_Script = text; }
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }

protected:
    std::string m_PathName;
    std::string m_Script;
};
