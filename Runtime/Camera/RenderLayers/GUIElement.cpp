#include "Runtime/Camera/RenderLayers/GUIElement.h"

IMPLEMENT_ABSTRACT_CLASS(GUIElement)
