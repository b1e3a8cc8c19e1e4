#include "Runtime/Filters/Misc/TrailRenderer.h"

IMPLEMENT_CLASS(TrailRenderer)
