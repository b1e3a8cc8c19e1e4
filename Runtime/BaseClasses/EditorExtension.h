#pragma once
// The base of every engine object class except Object itself; it adds no state.
#include "Runtime/BaseClasses/BaseObject.h"

class EditorExtension : public Object
{
    REGISTER_DERIVED_CLASS(EditorExtension, Object)
public:
    explicit EditorExtension(ObjectCreationMode mode) : Object(mode) {}

    virtual bool IsDataTemplate() const { return false; }
};
