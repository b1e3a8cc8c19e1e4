#pragma once
// A shader's declared properties: each with its kind, the text shown to users and its default,
// in declaration order. They make the shader's default runtime sheet.
#include <memory>
#include <string>
#include <vector>

#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"

namespace Varnix
{
struct PropertyInfo
{
    enum Kind
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexEnv = 4,
    };

    FastPropertyName name;
    std::string description;
    int kind = kFloat;
    // Colours and vectors.
    Vector4f vectorDefault;
    // Floats and ranges; a range also has its limits.
    float floatDefault = 0.0f;
    float rangeMinimum = 0.0f;
    float rangeMaximum = 0.0f;
    // Textures: the declaration, owned.
    std::unique_ptr<TexEnvProperty> texEnv;

    PropertyInfo() {}
    PropertyInfo(const PropertyInfo& other);
    PropertyInfo& operator=(const PropertyInfo& other);
    PropertyInfo(PropertyInfo&&) = default;
    PropertyInfo& operator=(PropertyInfo&&) = default;
};

class PropertyInfoSheet
{
public:
    void AddColorProperty(FastPropertyName name, const std::string& description, const Vector4f& value);
    void AddVectorProperty(FastPropertyName name, const std::string& description, const Vector4f& value);
    void AddFloatProperty(FastPropertyName name, const std::string& description, float value);
    void AddRangeProperty(FastPropertyName name, const std::string& description, float value, float minimum, float maximum);
    // Takes ownership of the declaration.
    void AddTexEnvProperty(FastPropertyName name, const std::string& description, TexEnvProperty* declaration);

    // A new runtime sheet holding the defaults; a later declaration of a name overwrites an
    // earlier one. The caller owns it.
    PropertySheet* MakeSheet() const;
    // Adds other's declarations of names this sheet lacks. A name declared here with another
    // kind keeps this sheet's declaration and prints a line, unless either is a vector.
    void MergeProperties(const PropertyInfoSheet* other);

    const std::vector<PropertyInfo>& GetProperties() const { return m_Properties; }
    const PropertyInfo* FindProperty(FastPropertyName name) const;

private:
    std::vector<PropertyInfo> m_Properties;
};
}
