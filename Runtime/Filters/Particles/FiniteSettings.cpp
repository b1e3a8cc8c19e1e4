/*
 * Finds the floats of an object through its generated type tree, whose nodes carry byte offsets
 * from the object's start, and overwrites those that are infinite or not a number with 0 in place.
 * The logging variant turns the names of the changed fields into a single error line.
 */
#include "Runtime/Filters/Particles/FiniteSettings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstring>

namespace
{
// Only nodes that lie inside the object itself are written: elements of arrays are laid out
// from temporaries, and so are values a Transfer converts on the way.
bool ZeroNonFiniteFloatsBelow(const TypeTree& node, char* object)
{
    if (node.m_IsArray)
        return false;
    bool changed = false;
    if (node.m_Type == "float" && node.m_ByteOffset >= 0)
    {
        float value;
        std::memcpy(&value, object + node.m_ByteOffset, sizeof(value));
        if (!std::isfinite(value))
        {
            value = 0.0f;
            std::memcpy(object + node.m_ByteOffset, &value, sizeof(value));
            changed = true;
        }
    }
    // The call stands on the right of |=, so it runs for every child even after one has changed; a
    // short-circuiting || would skip the rest.
    for (const TypeTree& child : node.m_Children)
        changed |= ZeroNonFiniteFloatsBelow(child, object);
    return changed;
}
}

std::string ZeroNonFiniteStoredFloats(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    std::string fields;
    char* base = reinterpret_cast<char*>(&object);
    for (const TypeTree& field : tree.m_Children)
    {
        if (!ZeroNonFiniteFloatsBelow(field, base))
            continue;
        if (!fields.empty())
            fields += ", ";
        // A bad float deep inside a field, such as one component of a vector, is reported once
        // under the field's own name.
        fields += field.m_Name;
    }
    return fields;
}

void ZeroNonFiniteSettingsLogged(Object& object, const char* what)
{
    const std::string fields = ZeroNonFiniteStoredFloats(object);
    if (fields.empty())
        return;
    // A comma in the list means several fields, which selects "are" and "act" over "is" and
    // "acts".
    ErrorStringObject(Format("%s '%s': %s %s not a finite number and act%s as 0", what, EscapeForLog(object.GetName()).c_str(),
                          fields.c_str(), fields.find(',') == std::string::npos ? "is" : "are",
                          fields.find(',') == std::string::npos ? "s" : ""),
        &object);
}
