/*
 * Translates between vertex channel names and numbers, reports bad channel bindings, and evaluates
 * shader-text values that are literals or property references. A reference keeps just the interned
 * index, so its value is looked up in currentShader at each read and can differ from draw to draw.
 */
#include "External/varnix/Library/shadervalues.h"

#include <cctype>

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/VarnixErrors.h"
#include "External/varnix/Library/intshader.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Utilities/Word.h"

namespace Varnix
{
namespace
{
// Indexed by ShaderChannel, so the order must follow that enum: TEXCOORD1 is entry 4.
const char* const kShaderChannelNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
}

std::string GetShaderChannelName(int channel)
{
    if (channel == kShaderChannelNone)
        return "<none>";
    if (channel >= 0 && channel < kShaderChannelCount)
        return kShaderChannelNames[channel];
    return std::to_string(channel);
}

ShaderChannel GetShaderChannelFromName(const std::string& name)
{
    // Matching ignores case and compares whole names, so "texcoord1" is not taken for TEXCOORD.
    // The unsigned char cast matters because toupper is undefined for negative values.
    std::string upper = name;
    for (char& c : upper)
        c = (char)std::toupper((unsigned char)c);
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (upper == kShaderChannelNames[i])
            return ShaderChannel(i);
    }
    return kShaderChannelNone;
}

void ReportInvalidChannelBinding(int source, int target)
{
    AddParseError(Format("Invalid channel binding (%s to %d)", GetShaderChannelName(source).c_str(), target), 0);
}

bool CheckChannelBinding(ShaderChannel source, VertexComponent target)
{
    if (ChannelAssigns::IsValidBinding(source, target))
        return true;
    ReportInvalidChannelBinding(source, target);
    return false;
}

void FloatVal::SetVal(float value)
{
    // The flag says which union member is live, so the two must change together.
    m_IsVar = false;
    m_Payload.value = value;
}

void FloatVal::SetVar(const char* name)
{
    m_IsVar = true;
    m_Payload.property = FastPropertyName(name).index;
}

float FloatVal::ToFloat() const
{
    if (!m_IsVar)
        return m_Payload.value;
    if (currentShader == nullptr)
        return 0.0f;
    // The stored index is already interned, so the name is rebuilt from it without touching the
    // name table.
    FastPropertyName name;
    name.index = m_Payload.property;
    return currentShader->GetFloat(name);
}

vec4::vec4(float x, float y, float z, float w)
{
    m_Components[0].SetVal(x);
    m_Components[1].SetVal(y);
    m_Components[2].SetVal(z);
    m_Components[3].SetVal(w);
}

void vec4::SetVar(const char* name)
{
    // From here on Get ignores the components; nothing in this class unsets the name again.
    m_VectorProperty.SetName(name);
}

Vector4f vec4::Get() const
{
    if (m_VectorProperty.IsValid())
        return currentShader != nullptr ? currentShader->GetVector(m_VectorProperty) : Vector4f();
    // Each component resolves by itself, so literals and float properties may be mixed in one
    // vector.
    return Vector4f(m_Components[0].ToFloat(), m_Components[1].ToFloat(), m_Components[2].ToFloat(), m_Components[3].ToFloat());
}

void vec4::get(float* out) const
{
    // Evaluated once, so the properties are not looked up again for each component. out needs room
    // for four floats.
    const Vector4f value = Get();
    for (int i = 0; i < 4; ++i)
        out[i] = value[i];
}
}
