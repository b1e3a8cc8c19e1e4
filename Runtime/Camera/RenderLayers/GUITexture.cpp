#include "Runtime/Camera/RenderLayers/GUITexture.h"

IMPLEMENT_CLASS(GUITexture)
