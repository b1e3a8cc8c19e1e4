/*
 * Turns a polyline into a triangle strip that faces the camera, with all vertex work done on the
 * CPU. The drawing function reserves a chunk of the device's dynamic buffer, points the caller's
 * parameters at it, has the builder write two camera-space vertices for each point, and releases
 * the chunk before drawing it. The sideways offset of each vertex pair comes from the extrusion
 * helper. The output pointers in the parameters hold only during that build and are set back to
 * null after it.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/FloatConversion.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/MathUtility.h"

#include <utility>

uint32_t GetStripChannels()
{
    // These channels have to match the members of StripVertex, because the builder writes the
    // chunk as an array of that struct.
    return (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
}

Vector3f Calculate2DLineExtrusion(const Vector3f& p, const Vector3f& delta, float halfWidth)
{
    // The line's direction crossed with the ray from the eye lies across the line on screen.
    const Vector3f crossed = Cross(p, delta);
    const float x = crossed.x;
    const float y = crossed.y;
    // For p = (0, 0, -10), delta = (1, 0, 0) and a half width of 0.5, the cross product is (0,
    // -10, 0), the scale about 0.05 and the offset about (0, -0.5, 0).
    const float scale = FastInvSqrt(x * x + y * y) * halfWidth;
    return Vector3f(x * scale, y * scale, 0.0f);
}

void Build3DLine(LineParameters* params, const Vector3f* points, int count)
{
    // A single point has no direction, and the step below would divide by zero.
    if (count < 2)
        return;
    const float step = 1.0f / float(count - 1);
    const float widthDelta = params->endWidth - params->startWidth;
    float width = params->startWidth;
    float u = 0.0f;

    // The colour index is fixed point with 16 fraction bits; the 3 taken off each step keep the
    // last point below the last key. So many points that a step rounds below 0 stay on the first
    // key rather than wrapping past the last.
    ColorRGBA32 twoColors[2] = {params->m_StartColor, params->m_EndColor};
    const ColorRGBA32* keys = params->gradient != nullptr ? params->gradient : twoColors;
    const float scale = params->gradient != nullptr ? 262143.0f : 65535.0f;
    // With two colours and 3 points the step is 0.5 and the increment 32764, so the last index is
    // 65528: still key 0, blended 255 towards key 1. Without the 3 taken off, rounding could reach
    // key 2, past the array.
    const int signedInc = FloorfToInt(step * scale - 3.0f);
    const uint32_t inc = signedInc > 0 ? uint32_t(signedInc) : 0u;
    uint32_t idx = 0;
    const bool swapColors = gGraphicsCaps.needsSwappedVertexColors;

    const Matrix4x4f& camera = params->cameraMatrix;
    StripVertex* out = static_cast<StripVertex*>(params->outVertices);
    Vector3f p = camera.MultiplyPoint3(points[0]);
    Vector3f next = camera.MultiplyPoint3(points[1]);
    Vector3f d = p - next;
    for (int i = 0; i < count; ++i)
    {
        const bool last = i == count - 1;
        // The last point has no successor and keeps the direction of the segment before it.
        if (!last)
            d = p - next;
        const float half = width * 0.5f;
        width += step * widthDelta;
        const Vector3f e = Calculate2DLineExtrusion(p, d, half);

        ColorRGBA32 color = Lerp(keys[idx >> 16], keys[(idx >> 16) + 1], (idx >> 8) & 255u);
        // Swapped after blending and on the local copy, so the caller's keys keep their order.
        if (swapColors)
            std::swap(color.r, color.b);
        out[2 * i] = {Vector3f(p.x - e.x, p.y - e.y, p.z), color, Vector2f(u, 1.0f)};
        out[2 * i + 1] = {Vector3f(p.x + e.x, p.y + e.y, p.z), color, Vector2f(u, 0.0f)};

        // The box takes the points as they came in, not their camera-space positions.
        if (params->outBounds != nullptr)
            params->outBounds->Encapsulate(points[i]);
        idx += inc;
        u += step;
        if (!last)
        {
            p = next;
            // At the last point but one there is nothing left to fetch; the stale value is not
            // read again.
            if (i + 2 < count)
                next = camera.MultiplyPoint3(points[i + 2]);
        }
    }
}

bool DrawCameraFacingStrip(LineParameters& params, const Vector3f* points, int count, MinMaxAABB& bounds)
{
    const RenderManager* renderManager = GetRenderManager();
    const Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (count < 2 || camera == nullptr || device == nullptr)
        return false;
    const uint32_t vertexCount = uint32_t(count) * 2u;
    DynamicVBO& chunks = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!chunks.GetChunk(GetStripChannels(), vertexCount, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return false;
    params.outVertices = vertices;
    params.outBounds = &bounds;
    params.cameraMatrix = camera->GetWorldToCameraMatrix();
    Build3DLine(&params, points, count);
    params.outVertices = nullptr;
    params.outBounds = nullptr;
    chunks.ReleaseChunk(vertexCount, 0);

    // The strip is already in camera space.
    device->SetIdentityMatrix();
    if (Shader* shader = Shader::s_CurrentShader)
        chunks.DrawChunk(shader->GetChannels(Shader::s_CurrentSubshaderIndex));
    return true;
}
