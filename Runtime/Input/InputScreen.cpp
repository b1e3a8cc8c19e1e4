#include "Runtime/Input/InputScreen.h"

namespace
{
InputScreenQueries gQueries = {nullptr, nullptr};
}

void SetInputScreenQueries(const InputScreenQueries& queries)
{
    gQueries = queries;
}

bool InputScreenIsVerticalOrientation()
{
    return gQueries.isVerticalOrientation != nullptr ? gQueries.isVerticalOrientation() : true;
}

float InputScreenHeight()
{
    if (gQueries.height != nullptr)
        return gQueries.height();
    return InputScreenIsVerticalOrientation() ? 480.0f : 320.0f;
}
