#pragma once

// Builds and caches the meshes of laid-out texts.
class TextMeshGenerator2
{
public:
    // Deletes the cached generators not used for the last few rendered frames.
    static void GarbageCollect();
    // Deletes every cached generator.
    static void Flush();
};
