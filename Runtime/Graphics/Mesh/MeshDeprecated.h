#pragma once
// The stored records of the mesh layout of version 1, which kept triangles per level of detail:
// only the converting reader meets them, and the mesh turns them into its index buffer.
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

// One triangle of a list.
struct Face
{
    UInt16 v1 = 0, v2 = 0, v3 = 0;
    static const char* GetTypeString() { return "Face"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v1, "v1");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
    }
};

// One submesh: a triangle list, or a strip when it has no faces.
struct DeprecatedMeshData
{
    std::vector<Face> faces;
    std::vector<UInt16> strips;
    SInt32 triangleCount = 0;

    static const char* GetTypeString() { return "MeshData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(faces, "faces");
        transfer.Transfer(strips, "strips");
        transfer.Transfer(triangleCount, "triangleCount");
    }
};

// One level of detail: its submeshes.
struct DeprecatedLOD
{
    std::vector<DeprecatedMeshData> m_MeshData;

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MeshData, "m_MeshData");
    }
};

