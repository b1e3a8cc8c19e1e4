#include "Runtime/Camera/Flare.h"

IMPLEMENT_CLASS(Flare)
