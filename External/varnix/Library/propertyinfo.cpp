/*
 * Collects a shader's property declarations in order and turns them into a fresh runtime sheet of
 * default values. The Add methods build one record each, starting from a common base, and append
 * it to the list. MakeSheet walks that list and picks the sheet's storage by kind, while
 * MergeProperties brings in another list's missing names through FindProperty. Records own their
 * texture declarations, so copying one copies the declaration too.
 */
#include "External/varnix/Library/propertyinfo.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Varnix
{
PropertyInfo::PropertyInfo(const PropertyInfo& other)
    : name(other.name)
    , description(other.description)
    , kind(other.kind)
    , vectorDefault(other.vectorDefault)
    , floatDefault(other.floatDefault)
    , rangeMinimum(other.rangeMinimum)
    , rangeMaximum(other.rangeMaximum)
    , texEnv(other.texEnv ? new TexEnvProperty(*other.texEnv) : nullptr)
{
}

PropertyInfo& PropertyInfo::operator=(const PropertyInfo& other)
{
    if (this != &other)
    {
        // The copy is finished before anything here changes, so an allocation that throws leaves
        // this object as it was. The move then frees the old texture declaration.
        PropertyInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

namespace
{
PropertyInfo MakeInfo(FastPropertyName name, const std::string& description, int kind)
{
    PropertyInfo info;
    info.name = name;
    info.description = description;
    info.kind = kind;
    return info;
}
}

void PropertyInfoSheet::AddColorProperty(FastPropertyName name, const std::string& description, const Vector4f& value)
{
    PropertyInfo info = MakeInfo(name, description, PropertyInfo::kColor);
    info.vectorDefault = value;
    m_Properties.push_back(std::move(info));
}

void PropertyInfoSheet::AddVectorProperty(FastPropertyName name, const std::string& description, const Vector4f& value)
{
    PropertyInfo info = MakeInfo(name, description, PropertyInfo::kVector);
    info.vectorDefault = value;
    m_Properties.push_back(std::move(info));
}

void PropertyInfoSheet::AddFloatProperty(FastPropertyName name, const std::string& description, float value)
{
    PropertyInfo info = MakeInfo(name, description, PropertyInfo::kFloat);
    info.floatDefault = value;
    m_Properties.push_back(std::move(info));
}

void PropertyInfoSheet::AddRangeProperty(FastPropertyName name, const std::string& description, float value, float minimum, float maximum)
{
    PropertyInfo info = MakeInfo(name, description, PropertyInfo::kRange);
    info.floatDefault = value;
    info.rangeMinimum = minimum;
    info.rangeMaximum = maximum;
    m_Properties.push_back(std::move(info));
}

void PropertyInfoSheet::AddTexEnvProperty(FastPropertyName name, const std::string& description, TexEnvProperty* declaration)
{
    PropertyInfo info = MakeInfo(name, description, PropertyInfo::kTexEnv);
    // A null declaration becomes a default one, so an entry added here has a texEnv.
    info.texEnv.reset(declaration != nullptr ? declaration : new TexEnvProperty());
    m_Properties.push_back(std::move(info));
}

PropertySheet* PropertyInfoSheet::MakeSheet() const
{
    PropertySheet* sheet = new PropertySheet();
    for (const PropertyInfo& info : m_Properties)
    {
        switch (info.kind)
        {
        case PropertyInfo::kColor:
        case PropertyInfo::kVector:
            // Colours and vectors share the sheet's vector map, so the kind is lost at run time.
            sheet->SetVector(info.name, info.vectorDefault.GetPtr());
            break;
        case PropertyInfo::kFloat:
        case PropertyInfo::kRange:
            // A range hands over just its default: 0.5 within 0 to 1 is stored as the float 0.5,
            // neither clamped nor accompanied by its limits.
            sheet->SetFloat(info.name, info.floatDefault);
            break;
        case PropertyInfo::kTexEnv:
            // The sheet deletes its environments, so it gets a new one built from the declaration,
            // which stays with this list.
            sheet->AddTexEnv(info.name, info.texEnv ? new TexEnv(*info.texEnv) : new TexEnv());
            break;
        default:
            break;
        }
    }
    return sheet;
}

// Linear search that returns the first declaration of a name. The pointer goes into the vector, so
// adding a property can invalidate it.
const PropertyInfo* PropertyInfoSheet::FindProperty(FastPropertyName name) const
{
    for (const PropertyInfo& info : m_Properties)
    {
        if (info.name == name)
            return &info;
    }
    return nullptr;
}

void PropertyInfoSheet::MergeProperties(const PropertyInfoSheet* other)
{
    // Merging a list into itself is refused because push_back could move the elements being
    // iterated.
    if (other == nullptr || other == this)
        return;
    for (const PropertyInfo& theirs : other->m_Properties)
    {
        const PropertyInfo* mine = FindProperty(theirs.name);
        if (mine == nullptr)
        {
            m_Properties.push_back(theirs);
            continue;
        }
        // A float here and a range there prints the line, although both store a float; a colour
        // against a vector does not.
        if (mine->kind != theirs.kind && mine->kind != PropertyInfo::kVector && theirs.kind != PropertyInfo::kVector)
            printf_console("Global type mismatch on %s\n", mine->name.GetName());
    }
}
}
