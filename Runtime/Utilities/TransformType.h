#pragma once
#include <cstdint>

// How a transform scales, cached so that bounds and physics can skip work for the common
// unscaled case. Bits combine with OR along a chain of transforms.
enum TransformType : uint8_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 2,
    kNonUniformScaleTransform = 4,
    // An odd number of negative scale components; added to one of the two above.
    kOddNegativeScaleTransform = 8,
};
