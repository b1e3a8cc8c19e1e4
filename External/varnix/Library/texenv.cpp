/*
 * Holds the state a texture property brings to a texture unit and sends it to the graphics device.
 * Setters change that state and raise m_Version; ApplyTexEnv compares the cache identifier and
 * version with the key the device keeps for the unit, and works out and sends the transform again
 * only when they differ. Scale and offset are kept twice, inside the texture matrix and as a
 * vector of four. While an environment shows a live texture object it sits in that texture's user
 * list, so changing the texture also means changing lists. The functions at the end pick the
 * environment through currentShader, which may be null.
 */
#include "External/varnix/Library/texenv.h"

#include <cmath>
#include <cstring>

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture.h"

namespace Varnix
{
namespace
{
// Raised before use, so identifiers start at 1. A new environment does not take over a destroyed
// one's identifier, so it cannot match a key that one left on a unit.
int s_CacheInstanceCounter = 0;

const float kScaleOffsetEpsilon = 0.000001f;

// Looks the texture up by instance ID and checks its class before the cast; ID 0, a missing object
// or an object of another class gives null.
Texture* FindLiveTexture(int textureID)
{
    Object* object = textureID != 0 ? Object::IDToPointer(textureID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(ClassID(Texture)) ? static_cast<Texture*>(object) : nullptr;
}
}

TexEnvProperty::TexEnvProperty()
    : m_DeclaredDim(kTexDimAny)
    , m_TexDim(kTexDimAny)
    , m_TexGen(kTexGenNone)
    , m_HasMatrix(false)
    , m_LightmapMode(false)
{
    m_Matrix.SetIdentity();
}

TexEnv::TexEnv()
    : m_UserNode(this)
    , m_CacheID(++s_CacheInstanceCounter)
    , m_Version(0)
{
    // Reset adds to m_Version and takes m_UserNode out of its list, so both have to be initialised
    // before it runs.
    std::memset(m_AppliedScaleOffset, 0, sizeof(m_AppliedScaleOffset));
    Reset();
}

// The default texture name is only stored here. Until SetTextureInfo looks it up, m_TextureName is
// 0 and ApplyTexEnv falls back to a built-in texture.
TexEnv::TexEnv(const TexEnvProperty& declaration)
    : m_TexDim(declaration.m_TexDim)
    , m_DefaultTexDim(declaration.m_DeclaredDim)
    , m_TextureID(0)
    , m_TextureName(0)
    , m_UserNode(this)
    , m_UVScaleX(1.0f)
    , m_UVScaleY(1.0f)
    , m_MipBias(0.0f)
    , m_MatrixName(declaration.m_MatrixName)
    , m_Matrix(declaration.m_Matrix)
    , m_Rotation(0.0f)
    , m_IdentityMatrix(!declaration.m_HasMatrix)
    , m_LightmapMode(declaration.m_LightmapMode)
    , m_TexGen(declaration.m_TexGen)
    , m_DefaultTextureName(declaration.m_DefaultTextureName)
    , m_CacheID(++s_CacheInstanceCounter)
    , m_Version(0)
{
    m_ScaleOffset[0] = 1.0f;
    m_ScaleOffset[1] = 1.0f;
    m_ScaleOffset[2] = 0.0f;
    m_ScaleOffset[3] = 0.0f;
    std::memset(m_AppliedScaleOffset, 0, sizeof(m_AppliedScaleOffset));
}

TexEnv::TexEnv(const TexEnv& other)
    : m_TexDim(other.m_TexDim)
    , m_DefaultTexDim(other.m_DefaultTexDim)
    , m_TextureID(other.m_TextureID)
    , m_TextureName(other.m_TextureName)
    , m_UserNode(this)
    , m_UVScaleX(other.m_UVScaleX)
    , m_UVScaleY(other.m_UVScaleY)
    , m_MipBias(other.m_MipBias)
    , m_MatrixName(other.m_MatrixName)
    , m_Matrix(other.m_Matrix)
    , m_Rotation(other.m_Rotation)
    , m_IdentityMatrix(other.m_IdentityMatrix)
    , m_LightmapMode(other.m_LightmapMode)
    , m_TexGen(other.m_TexGen)
    , m_DefaultTextureName(other.m_DefaultTextureName)
    , m_CacheID(++s_CacheInstanceCounter)
    , m_Version(0)
{
    std::memcpy(m_ScaleOffset, other.m_ScaleOffset, sizeof(m_ScaleOffset));
    std::memcpy(m_AppliedScaleOffset, other.m_AppliedScaleOffset, sizeof(m_AppliedScaleOffset));
    // The ID alone does not show membership: OverrideTextureInfo leaves the user list but keeps
    // m_TextureID. A copy of such an environment must not start receiving that texture's changes.
    if (other.m_UserNode.IsInList())
    {
        if (Texture* texture = FindLiveTexture(m_TextureID))
            JoinTextureUsers(*texture);
    }
}

TexEnv::~TexEnv()
{
    // The texture may outlive this environment and must not go on pushing values into it.
    m_UserNode.RemoveFromList();
}

void TexEnv::Reset()
{
    m_DefaultTexDim = kTexDimAny;
    m_DefaultTextureName = FastPropertyName();
    m_TextureName = 0;
    m_TextureID = 0;
    m_TexGen = kTexGenNone;
    m_TexDim = kTexDimNone;
    m_UVScaleX = 1.0f;
    m_UVScaleY = 1.0f;
    m_MipBias = 0.0f;
    m_UserNode.RemoveFromList();
    m_Matrix.SetIdentity();
    m_IdentityMatrix = true;
    m_MatrixName = FastPropertyName();
    m_ScaleOffset[0] = 1.0f;
    m_ScaleOffset[1] = 1.0f;
    m_ScaleOffset[2] = 0.0f;
    m_ScaleOffset[3] = 0.0f;
    m_Rotation = 0.0f;
    m_LightmapMode = false;
    // The version goes up instead of back to 0, because a restarted count could reach a value that
    // a unit still has noted for this identifier.
    m_Version += 2;
}

// The node can be in one list at a time, so callers pass a fresh node or remove it first.
void TexEnv::JoinTextureUsers(Texture& texture)
{
    texture.GetTexEnvUsers().push_back(m_UserNode);
}

void TexEnv::SetTextureInfo(int textureID, unsigned textureName, TextureDimension dimension)
{
    m_TextureName = textureName != 0 ? textureName : FindGlobalTexture(m_DefaultTextureName);
    m_UVScaleX = 1.0f;
    m_UVScaleY = 1.0f;
    m_TextureID = textureID;
    m_TexDim = dimension;
    // An environment shows one texture at a time: the one it showed must stop pushing into it.
    m_UserNode.RemoveFromList();
    // With no live texture the UV scale stays at the 1 set above and no user list is joined.
    if (Texture* texture = FindLiveTexture(textureID))
    {
        m_UVScaleX = texture->GetUVScaleX();
        m_UVScaleY = texture->GetUVScaleY();
        m_MipBias = texture->GetSettings().m_MipBias;
        JoinTextureUsers(*texture);
    }
    ++m_Version;
}

void TexEnv::OverrideTextureInfo(unsigned textureName, float uvScaleX, float uvScaleY)
{
    m_TextureName = textureName;
    m_MipBias = 0.0f;
    // Otherwise the texture shown before could later overwrite the UV scale and mip bias set here.
    // m_TextureID and m_TexDim stay as they were.
    m_UserNode.RemoveFromList();
    m_UVScaleX = uvScaleX;
    m_UVScaleY = uvScaleY;
    ++m_Version;
}

void TexEnv::SetTexGen(TexGenMode mode)
{
    m_TexGen = mode;
    ++m_Version;
}

void TexEnv::SetTextureMatrix(const Matrix4x4f& matrix)
{
    m_Matrix = matrix;
    // A valid matrix name takes precedence over m_Matrix in ApplyTexEnv, so it has to be cleared
    // for this matrix to count.
    m_MatrixName = FastPropertyName();
    m_IdentityMatrix = false;
    ++m_Version;
}

void TexEnv::ClearMatrix()
{
    m_Matrix.SetIdentity();
    m_MatrixName = FastPropertyName();
    m_IdentityMatrix = true;
    m_ScaleOffset[0] = 1.0f;
    m_ScaleOffset[1] = 1.0f;
    m_ScaleOffset[2] = 0.0f;
    m_ScaleOffset[3] = 0.0f;
    m_Rotation = 0.0f;
    ++m_Version;
}

void TexEnv::SetTextureScale(float x, float y)
{
    // Values within a millionth of 1 are stored as exactly 1 and leave m_IdentityMatrix alone. The
    // flag is not raised here, since an offset, a rotation or a matrix property may still be in
    // force.
    if (std::fabs(x - 1.0f) < kScaleOffsetEpsilon && std::fabs(y - 1.0f) < kScaleOffsetEpsilon)
    {
        m_ScaleOffset[0] = 1.0f;
        m_ScaleOffset[1] = 1.0f;
    }
    else
    {
        m_ScaleOffset[0] = x;
        m_ScaleOffset[1] = y;
        m_IdentityMatrix = false;
    }
    // Without a rotation, scale sits only in elements 0 and 5, so they can be written directly;
    // with one, scale is mixed into elements 1 and 4 too and the product must be rebuilt.
    if (m_Rotation == 0.0f)
    {
        m_Matrix[0] = x;
        m_Matrix[5] = y;
    }
    else
        CalculateFullMatrix();
    ++m_Version;
}

void TexEnv::SetTextureOffset(float x, float y)
{
    if (std::fabs(x) < kScaleOffsetEpsilon && std::fabs(y) < kScaleOffsetEpsilon)
    {
        m_ScaleOffset[2] = 0.0f;
        m_ScaleOffset[3] = 0.0f;
    }
    else
    {
        m_ScaleOffset[2] = x;
        m_ScaleOffset[3] = y;
        m_IdentityMatrix = false;
    }
    if (m_Rotation == 0.0f)
    {
        m_Matrix[12] = x;
        m_Matrix[13] = y;
        m_Matrix[14] = 0.0f;
    }
    else
        CalculateFullMatrix();
    ++m_Version;
}

void TexEnv::SetTextureScaleAndOffsetIndexed(int index, float value)
{
    // An index outside 0 to 3 changes nothing, not even the version. A valid one drops the
    // identity flag whatever the value: index 3 with 0.25 puts 0.25 into matrix element 13.
    if (index < 0 || index > 3)
        return;
    m_IdentityMatrix = false;
    m_ScaleOffset[index] = value;
    if (m_Rotation == 0.0f)
        UpdateMatrixFromScaleOffset();
    else
        CalculateFullMatrix();
    ++m_Version;
}

void TexEnv::SetTextureRotation(float degrees)
{
    m_Rotation = degrees;
    m_IdentityMatrix = false;
    // Rebuilt even for 0 degrees, which clears what an earlier rotation left in elements 1 and 4;
    // the setters' direct path relies on that.
    CalculateFullMatrix();
    ++m_Version;
}

void TexEnv::SetLightmapMode(bool on)
{
    m_LightmapMode = on;
    ++m_Version;
}

void TexEnv::SetMatrixName(FastPropertyName name)
{
    m_MatrixName = name;
    m_IdentityMatrix = false;
    ++m_Version;
}

void TexEnv::SetMipBias(float bias)
{
    m_MipBias = bias;
    // The bias is sent only when the unit's key does not match, so without a new version the
    // change would not reach the device.
    ++m_Version;
}

void TexEnv::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    ++m_Version;
}

void TexEnv::UpdateMatrixFromScaleOffset()
{
    m_Matrix[0] = m_ScaleOffset[0];
    m_Matrix[5] = m_ScaleOffset[1];
    m_Matrix[12] = m_ScaleOffset[2];
    m_Matrix[13] = m_ScaleOffset[3];
}

// Rotates after scale and offset, so the offset turns too. With scale (2, 3), offset (1, 0) and 90
// degrees, u' = 3v and v' = -2u - 1, so (1, 1) becomes (3, -3).
void TexEnv::CalculateFullMatrix()
{
    const float radians = m_Rotation / 360.0f * 2.0f * 3.1415927f;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    UpdateMatrixFromScaleOffset();
    // Left from the previous product, these would be rotated a second time.
    m_Matrix[1] = 0.0f;
    m_Matrix[4] = 0.0f;
    Matrix4x4f rotation;
    rotation.SetIdentity();
    rotation[0] = c;
    rotation[4] = s;
    rotation[1] = -s;
    rotation[5] = c;
    m_Matrix = rotation * m_Matrix;
}

void TexEnv::ApplyTexEnv(int unit, FastPropertyName textureProperty)
{
    GfxDevice& device = GetGfxDevice();
    // The built-in texture is stored, so this runs once until the name becomes 0 again. An
    // undecided dimension becomes 2D; a definite one is kept.
    if (m_TextureName == 0)
    {
        m_TextureName = builtintex::GetDefaultTexture(m_DefaultTexDim);
        if (m_TexDim == kTexDimNone || m_TexDim == kTexDimAny)
            m_TexDim = kTexDim2D;
        ++m_Version;
    }

    // Bound before the key is compared, because the current lightmap can change without this
    // environment's version changing.
    const unsigned lightmap = GetCurrentLightmapTexture();
    device.SetTexture(unit, m_LightmapMode && lightmap != 0 ? lightmap : m_TextureName, m_TexDim);

    AppliedTexEnvKey& applied = device.GetAppliedTexEnv(unit);
    if (applied.identity == m_CacheID && applied.version == m_Version)
    {
        device.ActivateTextureUnit(unit);
        device.GetScaleOffsetParams().SetValue(textureProperty.index, m_AppliedScaleOffset);
        return;
    }
    // Noted before the increments below. If 7 is noted and a matrix property or the lightmap mode
    // raises the version to 8, the next application does not match and sends the transform again.
    applied.identity = m_CacheID;
    applied.version = m_Version;

    Matrix4x4f matrix;
    bool identity;
    if (!m_MatrixName.IsValid())
    {
        matrix = m_Matrix;
        identity = m_IdentityMatrix;
    }
    else
    {
        // The matrix property may change at any time: the unit must take it again next time.
        if (currentShader != nullptr)
            matrix = currentShader->GetMatrix(m_MatrixName);
        else
            matrix.SetIdentity();
        identity = false;
        ++m_Version;
    }

    float scaleOffset[4];
    std::memcpy(scaleOffset, m_ScaleOffset, sizeof(scaleOffset));
    // Scales the first two rows, translation included, so it acts after the matrix: element 0 of 2
    // and element 12 of 0.25 with a UV scale of 0.5 become 1 and 0.125. Only the local copy
    // changes, so repeated applications do not pile up.
    if (m_UVScaleX != 1.0f || m_UVScaleY != 1.0f)
    {
        for (int i : {0, 4, 8, 12})
            matrix[i] *= m_UVScaleX;
        for (int i : {1, 5, 9, 13})
            matrix[i] *= m_UVScaleY;
        scaleOffset[0] *= m_UVScaleX;
        scaleOffset[1] *= m_UVScaleY;
        identity = false;
    }

    if (m_LightmapMode)
    {
        const float* st = GetCurrentLightmapST();
        if (st[0] != 1.0f || st[1] != 1.0f || st[2] != 0.0f || st[3] != 0.0f)
        {
            for (int i : {0, 4, 8})
                matrix[i] *= st[0];
            for (int i : {1, 5, 9})
                matrix[i] *= st[1];
            // The lightmap's transform acts last: with st[0] 0.5 and st[2] 0.25, a translation of
            // 0.5 becomes 0.25 + 0.5 * 0.5 = 0.5.
            matrix[12] = st[2] + st[0] * matrix[12];
            matrix[13] = st[3] + st[1] * matrix[13];
            scaleOffset[0] *= st[0];
            scaleOffset[1] *= st[1];
            scaleOffset[2] += st[2];
            scaleOffset[3] += st[3];
            identity = false;
        }
        // The lightmap changes from renderer to renderer: send the matrix at every application.
        ++m_Version;
    }

    device.ActivateTextureUnit(unit);
    device.SetTextureTransform(unit, m_TexDim, m_TexGen, identity, matrix.GetPtr());
    std::memcpy(m_AppliedScaleOffset, scaleOffset, sizeof(m_AppliedScaleOffset));
    device.SetTextureBias(unit, m_MipBias);
}

TexEnv& GetSharedDefaultTexEnv()
{
    // Allocated and not deleted, so no destructor runs for it at program exit.
    static TexEnv* const texEnv = new TexEnv();
    return *texEnv;
}

TexEnv& GetTexEnvForBinding(const TextureBinding& binding)
{
    TexEnv& texEnv = currentShader != nullptr ? currentShader->GetTexEnv(binding.m_TextureName) : GetSharedDefaultTexEnv();
    // SetMatrixName raises the version at each call, so such a stage has its transform sent at
    // every application.
    if (binding.m_MatrixName.IsValid())
        texEnv.SetMatrixName(binding.m_MatrixName);
    return texEnv;
}

void GetTexEnvInfoFromName(FastPropertyName name, int& dimension, int& texGen)
{
    if (currentShader == nullptr)
    {
        dimension = -1;
        texGen = -1;
        return;
    }
    currentShader->GetTexEnvInfo(name, dimension, texGen);
}

// Only 3D, cube and rectangle dimensions depend on a capability here; others pass. The two light
// textures are refused by name, whatever their dimension, when the device lacks light textures.
bool IsTexEnvSupported(FastPropertyName name, int dimension, int)
{
    if (dimension == kTexDim3D && !gGraphicsCaps.has3DTextures)
        return false;
    if (dimension == kTexDimCube && !gGraphicsCaps.hasCubeMaps)
        return false;
    if (dimension == kTexDimRect && !gGraphicsCaps.hasRectTextures)
        return false;
    if (!gGraphicsCaps.hasLightTextures)
    {
        static const FastPropertyName kLightTexture0("_LightTexture0");
        static const FastPropertyName kLightTextureB0("_LightTextureB0");
        if (name == kLightTexture0 || name == kLightTextureB0)
            return false;
    }
    return true;
}

bool TextureBindingStages::IsTextureSupported(int stage) const
{
    int dimension = -1, texGen = -1;
    GetTexEnvInfoFromName(m_Bindings[stage].m_TextureName, dimension, texGen);
    return IsTexEnvSupported(m_Bindings[stage].m_TextureName, dimension, texGen);
}

// The stage selects the binding and is not range-checked; the unit is the device's and may differ
// from it.
void TextureBindingStages::ApplyTexture(int stage, int unit) const
{
    GetTexEnvForBinding(m_Bindings[stage]).ApplyTexEnv(unit, m_Bindings[stage].m_TextureName);
}
}
