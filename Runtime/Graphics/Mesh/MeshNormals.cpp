/*
 * Sums each triangle's raw cross product into the records of its three corners, then normalises
 * those sums in place, so the output array is its own accumulator.
 */
#include "Runtime/Graphics/Mesh/MeshNormals.h"

#include "Runtime/Graphics/Mesh/Mesh.h"

#include <cstring>

void CalculateNormals(const Vector3f* vertices, const uint32_t* triangles, int vertexCount, int triangleCount, Tangent* out)
{
    if (vertexCount <= 0)
        return;
    // The additions below need zeroed normals, since out may arrive uninitialised; this also
    // clears the tangents.
    std::memset(static_cast<void*>(out), 0, sizeof(Tangent) * size_t(vertexCount));
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint32_t i0 = triangles[t * 3], i1 = triangles[t * 3 + 1], i2 = triangles[t * 3 + 2];
        // Not normalised: larger faces pull harder.
        const Vector3f n = CalcRawNormalFromTriangle(vertices[i0], vertices[i1], vertices[i2]);
        out[i0].normal += n;
        out[i1].normal += n;
        out[i2].normal += n;
    }
    for (int v = 0; v < vertexCount; ++v)
        out[v].normal = NormalizeFast(out[v].normal);
}
