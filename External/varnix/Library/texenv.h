#pragma once
// Texture environments: what a texture property binds to a texture unit (the texture or a
// default, its coordinate generation, a texture matrix from scale, offset and rotation or from a
// matrix property, the lightmap mode), and the shader's declaration they are made from.
#include "External/varnix/Library/properties.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix4x4.h"

class Texture;

namespace Varnix
{
// A texture property as the shader declares it; environments of new sheets are made from it.
struct TexEnvProperty
{
    Matrix4x4f m_Matrix;
    FastPropertyName m_MatrixName;
    // The global texture bound while no texture is set.
    FastPropertyName m_DefaultTextureName;
    TextureDimension m_DeclaredDim;
    // The dimension to use; a dimension option changes this one only.
    TextureDimension m_TexDim;
    TexGenMode m_TexGen;
    bool m_HasMatrix;
    bool m_LightmapMode;

    TexEnvProperty();
};

class TexEnv
{
public:
    TexEnv();
    explicit TexEnv(const TexEnvProperty& declaration);
    // A copy has a cache identifier of its own, so the device sends it again; it joins the user
    // list of the source's texture.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    void Reset();

    // textureName 0 binds the global texture named by the default texture name. A texture
    // object's UV scale and mip bias are taken, and it will push later changes of them here.
    void SetTextureInfo(int textureID, unsigned textureName, TextureDimension dimension);
    // For device textures that belong to no texture object (the GUI's).
    void OverrideTextureInfo(unsigned textureName, float uvScaleX, float uvScaleY);
    void SetTexGen(TexGenMode mode);
    void SetTextureMatrix(const Matrix4x4f& matrix);
    void ClearMatrix();
    void SetTextureScale(float x, float y);
    void SetTextureOffset(float x, float y);
    // Index 0, 1: scale x, y; 2, 3: offset x, y.
    void SetTextureScaleAndOffsetIndexed(int index, float value);
    void SetTextureRotation(float degrees);
    // Marks it as the lightmap's environment: it binds the current lightmap when one is set.
    void SetLightmapMode(bool on);
    // Makes the matrix come from the shader's matrix property of that name.
    void SetMatrixName(FastPropertyName name);
    // Raises the version, so the next application sends everything again.
    void Invalidate() { ++m_Version; }

    // What a texture pushes into the environments that show it.
    void SetMipBias(float bias);
    void SetUVScale(float x, float y);

    // Binds the texture to the unit and sends the texture matrix when this environment changed
    // since the unit last showed it.
    void ApplyTexEnv(int unit, FastPropertyName textureProperty);

    TextureDimension GetTexDim() const { return m_TexDim; }
    TextureDimension GetDefaultTexDim() const { return m_DefaultTexDim; }
    int GetTextureID() const { return m_TextureID; }
    unsigned GetTextureName() const { return m_TextureName; }
    TexGenMode GetTexGen() const { return m_TexGen; }
    FastPropertyName GetDefaultTextureName() const { return m_DefaultTextureName; }
    FastPropertyName GetMatrixName() const { return m_MatrixName; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const float* GetScaleOffset() const { return m_ScaleOffset; }
    const float* GetAppliedScaleOffset() const { return m_AppliedScaleOffset; }
    float GetRotation() const { return m_Rotation; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_MipBias; }
    bool IsIdentityMatrix() const { return m_IdentityMatrix; }
    bool IsLightmapMode() const { return m_LightmapMode; }
    int GetCacheID() const { return m_CacheID; }
    int GetVersion() const { return m_Version; }
    bool IsInTextureUserList() const { return m_UserNode.IsInList(); }

    // Leaves the user list of the texture it was set from.
    void RemoveFromTextureUsers() { m_UserNode.RemoveFromList(); }

private:
    void CalculateFullMatrix();
    // Writes scale and offset into the matrix, directly without a rotation.
    void UpdateMatrixFromScaleOffset();
    void JoinTextureUsers(Texture& texture);

    TextureDimension m_TexDim;
    TextureDimension m_DefaultTexDim;
    int m_TextureID;
    unsigned m_TextureName;
    ListNode_<TexEnv> m_UserNode;
    float m_UVScaleX;
    float m_UVScaleY;
    float m_MipBias;
    FastPropertyName m_MatrixName;
    Matrix4x4f m_Matrix;
    float m_Rotation;
    float m_ScaleOffset[4];
    float m_AppliedScaleOffset[4];
    bool m_IdentityMatrix;
    bool m_LightmapMode;
    TexGenMode m_TexGen;
    FastPropertyName m_DefaultTextureName;
    int m_CacheID;
    int m_Version;
};

struct TextureBinding;

// The environment a stage binds when no sheet has its texture property: the built-in default
// texture, untransformed. Made on first use.
TexEnv& GetSharedDefaultTexEnv();
// The environment a texture stage binds: its texture property's in the current shader, or a
// shared default outside a pass set-up. A stage with a matrix property makes the environment take
// its texture matrix from that property from then on.
TexEnv& GetTexEnvForBinding(const TextureBinding& binding);

// The environment a texture property resolves to in the current shader: its dimension and
// coordinate generation, or -1 and -1 when there is none.
void GetTexEnvInfoFromName(FastPropertyName name, int& dimension, int& texGen);
// Whether this device can bind an environment of that dimension and name.
bool IsTexEnvSupported(FastPropertyName name, int dimension, int texGen);
}
