#include "Runtime/Graphics/TextureRect.h"

IMPLEMENT_CLASS(TextureRect)
