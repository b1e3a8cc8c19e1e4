/*
 * Keeps a level's ambient, fog, halo, flare and skybox settings, publishes them to the shared
 * shader property sheet, and works out which lights reach an object. Lights register here with
 * their world bounds. For each object ClassifyLights has CullLights gather and sort the lights in
 * a scratch block, then writes a header followed by pixel lights and then vertex lights to the
 * output block. SetupAmbient and SetupVertexLights read that record when the object is drawn.
 * Either block may move when it grows, so offsets, not pointers, are carried across allocations.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "External/varnix/Library/globalproperties.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CLASS_HAS_INIT(RenderSettings)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

const ColorRGBAf RenderSettings::kDefaultAmbientLight(0.2f, 0.2f, 0.2f, 1.0f);
const ColorRGBAf RenderSettings::kDefaultFogColor(0.5f, 0.5f, 0.5f, 1.0f);
const float RenderSettings::kDefaultFogDensity = 0.01f;
const float RenderSettings::kDefaultHaloStrength = 0.5f;
const float RenderSettings::kDefaultFlareStrength = 1.0f;

namespace
{
using Varnix::FastPropertyName;

// m_FogMode is either this or 0. It is not stored but derived from m_Fog, so each place that
// changes m_Fog must set it too.
const int kFogModeExp2 = 3;

// Rank class by a light's render mode (automatic, important, not important).
const int kRenderModeTable[3] = {kLightRankAutomatic, kLightRankAlwaysPixel, kLightRankAlwaysVertex};

int RankClassOfRenderMode(int renderMode)
{
    // Stored modes outside the table are taken as automatic.
    return renderMode >= 0 && renderMode < 3 ? kRenderModeTable[renderMode] : kLightRankAutomatic;
}

bool IsFinite(const ColorRGBAf& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

float Clamp01(float value)
{
    // A NaN comes out as 0, because std::max keeps its first argument when the comparison fails;
    // infinity comes out as 1.
    return std::min(1.0f, std::max(0.0f, value));
}

Varnix::GlobalPropertySheet* SharedSheet()
{
    return Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
}

void SetColor(Varnix::GlobalPropertySheet& sheet, Varnix::CommonColorProperty index, const ColorRGBAf& c)
{
    sheet.SetCommonColor(index, c.r, c.g, c.b, c.a);
}

// Squared distance from a point to a box.
float SqrDistanceToBox(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Negative while the point lies within the box along this axis, which then adds nothing; a
        // point inside gives 0. For a box at the origin with extent 2, the point (5, 0, 0) has an
        // offset of 3 and gives 9.
        const float offset = std::fabs(point[axis] - box.m_Center[axis]) - box.m_Extent[axis];
        if (offset > 0.0f)
            sum += offset * offset;
    }
    return sum;
}

bool BoxesOverlap(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Boxes that merely touch do not overlap. The negated comparison also makes a NaN bound
        // count as no overlap.
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

bool SortableLightBefore(const SortableLight& a, const SortableLight& b)
{
    // Rank class first, then the larger key. ClassifyLights compares a light with its neighbours
    // in this order to compute fades, so keys must fall within a class.
    if (a.rankClass != b.rankClass)
        return a.rankClass < b.rankClass;
    return a.key > b.key;
}

// Appends one entry; false when the block cannot grow.
bool AppendLight(DumbMemoryBlock& block, const SortableLight& light)
{
    // The allocation may move the block, which invalidates pointers and references into it that
    // were taken earlier.
    void* memory = block.Allocate(sizeof(SortableLight));
    if (memory == nullptr)
        return false;
    std::memcpy(memory, &light, sizeof(light));
    return true;
}

SortableLight WithChoice(const SortableLight& light, int choice, float fade)
{
    SortableLight result = light;
    result.choice = choice;
    result.weight = fade;
    return result;
}

int DeviceLightCount()
{
    return std::max(0, std::min(gGraphicsCaps.maxLights, int(kMaxSupportedVertexLights)));
}
}

// If malloc fails the block starts with capacity 0, and the first Allocate tries again through
// realloc on a null pointer.
DumbMemoryBlock::DumbMemoryBlock(size_t capacity, size_t maxCapacity)
    : m_Data(static_cast<char*>(std::malloc(capacity)))
    , m_Capacity(m_Data != nullptr ? capacity : 0)
    , m_MaxCapacity(maxCapacity)
    , m_Used(0)
{
}

DumbMemoryBlock::~DumbMemoryBlock()
{
    std::free(m_Data);
}

void* DumbMemoryBlock::Allocate(size_t size)
{
    // Written as a subtraction so that the sum of used and requested size cannot wrap. The first
    // test guarantees that the subtraction itself does not.
    if (size > m_MaxCapacity || m_Used > m_MaxCapacity - size)
        return nullptr;
    const size_t needed = m_Used + size;
    if (needed > m_Capacity)
    {
        // Twice the capacity or twice the request, whichever is more: either holds the request.
        size_t grown = m_Capacity <= SIZE_MAX / 2 ? m_Capacity * 2 : SIZE_MAX;
        // With a capacity of 8192, 8000 bytes used and a request for 400, the block grows to
        // 16384. From a capacity of 0, a request for 100 gives 200.
        if (size <= SIZE_MAX / 2)
            grown = std::max(grown, size * 2);
        grown = std::max(std::min(grown, m_MaxCapacity), needed);
        // Kept in a separate pointer: when realloc fails the old memory is still valid and owned,
        // and the block is left as it was. When it succeeds the data may have moved, so earlier
        // pointers into it are dead.
        char* data = static_cast<char*>(std::realloc(m_Data, grown));
        if (data == nullptr)
            return nullptr;
        m_Data = data;
        m_Capacity = grown;
    }
    void* result = m_Data + m_Used;
    m_Used = needed;
    return result;
}

void RenderSettings::InitializeClass()
{
    // Data that names the field "m_Ambient" is read into m_AmbientLight.
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    builtintex::GenerateBuiltinTextures();
}

RenderSettings::RenderSettings(ObjectCreationMode mode)
    : LevelGameManager(mode)
    , m_LookedUpBuiltinSpotCookie(false)
{
    ResetDefaults();
}

// Only stores values. Shaders see none of them until one of the Apply methods runs.
void RenderSettings::ResetDefaults()
{
    m_AmbientLight = kDefaultAmbientLight;
    m_HaloStrength = kDefaultHaloStrength;
    m_FlareStrength = kDefaultFlareStrength;
    m_Fog = false;
    m_FogMode = 0;
    m_FogColor = kDefaultFogColor;
    // Start and end are not part of Transfer, so reading a level leaves them as they are.
    m_FogStart = 0.0f;
    m_FogEnd = 1000.0f;
    m_FogDensity = kDefaultFogDensity;
    m_SpotCookie = PPtr<Texture2D>();
    m_HaloTexture = PPtr<Texture2D>();
    m_SkyboxMaterial = PPtr<Halvo::Material>();
}

void RenderSettings::Reset()
{
    Super::Reset();
    ResetDefaults();
}

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Fog, "m_Fog", kDontAnimate);
    // Pads after the single flag so that the colour behind it starts on an aligned offset. Moving
    // this call or reordering the fields changes the binary layout.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kDontAnimate);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kDontAnimate);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kDontAnimate);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kDontAnimate);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    Super::Transfer(transfer);
    if (transfer.IsReading())
        m_FogMode = m_Fog ? kFogModeExp2 : 0;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = Clamp01(m_FogDensity);
    m_HaloStrength = Clamp01(m_HaloStrength);
}

void RenderSettings::RefuseNonFiniteFog()
{
    if (!std::isfinite(m_FogDensity))
    {
        ErrorStringObject("Render settings: fog density is not a finite number; the default is kept", this);
        m_FogDensity = kDefaultFogDensity;
    }
    if (!IsFinite(m_FogColor))
    {
        ErrorStringObject("Render settings: fog colour is not finite; the default is kept", this);
        m_FogColor = kDefaultFogColor;
    }
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Has to precede the clamps in CheckConsistency, which would quietly turn a NaN density into 0
    // and an infinite one into 1 instead of reporting it and restoring the default.
    RefuseNonFiniteFog();
    // The player reads scenes without the consistency pass, and the clamps matter to it.
    CheckConsistency();
    m_FogMode = m_Fog ? kFogModeExp2 : 0;
    ApplyFog();
    ApplyHaloTexture();
    if (Varnix::GlobalPropertySheet* sheet = SharedSheet())
        sheet->SetTexture(FastPropertyName("_EffectTexture"), builtintex::GetWhiteTexture());
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DisableLight(0);
    if ((mode & kDidLoadFromDisk) == 0)
        ApplyFlareAndHaloStrength();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    // ApplyFog also publishes the scene's ambient colour, so it is the call that makes the new
    // value visible to shaders.
    ApplyFog();
    SetDirty();
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    m_FogMode = fog ? kFogModeExp2 : 0;
    SetDirty();
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    SetDirty();
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    SetDirty();
    ApplyFog();
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // Squared exponential fog: 0 is clear and 1 is fully fogged. At density 0.01 a distance of 100
    // gives a thickness of 1 and a factor of about 0.63; a distance of 200 gives about 0.98.
    const float thickness = m_FogDensity * distance;
    return 1.0f - std::exp(-(thickness * thickness));
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    SetDirty();
    ApplyFlareAndHaloStrength();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    SetDirty();
    ApplyFlareAndHaloStrength();
}

void RenderSettings::SetSkyboxMaterial(Halvo::Material* material)
{
    m_SkyboxMaterial = material;
    SetDirty();
}

void RenderSettings::SetSpotCookie(Texture2D* cookie)
{
    m_SpotCookie = cookie;
    SetDirty();
}

void RenderSettings::SetHaloTexture(Texture2D* texture)
{
    m_HaloTexture = texture;
    SetDirty();
    ApplyHaloTexture();
}

void RenderSettings::ApplyFog() const
{
    Varnix::GlobalPropertySheet* sheet = SharedSheet();
    if (sheet == nullptr)
        return;
    // This is the plain scene value. SetupAmbient writes the same property again for each object,
    // with that object's spilled light added.
    SetColor(*sheet, Varnix::kCommonColorSceneAmbient, m_AmbientLight);
    static const FastPropertyName kFogColorName("_FogColor");
    static const FastPropertyName kFogStartName("_FogStart");
    static const FastPropertyName kFogEndName("_FogEnd");
    static const FastPropertyName kFogModeName("_FogMode");
    static const FastPropertyName kFogDensityName("_FogDensity");
    // The passes that take the scene's fog draw with GL's fog whether the scene has fog or not:
    // without, at no strength (density 0, black), which leaves every pixel as it is without fog.
    // The fog's mode is what the GL driver builds its programs for, and its strength and colour are
    // values they read: turning the fog on or off then needs no program it has not built.
    const bool fog = m_FogMode != 0;
    const ColorRGBAf color = fog ? m_FogColor : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    sheet->SetVector(kFogColorName, color.r, color.g, color.b, color.a);
    sheet->SetFloat(kFogStartName, m_FogStart);
    sheet->SetFloat(kFogEndName, m_FogEnd);
    sheet->SetFloat(kFogModeName, float(kFogModeExp2));
    sheet->SetFloat(kFogDensityName, fog ? m_FogDensity : 0.0f);
}

void RenderSettings::ApplyHaloTexture() const
{
    Varnix::GlobalPropertySheet* sheet = SharedSheet();
    if (sheet == nullptr)
        return;
    // An unset or unresolvable halo texture is replaced by the built-in falloff, so the shader
    // property always receives a replacement.
    Texture2D* texture = dynamic_instanceID_cast<Texture2D*>(m_HaloTexture.GetInstanceID());
    if (texture == nullptr)
        texture = builtintex::GetFalloffTexture(builtintex::kFalloffTwoDimensional);
    static const FastPropertyName kHaloFalloffName("_HaloFalloff");
    sheet->SetTexture(kHaloFalloffName, texture);
}

void RenderSettings::ApplyFlareAndHaloStrength() const
{
    std::vector<Object*> lights;
    Object::FindObjectsOfType(ClassID(Light), &lights);
    for (Object* object : lights)
    {
        // The cast relies on the search above returning only objects of the Light class.
        Light* light = static_cast<Light*>(object);
        light->SetupHalo();
        light->SetupFlare();
    }
}

// The registry keeps a raw pointer that CullLights follows, so a light must be removed before it
// is destroyed.
void RenderSettings::AddLight(Light& light)
{
    const LightInfo info = {light.GetWorldBoundingBox(), &light, light.GetInstanceID()};
    // Erased first so that adding a light twice leaves one entry, with the newest bounds.
    m_Lights.erase(info);
    m_Lights.insert(info);
}

void RenderSettings::RemoveLight(Light& light)
{
    // Looked up with empty bounds, which works only as long as the ordering of LightInfo ignores
    // them.
    const LightInfo key = {AABB(), &light, light.GetInstanceID()};
    m_Lights.erase(key);
}

void RenderSettings::LightHasChanged(Light& light)
{
    LightInfo key = {AABB(), &light, light.GetInstanceID()};
    // A light that is not registered stays out; a change to it must not add it. For a registered
    // one the entry is replaced, since its stored bounds are out of date.
    if (m_Lights.erase(key) == 0)
        return;
    key.bounds = light.GetWorldBoundingBox();
    m_Lights.insert(key);
}

Texture2D* RenderSettings::GetDefaultSpotCookie()
{
    if (Texture2D* cookie = dynamic_instanceID_cast<Texture2D*>(m_SpotCookie.GetInstanceID()))
        return cookie;
    // Looked up once: a resources file without it says so once, not at every light change.
    if (!m_LookedUpBuiltinSpotCookie)
    {
        m_LookedUpBuiltinSpotCookie = true;
        m_BuiltinSpotCookie = GetBuiltinResourceManager().GetResource<Texture2D>("Soft.psd", 0);
    }
    return dynamic_instanceID_cast<Texture2D*>(m_BuiltinSpotCookie.GetInstanceID());
}

// Appends the lights that reach the object to the block, sorted, and returns their number; they
// start at the used size the block had on entry. Point and spot lights first pass a cheap
// world-box test and then a closer one in object space. The choice set here is provisional, as
// ClassifyLights assigns the final choice and weight.
int RenderSettings::CullLights(const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& objectMatrix, UInt32 layerMask,
    DumbMemoryBlock& block) const
{
    const size_t start = block.GetUsed();
    const Vector3f& centre = worldBounds.m_Center;
    int count = 0;
    for (const LightInfo& info : m_Lights)
    {
        const Light& light = *info.light;
        if ((light.GetCullingMask() & layerMask) == 0)
            continue;
        float brightness;
        switch (light.GetType())
        {
        case Light::kLightDirectional:
        {
            const ColorRGBAf c = light.CalculateColor(centre);
            // Brightness as the eye weighs it: pure green of strength 1 counts 0.59 and pure blue
            // 0.11. A directional light has no position or range, so it needs no bounds test.
            brightness = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            break;
        }
        case Light::kLightPoint:
        {
            if (!BoxesOverlap(worldBounds, info.bounds))
                continue;
            const Transform* transform = light.QueryComponent<Transform>();
            const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
            // The world box of a rotated object is larger than the object. Testing in object space
            // against the local bounds drops lights that only touch the empty corners of the world
            // box.
            const Vector3f local = objectMatrix.InverseMultiplyPoint3Affine(position);
            const float range = light.GetRange();
            if (!(SqrDistanceToBox(local, localBounds) < range * range))
                continue;
            const ColorRGBAf c = light.CalculateColor(centre);
            brightness = (c.r + c.g + c.b) / 3.0f;
            break;
        }
        case Light::kLightSpot:
        {
            if (!BoxesOverlap(worldBounds, info.bounds))
                continue;
            const Transform* transform = light.QueryComponent<Transform>();
            Matrix4x4f worldToLight;
            if (transform != nullptr)
                worldToLight = transform->GetWorldToLocalMatrixNoScale();
            else
                worldToLight.SetIdentity();
            Matrix4x4f projection, flip;
            projection.SetPerspective(light.GetSpotAngle(), 1.0f, 0.0001f, light.GetRange());
            // A perspective projection looks along negative z while the spot light shines along
            // its positive z, so the axis is mirrored between the two.
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            Plane planes[kPlaneFrustumNum];
            // The product takes a point from object space through world and light space to clip
            // space. The extracted planes are therefore in object space and can be tested against
            // the local bounds directly.
            ExtractProjectionPlanes(projection * flip * worldToLight * objectMatrix, planes);
            UInt32 outMask;
            if (!IntersectAABBFrustum(localBounds, planes, (1u << kPlaneFrustumNum) - 1, outMask))
                continue;
            const ColorRGBAf c = light.CalculateColor(centre);
            brightness = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            break;
        }
        default:
            continue;
        }
        const SortableLight entry = {info.light, RankClassOfRenderMode(light.GetRenderMode()), kLightChoicePixel,
            brightness * light.GetImportance(), brightness};
        if (!AppendLight(block, entry))
        {
            ErrorString("Lights of an object dropped: the light list cannot grow");
            // Entries already written for this object are rolled back, so the caller sees either
            // the full list or none.
            block.SetUsed(start);
            return 0;
        }
        ++count;
    }
    // Taken only after the loop, because each append may have moved the block.
    SortableLight* first = block.At<SortableLight>(start);
    std::sort(first, first + count, SortableLightBefore);
    return count;
}

// Appends one record to the output: a header, the pixel entries, then the vertex entries. The
// scratch block is returned to the size it came with. If the header itself does not fit, the
// output is left unchanged; if a later entry does not fit, the header stays with zero counts.
void RenderSettings::ClassifyLights(RendererNode& node, int pixelLightCount, bool pixelLightingAllowed, DumbMemoryBlock& output,
    DumbMemoryBlock& temporary) const
{
    const size_t headerOffset = output.GetUsed();
    void* headerMemory = output.Allocate(sizeof(SortableLights));
    if (headerMemory == nullptr)
    {
        // The caller finds the used size unchanged and draws the object unlit by these lights.
        ErrorString("Lights of an object dropped: the light list cannot grow");
        return;
    }
    std::memset(headerMemory, 0, sizeof(SortableLights));

    // When the shader has no pixel-lit passes there are no pixel slots, and automatic lights all
    // become vertex candidates.
    const int maxPixel = pixelLightingAllowed ? std::max(0, pixelLightCount) : 0;
    const size_t temporaryStart = temporary.GetUsed();
    const SceneSlot* slot = node.m_Slot;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Without a slot, the world bounds together with an identity matrix make world space act as
    // object space, so CullLights works unchanged.
    const AABB& localBounds = slot != nullptr ? slot->m_Bounds : node.m_Bounds;
    const Matrix4x4f& objectMatrix = slot != nullptr ? slot->m_ObjectMatrix : identity;
    const UInt32 layerMask = node.m_Renderer != nullptr ? node.m_Renderer->GetLayerMask() : (1u << node.m_Layer);
    const int count = CullLights(node.m_Bounds, localBounds, objectMatrix, layerMask, temporary);
    const size_t sortedOffset = temporaryStart;

    const int pixelSlots = std::min(maxPixel, count);
    const int vertexSlots = DeviceLightCount();
    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f& centre = node.m_Bounds.m_Center;
    bool grew = true;

    if (count <= maxPixel)
    {
        // There is a pixel slot for each light, so nothing is faded. Two sweeps are needed because
        // readers expect pixel entries ahead of vertex entries: the first writes the lights that
        // may be pixel lights, the second the vertex-only ones.
        for (int pass = 0; pass < 2 && grew; ++pass)
        {
            for (int i = 0; i < count && grew; ++i)
            {
                const SortableLight& light = temporary.At<SortableLight>(sortedOffset)[i];
                const bool vertex = light.rankClass == kLightRankAlwaysVertex;
                if (vertex == (pass == 1))
                    grew = AppendLight(output, WithChoice(light, vertex ? kLightChoiceVertex : kLightChoicePixel, 1.0f));
            }
        }
    }
    else
    {
        // Vertex candidates gather behind the sorted entries.
        const size_t candidatesOffset = temporary.GetUsed();
        int candidates = 0;
        for (int i = 0; i < count && grew; ++i)
        {
            // A copy, not a reference: the appends to the same scratch block below may move the
            // entry.
            const SortableLight light = temporary.At<SortableLight>(sortedOffset)[i];
            // Always-pixel lights stay pixel lights even beyond the slot count; only automatic
            // ones are pushed out. With 2 slots and five automatic lights, light 0 is a full pixel
            // light, light 1 shares the last slot, and lights 2 to 4 become vertex candidates.
            if (light.rankClass == kLightRankAlwaysVertex || (light.rankClass != kLightRankAlwaysPixel && i > pixelSlots - 1))
            {
                grew = AppendLight(temporary, WithChoice(light, kLightChoiceVertex, 1.0f));
                candidates += grew ? 1 : 0;
            }
            else if (light.rankClass == kLightRankAlwaysPixel || i < pixelSlots - 1)
                grew = AppendLight(output, WithChoice(light, kLightChoicePixel, 1.0f));
            else
            {
                // The last pixel slot: shared with the next light so that neither pops.
                const SortableLight* sorted = temporary.At<SortableLight>(sortedOffset);
                // There is always a next entry: this branch is reached at index maxPixel - 1, and
                // count is greater than maxPixel.
                const SortableLight& next = sorted[i + 1];
                // A vertex-only light can never take over the slot, so there is nothing to blend
                // with and the light keeps its full weight.
                if (next.rankClass == kLightRankAlwaysVertex)
                {
                    grew = AppendLight(output, WithChoice(light, kLightChoicePixel, 1.0f));
                    continue;
                }
                const float k = light.key;
                const float m = next.key;
                float reference = k + m;
                if (i > 0 && sorted[i - 1].rankClass != kLightRankAlwaysPixel)
                {
                    const float p = sorted[i - 1].key;
                    const float d = p - k;
                    // Moves the reference from k + m towards the previous key as the next light
                    // gains on the gap d. With m near 0 the reference is about k and the fade
                    // about 1, so a light without a real rival is not dimmed just because the one
                    // before it is much brighter.
                    const float t = m < d ? m / (d + 0.001f) : 1.0f;
                    reference = (k + m) * (1.0f - t) + t * p;
                }
                // With keys 10, 8 and 6 around the slot, the gap d is 2, the reference becomes 10
                // and the fade is (8 - 6) / (10 - 6), about 0.5. As the next key nears k the fade
                // goes to 0, so the two lights can trade places unnoticed. The small constant
                // prevents a division by zero.
                const float fade = Clamp01((k - m) / (reference - m + 0.001f));
                grew = AppendLight(output, WithChoice(light, kLightChoicePixel, fade));
                if (grew)
                {
                    // The part not drawn per pixel is handed to the vertex lights, so both weights
                    // add up to 1.
                    grew = AppendLight(temporary, WithChoice(light, kLightChoiceVertex, 1.0f - fade));
                    candidates += grew ? 1 : 0;
                }
            }
        }
        // With 8 device lights and 10 candidates, the first 7 are written as they are, the eighth
        // is faded, and the last two go into the ambient colour. With no device lights, everything
        // goes into ambient.
        for (int j = 0; j < candidates && grew; ++j)
        {
            const SortableLight* list = temporary.At<SortableLight>(candidatesOffset);
            const SortableLight& light = list[j];
            if (j < vertexSlots - 1)
                grew = AppendLight(output, light);
            else if (j == vertexSlots - 1)
            {
                const float k = light.key;
                const float m = j + 1 < candidates ? list[j + 1].key : 0.0f;
                // With a single device light there is no previous candidate: the slot is shared
                // with the next light alone, as the last pixel slot is without a previous light.
                const float p = j > 0 ? list[j - 1].key : k + m;
                // With keys 4, 3 and 2 the fade is (3 - 2) / (4 - 2), about 0.5, and the other
                // half of the light is added to ambient. Without a next candidate m is 0.
                const float fade = Clamp01((k - m) / (p - m + 0.001f));
                grew = AppendLight(output, WithChoice(light, kLightChoiceVertex, fade));
                ambient = ambient + light.light->CalculateColor(centre) * (1.0f - fade);
            }
            else
                ambient = ambient + light.light->CalculateColor(centre) * light.weight;
        }
    }
    temporary.SetUsed(temporaryStart);

    // Looked up again by offset, because the appends may have moved the block since headerMemory
    // was obtained.
    SortableLights* header = output.At<SortableLights>(headerOffset);
    if (!grew)
    {
        ErrorString("Lights of an object dropped: the light list cannot grow");
        output.SetUsed(headerOffset + sizeof(SortableLights));
        header->ambient = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        header->pixelCount = 0;
        header->vertexCount = 0;
        return;
    }
    header->ambient = ambient;
    SortableLight* lights = header->GetLights();
    // The entry count follows from the bytes written, which holds because Allocate packs entries
    // without padding.
    const int written = int((output.GetUsed() - headerOffset - sizeof(SortableLights)) / sizeof(SortableLight));
    int pixels = 0;
    for (int i = 0; i < written; ++i)
        pixels += lights[i].choice == kLightChoicePixel ? 1 : 0;
    header->pixelCount = pixels;
    header->vertexCount = written - pixels;
    if (!pixelLightingAllowed)
    {
        // Always-pixel lights were written as pixel entries even with no pixel slots. They already
        // stand in front, so changing their choice keeps the layout valid, and they take
        // precedence when the total is cut to the device's lights: 2 of them plus 8 vertex entries
        // with 8 slots leave 8.
        for (int i = 0; i < header->pixelCount; ++i)
            lights[i].choice = kLightChoiceVertex;
        header->vertexCount = std::min(header->pixelCount + header->vertexCount, vertexSlots);
        header->pixelCount = 0;
    }
}

void RenderSettings::SetupVertexLights(const SortableLights& lights)
{
    const int deviceLights = DeviceLightCount();
    const int count = std::min(deviceLights, lights.vertexCount);
    const SortableLight* vertex = lights.GetVertexLights();
    for (int j = 0; j < count; ++j)
        vertex[j].light->SetupVertexLight(j, vertex[j].weight);
    // Device lights stay on between draws, so the slots this object does not use must be cleared
    // of the previous object's lights.
    for (int slot = count; slot < deviceLights; ++slot)
        Light::ClearVertexLight(slot);
}

void RenderSettings::ClearLights()
{
    const int deviceLights = DeviceLightCount();
    for (int slot = 0; slot < deviceLights; ++slot)
        Light::ClearVertexLight(slot);
}

void RenderSettings::SetupAmbient(const SortableLights& lights, const ColorRGBAf& color) const
{
    // The light spilled by ClassifyLights counts a quarter, since ambient reaches all sides of an
    // object: a scene ambient of 0.2 and a spill of 0.4 give 0.3.
    const ColorRGBAf a = m_AmbientLight + lights.ambient * 0.25f;
    if (Varnix::GlobalPropertySheet* sheet = SharedSheet())
    {
        SetColor(*sheet, Varnix::kCommonColorSceneAmbient, a);
        SetColor(*sheet, Varnix::kCommonColorMultiModelAmbient, ColorRGBAf(a.r * color.r, a.g * color.g, a.b * color.b, a.a * color.a));
        // Only the colour channels are halved and tinted; alpha is the material's own.
        const ColorRGBAf model(0.5f * a.r * color.r, 0.5f * a.g * color.g, 0.5f * a.b * color.b, color.a);
        SetColor(*sheet, Varnix::kCommonColorPPLAmbient, model);
        SetColor(*sheet, Varnix::kCommonColorModelAmbient, model);
    }
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        const float deviceAmbient[4] = {0.5f * a.r, 0.5f * a.g, 0.5f * a.b, 0.5f * a.a};
        device->SetAmbient(deviceAmbient);
    }
}

int RenderSettings::GetPixelLightCount()
{
    const QualitySettings* quality = GetQualitySettings();
    // Without quality settings there are no pixel slots, and only always-pixel lights are drawn
    // per pixel.
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
}

RenderSettings* GetRenderSettings()
{
    return static_cast<RenderSettings*>(GetManagerFromContext(ManagerContext::kRenderSettings));
}
