#include "Runtime/Filters/Mesh/Mesh.h"

IMPLEMENT_CLASS(Mesh)
