#include "Runtime/Camera/Skybox.h"

IMPLEMENT_CLASS(Skybox)
