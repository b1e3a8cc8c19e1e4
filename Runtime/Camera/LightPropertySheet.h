#pragma once
// The shader values one light publishes for the passes it lights, under their shader names: its
// colours, matrices and the two light textures with their coordinate generation and matrices.
// The light that lights the current pixel pass installs its sheet as the light sheet that
// passes read.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

class Texture;

class LightPropertySheet
{
public:
    enum VectorProperty
    {
        kLightColor0,
        kLightHackedDiffuse0,
        kModelLightColor0,
        kSpecularLightColor0,
        kObjectSpaceLightPos0,
        kObjectCenterModelLightColor0,
        kLightShadowData,
        kShadowOffsets0,
        kShadowOffsets1,
        kShadowOffsets2,
        kShadowOffsets3,
        kLightSplitsNear,
        kLightSplitsFar,
        kVectorCount
    };
    enum MatrixProperty
    {
        kObject2Light0,
        kSpotlightProjectionMatrix0,
        kSpotlightProjectionMatrixB0,
        kWorld2Light0,
        kLight2World0,
        kWorld2Shadow,
        kWorld2Shadow1,
        kWorld2Shadow2,
        kWorld2Shadow3,
        kMatrixCount
    };
    enum TextureProperty
    {
        kLightTexture0,
        kLightTextureB0,
        kShadowMapTexture,
        kTextureCount
    };
    // Texture coordinates made from the object-space vertex position.
    enum
    {
        kTexGenObject = 2
    };

    struct TextureBinding
    {
        PPtr<Texture> texture;
        int texGen = 0;
        Matrix4x4f matrix = Matrix4x4f().SetIdentity();
    };

    LightPropertySheet();

    static const char* GetName(VectorProperty property);
    static const char* GetName(MatrixProperty property);
    static const char* GetName(TextureProperty property);

    void SetVector(VectorProperty property, const Vector4f& value) { m_Vectors[property] = value; }
    const Vector4f& GetVector(VectorProperty property) const { return m_Vectors[property]; }
    void SetMatrix(MatrixProperty property, const Matrix4x4f& value) { m_Matrices[property] = value; }
    const Matrix4x4f& GetMatrix(MatrixProperty property) const { return m_Matrices[property]; }
    TextureBinding& GetTexture(TextureProperty property) { return m_Textures[property]; }
    const TextureBinding& GetTexture(TextureProperty property) const { return m_Textures[property]; }

    // Lookups by shader name; null for a name the sheet does not hold.
    const Vector4f* FindVector(const char* name) const;
    const Matrix4x4f* FindMatrix(const char* name) const;
    const TextureBinding* FindTexture(const char* name) const;

private:
    Vector4f m_Vectors[kVectorCount];
    Matrix4x4f m_Matrices[kMatrixCount];
    TextureBinding m_Textures[kTextureCount];
};

// The sheet of the light that lights the current pixel pass; null when none is installed.
LightPropertySheet* GetInstalledLightSheet();
void InstallLightSheet(LightPropertySheet* sheet);
