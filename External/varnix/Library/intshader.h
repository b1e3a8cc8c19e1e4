#pragma once
// A parsed shader. So far it holds the sheet its property lookups read first; values in its
// passes that name properties are resolved through it, falling back to the global sheets.
#include "External/varnix/Library/properties.h"

namespace Varnix
{
class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // The sheet lookups read first; a material points it at its own sheet before applying a pass.
    void SetInEffectSheet(PropertySheet* sheet) { m_InEffectSheet = sheet; }
    PropertySheet* GetInEffectSheet() const { return m_InEffectSheet; }

    // Each searches the in-effect sheet, then global sheet 1, then global sheet 0; a name found
    // nowhere reads 0, (0, 0, 0, 0) or the identity.
    float GetFloat(FastPropertyName name) const;
    const Vector4f& GetVector(FastPropertyName name) const;
    const Matrix4x4f& GetMatrix(FastPropertyName name) const;
    // The dimension and coordinate generation of the environment of that name, or -1 and -1.
    void GetTexEnvInfo(FastPropertyName name, int& dimension, int& texGen) const;

private:
    PropertySheet* m_InEffectSheet;
};
}
