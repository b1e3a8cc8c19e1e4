#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/Renderable.h"

#include <algorithm>

bool gRenderTextureRequired = false;

void ImageFilters::SetRender2TextureRequired(bool required)
{
    gRenderTextureRequired = required;
}

void ImageFilters::AddImageFilter(ImageFilter* filter)
{
    if (filter == nullptr)
        return;
    const int index = filter->GetImageFilterSortIndex();
    Filters::iterator place = m_Filters.begin();
    while (place != m_Filters.end() && (*place)->GetImageFilterSortIndex() <= index)
        ++place;
    m_Filters.insert(place, filter);
}

void ImageFilters::RemoveImageFilter(ImageFilter* filter)
{
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}
