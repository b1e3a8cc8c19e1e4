#pragma once
// Numbers and colours written in shader text either as literals or as references to properties
// ("[_Color]"), resolved against the shader being applied each time a pass is set up.
#include "External/varnix/Library/properties.h"
#include "Runtime/Utilities/Vector4.h"

namespace Varnix
{
// A literal float, or the index of a float property.
class FloatVal
{
public:
    FloatVal() : m_IsVar(false) { m_Payload.value = 0.0f; }
    explicit FloatVal(float value) : m_IsVar(false) { m_Payload.value = value; }

    void SetVal(float value);
    void SetVar(const char* name);
    bool IsVar() const { return m_IsVar; }
    // A literal's value; a reference's property from the current shader, 0 without one.
    float ToFloat() const;

private:
    union
    {
        float value;
        int property;
    } m_Payload;
    bool m_IsVar;
};

// Four components, or a whole vector property when one is named (the components are then
// ignored).
class vec4
{
public:
    vec4() {}
    vec4(float x, float y, float z, float w);

    FloatVal& operator[](int i) { return m_Components[i]; }
    const FloatVal& operator[](int i) const { return m_Components[i]; }
    void SetVar(const char* name);
    FastPropertyName GetVectorProperty() const { return m_VectorProperty; }

    // The value now: the named vector from the current shader ((0, 0, 0, 0) without one), else
    // the four components in order.
    Vector4f Get() const;
    void get(float* out) const;

private:
    FloatVal m_Components[4];
    FastPropertyName m_VectorProperty;
};
}
