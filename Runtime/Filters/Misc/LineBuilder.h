#pragma once
// Camera-facing strips built on the CPU from polylines: the line and trail renderers draw with
// them, and the particle renderer's stretched quads share their sideways offset.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

// What a strip is built with. Only the widths and the two colours are stored; the owner fills the
// pointers and the camera matrix just before each build.
struct LineParameters
{
    // 2 vertices a point, as StripVertex.
    void* outVertices = nullptr;
    // Grown by every input point when set.
    MinMaxAABB* outBounds = nullptr;
    // Five keys from the first point to the last; null: the two colours below.
    const ColorRGBA32* gradient = nullptr;
    ColorRGBA32 m_StartColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 m_EndColor = ColorRGBA32(255, 255, 255, 255);
    // World to camera space.
    Matrix4x4f cameraMatrix;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    LineParameters() { cameraMatrix.SetIdentity(); }

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", kDontAnimate);
        transfer.Transfer(endWidth, "endWidth", kDontAnimate);
        transfer.Transfer(m_StartColor, "m_StartColor", kDontAnimate);
        transfer.Transfer(m_EndColor, "m_EndColor", kDontAnimate);
    }
};

// One vertex of a built strip: camera-space position, colour, texture coordinate.
struct StripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(StripVertex) == 24, "strip vertices are 24 bytes");

// The channels of StripVertex, for the device's dynamic buffer.
uint32_t GetStripChannels();

// A half-width offset at p (camera space) perpendicular to the direction delta as the eye sees
// it; z is not used. A direction pointing at the eye gives no offset.
Vector3f Calculate2DLineExtrusion(const Vector3f& p, const Vector3f& delta, float halfWidth);

// Writes 2 × count vertices, in point order, to draw as one triangle strip: widths run linearly
// from startWidth to endWidth, colours through the two colours or the gradient, u from 0 to 1
// along the line and v across it. count must be at least 2.
void Build3DLine(LineParameters* params, const Vector3f* points, int count);

// Builds the strip of the points for the render manager's current camera into one chunk of the
// device's dynamic buffer and draws it with the current shader pass; the box of the points goes
// to bounds. False, with nothing drawn, without a camera, a device or a chunk.
bool DrawCameraFacingStrip(LineParameters& params, const Vector3f* points, int count, MinMaxAABB& bounds);
