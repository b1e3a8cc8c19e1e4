#include "Tools/DataBuilder/GameAssets.h"

#include "Tools/AssetWriter/MeshBuilder.h"

#include <algorithm>
#include <cmath>

Mesh* NewPitchMesh(float width, float length)
{
    MeshBuilder builder;
    const int columns = std::max(1, int(std::lround(width)));
    const int rows = std::max(1, int(std::lround(length)));
    builder.Grid(rows, columns, [&](int row, int column, Vector3f& position, Vector3f& normal, Vector2f& texcoord) {
        texcoord = Vector2f(float(column) / float(columns), float(row) / float(rows));
        position = Vector3f(width * (texcoord.x - 0.5f), 0.0f, length * (texcoord.y - 0.5f));
        normal = Vector3f(0.0f, 1.0f, 0.0f);
    });
    return builder.Build("Pitch");
}
