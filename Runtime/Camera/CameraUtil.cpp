/*
 * Converts points, rectangles and matrices between world, viewport and device conventions.
 * CameraProject and CameraUnProject are inverses that share one depth measure, the distance along
 * the camera's negative z axis. Pixel rectangles are rounded to integers first and only then
 * flipped or swapped for the window, so those steps work on whole pixels. The orthographic loaders
 * build a matrix, shift it by the device's half-texel offset where it has one, and set it as the
 * projection. Whether a render texture is active decides both the vertical flip and the sign of
 * the vertical offset.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "External/varnix/Library/specialpasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenManager.h"

#include <cmath>

namespace
{
// Beyond this a rounded value no longer fits what a viewport can be; NaN counts as 0.
const float kLargestViewportValue = 1073741824.0f;

int RoundHalfAwayFromZero(float value)
{
    if (!(value == value))
        return 0;
    // Clamped before the cast, because converting a float that int cannot hold is undefined in
    // C++.
    if (value > kLargestViewportValue)
        value = kLargestViewportValue;
    else if (value < -kLargestViewportValue)
        value = -kLargestViewportValue;
    // The cast truncates toward zero, so the half is added on the value's own side: 2.5 gives 3
    // and -2.5 gives -3.
    return value > 0.0f ? int(value + 0.5f) : int(value - 0.5f);
}

bool IsRenderTextureActive(const GfxDevice& device)
{
    return device.GetActiveRenderTexture().IsValid();
}
}

bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const int viewport[4],
    Vector3f& out)
{
    Vector3f clip;
    if (!worldToClip.PerspectiveMultiplyPoint3(p, clip))
    {
        out = Vector3f::zero;
        return false;
    }
    // Clip -1..1 maps onto the viewport's span: with x 100, width 200 and clip.x 0.5 this is 100 +
    // (200 + 100) * 0.5 = 250.
    out.x = float(viewport[0]) + (float(viewport[2]) + clip.x * float(viewport[2])) * 0.5f;
    out.y = float(viewport[1]) + (float(viewport[3]) + clip.y * float(viewport[3])) * 0.5f;
    // The camera looks down its negative z axis.
    out.z = -Dot(cameraToWorld.GetAxisZ(), p - cameraToWorld.GetPosition());
    return true;
}

bool CameraUnProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const int viewport[4],
    Vector3f& out)
{
    out = Vector3f::zero;
    if (viewport[2] == 0 || viewport[3] == 0)
        return false;
    // The inverse of the mapping in CameraProject: pixel 250 in the same viewport gives 2 * 150 /
    // 200 - 1 = 0.5. The clip depth only picks some point on the pixel's ray; the requested
    // distance is applied further down.
    const Vector3f clip(2.0f * (p.x - float(viewport[0])) / float(viewport[2]) - 1.0f,
        2.0f * (p.y - float(viewport[1])) / float(viewport[3]) - 1.0f, 0.95f);
    Vector3f onPlane;
    if (!clipToWorld.PerspectiveMultiplyPoint3(clip, onPlane))
        return false;

    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f axisZ = cameraToWorld.GetAxisZ();
    const Vector3f fromCamera = onPlane - cameraPosition;
    const float depth = -Dot(axisZ, fromCamera);
    // The perspective branch divides by this depth.
    if (std::fabs(depth) < 1e-6f)
        return false;

    // A last row of 0, 0, 0, 1 leaves w at 1, so there is no perspective divide and the pixel rays
    // are parallel.
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f && clipToWorld.Get(3, 2) == 0.0f
        && clipToWorld.Get(3, 3) == 1.0f;
    // Parallel rays need a slide along the axis, converging ones a scaling from the camera. With
    // depth 10 and p.z 4, the first moves the point 6 units back toward the camera, the second
    // takes 4/10 of the way to it.
    if (orthographic)
        out = onPlane + axisZ * (depth - p.z);
    else
        out = cameraPosition + fromCamera * (p.z / depth);
    return true;
}

void RectfToViewport(const Rectf& r, int viewport[4])
{
    viewport[0] = RoundHalfAwayFromZero(r.x);
    viewport[1] = RoundHalfAwayFromZero(r.y);
    viewport[2] = RoundHalfAwayFromZero(r.width);
    viewport[3] = RoundHalfAwayFromZero(r.height);
}

void SetGLViewport(const Rectf& pixelRect)
{
    GfxDevice& device = GetGfxDevice();
    int viewport[4];
    RectfToViewport(pixelRect, viewport);
    FlipScreenRectIfNeeded(device, viewport);
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void FlipScreenRectIfNeeded(const GfxDevice& device, int viewport[4])
{
    if (!IsRenderTextureActive(device) && (!device.GetRenderTexturesUpright() || device.GetInvertProjectionMatrix()))
    {
        const RenderManager* render = GetRenderManager();
        const int windowHeight = render != nullptr ? RoundHalfAwayFromZero(render->GetWindowRect().height) : 0;
        // Both edges are mirrored and the smaller becomes the origin: in a window 600 high, y 100
        // with height 200 gives edges 500 and 300, so y 300 and height 200.
        const int y1 = windowHeight - viewport[1];
        const int y2 = windowHeight - (viewport[1] + viewport[3]);
        viewport[1] = y1 < y2 ? y1 : y2;
        viewport[3] = y1 < y2 ? y2 - y1 : y1 - y2;
    }
    if (!GetScreenManager().IsVerticalOrientation())
    {
        const int x = viewport[0];
        const int width = viewport[2];
        viewport[0] = viewport[1];
        viewport[1] = x;
        viewport[2] = viewport[3];
        viewport[3] = width;
    }
}

void CalcPixelMatrix(const Rectf& r, Matrix4x4f& m)
{
    m.SetOrtho(r.x, r.x + r.width, r.y, r.y + r.height, -1.0f, 100.0f);
}

void GetHalfTexelOffsets(float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    const GfxDevice& device = GetGfxDevice();
    if (!device.UsesHalfTexelOffset())
        return;
    x = 0.5f;
    y = IsRenderTextureActive(device) ? 0.5f : -0.5f;
}

void ApplyTexelOffsetsToPixelMatrix(bool flip, Matrix4x4f& m)
{
    float x, y;
    GetHalfTexelOffsets(x, y);
    // The offset is in pixels, and the matrix scale turns it into clip units: 800 pixels across,
    // half a pixel is 2 / 800 * 0.5 = 0.00125.
    m.Get(0, 3) -= m.Get(0, 0) * x;
    m.Get(1, 3) -= m.Get(1, 1) * (flip ? -y : y);
}

void LoadPixelMatrix(const Rectf& r, GfxDevice& device, bool loadIdentity, bool flipTexelOffset)
{
    Matrix4x4f m;
    CalcPixelMatrix(r, m);
    ApplyTexelOffsetsToPixelMatrix(flipTexelOffset, m);
    device.SetProjectionMatrix(m.GetPtr(), true);
    if (loadIdentity)
        device.SetIdentityMatrix();
}

void LoadFullScreenOrthoMatrix()
{
    GfxDevice& device = GetGfxDevice();
    float x = 0.0f;
    float y = 0.0f;
    // Here one unit spans the whole viewport, so half a pixel is 0.5 divided by its size. An empty
    // viewport or no render manager leaves the offset at 0.
    if (device.UsesHalfTexelOffset())
    {
        const RenderManager* render = GetRenderManager();
        const int* viewport = render != nullptr ? render->GetCurrentViewPort() : nullptr;
        if (viewport != nullptr && viewport[2] != 0)
            x = 0.5f / float(viewport[2]);
        if (viewport != nullptr && viewport[3] != 0)
            y = 0.5f / float(viewport[3]);
        if (!IsRenderTextureActive(device))
            y = -y;
    }
    Matrix4x4f m;
    m.SetOrtho(x, x + 1.0f, y, y + 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(m.GetPtr(), true);
    device.SetIdentityMatrix();
}

