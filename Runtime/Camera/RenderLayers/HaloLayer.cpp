#include "Runtime/Camera/RenderLayers/HaloLayer.h"

IMPLEMENT_CLASS(HaloLayer)
