#include "Runtime/Camera/ImageFilters.h"

bool gRenderTextureRequired = false;

void ImageFilters::SetRender2TextureRequired(bool required)
{
    gRenderTextureRequired = required;
}
