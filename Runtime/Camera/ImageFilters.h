#pragma once

// The image effects applied to a camera's finished picture.
class ImageFilters
{
public:
    static void SetRender2TextureRequired(bool required);
};
