#include "Runtime/Graphics/Texture2D.h"

IMPLEMENT_CLASS(Texture2D)
