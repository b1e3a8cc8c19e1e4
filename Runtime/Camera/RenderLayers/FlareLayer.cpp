#include "Runtime/Camera/RenderLayers/FlareLayer.h"

IMPLEMENT_CLASS(FlareLayer)
