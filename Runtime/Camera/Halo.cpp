#include "Runtime/Camera/Halo.h"

IMPLEMENT_CLASS(Halo)
