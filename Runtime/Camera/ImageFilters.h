#pragma once

// Set while some material of the scene needs the rendered image as a texture; cleared when a
// scene starts loading.
extern bool gRenderTextureRequired;

// The image effects applied to a camera's finished picture.
class ImageFilters
{
public:
    static void SetRender2TextureRequired(bool required);
};
