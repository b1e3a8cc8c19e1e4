#pragma once
// Smooth vertex normals from a mesh's triangles.
#include <cstdint>

#include "Runtime/Utilities/Vector3.h"

struct Tangent;

// Twice the triangle's area in length, facing along the winding a, b, c.
inline Vector3f CalcRawNormalFromTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Cross(b - a, c - a);
}

// Writes the first vertexCount records of out: each normal is the area-weighted sum of the
// normals of the triangles around the vertex, normalised (zero where nothing adds up); every
// tangent and handedness becomes zero. Every index must be below vertexCount.
void CalculateNormals(const Vector3f* vertices, const uint32_t* triangles, int vertexCount, int triangleCount, Tangent* out);
