#include "Runtime/Camera/Camera.h"

IMPLEMENT_CLASS(Camera)
