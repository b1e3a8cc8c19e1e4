#include "Runtime/Filters/Misc/LineRenderer.h"

IMPLEMENT_CLASS(LineRenderer)
