#include "Runtime/Camera/RenderLayers/GUIText.h"

IMPLEMENT_CLASS(GUIText)
