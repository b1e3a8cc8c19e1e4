#include "Runtime/Camera/MeshRenderer.h"

IMPLEMENT_CLASS(MeshRenderer)
