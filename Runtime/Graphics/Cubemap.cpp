#include "Runtime/Graphics/Cubemap.h"

IMPLEMENT_CLASS(Cubemap)
