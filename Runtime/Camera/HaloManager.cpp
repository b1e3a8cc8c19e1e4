/*
 * Collects halos from their owners by handle and draws them for the current camera in one dynamic
 * vertex chunk. The manager adds itself to the render manager, which leads to RenderRenderable;
 * that moves each entry into view space, drops those too near or on culled layers, fades the close
 * ones and packs the rest one after another. The chunk must be released with the number of
 * vertices really written before it is drawn.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <utility>

IMPLEMENT_CLASS(HaloManager)

namespace
{
// Blend OneMinusDstColor One adds less where the picture is already bright: 0.5 over 0.5 gives
// 0.75, and the sum does not pass 1. Black fog lets a distant glow die away instead of adding the
// fog's colour. Depth is tested but not written, so scene geometry can cover a halo while halos do
// not cut into one another.
const char* const kHaloShader = "Shader \"__Builtin/Halo\" {\n"
                                "\tSubShader {\n"
                                "\t\tTags {\"RenderType\"=\"Overlay\"}\n"
                                "\t\tZWrite Off\n"
                                "\t\tCull Off\n"
                                "\t\tFog { Color (0,0,0,0) }\n"
                                "\t\tBlend OneMinusDstColor One\n"
                                "\t\tAlphaTest Greater 0\n"
                                "\t\tColorMask RGB\n"
                                "\t\tPass {\n"
                                "\t\t\tBindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord0 }\n"
                                "\t\t\tSetTexture [_HaloFalloff] { combine primary * texture alpha, texture alpha }\n"
                                "\t\t}\n"
                                "\t}\n"
                                "}\n";

Halvo::BuiltinMaterial gHaloMaterial(kHaloShader);

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of texture coordinates. The chunk is filled as raw
// memory, so padding or a changed field would break the match with the channels below.
static_assert(sizeof(HaloVertex) == 24, "halo vertices are 24 bytes");

const uint32_t kHaloChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Rim corners in strip order, as offsets in radii, with their texture coordinates.
const float kRim[9][4] = {
    {-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
    {1, 1, 1, 1}, {0, 1, 0.5f, 1}, {-1, 1, 0, 1}, {-1, 0, 0, 0.5f},
};

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float NearestWhole(float value)
{
    return value >= 0.0f ? std::floor(value + 0.5f) : -std::floor(0.5f - value);
}

// Faded towards black closer than two radii, so a halo grows out of nothing as the camera nears it.
ColorRGBA32 FadedColor(ColorRGBA32 color, float viewZ, float size)
{
    // View space looks down negative z, so this holds closer than two radii. The factor runs from
    // 255 at two radii to 0 at one: with size 5 and z -7.5 it is 127.5, rounded to 128, and a red
    // of 128 becomes 64. The caller drops anything closer than one radius, which keeps the factor
    // from going negative.
    if (viewZ > -2.0f * size)
    {
        const int f = int(NearestWhole(-255.0f * viewZ / size - 255.0f));
        color.r = UInt8((int(color.r) * f) >> 8);
        color.g = UInt8((int(color.g) * f) >> 8);
        color.b = UInt8((int(color.b) * f) >> 8);
        color.a = UInt8((int(color.a) * f) >> 8);
    }
    if (gGraphicsCaps.needsSwappedVertexColors)
        std::swap(color.r, color.b);
    return color;
}

// Writes exactly 21 vertices: two centres, nine pairs of rim and centre, and a last centre. Each
// rim corner, the centre and the next corner form one of eight visible triangles; the ninth corner
// repeats the first to close the ring. The doubled centres at both ends make the triangles linking
// one halo to the next collapse to nothing. An odd count flips the winding from halo to halo,
// which Cull Off makes harmless.
void WriteHalo(HaloVertex* out, const Vector3f& p, float s, ColorRGBA32 color)
{
    const HaloVertex centre = {Vector3f(p.x, p.y, p.z + 0.333f * s), color, 0.5f, 0.5f};
    int n = 0;
    out[n++] = centre;
    out[n++] = centre;
    for (int i = 0; i < 9; ++i)
    {
        out[n++] = {Vector3f(p.x + kRim[i][0] * s, p.y + kRim[i][1] * s, p.z), color, kRim[i][2], kRim[i][3]};
        out[n++] = centre;
    }
    out[n++] = centre;
}
}

HaloManager::HaloManager(ObjectCreationMode mode) : LevelGameManager(mode)
{
    // Only default creation registers for drawing, whereas the destructor asks for removal
    // whatever the mode was.
    if (mode == kCreateObjectDefault)
    {
        if (RenderManager* render = GetRenderManager())
            render->AddCameraRenderable(this, kRenderQueue);
    }
}

HaloManager::~HaloManager()
{
    if (RenderManager* render = GetRenderManager())
        render->RemoveCameraRenderable(this);
}

int HaloManager::AddHalo()
{
    Halo halo;
    // Numbering starts at 1, which leaves 0 free as the Halo component's sign for having no entry.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.size = size;
        halo.layers = layers;
        return;
    }
}

void HaloManager::DeleteHalo(int handle)
{
    for (std::vector<Halo>::iterator it = m_Halos.begin(); it != m_Halos.end(); ++it)
    {
        if (it->handle == handle)
        {
            // The order of the rest is kept, so the last entry still has the highest handle and
            // AddHalo cannot repeat a living one.
            m_Halos.erase(it);
            return;
        }
    }
}

Halvo::Material* HaloManager::GetHaloMaterial()
{
    return gHaloMaterial.Get();
}

void HaloManager::RenderRenderable(int, Shader* replacement, const std::string& tag)
{
    if (m_Halos.empty())
        return;
    Halvo::Material* material = GetHaloMaterial();
    if (material == nullptr)
        return;
    int subShader = 0;
    Shader* shader = HandleShaderReplacementAndLOD(material->GetShader(), replacement, tag, subShader);
    if (shader == nullptr)
        return;
    RenderManager* render = GetRenderManager();
    Camera* camera = render != nullptr ? render->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (camera == nullptr || device == nullptr)
        return;

    // The limit applies to all entries before culling, in the order they were added. 3120 halos
    // take 65520 vertices; one more would need 65541, past what 16 bits can count.
    size_t count = m_Halos.size();
    if (count > size_t(kMaxHalos))
    {
        count = kMaxHalos;
        // The insertion succeeds only the first time for a camera, so the message is not repeated
        // each frame.
        if (m_ToldAboutTooMany.insert(camera->GetInstanceID()).second)
        {
            LogStringObject(Format("Camera '%s' sees %d halos; only the first %d are drawn", camera->GetName().c_str(),
                                int(m_Halos.size()), int(kMaxHalos)),
                camera);
        }
    }

    DynamicVBO& chunks = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Room is taken for every counted halo, though culling may leave part of it unused. The strip
    // has no indices.
    if (!chunks.GetChunk(kHaloChannels, uint32_t(count) * kVerticesPerHalo, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return;
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const UInt32 mask = camera->GetCullingMask();
    HaloVertex* out = static_cast<HaloVertex*>(vertices);
    uint32_t drawn = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Halo& halo = m_Halos[i];
        const Vector3f p = view.MultiplyPoint3(halo.position);
        const float s = halo.size;
        // A halo needs its centre at least one radius in front of the camera: at size 5, z -5
        // passes and z -4 does not. The negated comparison also drops a NaN depth.
        if (!(p.z <= -s) || (halo.layers & mask) == 0)
            continue;
        // Placed by the number drawn, not by the entry's index, so culled halos leave no gaps of
        // unwritten vertices in the strip.
        WriteHalo(out + drawn * kVerticesPerHalo, p, s, FadedColor(halo.color, p.z, s));
        ++drawn;
    }
    // Reached even when nothing was written, because a chunk once taken has to be given back.
    chunks.ReleaseChunk(drawn * kVerticesPerHalo, 0);

    // The vertices are in view space already.
    device->PushMatrix();
    device->SetIdentityMatrix();
    if (material->SetPassWithShader(0, shader, subShader) && Shader::s_CurrentShader != nullptr)
        chunks.DrawChunk(Shader::s_CurrentShader->GetChannels());
    device->PopMatrix();
}

HaloManager* GetHaloManager()
{
    return static_cast<HaloManager*>(GetManagerFromContext(ManagerContext::kHaloManager));
}
