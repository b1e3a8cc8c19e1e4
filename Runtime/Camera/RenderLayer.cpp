#include "Runtime/Camera/RenderLayer.h"

IMPLEMENT_ABSTRACT_CLASS(RenderLayer)
