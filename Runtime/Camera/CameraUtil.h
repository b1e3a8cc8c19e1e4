#pragma once
// Conversions between world, viewport and screen shared by cameras, image filters, the GUI and
// scripts: projecting points to pixels and back, pixel and full-screen orthographic matrices
// with the device's half-texel convention, and integer viewports adapted to the window's
// orientation and the device's vertical convention.
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

class GfxDevice;

// World point to pixels: x and y in the viewport (x, y, width, height), z the distance in front
// of the camera (negative behind it). False, with (0, 0, 0), when the point lies on the camera
// plane of a perspective projection.
bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const int viewport[4],
    Vector3f& out);
// Pixels (z: the distance in front of the camera) to a world point; clipToWorld is the inverse
// of the world-to-clip matrix. False, with (0, 0, 0), when no point answers: an empty viewport,
// or a point that lands on the camera plane.
bool CameraUnProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const int viewport[4],
    Vector3f& out);

// Each of x, y, width and height rounded half away from zero.
void RectfToViewport(const Rectf& r, int viewport[4]);
// Rounds a pixel rectangle, adapts it to the window and makes it the device's viewport.
void SetGLViewport(const Rectf& pixelRect);
// Turns a viewport measured from the bottom of the window into the device's convention, and
// swaps the axes when the screen is turned sideways (the view itself always stays upright).
void FlipScreenRectIfNeeded(const GfxDevice& device, int viewport[4]);

// An orthographic projection with one unit per pixel of the rectangle.
void CalcPixelMatrix(const Rectf& r, Matrix4x4f& m);
void LoadPixelMatrix(const Rectf& r, GfxDevice& device, bool loadIdentity, bool flipTexelOffset);
void GetHalfTexelOffsets(float& x, float& y);
void ApplyTexelOffsetsToPixelMatrix(bool flip, Matrix4x4f& m);
// The unit square then covers the render manager's current viewport exactly.
void LoadFullScreenOrthoMatrix();

