#pragma once
// The native side of the math the scripts' value types hand to the engine: vector and rotation
// interpolation, rotations from angles and directions, matrix inversion and construction, box
// queries, powers of two and Perlin noise. Values only: nothing is resolved and nothing raises.
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

Vector3f Vector3_CUSTOM_Slerp(const Vector3f& a, const Vector3f& b, float t);
Vector3f Vector3_CUSTOM_RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude);
void Vector3_CUSTOM_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent);
void Vector3_CUSTOM_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal);

Quaternionf Quaternion_CUSTOM_AngleAxis(float angleInDegrees, const Vector3f& axis);
Quaternionf Quaternion_CUSTOM_AxisAngle(const Vector3f& axis, float angleInRadians);
Quaternionf Quaternion_CUSTOM_FromToRotation(const Vector3f& from, const Vector3f& to);
// A zero forward logs "Look rotation viewing vector is zero" and gives the identity.
Quaternionf Quaternion_CUSTOM_LookRotation(const Vector3f& forward, const Vector3f& up);
Quaternionf Quaternion_CUSTOM_Slerp(const Quaternionf& a, const Quaternionf& b, float t);
Quaternionf Quaternion_CUSTOM_Lerp(const Quaternionf& a, const Quaternionf& b, float t);
// The conjugate, of whatever length q has.
Quaternionf Quaternion_CUSTOM_Inverse(const Quaternionf& q);
Vector3f Quaternion_CUSTOM_Internal_ToEulerRad(const Quaternionf& q);
Quaternionf Quaternion_CUSTOM_Internal_FromEulerRad(const Vector3f& euler);
void Quaternion_CUSTOM_Internal_ToAxisAngleRad(const Quaternionf& q, Vector3f* axis, float* angle);

// A singular matrix comes back unchanged: the inversion leaves its output alone then.
Matrix4x4f Matrix4x4_CUSTOM_Inverse(const Matrix4x4f& m);
bool Matrix4x4_CUSTOM_Invert(const Matrix4x4f& m, Matrix4x4f* result);
Matrix4x4f Matrix4x4_CUSTOM_Transpose(const Matrix4x4f& m);
// A value type's receiver arrives as a pointer to the value.
bool Matrix4x4_Get_Custom_PropIsIdentity(const Matrix4x4f& self);
Matrix4x4f Matrix4x4_CUSTOM_TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
Matrix4x4f Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
Matrix4x4f Matrix4x4_CUSTOM_Perspective(float fieldOfView, float aspect, float zNear, float zFar);

bool Bounds_CUSTOM_Internal_Contains(const AABB& box, const Vector3f& point);
float Bounds_CUSTOM_Internal_SqrDistance(const AABB& box, const Vector3f& point);
bool Bounds_CUSTOM_Internal_IntersectRay(const Ray& ray, const AABB& box, float* distance);

// The nearer of the powers of two around the value's unsigned bit pattern; a tie gives the larger.
int ClosestPowerOfTwo(uint32_t value);
int Mathf_CUSTOM_ClosestPowerOfTwo(int value);
// Perlin noise remapped to roughly 0 to 1.
float Mathf_CUSTOM_PerlinNoise(float x, float y);
