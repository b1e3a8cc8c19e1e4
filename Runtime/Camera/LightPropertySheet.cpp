/*
 * Maps the enum-indexed values of a light's sheet to shader names and keeps one global pointer to
 * the installed sheet. Callers that know the property index its array directly, while the Find
 * methods search the matching name table by string and return a pointer into the sheet itself. The
 * installed pointer is only stored, so a sheet must stay alive for as long as it is installed.
 */
#include "Runtime/Camera/LightPropertySheet.h"

#include <cstring>

namespace
{
// The order must match VectorProperty, since the enum value is the index: kLightShadowData is 6
// and picks "_LightShadowData". A missing entry would leave a null name for strcmp to read.
const char* const kVectorNames[LightPropertySheet::kVectorCount] = {"_LightColor0", "_LightHackedDiffuse0", "_ModelLightColor0",
    "_SpecularLightColor0", "_ObjectSpaceLightPos0", "_ObjectCenterModelLightColor0", "_LightShadowData", "_ShadowOffsets0",
    "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightSplitsNear", "_LightSplitsFar"};
const char* const kMatrixNames[LightPropertySheet::kMatrixCount] = {"_Object2Light0", "_SpotlightProjectionMatrix0",
    "_SpotlightProjectionMatrixB0", "_World2Light0", "_Light2World0", "_World2Shadow", "_World2Shadow1", "_World2Shadow2",
    "_World2Shadow3"};
const char* const kTextureNames[LightPropertySheet::kTextureCount] = {"_LightTexture0", "_LightTextureB0", "_ShadowMapTexture"};

LightPropertySheet* gInstalledLightSheet = nullptr;

// Both arrays share N, so a name table and a value array of different lengths do not compile.
template <class T, size_t N>
const T* FindByName(const char* const (&names)[N], const T* values, const char* name)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (std::strcmp(names[i], name) == 0)
            return &values[i];
    }
    return nullptr;
}
}

LightPropertySheet::LightPropertySheet()
{
    for (Matrix4x4f& matrix : m_Matrices)
        matrix.SetIdentity();
}

const char* LightPropertySheet::GetName(VectorProperty property)
{
    return kVectorNames[property];
}

const char* LightPropertySheet::GetName(MatrixProperty property)
{
    return kMatrixNames[property];
}

const char* LightPropertySheet::GetName(TextureProperty property)
{
    return kTextureNames[property];
}

const Vector4f* LightPropertySheet::FindVector(const char* name) const
{
    return FindByName(kVectorNames, m_Vectors, name);
}

const Matrix4x4f* LightPropertySheet::FindMatrix(const char* name) const
{
    return FindByName(kMatrixNames, m_Matrices, name);
}

const LightPropertySheet::TextureBinding* LightPropertySheet::FindTexture(const char* name) const
{
    return FindByName(kTextureNames, m_Textures, name);
}

LightPropertySheet* GetInstalledLightSheet()
{
    return gInstalledLightSheet;
}

void InstallLightSheet(LightPropertySheet* sheet)
{
    gInstalledLightSheet = sheet;
}
