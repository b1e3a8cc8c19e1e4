#include "Runtime/Graphics/Texture3D.h"

IMPLEMENT_CLASS(Texture3D)
