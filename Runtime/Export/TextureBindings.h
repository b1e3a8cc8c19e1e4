#pragma once
// The native side of the scripts' texture classes: the sizes a texture's data has.
#include "Runtime/Mono/InternalCallFrame.h"

class Texture;

int Texture_CUSTOM_Internal_GetWidth(Reference<Texture> mono);
int Texture_CUSTOM_Internal_GetHeight(Reference<Texture> mono);
