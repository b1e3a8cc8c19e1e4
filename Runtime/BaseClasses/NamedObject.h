#pragma once
// The base of every asset: an object with a serialized name.
#include "Runtime/BaseClasses/EditorExtension.h"

#include <string>

class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit NamedObject(ObjectCreationMode mode) : EditorExtension(mode) {}

    const std::string& GetName() const override { return m_Name; }
    void SetName(const std::string& name) override;

protected:
    std::string m_Name;
};
