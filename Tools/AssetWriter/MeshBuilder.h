#pragma once
// Collects the vertices and triangles of a generated mesh (the built-in primitives, the game's own
// shapes) and makes the live mesh from them: positions, normals, one texture coordinate set and one
// submesh of 16-bit indices.
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <string>
#include <utility>
#include <vector>

struct MeshBuilder
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<UInt16> triangles;

    UInt16 Vertex(const Vector3f& position, const Vector3f& normal, const Vector2f& texcoord)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uv.push_back(texcoord);
        return UInt16(positions.size() - 1);
    }

    // Faces look out: the winding makes Cross(b - a, c - a) point along the corners' normals.
    // Triangles of no area (at a pole) are left out.
    void Triangle(UInt16 a, UInt16 b, UInt16 c)
    {
        const Vector3f raw = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (SqrMagnitude(raw) < 1e-12f)
            return;
        if (Dot(raw, normals[a] + normals[b] + normals[c]) < 0)
            std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }

    void Quad(UInt16 a, UInt16 b, UInt16 c, UInt16 d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // Rows of (columns + 1) vertices, the last column repeating the first at u = 1, joined by quads.
    template <class Surface>
    void Grid(int rows, int columns, Surface surface)
    {
        const UInt16 first = UInt16(positions.size());
        for (int row = 0; row <= rows; ++row)
        {
            for (int column = 0; column <= columns; ++column)
            {
                Vector3f position, normal;
                Vector2f texcoord;
                surface(row, column, position, normal, texcoord);
                Vertex(position, normal, texcoord);
            }
        }
        const int stride = columns + 1;
        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                const UInt16 v = UInt16(first + row * stride + column);
                Quad(v, UInt16(v + stride), UInt16(v + stride + 1), UInt16(v + 1));
            }
        }
    }

    Mesh* Build(const std::string& name) const
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        mesh->SetName(name);
        mesh->SetVertices(positions.data(), unsigned(positions.size()));
        mesh->SetNormals(normals.data(), int(normals.size()));
        mesh->SetUV(uv.data(), int(uv.size()));
        mesh->SetTriangles(triangles.data(), unsigned(triangles.size()), 0, false);
        return mesh;
    }
};
