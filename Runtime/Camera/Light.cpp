/*
 * Turns a light's settings into what the rest of the renderer reads: a property sheet for shaders,
 * a light slot of the device, an entry in the render settings' list, and a halo and a flare.
 * Precalc does the work that depends on the light alone and leaves textures, texture modes,
 * keyword and matrices behind; SetupPixelLight builds on these for each object, so Precalc must
 * have run first. SetupVertexLight needs no sheet and skips the device when nothing has changed,
 * which it learns from m_ChangeCount. A setter that alters what the device or the sheet receives
 * must therefore raise the count, and run Precalc if Precalc reads the value.
 */
#include "Runtime/Camera/Light.h"

#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>

IMPLEMENT_OBJECT_CLASS_FULL(Light, Light, false, &Light::InitializeClass, nullptr)

const char* const Light::kLightKeywords[Light::kKeywordNone] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE",
    "POINT_NOATT"};
// SetupPixelLight stores the keyword of the light it set up last. kKeywordNone is also the length
// of the name table above, so it has no name there and must not be used as an index into it.
Light::LightKeyword Light::s_CurrentLightKeyword = Light::kKeywordNone;

namespace
{
// Cube maps made from 2D spot cookies, by the cookie's instance ID.
std::map<int, PPtr<Cubemap>> gCubeSpotTextures;

// Sets how fast light falls off: the attenuation is 1 / (1 + 25 * d² / range²). At half the range
// that is 1 / 7.25, about 0.14, and at the full range 1 / 26, about 0.04, so the light is faint
// but not zero at its edge.
const float kLightQuadFactor = 25.0f;

using Varnix::FastPropertyName;

// The names the light sets beyond the sheet's common slots, interned on first use.
struct LightPropertyNames
{
    FastPropertyName world2Light{"_World2Light0"};
    FastPropertyName light2World{"_Light2World0"};
    // The index is shared with m_TextureModes and with the projection matrices in SetupPixelLight:
    // texture i is sampled with the matrix of mode i.
    FastPropertyName lightTextures[2] = {FastPropertyName("_LightTexture0"), FastPropertyName("_LightTextureB0")};
    FastPropertyName shadowMap{"_ShadowMapTexture"};
    FastPropertyName world2Shadow[4] = {FastPropertyName("_World2Shadow"), FastPropertyName("_World2Shadow1"),
        FastPropertyName("_World2Shadow2"), FastPropertyName("_World2Shadow3")};
    FastPropertyName lightShadowData{"_LightShadowData"};
    FastPropertyName shadowOffsets[4] = {FastPropertyName("_ShadowOffsets0"), FastPropertyName("_ShadowOffsets1"),
        FastPropertyName("_ShadowOffsets2"), FastPropertyName("_ShadowOffsets3")};
    FastPropertyName lightSplitsNear{"_LightSplitsNear"};
    FastPropertyName lightSplitsFar{"_LightSplitsFar"};
};

const LightPropertyNames& Names()
{
    static const LightPropertyNames names;
    return names;
}

void SetCommonColor(Varnix::GlobalPropertySheet& sheet, Varnix::CommonColorProperty index, const ColorRGBAf& c)
{
    sheet.SetCommonColor(index, c.r, c.g, c.b, c.a);
}

// The identity with its first row replaced by (0, 0, 1, 0): the first texture coordinate takes
// the light-space depth.
Matrix4x4f DepthToFirstCoordinate()
{
    // As row 2 stays as it was, the point (2, 3, 7) becomes (7, 3, 7).
    Matrix4x4f z;
    z.SetIdentity();
    z.Get(0, 0) = 0.0f;
    z.Get(0, 2) = 1.0f;
    return z;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Scaling(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

float Clamp(float value, float low, float high)
{
    // A stored value that is no number takes the low end.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}


ColorRGBAf Modulate(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Scenes without render settings light with neither ambient nor halos nor flares.
ColorRGBAf AmbientLight()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

// A cube map whose face 4 is the cookie and the other faces black, for devices that project spot
// cookies through cube maps; made once per cookie.
Cubemap* CreateCubeCookie(Texture* cookie)
{
    Texture2D* source = dynamic_cast<Texture2D*>(cookie);
    // The class must be Texture2D itself: a subclass is refused, as is a null cookie, and Precalc
    // then projects the cookie as a flat texture.
    if (source == nullptr || source->GetClassID() != ClassID(Texture2D))
        return nullptr;
    std::map<int, PPtr<Cubemap>>::iterator cached = gCubeSpotTextures.find(source->GetInstanceID());
    if (cached != gCubeSpotTextures.end())
    {
        // The map holds references by ID, so the cube may have been destroyed since it was stored.
        // A dead entry is dropped and the cube made again below.
        if (Cubemap* cube = dynamic_instanceID_cast<Cubemap*>(cached->second.GetInstanceID()))
            return cube;
        gCubeSpotTextures.erase(cached);
    }
    // A cube face is square, so the height serves for both sides.
    const int size = source->GetDataHeight();
    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap)));
    cube->Reset();
    cube->SetHideFlags(13);
    if (!cube->InitTexture(size, size, source->GetTextureFormat(), false, 6))
    {
        DestroyObject(cube);
        return nullptr;
    }
    ImageReference face;
    if (cube->GetWriteImageReference(&face, 4, 0))
        source->ExtractImage(&face);
    cube->UpdateImageData();
    // Stored only once the cube has been built, so a failed InitTexture leaves no entry and the
    // next call tries again.
    gCubeSpotTextures[source->GetInstanceID()] = cube;
    return cube;
}
}

template <class TransferFunction>
void Light::ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", kDontAnimate);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Projection, "m_Projection");
    transfer.Transfer(m_ConstantBias, "m_ConstantBias");
    transfer.Transfer(m_ObjectSizeBias, "m_ObjectSizeBias");
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields are read and written in this order under these names, so data already stored
    // depends on both. Align follows each of the two flags because they are narrower than the
    // fields after them.
    transfer.SetVersion(2);
    transfer.Transfer(m_Type, "m_Type", kDontAnimate);
    transfer.Transfer(m_Color, "m_Color", kDontAnimate);
    transfer.Transfer(m_Attenuate, "m_Attenuate");
    transfer.Align();
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kDontAnimate);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kDontAnimate);
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kDontAnimate);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
}

IMPLEMENT_OBJECT_SERIALIZE(Light)

void Light::InitializeClass()
{
    REGISTER_MESSAGE(Light, kTransformChanged, TransformChanged, int);
}

// The map is emptied along with the cubes, so a light set up afterwards makes its cube anew
// through CreateCubeCookie.
void Light::CleanupGeneratedCubeCookies()
{
    for (std::map<int, PPtr<Cubemap>>::value_type& entry : gCubeSpotTextures)
        DestroyObject(dynamic_instanceID_cast<Cubemap*>(entry.second.GetInstanceID()));
    gCubeSpotTextures.clear();
}

// A count of 0 and a last fade of -1 stand for a light that has sent nothing to the device. A
// handle of 0 means no halo or flare entry, and m_DeviceAttenuation is 0 only when the device
// itself has to do the distance falloff.
Light::Light(ObjectCreationMode mode)
    : Behaviour(mode)
    , m_Keyword(kKeywordNone)
    , m_DeviceAttenuation(1)
    , m_HaloHandle(0)
    , m_FlareHandle(0)
    , m_ChangeCount(0)
    , m_LastVertexFade(-1.0f)
{
    m_TextureModes[0] = kTexModeNone;
    m_TextureModes[1] = kTexModeNone;
    // These are the common colours and matrices that Precalc and SetupPixelLight write later. A
    // further common slot written there belongs in these two lists as well.
    for (Varnix::CommonColorProperty colour : {Varnix::kCommonColorLightColor0, Varnix::kCommonColorLightHackedDiffuse0,
             Varnix::kCommonColorModelLightColor0, Varnix::kCommonColorSpecularLightColor0, Varnix::kCommonColorObjectSpaceLightPos0,
             Varnix::kCommonColorObjectCenterModelLightColor0})
        m_Sheet.AddCommonColor(colour);
    for (Varnix::CommonMatrixProperty matrix : {Varnix::kCommonMatrixObject2Light0, Varnix::kCommonMatrixSpotlightProjection0,
             Varnix::kCommonMatrixSpotlightProjectionB0})
        m_Sheet.AddCommonMatrix(matrix);
    ResetDefaults();
}

Light::~Light()
{
    // The global slot holds a pointer to this light's own sheet, which dies with the light, so it
    // must not be left pointing there.
    if (Varnix::GetGlobalProperties(Varnix::kGlobalSheetLight) == &m_Sheet)
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetLight, nullptr);
    // Destroyed while listed: the render settings keep the light by pointer.
    if (IsAddedToManager())
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->RemoveLight(*this);
    }
    DeleteHaloAndFlare();
}

// Shared by the constructor and Reset. It only assigns fields: it neither raises the change count
// nor runs Precalc.
void Light::ResetDefaults()
{
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Attenuate = true;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_Shadows = ShadowSettings();
    m_Cookie = PPtr<Texture>();
    m_DrawHalo = false;
    m_Flare = PPtr<Flare>();
    m_RenderMode = kRenderAuto;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

void Light::Reset()
{
    Super::Reset();
    ResetDefaults();
}

// Brings the stored values into the ranges that the later arithmetic relies on. It changes fields
// only, so a caller has to run Precalc afterwards for the sheet to follow.
void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = GetCookie())
    {
        const bool isCube = dynamic_cast<Cubemap*>(cookie) != nullptr;
        // A point light takes only a cube map, and the other types only a texture that is not one.
        // A cookie of the wrong kind is dropped without a message.
        if (isCube != (m_Type == kLightPoint))
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            m_Cookie = PPtr<Texture>();
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", this);
        }
    }
    // Written as a negated comparison so that a range that is not a number also becomes 0; a plain
    // test for less than 0 would let it through.
    if (!(m_Range >= 0.0f))
        m_Range = 0.0f;
    // The limits keep the cookie's perspective away from 0 and 180 degrees, where it breaks down.
    // They also keep the divisor of the directional cookie matrix above zero. An angle of 200
    // becomes 179.
    m_SpotAngle = Clamp(m_SpotAngle, 1.0f, 179.0f);
    m_Shadows.m_ConstantBias = Clamp(m_Shadows.m_ConstantBias, 0.0f, 10.0f);
    m_Shadows.m_ObjectSizeBias = Clamp(m_Shadows.m_ObjectSizeBias, 0.0f, 1.0f);
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Scenes load without their checks: a stored light is repaired before anything reads it.
    CheckConsistency();
    Super::AwakeFromLoad(mode);
    // A light that is already listed may have had any of its fields changed, its range included,
    // so the render settings have to file it again.
    if ((mode & kDidLoadFromDisk) == 0 && IsAddedToManager())
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->LightHasChanged(*this);
        SetupHalo();
        SetupFlare();
    }
    // The new count no longer matches the device's record, so the next SetupVertexLight sends the
    // light again.
    ++m_ChangeCount;
    Precalc();
}

void Light::Activate()
{
    Super::Activate();
    // While the light was not listed, TransformChanged raised the count but left the sheet alone,
    // so the matrices may be out of date by now. The ambient light and the default spot cookie may
    // have changed as well.
    Precalc();
    ++m_ChangeCount;
}

void Light::AddToManager()
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->RemoveLight(*this);
    // Deletes the entries outright rather than through SetupHalo and SetupFlare, which would
    // decide by IsAddedToManager.
    DeleteHaloAndFlare();
}

void Light::TransformChanged(int)
{
    // A light that is not listed skips the costly part, and Activate catches up later. The count
    // is raised in both cases, since the place last sent to the device is no longer right.
    if (IsAddedToManager())
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->LightHasChanged(*this);
        Precalc();
    }
    ++m_ChangeCount;
}

Vector3f Light::GetWorldPosition() const
{
    const Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

Vector3f Light::GetWorldDirection() const
{
    const Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
}

// Chooses textures, modes and keyword by type, cookie and device, then fills the part of the sheet
// that is the same for every object. It also refreshes halo and flare, so callers need not do so.
// It reads the render settings' ambient light and default cookie, and a change of those reaches
// the sheet only at the next call.
void Light::Precalc()
{
    Matrix4x4f worldToLight;
    Matrix4x4f lightToWorld;
    if (const Transform* transform = QueryComponent<Transform>())
    {
        // Without the scale, light space keeps world units, so dividing by m_Range in GetMatrix is
        // right even when the transform is scaled.
        worldToLight = transform->GetWorldToLocalMatrixNoScale();
        lightToWorld = transform->GetLocalToWorldMatrixNoScale();
    }
    else
    {
        worldToLight.SetIdentity();
        lightToWorld.SetIdentity();
    }
    Texture* cookie = GetCookie();

    Texture* textures[2] = {nullptr, nullptr};
    // The branches below set only the modes they use. Without this reset, a light that changed
    // from spot to directional would keep its old modes.
    m_TextureModes[0] = kTexModeNone;
    m_TextureModes[1] = kTexModeNone;
    m_DeviceAttenuation = 1;
    switch (m_Type)
    {
    case kLightSpot:
    {
        if (cookie == nullptr)
        {
            // Only the local variable takes the default cookie; m_Cookie stays null, so GetCookie
            // still reports that the light has none of its own.
            if (RenderSettings* settings = GetRenderSettings())
                cookie = settings->GetDefaultSpotCookie();
        }
        // The device flag asks for spot cookies projected through cube maps.
        Texture* cube = gGraphicsCaps.lightAttenuationFlag ? CreateCubeCookie(cookie) : nullptr;
        if (cube != nullptr)
        {
            textures[0] = cube;
            m_TextureModes[0] = kTexModeSpotCubeCookie;
        }
        else
        {
            textures[0] = cookie;
            m_TextureModes[0] = kTexModeSpotCookie;
        }
        // The cookie gives the shape of the cone and this second texture the falloff along its
        // depth. A light that does not attenuate uses a variant of the texture, so mode and
        // keyword stay the same.
        textures[1] = builtintex::GetSpotFalloffTexture(m_Attenuate ? builtintex::kSpotFalloffAttenuated : builtintex::kSpotFalloffNotAttenuated);
        m_TextureModes[1] = kTexModeSpotAttenuation;
        m_Keyword = kKeywordSpot;
        break;
    }
    case kLightDirectional:
        if (cookie != nullptr)
        {
            textures[0] = cookie;
            m_TextureModes[0] = kTexModeDirectionalCookie;
            m_Keyword = kKeywordDirectionalCookie;
        }
        else
        {
            textures[0] = builtintex::GetWhiteTexture();
            m_Keyword = kKeywordDirectional;
        }
        // White multiplies by one, so a slot with nothing to add stays bound without changing the
        // result. Its mode remains kTexModeNone.
        textures[1] = builtintex::GetWhiteTexture();
        break;
    case kLightPoint:
        if (cookie != nullptr)
        {
            textures[0] = cookie;
            m_TextureModes[0] = kTexModePointCookie;
            textures[1] = builtintex::GetWhiteTexture();
            m_Keyword = kKeywordPointCookie;
            // The cookie takes the first slot and the second is white, so no texture carries the
            // distance falloff. A value of 0 makes SetupPixelLight hand the falloff to the device
            // light instead.
            m_DeviceAttenuation = m_Attenuate ? 0 : 1;
        }
        else if (m_Attenuate && gGraphicsCaps.has3DTextures)
        {
            // One volume texture covers all three axes, so a single slot is enough.
            textures[0] = builtintex::GetFalloffTexture(builtintex::kFalloffThreeDimensional);
            m_TextureModes[0] = kTexModePointAttenuation3D;
            textures[1] = builtintex::GetWhiteTexture();
            m_Keyword = kKeywordPoint;
        }
        else if (m_Attenuate)
        {
            // Without volume textures the falloff is split in two: a flat texture for x and y, and
            // a second one for the depth.
            textures[0] = builtintex::GetFalloffTexture(builtintex::kFalloffTwoDimensional);
            m_TextureModes[0] = kTexModePointAttenuationPlanar;
            textures[1] = builtintex::GetFalloffTexture(builtintex::kFalloffOneDimensional);
            m_TextureModes[1] = kTexModePointAttenuationDepth;
            m_Keyword = kKeywordPoint;
        }
        else
        {
            textures[0] = builtintex::GetWhiteTexture();
            textures[1] = builtintex::GetWhiteTexture();
            m_Keyword = kKeywordPointNoAttenuation;
        }
        break;
    default:
        // Other types bind nothing.
        m_Keyword = kKeywordNone;
        break;
    }
    for (int i = 0; i < 2; ++i)
    {
        m_Sheet.SetTexture(Names().lightTextures[i], textures[i]);
        // Texture coordinates are generated from the object-space position, which is why GetMatrix
        // starts from an object-to-light matrix.
        m_Sheet.GetOrCreateTexEnvProperty(Names().lightTextures[i]).texEnv->SetTexGen(kTexGenObject);
    }

    // The light in its own colour, and a diffuse term that keeps the ambient's brightness apart.
    const ColorRGBAf colour = m_Color * m_Intensity;
    const ColorRGBAf ambient = AmbientLight();
    // The weights add up to 1, so a grey ambient of 0.2 has a luminance of 0.2 and cancels out of
    // the three colours. For a white light and an ambient of (0.4, 0.2, 0) the luminance is 0.238,
    // and the sheet gets (1.162, 0.962, 0.762) with 0.238 in alpha.
    const float luminance = 0.3f * ambient.r + 0.59f * ambient.g + 0.11f * ambient.b;
    SetCommonColor(m_Sheet, Varnix::kCommonColorLightColor0, colour);
    m_Sheet.SetCommonColor(Varnix::kCommonColorLightHackedDiffuse0, colour.r + ambient.r - luminance, colour.g + ambient.g - luminance,
        colour.b + ambient.b - luminance, luminance);
    // SetupPixelLight reads this matrix back from the sheet, so the transform is not asked again
    // for each object.
    m_Sheet.SetMatrix(Names().world2Light, worldToLight);
    m_Sheet.SetMatrix(Names().light2World, lightToWorld);

    SetupHalo();
    SetupFlare();
}

// Gives the matrix from object space to the texture coordinates of one slot. The products apply
// from right to left: objectToLight first, then the scale, then the shift.
Matrix4x4f Light::GetMatrix(RenderTexMode mode, const Matrix4x4f& objectToLight) const
{
    // A light of no range lights nothing: its coordinates stay on one texel rather than at
    // infinity.
    const float inverseRange = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const float half = 0.5f * inverseRange;
    switch (mode)
    {
    // A cube map is looked up by direction alone, so neither scale nor shift is needed.
    case kTexModePointCookie:
    case kTexModeSpotCubeCookie:
        return objectToLight;
    case kTexModeSpotCookie:
    {
        Matrix4x4f projection;
        // The near plane is 0, so a range of 0 would leave the perspective no depth to divide by.
        if (m_Range > 0.0f)
            projection.SetPerspective(m_SpotAngle, 1.0f, 0.0f, m_Range);
        else
            projection = Scaling(0.0f, 0.0f, 0.0f);
        // Halving brings the projected span of -1 to 1 down to one unit, and the shift by 0.5 puts
        // it on 0 to 1, with the light's axis at the centre of the cookie.
        return Translation(0.5f, 0.5f, 0.0f) * projection * Scaling(-0.5f, -0.5f, 1.0f) * objectToLight;
    }
    case kTexModePointAttenuation3D:
        // With a range of 10, half is 0.05: a light-space x of -10, 0 and 10 becomes 0, 0.5 and 1,
        // so the texture spans the whole range with the light in its middle.
        return Translation(0.5f, 0.5f, 0.5f) * Scaling(half, half, half) * objectToLight;
    case kTexModePointAttenuationPlanar:
        return Translation(0.5f, 0.5f, 0.0f) * Scaling(half, half, 0.0f) * objectToLight;
    case kTexModePointAttenuationDepth:
        // The depth moves to the first coordinate last, after scale and shift. At a range of 10, a
        // depth of 5 gives 0.75.
        return DepthToFirstCoordinate() * Translation(0.5f, 0.5f, 0.5f) * Scaling(half, half, half) * objectToLight;
    case kTexModeSpotAttenuation:
        // A spot light shines forward only, so the depth is not centred: it runs from 0 at the
        // light to 1 at the range, and a depth of 5 in a range of 10 gives 0.5.
        return DepthToFirstCoordinate() * Scaling(inverseRange, inverseRange, inverseRange) * objectToLight;
    case kTexModeDirectionalCookie:
    {
        // A directional light has no cone, and its spot angle serves as the cookie's half width in
        // world units. At 30 the factor is 1/60, so x from -30 to 30 covers 0 to 1.
        const float halfWidth = 0.5f / m_SpotAngle;
        return Translation(0.5f, 0.5f, 0.0f) * Scaling(halfWidth, halfWidth, 0.0f) * objectToLight;
    }
    // SetupPixelLight asks for both slots, so a slot without a mode arrives here as well.
    default:
    {
        Matrix4x4f identity;
        return identity.SetIdentity();
    }
    }
}

// Counts the slots that have a mode, not the bound textures: a directional light without a cookie
// gives 0 although white is bound to both. Slot 1 gets a mode only when slot 0 has one, so the
// first empty slot ends the count.
int Light::GetTextureCount() const
{
    if (m_TextureModes[0] == kTexModeNone)
        return 0;
    if (m_TextureModes[1] == kTexModeNone)
        return 1;
    return 2;
}

// Completes the sheet for one object, sets device light 0 and makes the sheet the current light
// sheet. The sheet is shared by all objects this light touches, so each object needs its own call
// just before it is drawn.
void Light::SetupPixelLight(const Matrix4x4f& objectMatrix, const ColorRGBAf& diffuse, const ColorRGBAf& specular, Texture* shadowMap,
    const Matrix4x4f* shadowMatrices, const Vector4f* splits, float shadowDistance, float fade)
{
    const Vector3f position = GetWorldPosition();
    const Vector3f objectSpacePosition = objectMatrix.InverseMultiplyPoint3Affine(position);
    Matrix4x4f worldToLight;
    if (const Matrix4x4f* stored = m_Sheet.GetMatrix(Names().world2Light))
        worldToLight = *stored;
    else
        worldToLight.SetIdentity();
    const Matrix4x4f objectToLight = worldToLight * objectMatrix;

    const ColorRGBAf colour = LightsNothing() ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : m_Color * (fade * m_Intensity);
    SetCommonColor(m_Sheet, Varnix::kCommonColorModelLightColor0, Modulate(colour, diffuse));
    SetCommonColor(m_Sheet, Varnix::kCommonColorSpecularLightColor0, Modulate(colour, specular));
    m_Sheet.SetCommonMatrix(Varnix::kCommonMatrixObject2Light0, objectToLight);

    // Needs both the map and the matrices; with either one null, the shadow values already in the
    // sheet stay.
    if (shadowMap != nullptr && shadowMatrices != nullptr)
        SetupShadowCollectLight(shadowMap, shadowMatrices, splits, shadowDistance);

    // The fourth component tells the two cases apart: 0 with the direction towards the light,
    // which is its backward axis, or 1 with its position. Both are in the object's space, so
    // shaders can use them with untransformed vertices.
    if (m_Type == kLightDirectional)
    {
        const Transform* transform = QueryComponent<Transform>();
        const Vector3f backward = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f)) : Vector3f(0.0f, 0.0f, -1.0f);
        const Vector3f local = objectMatrix.InverseMultiplyVector3Affine(backward);
        m_Sheet.SetCommonColor(Varnix::kCommonColorObjectSpaceLightPos0, local.x, local.y, local.z, 0.0f);
    }
    else
        m_Sheet.SetCommonColor(Varnix::kCommonColorObjectSpaceLightPos0, objectSpacePosition.x, objectSpacePosition.y, objectSpacePosition.z,
            1.0f);

    const Varnix::CommonMatrixProperty projections[2] = {Varnix::kCommonMatrixSpotlightProjection0,
        Varnix::kCommonMatrixSpotlightProjectionB0};
    for (int i = 0; i < 2; ++i)
    {
        // The same matrix goes to the texture unit and to the sheet, so fixed texturing and
        // shaders sample at the same place.
        const Matrix4x4f matrix = GetMatrix(m_TextureModes[i], objectToLight);
        m_Sheet.GetOrCreateTexEnvProperty(Names().lightTextures[i]).texEnv->SetTextureMatrix(matrix);
        m_Sheet.SetCommonMatrix(projections[i], matrix);
    }

    // One light keyword is on at a time: switching it is the shaders' keyword set's work.
    s_CurrentLightKeyword = m_Keyword;

    GfxVertexLight light;
    // Here the device does the falloff, for an attenuating point light with a cookie. In the other
    // branch the textures have done it already, and a factor of 0 keeps it from being applied
    // twice.
    if (m_DeviceAttenuation == 0)
    {
        light.position[0] = position.x;
        light.position[1] = position.y;
        light.position[2] = position.z;
        light.position[3] = 1.0f;
        light.quadAtten = CalcQuadFac(m_Range);
    }
    else
    {
        const Vector3f where = m_Type == kLightDirectional ? GetWorldDirection() : position;
        light.position[0] = where.x;
        light.position[1] = where.y;
        light.position[2] = where.z;
        light.position[3] = m_Type == kLightDirectional ? 0.0f : 1.0f;
        light.quadAtten = 0.0f;
    }
    light.spotDirection[0] = 1.0f;
    light.spotDirection[1] = 0.0f;
    light.spotDirection[2] = 0.0f;
    light.spotDirection[3] = 0.0f;
    light.color[0] = colour.r;
    light.color[1] = colour.g;
    light.color[2] = colour.b;
    light.color[3] = colour.a;
    light.range = m_Range;
    // -1 means no cone. Even a spot light has none here, as its cookie cuts the shape.
    light.spotAngle = -1.0f;
    GfxDevice& device = GetGfxDevice();
    device.SetLight(0, light);
    device.EnableLight(0);

    // One colour for the whole object, taken at its origin. CalculateColor knows nothing of the
    // fade, so it is applied here.
    SetCommonColor(m_Sheet, Varnix::kCommonColorObjectCenterModelLightColor0, CalculateColor(objectMatrix.GetPosition()) * fade);
    Varnix::SetGlobalProperties(Varnix::kGlobalSheetLight, &m_Sheet);
}

// Writes what a shader needs to read the shadow map. The matrix array must hold four entries,
// splits two if it is given, and the shadow distance must be above zero because it is divided by.
void Light::SetupShadowCollectLight(Texture* shadowMap, const Matrix4x4f* shadowMatrices, const Vector4f* splits, float shadowDistance)
{
    const LightPropertyNames& names = Names();
    for (int i = 0; i < 4; ++i)
        m_Sheet.SetMatrix(names.world2Shadow[i], shadowMatrices[i]);
    m_Sheet.SetTexture(names.shadowMap, shadowMap);

    // Shadows fade out over the last fifth of the shadow distance.
    const float fadeStart = 0.8f * shadowDistance;
    // The last two values are a scale and an offset that turn depth into a fade. For a distance of
    // 100 the fade starts at 80, giving 0.05 and -4: depth 80 yields 0 and depth 100 yields 1. The
    // first value is the light left in full shadow, 0.3 for a strength of 0.7.
    m_Sheet.SetVector(names.lightShadowData, 1.0f - m_Shadows.m_Strength, 1.0f / shadowDistance, 1.0f / (shadowDistance - fadeStart),
        -fadeStart / (shadowDistance - fadeStart));
    // Half a texel of the map, so the four offsets below are the corners of one texel around the
    // sample point. A width of 1024 gives about 0.00049.
    const float x = 0.5f / float(shadowMap->GetGLWidth());
    const float y = 0.5f / float(shadowMap->GetGLHeight());
    m_Sheet.SetVector(names.shadowOffsets[0], -x, -y, 0.0f, 0.0f);
    m_Sheet.SetVector(names.shadowOffsets[1], x, -y, 0.0f, 0.0f);
    m_Sheet.SetVector(names.shadowOffsets[2], -x, y, 0.0f, 0.0f);
    m_Sheet.SetVector(names.shadowOffsets[3], x, y, 0.0f, 0.0f);
    if (splits != nullptr)
    {
        m_Sheet.SetVector(names.lightSplitsNear, splits[0].GetPtr());
        m_Sheet.SetVector(names.lightSplitsFar, splits[1].GetPtr());
    }
    Varnix::SetGlobalProperties(Varnix::kGlobalSheetLight, &m_Sheet);
}

void Light::SetupVertexLight(int slot, float fade)
{
    GfxDevice& device = GetGfxDevice();
    const AppliedLightKey& applied = device.GetAppliedLight(slot);
    // The slot can be reused only if it last took this very light, at this change count and with
    // the same fade. The fade is compared apart because it comes from the caller and does not
    // raise the count.
    if (applied.instanceID == GetInstanceID() && applied.version == m_ChangeCount && fade == m_LastVertexFade)
    {
        // The slot may have been switched off by ClearVertexLight since, so it is enabled even
        // though its values still hold.
        device.EnableLight(slot);
        return;
    }

    GfxVertexLight light;
    light.spotDirection[0] = 1.0f;
    light.spotDirection[1] = 0.0f;
    light.spotDirection[2] = 0.0f;
    light.spotDirection[3] = 0.0f;
    light.spotAngle = -1.0f;
    const Vector3f position = GetWorldPosition();
    switch (m_Type)
    {
    case kLightDirectional:
    {
        const Vector3f direction = GetWorldDirection();
        light.position[0] = direction.x;
        light.position[1] = direction.y;
        light.position[2] = direction.z;
        light.position[3] = 0.0f;
        light.quadAtten = 0.0f;
        break;
    }
    case kLightPoint:
    case kLightSpot:
    {
        light.position[0] = position.x;
        light.position[1] = position.y;
        light.position[2] = position.z;
        light.position[3] = 1.0f;
        // A factor of 0 means no falloff with distance.
        light.quadAtten = m_Attenuate ? CalcQuadFac(m_Range) : 0.0f;
        if (m_Type == kLightSpot)
        {
            const Vector3f direction = GetWorldDirection();
            light.spotDirection[0] = direction.x;
            light.spotDirection[1] = direction.y;
            light.spotDirection[2] = direction.z;
            light.spotAngle = m_SpotAngle;
        }
        break;
    }
    default:
        // The slot stays dark rather than keep whatever light it held.
        ErrorStringObject("Unsupported light type", this);
        device.DisableLight(slot);
        return;
    }
    const ColorRGBAf colour = LightsNothing() ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : m_Color * (fade * m_Intensity);
    light.color[0] = colour.r;
    light.color[1] = colour.g;
    light.color[2] = colour.b;
    light.color[3] = colour.a;
    light.range = m_Range;

    device.EnableLight(slot);
    device.SetLight(slot, light);
    // This record and the fade are what the test at the top compares next time, so both must be
    // written whenever the light is sent.
    AppliedLightKey& record = device.GetAppliedLight(slot);
    record.instanceID = GetInstanceID();
    record.version = m_ChangeCount;
    m_LastVertexFade = fade;
}

void Light::ClearVertexLight(int slot)
{
    GetGfxDevice().DisableLight(slot);
}

// A range of 10 gives 0.25. A range of 0 gives 0, which on its own would mean no falloff at all,
// so callers have to treat such a light as dark themselves.
float Light::CalcQuadFac(float range)
{
    return range > 0.0f ? kLightQuadFactor / (range * range) : 0.0f;
}

// Takes the squared distance, which spares a square root. With a range of 10 and a distance of 5
// the result is 1 / (1 + 0.25 * 25), about 0.14.
float Light::Attenuate(float squaredDistance) const
{
    if (!m_Attenuate)
        return 1.0f;
    // Tested before the formula, because the factor of 0 would otherwise make a light without
    // range shine at full strength.
    if (!(m_Range > 0.0f))
        return 0.0f;
    return 1.0f / (1.0f + CalcQuadFac(m_Range) * squaredDistance);
}

// The light's colour at a world position. A directional light ignores the position, and a spot
// light is treated like a point light, without regard to its cone.
ColorRGBAf Light::CalculateColor(const Vector3f& position) const
{
    switch (m_Type)
    {
    case kLightDirectional:
        return m_Color * m_Intensity;
    case kLightPoint:
    case kLightSpot:
        if (LightsNothing())
            return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        return m_Color * (Attenuate(SqrMagnitude(position - GetWorldPosition())) * m_Intensity);
    default:
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// A higher number means a more important light. A cookie lifts a point or directional light to the
// level of a spot light; without one, directional comes before point.
float Light::GetImportance() const
{
    switch (m_Type)
    {
    case kLightSpot:
        return 2.0f;
    case kLightPoint:
        return GetCookie() != nullptr ? 2.0f : 1.0f;
    case kLightDirectional:
        return GetCookie() != nullptr ? 2.0f : 1.4f;
    default:
        return 1.0f;
    }
}

// A directional light reaches everywhere, so it gets a box large enough to stand for the whole
// world. A spot light gets the box of its full range in all directions, which is larger than its
// cone but contains it.
AABB Light::GetWorldBoundingBox() const
{
    if (m_Type == kLightDirectional)
        return AABB(Vector3f::zero, Vector3f(1000000.0f, 1000000.0f, 1000000.0f));
    return AABB(GetWorldPosition(), Vector3f(m_Range, m_Range, m_Range));
}

// Creates, updates or removes the halo as the current state asks, so it can be called after any
// change.
void Light::SetupHalo()
{
    HaloManager* halos = GetHaloManager();
    if (!m_DrawHalo || !IsAddedToManager() || halos == nullptr)
    {
        if (m_HaloHandle != 0 && halos != nullptr)
            halos->DeleteHalo(m_HaloHandle);
        // The handle is dropped even when there is no halo manager, as it would mean nothing to a
        // later one.
        m_HaloHandle = 0;
        return;
    }
    if (m_HaloHandle == 0)
    {
        m_HaloHandle = halos->AddHalo();
        // The manager can refuse an entry; the handle is then still 0, and the next call tries
        // again.
        if (m_HaloHandle == 0)
            return;
    }
    const RenderSettings* settings = GetRenderSettings();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.0f;
    const ColorRGBA32 colour(m_Color * (strength * m_Intensity * m_Color.a));
    // The mask keeps the shift within 32 bits: layer 3 gives 0x8.
    const UInt32 layers = 1u << (GetGameObject().GetLayer() & 31);
    halos->UpdateHalo(m_HaloHandle, GetWorldPosition(), colour, strength * m_Range, layers);
}

void Light::SetupFlare()
{
    Flare* flare = GetFlare();
    if (flare == nullptr || !IsAddedToManager())
    {
        if (m_FlareHandle != 0)
            FlareManager::Get().DeleteFlare(m_FlareHandle);
        m_FlareHandle = 0;
        return;
    }
    const bool directional = m_Type == kLightDirectional;
    // As with the lens flare component, the manager's one vector holds a direction for a
    // directional light and a position otherwise.
    const Vector3f position = directional ? GetWorldDirection() : GetWorldPosition();
    if (m_FlareHandle == 0)
        m_FlareHandle = FlareManager::Get().AddFlare();
    const RenderSettings* settings = GetRenderSettings();
    const float brightness = settings != nullptr ? settings->GetFlareStrength() : 0.0f;
    const UInt32 layers = 1u << (GetGameObject().GetLayer() & 31);
    // Flares take the colour at the precision of four bytes.
    const ColorRGBAf colour = ColorRGBA32(m_Color * m_Intensity);
    // Intensity is already in the colour, so brightness carries only the scene's flare strength.
    FlareManager::Get().UpdateFlare(m_FlareHandle, flare, position, directional, brightness, layers, colour);
}

// Each handle is set to 0 once its entry is deleted, so calling this from both RemoveFromManager
// and the destructor deletes nothing twice.
void Light::DeleteHaloAndFlare()
{
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManager())
            halos->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != 0)
    {
        FlareManager::Get().DeleteFlare(m_FlareHandle);
        m_FlareHandle = 0;
    }
}

// The common end of most setters. The field must be assigned before the call, since the render
// settings and Precalc read the new value.
void Light::LightChanged()
{
    SetDirty();
    ++m_ChangeCount;
    // A new type or range moves the light's bounds, by which the render settings cull it.
    if (IsAddedToManager())
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->LightHasChanged(*this);
    }
    Precalc();
}

void Light::SetType(int type)
{
    m_Type = type;
    LightChanged();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    LightChanged();
}

void Light::SetAttenuate(bool attenuate)
{
    m_Attenuate = attenuate;
    LightChanged();
}

void Light::SetIntensity(float intensity)
{
    // An intensity of 12 is stored as 8, and one that is not a number as 0.
    m_Intensity = Clamp(intensity, 0.0f, 8.0f);
    LightChanged();
}

void Light::SetRange(float range)
{
    m_Range = range;
    LightChanged();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    LightChanged();
}

void Light::SetSpotAngleChecked(float angle)
{
    m_SpotAngle = angle;
    // Runs every check, not only the one for the angle, so it can also drop a cookie that no
    // longer suits the light. An angle of 0 becomes 1.
    CheckConsistency();
    LightChanged();
}

Texture* Light::GetCookie() const
{
    return dynamic_instanceID_cast<Texture*>(m_Cookie.GetInstanceID());
}

void Light::SetCookie(Texture* cookie)
{
    const PPtr<Texture> reference(cookie);
    // Setting the same cookie again costs nothing and does not mark the light as changed.
    if (reference == m_Cookie)
        return;
    m_Cookie = reference;
    SetDirty();
    ++m_ChangeCount;
    // Must come before Precalc: a cookie the light's type cannot use is dropped here, and Precalc
    // then sets the light up without it. The render settings are not told, because a cookie does
    // not move the light's bounds.
    CheckConsistency();
    Precalc();
}

void Light::SetDrawHalo(bool drawHalo)
{
    m_DrawHalo = drawHalo;
    LightChanged();
}

Flare* Light::GetFlare() const
{
    return dynamic_instanceID_cast<Flare*>(m_Flare.GetInstanceID());
}

void Light::SetFlare(Flare* flare)
{
    const PPtr<Flare> reference(flare);
    if (reference == m_Flare)
        return;
    m_Flare = reference;
    // Neither the sheet nor the device light depends on the flare, so only its own entry is
    // refreshed.
    if (IsAddedToManager())
        SetupFlare();
}

void Light::SetRenderMode(int mode)
{
    // Precalc does not read the render mode, so raising the count is enough. The same holds for
    // the culling mask below.
    m_RenderMode = mode;
    SetDirty();
    ++m_ChangeCount;
}

void Light::SetCullingMask(UInt32 mask)
{
    m_CullingMask.m_Bits = mask;
    SetDirty();
    ++m_ChangeCount;
}

void Light::SetShadows(const ShadowSettings& shadows)
{
    // The shadow strength is read straight from this field when SetupShadowCollectLight runs, so
    // no Precalc is needed.
    m_Shadows = shadows;
    SetDirty();
    ++m_ChangeCount;
}
