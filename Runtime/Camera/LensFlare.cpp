#include "Runtime/Camera/LensFlare.h"

IMPLEMENT_CLASS(LensFlare)
