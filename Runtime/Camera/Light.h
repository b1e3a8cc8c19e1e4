#pragma once
// A spot, directional or point light. Whatever depends only on the light (its two light
// textures with their coordinate modes, its keyword, its colours and matrices) is worked out when
// the light changes, so that loading it as the light of a pixel pass or as one of the device's
// vertex lights costs little. While enabled and active it is listed in the scene's render
// settings and keeps its halo and flare entries.
#include "Runtime/BaseClasses/Behaviour.h"
#include "External/varnix/Library/globalproperties.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"

class Flare;
class Texture;

class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum LightType
    {
        kLightSpot = 0,
        kLightDirectional = 1,
        kLightPoint = 2,
    };
    enum RenderMode
    {
        kRenderAuto = 0,
        kRenderImportant = 1,
        kRenderNotImportant = 2,
    };
    // How the coordinates of a light texture are made from the object-to-light matrix.
    enum RenderTexMode
    {
        kTexModePointCookie = 0,
        kTexModeSpotCubeCookie = 1,
        kTexModeSpotCookie = 2,
        kTexModePointAttenuation3D = 3,
        kTexModePointAttenuationPlanar = 4,
        kTexModePointAttenuationDepth = 5,
        kTexModeSpotAttenuation = 6,
        kTexModeDirectionalCookie = 7,
        kTexModeNone = 8,
    };
    // The light keywords, in the order of kLightKeywords; kKeywordNone when none is enabled.
    enum LightKeyword
    {
        kKeywordSpot = 0,
        kKeywordDirectional = 1,
        kKeywordDirectionalCookie = 2,
        kKeywordPoint = 3,
        kKeywordPointCookie = 4,
        kKeywordPointNoAttenuation = 5,
        kKeywordNone = 6,
    };

    struct ShadowSettings
    {
        int m_Type = 0;
        int m_Resolution = -1;
        float m_Strength = 0.8f;
        int m_Projection = 1;
        float m_ConstantBias = 0.07f;
        float m_ObjectSizeBias = 0.01f;

        static const char* GetTypeString() { return "ShadowSettings"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    static const char* const kLightKeywords[kKeywordNone];

    explicit Light(ObjectCreationMode mode);
    ~Light() override;

    static void InitializeClass();
    // Destroys the cube maps made from spot cookies.
    static void CleanupGeneratedCubeCookies();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Activate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Message handler of kTransformChanged.
    void TransformChanged(int mask);

    // Rebuilds the textures, keyword, colours and matrices, then the halo and flare entries.
    void Precalc();

    // Prepares the light for one pixel pass of an object drawn with the matrix (without scale):
    // its colours, matrices and textures, the light keyword, device light 0, and its sheet as
    // the installed light sheet. With a shadow map and matrices the shadow values too.
    void SetupPixelLight(const Matrix4x4f& objectMatrix, const ColorRGBAf& diffuse, const ColorRGBAf& specular, Texture* shadowMap,
        const Matrix4x4f* shadowMatrices, const Vector4f* splits, float shadowDistance, float fade);
    // splits holds the near and the far split distances.
    void SetupShadowCollectLight(Texture* shadowMap, const Matrix4x4f* shadowMatrices, const Vector4f* splits, float shadowDistance);
    // Loads the light into a fixed-function device slot; the same light, unchanged, with the
    // same fade costs no device call.
    void SetupVertexLight(int slot, float fade);
    static void ClearVertexLight(int slot);

    // The light's colour arriving at a world position.
    ColorRGBAf CalculateColor(const Vector3f& position) const;
    float Attenuate(float squaredDistance) const;
    // 0 for a range that lights nothing.
    static float CalcQuadFac(float range);
    float GetImportance() const;
    AABB GetWorldBoundingBox() const;
    int GetTextureCount() const;
    // The texture-coordinate matrix of a mode, from the object-to-light matrix.
    Matrix4x4f GetMatrix(RenderTexMode mode, const Matrix4x4f& objectToLight) const;

    // Settings. Each change counts as a change of the light.
    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    bool GetAttenuate() const { return m_Attenuate; }
    void SetAttenuate(bool attenuate);
    float GetIntensity() const { return m_Intensity; }
    // Clamped to 0 to 8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    // The same, then the whole light is checked before it is worked out: the angle and the shadow
    // biases come within their ranges.
    void SetSpotAngleChecked(float angle);
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool drawHalo);
    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode);
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask);
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    void SetShadows(const ShadowSettings& shadows);

    // What Precalc worked out.
    RenderTexMode GetTextureMode(int index) const { return m_TextureModes[index]; }
    LightKeyword GetKeyword() const { return m_Keyword; }
    // 0 when the device light itself attenuates in a pixel pass.
    int GetDeviceAttenuation() const { return m_DeviceAttenuation; }
    int GetChangeCount() const { return m_ChangeCount; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    // The light's shader values; the light of a pixel pass installs it as the light sheet.
    Varnix::GlobalPropertySheet& GetPropertySheet() { return m_Sheet; }
    const Varnix::GlobalPropertySheet& GetPropertySheet() const { return m_Sheet; }
    // The keyword enabled by the last pixel pass set-up.
    static LightKeyword GetCurrentLightKeyword() { return s_CurrentLightKeyword; }
    // Forgets the keyword of the last pixel pass, as at start-up.
    static void ClearCurrentLightKeyword() { s_CurrentLightKeyword = kKeywordNone; }

    void SetupHalo();
    void SetupFlare();

private:
    void ResetDefaults();
    // Counts a change of the light and works out its values again.
    void LightChanged();
    Vector3f GetWorldPosition() const;
    // The forward axis in world space.
    Vector3f GetWorldDirection() const;
    // A point or spot light of no range reaches nothing.
    bool LightsNothing() const { return m_Type != kLightDirectional && !(m_Range > 0.0f); }
    void DeleteHaloAndFlare();

    int m_Type;
    ColorRGBAf m_Color;
    bool m_Attenuate;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo;
    PPtr<Flare> m_Flare;
    int m_RenderMode;
    BitField m_CullingMask;

    Varnix::GlobalPropertySheet m_Sheet;
    RenderTexMode m_TextureModes[2];
    LightKeyword m_Keyword;
    int m_DeviceAttenuation;
    int m_HaloHandle;
    int m_FlareHandle;
    int m_ChangeCount;
    float m_LastVertexFade;

    static LightKeyword s_CurrentLightKeyword;
};
