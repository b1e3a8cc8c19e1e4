#include "Runtime/Camera/ImageFilters.h"

void ImageFilters::SetRender2TextureRequired(bool)
{
}
