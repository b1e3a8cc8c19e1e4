#include "Runtime/Camera/Projector.h"

IMPLEMENT_CLASS(Projector)
