#include "Runtime/Filters/Misc/TextMesh.h"

IMPLEMENT_CLASS(TextMesh)
