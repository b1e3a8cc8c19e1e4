#include "External/varnix/Library/intshader.h"

#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Shaders/Varnix.h"

namespace Varnix
{
namespace
{
// The sheets a lookup searches, in order; absent ones are null.
struct LookupOrder
{
    const PropertySheet* sheets[3];
};

LookupOrder GetLookupOrder(const PropertySheet* inEffect)
{
    return LookupOrder{{inEffect, GetGlobalProperties(kGlobalSheetLight), GetGlobalProperties(kGlobalSheetShared)}};
}

const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
}

IntShader::IntShader()
    : m_InEffectSheet(nullptr)
{
}

IntShader::~IntShader()
{
    if (currentShader == this)
        currentShader = nullptr;
}

float IntShader::GetFloat(FastPropertyName name) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const float* value = sheet != nullptr ? sheet->FindFloat(name) : nullptr)
            return *value;
    }
    return 0.0f;
}

const Vector4f& IntShader::GetVector(FastPropertyName name) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const Vector4f* value = sheet != nullptr ? sheet->FindColor(name) : nullptr)
            return *value;
    }
    return kZeroVector;
}

const Matrix4x4f& IntShader::GetMatrix(FastPropertyName name) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const Matrix4x4f* value = sheet != nullptr ? sheet->FindMatrix(name) : nullptr)
            return *value;
    }
    static const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    return identity;
}

void IntShader::GetTexEnvInfo(FastPropertyName name, int& dimension, int& texGen) const
{
    for (const PropertySheet* sheet : GetLookupOrder(m_InEffectSheet).sheets)
    {
        if (const TexEnv* texEnv = sheet != nullptr ? sheet->GetTexEnv(name) : nullptr)
        {
            dimension = texEnv->GetTexDim();
            texGen = texEnv->GetTexGen();
            return;
        }
    }
    dimension = -1;
    texGen = -1;
}
}
