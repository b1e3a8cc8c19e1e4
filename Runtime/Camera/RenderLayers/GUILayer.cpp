#include "Runtime/Camera/RenderLayers/GUILayer.h"

IMPLEMENT_CLASS(GUILayer)
